/*
 * Drives the key panel of the program list. show_IL is the entry point for every button press. It
 * sends entry keys to entryKey and the other keys to functionKey, then relabels the buttons for
 * the current keyPage. The MODE key cycles through read, write, insert and delete. GO commits an
 * entry, pages down, finishes a step search or acts on the monitor menu. Reads and writes of the
 * program open a LadderSession for their duration, and if list monitoring was on they stop it
 * first and resume it afterwards, because the monitor thread uses the same port. Confirmations go
 * through a replaceable handler, so they can be answered without a message box.
 */
#include "ladder/instructiontables.h"
#include "ladder/monitorthread.h"
#include "ladder/laddermonitor.h"
#include "ladder/programlist.h"
#include "screen/standbytimer.h"
#include "sysmenu/menulinks.h"

#include <QButtonGroup>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QXmlStreamReader>

namespace {
// Page of the menu system stack that showLadderView brings to the front.
constexpr int kLadderViewIndex = 23;
// Button ids of the function keys. Every other id below 24 that is not a multiple of 6 is an entry
// key; id 12 is neither and does nothing.
constexpr int kModeKey = 0, kOpKey = 6, kMoreKey = 18, kClearKey = 24, kSpaceKey = 25, kStepKey = 26,
              kUpKey = 27, kDownKey = 28, kGoKey = 29;
constexpr int kLastStepToPage = 7744; // a block from here on would pass the program's 8000 steps
// A step search for a step at or above this leaves the list where it is.
constexpr int kProgramSteps = 8000;
const QColor kHighlight(100, 150, 255);
const char *const kCommError = "PLC communication error,Please close!";

// The ids form a 6-wide grid whose first column (0, 6, 12, 18) holds function keys. For example, 7
// is an entry key, 12 is not, and no id of 24 or more is.
bool isEntryKey(int id) {
    return id > 0 && id < 24 && id % 6 != 0;
}

// Captions of pages 5 to 8 where they differ from page 4.
struct PageChange {
    // page is a keyPage from 5 to 8; key is a button id.
    int page, key;
    const char *text;
};
constexpr PageChange kPageChanges[] = {{5, 13, "+"}, {5, 19, "-"}, {6, 1, "D"}, {6, 7, "P"},  {6, 13, ""},
                                       {6, 19, ""},  {7, 1, "X"},  {7, 7, "M"}, {7, 2, "Y"},  {7, 8, "S"},
                                       {7, 20, "-"}, {8, 2, "C"},  {8, 8, "D"}, {8, 14, "E"}, {8, 20, "F"},
                                       {8, 17, "A"}, {8, 23, "B"}};

// A function-local static, so the handler exists before first use. It stays empty until
// setConfirmHandler installs one.
std::function<bool(const QString &, const QString &)> &confirmSink() {
    static std::function<bool(const QString &, const QString &)> sink;
    return sink;
}
} // namespace

void ProgramList::setConfirmHandler(std::function<bool(const QString &, const QString &)> handler) {
    confirmSink() = std::move(handler);
}

// Without an installed handler a modal box is shown. Only Ok counts as consent; Cancel or closing
// the box returns false.
bool ProgramList::confirm(const QString &caption, const QString &text) {
    if (confirmSink()) return confirmSink()(caption, text);
    return QMessageBox::information(nullptr, caption, text, QMessageBox::Ok | QMessageBox::Cancel,
                                    QMessageBox::Ok) == QMessageBox::Ok;
}

