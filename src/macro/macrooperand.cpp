/*
 * Reads per-connection device name tables from a file and turns compiled macro device operands
 * into device tags that carry a connection, kind, flags and offset. load decides which of four
 * sections the file holds from the project's settings blocks. loadBytes then walks those sections
 * in COM1, COM2, Ethernet, COM3 order and appends their entries to the table indexed by connection
 * number. makeDeviceTag builds width, format and write-mode flags from the operand, then hands the
 * tag to resolveDeviceOffset. That method places names starting with 'H' by fixed offsets on the
 * internal connection and looks up any other name in the table of the operand's connection.
 */
#include "macro/macrooperand.h"

#include "core/projectinfo.h"

#include <QFile>
#include <cstring>

namespace {
// Each present section starts with 17 bytes whose last byte (index 16) holds its entry count, so a
// section holds at most 255 entries.
constexpr int kSectionHeader = 17;
// An entry is one type byte, four name bytes and a four-byte base copied in host byte order; the
// zeroed fifth name byte of DeviceAddressEntry stays as terminator.
constexpr int kEntrySize = 9;
// File order of the sections and the connection each one belongs to.
constexpr uint8_t kSectionConnection[4] = {ConnCom1, ConnCom2, ConnEthernet, ConnCom3};

// Replaces bits 10-11 with the low two bits of mode and keeps all other bits; e.g. flags 0x0C05
// with mode 1 gives 0x0405.
uint16_t withWriteMode(uint16_t flags, uint8_t mode) {
    return static_cast<uint16_t>((flags & ~0x0C00u) | ((mode & 3u) << 10));
}

// Keeps the text before the first NUL; a block with no NUL yields all 32 bytes, and split always
// returns at least one part so first() is valid.
QByteArray settingsText(const char (&block)[32]) {
    return QByteArray(block, 32).split('\0').first();
}
} // namespace

// COM1 has a section only when its settings text is non-empty and is not "BARCODE"; the other
// three only need non-empty text.
std::array<bool, 4> MacroDeviceTable::sectionsOfProject() {
    const ProjectInfo info = currentProjectInfo();
    const QByteArray com1 = settingsText(info.com1Settings);
    return {!com1.isEmpty() && com1 != "BARCODE", !settingsText(info.com2Settings).isEmpty(),
            !settingsText(info.ethernetSettings).isEmpty(), !settingsText(info.com3Settings).isEmpty()};
}

// Clearing before the open means an unreadable file leaves every table empty instead of keeping
// the previous contents.
void MacroDeviceTable::load(const QString &path) {
    clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return;
    loadBytes(file.readAll(), sectionsOfProject());
}

// Absent sections take no bytes, so each present section starts right after the previous one: with
// COM1 (count 2) and Ethernet present, COM1's header is at 0, its entries at 17 and 26, Ethernet's
// header at 35. Reading stops at the first header or entry that would pass the end, keeping what
// was already appended.
void MacroDeviceTable::loadBytes(const QByteArray &bytes, const std::array<bool, 4> &sectionPresent) {
    clear();
    qsizetype at = 0;
    for (int section = 0; section < 4; ++section) {
        if (!sectionPresent[section]) continue;
        if (at + kSectionHeader > bytes.size()) return;
        // The count must be read before advancing, since it is the header's own last byte.
        const int count = static_cast<uint8_t>(bytes[at + 16]);
        at += kSectionHeader;
        std::vector<DeviceAddressEntry> &table = m_tables[kSectionConnection[section]];
        for (int i = 0; i < count; ++i) {
            if (at + kEntrySize > bytes.size()) return;
            DeviceAddressEntry entry;
            entry.type = static_cast<uint8_t>(bytes[at]);
            std::memcpy(entry.name, bytes.constData() + at + 1, 4);
            std::memcpy(&entry.base, bytes.constData() + at + 5, 4);
            table.push_back(entry);
            at += kEntrySize;
        }
    }
}

// Connection numbers out of range get a shared empty vector, so callers can iterate without a
// check.
const std::vector<DeviceAddressEntry> &MacroDeviceTable::table(uint8_t connection) const {
    static const std::vector<DeviceAddressEntry> none;
    return connection < kConnectionCount ? m_tables[connection] : none;
}

void MacroDeviceTable::clear() {
    for (auto &table : m_tables)
        table.clear();
}

