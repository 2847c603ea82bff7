/*
 * Resolves both stacks and the screen size through one shared MenuLinks, calling each binding
 * afresh on every lookup; a bound size that is invalid or empty also gives 320 x 240.
 */
#include "sysmenu/menulinks.h"

MenuLinks &menuLinks() {
    static MenuLinks links;
    return links;
}

QStackedWidget *menuSystemStack() {
    return menuLinks().systemStack ? menuLinks().systemStack() : nullptr;
}

QStackedWidget *menuTopStack() {
    return menuLinks().topStack ? menuLinks().topStack() : nullptr;
}

QSize menuScreenSize() {
    const QSize size = menuLinks().screenSize ? menuLinks().screenSize() : QSize();
    return size.isValid() && !size.isEmpty() ? size : QSize(320, 240);
}
