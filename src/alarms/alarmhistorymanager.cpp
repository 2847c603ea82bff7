/*
 * Keeps, for each alarm group, the devices loaded from BgMonitor.dat, their last alarm states, and
 * an in-memory list of history records mirrored in one binary file per group. The tick service
 * calls monitor(), which reads each device and opens or reopens a record on a rising edge. While
 * the alarm stays on it adds accumulated time, and on the falling edge it stamps the restoration,
 * writing each change to the group's file. loadGroups must run before loadHistoryFiles, because
 * record checks need the group and device counts. The manager owns every record pointer, and
 * showArchive and showCurrent swap the list between an archive and the saved current history.
 */
#include "alarms/alarmhistorymanager.h"

#include "alarms/alarmhistorybuilder.h"
#include "alarms/alarmseconds.h"
#include "core/clock.h"
#include "core/commentstore.h"
#include "core/plcaccess.h"
#include "core/valuehelpers.h"
#include "screen/alarmservices.h"
#include "screen/partfactory.h"
#include "screen/screenloader.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTime>
#include <algorithm>
#include <filesystem>

AlarmHistoryManager alarmHistoryManager;

// Named by the rooms library's link options (see src/CMakeLists.txt).
extern "C" const bool panelsim_alarm_history_linked = true;

namespace {

// The part factory makes alarm history parts as soon as the manager is part of the program:
// the page tick reaches the manager, and with it this.
class HistoryMonitorService : public AlarmTickService {
public:
    void monitorAlarmHistory() override { alarmHistoryManager.monitor(); }
};
HistoryMonitorService historyMonitorService;

// This runs during static initialisation and registers the builder for part type 27 and the
// monitor service; the flag only exists to run the lambda.
[[maybe_unused]] const bool historyBuilderInstalled = [] {
    PartFactory::setTypeBuilder(27, &alarmbuild::buildAlarmHistory);
    alarmservices::setDefaultService(&historyMonitorService);
    return true;
}();

int64_t nowSeconds() {
    return clk::now().toSecsSinceEpoch();
}

CommentEntry entryFor(uint16_t commentGroup, uint16_t number) {
    return commentGroup != 0 ? commentStore.groupEntry(commentGroup, number) : commentStore.entry(number);
}

// Replaces target by source in one step; the target is never missing in between.
bool replaceFile(const QString &source, const QString &target) {
    std::error_code ec;
    // An existing target is replaced by the rename; errors land in ec instead of being thrown.
    std::filesystem::rename(QFile::encodeName(source).toStdString(), QFile::encodeName(target).toStdString(),
                            ec);
    return !ec;
}

} // namespace

// ---- records ----

void AlarmHistoryRecord::accumulate(int64_t now) {
    // Restarting accumulationStart at now makes repeated calls add only the new interval; e.g. a
    // start of 100 and a now of 130 add 30, and the next call counts from 130.
    accumulatedSeconds =
        alarmseconds::plus(accumulatedSeconds, alarmseconds::between(accumulationStart, now));
    accumulationStart = now;
}

QString AlarmHistoryRecord::accumulatedText() const {
    const int64_t day = 24 * 3600;
    // Only a time of day is shown, because the value is folded into 0..86399; e.g. 90000 shows as
    // 01:00:00 and -60 as 23:59:00.
    const int64_t secs = ((accumulatedSeconds % day) + day) % day;
    return QTime(0, 0).addSecs(int(secs)).toString(QStringLiteral("HH:mm:ss"));
}

void AlarmHistoryRecord::setAccumulatedText(const QString &text) {
    // Anything other than three colon-separated parts reads as zero. A non-numeric part counts as
    // zero through toLongLong, so "01:xx:05" gives 3605.
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 3) {
        accumulatedSeconds = 0;
        return;
    }
    accumulatedSeconds = parts[0].toLongLong() * 3600 + parts[1].toLongLong() * 60 + parts[2].toLongLong();
}

