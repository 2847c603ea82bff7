#pragma once
// The faults a PLC on a paced cable can play on one driver, as table rows for the driver line
// tests: an answer late by a number of read time-outs, a stall, every answer late for a while,
// an answer dribbled in, a PLC that is off for a while and comes back, a refusal. A row reads a
// run of addresses through the panel's own serial line, the fault striking the read after the
// first good one: every read returns its own address's words or fails with the station's error
// text, the fault read fails, and once the fault is over the reads are good again and the error
// text clear.
#include "platform/serialline.h"
#include "support/driverlib.h"
#include "support/freshdriver.h"
#include "support/pacedcable.h"
#include "support/scriptedpeer.h"

#include <QByteArray>
#include <QList>
#include <cstdint>
#include <functional>
#include <memory>

namespace linefaults {

inline constexpr int kBaud = 9600;
// The receive time every row runs with; each fault is measured in it.
inline constexpr int kTimeoutMs = 200;

enum class Fault {
    None,
    Late,      // the answer to one request comes late
    Stall,     // the PLC takes one request up late (and those sent behind it)
    EveryLate, // every answer comes late, for a few reads
    Dribble,   // one answer trickles in
    Off,       // the PLC is off for a few reads, then back
    Refusal,   // the PLC refuses one request; its refusal comes whole
};

struct Row {
    const char *name;
    Fault fault;
    // How late, how long the stall, the trickle or the lateness: in read time-outs.
    double timeouts;
};
const QList<Row> &rows();

// The word a PLC of these tests holds at a word address.
std::uint16_t valueAt(int address);
// Four upper-case hex digits per word of valueAt, the words `step` addresses apart.
QByteArray wordsText(int first, int words, int step = 1);

// What a row needs of the PLC on the far end besides its memory.
class Plc {
public:
    virtual ~Plc() = default;
    // While on, every request is refused with its family's refusal.
    virtual void setRefusing(bool) {}
};

// A PLC answering through a ScriptedPeer handler (its `answer`) on the cable's far end; it
// refuses through `refusal` when one is given. A device that can tell where a request ends (its
// `requestEnded`) has its requests taken whole however the cable is held up.
template <typename Device> class PeerPlc : public Plc {
public:
    template <typename... Args>
    explicit PeerPlc(PacedCable &cable, Args &&...args)
        : device(std::forward<Args>(args)...),
          m_peer(
              cable.peerFd(), [this](const QByteArray &r) { return device.answer(r); }, requestEnd()) {}
    void setRefusing(bool on) override {
        if (refusal) refusal(device, on);
    }

    Device device;
    std::function<void(Device &, bool)> refusal;

private:
    ScriptedPeer::RequestEnded requestEnd() {
        if constexpr (requires(const Device &d, const QByteArray &r) { d.requestEnded(r); })
            return [this](const QByteArray &r) { return device.requestEnded(r); };
        else
            return {};
    }
    ScriptedPeer m_peer;
};

// One driver library and a PLC of its family.
struct Family {
    QByteArray name;
    const char *library = "";
    const char *settings = "";
    const char *device = "D";
    int station = 1;
    int words = 2;
    int dataBits = 8;
    platform::LineSettings::Parity parity = platform::LineSettings::Parity::None;
    // Starts the PLC on the cable's far end, holding valueAt at every address the rows read.
    std::function<std::unique_ptr<Plc>(PacedCable &)> start;
    // The reply text of a good read of `words` words from an address.
    std::function<QByteArray(int address, int words)> expected = [](int a, int w) { return wordsText(a, w); };
    // Whether the PLC can refuse a request; a PLC that refuses by address names it here.
    bool refuses = true;
    int refusedAddress = -1;
    // The error text a refusal leaves, when it is not the communication error.
    QByteArray refusalError;
    // Whether the refusal is a lone byte with no check rather than a frame of its own.
    bool bareRefusal = false;
    // Where a request to the PLC ends, for a PLC port that works on one request at a time.
    PacedCable::RequestEnded requestEnded;
};

// A family whose PLC answers through a ScriptedPeer handler, built from args: `hold` loads the
// values the rows read, `refuse` (when given) switches its refusal on and off.
template <typename Device, typename... Args>
Family peerFamily(const char *library, const char *device, std::function<void(Device &)> hold,
                  std::function<void(Device &, bool)> refuse, Args... args) {
    Family f;
    f.name = library;
    f.library = library;
    f.device = device;
    f.refuses = static_cast<bool>(refuse);
    f.start = [hold, refuse, args...](PacedCable &cable) {
        auto plc = std::make_unique<PeerPlc<Device>>(cable, args...);
        hold(plc->device);
        plc->refusal = refuse;
        return std::unique_ptr<Plc>(std::move(plc));
    };
    return f;
}

// One family's driver library loaded afresh (so the line starts as the first read after loading,
// connection sequences and all), a PLC of the family on a cable paced at kBaud and the panel's
// own serial line to it at a receive time.
struct FamilyLine {
    FamilyLine(const Family &family, int timeoutMs);
    bool ok() const;
    // The reply text of a read of the family's words from an address, empty on failure.
    QByteArray read(int address);

