// The list monitor: the ":ON" marks of the program list's rows. The GUI thread resolves the
// devices of the lines and builds the requests of the monitored window; the monitor thread
// sends them and stores one state per row; a 5 ms timer writes the marks.
#include "ladder/monitorthread.h"
#include "ladder/programlist.h"

#include <QListWidget>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>

namespace {
// The read requests of the list: a batch reply may be as long as 11 32-bit counters make it.
constexpr int kBatchReply = 90;
// Bytes read for one row's reply in row mode.
constexpr int kRowReply = 12;
// Bytes read for the reply to an index register read.
constexpr int kIndexReply = 8;
// Period of the timer that calls UpdateList.
constexpr int kUpdateMs = 5;

// X and Y device numbers are written in octal.
bool isOctal(const QString &letter) {
    return letter == QLatin1String("X") || letter == QLatin1String("Y");
}

// A device number as the device counts it; text that is no number is number 0.
int parseDeviceNumber(const QString &text, const QString &letter) {
    bool ok = false;
    const int n = text.toInt(&ok, isOctal(letter) ? 8 : 10);
    return ok && n >= 0 ? n : 0;
}

// The kind of an entry once its letter and number are known.
std::uint8_t resolvedKind(std::uint8_t kind, const QString &letter, int n) {
    // V, Z and D are always words. T and C count as values only when collectMonitorEntries marked
    // them as OUT operands, and C numbers of 200 and up become Value32.
    if (letter == QLatin1String("V") || letter == QLatin1String("Z") || letter == QLatin1String("D"))
        return MonitorEntry::Word;
    if (kind == MonitorEntry::Value && letter == QLatin1String("T")) return MonitorEntry::Value;
    if (kind == MonitorEntry::Value && letter == QLatin1String("C"))
        return n >= 200 ? MonitorEntry::Value32 : MonitorEntry::Value;
    return MonitorEntry::Bit;
}

// Data digits of one device in a reply.
int digitsOf(std::uint8_t kind) {
    // A bit replies with 1 digit, a Value32 with 8, and every other kind with 4.
    switch (kind) {
    case MonitorEntry::Bit:
        return 1;
    case MonitorEntry::Value32:
        return 8;
    default:
        return 4;
    }
}

bool anyNonZero(const QByteArray &digits) {
    for (char c : digits)
        if (c != '0') return true;
    return false;
}

// A 16-bit word sent low byte first, -1 when the digits are not hexadecimal.
int lowFirstWord(const QByteArray &digits) {
    bool ok = false;
    // The byte pairs are swapped before parsing, so "3412" reads as 0x1234. Anything but exactly
    // four hex digits gives -1.
    const int word = (digits.mid(2, 2) + digits.left(2)).toInt(&ok, 16);
    return ok && digits.size() == 4 ? word : -1;
}

// Sends `frame` up to six times until a reply frame with `dataDigits` data digits comes. Empty
// after six failed tries, and at once when the monitor is being stopped (`cancelled` set).
QByteArray monitorExchange(LadderSession &session, const QByteArray &frame, int count, int dataDigits,
                           bool *cancelled) {
    for (int attempt = 0; attempt < ladder::kTries; ++attempt) {
        // Cancellation is checked before each try, so a stop waits at most for the exchange
        // already running.
        if (monitorReadCancelled()) {
            *cancelled = true;
            return {};
        }
        session.drain();
        // A failed write still uses up one try.
        if (!session.write(frame)) continue;
        const QByteArray reply = session.read(count);
        // The reply must be valid and carry exactly dataDigits of data; otherwise the port is
        // drained and the frame is sent again.
        if (ladder::replyValid(reply) && ladder::replyData(reply).size() == dataDigits) return reply;
    }
    return {};
}
} // namespace

QString ProgramList::markedText(const QString &lineText) {
    // Pads the line to 21 characters and appends " :ON", 25 characters in all. UpdateList compares
    // row texts with this to tell whether the mark is shown.
    return QStringLiteral("%1%2").arg(lineText.leftJustified(21), QStringLiteral(":ON").rightJustified(4));
}

