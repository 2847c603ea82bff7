/*
 * Writes and checks the host-link envelope around a frame's text, taking the FCS from the shared
 * XOR-check helpers.
 */
#include "drivers/common/hostlink.h"

#include "drivers/common/xorascii.h"

namespace drv::hostlink {

void begin(FrameBuilder &frame, int unit) {
    frame.put('@');
    xorascii::putDecimal(frame, static_cast<std::uint32_t>(unit), 2);
}

void finish(FrameBuilder &frame) {
    xorascii::putCheck(frame);
    frame.put('*').put('\r');
}

bool answerFramed(const char *answer, std::size_t length, int unit) {
    // "@", two unit digits, FCS, "*", CR at the least.
    if (length < 7 || answer[0] != '@' || answer[length - 2] != '*' || answer[length - 1] != '\r')
        return false;
    // Unit 5 must read "05": the tens digit, then the ones.
    if (answer[1] != '0' + unit / 10 || answer[2] != '0' + unit % 10) return false;
    return xorascii::checkMatches(answer, answer + length - 4, answer + length - 4);
}

} // namespace drv::hostlink
