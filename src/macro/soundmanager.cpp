/*
 * Plays the bit-triggered sound entries. loadFromCoreTables copies the project's sound records and
 * enable mark, and checkTriggers, called repeatedly, starts an entry when its trigger bit matches
 * and stops it according to its stop mode. At most one entry sounds at a time, held as index + 1
 * in m_sounding. An entry's state stays 1 until its bit leaves the trigger state, so a bit held in
 * place never restarts its sound.
 */
#include "macro/soundmanager.h"

#include "core/coretables.h"
#include "core/valuehelpers.h"

#include <algorithm>
#include <cstring>

namespace {
// Used while no player is set; its methods do nothing.
SoundPlayer silentPlayer;
}

HMI_SoundManager::~HMI_SoundManager() {
    if (m_sounding > 0) player().stop(m_sounding - 1);
}

SoundPlayer &HMI_SoundManager::player() {
    return m_player ? *m_player : silentPlayer;
}

void HMI_SoundManager::allocEntries(int count) {
    // The sounding entry is stopped before the entries it refers to are replaced.
    if (m_sounding > 0) player().stop(m_sounding - 1);
    m_sounding = 0;
    m_entries.assign(std::size_t(count > 0 ? count : 0), SoundEntry{});
    m_states.assign(m_entries.size(), 0);
}

void HMI_SoundManager::setEntry(int i, const QByteArray &entry) {
    if (i < 0 || i >= entryCount()) return;
    SoundEntry &e = m_entries[std::size_t(i)];
    e = {};
    std::memcpy(&e, entry.constData(), std::min<std::size_t>(sizeof e, std::size_t(entry.size())));
}

void HMI_SoundManager::loadFromCoreTables() {
    m_enabled = false;
    allocEntries(int(soundTable.entries.size()));
    for (int i = 0; i < entryCount(); ++i)
        setEntry(i, soundTable.entries[std::size_t(i)]);
    m_enabled = soundTable.enabled != 0 && entryCount() > 0;
}

void HMI_SoundManager::checkTriggers() {
    if (!m_enabled) return;
    for (int i = 0; i < entryCount(); ++i) {
        SoundEntry &e = m_entries[std::size_t(i)];
        // Polarity 0 waits for the bit to be 1; any other polarity waits for 0.
        const uint8_t wanted = e.polarity() == 0 ? 1 : 0;
        DeviceTag trigger = e.trigger;
        if (ValueHelpers::bitEquals(trigger, wanted)) {
            // While another entry sounds, a matching entry is neither started nor marked, so it
            // can still start once the first one stops.
            if (m_states[std::size_t(i)] == 0 && m_sounding == 0) {
                m_states[std::size_t(i)] = 1;
                m_sounding = i + 1;
                player().play(i);
            }
        } else if (m_sounding == i + 1) {
            // Other stop modes keep the sound going after the trigger left its state.
            if (e.stopMode() == 0) {
                player().stop(i);
                m_states[std::size_t(i)] = 0;
                m_sounding = 0;
            }
        } else {
            m_states[std::size_t(i)] = 0;
        }
    }
}