// Sets the function-key captions once and fills keyTexts with the four base pages of entry-key
// captions that showKeyPage draws from.
void ProgramList::setFixedKeyTexts() {
    const char *const fixed[][2] = {{"0", "MODE"},  {"6", "OP"},  {"12", ""},     {"18", "MORE"},
                                    {"24", "CLR"},  {"25", "SP"}, {"26", "STEP"}, {"27", "UP"},
                                    {"28", "DOWN"}, {"29", "GO"}};
    for (const auto &entry : fixed) {
        // The id is parsed from its text, e.g. "24" becomes 24.
        const int id = QByteArray(entry[0]).toInt();
        // Only the MODE caption goes through translation.
        keyButtons[std::size_t(id)]->setText(id == kModeKey ? tr("MODE") : QString::fromLatin1(entry[1]));
    }
    // Rows are keyPage 1 to 4, and the index within a row is the button id. The empty strings at
    // ids 0, 6, 12 and 18 are never shown, because showKeyPage only writes entry keys.
    static const char *const pages[4][24] = {
        {"", "LD", "LDI", "OUT", "SET", "RST", "", "AND", "ANI", "ANB", "PLS", "PLF",
         "", "OR", "ORI", "ORB", "MC",  "MCR", "", "FNC", "END", "STL", "RET", "NOP"},
        {"", "MPS", "LDP", "LDF", "MEP", "MEF", "", "MRD", "ANDP", "ANDF", "", "",
         "", "MPP", "ORP", "ORF", "",    "",    "", "P",   "I",    "INV",  "", ""},
        {"", "X", "Y", "T", "D", "", "", "M", "S", "C", "R", "",
         "", "V", "K", "P", "U", "", "", "Z", "H", "I", "E", ""},
        {"", ".", "", "0", "4", "8", "", "",  "", "1", "5", "9",
         "", "V", "", "2", "6", "",  "", "Z", "", "3", "7", ""}};
    for (int p = 0; p < 4; ++p)
        for (int k = 0; k < 24; ++k)
            keyTexts[p][k] = QString::fromLatin1(pages[p][k]);
}

void ProgramList::showKeyPage() {
    // For a keyPage outside 1..8 the buttons keep whatever captions they had.
    if (keyPage < 1 || keyPage > 8) return;
    // Pages 5 to 8 all start from page 4, then kPageChanges overrides single keys. For example,
    // keyPage 6 takes page 4, sets key 1 to "D" and key 7 to "P", and blanks keys 13 and 19.
    const int base = keyPage <= 4 ? keyPage - 1 : 3;
    for (int k = 1; k < 24; ++k)
        if (isEntryKey(k)) keyButtons[std::size_t(k)]->setText(keyTexts[base][k]);
    for (const PageChange &change : kPageChanges)
        if (change.page == keyPage)
            keyButtons[std::size_t(change.key)]->setText(QString::fromLatin1(change.text));
}

QString ProgramList::keyCaption(int id) const {
    // An out-of-range id gives an empty string instead of indexing past keyButtons.
    return id >= 0 && id < kKeyCount ? keyButtons[std::size_t(id)]->text() : QString();
}

// A row without an item is ignored, and a null background keeps the row's current colour.
void ProgramList::setRow(int row, const QString &text, const QColor *background) {
    QListWidgetItem *item = lineList->item(row);
    if (!item) return;
    item->setText(text);
    if (background) item->setBackground(*background);
}

QString ProgramList::lineText(int line) const {
    return line >= 0 && line < lineCount ? lineTexts[line] : QString();
}

bool ProgramList::lineStartsInstruction(int line) const {
    // A step count of zero marks a line that does not start an instruction. Only lines with a
    // nonzero count take edits in insert mode and most entry keys.
    return line >= 0 && line < lineStepCounts.size() && lineStepCounts[line] != 0;
}

void ProgramList::setStatusMode(const QString &mode) {
    statusLabel->setText(statusText(mode));
}

void ProgramList::show_IL(int ButtonID) {
    // The press is dropped with no beep and no action while the standby timer's lcdon() is true.
    if (StandByTimer *standBy = currentStandByTimer(); standBy && standBy->lcdon()) return;
    touchBeep();
    // With no PLC the only response is the error text.
    if (plcFamily == ladder::NoPlc) {
        statusLabel->setText(tr(kCommError));
        return;
    }
    // A status text containing "Not found" is cut back to its first 35 characters before the key
    // is handled.
    if (statusLabel->text().contains(QLatin1String("Not found")))
        statusLabel->setText(statusLabel->text().left(35));
    // currentRow() is -1 when no item is current, so the value is clamped to row 0.
    cursorRow = std::max(0, lineList->currentRow());
    lineList->setFocus();
    // Any key but GO ends a pending search result (searchResumeLine nonzero) and clears the
    // half-typed entry before the key is handled.
    if (ButtonID != kGoKey && searchResumeLine != 0) endShownSearch();
    if (isEntryKey(ButtonID)) {
        // A refused key returns before showKeyPage, so the captions are not redrawn.
        if (!entryKey(ButtonID)) return;
    } else if (!functionKey(ButtonID)) {
        return;
    }
    // Redrawn after every accepted key, because MORE, SP, STEP and GO can change keyPage.
    showKeyPage();
}

