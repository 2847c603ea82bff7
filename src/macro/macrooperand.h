#pragma once
// Device operands of compiled macros and the per-connection name tables that place PLC devices
// in their memory images. Internal "H" devices are placed by fixed rules.
#include "core/devicetypes.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#pragma pack(push, 1)
// The 16-byte device operand inside a program (two slots).
struct MacroDeviceOperand {
    char name[4]; // NUL-terminated unless all four are used
    int32_t address;
    uint8_t dataType; // 2, 4, 8 signed; 7, 8 double word
    uint8_t access;   // 0 bit, 1 word, 2 double word, 3 float
    uint8_t bitIndex; // 255 = none
    uint8_t unused1;
    uint8_t connection; // 0 internal, 1 COM1, 2 COM2, 3 Ethernet, 4 COM3
    uint8_t station;
    uint8_t unused2[2];
};
#pragma pack(pop)
static_assert(sizeof(MacroDeviceOperand) == 16);

// One 9-byte entry of a connection's section of "DeviceAddress.dat".
struct DeviceAddressEntry {
    uint8_t type = 0; // 1 bit device, 2 word device
    char name[5] = {};
    int32_t base = 0;
};

class MacroDeviceTable {
public:
    // Reads the file; the sections present follow the project information's settings blocks.
    // A missing or short file leaves the tables it could not fill empty.
    void load(const QString &path);
    // The same from bytes, with the connections that have a section given (COM1, COM2,
    // Ethernet, COM3 order: index 0 COM1 ... 3 COM3).
    void loadBytes(const QByteArray &bytes, const std::array<bool, 4> &sectionPresent);
    // Which connections have a section, by the loaded project's settings blocks.
    static std::array<bool, 4> sectionsOfProject();

    // Fills the tag from the operand; false when the device has no place (unknown name or no
    // section for its connection): such a tag must be neither read nor written.
    bool makeDeviceTag(DeviceTag &tag, const MacroDeviceOperand &operand) const;
    // Sets connection (internal devices), kind, write mode and offset from name and address.
    bool resolveDeviceOffset(DeviceTag &tag, bool wordAccess) const;

    const std::vector<DeviceAddressEntry> &table(uint8_t connection) const;
    void clear();

private:
    // Index = connection number (0 unused).
    std::array<std::vector<DeviceAddressEntry>, kConnectionCount> m_tables;
};
