// The small setup pages the menu builds without opening them, reached by system stack index:
// the Ethernet page's octets and its saves, the memory transfer page's notices, and the station
// use page's marks in the shared station table and its flag files, and the wake-up schedule's
// slot list and time entry, and the interface tests' hidden gestures, colours and loop-back frame.
#include "core/globals.h"
#include "core/params.h"
#include "core/screengeometry.h"
#include "core/segments.h"
#include "core/valuehelpers.h"
#include "screen/hmi_messagebox.h"
#include "screen/standbytimer.h"
#include "support/binwriter.h"
#include "support/paramfile.h"
#include "support/projectreset.h"
#include "support/testenv.h"
#include "sysmenu/menulinks.h"
#include "sysmenu/menuwindow.h"
#include "sysmenu/numkeyboard.h"
#include "sysmenu/setuppages.h"
#include "sysmenu/switchbutton.h"

#include <QElapsedTimer>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>
#include <cstring>
#include <memory>

namespace {
// Starts from seven default parameter values, then lays each entry of changes over them. A
// matching key replaces its default and a new key is added. The merged map is serialised through
// paramfile::byKey, so each Rig starts from a complete parameter file.
QByteArray parameterFile(const QMap<QString, QByteArray> &changes) {
    QMap<QString, QByteArray> values = {{"SOUND", "1"},
                                        {"VERSION_ID", "ZV-408 V2.10"},
                                        {"NET_IP_ADDRESS", "192.168.1.20"},
                                        {"NET_GATE", "192.168.1.1"},
                                        {"STATION_NUMBER1", "1"},
                                        {"STATION_NUMBER2", "2"},
                                        {"STATION_NUMBER3", "3"}};
    for (auto it = changes.begin(); it != changes.end(); ++it)
        values[it.key()] = it.value();
    return paramfile::byKey(values);
}

// Builds a fresh project with the menu at stack index 0. The pages the tests use are then looked
// up by their index in that same 800x600 stack.
struct Rig {
    explicit Rig(const QMap<QString, QByteArray> &changes = {}) {
        resetProjectState();
        panelModelName = QStringLiteral("ZV-408-CT-00");
        // Both files must be written before readSystemIni and readSystemParameter run. Saves go to
        // systemInf/system7.ini, the same file fileValue reads back.
        cwd.write("system.ini", "7");
        cwd.write("systemInf/system7.ini", parameterFile(changes));
        readSystemIni();
        readSystemParameter();
        stack.resize(800, 600);
        // These lambdas capture this, which is why the destructor resets menuLinks to an empty
        // value: no link may outlive the Rig.
        menuLinks().systemStack = [this] { return &stack; };
        menuLinks().topStack = [] { return nullptr; };
        menuLinks().screenSize = [] { return QSize(800, 600); };
        setScreenSize(800, 600);
        // globalMessageBox is a plain pointer into box. The destructor clears it before box is
        // destroyed.
        box = std::make_unique<HMI_MessageBox>();
        globalMessageBox = box.get();
        keyboard = std::make_unique<NumKeyBoard>(800);
        // The menu is deleted by hand in the destructor, before the stack member is destroyed.
        menu = new MenuWindow(&stack);
        stack.insertWidget(0, menu);
        stack.setCurrentIndex(0);
        stack.show();
        // This is the save counter at the end of setup, so newSaves counts only saves made by the
        // test itself.
        saves = systemParameterSaves();
    }
    ~Rig() {
        delete menu;
        menuLinks() = {};
        globalMessageBox = nullptr;
        resetCoreGlobals();
    }
    // qobject_cast yields null when the index holds no widget or a widget of another type, so a
    // wrong index shows up as a null page.
    template <class Page> Page *page(int index) const { return qobject_cast<Page *>(stack.widget(index)); }
    EthernetPage *ethernet() const { return page<EthernetPage>(15); }
    CommAdvPage *transfer() const { return page<CommAdvPage>(25); }
    // The unsigned difference is taken before the cast. Three saves after setup give 3.
    int newSaves() const { return int(systemParameterSaves() - saves); }
    // Matches on key plus '=', so a key that is only a prefix of another key never matches.
    // Returns "<missing>" when no line carries the key.
    QByteArray fileValue(const char *key) const {
        for (const QByteArray &line : cwd.read("systemInf/system7.ini").split('\n'))
            if (line.startsWith(QByteArray(key) + '=')) return line.mid(int(std::strlen(key)) + 1).trimmed();
        return "<missing>";
    }
    // Keypad presses: digits, E for Enter, X for Exit.
    void type(const QString &keys) const {
        for (QChar c : keys) {
            // Keypad ids: digit d is id d-1 and 0 is id 9. For example, "254E" clicks ids 1, 4, 3
            // and then kEnter.
            int id = NumKeyBoard::kEnter;
            if (c == QLatin1Char('X'))
                id = NumKeyBoard::kExit;
            else if (c != QLatin1Char('E'))
                id = c == QLatin1Char('0') ? 9 : c.digitValue() - 1;
            keyboard->key(id)->click();
        }
    }
    // Buttons 2 to 5 hold the address octets and buttons 6 to 9 the gateway octets, as the data
    // rows below show.
    QStringList octets() const {
        QStringList out;
        for (int id = 2; id <= 9; ++id)
            out << ethernet()->button(id)->text();
        return out;
    }

