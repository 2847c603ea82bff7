#include "screen/bittriggerservice.h"

namespace bittriggerservice {
namespace {
BitTriggerService idle;
BitTriggerService *installed = nullptr;
} // namespace

BitTriggerService &service() {
    return installed ? *installed : idle;
}

void install(BitTriggerService *s) {
    installed = s;
}

void reset() {
    installed = nullptr;
}
} // namespace bittriggerservice
