// The picture button (pictures by press state, centring, caption areas) and the radix spin box
// (digit patterns, upper-case display, the range on the value whatever the radix).
#include "support/testenv.h"
#include "sysmenu/specialspinbox.h"
#include "sysmenu/switchbutton.h"

#include <QImage>
#include <QLineEdit>
#include <QtTest>
#include <limits>

namespace {
// The protected conversions, reachable for a table of inputs.
class SpinProbe : public SpecialSpinBox {
public:
    using SpecialSpinBox::SpecialSpinBox;
    // validate() needs a string it can change and a cursor position, so the text is copied and the
    // cursor is placed at its end.
    QValidator::State check(QString text) const {
        int pos = int(text.size());
        return validate(text, pos);
    }
    int read(const QString &text) const { return valueFromText(text); }
    QString show(int value) const { return textFromValue(value); }
};

// Writes a picture 40 pixels wide, of one colour and the given height, into the temporary folder,
// and returns the path so it can be compared with currentPicture().
QString writePicture(const TempCwd &cwd, const char *name, QColor colour, int height) {
    QImage image(40, height, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = cwd.file(QString::fromLatin1(name));
    image.save(path);
    return path;
}

QRgb pixelAt(QWidget &w, QPoint p) {
    // grab() renders the widget to a pixmap, so the colour is read without needing the screen.
    return w.grab().toImage().pixel(p);
}
} // namespace

class PictureAndSpinTest : public QObject {
    Q_OBJECT
private slots:
    void pictureCentredOnlyWhenLowerThanTheButton_data() {
        QTest::addColumn<int>("buttonHeight");
        QTest::addColumn<int>("pictureHeight");
        QTest::addColumn<int>("y");
        // The picture is centred only when it is shorter than the button: (61 − 40) / 2 = 10. A
        // picture as tall as the button, or taller, starts at y 0 and never at a negative y.
        QTest::newRow("as tall") << 40 << 40 << 0;
        QTest::newRow("taller") << 30 << 40 << 0;
        QTest::newRow("lower: centred") << 61 << 40 << 10;
    }
    void pictureCentredOnlyWhenLowerThanTheButton() {
        QFETCH(int, buttonHeight);
        QFETCH(int, pictureHeight);
        QFETCH(int, y);
        SwitchButton button;
        button.setGeometry(0, 0, 120, buttonHeight);
        button.setPixmaps("on.png", "off.png", 40, uint16_t(pictureHeight));
        QCOMPARE(button.pictureOrigin(), QPoint(0, y));
    }

    void captionBesideOrOverThePicture() {
        SwitchButton beside;
        beside.setGeometry(0, 0, 200, 60);
        // The caption area starts after the 60-pixel picture, leaving 200 − 60 = 140 pixels of
        // width. With the whole-button caption set it covers the full button.
        beside.setPixmaps("a", "b", 60, 60);
        beside.setTextArea("Back", 22, Qt::AlignCenter);
        QCOMPARE(beside.textArea(), QRect(60, 0, 140, 60));
        SwitchButton over;
        over.setGeometry(0, 0, 200, 60);
        over.setPixmaps("a", "b", 60, 60);
        over.setWholeButtonCaption(true);
        over.setTextArea("SET", 22, Qt::AlignCenter);
        QCOMPARE(over.textArea(), QRect(0, 0, 200, 60));
    }

    void pressedPictureWhileHeldReleasedAfter() {
        TempCwd cwd;
        const QString on = writePicture(cwd, "on.png", Qt::red, 40);
        const QString off = writePicture(cwd, "off.png", Qt::blue, 40);
        QWidget holder;
        // The holder is larger than the button, so the move to (300, 150) leaves the 100 × 40
        // button but stays inside a shown widget.
        holder.resize(400, 200);
        auto *button = new SwitchButton(&holder);
        button->setGeometry(10, 10, 100, 40);
        button->setPixmaps(on, off, 40, 40);
        holder.show();
        QSignalSpy clicks(button, &QPushButton::clicked);

        // At rest the button shows the blue "off" picture, while it is pressed the red "on"
        // picture, and after the release the blue one again.
        QCOMPARE(pixelAt(*button, {5, 5}), QColor(Qt::blue).rgb());
        QTest::mousePress(button, Qt::LeftButton, {}, {5, 5});
        QVERIFY(button->isDown());
        QCOMPARE(pixelAt(*button, {5, 5}), QColor(Qt::red).rgb());
        QTest::mouseRelease(button, Qt::LeftButton, {}, {5, 5});
        QCOMPARE(pixelAt(*button, {5, 5}), QColor(Qt::blue).rgb());
        QCOMPARE(clicks.size(), 1);

        // Dragged off before the release: released picture all the same, and no click.
        QTest::mousePress(button, Qt::LeftButton, {}, {5, 5});
        // A release outside the button emits no clicked signal, and the button still goes back to
        // its released picture.
        QTest::mouseMove(button, {300, 150});
        QTest::mouseRelease(button, Qt::LeftButton, {}, {300, 150});
        QVERIFY(!button->isDown());
        QCOMPARE(button->currentPicture(), off);
        QCOMPARE(pixelAt(*button, {5, 5}), QColor(Qt::blue).rgb());
        QCOMPARE(clicks.size(), 1);
    }

