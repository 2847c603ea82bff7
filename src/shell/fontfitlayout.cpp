/*
 * Scales a dialog's fixed layout up to suit its font. capture() records the design geometry of
 * labels, buttons, combo boxes and group boxes that sit directly in the dialog, or in a group box
 * that does. apply() measures each widget's text width and font height against the room the style
 * leaves for text, and takes the largest factor needed. It then places every recorded widget at
 * its design rectangle scaled by that factor and fixes the dialog's size. capture() must run
 * first; apply() does nothing without a dialog.
 */
#include "shell/fontfitlayout.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QtMath>
#include <algorithm>

namespace {
// Only these four widget types are recorded; other widgets keep whatever geometry they have.
bool laidOut(QWidget *widget) {
    return qobject_cast<QLabel *>(widget) || qobject_cast<QPushButton *>(widget) ||
           qobject_cast<QComboBox *>(widget) || qobject_cast<QGroupBox *>(widget);
}

// Pixels kept free beside a text, for the rounding of the scaled geometry.
constexpr int kSlack = 2;

// Positions are rounded and sizes rounded up, so a widget never ends up smaller than its exact
// scaled size: 75 wide at factor 1.1 gives 82.5, taken as 83.
QRect scaled(const QRect &design, qreal factor) {
    return QRect(qRound(design.x() * factor), qRound(design.y() * factor), qCeil(design.width() * factor),
                 qCeil(design.height() * factor));
}
} // namespace

void FontFitLayout::capture(QWidget *dialog) {
    m_dialog = dialog;
    m_designSize = dialog->size();
    m_design.clear();
    // findChildren searches all descendants, so the placed test narrows the result to the two
    // levels.
    for (QWidget *child : dialog->findChildren<QWidget *>()) {
        QWidget *parent = child->parentWidget();
        const bool placed =
            parent == dialog || (qobject_cast<QGroupBox *>(parent) && parent->parentWidget() == dialog);
        if (placed && !child->isWindow() && laidOut(child)) m_design.emplace_back(child, child->geometry());
    }
}

QRect FontFitLayout::textRoom(QWidget *widget) {
    if (auto *button = qobject_cast<QPushButton *>(widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    }
    if (auto *list = qobject_cast<QComboBox *>(widget)) {
        QStyleOptionComboBox option;
        option.initFrom(list);
        option.editable = false;
        option.frame = list->hasFrame();
        return list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField,
                                             list);
    }
    if (auto *label = qobject_cast<QLabel *>(widget)) return label->contentsRect();
    return widget->rect();
}

int FontFitLayout::textWidth(QWidget *widget) {
    const QFontMetrics metrics(widget->font());
    if (auto *button = qobject_cast<QPushButton *>(widget)) return metrics.horizontalAdvance(button->text());
    if (auto *label = qobject_cast<QLabel *>(widget)) return metrics.horizontalAdvance(label->text());
    if (auto *list = qobject_cast<QComboBox *>(widget)) {
        int widest = 0;
        // A combo box is measured by its widest item; an empty one needs width 0.
        for (int i = 0; i < list->count(); ++i)
            widest = std::max(widest, metrics.horizontalAdvance(list->itemText(i)));
        return widest;
    }
    if (auto *group = qobject_cast<QGroupBox *>(widget)) return metrics.horizontalAdvance(group->title());
    return 0;
}

qreal FontFitLayout::neededFactor() {
    qreal factor = 1;
    for (auto &[widget, design] : m_design) {
        // Group boxes are scaled with the rest, but their title width is never checked here.
        if (!widget || qobject_cast<QGroupBox *>(widget.data())) continue;
        // What the style keeps for frames and arrows stays; the room for the text must grow.
        widget->setGeometry(design);
        const QRect room = textRoom(widget);
        const int keptWidth = design.width() - room.width();
        const int keptHeight = design.height() - room.height();
        const QFontMetrics metrics(widget->font());
        // A 100-wide button whose style leaves 80 for text, holding text 95 wide, needs (95 + 20 +
        // 2) / 100 = 1.17.
        factor = std::max(factor, qreal(textWidth(widget) + keptWidth + kSlack) / design.width());
        factor = std::max(factor, qreal(metrics.height() + keptHeight) / design.height());
    }
    return factor;
}

void FontFitLayout::apply() {
    if (!m_dialog) return;
    m_factor = neededFactor();
    for (auto &[widget, design] : m_design)
        if (widget) widget->setGeometry(scaled(design, m_factor));
    // The dialog size is rounded up, as the widget sizes are in scaled(), so the scaled widgets
    // fit inside it.
    m_dialog->setFixedSize(qCeil(m_designSize.width() * m_factor), qCeil(m_designSize.height() * m_factor));
}
