/*
 * Fills a driver's error text, appends hex words to its result text and compares the settings
 * block and four-character device names with plain names, never reading past either.
 * ResultWriter's text stays NUL-terminated after each append.
 */
#include "drivers/common/drivertexts.h"

#include "drivers/common/framing.h"

#include <cstdio>
#include <cstring>

namespace drv {

void DriverTexts::setCommError(int connection, int station) {
    std::snprintf(error, sizeof error, "com%d station %d : Communication error", connection, station);
}

ResultWriter::ResultWriter(char *text, std::size_t capacity) : m_text(text), m_capacity(capacity) {
    if (m_capacity > 0) m_text[0] = '\0';
}

bool ResultWriter::appendChars(const char *chars, std::size_t count) {
    // One byte stays free for the NUL: with capacity 168 at most 167 characters fit, and an append
    // that would pass that writes nothing and returns false.
    if (m_capacity == 0 || m_size + count > m_capacity - 1) return false;
    std::memcpy(m_text + m_size, chars, count);
    m_size += count;
    m_text[m_size] = '\0';
    return true;
}

bool ResultWriter::appendWord(unsigned word) {
    char digits[4];
    for (int i = 0; i < 4; ++i)
        digits[i] = hexDigit(word >> (12 - 4 * i));
    return appendChars(digits, 4);
}

bool settingsIs(const char *settings, const char *model) {
    if (!settings) return false;
    const std::size_t length = strnlen(settings, kSettingsTextSize);
    return length == std::strlen(model) && std::memcmp(settings, model, length) == 0;
}

bool deviceIs(const char (&device)[4], const char *name) {
    const std::size_t length = strnlen(device, sizeof device);
    return length == std::strlen(name) && std::memcmp(device, name, length) == 0;
}

bool deviceIsEmpty(const char (&device)[4]) {
    return device[0] == '\0';
}

} // namespace drv