    void radixPatternsAndRange_data() {
        QTest::addColumn<int>("radix");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("state");
        const int ok = QValidator::Acceptable;
        const int bad = QValidator::Invalid;
        const int intMax = std::numeric_limits<int>::max();
        QTest::newRow("16: ff") << 16 << 255 << "ff" << ok;
        QTest::newRow("16: FF") << 16 << 255 << "FF" << ok;
        // In base 16, "100" is 256, which is over the maximum of 255, so the range rejects it even
        // though the digits are valid.
        QTest::newRow("16: 100 is 256, out of range") << 16 << 255 << "100" << bad;
        QTest::newRow("16: g") << 16 << 255 << "g" << bad;
        // Nine hex digits are rejected, even though the maximum is the largest int.
        QTest::newRow("16: 9 digits") << 16 << intMax << "7FFFFFFFF" << bad;
        QTest::newRow("8: 377") << 8 << 255 << "377" << ok;
        QTest::newRow("8: the digit 8") << 8 << 255 << "8" << bad;
        // Eleven digits pass the pattern, and since the value is 255 the range accepts them.
        // Eleven nines are over the largest int, so the range rejects them.
        QTest::newRow("10: 11 digits by pattern, range decides") << 10 << intMax << "00000000255" << ok;
        QTest::newRow("10: 11 digits beyond an int") << 10 << intMax << "99999999999" << bad;
        QTest::newRow("10: 12 digits") << 10 << intMax << "000000000001" << bad;
        QTest::newRow("10: largest int") << 10 << intMax << "2147483647" << ok;
        QTest::newRow("10: 256 above 255") << 10 << 255 << "256" << bad;
    }
    void radixPatternsAndRange() {
        QFETCH(int, radix);
        QFETCH(int, maximum);
        QFETCH(QString, text);
        QFETCH(int, state);
        SpinProbe spin;
        spin.setRange(0, maximum);
        spin.setRadix(radix);
        QCOMPARE(int(spin.check(text)), state);
    }

    void conversions() {
        SpinProbe spin;
        QCOMPARE(spin.radix(), 10);
        QCOMPARE(spin.minimum(), 0);
        QCOMPARE(spin.maximum(), 255);
        QCOMPARE(int(spin.check("12345678901")), int(QValidator::Invalid)); // constructor: 10 digits
        spin.setRadix(16);
        QCOMPARE(spin.show(255), QStringLiteral("FF"));
        QCOMPARE(spin.read("ff"), 255);
        // Empty text reads as 0.
        QCOMPARE(spin.read(""), 0);
        spin.setRadix(8);
        // In base 8 the value 8 shows as "10".
        QCOMPARE(spin.show(8), QStringLiteral("10"));
        spin.setRadix(0); // no base Qt converts in: ignored
        QCOMPARE(spin.radix(), 8);
    }

    void typedHexShownInUpperCase() {
        SpecialSpinBox spin;
        spin.setRadix(16);
        spin.show();
        // Selecting all first makes the typed "ff" replace the text already shown instead of being
        // added to it.
        spin.findChild<QLineEdit *>()->selectAll();
        QTest::keyClicks(&spin, "ff");
        QTest::keyClick(&spin, Qt::Key_Return);
        QCOMPARE(spin.value(), 255);
        // The lower-case "ff" that was typed is shown again as "FF" once the value is taken.
        QCOMPARE(spin.text(), QStringLiteral("FF"));
    }
};

QTEST_MAIN(PictureAndSpinTest)
#include "test_pictureandspin.moc"
