/*
 * Turns each entry-key press into editor state. applyKey finds the key's element on the current
 * page of ButtonInfo.xml. applyPageRule then sets the mnemonic, device, index and code fields by
 * page, and reads the elements that follow for codes and the next page; showEntryRow draws the
 * result. prepareTwoRows opens highlighted rows for entries that take two lines, and clearEntry
 * undoes an entry at one of three depths. keyPage, set here, decides which page of the file the
 * next key press reads.
 */
#include "ladder/instructiontables.h"
#include "ladder/programlist.h"

#include <QFile>
#include <QListWidget>
#include <QXmlStreamReader>

namespace {
// Background of the rows an entry occupies; clearEntry turns them white again.
const QColor kHighlight(100, 150, 255);

// The start elements after the current one, up to the end of the page element, the end of the
// file or (when `untilButton`) the next "Button" element. `take` returns false to stop.
template <typename Take>
void readFurther(QXmlStreamReader &xml, const QString &pageName, bool untilButton, Take take) {
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        // Reading stops at the end of the page element, or at any start element named like the
        // page.
        if (token == QXmlStreamReader::EndElement && xml.name() == pageName) return;
        if (token != QXmlStreamReader::StartElement) continue;
        if (xml.name() == pageName) return;
        // Stops at the next Button element, so one key's entries never take the codes of the next
        // key.
        if (untilButton && xml.name().startsWith(QLatin1String("Button"))) return;
        const QString name = xml.name().toString();
        // readElementText consumes the element up to its end tag; a false from `take` stops
        // reading.
        if (!take(name, xml.readElementText())) return;
    }
}
} // namespace

void ProgramList::applyKey(int k, int p) {
    // A key's element is named by its id on its page; for example, key 13 on page 4 is "Button13"
    // inside "Page4". The name must match exactly, so "Button1" never matches "Button13".
    const QString pageName = QStringLiteral("Page") + QString::number(p);
    const QString buttonName = QStringLiteral("Button") + QString::number(k);
    // The file is opened and parsed again on every key press.
    QFile file(ladder::tableFolder() + QLatin1String("/ButtonInfo.xml"));
    if (file.open(QIODevice::ReadOnly)) {
        QXmlStreamReader xml(&file);
        bool inPage = false;
        while (!xml.atEnd()) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            const bool start = token == QXmlStreamReader::StartElement;
            if (!inPage) {
                // Everything before the start of the wanted page is skipped.
                inPage = start && xml.name() == pageName;
                continue;
            }
            // Reaching the end of the page without a match leaves the entry unchanged.
            if ((start || token == QXmlStreamReader::EndElement) && xml.name() == pageName) break;
            if (start && xml.name() == buttonName) {
                const QString t = xml.readElementText();
                applyPageRule(xml, pageName, k, p, t);
                break;
            }
        }
    }
    // The entry row is redrawn even when the file is missing or the key is not found.
    showEntryRow();
}

void ProgramList::setNextPage(const QString &text, const QString &pageName) {
    bool ok = false;
    const int page = text.trimmed().toInt(&ok);
    // Text that is not a number leaves the page as it is.
    if (!ok) return;
    keyPage = page;
    // Digits are kept only while the next page is this same page. From Page4, "4" keeps the
    // buffer, but "5" clears it.
    if (QStringLiteral("Page") + text.trimmed() != pageName) digitBuffer.clear();
}

