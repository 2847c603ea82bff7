#pragma once
// The devices the ladder view monitors: one table entry per device cell of the converted block,
// its read address for the family's request form, and the index register reads that resolving
// an indexed device needs. The requests and replies themselves belong to the view, which knows
// the rows on screen.
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

namespace ladder {

inline constexpr int kMonitorEntries = 256;
inline constexpr std::uint8_t kUnsetByte = 0xFE;

// Kinds of a resolved entry; 1 to 8 are digit groups K1 to K8 (the digit count).
enum MonitorKind : std::uint8_t {
    BitDevice = 0,
    CurrentValue = 9,  // a timer's or counter's current value
    LongCounter = 10,  // a counter from 200 up: a 32-bit current value
    RegisterWord = 11, // D, V or Z
};

struct LadderMonitorEntry {
    QByteArray address = "000000";
    QString device;
    std::uint8_t kind = kUnsetByte;
    std::uint8_t row = kUnsetByte;
    std::uint8_t column = kUnsetByte;
    // Set with the address: whether the entry is read at all (a device text this panel cannot
    // name is not), the batch item or byte address, and the bit within the byte a bit device's
    // per-cell read brings (8 for none).
    bool resolved = false;
    int itemAddress = 0;
    int bitIndex = 8;
};
using MonitorTable = std::array<LadderMonitorEntry, kMonitorEntries>;

// Whether a kind is a digit group.
inline bool digitGroup(int kind) {
    return kind >= 1 && kind <= 8;
}
inline bool wordKind(int kind) {
    return kind >= CurrentValue && kind <= RegisterWord;
}

enum class IndexRead {
    Value,  // read; the value is the offset
    NoPort, // the port did not open: no offset
    Failed, // answered only with NAK or nothing usable: the link counts as failed
};
// Reads one index register ("V" or "Z", 0 to 7) on the family's form.
using IndexReader = std::function<IndexRead(const QString &letter, int number, int *value)>;

// The index register read over the programming port: the port is opened for the exchange and
// closed after it; the request is repeated while the reply is no good, up to three times with
// the batch families and six with the others.
IndexRead readIndexRegister(int family, const QString &letter, int number, int *value);

// Resolves every entry up to the first with an empty device text. False when an index register
// read failed; the entries after it stay unresolved.
bool resolveMonitorTable(MonitorTable &table, int family, const IndexReader &readIndex);

// The value of a reply's four hexadecimal characters at `p` (low byte first) as a signed word;
// 0 when they are not there or not hexadecimal.
int replyWord(const QByteArray &reply, int p);

} // namespace ladder