    // Declared first, so the temporary directory is destroyed after every other member, including
    // the stack and its pages.
    TempCwd cwd;
    // Collects the message boxes shown during a test. Each entry records its caption and text.
    Recorder rec;
    mutable QStackedWidget stack;
    MenuWindow *menu = nullptr;
    std::unique_ptr<HMI_MessageBox> box;
    std::unique_ptr<NumKeyBoard> keyboard;
    uint32_t saves = 0;
};

// The project information's station counts of COM1 and COM2.
void setStationCounts(uint16_t com1, uint16_t com2) {
    // Builds a 359-byte image with COM1's count at offset 294 and COM2's count at offset 300. It
    // copies all 359 bytes over the ProjectInfo segment, so that segment must be at least that
    // long.
    BinWriter info(359);
    info.u16(294, com1).u16(300, com2);
    std::memcpy(segmentData(SegmentId::ProjectInfo), info.data().constData(), 359);
}

// The gesture clock at a time of day; each press reads it.
struct GestureClock {
    // Every gesture press asks interfacetest::clock for the time, so the lambda returning now
    // makes presses land at fixed moments. The destructor puts the real clock back.
    GestureClock() {
        interfacetest::clock() = [this] { return now; };
    }
    ~GestureClock() {
        interfacetest::clock() = [] { return QDateTime::currentDateTime(); };
    }
    void at(const char *time) {
        // The date is fixed and only the time of day changes. The text is parsed as HH:mm:ss.
        now = QDateTime(QDate(2026, 5, 4), QTime::fromString(QString::fromLatin1(time)));
    }
    QDateTime now;
};

// Press and release at one point with no move in between, as a single tap.
void pressAt(QWidget *page, int x, int y) {
    QTest::mousePress(page, Qt::LeftButton, {}, QPoint(x, y));
    QTest::mouseRelease(page, Qt::LeftButton, {}, QPoint(x, y));
}

QColor areaColour(const ScreenPatternTestPage *page) {
    // An area that does not fill its background has shown no colour yet. The invalid QColor
    // returned here lets tests check that nothing is painted.
    if (!page->colourArea()->autoFillBackground()) return {};
    return page->colourArea()->palette().color(QPalette::Window);
}

QStringList split(const char *text) {
    // Empty parts are kept, so "10,0,5,,10" gives five entries, the fourth one empty.
    return QString::fromLatin1(text).split(QLatin1Char(','));
}
} // namespace

class SetupPagesTest : public QObject {
    Q_OBJECT
private slots:
    void ethernetFillsEachTextOnItsOwnButtons_data() {
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<QByteArray>("gateway");
        QTest::addColumn<QStringList>("octets");
        QTest::newRow("four parts each")
            << QByteArray("192.168.1.20") << QByteArray("192.168.1.1") << split("192,168,1,20,192,168,1,1");
        // A short address keeps the gateway on the gateway buttons.
        QTest::newRow("three-part address")
            << QByteArray("10.0.5") << QByteArray("10.0.0.1") << split("10,0,5,,10,0,0,1");
        // "10..0.7.8" has five dot parts. The empty one is skipped, which leaves 10, 0, 7, 8 for
        // the address, and the empty gateway leaves all four gateway buttons blank.
        QTest::newRow("empty parts skipped")
            << QByteArray("10..0.7.8") << QByteArray("") << split("10,0,7,8,,,,");
    }
    void ethernetFillsEachTextOnItsOwnButtons() {
        QFETCH(QByteArray, address);
        QFETCH(QByteArray, gateway);
        QFETCH(QStringList, octets);
        Rig rig({{"NET_IP_ADDRESS", address}, {"NET_GATE", gateway}});
        // Compares all eight button texts against the row's expected octets.
        QCOMPARE(rig.octets(), octets);
        // Saving a gateway octet writes the gateway alone; the short address stays as stored.
        rig.stack.setCurrentIndex(15);
        // Button 9 is the last gateway octet.
        rig.ethernet()->button(9)->click();
        rig.type(QStringLiteral("254E"));
        rig.ethernet()->button(EthernetPage::Save)->click();
        // The address text must come back byte for byte, even a three-part one.
        QCOMPARE(rig.fileValue("NET_IP_ADDRESS"), address);
        octets[7] = QStringLiteral("254");
        // Only the edited gateway octet changes. In the empty-parts row, the four gateway texts
        // "", "", "", "254" join to "...254".
        QCOMPARE(rig.fileValue("NET_GATE"), octets.mid(4).join(QLatin1Char('.')).toLatin1());
    }

