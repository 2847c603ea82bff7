/*
 * Builds and runs the pop-up keypad window. Construction marks the keypad as open and editing in
 * shared globals. setup then picks a keypad screen (the built-in pad, or project pad files matched
 * through keypadTable) and places the window by the current page's placement mode and code.
 * present puts the window into the main area's sub-window area, or shows it alone when there is no
 * main area. A close only hides the window or takes it out of its sub-window. Each show fills the
 * range and value displays from the input held by the window's named layer.
 */
#include "parts/operating/hmi_keypad.h"

#include "core/pagetables.h"
#include "core/projectinfo.h"
#include "core/screengeometry.h"
#include "core/statereport.h"
#include "parts/operating/keypadglobals.h"
#include "parts/operating/presscontext.h"
#include "screen/hmi_userpage.h"
#include "screen/keypadedit.h"
#include "screen/mainarea.h"
#include "screen/screencontrol.h"
#include "screen/screenloader.h"
#include "screen/screenstate.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPalette>
#include <algorithm>

// The window starts titled and on top; setup may later switch it to frameless.
HMI_Keypad::HMI_Keypad(QWidget *parent, const QString &layerName) : QWidget(parent), m_layerName(layerName) {
    setWindowFlags(Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    setObjectName(QStringLiteral("keypad"));
    keypadOpenFlag = 1;
    keypadEditing = 1;
    keypad::bindWindowLink();
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::gray);
    setPalette(p);
    setAutoFillBackground(true);
}

// keypadWindow is cleared only when it points at this window. keypadOpenFlag drops to 0 only when
// no keypad window is left, so a replacement that already took keypadWindow keeps the flag as it
// is.
HMI_Keypad::~HMI_Keypad() {
    if (keypadWindow == this || keypadWindow.isNull()) {
        if (keypadWindow == this) keypadWindow = nullptr;
        keypadOpenFlag = keypadWindow.isNull() ? 0 : keypadOpenFlag;
    }
}

// A name with no layer does nothing.
void HMI_Keypad::detachLayerInput(const QString &name) {
    if (KeypadEditState *layer = keypad::layerState(name)) layer->detachInput();
}

bool HMI_Keypad::loadPad(const char *kind) {
    return screenLoader.loadKeypad(this, kind);
}

// Loads every pad file whose keypadTable entry equals number, from index 1 up, capped by both the
// project's keypad count and the table size minus one. For example, a count of 5 with a table size
// of 4 gives indexes 1 to 3. It returns false at the first failed load and true when nothing
// matched.
bool HMI_Keypad::loadUserPads(uint16_t number) {
    const int count = std::min<int>(currentProjectInfo().keypadCount, int(keypadTable.size()) - 1);
    for (int i = 1; i <= count; ++i) {
        if (keypadTable[std::size_t(i)] != number) continue;
        const QString path = ScreenLoader::projectFilePath(QStringLiteral("/image%1.pad").arg(i));
        if (!loadPad(path.toUtf8().constData())) return false;
    }
    return true;
}

