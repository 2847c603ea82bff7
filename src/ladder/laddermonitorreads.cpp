/*
 * Turns the device texts of the monitor table into read addresses, and reads index registers over
 * the port. resolveMonitorTable walks the entries in order. For each one it strips a digit group
 * prefix, parses the device and adds an index register's value through the reader it is given. It
 * then picks the entry's kind and stores the address in the batch item or byte form the family
 * uses. readIndexRegister is one such reader, and replyWord decodes the four-digit words that it
 * and the view's reads get back.
 */
#include "ladder/laddermonitorreads.h"

#include "ladder/ladderlink.h"

namespace ladder {

namespace {
// An index register reply: STX, four digits, ETX and the sum.
constexpr int kIndexReply = 8;
constexpr int kBatchIndexTries = 3;

bool isIndexLetter(QChar c) {
    return c == QLatin1Char('V') || c == QLatin1Char('Z');
}

bool knownLetter(QChar c) {
    return QStringLiteral("XYMSTCDVZ").contains(c);
}

// A batch item's address: "0" and the address low byte first, or "10" and the address.
int itemAddressOf(const QByteArray &item) {
    bool ok = false;
    // Worked examples: "10ABCD" gives 0xABCD, and "03412" swaps its two bytes into "1234", giving
    // 0x1234.
    if (item.startsWith("10") && item.size() >= 6) return item.mid(2, 4).toInt(&ok, 16);
    if (item.size() >= 5) return (item.mid(3, 2) + item.mid(1, 2)).toInt(&ok, 16);
    return 0;
}

struct Parsed {
    QChar letter;
    int number = 0;
    QString indexLetter;
    int indexNumber = 0;
    bool ok = false;
};

// The device letter, its number (octal for X and Y), and an index register written after it.
Parsed parseDevice(const QString &text) {
    Parsed p;
    if (text.isEmpty() || !knownLetter(text[0])) return p;
    p.letter = text[0];
    QString number = text.mid(1);
    // A trailing V or Z with one digit is the index: "D10Z1" gives the number text "10" and index
    // Z1.
    if (text.size() >= 3 && isIndexLetter(text[text.size() - 2]) && text.back().isDigit()) {
        p.indexLetter = text[text.size() - 2];
        p.indexNumber = text.back().digitValue();
        number = text.mid(1, text.size() - 3);
    }
    const int dot = number.indexOf(QLatin1Char('.'));
    // A bit suffix after a dot is dropped here, so "D100.3" yields 100; a letter with no number
    // counts as number 0.
    if (dot >= 0) number.truncate(dot);
    if (number.isEmpty()) {
        p.ok = true;
        return p;
    }
    const bool octal = p.letter == QLatin1Char('X') || p.letter == QLatin1Char('Y');
    // X and Y numbers are octal, so "X17" yields 15 and "X8" fails.
    p.number = number.toInt(&p.ok, octal ? 8 : 10);
    return p;
}
} // namespace

int replyWord(const QByteArray &reply, int p) {
    if (p < 0 || p + 4 > reply.size()) return 0;
    bool ok = false;
    // The low byte comes first: "3412" reads as 0x1234, and "FFFF" reads as -1 after the cast to a
    // signed word.
    const int word = (reply.mid(p + 2, 2) + reply.mid(p, 2)).toInt(&ok, 16);
    return ok ? int(std::int16_t(word)) : 0;
}

IndexRead readIndexRegister(int family, const QString &letter, int number, int *value) {
    LadderSession session;
    if (!session.open()) return IndexRead::NoPort;
    const QByteArray request = indexReadFrame(family, letter, number);
    const int tries = batchMonitor(family) ? kBatchIndexTries : kTries;
    for (int attempt = 0; attempt < tries; ++attempt) {
        // Each try drains stale bytes first, so the reply that is read belongs to this request.
        session.drain();
        if (!session.write(request)) continue;
        const QByteArray reply = session.read(kIndexReply);
        // A NAK, silence or a reply that does not add up all ask for another try.
        if (replyValid(reply) && replyData(reply).size() >= 4) {
            *value = replyWord(reply, 1);
            return IndexRead::Value;
        }
    }
    return IndexRead::Failed;
}

bool resolveMonitorTable(MonitorTable &table, int family, const IndexReader &readIndex) {
    const bool batch = batchMonitor(family);
    for (LadderMonitorEntry &entry : table) {
        if (entry.device.isEmpty()) break;
        entry.resolved = false;
        QString text = entry.device;
        // The smallest PLCs name their one V and Z without a number.
        if (family == FX0N && (text.contains(QLatin1Char('V')) || text.contains(QLatin1Char('Z'))))
            text += QLatin1Char('0');
        const int k = text.indexOf(QLatin1Char('K'));
        if (k >= 0) {
            // Only the one digit after K counts: "K4M0" sets the kind to 4 and leaves "M0". A
            // digit outside 1 to 8 leaves the entry unresolved.
            const int digits = text.mid(k + 1, 1).toInt();
            if (digits < 1 || digits > 8) continue;
            entry.kind = std::uint8_t(digits);
            text = text.mid(k + 2);
        }
        Parsed device = parseDevice(text);
        if (!device.ok) continue;
        if (!device.indexLetter.isEmpty()) {
            int offset = 0;
            switch (readIndex(device.indexLetter, device.indexNumber, &offset)) {
            case IndexRead::Failed:
                // A failed read ends the walk at once; this entry stays unresolved and the entries
                // after it are not visited.
                return false;
            case IndexRead::NoPort:
                offset = 0;
                break;
            case IndexRead::Value:
                break;
            }
            device.number += offset;
        }
        // An offset that takes the number below zero leaves the entry unresolved.
        if (device.number < 0) continue;

        const bool timerOrCounter = device.letter == QLatin1Char('T') || device.letter == QLatin1Char('C');
        // D, V and Z always read as words. A T or C whose kind is CurrentValue keeps it, with C200
        // and up becoming LongCounter. Any other kind outside the digit groups becomes BitDevice,
        // the unset byte included.
        if (device.letter == QLatin1Char('D') || isIndexLetter(device.letter)) {
            entry.kind = RegisterWord;
        } else if (entry.kind == CurrentValue && timerOrCounter) {
            if (device.letter == QLatin1Char('C') && device.number >= 200) entry.kind = LongCounter;
        } else if (!digitGroup(entry.kind)) {
            entry.kind = BitDevice;
        }
        MonitorDevice named;
        named.letters = device.letter;
        named.number = device.number;
        named.value = entry.kind == CurrentValue || entry.kind == LongCounter;
        if (batch) {
            const QByteArray items = batchItems(named);
            // A batch item is either "10" with four address digits or "0" with four, so its length
            // is six or five.
            const int length = items.startsWith("10") ? 6 : 5;
            entry.address = items.left(length);
            entry.itemAddress = itemAddressOf(entry.address);
        } else {
            const RowAddress row = rowAddress(family, named);
            entry.itemAddress = row.address;
            entry.address = hex(unsigned(row.address), shortForm(family) ? 4 : 5);
        }
        entry.bitIndex = 8;
        if (entry.kind == BitDevice) {
            const bool system = device.letter == QLatin1Char('M') && device.number >= 8000;
            // The bit within the byte: M13 gives 5, and special M8005 counts from 8000, also
            // giving 5.
            entry.bitIndex = (system ? device.number - 8000 : device.number) % 8;
        }
        entry.resolved = true;
    }
    return true;
}

} // namespace ladder