void ProgramList::applyPageRule(QXmlStreamReader &xml, const QString &pageName, int k, int p,
                                const QString &t) {
    // Code elements carry the key id as a suffix; key 13 reads "CodeS13", "CodeD13" and "nPage13".
    const QString suffix = QString::number(k);
    if (p == 1 || p == 2) {
        mnemonic = t;
        if (t == QLatin1String("MC") || t == QLatin1String("MCR")) deviceLetters = QStringLiteral("N");
        // Key 19 on page 1 starts an applied instruction: operands follow, and the entry's first
        // row is the cursor row.
        if (k == 19 && p == 1) {
            moreOperands = true;
            appliedFlag = true;
            editStartRow = cursorRow;
        }
        // Outside READ mode, MC and OUT open two rows because they take a second operand line.
        if ((mnemonic == QLatin1String("MC") || mnemonic == QLatin1String("OUT")) && !readMode)
            prepareTwoRows();
        readFurther(xml, pageName, true, [&](const QString &name, const QString &text) {
            if (name == QLatin1String("CodeS") + suffix)
                codeS = text;
            else if (name == QLatin1String("CodeD") + suffix)
                codeD = text;
            else if (name == QLatin1String("nPage") + suffix)
                return setNextPage(text, pageName), false;
            else
                codeT = text;
            return true;
        });
        // On pages 1, 2 and 8 all three codes become CodeS; keyPage here may already be the page
        // just set by nPage.
        if (keyPage == 1 || keyPage == 2 || keyPage == 8) codeD = codeT = codeS;
    } else if (p == 3) {
        // "U" starts a group, for example U then /G; every other page-3 key names the device
        // letters.
        if (t == QLatin1String("U"))
            groupLetter = QStringLiteral("U");
        else
            deviceLetters = t;
        readFurther(xml, pageName, true, [&](const QString &name, const QString &text) {
            if (name == QLatin1String("CodeS") + suffix)
                deviceCodeS = text;
            else if (name == QLatin1String("CodeD") + suffix)
                deviceCodeD = text;
            else if (name == QLatin1String("nPage") + suffix)
                return setNextPage(text, pageName), false;
            else
                deviceCodeT = text;
            return true;
        });
    } else if (p == 4) {
        // N, V and Z take a single key as their whole number.
        if (deviceLetters == QLatin1String("N") || deviceLetters == QLatin1String("V") ||
            deviceLetters == QLatin1String("Z")) {
            deviceNumber = t;
        } else if (t == QLatin1String(".") || t == QLatin1String("V") || t == QLatin1String("Z")) {
            indexLetter = t;
        } else if (groupLetter == QLatin1String("U") && deviceLetters.isEmpty()) {
            groupCount = t;
            deviceLetters = QStringLiteral("/G");
        } else {
            // For other devices, digits build up and the last 5 are kept for R and /G, else the
            // last 4. Pressing 1, 2, 3, 4, 5 for D gives "2345".
            digitBuffer += t;
            const bool wide = deviceLetters == QLatin1String("R") || deviceLetters == QLatin1String("/G");
            deviceNumber = digitBuffer.right(wide ? 5 : 4);
        }
        // OUT T, OUT C and MC take another operand after the device.
        if ((mnemonic == QLatin1String("OUT") &&
             (deviceLetters == QLatin1String("T") || deviceLetters == QLatin1String("C"))) ||
            mnemonic == QLatin1String("MC"))
            moreOperands = true;
        // Keys 1, 13 and 19 read what follows. On key 1, CodeT1 goes to deviceCodeT; any other
        // element's text is tried as the next page.
        if (k == 1 || k == 13 || k == 19)
            readFurther(xml, pageName, true, [&](const QString &name, const QString &text) {
                if (k == 1 && name == QLatin1String("CodeT1"))
                    deviceCodeT = text;
                else
                    setNextPage(text, pageName);
                return true;
            });
    } else if (p == 5) {
        // During a step search digits build up to the last 4; otherwise the single key is the
        // index number.
        if (stepSearch) {
            digitBuffer += t;
            indexNumber = digitBuffer.right(4);
        } else {
            indexNumber = t;
        }
    } else if (p == 6) {
        if (t == QLatin1String("D")) {
            entryError = false;
            // D toggles the leading D: MOV becomes DMOV, and DMOV becomes MOV. The flag follows
            // the mnemonic.
            doubleFlag = !mnemonic.startsWith(QLatin1Char('D'));
            if (doubleFlag)
                mnemonic.prepend(QLatin1Char('D'));
            else
                mnemonic.remove(0, 1);
        } else if (t == QLatin1String("P")) {
            entryError = false;
            // P toggles the trailing P in the same way, along with pulseFlag.
            pulseFlag = !mnemonic.endsWith(QLatin1Char('P'));
            if (pulseFlag)
                mnemonic.append(QLatin1Char('P'));
            else
                mnemonic.chop(1);
        } else {
            digitBuffer += t;
            // Other page-6 keys are digits; the last 3 are kept.
            deviceNumber = digitBuffer.right(3);
        }
    } else if (p == 7) {
        if (t == QLatin1String("X") || t == QLatin1String("M") || t == QLatin1String("Y") ||
            t == QLatin1String("S")) {
            // After a number, X, M, Y or S starts a bit device: the letters and number so far
            // become the group, and the new letter starts a fresh number.
            groupLetter = deviceLetters;
            groupCount = deviceNumber;
            deviceNumber.clear();
            deviceLetters = t;
            digitBuffer.clear();
        } else if (t == QLatin1String("V") || t == QLatin1String("Z")) {
            indexLetter = t;
        } else {
            digitBuffer += t;
            deviceNumber = digitBuffer.right(11);
        }
        // For keys 1, 2, 7 and 8, each element that follows overwrites deviceCodeT, so the last
        // one wins. Keys 13 and 19 instead take the next page from them.
        if (k == 1 || k == 2 || k == 7 || k == 8)
            readFurther(xml, pageName, true, [&](const QString &, const QString &text) {
                deviceCodeT = text;
                return true;
            });
        else if (k == 13 || k == 19)
            readFurther(xml, pageName, true, [&](const QString &, const QString &text) {
                setNextPage(text, pageName);
                return true;
            });
    } else {
        if (mnemonic == QLatin1String("NOP")) {
            // Pages from 8 on: after NOP the key's text is added to the mnemonic.
            mnemonic += t;
        } else if (deviceLetters == QLatin1String("D")) {
            indexNumber = t;
            digitBuffer.clear();
        } else if (t == QLatin1String("V") || t == QLatin1String("Z")) {
            indexLetter = t;
            digitBuffer.clear();
        } else {
            digitBuffer += t;
            // Digits here build up, and the last 8 are kept.
            deviceNumber = digitBuffer.right(8);
        }
        if (k == 13 || k == 19)
            readFurther(xml, pageName, true, [&](const QString &, const QString &text) {
                setNextPage(text, pageName);
                return true;
            });
    }
}

