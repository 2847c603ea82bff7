#pragma once
// A pseudo-terminal pair for serial tests: the raw driver side and the peer side.

// The slave end stands for the panel's serial port, the master end for the PLC's cable.
class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool ok() const { return m_master >= 0 && m_slave >= 0; }
    int master() const { return m_master; }
    int slave() const { return m_slave; }
    // Unplugs the cable: the driver side then fails to write.
    void closeMaster();

private:
    int m_master = -1;
    int m_slave = -1;
};
