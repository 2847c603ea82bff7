/*
 * Shows the loaded program as a grid of ladder rows and monitors its devices. UP, Down and Step
 * scroll within the grid; past its ends they stop monitoring, reload a 256-step block through the
 * program list and rebuild the grid. Mon builds a table of device cells, turns it into a request
 * for the PLC family under `m_requestMutex`, and lets a monitor thread read it while a 5 ms timer
 * repaints. `monitoring`, `busy` and `readPending` are shared between the buttons, the timer and
 * the thread. Each reload first stops monitoring, and `restartMonitor` rebuilds the table
 * afterwards.
 */
#include "ladder/laddermonitor.h"

#include "ladder/instructiontables.h"
#include "ladder/ladderlink.h"
#include "ladder/laddermonitorfind.h"
#include "ladder/programlist.h"
#include "screen/hmi_messagebox.h"
#include "screen/standbytimer.h"
#include "sysmenu/menulinks.h"
#include "sysmenu/menuwindow.h"

#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTimer>
#include <algorithm>

namespace {
// Pages of the menu stack: List switches to the program list, Exit to the special function page.
constexpr int kProgramListIndex = 22;
constexpr int kSpecialFunctionIndex = 8;
// Period of `monitorTimer`, which runs `updateMonitor` and repaints whenever no read is pending.
constexpr int kMonitorTickMs = 5;
// Upper bound on steps: DOWN and STEP do not reload a block that would reach past it.
constexpr int kProgramSteps = 8000;
// Paging up reads the block that ends at the old first step; UP looks for that step's line
// from here down.
constexpr int kBlockBack = 127;
constexpr int kUpSearchLine = 128;
// DOWN reloads only when a whole block after the last row's step stays below `kProgramSteps`; for
// example, 7800 + 256 = 8056 means no reload.
constexpr int kBlockSteps = 256;
// Where the view looks for the program list's top line when the list switches to it.
constexpr int kListSearchRows = 127;
constexpr int kListSearchColumns = 5;

// `hideWaitingBox` compares the box text with this, so it never hides the shared box while it
// shows another message.
const char *const kWaiting = "Please waiting!!";

// Function-local static set by `setFindHandler`; when it is set, STEP calls it instead of `exec()`
// and takes its return value as acceptance.
std::function<bool(FindDialog &)> &findHandler() {
    static std::function<bool(FindDialog &)> handler;
    return handler;
}

// Given to every button except List (index 0 in the constructor loop).
void setCyan(QPushButton *button) {
    QPalette pal = button->palette();
    pal.setColor(QPalette::Button, Qt::cyan);
    button->setPalette(pal);
}
} // namespace

// Null when `ladderMonitorPage` is empty or is not a `LadderMonitor`, since `qobject_cast` checks
// the type.
LadderMonitor *ladderMonitor() {
    return qobject_cast<LadderMonitor *>(ladderMonitorPage.data());
}

void LadderMonitor::setFindHandler(std::function<bool(FindDialog &)> handler) {
    findHandler() = std::move(handler);
}