// Rebuilds monitorEntries from the loaded lines, taking at most kMonitorEntries, then resolves
// their request codes. Returns false when no line qualifies or no PLC is known.
bool ProgramList::collectMonitorEntries() {
    // Clears entries left over from the last build. An empty device marks the end of the list for
    // every later loop.
    monitorEntries.fill(MonitorEntry());
    static const QRegularExpression kSpaces(QStringLiteral("\\s+"));
    static const QRegularExpression kDecimal(QStringLiteral("^[0-9]+$"));
    int count = 0;
    for (int line = 0; line < lineTexts.size() && count < kMonitorEntries; ++line) {
        const QStringList parts = lineTexts[line].split(kSpaces, Qt::SkipEmptyParts);
        // Step, mnemonic, device: applied-instruction heads (FNC number third) and operand
        // lines do not qualify.
        if (parts.size() != 3 || kDecimal.match(parts[2]).hasMatch()) continue;
        // "12 OUT T5" gives device T5 on that line with kind Value, while "12 LD X0" stays Bit.
        MonitorEntry &entry = monitorEntries[std::size_t(count++)];
        entry.device = parts[2];
        entry.line = line;
        if (parts[1] == QLatin1String("OUT") &&
            (entry.device.contains(QLatin1Char('T')) || entry.device.contains(QLatin1Char('C'))))
            entry.kind = MonitorEntry::Value;
    }
    if (count == 0) {
        // With nothing left to watch, a running monitor thread is stopped.
        if (monitorThread && monitorThread->isRunning()) stopListMonitor();
        return false;
    }
    if (ladder::batchMonitor(plcFamily))
        resolveBatchCodes();
    else
        resolveRowCodes();
    // resolveBatchCodes may have set NoPlc after a failed index read.
    return plcFamily != ladder::NoPlc;
}

// For row-mode families the code is the device address as 4 hex digits, prefixed with "0" unless
// the family uses the short form.
void ProgramList::resolveRowCodes() {
    const int family = plcFamily;
    for (MonitorEntry &entry : monitorEntries) {
        if (entry.device.isEmpty()) break;
        const QString letter = entry.device.left(1);
        const int n = parseDeviceNumber(entry.device.mid(1), letter);
        entry.kind = resolvedKind(entry.kind, letter, n);
        entry.number = n;
        ladder::MonitorDevice device{
            letter, n, entry.kind == MonitorEntry::Value || entry.kind == MonitorEntry::Value32};
        const ladder::RowAddress address = ladder::rowAddress(family, device);
        const QByteArray digits = ladder::hex(unsigned(address.address), 4);
        entry.code = ladder::shortForm(family) ? digits : "0" + digits;
    }
}

