// The ladder view's drawing, probed pixel by pixel on the 800 x 600 layout: rails, cell
// geometry, contacts and coils with their texts and step numbers, boxes with and without
// operands, comparison contacts, the monitor overlay, the half line from the row above and the
// error text alone after a failed link. With PANELSIM_SHOTS set, the pictures are also saved
// there for review.
#include "ladder/instructiontables.h"
#include "ladder/ladderlink.h"
#include "ladder/laddermonitor.h"
#include "ladder/monitorthread.h"
#include "laddermonitorrig.h"
#include "screen/screenstate.h"
#include "support/pixelprobe.h"

#include <QDir>
#include <QFont>
#include <QFontMetrics>
#include <QtTest>

namespace {
bool red(const QColor &c) {
    return c.red() > 120 && c.red() > c.green() + 60 && c.red() > c.blue() + 60;
}
bool blue(const QColor &c) {
    return c.blue() > 120 && c.blue() > c.red() + 60 && c.blue() > c.green() + 60;
}
int count(const QImage &image, const QRect &area, bool (*test)(const QColor &)) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.rect().contains(x, y) && test(image.pixelColor(x, y))) ++n;
    return n;
}

QImage render(Rig &rig, const char *name) {
    const QImage image = pageImage(*rig.view);
    const QString folder = qEnvironmentVariable("PANELSIM_SHOTS");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        image.save(folder + QStringLiteral("/") + QLatin1String(name) + QStringLiteral(".png"));
    }
    return image;
}

// LD X<row> ... OUT Y<row> on `row`, with the contact as `kind`.
void rung(Rig &rig, int row, int kind, const QString &contact, const QString &coil, int step) {
    const int nc = rig.view->screenColumns;
    rig.put(row, 1, kind, kind == NcContact ? "LDI" : "LD", contact, 2 * row);
    for (int c = 2; c < nc - 1; ++c)
        rig.put(row, c, HorizontalLine);
    rig.put(row, nc - 1, Coil, "OUT", coil, 2 * row + 1);
    rig.view->rowStep[std::size_t(row)] = step;
    rig.view->rowCount = std::max(rig.view->rowCount, row + 1);
}
} // namespace

class LadderDrawTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        ladder::tableFolder() =
            qEnvironmentVariable("PANELSIM_SOURCE_DIR") + QStringLiteral("/assets/sys_language/");
        // The panel font is not installed here: its pixels come from one fixed substitute.
        QFont::insertSubstitution(QStringLiteral("AR HeiU20 Medium"), QStringLiteral("DejaVu Sans"));
        ensureMonitorThread();
    }

    void railsAndCells() {
        Rig rig;
        rig.put(0, 3, HorizontalLine);
        rig.view->rowCount = 1;
        const QImage image = render(rig, "rails");
        // The cursor box of column 0 covers the left rail's first row.
        QVERIFY(blue(image.pixelColor(47, 18)));
        QVERIFY(red(image.pixelColor(795, 18)));
        for (int y : {57, 200, 549}) {
            QVERIFY(red(image.pixelColor(47, y)));
            QVERIFY(red(image.pixelColor(795, y)));
        }
        QVERIFY(!red(image.pixelColor(47, 16)));
        QVERIFY(!red(image.pixelColor(46, 200)));
        QVERIFY(!red(image.pixelColor(796, 200)));
        // Column 3 spans x 151 to 203 on the rung line of the first row, y 37.
        for (int x = 151; x <= 203; ++x)
            QVERIFY(red(image.pixelColor(x, 37)));
        QVERIFY(!red(image.pixelColor(149, 37)));
        QVERIFY(!red(image.pixelColor(205, 37)));
        QVERIFY(!red(image.pixelColor(177, 36)));
    }

    void smallScreen() {
        Rig rig({320, 240});
        for (int r = 0; r < 6; ++r)
            rung(rig, r, NoContact, QStringLiteral("X%1").arg(r), QStringLiteral("Y%1").arg(r), 2 * r);
        const QImage image = render(rig, "small");
        for (int y : {57, 120, 207}) {
            QVERIFY(red(image.pixelColor(35, y)));
            QVERIFY(red(image.pixelColor(315, y)));
        }
        // Five rows of six columns: the fifth rung's line, and the coil against the right rail.
        QVERIFY(red(image.pixelColor(50, 18 + 4 * 38 + 19)));
        QVERIFY(red(image.pixelColor(244, 37)) && red(image.pixelColor(314, 37)));
    }

    void contactAndCoil() {
        Rig rig;
        rung(rig, 0, NoContact, "X0", "Y0", 0);
        rung(rig, 1, NoContact, "X1", "Y1", 123);
        rig.view->cursorColumn = 1;
        const QImage image = render(rig, "contactcoil");
        // The contact's lines and bars, then the line to the coil.
        QVERIFY(red(image.pixelColor(55, 37)));
        QVERIFY(red(image.pixelColor(66, 31)) && red(image.pixelColor(66, 43)));
        QVERIFY(red(image.pixelColor(80, 31)) && red(image.pixelColor(80, 43)));
        QVERIFY(!red(image.pixelColor(73, 37)));
        QVERIFY(red(image.pixelColor(90, 37)) && red(image.pixelColor(700, 37)));
        // The coil against the right rail: its brackets from RX - 72 to RX.
        QVERIFY(red(image.pixelColor(724, 37)) && red(image.pixelColor(794, 37)));
        QVERIFY(red(image.pixelColor(728, 33)) && red(image.pixelColor(790, 33)));
        // X0 above the contact, Y0 beside the coil at RX - 55, the step right-aligned left of the rail.
        QVERIFY(count(image, QRect(66, 18, 30, 11), red) > 5);
        QVERIFY(count(image, QRect(740, 28, 30, 14), red) > 5);
        QVERIFY(count(image, QRect(18, 30, 17, 16), red) > 3);
        QCOMPARE(count(image, QRect(5, 30, 12, 16), red), 0);
        QVERIFY(count(image, QRect(5, 68, 30, 16), red) > count(image, QRect(18, 30, 17, 16), red));
        // The cursor box around the first row's column 1, in blue.
        QVERIFY(blue(image.pixelColor(70, 18)) && blue(image.pixelColor(70, 56)));
    }

    void timerCoilWithValue() {
        Rig rig;
        const int nc = rig.view->screenColumns;
        rig.put(0, 1, NoContact, "LD", "X0", 0);
        rig.put(0, nc - 1, Coil, "OUT", "T0  K10", 1);
        rig.view->rowStep[0] = 0;
        rig.view->rowCount = 1;
        const QImage plain = render(rig, "timer");
        QVERIFY(count(plain, QRect(733, 28, 20, 14), red) > 5);
        QVERIFY(count(plain, QRect(740, 14, 30, 14), red) > 5);
        QCOMPARE(count(plain, QRect(690, 40, 40, 14), blue), 0);
        // Monitored: the current value in blue, and the coil's bars filled while it runs.
        rig.view->monitoring = true;
        rig.view->cellShowsNumber[0][std::size_t(nc - 1)] = 1;
        rig.view->cellValue[0][std::size_t(nc - 1)] = 7;
        const QImage shown = render(rig, "timermonitored");
        rig.view->monitoring = false;
        QVERIFY(count(shown, QRect(704, 40, 12, 14), blue) > 3);
        QVERIFY(blue(shown.pixelColor(726, 30)) && blue(shown.pixelColor(791, 30)));
    }

    void boxesAndComparison() {
        Rig rig;
        // A box without operands closes in its own cell.
        rig.put(0, 1, BoxStart, "FEND", {}, 0);
        rig.view->rowStep[0] = 0;
        // LD= D0 K10 over three cells.
        rig.put(1, 1, BoxStart, "LD=", "D0  K10", 1);
        rig.put(1, 2, CompareMiddle, {}, "D0", 1);
        rig.put(1, 3, CompareEnd, {}, "K10", 1);
        rig.view->rowStep[1] = 1;
        rig.view->rowCount = 2;
        const QImage image = render(rig, "boxes");
        QVERIFY(red(image.pixelColor(50, 33)) && red(image.pixelColor(50, 41)));
        QVERIFY(red(image.pixelColor(116, 33)) && red(image.pixelColor(116, 41)));
        QVERIFY(count(image, QRect(52, 28, 40, 14), red) > 10);
        // The comparison shows only its sign; the cell keeps its whole text.
        const int y1 = 18 + 38;
        QFontMetrics metrics(rig.view->font());
        const int sign = metrics.horizontalAdvance(QStringLiteral("="));
        QVERIFY(metrics.horizontalAdvance(QStringLiteral("LD=")) > sign + 8);
        QVERIFY(count(image, QRect(52, y1 + 10, sign + 2, 14), red) > 3);
        QCOMPARE(count(image, QRect(52 + sign + 3, y1 + 10, 90 - 52 - sign, 14), red), 0);
        QCOMPARE(rig.view->cellMnemonic[1][1], QStringLiteral("LD="));
        render(rig, "boxes2");
        QCOMPARE(rig.view->cellMnemonic[1][1], QStringLiteral("LD="));
        // D0 and K10 in the next two cells, the closing bracket at the end of column 3.
        QVERIFY(count(image, QRect(100, y1 + 10, 20, 14), red) > 3);
        QVERIFY(count(image, QRect(152, y1 + 10, 30, 14), red) > 3);
        QVERIFY(red(image.pixelColor(200, y1 + 15)) && red(image.pixelColor(200, y1 + 23)));
    }

    void monitoredContacts() {
        Rig rig;
        rung(rig, 0, NoContact, "X0", "Y0", 0);
        rung(rig, 1, NcContact, "X1", "Y1", 2);
        rung(rig, 2, NoContact, "X2", "Y2", 4);
        rung(rig, 3, NcContact, "X3", "Y3", 6);
        const int nc = rig.view->screenColumns;
        const int values[] = {1, 0, 0, 1};
        for (int r = 0; r < 4; ++r)
            rig.view->cellValue[std::size_t(r)][1] = values[r];
        rig.view->cellValue[0][std::size_t(nc - 1)] = 1;
        rig.view->monitoring = true;
        const QImage image = render(rig, "monitored");
        rig.view->monitoring = false;
        // A closed NO contact and an NC contact whose device is off are filled between the bars.
        const bool filled[] = {true, true, false, false};
        for (int r = 0; r < 4; ++r) {
            const int yt = 18 + 38 * r;
            QCOMPARE(count(image, QRect(67, yt + 13, 12, 12), blue) > 100, filled[r]);
        }
        // The energised coil's bars.
        QVERIFY(blue(image.pixelColor(726, 30)) && blue(image.pixelColor(791, 30)));
        QVERIFY(!blue(image.pixelColor(726, 68)));
        QVERIFY(rig.view->readPending);
        rig.view->readPending = false;
    }

    void halfLineFromTheRowAbove() {
        Rig rig;
        rung(rig, 0, NoContact, "X0", "Y0", 0);
        rung(rig, 1, NoContact, "X1", "Y1", 2);
        rung(rig, 2, NoContact, "X2", "Y2", 4);
        rig.view->cellDown[0][2] = 1;
        rig.view->cellDown[1][2] = 1;
        rig.view->topRow = 1;
        const QImage image = render(rig, "halfline");
        // From the top edge down to the first row's rung line, then the row's own connection.
        for (int y : {19, 28, 36, 50, 74})
            QVERIFY(red(image.pixelColor(151, y)));
        QVERIFY(!red(image.pixelColor(151, 90)));
    }

    void communicationErrorOnly() {
        Rig rig;
        rung(rig, 0, NoContact, "X0", "Y0", 0);
        plcFamily = ladder::NoPlc;
        const QImage image = render(rig, "error");
        QVERIFY(count(image, QRect(40, 2, 250, 14), blue) > 50);
        QCOMPARE(count(image, QRect(0, 16, 800, 530), red), 0);
        QCOMPARE(count(image, QRect(0, 20, 800, 520), blue), 0);
    }
};

QTEST_MAIN(LadderDrawTest)
#include "test_ladderdraw.moc"
