#pragma once
// The panel's own system menu: the root of the system stack, which creates the setup pages,
// offers eight picture buttons with captions and two small buttons, and whose Run (or the
// auto-run after a project load) returns to the user screen.
#include <QPointer>
#include <QWidget>
#include <array>
#include <cstdint>

class QButtonGroup;
class QLabel;
class QPushButton;

class MenuWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kButtonCount = 11;
    static constexpr int kCaptionCount = 9;
    static constexpr int kRunId = 8;
    static constexpr int kPageCount = 27;

    explicit MenuWindow(QWidget *parent = nullptr);
    ~MenuWindow() override;

    QPushButton *button(int id) const;
    QLabel *caption(int id) const;
    // The setup page at system stack index `index` (1..27).
    QWidget *page(int index) const;
    // The resource picture of a menu button for the screen width and panel model.
    static QString iconPath(int id, int screenWidth, const QString &model);
    int menuTimerId() const { return m_timerId; }

public slots:
    void menuOption(int id);
    void autorun();
    void switchTextShow();

signals:
    void textClick();

protected:
    bool event(QEvent *e) override;
    void changeEvent(QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    void timerEvent(QTimerEvent *e) override;

private:
    void createPages();
    void createButtons();
    // Run: false when it stopped at one of its checks.
    bool run();

    std::array<QPushButton *, kButtonCount> m_buttons{};
    std::array<QLabel *, kCaptionCount> m_captions{};
    std::array<QPointer<QWidget>, kPageCount + 1> m_pages{};
    QButtonGroup *m_group = nullptr;
    int m_timerId = 0;
    bool m_autorun = false;
};

// The pages that code outside the menu reaches directly (null while no menu exists): the
// ladder tools and the memory transfer page. The Power page is the runtime's login prompt.
extern QPointer<QWidget> programListPage;
extern QPointer<QWidget> ladderMonitorPage;
extern QPointer<QWidget> memoryTransferPage;

// The way back from a setup page opened by a user-screen button: the system stack to the menu
// and, when the user page may be shown, the user page with its 100 ms timer.
void returnToUserScreen();

// Runs the open macro of a user page, as Run does when the page's macro flags ask for it.
void runPageOpenMacro(uint16_t page);
