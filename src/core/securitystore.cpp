/*
 * Loads the project's password file into a 279-byte block, copies the fifteen 16-byte passwords
 * into per-level slots and reads a handler device tag from the same block. login compares entered
 * text with the block, sets the current level and writes that level to the handler device through
 * the bound device access. syncFromDevice reads the level back from that device. Passwords only
 * match after load has filled the block.
 */
#include "core/securitystore.h"

#include "core/globals.h"

#include <QFile>
#include <algorithm>
#include <cstring>

SecurityStore securityStore;

namespace {
// Byte positions in the block: level n's password starts at 1 + 16 * (n - 1), so level 15 ends at
// byte 240, just before the handler name at 241. The handler's 21-byte device tag at 258 ends at
// byte 278, the block's last byte.
constexpr int kFirstPasswordAt = 1;
constexpr int kHandlerNameAt = 241;
constexpr int kHandlerTagAt = 258;
constexpr int kTagDeviceNameAt = 1; // inside a device tag
// Offsets inside the 24-byte write request: the write mode at byte 0, a flag at byte 2, and the
// device tag from byte 3 (3 + 21 = 24).
constexpr int kRequestWriteModeAt = 0;
constexpr int kRequestFlagAt = 2;
constexpr int kRequestTagAt = 3;
constexpr int kWholeValue = 2;

// A zero-terminated text in a fixed field; a field without a terminator ends at its edge.
QByteArray boundedText(const uint8_t *field, int width) {
    // A full 16-byte field with no zero yields all 16 bytes.
    const auto *end = std::find(field, field + width, uint8_t(0));
    return QByteArray(reinterpret_cast<const char *>(field), end - field);
}

void wipe(void *p, std::size_t n) {
    // volatile so clearing a secret is not dropped as a dead store
    auto *bytes = static_cast<volatile uint8_t *>(p);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = 0;
}
} // namespace

void SecurityStore::load() {
    // Both copies are cleared first, so a missing or short file leaves no password from the
    // previous project.
    wipe(m_block.data(), m_block.size());
    wipe(m_slots.data(), sizeof m_slots);
    QFile file(projectFolder + QStringLiteral("himitz.jap"));
    if (file.open(QIODevice::ReadOnly)) {
        QByteArray data = file.read(kPasswordFileSize);
        // A cut file could leave a password cut short, which would open its level to a
        // shorter text: only a whole block is taken.
        if (data.size() == kPasswordFileSize)
            std::memcpy(m_block.data(), data.constData(), kPasswordFileSize);
        wipe(data.data(), data.size());
    }
    // Slots are indexed by level, so slot 0 is never filled; level 2, for example, copies block
    // bytes 17 to 32.
    for (int level = 1; level <= kMaxUserLevel; ++level)
        std::memcpy(m_slots[level].data(),
                    m_block.data() + kFirstPasswordAt + kPasswordFieldSize * (level - 1), kPasswordFieldSize);
    m_handlerName.fill(0);
    // Copies 16 bytes of the name field; handlerName then ends at the first zero or after byte 16.
    std::memcpy(m_handlerName.data(), m_block.data() + kHandlerNameAt, m_handlerName.size());

    m_handlerRequest.fill(0);
    // A zero device-name byte in the tag means there is no handler. Otherwise the tag is placed
    // into the write request with the whole-value mode and the flag byte set, ready for
    // writeHandler.
    if (m_block[kHandlerTagAt + kTagDeviceNameAt] != 0) {
        m_handlerConfigured = 1;
        std::memcpy(m_handlerRequest.data() + kRequestTagAt, m_block.data() + kHandlerTagAt, kDeviceTagSize);
        m_handlerRequest[kRequestWriteModeAt] = kWholeValue;
        m_handlerRequest[kRequestFlagAt] = 1;
    } else {
        m_handlerConfigured = 0;
    }
}

void SecurityStore::clear() {
    m_handlerRequest.fill(0);
    m_handlerConfigured = 0;
    m_handlerName.fill(0);
}

void SecurityStore::resetAll() {
    clear();
    wipe(m_block.data(), m_block.size());
    wipe(m_slots.data(), sizeof m_slots);
    m_currentLevel = 0;
}

QByteArray SecurityStore::blockPassword(int level) const {
    return boundedText(m_block.data() + kFirstPasswordAt + kPasswordFieldSize * (level - 1),
                       kPasswordFieldSize);
}

int SecurityStore::login(const QString &password) {
    const QByteArray entered = password.toUtf8();
    // Text longer than a field can never equal a stored password, so it is not compared. When
    // nothing matches, the level stays as it was, and that is what is returned.
    if (entered.size() <= kPasswordFieldSize) {
        for (int level = 1; level <= kMaxUserLevel; ++level) {
            if (blockPassword(level) == entered) {
                m_currentLevel = static_cast<uint8_t>(level);
                // The new level goes to the handler device only when a handler is configured and a
                // writer is bound.
                writeHandler(level);
                break;
            }
        }
    }
    return m_currentLevel;
}

void SecurityStore::syncFromDevice() {
    if (!handlerConfigured() || !m_device.readValue) return;
    RawDeviceTag tag;
    std::memcpy(tag.data(), m_handlerRequest.data() + kRequestTagAt, kDeviceTagSize);
    const auto value = static_cast<uint32_t>(m_device.readValue(tag));
    // The cast makes a negative value a large unsigned number, so it is ignored along with
    // anything above 15, and the level is kept.
    if (value <= kMaxUserLevel) m_currentLevel = static_cast<uint8_t>(value);
}

int SecurityStore::logout() {
    // Only the handler device receives 0; m_currentLevel is not touched here.
    writeHandler(0);
    return 0;
}

void SecurityStore::writeHandler(int32_t value) {
    if (handlerConfigured() && m_device.writeValue)
        m_device.writeValue(m_handlerRequest, value, QStringLiteral("SecurityHandler"));
}

// Reads the slot copy, which setPasswordSlot may have changed, and not the block that login
// compares against.
QByteArray SecurityStore::passwordSlot(int level) const {
    if (level < 1 || level > kMaxUserLevel) return {};
    return boundedText(reinterpret_cast<const uint8_t *>(m_slots[level].data()), kPasswordFieldSize);
}

void SecurityStore::setPasswordSlot(int level, const QByteArray &password) {
    if (level < 1 || level > kMaxUserLevel) return;
    // The slot is zeroed first so a shorter password leaves no tail of the old one. Longer text is
    // cut to 16 bytes with no terminator.
    m_slots[level].fill(0);
    std::memcpy(m_slots[level].data(), password.constData(),
                std::min<qsizetype>(password.size(), kPasswordFieldSize));
}

QByteArray SecurityStore::handlerName() const {
    return boundedText(reinterpret_cast<const uint8_t *>(m_handlerName.data()), int(m_handlerName.size()));
}
