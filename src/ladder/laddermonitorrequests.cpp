// The ladder view's monitor requests for the rows on screen and the reads that answer them.
#include "ladder/ladderlink.h"
#include "ladder/laddermonitor.h"

#include <algorithm>

namespace {
// The item count of a batch frame is written as two hexadecimal digits, which caps it at 255.
constexpr int kMaxBatchItems = 255;
// ETX and the two sum digits.
constexpr int kFrameTail = 3;
// The reply of a per-cell read: STX, up to eight digits, ETX, sum.
constexpr int kDeviceReply = 13;
constexpr int kReplyLimit = 4096;

// Builds the bit item of a byte address, low byte first: 0x1234 gives "03412", the form
// itemAddressOf reads back.
QByteArray bitItem(int address) {
    return "0" + ladder::hex(unsigned(address & 0xFF), 2) + ladder::hex(unsigned((address >> 8) & 0xFF), 2);
}

// Appends ETX, then the sum of everything after STX, ETX included.
QByteArray closeFrame(QByteArray frame) {
    frame += ladder::kEtx;
    frame += ladder::sumDigits(frame.mid(1));
    return frame;
}

// Sends `request` and reads until a good reply, up to six tries; empty when none came or the
// monitoring was switched off meanwhile.
QByteArray exchange(LadderSession &session, const QByteArray &request, int count, bool *cancelled) {
    for (int attempt = 0; attempt < ladder::kTries; ++attempt) {
        // Cancellation is checked before each try, so switching monitoring off ends a read within
        // one exchange.
        if (monitorReadCancelled()) {
            *cancelled = true;
            return {};
        }
        session.drain();
        if (!session.write(request)) continue;
        const QByteArray reply = session.read(count, kReplyLimit);
        if (ladder::replyValid(reply)) return reply;
    }
    return {};
}

int hexByte(const QByteArray &reply, int p) {
    // Reads two hexadecimal characters at `p` as a byte; 0 when they are missing or not
    // hexadecimal.
    if (p < 0 || p + 2 > reply.size()) return 0;
    bool ok = false;
    const int v = reply.mid(p, 2).toInt(&ok, 16);
    return ok ? v : 0;
}

int longValue(int low, int high) {
    // Each half is cut to 16 bits before joining, so a negative low word does not spill into the
    // high one. Low 1 and high 1 give 65537, and both 0xFFFF give -1.
    return int(std::int32_t(std::uint32_t(std::uint16_t(high)) << 16 | std::uint16_t(low)));
}

// The digits of a group of `kind` digits, lowest bit first.
int groupMask(int kind) {
    // K3 gives 0xFFF. K8 takes every bit as -1, which keeps the shift below 32.
    return kind >= 8 ? -1 : int((1u << (4 * kind)) - 1);
}
} // namespace

void LadderMonitor::clearShownNumbers() {
    for (auto &row : cellShowsNumber)
        for (auto &cell : row)
            cell = 0;
}

void LadderMonitor::requestRows(int *first, int *last) const {
    // Column 0 is never searched for operands. The column count is kept between 2 and the grid
    // width, so column nc-1 is the last one looked at.
    const int nc = std::clamp(int(screenColumns), 2, kGridColumns);
    const int bottom = std::min(topRow + screenRows - 1, kGridRows - 1);
    int f = std::max(topRow, 0);
    // Leading rows whose last column is an empty box start are skipped, but never past the bottom
    // row.
    while (f < bottom && cellKind[f][nc - 1] == BoxStart && cellOperand[f][nc - 1].isEmpty())
        ++f;
    int l = bottom;
    // Trailing rows are dropped while none of columns 1 onward holds operand text without a quote.
    // When no row has such text, last ends equal to first.
    while (l > f) {
        bool found = false;
        for (int c = 1; c < nc && !found; ++c) {
            const QString &text = cellOperand[l][c];
            found = !text.isEmpty() && !hasQuote(text);
        }
        if (found) break;
        --l;
    }
    *first = f;
    *last = l;
}

