/*
 * Links to an FX PLC over a LadderSession, finds its family, then reads one block of program text
 * in eight pieces and shows it as list rows under a status line. openPort sets the device path and
 * runs checkPlcType, which leaves m_session open. StartRead is then queued on the event loop, so
 * the first readProgram reuses that session; after it the session is dropped and later exchanges
 * open their own. sendWriteFrame frames edit commands and retries them. Any failed exchange sets
 * plcFamily to NoPlc and shows the communication error. The page is also the list monitor's
 * client.
 */
#include "ladder/programlist.h"

#include "core/globals.h"
#include "ladder/monitorthread.h"
#include "platform/serialmap.h"
#include "screen/standbytimer.h"
#include "sysmenu/menulinks.h"
#include "sysmenu/menuwindow.h"

#include <QButtonGroup>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

namespace {
// The menu stack page that Exit returns to.
constexpr int kLadderPageIndex = 8;
// A block read is kPieces exchanges. Each exchange asks the session for kPieceReply bytes, and the
// reply's data must be exactly kPieceChars characters, so a full block is 8 × 128 = 1024
// characters.
constexpr int kPieces = 8;
constexpr int kPieceChars = 128;
constexpr int kPieceReply = 132;
// Bytes asked of the session for a type query reply.
constexpr int kTypeReply = 8;
// Bytes asked of the session for the run check reply.
constexpr int kRunReply = 5;
// The acknowledgement wait of one write try, in milliseconds (the read rule's longest wait).
constexpr int kAckWaitMs = 500;
// In read mode a write try asks for up to 9 bytes per read; otherwise 1 byte, which is enough for
// a lone ACK.
constexpr int kReadModeReply = 9;

// Source text for tr(), shown on the status line whenever an exchange fails.
const char *const kCommError = "PLC communication error,Please close!";
} // namespace

// qobject_cast gives null when programListPage holds nothing or holds a widget of another class.
ProgramList *programList() {
    return qobject_cast<ProgramList *>(programListPage.data());
}

ProgramList::ProgramList(QWidget *parent) : SetupPage(parent) {
    const QSize screen = menuScreenSize();
    // Layout works on a 320-wide grid. x scales with the width, so 800 wide gives 2.5. y is 2.0 on
    // 480-high screens and 2.5 otherwise. On 800×480, rect(0, 34.8, 130, 205.2) gives (0, 69, 325,
    // 410).
    const double ux = screen.width() / 320.0;
    const double uy = screen.height() == 480 ? 2.0 : 2.5;
    auto rect = [&](double x, double y, double w, double h) {
        return QRect(int(x * ux), int(y * uy), int(w * ux), int(h * uy));
    };
    // Thirty rows on 800-wide screens, twelve otherwise; the row arrays are sized for thirty.
    visibleRows = screen.width() == 800 ? 30 : 12;
    QFont pageFont = font();
    pageFont.setFamily(QStringLiteral("AR HeiU20 Medium"));
    pageFont.setPixelSize(28);
    setFont(pageFont);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::gray);
    setPalette(pal);
    setAutoFillBackground(true);

    statusLabel = new QLabel(this);
    statusLabel->setGeometry(rect(0, 0, 320, 34.8));
    QPalette cyan = statusLabel->palette();
    cyan.setColor(QPalette::Window, Qt::cyan);
    cyan.setColor(QPalette::Button, Qt::cyan);
    statusLabel->setPalette(cyan);
    statusLabel->setAutoFillBackground(true);
    statusLabel->setText(statusText(QStringLiteral("<Read>")));

    lineList = new QListWidget(this);
    lineList->setGeometry(rect(0, 34.8, 130, 205.2));
    // Every visible row gets an item up front, so item(r) exists for each row that refreshRows and
    // the edit code write into.
    for (int r = 0; r < visibleRows; ++r)
        lineList->addItem(QStringLiteral(" "));
    // The filter swallows touches on the list, so rows cannot be scrolled or picked by hand.
    lineList->viewport()->installEventFilter(this);

    exitButton = new QPushButton(tr("Exit"), this);
    exitButton->setGeometry(rect(282, 0, 38, 34.8));
    exitButton->setPalette(cyan);
    connect(exitButton, &QPushButton::clicked, this, &ProgramList::BackMenu);

    keyGroup = new QButtonGroup(this);
    for (int k = 0; k < kKeyCount; ++k) {
        auto *key = new QPushButton(this);
        // Keys fill five columns of six: column k/6, row k%6. Key 13 lands in column 2, row 1, at
        // design x 206 and y 69.
        key->setGeometry(rect(130 + 38 * (k / 6), 34.8 + 34.2 * (k % 6), 38, 34.2));
        QPalette keyPalette = key->palette();
        // The first key of each column and keys 25 to 29 are green. Key 24 is red, which overrides
        // green; the rest are cyan.
        const bool green = k % 6 == 0 || k >= 25;
        keyPalette.setColor(QPalette::Button, k == 24 ? Qt::red : green ? Qt::green : Qt::cyan);
        key->setPalette(keyPalette);
        keyGroup->addButton(key, k);
        keyButtons[std::size_t(k)] = key;
    }
    // On this panel model the Exit key and every key pad key get black buttons with white text,
    // replacing the colours set above.
    if (panelModelName.left(9) == QLatin1String("ZV-406-GS")) {
        QPalette dark = palette();
        dark.setColor(QPalette::Button, Qt::black);
        dark.setColor(QPalette::ButtonText, Qt::white);
        exitButton->setPalette(dark);
        for (QPushButton *key : keyButtons)
            key->setPalette(dark);
    }
    setFixedKeyTexts();
    showKeyPage();
    // idClicked passes the key's id, 0 to 29, to show_IL.
    connect(keyGroup, &QButtonGroup::idClicked, this, &ProgramList::show_IL);
    monitorTimer = new QTimer(this);
    // Registers this page as the list monitor's client; the destructor undoes this only while the
    // registration still points here.
    setListMonitorClient(this);
}

