/*
 * Loads the scheduled macros and the device-address tables when constructed, then runs at most one
 * scheduled macro per start on this QThread. startPeriodicMacro scans the periodic records from
 * the periodic cursor for one whose period has passed. startNextMacro scans the round-robin
 * records from the round-robin cursor and falls back to the simple-macro step when none qualifies.
 * Either start stores the chosen id through setPendingMacro and starts the thread. run executes
 * that macro on the background interpreter, moves the matching cursor past it, then runs the
 * simple-macro step. No start is made while the thread is still running.
 */
#include "macro/hmi_script.h"

#include "core/clock.h"
#include "core/valuehelpers.h"
#include "screen/screenloader.h"

#include <QFile>
#include <cstdlib>
#include <cstring>

HMI_Script::HMI_Script(MacroVm *buttonVm, MacroVm *pageVm, QObject *parent)
    : QThread(parent), m_buttonVm(buttonVm), m_pageVm(pageVm) {
    // The background interpreter resolves devices through this table, watches m_stop for a stop
    // request and calls back into this object for its built-ins.
    m_vm.setDeviceTable(&m_devices);
    m_vm.setStopFlag(&m_stop);
    m_vm.setScript(this);
    loadMacroTable();
    loadDeviceAddressTable();
}

HMI_Script::~HMI_Script() {
    // Raising the stop flag first lets a macro in a delay end early, so wait() does not block for
    // the full delay.
    requestStop();
    wait();
}

void HMI_Script::requestStop() {
    {
        std::lock_guard<std::mutex> lock(m_stopMutex);
        // Setting the flag while holding the mutex that sleepMs waits on keeps a waiter from
        // missing the flag between its check and its wait.
        m_stop.store(true);
    }
    m_stopSignal.notify_all();
}

void HMI_Script::loadMacroTable() {
    m_records.clear();
    m_lastRun.clear();
    m_roundRobinCursor = 0;
    m_periodicCursor = 0;
    QFile file(ScreenLoader::projectFilePath("macro.dat"));
    if (!file.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = file.readAll();
    // Without a 2-byte count, the table stays empty.
    if (bytes.size() < 2) return;
    uint16_t count;
    std::memcpy(&count, bytes.constData(), 2);
    // A short file gives the whole records it holds.
    const qsizetype whole = (bytes.size() - 2) / qsizetype(sizeof(MacroRecord));
    // Example: a header count of 5 with 2 + 3*340 + 100 bytes gives whole = 3, so only 3 records
    // load.
    if (whole < count) count = uint16_t(whole);
    m_records.resize(count);
    m_lastRun.assign(count, 0);
    // The raw copy relies on the packed 340-byte record layout.
    if (count > 0) std::memcpy(m_records.data(), bytes.constData() + 2, count * sizeof(MacroRecord));
    for (int i = 0; i < count; ++i) {
        const MacroRecord &r = m_records[std::size_t(i)];
        // Record index i becomes macro slot i in all three interpreters, so every interpreter uses
        // the same numbering.
        m_vm.loadMacro(i, r.id, r.subMacro);
        if (m_buttonVm) m_buttonVm->loadMacro(i, r.id, r.subMacro);
        if (m_pageVm) m_pageVm->loadMacro(i, r.id, r.subMacro);
    }
}

void HMI_Script::loadDeviceAddressTable() {
    m_devices.load(ScreenLoader::projectFilePath("DeviceAddress.dat"));
}

bool HMI_Script::blocked(MacroRecord &record) {
    return record.condition.mode() != 0 && ValueHelpers::conditionBlocked(record.condition);
}

void HMI_Script::setPendingMacro(int id, bool fromRoundRobin) {
    m_pendingId = id;
    if (fromRoundRobin)
        m_pendingRoundRobin = true;
    else
        m_pendingPeriodic = true;
}

void HMI_Script::startThread() {
    m_stop.store(false);
    start(QThread::InheritPriority);
}

bool HMI_Script::startPeriodicMacro() {
    m_periodicJustStarted = false;
    if (isRunning() || m_records.empty()) return false;
    const int count = int(m_records.size());
    const int32_t now = clk::hourMillis();
    int found = -1;
    for (int k = 0; k < count; ++k) {
        const int i = (m_periodicCursor + k) % count;
        const MacroRecord &r = m_records[std::size_t(i)];
        if (r.periodic == 0) continue;
        // The period is periodSeconds*1000 ms. With periodSeconds 5, a record is due once now is
        // at least 5000 ms away from its last stamp, which starts at 0.
        if (std::abs(now - m_lastRun[std::size_t(i)]) >= int32_t(r.periodSeconds) * 1000) {
            found = i;
            break;
        }
    }
    if (found < 0) return false;
    // The stamp is set even when the macro turns out to be blocked, so a blocked record waits a
    // full period before it is tried again.
    m_lastRun[std::size_t(found)] = now;
    m_periodicCursor = found;
    MacroRecord &r = m_records[std::size_t(found)];
    if (blocked(r) || !m_vm.macroAt(r.id)) {
        // The cursor moves past a blocked record or a missing macro, so the next scan starts with
        // the following record.
        m_periodicCursor = (m_periodicCursor + 1) % count;
        return false;
    }
    setPendingMacro(r.id, false);
    // The next startNextMacro call then returns once without starting anything.
    m_periodicJustStarted = true;
    startThread();
    return true;
}

bool HMI_Script::startNextMacro() {
    if (m_periodicJustStarted) {
        m_periodicJustStarted = false;
        return false;
    }
    if (isRunning()) return false;
    const int count = int(m_records.size());
    for (int k = 0; k < count; ++k) {
        const int i = (m_roundRobinCursor + k) % count;
        MacroRecord &r = m_records[std::size_t(i)];
        // periodic 1 excludes a record here, but other non-zero periodic values still take part in
        // the round robin.
        if (r.periodic == 1 || r.subMacro != 0 || r.noRoundRobin != 0 || !m_vm.macroAt(r.id)) continue;
        if (blocked(r)) continue;
        // The cursor stays on the chosen record; run moves it past that record after the macro
        // ends.
        m_roundRobinCursor = i;
        setPendingMacro(r.id, true);
        startThread();
        return true;
    }
    // An empty table also ends up here.
    return startSimpleMacroStep();
}

bool HMI_Script::startSimpleMacroStep() {
    if (!simpleMacroStep || isRunning()) return false;
    startThread();
    return true;
}

void HMI_Script::run() {
    const int count = int(m_records.size());
    if (m_pendingRoundRobin) {
        int failMacro = -1;
        int failIndex = 0;
        // The failure position reported by the run is discarded.
        m_vm.runMacro(m_pendingId, failMacro, failIndex);
        // Example: with count 4, a cursor of 3 wraps to 0.
        if (++m_roundRobinCursor >= count) m_roundRobinCursor = 0;
        m_pendingRoundRobin = false;
    }
    if (m_pendingPeriodic) {
        int failMacro = -1;
        int failIndex = 0;
        m_vm.runMacro(m_pendingId, failMacro, failIndex);
        if (++m_periodicCursor >= count) m_periodicCursor = 0;
        m_pendingPeriodic = false;
    }
    // The simple-macro step is skipped once a stop has been requested.
    if (simpleMacroStep && !m_stop.load()) simpleMacroStep();
}
