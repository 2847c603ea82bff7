// The device monitor window with its screen device lists on a running panel: the state after
// construction, the list actions, closing lists, the radix, tiling, the device information
// files, selecting screens and windows, following the panel, and choices refused while the panel
// shows its system menu, however it got there.
#include "core/coretables.h"
#include "core/devicemonitormailbox.h"
#include "core/globals.h"
#include "core/plcreadthread.h"
#include "core/segments.h"
#include "devmon/commondevices.h"
#include "devmon/devicelistwindow.h"
#include "devmon/devicemonitorwin.h"
#include "devmon/devmonstate.h"
#include "devmon/freeregistdevlist.h"
#include "macro/simplemacro.h"
#include "parts/operating/hmi_button.h"
#include "screen/hmi_userpage.h"
#include "screen/panelscreen.h"
#include "screen/screenloader.h"
#include "screen/screenstate.h"
#include "shell/mainwindow.h"
#include "support/buttonrecord.h"
#include "support/partdevices.h"
#include "support/screenfixture.h"
#include "sysmenu/menuwindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

using screenfile::ScreenFileWriter;

namespace {

// A combo box part whose monitor device is t: the lists take it whatever else the part holds.
QByteArray comboWith(const devrec::Tag &t) {
    // Part type 65 with a zeroed payload, so only the words at 43 to 49, the monitor tag at 111
    // and an empty picture block carry data.
    screenfile::PartRecordWriter r(65, screenfile::payloadSize(65), "combo");
    r.payload().bytes(0, QByteArray(screenfile::payloadSize(65), '\0'));
    r.payload().u16(43, 30).u16(45, 40).u16(47, 100).u16(49, 30);
    r.payload().bytes(111, devrec::tagBytes(t));
    r.trail(screenfile::pictureBlock(QByteArray()));
    return r.bytes();
}

// Every tag gets station 2 and offset 1000 + address. "M" gets kind 1 and the others kind 2; words
// == 2 also turns the first flags argument into 3.
devrec::Tag com1(const QByteArray &name, int32_t address, int words = 0) {
    devrec::Tag t;
    t.connection = 1;
    t.name = name;
    t.address = address;
    t.station = 2;
    t.kind = name == "M" ? 1 : 2;
    t.offset = 1000 + address;
    t.flags = devrec::flags(words == 2 ? 3 : 2, 0, 2, words);
    return t;
}

// The 17-byte record the device information files hold: connection, 4-byte name, address, station,
// kind, points and offset, in that order.
QByteArray deviceRecord(const devrec::Tag &t, uint16_t points) {
    BinWriter w(17);
    w.u8(0, t.connection).text(1, t.name, 4).i32(5, t.address).u8(9, t.station).u8(10, t.kind);
    w.u16(11, points).i32(13, t.offset);
    return w.data();
}

QByteArray u16(uint16_t v) {
    return BinWriter(0).u16(0, v).data();
}

QStringList selectorItems(const QComboBox *c) {
    QStringList items;
    for (int i = 0; i < c->count(); ++i)
        items << c->itemText(i);
    return items;
}

// Texts of the device column, top row first.
QStringList deviceColumn(const DevListBaseInf *list) {
    QStringList out;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        out << list->model()->item(row, DevListBaseInf::DeviceCol)->text();
    return out;
}

// A button at (x, y) with a touch function and no device action.
QByteArray functionButton(int16_t x, int16_t y, uint16_t subcode, uint32_t target = 0) {
    buttonrec::Button b;
    b.x = x;
    b.y = y;
    b.device = partdev::hm(0, 0); // write mode 0
    b.group = 0;
    b.subcode = subcode;
    b.target = target;
    return b.record();
}

// Returns null when no HMI_Button child sits exactly at pos.
HMI_Button *buttonAt(QWidget *page, QPoint pos) {
    for (QObject *child : page->children())
        if (auto *button = qobject_cast<HMI_Button *>(child); button && button->pos() == pos) return button;
    return nullptr;
}

// The hidden gesture of the shown page: five taps on a free spot.
void cornerTaps() {
    for (int i = 0; i < 5; ++i)
        QTest::mousePress(currentPage, Qt::LeftButton, {}, QPoint(10, 10));
}

// The system menu's Run button, which the tests use to bring the user page back.
void pressRun() {
    qobject_cast<MenuWindow *>(menuWindow)->button(MenuWindow::kRunId)->click();
}

// Pages 1-3 (page 2 without devices unless given parts) and windows 1-4, each window with one
// device.
struct Panel {
    ScreenFixture f;
    QTimer timer;
    std::unique_ptr<DeviceMonitorWin> monitor;