// Clears only the typed entry and the search position. The mode flags and keyPage stay as they
// are.
void ProgramList::endShownSearch() {
    searchResumeLine = 0;
    adjustFrame.fill('\0');
    appliedFlag = doubleFlag = pulseFlag = false;
    entryActive = moreOperands = operandEdit = false;
    stepCount = 0;
    mnemonic.clear();
    deviceLetters.clear();
    deviceNumber.clear();
    indexLetter.clear();
    indexNumber.clear();
    digitBuffer.clear();
}

// Returns false when MODE or GO meets a running PLC, or when goAccepted or goKey refuses. Every
// other case returns true, even when the key had no effect.
bool ProgramList::functionKey(int id) {
    switch (id) {
    case kModeKey:
        // The mode cannot change in the middle of an entry or while the list monitor runs.
        if (entryActive || monitorOn) break;
        checkRunState();
        // checkRunState refreshes plcRunning, and a running PLC keeps the current mode.
        if (plcRunning) return false;
        nextMode();
        break;
    case kOpKey:
        // OP toggles: it ends a running list monitor, or else opens the two-row monitor menu with
        // row 0 current.
        if (monitorOn)
            endListMonitor();
        else if (!entryActive)
            showPrompt(tr("Ladder Monitor"), tr("List Monitor"), 0);
        break;
    case kMoreKey:
        // MORE swaps pages 1 and 2 (3 - 1 = 2, 3 - 2 = 1); on any other page it does nothing.
        if (!deleteMode && !entryActive && (keyPage == 1 || keyPage == 2)) keyPage = 3 - keyPage;
        break;
    case kClearKey:
        if (entryActive) clearEntry();
        break;
    case kSpaceKey:
        if (deleteMode) break;
        // In read mode, with nothing typed, SP starts a device search on the device-letter page.
        // Otherwise it completes the current operand.
        if (readMode && !entryActive) {
            moreOperands = true;
            showPrompt(tr("Search Device"), QStringLiteral(" "), 1);
            keyPage = 3;
        } else {
            completeOperand();
        }
        break;
    case kStepKey:
        if (entryActive) break;
        // Opens a step-number prompt on keyPage 5; goKey reads the typed number and clears
        // stepSearch.
        stepSearch = true;
        keyPage = 5;
        showPrompt(QStringLiteral("Step number"), QStringLiteral(" "), 1);
        break;
    case kUpKey:
        // With the monitor menu open, UP and DOWN choose between row 0 (ladder view) and row 1
        // (list monitor); goKey acts on the choice.
        if (monitorMenu)
            lineList->setCurrentRow(0);
        else if (!entryActive)
            cursorUp();
        break;
    case kDownKey:
        if (monitorMenu)
            lineList->setCurrentRow(1);
        else if (!entryActive)
            cursorDown();
        break;
    case kGoKey:
        // Modes that write need a stopped PLC; READ does not.
        if (!readMode) {
            checkRunState();
            if (plcRunning) return false;
        }
        if (!goAccepted()) return false;
        return goKey();
    default: // key 12 has no action
        break;
    }
    return true;
}

// Turns the first two rows into a highlighted prompt, which restorePromptRows later replaces with
// program lines. Setting entryActive blocks mode changes and cursor moves until the entry ends.
void ProgramList::showPrompt(const QString &first, const QString &second, int currentRow) {
    entryActive = true;
    // goKey uses monitorMenu to treat the next GO as a menu choice.
    if (first == tr("Ladder Monitor")) monitorMenu = true;
    setRow(0, first, &kHighlight);
    setRow(1, second, &kHighlight);
    lineList->setCurrentRow(currentRow);
    lineList->setFocus();
}

