/*
 * Keeps one installable lookup from a part to the widget that holds it, with the part's parent as
 * the fallback; repaintHolder updates that holder, or the part itself when the lookup yields null.
 */
#include "parts/display/screenholder.h"

#include <QWidget>

namespace screenholder {

namespace {
std::function<QWidget *(const QWidget &)> &source() {
    static std::function<QWidget *(const QWidget &)> s;
    return s;
}
} // namespace

void setHolderSource(std::function<QWidget *(const QWidget &part)> s) {
    source() = std::move(s);
}

void resetHolderSource() {
    source() = nullptr;
}

QWidget *holderOf(const QWidget &part) {
    if (source()) return source()(part);
    return part.parentWidget();
}

void repaintHolder(QWidget &part) {
    QWidget *holder = holderOf(part);
    (holder ? holder : &part)->update();
}

} // namespace screenholder
