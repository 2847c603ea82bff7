/*
 * Builds the system menu and its setup pages, and leads from the menu back to the user screen. The
 * constructor installs the resume hooks, creates the 27 pages into the system stack, then eleven
 * buttons and nine captions, whose group clicks go to menuOption. menuOption either opens the
 * System, Power or Communication page by moving the system stack, or calls run. run shows the
 * current user page, restarts its page timer at 50 ms, publishes the page number and runs the
 * page's open macro. returnToUserScreen takes the same way back from a setup page, with a 100 ms
 * timer and no macro.
 */
#include "sysmenu/menuwindow.h"

#include "core/commentstore.h"
#include "core/globals.h"
#include "core/memoryimages.h"
#include "core/pagetables.h"
#include "core/plcaccess.h"
#include "core/projectinfo.h"
#include "core/securitystore.h"
#include "core/stationscreen.h"
#include "screen/macrorunner.h"
#include "screen/hmi_userpage.h"
#include "screen/screencontrol.h"
#include "screen/screenloader.h"
#include "screen/screenstate.h"
#include "core/statereport.h"
#include "screen/menuflags.h"
#include "sysmenu/menulinks.h"
#include "sysmenu/resumepage.h"
#include "sysmenu/setuppage.h"
#include "sysmenu/setuppages.h"
#include "screen/standbytimer.h"

#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

// Filled by createPages and held as QPointer, so each turns null once its page is deleted with the
// menu.
QPointer<QWidget> programListPage;
QPointer<QWidget> ladderMonitorPage;
QPointer<QWidget> memoryTransferPage;

namespace {
constexpr int kRunPageTimerMs = 50;
constexpr int kReturnPageTimerMs = 100;
constexpr int kMenuTimerMs = 1000;
constexpr int kPowerPageIndex = 2;
constexpr int kSystemPageIndex = 1;

// Only the first six characters of the model name are compared, so every model sharing that prefix
// counts as compact.
bool compactModel() {
    return panelModelName.left(6) == QLatin1String("ZR-305");
}

// The user page comes back at top stack index 1.
void showUserPage(QStackedWidget *top, HMI_UserPage *page) {
    // Falls back to index 1, the user page slot, when the page itself is not a child of the top
    // stack.
    if (top->indexOf(page) >= 0)
        top->setCurrentWidget(page);
    else
        top->setCurrentIndex(1);
}

void restartPageTimer(HMI_UserPage *page, int ms) {
    // The loader's page timer is stopped before a new one starts on the page, and the new id is
    // kept in pageTimerId.
    ScreenLoader::stopPageTimer();
    pageTimerId = page->startTimer(ms);
}

void storeProjectLanguage() {
    // Writes the current defaultCommentSet as a word-wide value into the language word of internal
    // memory on connection 0.
    DeviceTag word{};
    word.connection = 0;
    word.kind = kKindWord;
    word.offset = int32_t(imem::kLanguageWord);
    word.flags = uint16_t(kWidthWord << 4);
    word.value = int32_t(defaultCommentSet);
    plcAccess.storeDevice(word);
}
} // namespace

void runPageOpenMacro(uint16_t page) {
    // Bit 0 of the page's open flags enables the macro. Pages past the flag table are ignored, and
    // an enabled page with no stored program runs an empty one.
    if (page >= kScreenMacroEntries || !(pageMacroFlags[page].openFlags & 1)) return;
    const auto it = pageOpenMacros.find(page);
    macroengine::runProgram(it == pageOpenMacros.end() ? QByteArray() : it->second);
}

void returnToUserScreen() {
    // The system stack goes back to the menu first, whatever the checks below decide.
    if (QStackedWidget *stack = menuSystemStack()) stack->setCurrentIndex(0);
    HMI_UserPage *page = currentPage;
    // When the project has pages, a user page above the current security level is not shown, and
    // the menu stays up.
    if (currentProjectInfo().pageCount != 0 && page && page->securityLevel() > securityStore.currentLevel())
        return;
    // With returnPageNumber 0 or no current page there is nothing to go back to.
    if (returnPageNumber == 0 || !page) return;
    QStackedWidget *top = menuTopStack();
    if (!top) return;
    showUserPage(top, page);
    restartPageTimer(page, kReturnPageTimerMs);
    currentPageNumber = returnPageNumber;
    setStationScreenField(stationRow(), StationScreenField::CurrentPage, currentPageNumber);
    // The controlling device is told of the page change only when page control is enabled in its
    // options.
    if (screenControl.controlOptions().pageControl != 0) screenControl.changeScreen(currentPageNumber);
}

MenuWindow::MenuWindow(QWidget *parent) : QWidget(parent) {
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    pageTimerId = 0;
    ResumePage::installHooks();
    createPages();
    createButtons();
    switchTextShow();
    connect(m_group, &QButtonGroup::idClicked, this, &MenuWindow::menuOption);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
}

MenuWindow::~MenuWindow() {
    // The pages live in the system stack; they go with the menu that made them.
    for (QPointer<QWidget> &page : m_pages)
        delete page.data();
}