    void ethernetSaveWritesOnlyTheChangedSlot() {
        Rig rig;
        rig.stack.setCurrentIndex(15);
        EthernetPage *page = rig.ethernet();
        // Button 6 is the first gateway octet.
        page->button(6)->click();
        QVERIFY(rig.keyboard->isVisible());
        // The keypad limit for an octet is 255.
        QCOMPARE(rig.keyboard->numMax(), 255);
        // The page's buttons are deaf while the keypad is open.
        page->button(EthernetPage::Back)->click();
        QCOMPARE(rig.stack.currentIndex(), 15);
        // "25" is within 255 but "256" is not, so the last digit is dropped and Enter stores 25.
        rig.type(QStringLiteral("256E")); // the 6 is refused
        QVERIFY(!rig.keyboard->isVisible());
        QCOMPARE(page->button(6)->text(), QStringLiteral("25"));
        // Only the gateway was touched, so only the gateway flag is set.
        QCOMPARE(page->changedFlags(), uint8_t(EthernetPage::GatewayChanged));
        page->button(EthernetPage::Save)->click();
        // Save leaves for stack index 3, writes once and clears the change flags.
        QCOMPARE(rig.stack.currentIndex(), 3);
        QCOMPARE(rig.newSaves(), 1);
        QCOMPARE(rig.fileValue("NET_GATE"), QByteArray("25.168.1.1"));
        QCOMPARE(rig.fileValue("NET_IP_ADDRESS"), QByteArray("192.168.1.20"));
        QCOMPARE(page->changedFlags(), uint8_t(0));

        // 255 is accepted.
        rig.stack.setCurrentIndex(15);
        // Button 2 is the first address octet. 255 is exactly at the keypad limit.
        page->button(2)->click();
        rig.type(QStringLiteral("255E"));
        page->button(EthernetPage::Save)->click();
        QCOMPARE(rig.fileValue("NET_IP_ADDRESS"), QByteArray("255.168.1.20"));
        QCOMPARE(rig.newSaves(), 2);

        // Save without a change still writes the file and leaves.
        rig.stack.setCurrentIndex(15);
        page->button(EthernetPage::Save)->click();
        QCOMPARE(rig.newSaves(), 3);
        QCOMPARE(rig.stack.currentIndex(), 3);
    }

    void ethernetBackDiscardsEdits() {
        Rig rig;
        rig.stack.setCurrentIndex(15);
        EthernetPage *page = rig.ethernet();
        page->button(5)->click();
        rig.type(QStringLiteral("99E"));
        page->button(7)->click();
        // Enter with nothing typed leaves button 7's text as it was.
        rig.type(QStringLiteral("E")); // an empty answer changes nothing
        QCOMPARE(page->button(5)->text(), QStringLiteral("99"));
        page->button(EthernetPage::Back)->click();
        QCOMPARE(rig.stack.currentIndex(), 3);
        // Back restores the button texts from the stored parameters and saves nothing.
        QCOMPARE(rig.octets(), split("192,168,1,20,192,168,1,1"));
        QCOMPARE(page->changedFlags(), uint8_t(0));
        QCOMPARE(rig.newSaves(), 0);
        // The edit never reached the in-memory parameter either.
        QCOMPARE(SystemParameters[NET_IP_ADDRESS].value(), QStringLiteral("192.168.1.20"));
    }

