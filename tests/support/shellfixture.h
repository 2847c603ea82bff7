#pragma once
// A simulator shell for the project-road tests: a private run folder with the unpacker library,
// the default model ZR-307-CT-00 chosen, the main window with its panel screen, and a writer of
// demo-like packages that can be spoiled one way at a time.
#include "support/testenv.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

class MainWindow;

struct PackageSpec {
    QByteArray model = "ZR-307-CT-00";
    QByteArray version = "OS 2.6";
    QString infoName = "di200.ifo1"; // empty: no project information in the package
    QStringList omit;                // project files left out
    QMap<QString, QByteArray> extra; // further project files, by name
    int pagesSysBytes = -1;          // "Pages.sys" cut to this many bytes (-1: whole)
    uint16_t startPage = 1;
    uint8_t firstPageLevel = 0;
    QString title = "Line 1 ready";
    bool badSignature = false;
};

class ShellFixture {
public:
    ShellFixture();
    ~ShellFixture();
    ShellFixture(const ShellFixture &) = delete;
    ShellFixture &operator=(const ShellFixture &) = delete;

    // Writes a package: page 1 holds a rectangle, a text and a clock; page 2 a rectangle.
    QString writePackage(const QString &name, const PackageSpec &spec = {}) const;
    // Opens the package and waits until the shell has answered (loaded or refused).
    bool open(const QString &package);
    QString panelText() const;
    // Deletes what was left to be deleted later.
    static void flushDeletes();

    TempCwd cwd;
    Recorder recorder;
    MainWindow *window() const { return m_window.get(); }

private:
    std::unique_ptr<MainWindow> m_window;
};
