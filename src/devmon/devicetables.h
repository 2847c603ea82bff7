#pragma once
// The device tables behind the free registration: for the panel ("HMI") and each configured
// PLC channel, which devices exist, their address ranges and notation
// ("sys_language/CommunicationDevice.mgr"), and where each device's address 0 lies in the
// channel's memory image ("sys_language/DeviceAddress.mgr").
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

struct DeviceTablePosition {
    QString bitText;        // the BIT names, comma separated
    QString wordText;       // the WORD names
    QStringList attributes; // "NAME=LO-HI[,LO-HI];RADIX"
    QStringList nameTexts;  // the bit-name text and the word-name text of DeviceAddress.mgr
    std::vector<std::pair<QString, int32_t>> baseOffsets;

    std::optional<int32_t> baseOffset(const QString &name) const;
};

struct DeviceTables {
    // Channel selector entries: "HMI", then "COM1" and "COM2" as configured.
    QStringList channels;
    std::array<DeviceTablePosition, 3> positions;
};

// The section names each position wants in the two files.
struct DeviceTableWants {
    std::array<QString, 3> communication;
    std::array<QString, 3> address;
    bool com1 = false;
    bool com2 = false;
};

inline constexpr const char *kPanelAddressSection = "DI200";

// Builds the tables from the files' texts; a null text stands for a file that cannot be opened.
DeviceTables parseDeviceTables(const DeviceTableWants &wants, const QString &communication,
                               const QString &address);

// The wants of the loaded project and the tables from the two files below "sys_language/".
DeviceTableWants projectDeviceTableWants();
DeviceTables readDeviceTables();
