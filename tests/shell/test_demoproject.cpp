// The demo package the build writes, opened through the real project road and driven as a
// newcomer would: page buttons, bit buttons with their lamps, and a value typed into the numeric
// input on the number keypad that the numeric display then shows and the logging list samples
// (and the entry page's ASCII input, combo box and slider);
// comments of the Run bit and of that value and a banner that runs with the bits, in two text sets;
// the alarm history of the two bits with its cursor, reset and check buttons; and the charts page.
#include "alarms/alarmhistorymanager.h"
#include "alarms/hmi_alarmhistory.h"
#include "charts/hmi_barchart.h"
#include "charts/hmi_historytrendchart.h"
#include "charts/hmi_trendchart.h"
#include "core/securitystore.h"
#include "devmon/devicelistwindow.h"
#include "devmon/devicemonitorwin.h"
#include "devmon/devmonstate.h"
#include "logging/hmi_loggingdatalist.h"
#include "parts/display/hmi_bitcomment.h"
#include "parts/display/hmi_bitpart.h"
#include "parts/display/hmi_lamp.h"
#include "parts/display/hmi_localfloating.h"
#include "parts/display/hmi_numdisplay.h"
#include "parts/display/hmi_wordcomment.h"
#include "parts/display/hmi_wordpart.h"
#include "parts/operating/hmi_asciidisplay.h"
#include "parts/operating/hmi_asciiinput.h"
#include "parts/operating/hmi_button.h"
#include "parts/operating/hmi_combobox.h"
#include "parts/operating/hmi_keypad.h"
#include "parts/operating/hmi_keypadbutton.h"
#include "parts/operating/hmi_numinput.h"
#include "parts/operating/hmi_rangedisplay.h"
#include "parts/operating/hmi_sliderswitch.h"
#include "parts/operating/hmi_valuedisplay.h"
#include "parts/operating/keypadglobals.h"
#include "screen/hmi_userpage.h"
#include "screen/screenloader.h"
#include "screen/screenstate.h"
#include "shell/mainwindow.h"
#include "support/shellfixture.h"

#include <QHeaderView>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QtTest>

namespace {

constexpr int kWaitMs = 5000;

template <typename Part> QList<Part *> partsOf(QWidget *parent) {
    QList<Part *> found;
    if (!parent) return found;
    for (QObject *child : parent->children())
        if (auto *part = dynamic_cast<Part *>(child)) found << part;
    return found;
}

template <typename Part> Part *partAt(QWidget *page, QPoint pos) {
    for (Part *part : partsOf<Part>(page))
        if (part->pos() == pos) return part;
    return nullptr;
}

HMI_KeypadButton *key(char character, uint8_t function = 0) {
    for (HMI_KeypadButton *k : partsOf<HMI_KeypadButton>(keypadWindow))
        if (function ? k->functionCode() == function && k->kind() >= 4
                     : k->character() == character && k->kind() < 4)
            return k;
    return nullptr;
}

void click(QWidget *w) {
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
}

// Where the demo puts its parts.
const QPoint kPageButton[] = {{16, 446}, {126, 446}, {236, 446}, {346, 446}};
const QPoint kRunOn(60, 380), kRunOff(180, 380), kJog(300, 380);
const QPoint kRunLamp(545, 385), kJogLamp(685, 385);
const QPoint kInput(100, 200), kDisplay(100, 310), kPage3Display(100, 200);
const QPoint kSecondsDisplay(480, 150), kResetCount(480, 290), kAlarmRecordsDisplay(480, 232);
const QPoint kAlarmsButton(566, 446), kEntryButton(676, 446);
const QPoint kNameInput(40, 96), kNameText(40, 176), kNameNumber(300, 176);
const QPoint kSpeedCombo(520, 96), kSpeedNumber(520, 226), kLevelSlider(40, 320), kLevelNumber(520, 320);
const QPoint kCursor(40, 350), kDown(280, 350), kCheck(400, 350), kReset(520, 350);
const QPoint kRunComment(70, 280), kSetpointComment(310, 280), kBanner(0, 57);
// The history trend chart's buttons on page 4, two a row: Hold, Live, Cursor <, Cursor >.
const QPoint kHold(608, 226), kLive(698, 226), kCursorLeft(608, 264), kCursorRight(698, 264);
// Where the moving part's record places it: the start of its line.
const QPoint kMoveLineStart(70, 350);
const QPoint kEnglish(566, 446), kGerman(676, 446);

} // namespace

