#pragma once
// The desktop's own message boxes and bell behind notify:: and platform::beep, for the running
// program; tests install recorders over them instead.

// Installs both; the start-up does so first thing.
void installDesktopAlerts();
