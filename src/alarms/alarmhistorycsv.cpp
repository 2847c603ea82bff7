// The alarm history part's CSV export of its group's history file, the dated exports with their
// archive copies, and the export and delete trigger bits.
#include "alarms/alarmhistorymanager.h"
#include "alarms/hmi_alarmhistory.h"
#include "core/clock.h"
#include "core/commentstore.h"
#include "core/plcaccess.h"
#include "core/valuehelpers.h"
#include "screen/screenloader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// A name from the project must stay one path component inside its folder.
bool singleComponent(const QString &name) {
    // For example, "alarms" passes, while "", "..", "a/b" and "a\b" fail; callers treat a failure
    // as having no path at all.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

// Fields holding a separator, a quote or a line break are quoted; every other field is as it is.
QString csvField(const QString &text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    // Embedded quotes are doubled inside the surrounding quotes, so a"b becomes "a""b" and a,b
    // becomes "a,b".
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Each UTF-16 code unit is written low byte first, whatever the host byte order; surrogate pairs
// pass through as their two units.
QByteArray utf16le(const QString &text) {
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        bytes.append(char(u & 0xFF));
        bytes.append(char(u >> 8));
    }
    return bytes;
}

} // namespace

QString HMI_AlarmHistory::csvName() const {
    return utf16Text(72, 32);
}

QString HMI_AlarmHistory::folderName() const {
    return utf16Text(136, 32);
}

QString HMI_AlarmHistory::exportFolder() const {
    static const char *const storages[] = {"nand", "sd", "usb"};
    // Bits 18 and 19 of m_optionA index the storage table, e.g. 1 gives
    // "sd/AlarmHistory/<folder>".
    const uint8_t storage = (m_optionA >> 18) & 0x3;
    // Storage 3 names no folder inside the project: such an export has nowhere safe to go.
    if (storage > 2) return {};
    const QString folder = folderName();
    // An empty folder name is allowed and leaves exports directly in "<storage>/AlarmHistory/"; a
    // non-empty one must be a single component.
    if (!folder.isEmpty() && !singleComponent(folder)) return {};
    return ScreenLoader::projectFilePath(QLatin1String(storages[storage]) + QStringLiteral("/AlarmHistory/") +
                                         folder);
}

QString HMI_AlarmHistory::exportFilePath(const QString &date) const {
    const QString folder = exportFolder();
    const QString name = csvName();
    // An empty return means no export: either the folder is unusable or the CSV name is not a
    // single component.
    if (folder.isEmpty() || !singleComponent(name)) return {};
    // Dated names take the form "<name>_<yyyyMMdd>.csv".
    if (date.isEmpty()) return folder + QLatin1Char('/') + name + QStringLiteral(".csv");
    return folder + QLatin1Char('/') + name + QLatin1Char('_') + date + QStringLiteral(".csv");
}

void HMI_AlarmHistory::exportCsv() {
    // Bit 26 of m_optionA selects dated exports, which also take an archive copy of the group's
    // history file.
    if (m_optionA & (1u << 26)) {
        exportDatedCsv();
        return;
    }
    const QString path = exportFilePath();
    if (path.isEmpty()) return;
    // The folder is created first, because opening the file for writing does not create missing
    // folders.
    QDir().mkpath(exportFolder());
    writeCsv(path);
}

void HMI_AlarmHistory::exportDatedCsv() {
    const QString date = clk::now().date().toString(QStringLiteral("yyyyMMdd"));
    const QString path = exportFilePath(date);
    if (path.isEmpty()) return;
    QDir().mkpath(exportFolder());
    // Writing starts with no file of that date in place.
    QFile::remove(path);
    // The archive is made only after the CSV was written. It copies the history file to
    // "<history>_<yyyyMMdd>", the name that showArchive and deleteExports look for.
    if (!writeCsv(path)) return;
    const QString history = AlarmHistoryManager::historyFilePath(m_group);
    const QString archive = history + QLatin1Char('_') + date;
    QFile::remove(archive);
    if (QFileInfo::exists(history)) AlarmHistoryManager::copyOver(history, archive);
}