AlarmHistoryFileRecord AlarmHistoryRecord::fileRecord() const {
    // The record is zero-initialised and at most size - 1 characters are copied, so the
    // accumulated text always ends in a NUL.
    AlarmHistoryFileRecord f{};
    f.sequence = sequence;
    f.group = group;
    f.device = device;
    f.occurTime = occurTime;
    f.restoreTime = restoreTime;
    f.checkTime = checkTime;
    f.count = count;
    f.active = active;
    const QByteArray text = accumulatedText().toLatin1();
    std::memcpy(f.accumulated, text.constData(),
                std::min<std::size_t>(text.size(), sizeof f.accumulated - 1));
    f.commentNumber = commentNumber;
    f.commentGroup = commentGroup;
    f.textSet = textSet;
    f.actionNumber = actionNumber;
    return f;
}

// ---- set-up ----

AlarmHistoryManager::~AlarmHistoryManager() {
    // Records are owned as raw pointers, so clear() deletes them.
    clear();
}

QString AlarmHistoryManager::historyFileName(uint16_t group) {
    // Group 3 gives "ah_np3", which historyFilePath places in the project's AlarmHistory folder.
    return QStringLiteral("ah_np%1").arg(group);
}

QString AlarmHistoryManager::historyFilePath(uint16_t group) {
    return ScreenLoader::projectFilePath(QStringLiteral("/AlarmHistory/") + historyFileName(group));
}

bool AlarmHistoryManager::copyOver(const QString &source, const QString &target) {
    std::error_code ec;
    // An existing target is overwritten; any error gives false instead of throwing.
    return std::filesystem::copy_file(QFile::encodeName(source).toStdString(),
                                      QFile::encodeName(target).toStdString(),
                                      std::filesystem::copy_options::overwrite_existing, ec) &&
           !ec;
}

QString AlarmHistoryManager::savedCurrentPath(uint16_t group) {
    // "<history>.saved" holds the current history while an archive is shown.
    return historyFilePath(group) + QStringLiteral(".saved");
}

void AlarmHistoryManager::clear() {
    // Records are deleted before their vectors are dropped, because the vectors hold raw owned
    // pointers.
    for (Group &g : m_groups)
        qDeleteAll(g.records);
    m_groups.clear();
    m_nextSequence = 0;
    // A suspension belongs to the part that showed an archive in the project now gone.
    m_suspended = 0;
    m_suspendedGroup = 0;
}

void AlarmHistoryManager::allocateGroups(uint16_t count) {
    clear();
    // The new groups are default-constructed and have no devices until allocateDevices runs.
    m_groups.resize(count);
}

void AlarmHistoryManager::allocateDevices(uint16_t group, uint16_t count) {
    if (!valid(group)) return;
    Group &g = m_groups[group];
    // The three per-device vectors are sized together, so one device index is valid in all of
    // them.
    g.devices.assign(count, AlarmHistoryDeviceRecord{});
    g.previousState.assign(count, 0);
    g.deviceSequence.assign(count, 0);
}

void AlarmHistoryManager::setDevice(uint16_t group, uint16_t device, const AlarmHistoryDeviceRecord &record) {
    if (!valid(group) || device >= m_groups[group].devices.size()) return;
    m_groups[group].devices[device] = record;
}

