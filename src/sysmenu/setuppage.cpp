#include "sysmenu/setuppage.h"

#include "core/notify.h"
#include "platform/beep.h"
#include "screen/screenstate.h"
#include "screen/standbytimer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPixmap>

namespace {
constexpr int kTouchHz = 4000;
constexpr int kTouchMs = 150;
} // namespace

void touchBeep() {
    if (soundOn) platform::beep(kTouchHz, kTouchMs);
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

QLabel *SetupPage::addPicture(const QString &fileName, const QRect &rect) {
    auto *label = new QLabel(this);
    label->setGeometry(rect);
    label->setPixmap(QPixmap(QStringLiteral("./icon/") + fileName));
    return label;
}
