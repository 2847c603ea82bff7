/*
 * Builds three test pages and the press-counting gesture they share. On the Interface page only
 * Back acts; a gesture in a strip at its left edge switches the stack to the pattern page, sets
 * its repeat flag and starts its timer through links that last one emit each. The pattern page
 * steps a frame through five colours once per second, repeating while the flag is set, until a
 * corner gesture stops it. The loop-back page raises a result frame over its port buttons and
 * queues a result slot for the chosen port.
 */
#include "sysmenu/interfacepages.h"

#include "core/screengeometry.h"
#include "screen/hmi_messagebox.h"
#include "screen/screenstate.h"
#include "screen/standbytimer.h"
#include "sysmenu/menulinks.h"
#include "sysmenu/switchbutton.h"

#include <QButtonGroup>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTimer>
#include <cstdlib>

namespace {
constexpr int kMenuIndex = 0;
constexpr int kInterfaceIndex = 6;
constexpr int kPatternIndex = 20;
constexpr int kGesturePresses = 5;
constexpr int kGestureSeconds = 5;

QFrame *boxFrame(QWidget *parent, const QRect &rect) {
    auto *frame = new QFrame(parent);
    frame->setGeometry(rect);
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Sunken);
    return frame;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Hidden gestures

namespace interfacetest {

// Being a function-local static, the clock is shared by every Gesture; assigning through the
// returned reference changes the time all later presses read.
std::function<QDateTime()> &clock() {
    static std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    return now;
}

bool Gesture::press() {
    const auto stamp = [] { return clock()().toString(QStringLiteral("mmss")); };
    // Only the first press of a run records a stamp; presses two to four just count.
    if (m_count == 0) m_first = stamp();
    ++m_count;
    if (m_count < kGesturePresses) return false;
    // Example: a first press stamped "1203" and a fifth stamped "1207" differ by 4, within five,
    // so the gesture completes; "1258" and "1302" differ by 44 and restart.
    m_last = stamp();
    // Minutes x 100 + seconds: a fifth press in another minute lies far apart and starts anew.
    if (std::abs(m_last.toInt() - m_first.toInt()) > kGestureSeconds) {
        // The failing fifth press becomes the first of a new run, so four more presses are then
        // needed.
        m_count = 1;
        m_first = stamp();
        return false;
    }
    // The count starts over after a success, so it never goes past five.
    m_count = 0;
    return true;
}

} // namespace interfacetest

// ---------------------------------------------------------------------------------------------
// Interface page

InterfacePage::InterfacePage(QWidget *parent) : SetupPage(parent) {
    addPicture("interface", QRect(40, 280, 133, 140));
    m_title = pageLabel(this, QRect(30, 0, 260, 60), Qt::cyan, Qt::AlignLeft | Qt::AlignVCenter);
    for (int i = 0; i < 3; ++i)
        m_captions[std::size_t(i)] =
            pageLabel(this, QRect(350, 70 + 120 * i, 220, 60), Qt::white, Qt::AlignLeft | Qt::AlignVCenter);
    // Ids follow the enum: Back is 0, then Display, Touch and Port are 1..3, paired with the
    // picture names by position.
    m_buttons[Back] = pictureButton(this, QRect(740, 0, 60, 60), "back_off", "back_on");
    static constexpr PictureName kReleased[] = {"display_off", "touch_off", "comport_off"};
    static constexpr PictureName kPressed[] = {"display_on", "touch_on", "comport_on"};
    for (int i = 0; i < 3; ++i)
        m_buttons[std::size_t(Display + i)] =
            pictureButton(this, QRect(250, 60 + 120 * i, 80, 80), kReleased[i], kPressed[i]);
    auto *group = groupButtons(this, m_buttons);
    connect(group, &QButtonGroup::idClicked, this, &InterfacePage::buttonOption);
    switchTextShow();
    setFixedSize(menuScreenSize());
}

SwitchButton *InterfacePage::button(int id) const {
    return buttonAt(m_buttons, id);
}

void InterfacePage::switchTextShow() {
    m_title->setText(tr("Interface Test"));
    m_captions[0]->setText(tr("Display Pattern"));
    m_captions[1]->setText(tr("Touch Panel"));
    m_captions[2]->setText(tr("Connect Port"));
}

void InterfacePage::buttonOption(int id) {
    if (!acceptTouch()) return;
    // Display, Touch and Port all answer with the not-opened warning.
    if (id == Back)
        showStackIndex(kMenuIndex);
    else
        showNotOpenedWarnning();
}

void InterfacePage::TouchCheck() {
    // Without the global message box no text is shown, but the five-second timer below still
    // starts.
    if (HMI_MessageBox *box = globalMessageBox) {
        box->setText(
            tr("Press close to check adjustment result in 5 seconds,otherwise system will load initial "
               "value and reboot!!"),
            true);
        box->show();
    }
    // The single shot is tied to this page as context, so accept() runs five seconds later only if
    // the page still exists.
    QTimer::singleShot(5000, this, &InterfacePage::accept);
}

void InterfacePage::mousePressEvent(QMouseEvent *e) {
    const QPointF at = e->position();
    // A strip along the left edge, between the title and the first caption.
    if (!(at.x() < double(sx) * 20 && at.y() > 60 && at.y() < 140)) return;
    if (!m_gesture.press()) return;
    // The stack is switched first, so its current widget is the page at index 20 when it is looked
    // up.
    showStackIndex(kPatternIndex);
    QStackedWidget *stack = menuSystemStack();
    auto *pattern = stack ? qobject_cast<ScreenPatternTestPage *>(stack->currentWidget()) : nullptr;
    if (!pattern) return;
    // The repeat flag is set before the timer starts, so the first cycle already repeats instead
    // of returning to the Interface page.
    const auto repeat =
        connect(this, &InterfacePage::setrepeat, pattern, &ScreenPatternTestPage::setrepeatflag);
    emit setrepeat(1);
    disconnect(repeat);
    const auto start = connect(this, &InterfacePage::testClick, pattern, &ScreenPatternTestPage::timerStart);
    emit testClick();
    disconnect(start);
}

// ---------------------------------------------------------------------------------------------
// Pattern page

ScreenPatternTestPage::ScreenPatternTestPage(QWidget *parent) : QWidget(parent) {
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    // m_palette is the copy that changeScreenPattern recolours and applies to the frame, leaving
    // the page itself white.
    m_palette = pal;
    // The area is sy x 240 high: the lowest quarter of the screen stays white.
    m_area = new QFrame(this);
    m_area->setGeometry(0, 0, int(sx * 320), int(sy * 240));
    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &ScreenPatternTestPage::changeScreenPattern);
    setFixedSize(menuScreenSize());
}

