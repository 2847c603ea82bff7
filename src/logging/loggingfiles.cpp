// The log-file writers of the logging engine: one file per export with a limit on the files
// kept, or samples appended to one file per day (or one file) up to a fixed size.
#include "core/clock.h"
#include "core/globals.h"
#include "core/plcaccess.h"
#include "core/sramfile.h"
#include "logging/loggingengine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

constexpr int kDescriptorSize = 11;

// A name taken from the project that must stay one entry of the folder it is put in.
bool oneComponent(const QString &name) {
    // Rejects slashes, backslashes, . and .., and names over 255 UTF-8 bytes. An empty name
    // passes, so fileName checks for emptiness itself.
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           name != QLatin1String(".") && name != QLatin1String("..") && name.toUtf8().size() <= 255;
}

QString customDate(const LoggingBlockRecord &rec, const QDateTime &now) {
    // Spaces become underscores, and colons and slashes are dropped, so the formatted date can sit
    // in a file name.
    QString date = now.toString(rec.customFormat());
    date.replace(QLatin1Char(' '), QLatin1Char('_'));
    date.remove(QLatin1Char(':'));
    date.remove(QLatin1Char('/'));
    return date;
}

// The header is a 4-byte sample count and a 2-byte channel count in host byte order. Each channel
// then gets a descriptor of connection byte, 4 name bytes, 4-byte address, station byte and flags
// byte, so 3 channels give 6 + 33 = 39 bytes.
QByteArray fileHeader(const LoggingEngine::Block &block, uint32_t count) {
    const int channels = block.channelCount();
    QByteArray bytes(6 + kDescriptorSize * channels, '\0');
    char *p = bytes.data();
    std::memcpy(p, &count, 4);
    const auto c16 = uint16_t(channels);
    std::memcpy(p + 4, &c16, 2);
    for (int c = 0; c < channels; ++c) {
        const LoggingChannelRecord &channel = block.channels[std::size_t(c)];
        char *d = p + 6 + kDescriptorSize * c;
        d[0] = char(channel.tag.connection);
        std::memcpy(d + 1, channel.tag.name, 4);
        const int32_t address = channel.tag.address;
        std::memcpy(d + 5, &address, 4);
        d[9] = char(channel.tag.station);
        d[10] = char(channel.flags);
    }
    return bytes;
}

void setStatus(const DeviceTag &tag, bool inUse, int32_t value, const char *writer) {
    if (inUse) plcAccess.writeDevice(tag, value, {}, QLatin1StringView(writer));
}

qint64 sampleBytes(int channels) {
    // A file sample keeps each 4-byte value and the 8-byte time but drops the check bytes, so 3
    // channels take 20 bytes against the slot's 23.
    return 4 * qint64(channels) + 8;
}

} // namespace

QString LoggingEngine::blockFolder(const Block &block) const {
    QString root;
    // Locations 0 to 2 pick the project's Logging folder, or the Logging folder under its sd or
    // usb folder. An empty folder name passes the check and gives that Logging folder itself.
    switch (block.record.storageLocation()) {
    case 0:
        root = projectFolder + QStringLiteral("Logging/");
        break;
    case 1:
        root = projectFolder + QStringLiteral("sd/Logging/");
        break;
    case 2:
        root = projectFolder + QStringLiteral("usb/Logging/");
        break;
    default:
        return {}; // the fourth location names no folder
    }
    const QString folder = block.record.folder();
    if (!oneComponent(folder)) return {};
    return root + folder;
}

QString LoggingEngine::fileName(const Block &block, bool append) const {
    const LoggingBlockRecord &rec = block.record;
    const QDateTime now = clk::now();
    const QString n = QString::number(block.fileNumber);
    QString suffix;
    // The first match wins. A date with the custom format gives _date_number, and a date with
    // append gives _yyyyMMdd (one file per day). Any other date gives _yyyyMMdd_hhmmss_number.
    // Without a date, an export gets _number (base Temp with file number 3 gives Temp_3), and
    // append gets no suffix at all.
    if (rec.dateInName() && rec.customDate())
        suffix = QStringLiteral("_%1_%2").arg(customDate(rec, now), n);
    else if (rec.dateInName() && append)
        suffix = QStringLiteral("_%1").arg(now.toString(QStringLiteral("yyyyMMdd")));
    else if (rec.dateInName())
        suffix = QStringLiteral("_%1_%2").arg(now.toString(QStringLiteral("yyyyMMdd_hhmmss")), n);
    else if (!append)
        suffix = QStringLiteral("_%1").arg(n);
    const QString name = rec.base() + suffix;
    return oneComponent(name) && !name.isEmpty() ? name : QString();
}