    void transferButtonsAnswerWithTheNotice() {
        Rig rig({{"AUTO_COPY", "1"}, {"MEMORY_LOAD", "1"}});
        rig.stack.setCurrentIndex(25);
        CommAdvPage *page = rig.transfer();
        QCOMPARE(page->objectName(), QStringLiteral("CommAdvPage"));
        // Starting with AUTO_COPY "1" copied nothing and saved nothing.
        QCOMPARE(rig.newSaves(), 0);
        QVERIFY(rig.rec.boxes.empty());
        int notices = 0;
        // Ids from FirstUsb up to, but not including, FirstSd are hidden. Six of the ten ids are
        // visible, so that range covers four ids.
        for (int id = 1; id <= 10; ++id) {
            const bool usb = id >= CommAdvPage::FirstUsb && id < CommAdvPage::FirstSd;
            QCOMPARE(page->button(id)->isVisible(), !usb);
            if (usb) continue;
            page->button(id)->click();
            ++notices;
            QCOMPARE(int(rig.rec.boxes.size()), notices);
            QCOMPARE(rig.rec.boxes.back().caption, QStringLiteral("Warning"));
            // The notice text ends in a space, and every visible button shows the same notice
            // without leaving the page.
            QCOMPARE(rig.rec.boxes.back().text, QStringLiteral("This function is not opened. "));
            QCOMPARE(rig.stack.currentIndex(), 25);
        }
        QCOMPARE(notices, 6);
        page->button(CommAdvPage::Back)->click();
        QCOMPARE(rig.stack.currentIndex(), 3);
        // Back leaves for index 3 without adding a notice.
        QCOMPARE(int(rig.rec.boxes.size()), notices);
    }

    void transferSlotsOnlyPrepareTexts() {
        Rig rig;
        CommAdvPage *page = rig.transfer();
        // The page is never made current here. Each slot only fills statusTexts, which grows from
        // 5 to 6 entries, and shows no box.
        QVERIFY(!page->sd_press());
        QVERIFY(!page->usb_press());
        page->usb_upload();
        QCOMPARE(page->statusTexts().size(), 5);
        QCOMPARE(page->statusTexts().at(2), QStringLiteral("HMI hasn't existed any project."));
        page->sd_download();
        QCOMPARE(page->statusTexts().size(), 6);
        QCOMPARE(page->statusTexts().last(),
                 QStringLiteral("The project in SD device has already downloaded."));
        QVERIFY(rig.rec.boxes.empty());
        QCOMPARE(rig.newSaves(), 0);
    }

    void stationPortsCycleShowingEachStoredMark() {
        Rig rig;
        // Marks sit at 1 + port x 128 + station, with ports ordered COM1, COM2, Ethernet, COM3.
        // That makes 513 bytes in all. A zero byte shows "Using" and the stored 1 and 5 both show
        // "UnUsing".
        uint8_t *table = segmentData(SegmentId::FaStations);
        table[1 + 128 + 9] = 1;     // COM2 station 9
        table[1 + 3 * 128 + 9] = 5; // COM3 station 9
        rig.stack.setCurrentIndex(24);
        auto *page = rig.page<DevStationSetPage>(24);
        QPushButton *port = page->button(DevStationSetPage::Port);
        QPushButton *state = page->button(DevStationSetPage::State);
        page->button(DevStationSetPage::Station)->click();
        // Station numbers go up to 127.
        QCOMPARE(rig.keyboard->numMax(), 127);
        rig.type(QStringLiteral("9E"));
        QVERIFY(!rig.keyboard->isVisible());
        QStringList seen;
        for (int i = 0; i < 5; ++i) {
            seen << port->text() + QLatin1Char(':') + state->text();
            if (i < 4) port->click();
        }
        // Port cycles COM1, COM2, Ethernet, COM3 and back to COM1. Each stop shows that port's
        // stored mark for station 9.
        QCOMPARE(seen, split("COM1:Using,COM2:UnUsing,Ethernet:Using,COM3:UnUsing,COM1:Using"));

        // A flip without SET is discarded by a change of port or station.
        state->click();
        QCOMPARE(state->text(), QStringLiteral("UnUsing"));
        QCOMPARE(table[1 + 9], uint8_t(0));
        port->click();
        port->click();
        port->click();
        port->click();
        // Four port clicks return to COM1, and the unsaved flip is gone.
        QCOMPARE(state->text(), QStringLiteral("Using"));
        state->click();
        page->button(DevStationSetPage::Station)->click();
        rig.type(QStringLiteral("9E"));
        QCOMPARE(state->text(), QStringLiteral("Using"));
        QCOMPARE(table[1 + 9], uint8_t(0));
        // SET stores the shown mark at once.
        state->click();
        page->button(DevStationSetPage::Set)->click();
        // COM1 station 9 is byte 1 + 9 = 10, now 1.
        QCOMPARE(table[1 + 9], uint8_t(1));
        page->button(DevStationSetPage::Back)->click();
        QCOMPARE(rig.stack.currentIndex(), 3);
    }