    explicit Panel(const QList<QByteArray> &page2Parts = {}) {
        // Pages and windows are registered under their own numbers before their files are written,
        // and load() below reads all of them.
        for (uint16_t p : {1, 2, 3})
            f.project.page({p, p, 0, 0, 0, 0});
        for (uint16_t w : {1, 2, 3, 4})
            f.project.window({w, w, 0, 0, 0, 0});
        ScreenFileWriter page1 = ScreenFileWriter().size(800, 600);
        // Page 1 holds D100, M5 and the two-word D200, the rows that deviceInformationFiles and
        // baseSelection expect.
        page1.add(comboWith(com1("D", 100))).add(comboWith(com1("M", 5))).add(comboWith(com1("D", 200, 2)));
        f.writePage(1, page1);
        ScreenFileWriter page2 = ScreenFileWriter().size(800, 600);
        for (const QByteArray &part : page2Parts)
            page2.add(part);
        f.writePage(2, page2);
        devrec::Tag stored = partdev::hd(300);
        stored.value = 255; // the value the editor stored with the device
        f.writePage(3, ScreenFileWriter().size(800, 600).add(comboWith(stored)));
        for (uint16_t w : {1, 2, 3, 4})
            f.writeWindow(w, ScreenFileWriter().size(200, 100).add(comboWith(com1("W", 10 * w))));
        f.load();
        // Set before the monitor is built and cleared after it is destroyed. The tests drive
        // refreshes themselves through tick().
        devmon::refreshTimer() = &timer;
        monitor = std::make_unique<DeviceMonitorWin>();
    }
    ~Panel() {
        monitor.reset();
        devmon::refreshTimer() = nullptr;
        devmon::shellLink() = {};
    }
    DeviceListWindow *list(int i) const { return qobject_cast<DeviceListWindow *>(monitor->list(i)); }
    // One refresh step: getDevice on each of the kListCount lists, which is how the lists pick up
    // the panel's state.
    void tick() const {
        for (int i = 0; i < DeviceMonitorWin::kListCount; ++i)
            monitor->list(i)->getDevice();
    }
};

// Run state and monitor word change together. With both off, a list stores a selection but fills
// no rows and leaves the panel alone, as baseSelection shows.
void monitoring(bool on) {
    setRunState(on ? RunRunning : RunStopped);
    setDeviceMonitorWord(on ? 1 : 0);
}

} // namespace

class DeviceMonitorTest : public QObject {
    Q_OBJECT
private slots:
    void stateAfterConstruction() {
        Panel p;
        DeviceMonitorWin &w = *p.monitor;
        QCOMPARE(w.windowTitle(), QStringLiteral("Device Monitor"));
        // Seven lists, one sub-window each, with the base list active and maximized.
        QCOMPARE(w.mdiArea()->subWindowList().size(), 7);
        QCOMPARE(w.mdiArea()->activeSubWindow(), w.subWindow(0));
        QVERIFY(w.subWindow(0)->isMaximized());
        for (int i = 0; i < 7; ++i)
            QVERIFY(w.action(DeviceMonitorWin::BaseListAct + i)->isChecked());
        // The monitor starts connected, so only Disconnect is enabled.
        QVERIFY(!w.action(DeviceMonitorWin::ConnectAct)->isEnabled());
        QVERIFY(w.action(DeviceMonitorWin::DisconnectAct)->isEnabled());
        QCOMPARE(w.radixSelector()->currentText(), QStringLiteral("Decimal"));
        QCOMPARE(w.displayRadix(), 10);
        // The Edit actions stay disabled until the free registration list is the active one.
        for (int id :
             {DeviceMonitorWin::RegistAct, DeviceMonitorWin::DeleteAct, DeviceMonitorWin::DeleteAllAct,
              DeviceMonitorWin::ConfigureAct, DeviceMonitorWin::ToolbarAct})
            QVERIFY(!w.action(id)->isEnabled());
        QCOMPARE(w.action(DeviceMonitorWin::ConnectAct)->text(), QStringLiteral("Connect(&A) "));
        QCOMPARE(w.action(DeviceMonitorWin::BaseListAct + 6)->shortcut(), QKeySequence(Qt::Key_F10));
        QCOMPARE(w.action(DeviceMonitorWin::BaseListAct + 4)->shortcut(),
                 QKeySequence(Qt::SHIFT | Qt::Key_F8));
        const QStringList titles = {"Base Screen",  "Overlap1", "Overlap2",         "Superimpose1",
                                    "Superimpose2", "Common",   "Free Registration"};
        for (int i = 0; i < 7; ++i)
            QCOMPARE(w.subWindow(i)->windowTitle(), titles[i]);
        QCOMPARE(w.pos(), QPoint(170, 150));

        // Connect and Disconnect switch the monitor-on word.
        w.action(DeviceMonitorWin::DisconnectAct)->trigger();
        QCOMPARE(deviceMonitorWord(), 0);
        QVERIFY(w.action(DeviceMonitorWin::ConnectAct)->isEnabled());
        w.action(DeviceMonitorWin::ConnectAct)->trigger();
        QCOMPARE(deviceMonitorWord(), 1);
        QVERIFY(!w.action(DeviceMonitorWin::ConnectAct)->isEnabled());
    }

