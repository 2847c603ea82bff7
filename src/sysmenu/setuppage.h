#pragma once
// The frame every setup page of the system menu stands in: a frameless black page whose free
// areas wake a dark panel, which re-reads its captions on a language change, and whose button
// handlers begin with the same touch steps.
#include "sysmenu/numkeyboard.h"
#include "sysmenu/pagepictures.h"

#include <QButtonGroup>
#include <QColor>
#include <QRect>
#include <QWidget>

#include <array>
#include <cstddef>

class QLabel;
class QPushButton;
class SwitchButton;

class SetupPage : public QWidget {
    Q_OBJECT
public:
    explicit SetupPage(QWidget *parent = nullptr);

    // The touch steps of every button handler: false when the touch only woke the panel (the
    // handler then returns); otherwise the touch sound, and true.
    static bool acceptTouch();

    // The modal notice of a feature this panel lacks, titled "Warning", in the page's context.
    void showNotOpened() const;
    // The variant of the System and Interface pages: "Warnning" and no trailing blank.
    void showNotOpenedWarnning() const;

public slots:
    // Sets every caption through tr(); pages with captions override it.
    virtual void switchTextShow() {}

protected:
    bool event(QEvent *e) override;
    void changeEvent(QEvent *e) override;
    // The page's picture from ./icon/ at a fixed position.
    QLabel *addPicture(PictureName picture, const QRect &rect);
};

// The notice of a feature this panel lacks, translated in `context`.
void showNotOpenedNotice(const char *context);
void showNotOpenedWarnningNotice(const char *context);
// The touch sound of an accepted touch, when the touch sound is on.
void touchBeep();

// The building blocks the setup pages lay themselves out with.
// A caption in `colour` at a fixed place.
QLabel *pageLabel(QWidget *parent, const QRect &rect, const QColor &colour,
                  Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
// A caption that starts shown or hidden.
QLabel *shownLabel(QWidget *parent, const QRect &rect, const QColor &colour, bool shown);
// A flat value field: black text on white.
QPushButton *fieldButton(QWidget *parent, const QRect &rect);
// Keeps a caption's text whole in its fixed box: where the face that draws the panel font is
// wider than the box allows, the caption's letters are drawn narrower at the same pixel size.
// Called again after every change of the text.
void fitCaption(QLabel *label);
// The same for a push button's label, in the room its style leaves for the label.
void fitButtonText(QPushButton *button);
// A button drawn by its released and pressed pictures, sized to the button.
SwitchButton *pictureButton(QWidget *parent, const QRect &rect, PictureName released, PictureName pressed);
// Brings the system stack's page `index` to the front.
void showStackIndex(int index);

// A group of the page's buttons, each under its index as id.
template <class Button, std::size_t N>
QButtonGroup *groupButtons(QWidget *page, const std::array<Button *, N> &buttons) {
    auto *group = new QButtonGroup(page);
    for (int id = 0; id < int(N); ++id)
        group->addButton(buttons[std::size_t(id)], id);
    return group;
}

// The button under `id`; null outside the page's buttons.
template <class Button, std::size_t N> Button *buttonAt(const std::array<Button *, N> &buttons, int id) {
    return id >= 0 && id < int(N) ? buttons[std::size_t(id)] : nullptr;
}

// Brings the keypad up for an entry of `page`: the entry's limits reach it once through the
// page's keyBoard_InputInf, and its Enter reaches `take` (one link however often it is asked).
template <class Page>
void openKeypad(NumKeyBoard *keyboard, Page *page, void (Page::*take)(QString), int numMax, int byteNum = 0) {
    keyboard->show();
    keyboard->raise();
    const auto limits =
        QObject::connect(page, &Page::keyBoard_InputInf, keyboard, &NumKeyBoard::keyBoardInputInf);
    emit page->keyBoard_InputInf(0, numMax, byteNum, 1);
    QObject::disconnect(limits);
    QObject::connect(keyboard, &NumKeyBoard::enterPress, page, take, Qt::UniqueConnection);
}

// Puts the keypad away after an entry of `page`: its Enter no longer reaches `take`. Returns the
// keypad, null without one.
template <class Page> NumKeyBoard *closeKeypad(Page *page, void (Page::*take)(QString)) {
    NumKeyBoard *keyboard = numKeyBoardWindow();
    if (keyboard) {
        QObject::disconnect(keyboard, &NumKeyBoard::enterPress, page, take);
        keyboard->hide();
    }
    return keyboard;
}