    void stationLastByteAndSave() {
        Rig rig;
        // COM1 has no stations and COM2 has 20.
        setStationCounts(0, 20);
        uint8_t *table = segmentData(SegmentId::FaStations);
        rig.stack.setCurrentIndex(24);
        auto *page = rig.page<DevStationSetPage>(24);
        for (int i = 0; i < 3; ++i)
            page->button(DevStationSetPage::Port)->click(); // COM3
        page->button(DevStationSetPage::Station)->click();
        // "12" fits the limit of 127 but "128" does not, so the station becomes 12.
        rig.type(QStringLiteral("128E")); // the 8 is refused
        QCOMPARE(page->station(), 12u);
        page->button(DevStationSetPage::Station)->click();
        rig.type(QStringLiteral("127E"));
        page->button(DevStationSetPage::State)->click();
        page->button(DevStationSetPage::Set)->click();
        // COM3 station 127 is 1 + 3 x 128 + 127 = 512, the last byte of the 513.
        QCOMPARE(table[512], uint8_t(1));
        QCOMPARE(int(std::count(table, table + 513, 1)), 1); // the last byte of the table

        // COM2 station 4 and an Ethernet station marked too.
        table[1 + 128 + 4] = 1;
        table[1 + 2 * 128 + 4] = 1;
        table[1 + 6] = 1; // COM1, which has no stations in this project
        QVERIFY(rig.cwd.write("project/keep", ""));
        // Save stays on index 24.
        page->button(DevStationSetPage::Save)->click();
        QCOMPARE(rig.stack.currentIndex(), 24);
        // No flag file for the port whose station count is 0, even though COM1 station 6 is
        // marked.
        QVERIFY(!QFile::exists(rig.cwd.file(ValueHelpers::stationFlagFile(1))));
        // Of all the marks, only COM2 station 4 appears in file 2, written as station=1 on its own
        // line.
        QCOMPARE(rig.cwd.read(ValueHelpers::stationFlagFile(2)), QByteArray("4=1\n"));
        QDir project(rig.cwd.file("project"));
        // After the save, the project folder holds exactly two files, including the one written
        // before it.
        QCOMPARE(project.entryList(QDir::Files).size(), 2);

        // The saved file is what the project loader reads back.
        std::memset(table, 0, 513);
        // Reloading with counts 0 and 20 brings back only COM2 station 4, so the file round-trips
        // through the loader.
        ValueHelpers::loadStationFlags({0, 20});
        QCOMPARE(table[1 + 128 + 4], uint8_t(1));
        QCOMPARE(int(std::count(table, table + 513, 1)), 1);
    }

    void wakeUpEnabledSlotLocksTheOtherRows() {
        // An ENABLE_ID of 2 means slot B, row 1, is the enabled one. A value of 0, as in the next
        // test, means no slot.
        Rig rig({{"STANDBY_WAKEUP_TIME_ENABLE_ID", "2"}, {"STANDBY_WAKEUP_TIME_A_ON", "08:00:00"}});
        rig.stack.setCurrentIndex(13);
        auto *list = rig.page<AutoWakeTimeShow>(13);
        QCOMPARE(list->switchIcon(1), QStringLiteral("./icon/wakeup_switch_on.png"));
        QCOMPARE(list->switchIcon(0), QStringLiteral("./icon/wakeup_switch_off.png"));
        // While a slot is enabled, the other rows' time buttons and switches do nothing. The page
        // stays, the selected slot stays 2 and changed stays 0.
        for (int row = 0; row < 4; ++row) {
            list->button(AutoWakeTimeShow::onId(row))->click();
            list->button(AutoWakeTimeShow::offId(row))->click();
            if (row != 1) list->button(AutoWakeTimeShow::switchId(row))->click();
        }
        QCOMPARE(rig.stack.currentIndex(), 13);
        QCOMPARE(list->selectedSlot(), 2);
        QCOMPARE(list->changed(), 0);
        // Disabling B frees the rows again.
        list->button(AutoWakeTimeShow::switchId(1))->click();
        QCOMPARE(list->selectedSlot(), 0);
        QCOMPARE(list->switchIcon(1), QStringLiteral("./icon/wakeup_switch_off.png"));
        // Opening row 0 goes to the entry page at index 14 with slot A's stored time split into
        // fields.
        list->button(AutoWakeTimeShow::onId(0))->click();
        QCOMPARE(rig.stack.currentIndex(), 14);
        auto *entry = rig.page<AutoWakeTimeSetup>(14);
        QCOMPARE(entry->fieldText(AutoWakeTimeSetup::OnHour), QStringLiteral("08"));
        entry->button(AutoWakeTimeSetup::Back)->click();
        QCOMPARE(rig.stack.currentIndex(), 13);
    }