// For batch families the code is the first 5 characters of batchItems for a bit and 6 for other
// kinds. An indexed device such as "D10V2" first reads V2 from the PLC and adds its signed value
// to the number.
void ProgramList::resolveBatchCodes() {
    const int family = plcFamily;
    std::unique_ptr<LadderSession> session;
    for (MonitorEntry &entry : monitorEntries) {
        const QString &text = entry.device;
        if (text.isEmpty()) break;
        const QString letter = text.left(1);
        // A V or Z after the first character marks an index suffix, so "V3" itself is not indexed.
        const bool indexed = (text.contains(QLatin1Char('V')) && !text.startsWith(QLatin1Char('V'))) ||
                             (text.contains(QLatin1Char('Z')) && !text.startsWith(QLatin1Char('Z')));
        const int dot = text.indexOf(QLatin1Char('.'));
        QString numberText = text.mid(1);
        // "D100.5" keeps "100". An indexed "D10V2" drops its last two characters and keeps "10".
        if (dot > 0)
            numberText = text.mid(1, dot - 1);
        else if (indexed)
            numberText = text.mid(1, text.size() - 3);
        int n = parseDeviceNumber(numberText, letter);

        bool digit = false;
        const int indexNumber = text.right(1).toInt(&digit);
        const QString indexLetter = text.mid(text.size() - 2, 1);
        const bool indexRegister = indexLetter == QLatin1String("V") || indexLetter == QLatin1String("Z");
        // Only V0..V7 and Z0..Z7 are read; other suffixes leave the number as typed.
        if (indexed && text.size() >= 3 && indexRegister && digit && indexNumber <= 7) {
            // One session opens at the first indexed entry and serves the rest of the loop.
            if (!session) {
                session = std::make_unique<LadderSession>();
                session->open();
            }
            // A port that does not open adds no offset.
            if (session->isOpen()) {
                const QByteArray reply =
                    session->exchange(ladder::indexReadFrame(family, indexLetter, indexNumber), kIndexReply);
                const int word = lowFirstWord(ladder::replyData(reply).left(4));
                // A missing or non-hex reply marks the link as failed, and the entries after this
                // one are left unresolved.
                if (reply.isEmpty() || word < 0) {
                    plcFamily = ladder::NoPlc;
                    showCommError();
                    return;
                }
                // The register is signed; the offset counts devices (X and Y in their octal count).
                n = std::max(0, n + int(std::int16_t(word)));
            }
        }
        entry.kind = resolvedKind(entry.kind, letter, n);
        entry.number = n;
        ladder::MonitorDevice device{
            letter, n, entry.kind == MonitorEntry::Value || entry.kind == MonitorEntry::Value32};
        entry.code = ladder::batchItems(device).left(entry.kind == MonitorEntry::Bit ? 5 : 6);
    }
}

// Stopping the timer keeps UpdateList from waking the thread again. The thread is joined only when
// this list is its client.
void ProgramList::stopListMonitor() {
    monitorOn = false;
    monitorTimer->stop();
    // The thread ends once it sees monitoring off; the port is ours again only after that.
    if (monitorThread && monitorThread->client() == static_cast<MonitorClient *>(this)) joinMonitorThread();
}

// Builds a request for the entries whose lines fall in the window starting at topLine and
// publishes it under the mutex, then starts the timer and the monitor thread.
void ProgramList::armListMonitor() {
    if (monitorEntries[0].device.isEmpty()) return;
    const int windowEnd = topLine + kMonitorRows - 1;
    int first = -1, last = -1;
    for (int i = 0; i < kMonitorEntries && !monitorEntries[std::size_t(i)].device.isEmpty(); ++i) {
        const int line = monitorEntries[std::size_t(i)].line;
        // Entries are stored in line order, so first is the first entry at or below topLine and
        // last is the last one at or before windowEnd.
        if (first < 0 && line >= topLine) first = i;
        if (line <= windowEnd) last = i;
    }
    // No entry in the window stops monitoring altogether.
    if (first < 0 || monitorEntries[std::size_t(first)].line > windowEnd) {
        stopListMonitor();
        return;
    }

    ListMonitorRequest request;
    request.family = plcFamily;
    // 8 is out of the range 0..7, so readLineMonitor reports any row left at 8 as unknown (-1).
    request.bitIndex.fill(8);
    const bool batch = ladder::batchMonitor(request.family);
    int itemCount = 0;
    QByteArray items;
    for (int i = first; i <= last; ++i) {
        const MonitorEntry &entry = monitorEntries[std::size_t(i)];
        const int row = entry.line - topLine;
        ListMonitorRequest::Item item;
        item.row = row;
        item.kind = entry.kind;
        const int dot = entry.device.indexOf(QLatin1Char('.'));
        // A word device with a bit suffix watches one hex bit, e.g. "D10.A" watches bit 10.
        if (entry.kind == MonitorEntry::Word && dot > 0) {
            bool ok = false;
            const int bit = entry.device.mid(dot + 1, 1).toInt(&ok, 16);
            item.wordBit = ok ? bit : -1;
        }
        request.items.append(item);
        if (batch) {
            items += entry.code;
            ++itemCount;
            if (entry.kind == MonitorEntry::Value32) {
                // Adds a second item "10" followed by code digits 2..5 plus 2; for example, digits
                // "0100" give item "100102".
                items += "10" + ladder::hex(unsigned(entry.code.mid(2, 4).toInt(nullptr, 16) + 2), 4);
                ++itemCount;
            }
            continue;
        }
        // Count digit per kind: 4 for Value32, 1 for a bit and 2 otherwise.
        const char countDigit = entry.kind == MonitorEntry::Value32 ? '4'
                                : entry.kind == MonitorEntry::Bit   ? '1'
                                                                    : '2';
        const QByteArray command = ladder::shortForm(request.family) ? QByteArray("0") : QByteArray("E0");
        // Row mode uses one frame per visible row, indexed by row.
        request.lineFrames[std::size_t(row)] = ladder::frame(command + entry.code + '0' + countDigit);
        // The bit within the byte read is number mod 8; X13 is 11, so it reads bit 3.
        if (entry.kind == MonitorEntry::Bit) request.bitIndex[std::size_t(row)] = entry.number % 8;
    }
    if (batch) request.batchFrame = ladder::batchFrame(itemCount, items);

    {
        // Guards m_request, which the monitor thread copies.
        std::lock_guard<std::mutex> lock(m_requestMutex);
        const bool same = request.family == m_request.family && request.batchFrame == m_request.batchFrame &&
                          request.lineFrames == m_request.lineFrames &&
                          request.bitIndex == m_request.bitIndex;
        // An unchanged request keeps its generation and its states. A changed one gets the next
        // generation, so storeStates drops results read for the old one.
        if (!same) {
            // Another window or other devices: the old states belong to other lines.
            for (auto &state : lineStates)
                state = 0;
            request.generation = m_request.generation + 1;
            m_request = request;
        }
    }
    monitorRequest = true;
    // UniqueConnection keeps repeated arming from connecting UpdateList more than once.
    connect(monitorTimer, &QTimer::timeout, this, &ProgramList::UpdateList, Qt::UniqueConnection);
    if (!monitorTimer->isActive()) monitorTimer->start(kUpdateMs);
    setListMonitorClient(this);
    startMonitorThread();
}