LadderMonitor::LadderMonitor(QWidget *parent) : SetupPage(parent) {
    QFont pageFont = font();
    pageFont.setFamily(QStringLiteral("AR HeiU20 Medium"));
    pageFont.setPixelSize(14);
    setFont(pageFont);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::gray);
    setPalette(pal);
    setAutoFillBackground(true);

    const QSize screen = menuScreenSize();
    const bool wide = screen.width() == 800;
    // An 800-wide screen gets a 14×15 grid and the larger frame and reply sizes; any other width
    // gets 5×6. `deviceFrameMax` leaves out column 0, so it is 14*14 = 196 or 5*5 = 25.
    screenRows = wide ? 14 : 5;
    screenColumns = wide ? 15 : 6;
    batchFrameSize = wide ? 2072 : 518;
    deviceFrameMax = std::int16_t(screenRows * (screenColumns - 1));
    batchReplySize = wide ? 284 : 71;
    leftRailX = wide ? 47 : 35;
    rightRailX = wide ? 795 : 315;
    bottomY = wide ? 550 : 208;

    clearLadder();
    // One request frame per device cell; a bit index of 8 lies outside the 0..7 bit positions.
    deviceFrames.assign(std::size_t(deviceFrameMax), QByteArray());
    deviceBitIndex.assign(std::size_t(deviceFrameMax), 8);
    // Cells whose text contains this character are left out of monitoring (`hasQuote`).
    m_quote = ladder::stringCharacter(0x22);
    monitorTimer = new QTimer(this);
    connect(monitorTimer, &QTimer::timeout, this, &LadderMonitor::updateMonitor);

    const char *const captions[] = {"List", "UP", "Down", "Step", "Mon", "Exit"};
    QPushButton **buttons[] = {&listButton, &upButton, &downButton, &stepButton, &monButton, &exitButton};
    const int wideX[] = {0, 133, 266, 399, 532, 666};
    const int wideW[] = {133, 133, 133, 133, 134, 134};
    const int smallX[] = {0, 64, 115, 166, 218, 269};
    const int smallW[] = {64, 51, 51, 52, 51, 51};
    // Wide screens put the button bar at y = 550 when the height is 600, and at y = 430 otherwise.
    const int wideY = screen.height() == 600 ? 550 : 430;
    for (int i = 0; i < 6; ++i) {
        auto *button = new QPushButton(QString::fromLatin1(captions[i]), this);
        button->setAutoFillBackground(true);
        if (i > 0) setCyan(button);
        if (wide)
            button->setGeometry(wideX[i], wideY, wideW[i], 50);
        else
            button->setGeometry(smallX[i], 208, smallW[i], 32);
        *buttons[i] = button;
    }
    connect(listButton, &QPushButton::clicked, this, &LadderMonitor::FunButton_ListEditor);
    connect(upButton, &QPushButton::clicked, this, &LadderMonitor::FunButton_UP);
    connect(downButton, &QPushButton::clicked, this, &LadderMonitor::FunButton_DOWN);
    connect(stepButton, &QPushButton::clicked, this, &LadderMonitor::FunButton_STEP);
    connect(monButton, &QPushButton::clicked, this, &LadderMonitor::FunButton_Mon);
    connect(exitButton, &QPushButton::clicked, this, &LadderMonitor::BackMenu);
    // The destructor clears this registration only while it still points at this page.
    setLadderMonitorClient(this);
}

LadderMonitor::~LadderMonitor() {
    // Joins a monitor thread serving this page before the page's members go.
    stopMonitor();
    if (ladderMonitorClient() == this) setLadderMonitorClient(nullptr);
}

bool LadderMonitor::event(QEvent *e) {
    return SetupPage::event(e);
}

// Refuses while the standby timer reports `lcdon()` or while a monitor start is in progress.
// Otherwise it beeps, even when no PLC family is known and the result is false.
bool LadderMonitor::entryChecks() {
    if (StandByTimer *standBy = currentStandByTimer(); standBy && standBy->lcdon()) return false;
    if (busy) return false;
    touchBeep();
    return plcFamily != ladder::NoPlc;
}

// True only for a thread that exists, serves this page and is running.
bool LadderMonitor::threadRunning() const {
    return monitorThread && monitorThread->client() == this && monitorThread->isRunning();
}

bool LadderMonitor::hasQuote(const QString &text) const {
    return !m_quote.isEmpty() && text.contains(m_quote);
}

void LadderMonitor::hideWaitingBox() {
    if (!m_waitingShown) return;
    m_waitingShown = false;
    HMI_MessageBox *box = globalMessageBox;
    if (box && box->isVisible() && box->text() == QLatin1String(kWaiting)) box->hide();
}

void LadderMonitor::stopMonitor() {
    // `monitoring` is cleared before the thread is joined; `readPending` is cleared after it, so a
    // later `updateMonitor` repaints again.
    monitoring = false;
    monitorTimer->stop();
    if (monitorThread && monitorThread->client() == this) joinMonitorThread();
    readPending = false;
    // A start that never got its first read must not leave the buttons locked.
    busy = false;
    hideWaitingBox();
}

void LadderMonitor::stopMonitoringForReset() {
    stopMonitor();
    monButton->setText(QStringLiteral("Mon"));
}

// Walks up from `from` (capped at the last grid row) to the nearest row that has a step; for
// example, with `rowStep` {0, 4, -1, -1} and `from` 3 it returns 4. Returns -1 when no row has
// one.
int LadderMonitor::lastRowStep(int from) const {
    for (int r = std::min(from, kGridRows - 1); r >= 0; --r)
        if (rowStep[std::size_t(r)] != -1) return rowStep[std::size_t(r)];
    return -1;
}