void ProgramList::restorePromptRows() {
    const QColor white(Qt::white);
    // Past lineCount, lineText gives an empty row.
    setRow(0, lineText(topLine), &white);
    setRow(1, lineText(topLine + 1), &white);
}

// Cycles READ, WRITE, INSERT, DELETE and back to READ, clearing one flag as it sets the next. If
// no flag is set, it goes to READ.
void ProgramList::nextMode() {
    if (readMode) {
        readMode = false;
        writeMode = true;
        setStatusMode(QStringLiteral("<WRITE>"));
    } else if (writeMode) {
        writeMode = false;
        insertMode = true;
        setStatusMode(QStringLiteral("<INSERT>"));
    } else if (insertMode) {
        insertMode = false;
        deleteMode = true;
        setStatusMode(QStringLiteral("<DELETE>"));
    } else {
        deleteMode = false;
        readMode = true;
        setStatusMode(QStringLiteral("<READ>"));
    }
}

bool ProgramList::entryKey(int id) {
    // A key not allowed in the current state is refused, and the captions are left unchanged.
    if (!isKeyAllowed(id)) return false;
    if (readMode && !stepSearch) {
        static constexpr int kRefusedInDeviceSearch[] = {14, 15, 16, 20, 21, 22};
        if (moreOperands && keyPage == 3 &&
            std::find(std::begin(kRefusedInDeviceSearch), std::end(kRefusedInDeviceSearch), id) !=
                std::end(kRefusedInDeviceSearch))
            return false;
        // The first key of a read-mode command search turns rows 0 and 1 into a "Search Command"
        // prompt with row 1 current.
        if (!moreOperands) {
            setRow(0, tr("Search Command"), &kHighlight);
            setRow(1, QStringLiteral(" "), &kHighlight);
            lineList->setCurrentRow(1);
        }
    }
    const int cursorLine = topLine + cursorRow;
    if (insertMode && !stepSearch && mnemonic.isEmpty() && !moreOperands &&
        lineStartsInstruction(cursorLine)) {
        insertLine = cursorLine;
        setRow(cursorRow, QStringLiteral(" "));
        for (int r = cursorRow + 1; r < visibleRows; ++r)
            setRow(r, lineText(topLine + r - 1));
    }
    // In delete mode only a step search takes keys. Elsewhere a key applies on an instruction
    // line, during operands, in a step search, in read mode, or in a write-mode operand edit.
    const bool applies = deleteMode ? stepSearch
                                    : lineStartsInstruction(cursorLine) || moreOperands || stepSearch ||
                                          readMode || (writeMode && operandEdit);
    if (applies) {
        applyKey(id, keyPage);
        entryActive = true;
    }
    // Returns true even when the key was not applied, so show_IL still redraws the captions.
    return true;
}

void ProgramList::cursorUp() {
    // Within the window only the current row moves and no rows are rewritten.
    if (cursorRow > 0) {
        lineList->setCurrentRow(cursorRow - 1);
        if (monitorOn) armListMonitor();
        return;
    }
    if (topLine > 0) {
        --topLine;
        if (monitorOn) armListMonitor();
    } else if (!lineSteps.isEmpty() && lineSteps[0] > 0) {
        const int s = lineSteps[0];
        if (rereadFrom(s > 77 ? s - 77 : 0))
            topLine = std::max(0, topLineFor(s) - 1);
        else
            topLine = 0;
    }
    refreshRows();
}

void ProgramList::cursorDown() {
    if (cursorRow < visibleRows - 1) {
        lineList->setCurrentRow(cursorRow + 1);
        if (monitorOn) armListMonitor();
        return;
    }
    // Once no further full window is loaded, the next block is read starting at the step of line
    // topLine + 1, or the last line's step if there is none. Nothing is read when that step is
    // 7744 or more.
    if (topLine < lineCount - visibleRows) {
        ++topLine;
        if (monitorOn) armListMonitor();
    } else {
        // value() falls back to the last line's step, and to 0 when lineSteps is empty.
        const int s = lineSteps.value(topLine + 1, lineSteps.value(lineSteps.size() - 1));
        if (s < kLastStepToPage) {
            rereadFrom(s);
            topLine = 0;
        }
    }
    refreshRows();
}

