#pragma once
// The program list page (system stack page 22): it links to an FX-series PLC on the panel's
// COM1 or COM2 programming port, reads the program in blocks of 256 steps and shows the block
// as instruction-list lines under a status line.
#include "ladder/ladderlink.h"
#include "ladder/monitorthread.h"
#include "ladder/programdecoder.h"
#include "sysmenu/setuppage.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class QButtonGroup;
class QColor;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;
class QXmlStreamReader;

// One monitored line of the list: the device its instruction names and its request code.
struct MonitorEntry {
    enum Kind : std::uint8_t { Bit = 0, Value = 1, Value32 = 2, Word = 3, Unresolved = 0xFE };
    // The device's request code: the per-row address characters, or the batch item.
    QByteArray code = "000000";
    QString device;
    std::uint8_t kind = Unresolved;
    // Index of the line in `lineTexts`; -1 no line.
    int line = -1;
    // The device number after index and octal rules (the bit index of a per-row read follows it).
    int number = 0;
};

// The list monitor's request as the monitor thread reads it: a copy made by `armListMonitor`.
struct ListMonitorRequest {
    struct Item {
        int row = 0;
        std::uint8_t kind = MonitorEntry::Bit;
        // The bit of a word for D100.5 (0..15), -1 for the whole device.
        int wordBit = -1;
    };
    int family = ladder::NoPlc;
    QByteArray batchFrame;
    // Per window row: its device read (empty when the row has no device) and the bit within
    // the byte read (8 = none).
    std::array<QByteArray, 11> lineFrames;
    std::array<int, 11> bitIndex{};
    QList<Item> items;
    // Changes with every new request: a read made for an older one keeps its states to itself.
    std::uint64_t generation = 0;
};

class ProgramList : public SetupPage, public ProgramDecoder, public MonitorClient {
    Q_OBJECT
public:
    explicit ProgramList(QWidget *parent = nullptr);
    ~ProgramList() override;

    // Links to the PLC on panel channel 1 or 2 and, when a known family answers, reads the
    // program from step 0 a millisecond later.
    void openPort(int com);
    // Link check and family detection on the freshly opened port; sets `plcFamily`.
    bool checkPlcType();
    // Reads the PLC's RUN bit; a running PLC keeps the editor in READ mode.
    void checkRunState();
    // Completes `frameText` (STX, command and fields) with ETX and the sum, sends it and waits
    // for ACK or a reply frame, up to six times. Returns the answer; empty after six failures.
    QByteArray sendWriteFrame(const QByteArray &frameText);
    // Reads and decodes the block from `readStartStep` on and shows it from `topLine`.
    void readProgram();

    // "[PROGRAM LIST]" and a mode text, 35 characters.
    static QString statusText(const QString &mode);
    // The status line's text, and a row's text.
    QString statusLine() const;
    QString rowText(int row) const;

    // The session the type check left open, for the first program read (null once closed).
    LadderSession *openSession() const { return m_session.get(); }

    QLabel *statusLabel = nullptr;
    QListWidget *lineList = nullptr;
    QPushButton *exitButton = nullptr;
    int visibleRows = 12;
    int topLine = 0;
    int searchResumeLine = 0;
    bool readMode = true, writeMode = false, insertMode = false, deleteMode = false;
    int plcRunning = 0;

    // The key pad: function keys 0, 6, 12, 18 and 24 to 29, entry keys the others.
    static constexpr int kKeyCount = 30;
    std::array<QPushButton *, kKeyCount> keyButtons{};
    QButtonGroup *keyGroup = nullptr;
    QTimer *monitorTimer = nullptr;
    // Captions of the entry keys on pages 1 to 4 (index = key id).
    std::array<std::array<QString, 24>, 4> keyTexts;
    int keyPage = 1;
    int cursorRow = 0;
    int insertLine = 0;
    int writeLine = 0;
    int editStartRow = -1;
    int fncStepCount = 0;
    bool entryActive = false, stepSearch = false, monitorMenu = false, entryError = false;
    bool moreOperands = false, operandEdit = false;
    std::atomic<bool> monitorOn{false};
    std::atomic<bool> monitorRequest{false};
    QString digitBuffer, codeS, codeD, codeT, deviceCodeS, deviceCodeD, deviceCodeT, operandKinds;
    QStringList limitTexts;
    QByteArray writeFrame = QByteArray(64, '\0');
    QByteArray adjustFrame = QByteArray(64, '\0');

    void setFixedKeyTexts();
    // The entry key captions of `keyPage`.
    void showKeyPage();
    // One entry key as "ButtonInfo.xml" says for page `p`, then the entry row.
    void applyKey(int k, int p);
    // CLR: the whole entry, or the operand being typed.
    void clearEntry();
    QString keyCaption(int id) const;
    void stopListMonitor();

    // The list monitor as the monitor thread's client.
    bool monitorRunFlag() const override { return monitorOn; }
    bool monitorRequestFlag() const override { return monitorRequest; }
    void monitorReadOnce() override;
    void clearMonitorRequest() override { monitorRequest = false; }
    void stopMonitoringForReset() override;
    // Closes the port the type check left open (project reset).
    void closeLadderPort() { m_session.reset(); }