    void listActionsAndClosing() {
        Panel p;
        DeviceMonitorWin &w = *p.monitor;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        for (int i = 0; i < 7; ++i) // all shown with the window, the base list in front
            QVERIFY(w.subWindow(i)->isVisible());
        QCOMPARE(w.mdiArea()->activeSubWindow(), w.subWindow(0));
        // The list keys: F10 brings the free registration list with its Edit actions, F5 the base.
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(&w, Qt::Key_F10);
        QVERIFY(w.action(DeviceMonitorWin::RegistAct)->isEnabled());
        QTest::keyClick(&w, Qt::Key_F5);
        QVERIFY(!w.action(DeviceMonitorWin::RegistAct)->isEnabled());
        QCOMPARE(w.mdiArea()->activeSubWindow(), w.subWindow(0));
        // Bringing the free registration list forward through its action enables Regist, Delete
        // and Delete All.
        w.action(DeviceMonitorWin::BaseListAct + 6)->trigger();
        for (int id :
             {DeviceMonitorWin::RegistAct, DeviceMonitorWin::DeleteAct, DeviceMonitorWin::DeleteAllAct})
            QVERIFY(w.action(id)->isEnabled());
        QCOMPARE(w.mdiArea()->activeSubWindow(), w.subWindow(6));
        // Another list's action disables them again and leaves that list checked.
        w.action(DeviceMonitorWin::BaseListAct + 2)->trigger();
        QVERIFY(!w.action(DeviceMonitorWin::RegistAct)->isEnabled());
        QVERIFY(w.action(DeviceMonitorWin::BaseListAct + 2)->isChecked());

        // Closing a list hides its sub-window and unchecks its action; the last one stays.
        for (int i = 0; i < 7; ++i) {
            // Each list is activated first, so the close always hits the list in front.
            w.mdiArea()->setActiveSubWindow(w.subWindow(i));
            w.subWindow(i)->close();
        }
        int visible = 0;
        for (int i = 0; i < 7; ++i) {
            if (!w.subWindow(i)->isHidden()) {
                ++visible;
                QVERIFY(w.action(DeviceMonitorWin::BaseListAct + i)->isChecked());
            } else {
                QVERIFY(!w.action(DeviceMonitorWin::BaseListAct + i)->isChecked());
            }
        }
        QCOMPARE(visible, 1);
        // Its list action brings a hidden list back, maximized.
        w.action(DeviceMonitorWin::BaseListAct + 0)->trigger();
        QVERIFY(w.subWindow(0)->isVisible());
        QVERIFY(w.subWindow(0)->isMaximized());
        QVERIFY(w.action(DeviceMonitorWin::BaseListAct + 0)->isChecked());
    }

    void radixChanges() {
        Panel p;
        // The signal carries the radix before and after each call.
        QSignalSpy changes(p.monitor.get(), &DeviceMonitorWin::emitDevValTypeChange);
        p.monitor->valueTypeSetting(3);
        p.monitor->valueTypeSetting(3);
        // Index 9 keeps hexadecimal. The signal still fires with {16, 16}, as it does for the
        // repeated 3.
        p.monitor->valueTypeSetting(9);
        QCOMPARE(changes.count(), 3);
        QCOMPARE(changes[0], (QVariantList{10, 16}));
        QCOMPARE(changes[1], (QVariantList{16, 16}));
        QCOMPARE(changes[2], (QVariantList{16, 16}));
        QCOMPARE(devmon::displayRadix(), 16);
    }

    // Selector index to radix: 0 binary, 1 octal, 2 decimal, 3 hexadecimal. Only decimal enables
    // the sign key 18.
    void keypadKeysFollowTheRadix_data() {
        QTest::addColumn<int>("selector");
        QTest::addColumn<int>("digits"); // keys 0 .. digits-1 enabled
        QTest::addColumn<bool>("sign");
        QTest::addColumn<QString>("typed");
        QTest::newRow("binary") << 0 << 2 << false << "1";
        QTest::newRow("octal") << 1 << 8 << false << "17";
        QTest::newRow("decimal") << 2 << 10 << true << "19";
        QTest::newRow("hexadecimal") << 3 << 16 << false << "1FA";
    }
    void keypadKeysFollowTheRadix() {
        QFETCH(int, selector);
        QFETCH(int, digits);
        QFETCH(bool, sign);
        QFETCH(QString, typed);
        Panel p;
        p.monitor->valueTypeSetting(selector);
        monitoring(true);
        DeviceListWindow *base = p.list(0);
        // Editing the change cell of row 0 opens the keypad.
        base->setDeviceListEdit(base->model()->index(0, DevListBaseInf::ChangeCol));
        QVERIFY(base->valueKeypad()->isVisible());
        for (int id = 0; id < 16; ++id)
            QCOMPARE(base->keypadKey(id)->isEnabled(), id < digits);
        QCOMPARE(base->keypadKey(18)->isEnabled(), sign);
        base->keypadEntry()->clear();
        for (QChar c : typed)
            base->devValueInputKeyPad(QString(c).toInt(nullptr, 16));
        QCOMPARE(base->keypadEntry()->text(), typed);
        // Key 19 turns the entry into a pending write whose value is the entry read in the radix:
        // "1FA" in hexadecimal gives 506, "17" in octal gives 15.
        base->devValueInputKeyPad(19);
        QVERIFY(base->writePending());
        QCOMPARE(base->pendingValue(), typed.toInt(nullptr, p.monitor->displayRadix()));
    }