void HMI_Keypad::setup(uint16_t keypadNumber, uint16_t titleBar) {
    // Changing window flags hides a shown Qt widget, so a window that was visible is shown again.
    const bool visible = isVisible();
    if (titleBar != 0)
        setWindowFlags(Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    else
        setWindowFlags(Qt::FramelessWindowHint);
    if (visible) show();
    // The pad kind follows the window's object name; any name without "number_keypad" gets the
    // ascii pad.
    const char *builtIn = objectName().contains(QLatin1String("number_keypad")) ? "number.pad" : "ascii.pad";
    if (keypadNumber == 0) {
        if (screenControl.controlOptions().keypadControl != 0) {
            // The device supplies the keypad number, which is reported before anything loads; 0
            // falls back to the built-in pad.
            const uint16_t number = screenControl.readKeypadNumber();
            writeStateReport(StateReport::Keypad, number);
            if (number == 0) {
                setWindowTitle(QStringLiteral("default"));
                if (!loadPad(builtIn)) return;
            }
            setWindowTitle(QString::number(number));
            if (number != 0) {
                const int count =
                    std::min<int>(currentProjectInfo().keypadCount, int(keypadTable.size()) - 1);
                // Unlike loadUserPads, only the first matching pad file is loaded here. If none
                // matches, the window is still placed with no project pad.
                for (int i = 1; i <= count; ++i) {
                    if (keypadTable[std::size_t(i)] != number) continue;
                    const QString path = ScreenLoader::projectFilePath(QStringLiteral("/image%1.pad").arg(i));
                    if (!loadPad(path.toUtf8().constData())) return;
                    break;
                }
            }
        } else {
            setWindowTitle(QStringLiteral("default"));
            if (!loadPad(builtIn)) return;
        }
    } else {
        // An explicit keypad number loads all its matching pads and is reported only when every
        // load succeeded.
        if (!loadUserPads(keypadNumber)) return;
        writeStateReport(StateReport::Keypad, keypadNumber);
    }
    // Reached only when no load failed; a failed load returns early and leaves the window where it
    // was.
    place();
}

// Modes 0 and 2 use the page's x and y. Mode 1 picks one of nine anchors by code, and code 0 again
// uses x and y. Any other mode or code returns false and leaves out untouched. For example, on an
// 800 x 480 panel with a 200 x 240 window: centre is 300, right is 592, middle is 106 and bottom
// is 208.
bool HMI_Keypad::placement(uint8_t mode, uint8_t code, int16_t x, int16_t y, int W, int H, int w, int h,
                           QPoint &out) {
    if (mode == 0 || mode == 2) {
        out = QPoint(x, y);
        return true;
    }
    if (mode != 1) return false;
    const int left = 0, centre = W / 2 - w / 2, right = W - w - 8;
    const int top = 0, middle = H / 2 - h / 2 - 14, bottom = H - h - 32;
    switch (code) {
    case 0:
        out = QPoint(x, y);
        return true;
    case 1:
        out = QPoint(centre, top);
        return true;
    case 2:
        out = QPoint(right, top);
        return true;
    case 3:
        out = QPoint(left, middle);
        return true;
    case 4:
        out = QPoint(centre, middle);
        return true;
    case 5:
        out = QPoint(right, middle);
        return true;
    case 6:
        out = QPoint(left, bottom);
        return true;
    case 7:
        out = QPoint(centre, bottom);
        return true;
    case 8:
        out = QPoint(right, bottom);
        return true;
    default:
        return false;
    }
}

// Uses the window's size at call time, so it must run after the pad is loaded. A failed placement
// keeps the previous m_place.
void HMI_Keypad::place() {
    // The page's placement rules even when the input lies in a pop-up window.
    if (!currentPage) return;
    QPoint at;
    if (!placement(currentPage->keypadPlaceMode(), currentPage->keypadPlaceCode(),
                   int16_t(currentPage->keypadPlaceX()), int16_t(currentPage->keypadPlaceY()), screenWidth,
                   screenHeight, width(), height(), at))
        return;
    m_place = at;
    move(at);
}

void HMI_Keypad::present(HMI_Keypad *keypad, bool titled) {
    if (!keypad) return;
    // A placed position of (0,0) counts as null, so such a window falls back to its current pos().
    const QPoint at = keypad->m_place.isNull() ? keypad->pos() : keypad->m_place;
    QMdiArea *area = mainarea::current();
    if (!area) {
        keypad->show();
        return;
    }
    const Qt::WindowFlags flags =
        titled ? (Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint)
               : Qt::WindowFlags(Qt::FramelessWindowHint);
    QMdiSubWindow *sub = area->addSubWindow(keypad, flags);
    // The sub-window is at least as large as the keypad.
    sub->setFixedSize(sub->sizeHint().expandedTo(keypad->size()));
    sub->move(at);
    sub->show();
}

// A touch on the keypad's background only wakes the backlight.
void HMI_Keypad::mousePressEvent(QMouseEvent *) {
    presshooks::wakeBacklight();
}

void HMI_Keypad::closeEvent(QCloseEvent *event) {
    // The ignored close keeps the keypad widget alive. removeSubWindow takes the keypad out of its
    // frame before that frame is closed. A keypad found in no sub-window is left as it is.
    event->ignore();
    QMdiArea *area = mainarea::current();
    if (!area) {
        hide();
        return;
    }
    const QList<QMdiSubWindow *> subs = area->subWindowList();
    for (QMdiSubWindow *sub : subs) {
        if (sub->widget() != this) continue;
        area->removeSubWindow(this);
        sub->close();
        return;
    }
}

void HMI_Keypad::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Each show resets input completion before the displays are filled.
    keypad::setInputComplete(false);
    KeypadEditState *layer = keypad::layerState(m_layerName);
    if (!layer || !layer->input()) return;
    auto *input = dynamic_cast<KeypadInput *>(layer->input());
    if (!input) return;
    const QString text = input->inputText();
    const QObjectList kids = children();
    for (QObject *child : kids) {
        auto *display = dynamic_cast<KeypadDisplay *>(child);
        if (!display) continue;
        const QString name = child->objectName();
        // The range display is filled only on keypads whose name lacks "ascii_keypad".
        if (name.contains(QLatin1String("rangedisplay")) &&
            !objectName().contains(QLatin1String("ascii_keypad")))
            display->showRange(input->inputBlock(), layer->inputInfo().data());
        if (name.contains(QLatin1String("valuedisplay"))) display->setLabelText(text);
    }
}
