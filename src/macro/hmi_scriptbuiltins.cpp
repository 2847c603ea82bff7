// The device, delay and text methods that the macro built-ins call, whichever interpreter runs
// them: bits (with the shared "IIW" mask), fill and copy, the delay, and the serial text buffer.
#include "core/coretables.h"
#include "core/iiwmask.h"
#include "core/plcaccess.h"
#include "macro/hmi_script.h"

#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstring>

namespace {
bool namesBitWord(const MacroDeviceOperand &operand) {
    // Four bytes are compared, including the terminator, so only the exact name "IIW" matches.
    return std::memcmp(operand.name, "IIW", 4) == 0;
}

void writeScript(const DeviceTag &tag, int32_t value, const char *source) {
    // Every script write goes through the PLC access layer, labelled with the caller's source
    // text.
    plcAccess.writeDevice(tag, value, QString(), QLatin1StringView(source), 1);
}

MacroDeviceOperand atOffset(const MacroDeviceOperand &first, uint32_t step) {
    MacroDeviceOperand operand = first;
    // The address is stepped in unsigned arithmetic, so a large step wraps instead of overflowing
    // a signed value.
    operand.address = int32_t(uint32_t(first.address) + step);
    return operand;
}
} // namespace

void HMI_Script::changeBit(const MacroDeviceOperand &device, BitOp op, const char *source) {
    DeviceTag tag;
    const bool placed = makeDeviceTag(tag, device);
    // The device is read first so that toggles and bit edits of a word start from its current
    // value.
    if (placed) plcAccess.readDevice(tag);
    if (namesBitWord(device)) {
        // Example: address 35 gives bit 3.
        const uint8_t bit = uint8_t(uint32_t(device.address) & 15u);
        uint32_t mask;
        switch (op) {
        case BitOp::Set:
            mask = iiw::setBit(bit);
            break;
        case BitOp::Reset:
            mask = iiw::clearBit(bit);
            break;
        default:
            // Judged by the value read, as the built-in always did.
            mask = ((uint32_t(placed ? tag.value : 0) >> bit) & 1u) ? iiw::clearBit(bit) : iiw::setBit(bit);
            break;
        }
        // The mask is written where the device has a place; an unplaced name writes nothing.
        if (placed) {
            // The low 4 flag bits carry the bit number along with the written mask.
            tag.flags = uint16_t((tag.flags & ~0x000Fu) | bit);
            writeScript(tag, int32_t(mask), source);
        }
        return;
    }
    if (!placed) return;
    if (tag.kind == kKindWord) {
        const uint32_t m = 1u << tag.bitNumber();
        uint32_t v = uint32_t(tag.value);
        // Example: a value of 0x0005 becomes 0x0007 when bit 1 is set, and 0x0004 when bit 0 is
        // toggled.
        v = op == BitOp::Set ? (v | m) : op == BitOp::Reset ? (v & ~m) : (v ^ m);
        writeScript(tag, int32_t(v), source);
    } else if (tag.kind == kKindBit) {
        int32_t v = op == BitOp::Set ? 1 : 0;
        // For a bit device, only the bit at bitInByte of the read value decides the toggle.
        // Devices of any other kind are not written.
        if (op == BitOp::Toggle) v = ((uint32_t(tag.value) >> tag.bitInByte()) & 1u) ? 0 : 1;
        writeScript(tag, v, source);
    }
}

void HMI_Script::setBit(const MacroDeviceOperand &device) {
    changeBit(device, BitOp::Set, "Script Set");
}

void HMI_Script::resetBit(const MacroDeviceOperand &device) {
    changeBit(device, BitOp::Reset, "Script Rst");
}

void HMI_Script::toggleBit(const MacroDeviceOperand &device) {
    changeBit(device, BitOp::Toggle, "Script Alt");
}

void HMI_Script::fillDevices(int16_t value, const MacroDeviceOperand &first, uint16_t count) {
    // A count of 0 writes nothing. Offsets that get no place are skipped, and the rest are still
    // written.
    for (uint32_t i = 0; i < count; ++i) {
        DeviceTag tag;
        if (makeDeviceTag(tag, atOffset(first, i))) writeScript(tag, value, "Script");
    }
}

void HMI_Script::copyDevices(const MacroDeviceOperand &source, const MacroDeviceOperand &destination,
                             uint16_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        DeviceTag from;
        int32_t value = 0;
        if (makeDeviceTag(from, atOffset(source, i))) {
            plcAccess.readDevice(from);
            value =
                from.kind == kKindBit ? int32_t((uint32_t(from.value) >> from.bitInByte()) & 1u) : from.value;
        }
        DeviceTag to;
        if (makeDeviceTag(to, atOffset(destination, i))) writeScript(to, value, "Script");
    }
}

void HMI_Script::sleepMs(uint32_t ms, const std::atomic_bool *stop) {
    // A zero delay returns at once, without calling the sleeper.
    if (ms == 0) return;
    if (sleeper) {
        sleeper(ms);
        return;
    }
    if (stop == &m_stop) {
        // The scheduler's own delay: a project reset or shut-down ends it at once.
        std::unique_lock<std::mutex> lock(m_stopMutex);
        // The predicate ends the wait as soon as requestStop raises m_stop and notifies.
        m_stopSignal.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stop.load(); });
        return;
    }
    // A stop flag from another interpreter is not watched, so that delay always runs to its end.
    QThread::msleep(ms);
}

