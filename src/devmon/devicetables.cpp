/*
 * Reads the two device table files and spreads their sections over three channel positions: 0 for
 * the panel, 1 for COM1 and 2 for COM2. projectDeviceTableWants first decides, from the loaded
 * project's panel model and PLC types, which section name each position looks for in each file.
 * parseDeviceTables then scans the communication text for BIT, WORD and attribute lines, and the
 * address text for name texts and base offsets, copying each section to every position that wants
 * it. readDeviceTables joins the two steps and passes a null text for a file it cannot open.
 */
#include "devmon/devicetables.h"

#include "core/projectinfo.h"

#include <QFile>
#include <QTextStream>
#include <cstddef>
#include <cstring>

namespace {

// Splits on any of several characters by first replacing each of them with 0x1F and then splitting
// once. Empty pieces are dropped, so "[DI200]" gives the single piece "DI200" and "A==B" gives "A"
// and "B".
QStringList pieces(const QString &line, const QString &separators) {
    QString s = line;
    for (QChar c : separators)
        s.replace(c, QLatin1Char('\x1f'));
    return s.split(QLatin1Char('\x1f'), Qt::SkipEmptyParts);
}

QStringList names(const QString &text) {
    return text.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// Hands out the trimmed lines of a text in order. Once the lines run out, next returns an empty
// string, so a section cut off at the end of the text reads as blank lines instead of failing.
class Lines {
public:
    explicit Lines(const QString &text) : m_lines(text.split(QLatin1Char('\n'))) {
        for (QString &l : m_lines)
            l = l.trimmed();
    }
    bool atEnd() const { return m_next >= m_lines.size(); }
    QString next() { return atEnd() ? QString() : m_lines[m_next++]; }

private:
    QStringList m_lines;
    qsizetype m_next = 0;
};

// The positions a header line names; every position that wants the section gets it.
std::vector<int> sectionPositions(const QString &line, const std::array<QString, 3> &wanted) {
    const QStringList parts = pieces(line, QStringLiteral("[]"));
    std::vector<int> out;
    // A line counts as a header only if it contains '[' and something remains once the brackets
    // are stripped. Only the first piece is compared, and a position whose wanted name is empty
    // never matches.
    if (parts.isEmpty() || !line.contains(QLatin1Char('['))) return out;
    for (int p = 0; p < 3; ++p)
        if (!wanted[size_t(p)].isEmpty() && parts.front() == wanted[size_t(p)]) out.push_back(p);
    return out;
}

// Stops at the first NUL or at the field size, whichever comes first, so a field filled to its end
// without a terminator is not read past.
QString fixedText(const char *field, std::size_t size) {
    return QString::fromLatin1(field, qsizetype(qstrnlen(field, size)));
}

} // namespace

// Linear search in which the first pair with that name wins. An unknown name gives nullopt, so a
// caller can tell a missing device from an offset of 0.
std::optional<int32_t> DeviceTablePosition::baseOffset(const QString &name) const {
    for (const auto &[device, offset] : baseOffsets)
        if (device == name) return offset;
    return std::nullopt;
}

DeviceTables parseDeviceTables(const DeviceTableWants &wants, const QString &communication,
                               const QString &address) {
    DeviceTables t;
    // Without the communication file nothing is filled: not even "HMI" is listed, and the address
    // text is ignored.
    if (communication.isNull()) return t;
    t.channels << QStringLiteral("HMI");
    if (wants.com1) t.channels << QStringLiteral("COM1");
    if (wants.com2) t.channels << QStringLiteral("COM2");

    Lines comm(communication);
    while (!comm.atEnd()) {
        const std::vector<int> at = sectionPositions(comm.next(), wants.communication);
        if (at.empty()) continue;
        QString bit, word;
        // Exactly two lines after the header are consumed as the BIT and WORD lines, in either
        // order; a line without '=' is skipped but still counts as one of the two.
        for (int i = 0; i < 2; ++i) {
            const QStringList kv = pieces(comm.next(), QStringLiteral("="));
            if (kv.size() < 2) continue;
            if (kv[0] == QLatin1String("BIT"))
                bit = kv[1];
            else if (kv[0] == QLatin1String("WORD"))
                word = kv[1];
        }
        const QStringList bits = names(bit), words = names(word);
        // One attribute line follows for each distinct name, and a name present in both BIT and
        // WORD has only one line. For BIT "X,Y" and WORD "D,Y", k is 4 - 1 = 3.
        qsizetype k = bits.size() + words.size();
        for (const QString &w : words)
            if (bits.contains(w)) --k;
        QStringList attributes;
        for (qsizetype i = 0; i < k; ++i) {
            const QString line = comm.next();
            if (pieces(line, QStringLiteral("=")).size() < 2) break;
            attributes << line;
        }
        for (int p : at) {
            DeviceTablePosition &pos = t.positions[size_t(p)];
            pos.bitText = bit;
            pos.wordText = word;
            pos.attributes = attributes;
        }
    }

    if (!address.isNull()) {
        Lines addr(address);
        while (!addr.atEnd()) {
            const QString header = addr.next();
            const std::vector<int> at = sectionPositions(header, wants.address);
            if (at.empty()) continue;
            const bool plc =
                pieces(header, QStringLiteral("[]")).front() != QLatin1String(kPanelAddressSection);
            QStringList texts;
            for (int i = 0; i < 2; ++i) {
                const QStringList kv = pieces(addr.next(), QStringLiteral("="));
                texts << (kv.size() >= 2 ? kv[1] : QString());
            }
            // PLC sections carry one more line before the count line, and it is consumed unread.
            if (plc) addr.next();
            const QStringList count = pieces(addr.next(), QStringLiteral("="));
            // A missing or non-numeric count gives no offsets. Lines whose value is not an integer
            // are consumed but not stored, so n counts lines, not stored pairs.
            const int n = count.size() >= 2 ? count[1].toInt() : 0;
            std::vector<std::pair<QString, int32_t>> offsets;
            for (int i = 0; i < n && !addr.atEnd(); ++i) {
                const QStringList kv = pieces(addr.next(), QStringLiteral("="));
                bool ok = false;
                const int32_t value = kv.size() >= 2 ? kv[1].toInt(&ok) : 0;
                if (ok) offsets.emplace_back(kv[0], value);
            }
            for (int p : at) {
                DeviceTablePosition &pos = t.positions[size_t(p)];
                pos.baseOffsets = offsets;
                // nameTexts is appended to rather than replaced, so a position that matches
                // several address sections collects two texts per section.
                pos.nameTexts << texts;
            }
        }
        // Positions 1 and 2 of the channel selector always find tables.
        if (!wants.com1 && !wants.com2) {
            t.positions[1] = t.positions[0];
            t.positions[2] = t.positions[0];
        } else if (!wants.com1) {
            // When only COM2 is configured, position 1 takes COM2's tables, not the panel's; the
            // next branch does the same for position 2 when only COM1 is configured.
            t.positions[1] = t.positions[2];
        } else if (!wants.com2) {
            t.positions[2] = t.positions[1];
        }
    }
    return t;
}

DeviceTableWants projectDeviceTableWants() {
    ProjectInfo info{};
    // Starts from a zeroed structure and fills it one byte at a time from projectInfoField.
    for (std::size_t i = 0; i < sizeof info; ++i)
        reinterpret_cast<uint8_t *>(&info)[i] = projectInfoField<uint8_t>(i);
    DeviceTableWants w;
    QString panel = fixedText(info.panelModelName, sizeof info.panelModelName);
    // The panel model name, less its last three characters, is the communication section name for
    // position 0, and also for any position without a configured PLC.
    panel.chop(3);
    const QString com1 = fixedText(info.com1PlcType, sizeof info.com1PlcType);
    const QString com2 = fixedText(info.com2PlcType, sizeof info.com2PlcType);
    // A channel counts as configured when its PLC type is neither empty nor "NONE".
    w.com1 = com1 != QLatin1String("NONE") && !com1.isEmpty();
    w.com2 = com2 != QLatin1String("NONE") && !com2.isEmpty();
    w.communication = {panel, w.com1 ? fixedText(info.com1Settings, sizeof info.com1Settings) : panel,
                       w.com2 ? fixedText(info.com2Settings, sizeof info.com2Settings) : panel};
    const QString hmi = QLatin1String(kPanelAddressSection);
    w.address = {hmi, w.com1 ? com1 : hmi, w.com2 ? com2 : hmi};
    return w;
}

DeviceTables readDeviceTables() {
    auto text = [](const char *path) {
        QFile f(QString::fromLatin1(path));
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return QString();
        QString s = QTextStream(&f).readAll();
        // A file that opens but reads as a null string is passed on as an empty, non-null text, so
        // only a failed open reaches parseDeviceTables as null.
        return s.isNull() ? QStringLiteral("") : s;
    };
    return parseDeviceTables(projectDeviceTableWants(), text("sys_language/CommunicationDevice.mgr"),
                             text("sys_language/DeviceAddress.mgr"));
}
