// Writes a small demo project package (".emu0") for the simulator's default panel model
// (ZR-307-CT-00, 800 x 480): three pages and two pop-up windows made of the parts that draw
// without a PLC (shapes, lines, texts, a clock), and the default keypads a project needs.
//
// Usage: demoproject <output.emu0>
#include "support/packagewriter.h"
#include "support/partrecords.h"
#include "support/projectwriter.h"
#include "support/screenwriter.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>

using namespace partrecords;
using screenfile::ScreenFileWriter;

namespace {
constexpr int kWidth = 800;
constexpr int kHeight = 480;

// The frame every page shares: a title bar with the page's name and a clock, a footer line.
ScreenFileWriter pageFrame(const QString &title, uint32_t band) {
    ScreenFileWriter page;
    page.size(kWidth, kHeight).colour(236, 240, 244);
    page.add(closedShape(10, QRect(0, 0, kWidth, 56), band));
    page.add(textRecord(QRect(16, 8, 460, 40), title, 26, colour(255, 255, 255)));
    page.add(clockRecord(QRect(560, 12, 224, 32), "yyyy-MM-dd hh:mm:ss"));
    page.add(lineShape(QPoint(16, 440), QPoint(784, 440), colour(120, 130, 140), 2));
    return page;
}

// Where the operating and display parts go once their record writers exist: buttons that
// change to pages 2 and 3 and open the pop-up windows, lamps and numeric displays on HD0..HD3.
void addLiveParts(ScreenFileWriter &page, int pageNumber) {
    Q_UNUSED(page);
    Q_UNUSED(pageNumber);
}

QByteArray overviewPage() {
    ScreenFileWriter page = pageFrame(QStringLiteral("Demo line - overview"), colour(30, 80, 140));
    page.add(textRecord(QRect(40, 80, 720, 36), QStringLiteral("Three stations of a bottling line"), 22));
    const char *names[] = {"Filler", "Capper", "Labeller"};
    const uint32_t fills[] = {colour(90, 170, 90), colour(230, 180, 60), colour(90, 140, 210)};
    for (int i = 0; i < 3; ++i) {
        const QRect station(60 + i * 240, 150, 200, 170);
        page.add(closedShape(11, station, fills[i]));
        page.add(textRecord(station.adjusted(10, 60, -10, -60), QString::fromLatin1(names[i]), 24));
        if (i < 2)
            page.add(lineShape(QPoint(station.right() + 4, 235), QPoint(station.right() + 36, 235),
                               colour(60, 60, 60), 4));
    }
    page.add(textRecord(QRect(40, 350, 720, 30), QStringLiteral("Page 1 of 3"), 18));
    addLiveParts(page, 1);
    return page.bytes();
}

QByteArray detailPage(int number, const QString &title, uint32_t band) {
    ScreenFileWriter page = pageFrame(title, band);
    page.add(closedShape(10, QRect(40, 90, 340, 300), colour(255, 255, 255)));
    page.add(closedShape(12, QRect(460, 110, 240, 240), colour(250, 210, 120)));
    page.add(textRecord(QRect(60, 110, 300, 40), QStringLiteral("Station %1").arg(number), 24));
    page.add(textRecord(QRect(460, 210, 240, 40), QStringLiteral("Page %1 of 3").arg(number), 20));
    addLiveParts(page, number);
    return page.bytes();
}

QByteArray popupWindow(const QString &text, uint32_t band) {
    ScreenFileWriter window;
    window.size(320, 180).colour(255, 255, 255);
    window.add(closedShape(10, QRect(0, 0, 320, 36), band));
    window.add(textRecord(QRect(10, 4, 300, 28), text, 18, colour(255, 255, 255)));
    window.add(textRecord(QRect(10, 70, 300, 40), QStringLiteral("Pop-up window"), 20));
    return window.bytes();
}

// The default keypads every project carries; without the number keypads no project loads.
QByteArray keypadFile(const QString &title) {
    ScreenFileWriter keypad;
    keypad.size(240, 200).colour(220, 220, 220);
    keypad.add(textRecord(QRect(10, 10, 220, 30), title, 16));
    return keypad.bytes();
}

bool writeDemo(const QString &folder) {
    ProjectWriter project(folder + QLatin1Char('/'));
    project.model("ZR-307-CT-00").startPage(1).version(8);
    project.page({1, 1}).page({2, 2}).page({3, 3});
    project.window({1, 1}).window({2, 2});
    bool ok = project.write();
    ok = ok && project.writeRaw(QStringLiteral("image1.pag"), overviewPage());
    ok = ok && project.writeRaw(QStringLiteral("image2.pag"),
                                detailPage(2, QStringLiteral("Filler"), colour(40, 120, 60)));
    ok = ok && project.writeRaw(QStringLiteral("image3.pag"),
                                detailPage(3, QStringLiteral("Capper"), colour(150, 100, 20)));
    ok = ok && project.writeRaw(QStringLiteral("image1.win"),
                                popupWindow(QStringLiteral("Alarm"), colour(170, 40, 40)));
    ok = ok && project.writeRaw(QStringLiteral("image2.win"),
                                popupWindow(QStringLiteral("Info"), colour(30, 80, 140)));
    for (const char *name : {"ascii.pad", "number.pad", "number2.pad", "number8.pad", "number16.pad"})
        ok = ok && project.writeRaw(QString::fromLatin1(name), keypadFile(QString::fromLatin1(name)));
    return ok;
}
} // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: demoproject <output.emu0>\n");
        return 2;
    }
    QTemporaryDir staging;
    if (!staging.isValid() || !writeDemo(staging.path())) {
        std::fprintf(stderr, "demoproject: cannot write the project files\n");
        return 1;
    }
    // The editor stores the project information under a longer name; the simulator renames it.
    const bool written =
        PackageWriter()
            .version("OS 2.6 demo")
            .folder(staging.path(), {{QStringLiteral("di200.ifo"), QStringLiteral("di200.ifo1")}})
            .writeTo(QString::fromLocal8Bit(argv[1]));
    if (!written) {
        std::fprintf(stderr, "demoproject: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
