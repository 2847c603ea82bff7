// The Q series 4C-frame driver (frame ID 0xF8): word units, bit units for single bits, no connection
// sequence.
#include "drivers/melq/melqdriver.h"

namespace {
constexpr melq::Variant kVariant = melq::Variant::Q01;
} // namespace

#include "drivers/melq/melqentries.h"
