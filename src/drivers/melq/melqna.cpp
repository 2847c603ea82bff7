// The QnA series binary driver: 0401/1401 frames with the QnA header; baud probe, challenge and keyword
// answer before the first read.
#include "drivers/melq/melqdriver.h"

namespace {
constexpr melq::Variant kVariant = melq::Variant::QnA;
} // namespace

#include "drivers/melq/melqentries.h"
