#include "core/plcreadthread.h"

#include "core/devicemonitormailbox.h"
#include "core/devicepolltable.h"
#include "core/plclink.h"
#include "core/segments.h"

#include <algorithm>
#include <cstring>

namespace {

// Points of one read unit: a word, or an 8- or 16-point group of a bit device.
int64_t unitOf(const DeviceTag &tag) {
    if (tag.kind != kKindBit) return 1;
    return tag.pointGrouping() == 2 ? 8 : 16;
}

struct PointRange {
    int64_t first;
    int64_t last;
};

PointRange rangeOf(const DeviceTag &tag) {
    const int64_t a = tag.address;
    const int64_t b = tag.wordsPerValue();
    if (tag.kind == kKindBit) {
        const int64_t u = unitOf(tag);
        const int64_t first = a - a % u;
        if (b == 0) return {first, first + u - 1};
        const int64_t lastPoint = a + 16 * b - 1;
        return {first, lastPoint - lastPoint % u + u - 1};
    }
    return {a, a + b / 2};
}

// The read of one run of points of the head's device, in the head's kind and unit. The count
// is rounded up, so a read never stops short of the run's last point.
ReadRequest readOf(const DeviceTag &head, const PointRange &run, int32_t offset) {
    const int64_t u = unitOf(head);
    ReadRequest request{};
    request.connection = head.connection;
    std::memcpy(request.name, head.name, sizeof request.name);
    request.address = static_cast<int32_t>(run.first);
    request.station = head.station;
    request.kind = head.kind;
    request.count = static_cast<uint16_t>((run.last - run.first + u) / u);
    request.offset = offset;
    return request;
}

// Whether a read brings every point from the run's first to its last.
bool reaches(const ReadRequest &request, int64_t unit, const PointRange &run) {
    const int64_t first = request.address;
    return first <= run.first && first + int64_t(request.count) * unit - 1 >= run.last;
}

// A row joins the head's run only when the head's read brings it to the row's own place: the
// same device of the same station, read in the same kind and unit. A word-kind row of a bit
// device, or a bit-kind row of a word device, is read by other commands and kept elsewhere in
// the image; joined to the other kind's run, it would be stepped past and never read.
bool joinsRun(const DeviceTag &head, const DeviceTag &next) {
    return next.connection == head.connection && next.station == head.station && next.kind == head.kind &&
           unitOf(next) == unitOf(head) && std::memcmp(next.name, head.name, sizeof head.name) == 0;
}

} // namespace

PlcReadThread::PlcReadThread(QObject *parent) : QThread(parent) {}

PlcReadThread::~PlcReadThread() {
    stop();
}

void PlcReadThread::requestStop() {
    m_stop.store(true);
}

bool PlcReadThread::stop(unsigned long timeoutMs) {
    requestStop();
    if (timeoutMs == ULONG_MAX) return wait();
    return wait(QDeadlineTimer(qint64(timeoutMs)));
}

void PlcReadThread::run() {
    startLink();
    while (!m_stop.load()) {
        QThread::msleep(1);
        m_table->poll();
        serviceMonitorList();
    }
}

void PlcReadThread::startLink() {
    m_link.store(nullptr);
    m_table = std::make_unique<DevicePollTable>();
    m_table->setStopFlag(&m_stop);
    m_table->init();
    m_link.store(m_table->link());
    // The registered devices as the device monitor holds them now: a command replaced while
    // no thread ran is part of them already.
    m_monitorList = deviceMonitorMailbox().rebuild();
    m_cursor = 0;
}

void PlcReadThread::applyMailboxCommand(const MailboxCommand &command) {
    applyMonitorCommand(m_monitorList, m_cursor, command);
}

ReadRequest PlcReadThread::nextMonitorRead() {
    const DeviceTag &head = m_monitorList[m_cursor];
    const int64_t u = unitOf(head);
    PointRange merged = rangeOf(head);
    int32_t offset = head.offset;
    while (m_cursor + 1 < m_monitorList.size()) {
        const DeviceTag &next = m_monitorList[m_cursor + 1];
        if (!joinsRun(head, next)) break;
        const PointRange r = rangeOf(next);
        PointRange candidate = merged;
        int32_t candidateOffset = offset;
        if (r.first < candidate.first) {
            candidate.first = r.first;
            candidateOffset = next.offset;
        }
        candidate.last = std::max(candidate.last, r.last);
        if (candidate.last - candidate.first + 1 > 16 * u) break;
        const ReadRequest read = readOf(head, candidate, candidateOffset);
        // The cursor steps past every joined row: the read must bring each of them whole
        // (candidate.last is the last point of every row joined so far).
        if (!reaches(read, u, candidate)) break;
        // Neighbouring numbers need not be neighbours in the PLC's memory (D7999 and D8000 of
        // an FX): a joined run the driver cannot read as one would fail both devices, or
        // bring one the other's memory.
        if (m_table && !m_table->runFits(read)) break;
        ++m_cursor;
        merged = candidate;
        offset = candidateOffset;
    }
    return readOf(head, merged, offset);
}

void PlcReadThread::serviceMonitorList() {
    if (deviceMonitorMailbox().takeRebuild(m_monitorList)) {
        m_cursor = 0;
    } else {
        applyMailboxCommand(deviceMonitorMailbox().take());
    }
    if (deviceMonitorWord() != 1 || m_monitorList.empty()) return;
    ReadRequest request = nextMonitorRead();
    if (PlcLink *link = m_link.load()) link->readRequest(request);
    m_cursor = m_cursor + 1 >= m_monitorList.size() ? 0 : m_cursor + 1;
}
