#pragma once
// The bit-triggered action lists as the page tick drives them. The operating parts install
// their lists here; until then there are none and nothing is scanned.

class BitTriggerService {
public:
    virtual ~BitTriggerService() = default;
    // Whether bit-trigger action lists exist.
    virtual bool hasActionLists() const { return false; }
    // BitTriggerActions::scan; an action may change the screen.
    virtual void scan() {}
};

namespace bittriggerservice {
BitTriggerService &service();
// Not owned; null puts the idle service back.
void install(BitTriggerService *service);
void reset();
} // namespace bittriggerservice