    void newRowsShowTheirValueInTheRadix() {
        Panel p;
        QVERIFY(screenLoader.changeScreen(1, 0)); // a user page, not the menu: choices are taken
        p.monitor->valueTypeSetting(3);
        DeviceListWindow *base = p.list(0);
        // Index 2 is page 3, whose only row is HD300 with the stored value 255.
        base->baseWinSelect(2);
        // 255 reads "FF" in hexadecimal and "11111111" in binary. The existing row is redrawn when
        // the radix changes.
        QCOMPARE(base->model()->item(0, DevListBaseInf::ValueCol)->text(), QStringLiteral("FF"));
        p.monitor->valueTypeSetting(0);
        QCOMPARE(base->model()->item(0, DevListBaseInf::ValueCol)->text(), QStringLiteral("11111111"));
    }

    void closingGoesThroughTheShell() {
        Panel p;
        bool shown = true;
        int toggles = 0;
        // The shell link pairs a query for whether the monitor shows with the toggle that hides
        // it.
        devmon::shellLink() = {[&] { return shown; },
                               [&] {
                                   ++toggles;
                                   shown = false;
                               }};
        p.monitor->show();
        // Exit goes through the shell's toggle exactly once instead of closing the window itself.
        p.monitor->action(DeviceMonitorWin::ExitAct)->trigger();
        QCOMPARE(toggles, 1);
        QVERIFY(!p.monitor->isVisible());
        p.monitor->show();
        p.monitor->close(); // the shell closing it: nothing more
        QCOMPARE(toggles, 1);
    }

    void tiling_data() {
        QTest::addColumn<int>("k");
        QTest::addColumn<bool>("horizontal");
        QTest::addColumn<QList<int>>("columns"); // sub-windows per column, left to right
        // Columns fill left to right; in "5 h" the first column holds 2 lists and the second holds
        // 3.
        QTest::newRow("2 h") << 2 << true << QList<int>{2};
        QTest::newRow("2 v") << 2 << false << QList<int>{1, 1};
        QTest::newRow("3 h") << 3 << true << QList<int>{3};
        QTest::newRow("3 v") << 3 << false << QList<int>{1, 1, 1};
        QTest::newRow("4 h") << 4 << true << QList<int>{2, 2};
        QTest::newRow("4 v") << 4 << false << QList<int>{2, 2};
        QTest::newRow("5 h") << 5 << true << QList<int>{2, 3};
        QTest::newRow("5 v") << 5 << false << QList<int>{2, 3};
        QTest::newRow("6 h") << 6 << true << QList<int>{3, 3};
        QTest::newRow("6 v") << 6 << false << QList<int>{2, 2, 2};
        QTest::newRow("7 h") << 7 << true << QList<int>{3, 4};
        QTest::newRow("7 v") << 7 << false << QList<int>{2, 2, 3};
    }
    void tiling() {
        QFETCH(int, k);
        QFETCH(bool, horizontal);
        QFETCH(QList<int>, columns);
        const int width = 600, height = 420;
        const QList<QRect> rects = DeviceMonitorWin::tileRects(k, width, height, horizontal);
        QCOMPARE(rects.size(), k);
        int i = 0;
        for (int c = 0; c < columns.size(); ++c) {
            // Each column gets an equal width and splits the height among its lists. In "7 v",
            // rect 6 is column 2, row 2: (400, 280, 200, 140).
            const int w = width / int(columns.size());
            const int h = height / columns[c];
            for (int r = 0; r < columns[c]; ++r, ++i)
                QCOMPARE(rects[i], QRect(c * w, r * h, w, h));
        }
        // No lists give no rects.
        QVERIFY(DeviceMonitorWin::tileRects(0, width, height, horizontal).isEmpty());
    }

    void tilingLeavesTheMinimizedBand() {
        Panel p;
        DeviceMonitorWin &w = *p.monitor;
        w.resize(800, 600);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Only lists 0 and 1 stay shown.
        for (int i = 2; i < 7; ++i)
            w.subWindow(i)->hide();
        // Restoring the maximized list first: restoring it afterwards would restore the other too.
        w.subWindow(0)->showNormal();
        w.subWindow(1)->showMinimized();
        QVERIFY(w.subWindow(1)->isMinimized());
        // Horizontal tiling leaves the minimized list's band free, so list 0 gets the area height
        // minus the band's height.
        w.horizontalArrangesSubWin();
        const QRect area = w.mdiArea()->frameGeometry();
        const QRect band = w.subWindow(1)->frameGeometry();
        QCOMPARE(w.subWindow(0)->geometry(), QRect(0, 0, area.width(), area.height() - band.height()));
        w.subWindow(1)->showNormal();
        w.verticalArrangesSubWin();
        // Compared as a set, since the test does not fix which list lands on the left.
        const QSet<int> xs = {w.subWindow(0)->geometry().x(), w.subWindow(1)->geometry().x()};
        QCOMPARE(xs, (QSet<int>{0, area.width() / 2}));
        // With no list minimized, vertical tiling gives the full height.
        QCOMPARE(w.subWindow(0)->geometry().height(), area.height());
    }

