#pragma once
// The main window's MDI area, where the panel's own windows (pop-up windows, keypads) open.
// The shell installs the lookup when it makes its main window; until then there is no area.
#include <functional>

class QMdiArea;

namespace mainarea {

using Lookup = std::function<QMdiArea *()>;

// Replaces the lookup; an empty one means no area.
void setLookup(Lookup lookup);
// The area, or null when there is no main window.
QMdiArea *current();

} // namespace mainarea