LadderMonitor::Reload LadderMonitor::reloadBlock(int start, int forStep) {
    ProgramList *list = programList();
    // The probe only tests that the port opens and is closed again before the read. When the port
    // does not open, or there is no program list, the lines already held are converted without a
    // read.
    LadderSession probe;
    if (list && probe.open()) {
        probe.close();
        readStartStep = start;
        list->readProgram();
        // A read that left the family at NoPlc ends the reload before the grid changes.
        if (plcFamily == ladder::NoPlc) return Reload::Failed;
    }
    loadProgramLines();
    if (forStep < 0) {
        firstLine = 0;
        convertToLadder();
        return Reload::Converted;
    }
    // When no rung for `forStep` is found, the grid is not rebuilt and STEP does not locate.
    if (!findFirstRung(forStep)) return Reload::NotConverted;
    convertToLadder();
    return Reload::Converted;
}

void LadderMonitor::restartMonitor(bool wasOn) {
    // `stopMonitor` cleared `monitoring`, so it is set again only when a table could be built.
    if (wasOn && buildMonitorTable()) {
        monitoring = true;
        startMonitor();
    }
}

void LadderMonitor::FunButton_UP() {
    if (!entryChecks()) return;
    const bool wasOn = monitoring;
    if (wasOn) stopMonitor();
    // Scrolls inside the grid first; only the top row reloads the earlier block.
    if (topRow > 0) {
        --topRow;
    } else {
        const int s = lineStep[std::size_t(std::clamp(firstLine, 0, kLines - 1))];
        // A first step of 0 is the program start: there is nothing earlier to load.
        if (s != 0) {
            const int start = s > kBlockBack ? s - kBlockBack : 0;
            if (reloadBlock(start, start == 0 ? -1 : s) == Reload::Failed) return;
            int line = -1;
            for (int i = kUpSearchLine; i >= 0; --i)
                if (lineStep[std::size_t(i)] == s) {
                    line = i;
                    break;
                }
            topRow = 0;
            if (line >= 0) {
                // The last grid row holding that line goes one row below the top, so one row of
                // earlier program shows above it.
                for (int r = kGridRows - 1; r >= 0; --r) {
                    const int *lines = cellLine[r];
                    if (std::find(lines, lines + kGridColumns, line) != lines + kGridColumns) {
                        topRow = std::max(r - 1, 0);
                        break;
                    }
                }
            }
        }
    }
    update();
    restartMonitor(wasOn);
}

void LadderMonitor::FunButton_DOWN() {
    if (!entryChecks()) return;
    const bool wasOn = monitoring;
    if (wasOn) stopMonitor();
    // Scrolls until the last screenful; after that it loads the block beginning at the last row's
    // step.
    if (topRow < rowCount - screenRows) {
        ++topRow;
    } else {
        const int s = lastRowStep(rowCount - 1);
        // `endStep` -1 means the program end is not in the loaded block, so there is more to read.
        if (s >= 0 && s + kBlockSteps < kProgramSteps && endStep == -1) {
            if (reloadBlock(s, -1) == Reload::Failed) return;
            topRow = 0;
        }
    }
    update();
    restartMonitor(wasOn);
}

void LadderMonitor::FunButton_STEP() {
    if (!entryChecks()) return;
    FindDialog dialog;
    const QSize screen = menuScreenSize();
    // The dialog layout is given for 320×320 and scaled; on 800×600, sx = 2.5 and sy = 1.875 give
    // (150, 112, 500, 168).
    const double sx = screen.width() / 320.0;
    const double sy = screen.height() / 320.0;
    dialog.setGeometry(int(60 * sx), int(60 * sy), int(200 * sx), int(90 * sy));
    const bool accepted = findHandler() ? findHandler()(dialog) : dialog.exec() == QDialog::Accepted;
    if (!accepted) return;
    // Text that is not a number gives 0.
    const int e = dialog.text().toInt();
    // Steps from the first line to the last filled row at or above `rowCount` - 4 are found in the
    // grid as it stands.
    const int last = lastRowStep(std::max(rowCount - 4, 0));
    const int firstStep = lineStep[std::size_t(std::clamp(firstLine, 0, kLines - 1))];
    if (firstStep <= e && e < last) {
        locateStep(e);
        if (monitoring) startMonitor();
        return;
    }
    // A step past the program's known end shows the end step.
    if (e >= last && endStep != -1 && e > endStep + 1) {
        locateStep(endStep);
        if (monitoring) startMonitor();
        return;
    }
    // No reload when the block before `e` would reach `kProgramSteps`.
    if (e + kBlockBack >= kProgramSteps) return;
    const bool wasOn = monitoring;
    if (wasOn) stopMonitor();
    const int start = e > kBlockBack ? e - kBlockBack : 0;
    const Reload done = reloadBlock(start, start == 0 ? -1 : e);
    if (done == Reload::Failed) return;
    if (done == Reload::Converted) locateStep(e);
    restartMonitor(wasOn);
}

