#pragma once
// Item addressing and value conversion shared by the recipe table and the advance recipes:
// the item steps, the tag of one item, a read by width and format, the integer a value is
// written as, the block writes of 8 words or 4 double words, and the control's command word.
#include "core/devicetypes.h"

#include <QByteArray>
#include <cstdint>
#include <vector>

namespace recipevalues {

struct Steps {
    uint8_t address = 0;
    uint8_t bytes = 0;
};

// The steps from the tag's kind byte and the item width (0 bit, 1 word, 2 double word).
Steps itemSteps(uint8_t kind, int itemWidth);

// Item j of a block starting at base. Bit items of a bit device step bit by bit, so item j
// sits in bit (address + j) mod 8 of its own byte and never touches a neighbour's byte.
DeviceTag stepTag(const DeviceTag &base, int itemWidth, Steps steps, int item);

// Reads the item and gives its value: the item's own bit for bit items, else the value
// converted by the data format.
double readItem(DeviceTag &tag, int itemWidth, uint8_t format);

// The integer a value is written as to a device of the tag width: BCD digits of its integer
// part, the single-precision pattern for float, else the integer "%.0f" prints. Whatever
// path writes it, a value beyond the device's range saturates: a word to 0..9999 (BCD),
// -32768..32767 (signed) or 0..65535 (unsigned), a wider device to 0..99999999 (BCD) or to
// the signed or unsigned 32-bit range.
int32_t encode(double value, uint8_t format, uint8_t tagWidth);

// Device name and address, the name a CSV line gives an item: "D100".
QByteArray deviceLabel(const DeviceTag &tag);

// Writes the encoded values from base on: blocks of up to 8 words (tag width 2) or 4 double
// words low word first (tag width 3).
void writeBlocks(const DeviceTag &base, uint8_t tagWidth, Steps steps, const std::vector<int32_t> &values);

// One look at a control's command word, read just before: while a transfer is busy, ends the
// busy state once the PLC has put the word back to 0, and gives 0; otherwise gives the command
// the word starts (1 write to the PLC, 2 read from it), or 0 for none.
int32_t startedCommand(DeviceTag &command, bool &busy);

} // namespace recipevalues
