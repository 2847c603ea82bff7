// The System page (touch sound, Back storing the touched settings, the hidden level sliders and
// page clock), the date and time entry with its range notices, and the clock synchronisation:
// the devices, words and pauses of each PLC family on a fixed clock, the station numbers, and
// the clock words' frames reaching a small FX PLC on a pseudo-terminal.
#include "core/driverbinding.h"
#include "core/globals.h"
#include "core/memoryimages.h"
#include "core/params.h"
#include "core/plcaccess.h"
#include "core/plclink.h"
#include "core/plcreadthread.h"
#include "core/screengeometry.h"
#include "core/segments.h"
#include "core/simmode.h"
#include "screen/hmi_messagebox.h"
#include "support/binwriter.h"
#include "support/fxpeer.h"
#include "support/paramfile.h"
#include "support/projectreset.h"
#include "support/ptypair.h"
#include "support/testenv.h"
#include "sysmenu/commpages.h"
#include "sysmenu/menulinks.h"
#include "sysmenu/menuwindow.h"
#include "sysmenu/numkeyboard.h"
#include "sysmenu/systempage.h"
#include "sysmenu/timepages.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QtTest>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {
// Builds the text of system7.ini from seven default keys. Each entry in changes replaces a default
// or adds a new key, and the merged map goes to paramfile::byKey. For example, {{"SOUND", "0"}}
// turns SOUND off and keeps the other six defaults.
QByteArray parameterFile(const QMap<QString, QByteArray> &changes) {
    QMap<QString, QByteArray> values = {{"SOUND", "1"},           {"BRIGHT_LEVEL", "5"},
                                        {"CONTRAST_LEVEL", "5"},  {"VERSION_ID", "ZV-408 V2.10"},
                                        {"STATION_NUMBER1", "1"}, {"STATION_NUMBER2", "2"},
                                        {"STATION_NUMBER3", "3"}};
    for (auto it = changes.begin(); it != changes.end(); ++it)
        values[it.key()] = it.value();
    return paramfile::byKey(values);
}

// The project information of the three serial ports: PLC type and settings text.
void setPorts(const QList<QPair<QByteArray, QByteArray>> &ports) {
    // Lays out a 359-byte project information record. For each of the three serial ports, the PLC
    // type text sits at 16, 80 or 144 in a 32-byte field, and its settings text sits in the 32
    // bytes after it.
    BinWriter info(359);
    const int typeAt[] = {16, 80, 144};
    for (int i = 0; i < 3; ++i) {
        // Ports missing from the list are written as "NONE". So setPorts({{"MelFX", "FX2"}})
        // leaves COM2 and COM3 as NONE.
        const auto port = i < ports.size() ? ports[i] : qMakePair(QByteArray("NONE"), QByteArray());
        info.text(typeAt[i], port.first, 32).text(typeAt[i] + 32, port.second, 32);
    }
    // The fourth type field and the three i32/u16 pairs are fixed. The same 200000 and 16 values
    // are given to createImages at entries 1, 2 and 4.
    info.text(208, "NONE", 32).i32(290, 200000).u16(294, 16).i32(296, 200000).u16(300, 16);
    info.i32(302, 200000).u16(306, 16);
    // The whole record is copied into the ProjectInfo segment, so that segment must hold at least
    // 359 bytes.
    std::memcpy(segmentData(SegmentId::ProjectInfo), info.data().constData(), 359);
    // The images are rebuilt on every call. readDirectionAndOffsetsOutsideTheImage later replaces
    // them with much smaller ones.
    plcAccess.createImages({0, 200000, 200000, 0, 200000}, {0, 16, 16, 0, 16});
}

