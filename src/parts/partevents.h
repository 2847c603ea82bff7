#pragma once
// The two event types the page and window timers send to their parts.
#include <QEvent>

// Every refresh period: parts read their devices.
inline constexpr QEvent::Type PartRefreshEvent = static_cast<QEvent::Type>(11508);
// Once per blink period: parts blink or animate.
inline constexpr QEvent::Type PartTickEvent = static_cast<QEvent::Type>(11509);