// Places `topRow` and `cursorColumn` on the cell of the line holding step `s`, or on the last row
// when `s` lies past the loaded steps.
void LadderMonitor::locateStep(int s) {
    const int rows = std::clamp(rowCount, 0, kGridRows);
    const int columns = std::clamp(int(screenColumns), 1, kGridColumns);
    int maxStep = endStep;
    // Without a known end, the largest step in the last filled row and in any rows below it bounds
    // the search.
    if (maxStep == -1) {
        int from = rows - 1;
        while (from > 0 && rowStep[std::size_t(from)] == -1)
            --from;
        for (int r = std::max(from, 0); r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                if (const int line = cellLine[r][c]; line >= 0 && line < kLines)
                    maxStep = std::max(maxStep, lineStep[std::size_t(line)]);
    }
    if (maxStep < s) {
        topRow = std::max(rows - 1, 0);
        cursorColumn = 0;
    } else {
        int i = kLines - 1;
        for (int l = 0; l < kLines; ++l)
            if (lineStep[std::size_t(l)] >= s) {
                i = lineStep[std::size_t(l)] > s ? std::max(l - 1, 0) : l;
                break;
            }
        const QString &m = lineMnemonic[std::size_t(i)];
        // An MPS, MRD or MPP line moves on to the next line, as do NOP lines after it.
        if ((m == QLatin1String("MPS") || m == QLatin1String("MRD") || m == QLatin1String("MPP")) &&
            i < kLines - 1)
            ++i;
        while (i < kLines - 1 && lineMnemonic[std::size_t(i)] == QLatin1String("NOP"))
            ++i;
        int r = 0;
        while (r < rows && rowStep[std::size_t(r)] < s)
            ++r;
        // Capped so that row r + 1 still lies inside the grid for the fallback below.
        r = std::min(r, kGridRows - 2);
        int from = std::max(r - 1, 0);
        while (from > 0 && rowStep[std::size_t(from)] == -1)
            --from;
        bool found = false;
        for (int row = from; row <= r && !found; ++row)
            for (int c = 0; c < columns; ++c)
                if (cellLine[row][c] == i) {
                    topRow = row;
                    cursorColumn = c;
                    found = true;
                    break;
                }
        if (!found) {
            topRow = r + 1;
            cursorColumn = 0;
        }
    }
    // While monitoring, the timer does the repainting.
    if (!monitoring) update();
}

void LadderMonitor::FunButton_Mon() {
    if (!entryChecks()) return;
    if (monitoring) {
        monButton->setText(QStringLiteral("Mon"));
        stopMonitor();
        update();
        return;
    }
    monitoring = true;
    monButton->setText(QStringLiteral("STOP"));
    // The caption changes before the table is built, so a failed build leaves STOP showing with no
    // thread started.
    if (!buildMonitorTable()) return;
    if (HMI_MessageBox *box = globalMessageBox) {
        box->setButtonSize(0, 0);
        box->setText(QString::fromLatin1(kWaiting), true);
        box->show();
        box->raise();
        m_waitingShown = true;
    }
    // Blocks the other buttons through `entryChecks` until `busy` is cleared; then `updateMonitor`
    // hides the waiting box.
    busy = true;
    startMonitor();
}

// Fills at most `kMonitorEntries` entries from grid columns 1 onward, skipping box starts and
// quoted text. It returns false when nothing qualifies or when address resolution leaves the
// family at NoPlc.
bool LadderMonitor::buildMonitorTable() {
    for (ladder::LadderMonitorEntry &entry : monitorTable)
        entry = {};
    static const QRegularExpression space(QStringLiteral("\\s+"));
    const int rows = std::clamp(rowCount, 0, kGridRows);
    const int columns = std::clamp(int(screenColumns), 1, kGridColumns);
    int count = 0;
    for (int r = 0; r < rows && count < ladder::kMonitorEntries; ++r) {
        for (int c = 1; c < columns && count < ladder::kMonitorEntries; ++c) {
            QString text = cellOperand[r][c];
            if (cellKind[r][c] == BoxStart || hasQuote(text)) continue;
            // A device is text with any of the letters M, Y, C, T, X, S, D, or text that begins
            // with V or Z; "K10" therefore does not qualify.
            const bool device = text.contains(QRegularExpression(QStringLiteral("[MYCTXSD]"))) ||
                                text.startsWith(QLatin1Char('V')) || text.startsWith(QLatin1Char('Z'));
            if (!device) continue;
            const bool timerOrCounter = text.contains(QLatin1Char('T')) || text.contains(QLatin1Char('C'));
            const bool out = cellMnemonic[r][c] == QLatin1String("OUT");
            // An OUT T or OUT C cell keeps only its first word, so "T5 K100" becomes "T5".
            if (out && timerOrCounter) text = text.trimmed().section(space, 0, 0);
            ladder::LadderMonitorEntry &entry = monitorTable[std::size_t(count++)];
            entry.device = text;
            entry.row = std::uint8_t(r);
            entry.column = std::uint8_t(c);
            const int line = cellLine[r][c] >= 0 ? cellLine[r][c] : boxLineOf(r, c);
            const int fnc = line >= 0 && line < kLines ? lineFnc[std::size_t(line)] : -1;
            // Timers and counters read their current value on an OUT line, or on a line whose FNC
            // number is neither -1 nor 150.
            if (((fnc != -1 && fnc != 150) || out) && timerOrCounter) entry.kind = ladder::CurrentValue;
        }
    }
    if (count == 0) {
        if (threadRunning()) stopMonitor();
        return false;
    }
    if (ladder::batchMonitor(plcFamily))
        resolveMonitorAddressesFx3();
    else
        resolveMonitorAddresses();
    return plcFamily != ladder::NoPlc;
}

int LadderMonitor::boxLineOf(int row, int column) const {
    // An operand cell has no line of its own: it belongs to the box on its left, which may
    // stand on an earlier row when the operands continue behind a marker.
    const int nc = std::clamp(int(screenColumns), 2, kGridColumns);
    // Walks left to a box start, or to a continuation marker in column 1. From a marker it jumps
    // to the nearest earlier row ending in a continuation with the same mnemonic, resuming at
    // column nc - 2. It takes at most `kGridRows` jumps and returns -1 when no box is found.
    int r = row;
    int c = column - 1;
    for (int hops = 0; hops < kGridRows; ++hops) {
        while (c >= 1 && cellKind[r][c] != BoxStart && !(c == 1 && cellKind[r][c] == RowContinuation))
            --c;
        if (c < 1) return -1;
        if (cellKind[r][c] == BoxStart) return cellLine[r][c];
        const QString &marker = cellMnemonic[r][1];
        int above = r - 1;
        while (above >= 0 &&
               !(cellKind[above][nc - 1] == RowContinuation && cellMnemonic[above][nc - 1] == marker))
            --above;
        if (above < 0) return -1;
        r = above;
        c = nc - 2;
    }
    return -1;
}

void LadderMonitor::showFromList(int step, int listLines) {
    loadProgramLines();
    convertToLadder();
    const int lines = std::clamp(listLines, 0, int(kLines));
    // Only the first line with that step counts. Among the searched cells, the last row holding it
    // becomes the top row.
    for (int i = 0; i < lines; ++i) {
        if (lineStep[std::size_t(i)] != step) continue;
        int found = -1;
        for (int r = 0; r < kListSearchRows; ++r)
            for (int c = 1; c <= kListSearchColumns; ++c)
                if (cellLine[r][c] == i) found = r;
        if (found >= 0) topRow = found;
        break;
    }
    cursorColumn = 0;
    update();
}

void LadderMonitor::startMonitor() {
    const int columns = std::clamp(int(screenColumns), 1, kGridColumns);
    bool any = false;
    // Only the rows on screen are checked for unquoted operand text; when there is none, a running
    // thread is stopped and no request is built.
    for (int r = topRow; r < topRow + screenRows && r < kGridRows && !any; ++r)
        for (int c = 1; c < columns; ++c) {
            const QString &text = cellOperand[r][c];
            if (!text.isEmpty() && !hasQuote(text)) {
                any = true;
                break;
            }
        }
    if (!any) {
        if (threadRunning()) stopMonitor();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_requestMutex);
        const int family = plcFamily;
        // Batch F5 request for FX3U and FX3G, per-row frames for FX1N and FX2N, and the short form
        // for every other value.
        if (ladder::batchMonitor(family))
            buildBatchMonitorRequest();
        else if (family == ladder::FX1N || family == ladder::FX2N)
            buildDeviceRequests();
        else
            buildDeviceRequestsShort();
    }
    readPending = true;
    // A new thread and timer start unless a thread is already serving this page; otherwise the
    // waiting thread is woken for the new request.
    if (!monitorThread || !monitorThread->serving() || monitorThread->client() != this) {
        monitorTimer->start(kMonitorTickMs);
        startMonitorThread();
    } else {
        wakeMonitorThread();
    }
}

