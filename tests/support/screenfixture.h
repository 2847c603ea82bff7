#pragma once
// A running panel for screen tests: the main window with its panel screen (800 x 600), a small
// project written into the instance folder, a test part type the factory can build, and a
// record of every screen macro run.
#include "support/projectwriter.h"
#include "support/screenwriter.h"
#include "support/testenv.h"

#include <QLabel>
#include <QMap>
#include <QStringList>
#include <functional>
#include <memory>

class MainWindow;

// What the test part type makes: a label that counts the periodic events it receives and runs
// a test's action when pressed.
class TestPart : public QLabel {
    Q_OBJECT
public:
    explicit TestPart(QWidget *parent) : QLabel(parent) {}
    int refreshes = 0;
    int ticks = 0;
    QList<int> commands;
    std::function<void()> onPress;

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
};

class ScreenFixture {
public:
    // Record type the test part is made from: its payload holds u16 x, u16 y, then the name.
    static constexpr uint16_t kTestPartType = 10;

    // With parameters (values by key), "system.ini" and the parameter file are written and read
    // as the program's start-up reads them, before the panel screen is built.
    explicit ScreenFixture(const QMap<QString, QByteArray> &parameters = {});
    ~ScreenFixture();
    ScreenFixture(const ScreenFixture &) = delete;
    ScreenFixture &operator=(const ScreenFixture &) = delete;

    static QByteArray testPart(int16_t x, int16_t y, const QByteArray &name);

    ProjectWriter project;
    // "image<n>.pag" / "image<n>.win" in the instance folder.
    bool writePage(uint16_t fileNumber, const screenfile::ScreenFileWriter &file) const;
    bool writeWindow(uint16_t fileNumber, const screenfile::ScreenFileWriter &file) const;
    // Writes the project files and loads the project information and the page tables.
    bool load();

    // Every program run through the macro engine, as its text.
    QStringList macros;
    MainWindow *window() const { return m_window.get(); }

private:
    TempCwd m_cwd;
    std::unique_ptr<MainWindow> m_window;
};