int ProgramList::topLineFor(int step) const {
    const int limit = std::max(0, lineCount - visibleRows);
    for (int i = 0; i < limit && i + 1 < lineSteps.size(); ++i)
        if (lineSteps[i] <= step && step < lineSteps[i + 1] && lineStepCounts.value(i) != 0) return i;
    return limit;
}

// Reloads the lines through readProgram starting at step, with the monitor paused. Returns false,
// with the lines untouched, when the session does not open.
bool ProgramList::rereadFrom(int step) {
    const bool wasOn = monitorOn;
    if (wasOn) stopListMonitor();
    m_session = std::make_unique<LadderSession>();
    const bool opened = m_session->open();
    if (opened) {
        readStartStep = step;
        readProgram();
        m_session.reset();
    }
    m_session.reset();
    // Resumes only if monitoring was on when the reread began.
    resumeListMonitor(wasOn);
    return opened;
}

void ProgramList::resumeListMonitor(bool wasOn) {
    // Monitoring comes back only when a PLC is still known and at least one loaded line has a
    // device to watch.
    if (wasOn && plcFamily != ladder::NoPlc && collectMonitorEntries()) {
        monitorOn = true;
        armListMonitor();
    }
}

bool ProgramList::goKey() {
    // On the menu, row 1 starts the list monitor in read mode with OP captioned STOP; row 0 opens
    // the ladder view.
    if (monitorMenu) {
        restorePromptRows();
        if (lineList->currentRow() == 1) {
            keyButtons[kOpKey]->setText(QStringLiteral("STOP"));
            setStatusMode(QStringLiteral("<Monitor>"));
            monitorOn = true;
            if (collectMonitorEntries()) armListMonitor();
            setReadMode();
        } else {
            showLadderView();
        }
        monitorMenu = false;
        entryActive = false;
    } else if (stepSearch) {
        // Only the last four digits typed count; "12345" gives step 2345.
        const int step = indexNumber.right(4).toInt();
        indexNumber.clear();
        digitBuffer.clear();
        stepSearch = false;
        entryActive = false;
        restorePromptRows();
        // A step of 8000 or more only clears the prompt and selects row 0.
        if (step < kProgramSteps) {
            const int last = lineSteps.value(std::max(0, lineCount - visibleRows));
            // A step inside the loaded window only moves topLine. Otherwise the program is reread
            // from 76 steps before it, or from 0; for example, step 500 reads from 424.
            if (!lineSteps.isEmpty() && lineSteps[0] <= step && step <= last) {
                if (monitorOn) armListMonitor();
            } else {
                rereadFrom(step <= 76 ? 0 : step - 76);
            }
            topLine = topLineFor(step);
        }
        lineList->setCurrentRow(0);
        refreshRows();
    } else if (readMode && mnemonic.isEmpty() && !moreOperands && searchResumeLine == 0) {
        topLine += visibleRows;
        if (topLine + visibleRows > lineCount) {
            const int from = lineSteps.value(std::min(topLine, int(lineSteps.size()) - 1));
            rereadFrom(from);
            topLine = 0;
        }
        refreshRows();
    } else if (deleteMode) {
        // In delete mode GO acts only on a line that starts an instruction.
        if (lineStartsInstruction(topLine + cursorRow)) commitEntry();
    } else {
        // An out-of-range device keeps the typed entry and refuses GO.
        if (!isDeviceInRange()) return false;
        if (readMode) {
            commitEntry();
            if (entryError) return false;
            restorePromptRows();
        } else {
            const QColor white(Qt::white);
            // Clears the highlight on rows editStartRow through editStartRow + rows. rows comes
            // from operandCountText for an applied instruction and is 1 otherwise.
            if (appliedFlag || moreOperands || mnemonic == QLatin1String("OUT")) {
                const int rows = appliedFlag ? operandCountText.toInt() : 1;
                for (int r = editStartRow; r >= 0 && r <= editStartRow + rows; ++r)
                    if (QListWidgetItem *item = lineList->item(r)) item->setBackground(white);
            }
            commitEntry();
        }
    }
    keyPage = 1;
    return true;
}