    // The list monitor. Rows monitored: the 11 from `topLine` on, whatever the rows shown.
    static constexpr int kMonitorEntries = 256;
    static constexpr int kMonitorRows = 11;
    static constexpr int kStateRows = 30;
    std::array<MonitorEntry, kMonitorEntries> monitorEntries;
    // Per list row: the state last read (written by the monitor thread) and the state last
    // written into the row's text.
    std::array<std::atomic<std::uint8_t>, kStateRows> lineStates{};
    std::array<std::uint8_t, kStateRows> shownStates{};
    // Rebuilds `monitorEntries` from the lines and resolves their codes; true when an entry
    // exists and the PLC is still linked.
    bool collectMonitorEntries();
    // The request the last `armListMonitor` built (a copy).
    ListMonitorRequest monitorRequestCopy() const;
    // The monitor reads, on the monitor thread.
    void readBatchMonitor(const ListMonitorRequest &request);
    void readLineMonitor(const ListMonitorRequest &request);
    // A row's text with the ":ON" mark.
    static QString markedText(const QString &lineText);

    // Operand checks: whether entry key `id` may act now, and whether the entered device exists
    // in the detected family (as MC's device: in a form MC is written with). Refusals are silent.
    bool isKeyAllowed(int id);
    bool isDeviceInRange() const;
    // Appends the operand limit texts of applied instruction `fnc` (decimal text).
    void loadParameterLimits(const QString &fnc);
    // Whether the constant being entered fits the width of the instruction (32 bits with
    // `wide`, else 16).
    bool constantFits() const { return constantFits(doubleFlag); }
    bool constantFits(bool wide) const;
    // The operand being entered, as program words at its place in `writeFrame`.
    void encodeOperand();
    // SP and the GO acceptance rule.
    void spKey();
    bool goAccepted();
    void completeInstruction();
    void checkApplicableFnc();
    void rewriteOperandLine();
    // The size of the entered basic instruction, and its writers.
    void computeBasicSize();
    void writeOneStep();
    void writeTwoSteps();
    void writeThreeSteps();
    void writeLongBasic();
    void writeApplied();
    void insertSteps();
    void deleteSteps();
    // READ mode: the instruction or device search, or its continuation while a hit is shown.
    void searchProgram();
    // Drops the E and the leading address digit for the short-form families.
    static QByteArray toShortFrame(const QByteArray &frame);
    // The characters of `frame` up to its first NUL.
    static QByteArray frameText(const QByteArray &frame);

    // The "Caution" question; tests answer it instead of a person.
    static void setConfirmHandler(std::function<bool(const QString &caption, const QString &text)> handler);

public slots:
    void UpdateList();
    void StartRead();
    void BackMenu();
    void show_IL(int ButtonID);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static bool confirm(const QString &caption, const QString &text);
    void showCommError();
    void setReadMode();
    void setStatusMode(const QString &mode);
    void setRow(int row, const QString &text, const QColor *background = nullptr);
    QString lineText(int line) const;
    bool lineStartsInstruction(int line) const;
    bool functionKey(int id);
    bool entryKey(int id);
    void endShownSearch();
    void showPrompt(const QString &first, const QString &second, int currentRow);
    void restorePromptRows();
    void nextMode();
    void cursorUp();
    void cursorDown();
    // The first line of the block that shows `step` at the top.
    int topLineFor(int step) const;
    // Reads the block from `step` with monitoring paused; false when the port did not open.
    bool rereadFrom(int step);
    void resumeListMonitor(bool wasOn);
    bool goKey();
    void commitEntry();
    void clearProgram();
    void endListMonitor();
    void armListMonitor();
    void showLadderView();
    void applyPageRule(QXmlStreamReader &xml, const QString &pageName, int k, int p, const QString &t);
    void setNextPage(const QString &text, const QString &pageName);
    void prepareTwoRows();
    void showEntryRow();
    void clearEntryTexts();
    // SP: closes the instruction part or one operand.
    void completeOperand() { spKey(); }
    // The commit of an entry in WRITE, INSERT or DELETE mode.
    void writeEntry();
    // Every row from `topLine` on; rows past the block show nothing.
    void refreshRows();

    std::unique_ptr<LadderSession> m_session;
    // Resolution of the entries' codes by family.
    void resolveRowCodes();
    void resolveBatchCodes();
    // Stores a read's states when its request is still the current one.
    void storeStates(const ListMonitorRequest &request, const QList<int> &states);
    mutable std::mutex m_requestMutex;
    ListMonitorRequest m_request; // guarded by m_requestMutex
    // The last search request's command and code word, and the line of its last hit.
    QByteArray m_searchCommand, m_searchCode;
    int m_searchHitLine = 0;
    bool m_searchOperandCheck = false;
};

// The one program list, while the menu exists.
ProgramList *programList();
