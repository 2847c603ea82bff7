// Binding the project's PLC channels to their driver libraries.
#include "core/driverbinding.h"

#include "core/devicetypes.h"
#include "core/globals.h"
#include "core/librarydriver.h"
#include "core/notify.h"
#include "core/params.h"
#include "core/plcaccess.h"
#include "core/segments.h"
#include "platform/serialline.h"
#include "platform/serialmap.h"

#include <cstring>

// Binding sets both flags; the shell reads them afterwards to tell a port that could not be opened
// from a library that could not be loaded.
uint8_t driverPortTestFlag = 0;
uint8_t driverLibrariesLoadedFlag = 0;
QString driverLibraryFolder;

// Every library name that loadLibrary accepts must appear here exactly as spelled, because
// isDriverLibraryName compares case-sensitively.
const QStringList kDriverLibraryNames = {
    QStringLiteral("MelFX"),    QStringLiteral("S7x300"),       QStringLiteral("MelA"),
    QStringLiteral("PanaFP"),   QStringLiteral("DeltaDVP"),     QStringLiteral("OmCJ1"),
    QStringLiteral("MelQnA"),   QStringLiteral("OmHost"),       QStringLiteral("S7x200"),
    QStringLiteral("VigorV"),   QStringLiteral("FaconFB"),      QStringLiteral("MelQ"),
    QStringLiteral("MelQ25H"),  QStringLiteral("ModbusAsciiM"), QStringLiteral("MelQ01"),
    QStringLiteral("FxModule"), QStringLiteral("ModbusRtuM"),   QStringLiteral("ThermoCtl"),
};

namespace {

// Each connection's type text and settings text is a 32-byte field, NUL-padded; the Ethernet setup
// text is read up to 18 bytes.
constexpr std::size_t kTextField = 32;
constexpr std::size_t kEthernetSetupField = 18;

// Where the project information keeps each connection's type text and settings block.
constexpr std::size_t kTypeOffset[kConnectionCount] = {0, 16, 80, 208, 144};
// Each channel's settings field starts 32 bytes after its type field, so a channel takes a 64-byte
// block: COM1 16–79, COM2 80–143, COM3 144–207, Ethernet 208–271, and the Ethernet setup text
// follows at 272.
constexpr std::size_t kSettingsOffset[kConnectionCount] = {0, 48, 112, 240, 176};
constexpr std::size_t kEthernetSetupOffset = 272;

// Copies up to the first NUL, but never more than `size` bytes, so a full field with no terminator
// yields all of its bytes.
QByteArray fieldText(const char *field, std::size_t size) {
    return QByteArray(field, static_cast<qsizetype>(strnlen(field, size)));
}

// Reads the live ProjectInfo segment byte by byte and stops at the first zero; a missing segment
// gives an empty text, which matches neither "NONE" nor "BARCODE".
QByteArray segmentText(std::size_t offset, std::size_t size) {
    const uint8_t *info = segmentData(SegmentId::ProjectInfo);
    QByteArray text;
    if (!info) return text;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(loadField<uint8_t>(info, offset + i));
        if (c == 0) break;
        text.append(c);
    }
    return text;
}

// Zero-pads the whole 32-byte field, so writing "NONE" over "BARCODE" leaves "NONE" and 28 zero
// bytes with no tail of the old text; a text longer than 32 bytes is cut at 32.
void setSegmentType(uint8_t connection, const char *text) {
    uint8_t *info = segmentData(SegmentId::ProjectInfo);
    if (!info) return;
    const std::size_t length = std::strlen(text);
    for (std::size_t i = 0; i < kTextField; ++i)
        storeField<uint8_t>(info, kTypeOffset[connection] + i, i < length ? uint8_t(text[i]) : 0);
}

// Maps COM1 to 0, COM2 to 1 and any other connection to 2 (COM3), giving the index into
// pcPortNames and comPortRecords; only serial connections are passed in.
int channelIndex(uint8_t connection) {
    return connection == ConnCom1 ? 0 : connection == ConnCom2 ? 1 : 2;
}

// Opens the channel's PC port once to see that it can be had, and lets it go again.
bool testOpenPort(uint8_t connection) {
    // Default line settings are used, because only whether the open succeeds matters here.
    platform::SerialLine line;
    platform::LineSettings settings;
    const bool opened =
        line.open(platform::serialDevicePath(pcPortNames[channelIndex(connection)]), settings);
    line.close();
    return opened;
}

// A library name the project gave that no driver answers to is refused, with a word to the user.
std::unique_ptr<LibraryDriver> loadLibrary(const QString &name) {
    // Returns null both for a name outside kDriverLibraryNames and for a library whose
    // LibraryDriver reports not ok; only the first case warns the user.
    if (!isDriverLibraryName(name)) {
        notify::warning(
            QStringLiteral("Warnning"),
            QStringLiteral("The project asks for the PLC driver \"%1\", which this simulator does "
                           "not have; the driver is not loaded.")
                .arg(name));
        return nullptr;
    }
    auto library = std::make_unique<LibraryDriver>(name, driverLibraryFolder);
    if (!library->ok()) return nullptr;
    return library;
}

} // namespace

bool isDriverLibraryName(const QString &name) {
    return kDriverLibraryNames.contains(name, Qt::CaseSensitive);
}

