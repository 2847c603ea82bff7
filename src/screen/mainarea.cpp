/*
 * Holds the installed lookup in a function-local static, built on first use, and calls it on each
 * current().
 */
#include "screen/mainarea.h"

namespace mainarea {
namespace {
Lookup &slot() {
    static Lookup lookup;
    return lookup;
}
} // namespace

void setLookup(Lookup lookup) {
    slot() = std::move(lookup);
}

QMdiArea *current() {
    return slot() ? slot()() : nullptr;
}

} // namespace mainarea