void HMI_Script::readSevenWords(const MacroDeviceOperand &device) {
    DeviceTag tag;
    if (!makeDeviceTag(tag, device)) return;
    for (int i = 0; i < 7; ++i) {
        DeviceTag word = tag;
        // Offsets step by 2 per word, so seven consecutive words are read. Their values are not
        // used here.
        word.offset = tag.offset + 2 * i;
        plcAccess.readDevice(word);
    }
}

void HMI_Script::appendBytes(const char *bytes, qsizetype count) {
    std::lock_guard<std::mutex> lock(m_textMutex);
    // Appends are all or nothing. Example: with 250 bytes used, a 10-byte append adds nothing.
    if (count <= 0 || m_textLength + count > kTextBufferSize) return;
    std::memcpy(m_text + m_textLength, bytes, size_t(count));
    m_textLength = int16_t(m_textLength + count);
}

QByteArray HMI_Script::textBuffer() const {
    std::lock_guard<std::mutex> lock(m_textMutex);
    return QByteArray(m_text, m_textLength);
}

void HMI_Script::sendTextBuffer(uint16_t connection) {
    const QByteArray text = textBuffer();
    // Connections above 255 send nothing and leave the buffer as it is.
    if (connection > 0xFF) return;
    plcAccess.sendRaw(uint8_t(connection), text, uint16_t(text.size()));
}

void HMI_Script::sendAndClearTextBuffer(uint16_t connection) {
    QByteArray text;
    {
        std::lock_guard<std::mutex> lock(m_textMutex);
        text = QByteArray(m_text, m_textLength);
        // The buffer is copied and cleared under one lock, so an append from another thread cannot
        // land between the two and be lost.
        std::memset(m_text, 0, sizeof m_text);
        m_textLength = 0;
    }
    if (connection > 0xFF) return;
    plcAccess.sendRaw(uint8_t(connection), text, uint16_t(text.size()));
}

void HMI_Script::clearTextBuffer() {
    std::lock_guard<std::mutex> lock(m_textMutex);
    std::memset(m_text, 0, sizeof m_text);
    m_textLength = 0;
}

void HMI_Script::appendPresetString(uint16_t number) {
    // The number must fall within both the declared command count and the loaded table.
    if (number >= asciiCommandCount || number >= asciiCommands.size()) return;
    const AsciiCommandRecord &record = asciiCommands[number];
    // The length is capped at the buffer size. appendBytes still drops the text whole if it does
    // not fit.
    appendBytes(record.text, std::min<qsizetype>(record.length, kTextBufferSize));
}

void HMI_Script::appendDeviceText(const MacroDeviceOperand &first, uint16_t length, uint16_t order) {
    // A length over 32, or an order other than 0 or 1, appends nothing.
    if (length > 32 || order > 1) return;
    QByteArray chars;
    DeviceTag tag;
    const bool placed = makeDeviceTag(tag, first);
    // Example: length 5 reads 3 words, which gives 6 characters cut to 5.
    for (int k = 0; k < (length + 1) / 2; ++k) {
        uint16_t word = 0;
        if (placed) {
            DeviceTag at = tag;
            at.offset = tag.offset + 2 * k;
            // One 16-bit word per two characters, whatever width the operand named.
            at.flags = uint16_t((at.flags & ~0x3030u) | (kWidthWord << 4) | (1u << 12));
            plcAccess.readDevice(at);
            word = uint16_t(at.value);
        }
        const char high = char(word >> 8);
        const char low = char(word & 0xFF);
        // Example: word 0x4142 gives "AB" with order 0 and "BA" with order 1.
        chars.append(order == 1 ? low : high);
        chars.append(order == 1 ? high : low);
    }
    chars.truncate(length);
    const qsizetype nul = chars.indexOf('\0');
    // Everything from the first zero byte on becomes zero, so exactly `length` bytes are appended,
    // with zero padding.
    if (nul >= 0) std::fill(chars.begin() + nul, chars.end(), '\0');
    appendBytes(chars.constData(), chars.size());
}

void HMI_Script::appendInteger(int32_t value) {
    const QByteArray text = QByteArray::number(value);
    appendBytes(text.constData(), text.size());
}

void HMI_Script::appendFixed(double value, uint16_t decimals) {
    // More than 5 decimals appends nothing.
    if (decimals > 5) return;
    const QByteArray text = QByteArray::number(value, 'f', decimals);
    // Example: 123456789012.5 with 5 decimals is 18 characters, so nothing is appended.
    if (text.size() > kMaxNumberText) return;
    appendBytes(text.constData(), text.size());
}

void HMI_Script::appendDeviceFixed(int32_t value, uint16_t decimals) {
    // Example: 42 with 2 decimals appends "42.00".
    appendFixed(double(value), decimals);
}