namespace {
// The parts that carry a text: no two of them may share a pixel.
bool textPart(const QWidget *part) {
    static const QStringList names = {"text",         "button",       "numdisplay",    "numinput",
                                      "asciiinput",   "asciidisplay", "bitcomment",    "wordcomment",
                                      "clock",        "combobox",     "localfloating", "LoggingDataList",
                                      "alarmhistory", "sliderswitch"};
    return names.contains(part->objectName());
}

QImage pageImage(QWidget *page) {
    return page->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The pixels of rect that the part changes on the page (its ink, where it draws a picture
// with a transparent ground).
QList<QPoint> inkOf(QWidget *page, QWidget *part) {
    part->hide();
    const QImage without = pageImage(page);
    part->show();
    const QImage with = pageImage(page);
    QList<QPoint> ink;
    const QRect r = part->geometry();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qAbs(qGray(with.pixel(x, y)) - qGray(without.pixel(x, y))) > 40) ink << QPoint(x, y);
    return ink;
}

// A caption drawn into a part's picture is whole when none of its ink reaches the picture's
// edges (a text cut by its box is cut there). A button's face has a frame: its caption is the
// near-black ink, kept off a margin of three pixels.
QString cutCaption(QWidget *page, QWidget *part) {
    const QRect r = part->geometry();
    const bool button = part->objectName() == QLatin1String("button");
    const int margin = button ? 3 : 1;
    const QImage with = pageImage(page);
    for (const QPoint &p : inkOf(page, part)) {
        if (button && qGray(with.pixel(p)) > 80) continue;
        if (p.x() < r.left() + margin || p.x() > r.right() - margin || p.y() < r.top() + margin ||
            p.y() > r.bottom() - margin)
            return QStringLiteral("%1 at %2,%3 %4x%5 is cut")
                .arg(part->objectName())
                .arg(r.x())
                .arg(r.y())
                .arg(r.width())
                .arg(r.height());
    }
    return {};
}

// A table shows every column title whole in the part of the view not covered by its bars.
QString cutColumns(QTableWidget *table) {
    QHeaderView *header = table->horizontalHeader();
    const int visible = table->viewport()->width();
    for (int c = 0; c < table->columnCount(); ++c) {
        QTableWidgetItem *item = table->horizontalHeaderItem(c);
        if (table->isColumnHidden(c) || !item) continue;
        const int width = QFontMetrics(header->font()).horizontalAdvance(item->text());
        const int left = header->sectionViewportPosition(c), size = header->sectionSize(c);
        const Qt::Alignment align = Qt::Alignment(item->textAlignment()) & Qt::AlignHorizontal_Mask;
        const int textLeft = align & Qt::AlignRight     ? left + size - width
                             : align & Qt::AlignHCenter ? left + (size - width) / 2
                                                        : left;
        if (width > size || textLeft < 0 || textLeft + width > visible)
            return QStringLiteral("column title %1 is cut").arg(item->text());
    }
    return {};
}
} // namespace

class DemoProjectTest : public QObject {
    Q_OBJECT
private slots:
    void newcomerDrivesTheDemo() {
        const QString package = qEnvironmentVariable("PANELSIM_RUN_DIR") + QStringLiteral("/demo.emu0");
        QVERIFY2(QFileInfo::exists(package), qPrintable(package));
        ShellFixture shell;
        QVERIFY(shell.open(package));
        QVERIFY(shell.window()->projectLoaded());
        QVERIFY(shell.recorder.boxes.empty());

        // Page 1: five page buttons, three bit buttons, two lamps, all off.
        QVERIFY(currentPage);
        QCOMPARE(currentPage->pageNumber(), uint16_t(1));
        HMI_UserPage *page1 = currentPage;
        QCOMPARE(partsOf<HMI_Button>(page1).size(), 10);
        QCOMPARE(partsOf<HMI_Lamp>(page1).size(), 2);
        HMI_Lamp *runLamp = partAt<HMI_Lamp>(page1, kRunLamp);
        HMI_Lamp *jogLamp = partAt<HMI_Lamp>(page1, kJogLamp);
        QVERIFY(runLamp && jogLamp);
        QTRY_COMPARE_WITH_TIMEOUT(int(runLamp->state()), 0, kWaitMs);

        // The comments of the Run bit and the setpoint, in text set 1; no bit raises the banner.
        HMI_BitComment *runText = partAt<HMI_BitComment>(page1, kRunComment);
        HMI_WordComment *setpointText = partAt<HMI_WordComment>(page1, kSetpointComment);
        HMI_LocalFloating *banner = partAt<HMI_LocalFloating>(page1, kBanner);
        QVERIFY(runText && setpointText && banner);
        QTRY_COMPARE_WITH_TIMEOUT(runText->text(), QStringLiteral("Filler stopped"), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(setpointText->text(), QStringLiteral("Setpoint zero"), kWaitMs);
        QVERIFY(banner->isHidden());

        // Set, reset and hold the bits: the lamps follow on the page's own refresh, the Run
        // comment with them, and the banner runs while a bit is on.
        click(partAt<HMI_Button>(page1, kRunOn));
        QTRY_COMPARE_WITH_TIMEOUT(int(runLamp->state()), 1, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(runText->text(), QStringLiteral("Filler running"), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(banner->isVisible(), kWaitMs);
        QCOMPARE(banner->messages(), QStringList{QStringLiteral("Line running        ")});
        click(partAt<HMI_Button>(page1, kRunOff));
        QTRY_COMPARE_WITH_TIMEOUT(int(runLamp->state()), 0, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(banner->isHidden(), kWaitMs);
        HMI_Button *jog = partAt<HMI_Button>(page1, kJog);
        QVERIFY(jog);
        QTest::mousePress(jog, Qt::LeftButton, {}, QPoint(10, 10));
        QTRY_COMPARE_WITH_TIMEOUT(int(jogLamp->state()), 1, kWaitMs);
        QTest::mouseRelease(jog, Qt::LeftButton, {}, QPoint(10, 10));
        QTRY_COMPARE_WITH_TIMEOUT(int(jogLamp->state()), 0, kWaitMs);
        click(partAt<HMI_Button>(page1, kRunOn));

        // The text-set button turns every comment German at the next tick.
        click(partAt<HMI_Button>(page1, kGerman));
        QTRY_COMPARE_WITH_TIMEOUT(runText->text(), QStringLiteral("Fueller laeuft"), kWaitMs);
        QCOMPARE(setpointText->text(), QStringLiteral("Sollwert null"));
        QTRY_COMPARE_WITH_TIMEOUT(banner->messages(), QStringList{QStringLiteral("Linie laeuft        ")},
                                  kWaitMs);

        // Page 2 holds the numeric input and the display of its word.
        click(partAt<HMI_Button>(page1, kPageButton[1]));
        QTRY_COMPARE_WITH_TIMEOUT(currentPageNumber, uint16_t(2), kWaitMs);
        HMI_UserPage *page2 = currentPage;
        QVERIFY(page2 && page2 != page1);
        HMI_NumInput *input = partAt<HMI_NumInput>(page2, kInput);
        HMI_NumDisplay *display = partAt<HMI_NumDisplay>(page2, kDisplay);
        QVERIFY(input && display);
        QTRY_COMPARE_WITH_TIMEOUT(display->text(), QStringLiteral("0"), kWaitMs);

        // The background macro counts HD200 up once a second; the button's macro sets it to 0.
        HMI_NumDisplay *seconds = partAt<HMI_NumDisplay>(page2, kSecondsDisplay);
        QVERIFY(seconds);
        QTRY_VERIFY_WITH_TIMEOUT(seconds->text().toInt() >= 2, kWaitMs);
        const int counted = seconds->text().toInt();
        click(partAt<HMI_Button>(page2, kResetCount));
        QTRY_VERIFY_WITH_TIMEOUT(seconds->text().toInt() < counted, kWaitMs);

        // The default number keypad has real keys and its value and range labels.
        click(input);
        QVERIFY(keypadWindow);
        QVERIFY(isKeypadOpen());
        for (char c : {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '.', '-'})
            QVERIFY2(key(c), &c);
        for (uint8_t code : {1, 2, 3, 4})
            QVERIFY(key(0, code));
        QCOMPARE(partsOf<HMI_ValueDisplay>(keypadWindow).size(), 1);
        QCOMPARE(partsOf<HMI_RangeDisplay>(keypadWindow).size(), 1);
        QCOMPARE(partsOf<HMI_RangeDisplay>(keypadWindow).first()->text(), QStringLiteral("0 <= $W <= 9999"));

        // Type 4 2 9, take the 9 back, type 7, Enter: the display shows 427.
        for (char c : {'4', '2', '9'})
            click(key(c));
        click(key(0, 2));
        click(key('7'));
        QCOMPARE(partsOf<HMI_ValueDisplay>(keypadWindow).first()->text(), QStringLiteral("427"));
        click(key(0, 1));
        QVERIFY(!isKeypadOpen());
        ShellFixture::flushDeletes();
        QTRY_COMPARE_WITH_TIMEOUT(display->text(), QStringLiteral("427"), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(input->text(), QStringLiteral("427"), kWaitMs);

        // Page 3 shows the same word and the bit set on page 1.
        click(partAt<HMI_Button>(page2, kPageButton[2]));
        QTRY_COMPARE_WITH_TIMEOUT(currentPageNumber, uint16_t(3), kWaitMs);
        HMI_NumDisplay *display3 = partAt<HMI_NumDisplay>(currentPage, kPage3Display);
        QVERIFY(display3);
        QTRY_COMPARE_WITH_TIMEOUT(display3->text(), QStringLiteral("427"), kWaitMs);
        QCOMPARE(partsOf<HMI_Lamp>(currentPage).size(), 2);
        HMI_Lamp *runLamp3 = partAt<HMI_Lamp>(currentPage, QPoint(535, 70));
        QVERIFY(runLamp3);
        QTRY_COMPARE_WITH_TIMEOUT(int(runLamp3->state()), 1, kWaitMs);
        // The advance alarm group recorded each time HM10 or HM11 went on: Run twice, Jog once.
        HMI_NumDisplay *alarmRecords = partAt<HMI_NumDisplay>(currentPage, kAlarmRecordsDisplay);
        QVERIFY(alarmRecords);
        QTRY_COMPARE_WITH_TIMEOUT(alarmRecords->text(), QStringLiteral("3"), kWaitMs);

        // Page 3's part pictures come from "Parts.zvc": the bit part shows the lit square of
        // the Run bit, the word part the bar of the counted seconds, and the marker moves along
        // its line as the seconds count.
        QCOMPARE(partsOf<HMI_BitPart>(currentPage).size(), 2);
        HMI_BitPart *runPart = partAt<HMI_BitPart>(currentPage, QPoint(150, 255));
        QVERIFY(runPart);
        QTRY_COMPARE_WITH_TIMEOUT(int(runPart->state()), 1, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(runPart->size(), QSize(40, 40), kWaitMs);
        const QList<HMI_WordPart *> words = partsOf<HMI_WordPart>(currentPage);
        QCOMPARE(words.size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(words.first()->size(), QSize(80, 40), kWaitMs);
        QVERIFY(QList<int>({10, 11, 12}).contains(words.first()->stateNumber()));
        HMI_BitPart *marker = nullptr;
        for (HMI_BitPart *part : partsOf<HMI_BitPart>(currentPage))
            if (part != runPart) marker = part;
        QVERIFY(marker);
        QTRY_VERIFY_WITH_TIMEOUT(marker->positionKnown(), kWaitMs);
        const int startX = marker->position().x();
        QVERIFY(startX >= 70 && startX <= 350);
        QCOMPARE(marker->position().y(), 350);
        QTRY_VERIFY_WITH_TIMEOUT(marker->position().x() > startX || startX == 350, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(marker->geometry(),
                                  QRect(marker->position() - QPoint(10, 10), QSize(20, 20)), kWaitMs);

        // Page 4 lists the logging block's samples of HD100 and HD101, newest first.
        click(partAt<HMI_Button>(currentPage, kPageButton[3]));
        QTRY_COMPARE_WITH_TIMEOUT(currentPageNumber, uint16_t(4), kWaitMs);
        const QList<HMI_LoggingDataList *> lists = partsOf<HMI_LoggingDataList>(currentPage);
        QCOMPARE(lists.size(), 1);
        HMI_LoggingDataList *list = lists.first();
        QCOMPARE(list->pos(), QPoint(40, 70));
        QTRY_COMPARE_WITH_TIMEOUT(list->item(0, 3)->text(), QStringLiteral("427"), kWaitMs);
        QCOMPARE(list->item(0, 4)->text(), QStringLiteral("0"));
        // Below it the same samples as traces; Hold freezes them and the cursor moves back.
        const QList<HMI_HistoryTrendChart *> trends = partsOf<HMI_HistoryTrendChart>(currentPage);
        QCOMPARE(trends.size(), 1);
        HMI_HistoryTrendChart *trend = trends.first();
        QTRY_VERIFY_WITH_TIMEOUT(trend->liveCount() > 0, kWaitMs);
        click(partAt<HMI_Button>(currentPage, kHold));
        QVERIFY(trend->view().hold);
        QVERIFY(trend->view().cursor >= 1 && trend->view().cursor <= 30);
        click(partAt<HMI_Button>(currentPage, kLive));
        QVERIFY(!trend->view().hold);

        // Page 6: every ON period of HM10 and HM11 so far is a row, oldest first; the last Run
        // is still on. The cursor goes to it, Reset turns the bit off and stamps the restore,
        // Check stamps the check time.
        click(partAt<HMI_Button>(currentPage, kAlarmsButton));
        QTRY_COMPARE_WITH_TIMEOUT(currentPageNumber, uint16_t(6), kWaitMs);
        const QList<HMI_AlarmHistory *> histories = partsOf<HMI_AlarmHistory>(currentPage);
        QCOMPARE(histories.size(), 1);
        HMI_AlarmHistory *history = histories.first();
        QCOMPARE(history->pos(), QPoint(40, 70));
        QCOMPARE(alarmHistoryManager.records(0).size(), std::size_t(3));
        QTRY_COMPARE_WITH_TIMEOUT(history->cellText(1, 1), QStringLiteral("Run is ON "), kWaitMs);
        QCOMPARE(history->cellText(2, 1), QStringLiteral("Jog is held "));
        QCOMPARE(history->cellText(3, 1), QStringLiteral("Run is ON "));
        QVERIFY(!history->cellText(1, 2).isEmpty());
        QVERIFY(history->cellText(3, 2).isEmpty());
        click(partAt<HMI_Button>(currentPage, kCursor));
        QVERIFY(history->cursorMode());
        click(partAt<HMI_Button>(currentPage, kDown));
        click(partAt<HMI_Button>(currentPage, kDown));
        QCOMPARE(history->cursorRow(), 2);
        click(partAt<HMI_Button>(currentPage, kReset));
        click(partAt<HMI_Button>(currentPage, kCheck));
        QVERIFY(!history->cellText(3, 2).isEmpty());
        QVERIFY(!history->cellText(3, 3).isEmpty());
        QCOMPARE(history->cellText(3, 4), QStringLiteral("1"));
        QVERIFY(alarmHistoryManager.records(0)[2]->checkTime != 0);

        click(partAt<HMI_Button>(currentPage, kPageButton[0]));
        QTRY_COMPARE_WITH_TIMEOUT(currentPageNumber, uint16_t(1), kWaitMs);
        QCOMPARE(currentPage, page1);
        // The reset turned Run off.
        QTRY_COMPARE_WITH_TIMEOUT(int(runLamp->state()), 0, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(setpointText->text(), QStringLiteral("Sollwert niedrig"), kWaitMs);
        click(partAt<HMI_Button>(page1, kEnglish));
        QTRY_COMPARE_WITH_TIMEOUT(setpointText->text(), QStringLiteral("Setpoint low"), kWaitMs);
        QCOMPARE(runText->text(), QStringLiteral("Filler stopped"));
    }

    // The logging page leads to the charts page: three bars and a trend of the seconds counter
    // that gains a sample every second.
    // On the logging page's trend, held, "Cursor <" moves the cursor line left (to older samples)
    // and "Cursor >" moves it right, as drawn on the screen.
    void cursorButtonsMoveTheWayTheirCaptionsSay() {
        const QString package = qEnvironmentVariable("PANELSIM_RUN_DIR") + QStringLiteral("/demo.emu0");
        ShellFixture shell;
        QVERIFY(shell.open(package));
        QTRY_VERIFY_WITH_TIMEOUT(currentPage, kWaitMs);
        click(partAt<HMI_Button>(currentPage, kPageButton[3]));
        QTRY_COMPARE_WITH_TIMEOUT(currentPageNumber, uint16_t(4), kWaitMs);
        HMI_HistoryTrendChart *trend = partsOf<HMI_HistoryTrendChart>(currentPage).value(0);
        QVERIFY(trend);
        QTRY_VERIFY_WITH_TIMEOUT(trend->liveCount() >= 4, 4 * kWaitMs);
        click(partAt<HMI_Button>(currentPage, kHold));
        QVERIFY(trend->view().hold);
        // The cursor line is the one column of the plot in the cursor's colour (200, 40, 40).
        auto cursorX = [trend] {
            const QImage image = trend->grab().toImage();
            QList<int> columns;
            for (int x = 0; x < image.width(); ++x) {
                int hits = 0;
                for (int y = 0; y < image.height(); ++y) {
                    const QColor c = image.pixelColor(x, y);
                    hits += qAbs(c.red() - 200) < 30 && c.green() < 80 && c.blue() < 80;
                }
                if (hits > image.height() / 3) columns << x;
            }
            return columns.isEmpty() ? -1 : columns.first();
        };
        const int start = cursorX();
        QVERIFY(start >= 0);
        // Hold puts the cursor on the oldest sample: first towards the newer ones, then back.
        click(partAt<HMI_Button>(currentPage, kCursorRight));
        click(partAt<HMI_Button>(currentPage, kCursorRight));
        const int right = cursorX();
        QVERIFY2(right > start, qPrintable(QStringLiteral("%1 then %2").arg(start).arg(right)));
        click(partAt<HMI_Button>(currentPage, kCursorLeft));
        const int left = cursorX();
        QVERIFY2(left >= start && left < right,
                 qPrintable(QStringLiteral("%1 then %2").arg(right).arg(left)));
    }

    // A keypad open on a page when the project goes (here a panel screen rebuild) closes with
    // it; the next project's inputs open their keypad again.
    void keypadGoesWithTheProject() {
        const QString package = qEnvironmentVariable("PANELSIM_RUN_DIR") + QStringLiteral("/demo.emu0");
        ShellFixture shell;
        auto typeOnPage2 = [&shell, &package] {
            if (!shell.open(package)) return false;
            if (!QTest::qWaitFor([] { return currentPageNumber == 1; }, kWaitMs)) return false;
            click(partAt<HMI_Button>(currentPage, kPageButton[1]));
            if (!QTest::qWaitFor([] { return currentPageNumber == 2; }, kWaitMs)) return false;
            click(partAt<HMI_NumInput>(currentPage, kInput));
            return isKeypadOpen();
        };
        QVERIFY(typeOnPage2());
        QPointer<HMI_Keypad> keypad = keypadWindow.data();
        QVERIFY(QMetaObject::invokeMethod(shell.window(), "pageSetupManage"));
        ShellFixture::flushDeletes();
        QVERIFY(!isKeypadOpen());
        QVERIFY(keypad.isNull());
        QVERIFY(!currentPage);
        QVERIFY(typeOnPage2());
        click(key(0, 4)); // Cancel
        QVERIFY(!isKeypadOpen());
    }

    void chartsPageFollowsTheCounter() {
        const QString package = qEnvironmentVariable("PANELSIM_RUN_DIR") + QStringLiteral("/demo.emu0");
        ShellFixture shell;
        QVERIFY(shell.open(package));
        QVERIFY(currentPage);
        click(partAt<HMI_Button>(currentPage, kPageButton[3]));
        QTRY_COMPARE_WITH_TIMEOUT(currentPageNumber, uint16_t(4), kWaitMs);
        click(partAt<HMI_Button>(currentPage, QPoint(676, 446)));
        QTRY_COMPARE_WITH_TIMEOUT(currentPageNumber, uint16_t(7), kWaitMs);
        const QList<HMI_BarChart *> bars = partsOf<HMI_BarChart>(currentPage);
        const QList<HMI_TrendChart *> trends = partsOf<HMI_TrendChart>(currentPage);
        QCOMPARE(bars.size(), 1);
        QCOMPARE(trends.size(), 1);
        QCOMPARE(bars.first()->channelCount(), 3);
        QCOMPARE(trends.first()->penCount(), 2);
        QCOMPARE(trends.first()->pos(), QPoint(410, 70));
        QTRY_VERIFY_WITH_TIMEOUT(trends.first()->sampleCount() >= 1, kWaitMs);
        const int before = trends.first()->sampleCount();
        QTRY_VERIFY_WITH_TIMEOUT(trends.first()->sampleCount() > before, kWaitMs);
    }

    // The alarm page leads to the entry page: a name typed on the ASCII keypad lands in HD330 and is shown
    // as text and as a number; a speed chosen in the combo box and a level slid are shown too.
    void entryPageShowsTypedChosenAndSlidValues() {
        const QString package = qEnvironmentVariable("PANELSIM_RUN_DIR") + QStringLiteral("/demo.emu0");
        ShellFixture shell;
        QVERIFY(shell.open(package));
        QVERIFY(currentPage);
        click(partAt<HMI_Button>(currentPage, kPageButton[3]));
        QTRY_COMPARE_WITH_TIMEOUT(currentPageNumber, uint16_t(4), kWaitMs);
        click(partAt<HMI_Button>(currentPage, kAlarmsButton));
        QTRY_COMPARE_WITH_TIMEOUT(currentPageNumber, uint16_t(6), kWaitMs);
        click(partAt<HMI_Button>(currentPage, kEntryButton));
        QTRY_COMPARE_WITH_TIMEOUT(currentPageNumber, uint16_t(8), kWaitMs);
        HMI_AsciiInput *name = partAt<HMI_AsciiInput>(currentPage, kNameInput);
        HMI_AsciiDisplay *nameText = partAt<HMI_AsciiDisplay>(currentPage, kNameText);
        HMI_NumDisplay *nameNumber = partAt<HMI_NumDisplay>(currentPage, kNameNumber);
        QVERIFY(name && nameText && nameNumber);
        click(name);
        QVERIFY(isKeypadOpen());
        QCOMPARE(keypadWindow->objectName(), QStringLiteral("ascii_keypad"));
        for (char c : {'H', 'I', 'Z'})
            click(key(c));
        click(key(0, 2));
        QCOMPARE(name->text(), QStringLiteral("HI"));
        click(key(0, 1));
        QVERIFY(!isKeypadOpen());
        ShellFixture::flushDeletes();
        QTRY_COMPARE_WITH_TIMEOUT(nameText->text(), QStringLiteral("HI"), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(nameNumber->text(), QString::number(0x4849), kWaitMs);
        QCOMPARE(name->text(), QStringLiteral("HI"));

        // The drop-down opens on its arrow; choosing "Fast" writes 3 and closes it.
        HMI_ComboBox *speed = partAt<HMI_ComboBox>(currentPage, kSpeedCombo);
        HMI_NumDisplay *speedNumber = partAt<HMI_NumDisplay>(currentPage, kSpeedNumber);
        QVERIFY(speed && speedNumber);
        QCOMPARE(speed->itemCount(), 3);
        click(speed->arrowButton());
        QVERIFY(speed->isListOpen());
        click(speed->itemButton(2));
        QVERIFY(!speed->isListOpen());
        QTRY_COMPARE_WITH_TIMEOUT(speedNumber->text(), QStringLiteral("3"), kWaitMs);
        QCOMPARE(speed->shownItemLabel()->text(), QStringLiteral("Fast"));

        // A touch near the slider's right end moves the level by one step of 5, a drag by another.
        HMI_SliderSwitch *level = partAt<HMI_SliderSwitch>(currentPage, kLevelSlider);
        HMI_NumDisplay *levelNumber = partAt<HMI_NumDisplay>(currentPage, kLevelNumber);
        QVERIFY(level && levelNumber);
        QTest::mousePress(level, Qt::LeftButton, {}, QPoint(390, 25));
        QTest::mouseMove(level, QPoint(392, 25));
        QTest::mouseRelease(level, Qt::LeftButton, {}, QPoint(392, 25));
        QTRY_COMPARE_WITH_TIMEOUT(levelNumber->text(), QStringLiteral("10"), kWaitMs);
    }

    // Every page, rendered: no two text parts overlap, every caption is whole, every table shows
    // its columns; and the device monitor places each device at the part that holds it, under a
    // real device name. PANELSIM_SCREENSHOT_DIR set: each page is saved there as well.
    void everyPageShowsItsTextsWhole() {
        const QString package = qEnvironmentVariable("PANELSIM_RUN_DIR") + QStringLiteral("/demo.emu0");
        ShellFixture shell;
        QVERIFY(shell.open(package));
        QTRY_COMPARE_WITH_TIMEOUT(currentPageNumber, uint16_t(1), kWaitMs);
        securityStore.setCurrentLevel(1); // the guarded page too
        auto *baseList = qobject_cast<DeviceListWindow *>(devmon::monitorWindow()->list(0));
        QVERIFY(baseList);
        const QString shots = qEnvironmentVariable("PANELSIM_SCREENSHOT_DIR");
        for (uint16_t number = 1; number <= 8; ++number) {
            if (currentPageNumber != number) QVERIFY(screenLoader.changeScreen(number, 0));
            QTRY_COMPARE_WITH_TIMEOUT(currentPageNumber, number, kWaitMs);
            HMI_UserPage *page = currentPage;
            QTest::qWait(300); // the parts' first refreshes
            if (!shots.isEmpty())
                pageImage(page).save(shots + QStringLiteral("/demo-page%1.png").arg(number));
            QList<QWidget *> texts;
            QList<QPoint> places;
            for (QObject *child : page->children()) {
                auto *part = qobject_cast<QWidget *>(child);
                if (!part) continue;
                if (part->objectName() != QLatin1String("draw")) places << part->pos();
                if (textPart(part)) texts << part;
            }
            for (int i = 0; i < texts.size(); ++i)
                for (int j = i + 1; j < texts.size(); ++j)
                    QVERIFY2(
                        !texts[i]->geometry().intersects(texts[j]->geometry()),
                        qPrintable(QStringLiteral("page %1: %2 %3 over %4 %5")
                                       .arg(number)
                                       .arg(texts[i]->objectName(), QDebug::toString(texts[i]->geometry()),
                                            texts[j]->objectName(), QDebug::toString(texts[j]->geometry()))));
            for (QWidget *part : texts) {
                QString cut;
                if (part->objectName() == "text" || part->objectName() == "button")
                    cut = cutCaption(page, part);
                else if (auto *table = qobject_cast<QTableWidget *>(part))
                    cut = cutColumns(table);
                QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("page %1: %2").arg(number).arg(cut)));
            }
            QVERIFY(size_t(number) <= baseList->screenDevLists().size());
            static const QRegularExpression deviceName(QStringLiteral("^[A-Z]{1,4}$"));
            for (const DeviceListEntry &entry : baseList->screenDevLists()[number - 1]) {
                if (!entry.named()) continue;
                const QString name =
                    QString::fromLatin1(entry.tag.name, int(qstrnlen(entry.tag.name, sizeof entry.tag.name)));
                const QPoint at(entry.posX, entry.posY);
                const bool moving = entry.objectType == 37 && at == kMoveLineStart;
                QVERIFY2(deviceName.match(name).hasMatch() && (places.contains(at) || moving),
                         qPrintable(QStringLiteral("page %1: device %2 of part type %3 at %4, %5")
                                        .arg(number)
                                        .arg(name)
                                        .arg(entry.objectType)
                                        .arg(at.x())
                                        .arg(at.y())));
            }
        }
    }
};

QTEST_MAIN(DemoProjectTest)
#include "test_demoproject.moc"
