// Any words a PLC sends to the ladder tools. Decode: any text as a block of program words (NOP
// words after it), through the instruction decoder and the ladder conversion. Link: a PLC on a
// pseudo-terminal answers every request with the input's next answer; the program list checks
// its type, reads a block of program and its RUN bit, collects the monitored lines and reads
// them in the batch and the per-row forms; the ladder view converts the block, resolves its
// monitored cells (index registers read over the line), reads them in the family's form and is
// painted; and an index register is read.
#include "fuzzworld.h"
#include "ladder/instructiontables.h"
#include "ladder/ladderlink.h"
#include "ladder/laddermonitor.h"
#include "ladder/laddermonitorreads.h"
#include "ladder/programdecoder.h"
#include "ladder/programlist.h"
#include "ladderinput.h"
#include "support/ptypair.h"
#include "sysmenu/menulinks.h"

#include <QApplication>
#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

// The characters of one piece of a program read.
constexpr int kPieceChars = 128;
// A NOP word as program text: what a block of fewer words is filled up with, so the decoder
// spends its time on the words the input gives.
constexpr char kNopWord[] = "FFFF";

// The PLC's side of the line: every request (ENQ, or STX ... ETX and two sum digits) takes the
// next answer of the script. When the script is done it answers every request with a frame of
// NOP words, as a PLC with an empty program would answer a program read.
class ScriptedPlc {
public:
    explicit ScriptedPlc(int fd) : m_fd(fd), m_thread([this] { run(); }) {}
    ~ScriptedPlc() {
        m_stop = true;
        m_thread.join();
    }
    void setScript(std::deque<QByteArray> answers) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answers = std::move(answers);
        m_pending.clear();
    }

private:
    void run() {
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 5) <= 0) continue;
            char buffer[512];
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0) continue;
            std::lock_guard<std::mutex> lock(m_mutex);
            m_pending.append(buffer, qsizetype(n));
            answerRequests();
        }
    }
    void answerRequests() {
        for (;;) {
            while (!m_pending.isEmpty() && m_pending[0] != ladder::kEnq && m_pending[0] != ladder::kStx)
                m_pending.remove(0, 1);
            if (m_pending.isEmpty()) return;
            qsizetype length = 1;
            if (m_pending[0] == ladder::kStx) {
                const qsizetype etx = m_pending.indexOf(ladder::kEtx);
                if (etx < 0 || m_pending.size() < etx + 3) return;
                length = etx + 3;
            }
            m_pending.remove(0, length);
            QByteArray answer = ladder::frame(QByteArray(kPieceChars, 'F'));
            if (!m_answers.empty()) {
                answer = m_answers.front();
                m_answers.pop_front();
            }
            if (::write(m_fd, answer.constData(), size_t(answer.size())) < 0) return;
        }
    }

    int m_fd;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::deque<QByteArray> m_answers;
    QByteArray m_pending;
    std::thread m_thread;
};

struct LadderWorld : FuzzWorld<QApplication> {
    LadderWorld() : FuzzWorld("fuzz_ladder") {
        ladder::tableFolder() = QStringLiteral(PANELSIM_LADDER_TABLES);
        if (!pty.ok()) std::abort();
        ladderPort.path = QString::fromLocal8Bit(::ttyname(pty.slave()));
        plc = std::make_unique<ScriptedPlc>(pty.master());
        menuLinks().screenSize = [] { return QSize(320, 240); };
        list = std::make_unique<ProgramList>();
        view = std::make_unique<LadderMonitor>();
        view->resize(320, 240);
    }
    ~LadderWorld() {
        view.reset();
        list.reset();
        plc.reset();
        menuLinks() = {};
    }
    PtyPair pty;
    std::unique_ptr<ScriptedPlc> plc;
    std::unique_ptr<ProgramList> list;
    std::unique_ptr<LadderMonitor> view;
};