void LadderMonitor::updateMonitor() {
    // The first read is in: "Please waiting!!" goes.
    if (!busy) hideWaitingBox();
    // Monitoring off with no thread left means the run has ended, so the timer stops and the
    // buttons unlock.
    if (!monitoring && !threadRunning()) {
        // A read that failed ended the monitoring on the monitor thread.
        monitorTimer->stop();
        busy = false;
        hideWaitingBox();
        update();
        return;
    }
    if (!readPending) update();
}

void LadderMonitor::FunButton_ListEditor() {
    if (!entryChecks()) return;
    if (monitoring) {
        stopMonitor();
        monButton->setText(QStringLiteral("Mon"));
    }
    if (ProgramList *list = programList()) {
        list->statusLabel->setText(ProgramList::statusText(QStringLiteral("<Read>")));
        list->readMode = true;
        list->writeMode = list->insertMode = list->deleteMode = false;
        // Only the first cell of the top row that has a line is used; the outer break runs even
        // when the list holds no matching line.
        const int row = std::clamp(topRow, 0, kGridRows - 1);
        const int columns = std::clamp(int(screenColumns), 1, kGridColumns);
        for (int c = 1; c < columns; ++c) {
            const int line = cellLine[row][c];
            if (line < 0 || line >= kLines) continue;
            const int step = lineStep[std::size_t(line)];
            // Bounded by the smallest of the count and both vectors, so the indexes below stay in
            // range.
            const int lines = std::min<int>(
                {list->lineCount, int(list->lineSteps.size()), int(list->lineStepCounts.size())});
            for (int j = 0; j < lines; ++j) {
                // Lines with a step count of 0 are passed over when matching the step.
                if (list->lineSteps[j] != step || list->lineStepCounts[j] == 0) continue;
                list->topLine = j;
                for (int r = 0; r < list->visibleRows; ++r) {
                    const int shown = j + r;
                    const bool inside = shown < list->lineCount && shown < list->lineTexts.size();
                    if (QListWidgetItem *item = list->lineList->item(r))
                        item->setText(inside ? list->lineTexts[shown] : QString());
                }
                break;
            }
            break;
        }
    }
    if (QStackedWidget *stack = menuSystemStack()) stack->setCurrentIndex(kProgramListIndex);
}

void LadderMonitor::BackMenu() {
    // Exit does not use `entryChecks`, so it works while busy or with no PLC known.
    if (StandByTimer *standBy = currentStandByTimer(); standBy && standBy->lcdon()) return;
    touchBeep();
    if (monitoring) {
        monButton->setText(QStringLiteral("Mon"));
        stopMonitor();
    }
    if (ProgramList *list = programList()) {
        for (int r = 0; r < list->lineList->count(); ++r)
            list->lineList->item(r)->setText(QString());
        list->statusLabel->setText(ProgramList::statusText(QStringLiteral("<Read>")));
        list->readMode = true;
        list->writeMode = list->insertMode = list->deleteMode = false;
    }
    if (QStackedWidget *stack = menuSystemStack()) stack->setCurrentIndex(kSpecialFunctionIndex);
}
