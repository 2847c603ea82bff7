#include "screen/hmi_messageboxdialog.h"

#include "core/clock.h"
#include "core/commentstore.h"
#include "core/screengeometry.h"
#include "screen/hmi_messagebox.h"
#include "screen/messagelabel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

QPointer<HMI_MessageBoxDialog> globalMessageBoxDialog;

namespace {
// Granularity of the auto-reject check; the time itself is read from the runtime clock.
constexpr int kAutoRejectPollMs = 20;

// Whole-number button scale. Panels narrower or lower than 320 design units would round it
// to 0 and give buttons of no size, so it never drops below 1.
int wholeScale(float factor) {
    return std::max(1, static_cast<int>(std::floor(factor)));
}
} // namespace

HMI_MessageBoxDialog::HMI_MessageBoxDialog(QWidget *parent)
    : QDialog(parent, Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint), m_label(new MessageLabel(this)),
      m_cancel(new QPushButton(QStringLiteral("Cancel"), this)),
      m_ok(new QPushButton(QStringLiteral("OK"), this)), m_layout(new QVBoxLayout(this)),
      m_buttonLayout(new QHBoxLayout) {
    setObjectName(QStringLiteral("messageboxdialog"));
    m_label->setWordWrap(true);
    m_buttonLayout->addWidget(m_cancel);
    m_buttonLayout->addWidget(m_ok);
    m_layout->addWidget(m_label, 32);
    m_layout->addLayout(m_buttonLayout, 64);
    // The dialog places its label and buttons itself by the panel's scale; the layouts only hold them.
    m_layout->setEnabled(false);
    m_buttonLayout->setEnabled(false);
    connect(m_cancel, &QPushButton::clicked, this, &QWidget::hide);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ok, &QPushButton::clicked, this, &QWidget::hide);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
}

void HMI_MessageBoxDialog::setTitle(const QString &title) {
    setWindowTitle(title);
}

void HMI_MessageBoxDialog::setText(const QString &text, bool showButtons) {
    m_text = text;
    m_label->setText(text);
    m_cancel->setVisible(showButtons);
    m_ok->setVisible(showButtons);
}

void HMI_MessageBoxDialog::setTextById(uint16_t index, uint16_t group, bool showButtons) {
    const QString text =
        group != 0 ? commentStore.text(QString(), group, index) : commentStore.listText(index);
    setText(text, showButtons);
}

void HMI_MessageBoxDialog::setAutoRejectSeconds(uint16_t seconds) {
    m_autoRejectSeconds = seconds;
}

void HMI_MessageBoxDialog::setBoxGeometry(const QRect &rect) {
    m_boxRect = rect;
}

void HMI_MessageBoxDialog::setButtonSize(uint16_t width, uint16_t height) {
    m_buttonWidth = width;
    m_buttonHeight = height;
    move(scaledX(40), scaledY(40));
    setFixedSize(m_boxRect.width(), m_boxRect.height());
    m_label->setGeometry(m_boxRect);
    placeButtons();
}

void HMI_MessageBoxDialog::placeButtons() {
    const int fx = wholeScale(sx);
    const int fy = wholeScale(sy);
    const int w = m_boxRect.width();
    const int h = m_boxRect.height();
    const int bw = fx * m_buttonWidth;
    const int bh = fy * m_buttonHeight;
    m_cancel->setGeometry((w - bw) / 5, h - bh, bw * 4 / 5, bh);
    m_ok->setGeometry(w - bw, h - bh, bw * 4 / 5, bh);
}

void HMI_MessageBoxDialog::showEvent(QShowEvent *event) {
    if (m_autoRejectSeconds != 0) {
        stopAutoReject();
        m_autoRejectTimer = new QTimer(this);
        m_rejectAt = clk::steadyMs() + qint64(m_autoRejectSeconds) * 1000;
        connect(m_autoRejectTimer, &QTimer::timeout, this, [this] {
            if (clk::steadyMs() >= m_rejectAt) reject();
        });
        m_autoRejectTimer->start(kAutoRejectPollMs);
    }
    setCommPageTransparent(true);
    // Over the panel screen: the main window's client area on the desktop, then the screen's place in it.
    QPoint client;
    if (QWidget *central = mainCentralWidget) client = central->window()->geometry().topLeft();
    move(static_cast<int>(client.x() + screenX + 40.0 * sx),
         static_cast<int>(client.y() + screenY + 40.0 * sy));
    setFixedSize(m_boxRect.width(), m_boxRect.height());
    m_label->setGeometry(m_boxRect);
    placeButtons();
    QDialog::showEvent(event);
}

void HMI_MessageBoxDialog::hideEvent(QHideEvent *event) {
    stopAutoReject();
    setCommPageTransparent(false);
    m_boxRect = QRect(0, 0, scaledX(260), scaledY(150));
    QDialog::hideEvent(event);
}

void HMI_MessageBoxDialog::stopAutoReject() {
    if (!m_autoRejectTimer) return;
    m_autoRejectTimer->disconnect(this);
    m_autoRejectTimer->stop();
    m_autoRejectTimer->deleteLater(); // may be running its own timeout right now
    m_autoRejectTimer = nullptr;
}