ListMonitorRequest ProgramList::monitorRequestCopy() const {
    std::lock_guard<std::mutex> lock(m_requestMutex);
    // The thread works on a copy, so the GUI can replace m_request while a read is running.
    return m_request;
}

// One read pass on the monitor thread, using the request as it stands when the pass begins.
void ProgramList::monitorReadOnce() {
    if (plcFamily == ladder::NoPlc) return;
    const ListMonitorRequest request = monitorRequestCopy();
    if (ladder::batchMonitor(request.family))
        readBatchMonitor(request);
    else
        readLineMonitor(request);
}

// Results for a request that has since been replaced are dropped. A state of -1 leaves that row's
// previous state in place.
void ProgramList::storeStates(const ListMonitorRequest &request, const QList<int> &states) {
    std::lock_guard<std::mutex> lock(m_requestMutex);
    if (m_request.generation != request.generation) return;
    for (int i = 0; i < request.items.size() && i < states.size(); ++i) {
        const int row = request.items[i].row;
        if (states[i] >= 0 && row >= 0 && row < kStateRows)
            lineStates[std::size_t(row)] = std::uint8_t(states[i]);
    }
}

// Sends one batch frame for all items and splits the reply data in item order by digitsOf widths.
// A failed exchange sets NoPlc, and UpdateList then ends monitoring.
void ProgramList::readBatchMonitor(const ListMonitorRequest &request) {
    if (request.batchFrame.isEmpty()) return;
    LadderSession session;
    if (!session.open()) return;
    int digits = 0;
    for (const ListMonitorRequest::Item &item : request.items)
        digits += digitsOf(item.kind);
    bool cancelled = false;
    // The whole reply is waited for: eleven 32-bit counters make 92 bytes, more than the 90
    // the request asks for at least.
    const int count = std::max(kBatchReply, 1 + digits + 3);
    const QByteArray reply = monitorExchange(session, request.batchFrame, count, digits, &cancelled);
    session.close();
    if (cancelled) return;
    if (reply.isEmpty()) {
        plcFamily = ladder::NoPlc;
        return;
    }
    const QByteArray data = ladder::replyData(reply);
    QList<int> states;
    int at = 0;
    for (const ListMonitorRequest::Item &item : request.items) {
        const int width = digitsOf(item.kind);
        const QByteArray part = data.mid(at, width);
        at += width;
        if (item.kind == MonitorEntry::Bit) {
            states.append(part == "1" ? 1 : 0);
        } else if (item.wordBit >= 0) {
            const int word = lowFirstWord(part);
            states.append(word >= 0 ? (word >> item.wordBit) & 1 : -1);
        } else {
            states.append(anyNonZero(part) ? 1 : 0);
        }
    }
    storeStates(request, states);
}

