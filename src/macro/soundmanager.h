#pragma once
// The bit-triggered sound table ("SoundSetup.dat"): an entry's sound starts when its trigger
// bit reaches the trigger state and stops, by its stop mode, when the bit leaves it. One entry
// sounds at a time. Checked once a second by the page tick.
#include "core/devicetypes.h"

#include <QByteArray>
#include <cstdint>
#include <vector>

// What plays an entry's sound. The entries name no sound file, so the default player is
// silent; tests install a recording one.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void play(int entry) { (void)entry; }
    virtual void stop(int entry) { (void)entry; }
};

#pragma pack(push, 1)
struct SoundEntry {
    uint8_t unused1[34];
    uint16_t modeWord; // bits 2-3 play mode, 4-5 stop mode, 6-7 trigger polarity (0 ON)
    uint8_t unused2[2];
    DeviceTag trigger;

    uint8_t stopMode() const { return (modeWord >> 4) & 0x03; }
    uint8_t polarity() const { return (modeWord >> 6) & 0x03; }
};
#pragma pack(pop)
static_assert(sizeof(SoundEntry) == 59);

class HMI_SoundManager {
public:
    HMI_SoundManager() = default;
    virtual ~HMI_SoundManager();

    void allocEntries(int count);
    void setEntry(int i, const QByteArray &entry);
    void setEnabled(bool on) { m_enabled = on; }
    // The entries and the enable mark as the project load read them.
    void loadFromCoreTables();
    // Not owned; null: the silent player.
    void setPlayer(SoundPlayer *player) { m_player = player; }

    virtual void checkTriggers();

    // -1 while none sounds.
    int soundingEntry() const { return m_sounding - 1; }
    int entryCount() const { return int(m_entries.size()); }

private:
    SoundPlayer &player();

    bool m_enabled = false;
    std::vector<SoundEntry> m_entries;
    std::vector<uint8_t> m_states;
    int m_sounding = 0; // entry index + 1, 0 none
    SoundPlayer *m_player = nullptr;
};
