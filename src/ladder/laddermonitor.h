#pragma once
// The ladder view (system stack page 23): the program the program list read, drawn as a ladder
// diagram a screenful of grid rows at a time, paged block by block, searched by step number,
// and monitored: while monitoring is on, the monitor thread reads the devices of the shown
// cells and the drawing shows their states and values.
#include "ladder/laddergrid.h"
#include "ladder/laddermonitorreads.h"
#include "ladder/monitorthread.h"
#include "sysmenu/setuppage.h"

#include <QByteArray>
#include <QPainterPath>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class FindDialog;
class QPushButton;
class QTimer;

class LadderMonitor : public SetupPage, public LadderModel, public MonitorClient {
    Q_OBJECT
public:
    explicit LadderMonitor(QWidget *parent = nullptr);
    ~LadderMonitor() override;

    // The most rows and columns any layout shows.
    static constexpr int kMaxShownRows = 14;
    static constexpr int kMaxShownColumns = 15;

    // Layout, by screen width (800 or any other).
    std::int16_t screenRows = 5;
    std::int16_t batchFrameSize = 518;
    std::int16_t deviceFrameMax = 25;
    std::int16_t deviceFrameWidth = 13;
    std::int16_t batchReplySize = 71;
    std::int16_t leftRailX = 35;
    std::int16_t topY = 18;
    std::int16_t rightRailX = 315;
    std::int16_t bottomY = 208;
    std::int16_t cellWidth = 52;
    std::int16_t cellHeight = 38;
    std::int16_t coilWidth = 72;

    QTimer *monitorTimer = nullptr;
    QPushButton *listButton = nullptr;
    QPushButton *upButton = nullptr;
    QPushButton *downButton = nullptr;
    QPushButton *stepButton = nullptr;
    QPushButton *monButton = nullptr;
    QPushButton *exitButton = nullptr;

    int topRow = 0;
    int cursorColumn = 0;
    // Shared with the monitor thread: `monitoring` is written by the page only; `readPending`
    // and `busy` are raised by the page and lowered by the thread's reads.
    std::atomic<bool> monitoring{false};
    std::atomic<bool> readPending{false};
    std::atomic<bool> busy{false};

    ladder::MonitorTable monitorTable;

    // The read requests of the shown rows, and what the last read brought per shown cell.
    QByteArray ladderBatchFrame;
    int ladderBatchLength = 0;
    std::vector<QByteArray> deviceFrames;
    std::vector<std::uint8_t> deviceBitIndex;
    int batchFirstEntry = 0;
    int batchEndEntry = 0;
    std::array<std::array<std::atomic<int>, kMaxShownColumns>, kMaxShownRows> cellValue{};
    std::array<std::array<std::atomic<std::uint8_t>, kMaxShownColumns>, kMaxShownRows> cellShowsNumber{};

    // The program list switches to the view: its block converted, the view at the row that
    // holds the list's top line (`step`, among the list's first `listLines` lines).
    void showFromList(int step, int listLines);

    // Navigation and monitoring.
    void stopMonitor();
    void locateStep(int step);
    bool buildMonitorTable();
    void startMonitor();

    // Device addresses of the monitor table (index registers are read over the port).
    void resolveMonitorAddressesFx3();
    void resolveMonitorAddresses();
    // The requests of the shown rows.
    void buildBatchMonitorRequest();
    void buildDeviceRequests();
    void buildDeviceRequestsShort();
    // One monitor read; run by the monitor thread while `readPending` is set.
    void readLadderBatch();
    void readLadderDevices();
    // The monitor thread's side.
    bool monitorRunFlag() const override { return monitoring.load(); }
    bool monitorRequestFlag() const override { return readPending.load(); }
    void monitorReadOnce() override;
    void clearMonitorRequest() override { readPending = false; }
    void stopMonitoringForReset() override;

    // The shape of one element kind at a shown cell (index 11 the vertical connection).
    void buildShape(int shownRow, int column, int kind);
    std::array<QPainterPath, 14> shapePaths;

    // Step number entry; tests answer it instead of a person (the handler gets the dialog and
    // returns whether it was accepted).
    static void setFindHandler(std::function<bool(FindDialog &)> handler);

public slots:
    void switchTextShow() override {}

private slots:
    void FunButton_ListEditor();
    void FunButton_STEP();
    void FunButton_UP();
    void FunButton_DOWN();
    void FunButton_Mon();
    void BackMenu();
    void updateMonitor();

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *event) override;

private:
    enum class Reload { Converted, NotConverted, Failed };
    // The touch steps every button but Exit begins with: false when the click must go no further.
    bool entryChecks();
    // Reads the block from `start` (when the port opens) and converts it from its first line
    // (`forStep` -1) or from the first rung for `forStep`.
    Reload reloadBlock(int start, int forStep);
    // The step of the last grid row that has one, searching back from `from`; -1 when none.
    int lastRowStep(int from) const;
    void restartMonitor(bool wasOn);
    bool threadRunning() const;
    // The shown rows' cells with a monitored device: the first and last row of the request.
    void requestRows(int *first, int *last) const;
    void selectEntries(int first, int last);
    void hideWaitingBox();
    bool hasQuote(const QString &text) const;
    // The line of the box whose operand a cell holds; -1 when none.
    int boxLineOf(int row, int column) const;

    // The requests and the read share these; a request is rebuilt only while no read runs.
    // A read works on a copy of the requests taken under the lock, and stores its values only
    // when no new request was built meanwhile.
    struct Slot {
        int shownRow = -1;
        int column = -1;
        bool doubleWord = false;
        bool included = false;
        int slot = -1;
    };
    struct Request {
        QByteArray batchFrame;
        int batchReplyLength = 0;
        std::vector<QByteArray> deviceFrames;
        std::vector<std::uint8_t> deviceBitIndex;
        int first = 0;
        int end = 0;
        std::array<Slot, ladder::kMonitorEntries> entries{};
    };
    Request takeRequest(std::uint64_t *generation) const;
    // Stores one read's values of the shown cells, unless the request changed.
    void storeValues(std::uint64_t generation, const Request &request, const std::vector<int> &values,
                     const std::vector<std::uint8_t> &showsNumber);
    void clearShownNumbers();
    void failRead();
    mutable std::mutex m_requestMutex;
    std::uint64_t m_requestGeneration = 0;
    // The whole reply the batch request asks for: STX, its digits, ETX and the sum.
    int m_batchReplyLength = 0;
    std::array<Slot, ladder::kMonitorEntries> m_slots{};
    QString m_quote;
    // "Please waiting!!" was put up by this page and is still to be taken down.
    bool m_waitingShown = false;
};

// The one ladder view, while the menu exists.
LadderMonitor *ladderMonitor();