void LadderMonitor::selectEntries(int first, int last) {
    int count = 0;
    // The used part of the table ends at the first entry with an empty device text.
    while (count < ladder::kMonitorEntries && !monitorTable[std::size_t(count)].device.isEmpty())
        ++count;
    batchFirstEntry = count;
    // Finds the first entry whose row is at or past `first`; when there is none, the range starts
    // at the end and stays empty.
    for (int i = 0; i < count; ++i)
        if (monitorTable[std::size_t(i)].row >= first) {
            batchFirstEntry = i;
            break;
        }
    batchEndEntry = batchFirstEntry;
    // End is one past the last entry at or before `last`, found by searching back. Every entry in
    // between is taken, so the range matches the shown rows only while the table is in row order.
    for (int i = count - 1; i >= batchFirstEntry; --i)
        if (monitorTable[std::size_t(i)].row <= last) {
            batchEndEntry = i + 1;
            break;
        }
    m_slots.fill(Slot{});
    for (int i = batchFirstEntry; i < batchEndEntry; ++i) {
        const ladder::LadderMonitorEntry &entry = monitorTable[std::size_t(i)];
        Slot &slot = m_slots[std::size_t(i)];
        // Shown rows count from topRow, and slots number the cells from column 1. With
        // screenColumns 11, shown row 2, column 3 is slot 2*10+2 = 22.
        slot.shownRow = entry.row - topRow;
        slot.column = entry.column;
        // Only columns below kDoubleWordColumns can carry a double word flag.
        slot.doubleWord = entry.column < kDoubleWordColumns && cellDoubleWord[entry.row][entry.column] != 0;
        slot.slot = slot.shownRow * (screenColumns - 1) + slot.column - 1;
    }
}

void LadderMonitor::buildBatchMonitorRequest() {
    // A new generation makes any read already under way drop its values in storeValues.
    ++m_requestGeneration;
    clearShownNumbers();
    int first = 0, last = 0;
    requestRows(&first, &last);
    selectEntries(first, last);
    QByteArray frame;
    frame += ladder::kStx;
    // The two zeros after the command hold the place of the item count, which is written at index
    // 3 once the items are known.
    frame += "F500";
    int items = 0;
    int replyDigits = 0;
    for (int i = batchFirstEntry; i < batchEndEntry; ++i) {
        const ladder::LadderMonitorEntry &entry = monitorTable[std::size_t(i)];
        Slot &slot = m_slots[std::size_t(i)];
        if (!entry.resolved) continue;
        QByteArray add;
        int n = 1;
        if (entry.kind == ladder::BitDevice) {
            add = entry.address;
        } else if (ladder::digitGroup(entry.kind)) {
            // A digit group asks for each of its bits as its own item, so K2 at 0x100 gives eight
            // items, 0x100 to 0x107.
            n = entry.kind * 4;
            for (int j = 0; j < n; ++j)
                add += bitItem(entry.itemAddress + j);
        } else {
            add = entry.address;
            if (slot.doubleWord || entry.kind == ladder::LongCounter) {
                // The high word is a second item, two bytes further on.
                add += "10" + ladder::hex(unsigned(entry.itemAddress + 2), 4);
                n = 2;
            }
        }
        // The count has two digits and the frame its fixed size: what does not fit is left
        // out of this read.
        if (items + n > kMaxBatchItems || frame.size() + add.size() + kFrameTail > batchFrameSize) continue;
        frame += add;
        items += n;
        // Bits, including digit group bits, reply with one digit each, and words with four. A bit,
        // a K1 and a double word make 1+4+8 = 13 digits, for a reply length of 1+13+3 = 17.
        replyDigits += entry.kind == ladder::BitDevice || ladder::digitGroup(entry.kind) ? n : 4 * n;
        // Only included entries are read back, and the read walks the reply in this same order.
        slot.included = true;
        cellShowsNumber[std::size_t(slot.shownRow)][std::size_t(slot.column)] =
            entry.kind == ladder::BitDevice ? 0 : 1;
    }
    frame.replace(3, 2, ladder::hex(unsigned(items), 2));
    ladderBatchFrame = closeFrame(frame);
    ladderBatchLength = int(ladderBatchFrame.size());
    m_batchReplyLength = 1 + replyDigits + kFrameTail;
}

void LadderMonitor::buildDeviceRequests() {
    ++m_requestGeneration;
    clearShownNumbers();
    int first = 0, last = 0;
    requestRows(&first, &last);
    selectEntries(first, last);
    const bool shortFrames = ladder::shortForm(plcFamily);
    // Every slot starts empty, so a read sends only the cells of the rows now shown.
    std::fill(deviceFrames.begin(), deviceFrames.end(), QByteArray());
    std::fill(deviceBitIndex.begin(), deviceBitIndex.end(), std::uint8_t(8));
    for (int i = batchFirstEntry; i < batchEndEntry; ++i) {
        const ladder::LadderMonitorEntry &entry = monitorTable[std::size_t(i)];
        Slot &slot = m_slots[std::size_t(i)];
        if (!entry.resolved || slot.slot < 0 || slot.slot >= int(deviceFrames.size())) continue;
        // Bytes per kind: one for a bit, half the digits rounded up for a digit group (K3 takes 2,
        // K5 takes 3), four for a double word or long counter, and two otherwise.
        int bytes = 2;
        if (entry.kind == ladder::BitDevice)
            bytes = 1;
        else if (ladder::digitGroup(entry.kind))
            bytes = (entry.kind + 1) / 2;
        else if (entry.kind == ladder::LongCounter || slot.doubleWord)
            bytes = 4;
        QByteArray body = shortFrames ? QByteArray("0") : QByteArray("E0");
        // The byte count goes in as one hexadecimal digit after a "0".
        body += entry.address + "0" + ladder::hex(unsigned(bytes), 1);
        deviceFrames[std::size_t(slot.slot)] = closeFrame(ladder::kStx + body);
        deviceBitIndex[std::size_t(slot.slot)] =
            std::uint8_t(entry.kind == ladder::BitDevice ? entry.bitIndex : 8);
        slot.included = true;
        cellShowsNumber[std::size_t(slot.shownRow)][std::size_t(slot.column)] =
            entry.kind == ladder::BitDevice ? 0 : 1;
    }
}

