/*
 * Builds the numeric keypad and turns its key presses into a number edited on a read-only display.
 * Keys 0..9 type the digits 1..9 and then 0, and BackSpace and CLEAR edit the display. EXIT or
 * ENTER reset the display and emit enterPress, which carries the typed text only for ENTER.
 * keyBoardInputInf has to come before typing, since typeDigit checks each candidate against the
 * limits it stores. numKeyBoardWindow returns the keypad constructed last.
 */
#include "sysmenu/numkeyboard.h"

#include "screen/screenstate.h"
#include "sysmenu/menulinks.h"
#include "sysmenu/setuppage.h"
#include "screen/standbytimer.h"

#include <QApplication>
#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

namespace {
// QPointer, so numKeyBoardWindow gives null once the keypad is destroyed.
QPointer<NumKeyBoard> theKeyboard;

const char *const kLabels[NumKeyBoard::kKeyCount] = {"1", "2", "3", "4",         "5",     "6",    "7",
                                                     "8", "9", "0", "BackSpace", "CLEAR", "EXIT", "ENTER"};
} // namespace

NumKeyBoard *numKeyBoardWindow() {
    return theKeyboard.data();
}

NumKeyBoard::NumKeyBoard(int screenWidth)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::SubWindow) {
    setObjectName(QStringLiteral("NumKeyBoard"));
    // Scale 1.5 for an 800-pixel screen and 1 otherwise; every size below goes through s or k.
    m_k = screenWidth == 800 ? 1.5f : 1.0f;
    const float k = m_k;
    auto s = [k](int v) { return int(float(v) * k); };

    m_display = new QLineEdit(this);
    m_display->setReadOnly(true);
    m_display->setAlignment(Qt::AlignRight);
    m_display->setText(QStringLiteral("0"));
    m_display->setGeometry(s(10), s(10), s(250), s(35));

    m_group = new QButtonGroup(this);
    // Positions are kept in pixels and stepped by the scaled pitch, so every key is scaled once
    // and the grid fits the keypad on both sizes.
    int x = s(10);
    int y = s(55);
    // Keys 0..10 fill rows of three. With k = 1 the x positions are 10, 65 and 120, and each new
    // row is 50 pixels lower; BackSpace shares the fourth row with the 0 key and is 100 wide.
    for (int id = 0; id <= kBackSpace; ++id) {
        if (id % 3 == 0) {
            x = s(10);
            if (id != 0) y = int(50 * k + float(y));
        }
        auto *key = new QPushButton(QString::fromLatin1(kLabels[id]), this);
        key->setGeometry(x, y, s(id == kBackSpace ? 100 : 45), s(45));
        m_group->addButton(key, id);
        m_keys[std::size_t(id)] = key;
        x = int(55 * k + float(x));
    }
    const int sideY[3] = {55, int(67 * k + float(int(55 * k))), int(134 * k + float(int(55 * k)))};
    for (int id = kClear; id <= kEnter; ++id) {
        auto *key = new QPushButton(QString::fromLatin1(kLabels[id]), this);
        // The first side key's y is scaled like the others; the later two are already in pixels.
        const int yPixels = id == kClear ? s(sideY[0]) : sideY[id - kClear];
        key->setGeometry(s(175), yPixels, s(85), s(61));
        m_group->addButton(key, id);
        m_keys[std::size_t(id)] = key;
    }

    setFixedSize(s(280), s(260));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::gray);
    setPalette(pal);
    setAutoFillBackground(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setGeometry(0, 0, s(280), s(260));
    setFont(QApplication::font());
    for (QPushButton *key : m_keys)
        fitButtonText(key);
    connect(m_group, &QButtonGroup::idClicked, this, &NumKeyBoard::numInput);
    theKeyboard = this;
}

NumKeyBoard::~NumKeyBoard() = default;

QPushButton *NumKeyBoard::key(int id) const {
    return id >= 0 && id < kKeyCount ? m_keys[std::size_t(id)] : nullptr;
}