void ProgramList::prepareTwoRows() {
    // On the last row the list scrolls one line and the entry takes the last two rows. With 12
    // rows and the cursor on 11, topLine rises by one, rows 0 to 9 are redrawn, rows 10 and 11 go
    // blank and highlighted, and the cursor moves to 10.
    if (cursorRow >= visibleRows - 1) {
        ++topLine;
        for (int r = 0; r < visibleRows - 2; ++r)
            setRow(r, lineText(topLine + r));
        setRow(visibleRows - 2, QStringLiteral(" "), &kHighlight);
        setRow(visibleRows - 1, QStringLiteral(" "), &kHighlight);
        cursorRow = visibleRows - 2;
        lineList->setCurrentRow(cursorRow);
    } else {
        if (QListWidgetItem *item = lineList->item(cursorRow)) item->setBackground(kHighlight);
        setRow(cursorRow + 1, QStringLiteral(" "), &kHighlight);
        // In INSERT mode the rows below move down two, so row r shows line topLine + r − 2.
        if (insertMode)
            for (int r = cursorRow + 2; r < visibleRows; ++r)
                setRow(r, lineText(topLine + r - 2));
    }
    // clearEntry uses this row to know where the entry's rows begin.
    editStartRow = cursorRow;
}

void ProgramList::showEntryRow() {
    // In READ mode and during a step search, the entry is drawn on row 1, whatever the cursor row.
    if (readMode || stepSearch) {
        setRow(1, mnemonic.leftJustified(8) + deviceLetters.rightJustified(4) + deviceNumber + indexLetter +
                      indexNumber);
    } else if (mnemonic.isEmpty()) {
        // With no mnemonic yet, the row shows an operand alone, with any group in front.
        setRow(cursorRow, groupLetter.rightJustified(6) + groupCount + deviceLetters.rightJustified(4) +
                              deviceNumber + indexLetter + indexNumber);
    } else {
        // The step number of the cursor's line goes first; QList::value gives 0 past the end. Step
        // 12, LD, X, 5 gives "12    LD       X5".
        setRow(cursorRow, QString::number(lineSteps.value(topLine + cursorRow)).leftJustified(6) +
                              mnemonic.leftJustified(6) + deviceLetters.rightJustified(4) + deviceNumber +
                              indexLetter + indexNumber);
    }
}