ProgramList::~ProgramList() {
    // A thread still serving this list must be done with it before it goes.
    if (monitorThread && monitorThread->client() == static_cast<MonitorClient *>(this)) {
        // monitorRunFlag reports monitorOn, so it already reads false when the join waits on the
        // thread.
        monitorOn = false;
        joinMonitorThread();
    }
    // A registration already handed to another client is left alone.
    if (listMonitorClient() == static_cast<MonitorClient *>(this)) setListMonitorClient(nullptr);
}

QString ProgramList::statusText(const QString &mode) {
    // The result is 25 + 10 = 35 characters, padded on the left. "[PROGRAM LIST]" gets 11 leading
    // spaces and "<Read>" gets 4. A longer mode text is not cut.
    return QStringLiteral("[PROGRAM LIST]").rightJustified(25) + mode.rightJustified(10);
}

QString ProgramList::statusLine() const {
    return statusLabel->text();
}

QString ProgramList::rowText(int row) const {
    const QListWidgetItem *item = lineList->item(row);
    // A row without an item gives an empty string.
    return item ? item->text() : QString();
}

void ProgramList::showCommError() {
    statusLabel->setText(tr(kCommError));
}

void ProgramList::setReadMode() {
    readMode = true;
    writeMode = insertMode = deleteMode = false;
}

void ProgramList::openPort(int com) {
    // Drops any session left by an earlier check before the new port path is set.
    m_session.reset();
    // COM2 maps to channel 1; any other value maps to channel 0.
    const int channel = com == 2 ? 1 : 0;
    ladderPort.path = platform::serialDevicePath(pcPortNames[std::size_t(channel)]);
    if (!checkPlcType()) return;
    lineList->setCurrentRow(0);
    // The read is queued rather than called, so it runs after openPort returns, on the session
    // checkPlcType left open.
    QTimer::singleShot(1, this, &ProgramList::StartRead);
}

