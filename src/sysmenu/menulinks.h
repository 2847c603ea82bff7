#pragma once
// What the system menu needs of the panel screen that the shell builds: the two stacks and the
// screen size. The shell binds these when it builds the panel screen; unbound, the menu sees
// no stacks and a 320 x 240 screen.
#include <QSize>
#include <functional>

class QStackedWidget;

struct MenuLinks {
    // The stack of the menu and its setup pages (index 0 the menu).
    std::function<QStackedWidget *()> systemStack;
    // Index 0 the system stack, index 1 the user page.
    std::function<QStackedWidget *()> topStack;
    // The panel screen in pixels.
    std::function<QSize()> screenSize;
};
MenuLinks &menuLinks();

QStackedWidget *menuSystemStack();
QStackedWidget *menuTopStack();
QSize menuScreenSize();
