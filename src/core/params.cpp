/*
 * Keeps the system parameters: one fixed-width text slot per key of kParameterKeys, read from and
 * written to "systemInf//system<panel type>.ini". A separate "system.ini" holds the panel type
 * number, which readSystemIni sets and parameterFilePath uses. readSystemParameter fills the slots
 * by line position rather than by key name. deriveValues then turns the slot text into
 * systemValues, the three COM port records, the PC port names, the comment language and the
 * station-flat byte. saveSystemParameter writes every slot as KEY=value and reads the file
 * straight back, so the derived values follow each successful save.
 */
#include "core/params.h"

#include "core/commentstore.h"
#include "core/globals.h"
#include "core/notify.h"
#include "core/segments.h"

#include <QFile>
#include <QList>

// Index i here names slot i both when writing the file and when deriving values. fillComPortRecord
// relies on each port's eight keys being consecutive in this order, BAUDRATE through STOP_BIT.
const std::array<const char *, kParameterCount> kParameterKeys = {"STATION_ID",
                                                                  "AUTORUN",
                                                                  "BRIGHT_LEVEL",
                                                                  "STANDBY_TIME",
                                                                  "CONTRAST_LEVEL",
                                                                  "CONTRAST_OFFSET",
                                                                  "SOUND",
                                                                  "LANGUAGE",
                                                                  "AUTO_COPY",
                                                                  "MEMORY_LOAD",
                                                                  "COM1_BAUDRATE",
                                                                  "COM1_DATA_LENGTH",
                                                                  "COM1_IF",
                                                                  "COM1_PARITY",
                                                                  "COM1_RECEIVE_TIME",
                                                                  "COM1_RETRY_COUNT",
                                                                  "COM1_SELECT",
                                                                  "COM1_STOP_BIT",
                                                                  "COM2_BAUDRATE",
                                                                  "COM2_DATA_LENGTH",
                                                                  "COM2_IF",
                                                                  "COM2_PARITY",
                                                                  "COM2_RECEIVE_TIME",
                                                                  "COM2_RETRY_COUNT",
                                                                  "COM2_SELECT",
                                                                  "COM2_STOP_BIT",
                                                                  "NET_DNS",
                                                                  "NET_GATE",
                                                                  "NET_IP_ADDRESS",
                                                                  "NET_MAC_ADDRESS",
                                                                  "SCREEN_PASSWORD",
                                                                  "SCRIPTE",
                                                                  "STANDBY_WAKEUP_TIME_ENABLE_ID",
                                                                  "STANDBY_WAKEUP_TIME_A_ON",
                                                                  "STANDBY_WAKEUP_TIME_A_OFF",
                                                                  "STANDBY_WAKEUP_TIME_B_ON",
                                                                  "STANDBY_WAKEUP_TIME_B_OFF",
                                                                  "STANDBY_WAKEUP_TIME_C_ON",
                                                                  "STANDBY_WAKEUP_TIME_C_OFF",
                                                                  "STANDBY_WAKEUP_TIME_D_ON",
                                                                  "STANDBY_WAKEUP_TIME_D_OFF",
                                                                  "STANDBY_WAKEUP_TIME_E_ON",
                                                                  "STANDBY_WAKEUP_TIME_E_OFF",
                                                                  "STANDBY_WAKEUP_TIME_F_ON",
                                                                  "STANDBY_WAKEUP_TIME_F_OFF",
                                                                  "STANDBY_WAKEUP_TIME_G_ON",
                                                                  "STANDBY_WAKEUP_TIME_G_OFF",
                                                                  "STANDBY_WAKEUP_TIME_H_ON",
                                                                  "STANDBY_WAKEUP_TIME_H_OFF",
                                                                  "STATION_FLAT",
                                                                  "STATION_NUMBER1",
                                                                  "STATION_NUMBER2",
                                                                  "ZV_TYPE",
                                                                  "ZV_RESOLUTION",
                                                                  "ZV_COM1_RELATION_PC_PORT",
                                                                  "ZV_COM2_RELATION_PC_PORT",
                                                                  "VERSION_ID",
                                                                  "COM3_BAUDRATE",
                                                                  "COM3_DATA_LENGTH",
                                                                  "COM3_IF",
                                                                  "COM3_PARITY",
                                                                  "COM3_RECEIVE_TIME",
                                                                  "COM3_RETRY_COUNT",
                                                                  "COM3_SELECT",
                                                                  "COM3_STOP_BIT",
                                                                  "ZV_COM3_RELATION_PC_PORT",
                                                                  "STATION_NUMBER3"};

std::array<ParameterSlot, kParameterCount> SystemParameters;
DerivedParameters systemValues;
std::array<ComPortRecord, 3> comPortRecords{};

