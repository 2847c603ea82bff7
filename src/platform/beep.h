#pragma once
// The touch sound and the buzzer. A desktop has no tone generator we may rely on,
// so the default sounds the terminal bell; tests install a recorder instead.
#include <functional>

namespace platform {

using BeepHandler = std::function<void(int frequencyHz, int durationMs)>;

void beep(int frequencyHz, int durationMs);

// Replaces the sink for every later beep; an empty handler restores the default.
void setBeepHandler(BeepHandler handler);

// The default sound, which needs the widget application's bell: installed as the program
// starts. Without it (and without a handler) a beep sounds nothing.
void setDefaultBeepHandler(BeepHandler handler);

} // namespace platform
