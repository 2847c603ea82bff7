// Snapshots and printing: the panel screen saved as JPEG or bitmap by the name's suffix, and
// the print rendering of the panel screen with a project and of the whole bezel without one.
#include "parts/display/hmi_numdisplay.h"
#include "screen/hmi_basewindow.h"
#include "screen/hmi_userpage.h"
#include "screen/panelscreen.h"
#include "screen/screenstate.h"
#include "shell/mainwindow.h"
#include "support/shellfixture.h"

#include <QAction>
#include <QApplication>
#include <QImageReader>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

namespace {
bool near(QColor a, QColor b, int tolerance) {
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

// The sizes of the pictures a PDF file draws (its image objects), read from their dictionaries.
QList<QSize> pdfImageSizes(const QByteArray &pdf) {
    QList<QSize> sizes;
    static const QRegularExpression object(QStringLiteral("<<([^>]*?/Subtype\\s*/Image[^>]*?)>>"));
    static const QRegularExpression width(QStringLiteral("/Width\\s+(\\d+)"));
    static const QRegularExpression height(QStringLiteral("/Height\\s+(\\d+)"));
    auto it = object.globalMatch(QString::fromLatin1(pdf));
    while (it.hasNext()) {
        const QString dict = it.next().captured(1);
        const auto w = width.match(dict);
        const auto h = height.match(dict);
        if (w.hasMatch() && h.hasMatch()) sizes << QSize(w.captured(1).toInt(), h.captured(1).toInt());
    }
    return sizes;
}

// The first page of a PDF as the poppler renderer draws it (a program started with an argument list).
QImage renderPdf(const QString &pdf, int dpi = 72) {
    const QString renderer = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (renderer.isEmpty()) return {};
    const QString stem = pdf + QStringLiteral(".render");
    QProcess process;
    process.start(renderer, {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi),
                             QStringLiteral("-singlefile"), pdf, stem});
    if (!process.waitForFinished(30000) || process.exitCode() != 0) return {};
    return QImage(stem + QStringLiteral(".png"));
}

// Share of the picture's pixels that are close to the colour.
double share(const QImage &image, const QColor &colour, int tolerance) {
    if (image.isNull()) return 0;
    qint64 hits = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (near(image.pixelColor(x, y), colour, tolerance)) ++hits;
    return double(hits) / (double(image.width()) * image.height());
}

QByteArray printToPdf(MainWindow *window, const QString &file, int dpi = 0) {
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    if (dpi > 0) printer.setResolution(dpi);
    printer.setOutputFileName(file);
    window->printPreview(&printer);
    QFile out(file);
    return out.open(QIODevice::ReadOnly) ? out.readAll() : QByteArray();
}
} // namespace