    // Cascaded lists are as large as the area allows with every title bar in sight, not the
    // lists' own small size.
    void cascadeGivesTheListsRoom() {
        Panel p;
        DeviceMonitorWin &w = *p.monitor;
        w.resize(900, 700);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // One list is hidden, so six are cascaded.
        w.subWindow(3)->hide();
        w.action(DeviceMonitorWin::CascadeAct)->trigger();
        const QRect area = w.mdiArea()->viewport()->rect();
        QSize size;
        int shown = 0;
        for (int i = 0; i < 7; ++i) {
            QMdiSubWindow *sub = w.subWindow(i);
            if (sub->isHidden()) continue;
            ++shown;
            QVERIFY2(area.contains(sub->geometry()), qPrintable(QStringLiteral("list %1").arg(i)));
            // The first shown list's size is the one every other list must match.
            if (size.isEmpty()) size = sub->size();
            QCOMPARE(sub->size(), size);
        }
        QCOMPARE(shown, 6);
        // Lower bounds: wider than two thirds and taller than half of the viewport.
        QVERIFY2(size.width() > area.width() * 2 / 3 && size.height() > area.height() / 2,
                 qPrintable(QStringLiteral("%1 x %2 in %3 x %4")
                                .arg(size.width())
                                .arg(size.height())
                                .arg(area.width())
                                .arg(area.height())));
    }

