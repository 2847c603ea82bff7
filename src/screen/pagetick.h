#pragma once
// The flags around the page tick: what stops it, what it latches and what it announces to
// the parts for the length of one tick.
#include <cstdint>

// Set while the shell opens a project package: the tick does nothing.
extern uint8_t projectOpening;
// The buzzer bit was seen set; one beep per rising edge.
extern uint8_t buzzerLatched;
// Set in the tick in which the comment text set changes (and by the text-set touch
// function); comment parts rebuild their texts while it is set. Cleared at the end of the tick.
extern uint8_t textSetChanged;

void resetPageTickFlags();