    const Family &family;
    FreshDriver driver;
    PacedCable cable{kBaud};
    std::unique_ptr<Plc> plc;
    platform::SerialLine line;
};

// The address of the n-th read of a row: far enough apart that no two reads share a word.
int addressOf(int n);
// Every word address the reads of a row can reach with `words` words `step` addresses apart.
QList<int> wordAddresses(int words, int step = 1);

// The PLC stalls inside one answer, after its first `afterBytes` bytes, for 1.5 read time-outs:
// the answer is cut short, and the PLC ends up one answer behind the requests that follow. Then
// kStallReads reads go out back to back, as a recipe transfer or a long poll list sends them: the
// two sent before the PLC resumes fail by design, and so does the first whose answer brings the
// line back in step; a loaded machine may cost one answer past its time-out and the read after it,
// and none returns another address's words. Adds the columns "family",
// "afterBytes" and "timedAsWire" (whether the line times its requests as a wire or takes the
// cable as the pseudo-terminal it is).
inline constexpr int kStallReads = 25;
void addStallRows(const QList<Family> &families);
void playStall(const QList<Family> &families);

// A good read, kRefusedRun refused reads in a row, then good reads again. Adds the columns
// "family" and "lateBy": 0 for a line in step as the run starts, otherwise how many read time-outs
// late the answer to the read before the run comes, so that the line is out of step and a late
// answer may still be arriving as the run starts. In step, no read of a family whose refusal is a
// frame of its own waits a read time-out, and the whole run of a bare refusal waits at most one;
// either way every read returns its own address's words or fails, every refused read fails and
// the reads come right again.
inline constexpr int kRefusedRun = 3;
void addRefusalRunRows(const QList<Family> &families);
void playRefusalRun(const QList<Family> &families);

// A PLC port that is busy while it works on a request (kBusyWorkMs from the request's end) and
// while it sends the answer, and that stalls for 2.5 read time-outs on the request for a device it
// lacks (the family's refusedAddress): that read fails, and the PLC's late refusal and the answers
// behind it meet the reads that follow. Then kBusyReads reads of good devices: none returns another
// device's words, and from the third on all are good (a loaded machine may hold one answer past
// its time-out, which costs that read and the next). Adds the columns "family" and "drops":
// whether the port loses a request that reaches it while busy, or keeps it waiting in its input.
inline constexpr int kBusyWorkMs = 30;
inline constexpr int kBusyReads = 8;
void addBusyStallRows(const QList<Family> &families);
void playBusyStall(const QList<Family> &families);

// A PLC port busy with one request at a time (kBusyWorkMs of work) answers one read late, once,
// and stays busy until that answer has left it; reads of other devices go out back to back behind
// it. Where the port loses the requests that meet its work, the late answer is all that comes back
// to one of them; where it queues them, their answers follow the late one. Either way the late
// read fails, no read returns another device's words, and every read from the second one sent
// once the late answer has come is good (a loaded machine may hold one answer past its time-out,
// which costs that read and the next). Adds the columns "family", "lateMs" (450 or 900 ms: the
// late answer meets the second or the third read) and "drops".
inline constexpr int kLateReads = 8;
void addBusyLateRows(const QList<Family> &families);
void playBusyLate(const QList<Family> &families);

// Adds the columns "family" and "row" and one row per family and fault.
void addRows(const QList<Family> &families);
// Plays the current row with the family's library loaded afresh (so a row starts as the first
// read after loading, connection sequences and all); call from the test function whose data
// addRows gave.
void playRow(const QList<Family> &families);

} // namespace linefaults