void AlarmHistoryManager::loadGroups() {
    QFile file(ScreenLoader::projectFilePath("/BgMonitor.dat"));
    if (!file.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 4) return;
    int32_t count32 = 0;
    // The first four bytes hold the group count, and only its low 16 bits are used.
    std::memcpy(&count32, bytes.constData(), 4);
    // Groups are taken only while their header, record and devices are all present.
    std::vector<Group> read;
    qsizetype at = 4;
    const uint16_t announced = uint16_t(count32 & 0xFFFF);
    for (uint16_t i = 0; i < announced; ++i) {
        // Each group starts with a 10-byte header; the 4 bytes at offset 6 give how many bytes to
        // skip before the group record.
        if (bytes.size() - at < 10) break;
        int32_t skip = 0;
        std::memcpy(&skip, bytes.constData() + at + 6, 4);
        // A negative or overlong skip ends reading, and the groups read so far are kept.
        if (skip < 0 || bytes.size() - at - 10 < skip) break;
        at += 10 + skip;
        if (bytes.size() - at < AlarmHistoryGroupRecord::kSize) break;
        Group g;
        std::memcpy(g.record.bytes.data(), bytes.constData() + at, AlarmHistoryGroupRecord::kSize);
        at += AlarmHistoryGroupRecord::kSize;
        const uint16_t devices = g.record.deviceCount();
        // The record's device count sets how many fixed-size device records follow; e.g. 3 devices
        // need 3 * sizeof(AlarmHistoryDeviceRecord) bytes.
        const qsizetype deviceBytes = qsizetype(devices) * qsizetype(sizeof(AlarmHistoryDeviceRecord));
        if (bytes.size() - at < deviceBytes) break;
        g.devices.resize(devices);
        if (devices) std::memcpy(g.devices.data(), bytes.constData() + at, std::size_t(deviceBytes));
        at += deviceBytes;
        read.push_back(std::move(g));
    }
    // Groups are installed only after parsing, through allocateGroups, which first clears the old
    // groups and records.
    allocateGroups(uint16_t(read.size()));
    for (uint16_t i = 0; i < read.size(); ++i) {
        m_groups[i].record = read[i].record;
        m_groups[i].condition = read[i].record.condition();
        allocateDevices(i, uint16_t(read[i].devices.size()));
        for (uint16_t d = 0; d < read[i].devices.size(); ++d)
            setDevice(i, d, read[i].devices[d]);
    }
}

void AlarmHistoryManager::loadHistoryFiles() {
    for (uint16_t g = 0; g < m_groups.size(); ++g) {
        const QString path = historyFilePath(g);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        int32_t expected = 0;
        bool failed = false;
        AlarmHistoryFileRecord r;
        while (file.read(reinterpret_cast<char *>(&r), sizeof r) == qint64(sizeof r)) {
            // Sequence numbers must stay the same or rise by one, starting from 0. So 1,2,3 or
            // 1,1,2 pass, while 1,3 or a first record numbered 2 marks the file bad, as does a
            // record naming an unknown group or device.
            const int64_t step = int64_t(r.sequence) - expected;
            if ((step != 0 && step != 1) || r.group >= m_groups.size() || r.device >= deviceCount(r.group)) {
                failed = true;
                break;
            }
            // The record joins group g's list, while its own group field picks the device whose
            // restore tracking it copies.
            takeIn(g, r);
            expected = r.sequence;
        }
        file.close();
        if (failed) {
            clearGroup(g);
            // Kept aside for inspection instead of deleted; the group starts empty all the same.
            const QString bad = path + QStringLiteral(".bad");
            // If the rename fails, the file is removed instead, so the group starts empty at the
            // next load as well.
            if (!replaceFile(path, bad)) QFile::remove(path);
        }
    }
}

// ---- access ----

const AlarmHistoryGroupRecord *AlarmHistoryManager::groupRecord(uint16_t group) const {
    return valid(group) ? &m_groups[group].record : nullptr;
}

uint16_t AlarmHistoryManager::deviceCount(uint16_t group) const {
    return valid(group) ? uint16_t(m_groups[group].devices.size()) : 0;
}

uint8_t AlarmHistoryManager::previousState(uint16_t group, uint16_t device) const {
    return valid(group) && device < m_groups[group].previousState.size()
               ? m_groups[group].previousState[device]
               : 0;
}

int32_t AlarmHistoryManager::deviceSequence(uint16_t group, uint16_t device) const {
    return valid(group) && device < m_groups[group].deviceSequence.size()
               ? m_groups[group].deviceSequence[device]
               : 0;
}

std::vector<AlarmHistoryRecord *> AlarmHistoryManager::records(uint16_t group) const {
    // This returns a copy of the pointer list; the records stay owned by the manager and are
    // deleted on trim, delete, clear or reload.
    return valid(group) ? m_groups[group].records : std::vector<AlarmHistoryRecord *>{};
}

const AlarmHistoryDeviceRecord *AlarmHistoryManager::device(uint8_t group, uint8_t device) const {
    if (!valid(group) || device >= m_groups[group].devices.size()) return nullptr;
    return &m_groups[group].devices[device];
}

