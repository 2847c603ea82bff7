/*
 * Shows the panel's non-modal message box. The setters only store the text, button size, rectangle
 * and auto-hide time. showEvent places the box and its button, makes the communication page ignore
 * clicks and starts a polling timer. hideEvent stops that timer, beeps when touch sound is on and
 * restores the page. It also resets the auto-hide time and the rectangle to their defaults, so
 * each showing has to set them again.
 */
#include "screen/hmi_messagebox.h"

#include "core/clock.h"
#include "core/commentstore.h"
#include "core/params.h"
#include "core/screengeometry.h"
#include "platform/beep.h"
#include "screen/messagelabel.h"
#include "screen/panelscreen.h"
#include <QStackedWidget>

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

QPointer<HMI_MessageBox> globalMessageBox;

namespace {
constexpr int kCommPageIndex = 25;
// Granularity of the auto-hide check; the time itself is read from the runtime clock.
constexpr int kAutoHidePollMs = 20;
} // namespace

void setCommPageTransparent(bool transparent) {
    QStackedWidget *stack = SystemStack;
    // Does nothing unless the stack exists and shows the communication page; the flag is then set
    // on whatever widget is current.
    if (!stack || stack->currentIndex() != kCommPageIndex) return;
    if (QWidget *page = stack->currentWidget())
        page->setAttribute(Qt::WA_TransparentForMouseEvents, transparent);
}

HMI_MessageBox::HMI_MessageBox(QWidget *parent)
    : QWidget(parent, Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint), m_label(new MessageLabel(this)),
      m_button(new QPushButton(QStringLiteral("CLOSE"), this)), m_layout(new QVBoxLayout(this)),
      m_autoHideTimer(new QTimer(this)) {
    setObjectName(QStringLiteral("messagebox"));
    setFont(QApplication::font());
    m_label->setWordWrap(true);
    m_layout->addWidget(m_label, 32);
    m_layout->addWidget(m_button, 64);
    // The box places its text and button itself at every show (button centred on the
    // bottom edge, over the text); the layout only holds them.
    m_layout->setEnabled(false);
    connect(m_button, &QPushButton::pressed, this, &QWidget::hide);
    m_autoHideTimer->setInterval(kAutoHidePollMs);
    connect(m_autoHideTimer, &QTimer::timeout, this, &HMI_MessageBox::checkAutoHide);
}

void HMI_MessageBox::setTitle(const QString &title) {
    setWindowTitle(title);
}

void HMI_MessageBox::setText(const QString &text, bool showButton) {
    m_text = text;
    m_label->setText(text);
    m_button->setVisible(showButton);
}

void HMI_MessageBox::setTextById(uint16_t index, uint16_t group, bool showButton) {
    const QString text =
        group != 0 ? commentStore.text(QString(), group, index) : commentStore.listText(index);
    setText(text, showButton);
}

void HMI_MessageBox::setButtonSize(uint16_t width, uint16_t height) {
    m_buttonWidth = width;
    m_buttonHeight = height;
}

void HMI_MessageBox::setBoxGeometry(const QRect &rect) {
    m_boxRect = rect;
}

void HMI_MessageBox::setAutoHideSeconds(uint8_t seconds) {
    m_autoHideSeconds = seconds;
}

void HMI_MessageBox::showEvent(QShowEvent *event) {
    setCommPageTransparent(true);
    move(static_cast<int>(screenX + 40.0 * sx), static_cast<int>(screenY + 40.0 * sy));
    const int w = m_boxRect.width();
    const int h = m_boxRect.height();
    setFixedSize(w, h);
    m_label->setGeometry(0, 0, w, h);
    // The button is centred along the bottom edge: with a 300-wide box and a 180-wide button it
    // starts at x = 60.
    m_button->setGeometry((w - m_buttonWidth) / 2, h - m_buttonHeight, m_buttonWidth, m_buttonHeight);
    // The label covers the whole box, so the button is raised to stay clickable above it.
    m_button->raise();
    QWidget::showEvent(event);
    if (m_autoHideSeconds != 0) {
        // The deadline is an absolute time on the runtime clock: 5 seconds shown at 1000 ms gives
        // 6000, which is checked every 20 ms.
        m_autoHideAt = clk::steadyMs() + qint64(m_autoHideSeconds) * 1000;
        m_autoHideTimer->start();
    }
}

void HMI_MessageBox::hideEvent(QHideEvent *event) {
    // A hide stops this showing's auto-hide, so it can never hide a later showing.
    m_autoHideTimer->stop();
    if (systemValues.touchSound != 0) platform::beep(4000, 150);
    setCommPageTransparent(false);
    // Cleared here so a later showing auto-hides only if the time is set again; the rectangle goes
    // back to a scaled 220 by 150 default.
    m_autoHideSeconds = 0;
    m_boxRect = QRect(screenX, screenY, scaledX(220), scaledY(150));
    QWidget::hideEvent(event);
}

void HMI_MessageBox::checkAutoHide() {
    if (clk::steadyMs() >= m_autoHideAt) {
        m_autoHideTimer->stop();
        hide();
    }
}
