#pragma once
// The battery-backed memory file "sram": its one descriptor, its regions and the one
// positioned write every region owner (device mirror, logging, advance alarms) goes through.
#include <QString>
#include <cstddef>
#include <cstdint>

namespace sram {

inline constexpr int64_t kFileSize = 0x20000;
inline constexpr int64_t kHbMirrorStart = 8;          // HB0 lands here
inline constexpr int64_t kHwMirrorStart = 8200;       // HW0 lands here
inline constexpr int64_t kLoggingRegion = 0x6000;     // owned by data logging from here
inline constexpr int64_t kAlarmRegion = 0x13800;      // owned by the advance-alarm history from here
inline constexpr int64_t kPartialClearStart = 0x600A; // the partial clear zeroes from here to the end
inline constexpr std::size_t kMirrorDelta = 74294;    // file byte = internal image offset - this

// Creates the file or empties an existing one, then keeps it open for reading and writing.
// Any previously open file is closed first. False (and no file open) when it cannot be opened.
bool open(const QString &path);
void close();
bool isOpen();

// Positioned write / read inside the file's 131,072-byte layout; false when the file is
// not open, the range leaves the layout or the transfer fails.
bool writeAt(int64_t offset, const void *data, std::size_t length);
bool readAt(int64_t offset, void *data, std::size_t length);

// Mirrors bytes of an internal HB or HW device at file byte = image offset - kMirrorDelta.
// Only the mirror region (bytes 8 to 0x5FFF) is written: a device whose bytes would reach
// the logging region (HW8188-HW8191) is not mirrored. True when written.
bool mirrorDevice(std::size_t imageOffset, const void *bytes, std::size_t length);

// Zeroes the whole layout, or the part from kPartialClearStart to its end.
bool clear(bool whole);

} // namespace sram
