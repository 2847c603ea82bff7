/*
 * Builds the clock synchronisation step lists for each PLC family, runs them through the device
 * service, and drives the two pages that start them. The date and time entry edits six field
 * buttons through the number keypad, checks each entry and, on Save, sends the composed text out
 * through timeSetSignal. Its Com buttons switch to the synchronisation page and hand it the port
 * through signals that are connected for a single emit. On the synchronisation page, the station
 * number is edited per port, and the two direction buttons build steps from the current project's
 * type and settings for that port. receiveComInf must come first, because synchronise and station
 * edits do nothing until a port 1 to 3 is set. Back stores the last edited station and saves the
 * system parameters.
 */
#include "sysmenu/timepages.h"

#include "core/devicetypes.h"
#include "core/memoryimages.h"
#include "core/params.h"
#include "core/plcaccess.h"
#include "core/projectinfo.h"
#include "core/screengeometry.h"
#include "screen/hmi_messagebox.h"
#include "sysmenu/commpages.h"
#include "sysmenu/menulinks.h"
#include "sysmenu/numkeyboard.h"
#include "sysmenu/switchbutton.h"

#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QThread>
#include <cstring>

namespace {
// Positions in the system stack that these pages switch to: the System page, the date and time
// entry and the synchronisation page.
constexpr int kSystemPageIndex = 1;
constexpr int kDateTimePageIndex = 11;
constexpr int kSyncPageIndex = 12;
// Flags put into the device tag of bit, block and word requests, as given.
constexpr uint16_t kBitFlags = 0x453C;
constexpr uint16_t kBlockFlags = 0x5C20;
constexpr uint16_t kWordFlags = 0x5820;
// Writer name passed with every bit and word write made here.
const char kWriter[] = "Menu-SynTime";

// Pads a one-character field to two, so "7" becomes "07". Empty or longer text comes back
// unchanged.
QString twoDigits(const QString &text) {
    return text.size() == 1 ? QStringLiteral("0") + text : text;
}

// Word texts of a block: four characters per word.
QByteArray hexWord(int value) {
    // Upper-case hex padded to four characters. For example, 2024 gives "7E8" and then "07E8". A
    // value needing more than four hex digits is not cut, because rightJustified does not truncate
    // by default.
    return QByteArray::number(value, 16).toUpper().rightJustified(4, '0');
}
QByteArray bcdWord(int value) {
    // Decimal digits padded to four, so the word reads as BCD. For example, yy 24 and month 5 give
    // 2405 and then "2405".
    return QByteArray::number(value).rightJustified(4, '0');
}
QByteArray field(int value) {
    // Two decimal digits, so that two fields make one four-character word. For example, 7 gives
    // "07".
    return QByteArray::number(value).rightJustified(2, '0');
}

ClockSyncStep bit(const char *device, int32_t address, int value, int32_t offset) {
    // These helpers fill ClockSyncStep in member order: kind, device, address, value, words,
    // offset.
    return {ClockSyncStep::Bit, device, address, value, {}, offset};
}
ClockSyncStep word(const char *device, int32_t address, int value, int32_t offset) {
    return {ClockSyncStep::Word, device, address, value, {}, offset};
}
ClockSyncStep block(const char *device, int32_t address, const QByteArray &words, int32_t offset) {
    // The value of a block is its word count. For example, 28 characters give 7 words.
    return {ClockSyncStep::Block, device, address, int32_t(words.size() / 4), words, offset};
}
ClockSyncStep pause(int ms) {
    return {ClockSyncStep::Pause, {}, 0, ms, {}, 0};
}
ClockSyncStep read(const char *device, int32_t address, int count, int32_t offset) {
    return {ClockSyncStep::Read, device, address, count, {}, offset};
}

bool omronModel(const QByteArray &model) {
    return model.startsWith("CPM2") || model == "CQM1H";
}
bool smallPanasonicModel(const QByteArray &model) {
    return model == "FP0" || model == "FP-e";
}

// The bytes a step's device takes in the image.
std::size_t stepBytes(const ClockSyncStep &step) {
    switch (step.kind) {
    case ClockSyncStep::Bit:
        return 4; // the request bits' flags ask for a double word
    case ClockSyncStep::Word:
        return 2;
    case ClockSyncStep::Block:
    case ClockSyncStep::Read:
        return 2 * std::size_t(step.value);
    case ClockSyncStep::Pause:
        return 0;
    }
    return 0;
}

WriteRequest request(const ClockSyncStep &step, uint8_t connection, uint8_t station, uint8_t kind,
                     uint16_t flags, uint8_t mode) {
    // The request starts zeroed, so a device name shorter than four bytes, such as "M", leaves the
    // rest of the name zero. At most four bytes are copied, and no terminator is added.
    WriteRequest r{};
    r.writeMode = mode;
    r.tag.connection = connection;
    std::memcpy(r.tag.name, step.device.constData(), std::min<qsizetype>(step.device.size(), 4));
    r.tag.address = step.address;
    r.tag.station = station;
    r.tag.kind = kind;
    r.tag.offset = step.offset;
    r.tag.flags = flags;
    return r;
}

// The PLC model: the settings text up to its first separator.
QByteArray modelText(const char *settings) {
    QByteArray text(settings, qstrnlen(settings, 32));
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == ',' || text[i] == ';' || text[i] == ' ') return text.left(i);
    return text;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Clock synchronisation steps

namespace clocksync {

std::function<QDateTime()> &clock() {
    // A function-local static returned by reference, so assigning to it changes what synchronise
    // reads from then on.
    static std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    return now;
}

std::function<void(int)> &sleep() {
    static std::function<void(int)> pauseFor = [](int ms) { QThread::msleep(ulong(ms)); };
    return pauseFor;
}

// Exact match on six names, or any name beginning "FaconF". synchronise returns before building
// steps for any other type.
bool supportedType(const QByteArray &plcType) {
    static const char *const kTypes[] = {"MelFX", "MelQ", "MelQnA", "MelA", "OmHost", "PanaFP"};
    for (const char *type : kTypes)
        if (plcType == type) return true;
    return plcType.startsWith("FaconF");
}

// MelFX never uses a station and FaconF always does. The Mitsubishi Q, QnA and A types never do.
// Any other type does only with an Omron model, so PanaFP with FP0 gets station 0.
bool usesStation(const QByteArray &plcType, const QByteArray &model) {
    if (plcType == "MelFX") return false;
    return plcType.startsWith("FaconF") ||
           (plcType != "MelQnA" && plcType != "MelQ" && plcType != "MelA" && omronModel(model));
}

QList<ClockSyncStep> writeSteps(const QByteArray &plcType, const QByteArray &model, const QDateTime &now) {
    const QDate date = now.date();
    const QTime time = now.time();
    const int year = date.year();
    // No word format below carries a two-digit year of 100 or more.
    if (year >= 2100 || year < 1900) return {};
    // 2024 gives 24 and 1999 gives 99. The check above keeps yy between 0 and 99.
    const int yy = year >= 2000 ? year - 2000 : year - 1900;
    // dayOfWeek runs from Monday 1 to Sunday 7, so Monday stays 1 and Saturday stays 6.
    const int weekday = date.dayOfWeek() % 7; // Sunday 0
    const int sec = time.second(), min = time.minute(), hour = time.hour();
    const int day = date.day(), month = date.month();

    // The request bit is raised before the block and dropped after it. For 2024-05-07 13:45:30, a
    // Tuesday, the words are "001E" "002D" "000D" "0007" "0005" "07E8" "0002", carrying the full
    // year.
    if (plcType == "MelFX")
        return {bit("M", 8015, 1, 1136),
                block("D", 8013,
                      hexWord(sec) + hexWord(min) + hexWord(hour) + hexWord(day) + hexWord(month) +
                          hexWord(year) + hexWord(weekday),
                      17850),
                bit("M", 8015, 0, 1136)};
    // Same layout as MelFX but with the two-digit year, so 2024 gives "0018".
    if (plcType.startsWith("FaconF"))
        return {bit("M", 1952, 1, 316),
                block("R", 4128,
                      hexWord(sec) + hexWord(min) + hexWord(hour) + hexWord(day) + hexWord(month) +
                          hexWord(yy) + hexWord(weekday),
                      16790),
                bit("M", 1952, 0, 316)};
    // Three words, each holding two decimal pairs. For 2024-05-07 13:45:30 they are "2405", "0713"
    // and "4530".
    const QByteArray qWords =
        bcdWord(yy * 100 + month) + bcdWord(day * 100 + hour) + bcdWord(min * 100 + sec);
    if (plcType == "MelQnA")
        return {block("SD", 210, qWords + bcdWord(weekday), 113636), bit("SM", 210, 1, 35142), pause(200),
                bit("SM", 210, 0, 35142)};
    if (plcType == "MelQ")
        return {block("SD", 210, qWords + bcdWord(weekday + 100 * (yy / 100)), 113636),
                bit("SM", 210, 1, 35142), pause(200), bit("SM", 210, 0, 35142)};
    if (plcType == "MelA")
        return {block("D", 9025, qWords + bcdWord(weekday), 23343), bit("M", 9025, 1, 2160), pause(200),
                bit("M", 9025, 0, 2160)};
    if (omronModel(model))
        return {word("AR", 21, 0x4000, 86382), pause(70),
                block("AR", 18,
                      field(min) + field(sec) + field(day) + field(hour) + field(yy) + field(month) + "64" +
                          field(weekday),
                      86376),
                pause(70), word("AR", 21, weekday | 0x8000, 86382)};
    if (plcType == "PanaFP") {
        // Same pairs as the Omron block, but the weekday is a word of its own. For the example
        // above this gives "4530" "0713" "2405" "0002". There are no request bits, and FP0 and
        // FP-e use DT9054 while other models use DT90054.
        const QByteArray words =
            field(min) + field(sec) + field(day) + field(hour) + field(yy) + field(month) + bcdWord(weekday);
        return {smallPanasonicModel(model) ? block("DT", 9054, words, 20716)
                                           : block("DT", 90054, words, 182716)};
    }
    // For example, OmHost with a non-Omron model gets no steps. run then sends nothing and returns
    // true.
    return {};
}

QList<ClockSyncStep> readSteps(const QByteArray &plcType, const QByteArray &model) {
    // FX and FaconF read seven words. The others read four, and the Q, QnA and A types frame their
    // read with a request bit raised and dropped.
    if (plcType == "MelFX") return {read("D", 8013, 7, 17850)};
    if (plcType.startsWith("FaconF")) return {read("R", 4128, 7, 16790)};
    if (plcType == "MelQnA" || plcType == "MelQ")
        return {bit("SM", 213, 1, 35142), read("SD", 210, 4, 113636), bit("SM", 213, 0, 35142)};
    if (plcType == "MelA")
        return {bit("M", 9028, 1, 2160), read("D", 9025, 4, 23343), bit("M", 9028, 0, 2160)};
    if (omronModel(model)) return {read("AR", 18, 4, 86376)};
    if (plcType == "PanaFP")
        return {smallPanasonicModel(model) ? read("DT", 9054, 4, 20716) : read("DT", 90054, 4, 182716)};
    return {};
}

bool run(const QList<ClockSyncStep> &steps, uint8_t connection, uint8_t station) {
    // A sequence is sent whole or not at all: a request bit without its clock words would make
    // the PLC take whatever its clock registers hold.
    const ImageView image = images::view(connection);
    // With no image, every step except a pause fails this check. An empty list, or one made only
    // of pauses, passes and returns true.
    for (const ClockSyncStep &step : steps)
        if (step.kind != ClockSyncStep::Pause &&
            (!image.data || !images::locate(image, connection, station, step.offset, stepBytes(step))))
            return false;
    for (const ClockSyncStep &step : steps) {
        switch (step.kind) {
        case ClockSyncStep::Bit: {
            WriteRequest r = request(step, connection, station, kKindBit, kBitFlags, 1);
            // Bit and word writes use mode 1 and block writes use mode 3.
            plcAccess.writeDeviceRecord(r, step.value, {}, QLatin1String(kWriter));
            break;
        }
        case ClockSyncStep::Word: {
            WriteRequest r = request(step, connection, station, kKindWord, kWordFlags, 1);
            plcAccess.writeDeviceRecord(r, step.value, {}, QLatin1String(kWriter));
            break;
        }
        case ClockSyncStep::Block: {
            WriteRequest r = request(step, connection, station, kKindWord, kBlockFlags, 3);
            // The length passed is two bytes per word. For example, 7 words, which are 28
            // characters, pass 14.
            plcAccess.writeBlockRecord(r, step.words, uint16_t(2 * step.value));
            break;
        }
        case ClockSyncStep::Pause:
            // Goes through sleep(), so the caller is held for step.value ms unless the function
            // has been replaced.
            sleep()(step.value);
            break;
        case ClockSyncStep::Read:
            // The words are taken from the image and not kept: the panel has no clock to set.
            for (int i = 0; i < step.value; ++i) {
                DeviceTag tag{};
                tag.connection = connection;
                tag.station = station;
                tag.kind = kKindWord;
                tag.address = step.address + i;
                tag.offset = step.offset + 2 * i;
                tag.flags = kWordFlags;
                plcAccess.readDevice(tag);
            }
            break;
        }
    }
    return true;
}

} // namespace clocksync

// ---------------------------------------------------------------------------------------------
// Date and time entry

SystemTimeSetup::SystemTimeSetup(QWidget *parent) : SetupPage(parent) {
    m_title = pageLabel(this, QRect(30, 0, 260, 60), Qt::cyan);
    addPicture("datesetup", QRect(70, 120, 620, 100))->setAlignment(Qt::AlignVCenter);
    addPicture("timesetup", QRect(70, 240, 620, 100))->setAlignment(Qt::AlignVCenter);
    m_syncLabel = pageLabel(this, QRect(70, 380, 200, 60), Qt::white);
    const QRect fields[] = {{260, 140, 120, 60}, {430, 140, 75, 60}, {555, 140, 75, 60},
                            {300, 260, 75, 60},  {430, 260, 75, 60}, {555, 260, 75, 60}};
    // The ids Year to Second are 0 to 5, so they index the field rectangles directly.
    for (int id = Year; id <= Second; ++id)
        m_buttons[std::size_t(id)] = fieldButton(this, fields[id]);
    // The three Com buttons sit at x 260, 400 and 540.
    for (int i = 0; i < 3; ++i)
        m_buttons[std::size_t(Com1 + i)] =
            pictureButton(this, {260 + 140 * i, 380, 120, 60}, kComReleased[i], kComPressed[i]);
    m_buttons[Save] = pictureButton(this, {650, 0, 60, 60}, "save_off", "save_on");
    m_buttons[Back] = pictureButton(this, {740, 0, 60, 60}, "back_off", "back_on");
    m_group = groupButtons(this, m_buttons);
    connectGroup();
    switchTextShow();
    setFixedSize(menuScreenSize());
}

QPushButton *SystemTimeSetup::button(int id) const {
    return buttonAt(m_buttons, id);
}

QString SystemTimeSetup::fieldText(int field) const {
    // Returns empty text for any id outside the six fields, such as Com1.
    return field >= Year && field <= Second ? m_buttons[std::size_t(field)]->text() : QString();
}

void SystemTimeSetup::connectGroup() {
    // The stored connection makes group clicks connect only once. systemSetupShow drops it while
    // the keypad is open and setTextStr restores it, so the page's own buttons are ignored during
    // entry.
    if (!m_groupLink)
        m_groupLink = connect(m_group, &QButtonGroup::idClicked, this, &SystemTimeSetup::systemSetupShow);
}

void SystemTimeSetup::switchTextShow() {
    // The font is set only on the first call. Later calls only redo the texts.
    if (!m_fontGiven) {
        m_fontGiven = true;
        setFont(QApplication::font());
    }
    m_title->setText(tr("Date & Time"));
    m_syncLabel->setText(tr("Clock Sync."));
}

void SystemTimeSetup::showNotice(const QString &text) {
    HMI_MessageBox *box = globalMessageBox;
    // Without a global message box, a rejected entry is dropped silently.
    if (!box) return;
    box->setText(text, true);
    box->setButtonSize(uint16_t(sx * 60), uint16_t(sy * 20));
    box->show();
}

void SystemTimeSetup::setTextStr(QString Str) {
    // Text of five or more characters is taken as a whole date and time. Runs of '/', ' ' or ':'
    // split "2024/05/07  13:45:30" into six pieces for Year to Second, with no range check. A
    // four-digit keypad year such as "2024" is shorter than five, so it takes the field path.
    if (Str.size() >= 5) {
        // The whole date and time from the System page.
        static const QRegularExpression separators(QStringLiteral("[/ :]+"));
        const QStringList pieces = Str.split(separators, Qt::SkipEmptyParts);
        for (int i = 0; i < 6 && i < pieces.size(); ++i)
            m_buttons[std::size_t(i)]->setText(pieces[i]);
        return;
    }
    if (!Str.isEmpty()) {
        const int value = Str.toInt();
        QString accepted;
        // A year is kept exactly as typed, while months and days are padded. Hour, Minute and
        // Second get no check here and are only padded, so "5" becomes "05". An entry out of range
        // shows a notice and leaves its field unchanged.
        switch (m_selected) {
        case Year:
            if (value >= 1980 && value <= 2037)
                accepted = Str;
            else
                showNotice(tr("Please input numbers from 1980 to 2037"));
            break;
        case Month:
            if (value >= 1 && value <= 12)
                accepted = twoDigits(Str);
            else
                showNotice(tr("Please input numbers from 1 to 12"));
            break;
        case Day:
            if (value >= 1 && value <= 31)
                accepted = twoDigits(Str);
            else
                showNotice(tr("Input numbers from 1 to 31"));
            break;
        default:
            accepted = twoDigits(Str);
            break;
        }
        if (!accepted.isEmpty()) m_buttons[std::size_t(m_selected)]->setText(accepted);
    }
    // Reached only for keypad entries, including an empty one. Whole-date text returns above and
    // leaves the keypad and the group link alone.
    closeKeypad(this, &SystemTimeSetup::setTextStr);
    connectGroup();
}

void SystemTimeSetup::systemSetupShow(int id) {
    if (!acceptTouch()) return;
    if (id >= Year && id <= Second) {
        NumKeyBoard *keyboard = numKeyBoardWindow();
        if (!keyboard) return;
        // The keypad maximum for each field, indexed by field id.
        static constexpr int kMaximum[] = {2037, 12, 31, 23, 59, 59};
        m_selected = id;
        openKeypad(keyboard, this, &SystemTimeSetup::setTextStr, kMaximum[id]);
        // Group clicks stay cut off until setTextStr closes the keypad.
        disconnect(m_groupLink);
        m_groupLink = {};
        return;
    }
    switch (id) {
    case Com1:
    case Com2:
    case Com3: {
        // The page switch happens before the cast, so it stands even when no SynTimeSetup is
        // found.
        showStackIndex(kSyncPageIndex);
        auto *sync = qobject_cast<SynTimeSetup *>(systemStackPage(kSyncPageIndex));
        if (!sync) return;
        // Each signal is connected for one emit only, so it reaches this sync page just once.
        // setflag(0) makes the page show both direction buttons. id - 5 maps Com1 to Com3, which
        // are ids 6 to 8, to ports 1 to 3.
        auto flagLink = connect(this, &SystemTimeSetup::setflag, sync, &SynTimeSetup::setBackflag);
        emit setflag(0);
        disconnect(flagLink);
        auto portLink =
            connect(this, &SystemTimeSetup::pressComInterface, sync, &SynTimeSetup::receiveComInf);
        emit pressComInterface(id - 5);
        disconnect(portLink);
        return;
    }
    case Save:
        // Composes "yyyy/MM/dd  HH:mm:ss" with two blanks, the same shape as kPageClockFormat.
        // Fields are sent as they stand, so a year set through the whole-date path reaches here
        // unchecked.
        emit timeSetSignal(fieldText(Year) + QLatin1Char('/') + fieldText(Month) + QLatin1Char('/') +
                           fieldText(Day) + QStringLiteral("  ") + fieldText(Hour) + QLatin1Char(':') +
                           fieldText(Minute) + QLatin1Char(':') + fieldText(Second));
        return;
    default:
        // Back, and any id not handled above, returns to the System page.
        showStackIndex(kSystemPageIndex);
        return;
    }
}

// ---------------------------------------------------------------------------------------------
// Clock synchronisation page

SynTimeSetup::SynTimeSetup(QWidget *parent) : SetupPage(parent) {
    // The station text for each port is copied once at construction. Edits change only this copy
    // until Back stores the port edited last.
    m_stations = {SystemParameters[STATION_NUMBER1].value(), SystemParameters[STATION_NUMBER2].value(),
                  SystemParameters[STATION_NUMBER3].value()};
    m_title = pageLabel(this, QRect(30, 0, 260, 60), Qt::cyan);
    m_picture = pageLabel(this, QRect(50, 140, 220, 60), Qt::white);
    m_stationLabel = pageLabel(this, QRect(50, 240, 220, 60), Qt::white);
    m_sourceLabel = pageLabel(this, QRect(50, 340, 220, 60), Qt::white);
    m_buttons[Station] = fieldButton(this, {270, 240, 180, 60});
    // Shows "0" until receiveComInf picks a port.
    m_buttons[Station]->setText(QStringLiteral("0"));
    m_buttons[HmiToPlc] = pictureButton(this, {270, 340, 180, 80}, "hmi_plc_off", "hmi_plc_on");
    m_buttons[PlcToHmi] = pictureButton(this, {540, 340, 180, 80}, "plc_hmi_off", "plc_hmi_on");
    m_buttons[Back] = pictureButton(this, {740, 0, 60, 60}, "back_off", "back_on");
    m_group = groupButtons(this, m_buttons);
    connectGroup();
    switchTextShow();
    setFixedSize(menuScreenSize());
}

QPushButton *SynTimeSetup::button(int id) const {
    return buttonAt(m_buttons, id);
}

QString SynTimeSetup::stationText(int port) const {
    // Returns empty text for any port outside 1 to 3.
    return port >= 1 && port <= 3 ? m_stations[std::size_t(port - 1)] : QString();
}

void SynTimeSetup::connectGroup() {
    if (!m_groupLink)
        m_groupLink = connect(m_group, &QButtonGroup::idClicked, this, &SynTimeSetup::buttonOption);
}

void SynTimeSetup::switchTextShow() {
    if (!m_fontGiven) {
        m_fontGiven = true;
        setFont(QApplication::font());
    }
    m_title->setText(tr("Clock Sync."));
    m_stationLabel->setText(tr("Station NO"));
    m_sourceLabel->setText(tr("Source"));
}

void SynTimeSetup::receiveComInf(int com) {
    // The port is stored even when out of range. synchronise and setTextStr then do nothing.
    m_port = com;
    if (com < 1 || com > 3) return;
    m_portPicture = iconPath(kComLabels[com - 1]);
    m_picture->setPixmap(QPixmap(m_portPicture));
    m_buttons[Station]->setText(m_stations[std::size_t(com - 1)]);
}

void SynTimeSetup::setBackflag(int flag) {
    m_backFlag = flag;
    // Only flag 0 changes what is shown. Other values are just stored.
    if (flag == 0) {
        m_buttons[HmiToPlc]->show();
        m_buttons[PlcToHmi]->show();
    }
}

void SynTimeSetup::setTextStr(QString Str) {
    // Empty text, or no port chosen yet, stores nothing, but the keypad is still closed and the
    // group reconnected.
    if (!Str.isEmpty() && m_port >= 1 && m_port <= 3) {
        m_buttons[Station]->setText(Str);
        m_stations[std::size_t(m_port - 1)] = Str;
        m_lastEdited = uint8_t(m_port);
    }
    closeKeypad(this, &SynTimeSetup::setTextStr);
    connectGroup();
}

void SynTimeSetup::synchronise(bool write) {
    if (m_port < 1 || m_port > 3) return;
    const ProjectInfo info = currentProjectInfo();
    const char *types[] = {info.com1PlcType, info.com2PlcType, info.com3PlcType};
    const char *settings[] = {info.com1Settings, info.com2Settings, info.com3Settings};
    // The type name is cut at 32 bytes or at its first zero byte.
    const QByteArray type(types[m_port - 1], qstrnlen(types[m_port - 1], 32));
    if (!clocksync::supportedType(type)) return;
    const QByteArray model = modelText(settings[m_port - 1]);
    const uint8_t connection = m_port == 1 ? ConnCom1 : m_port == 2 ? ConnCom2 : ConnCom3;
    // Station text that does not parse gives 0. Values above 255 keep only their low byte, so
    // "300" gives 44.
    const uint8_t station = clocksync::usesStation(type, model)
                                ? uint8_t(m_stations[std::size_t(m_port - 1)].toUInt() & 0xFF)
                                : 0;
    const QList<ClockSyncStep> steps =
        write ? clocksync::writeSteps(type, model, clocksync::clock()()) : clocksync::readSteps(type, model);
    clocksync::run(steps, connection, station);
}

void SynTimeSetup::buttonOption(int id) {
    if (!acceptTouch()) return;
    switch (id) {
    case Station: {
        NumKeyBoard *keyboard = numKeyBoardWindow();
        if (!keyboard) return;
        // The station keypad is opened with a maximum of 128.
        openKeypad(keyboard, this, &SynTimeSetup::setTextStr, 128);
        disconnect(m_groupLink);
        m_groupLink = {};
        return;
    }
    case HmiToPlc:
    case PlcToHmi:
        synchronise(id == HmiToPlc);
        // The page returns to the System page whatever run returned.
        showStackIndex(kSystemPageIndex);
        return;
    case Back: {
        showStackIndex(kDateTimePageIndex);
        static constexpr ParamKey kStationKeys[] = {STATION_NUMBER1, STATION_NUMBER2, STATION_NUMBER3};
        // Only the port edited last is written to its parameter. Parameters are saved on every
        // Back, even when nothing was edited.
        if (m_lastEdited >= 1 && m_lastEdited <= 3)
            SystemParameters[std::size_t(kStationKeys[m_lastEdited - 1])].set(m_stations[m_lastEdited - 1]);
        m_lastEdited = 0;
        saveSystemParameter();
        return;
    }
    default:
        return;
    }
}
