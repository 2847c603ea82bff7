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

// The read of one run of points of the head's device.
ReadRequest readOf(const DeviceTag &head, const PointRange &run, int32_t offset) {
    const int64_t u = unitOf(head);
    ReadRequest request{};
    request.connection = head.connection;
    std::memcpy(request.name, head.name, sizeof request.name);
    request.address = static_cast<int32_t>(run.first);
    request.station = head.station;
    request.kind = head.kind;
    request.count = static_cast<uint16_t>((run.last - run.first + 1) / u);
    request.offset = offset;
    return request;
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
        if (next.connection != head.connection || next.station != head.station ||
            std::memcmp(next.name, head.name, sizeof head.name) != 0)
            break;
        const PointRange r = rangeOf(next);
        PointRange candidate = merged;
        int32_t candidateOffset = offset;
        if (r.first < candidate.first) {
            candidate.first = r.first;
            candidateOffset = next.offset;
        }
        candidate.last = std::max(candidate.last, r.last);
        if (candidate.last - candidate.first + 1 > 16 * u) break;
        // Neighbouring numbers need not be neighbours in the PLC's memory (D7999 and D8000 of
        // an FX): a joined run the driver cannot read as one would fail both devices, or
        // bring one the other's memory.
        if (m_table && !m_table->runFits(readOf(head, candidate, candidateOffset))) break;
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
