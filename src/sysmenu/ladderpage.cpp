/*
 * Builds two menu pages, each with its own QButtonGroup with explicit ids. The transfer page
 * offers Back and two port buttons that only report they are not opened. The ladder page toggles
 * its list-editor button between a folded state and one showing COM1 and COM2 buttons. Those two
 * are connected outside the group, and each folds the page, asks the program list to open its port
 * and switches the stack to the program list.
 */
#include "sysmenu/ladderpage.h"

#include "ladder/monitorthread.h"
#include "ladder/programlist.h"
#include "sysmenu/menulinks.h"
#include "sysmenu/switchbutton.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

namespace {
constexpr int kProgramListIndex = 22;

QLabel *addCaption(QWidget *page, const QRect &rect, bool title) {
    // Titles are cyan, other captions white.
    return pageLabel(page, rect, title ? Qt::cyan : Qt::white);
}

QPushButton *addIconButton(QWidget *page, const QRect &rect, PictureName icon) {
    auto *button = new QPushButton(page);
    button->setGeometry(rect);
    button->setFlat(true);
    button->setIcon(QIcon(iconPath(icon)));
    // The icon is scaled to the button's full size.
    button->setIconSize(rect.size());
    return button;
}

SwitchButton *addBack(QWidget *page) {
    auto *back = new SwitchButton(page);
    back->setGeometry(740, 0, 60, 60);
    back->setPixmaps(iconPath("back_on"), iconPath("back_off"), 60, 60);
    return back;
}
} // namespace

TransferPage::TransferPage(QWidget *parent) : SetupPage(parent) {
    addPicture("datatransfer", QRect(30, 270, 150, 142));
    addPicture("transfer", QRect(300, 120, 260, 80));
    m_title = addCaption(this, QRect(30, 0, 260, 60), true);
    m_status = addCaption(this, QRect(380, 240, 200, 60), false);
    m_group = new QButtonGroup(this);
    // button() and buttonOption rely on these ids: 0 is Back, 1 and 2 the two port buttons.
    m_group->addButton(addBack(this), 0);
    m_group->addButton(addIconButton(this, QRect(260, 340, 140, 70), "com3_1_off"), 1);
    m_group->addButton(addIconButton(this, QRect(460, 340, 140, 70), "com3_2_off"), 2);
    connect(m_group, &QButtonGroup::idClicked, this, &TransferPage::buttonOption);
    switchTextShow();
}

QPushButton *TransferPage::button(int id) const {
    return qobject_cast<QPushButton *>(m_group->button(id));
}

void TransferPage::switchTextShow() {
    m_title->setText(tr("By Pass"));
    m_status->setText(tr("Waiting..."));
}

void TransferPage::buttonOption(int id) {
    if (!acceptTouch()) return;
    if (id == 0) {
        // Resetting the status before leaving means the page shows "Waiting..." when next opened.
        m_status->setText(tr("Waiting..."));
        if (QStackedWidget *stack = menuSystemStack()) stack->setCurrentIndex(0);
        return;
    }
    showNotOpened();
}

LadderPage::LadderPage(QWidget *parent) : SetupPage(parent) {
    addPicture("special_funtion", QRect(40, 280, 140, 148));
    m_title = addCaption(this, QRect(30, 0, 260, 60), true);
    m_listEditorCaption = addCaption(this, QRect(360, 90, 260, 60), false);
    m_serverCaption = addCaption(this, QRect(360, 210, 200, 60), false);
    m_viewerCaption = addCaption(this, QRect(360, 330, 200, 60), false);
    // The viewer caption and its button (id 3) are created hidden.
    m_viewerCaption->hide();

    m_group = new QButtonGroup(this);
    m_group->addButton(addBack(this), 0);
    m_listEditorIcon = iconPath("listeditor_off");
    m_group->addButton(addIconButton(this, QRect(250, 80, 80, 80), "listeditor_off"), 1);
    m_group->addButton(addIconButton(this, QRect(250, 200, 80, 80), "server_off"), 2);
    auto *viewer = new SwitchButton(this);
    viewer->setGeometry(250, 320, 80, 80);
    viewer->setPixmaps(iconPath("viewer_on"), iconPath("viewer_off"), 80, 80);
    viewer->hide();
    m_group->addButton(viewer, 3);
    connect(m_group, &QButtonGroup::idClicked, this, &LadderPage::buttonOption);

    m_com1 = new SwitchButton(this);
    // COM1 takes the same rect as the list-editor caption, which is why that caption is hidden
    // whenever the port buttons are shown.
    m_com1->setGeometry(360, 90, 120, 62);
    m_com1->setPixmaps(iconPath("com1_on"), iconPath("com1_off"), 120, 62);
    m_com1->hide();
    connect(m_com1, &QPushButton::clicked, this, &LadderPage::com1ladder);
    m_com2 = new SwitchButton(this);
    m_com2->setGeometry(500, 90, 120, 62);
    m_com2->setPixmaps(iconPath("com2_on"), iconPath("com2_off"), 120, 62);
    m_com2->hide();
    connect(m_com2, &QPushButton::clicked, this, &LadderPage::com2ladder);

    // One monitor thread for the ladder tools, however often the menu is rebuilt.
    ensureMonitorThread();
    switchTextShow();
}

QPushButton *LadderPage::button(int id) const {
    return qobject_cast<QPushButton *>(m_group->button(id));
}

void LadderPage::switchTextShow() {
    m_title->setText(tr("Special Function"));
    m_listEditorCaption->setText(tr("List Editor"));
    m_serverCaption->setText(tr("Start Server"));
    m_viewerCaption->setText(tr("Start Viwer"));
}

void LadderPage::fold() {
    m_listEditorIcon = iconPath("listeditor_off");
    // button(1) is the list-editor button; its icon and m_listEditor return to the off state.
    button(1)->setIcon(QIcon(m_listEditorIcon));
    m_listEditor = 0;
    m_com1->hide();
    m_com2->hide();
    m_listEditorCaption->show();
}

void LadderPage::buttonOption(int id) {
    if (!acceptTouch()) return;
    switch (id) {
    case 0:
        // Folding before leaving means the page is found folded when it is next shown.
        fold();
        if (QStackedWidget *stack = menuSystemStack()) stack->setCurrentIndex(0);
        break;
    case 1:
        // A second press while open folds again, so id 1 toggles on m_listEditor.
        if (m_listEditor == 1) {
            fold();
            break;
        }
        m_listEditorIcon = iconPath("listeditor_on");
        button(1)->setIcon(QIcon(m_listEditorIcon));
        m_listEditor = 1;
        m_com1->show();
        m_com2->show();
        m_listEditorCaption->hide();
        break;
    // Ids 2 and 3, server and viewer, only report that they are not opened.
    default:
        showNotOpened();
        break;
    }
}

void LadderPage::openLadder(int com) {
    // The port buttons bypass the group and its acceptTouch check, so they beep here themselves.
    touchBeep();
    fold();
    // Without a program list no port is opened, but the stack still switches to index 22.
    if (ProgramList *list = programList()) list->openPort(com);
    if (QStackedWidget *stack = menuSystemStack()) stack->setCurrentIndex(kProgramListIndex);
}

void LadderPage::com1ladder() {
    // COM1 passes port 1 and COM2 port 2.
    openLadder(1);
}

void LadderPage::com2ladder() {
    openLadder(2);
}