// Copies the operand into a zeroed tag, then derives flags: data types 2, 4 and 8 get the signed
// format. A bit index other than 255 passes only its low four bits (index 17 becomes 1).
// wordAccess tells resolveDeviceOffset not to put a bit device into write mode 1.
bool MacroDeviceTable::makeDeviceTag(DeviceTag &tag, const MacroDeviceOperand &operand) const {
    std::memset(&tag, 0, sizeof tag);
    tag.connection = operand.connection;
    std::memcpy(tag.name, operand.name, 4);
    tag.address = operand.address;
    tag.station = operand.station;
    tag.kind = operand.dataType;

    const uint8_t type = operand.dataType;
    const bool isSigned = type == 2 || type == 4 || type == 8;
    const uint8_t format = isSigned ? kFormatSigned : kFormatUnsigned;
    uint16_t flags = operand.bitIndex != 255 ? deviceFlags(kWidthWord, format, 1, 1,
                                                           static_cast<uint8_t>(operand.bitIndex & 0x0F))
                                             : deviceFlags(kWidthWord, format, 2, 1);
    bool wordAccess = false;
    switch (operand.access) {
    // Access 0 and any unknown value keep the flags from deviceFlags unchanged.
    case 0:
        break;
    case 1:
        flags = withWriteMode(flags, 2);
        wordAccess = true;
        break;
    case 2:
        if (type == 7 || type == 8) {
            flags = withWriteMode(flags, 2);
            wordAccess = true;
        }
        // Double-word access clears bits 4-5 and 12-13, then sets the double-word width at bit 4
        // and 2 at bit 12, keeping the format; only types 7 and 8 also get write mode 2.
        flags = static_cast<uint16_t>((flags & ~0x3030u) | (kWidthDword << 4) | (2u << 12));
        break;
    case 3:
        // Float access rebuilds the flags from nothing, dropping the signed or unsigned format and
        // any bit index.
        flags = deviceFlags(kWidthDword, kFormatFloat, 2, 2);
        break;
    default:
        break;
    }
    tag.flags = flags;
    return resolveDeviceOffset(tag, wordAccess);
}

// An 'H' name with an unknown second letter falls through to the table lookup like any other name;
// a placed bit device gets write mode 1 unless reached through word access.
bool MacroDeviceTable::resolveDeviceOffset(DeviceTag &tag, bool wordAccess) const {
    const char n0 = tag.name[0];
    const char n1 = tag.name[1];
    const char n2 = tag.name[2];
    // Addresses count unsigned; the image service refuses an offset outside its image.
    const uint32_t address = static_cast<uint32_t>(tag.address);
    // Bit devices take one byte per 8 addresses, word devices two bytes per address: address 20
    // gives byte 2 or word offset 40.
    const uint32_t byteOf = address / 8;
    const uint32_t wordOf = address * 2u;
    bool resolved = false;
    if (n0 == 'H') {
        resolved = true;
        uint32_t offset = 0;
        switch (n1) {
        case 'B':
            tag.kind = kKindBit;
            offset = byteOf + 74302;
            break;
        case 'D':
            tag.kind = kKindWord;
            // "HDR" at address 3 gives 6 + 73790 = 73796; "HD" with any other third character adds
            // 8256 instead.
            offset = wordOf + (n2 == 'R' ? 73790 : 8256);
            break;
        case 'M':
            tag.kind = kKindBit;
            offset = byteOf + 64;
            break;
        case 'W':
            tag.kind = kKindWord;
            offset = wordOf + 82494;
            break;
        case 'X':
            tag.kind = kKindBit;
            offset = byteOf;
            break;
        case 'Y':
            tag.kind = kKindBit;
            offset = byteOf + 32;
            break;
        default:
            resolved = false;
            break;
        }
        // Only a placed 'H' device is moved to the internal connection; an unplaced one keeps the
        // operand's connection for the lookup below.
        if (resolved) {
            tag.connection = ConnInternal;
            tag.offset = static_cast<int32_t>(offset);
        }
    }
    if (!resolved) {
        // A four-character operand name has no NUL, so it is copied into a five-byte zeroed buffer
        // before strcmp.
        char name[5] = {};
        std::memcpy(name, tag.name, 4);
        for (const DeviceAddressEntry &entry : table(tag.connection)) {
            if (std::strcmp(entry.name, name) != 0) continue;
            // The first matching entry wins; type 1 is a bit device and every other type is placed
            // as a word device.
            if (entry.type == 1) {
                tag.kind = kKindBit;
                tag.offset = static_cast<int32_t>(static_cast<uint32_t>(entry.base) + byteOf);
            } else {
                tag.kind = kKindWord;
                tag.offset = static_cast<int32_t>(static_cast<uint32_t>(entry.base) + wordOf);
            }
            resolved = true;
            break;
        }
    }
    if (!resolved) return false;
    if (tag.kind == kKindBit && !wordAccess) tag.flags = withWriteMode(tag.flags, 1);
    return true;
}
