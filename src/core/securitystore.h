#pragma once
// The project's passwords of levels 1 to 15, the current user level and its mirror in a device.
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

inline constexpr int kPasswordFileSize = 279;
inline constexpr int kPasswordFieldSize = 16;
inline constexpr int kDeviceTagSize = 21;
inline constexpr int kWriteRequestSize = 24;
inline constexpr int kMaxUserLevel = 15;

using RawDeviceTag = std::array<uint8_t, kDeviceTagSize>;
using RawWriteRequest = std::array<uint8_t, kWriteRequestSize>;

// The device service as the store uses it: read a device's value from its memory image, and
// write a value through a write request under a writer name. The program binds both to the
// device service; unbound, nothing is read or written.
struct SecurityDeviceAccess {
    std::function<int32_t(const RawDeviceTag &tag)> readValue;
    std::function<void(RawWriteRequest &request, int32_t value, const QString &writer)> writeValue;
};

class SecurityStore {
public:
    // Reads "himitz.jap" of the project folder. Whatever the previous project set is dropped
    // first: a project without the file (or with a damaged one) starts with no passwords.
    void load();
    // Forgets the handler device and its name (project reset); passwords stay.
    void clear();
    // Everything back to a fresh start, level 0 included (tests, program start).
    void resetAll();

    // Compares with the passwords of levels 1..15 in order; the first equal one sets the level.
    // Returns the current level after the attempt.
    int login(const QString &password);
    // Adopts the handler device's value as the level when it is 0..15.
    void syncFromDevice();
    // Writes level 0 to the handler device; returns 0.
    int logout();

    uint8_t currentLevel() const { return m_currentLevel; }
    void setCurrentLevel(uint8_t level) { m_currentLevel = level <= kMaxUserLevel ? level : m_currentLevel; }

    // Slots 1..15 hold the passwords for the password page; slot 15 guards the system menu.
    QByteArray passwordSlot(int level) const;
    void setPasswordSlot(int level, const QByteArray &password);
    const std::array<uint8_t, kPasswordFileSize> &passwordBlock() const { return m_block; }
    std::array<uint8_t, kPasswordFileSize> &passwordBlock() { return m_block; }

    bool handlerConfigured() const { return m_handlerConfigured != 0; }
    QByteArray handlerName() const;
    const RawWriteRequest &handlerWriteRequest() const { return m_handlerRequest; }

    void setDeviceAccess(SecurityDeviceAccess access) { m_device = std::move(access); }

private:
    QByteArray blockPassword(int level) const;
    void writeHandler(int32_t value);

    uint8_t m_currentLevel = 0;
    std::array<uint8_t, kPasswordFileSize> m_block{};
    std::array<std::array<char, kPasswordFieldSize>, 16> m_slots{};
    RawWriteRequest m_handlerRequest{};
    uint8_t m_handlerConfigured = 0;
    std::array<char, 16> m_handlerName{};
    SecurityDeviceAccess m_device;
};

extern SecurityStore securityStore;
