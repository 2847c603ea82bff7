// One driver library's five entry points fed from the input: the request record, the settings
// block, the call's arguments and the PLC's answer all come from it, through a port in memory.
// Besides the sanitizers it checks that the texts the library hands out stay terminated inside
// their buffers and that a request naming no device of the family, or an address outside it, or
// a read whose run the poll table would refuse, never puts a byte on the line.
// PANEL_DRIVER_LIBRARY names the library compiled in.
#include "driverinput.h"
#ifdef PANEL_DRIVER_MELA
#include "drivers/mela/mela.h"
#endif
#include "drivers/common/deviceranges.h"
#include "drivers/common/driverabi.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace {

#ifdef PANEL_DRIVER_MELA
// A write the A-series driver cannot address (no CPU model, write mode 0) still goes out as the
// selector byte and an empty frame: no device and no address, so it is allowed.
constexpr std::size_t kUnaddressedWrite = 2;
#else
constexpr std::size_t kUnaddressedWrite = 0;
#endif

// The line as the driver sees it: writes are counted (and every byte read, so the address
// sanitizer sees a frame that runs past its buffer), reads take the next answer bytes.
class MemoryPort : public drv::DriverPort {
public:
    MemoryPort(const std::uint8_t *answer, std::size_t size, bool broken)
        : m_answer(answer), m_size(size), m_broken(broken) {}

    std::int64_t writeData(const char *data, std::int64_t length) override {
        if (length < 0) std::abort();
        if (m_broken) return -1;
        for (std::int64_t i = 0; i < length; ++i)
            m_sum = static_cast<unsigned char>(m_sum + static_cast<unsigned char>(data[i]));
        m_sent += static_cast<std::size_t>(length);
        return length;
    }
    std::int64_t readData(char *buffer, std::int64_t maxLength) override {
        if (maxLength <= 0) return 0;
        const std::size_t n = std::min(static_cast<std::size_t>(maxLength), m_size - m_read);
        std::memcpy(buffer, m_answer + m_read, n);
        m_read += n;
        return static_cast<std::int64_t>(n);
    }
    void setDtr(bool) override {}
    void setRts(bool) override {}
    void setBaudRate(drv::BaudRate rate) override { m_rate = rate; }
    drv::BaudRate baudRate() const override { return m_rate; }

    std::size_t sent() const { return m_sent; }

private:
    const std::uint8_t *m_answer;
    std::size_t m_size;
    std::size_t m_read = 0;
    std::size_t m_sent = 0;
    bool m_broken;
    unsigned char m_sum = 0;
    drv::BaudRate m_rate = 9600;
};

// The family's devices for the CPU model the settings block names (up to its first NUL).
drv::ranges::Family familyOf(const char *settings) {
    return drv::ranges::familyFor(PANEL_DRIVER_LIBRARY, std::string_view(settings, ::strnlen(settings, 32)));
}

// No device of the family, or an address outside it: such a request must never be framed.
bool outsideFamily(const char *settings, const char (&device)[4], std::int32_t address) {
    const drv::ranges::Family family = familyOf(settings);
    if (!family.known()) return false;
    return !drv::ranges::rangeFor(family, device, address);
}

// A read whose run of devices the poll table would refuse: it must not be framed either.
bool outsideRun(const char *settings, const drv::ReadRequest &request) {
    const drv::ranges::Family family = familyOf(settings);
    return family.known() && (request.kind == 1 || request.kind == 2) &&
           !drv::ranges::readInRange(family, request.device, request.address, request.kind, request.count);
}

void checkText(const char *text, std::size_t capacity) {
    if (text && ::strnlen(text, capacity) >= capacity) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
#ifdef PANEL_DRIVER_MELA
    // The CPU's 30 ms to take its selector byte: there is no CPU here to wait for.
    static const bool noPause = (drv::mela::setSelectorPause(std::chrono::milliseconds(0)), true);
    (void)noPause;
#endif
    fuzzdriver::Header header;
    std::memcpy(&header, data, std::min(size, sizeof header));
    std::size_t pos = std::min(size, sizeof header);
    const std::size_t hexLength = std::min<std::size_t>(header.hexLength, size - pos);
    // Exactly sized copies, so a read one byte past any of them trips the address sanitizer.
    std::vector<char> hexText(data + pos, data + pos + hexLength);
    hexText.push_back('\0');
    pos += hexLength;
    const auto settings = std::make_unique<char[]>(sizeof header.settings);
    std::memcpy(settings.get(), header.settings, sizeof header.settings);

    MemoryPort port(data + pos, size - pos, (header.entry & fuzzdriver::kBrokenPort) != 0);
    bool outside = false;
    std::size_t allowed = 0;
    switch ((header.entry & 0x7F) % fuzzdriver::kEntryCount) {
    case fuzzdriver::SetupThenRead:
        Initial_Setting(header.value, header.count, settings.get());
        [[fallthrough]];
    case fuzzdriver::Read: {
        auto request = std::make_unique<drv::ReadRequest>();
        std::memcpy(request.get(), header.request, sizeof *request);
        outside = outsideFamily(settings.get(), request->device, request->address) ||
                  outsideRun(settings.get(), *request);
        checkText(OnReaddata(&port, request.get(), settings.get()), drv::kResultTextSize);
        break;
    }
    case fuzzdriver::Write: {
        auto request = std::make_unique<drv::WriteRequest>();
        std::memcpy(request.get(), header.request, sizeof *request);
        outside = outsideFamily(settings.get(), request->tag.device, request->tag.address);
        allowed = kUnaddressedWrite;
        const std::int32_t result =
            OnWritedata(&port, request.get(), header.value, header.count, header.writeMode, settings.get());
        if (result != 0 && result != 1) std::abort();
        break;
    }
    case fuzzdriver::BlockWrite: {
        auto request = std::make_unique<drv::WriteRequest>();
        std::memcpy(request.get(), header.request, sizeof *request);
        outside = outsideFamily(settings.get(), request->tag.device, request->tag.address);
        const std::int32_t result =
            cOnWritedata(&port, request.get(), hexText.data(), header.count, settings.get());
        if (result != 0 && result != 1) std::abort();
        break;
    }
    }
    if (outside && port.sent() > allowed) std::abort();
    checkText(Communication_String(), drv::kErrorTextSize);
    return 0;
}
