#pragma once
// Two pseudo-terminals joined back to back, so that two programs that each open a terminal by
// its path (the panel's serial line and a slave process) talk to each other as over a cable.
#include "support/ptypair.h"

#include <QString>
#include <atomic>
#include <thread>

// Owns both terminal pairs and the thread that copies bytes between their master ends.
class PtyBridge {
public:
    PtyBridge();
    ~PtyBridge();
    PtyBridge(const PtyBridge &) = delete;
    PtyBridge &operator=(const PtyBridge &) = delete;

    bool ok() const { return m_ok; }
    // The terminal the panel opens, and the one the slave process opens.
    QString panelPath() const;
    QString peerPath() const;
    // Drops whatever waits unread on the slave's side (requests sent while no slave listened).
    void flushPeerSide();

private:
    void run();

    PtyPair m_panel;
    PtyPair m_peer;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stop{false};
    bool m_ok = false;
    std::thread m_thread;
};