bool LoggingEngine::writeSamples(QFile &file, const Block &block, int32_t dataOffset, int from,
                                 int to) const {
    const int channels = block.channelCount();
    std::vector<int32_t> values(std::size_t(channels), 0);
    QByteArray bytes;
    // Reads slots from..to-1 of the buffer at dataOffset, writing a value or time that cannot be
    // read as 0. The result is true only when every byte reaches the file.
    bytes.reserve(qsizetype(std::max(0, to - from)) * sampleBytes(channels));
    for (int k = from; k < to; ++k) {
        const int64_t start = sram::kLoggingRegion + dataOffset + int64_t(k) * block.slotSize();
        int64_t time = 0;
        std::fill(values.begin(), values.end(), 0);
        for (int c = 0; c < channels; ++c)
            readChecked(start, c, block.channels[std::size_t(c)].valueKind(), values[std::size_t(c)]);
        readTime(start, channels, time);
        bytes.append(reinterpret_cast<const char *>(values.data()), qsizetype(channels) * 4);
        bytes.append(reinterpret_cast<const char *>(&time), 8);
    }
    return file.write(bytes) == bytes.size();
}

void LoggingEngine::exportBlock(uint16_t index, int32_t dataOffset, int count) {
    // A count of 0 or an unknown index does nothing and leaves the status bits alone. Append-mode
    // blocks go to appendBlock.
    if (count <= 0 || index >= m_blocks.size()) return;
    Block &block = m_blocks[index];
    const LoggingBlockRecord &rec = block.record;
    if (rec.appendMode()) {
        appendBlock(index, dataOffset, count);
        return;
    }
    count = std::min(count, block.capacity());
    const int limit = rec.fileMode() ? rec.fileLimit : 1;
    setStatus(rec.savingBit, rec.savingInUse(), 1, "LOGGING");
    auto fail = [&] {
        setStatus(rec.errorBit, rec.errorInUse(), 1, "LOGGING");
        setStatus(rec.savingBit, rec.savingInUse(), 0, "LOGGING");
    };

    const QString folder = blockFolder(block);
    QString name = fileName(block, false);
    if (folder.isEmpty() || name.isEmpty() || !QDir().mkpath(folder)) return fail();

    // Only this block's own files count towards its limit, oldest first.
    const QString prefix = rec.base() + QLatin1Char('_');
    QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden);
    files.erase(std::remove_if(files.begin(), files.end(),
                               [&](const QFileInfo &f) { return !f.fileName().startsWith(prefix); }),
                files.end());
    std::stable_sort(files.begin(), files.end(), [](const QFileInfo &a, const QFileInfo &b) {
        return a.lastModified() < b.lastModified();
    });
    // At most one file is removed per export: the oldest by modification time, and only once the
    // block already has its limit of files. With a limit of 1, an earlier file goes before the new
    // one is written.
    if (!files.isEmpty() && files.size() >= limit) QFile::remove(files.first().filePath());

    // writtenMark is nonzero after a partial export of the current buffer. With a date in the
    // name, a later export of that buffer rewrites the first export's file instead of taking a new
    // name.
    block.writtenMark = std::clamp(block.writtenMark, 0, count);
    if (rec.dateInName()) {
        if (block.writtenMark == 0 || block.lastExportPath.isEmpty())
            block.lastExportPath = name;
        else
            name = block.lastExportPath;
    }
    QFile file(folder + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return fail();
    setStatus(rec.errorBit, rec.errorInUse(), 0, "LOGGING");
    // The mark is set before the write, so a failed write still moves it. A full export resets it
    // for the next buffer.
    block.writtenMark = count == block.capacity() ? 0 : count;

    const QByteArray header = fileHeader(block, uint32_t(count));
    const bool written = file.write(header) == header.size() &&
                         writeSamples(file, block, dataOffset, 0, count) && file.flush();
    file.close();
    if (!written) return fail();
    setStatus(rec.savingBit, rec.savingInUse(), 0, "LOGGING");
    // Only a full buffer advances the file number, which wraps after fileLimit: with a limit of 5,
    // file 5 is followed by file 1.
    if (count == block.capacity()) {
        ++block.fileNumber;
        if (block.fileNumber > rec.fileLimit) block.fileNumber = 1;
    }
}

