/*
 * Builds the system menu and its keypad. The menu links are set to lambdas that read the current
 * globals on every call, so the menu always sees the current stacks and screen size. The
 * project-road auto-run hook calls the menu's autorun only while the menu still exists.
 */
#include "shell/systemmenu.h"

#include "core/screengeometry.h"
#include "screen/panelscreen.h"
#include "shell/projectroad.h"
#include "sysmenu/menulinks.h"
#include "sysmenu/menuwindow.h"
#include "sysmenu/numkeyboard.h"

#include <QPointer>
#include <QStackedWidget>

QWidget *createSystemMenu(QWidget *base) {
    MenuLinks &links = menuLinks();
    links.systemStack = [] { return SystemStack; };
    links.topStack = [] { return TopStack; };
    links.screenSize = [] { return QSize(screenWidthInt, screenHeightInt); };
    auto *menu = new MenuWindow(base);
    menu->setObjectName(QStringLiteral("MenuWindow"));
    // The QPointer turns the hook into a no-op once the menu has been deleted.
    projectRoadHooks().menuAutorun = [guard = QPointer<MenuWindow>(menu)] {
        if (guard) guard->autorun();
    };
    return menu;
}

QWidget *createNumKeyBoard() {
    return new NumKeyBoard(screenWidthInt);
}