    void wakeUpBackRestoresAndSaveWrites() {
        Rig rig({{"STANDBY_WAKEUP_TIME_ENABLE_ID", "0"},
                 {"STANDBY_WAKEUP_TIME_C_ON", "07:00:00"},
                 {"STANDBY_WAKEUP_TIME_C_OFF", "19:00:00"}});
        auto *list = rig.page<AutoWakeTimeShow>(13);
        auto *entry = rig.page<AutoWakeTimeSetup>(14);
        // Opens slot C, sets its on time to 06:30 through the keypad and saves it into the list.
        // The seconds stay 00 from the old "07:00:00". Switching C on then makes the selected slot
        // 3.
        const auto editC = [&] {
            rig.stack.setCurrentIndex(13);
            list->button(AutoWakeTimeShow::onId(2))->click();
            QCOMPARE(rig.stack.currentIndex(), 14);
            entry->button(AutoWakeTimeSetup::OnHour)->click();
            QCOMPARE(rig.keyboard->numMax(), 23);
            rig.type(QStringLiteral("6E"));
            entry->button(AutoWakeTimeSetup::OnMinute)->click();
            QCOMPARE(rig.keyboard->numMax(), 59);
            rig.type(QStringLiteral("30E"));
            entry->button(AutoWakeTimeSetup::Save)->click();
            QCOMPARE(rig.stack.currentIndex(), 13);
            QCOMPARE(list->button(AutoWakeTimeShow::onId(2))->text(), QStringLiteral("06:30:00"));
            list->button(AutoWakeTimeShow::switchId(2))->click();
            QCOMPARE(list->selectedSlot(), 3);
        };
        editC();
        // Back leaves for index 2 and undoes the entry edit and the switch alike, without saving.
        list->button(AutoWakeTimeShow::Back)->click();
        QCOMPARE(rig.stack.currentIndex(), 2);
        QCOMPARE(list->selectedSlot(), 0);
        QCOMPARE(list->switchIcon(2), QStringLiteral("./icon/wakeup_switch_off.png"));
        QCOMPARE(list->button(AutoWakeTimeShow::onId(2))->text(), QStringLiteral("07:00:00"));
        QCOMPARE(rig.newSaves(), 0);

        editC();
        // Save stays on index 13, writes once and clears changed. Slot C's off time is written
        // unchanged.
        list->button(AutoWakeTimeShow::Save)->click();
        QCOMPARE(rig.stack.currentIndex(), 13);
        QCOMPARE(rig.newSaves(), 1);
        QCOMPARE(rig.fileValue("STANDBY_WAKEUP_TIME_ENABLE_ID"), QByteArray("3"));
        QCOMPARE(rig.fileValue("STANDBY_WAKEUP_TIME_C_ON"), QByteArray("06:30:00"));
        QCOMPARE(rig.fileValue("STANDBY_WAKEUP_TIME_C_OFF"), QByteArray("19:00:00"));
        QCOMPARE(list->changed(), 0);
    }