void NumKeyBoard::setPasswordEcho(bool masked) {
    m_display->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
}

void NumKeyBoard::keyBoardInputInf(int numMin, int numMax, int byteNum, char keyType) {
    m_numMin = numMin;
    m_numMax = numMax;
    m_byteNum = byteNum;
    m_keyType = int(keyType);
    // In value mode the length of numMax's text bounds the digit count: with numMax 255, at most
    // three digits.
    m_maxText = QString::number(numMax);
}

void NumKeyBoard::setTextButton(QString str) {
    // Index 9 is the key that types 0, so this replaces that key's caption.
    m_keys[9]->setText(str);
    fitButtonText(m_keys[9]);
}

void NumKeyBoard::typeDigit(const QString &text, int digit) {
    QString candidate;
    // A lone zero shown before the first digit is replaced rather than extended; after that
    // m_typed is 1 and later digits append.
    if (text.toInt() == 0 && text.size() == 1 && m_typed == 0) {
        // The initial "0" gives way to the first digit.
        m_typed = 1;
        candidate = QString::number(digit);
    } else {
        candidate = text + QString::number(digit);
    }
    bool accepted;
    // With a byte count set, numMax is a character limit and the value is not range-checked;
    // otherwise the value has to lie within numMin..numMax. With 0..255 and "25" shown, typing 5
    // gives 255, which is accepted; another 5 gives 2552, which is rejected, and 255 stays shown.
    if (m_byteNum != 0) {
        accepted = candidate.size() <= m_numMax;
    } else {
        const int value = candidate.toInt();
        accepted = value >= m_numMin && value <= m_numMax && candidate.size() <= m_maxText.size();
    }
    if (accepted) m_display->setText(candidate);
}

void NumKeyBoard::numInput(int id) {
    touchBeep();
    // When lcdon returns true, the press goes no further than the beep.
    if (StandByTimer *standBy = currentStandByTimer(); standBy && standBy->lcdon()) return;
    const QString text = m_display->text();
    if (id >= 0 && id <= 9) {
        typeDigit(text, id == 9 ? 0 : id + 1);
        return;
    }
    switch (id) {
    case kBackSpace:
        // Erasing the last character shows 0 again and lets the next digit replace it.
        if (text.size() <= 1) {
            m_display->setText(QStringLiteral("0"));
            m_typed = 0;
        } else {
            m_display->setText(text.left(text.size() - 1));
        }
        return;
    case kClear:
        m_typed = 0;
        m_display->setText(QStringLiteral("0"));
        return;
    case kExit:
    case kEnter: {
        // The display is reset before enterPress, so the next request starts from 0; EXIT answers
        // with an empty string.
        m_typed = 0;
        m_display->setText(QStringLiteral("0"));
        const QString answer = id == kEnter ? text : QString();
        if (id == kExit) {
            // The controlling device asked for a change the login refused: tell it what is
            // still shown.
            ScreenControlLink &control = screenControlLink();
            if (securityRefusalFlags.page && control.changeScreen) control.changeScreen(currentPageNumber);
            if (securityRefusalFlags.popup1 && control.changeOverlapWin)
                control.changeOverlapWin(1, popupSlotNumber[0]);
            if (securityRefusalFlags.popup2 && control.changeOverlapWin)
                control.changeOverlapWin(2, popupSlotNumber[1]);
        }
        // Cleared after both ENTER and EXIT, once EXIT has used them.
        securityRefusalFlags = {};
        emit enterPress(answer);
        return;
    }
    default:
        return;
    }
}

void NumKeyBoard::showEvent(QShowEvent *e) {
    // Over the panel screen's top right corner, in desktop coordinates.
    if (QStackedWidget *stack = menuSystemStack()) {
        const QPoint origin = stack->mapToGlobal(QPoint(0, 0));
        // Aligns the keypad's right edge with the panel screen's right edge, at its top; without a
        // system stack the position is left unchanged.
        move(origin.x() + menuScreenSize().width() - width(), origin.y());
    }
    QWidget::showEvent(e);
}
