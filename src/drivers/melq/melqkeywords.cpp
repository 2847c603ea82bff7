/*
 * Builds the keyword settings that the connection sequences send, from built-in defaults that
 * environment variables may replace, and computes the QnA challenge answer from them.
 */
#include "drivers/melq/melqkeywords.h"

#include "drivers/common/framing.h"

#include <cstdlib>
#include <cstring>

namespace melq {
namespace {

// A printable text of exactly `length` characters from the environment, or null.
const char *setting(const char *name, std::size_t length) {
    const char *value = std::getenv(name);
    // An unset variable, one of another length, or one with a non-printable character leaves the
    // default in place.
    if (!value || std::strlen(value) != length) return nullptr;
    for (std::size_t i = 0; i < length; ++i)
        if (value[i] < 0x20 || value[i] > 0x7E) return nullptr;
    return value;
}

} // namespace

KeywordSettings keywordSettings() {
    KeywordSettings s{{'P', 'N', 'L', 'Q', 'N', 'A'}, 0x5A, 0xC3, {'P', 'N', 'L', 'Q', 'C', 'P'}, {'1', '2'}};
    if (const char *k = setting("PANELSIM_MELQNA_KEYWORD", 6)) std::memcpy(s.qnaKeyword, k, 6);
    if (const char *a = setting("PANELSIM_MELQNA_ANSWER", 4)) {
        int digits[4];
        bool ok = true;
        // The loop stops converting at the first digit that hexValue rejects, and then both answer
        // bytes keep their defaults.
        for (int i = 0; i < 4; ++i)
            ok = ok && (digits[i] = drv::hexValue(a[i])) >= 0;
        if (ok) {
            s.answerAdd = static_cast<std::uint8_t>(digits[0] * 16 + digits[1]);
            s.answerXor = static_cast<std::uint8_t>(digits[2] * 16 + digits[3]);
        }
    }
    // The first six characters form the stem, and the seventh and eighth are the last keyword byte
    // for forms 0 and 1 of connectQ.
    if (const char *k = setting("PANELSIM_MELQ_KEYWORD", 8)) {
        std::memcpy(s.qStem, k, 6);
        s.qSeventh[0] = static_cast<std::uint8_t>(k[6]);
        s.qSeventh[1] = static_cast<std::uint8_t>(k[7]);
    }
    return s;
}

std::uint8_t challengeAnswer(const KeywordSettings &settings, const std::uint8_t (&challenge)[4]) {
    unsigned sum = settings.answerAdd;
    for (std::uint8_t c : challenge)
        sum += c;
    // The sum keeps only its low byte before the XOR.
    return static_cast<std::uint8_t>((sum & 0xFF) ^ settings.answerXor);
}

} // namespace melq