namespace {
const QString kAppCaption = QStringLiteral("Application");

// Cuts UTF-8 text to at most `limit` bytes without splitting a character.
QByteArray cutUtf8(const QByteArray &value, int limit) {
    if (value.size() <= limit) return value;
    int end = limit;
    while (end > 0 && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80)
        --end;
    return value.left(end);
}

void copyText(char *dest, int width, const QByteArray &value) {
    // One byte is held back for the terminator. Zeroing the whole field first pads shorter text
    // with zeros, so nothing of an earlier longer value remains.
    const QByteArray cut = cutUtf8(value, width - 1);
    std::memset(dest, 0, width);
    std::memcpy(dest, cut.constData(), cut.size());
}

const QByteArray &slotBytes(int index) {
    // Returns a reference to one thread-local buffer that the next call overwrites. Callers use it
    // at once or copy it, as deriveValues does with the version text.
    static thread_local QByteArray buffer;
    buffer = SystemParameters[index].bytes();
    return buffer;
}

void fillComPortRecord(ComPortRecord &rec, int firstKey) {
    // Slot order per port: BAUDRATE, DATA_LENGTH, IF, PARITY, RECEIVE_TIME, RETRY_COUNT, SELECT, STOP_BIT.
    rec.baudRate = atoiText(slotBytes(firstKey + 0));
    rec.dataLength = static_cast<uint8_t>(atoiText(slotBytes(firstKey + 1)));
    copyText(rec.interfaceText, sizeof rec.interfaceText, slotBytes(firstKey + 2));
    copyText(rec.parity, sizeof rec.parity, slotBytes(firstKey + 3));
    rec.receiveTime = static_cast<uint8_t>(atoiText(slotBytes(firstKey + 4)));
    rec.retryCount = static_cast<uint8_t>(atoiText(slotBytes(firstKey + 5)));
    copyText(rec.select, sizeof rec.select, slotBytes(firstKey + 6));
    rec.stopBits = static_cast<uint8_t>(atoiText(slotBytes(firstKey + 7)));
}

void deriveValues() {
    // Each numeric value goes through atoiText, so an empty or non-numeric slot yields 0.
    auto num = [](int key) { return atoiText(slotBytes(key)); };
    systemValues.languageIndex = num(LANGUAGE);
    commentStore.setLanguageIndex(static_cast<uint8_t>(systemValues.languageIndex));
    // The station-flat byte is written only when the FaStations segment exists; any nonzero
    // STATION_FLAT stores 1.
    if (uint8_t *stations = segmentData(SegmentId::FaStations)) stations[0] = num(STATION_FLAT) != 0 ? 1 : 0;
    systemValues.stationNumber = static_cast<uint8_t>(num(STATION_ID));
    systemValues.touchSound = static_cast<uint16_t>(num(SOUND));
    systemValues.brightLevel = static_cast<uint16_t>(num(BRIGHT_LEVEL));
    const QByteArray version = slotBytes(VERSION_ID);
    // Series code 5 for a VERSION_ID starting with "ZR" or "ZV", and 2 for anything else,
    // including an empty slot.
    systemValues.seriesCode = (version.startsWith("ZR") || version.startsWith("ZV")) ? 5 : 2;
    systemValues.memoryLoadMode = static_cast<uint16_t>(num(MEMORY_LOAD));
    systemValues.contrastLevel = static_cast<uint16_t>(num(CONTRAST_LEVEL));
    systemValues.autoRunSeconds = static_cast<uint16_t>(num(AUTORUN));
    systemValues.standbyTime = static_cast<uint16_t>(num(STANDBY_TIME));
    systemValues.wakeupEnable = num(STANDBY_WAKEUP_TIME_ENABLE_ID);
    fillComPortRecord(comPortRecords[0], COM1_BAUDRATE);
    fillComPortRecord(comPortRecords[1], COM2_BAUDRATE);
    fillComPortRecord(comPortRecords[2], COM3_BAUDRATE);
    // The PC port names are taken from the slots as they stand, not parsed as numbers.
    pcPortNames[0] = SystemParameters[ZV_COM1_RELATION_PC_PORT].value();
    pcPortNames[1] = SystemParameters[ZV_COM2_RELATION_PC_PORT].value();
    pcPortNames[2] = SystemParameters[ZV_COM3_RELATION_PC_PORT].value();
}

QByteArray stripLineEnd(QByteArray line) {
    // Removes any run of trailing CR or LF, so lines ending in "\r\n" parse the same as lines
    // ending in "\n".
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}
} // namespace

QByteArray ParameterSlot::bytes() const {
    // The text runs up to the first zero byte, or the full field width when there is none.
    return QByteArray(text, qstrnlen(text, sizeof text));
}

void ParameterSlot::set(const QByteArray &value) {
    copyText(text, sizeof text, value);
}

// Skips leading whitespace (space and tab through CR) and takes one optional sign, then digits
// until the first non-digit; "  -42x" gives -42 and empty text gives 0. The result wraps modulo
// 2^32, so "4294967297" gives 1.
int32_t atoiText(const QByteArray &text) {
    qsizetype i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > INT64_C(1) << 40) break; // far beyond any 32-bit setting; keep the arithmetic defined
    }
    if (negative) value = -value;
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

