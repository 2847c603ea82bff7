#pragma once
// The reply and error texts a driver library hands out by pointer, and the settings-text look-ups.
#include "drivers/common/driverabi.h"

#include <cstddef>
#include <cstring>

namespace drv {

// The library's result and error texts; both stay valid until the next call into the library.
struct DriverTexts {
    char result[kResultTextSize] = {};
    char error[kErrorTextSize] = {};

    void clearResult() { result[0] = '\0'; }
    void clearError() { error[0] = '\0'; }
    // "com%d station %d : Communication error" for the request that failed.
    void setCommError(int connection, int station);
    // A read that failed or could not be framed: the empty result, and the communication error
    // for the request.
    const char *failRead(const ReadRequest &request) {
        clearResult();
        setCommError(request.connection, request.station);
        return result;
    }
    // A request refused before anything was sent: the empty result, and the error text as it
    // was, since nothing on the line went wrong.
    const char *refuseRead() {
        clearResult();
        return result;
    }
};

// The one state block of a driver library: every call overwrites it.
template <std::size_t FrameSize = 168, std::size_t ReplySize = 168> struct DriverState : DriverTexts {
    char frame[FrameSize] = {};
    char reply[ReplySize] = {};

    // Frame, reply and result start empty for every request; the error text outlives it.
    void clearExchange() {
        std::memset(frame, 0, sizeof frame);
        std::memset(reply, 0, sizeof reply);
        clearResult();
    }
};

// Appends words to a result text as four upper-case hex digits each, high nibble first;
// refuses (returns false) rather than run past the buffer.
class ResultWriter {
public:
    ResultWriter(char *text, std::size_t capacity);
    bool appendWord(unsigned word);
    bool appendChars(const char *chars, std::size_t count);
    std::size_t size() const { return m_size; }

private:
    char *m_text;
    std::size_t m_capacity;
    std::size_t m_size = 0;
};

// The settings text is a fixed-size block that ought to be NUL-terminated; compares the
// whole of it (case-sensitive) with a model name without reading past the block.
bool settingsIs(const char *settings, const char *model);
// Device names are up to four characters, NUL-terminated only when shorter.
bool deviceIs(const char (&device)[4], const char *name);
bool deviceIsEmpty(const char (&device)[4]);
// The entry of a table whose name is the device name, or null.
template <typename Entry, std::size_t Size>
const Entry *findNamed(const Entry (&table)[Size], const char (&device)[4]) {
    for (const Entry &entry : table)
        if (deviceIs(device, entry.name)) return &entry;
    return nullptr;
}

} // namespace drv