void LadderMonitor::buildDeviceRequestsShort() {
    buildDeviceRequests();
}

LadderMonitor::Request LadderMonitor::takeRequest(std::uint64_t *generation) const {
    // Everything a read needs is copied under the lock, together with the generation it belongs
    // to.
    std::lock_guard<std::mutex> lock(m_requestMutex);
    *generation = m_requestGeneration;
    Request request;
    request.batchFrame = ladderBatchFrame;
    request.batchReplyLength = m_batchReplyLength;
    request.deviceFrames = deviceFrames;
    request.deviceBitIndex = deviceBitIndex;
    request.first = batchFirstEntry;
    request.end = batchEndEntry;
    request.entries = m_slots;
    return request;
}

void LadderMonitor::storeValues(std::uint64_t generation, const Request &request,
                                const std::vector<int> &values,
                                const std::vector<std::uint8_t> &showsNumber) {
    std::lock_guard<std::mutex> lock(m_requestMutex);
    // Values from an older request are dropped, because its slots may now name other cells.
    if (generation != m_requestGeneration) return;
    for (int i = request.first; i < request.end; ++i) {
        const Slot &slot = request.entries[std::size_t(i)];
        if (slot.shownRow < 0 || slot.shownRow >= kMaxShownRows || slot.column < 0 ||
            slot.column >= kMaxShownColumns)
            continue;
        // `values` and `showsNumber` are indexed from request.first.
        const std::size_t k = std::size_t(i - request.first);
        cellValue[std::size_t(slot.shownRow)][std::size_t(slot.column)] = values[k];
        cellShowsNumber[std::size_t(slot.shownRow)][std::size_t(slot.column)] = showsNumber[k];
    }
}

void LadderMonitor::failRead() {
    // The page notices on its timer that the monitoring ended and draws the error.
    plcFamily = ladder::NoPlc;
    monitoring = false;
}

void LadderMonitor::readLadderBatch() {
    LadderSession session;
    // When the port does not open, nothing is read and nothing is stored.
    if (!session.open()) return;
    std::uint64_t generation = 0;
    const Request request = takeRequest(&generation);
    {
        std::lock_guard<std::mutex> lock(m_requestMutex);
        // Old values are cleared only while this request is still current.
        if (generation == m_requestGeneration)
            for (auto &row : cellValue)
                for (auto &cell : row)
                    cell = 0;
    }
    bool cancelled = false;
    // A screen of digit groups asks for more than the usual reply size; the read waits for all
    // of it, so the reply is never cut short.
    const int replyLength = std::max<int>(batchReplySize, request.batchReplyLength);
    const QByteArray reply = exchange(session, request.batchFrame, replyLength, &cancelled);
    if (!reply.isEmpty()) {
        const int n = std::max(request.end - request.first, 0);
        std::vector<int> values(std::size_t(n), -1);
        std::vector<std::uint8_t> shows(std::size_t(n), 0);
        // The reply is walked from just after STX, in the order the frame was built. Entries that
        // were not included took no items, so they move the cursor by nothing.
        int p = 1;
        for (int i = request.first; i < request.end; ++i) {
            const ladder::LadderMonitorEntry &entry = monitorTable[std::size_t(i)];
            const Slot &slot = request.entries[std::size_t(i)];
            const std::size_t k = std::size_t(i - request.first);
            if (!slot.included) continue;
            int v = 0;
            if (entry.kind == ladder::BitDevice) {
                v = reply.mid(p, 1) == "1" ? 1 : 0;
                p += 1;
            } else if (ladder::digitGroup(entry.kind)) {
                std::uint32_t bits = 0;
                for (int j = 0; j < entry.kind * 4; ++j)
                    if (reply.mid(p + j, 1) == "1") bits |= 1u << j;
                v = int(bits);
                p += entry.kind * 4;
                shows[k] = 1;
            } else {
                const int low = ladder::replyWord(reply, p);
                v = low;
                shows[k] = 1;
                const int dot = entry.device.indexOf(QLatin1Char('.'));
                if (entry.kind == ladder::RegisterWord && dot >= 0) {
                    bool ok = false;
                    // A word bit such as "D100.F" shows one bit, here bit 15, taken from the last
                    // hexadecimal character. Its cell then shows no number.
                    const int bit = entry.device.right(1).toInt(&ok, 16);
                    v = ok ? (std::uint16_t(low) >> bit) & 1 : 0;
                    shows[k] = 0;
                }
                p += 4;
                if (slot.doubleWord || entry.kind == ladder::LongCounter) {
                    // The second word is the high half.
                    v = longValue(low, ladder::replyWord(reply, p));
                    p += 4;
                }
            }
            values[k] = v;
        }
        storeValues(generation, request, values, shows);
    } else if (!cancelled) {
        failRead();
    }
    session.close();
    // The page's timer hides "Please waiting!!" once it sees this.
    busy = false;
}