double AlarmHistoryManager::resetValue(uint8_t group, uint8_t device) const {
    const AlarmHistoryDeviceRecord *d = this->device(group, device);
    if (!d) return 0;
    // Kind 1, and kind 2 with write mode 1, reset to the opposite of the alarm state, e.g. 1 gives
    // 0; other devices use their configured reset value.
    if (d->tag.kind == 1 || (d->tag.kind == 2 && d->tag.writeMode() == 1)) return 1 - int(d->alarmBitState);
    return d->resetValue;
}

void AlarmHistoryManager::setSuspended(uint16_t group, int16_t flag) {
    // Only one group can be suspended at a time, and monitor skips it while the flag is nonzero.
    m_suspendedGroup = group;
    m_suspended = flag;
}

// ---- monitor pass ----

bool AlarmHistoryManager::wordAlarmActive(AlarmHistoryDeviceRecord &d) {
    const uint8_t format = d.tag.format();
    const uint8_t wide = d.tag.width() == 3 ? 1 : 0;
    const double value = ValueHelpers::readValue(format, wide, d.tag);
    double first = d.firstLimit;
    // Each limit is either a constant or read from its own device, in the watched value's format
    // and width.
    if (d.firstLimitIsDevice()) first = ValueHelpers::readValue(format, wide, d.firstLimitTag);
    double second = d.secondLimit;
    if (d.secondLimitIsDevice()) second = ValueHelpers::readValue(format, wide, d.secondLimitTag);
    // The second limit and relation are passed before the first; the alarm is on when
    // compareWithLimits returns false.
    return !ValueHelpers::compareWithLimits(value, second, first, d.secondRelation, d.firstRelation);
}

void AlarmHistoryManager::monitor() {
    for (uint16_t g = 0; g < m_groups.size(); ++g) {
        Group &group = m_groups[g];
        // A skipped group keeps its previous states, so a change during the skip is seen on the
        // first pass afterwards.
        if (group.condition.mode() != 0 && ValueHelpers::conditionBlocked(group.condition)) continue;
        if (m_suspended && g == m_suspendedGroup) continue;
        const bool accumulate = group.record.accumulateMode();
        const bool bitKind = group.record.conditionKind() == 1;
        for (uint16_t d = 0; d < group.devices.size(); ++d) {
            AlarmHistoryDeviceRecord &device = group.devices[d];
            plcAccess.readDevice(device.tag);
            const bool inAlarm = bitKind ? ValueHelpers::bitStateEquals(device.tag, device.alarmBitState)
                                         : wordAlarmActive(device);
            // previousState gives the edge detection. A rising edge opens or reopens a record,
            // staying on only accumulates time, and a falling edge restores.
            uint8_t &previous = group.previousState[d];
            if (inAlarm && !previous) {
                previous = 1;
                if (accumulate)
                    reoccurAlarm(g, d);
                else
                    addRecord(g, d);
            } else if (inAlarm) {
                if (accumulate) accumulateActive(g, d);
            } else if (previous) {
                previous = 0;
                restoreAlarm(g, d);
            }
        }
    }
}

void AlarmHistoryManager::insert(Group &group, AlarmHistoryRecord *record) {
    // newestFirst keeps the newest record at index 0; otherwise it is at the back. Files are
    // written oldest first in both cases.
    if (group.record.newestFirst())
        group.records.insert(group.records.begin(), record);
    else
        group.records.push_back(record);
}

