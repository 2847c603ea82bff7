#pragma once
// The panel's settings: "./system.ini" (the panel type number) and the per-type
// parameter file of 67 KEY=VALUE lines, held in a table of text slots by position.
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

inline constexpr int kParameterCount = 67;
inline constexpr int kParameterSlotSize = 32; // 31 characters and a terminating zero

enum ParamKey : int {
    STATION_ID = 0,
    AUTORUN,
    BRIGHT_LEVEL,
    STANDBY_TIME,
    CONTRAST_LEVEL,
    CONTRAST_OFFSET,
    SOUND,
    LANGUAGE,
    AUTO_COPY,
    MEMORY_LOAD,
    COM1_BAUDRATE,
    COM1_DATA_LENGTH,
    COM1_IF,
    COM1_PARITY,
    COM1_RECEIVE_TIME,
    COM1_RETRY_COUNT,
    COM1_SELECT,
    COM1_STOP_BIT,
    COM2_BAUDRATE,
    COM2_DATA_LENGTH,
    COM2_IF,
    COM2_PARITY,
    COM2_RECEIVE_TIME,
    COM2_RETRY_COUNT,
    COM2_SELECT,
    COM2_STOP_BIT,
    NET_DNS,
    NET_GATE,
    NET_IP_ADDRESS,
    NET_MAC_ADDRESS,
    SCREEN_PASSWORD,
    SCRIPTE,
    STANDBY_WAKEUP_TIME_ENABLE_ID,
    STANDBY_WAKEUP_TIME_A_ON, // A_ON .. H_OFF occupy 33..48
    STATION_FLAT = 49,
    STATION_NUMBER1,
    STATION_NUMBER2,
    ZV_TYPE,
    ZV_RESOLUTION,
    ZV_COM1_RELATION_PC_PORT,
    ZV_COM2_RELATION_PC_PORT,
    VERSION_ID,
    COM3_BAUDRATE,
    COM3_DATA_LENGTH,
    COM3_IF,
    COM3_PARITY,
    COM3_RECEIVE_TIME,
    COM3_RETRY_COUNT,
    COM3_SELECT,
    COM3_STOP_BIT,
    ZV_COM3_RELATION_PC_PORT,
    STATION_NUMBER3
};
static_assert(STATION_NUMBER3 == kParameterCount - 1);

// Key names in file order; position is the slot index.
extern const std::array<const char *, kParameterCount> kParameterKeys;

// One slot: a zero-terminated text of at most 31 bytes.
struct ParameterSlot {
    char text[kParameterSlotSize] = {};
    QByteArray bytes() const;
    QString value() const { return QString::fromUtf8(bytes()); }
    // Longer values are cut (at a character boundary), never overflow the slot.
    void set(const QByteArray &value);
    void set(const QString &value) { set(value.toUtf8()); }
    void set(const char *value) { set(QByteArray(value)); }
};

// The slot table, read and changed by position by the dialogs and the system menu.
extern std::array<ParameterSlot, kParameterCount> SystemParameters;

#pragma pack(push, 1)
// Serial settings of one panel port.
struct ComPortRecord {
    int32_t baudRate;
    char parity[8];
    uint8_t dataLength;
    uint8_t stopBits;
    char select[8];
    char interfaceText[8];
    uint8_t receiveTime; // units of 10 ms
    uint8_t retryCount;
};
#pragma pack(pop)
static_assert(sizeof(ComPortRecord) == 32);

// Values derived from the slots by every read.
struct DerivedParameters {
    uint8_t stationNumber = 0;
    uint16_t autoRunSeconds = 0;
    uint16_t brightLevel = 0;
    uint16_t standbyTime = 0;
    uint16_t contrastLevel = 0;
    // The one touch-sound flag (non-zero: accepted touches and the buzzer bit beep). Every read of
    // the file sets it from SOUND; the System page and buzzer functions change both at once.
    uint16_t touchSound = 0;
    uint16_t memoryLoadMode = 0;
    int32_t wakeupEnable = 0;
    uint8_t seriesCode = 0;
    int languageIndex = 0;
};
extern DerivedParameters systemValues;
extern std::array<ComPortRecord, 3> comPortRecords;

// The parameter file's name for the current panel type number.
QString parameterFilePath();

bool readSystemIni();
bool saveSystemIni();
bool readSystemParameter();
bool saveSystemParameter();
// How many times the parameter file has been written since program start (tests and diagnostics).
uint32_t systemParameterSaves();
void readOffsetFile();

// C atoi as the files were written for: optional blanks and sign, leading digits, 0 without any.
int32_t atoiText(const QByteArray &text);

// Clears the slot table and the derived values, as at program start (tests).
void resetSystemParameters();
