/*
 * Builds a running panel for screen tests and tears it down again. The constructor resets shared
 * project and screen state, optionally writes and reads start-up parameters in the temporary
 * working folder, routes macro programs into `macros`, and lets the part factory build `TestPart`
 * from `kTestPartType` records. It then sizes the screen buffer, sets the desktop and panel model,
 * and shows the main window. Tests write pages and windows, then call `load`. The destructor frees
 * popups, orphaned cached pages, the loader and the window, then clears the hooks it installed.
 */
#include "support/screenfixture.h"

#include "core/globals.h"
#include "core/pagetables.h"
#include "core/params.h"
#include "core/projectinfo.h"
#include "core/statereport.h"
#include "core/stationscreen.h"
#include "screen/hmi_overlaywindow.h"
#include "screen/hmi_userpage.h"
#include "screen/macrorunner.h"
#include "screen/partevents.h"
#include "screen/partfactory.h"
#include "screen/screenloader.h"
#include "screen/screenstate.h"
#include "shell/mainwindow.h"
#include "support/paramfile.h"
#include "support/projectreset.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>

bool TestPart::event(QEvent *e) {
    // Only part events are counted; any event type from the first list command to the last
    // logging-list command is recorded by number.
    if (e->type() == partevents::PartRefreshEvent)
        ++refreshes;
    else if (e->type() == partevents::PartTickEvent)
        ++ticks;
    else if (e->type() >= partevents::kListCommandFirst && e->type() <= partevents::kLoggingListCommandLast)
        commands << int(e->type());
    // Passed on to `QLabel` so the label's normal handling still runs.
    return QLabel::event(e);
}

void TestPart::mousePressEvent(QMouseEvent *) {
    if (onPress) onPress();
}

ScreenFixture::ScreenFixture(const QMap<QString, QByteArray> &parameters) : project(QString()) {
    resetProjectState();
    resetScreenState();
    if (!parameters.isEmpty()) {
        // The "8" here matches the name of the parameter file written next, `system8.ini`.
        m_cwd.write(QStringLiteral("system.ini"), "8");
        m_cwd.write(QStringLiteral("systemInf/system8.ini"), paramfile::byKey(parameters));
        readSystemIni();
        readSystemParameter();
    }
    resetStateReports();
    project = ProjectWriter(projectFolder);
    QDir().mkpath(projectFolder);
    macroengine::setProgramRunner(
        [this](const QByteArray &program) { macros << QString::fromLatin1(program); });
    PartFactory::setTestCreator([](const PartRecord &record, const FactoryLayer &layer) -> QWidget * {
        if (record.type != kTestPartType) return nullptr;
        auto *part = new TestPart(layer.parent);
        // The name starts at payload offset 4, after the two i16 coordinates that place the 10 x
        // 10 part.
        part->setObjectName(QString::fromLatin1(record.payload.data + 4));
        part->setGeometry(record.i16(0), record.i16(2), 10, 10);
        return part;
    });
    screenLoader.reset();
    // 1 << 16 is a 65536-byte screen buffer.
    screenLoader.allocateScreenBuffer(1 << 16);
    desktopWidth = 1920;
    desktopHeight = 1080;
    panelModelName = QStringLiteral("ZV-408-CT-00"); // 800 x 600
    m_window = std::make_unique<MainWindow>();
    mainWindow = m_window.get();
    m_window->show();
    // Called by name, so `pageSetupManage` must be invokable through the meta-object system.
    QMetaObject::invokeMethod(m_window.get(), "pageSetupManage");
}

ScreenFixture::~ScreenFixture() {
    for (auto &slot : popupSlotWindow)
        delete slot.data();
    // Flushes deferred deletes before the page cache is walked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Pages the panel never took are the cache's alone.
    for (HMI_UserPage *page : screenLoader.pageCache)
        if (!page->parent()) delete page;
    screenLoader.reset();
    m_window.reset();
    // A second flush catches objects queued for deletion while the window was destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    PartFactory::setTestCreator({});
    macroengine::reset();
    resetScreenState();
    resetStateReports();
}

QByteArray ScreenFixture::testPart(int16_t x, int16_t y, const QByteArray &name) {
    screenfile::PartRecordWriter record(kTestPartType, screenfile::payloadSize(kTestPartType));
    record.payload().i16(0, x).i16(2, y).text(4, name, 32);
    return record.bytes();
}

bool ScreenFixture::writePage(uint16_t fileNumber, const screenfile::ScreenFileWriter &file) const {
    // `projectFolder` is joined without a separator, so `fileNumber` 3 gives "image3.pag" directly
    // inside it.
    return file.writeTo(projectFolder + QStringLiteral("image%1.pag").arg(fileNumber));
}

bool ScreenFixture::writeWindow(uint16_t fileNumber, const screenfile::ScreenFileWriter &file) const {
    return file.writeTo(projectFolder + QStringLiteral("image%1.win").arg(fileNumber));
}

bool ScreenFixture::load() {
    if (!project.write()) return false;
    // Any result other than 1 from `loadProjectInfo` makes `load` fail before the page tables are
    // read.
    if (loadProjectInfo(projectFolder + QStringLiteral("di200.ifo")) != 1) return false;
    if (!readPagesSys(projectFolder + QStringLiteral("Pages.sys")).ok) return false;
    activateStationRow(0);
    return true;
}