// Pages go into m_pages at indices 1..27. Index 0 stays empty because the menu is stack index 0,
// so when the stack holds only the menu, each array index equals the stack index that menuOption
// moves to.
void MenuWindow::createPages() {
    QStackedWidget *stack = menuSystemStack();
    const QSize screen = menuScreenSize();
    auto add = [&](int index, QWidget *page) {
        m_pages[std::size_t(index)] = page;
        page->resize(screen);
        if (stack)
            stack->addWidget(page);
        else
            page->hide();
    };
    // Without a stack (tests of the menu alone) the pages hang on the menu.
    QWidget *holder = stack ? nullptr : this;
    add(1, new SystemPage(holder));
    add(2, new PowerPage(holder));
    add(3, new CommPage(holder));
    add(4, new LanguagePage(holder));
    add(5, new PasswordPage(holder));
    add(6, new InterfacePage(holder));
    add(7, new TransferPage(holder));
    add(8, new LadderPage(holder));
    add(9, new InformationPage(holder));
    add(10, new ResumePage(holder));
    add(11, new SystemTimeSetup(holder));
    add(12, new SynTimeSetup(holder));
    add(13, new AutoWakeTimeShow(holder));
    add(14, new AutoWakeTimeSetup(holder));
    add(15, new EthernetPage(holder));
    add(16, new ComSetPage(1, holder));
    add(17, new ComSetPage(2, holder));
    add(18, new ComSetPage2(1, holder));
    add(19, new ComSetPage2(2, holder));
    add(20, new ScreenPatternTestPage(holder));
    add(21, new ComPortTestPage(holder));
    add(22, new ProgramList(holder));
    add(23, new LadderMonitor(holder));
    add(24, new DevStationSetPage(holder));
    add(25, new CommAdvPage(holder));
    add(26, new ComSetPage(3, holder));
    add(27, new ComSetPage2(3, holder));
    loginPrompt = m_pages[kPowerPageIndex].data();
    programListPage = m_pages[22];
    ladderMonitorPage = m_pages[23];
    memoryTransferPage = m_pages[25];
}

QString MenuWindow::iconPath(int id, int screenWidth, const QString &model) {
    QString pattern = QStringLiteral(":/icon/%1.png");
    // The width test comes last, so an 800-pixel screen overrides the model's pattern. The file
    // number is id + 1: id 0 on an 800-wide screen gives :/icon/1h.png.
    if (model.left(9) == QLatin1String("ZV-406-GS")) pattern = QStringLiteral(":/icon/%1g.png");
    if (screenWidth == 800) pattern = QStringLiteral(":/icon/%1h.png");
    return pattern.arg(id + 1);
}

void MenuWindow::createButtons() {
    const QSize screen = menuScreenSize();
    // Scale factors against a 320-pixel base; on an 800 x 480 screen sx is 2.5 and sy 1.5.
    const float sx = float(screen.width()) / 320;
    const float sy = float(screen.height()) / 320;
    m_group = new QButtonGroup(this);
    int x = 0;
    int y = 0;
    for (int id = 0; id < kButtonCount; ++id) {
        // Three buttons per row: at the start of each row x returns to the left margin and y moves
        // down one row step.
        if (id % 3 == 0) {
            x = int(sx * 15);
            if (id != 0) y = int(sy * 100 + float(y));
        }
        auto *button = new QPushButton(this);
        button->setGeometry(x - 20, y + 10, int(sx * 65), int(sy * 65));
        button->setIcon(QIcon(iconPath(id, screen.width(), panelModelName)));
        button->setIconSize(QSize(int(sx * 65), int(sy * 65)));
        button->setFlat(true);
        button->setAutoFillBackground(true);
        button->setStyleSheet(QStringLiteral("color: black;background-color: black;selection-color: "
                                             "black;selection-background-color: black;"));
        m_group->addButton(button, id);
        m_buttons[std::size_t(id)] = button;
        // Only ids 0..8 get captions and advance x, so ids 9 and 10 share the same x until they
        // are moved to the right column below.
        if (id < kCaptionCount) {
            auto *label = new QLabel(this);
            QFont font = label->font();
            font.setPointSize(18);
            label->setFont(font);
            label->setAlignment(Qt::AlignCenter);
            label->setGeometry(int(float(x) - sx * 20), int(float(y) + sy * 70), int(sx * 98), int(sy * 30));
            m_captions[std::size_t(id)] = label;
            x = int(sx * 93 + float(x));
        }
    }
    const QSize small(int(sx * 36), int(sy * 48));
    // The two caption-less buttons are stacked at the right edge with a smaller icon.
    m_buttons[9]->setGeometry(int(sx * 280), 10, small.width(), small.height());
    m_buttons[10]->setGeometry(int(sx * 280), int(sy * 52 + 10), small.width(), small.height());
    m_buttons[9]->setIconSize(small);
    m_buttons[10]->setIconSize(small);
}

QPushButton *MenuWindow::button(int id) const {
    return id >= 0 && id < kButtonCount ? m_buttons[std::size_t(id)] : nullptr;
}