// True when both the export file and the history file could be opened.
bool HMI_AlarmHistory::writeCsv(const QString &path) {
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    out.write(utf16le(QString(QChar(0xFEFF))));
    QFile history(AlarmHistoryManager::historyFilePath(m_group));
    if (!history.open(QIODevice::ReadOnly)) return false;

    // The Occur and Message columns are always written first; the columns from RestoreColumn to
    // CountColumn follow only when shown, in column order.
    QVector<int> optional;
    for (int k = RestoreColumn; k <= CountColumn; ++k)
        if (m_columns[k].shown()) optional.append(k);
    // Column blocks lie 554 bytes apart, with the title 4 bytes into each; e.g. column k = 2 reads
    // 128 units from offset 313 + 1108 + 4 = 1425.
    auto title = [this](int k) { return csvField(utf16Text(313 + 554 * k + 4, 128)); };
    QString text = title(OccurColumn) + QLatin1Char(',') + title(MessageColumn);
    for (int k : optional)
        text += QLatin1Char(',') + title(k);
    text += QLatin1Char('\n');

    // Times are converted in local time and formatted with the column's own Qt format string,
    // taken from its fixed buffer up to the first NUL.
    auto timeText = [this](int k, int64_t seconds) {
        const AlarmHistoryColumnBlock &block = m_columns[k];
        const QString format =
            QString::fromLatin1(block.format, int(qstrnlen(block.format, sizeof block.format)));
        return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime).toString(format);
    };
    AlarmHistoryFileRecord r;
    // Records are read whole, in file order; a trailing partial record ends the loop without
    // producing a row.
    while (history.read(reinterpret_cast<char *>(&r), sizeof r) == qint64(sizeof r)) {
        // A nonzero comment group selects that group's text in the record's text set; zero falls
        // back to the plain comment list.
        const QString message = r.commentGroup != 0
                                    ? commentStore.groupText(r.commentGroup, r.commentNumber, r.textSet)
                                    : commentStore.listText(r.commentNumber);
        text += csvField(timeText(OccurColumn, r.occurTime)) + QLatin1Char(',') + csvField(message);
        for (int k : optional) {
            text += QLatin1Char(',');
            if (k == RestoreColumn)
                text += csvField(timeText(k, r.restoreTime));
            else if (k == CheckColumn)
                text += csvField(timeText(k, r.checkTime));
            else if (k == AccumulatedColumn)
                text +=
                    QString::fromLatin1(r.accumulated, int(qstrnlen(r.accumulated, sizeof r.accumulated)));
            else
                text += QString::number(r.count);
        }
        text += QLatin1Char('\n');
    }
    // The whole text is built in memory and written in one call after the last record.
    out.write(utf16le(text));
    return true;
}

void HMI_AlarmHistory::checkTriggers() {
    // Both trigger bits are read fresh on each call. Bit 14 of m_optionA enables the export
    // trigger and bit 15 enables the delete trigger.
    DeviceTag exportBit = m_record.at<DeviceTag>(204);
    DeviceTag deleteBit = m_record.at<DeviceTag>(225);
    plcAccess.readDevice(exportBit);
    plcAccess.readDevice(deleteBit);
    // Export runs on each call that sees the bit at 1, then writes 0 to the bit. m_exportLatch is
    // set only while exportCsv runs.
    if ((m_optionA & (1u << 14)) && ValueHelpers::bitStateEquals(exportBit, 1)) {
        m_exportLatch = true;
        exportCsv();
        m_exportLatch = false;
        plcAccess.writeDevice(exportBit, 0, {}, QStringLiteral("AlarmHistory"));
    }
    // Delete is edge-guarded: m_deleteLatch stays set until the bit reads off or the trigger is
    // disabled, so one press deletes only once even if the bit still reads 1.
    if (!(m_optionA & (1u << 15)) || !ValueHelpers::bitStateEquals(deleteBit, 1)) {
        m_deleteLatch = false;
        return;
    }
    if (m_deleteLatch) return;
    m_deleteLatch = true;
    deleteExports();
    plcAccess.writeDevice(deleteBit, 0, {}, QStringLiteral("AlarmHistory"));
}

void HMI_AlarmHistory::deleteExports() {
    const QString name = csvName();
    // Without a usable name there is nothing of this part's to remove.
    if (!singleComponent(name) || exportFolder().isEmpty()) return;
    // Undated mode has a single file to remove; dated mode sweeps the folder by pattern.
    if (!(m_optionA & (1u << 26))) {
        QFile::remove(exportFilePath());
        return;
    }
    // Only this part's own files: "<name>.csv" and "<name>_<yyyyMMdd>.csv", and the group's
    // archives "ah_np<N>_<yyyyMMdd>"; links go as links.
    const QDir::Filters filters = QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot;
    // The name is regex-escaped, so a dot in it matches only a dot. "x_1.csv" is left in place,
    // because the date part must be exactly eight digits.
    const QRegularExpression csv(
        QStringLiteral("^%1(_\\d{8})?\\.csv$").arg(QRegularExpression::escape(name)));
    const QDir folder(exportFolder());
    for (const QString &file : folder.entryList(filters))
        if (csv.match(file).hasMatch()) QFile::remove(folder.filePath(file));
    const QFileInfo history(AlarmHistoryManager::historyFilePath(m_group));
    // The archive pattern is the history file name plus "_" and eight digits, as exportDatedCsv
    // creates them. These archives sit beside the history file, not in the export folder.
    const QRegularExpression archive(
        QStringLiteral("^%1_\\d{8}$").arg(QRegularExpression::escape(history.fileName())));
    const QDir archives = history.dir();
    for (const QString &file : archives.entryList(filters))
        if (archive.match(file).hasMatch()) QFile::remove(archives.filePath(file));
}