void LadderMonitor::readLadderDevices() {
    LadderSession session;
    if (!session.open()) return;
    std::uint64_t generation = 0;
    const Request request = takeRequest(&generation);
    std::vector<QByteArray> replies(request.deviceFrames.size());
    bool failed = false;
    bool cancelled = false;
    for (std::size_t k = 0; k < request.deviceFrames.size(); ++k) {
        const QByteArray &frame = request.deviceFrames[k];
        // Empty slots, which buildDeviceRequests leaves for cells without a device, are not sent.
        if (frame.isEmpty() || frame[0] != ladder::kStx) continue;
        replies[k] = exchange(session, frame, kDeviceReply, &cancelled);
        if (replies[k].isEmpty()) {
            // The first cell without a good reply ends the read, and unless it was cancelled the
            // whole read counts as failed.
            failed = !cancelled;
            break;
        }
    }
    if (failed) {
        failRead();
    } else if (!cancelled) {
        const int n = std::max(request.end - request.first, 0);
        std::vector<int> values(std::size_t(n), -1);
        std::vector<std::uint8_t> shows(std::size_t(n), 0);
        for (int i = request.first; i < request.end; ++i) {
            const ladder::LadderMonitorEntry &entry = monitorTable[std::size_t(i)];
            const Slot &slot = request.entries[std::size_t(i)];
            const std::size_t k = std::size_t(i - request.first);
            if (!slot.included || slot.slot < 0 || std::size_t(slot.slot) >= replies.size()) continue;
            const QByteArray &reply = replies[std::size_t(slot.slot)];
            if (reply.isEmpty()) continue;
            if (entry.kind == ladder::BitDevice) {
                const int bit = request.deviceBitIndex[std::size_t(slot.slot)];
                // Takes the reply's first byte after STX, then the cell's bit within it: byte 0x20
                // with bit index 5 gives 1.
                values[k] = bit < 8 ? (hexByte(reply, 1) >> bit) & 1 : 0;
            } else if (ladder::digitGroup(entry.kind)) {
                std::uint32_t raw = 0;
                for (int b = 0; b < (entry.kind + 1) / 2; ++b)
                    raw |= std::uint32_t(hexByte(reply, 1 + 2 * b)) << (8 * b);
                values[k] = int(raw & std::uint32_t(groupMask(entry.kind)));
                shows[k] = 1;
            } else {
                const int low = ladder::replyWord(reply, 1);
                values[k] = slot.doubleWord || entry.kind == ladder::LongCounter
                                ? longValue(low, ladder::replyWord(reply, 5))
                                : low;
                shows[k] = 1;
            }
        }
        storeValues(generation, request, values, shows);
    }
    session.close();
    // The page's timer hides "Please waiting!!" once it sees this.
    busy = false;
}

void LadderMonitor::monitorReadOnce() {
    // Batch families read the whole screen in one frame; the other families send one frame per
    // cell.
    if (ladder::batchMonitor(plcFamily))
        readLadderBatch();
    else
        readLadderDevices();
}

void LadderMonitor::resolveMonitorAddressesFx3() {
    resolveMonitorAddresses();
}

void LadderMonitor::resolveMonitorAddresses() {
    const int family = plcFamily;
    const bool done = ladder::resolveMonitorTable(
        monitorTable, family, [family](const QString &letter, int number, int *value) {
            return ladder::readIndexRegister(family, letter, number, value);
        });
    // A failed index register read clears the family, just as a failed monitor read does.
    if (!done) plcFamily = ladder::NoPlc;
}
