#include "sysmenu/setuppage.h"

#include "core/notify.h"
#include "core/params.h"
#include "platform/beep.h"
#include "screen/standbytimer.h"
#include "sysmenu/menulinks.h"
#include "sysmenu/switchbutton.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>

namespace {
constexpr int kTouchHz = 4000;
constexpr int kTouchMs = 150;
// The narrowest a text is drawn to fit, in percent of its natural width.
constexpr int kNarrowestStretch = 50;

// Gives `widget` back the font it inherits and, when `text` is wider than `room` in it, the
// same font drawn narrower: only the stretch is the widget's own, so a later font of the page
// still reaches it.
void narrowToFit(QWidget *widget, const QString &text, int room) {
    widget->setFont(QFont());
    QFont probe = widget->font();
    const int natural = QFontMetrics(probe).horizontalAdvance(text);
    if (natural <= room || room <= 0) return;
    int stretch = std::max(kNarrowestStretch, 100 * room / natural);
    for (;; --stretch) {
        probe.setStretch(stretch);
        if (stretch <= kNarrowestStretch || QFontMetrics(probe).horizontalAdvance(text) <= room) break;
    }
    QFont narrowed;
    narrowed.setStretch(stretch);
    widget->setFont(narrowed);
}
} // namespace

void touchBeep() {
    if (systemValues.touchSound) platform::beep(kTouchHz, kTouchMs);
}

void showNotOpenedNotice(const char *context) {
    notify::warning(QCoreApplication::translate(context, "Warning"),
                    QCoreApplication::translate(context, "This function is not opened. "));
}

void showNotOpenedWarnningNotice(const char *context) {
    notify::warning(QCoreApplication::translate(context, "Warnning"),
                    QCoreApplication::translate(context, "This function is not opened."));
}

SetupPage::SetupPage(QWidget *parent) : QWidget(parent) {
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
}

bool SetupPage::acceptTouch() {
    if (StandByTimer *standBy = currentStandByTimer(); standBy && standBy->lcdon()) return false;
    touchBeep();
    return true;
}

void SetupPage::showNotOpened() const {
    showNotOpenedNotice(metaObject()->className());
}

void SetupPage::showNotOpenedWarnning() const {
    showNotOpenedWarnningNotice(metaObject()->className());
}

bool SetupPage::event(QEvent *e) {
    // Presses that no child button takes land here; they only wake a dark panel.
    if (e->type() == QEvent::MouseButtonPress)
        if (StandByTimer *standBy = currentStandByTimer()) standBy->lcdon();
    return QWidget::event(e);
}

void SetupPage::changeEvent(QEvent *e) {
    if (e->type() == QEvent::LanguageChange) switchTextShow();
}

QLabel *SetupPage::addPicture(PictureName picture, const QRect &rect) {
    auto *label = new QLabel(this);
    label->setGeometry(rect);
    label->setPixmap(QPixmap(iconPath(picture)));
    return label;
}

QLabel *pageLabel(QWidget *parent, const QRect &rect, const QColor &colour, Qt::Alignment align) {
    auto *label = new QLabel(parent);
    label->setGeometry(rect);
    label->setFrameShape(QFrame::NoFrame);
    label->setAlignment(align);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
    return label;
}

QLabel *shownLabel(QWidget *parent, const QRect &rect, const QColor &colour, bool shown) {
    QLabel *label = pageLabel(parent, rect, colour);
    label->setVisible(shown);
    return label;
}

QPushButton *fieldButton(QWidget *parent, const QRect &rect) {
    auto *button = new QPushButton(parent);
    button->setGeometry(rect);
    button->setFlat(true);
    button->setAutoFillBackground(true);
    // With only a background colour the style still draws the button natively, and a flat
    // button then draws no face at all: naming the border makes the style sheet draw the face.
    button->setStyleSheet(QStringLiteral("color: black;background-color: white;border: none;"));
    return button;
}

void fitCaption(QLabel *label) {
    narrowToFit(label, label->text(), label->contentsRect().width() - 2 * label->margin());
}

void fitButtonText(QPushButton *button) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.features = button->isFlat() ? QStyleOptionButton::Flat : QStyleOptionButton::None;
    option.text = button->text();
    const QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    narrowToFit(button, button->text(), room.width());
}

SwitchButton *pictureButton(QWidget *parent, const QRect &rect, PictureName released, PictureName pressed) {
    auto *button = new SwitchButton(parent);
    button->setGeometry(rect);
    button->setPixmaps(iconPath(pressed), iconPath(released), uint16_t(rect.width()),
                       uint16_t(rect.height()));
    return button;
}

void showStackIndex(int index) {
    if (QStackedWidget *stack = menuSystemStack()) stack->setCurrentIndex(index);
}
