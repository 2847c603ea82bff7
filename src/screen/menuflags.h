#pragma once
// Flags the touch functions leave for the system menu: settings changed since the system page
// last read its texts, and the Power Setup page's Back going to the user page.
#include <cstdint>

// Set after a touch changed contrast, brightness or buzzer; the menu clears it when it next
// opens the system page and re-reads that page's texts.
extern uint8_t menuSettingsChanged;
// Set by the setup-screen touch function: Power Setup's Back returns to the user page.
extern uint8_t powerPageBackToUser;

void resetMenuFlags();