class SnapshotTest : public QObject {
    Q_OBJECT
private slots:
    void snapshotFormatFollowsTheSuffix_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<int>("tolerance");
        QTest::newRow("jpg") << "shot.jpg" << QByteArray("jpeg") << 40;
        QTest::newRow("bmp") << "shot.bmp" << QByteArray("bmp") << 0;
    }
    void snapshotFormatFollowsTheSuffix() {
        QFETCH(QString, name);
        QFETCH(QByteArray, format);
        QFETCH(int, tolerance);
        ShellFixture shell;
        QVERIFY(!shell.window()->snapShotAction()->isEnabled());
        QVERIFY(shell.open(shell.writePackage("first.emu0")));
        QTRY_VERIFY(shell.window()->snapShotAction()->isEnabled());
        QVERIFY(shell.window()->saveSnapshot(shell.cwd.file(name)));
        QImageReader reader(shell.cwd.file(name));
        QCOMPARE(reader.format(), format);
        const QImage shot = reader.read();
        QCOMPARE(shot.size(), QSize(800, 480));
        // Page 1: a red rectangle at (20, 20, 200, 100) on white.
        QVERIFY(near(shot.pixelColor(100, 60), QColor(255, 0, 0), tolerance));
        QVERIFY(near(shot.pixelColor(700, 400), QColor(255, 255, 255), tolerance));
        // A file that cannot be written fails quietly.
        QVERIFY(!shell.window()->saveSnapshot(shell.cwd.file("missing/folder/shot.bmp")));
        QVERIFY(shell.recorder.boxes.empty());
    }

    void printRendersTheBezelWithoutAProjectAndTheScreenWithOne() {
        ShellFixture shell;
        const QByteArray bare = printToPdf(shell.window(), shell.cwd.file("bare.pdf"));
        QVERIFY(bare.startsWith("%PDF"));
        // Without a project the whole main window goes out: its 980 x 775 bezel picture (scaled
        // to the page).
        auto bezelPicture = [](const QList<QSize> &sizes) {
            return std::any_of(sizes.begin(), sizes.end(), [](QSize size) {
                return size.width() > 500 &&
                       qAbs(double(size.width()) / size.height() - 980.0 / 775.0) < 0.01;
            });
        };
        QVERIFY2(bezelPicture(pdfImageSizes(bare)), qPrintable(QDebug::toString(pdfImageSizes(bare))));

        QVERIFY(shell.open(shell.writePackage("first.emu0")));
        QVERIFY(shell.window()->projectLoaded());
        const QByteArray loaded = printToPdf(shell.window(), shell.cwd.file("loaded.pdf"));
        QVERIFY(loaded.startsWith("%PDF"));
        // With one only the panel screen: no bezel picture, and a page unlike the bare one.
        QVERIFY(!bezelPicture(pdfImageSizes(loaded)));
        QVERIFY(loaded.size() > 0 && loaded != bare);

        // Rendered: the bare page is mostly the dark bezel; the loaded one shows the page's white
        // ground and its red rectangle, and no bezel.
        const QImage bareImage = renderPdf(shell.cwd.file("bare.pdf"));
        const QImage loadedImage = renderPdf(shell.cwd.file("loaded.pdf"));
        QVERIFY2(!bareImage.isNull() && !loadedImage.isNull(),
                 "pdftoppm could not render the prints (Debian package poppler-utils)");
        auto darkShare = [](const QImage &image) {
            qint64 dark = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (const QColor c = image.pixelColor(x, y);
                        c.red() < 90 && c.green() < 90 && c.blue() < 90)
                        ++dark;
            return double(dark) / (double(image.width()) * image.height());
        };
        QVERIFY2(darkShare(bareImage) > 0.15, qPrintable(QString::number(darkShare(bareImage))));
        QVERIFY2(darkShare(loadedImage) < 0.02, qPrintable(QString::number(darkShare(loadedImage))));
        QVERIFY(share(loadedImage, QColor(255, 0, 0), 40) > 0.001);
        QVERIFY(share(loadedImage, QColor(255, 255, 255), 10) > 0.3);
    }

    // The printed page holds the whole panel screen (and without a project the whole bezel),
    // scaled to the page where it is wider: nothing is cut off at the right or the bottom.
    void printedPageHoldsTheWholePicture() {
        ShellFixture shell;
        QVERIFY(shell.open(shell.writePackage("first.emu0")));
        QTRY_VERIFY(currentPage);
        // Bars of three colours along the screen's left, right and bottom edges.
        auto bar = [](QRect r, QColor colour) {
            auto *w = new QWidget(currentPage);
            w->setGeometry(r);
            QPalette palette = w->palette();
            palette.setColor(QPalette::Window, colour);
            w->setPalette(palette);
            w->setAutoFillBackground(true);
            w->show();
        };
        const QColor left(0, 0, 255), right(0, 160, 0), bottom(255, 0, 255);
        bar(QRect(0, 0, 20, 460), left);
        bar(QRect(780, 0, 20, 460), right);
        bar(QRect(0, 460, 800, 20), bottom);
        printToPdf(shell.window(), shell.cwd.file("screen.pdf"));
        const QImage page = renderPdf(shell.cwd.file("screen.pdf"));
        QVERIFY2(!page.isNull(), "pdftoppm could not render the print (Debian package poppler-utils)");
        auto extent = [&page](const QColor &colour) {
            QRect found;
            for (int y = 0; y < page.height(); ++y)
                for (int x = 0; x < page.width(); ++x)
                    if (near(page.pixelColor(x, y), colour, 40)) found |= QRect(x, y, 1, 1);
            return found;
        };
        const QRect l = extent(left), r = extent(right), b = extent(bottom);
        QVERIFY(!l.isEmpty() && !r.isEmpty() && !b.isEmpty());
        // Both side bars are whole and as wide as each other; the screen keeps its proportions.
        QVERIFY2(qAbs(r.width() - l.width()) <= 1,
                 qPrintable(QStringLiteral("%1 %2").arg(l.width()).arg(r.width())));
        const QRect screen = l | r | b;
        QVERIFY2(qAbs(double(screen.width()) / screen.height() - 800.0 / 480.0) < 0.03,
                 qPrintable(QStringLiteral("%1 x %2").arg(screen.width()).arg(screen.height())));
        QVERIFY(b.right() >= r.right() - 1 && b.left() <= l.left() + 1);

        // Without a project: the whole 980 x 775 bezel, in its proportions.
        ShellFixture bare;
        printToPdf(bare.window(), bare.cwd.file("bare.pdf"));
        const QImage bezel = renderPdf(bare.cwd.file("bare.pdf"));
        QVERIFY(!bezel.isNull());
        QRect dark;
        for (int y = 0; y < bezel.height(); ++y)
            for (int x = 0; x < bezel.width(); ++x)
                if (qGray(bezel.pixel(x, y)) < 100) dark |= QRect(x, y, 1, 1);
        QVERIFY2(qAbs(double(dark.width()) / dark.height() - 980.0 / 775.0) < 0.03,
                 qPrintable(QStringLiteral("%1 x %2").arg(dark.width()).arg(dark.height())));
    }

    // A printed numeric display shows its frame on all four sides, as the screen does: on a page
    // that takes the screen scaled down (the screen's resolution) and on one that takes it whole.
    void printedNumberFrameHasFourSides_data() {
        QTest::addColumn<int>("border");
        QTest::addColumn<int>("dpi"); // 0: the screen's
        QTest::newRow("width 0, scaled down") << 0 << 0;
        QTest::newRow("width 1, scaled down") << 1 << 0;
        QTest::newRow("width 1, 400 dpi") << 1 << 400;
        QTest::newRow("width 3, 400 dpi") << 3 << 400;
    }
    void printedNumberFrameHasFourSides() {
        QFETCH(int, border);
        QFETCH(int, dpi);
        ShellFixture shell;
        QVERIFY(shell.open(shell.writePackage("first.emu0")));
        QTRY_VERIFY(currentPage);
        // A 160 x 40 display with a green frame, alone in its colour on the page.
        QByteArray payload(HMI_NumDisplay::kPayloadSize, '\0');
        const uint16_t size[] = {160, 40};
        std::memcpy(payload.data() + 769, size, sizeof size);
        auto *display = new HMI_NumDisplay(currentPage, payload.constData());
        display->setNumberFormat(5, 0, 0, 1);
        display->setColors(0xFF000000u, 0xFF00FF00u); // colour words: red in the low byte, alpha on top
        display->setBorder(0, uint8_t(border));
        display->move(400, 300);
        display->show();

        printToPdf(shell.window(), shell.cwd.file("frame.pdf"), dpi);
        QPrinter printer(QPrinter::ScreenResolution);
        if (dpi > 0) printer.setResolution(dpi);
        // One pixel of the printer to one pixel of the picture.
        const QImage page = renderPdf(shell.cwd.file("frame.pdf"), printer.resolution());
        QVERIFY2(!page.isNull(), "pdftoppm could not render the print (Debian package poppler-utils)");
        // Green at least a third over the white paper (a thin line scaled down is blended).
        auto green = [&page](int x, int y) {
            const QColor c = page.pixelColor(x, y);
            return c.green() > 200 && c.red() < 170 && c.blue() < 170;
        };
        QRect frame;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (green(x, y)) frame |= QRect(x, y, 1, 1);
        QVERIFY(frame.width() > 20);
        QVERIFY2(qAbs(double(frame.width()) / frame.height() - 4.0) < 0.2,
                 qPrintable(QStringLiteral("%1 x %2").arg(frame.width()).arg(frame.height())));
        // Each side is drawn along its whole length, on the frame's outer row or column or the one
        // inside it.
        auto drawnShare = [&](int length, auto onSide) {
            int drawn = 0;
            for (int i = 0; i < length; ++i)
                if (onSide(i, 0) || onSide(i, 1)) ++drawn;
            return double(drawn) / length;
        };
        const double top = drawnShare(
            frame.width(), [&](int i, int in) { return green(frame.left() + i, frame.top() + in); });
        const double bottom = drawnShare(
            frame.width(), [&](int i, int in) { return green(frame.left() + i, frame.bottom() - in); });
        const double left = drawnShare(
            frame.height(), [&](int i, int in) { return green(frame.left() + in, frame.top() + i); });
        const double right = drawnShare(
            frame.height(), [&](int i, int in) { return green(frame.right() - in, frame.top() + i); });
        QVERIFY2(top > 0.95 && bottom > 0.95 && left > 0.95 && right > 0.95,
                 qPrintable(QStringLiteral("top %1 bottom %2 left %3 right %4")
                                .arg(top)
                                .arg(bottom)
                                .arg(left)
                                .arg(right)));
    }

    void pageSetupAndHelpIndexDoNothing() {
        ShellFixture shell;
        MainWindow *window = shell.window();
        QAction *pageSetup = nullptr;
        QAction *helpIndex = nullptr;
        for (QAction *action : window->findChildren<QAction *>()) {
            if (action->text() == "Page Set&up...") pageSetup = action;
            if (action->text() == "&Index") helpIndex = action;
        }
        QVERIFY(pageSetup && helpIndex);
        QVERIFY(pageSetup->isEnabled());
        QVERIFY(!helpIndex->isEnabled());
        const QWidgetList before = QApplication::topLevelWidgets();
        pageSetup->trigger();
        helpIndex->setEnabled(true);
        helpIndex->trigger();
        QCoreApplication::processEvents();
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(before.contains(w) || !w->isVisible());
        QVERIFY(shell.recorder.boxes.empty());
    }
};

QTEST_MAIN(SnapshotTest)
#include "test_snapshot.moc"