QLabel *MenuWindow::caption(int id) const {
    return id >= 0 && id < kCaptionCount ? m_captions[std::size_t(id)] : nullptr;
}

QWidget *MenuWindow::page(int index) const {
    return index >= 1 && index <= kPageCount ? m_pages[std::size_t(index)].data() : nullptr;
}

void MenuWindow::switchTextShow() {
    const std::array<QString, kCaptionCount> texts = {
        tr("System"),    tr("Power"),         tr("Communication"), tr("Language"), tr("Password"),
        tr("Interface"), tr("Data Transfer"), tr("Special"),       tr("Run")};
    QFont panelFont = QApplication::font();
    // On the compact model the 16-pixel font is set application-wide; on other models only the
    // menu takes the application font.
    if (compactModel()) {
        panelFont.setPixelSize(16);
        QApplication::setFont(panelFont);
    } else {
        setFont(panelFont);
    }
    for (int id = 0; id < kCaptionCount; ++id) {
        QLabel *label = m_captions[std::size_t(id)];
        if (!label) continue;
        if (compactModel()) label->setFont(panelFont);
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, QColor(255, 255, 255, 255));
        label->setPalette(pal);
        label->setText(texts[std::size_t(id)]);
    }
}

void MenuWindow::menuOption(int id) {
    // Ids 0 and 1 open stack indices 1 and 2 (System, Power), unless the model is compact. Id 2
    // opens index 3 (Communication). Every other id except Run gives the not-opened notice.
    switch (id) {
    case 0:
    case 1: {
        if (compactModel()) {
            showNotOpenedNotice("MenuWindow");
            return;
        }
        if (QStackedWidget *stack = menuSystemStack()) stack->setCurrentIndex(id + 1);
        if (id == 0 && menuSettingsChanged == 1) {
            // Contrast, brightness or buzzer changed on a user screen: the System page shows
            // their new state once.
            menuSettingsChanged = 0;
            if (auto *systemPage = qobject_cast<SetupPage *>(page(kSystemPageIndex))) {
                // A temporary connection lets one emitted signal refresh the System page's text
                // without leaving a lasting link.
                const auto link =
                    connect(this, &MenuWindow::textClick, systemPage, &SetupPage::switchTextShow);
                emit textClick();
                disconnect(link);
            }
        }
        break;
    }
    case 2:
        if (QStackedWidget *stack = menuSystemStack()) stack->setCurrentIndex(3);
        break;
    case kRunId:
        if (!run()) return;
        break;
    default:
        showNotOpenedNotice("MenuWindow");
        return;
    }
    // The beep sounds only for an option that went through; a refused Run or a notice returns
    // before it.
    touchBeep();
}

void MenuWindow::autorun() {
    // True only while this one call to menuOption runs.
    m_autorun = true;
    menuOption(kRunId);
    m_autorun = false;
}

bool MenuWindow::run() {
    // Each check returns false before anything changes. requiredSecurityLevel is set before the
    // security check, even when that check then refuses.
    if (returnPageNumber == 0) return false;
    HMI_UserPage *userPage = currentPage;
    QStackedWidget *top = menuTopStack();
    if (!userPage || !top) return false;
    requiredSecurityLevel = userPage->securityLevel();
    // A refusal has already asked the login prompt; Run is pressed again after the login.
    if (!userPage->checkSecurity(userPage->securityLevel())) return false;
    showUserPage(top, userPage);
    restartPageTimer(userPage, kRunPageTimerMs);
    currentPageNumber = returnPageNumber;
    setStationScreenField(stationRow(), StationScreenField::CurrentPage, currentPageNumber);
    storeProjectLanguage();
    runPageOpenMacro(currentPageNumber);
    writeStateReport(StateReport::Screen, currentPageNumber);
    return true;
}

bool MenuWindow::event(QEvent *e) {
    if (e->type() == QEvent::MouseButtonPress)
        if (StandByTimer *standBy = currentStandByTimer()) standBy->lcdon();
    return QWidget::event(e);
}

void MenuWindow::changeEvent(QEvent *e) {
    if (e->type() == QEvent::LanguageChange) {
        switchTextShow();
        // A language change re-translates the captions and returns the system stack to the menu.
        if (QStackedWidget *stack = menuSystemStack()) stack->setCurrentIndex(0);
    }
    QWidget::changeEvent(e);
}

void MenuWindow::showEvent(QShowEvent *e) {
    // A second show without a hide between must not leave a timer behind.
    if (m_timerId) killTimer(m_timerId);
    m_timerId = startTimer(kMenuTimerMs);
    QWidget::showEvent(e);
}

void MenuWindow::hideEvent(QHideEvent *e) {
    if (m_timerId) killTimer(m_timerId);
    // Reset to 0 so that menuTimerId reports no running timer while the menu is hidden.
    m_timerId = 0;
    QWidget::hideEvent(e);
}

void MenuWindow::timerEvent(QTimerEvent *) {
    // The panel's status probe answers "all well" in a simulator; the tick has nothing to do.
}