void ProgramList::clearEntryTexts() {
    // Only the typed fields are cleared; codes, flags and operandKinds stay.
    mnemonic.clear();
    deviceLetters.clear();
    deviceNumber.clear();
    indexLetter.clear();
    indexNumber.clear();
    groupLetter.clear();
    groupCount.clear();
    digitBuffer.clear();
}

void ProgramList::clearEntry() {
    const QColor white(Qt::white);
    // In READ mode, step search or the monitor menu, the prompt rows come back, every entry field
    // and flag is reset, and page 1 is shown.
    if (readMode || stepSearch || monitorMenu) {
        restorePromptRows();
        stepSearch = monitorMenu = moreOperands = entryActive = entryError = false;
        mnemonic.clear();
        deviceLetters.clear();
        deviceNumber.clear();
        indexLetter.clear();
        indexNumber.clear();
        digitBuffer.clear();
        keyPage = 1;
        return;
    }
    // No edit start row was recorded. INSERT mode redraws from the insert line down; otherwise
    // only the cursor row is redrawn.
    if (editStartRow == -1) {
        if (insertMode)
            for (int r = std::max(0, insertLine - topLine); r < visibleRows; ++r)
                setRow(r, lineText(topLine + r));
        else
            setRow(cursorRow, lineText(topLine + cursorRow));
        lineList->setCurrentRow(cursorRow);
        clearEntryTexts();
        entryActive = entryError = false;
        keyPage = 1;
        operandKinds.clear();
        limitTexts.clear();
        return;
    }
    const QListWidgetItem *below = lineList->item(editStartRow + 1);
    // When the cursor is still on the start row, or the row below it is empty, the whole
    // instruction is undone.
    if (cursorRow == editStartRow || (below && below->text().isEmpty())) {
        if (insertMode)
            for (int r = editStartRow; r < visibleRows; ++r)
                setRow(r, lineText(topLine + r));
        // The span is editStartRow through editStartRow + rows, inclusive. Three operands at row 4
        // whiten rows 4 to 7. An empty count gives 0, so only row 4 is whitened.
        const int rows = appliedFlag ? operandCountText.toInt() : 1;
        for (int r = editStartRow; r <= editStartRow + rows && r < visibleRows; ++r) {
            if (QListWidgetItem *item = lineList->item(r)) item->setBackground(white);
            // In WRITE mode the rows also get back the program's text.
            if (writeMode) setRow(r, lineText(topLine + r));
        }
        lineList->setCurrentRow(editStartRow);
        appliedFlag = doubleFlag = pulseFlag = false;
        entryError = operandEdit = entryActive = moreOperands = false;
        keyPage = 1;
        operandCount = 0;
        fncNumber = -1;
        editStartRow = -1;
        clearEntryTexts();
        operandKinds.clear();
        limitTexts.clear();
        return;
    }
    // Otherwise one operand is undone. A filled cursor row is blanked; an empty one steps back to
    // the row above, blanks that row and adds one to operandCount. Either way the device page,
    // page 3, comes next.
    const QListWidgetItem *current = lineList->item(cursorRow);
    if (current && !current->text().isEmpty()) {
        setRow(cursorRow, QString());
    } else if (cursorRow > 0) {
        setRow(cursorRow - 1, QString());
        lineList->setCurrentRow(cursorRow - 1);
        ++operandCount;
    }
    keyPage = 3;
    entryError = false;
    clearEntryTexts();
}
