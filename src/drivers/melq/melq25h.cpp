// The Q series driver of the 25H type: the Q header with ZR's extension 0xB0; baud probe and one fixed
// keyword frame before the first read.
#include "drivers/melq/melqdriver.h"

namespace {
constexpr melq::Variant kVariant = melq::Variant::Q25H;
} // namespace

#include "drivers/melq/melqentries.h"