QString parameterFilePath() {
    // A panel type of "12" gives "./systemInf//system12.ini".
    return QStringLiteral("./") + QStringLiteral("systemInf//") + QStringLiteral("system") + panelTypeNumber +
           QStringLiteral(".ini");
}

bool readSystemIni() {
    QFile file(QStringLiteral("./") + QStringLiteral("/system.ini"));
    if (!file.open(QIODevice::ReadOnly)) {
        notify::warning(kAppCaption, QStringLiteral("Cannot read system.ini"));
        return false;
    }
    // The file's whole content, untrimmed, becomes panelTypeNumber.
    panelTypeNumber = QString::fromUtf8(file.readAll());
    return true;
}

bool saveSystemIni() {
    QFile file(QStringLiteral("./system.ini"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        notify::warning(kAppCaption, QStringLiteral("Cannot save system.ini"));
        return false;
    }
    const QByteArray bytes = panelTypeNumber.toUtf8();
    // A failure to open, write fully, flush or close is reported with a warning and false.
    const bool ok = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    if (!ok || file.error() != QFileDevice::NoError) {
        notify::warning(kAppCaption, QStringLiteral("Cannot save system.ini"));
        return false;
    }
    return true;
}

bool readSystemParameter() {
    QFile file(parameterFilePath());
    if (!file.open(QIODevice::ReadOnly)) {
        notify::warning(kAppCaption, QStringLiteral("Cannot read system.ini"));
        return false;
    }
    const QByteArray content = file.readAll();
    qsizetype pos = 0;
    // Leading whitespace of the file is skipped, so blank lines before the header are not taken as
    // the header.
    while (pos < content.size() && QChar::isSpace(static_cast<uchar>(content[pos])))
        ++pos;
    // Returns false only past the end. A last line without a line feed runs to the end of the
    // content.
    auto nextLine = [&](QByteArray &line) {
        if (pos >= content.size()) return false;
        qsizetype end = content.indexOf('\n', pos);
        if (end < 0) end = content.size();
        line = stripLineEnd(content.mid(pos, end - pos));
        pos = end + 1;
        return true;
    };

    QByteArray line;
    nextLine(line); // the header line; its text is not examined
    for (int i = 0; i < kParameterCount; ++i) {
        if (!nextLine(line)) break;
        // An empty line still uses up slot index i, so the following line goes to slot i + 1.
        // Missing lines leave the remaining slots unchanged, and lines past the last slot are
        // ignored.
        if (line.isEmpty()) continue;
        const qsizetype eq = line.indexOf('=');
        if (eq < 0) continue; // no value to take: the slot keeps what it had
        const qsizetype next = line.indexOf('=', eq + 1);
        // The value runs from the first '=' to the second one, or to the end: "SOUND=1=x" stores
        // "1". set cuts it to the slot width.
        SystemParameters[i].set(line.mid(eq + 1, next < 0 ? -1 : next - eq - 1));
    }
    // Values are derived even when the file held fewer lines than there are slots.
    deriveValues();
    return true;
}

namespace {
// Counts save attempts, failed ones included, because the increment comes before the file is
// opened.
uint32_t parameterSaves = 0;
} // namespace

uint32_t systemParameterSaves() {
    return parameterSaves;
}

bool saveSystemParameter() {
    ++parameterSaves;
    QFile file(parameterFilePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        notify::warning(kAppCaption, QStringLiteral("Cannot save system parameter"));
        return false;
    }
    // Writes a header line and CRLF line ends. readSystemParameter ignores the header text and
    // strips the CR, so the output reads back slot for slot.
    QByteArray out = "[di200]\r\n";
    for (int i = 0; i < kParameterCount; ++i)
        out += QByteArray(kParameterKeys[i]) + '=' + SystemParameters[i].bytes() + "\r\n";
    const bool ok = file.write(out) == out.size() && file.flush();
    file.close();
    if (!ok || file.error() != QFileDevice::NoError) {
        // A half-written parameter file must not be read back as if it were the settings.
        notify::warning(kAppCaption, QStringLiteral("Cannot save system parameter"));
        return false;
    }
    // Reading back refreshes the slots and derived values from what the file now holds; its result
    // becomes the result of the save.
    return readSystemParameter();
}

void readOffsetFile() {
    QFile file(QStringLiteral("./") + QStringLiteral("/offset"));
    // A missing offset file only produces a warning; the caller gets nothing back.
    if (!file.open(QIODevice::ReadOnly)) {
        notify::warning(kAppCaption, QStringLiteral("Cannot read offset"));
        return;
    }
    // Nothing uses the contrast offset; the file is only checked to be readable.
}

// Empties every slot and resets the derived values, COM records, PC port names and comment store.
// The station-flat byte in the FaStations segment is not touched.
void resetSystemParameters() {
    for (auto &slot : SystemParameters)
        slot = ParameterSlot{};
    systemValues = DerivedParameters{};
    comPortRecords = {};
    pcPortNames = {};
    commentStore.reset();
}
