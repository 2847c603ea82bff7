// Any bytes as the alarm files a project load reads back: a group's alarm history file (also as
// an archived day of it), shown by the alarm history part, exported to CSV and rewritten; or the
// advance alarm region of the battery-backed memory file, restored into a history group and a
// fixed group, scanned, checked, deleted and saved as dump and CSV files.
#include "alarminput.h"
#include "alarms/advancealarmmanager.h"
#include "alarms/alarmhistorymanager.h"
#include "alarms/hmi_alarmhistory.h"
#include "core/clock.h"
#include "core/coretables.h"
#include "core/sramfile.h"
#include "fuzzworld.h"
#include "screen/partevents.h"
#include "screen/partfactory.h"
#include "support/advancealarmrecords.h"
#include "support/advancealarmrig.h"
#include "support/alarmhistoryrig.h"

#include <QApplication>
#include <algorithm>

namespace {

const QString kArchiveDate = QStringLiteral("20240503");

struct AlarmWorld : FuzzWorld<QApplication> {
    AlarmWorld() : FuzzWorld("fuzz_alarmfiles"), clock(QDateTime(QDate(2024, 5, 3), QTime(9, 30))) {
        QDir().mkpath(projectFolder + QStringLiteral("AlarmHistory"));
    }
    clk::ManualClock clock;
};

void toggle(const devrec::Tag &bit) {
    setAlarmBit(bit, (partdev::get(bit) >> (bit.address & 7) & 1) ? 0 : 1);
}

void refreshAndPaint(QWidget &page, QWidget *part) {
    QEvent refresh{QEvent::Type(partevents::PartRefreshEvent)};
    QCoreApplication::sendEvent(part, &refresh);
    paintPage(page);
}

// Group 0 watches three bits and shows every column; group 1 watches one more. Both history
// files and the archived day of group 0 hold the input.
void historyFile(AlarmWorld &world, const fuzzalarm::Header &header, const QByteArray &file) {
    const QList<devrec::Tag> bits = {partdev::hm(0), partdev::hm(1), partdev::hm(2)};
    ahrec::Group shown = bitGroup(bits, 0);
    shown.optionA = (header.options & 1 ? 1u << 12 : 0u) | (header.options & 2 ? 1u << 10 : 0u);
    for (auto &column : shown.columns) {
        column.shown = true;
        column.format = "yyyy-MM-dd hh:mm:ss";
    }
    const ahrec::Group other = bitGroup({partdev::hm(8)}, 1);
    writeWhole(projectFolder + QStringLiteral("BgMonitor.dat"), ahrec::bgMonitorDat({shown, other}));
    for (uint16_t g : {0, 1})
        writeWhole(AlarmHistoryRig::historyPath(g), file);
    writeWhole(AlarmHistoryRig::historyPath(0) + QLatin1Char('_') + kArchiveDate, file);

    alarmHistoryManager.clear();
    alarmHistoryManager.loadGroups();
    alarmHistoryManager.loadHistoryFiles();
    QWidget page;
    page.resize(640, 320);
    const QByteArray payload = ahrec::groupBytes(shown);
    PartRecord record;
    record.type = 27;
    record.payload = {payload.constData(), payload.size()};
    FactoryLayer layer;
    layer.parent = &page;
    if (PartFactory::build(record, layer) != PartFactory::Outcome::Created) std::abort();
    HMI_AlarmHistory *part = page.findChild<HMI_AlarmHistory *>();
    refreshAndPaint(page, part);
    for (int pass = 0; pass < std::min<int>(header.passes, 8); ++pass) {
        toggle(bits[std::size_t(pass) % bits.size()]);
        world.clock.advance(1000);
        alarmHistoryManager.monitor();
    }
    refreshAndPaint(page, part);
    part->exportCsv();
    alarmHistoryManager.showArchive(0, kArchiveDate);
    refreshAndPaint(page, part);
    alarmHistoryManager.showCurrent(0);
    if (!alarmHistoryManager.records(0).empty()) alarmHistoryManager.deleteRecord(0, 0);
    alarmHistoryManager.rewriteFile(0);
    refreshAndPaint(page, part);
    alarmHistoryManager.clear();
    QDir(projectFolder + QStringLiteral("AlarmHistory")).removeRecursively();
    QDir().mkpath(projectFolder + QStringLiteral("AlarmHistory"));
}

// A history group of the input's size (saving its dump and CSV files as the input says) and a
// fixed group after it, restored from the region.
void retainedRegion(AlarmWorld &world, const fuzzalarm::Header &header, const QByteArray &region) {
    aarec::Group history = historyGroup(3, uint16_t(std::max<int>(header.size % 65, 1)));
    history.saveOptions = uint16_t(header.options & 3);
    history.folder = QStringLiteral("f");
    history.file = QStringLiteral("d");
    history.prefix = QStringLiteral("p");
    aarec::Group fixed = historyGroup(3, 0, 10);
    fixed.options = 1;
    writeWhole(projectFolder + QStringLiteral("AdvanceAlarm.dat"), aarec::advanceAlarmDat({history, fixed}));
    if (!sram::open(projectFolder + QStringLiteral("sram"))) std::abort();
    const std::size_t length =
        std::min<std::size_t>(std::size_t(region.size()), sram::kFileSize - sram::kAlarmRegion);
    if (length > 0 && !sram::writeAt(sram::kAlarmRegion, region.constData(), length)) std::abort();

    advanceAlarmManager.clear();
    loadAdvanceAlarms();
    advanceAlarmManager.loadFromCoreTables();
    for (int pass = 0; pass < std::min<int>(header.passes, 8); ++pass) {
        toggle(partdev::hm(pass % 3));
        toggle(partdev::hm(10 + pass % 3));
        world.clock.advance(1000);
        advanceAlarmManager.scan();
        advanceAlarmManager.scan();
    }
    for (uint16_t g = 0; g < advanceAlarmManager.groupCount(); ++g) {
        advanceAlarmManager.writeDumpFile(g, AdvanceAlarmManager::basePath(0));
        advanceAlarmManager.writeCsvFile(g, AdvanceAlarmManager::basePath(0));
        if (advanceAlarmManager.listedCount(g) > 0) {
            advanceAlarmManager.checkRecord(uint16_t(g + 1), 0);
            const AdvanceAlarmRecord first = advanceAlarmManager.records(g)[0];
            advanceAlarmManager.deleteRecord(uint16_t(g + 1), first);
        }
    }
    advanceAlarmManager.saveStep();
    advanceAlarmManager.resetGroup(1);
    advanceAlarmManager.clear();
    resetCoreTables();
    sram::close();
    QDir(QStringLiteral("project/nand")).removeRecursively();
}

} // namespace

extern "C" void panelsimReplayDone() {
    endWorld<AlarmWorld>();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    AlarmWorld &world = theWorld<AlarmWorld>();
    fuzzalarm::Header header;
    if (!takeHeader(data, size, header)) return 0;
    const QByteArray file(reinterpret_cast<const char *>(data) + sizeof header,
                          qsizetype(size - sizeof header));
    if (header.target % fuzzalarm::kTargetCount == fuzzalarm::HistoryFile)
        historyFile(world, header, file);
    else
        retainedRegion(world, header, file);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    world.recorder.clear();
    return 0;
}