    void wakeUpFieldsAndViews() {
        // An ENABLE_ID of 6 is slot F, row 1 of the second view.
        Rig rig({{"STANDBY_WAKEUP_TIME_ENABLE_ID", "6"},
                 {"STANDBY_WAKEUP_TIME_E_ON", "5:4:3"},
                 {"STANDBY_WAKEUP_TIME_H_OFF", "23:59:59"}});
        auto *list = rig.page<AutoWakeTimeShow>(13);
        auto *entry = rig.page<AutoWakeTimeSetup>(14);
        QCOMPARE(list->font().pixelSize(), 16);
        // A minute answer of 7 shows 07; an hour above 23 cannot be typed.
        rig.stack.setCurrentIndex(14);
        // The text is the on time, a slash, then the off time. Each field is shown zero-padded to
        // two digits, so 5:4:3 gives 05, 04, 03.
        entry->setTextStr(QStringLiteral("5:4:3/23:59:59"));
        QCOMPARE(entry->fieldText(AutoWakeTimeSetup::OnHour), QStringLiteral("05"));
        QCOMPARE(entry->fieldText(AutoWakeTimeSetup::OnSecond), QStringLiteral("03"));
        entry->button(AutoWakeTimeSetup::OffMinute)->click();
        rig.type(QStringLiteral("7E"));
        QCOMPARE(entry->fieldText(AutoWakeTimeSetup::OffMinute), QStringLiteral("07"));
        entry->button(AutoWakeTimeSetup::OffHour)->click();
        rig.type(QStringLiteral("24E")); // the 4 is refused
        // "2" is taken and "24" is over 23, so the field shows 02.
        QCOMPARE(entry->fieldText(AutoWakeTimeSetup::OffHour), QStringLiteral("02"));

        rig.stack.setCurrentIndex(13);
        QCOMPARE(list->rowLetter(0), QStringLiteral("A"));
        // The second view shows slots E to H and a 2/2 title.
        list->button(AutoWakeTimeShow::NextPrev)->click();
        QCOMPARE(list->view(), 1);
        QCOMPARE(list->title(), QStringLiteral("Setup(2/2)"));
        QStringList letters;
        for (int row = 0; row < 4; ++row)
            letters << list->rowLetter(row);
        QCOMPARE(letters, split("E.,F.,G.,H."));
        // List buttons show the stored text as it is, without padding.
        QCOMPARE(list->button(AutoWakeTimeShow::onId(0))->text(), QStringLiteral("5:4:3"));
        QCOMPARE(list->button(AutoWakeTimeShow::offId(3))->text(), QStringLiteral("23:59:59"));
        QCOMPARE(list->switchIcon(1), QStringLiteral("./icon/wakeup_switch_on.png")); // F
        // On the second view, Back returns to the first view instead of leaving the page.
        list->button(AutoWakeTimeShow::Back)->click();
        QCOMPARE(list->view(), 0);
        QCOMPARE(list->title(), QStringLiteral("Setup(1/2)"));
        QCOMPARE(list->rowLetter(0), QStringLiteral("A."));
        QCOMPARE(list->switchIcon(1), QStringLiteral("./icon/wakeup_switch_off.png"));
    }

    void interfaceStartGesture() {
        Rig rig;
        GestureClock clock;
        rig.stack.setCurrentIndex(6);
        auto *page = rig.page<InterfacePage>(6);
        auto *pattern = rig.page<ScreenPatternTestPage>(20);
        QVERIFY(pattern);
        // Presses outside the strip are not counted (sx is 2.5 here).
        clock.at("12:30:00");
        pressAt(page, 5, 60);
        pressAt(page, 5, 140);
        pressAt(page, 50, 100);
        QCOMPARE(page->pressCount(), 0);
        // First at 12:59:58, fifth at 13:00:01: the fifth starts a new attempt.
        clock.at("12:59:58");
        for (int i = 0; i < 4; ++i)
            pressAt(page, 5, 100);
        // The fifth press of the first attempt comes three seconds after its first and restarts
        // the count at 1.
        clock.at("13:00:01");
        pressAt(page, 5, 100);
        QCOMPARE(rig.stack.currentIndex(), 6);
        QCOMPARE(page->pressCount(), 1);
        // An ignored press neither counts nor resets the count.
        pressAt(page, 50, 100); // x = 20 x sx is outside
        QCOMPARE(page->pressCount(), 1);
        for (int i = 0; i < 3; ++i)
            pressAt(page, 5, 100);
        QCOMPARE(rig.stack.currentIndex(), 6);
        clock.at("13:00:04");
        QElapsedTimer started;
        started.start();
        // This attempt runs from 13:00:01 to 13:00:04, also three seconds, and its fifth press
        // opens the pattern page at index 20 in repeat mode.
        pressAt(page, 5, 100);
        QCOMPARE(rig.stack.currentIndex(), 20);
        QCOMPARE(pattern->repeatFlag(), 1);
        QVERIFY(pattern->running());
        QVERIFY(!areaColour(pattern).isValid());
        // The area stays unpainted at first. Black appears within three seconds, but not before
        // about 900 ms have passed.
        QTRY_COMPARE_WITH_TIMEOUT(areaColour(pattern), QColor(0, 0, 0), 3000);
        QVERIFY(started.elapsed() >= 900);
        QVERIFY(rig.rec.boxes.empty());
    }