bool ScreenPatternTestPage::running() const {
    return m_timer->isActive();
}

void ScreenPatternTestPage::timerStart() {
    m_timer->start(1000);
}

void ScreenPatternTestPage::changeScreenPattern() {
    static const QColor kColours[] = {QColor(0, 0, 0), QColor(255, 0, 0), QColor(0, 255, 0),
                                      QColor(0, 0, 255), QColor(255, 255, 255)};
    // Steps 1..5 show black, red, green, blue and white; the sixth tick keeps white and resets the
    // step. Example with repeat 0: ticks 1 to 5 change colour, tick 6 stops the timer and switches
    // to index 6. With repeat set, tick 7 shows black again, a six-second cycle.
    ++m_step;
    if (m_step >= 6) {
        if (m_repeat == 0) {
            m_timer->stop();
            showStackIndex(kInterfaceIndex);
        }
        m_step = 0;
        return;
    }
    if (m_step < 1) return;
    m_palette.setColor(QPalette::Window, kColours[m_step - 1]);
    m_area->setPalette(m_palette);
    m_area->setAutoFillBackground(true);
}

void ScreenPatternTestPage::mousePressEvent(QMouseEvent *e) {
    if (StandByTimer *standBy = currentStandByTimer(); standBy && standBy->lcdon()) return;
    const QPointF at = e->position();
    // Only presses in the 30 by 30 top-left corner count, and none while the standby timer reports
    // lcdon().
    if (!(at.x() < 30 && at.y() < 30)) return;
    if (!m_gesture.press()) return;
    m_timer->stop();
    m_repeat = 0;
    showStackIndex(kInterfaceIndex);
    // timerStart does not reset the step, so clearing it here makes the next run begin with black.
    m_step = 0;
}