void AlarmHistoryManager::addRecord(uint16_t g, uint16_t d) {
    Group &group = m_groups[g];
    // Once the list holds kMaxRecords, the kTrimCount oldest records go and the rest are
    // renumbered and the file rewritten before the new record is added.
    if (group.records.size() > std::size_t(kMaxRecords - 1)) {
        trimOldest(g);
        rewriteFile(g);
    }
    // The new number is the list length plus one, e.g. 5 records give 6.
    m_nextSequence = int32_t(group.records.size()) + 1;
    const AlarmHistoryDeviceRecord &device = group.devices[d];
    auto *r = new AlarmHistoryRecord;
    r->sequence = m_nextSequence;
    // This copies the previous state that monitor has just set to 1.
    r->active = group.previousState[d];
    r->blink = 1;
    r->restoreTracking = device.restoreTracking;
    r->group = g;
    r->device = d;
    r->count = 1;
    r->commentNumber = device.commentNumber;
    r->actionNumber = device.actionNumber;
    r->textSet = defaultCommentSet;
    // The group's comment group is used only when the group's comment source is nonzero; zero
    // selects the plain comment list.
    r->commentGroup = group.record.commentSource() != 0 ? group.record.commentGroup() : 0;
    r->commentEntry = entryFor(r->commentGroup, r->commentNumber);
    r->occurTime = r->accumulationStart = nowSeconds();
    insert(group, r);
    group.deviceSequence[d] = m_nextSequence;
    appendRecordToFile(g, *r);
}

AlarmHistoryRecord *AlarmHistoryManager::findRecord(uint16_t g, int32_t sequence) const {
    for (AlarmHistoryRecord *r : m_groups[g].records)
        if (r->sequence == sequence) return r;
    return nullptr;
}

void AlarmHistoryManager::reoccurAlarm(uint16_t g, uint16_t d) {
    // In accumulate mode a device keeps one record. Without one, after a first alarm, a trim or a
    // delete, a new record is started.
    AlarmHistoryRecord *r = findRecord(g, m_groups[g].deviceSequence[d]);
    if (!r) {
        addRecord(g, d);
        return;
    }
    r->active = 1;
    r->blink = 1;
    r->restoreTime = 0;
    r->count += 1;
    // A reoccurrence moves the occur time forward, clears the restore time and counts up; the
    // accumulated time is kept.
    r->occurTime = r->accumulationStart = nowSeconds();
    updateRecordInFile(g, r);
}

void AlarmHistoryManager::accumulateActive(uint16_t g, uint16_t d) {
    if (AlarmHistoryRecord *r = findRecord(g, m_groups[g].deviceSequence[d])) r->accumulate(nowSeconds());
}

void AlarmHistoryManager::restoreAlarm(uint16_t g, uint16_t d) {
    AlarmHistoryRecord *r = findRecord(g, m_groups[g].deviceSequence[d]);
    if (!r) return;
    r->active = 0;
    r->blink = 0;
    // The restore time is stamped only when the device tracks restoration, and only once;
    // reoccurAlarm zeroes it again.
    if (r->restoreTracking != 0 && r->restoreTime == 0) r->restoreTime = nowSeconds();
    updateRecordInFile(g, r);
}

void AlarmHistoryManager::trimOldest(uint16_t g) {
    Group &group = m_groups[g];
    // At most kTrimCount records go, taken from the oldest end: the back in newest-first order and
    // the front otherwise.
    const std::size_t n = std::min<std::size_t>(kTrimCount, group.records.size());
    if (group.record.newestFirst()) {
        for (std::size_t i = 0; i < n; ++i) {
            delete group.records.back();
            group.records.pop_back();
        }
    } else {
        qDeleteAll(group.records.begin(), group.records.begin() + qsizetype(n));
        group.records.erase(group.records.begin(), group.records.begin() + qsizetype(n));
    }
}

// ---- files ----

