#pragma once
// The screen that holds a part (pop-up window 1 or 2, or the current page), which two-state
// and multi-state parts repaint whole when their state changes. The screen runtime installs
// the lookup; without one the part's parent widget stands for its screen.
#include <functional>

class QWidget;

namespace screenholder {

void setHolderSource(std::function<QWidget *(const QWidget &part)> source);
void resetHolderSource();
QWidget *holderOf(const QWidget &part);
// update() on the holder (or on the part itself when it has none).
void repaintHolder(QWidget &part);

} // namespace screenholder
