/*
 * Builds a simulator shell on shared global state and takes it down again. The constructor resets
 * the project, screen and table globals, fixes model and desktop size, then creates the main
 * window, publishes it as mainWindow and runs its page setup. writePackage stages a project
 * folder, spoils it as the PackageSpec asks and packs it. open hands a package to the window and
 * waits on the unpacking thread. The destructor waits for that thread before freeing pages and the
 * window.
 */
#include "support/shellfixture.h"

#include "core/coretables.h"
#include "core/globals.h"
#include "core/params.h"
#include "core/parseeditorthread.h"
#include "core/servicebindings.h"
#include "core/sramfile.h"
#include "screen/hmi_messagebox.h"
#include "screen/hmi_userpage.h"
#include "screen/panelscreen.h"
#include "screen/projectload.h"
#include "screen/screenloader.h"
#include "screen/screenstate.h"
#include "shell/mainwindow.h"
#include "shell/projectroad.h"
#include "support/packagewriter.h"
#include "support/partrecords.h"
#include "support/projectreset.h"
#include "support/projectwriter.h"
#include "support/screenwriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace partrecords;

ShellFixture::ShellFixture() {
    // The resets run before the window exists, so it starts from fixed state and not from what an
    // earlier test left behind.
    resetProjectState(4242);
    bindCoreServices();
    resetScreenState();
    resetProjectLoadHooks();
    resetProjectRoad();
    resetCoreTables();
    resetUnpackResults();
    screenLoader.reset();
    QFile::link(qEnvironmentVariable("PANELSIM_RUN_DIR") + "/library", cwd.file("library"));
    QDir().mkpath("sys_language");
    SystemParameters[ZV_TYPE].set("8");
    systemValues.autoRunSeconds = 0;
    desktopWidth = 1920;
    desktopHeight = 1080;
    panelModelName = QStringLiteral("ZR-307-CT-00");
    // A zero settle delay keeps each open short; the destructor puts kUnpackSettleMs back for
    // whatever runs afterwards.
    unpackingThread().setSettleDelayMs(0);
    m_window = std::make_unique<MainWindow>();
    // Published before show and page setup, so code that reaches the window through the global
    // finds this one.
    mainWindow = m_window.get();
    m_window->show();
    QMetaObject::invokeMethod(m_window.get(), "pageSetupManage");
}

ShellFixture::~ShellFixture() {
    // A running unpack is waited for first, so it never meets a half-destroyed window or reset
    // globals.
    unpackingThread().wait();
    QCoreApplication::processEvents();
    flushDeletes();
    // A cached page with a parent is deleted along with that parent; one without a parent belongs
    // to no widget and is deleted here.
    for (HMI_UserPage *page : screenLoader.pageCache)
        if (page && !page->parent()) delete page;
    screenLoader.reset();
    m_window.reset();
    // A second flush takes the deferred deletes posted while the window itself was being
    // destroyed.
    flushDeletes();
    resetProjectRoad();
    resetCoreTables();
    resetScreenState();
    sram::close();
    unpackingThread().setSettleDelayMs(kUnpackSettleMs);
}

void ShellFixture::flushDeletes() {
    // DeferredDelete events normally wait for an event loop; sending them here deletes deleteLater
    // objects at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QString ShellFixture::writePackage(const QString &name, const PackageSpec &spec) const {
    const QString stage = cwd.file("stage-" + name);
    // The stage is emptied first, so files from an earlier package of the same name do not end up
    // in this one.
    QDir(stage).removeRecursively();
    QDir().mkpath(stage);
    ProjectWriter project(stage + "/");
    project.model(spec.model).startPage(spec.startPage);
    project.page({1, 1}).page({2, 2}).window({1, 1});
    project.write();
    screenfile::ScreenFileWriter first;
    first.size(800, 480).colour(255, 255, 255).securityLevel(spec.firstPageLevel);
    first.add(closedShape(10, QRect(20, 20, 200, 100), colour(255, 0, 0)));
    first.add(textRecord(QRect(20, 150, 300, 40), spec.title));
    first.add(clockRecord(QRect(400, 20, 300, 40), "hh:mm:ss"));
    project.writeRaw("image1.pag", first.bytes());
    screenfile::ScreenFileWriter second;
    second.size(800, 480).add(closedShape(12, QRect(50, 50, 100, 100), colour(0, 0, 255)));
    project.writeRaw("image2.pag", second.bytes());
    project.writeRaw("image1.win", screenfile::ScreenFileWriter().size(200, 100).bytes());
    for (const char *pad : {"ascii.pad", "number.pad", "number2.pad", "number8.pad", "number16.pad"})
        project.writeRaw(pad, screenfile::ScreenFileWriter().size(200, 100).bytes());
    for (auto file = spec.extra.cbegin(); file != spec.extra.cend(); ++file)
        project.writeRaw(file.key(), file.value());
    // Spoiling comes after everything is written: listed files are removed, Pages.sys is cut, and
    // an empty infoName drops the project information.
    for (const QString &file : spec.omit)
        QFile::remove(stage + "/" + file);
    if (spec.pagesSysBytes >= 0) QFile::resize(stage + "/Pages.sys", spec.pagesSysBytes);
    if (spec.infoName.isEmpty()) QFile::remove(stage + "/di200.ifo");
    PackageWriter package;
    package.version(spec.version).folder(stage, {{"di200.ifo", spec.infoName}});
    if (spec.badSignature) package.signature("11039307");
    const QString path = cwd.file(name);
    package.writeTo(path);
    return path;
}

// The spy exists before openPackage, so a finish that happens inside that call is still caught.
bool ShellFixture::open(const QString &package) {
    QSignalSpy finished(&unpackingThread(), &QThread::finished);
    m_window->openPackage(package);
    // Neither running nor finished means openPackage turned the package down before starting the
    // thread.
    if (!unpackingThread().isRunning() && finished.isEmpty()) return false; // refused before unpacking
    if (finished.isEmpty() && !finished.wait(20000)) return false;
    // The shell hears of the end through a queued call.
    QCoreApplication::processEvents();
    // A second round runs whatever the first round's handlers queued in turn.
    QCoreApplication::processEvents();
    return true;
}

QString ShellFixture::panelText() const {
    // Empty while no panel message box exists.
    return panelMessageBox ? panelMessageBox->text() : QString();
}
