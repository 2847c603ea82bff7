// Opening a project package until its first page shows: a 100-page package whose first page
// holds 200 parts, through the real unpacker library, the unpacking thread, the checks and the
// load, against the plain reading of every file the open touches (the package and the
// unpacked project files) - the part of the time that is disk and cache, not our code.
// The package road keeps two waits of its own: the unpacker rests 1 ms after each entry (timed
// here apart, as the same number of 1 ms sleeps), and the unpacking thread rests 2 s before it
// ends (set to 0 here, as in the tests; it adds its 2 s to every open in the program).
#include "core/globals.h"
#include "core/parseeditorthread.h"
#include "screen/hmi_userpage.h"
#include "screen/screenstate.h"
#include "shell/mainwindow.h"
#include "support/packagewriter.h"
#include "support/partrecords.h"
#include "support/projectwriter.h"
#include "support/screenwriter.h"
#include "support/shellfixture.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <benchmark/benchmark.h>
#include <chrono>
#include <thread>

using namespace partrecords;

namespace {
constexpr int kPages = 100;
constexpr int kFirstPageParts = 200;

int packageEntries = 0;

QString writeBigPackage(const ShellFixture &shell) {
    const QString stage = shell.cwd.file("stage");
    QDir().mkpath(stage);
    ProjectWriter project(stage + "/");
    project.model("ZR-307-CT-00").startPage(1);
    for (uint16_t p = 1; p <= kPages; ++p)
        project.page({p, p});
    project.write();
    screenfile::ScreenFileWriter first;
    first.size(800, 480).colour(255, 255, 255);
    for (int i = 0; i < kFirstPageParts; ++i) {
        const QRect cell((i % 20) * 40, (i / 20) * 48, 38, 44);
        if (i % 10 == 0)
            first.add(textRecord(cell, QString::number(i), 12));
        else if (i % 10 == 5)
            first.add(clockRecord(cell, "ss"));
        else
            first.add(closedShape(i % 2 ? 10 : 12, cell, colour(i % 255, 100, 200)));
    }
    project.writeRaw("image1.pag", first.bytes());
    for (int p = 2; p <= kPages; ++p) {
        screenfile::ScreenFileWriter page;
        page.size(800, 480).add(closedShape(10, QRect(10, 10, 100, 50), colour(0, 0, 255)));
        project.writeRaw(QString("image%1.pag").arg(p), page.bytes());
    }
    for (const char *pad : {"ascii.pad", "number.pad", "number2.pad", "number8.pad", "number16.pad"})
        project.writeRaw(pad, screenfile::ScreenFileWriter().size(200, 100).bytes());
    packageEntries = 0;
    for (QDirIterator files(stage, QDir::Files, QDirIterator::Subdirectories); files.hasNext(); files.next())
        ++packageEntries;
    const QString path = shell.cwd.file("big.emu0");
    PackageWriter().version("OS 2.6").folder(stage, {{"di200.ifo", "di200.ifo1"}}).writeTo(path);
    return path;
}

void openAndWait(ShellFixture &shell, const QString &package) {
    QSignalSpy finished(&unpackingThread(), &QThread::finished);
    shell.window()->openPackage(package);
    finished.wait(30000);
    while (!shell.window()->projectLoaded() || !currentPage)
        QCoreApplication::processEvents();
}

qint64 readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().size() : 0;
}

void BM_OpenToFirstPage(benchmark::State &state) {
    ShellFixture shell;
    const QString package = writeBigPackage(shell);
    for (auto _ : state)
        openAndWait(shell, package);
    state.counters["pages"] = kPages;
    state.counters["entries"] = packageEntries;
    state.counters["parts on page 1"] = double(currentPage ? currentPage->children().size() : 0);
}
BENCHMARK(BM_OpenToFirstPage)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every file the open reads, read once each: the package, then the unpacked project.
void BM_FileReadsOfTheOpen(benchmark::State &state) {
    ShellFixture shell;
    const QString package = writeBigPackage(shell);
    openAndWait(shell, package);
    QStringList files{package};
    QDirIterator it(projectFolder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    qint64 bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const QString &file : files)
            bytes += readAll(file);
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["files"] = double(files.size());
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_FileReadsOfTheOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

// The unpacker's rests: one 1 ms sleep per package entry, as the library sleeps them. The
// package is written here too, so the count never depends on which benchmark ran first.
void BM_EntryPauses(benchmark::State &state) {
    ShellFixture shell;
    writeBigPackage(shell);
    for (auto _ : state)
        for (int i = 0; i < packageEntries; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    state.counters["entries"] = packageEntries;
}
BENCHMARK(BM_EntryPauses)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
