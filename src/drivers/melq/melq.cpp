// The Q series binary driver: the Q header; baud probe, CPU model query and a keyword by model before the
// first read.
#include "drivers/melq/melqdriver.h"

namespace {
constexpr melq::Variant kVariant = melq::Variant::Q;
} // namespace

#include "drivers/melq/melqentries.h"