bool AlarmHistoryManager::writeWholeFile(uint16_t g, std::optional<uint16_t> writtenGroup) {
    const Group &group = m_groups[g];
    // QSaveFile writes a uniquely named temporary file beside the history file, flushes it and
    // renames it over the history file only when everything was written.
    QSaveFile file(historyFilePath(g));
    if (!file.open(QIODevice::WriteOnly)) return false;
    const std::size_t n = group.records.size();
    QByteArray bytes;
    bytes.reserve(qsizetype(n * sizeof(AlarmHistoryFileRecord)));
    for (std::size_t i = 0; i < n; ++i) {
        const AlarmHistoryRecord *r =
            group.record.newestFirst() ? group.records[n - 1 - i] : group.records[i];
        AlarmHistoryFileRecord f = r->fileRecord();
        // writtenGroup, when given, overrides each record's group field.
        if (writtenGroup) f.group = *writtenGroup;
        bytes.append(reinterpret_cast<const char *>(&f), sizeof f);
    }
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void AlarmHistoryManager::rewriteFile(uint16_t g) {
    if (!valid(g)) return;
    Group &group = m_groups[g];
    // The list is renumbered whether or not the file can be written, so numbers stay unique.
    std::fill(group.deviceSequence.begin(), group.deviceSequence.end(), 0);
    const std::size_t n = group.records.size();
    for (std::size_t i = 0; i < n; ++i) {
        AlarmHistoryRecord *r = group.record.newestFirst() ? group.records[n - 1 - i] : group.records[i];
        // Each device maps to its last oldest-first position, so a device with several records
        // gets its newest; e.g. devices 0,1,0 map device 0 to 3.
        if (r->device < group.deviceSequence.size()) group.deviceSequence[r->device] = int32_t(i + 1);
        // Sequence numbers shift down by kTrimCount, e.g. a record numbered 150 becomes 150 -
        // kTrimCount.
        r->sequence -= kTrimCount;
    }
    writeWholeFile(g, std::nullopt);
}

void AlarmHistoryManager::appendRecordToFile(uint16_t g, const AlarmHistoryRecord &record) {
    QFile file(historyFilePath(g));
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append)) return;
    AlarmHistoryFileRecord f = record.fileRecord();
    // The file copy takes m_nextSequence, which addRecord has just given the record too.
    f.sequence = m_nextSequence;
    file.write(reinterpret_cast<const char *>(&f), sizeof f);
}

void AlarmHistoryManager::updateRecordInFile(uint16_t g, const AlarmHistoryRecord *record) {
    if (!valid(g) || !record) return;
    QFile file(historyFilePath(g));
    if (!file.open(QIODevice::ReadWrite)) return;
    const qint64 size = sizeof(AlarmHistoryFileRecord);
    const std::size_t n = m_groups[g].records.size();
    // Only as many records as the list holds are scanned, starting at the beginning of the file.
    const QByteArray head = file.read(qint64(n) * size);
    const AlarmHistoryFileRecord now = record->fileRecord();
    // Only records whose number matches change; the others would be written back unchanged.
    for (qsizetype i = 0; (i + 1) * size <= head.size(); ++i) {
        AlarmHistoryFileRecord f;
        std::memcpy(&f, head.constData() + i * size, size);
        if (f.sequence != record->sequence) continue;
        f.count = now.count;
        std::memcpy(f.accumulated, now.accumulated, sizeof f.accumulated);
        f.occurTime = now.occurTime;
        f.restoreTime = now.restoreTime;
        f.checkTime = now.checkTime;
        f.active = now.active;
        // The record is rewritten in place at its offset. Sequence, group, device and comment
        // fields stay as they are on disk.
        file.seek(i * size);
        file.write(reinterpret_cast<const char *>(&f), size);
    }
}

void AlarmHistoryManager::deleteRecord(uint16_t g, uint16_t position) {
    if (!valid(g) || position >= m_groups[g].records.size()) return;
    Group &group = m_groups[g];
    AlarmHistoryRecord *gone = group.records[position];
    // The device loses its pointer to the removed record, so its next alarm opens a fresh record.
    if (gone->device < group.deviceSequence.size()) group.deviceSequence[gone->device] = 0;
    group.records.erase(group.records.begin() + position);
    delete gone;
    const std::size_t n = group.records.size();
    auto renumber = [&](std::size_t i, int32_t sequence) {
        AlarmHistoryRecord *r = group.records[i];
        r->sequence = sequence;
        if (r->device < group.deviceSequence.size()) {
            group.deviceSequence[r->device] = sequence;
            // The device's previous state follows the active flag of the renumbered record.
            group.previousState[r->device] = r->active;
        }
    };
    // In newest-first order only the newer records before position shift down; e.g. with 4 left
    // and position 1, index 0 becomes 4.
    if (group.record.newestFirst()) {
        for (std::size_t i = 0; i < position; ++i)
            renumber(i, int32_t(n - i));
    } else {
        for (std::size_t i = position; i < n; ++i)
            renumber(i, int32_t(i + 1));
    }
    // The whole file is rewritten, with each record's group field set to g.
    writeWholeFile(g, g);
}