bool ProgramList::checkPlcType() {
    // Cleared first, so every failure path leaves the family as NoPlc.
    plcFamily = ladder::NoPlc;
    m_session = std::make_unique<LadderSession>();
    auto fail = [&] {
        m_session.reset();
        showCommError();
        return false;
    };
    if (!m_session->open()) return fail();
    if (!m_session->linkCheck()) return fail();
    const QByteArray first = m_session->exchange(ladder::firstTypeFrame(), kTypeReply);
    if (first.isEmpty()) return fail();
    const int firstCode = ladder::typeCode(first);
    // The second type query is built from the first reply's code, so the two must run in this
    // order.
    const QByteArray second = m_session->exchange(ladder::secondTypeFrame(firstCode), kTypeReply);
    if (second.isEmpty()) return fail();
    const ladder::Family family = ladder::familyOf(firstCode, ladder::typeCode(second));
    if (family == ladder::NoPlc) {
        // The port stays open: the user sees which PLCs the tools know and leaves with Exit.
        statusLabel->setText(tr("Please make sure the PLC is one Type of FX0N/FX1S/FX1N/FX2N/FX3U/FX3G!"));
        return false;
    }
    plcFamily = family;
    return true;
}

void ProgramList::checkRunState() {
    // Runs on its own session and closes it, leaving m_session untouched.
    LadderSession session;
    if (!session.open()) return;
    const QByteArray reply = session.exchange(ladder::runCheckFrame(plcFamily), kRunReply);
    session.close();
    // No answer counts as a lost link: the family is cleared and the PLC is treated as stopped.
    if (reply.isEmpty()) {
        plcFamily = ladder::NoPlc;
        showCommError();
        plcRunning = 0;
        return;
    }
    bool ok = false;
    // The second data character is read as a hex digit, and its bit 0 decides. For example, '5'
    // gives 5, bit 0 is set, so the PLC is running. A non-hex character counts as stopped.
    const int low = ladder::replyData(reply).mid(1, 1).toInt(&ok, 16);
    if (!ok || !(low & 1)) {
        plcRunning = 0;
        return;
    }
    // A running PLC forces the editor back to key page 1, an empty entry and READ mode.
    plcRunning = 1;
    keyPage = 1;
    showKeyPage();
    clearEntry();
    setReadMode();
    statusLabel->setText(statusText(QStringLiteral("<READ>")));
}

QByteArray ProgramList::sendWriteFrame(const QByteArray &frameText) {
    QByteArray outgoing = frameText;
    // The eight words after FNC 152's operands go with the frame that carries its words: the
    // write, or the insert of INSERT mode. The NOP steps that make room for it and a delete
    // carry no words of it; on those the count would no longer match the data.
    const char command = frameText.size() > 2 ? frameText[frameText[1] == 'E' ? 2 : 1] : '\0';
    // Adds 8 × "0080", that is 32 characters.
    if (fncNumber == 152 && (command == '1' || (command == '2' && insertMode)))
        for (int i = 0; i < 8; ++i)
            outgoing += "0080";
    // The sum covers everything after STX, including the ETX. STX is put back in front and the sum
    // digits go at the end.
    const QByteArray withEtx = outgoing.mid(1) + ladder::kEtx;
    outgoing = QByteArray(1, ladder::kStx) + withEtx + ladder::sumDigits(withEtx);

    // Without an open m_session a session of its own is used, and it is destroyed on return.
    std::unique_ptr<LadderSession> own;
    LadderSession *session = m_session.get();
    if (!session || !session->isOpen()) {
        own = std::make_unique<LadderSession>();
        session = own.get();
    }
    const int count = readMode ? kReadModeReply : 1;
    // At most kTries tries. The loop also ends at once if the session fails to open.
    for (int attempt = 0; attempt < ladder::kTries && session->open(); ++attempt) {
        session->drain(); // what an earlier try left behind is no answer to this one
        // A failed write moves straight to the next try.
        if (!session->write(outgoing)) continue;
        QByteArray reply;
        QElapsedTimer wait;
        wait.start();
        // Each try keeps reading for up to kAckWaitMs. An incomplete frame just waits for more
        // bytes.
        while (wait.elapsed() < kAckWaitMs) {
            reply += session->read(count, 256);
            // Bytes that are neither ACK nor the start of a frame (a NAK, line noise) are passed over.
            while (!reply.isEmpty() && reply[0] != ladder::kAck && reply[0] != ladder::kStx)
                reply.remove(0, 1);
            // An ACK returns that single byte; anything after it is dropped.
            if (reply.startsWith(ladder::kAck)) return reply.left(1);
            // A frame that passes replyValid is returned whole.
            if (ladder::replyValid(reply)) return reply;
            if (reply.startsWith(ladder::kStx) && reply.indexOf(ladder::kEtx) >= 0 &&
                reply.size() >= reply.indexOf(ladder::kEtx) + 3)
                break; // a frame whose sum does not add up: this try failed
        }
    }
    // Reached only when every try has failed or the port would not open.
    plcFamily = ladder::NoPlc;
    showCommError();
    return {};
}