// The answers in the input, framed as the PLC frames them (STX, data, ETX, sum).
std::deque<QByteArray> answers(const uint8_t *data, std::size_t size) {
    std::deque<QByteArray> script;
    std::size_t pos = 0;
    while (size - pos >= 2) {
        const std::uint16_t head = std::uint16_t(data[pos] | data[pos + 1] << 8);
        pos += 2;
        const std::uint16_t kind = head & fuzzladder::kAnswerKind;
        if (kind == fuzzladder::Nak || kind == fuzzladder::Ack) {
            script.emplace_back(1, kind == fuzzladder::Nak ? ladder::kNak : ladder::kAck);
            continue;
        }
        const std::size_t length = std::min<std::size_t>(head & fuzzladder::kAnswerLength, size - pos);
        const QByteArray body =
            QByteArray(reinterpret_cast<const char *>(data) + pos, qsizetype(length)) + ladder::kEtx;
        pos += length;
        QByteArray sum = ladder::sumDigits(body);
        if (kind == fuzzladder::BadSum) sum[1] = sum[1] == '0' ? '1' : '0';
        script.push_back(QByteArray(1, ladder::kStx) + body + sum);
    }
    return script;
}

// A request over the lines the program read left: the first monitored entries, each on its row.
ListMonitorRequest monitorRequest(const ProgramList &list, const fuzzladder::Header &header) {
    ListMonitorRequest request;
    request.family = plcFamily;
    request.bitIndex.fill(8);
    request.batchFrame = ladder::batchFrame(1, "000000");
    for (int row = 0; row < ProgramList::kMonitorRows; ++row) {
        const MonitorEntry &entry = list.monitorEntries[std::size_t(row)];
        if (entry.device.isEmpty()) break;
        ListMonitorRequest::Item item;
        item.row = row;
        item.kind = entry.kind;
        item.wordBit = header.wordBit < 16 ? header.wordBit : -1;
        request.items.append(item);
        request.lineFrames[std::size_t(row)] = ladder::frame("E00" + entry.code);
        request.bitIndex[std::size_t(row)] = entry.number % 8;
    }
    return request;
}

void overTheLink(LadderWorld &world, const fuzzladder::Header &header, const uint8_t *data,
                 std::size_t size) {
    world.plc->setScript(answers(data, size));
    ProgramList &list = *world.list;
    readStartStep = header.firstStep;
    if (!list.checkPlcType()) plcFamily = std::uint8_t(header.family % ladder::NoPlc);
    list.readProgram();
    list.closeLadderPort();
    if (plcFamily == ladder::NoPlc) plcFamily = std::uint8_t(header.family % ladder::NoPlc);
    list.checkRunState();
    if (plcFamily == ladder::NoPlc) plcFamily = std::uint8_t(header.family % ladder::NoPlc);
    if (list.collectMonitorEntries()) {
        const ListMonitorRequest request = monitorRequest(list, header);
        list.readBatchMonitor(request);
        list.readLineMonitor(request);
    }
    LadderMonitor &view = *world.view;
    if (plcFamily == ladder::NoPlc) plcFamily = std::uint8_t(header.family % ladder::NoPlc);
    view.loadProgramLines(list.lineTexts);
    view.convertToLadder();
    if (view.buildMonitorTable()) {
        if (ladder::batchMonitor(plcFamily)) {
            view.buildBatchMonitorRequest();
            view.readLadderBatch();
        } else {
            view.buildDeviceRequests();
            view.readLadderDevices();
        }
    }
    paintPage(view);
    int value = 0;
    ladder::readIndexRegister(header.family % ladder::NoPlc, QStringLiteral("V"), header.firstStep % 8,
                              &value);
    world.plc->setScript({});
}

} // namespace

extern "C" void panelsimReplayDone() {
    endWorld<LadderWorld>();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    LadderWorld &world = theWorld<LadderWorld>();
    fuzzladder::Header header;
    if (!takeHeader(data, size, header)) return 0;
    const uint8_t *rest = data + sizeof header;
    const std::size_t restSize = size - sizeof header;
    if (header.mode % fuzzladder::kModeCount == fuzzladder::Decode) {
        plcFamily = std::uint8_t(header.family % ladder::NoPlc);
        QByteArray block(reinterpret_cast<const char *>(rest),
                         qsizetype(std::min<std::size_t>(restSize, ProgramDecoder::kBlockChars)));
        while (block.size() + 4 <= ProgramDecoder::kBlockChars)
            block += kNopWord;
        ProgramDecoder decoder;
        decoder.decodeBlock(block, header.firstStep);
        world.view->loadProgramLines(decoder.lineTexts);
        world.view->convertToLadder();
    } else {
        overTheLink(world, header, rest, restSize);
    }
    world.recorder.clear();
    return 0;
}
