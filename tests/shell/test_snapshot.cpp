// Snapshots and printing: the panel screen saved as JPEG or bitmap by the name's suffix, and
// the print rendering of the panel screen with a project and of the whole bezel without one.
#include "screen/hmi_basewindow.h"
#include "screen/panelscreen.h"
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
QImage renderPdf(const QString &pdf) {
    const QString renderer = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (renderer.isEmpty()) return {};
    const QString stem = pdf + QStringLiteral(".render");
    QProcess process;
    process.start(renderer, {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("72"),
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

QByteArray printToPdf(MainWindow *window, const QString &file) {
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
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
        // Without a project the whole main window goes out: its 980 x 775 bezel picture.
        QVERIFY2(pdfImageSizes(bare).contains(QSize(980, 775)),
                 qPrintable(QDebug::toString(pdfImageSizes(bare))));

        QVERIFY(shell.open(shell.writePackage("first.emu0")));
        QVERIFY(shell.window()->projectLoaded());
        const QByteArray loaded = printToPdf(shell.window(), shell.cwd.file("loaded.pdf"));
        QVERIFY(loaded.startsWith("%PDF"));
        // With one only the panel screen: no bezel picture, and a page unlike the bare one.
        QVERIFY(!pdfImageSizes(loaded).contains(QSize(980, 775)));
        QVERIFY(loaded.size() > 0 && loaded != bare);

        // Rendered: the bare page is mostly the dark bezel; the loaded one shows the page's white
        // ground and its red rectangle, and no bezel.
        const QImage bareImage = renderPdf(shell.cwd.file("bare.pdf"));
        const QImage loadedImage = renderPdf(shell.cwd.file("loaded.pdf"));
        QVERIFY2(!bareImage.isNull() && !loadedImage.isNull(), "pdftoppm could not render the prints (Debian package poppler-utils)");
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
