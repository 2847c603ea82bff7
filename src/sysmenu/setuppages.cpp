/*
 * Adds the shared Back button to a setup page: a 60-pixel picture button in the top right corner
 * whose accepted touch brings the system stack's page 0 to the front.
 */
#include "sysmenu/setuppages.h"

#include "screen/menuflags.h"
#include "sysmenu/menulinks.h"
#include "sysmenu/switchbutton.h"

#include <QStackedWidget>

void addMenuBackButton(SetupPage *page) {
    auto *back = new SwitchButton(page);
    back->setObjectName(QStringLiteral("back"));
    back->setGeometry(740, 0, 60, 60);
    back->setPixmaps(QStringLiteral("./icon/back_on.png"), QStringLiteral("./icon/back_off.png"), 60, 60);
    QObject::connect(back, &QPushButton::clicked, page, [] {
        if (!SetupPage::acceptTouch()) return;
        if (QStackedWidget *stack = menuSystemStack()) stack->setCurrentIndex(0);
    });
}