// Builds one panel per test. It resets project state, writes and reads the parameter files, puts a
// MenuWindow at index 0 of its own stack, installs the message box and keypad, and records
// clock-sync pauses. The destructor puts each replaced hook back.
struct Rig {
    explicit Rig(const QMap<QString, QByteArray> &changes = {}) {
        // Runs first so that globals left by an earlier test cannot reach this one.
        resetProjectState();
        panelModelName = QStringLiteral("ZV-408-CT-00");
        // system.ini names set 7, so the parameters are read from systemInf/system7.ini. fileValue
        // reads that same file back.
        cwd.write("system.ini", "7");
        cwd.write("systemInf/system7.ini", parameterFile(changes));
        readSystemIni();
        readSystemParameter();
        stack.resize(800, 600);
        // Page switches inside the menus go to this rig's stack. The top stack is null, and the
        // screen is 800 by 600.
        menuLinks().systemStack = [this] { return &stack; };
        menuLinks().topStack = [] { return nullptr; };
        menuLinks().screenSize = [] { return QSize(800, 600); };
        setScreenSize(800, 600);
        // The global pointer is cleared in the destructor body, before the unique_ptr member
        // destroys the box.
        box = std::make_unique<HMI_MessageBox>();
        globalMessageBox = box.get();
        keyboard = std::make_unique<NumKeyBoard>(800);
        // The accessors below expect the System page at index 1, the date entry at 11 and the sync
        // page at 12 of this stack, beside the menu at 0.
        menu = new MenuWindow(&stack);
        stack.insertWidget(0, menu);
        stack.setCurrentIndex(0);
        stack.show();
        // Keeps the save counter as it stood after start-up, so newSaves counts only the saves a
        // test causes.
        saves = systemParameterSaves();
        // Pauses are recorded instead of slept. A MelQ write then leaves pauses == {200} at no
        // cost in time.
        clocksync::sleep() = [this](int ms) { pauses << ms; };
    }
    ~Rig() {
        // Deleted in the body while menuLinks still points at this stack. The stack member is
        // destroyed only after the body ends.
        delete menu;
        menuLinks() = {};
        globalMessageBox = nullptr;
        // Restores a sleep that does nothing and the real clock, since some tests replace
        // clocksync::clock with a fixed time.
        clocksync::sleep() = [](int) {};
        clocksync::clock() = [] { return QDateTime::currentDateTime(); };
        resetCoreGlobals();
    }
    // qobject_cast yields null if the widget at that index is not a SystemPage.
    SystemPage *system() const { return qobject_cast<SystemPage *>(stack.widget(1)); }
    SystemTimeSetup *entry() const { return qobject_cast<SystemTimeSetup *>(stack.widget(11)); }
    SynTimeSetup *sync() const { return qobject_cast<SynTimeSetup *>(stack.widget(12)); }
    // The counters are subtracted as uint32_t before the cast, so the result stays right across a
    // wrap.
    int newSaves() const { return int(systemParameterSaves() - saves); }
    // Reads the file again on each call and returns the trimmed text after the first "KEY=" line.
    // It returns "<missing>" if no line matches. The '=' in the match keeps STATION_NUMBER1 from
    // matching a longer key such as STATION_NUMBER12.
    QByteArray fileValue(const char *key) const {
        for (const QByteArray &line : cwd.read("systemInf/system7.ini").split('\n'))
            if (line.startsWith(QByteArray(key) + '=')) return line.mid(int(std::strlen(key)) + 1).trimmed();
        return "<missing>";
    }
    // Turns keys into keypad clicks: 'E' is Enter, 'X' is Exit, '0' is key 9 and '1' to '9' are
    // keys 0 to 8. For example, "12E" clicks keys 0 and 1 and then Enter.
    void type(const QString &keys) const {
        for (QChar c : keys) {
            int id = NumKeyBoard::kEnter;
            if (c == QLatin1Char('X'))
                id = NumKeyBoard::kExit;
            else if (c != QLatin1Char('E'))
                id = c == QLatin1Char('0') ? 9 : c.digitValue() - 1;
            keyboard->key(id)->click();
        }
    }
    // The six entry fields in page order. For "2026/03/04  05:06:07" they are year, month, day,
    // hour, minute and second.
    QStringList fields() const {
        QStringList out;
        for (int i = 0; i < 6; ++i)
            out << entry()->fieldText(i);
        return out;
    }

    // Declared first, so it is destroyed last, after the stack and the box.
    TempCwd cwd;
    // Collects beeps and message boxes, which the tests count and inspect.
    Recorder rec;
    // Mutable so the const accessors can hand out page pointers taken from it.
    mutable QStackedWidget stack;
    MenuWindow *menu = nullptr;
    std::unique_ptr<HMI_MessageBox> box;
    std::unique_ptr<NumKeyBoard> keyboard;
    uint32_t saves = 0;
    QList<int> pauses;
};

