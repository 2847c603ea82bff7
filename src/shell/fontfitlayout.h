#pragma once
// The fixed layout of a small dialog, drawn for a modest font, scaled up as a whole as far as
// the font the dialog has needs: every label, button and list then shows its whole text.
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <utility>
#include <vector>

class FontFitLayout {
public:
    // Takes the current geometry of the dialog's labels, buttons, lists and groups (its own
    // children and the groups' children) as the design, and the dialog's size as the design size.
    void capture(QWidget *dialog);
    // Places everything at the design scaled by the smallest factor, 1 or more, at which every
    // text fits its widget in the dialog's font, and fixes the dialog's size to match.
    void apply();
    qreal factor() const { return m_factor; }

    // The room a widget's text has inside it: what the style leaves of it for the text.
    static QRect textRoom(QWidget *widget);
    // The widest text the widget shows (every entry of a list).
    static int textWidth(QWidget *widget);

private:
    qreal neededFactor();

    QPointer<QWidget> m_dialog;
    QSize m_designSize;
    std::vector<std::pair<QPointer<QWidget>, QRect>> m_design;
    qreal m_factor = 1;
};