// Worked cases: "MelQ" with settings "MelQ25H" gives "MelQ25H", and with any other settings it
// gives "MelQ"; "OmHost" with "OmCJ1" gives "OmCJ1"; "MODBUS" with "ModbusRtuM" gives
// "ModbusRtuM"; any other type keeps its own text.
QString driverLibraryName(const QByteArray &plcType, const QByteArray &settings) {
    if (plcType == "NONE") return QStringLiteral("NONE");
    QByteArray name = plcType;
    if (plcType == "MelQ") {
        if (settings == "MelQ01" || settings == "MelQ25H") name = settings;
    } else if (plcType == "OmHost") {
        if (settings == "OmCJ1" || settings.startsWith("CP1")) name = settings;
    } else if (plcType == "MODBUS" || plcType == "SIEMENS") {
        name = settings;
    }
    return QString::fromLatin1(name);
}

QStringList driverLibraryNames(const ProjectInfo &info) {
    QStringList names;
    names << driverLibraryName(fieldText(info.com1PlcType, kTextField),
                               fieldText(info.com1Settings, kTextField))
          << driverLibraryName(fieldText(info.com2PlcType, kTextField),
                               fieldText(info.com2Settings, kTextField))
          << driverLibraryName(fieldText(info.com3PlcType, kTextField),
                               fieldText(info.com3Settings, kTextField));
    const QByteArray ethernetType = fieldText(info.ethernetPlcType, kTextField);
    // The Ethernet library name is taken straight from the setup field, not passed through
    // driverLibraryName.
    names << (ethernetType == "NONE"
                  ? QStringLiteral("NONE")
                  : QString::fromLatin1(fieldText(info.ethernetSetup, kEthernetSetupField)));
    return names;
}

QList<QByteArray> driverSettingsTexts(const ProjectInfo &info) {
    return {fieldText(info.com1Settings, kTextField), fieldText(info.com2Settings, kTextField),
            fieldText(info.com3Settings, kTextField), QByteArray()};
}

// The BARCODE rewrite changes the project segment itself, so the loop below and every later reader
// see "NONE" for that channel and bind no library to it.
void PlcAccess::loadDrivers() {
    for (uint8_t connection : {ConnCom1, ConnCom3})
        if (segmentText(kTypeOffset[connection], kTextField) == "BARCODE") setSegmentType(connection, "NONE");

    const QStringList names = driverLibraryNames(currentProjectInfo());
    bool anyPlc = false;
    // Binding order: COM1, COM2, Ethernet, COM3; names come in the order COM1, COM2, COM3, Ethernet.
    for (uint8_t connection : {ConnCom1, ConnCom2, ConnEthernet, ConnCom3}) {
        if (segmentText(kTypeOffset[connection], kTextField) == "NONE") continue;
        anyPlc = true;
        const bool serial = connection != ConnEthernet;
        if (serial) {
            // A port that fails the test stops binding at this channel: channels bound earlier
            // stay bound, later ones are not tried, and driverLibrariesLoadedFlag keeps its
            // previous value.
            if (!testOpenPort(connection)) {
                driverPortTestFlag = 0;
                return;
            }
            driverPortTestFlag = 1;
        }
        // Reorders connections into the names list: COM1→0, COM2→1, COM3 (connection 4)→2,
        // Ethernet→3.
        const QString &name = names[connection == ConnEthernet ? 3
                                    : connection == ConnCom3   ? 2
                                                               : connection - 1];
        std::unique_ptr<LibraryDriver> library = loadLibrary(name);
        // Channels bound before the failure stay in m_drivers and m_libraries; unloadDrivers
        // releases them.
        if (!library) {
            driverLibrariesLoadedFlag = 0;
            return;
        }
        if (serial) {
            const ComPortRecord &record = comPortRecords[channelIndex(connection)];
            // The buffer is one byte longer than the record's select field and zero-filled, so the
            // driver gets a NUL-terminated text even when the field is full.
            char select[sizeof record.select + 1] = {};
            std::memcpy(select, record.select, sizeof record.select);
            library->Initial_Setting(record.baudRate, record.receiveTime, select);
        } else {
            const QByteArray setup = segmentText(kEthernetSetupOffset, kEthernetSetupField);
            // LibraryDriver's text-and-integer Initial_Setting does nothing, so an Ethernet
            // library is bound but never initialised here.
            library->Initial_Setting(setup.constData(), 1);
        }
        // m_drivers is the pointer that calls go through; m_libraries owns the library.
        // unloadDrivers relies on this pairing to clear only the pointers it owns.
        m_drivers[connection] = library.get();
        m_libraries[connection] = std::move(library);
        // Every failure returns before this line, so a completed loop leaves the flag at 1 only
        // when every channel with a PLC was bound.
        driverLibrariesLoadedFlag = 1;
    }
    if (!anyPlc) driverLibrariesLoadedFlag = 1;
}

void PlcAccess::unloadDrivers() {
    // Starts at 1 because the internal connection never gets a library; a driver pointer that
    // points anywhere other than the owned library is left in place.
    for (int connection = 1; connection < kConnectionCount; ++connection) {
        if (!m_libraries[connection]) continue;
        if (m_drivers[connection] == m_libraries[connection].get()) m_drivers[connection] = nullptr;
        m_libraries[connection].reset();
    }
}

void resetDriverBinding() {
    driverPortTestFlag = 0;
    driverLibrariesLoadedFlag = 0;
    driverLibraryFolder.clear();
}