// Reads count 16-bit words from a connection's image, starting at offset and stepping two bytes.
// Each word is shown as four uppercase hex digits in host order. If any word falls outside the
// image, it returns "<outside>". Four words 0x2501, 0x0714, 0x0509 and 0x0002 give
// "2501071405090002".
QString blockWords(uint8_t connection, uint8_t station, int32_t offset, int count) {
    const ImageView image = images::view(connection);
    QString out;
    for (int i = 0; i < count; ++i) {
        const auto at = images::locate(image, connection, station, offset + 2 * i, 2);
        if (!at) return QStringLiteral("<outside>");
        uint16_t w = 0;
        std::memcpy(&w, image.data + *at, 2);
        out += QStringLiteral("%1").arg(w, 4, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

// One write caught by the write recorder: device letters, address, connection, station, value and
// source text.
struct RecordedWrite {
    QByteArray device;
    int address;
    uint8_t connection;
    uint8_t station;
    int value;
    QString source;
};
} // namespace

// Drives the System page, the date entry page and the clock sync page through a fresh Rig per
// test. It also checks the device steps of each PLC family with writes recorded offline, and one
// real FX exchange over a pseudo-terminal.
class TimePagesTest : public QObject {
    Q_OBJECT
private slots:
    // Back saves even when nothing was touched. Values the panel cannot parse, such as "5x" for
    // contrast, go back to the file unchanged.
    void backWithoutATouchRewritesTheFile() {
        Rig rig({{"CONTRAST_LEVEL", "5x"}});
        rig.stack.setCurrentIndex(1);
        rig.system()->button(SystemPage::Back)->click();
        QCOMPARE(rig.stack.currentIndex(), 0);
        QCOMPARE(rig.newSaves(), 1);
        QCOMPARE(rig.fileValue("SOUND"), QByteArray("1"));
        QCOMPARE(rig.fileValue("CONTRAST_LEVEL"), QByteArray("5x"));
        QCOMPARE(rig.fileValue("BRIGHT_LEVEL"), QByteArray("5"));
    }

    // Each beep count is the running total after the menu's System button, the first and second
    // Touch Sound and Back. With sound on it reads 1, 2, 2, 3, since the second Touch Sound is
    // pressed while sound is off. With sound off it reads 0, 0, 1, 1, since only the second Touch
    // Sound is pressed while sound is on.
    void touchSoundTwiceThenBack_data() {
        QTest::addColumn<QByteArray>("sound"); // SOUND in the file the panel starts with
        QTest::addColumn<bool>("on");
        // Beeps so far after the menu's System button, the first and second Touch Sound, Back.
        QTest::addColumn<QList<int>>("beeps");
        QTest::addColumn<QByteArray>("flipped"); // SOUND after one more touch and Back
        QTest::newRow("on") << QByteArray("1") << true << QList<int>{1, 2, 2, 3} << QByteArray("0");
        QTest::newRow("off") << QByteArray("0") << false << QList<int>{0, 0, 1, 1} << QByteArray("1");
        // Only the leading character is flipped, so "1abc" becomes "0abc".
        QTest::newRow("on, the rest of the text kept")
            << QByteArray("1abc") << true << QList<int>{1, 2, 2, 3} << QByteArray("0abc");
    }
    void touchSoundTwiceThenBack() {
        QFETCH(QByteArray, sound);
        QFETCH(bool, on);
        QFETCH(QList<int>, beeps);
        QFETCH(QByteArray, flipped);
        // Picks the icon path the page shows for a given sound state.
        const auto picture = [](bool soundIsOn) {
            return soundIsOn ? QStringLiteral("./icon/sound_on.png") : QStringLiteral("./icon/sound_off.png");
        };
        // The file is read as at start-up, before the menu is built; nothing else sets the flag.
        Rig rig({{"SOUND", sound}});
        QList<int> heard;
        // Clicks a button and records the running beep total right after it.
        const auto touch = [&](QAbstractButton *button) {
            button->click();
            heard << int(rig.rec.beeps.size());
        };
        touch(rig.menu->button(0));
        QCOMPARE(rig.stack.currentIndex(), 1);
        SystemPage *page = rig.system();
        QCOMPARE(page->soundIcon(), picture(on));
        touch(page->button(SystemPage::TouchSound));
        QCOMPARE(page->soundIcon(), picture(!on));
        touch(page->button(SystemPage::TouchSound));
        QCOMPARE(page->soundIcon(), picture(on));
        touch(page->button(SystemPage::Back));
        QCOMPARE(heard, beeps);
        // Two toggles bring the flag back to its start, so the file keeps the value it started
        // with.
        QCOMPARE(rig.fileValue("SOUND"), sound);
        QCOMPARE(systemValues.touchSound != 0, on);

        // A single toggle followed by Back stores the flipped value and flips the flag.
        rig.menu->button(0)->click();
        page->button(SystemPage::TouchSound)->click();
        page->button(SystemPage::Back)->click();
        QCOMPARE(rig.fileValue("SOUND"), flipped);
        QCOMPARE(systemValues.touchSound != 0, !on);
    }

    // The clock synchronisation page's Back saves the parameter file and reads it again while a
    // Touch Sound choice waits for the System page's Back: the choice stands, in the flag, the
    // picture, the beeps and the file.
    void touchSoundSurvivesAnotherPagesSave_data() {
        QTest::addColumn<QByteArray>("sound"); // SOUND in the file the panel starts with
        QTest::newRow("on to off") << QByteArray("1");
        QTest::newRow("off to on") << QByteArray("0");
    }
    void touchSoundSurvivesAnotherPagesSave() {
        QFETCH(QByteArray, sound);
        // The file's value is flipped by the one Touch Sound press, so a file with "1" leads to a
        // choice of off.
        const bool chosen = sound != "1";
        const QString picture = chosen ? QStringLiteral("./icon/sound_on.png") : QStringLiteral("./icon/sound_off.png");
        Rig rig({{"SOUND", sound}});
        rig.menu->button(0)->click();
        SystemPage *page = rig.system();
        page->button(SystemPage::TouchSound)->click();
        // Goes through the date entry page (index 11) to the sync page (index 12), whose Back is
        // the save that could overwrite the pending choice.
        page->button(SystemPage::DateTime)->click();
        QCOMPARE(rig.stack.currentIndex(), 11);
        rig.entry()->button(SystemTimeSetup::Com1)->click();
        QCOMPARE(rig.stack.currentIndex(), 12);
        rig.sync()->button(SynTimeSetup::Back)->click();
        QCOMPARE(rig.newSaves(), 1);
        QCOMPARE(systemValues.touchSound != 0, chosen);
        rig.entry()->button(SystemTimeSetup::Back)->click();
        QCOMPARE(rig.stack.currentIndex(), 1);
        QCOMPARE(page->soundIcon(), picture);
        page->button(SystemPage::Back)->click();
        // The System page's Back is the second save, and it writes the choice into SOUND.
        QCOMPARE(rig.newSaves(), 2);
        QCOMPARE(systemValues.touchSound != 0, chosen);
        QCOMPARE(rig.fileValue("SOUND"), QByteArray(chosen ? "1" : "0"));

        // The next touch beeps by the choice, and the page shows it when it opens again.
        const size_t heard = rig.rec.beeps.size();
        rig.menu->button(0)->click();
        // The menu's System button beeps only if the chosen state is on.
        QCOMPARE(rig.rec.beeps.size(), heard + (chosen ? 1 : 0));
        QCOMPARE(page->soundIcon(), picture);
    }

    // A read of the file without a save (as a package opened over the project makes) takes the
    // file's value back: the page shows that value when it opens again, and its Back stores it.
    void pictureFollowsTheFlagAfterARead() {
        Rig rig({{"SOUND", "1"}});
        rig.menu->button(0)->click();
        SystemPage *page = rig.system();
        // Turns sound off. The read below then takes the file's "1" back before the System page
        // shows again.
        page->button(SystemPage::TouchSound)->click();
        page->button(SystemPage::DateTime)->click();
        // Reads without saving, which sets the flag back to 1 from the file.
        QVERIFY(readSystemParameter());
        QCOMPARE(systemValues.touchSound, uint16_t(1));
        rig.entry()->button(SystemTimeSetup::Back)->click();
        QCOMPARE(rig.stack.currentIndex(), 1);
        QCOMPARE(page->soundIcon(), QStringLiteral("./icon/sound_on.png"));
        page->button(SystemPage::Back)->click();
        QCOMPARE(rig.fileValue("SOUND"), QByteArray("1"));
        QCOMPARE(systemValues.touchSound, uint16_t(1));
    }

    void levelsChangedElsewhereAreMarkedOnShow() {
        // Brightness 0 sits below the slider's range, and contrast "5z" is read as 5.
        Rig rig({{"CONTRAST_LEVEL", "5z"}, {"BRIGHT_LEVEL", "0"}});
        SystemPage *page = rig.system();
        rig.stack.setCurrentIndex(1);
        // Brightness 0 shows at the slider's minimum, unmarked.
        QCOMPARE(page->brightnessSlider()->value(), 10);
        // Contrast 5 shows as 50 on the slider.
        QCOMPARE(page->contrastSlider()->value(), 50);
        QVERIFY(!(page->changedFlags() & SystemPage::BrightnessChanged));
        page->button(SystemPage::Back)->click();
        QCOMPARE(page->changedFlags(), uint8_t(0));
        rig.stack.setCurrentIndex(1);
        // Flags are set only when a level differs from the value at the page's last show.
        QCOMPARE(page->changedFlags(), uint8_t(0)); // nothing changed since the last show
        rig.stack.setCurrentIndex(0);
        // Changed from outside the System page while it is hidden.
        systemValues.contrastLevel = 3; // a contrast button on a user screen
        rig.stack.setCurrentIndex(1);
        QCOMPARE(page->changedFlags(), uint8_t(SystemPage::ContrastChanged));
        page->button(SystemPage::Back)->click();
        // Only the leading number is replaced: "5z" with contrast 3 becomes "3z", and brightness
        // stays "0".
        QCOMPARE(rig.fileValue("CONTRAST_LEVEL"), QByteArray("3z"));
        QCOMPARE(rig.fileValue("BRIGHT_LEVEL"), QByteArray("0"));
        // Hidden controls answer the notice of this page.
        rig.stack.setCurrentIndex(1);
        // Brightness has no visible control here, so calling its option shows the page's notice
        // instead of acting.
        page->ButtonOption(SystemPage::Brightness);
        QCOMPARE(rig.rec.texts().last(), QStringLiteral("This function is not opened."));
        QCOMPARE(rig.rec.boxes.back().caption, QStringLiteral("Warnning"));
        QVERIFY(!page->button(SystemPage::DateTime)->isVisibleTo(page));
    }

    // The maximum depends on one character of VERSION_ID. A "ZV" text checks index 5 and other
    // texts check index 2, and a '6' there gives 90. "AB-406" has its '6' at index 5, which other
    // texts do not check, so it gets 100.
    void brightnessEndsAt90OnSixModels_data() {
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<int>("maximum");
        QTest::newRow("ZV, '6' at 5") << QByteArray("ZV-406 V1") << 90;
        QTest::newRow("ZV, '8' at 5") << QByteArray("ZV-408 V1") << 100;
        QTest::newRow("other, '6' at 2") << QByteArray("AB6-1") << 90;
        QTest::newRow("other, '6' at 5") << QByteArray("AB-406") << 100;
    }
    // The slider's range is set when the page is built from the parameters the rig reads.
    void brightnessEndsAt90OnSixModels() {
        QFETCH(QByteArray, version);
        QFETCH(int, maximum);
        Rig rig({{"VERSION_ID", version}});
        QCOMPARE(rig.system()->brightnessSlider()->maximum(), maximum);
    }

    // While the System page shows, its clock runs and stays within 2 s of the computer's time.
    void pageClockAndDateEntry() {
        Rig rig;
        SystemPage *page = rig.system();
        rig.stack.setCurrentIndex(1);
        QVERIFY(page->clockTimer()->isActive());
        QVERIFY(qAbs(page->pageClock().secsTo(QDateTime::currentDateTime())) <= 2);
        // The entry filled from a page clock of 4 March 2026, 05:06:07.
        rig.entry()->setTextStr(QStringLiteral("2026/03/04  05:06:07"));
        // setTextStr splits the "yyyy/MM/dd  hh:mm:ss" text, which has two spaces, into six
        // fields.
        QCOMPARE(rig.fields(), (QStringList{"2026", "03", "04", "05", "06", "07"}));
        // Opening the entry page stops the page clock and fills the fields from the current time,
        // so the year matches now's first four characters.
        page->ButtonOption(SystemPage::DateTime);
        QCOMPARE(rig.stack.currentIndex(), 11);
        QVERIFY(!page->clockTimer()->isActive());
        const QString now = QDateTime::currentDateTime().toString(QLatin1String(kPageClockFormat));
        QCOMPARE(rig.fields().first(), now.left(4));
        rig.entry()->setTextStr(QStringLiteral("2026/03/04  05:06:07"));
        // Save sends the six fields joined back into the same text, then returns to the System
        // page and restarts its clock.
        QSignalSpy sent(rig.entry(), &SystemTimeSetup::timeSetSignal);
        rig.entry()->button(SystemTimeSetup::Save)->click();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0][0].toString(), QStringLiteral("2026/03/04  05:06:07"));
        // Back on the System page, its clock at the computer's time again.
        QCOMPARE(rig.stack.currentIndex(), 1);
        QVERIFY(qAbs(page->pageClock().secsTo(QDateTime::currentDateTime())) <= 2);
        QVERIFY(page->clockTimer()->isActive());
        // Leaving the System page stops its clock.
        rig.stack.setCurrentIndex(0);
        QVERIFY(!page->clockTimer()->isActive());
    }

    // Each row opens one field (0 year up to 5 second), types keys and gives the text and notice
    // expected. A value out of range keeps the field's earlier text and shows the notice. Month 0
    // keeps "01" and year 1979 keeps "2025". A valid entry is zero-padded, so 7 gives "07". EXIT
    // keeps "30".
    void fieldEntries_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("notice");
        QTest::newRow("month 7") << 1 << "7E"
                                 << "07"
                                 << "";
        QTest::newRow("month 0") << 1 << "0E"
                                 << "01"
                                 << "Please input numbers from 1 to 12";
        // Day 31 is accepted; only values outside 1 to 31 are refused.
        QTest::newRow("day 31 in February") << 2 << "31E"
                                            << "31"
                                            << "";
        QTest::newRow("day 0") << 2 << "0E"
                               << "28"
                               << "Input numbers from 1 to 31";
        QTest::newRow("year 1979") << 0 << "1979E"
                                   << "2025"
                                   << "Please input numbers from 1980 to 2037";
        QTest::newRow("year 2037") << 0 << "2037E"
                                   << "2037"
                                   << "";
        QTest::newRow("hour 0") << 3 << "0E"
                                << "00"
                                << "";
        QTest::newRow("EXIT") << 4 << "5X"
                              << "30"
                              << "";
    }
    void fieldEntries() {
        QFETCH(int, field);
        QFETCH(QString, keys);
        QFETCH(QString, text);
        QFETCH(QString, notice);
        Rig rig;
        rig.stack.setCurrentIndex(11);
        // The field values before entry are 2025, 01, 28, 12, 30 and 45.
        rig.entry()->setTextStr(QStringLiteral("2025/01/28  12:30:45"));
        rig.entry()->button(field)->click();
        QVERIFY(rig.keyboard->isVisible());
        // While the keypad is open the page's buttons do nothing.
        rig.entry()->button(SystemTimeSetup::Back)->click();
        QCOMPARE(rig.stack.currentIndex(), 11);
        rig.type(keys);
        QVERIFY(!rig.keyboard->isVisible());
        QCOMPARE(rig.entry()->fieldText(field), text);
        // The box shows only when the row names a notice, and it then has a visible close button.
        QCOMPARE(rig.box->isVisible(), !notice.isEmpty());
        if (!notice.isEmpty()) {
            QCOMPARE(rig.box->text(), notice);
            QVERIFY(rig.box->closeButton()->isVisibleTo(rig.box.get()));
        }
        rig.entry()->button(SystemTimeSetup::Back)->click();
        QCOMPARE(rig.stack.currentIndex(), 1);
    }

    void comButtonOpensTheSyncPageForItsPort() {
        Rig rig;
        rig.stack.setCurrentIndex(11);
        // A stale back flag; opening the page through a Com button clears it to 0.
        rig.sync()->setBackflag(5);
        rig.entry()->button(SystemTimeSetup::Com2)->click();
        QCOMPARE(rig.stack.currentIndex(), 12);
        QCOMPARE(rig.sync()->port(), 2);
        QCOMPARE(rig.sync()->backFlag(), 0);
        QCOMPARE(rig.sync()->portPicture(), QStringLiteral("./icon/com2_label.png"));
        // The station button shows STATION_NUMBER2 for the chosen port 2.
        QCOMPARE(rig.sync()->button(SynTimeSetup::Station)->text(), QStringLiteral("2"));
        QVERIFY(rig.sync()->button(SynTimeSetup::HmiToPlc)->isVisibleTo(rig.sync()));
        QVERIFY(rig.sync()->button(SynTimeSetup::PlcToHmi)->isVisibleTo(rig.sync()));
    }

    // Each expected step is written as text. A bit or word step gives device=value, a block gives
    // its words in hex, and "@" gives the image offset. In the FX row the seven words are hex for
    // 1, 59, 23, 5, 1, 2025 and 0 at 23:59:01 on Sunday 5 January 2025. The last word is 0 on
    // Sunday and 0002 in the Tuesday rows.
    void clockWriteSteps_data() {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("model");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QStringList>("steps");
        const QDateTime tuesday(QDate(2025, 1, 7), QTime(14, 5, 9));
        const QDateTime sunday(QDate(2025, 1, 5), QTime(23, 59, 1));
        QTest::newRow("MelQ") << QByteArray("MelQ") << QByteArray("Q02") << tuesday
                              << QStringList{"block SD210 2501071405090002 @113636", "bit SM210=1 @35142",
                                             "pause 200", "bit SM210=0 @35142"};
        QTest::newRow("MelQnA") << QByteArray("MelQnA") << QByteArray() << tuesday
                                << QStringList{"block SD210 2501071405090002 @113636", "bit SM210=1 @35142",
                                               "pause 200", "bit SM210=0 @35142"};
        QTest::newRow("MelFX on Sunday") << QByteArray("MelFX") << QByteArray("FX2") << sunday
                                         << QStringList{"bit M8015=1 @1136",
                                                        "block D8013 0001003B0017000500010"
                                                        "7E90000 @17850",
                                                        "bit M8015=0 @1136"};
        QTest::newRow("FaconFB") << QByteArray("FaconFB") << QByteArray() << tuesday
                                 << QStringList{"bit M1952=1 @316",
                                                "block R4128 00090005000E0007000100190002 @16790",
                                                "bit M1952=0 @316"};
        QTest::newRow("MelA") << QByteArray("MelA") << QByteArray() << tuesday
                              << QStringList{"block D9025 2501071405090002 @23343", "bit M9025=1 @2160",
                                             "pause 200", "bit M9025=0 @2160"};
        QTest::newRow("OmHost CQM1H")
            << QByteArray("OmHost") << QByteArray("CQM1H") << tuesday
            << QStringList{"word AR21=16384 @86382", "pause 70", "block AR18 0509071425016402 @86376",
                           "pause 70", "word AR21=32770 @86382"};
        // OmHost with a model other than CQM1H gives no steps.
        QTest::newRow("OmHost other")
            << QByteArray("OmHost") << QByteArray("CS1") << tuesday << QStringList{};
        QTest::newRow("PanaFP FP0") << QByteArray("PanaFP") << QByteArray("FP0") << tuesday
                                    << QStringList{"block DT9054 0509071425010002 @20716"};
        QTest::newRow("PanaFP FP2") << QByteArray("PanaFP") << QByteArray("FP2") << tuesday
                                    << QStringList{"block DT90054 0509071425010002 @182716"};
        // A year of 2100 gives no steps.
        QTest::newRow("year 2100") << QByteArray("MelQ") << QByteArray()
                                   << QDateTime(QDate(2100, 1, 1), QTime()) << QStringList{};
    }
    // Renders each step kind into the text used in the data rows. Read steps add nothing, so only
    // steps that write or pause are compared.
    void clockWriteSteps() {
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, model);
        QFETCH(QDateTime, now);
        QFETCH(QStringList, steps);
        QStringList got;
        for (const ClockSyncStep &s : clocksync::writeSteps(type, model, now)) {
            const QString dev = QString::fromLatin1(s.device) + QString::number(s.address);
            switch (s.kind) {
            case ClockSyncStep::Bit:
                got << QStringLiteral("bit %1=%2 @%3").arg(dev).arg(s.value).arg(s.offset);
                break;
            case ClockSyncStep::Word:
                got << QStringLiteral("word %1=%2 @%3").arg(dev).arg(s.value).arg(s.offset);
                break;
            case ClockSyncStep::Block:
                got << QStringLiteral("block %1 %2 @%3").arg(dev, QString::fromLatin1(s.words)).arg(s.offset);
                break;
            case ClockSyncStep::Pause:
                got << QStringLiteral("pause %1").arg(s.value);
                break;
            case ClockSyncStep::Read:
                break;
            }
        }
        QCOMPARE(got, steps);
    }

    void syncPageWritesThroughTheDeviceService() {
        Rig rig;
        // COM1 is "NONE", COM2 is MelQ Q02 and COM3 is FaconFB.
        setPorts({{"NONE", ""}, {"MelQ", "Q02"}, {"FaconFB", ""}});
        // Offline, the writes go to the recorder and the block lands in the image, where
        // blockWords reads it.
        simulationMode = SimOffline;
        QList<RecordedWrite> writes;
        plcAccess.setWriteRecorder(
            [&](const WriteRequest &r, int32_t value, QAnyStringView, QAnyStringView source) {
                // At most four characters of the tag name are taken, so the device text stays
                // bounded.
                writes.append({QByteArray(r.tag.name, int(qstrnlen(r.tag.name, 4))), r.tag.address,
                               r.tag.connection, r.tag.station, value, source.toString()});
            });
        // Fixes the clock at Tuesday 7 January 2025 14:05:09, matching the MelQ and FaconFB rows
        // of clockWriteSteps.
        clocksync::clock() = [] { return QDateTime(QDate(2025, 1, 7), QTime(14, 5, 9)); };
        // COM2 "MelQ": the block into the image, SM210 on, 200 ms, off.
        rig.sync()->receiveComInf(2);
        rig.sync()->button(SynTimeSetup::HmiToPlc)->click();
        QCOMPARE(rig.stack.currentIndex(), 1);
        QCOMPARE(blockWords(ConnCom2, 0, 113636, 4), QStringLiteral("2501071405090002"));
        // Only the two SM210 bit writes are recorded; the block is checked in the image instead.
        QCOMPARE(writes.size(), 2);
        QCOMPARE(writes[0].device + QByteArray::number(writes[0].address), QByteArray("SM210"));
        QCOMPARE(writes[0].value, 1);
        QCOMPARE(writes[1].value, 0);
        // Every write from this page carries the source "Menu-SynTime".
        QCOMPARE(writes[0].source, QStringLiteral("Menu-SynTime"));
        QCOMPARE(rig.pauses, QList<int>{200});
        // COM3 goes to connection 4 with the third station text.
        writes.clear();
        rig.sync()->receiveComInf(3);
        rig.sync()->button(SynTimeSetup::HmiToPlc)->click();
        QCOMPARE(writes.size(), 2);
        // COM3's writes go to connection ConnCom3, with the station taken from STATION_NUMBER3.
        QCOMPARE(writes[0].connection, uint8_t(ConnCom3));
        QCOMPARE(writes[0].station, uint8_t(3));
        QCOMPARE(blockWords(ConnCom3, 3, 16790, 7), QStringLiteral("00090005000E0007000100190002"));
        // "NONE" does nothing and shows the System page.
        writes.clear();
        // Put back on the sync page, since each sync button returns to the System page.
        rig.stack.setCurrentIndex(12);
        rig.sync()->receiveComInf(1);
        rig.sync()->button(SynTimeSetup::HmiToPlc)->click();
        rig.sync()->button(SynTimeSetup::PlcToHmi)->click();
        // A "NONE" port writes nothing in either direction and still returns to the System page.
        QVERIFY(writes.isEmpty());
        QCOMPARE(rig.stack.currentIndex(), 1);
        plcAccess.setWriteRecorder({});
    }

    void readDirectionAndOffsetsOutsideTheImage() {
        Rig rig;
        // COM1 is MelA and COM2 is MelQ.
        setPorts({{"MelA", ""}, {"MelQ", ""}});
        simulationMode = SimOffline;
        QList<RecordedWrite> writes;
        plcAccess.setWriteRecorder([&](const WriteRequest &r, int32_t value, QAnyStringView, QAnyStringView) {
            writes.append({QByteArray(r.tag.name, int(qstrnlen(r.tag.name, 4))),
                           r.tag.address,
                           r.tag.connection,
                           r.tag.station,
                           value,
                           {}});
        });
        rig.sync()->receiveComInf(1);
        // Reading from the PLC on MelA pulses M9028 to 1 and then 0 with no pause, unlike the MelA
        // write, which pauses 200 ms.
        rig.sync()->button(SynTimeSetup::PlcToHmi)->click();
        QCOMPARE(writes.size(), 2);
        QCOMPARE(writes[0].device + QByteArray::number(writes[0].address), QByteArray("M9028"));
        QCOMPARE(writes[1].device + QByteArray::number(writes[1].address), QByteArray("M9028"));
        QCOMPARE(QList<int>({writes[0].value, writes[1].value}), QList<int>({1, 0}));
        QVERIFY(rig.pauses.isEmpty());
        // An image too small for the family's devices: nothing at all is written.
        writes.clear();
        // Images with 1024 and 1 in place of 200000 and 16, too small for MelQ's device offsets.
        plcAccess.createImages({0, 1024, 1024, 0, 0}, {0, 1, 1, 0, 0});
        rig.sync()->receiveComInf(2);
        rig.sync()->button(SynTimeSetup::HmiToPlc)->click();
        // The offsets are checked before any step runs, so no bit is left set and no pause is
        // taken.
        QVERIFY(writes.isEmpty());
        QVERIFY(rig.pauses.isEmpty());
        plcAccess.setWriteRecorder({});
    }

    void stationNumbers() {
        Rig rig;
        rig.sync()->receiveComInf(1);
        rig.stack.setCurrentIndex(12);
        rig.sync()->button(SynTimeSetup::Station)->click();
        // The station keypad accepts numbers up to 128.
        QCOMPARE(rig.keyboard->numMax(), 128);
        rig.type("12E");
        QCOMPARE(rig.sync()->stationText(1), QStringLiteral("12"));
        // Entering a number changes only the text; the file is written on Back.
        QCOMPARE(rig.newSaves(), 0);
        rig.sync()->button(SynTimeSetup::Back)->click();
        // The sync page's Back returns to the date entry page at index 11, not to the System page.
        QCOMPARE(rig.stack.currentIndex(), 11);
        QCOMPARE(rig.fileValue("STATION_NUMBER1"), QByteArray("12"));
        QCOMPARE(rig.newSaves(), 1);
        // EXIT leaves text and slots; Back without an edit still saves.
        rig.stack.setCurrentIndex(12);
        rig.sync()->button(SynTimeSetup::Station)->click();
        // EXIT keeps the entered "12".
        rig.type("9X");
        QCOMPARE(rig.sync()->stationText(1), QStringLiteral("12"));
        rig.sync()->button(SynTimeSetup::Back)->click();
        // Back saves even without an edit, and the other stations keep their values.
        QCOMPARE(rig.newSaves(), 2);
        QCOMPARE(rig.fileValue("STATION_NUMBER1"), QByteArray("12"));
        QCOMPARE(rig.fileValue("STATION_NUMBER2"), QByteArray("2"));
    }

    void clockWordsReachAnFxPlc() {
        // One end of the pseudo-terminal is played by FxPeer, which answers as an FX PLC. The
        // panel opens the other end.
        PtyPair pty;
        QVERIFY(pty.ok());
        FxPeer peer(pty.master());
        Rig rig({{"COM1_BAUDRATE", "9600"},
                 {"COM1_DATA_LENGTH", "7"},
                 {"COM1_PARITY", "Even"},
                 {"COM1_STOP_BIT", "1"},
                 {"COM1_RECEIVE_TIME", "5"},
                 {"COM1_RETRY_COUNT", "2"},
                 {"ZV_COM1_RELATION_PC_PORT", "COM6"}});
        // The relation key names COM6, and comports.map points COM6 at the slave device, so COM1
        // opens the pseudo-terminal.
        rig.cwd.write("comports.map", "COM6=" + QByteArray(ttyname(pty.slave())) + "\n");
        setPorts({{"MelFX", "FX2"}});
        // Drivers are loaded from the folder in the PANELSIM_RUN_DIR environment variable.
        driverLibraryFolder = qEnvironmentVariable("PANELSIM_RUN_DIR");
        plcAccess.loadDrivers();
        PlcReadThread thread;
        thread.start();
        // Waits up to 5 s for the read thread to build its link and open COM1 before writing.
        QTRY_VERIFY_WITH_TIMEOUT(thread.plcLink() && thread.plcLink()->port(ConnCom1) &&
                                     thread.plcLink()->port(ConnCom1)->isOpen(),
                                 5000);
        // Online, the steps go over the link to the peer instead of to the recorder.
        simulationMode = SimOnline;
        clocksync::clock() = [] { return QDateTime(QDate(2025, 1, 5), QTime(23, 59, 1)); };
        rig.sync()->receiveComInf(1);
        rig.sync()->button(SynTimeSetup::HmiToPlc)->click();
        // M8015 on, the seven clock words from D8013, M8015 off.
        const uint16_t d8013 = 0x0E00 + 2 * 13;
        // Waits for the sixth word, the year 0x07E9 (2025), since the words arrive asynchronously
        // through the read thread.
        QTRY_COMPARE_WITH_TIMEOUT(peer.word(d8013 + 10), uint16_t(0x07E9), 5000);
        QCOMPARE(peer.word(d8013), uint16_t(0x0001));
        QCOMPARE(peer.word(d8013 + 2), uint16_t(0x003B));
        QCOMPARE(peer.word(d8013 + 12), uint16_t(0x0000));
        // Stops the thread and unbinds the drivers, so no open port or loaded driver reaches the
        // next test.
        thread.stop(5000);
        resetDriverBinding();
    }
};

QTEST_MAIN(TimePagesTest)
#include "test_timepages.moc"