    void patternCycleAndExitGesture() {
        Rig rig;
        GestureClock clock;
        clock.at("08:15:10");
        auto *page = rig.page<InterfacePage>(6);
        auto *pattern = rig.page<ScreenPatternTestPage>(20);
        // The area height is 240 x sy. With sy = 600 / 320 = 1.875, that gives 450.
        QCOMPARE(pattern->colourArea()->geometry(), QRect(0, 0, 800, 450)); // sy x 240, sy = 600 / 320
        rig.stack.setCurrentIndex(6);
        for (int i = 0; i < 5; ++i)
            pressAt(page, 5, 100);
        QCOMPARE(rig.stack.currentIndex(), 20);
        // White appears twice, so the cycle is six steps long and the seventh change returns to
        // black.
        const QList<QColor> expected = {QColor(0, 0, 0),   QColor(255, 0, 0),     QColor(0, 255, 0),
                                        QColor(0, 0, 255), QColor(255, 255, 255), QColor(255, 255, 255),
                                        QColor(0, 0, 0),   QColor(255, 0, 0)};
        QList<QColor> seen;
        for (int i = 0; i < expected.size(); ++i) {
            pattern->changeScreenPattern();
            seen << areaColour(pattern);
        }
        QCOMPARE(seen, expected);
        QCOMPARE(rig.stack.currentIndex(), 20); // repeat mode never leaves by itself

        // The corner exit: presses elsewhere neither count nor reset; a waking press is not counted.
        systemValues.standbyTime = 5;
        ProjectStandBy standBy;
        createProjectStandBy(standBy);
        pressAt(pattern, 10, 10);
        pressAt(pattern, 10, 10);
        // Presses at x 30 or y 30 fall outside the corner, while 29 still counts.
        pressAt(pattern, 30, 10);
        pressAt(pattern, 10, 30);
        QCOMPARE(pattern->pressCount(), 2);
        currentStandByTimer()->lcdoff();
        // This press wakes the screen and is not counted, so the count stays 2.
        pressAt(pattern, 10, 10);
        QCOMPARE(pattern->pressCount(), 2);
        // Three more corner presses make five, which ends the test and returns to index 6 with the
        // step and repeat flag cleared.
        for (int i = 0; i < 3; ++i)
            pressAt(pattern, 29, 29);
        QCOMPARE(rig.stack.currentIndex(), 6);
        QVERIFY(!pattern->running());
        QCOMPARE(pattern->repeatFlag(), 0);
        QCOMPARE(pattern->step(), 0);
        QCOMPARE(areaColour(pattern), QColor(255, 0, 0)); // kept until the next start
        deleteProjectStandBy(standBy);

        // A new start begins again with black.
        for (int i = 0; i < 5; ++i)
            pressAt(page, 5, 100);
        QCOMPARE(rig.stack.currentIndex(), 20);
        pattern->changeScreenPattern();
        // The first change after a new start shows black, not the red that was kept.
        QCOMPARE(areaColour(pattern), QColor(0, 0, 0));
    }

    void interfaceButtonsAndLoopBackFrame() {
        Rig rig;
        rig.stack.setCurrentIndex(6);
        auto *page = rig.page<InterfacePage>(6);
        // Three of the ids from Display to Port give the notice. The caption is spelled "Warnning"
        // here and the text has no trailing space.
        for (int id = InterfacePage::Display; id <= InterfacePage::Port; ++id)
            page->button(id)->click();
        QCOMPARE(int(rig.rec.boxes.size()), 3);
        QCOMPARE(rig.rec.boxes.back().caption, QStringLiteral("Warnning"));
        QCOMPARE(rig.rec.boxes.back().text, QStringLiteral("This function is not opened."));
        page->button(InterfacePage::Back)->click();
        // This page's Back leaves for index 0, not index 3.
        QCOMPARE(rig.stack.currentIndex(), 0);

        rig.stack.setCurrentIndex(21);
        auto *loop = rig.page<ComPortTestPage>(21);
        QVERIFY(!loop->progressFrame()->isVisible());
        // Starting the loop-back shows the progress frame and disables Back.
        loop->button(ComPortTestPage::Com2)->click();
        QVERIFY(loop->progressFrame()->isVisible());
        QVERIFY(!loop->button(ComPortTestPage::Back)->isEnabled());
        QCOMPARE(loop->resultText(), QStringLiteral("Data Transfer..."));
        QTest::qWait(20); // the transfer step runs and changes nothing
        QCOMPARE(loop->resultText(), QStringLiteral("Data Transfer..."));
        // Back is disabled during the transfer, so the page stays.
        loop->button(ComPortTestPage::Back)->click();
        QCOMPARE(rig.stack.currentIndex(), 21);
        // Confirm hides the frame and enables Back again.
        loop->button(ComPortTestPage::Confirm)->click();
        QVERIFY(!loop->progressFrame()->isVisible());
        QVERIFY(loop->button(ComPortTestPage::Back)->isEnabled());
        loop->button(ComPortTestPage::Back)->click();
        QCOMPARE(rig.stack.currentIndex(), 6);
    }
};

// Creates the application and runs each private slot, with the _data slot feeding its rows. The
// moc include below is needed because the Q_OBJECT class lives in this .cpp file.
QTEST_MAIN(SetupPagesTest)
#include "test_setuppages.moc"