void AlarmHistoryManager::clearGroup(uint16_t g) {
    if (!valid(g)) return;
    Group &group = m_groups[g];
    qDeleteAll(group.records);
    group.records.clear();
    // Devices then read as not alarmed, so an alarm that is still on starts a new record on the
    // next pass.
    std::fill(group.previousState.begin(), group.previousState.end(), 0);
    std::fill(group.deviceSequence.begin(), group.deviceSequence.end(), 0);
}

bool AlarmHistoryManager::takeIn(uint16_t g, const AlarmHistoryFileRecord &f) {
    // Records naming an unknown group or device are dropped; readAll ignores the false.
    if (f.group >= m_groups.size() || f.device >= m_groups[f.group].devices.size()) return false;
    Group &group = m_groups[g];
    // After a whole file is read, m_nextSequence holds the last record's number.
    m_nextSequence = f.sequence;
    if (f.device < group.previousState.size()) group.previousState[f.device] = f.active;
    auto *r = new AlarmHistoryRecord;
    r->sequence = f.sequence;
    r->active = f.active;
    r->occurTime = f.occurTime;
    r->restoreTime = f.restoreTime;
    r->checkTime = f.checkTime;
    r->group = f.group;
    r->device = f.device;
    r->count = f.count;
    r->setAccumulatedText(
        QString::fromLatin1(f.accumulated, int(qstrnlen(f.accumulated, sizeof f.accumulated))));
    r->restoreTracking = m_groups[f.group].devices[f.device].restoreTracking;
    // In accumulate mode, an active record adds the time from its occurrence to now on top of its
    // stored total. blink marks records that have a restore time.
    if (group.record.accumulateMode()) {
        if (r->active) {
            r->accumulationStart = r->occurTime;
            r->accumulate(nowSeconds());
        }
        r->blink = r->restoreTime != 0 ? 1 : 0;
    }
    r->commentNumber = f.commentNumber;
    r->commentGroup = f.commentGroup;
    r->textSet = f.textSet;
    r->actionNumber = f.actionNumber;
    r->commentEntry = entryFor(r->commentGroup, r->commentNumber);
    insert(group, r);
    if (f.device < group.deviceSequence.size()) group.deviceSequence[f.device] = f.sequence;
    return true;
}

void AlarmHistoryManager::readAll(uint16_t g, const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return;
    clearGroup(g);
    AlarmHistoryFileRecord r;
    while (file.read(reinterpret_cast<char *>(&r), sizeof r) == qint64(sizeof r))
        takeIn(g, r);
}

void AlarmHistoryManager::showArchive(uint16_t g, const QString &date) {
    if (!valid(g)) return;
    const QString current = historyFilePath(g);
    const QString saved = savedCurrentPath(g);
    // The current history is set aside once; a second archive view keeps the first copy.
    if (!QFileInfo::exists(saved) && QFileInfo::exists(current)) copyOver(current, saved);
    const QString archive = current + QLatin1Char('_') + date;
    // If the archive is missing, the current list stays shown, and the saved copy has already been
    // made.
    if (!QFileInfo::exists(archive)) return;
    readAll(g, archive);
}

void AlarmHistoryManager::showCurrent(uint16_t g) {
    if (!valid(g)) return;
    const QString current = historyFilePath(g);
    const QString saved = savedCurrentPath(g);
    // The saved copy is moved back over the current file. Without both files the list is emptied,
    // and then the current file, if it opens, is read in.
    if (QFileInfo::exists(current) && QFileInfo::exists(saved))
        replaceFile(saved, current);
    else
        clearGroup(g);
    readAll(g, current);
}

namespace alarmservices {
void loadAlarmHistory() {
    // Groups are loaded first, because history records are checked against the group and device
    // counts.
    alarmHistoryManager.loadGroups();
    alarmHistoryManager.loadHistoryFiles();
}

void clearAlarmHistory() {
    alarmHistoryManager.clear();
}
} // namespace alarmservices