void ProgramList::readProgram() {
    // Entry state of the editor; the block's lists are rebuilt by the decoding.
    mnemonic.clear();
    deviceLetters.clear();
    deviceNumber.clear();
    indexLetter.clear();
    indexNumber.clear();
    groupLetter.clear();
    groupCount.clear();
    digitBuffer.clear();
    operandCountText.clear();
    codeS.clear();
    deviceCodeS.clear();
    codeD.clear();
    deviceCodeD.clear();
    operandKinds.clear();
    // The counters go to zero; -1 marks no edit start row and no applied instruction number.
    writeLine = insertLine = stepCount = operandCount = lineCount = fncStepCount = 0;
    editStartRow = fncNumber = -1;
    entryActive = moreOperands = operandEdit = entryError = false;
    limitTexts.clear();

    // Same session choice as sendWriteFrame. The open result is not checked here; a failed open
    // shows up as a failed exchange.
    std::unique_ptr<LadderSession> own;
    LadderSession *session = m_session.get();
    if (!session || !session->isOpen()) {
        own = std::make_unique<LadderSession>();
        session = own.get();
        session->open();
    }
    const int family = plcFamily;
    const int first = readStartStep;
    QByteArray block;
    // Each piece asks for its own part of the block that starts at `first`. A piece with no reply
    // or with data other than 128 characters ends the loop. The earlier pieces are still decoded:
    // a failure on piece 3 decodes 384 characters.
    for (int piece = 0; piece < kPieces; ++piece) {
        const QByteArray reply =
            session->exchange(ladder::programReadFrame(family, first, piece), kPieceReply);
        const QByteArray data = ladder::replyData(reply);
        if (reply.isEmpty() || data.size() != kPieceChars) {
            plcFamily = ladder::NoPlc;
            showCommError();
            break;
        }
        block += data;
    }
    decodeBlock(block, first);
    // While searchResumeLine is nonzero, the rows are left as they are.
    if (searchResumeLine == 0) refreshRows();
}

void ProgramList::refreshRows() {
    for (int r = 0; r < visibleRows; ++r) {
        const int line = topLine + r;
        if (QListWidgetItem *item = lineList->item(r))
            item->setText(line >= 0 && line < lineCount ? lineTexts[line] : QString());
    }
}

void ProgramList::StartRead() {
    readStartStep = 0;
    topLine = 0;
    readProgram();
    // The first read ran on the port the type check opened; later exchanges open their own.
    m_session.reset();
    // After a failed read the communication error stays on the status line.
    if (plcFamily == ladder::NoPlc) return;
    statusLabel->setText(statusText(QStringLiteral("<Read>")));
    setReadMode();
}

void ProgramList::BackMenu() {
    // While the standby timer's lcdon() reports true, the press does nothing else.
    if (StandByTimer *standBy = currentStandByTimer(); standBy && standBy->lcdon()) return;
    touchBeep();
    // The list monitor is stopped before the page is left.
    if (monitorOn) endListMonitor();
    // Every row is blanked, so coming back shows an empty list until the next read.
    for (int r = 0; r < lineList->count(); ++r)
        lineList->item(r)->setText(QString());
    if (QStackedWidget *stack = menuSystemStack()) stack->setCurrentIndex(kLadderPageIndex);
}

bool ProgramList::eventFilter(QObject *watched, QEvent *event) {
    // Only the list viewport is filtered; other watched objects go to the base class.
    if (watched != lineList->viewport()) return SetupPage::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // A press on the list only calls lcdon(); press, release, double click and move are all
        // consumed.
        if (StandByTimer *standBy = currentStandByTimer()) standBy->lcdon();
        return true;
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        return true;
    default:
        return SetupPage::eventFilter(watched, event);
    }
}
