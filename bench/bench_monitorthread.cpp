// The CPU the ladder tools' monitor thread takes, in one run: while the program list monitors
// but asks for no read (the thread waits on its condition), and while it reads 11 rows from a
// PLC on a cable paced at 9600 baud as fast as the list asks. "cpu_pct" is the thread's CPU
// time over the wall time of the phase; "reads_per_s" the reads it made per second.
#include "ladder/ladderlink.h"
#include "ladder/monitorthread.h"
#include "ladder/programlist.h"
#include "support/fxprogrampeer.h"
#include "support/pacedcable.h"
#include "sysmenu/menulinks.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

constexpr int kBaud = 9600;
constexpr int kBitsPerChar = 10;
constexpr int kPhaseMs = 2000;

// The monitor thread's CPU time in nanoseconds, from the scheduler's count of the task that
// bears its name; -1 when it is not found.
qint64 monitorThreadCpuNs() {
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "MonitorThread") continue;
        QFile stat(tasks.filePath(tid + QStringLiteral("/schedstat")));
        if (!stat.open(QIODevice::ReadOnly)) return -1;
        return stat.readAll().split(' ').value(0).toLongLong();
    }
    return -1;
}

struct Phase {
    double cpuPercent = 0;
    double readsPerSecond = 0;
};

// Lets the GUI loop run for the phase and measures the thread over it.
Phase measure() {
    const std::uint64_t reads = monitorThread->readCount();
    const qint64 cpu = monitorThreadCpuNs();
    const auto start = std::chrono::steady_clock::now();
    QTest::qWait(kPhaseMs);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Phase phase;
    phase.cpuPercent = 100.0 * double(monitorThreadCpuNs() - cpu) / 1e9 / wall;
    phase.readsPerSecond = double(monitorThread->readCount() - reads) / wall;
    return phase;
}

void BM_MonitorThreadCpu(benchmark::State &state) {
    QStackedWidget stack;
    for (int i = 0; i < 24; ++i)
        stack.addWidget(new QWidget);
    menuLinks().systemStack = [&stack] { return &stack; };
    PacedCable cable(kBaud, kBitsPerChar);
    FxProgramPeer peer(cable.peerFd(), FxProgramPeer::FX2N);
    peer.setByte(0x0240, 0x55);
    ladderPort.path = cable.panelPath();
    plcFamily = ladder::FX2N;
    ensureMonitorThread();
    ProgramList list;
    QStringList lines;
    for (int i = 0; i < 11; ++i)
        lines << QString::number(i).leftJustified(6) + QStringLiteral("LD    ") +
                     QStringLiteral("X%1").arg(i);
    list.lineTexts = lines;
    list.lineCount = int(lines.size());
    for (int i = 0; i <= lines.size(); ++i)
        list.lineSteps << i;
    for (int i = 0; i < lines.size(); ++i)
        list.lineStepCounts << 1;

    Phase idle, reading;
    for (auto _ : state) {
        for (int key : {6, 28, 29}) // OP, "List Monitor", GO
            list.show_IL(key);
        if (!list.monitorOn || !monitorThread->isRunning()) {
            state.SkipWithError("monitoring did not start");
            break;
        }
        QTest::qWait(500);
        // No re-arming: the thread finishes its read and waits.
        list.monitorTimer->stop();
        QTest::qWait(300);
        idle = measure();
        list.monitorTimer->start(5);
        reading = measure();
        const auto stopStart = std::chrono::steady_clock::now();
        list.stopListMonitor();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - stopStart).count());
        if (plcFamily != ladder::FX2N || !list.rowText(0).endsWith(QLatin1String(":ON")))
            state.SkipWithError("the monitor did not read");
    }
    state.counters["idle_cpu_pct"] = idle.cpuPercent;
    state.counters["idle_reads_per_s"] = idle.readsPerSecond;
    state.counters["read_cpu_pct"] = reading.cpuPercent;
    state.counters["reads_per_s"] = reading.readsPerSecond;
    menuLinks() = {};
}
// The time measured is that of the stop: clearing the flag and joining the thread.
BENCHMARK(BM_MonitorThreadCpu)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
