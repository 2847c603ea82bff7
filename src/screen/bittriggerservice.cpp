/*
 * Picks the service the page tick drives: an installed one first, else the standard one, else a
 * built-in one that has no lists.
 */
#include "screen/bittriggerservice.h"

namespace bittriggerservice {
namespace {
BitTriggerService none;
BitTriggerService *standard = nullptr;
BitTriggerService *installed = nullptr;
} // namespace

BitTriggerService &service() {
    if (installed) return *installed;
    return standard ? *standard : none;
}

void setStandard(BitTriggerService *s) {
    standard = s;
}

void install(BitTriggerService *s) {
    installed = s;
}

void reset() {
    installed = nullptr;
}
} // namespace bittriggerservice