    // The radix list sits in the tool bar beside Connect and Disconnect, never over them, and
    // shows its whole texts, in the panel's large font too.
    void radixListBesideTheToolButtons_data() {
        QTest::addColumn<int>("pixels");
        QTest::newRow("13 pixels") << 13;
        QTest::newRow("28 pixels") << 28;
    }
    void radixListBesideTheToolButtons() {
        QFETCH(int, pixels);
        const QFont original = QApplication::font();
        QFont font = original;
        font.setPixelSize(pixels);
        // The application font changes before the Panel is built, so the monitor and its tool bar
        // are laid out in that font.
        QApplication::setFont(font);
        {
            Panel p;
            DeviceMonitorWin &w = *p.monitor;
            w.resize(900, 600);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QToolBar *bar = w.toolBar();
            QComboBox *radix = w.radixSelector();
            QVERIFY(radix->isVisible());
            for (int id : {DeviceMonitorWin::ConnectAct, DeviceMonitorWin::DisconnectAct}) {
                QWidget *button = bar->widgetForAction(w.action(id));
                QVERIFY(button && button->isVisible());
                QVERIFY2(!button->geometry().intersects(radix->geometry()),
                         qPrintable(QStringLiteral("%1 over the radix list").arg(w.action(id)->text())));
            }
            QVERIFY(bar->rect().contains(radix->geometry()));
            QStyleOptionComboBox option;
            option.initFrom(radix);
            // The combo box's edit field, which is the room a text gets beside the arrow.
            const QRect room = radix->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                              QStyle::SC_ComboBoxEditField, radix);
            // Every radix text must fit that room in the current font.
            for (int i = 0; i < radix->count(); ++i)
                QVERIFY2(radix->fontMetrics().horizontalAdvance(radix->itemText(i)) <= room.width(),
                         qPrintable(radix->itemText(i)));
        }
        QApplication::setFont(original);
    }

    void commonListReadsTheProjectFiles() {
        Panel p;
        BinWriter control(135);
        // A control record with its enable byte set and GS3 as the switching device.
        control.u8(0, 1).bytes(7, devrec::tagBytes(com1("GS", 3)));
        QFile alm(ScreenLoader::projectFilePath("/system.alm"));
        QVERIFY(alm.open(QIODevice::WriteOnly));
        // Three sections, banner absent, bit trigger absent and control present, followed by the
        // control record.
        alm.write(QByteArray(2, '\0') + char(0) + QByteArray(2, '\0') + char(0) + QByteArray(2, '\0') +
                  char(1) + control.data());
        alm.close();
        BinWriter recipe(301);
        // Recipe record: head 1 << 4, base D10 with count 2, and trigger tags M1 at 215 and M2 at
        // 257.
        recipe.u16(0, 1 << 4).bytes(194, devrec::tagBytes(com1("D", 10))).u16(299, 2);
        recipe.bytes(215, devrec::tagBytes(com1("M", 1))).bytes(257, devrec::tagBytes(com1("M", 2)));
        // The recipe source and table flag are set only while a new monitor is built. The common
        // list reads them then, and clearing them afterwards leaves its rows in place.
        commondev::recipeRecordSource() = [&] { return std::vector<QByteArray>{recipe.data()}; };
        recipeTablePresent = 1;
        p.monitor = std::make_unique<DeviceMonitorWin>();
        commondev::recipeRecordSource() = nullptr;
        recipeTablePresent = 0;

        auto *common = p.list(DeviceListWindow::Common);
        // The switching device comes first, then the two triggers, then the recipe devices D10 and
        // D11 from row 3.
        QCOMPARE(deviceColumn(common), (QStringList{"GS3", "M1", "M2", "D10", "D11"}));
        QCOMPARE(common->recipeRowStart(), uint16_t(3));
        QCOMPARE(common->recipeRowCount(), uint16_t(2));
        QFile recipeFile(projectFolder + "recipeDeviceInf.dat");
        QVERIFY(recipeFile.open(QIODevice::ReadOnly));
        QCOMPARE(recipeFile.read(2).toHex(), u16(2).toHex()); // the recipe devices alone
        QFile commonFile(projectFolder + "commonDeviceInf.dat");
        QVERIFY(commonFile.open(QIODevice::ReadOnly));
        QCOMPARE(commonFile.read(2).toHex(), u16(3).toHex()); // the switching device and the triggers
    }

    void freeRegistrationSurvivesAReloadWhilePolling() {
        Panel p;
        PlcReadThread thread;
        thread.start();
        DeviceTables tables;
        // One channel, "HMI", whose HD area starts at 8256 in every table position.
        tables.channels << "HMI";
        for (DeviceTablePosition &pos : tables.positions)
            pos.baseOffsets = {{"HD", 8256}};
        auto *free = qobject_cast<FreeRegistDevList *>(p.monitor->list(6));
        QVERIFY(free);
        free->setDeviceTables(tables);
        DeviceTag hd{};
        std::memcpy(hd.name, "HD", 2);
        hd.address = 10;
        hd.kind = kKindWord;
        hd.flags = 0x1820;
        // Three plain points from HD10 give three rows.
        free->setRegistration(hd, 3, FreeRegistDevList::PlainPoints);
        free->getFreeRegistDeviceInfo(0);
        QCOMPARE(free->model()->rowCount(), 3);
        setDeviceMonitorWord(1);
        // Waiting for the mailbox to go idle lets the thread take up the registration.
        QTRY_COMPARE(int(deviceMonitorMailbox().pending()), int(MailboxIdle));
        // A project load replaces the window while the thread polls: the new list starts empty.
        p.monitor = std::make_unique<DeviceMonitorWin>();
        QTRY_COMPARE(int(deviceMonitorMailbox().pending()), int(MailboxIdle));
        // The new window registers nothing, so the mailbox holds no registration.
        QVERIFY(deviceMonitorMailbox().registered().empty());
        QTest::qWait(100); // the thread steps every millisecond
        QVERIFY(thread.stop(5000));
        // After stopping, the thread's own list holds nothing left from the old window.
        QVERIFY(thread.monitorList().empty());
        setDeviceMonitorWord(0);
    }

    void deviceInformationFiles() {
        Panel p;
        DeviceListWindow *base = p.list(0);
        // The base selector offers pages 1 to 3.
        QCOMPARE(selectorItems(base->selector()), (QStringList{"1", "2", "3"}));
        QCOMPARE(base->selectorLabel()->text(), QStringLiteral("Screen NO."));
        QCOMPARE(deviceColumn(base), (QStringList{"D100", "M5", "D200"}));
        QCOMPARE(base->rowRecords().size(), size_t(3));

        QFile file(projectFolder + "basePageDeviceInf.dat");
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Page count 3, then each page's record count and records. Page 1 stores D100, D200, M5 in
        // that order, unlike the list's D100, M5, D200, with 2 points for D200. Page 2 has none,
        // and page 3 has HD300.
        const QByteArray expected = u16(3) + u16(3) + deviceRecord(com1("D", 100), 1) +
                                    deviceRecord(com1("D", 200, 2), 2) + deviceRecord(com1("M", 5), 1) +
                                    u16(0) + u16(1) + deviceRecord(partdev::hd(300), 1);
        QCOMPARE(file.readAll().toHex(), expected.toHex());

        QFile windows(projectFolder + "overlap1PageDeviceInf.dat");
        QVERIFY(windows.open(QIODevice::ReadOnly));
        // Window count 4, each window with one record, W at 10·n.
        QByteArray w = u16(4);
        for (int n : {1, 2, 3, 4})
            w += u16(1) + deviceRecord(com1("W", 10 * n), 1);
        QCOMPARE(windows.readAll().toHex(), w.toHex());
        QVERIFY(QFile::exists(projectFolder + "commonDeviceInf.dat"));

        for (int i = 1; i <= 4; ++i) {
            // Window lists add "hide" as a fifth item, selected at start, with no rows.
            QCOMPARE(selectorItems(p.list(i)->selector()), (QStringList{"1", "2", "3", "4", "hide"}));
            QCOMPARE(p.list(i)->selector()->currentIndex(), 4);
            QCOMPARE(p.list(i)->model()->rowCount(), 0);
        }
        DeviceListWindow *common = p.list(5);
        // The common list has no selector, hides column 1 and titles column 0 "Function".
        QVERIFY(common->selector()->isHidden());
        QVERIFY(common->tableView()->isColumnHidden(1));
        QCOMPARE(common->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Function"));
    }

    void baseSelection() {
        Panel p;
        p.f.window()->show();
        QVERIFY(screenLoader.changeScreen(1, 0));
        DeviceListWindow *base = p.list(0);

        // With monitoring off, the selection is stored, but no rows are filled and the panel stays
        // on page 1.
        monitoring(false);
        base->baseWinSelect(1);
        QCOMPARE(base->model()->rowCount(), 0);
        QCOMPARE(base->storedSelection(), 1);
        QCOMPARE(currentPageNumber, uint16_t(1)); // the panel is not touched

        monitoring(true);
        // With monitoring on, index 2 fills HD300 and switches the panel to page 3.
        base->baseWinSelect(2);
        QCOMPARE(deviceColumn(base), QStringList{"HD300"});
        QCOMPARE(currentPageNumber, uint16_t(3));

        // While the system menu shows, a selection is put back.
        cornerTaps();
        base->selector()->setCurrentIndex(0);
        // While the menu shows, the selector goes back to the stored index 2.
        base->baseWinSelect(0);
        QCOMPARE(base->selector()->currentIndex(), 2);
        QCOMPARE(base->storedSelection(), 2);
        // Run brings the user page back before the panel moves again.
        pressRun();

        // A page change by the panel is followed within one tick.
        QVERIFY(screenLoader.changeScreen(1, 0));
        // The tick sees page 1 and moves the selection and the rows there.
        p.tick();
        QCOMPARE(base->storedSelection(), 0);
        QCOMPARE(base->selector()->currentIndex(), 0);
        QCOMPARE(deviceColumn(base), (QStringList{"D100", "M5", "D200"}));
        QCOMPARE(currentPageNumber, uint16_t(1));
    }

    // However the menu was entered, the lists refuse choices while it shows, and the menu stays;
    // once Run brings the user page back they take choices and follow the panel again.
    void choicesWaitForRun_data() {
        QTest::addColumn<int>("road");
        QTest::newRow("corner taps") << 0;
        QTest::newRow("go-to-menu button") << 1;
        QTest::newRow("simple macro") << 2;
    }
    void choicesWaitForRun() {
        QFETCH(int, road);
        // Page 2 holds the go-to-menu button at (700, 520) and the page-3 button at (700, 400).
        Panel p({functionButton(700, 520, 3), functionButton(700, 400, 1, 3)});
        p.f.window()->show();
        QVERIFY(screenLoader.changeScreen(2, 0));
        HMI_UserPage *page2 = currentPage;
        monitoring(true);
        p.tick();
        DeviceListWindow *base = p.list(0);
        DeviceListWindow *overlap1 = p.list(1);
        // Index 1 stands for page 2.
        QCOMPARE(base->storedSelection(), 1);

        if (road == 0)
            cornerTaps();
        else if (road == 1)
            QTest::mouseClick(buttonAt(page2, {700, 520}), Qt::LeftButton, {}, QPoint(10, 10));
        else
            SimpleMacroTable::returnToSystemMenu();
        // TopStack index 0 is the system menu, whichever road led there.
        QCOMPARE(TopStack->currentIndex(), 0);
        base->selector()->setCurrentIndex(0);
        // The choice is refused, and the selector returns to the stored index 1.
        base->baseWinSelect(0);
        QCOMPARE(base->selector()->currentIndex(), 1);
        QCOMPARE(base->storedSelection(), 1);
        overlap1->selector()->setCurrentIndex(2);
        overlap1->overlap1WinSelect(2);
        // The overlap list returns to "hide", and no window opens in slot 0.
        QCOMPARE(overlap1->selector()->currentIndex(), 4);
        QCOMPARE(popupSlotNumber[0], uint16_t(0));
        QCOMPARE(TopStack->currentIndex(), 0);
        // The page number stays 0 while the menu shows.
        QCOMPARE(currentPageNumber, uint16_t(0));

        pressRun();
        QCOMPARE(TopStack->currentWidget(), page2);
        // A page change by a touch is followed within one tick.
        QTest::mouseClick(buttonAt(page2, {700, 400}), Qt::LeftButton, {}, QPoint(10, 10));
        // The touch changes the page at once, but the list follows only on the next tick.
        QCOMPARE(currentPageNumber, uint16_t(3));
        p.tick();
        QCOMPARE(base->storedSelection(), 2);
        QCOMPARE(deviceColumn(base), QStringList{"HD300"});
        // A choice in the list changes the panel's page.
        base->selector()->setCurrentIndex(0);
        base->baseWinSelect(0);
        // A choice in the list moves the panel immediately, and TopStack index 1 shows the user
        // page again.
        QCOMPARE(currentPageNumber, uint16_t(1));
        QCOMPARE(base->storedSelection(), 0);
        QCOMPARE(TopStack->currentIndex(), 1);
    }

    void inPageWindowSelection() {
        Panel p;
        p.f.window()->show();
        QVERIFY(screenLoader.changeScreen(1, 0));
        DeviceListWindow *superimpose1 = p.list(3);
        p.monitor->show();
        p.monitor->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(p.monitor.get()));
        // Index 1 opens window 2 in the page's first superimpose slot.
        superimpose1->overlap1WinSelect(1);
        QCOMPARE(currentPage->supWinNumber(1), uint16_t(2));
        QCOMPARE(deviceColumn(superimpose1), QStringList{"W20"});
        QCOMPARE(superimpose1->storedSelection(), 1);

        // The slot was emptied meanwhile: closing it is refused, and the list stays as it was.
        currentPage->closeSupWin(1);
        // Index 4 asks to close the slot that is already empty, so the selector returns to 1.
        superimpose1->selector()->setCurrentIndex(4);
        superimpose1->overlap1WinSelect(4);
        QCOMPARE(superimpose1->selector()->currentIndex(), 1);
        QCOMPARE(superimpose1->storedSelection(), 1);
        QCOMPARE(deviceColumn(superimpose1), QStringList{"W20"});
    }

    void languageChangeRetranslates() {
        Panel p;
        // Titles, a radix text and an action text are overwritten first, so the event visibly
        // restores them.
        p.monitor->subWindow(2)->setWindowTitle(QStringLiteral("x"));
        p.monitor->radixSelector()->setItemText(3, QStringLiteral("x"));
        p.monitor->action(DeviceMonitorWin::CascadeAct)->setText(QStringLiteral("x"));
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(p.monitor.get(), &change);
        QCOMPARE(p.monitor->subWindow(2)->windowTitle(), QStringLiteral("Overlap2"));
        QCOMPARE(p.monitor->radixSelector()->itemText(3), QStringLiteral("Hexadecimal"));
        QCOMPARE(p.monitor->action(DeviceMonitorWin::CascadeAct)->text(), QStringLiteral("Cascade(&C)"));
        // A list sets the base's texts first, then its own: the common list keeps "Function".
        DeviceListWindow *common = p.list(5);
        // The list's own changeLanguage signal fires once per event.
        QSignalSpy own(common, &DevListBaseInf::changeLanguage);
        QCoreApplication::sendEvent(common, &change);
        QCOMPARE(own.count(), 1);
        QCOMPARE(common->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Function"));
        // Column 6 keeps the base list's "Value" header.
        QCOMPARE(common->model()->headerData(6, Qt::Horizontal).toString(), QStringLiteral("Value"));
    }

    void pendingWriteDroppedByARefill() {
        Panel p;
        p.f.window()->show();
        QVERIFY(screenLoader.changeScreen(1, 0));
        monitoring(true);
        DeviceListWindow *base = p.list(0);
        // Row 0 (D100, a word row): the keypad's value waits for the next tick.
        base->setDeviceListEdit(base->model()->index(0, DevListBaseInf::ChangeCol));
        base->keypadEntry()->setText(QStringLiteral("77"));
        // Key 19 commits "77" as a pending write for row 0.
        base->devValueInputKeyPad(19);
        QVERIFY(base->writePending());
        // Refilling the rows with page 3 drops the pending write, so the next getDevice writes
        // nothing.
        base->baseWinSelect(2);
        QVERIFY(!base->writePending());
        base->getDevice();
        // HD300, now in row 0, still reads 0, so the 77 meant for D100 never landed on it.
        QCOMPARE(partdev::get(partdev::hd(300)), 0);
    }

    void windowSelection() {
        Panel p;
        p.f.window()->show();
        QVERIFY(screenLoader.changeScreen(1, 0));
        DeviceListWindow *overlap1 = p.list(1);
        monitoring(false);

        // Chosen in the list while the monitor window is active: the panel opens the window.
        p.monitor->show();
        p.monitor->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(p.monitor.get()));
        // Even with monitoring off, a choice made while the monitor window is active opens window
        // 4 in slot 0.
        overlap1->overlap1WinSelect(3);
        QCOMPARE(popupSlotNumber[0], uint16_t(4));
        QCOMPARE(deviceColumn(overlap1), QStringList{"W40"});
        QCOMPARE(overlap1->storedSelection(), 3);
        overlap1->overlap1WinSelect(4); // "hide"
        QCOMPARE(popupSlotNumber[0], uint16_t(0));
        QCOMPARE(overlap1->model()->rowCount(), 0);
        QCOMPARE(overlap1->storedSelection(), 4);

        // Following the panel: the list shows what the slot shows, the panel untouched.
        p.f.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(p.f.window()));
        // The panel opens window 2 with slot index 1, which popupSlotNumber[1] then reflects.
        QCOMPARE(screenLoader.openOverlapWin(1, 2), 1);
        monitoring(true);
        p.tick();
        // The Overlap2 list follows on the tick with index 1 and W20, while the Overlap1 list
        // keeps "hide".
        QCOMPARE(p.list(2)->storedSelection(), 1);
        QCOMPARE(deviceColumn(p.list(2)), QStringList{"W20"});
        QCOMPARE(overlap1->storedSelection(), 4);
        QCOMPARE(popupSlotNumber[1], uint16_t(2));
    }
};

QTEST_MAIN(DeviceMonitorTest)
#include "test_devicemonitor.moc"