// Sends one frame per row that has one. A bit reply is one byte of two hex digits, and its state
// comes from bitIndex.
void ProgramList::readLineMonitor(const ListMonitorRequest &request) {
    LadderSession session;
    if (!session.open()) return;
    std::array<QByteArray, kMonitorRows> replies;
    for (const ListMonitorRequest::Item &item : request.items) {
        if (item.row < 0 || item.row >= kMonitorRows) continue;
        const QByteArray &frame = request.lineFrames[std::size_t(item.row)];
        if (frame.isEmpty()) continue;
        const int dataDigits = item.kind == MonitorEntry::Bit ? 2 : digitsOf(item.kind);
        bool cancelled = false;
        const QByteArray reply = monitorExchange(session, frame, kRowReply, dataDigits, &cancelled);
        if (cancelled) return;
        // A row without an answer marks the link as failed; the other rows are still read.
        if (reply.isEmpty())
            plcFamily = ladder::NoPlc;
        else
            replies[std::size_t(item.row)] = ladder::replyData(reply);
    }
    session.close();
    QList<int> states;
    for (const ListMonitorRequest::Item &item : request.items) {
        const QByteArray data =
            item.row >= 0 && item.row < kMonitorRows ? replies[std::size_t(item.row)] : QByteArray();
        if (data.isEmpty()) {
            states.append(-1);
        } else if (item.kind == MonitorEntry::Bit) {
            bool ok = false;
            // For example, data "28" with bit 3 gives (0x28 >> 3) & 1 = 1.
            const int byte = data.left(2).toInt(&ok, 16);
            const int bit = request.bitIndex[std::size_t(item.row)];
            states.append(ok && bit < 8 ? (byte >> bit) & 1 : -1);
        } else {
            states.append(anyNonZero(data) ? 1 : 0);
        }
    }
    storeStates(request, states);
}

// Runs every 5 ms on the GUI thread. It writes the marks of the visible rows from lineStates, then
// asks the thread for another read.
void ProgramList::UpdateList() {
    // A failed link ends monitoring and shows the error instead of marks.
    if (plcFamily == ladder::NoPlc) {
        endListMonitor();
        showCommError();
        return;
    }
    for (int r = 0; r < visibleRows && r < kStateRows; ++r) {
        QListWidgetItem *item = lineList->item(r);
        if (!item) continue;
        const int line = topLine + r;
        const QString plain = line >= 0 && line < lineCount ? lineTexts[line] : QString();
        const QString marked = markedText(plain);
        const std::uint8_t state = r < kMonitorRows ? lineStates[std::size_t(r)].load() : 0;
        // What the row shows now: a browse or a read rewrites rows with plain texts, so the
        // text itself says whether the mark is there; a prompt row goes by the last state.
        const QString current = item->text();
        // If the text is neither the marked nor the plain form, the row is a prompt, and the state
        // last written stands in.
        const std::uint8_t shown = current == marked ? 1 : current == plain ? 0 : shownStates[std::size_t(r)];
        if (state != shown) item->setText(state ? marked : plain);
        shownStates[std::size_t(r)] = state;
    }
    monitorRequest = true;
    wakeMonitorThread();
}

// With the monitor on it ends fully (OP caption and read mode restored); otherwise it only stops
// the timer and any thread.
void ProgramList::stopMonitoringForReset() {
    if (monitorOn)
        endListMonitor();
    else
        stopListMonitor();
}
