/*
 * Shows read-only system facts: the version read once, the date and time refreshed by a one-second
 * timer, and the security level refreshed on each Show event. It also shows serial channel texts
 * that other pages write back through showSystemInf. On each showEvent it connects getSystemInf to
 * whichever listed stack pages have a matching type, emits once and disconnects. paintEvent draws
 * frames around the left block and the three channel blocks.
 */
#include "sysmenu/informationpage.h"

#include "core/params.h"
#include "core/securitystore.h"
#include "screen/standbytimer.h"
#include "sysmenu/commpages.h"
#include "sysmenu/menulinks.h"
#include "sysmenu/switchbutton.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QTimer>

namespace {
constexpr int kClockMs = 1000;
// The pages that answer the request, in the order they are asked: the Communication page, the
// first serial pages of COM1..3, the second serial pages of COM1..3.
constexpr int kAnsweringPages[] = {3, 16, 17, 26, 18, 19, 27};
} // namespace

InformationPage::InformationPage(QWidget *parent) : SetupPage(parent) {
    addPicture("information", QRect(0, 0, 60, 60));
    m_title = pageLabel(this, QRect(75, 0, 260, 60), Qt::cyan);
    m_back = new SwitchButton(this);
    m_back->setObjectName(QStringLiteral("back"));
    m_back->setGeometry(740, 0, 60, 60);
    m_back->setPixmaps(iconPath("back_on"), iconPath("back_off"), 60, 60);
    m_back->setIconSize(QSize(60, 60));
    connect(m_back, &QPushButton::clicked, this, &InformationPage::RunMenu);

    const QRect captions[] = {
        {25, 95, 250, 60}, {25, 160, 200, 60}, {25, 225, 200, 60}, {25, 290, 200, 60}, {25, 355, 200, 60}};
    for (std::size_t i = 0; i < m_captions.size(); ++i)
        m_captions[i] = pageLabel(this, captions[i], Qt::white);
    const QRect values[kValueCount] = {{230, 95, 200, 60},  {230, 160, 200, 60}, {230, 225, 200, 60},
                                       {230, 290, 200, 60}, {230, 355, 200, 60}, {560, 90, 220, 50},
                                       {560, 210, 220, 50}, {560, 330, 220, 50}, {560, 140, 220, 50},
                                       {560, 260, 220, 50}, {560, 380, 220, 50}};
    QFont channelFont(QStringLiteral("AR HeiU20 Medium"));
    channelFont.setPixelSize(26);
    // Labels 5..10 are channel texts in a 26-pixel font; their rects put labels 5 and 8 in the
    // first channel box, 6 and 9 in the second, 7 and 10 in the third.
    for (int i = 0; i < kValueCount; ++i) {
        m_values[std::size_t(i)] = pageLabel(this, values[i], Qt::white);
        if (i >= 5) m_values[std::size_t(i)]->setFont(channelFont);
    }
    // The channel pictures sit at y 100, 220 and 340, inside the boxes drawn by paintEvent.
    for (int i = 0; i < 3; ++i)
        addPicture(kComLabels[i], QRect(450, 100 + 120 * i, 90, 35));

    // The version is read once; a later change of the slot is not shown.
    m_version = SystemParameters[VERSION_ID].value();
    m_values[0]->setText(m_version);
    m_values[4]->setText(QString::number(securityStore.currentLevel()));
    switchTextShow();
    setFixedSize(menuScreenSize());
    m_clock = new QTimer(this);
    connect(m_clock, &QTimer::timeout, this, &InformationPage::showTime);
    m_clock->start(kClockMs);
}

QLabel *InformationPage::valueLabel(int index) const {
    // Indices outside 0..10 give nullptr instead of reading past the array.
    return index >= 0 && index < kValueCount ? m_values[std::size_t(index)] : nullptr;
}

void InformationPage::showSystemInf(int id, QString str) {
    // Ids 0..8 map to labels 2..10; for example id 3 lands on label 5, the first channel's
    // settings text.
    if (id < 0 || id > 8) return;
    m_values[std::size_t(id + 2)]->setText(str);
}

void InformationPage::showTime() {
    const QDateTime now = QDateTime::currentDateTime();
    m_values[1]->setText(now.toString(QStringLiteral("yyyy/MM/dd")));
    m_values[2]->setText(now.toString(QStringLiteral("HH:mm:ss")));
}

void InformationPage::switchTextShow() {
    m_title->setText(tr("System Information"));
    m_captions[0]->setText(tr("O.S.Version:"));
    m_captions[1]->setText(tr("System Date:"));
    m_captions[2]->setText(tr("System Time:"));
    m_captions[3]->setText(tr("HMISt.NO.:"));
    m_captions[4]->setText(tr("Security:"));
}

void InformationPage::RunMenu() {
    // While the standby timer reports lcdon() the press is ignored: no page change and no beep.
    if (StandByTimer *standBy = currentStandByTimer(); standBy && standBy->lcdon()) return;
    if (QStackedWidget *stack = menuSystemStack()) stack->setCurrentIndex(0);
    touchBeep();
}

bool InformationPage::event(QEvent *e) {
    // The base class dispatches showEvent from inside event(), so the level is refreshed before
    // the answering pages are queried.
    if (e->type() == QEvent::Show) m_values[4]->setText(QString::number(securityStore.currentLevel()));
    return SetupPage::event(e);
}

void InformationPage::showEvent(QShowEvent *e) {
    // The answering pages are connected for this one request only.
    QList<QMetaObject::Connection> links;
    for (int index : kAnsweringPages) {
        // A page that is missing or of none of the three types is skipped, so fewer than seven
        // pages may answer.
        QWidget *page = systemStackPage(index);
        if (auto *comm = qobject_cast<CommPage *>(page))
            links << connect(this, &InformationPage::getSystemInf, comm, &CommPage::getSystemInf);
        else if (auto *first = qobject_cast<ComSetPage *>(page))
            links << connect(this, &InformationPage::getSystemInf, first, &ComSetPage::getSystemInf);
        else if (auto *second = qobject_cast<ComSetPage2 *>(page))
            links << connect(this, &InformationPage::getSystemInf, second, &ComSetPage2::getSystemInf);
    }
    // Between widgets of the GUI thread the default connection is direct. Every answer therefore
    // arrives through showSystemInf before emit returns, and the links can be dropped at once.
    emit getSystemInf();
    for (const QMetaObject::Connection &link : links)
        disconnect(link);
    SetupPage::showEvent(e);
}

void InformationPage::paintEvent(QPaintEvent *e) {
    // The base is painted first so the cyan frames lie on top of its pictures.
    SetupPage::paintEvent(e);
    QPainter painter(this);
    painter.setPen(Qt::cyan);
    painter.drawRect(12, 90, 412, 340);
    painter.drawRect(438, 90, 350, 100);
    painter.drawRect(438, 210, 350, 100);
    painter.drawRect(438, 330, 350, 100);
}
