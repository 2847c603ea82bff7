#pragma once
// The polling thread's link to the PLCs: the three serial ports, one read at a time through a
// channel's driver into its image, the station error counting and the barcode reader on COM1.
#include "core/devicetypes.h"
#include "core/params.h"
#include "platform/serialline.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

class PlcLink {
public:
    // Retry limit of the Ethernet channel; the serial channels take theirs from the settings.
    static constexpr uint8_t kEthernetRetryLimit = 3;
    static constexpr std::size_t kBufferSize = 168;

    PlcLink();
    // Unregisters and closes the ports; waits for a writer that is inside a driver call.
    ~PlcLink();
    PlcLink(const PlcLink &) = delete;
    PlcLink &operator=(const PlcLink &) = delete;

    // A waiter for the driver semaphore gives up once this flag is set (the polling thread's stop).
    void setStopFlag(const std::atomic<bool> *stop) { m_stop = stop; }

    void readComSettings();
    void openPorts();
    bool openPort(uint8_t connection);
    void closePort(uint8_t connection);
    void setPortsOpen(bool open);

    void readRequest(ReadRequest &request);
    void reportResult(const ReadRequest &request, bool failed);
    void writeBlock(WriteRequest &request, const QByteArray &hexText, uint16_t wordCount);
    // One barcode step; `target` is the barcode WriteRequest of the poll table. It shares the
    // COM1 port with the COM1 driver, so it runs inside the driver semaphore like every exchange.
    void readBarcode(WriteRequest &target);

    // The driver semaphore; lock() gives up (false) when the stop flag is set while waiting.
    bool lock();
    void unlock();

    // Image access without the device service's checks for a missing image (the bounds still hold).
    void readCell(DeviceTag &tag) const;
    bool storeCell(const DeviceTag &tag) const;
    void readMemoryCell(MemoryCell &cell) const;
    bool storeMemoryCell(const MemoryCell &cell) const;

    // What the settings and the reads left behind, for the shell and for tests.
    const ComPortRecord &comRecord(int channel) const { return m_records[channel]; }
    platform::SerialLine *port(uint8_t connection) const;
    uint16_t memoryLoadSetting() const { return m_memoryLoad; }
    uint8_t stationIdSetting() const { return m_stationId; }
    bool stationInError(uint8_t connection, uint8_t station) const;
    const char *replyText() const { return m_replyText; }

    // The serial settings a channel record asks for.
    static platform::LineSettings lineSettings(const ComPortRecord &record);

private:
    // COM1, COM2 and COM3 are channels 0, 1 and 2; -1 for Ethernet and anything else.
    static int channelOf(uint8_t connection);
    static QByteArray plcType(uint8_t connection);
    void storeReply(const ReadRequest &request);
    void barcodeStep(WriteRequest &target);

    char m_receive[kBufferSize] = {};
    std::size_t m_cursor = 0;
    char m_replyText[kBufferSize] = {};
    char m_barcodeText[kBufferSize] = {};
    std::array<uint32_t, 16> m_stationErrors{};
    std::array<ComPortRecord, 3> m_records{};
    std::array<std::unique_ptr<platform::SerialLine>, 3> m_ports;
    uint16_t m_memoryLoad = 0;
    uint8_t m_stationId = 0;
    const std::atomic<bool> *m_stop = nullptr;
};
