// The host-link C-mode driver: word reads by header code, writes that first make sure the PLC
// is not running, and timer/counter flags forced on or off and then released.
#include "drivers/common/deviceranges.h"
#include "drivers/common/driverabi.h"
#include "drivers/common/drivertexts.h"
#include "drivers/common/framing.h"
#include "drivers/common/hostlink.h"
#include "drivers/common/xorascii.h"

#include <cstdint>
#include <cstring>

namespace {

using namespace drv;
namespace hl = drv::hostlink;
namespace xa = drv::xorascii;

// Every answer fits the 168-character reply buffer: 4 characters per word plus 11, or 16 per
// timer/counter flag word plus 11.
constexpr int kMostWords = 39;
constexpr int kMostFlagWords = 9;
// A block write's frame of 168 characters holds 4 per word plus 13 ("@", unit, header,
// beginning word, FCS, "*", CR).
constexpr int kMostBlockWords = 38;
// Beginning words are four decimal digits.
constexpr int kAddressDigits = 4;
// "@", unit, header, end code, FCS, "*", CR: the whole of a refusal and of a write's answer.
constexpr std::size_t kShortAnswer = 11;
constexpr std::size_t kStatusAnswer = 15;

struct Area {
    const char *name;
    const char *read;
    const char *write; // nullptr: no word write
    bool flags;        // one character per flag in a read's answer
};

constexpr Area kAreas[] = {
    {"_ir", "RR", "WR", false}, {"SR", "RR", "WR", false},  {"LR", "RL", "WL", false},
    {"HR", "RH", "WH", false},  {"_TC", "RC", "WC", false}, {"TC", "RG", nullptr, true},
    {"DM", "RD", "WD", false},  {"AR", "RJ", "WJ", false},
};

const Area *areaFor(const char (&name)[4]) {
    return findNamed(kAreas, name);
}

DriverState<> g_state;
const drv::ranges::Family kFamily = drv::ranges::familyOf(drv::ranges::kOmHost);

// An answer of want characters that is a whole frame from the unit and echoes the header.
bool answerEchoes(std::size_t got, std::size_t want, int unit, const char *header) {
    const char *a = g_state.reply;
    return got == want && hl::answerFramed(a, got, unit) && a[3] == header[0] && a[4] == header[1];
}

bool endCodeIsZero() {
    return g_state.reply[5] == '0' && g_state.reply[6] == '0';
}

// An answer that echoes the header and carries end code 00.
bool answerPasses(std::size_t got, std::size_t want, int unit, const char *header) {
    return answerEchoes(got, want, unit, header) && endCodeIsZero();
}

// The unit's whole refusal, with or without data: a frame that echoes the header with another end
// code and ends with its CR. It fails either way, and it is all the unit sends.
bool refusal(std::size_t got, int unit, const char *header) {
    return got >= kShortAnswer && answerEchoes(got, got, unit, header) && !endCodeIsZero();
}

// Tells the line how a short answer (a write's, a refusal) ended; true when it passed and stands.
bool shortAnswerStands(DriverPort *port, std::size_t got, int unit, const char *header) {
    return answerStands(port, answerPasses(got, kShortAnswer, unit, header), refusal(got, unit, header));
}

// Sends a frame and reads its answer; false when the frame could not be written.
bool exchange(DriverPort *port, FrameBuilder &frame, std::size_t want, std::size_t &got) {
    hl::finish(frame);
    if (!frame.ok() || !sendFrame(port, frame.data(), frame.size())) return false;
    std::memset(g_state.reply, 0, sizeof g_state.reply);
    got = xa::receiveAnswer(port, g_state.reply, sizeof g_state.reply, kShortAnswer, want);
    return true;
}

const char *readDevices(DriverPort *port, const ReadRequest &request) {
    g_state.clearExchange();
    const Area *area = areaFor(request.device);
    const int unit = request.station;
    const int points = request.count;
    // A flag area answers one character per flag: only bit reads make sense of it. Requests no
    // frame can carry are refused before anything is sent, the error text as it was.
    const bool flagRead = area && area->flags && request.kind == 1;
    if (!area || request.kind < 1 || request.kind > 3 || unit > hl::kMostUnit || points < 1 ||
        (area->flags && request.kind != 1) || points > (flagRead ? kMostFlagWords : kMostWords))
        return g_state.refuseRead();
    // A run the family's ranges refuse is never framed: the poll table drops such entries too.
    if (!drv::ranges::requestInRange(kFamily, request)) return g_state.refuseRead();
    const std::int64_t words = flagRead ? 16 * std::int64_t{points} : points;
    if (!xa::fitsDecimal(request.address, kAddressDigits) ||
        !xa::fitsDecimal(std::int64_t{request.address} + words - 1, kAddressDigits))
        return g_state.refuseRead();

    FrameBuilder frame(g_state.frame, sizeof g_state.frame);
    hl::begin(frame, unit);
    frame.put(area->read);
    xa::putDecimal(frame, static_cast<std::uint32_t>(request.address), kAddressDigits);
    xa::putDecimal(frame, static_cast<std::uint32_t>(words), 4);
    const std::size_t dataLength = static_cast<std::size_t>(flagRead ? words : 4 * words);
    const std::size_t want = dataLength + kShortAnswer;
    std::size_t got = 0;
    if (!exchange(port, frame, want, got)) {
        // The port is gone: the station's error must still say so.
        g_state.setCommError(request.connection, request.station);
        return nullptr;
    }
    const char *data = g_state.reply + 7;
    // A flag is 0 or 1 and a word four hex digits; anything else was garbled on the line.
    const bool whole =
        answerPasses(got, want, unit, area->read) &&
        (request.kind == 3 || (flagRead ? allFlags(data, dataLength) : allHex(data, dataLength)));
    if (!answerStands(port, whole, refusal(got, unit, area->read))) return g_state.failRead(request);

    if (request.kind == 1 || request.kind == 2) {
        ResultWriter text(g_state.result, sizeof g_state.result);
        if (flagRead) {
            for (int w = 0; w < points; ++w) {
                unsigned word = 0;
                for (int i = 0; i < 16; ++i)
                    word |= static_cast<unsigned>(data[16 * w + i] - '0') << i;
                text.appendWord(word);
            }
        } else {
            text.appendChars(data, dataLength);
        }
    }
    g_state.clearError();
    return g_state.result;
}

// A fixed frame of the write preparation: header only, for the request's unit.
bool sendFixed(DriverPort *port, int unit, const char *header, std::size_t want, std::size_t &got) {
    FrameBuilder frame(g_state.frame, sizeof g_state.frame);
    hl::begin(frame, unit);
    frame.put(header);
    return exchange(port, frame, want, got);
}

// Reads the PLC's status and switches a running PLC to monitor mode, in which it takes writes.
// The status must be this unit's answer to the status read, standing as the answer to it: a
// late answer to another request would choose the PLC's mode.
bool prepareWrite(DriverPort *port, int unit) {
    std::size_t got = 0;
    if (!sendFixed(port, unit, "MS", kStatusAnswer, got)) return false;
    const char *a = g_state.reply;
    const bool status = got == kStatusAnswer && hl::answerFramed(a, got, unit) && a[3] == 'M' && a[4] == 'S';
    if (!answerStands(port, status, refusal(got, unit, "MS"))) return false;
    if (a[8] != '2') return true;
    if (!sendFixed(port, unit, "SC02", kShortAnswer, got)) return false;
    // The write goes on whatever the mode switch answered; the line learns how it ended.
    shortAnswerStands(port, got, unit, "SC");
    return true;
}

// Sends a prepared word write and judges its answer.
std::int32_t sendWordWrite(DriverPort *port, FrameBuilder &frame, int unit, const char *header) {
    std::size_t got = 0;
    if (!exchange(port, frame, kShortAnswer, got)) return 0;
    return shortAnswerStands(port, got, unit, header) ? 1 : 0;
}

std::int32_t writeValue(DriverPort *port, const DeviceTag &tag, std::int32_t value, int /*count*/,
                        int /*writeMode*/) {
    g_state.clearExchange();
    const Area *area = areaFor(tag.device);
    const int unit = tag.station;
    const bool twoWords = (tag.flags & 0x10) != 0;
    if (!area || unit > hl::kMostUnit || !xa::fitsDecimal(tag.address, kAddressDigits)) return 0;
    if (tag.kind == 1) {
        // Forcing needs an operand name, which only the timer/counter flags have.
        if (!area->flags) return 0;
        if (!prepareWrite(port, unit)) return 0;
        FrameBuilder frame(g_state.frame, sizeof g_state.frame);
        hl::begin(frame, unit);
        frame.put(value != 0 ? "KS" : "KR").put("TIM ");
        xa::putDecimal(frame, static_cast<std::uint32_t>(tag.address), kAddressDigits);
        frame.put("00");
        std::size_t got = 0;
        if (!exchange(port, frame, kShortAnswer, got)) return 0;
        const bool forced = shortAnswerStands(port, got, unit, value != 0 ? "KS" : "KR");
        const char *a = g_state.reply;
        if (got >= 4 && a[0] == '@' && a[1] == '0' + unit / 10 && a[2] == '0' + unit % 10 && a[3] == 'K') {
            if (!sendFixed(port, unit, "KC", kShortAnswer, got)) return 0;
            shortAnswerStands(port, got, unit, "KC");
        }
        return forced ? 1 : 0;
    }
    if ((tag.kind != 2 && tag.kind != 3) || !area->write) return 0;
    if (twoWords && !xa::fitsDecimal(std::int64_t{tag.address} + 1, kAddressDigits)) return 0;
    if (!prepareWrite(port, unit)) return 0;
    FrameBuilder frame(g_state.frame, sizeof g_state.frame);
    hl::begin(frame, unit);
    frame.put(area->write);
    xa::putDecimal(frame, static_cast<std::uint32_t>(tag.address), kAddressDigits);
    const auto raw = static_cast<std::uint32_t>(value);
    if (twoWords)
        frame.putHex(raw & 0xFFFF, 4).putHex(raw >> 16, 4);
    else
        frame.putHex(raw & 0xFFFF, 4);
    return sendWordWrite(port, frame, unit, area->write);
}

std::int32_t writeBlock(DriverPort *port, const DeviceTag &tag, const char *hexText, int wordCount) {
    g_state.clearExchange();
    const Area *area = areaFor(tag.device);
    const int unit = tag.station;
    const std::size_t length = 4 * static_cast<std::size_t>(wordCount);
    if (!area || !area->write || unit > hl::kMostUnit || wordCount < 1 || wordCount > kMostBlockWords ||
        !xa::fitsDecimal(tag.address, kAddressDigits) ||
        !xa::fitsDecimal(std::int64_t{tag.address} + wordCount - 1, kAddressDigits) || !hexText ||
        strnlen(hexText, length) < length || !allHex(hexText, length))
        return 0;
    if (!prepareWrite(port, unit)) return 0;
    FrameBuilder frame(g_state.frame, sizeof g_state.frame);
    hl::begin(frame, unit);
    frame.put(area->write);
    xa::putDecimal(frame, static_cast<std::uint32_t>(tag.address), kAddressDigits);
    for (std::size_t i = 0; i < length; ++i)
        frame.put(hexText[i]);
    return sendWordWrite(port, frame, unit, area->write);
}

} // namespace

#include "drivers/common/driverentries.h"
