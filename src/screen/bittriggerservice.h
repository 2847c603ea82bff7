#pragma once
// The bit-triggered action lists as the page tick drives them. The operating parts register
// the service that builds and runs the loaded project's lists as the program starts; a
// program without them (or a test) sees no lists.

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
// The operating parts' service, registered once at start-up. Not owned.
void setStandard(BitTriggerService *service);
// Not owned; takes the place of the standard service until reset. Null puts it back.
void install(BitTriggerService *service);
void reset();
} // namespace bittriggerservice
