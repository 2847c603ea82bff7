#pragma once
// The system menu and its pages on their own system stack, as the panel screen builds them: the
// menu's links name the stack and the screen size while it lives.
#include "sysmenu/menulinks.h"
#include "sysmenu/menuwindow.h"

#include <QSize>
#include <QStackedWidget>

struct MenuOnStack {
    explicit MenuOnStack(QSize screen) {
        stack.resize(screen);
        menuLinks().systemStack = [this] { return &stack; };
        menuLinks().topStack = [] { return nullptr; };
        menuLinks().screenSize = [screen] { return screen; };
        menu = new MenuWindow(&stack);
        stack.insertWidget(0, menu);
        stack.setCurrentIndex(0);
    }
    ~MenuOnStack() { menuLinks() = {}; }
    MenuOnStack(const MenuOnStack &) = delete;
    MenuOnStack &operator=(const MenuOnStack &) = delete;
    QStackedWidget stack;
    MenuWindow *menu = nullptr;
};