// ---------------------------------------------------------------------------------------------
// Loop-back page

ComPortTestPage::ComPortTestPage(QWidget *parent) : SetupPage(parent) {
    m_title = pageLabel(this, QRect(30, 0, 300, 60), Qt::cyan, Qt::AlignLeft | Qt::AlignVCenter);
    addPicture("warning_signal", QRect(120, 410, 45, 40));
    m_hint = pageLabel(this, QRect(170, 410, 360, 40), Qt::white, Qt::AlignLeft | Qt::AlignVCenter);
    m_buttons[Back] = pictureButton(this, QRect(740, 0, 60, 60), "back_off", "back_on");
    // The boxes are created before m_frame, so the later frame stacks above them; raise() when it
    // is shown also lifts it above the port buttons.
    for (int i = 0; i < 3; ++i) {
        boxFrame(this, QRect(70 + 220 * i, 140, 220, 200));
        m_buttons[std::size_t(Com1 + i)] =
            pictureButton(this, QRect(120 + 220 * i, 200, 120, 62), kComReleased[i], kComPressed[i]);
    }
    m_frame = boxFrame(this, QRect(100, 90, 600, 300));
    m_frame->setAutoFillBackground(true);
    m_frameCaption = pageLabel(m_frame, QRect(200, 10, 200, 60), Qt::white, Qt::AlignCenter);
    m_result = new QLineEdit(m_frame);
    m_result->setGeometry(70, 100, 460, 80);
    m_result->setReadOnly(true);
    m_result->setAlignment(Qt::AlignCenter);
    // Confirm lives inside the frame yet joins the page's group with id 4, so it can only be
    // clicked while the frame is shown.
    auto *confirm = new SwitchButton(m_frame);
    confirm->setGeometry(235, 200, 130, 56);
    confirm->setWholeButtonCaption(true);
    confirm->setPixmaps(iconPath("confirm_on"), iconPath("confirm_off"), 130, 56);
    m_buttons[Confirm] = confirm;
    m_frame->hide();
    auto *group = groupButtons(this, m_buttons);
    connect(group, &QButtonGroup::idClicked, this, &ComPortTestPage::buttonOption);
    switchTextShow();
    setFixedSize(menuScreenSize());
}

SwitchButton *ComPortTestPage::button(int id) const {
    return buttonAt(m_buttons, id);
}

QString ComPortTestPage::resultText() const {
    return m_result->text();
}

void ComPortTestPage::switchTextShow() {
    m_title->setText(tr("Connect Port"));
    m_hint->setText(tr("Connect cable, please"));
    m_frameCaption->setText(tr("ComPort Test"));
    m_buttons[Confirm]->setTextArea(tr("Confirm"), 22, Qt::AlignCenter);
    m_transferring = tr("Data Transfer...");
    m_success = tr("Data Transfer success");
    m_fail = tr("Data Transfer fail");
}

void ComPortTestPage::buttonOption(int id) {
    if (!acceptTouch()) return;
    switch (id) {
    case Back:
        showStackIndex(kInterfaceIndex);
        return;
    case Com1:
    case Com2:
    case Com3: {
        m_frame->show();
        m_frame->raise();
        // With Back disabled, the page can only be left after Confirm hides the frame.
        m_buttons[Back]->setEnabled(false);
        m_result->setText(m_transferring);
        void (ComPortTestPage::*const results[])() = {&ComPortTestPage::getTransferResult1,
                                                      &ComPortTestPage::getTransferResult2,
                                                      &ComPortTestPage::getTransferResult3};
        // A zero-delay single shot runs the result slot from the event loop after this handler
        // returns; id Com2 (2) picks index 1, getTransferResult2.
        QTimer::singleShot(0, this, results[id - Com1]);
        return;
    }
    case Confirm:
        // The result line keeps its last text until the next port press replaces it.
        m_frame->hide();
        m_buttons[Back]->setEnabled(true);
        return;
    default:
        return;
    }
}
