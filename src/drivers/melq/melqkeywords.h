#pragma once
// The keywords the connection sequences open the exchange with, and the rule that answers the
// QnA CPU's challenge. They are a setting of the driver: our defaults below, replaced from the
// environment when it holds a value of the right form. They are never logged or shown.
//   PANELSIM_MELQNA_KEYWORD   six characters
//   PANELSIM_MELQNA_ANSWER    four hex digits: the byte added to the challenge sum, then the XOR mask
//   PANELSIM_MELQ_KEYWORD     eight characters: the six shared ones, then the seventh of each form
#include <cstdint>

namespace melq {

struct KeywordSettings {
    std::uint8_t qnaKeyword[6];
    std::uint8_t answerAdd;
    std::uint8_t answerXor;
    std::uint8_t qStem[6];
    std::uint8_t qSeventh[2]; // first form, second form (the Q06HCPU form)
};

KeywordSettings keywordSettings();

// The answer byte for the QnA CPU's four challenge bytes.
std::uint8_t challengeAnswer(const KeywordSettings &settings, const std::uint8_t (&challenge)[4]);

} // namespace melq