// Over a fresh session, this writes the typed entry, or erases the whole program when NOPA is
// entered in write mode. Outside read mode it then rereads from the first loaded step and moves
// the cursor one row down.
void ProgramList::commitEntry() {
    const bool wasOn = monitorOn;
    if (wasOn) stopListMonitor();
    m_session = std::make_unique<LadderSession>();
    if (m_session->open()) {
        if (writeMode && !operandEdit && mnemonic == QLatin1String("NOPA")) {
            const QString text =
                tr("The program will be erased!") + QLatin1Char('\n') + tr("Press Ok to continue.");
            // Cancel keeps the program, drops the typed entry, returns to key page 1 and returns
            // at once.
            if (!confirm(tr("Caution"), text)) {
                m_session.reset();
                refreshRows();
                mnemonic.clear();
                entryActive = entryError = false;
                keyPage = 1;
                operandKinds.clear();
                limitTexts.clear();
                return;
            }
            clearProgram();
        } else {
            writeEntry();
        }
        // With no PLC known after the write, the program is not reread and the cursor stays where
        // it is.
        if (plcFamily != ladder::NoPlc) {
            writeFrame.fill('\0');
            if (!readMode) {
                readStartStep = lineSteps.value(0);
                readProgram();
                // In write and insert mode the cursor advances one row, and at the bottom row the
                // list scrolls one line instead.
                if (writeMode || insertMode) {
                    if (cursorRow < visibleRows - 1) {
                        lineList->setCurrentRow(cursorRow + 1);
                    } else {
                        ++topLine;
                        refreshRows();
                    }
                }
            }
            m_session.reset();
        }
    }
    resumeListMonitor(wasOn);
}

// Sends the erase sequence for the family and stops at the first reply that is not a lone ACK. The
// sequence is E65 (except for short forms, FX1N and FX2N), then tails 1, 0, 2, 3, 4 with prefix
// "6" for short forms and "E6" otherwise, e.g. "E61".
void ProgramList::clearProgram() {
    const int family = plcFamily;
    QList<QByteArray> commands;
    // Only FX1N and FX2N (and the short forms) go without E65.
    if (!ladder::shortForm(family) && family != ladder::FX1N && family != ladder::FX2N) commands << "E65";
    for (const char *tail : {"1", "0", "2", "3", "4"})
        commands << (ladder::shortForm(family) ? QByteArray("6") : QByteArray("E6")) + tail;
    for (const QByteArray &command : commands)
        if (sendWriteFrame(QByteArray(1, ladder::kStx) + command) != QByteArray(1, ladder::kAck)) break;
}

void ProgramList::endListMonitor() {
    stopListMonitor();
    refreshRows();
    keyButtons[kOpKey]->setText(QStringLiteral("OP"));
    setStatusMode(QStringLiteral("<Read>"));
    setReadMode();
}

// Clears every entry field and returns to key page 1. It then hands the ladder view the top line's
// step and the number of lineSteps entries before switching the stack page.
void ProgramList::showLadderView() {
    appliedFlag = doubleFlag = pulseFlag = false;
    entryActive = moreOperands = stepSearch = operandEdit = false;
    keyPage = 1;
    operandCount = 0;
    mnemonic.clear();
    deviceLetters.clear();
    deviceNumber.clear();
    indexLetter.clear();
    indexNumber.clear();
    groupLetter.clear();
    groupCount.clear();
    digitBuffer.clear();
    if (LadderMonitor *view = ladderMonitor()) view->showFromList(lineSteps.value(topLine), int(lineSteps.size()));
    if (QStackedWidget *stack = menuSystemStack()) stack->setCurrentIndex(kLadderViewIndex);
}