void LoggingEngine::appendBlock(uint16_t index, int32_t dataOffset, int count) {
    if (count <= 0 || index >= m_blocks.size()) return;
    Block &block = m_blocks[index];
    const LoggingBlockRecord &rec = block.record;
    count = std::min(count, block.capacity());
    const int channels = block.channelCount();
    setStatus(rec.savingBit, rec.savingInUse(), 1, "Logging");
    auto fail = [&] {
        setStatus(rec.errorBit, rec.errorInUse(), 1, "Logging");
        setStatus(rec.savingBit, rec.savingInUse(), 0, "Logging");
    };

    const QString folder = blockFolder(block);
    const QString name = fileName(block, true);
    if (folder.isEmpty() || name.isEmpty() || !QDir().mkpath(folder)) return fail();
    QFile file(folder + QLatin1Char('/') + name);
    const bool exists = file.exists();
    if (!file.open(QIODevice::ReadWrite)) return fail();

    // Samples before writtenMark were already appended from this buffer, so only slots
    // mark..count-1 are added. A new file takes the whole buffer from slot 0.
    int mark = std::clamp(block.writtenMark, 0, count);
    int limit = count;
    uint32_t newCount = uint32_t(count);
    if (exists) {
        // The file must be one of ours with whole samples of this channel count, and not full.
        const QByteArray head = file.read(6);
        uint32_t held = 0;
        uint16_t heldChannels = 0;
        if (head.size() == 6) {
            std::memcpy(&held, head.constData(), 4);
            std::memcpy(&heldChannels, head.constData() + 4, 2);
        }
        // An existing file must have a 6-byte head with this channel count and fewer than
        // kAppendFileLimit samples, and be exactly the size they need. For 2 channels and 10
        // samples that is 6 + 22 + 160 = 188 bytes. Any other file fails without being written.
        const qint64 expected = 6 + qint64(kDescriptorSize) * channels + qint64(held) * sampleBytes(channels);
        if (head.size() != 6 || heldChannels != channels || held >= kAppendFileLimit ||
            file.size() != expected)
            return fail();
        const uint32_t total = held + uint32_t(count - mark);
        // The samples are cut so the file ends at exactly kAppendFileLimit. Held 86390, mark 0 and
        // count 20 make a total of 86410, so only slots 0..9 go in and the count becomes 86400;
        // the next append to that file then fails.
        if (total >= kAppendFileLimit) {
            limit = count - int(total - kAppendFileLimit);
            newCount = kAppendFileLimit;
        } else {
            newCount = total;
        }
    } else {
        mark = 0;
    }
    setStatus(rec.errorBit, rec.errorInUse(), 0, "Logging");

    // The samples go in before the count that announces them.
    bool written;
    // If writing the samples fails, the count at offset 0 is never rewritten and still announces
    // only the earlier samples.
    if (exists) {
        written = file.seek(file.size()) && writeSamples(file, block, dataOffset, mark, limit) &&
                  file.seek(0) && file.write(reinterpret_cast<const char *>(&newCount), 4) == 4;
    } else {
        const QByteArray header = fileHeader(block, newCount);
        written = file.write(header) == header.size() && writeSamples(file, block, dataOffset, mark, limit);
    }
    written = written && file.flush();
    file.close();
    // The mark moves even when the write failed, as in exportBlock.
    block.writtenMark = count == block.capacity() ? 0 : count;
    if (!written) return fail();
    setStatus(rec.savingBit, rec.savingInUse(), 0, "Logging");
}
