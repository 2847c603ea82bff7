// Writes a small demo project package (".emu0") for the simulator's default panel model
// (ZR-307-CT-00, 800 x 480): eight pages and two pop-up windows made of shapes, lines, texts and
// a clock, with parts a newcomer can drive off-line: buttons that change pages and set, reset
// and hold internal bits, lamps on those bits, a numeric input typed through the number keypad
// and a numeric display of the word it writes, a logging block that samples two internal words
// periodically and a page listing its samples and plotting them on a history trend chart with
// hold, cursor, page and zoom buttons; a background macro counting seconds into an
// internal word with a button macro that resets it; an alarm history group on the two bits with a
// page showing it and buttons for its cursor, check and reset; a page that needs security level 1
// with the password table that gives it ("1111"); comments in two text sets shown by a bit comment,
// a word comment and a moving message on the overview page, with buttons that switch the set;
// a charts page with a bar chart of three words and a trend chart of the seconds counter and the
// setpoint; part pictures of our own in "Parts.zvc" with a bit part that switches pictures, a
// word part showing state pictures of the counted word and a part moving along a line as that word
// counts; an advance alarm group of three bits whose record count page 3 shows; an entry page with
// an ASCII input and display, a combo box and a slider; and the default keypads a project needs.
//
// Usage: demoproject <output.emu0>
#include "support/advancealarmrecords.h"
#include "support/alarmhistoryrecords.h"
#include "support/buttonrecord.h"
#include "support/chartrecords.h"
#include "support/commentrecords.h"
#include "support/inputrecords.h"
#include "support/loggingrecords.h"
#include "support/macrowriter.h"
#include "support/packagewriter.h"
#include "support/partrecords.h"
#include "support/projectwriter.h"
#include "support/screenwriter.h"
#include "support/tarwriter.h"
#include "support/valuerecords.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>

using namespace partrecords;
using screenfile::ScreenFileWriter;

namespace {
constexpr int kWidth = 800;
constexpr int kHeight = 480;

// Where a part record's payload starts: after the frame's marker, type, name and markers.
qsizetype payloadStart(const QByteArray &record) {
    const auto nameLength = qsizetype(uint8_t(record[6]) | uint8_t(record[7]) << 8);
    return 4 + 2 + 2 + nameLength + 4 + 1;
}

// The editor writes a part's place twice: in the words the screen loader places it by, and
// in the position words the device monitor lists it at. The record writers fill only the
// first; these are the pairs (position words, placement words) of the types that differ.
struct PlaceWords {
    uint16_t type;
    qsizetype position;
    qsizetype placement;
};
constexpr PlaceWords kPlaceWords[] = {{19, 968, 960}, {20, 43, 793}, {21, 43, 409},  {22, 43, 765},
                                      {23, 43, 382},  {24, 43, 562}, {25, 43, 726},  {26, 43, 357},
                                      {27, 43, 3926}, {50, 43, 429}, {52, 43, 1396}, {54, 43, 2471},
                                      {55, 8, 0},     {56, 8, 0}};

QByteArray withPositionWords(QByteArray record) {
    const uint16_t type = uint16_t(uint8_t(record[4]) | uint8_t(record[5]) << 8);
    const qsizetype payload = payloadStart(record);
    for (const PlaceWords &words : kPlaceWords)
        if (words.type == type)
            record.replace(payload + words.position, 4, record.mid(payload + words.placement, 4));
    return record;
}

// A device field of a record left without a device (its bytes zero: no name).
QByteArray withoutDevice(QByteArray record, qsizetype offset) {
    record.replace(payloadStart(record) + offset, 21, QByteArray(21, '\0'));
    return record;
}

// A page, window or keypad whose parts carry their position words.
class DemoScreen : public ScreenFileWriter {
public:
    DemoScreen &add(const QByteArray &record) {
        ScreenFileWriter::add(withPositionWords(record));
        return *this;
    }
};

// The largest pixel size up to `pixels` at which the text fits the box with `margin` pixels to
// spare on each side, so no caption is cut on a machine whose fonts run wider.
int fittingPixels(const QString &text, QSize box, int pixels, bool bold, int margin) {
    QFont font;
    font.setBold(bold);
    for (; pixels > 8; --pixels) {
        font.setPixelSize(pixels);
        const QFontMetrics metrics(font);
        if (metrics.horizontalAdvance(text) <= box.width() - 2 * margin && metrics.height() <= box.height())
            break;
    }
    return pixels;
}

// A static text, at the given size or as much smaller as its box needs.
QByteArray caption(QRect r, const QString &text, int pixels = 18, uint32_t ink = colour(0, 0, 0)) {
    return textRecord(r, text, fittingPixels(text, r.size(), pixels, false, 2), ink);
}

// The frame every page shares: a title bar with the page's name and a clock, a footer line.
DemoScreen pageFrame(const QString &title, uint32_t band) {
    DemoScreen page;
    page.size(kWidth, kHeight).colour(236, 240, 244);
    page.add(closedShape(10, QRect(0, 0, kWidth, 56), band));
    page.add(caption(QRect(16, 8, 530, 40), title, 26, colour(255, 255, 255)));
    page.add(clockRecord(QRect(560, 12, 224, 32), "yyyy-MM-dd hh:mm:ss"));
    page.add(lineShape(QPoint(16, 440), QPoint(784, 440), colour(120, 130, 140), 2));
    return page;
}

// The internal devices the live parts share: bits set, reset and held by buttons and shown by
// lamps, and the word the numeric input writes and the numeric display shows.
const devrec::Tag kRunBit = partdev::hm(10);
const devrec::Tag kJogBit = partdev::hm(11);
const devrec::Tag kSetpoint = partdev::hd(100);
constexpr int kPageCount = 5;
// Page 5 opens only for a user logged in at this level, with this password.
constexpr uint8_t kGuardedPage = 5;
constexpr uint8_t kGuardedLevel = 1;
const QByteArray kLevelOnePassword = "1111";
// The charts page, reached from the logging page.
constexpr uint16_t kChartsPage = 7;
// The word the background macro counts up once a second.
const devrec::Tag kSeconds = partdev::hd(200);
constexpr int kCountMacro = 1;
constexpr int kResetMacro = 2;
constexpr uint16_t kAlarmPage = 6;
// The advance alarm group's record count.
const devrec::Tag kAlarmRecords = partdev::hd(300);
// Page 8, reached from the alarm page: the text the ASCII input and display share (eight
// characters in HD330..HD333), the word the combo box chooses and the word the slider sets.
constexpr uint16_t kEntryPage = 8;
const devrec::Tag kName = partdev::hd(330);
const devrec::Tag kSpeed = partdev::hd(310);
const devrec::Tag kLevel = partdev::hd(320);

QByteArray png(const QImage &image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QColor qcolour(uint32_t c) {
    return QColor(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF));
}

// A raised key or button face with its caption, darker when pressed.
QByteArray facePicture(QSize size, const QString &caption, uint32_t face, bool pressed, int pixelSize = 16) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor base = qcolour(face);
    painter.setBrush(pressed ? base.darker(140) : base);
    painter.setPen(QPen(base.darker(180), 2));
    painter.drawRoundedRect(QRectF(1, 1, size.width() - 2, size.height() - 2), 6, 6);
    QFont font;
    font.setBold(true);
    font.setPixelSize(fittingPixels(caption, size, pixelSize, true, 6));
    painter.setFont(font);
    painter.setPen(pressed ? Qt::white : QColor(20, 20, 20));
    painter.drawText(image.rect(), Qt::AlignCenter, caption);
    painter.end();
    return png(image);
}

// A lamp: a lit or dark disc.
QByteArray lampPicture(QSize size, bool on) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(on ? QColor(60, 220, 60) : QColor(70, 80, 70));
    painter.setPen(QPen(QColor(40, 40, 40), 2));
    painter.drawEllipse(QRectF(2, 2, size.width() - 4, size.height() - 4));
    painter.end();
    return png(image);
}

// A white field with a grey frame, behind a numeric input or display.
QByteArray fieldPicture(QSize size, QColor fill) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(fill);
    QPainter painter(&image);
    painter.setPen(QPen(QColor(90, 90, 90), 2));
    painter.drawRect(QRect(QPoint(1, 1), size - QSize(2, 2)));
    painter.end();
    return png(image);
}

buttonrec::Button buttonAt(QRect r) {
    buttonrec::Button b;
    b.x = int16_t(r.x());
    b.y = int16_t(r.y());
    b.width = uint16_t(r.width());
    b.height = uint16_t(r.height());
    b.device = partdev::hm(0, 0); // write mode 0: no device action
    return b;
}

QByteArray pageButton(QRect r, uint16_t page) {
    buttonrec::Button b = buttonAt(r);
    b.group = 0;
    b.subcode = 1;
    b.target = page;
    const QString caption = QStringLiteral("Page %1").arg(page);
    return b.record(facePicture(r.size(), caption, colour(200, 215, 235), true),
                    facePicture(r.size(), caption, colour(200, 215, 235), false));
}

// Action code 0 set, 1 reset, 2 momentary (held while pressed).
QByteArray bitButton(QRect r, const devrec::Tag &bit, uint8_t code, const QString &caption) {
    buttonrec::Button b = buttonAt(r);
    b.device = bit;
    b.code = code;
    b.constant = code == 1 ? 0.0 : 1.0;
    b.group = 0;
    b.subcode = 0;
    const uint32_t face = code == 1 ? colour(235, 170, 160) : colour(170, 220, 170);
    return b.record(facePicture(r.size(), caption, face, true), facePicture(r.size(), caption, face, false));
}

// A lamp ON while the bit is 1.
QByteArray lamp(QRect r, const devrec::Tag &bit) {
    devrec::Limit l;
    l.tag = bit;
    QByteArray watch = devrec::limitBytes(l);
    watch[0] = 1; // bit watch
    watch[1] = 1; // ON when 1
    watch[2] = 1; // enabled
    screenfile::PartRecordWriter w(19, 1174, "lamp");
    w.payload().bytes(0, QByteArray(1174, '\0'));
    w.payload().i16(960, int16_t(r.x())).i16(962, int16_t(r.y()));
    w.payload().u16(964, uint16_t(r.width())).u16(966, uint16_t(r.height())).bytes(984, watch);
    w.trail(screenfile::pictureBlock(lampPicture(r.size(), true)))
        .trail(screenfile::pictureBlock(lampPicture(r.size(), false)));
    return w.bytes();
}

// A decimal input of the word, 0 to 9999, typed through the default number keypad.
QByteArray numericInput(QRect r) {
    inputrec::NumInput in;
    in.x = int16_t(r.x());
    in.y = int16_t(r.y());
    in.width = uint16_t(r.width());
    in.height = uint16_t(r.height());
    in.digits = 4;
    in.keypadOption = 1; // the default keypad, with a title bar
    in.limit.tag = kSetpoint;
    in.limit.firstCode = 2;
    in.limit.secondCode = 2;
    in.limit.lowerConstant = 0;
    in.limit.upperConstant = 9999;
    QByteArray payload = in.payload();
    BinWriter w(payload.size());
    w.bytes(0, payload);
    w.u16(55, 20).u32(59, colour(0, 0, 0)).u32(63, colour(0, 0, 0));
    screenfile::PartRecordWriter record(20, 803, "numinput");
    record.payload().bytes(0, w.data());
    record.trail(screenfile::pictureBlock(fieldPicture(r.size(), QColor(255, 255, 240))));
    return record.bytes();
}

// A display of a word in four (or more) decimal digits.
QByteArray numericDisplay(QRect r, const devrec::Tag &word = kSetpoint, uint8_t digits = 4) {
    screenfile::PartRecordWriter w(22, 775, "numdisplay");
    BinWriter &p = w.payload();
    p.bytes(0, QByteArray(775, '\0'));
    p.u16(55, 20).u8(57, 4).u32(59, colour(0, 0, 0)).u32(63, colour(0, 0, 0));
    p.u8(70, digits).u8(71, 0).u8(72, 1);
    devrec::Limit limit;
    limit.tag = word;
    limit.firstCode = 2;
    limit.secondCode = 2;
    limit.lowerConstant = -1e9;
    limit.upperConstant = 1e9;
    QByteArray block = devrec::limitBytes(limit);
    block[2] = 1; // read
    p.bytes(74, block);
    p.i16(765, int16_t(r.x())).i16(767, int16_t(r.y())).u16(769, uint16_t(r.width()));
    p.u16(771, uint16_t(r.height())).u16(773, 0);
    w.trail(screenfile::pictureBlock(fieldPicture(r.size(), QColor(225, 240, 255))));
    return w.bytes();
}

// A button that runs a macro when pressed.
QByteArray macroButton(QRect r, uint16_t macro, const QString &caption) {
    buttonrec::Button b = buttonAt(r);
    b.options = 1u << 9;
    b.pressMacro = macro;
    const uint32_t face = colour(235, 220, 160);
    return b.record(facePicture(r.size(), caption, face, true), facePicture(r.size(), caption, face, false));
}

// The seconds counted by the background macro, and the button whose macro sets them back to 0,
// in the right-hand panel of the station pages (which leaves room between them for one more
// value).
void addSecondsCounter(DemoScreen &page) {
    page.add(caption(QRect(470, 120, 280, 28), QStringLiteral("Seconds HD200"), 16));
    page.add(numericDisplay(QRect(480, 150, 200, 44), kSeconds));
    page.add(macroButton(QRect(480, 290, 200, 40), kResetMacro, QStringLiteral("Reset count")));
}

macrowriter::Device secondsOperand() {
    return macrowriter::Device{"HD", kSeconds.address, 1, 1, 255, 0, 0};
}

// "macro.zvc" (the compiled macros, packed) and "macro.dat": macro 1 runs every second in the
// background and counts HD200 up; macro 2 is the button's and sets it to 0.
bool writeMacros(ProjectWriter &project) {
    using namespace macrowriter;
    Assembler count;
    count.device(Inc, secondsOperand());
    count.end();
    Assembler reset;
    reset.push(0);
    reset.device(Store, secondsOperand());
    reset.end();
    TarWriter tar;
    tar.file(QByteArray("byte_") + QByteArray::number(kCountMacro) + ".mco", count.bytes());
    tar.file(QByteArray("byte_") + QByteArray::number(kResetMacro) + ".mco", reset.bytes());
    tar.end();
    Record counter;
    counter.id = kCountMacro;
    counter.periodic = 1;
    counter.periodSeconds = 1;
    Record button;
    button.id = kResetMacro;
    button.noRoundRobin = true;
    return project.writeRaw(QStringLiteral("macro.zvc"), gzipBytes(tar.bytes())) &&
           project.writeRaw(QStringLiteral("macro.dat"), macroDat({counter, button}));
}

// Part pictures of "Parts.zvc": 1 and 2 a dark and a lit square (the bit part's OFF and ON),
// 10, 11 and 12 three coloured bars (the word part's states) and 20 a marker (the moving part).
QByteArray squarePicture(QColor fill) {
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(fill);
    QPainter painter(&image);
    painter.setPen(QPen(QColor(30, 30, 30), 3));
    painter.drawRect(QRect(1, 1, 37, 37));
    painter.end();
    return png(image);
}

QByteArray barPicture(QColor fill, const QString &caption) {
    QImage image(80, 40, QImage::Format_ARGB32);
    image.fill(fill);
    QPainter painter(&image);
    QFont font;
    font.setPixelSize(18);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(image.rect(), Qt::AlignCenter, caption);
    painter.end();
    return png(image);
}

QByteArray markerPicture() {
    QImage image(20, 20, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(200, 60, 40));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(1, 1, 18, 18));
    painter.end();
    return png(image);
}

bool writePartPictures(ProjectWriter &project) {
    TarWriter tar;
    tar.file("1.png", squarePicture(QColor(70, 80, 70)));
    tar.file("2.png", squarePicture(QColor(60, 220, 60)));
    tar.file("10.png", barPicture(QColor(40, 110, 190), QStringLiteral("LOW")));
    tar.file("11.png", barPicture(QColor(220, 150, 30), QStringLiteral("MID")));
    tar.file("12.png", barPicture(QColor(190, 50, 50), QStringLiteral("HIGH")));
    tar.file("20.png", markerPicture());
    tar.end();
    return project.writeRaw(QStringLiteral("Parts.zvc"), gzipBytes(tar.bytes()));
}

// The line the moving part follows, page data of id 1.
constexpr uint16_t kMoveLine = 1;
const QPoint kMoveStart(70, 350), kMoveEnd(350, 350);
constexpr int kMoveSpan = 30; // seconds from the start to the end of the line

// A bit part showing picture 1 while the bit is OFF and 2 while ON; moving (source 1) along the
// page's line by the word when a line id is given.
QByteArray bitPart(QPoint at, const devrec::Tag &bit, uint16_t on, uint16_t off, uint16_t line = 0) {
    screenfile::PartRecordWriter w(37, 495, "bitpart");
    BinWriter &p = w.payload();
    p.bytes(0, QByteArray(495, '\0'));
    p.u8(0, line ? 1 : 0).i16(1, int16_t(at.x())).i16(3, int16_t(at.y())).u16(5, 40).u16(7, 40);
    p.u32(9, line ? 1u << 6 : 0u); // picture mode; a moving part is centred on its point
    p.bytes(143, devrec::tagBytes(bit)).u16(164, off).u16(172, on).u8(490, 255);
    if (line) {
        p.u8(181, 1 << 2).bytes(182, devrec::tagBytes(kSeconds)).u16(207, line);
        partdev::f64(p, 209, kMoveSpan);
        partdev::f64(p, 217, 0);
    }
    return w.bytes();
}

// A word part on the counted seconds: picture 10 below 10, 11 from 10 to 19, otherwise 12.
QByteArray wordPart(QPoint at) {
    screenfile::PartRecordWriter w(38, 805, "wordpart");
    BinWriter &p = w.payload();
    p.bytes(0, QByteArray(805, '\0'));
    p.i16(1, int16_t(at.x())).i16(3, int16_t(at.y())).u16(5, 80).u16(7, 40);
    p.u32(9, 1u << 8); // picture mode, default action 1
    p.bytes(143, devrec::tagBytes(kSeconds)).u16(164, 12).u8(798, 255).u16(803, 2);
    const auto rule = [](double lower, double upper, uint16_t number) {
        BinWriter r(93);
        r.u8(1, 1 | 0x40); // action 1, value-range test
        r.u8(67, 2).u8(68, 2);
        partdev::f64(r, 69, lower);
        partdev::f64(r, 77, upper);
        r.u16(85, number);
        return r.data();
    };
    w.trail(rule(0, 9, 10)).trail(rule(10, 19, 11));
    return w.bytes();
}

void addPictureParts(DemoScreen &page) {
    page.add(screenfile::dataAddressRecord(kMoveLine, int16_t(kMoveStart.x()), int16_t(kMoveStart.y()),
                                           int16_t(kMoveEnd.x()), int16_t(kMoveEnd.y())));
    page.add(caption(QRect(60, 260, 90, 30), QStringLiteral("Run"), 16));
    page.add(bitPart(QPoint(150, 255), kRunBit, 2, 1));
    page.add(caption(QRect(200, 260, 70, 30), QStringLiteral("HD200"), 16));
    page.add(wordPart(QPoint(270, 255)));
    page.add(lineShape(kMoveStart, kMoveEnd, colour(120, 130, 140), 2));
    page.add(bitPart(kMoveStart, kRunBit, 20, 20, kMoveLine));
}

// The parts a newcomer drives: page buttons on every page; on page 1 a set, a reset and a
// momentary button with their lamps; on page 2 the numeric input and the display of its word;
// on page 3 the display again and the lamps; page 4 holds only its logging data list; page 5
// needs security level 1 and shows the display; the alarm page also leads to the entry page.
void addLiveParts(DemoScreen &page, int pageNumber) {
    for (uint16_t target = 1; target <= kPageCount; ++target)
        page.add(pageButton(QRect(16 + (target - 1) * 110, 446, 100, 30), target));
    auto lamps = [&page](int x, int y) {
        page.add(caption(QRect(x, y, 90, 30), QStringLiteral("Run HM10"), 16));
        page.add(lamp(QRect(x + 95, y, 30, 30), kRunBit));
        page.add(caption(QRect(x + 140, y, 90, 30), QStringLiteral("Jog HM11"), 16));
        page.add(lamp(QRect(x + 235, y, 30, 30), kJogBit));
    };
    // The alarm page is reached from the logging page and links back to the four others.
    if (pageNumber >= 4) page.add(pageButton(QRect(16 + 5 * 110, 446, 100, 30), kAlarmPage));
    if (pageNumber == kAlarmPage) page.add(pageButton(QRect(16 + 6 * 110, 446, 100, 30), kEntryPage));
    if (pageNumber == 1) {
        page.add(bitButton(QRect(60, 380, 110, 40), kRunBit, 0, QStringLiteral("Run ON")));
        page.add(bitButton(QRect(180, 380, 110, 40), kRunBit, 1, QStringLiteral("Run OFF")));
        page.add(bitButton(QRect(300, 380, 110, 40), kJogBit, 2, QStringLiteral("Jog (hold)")));
        lamps(450, 385);
    } else if (pageNumber == 2) {
        page.add(caption(QRect(60, 160, 300, 30), QStringLiteral("Setpoint HD100 (touch to type)"), 16));
        page.add(numericInput(QRect(100, 200, 200, 44)));
        page.add(caption(QRect(60, 270, 300, 30), QStringLiteral("HD100 now"), 16));
        page.add(numericDisplay(QRect(100, 310, 200, 44)));
    } else if (pageNumber == 3) {
        page.add(caption(QRect(60, 160, 300, 30), QStringLiteral("Setpoint HD100"), 16));
        page.add(numericDisplay(QRect(100, 200, 200, 44)));
        lamps(440, 70);
        page.add(caption(QRect(470, 202, 280, 28), QStringLiteral("Alarm records HD300"), 16));
        page.add(numericDisplay(QRect(480, 232, 200, 44), kAlarmRecords));
        addPictureParts(page);
    }
}

// Comment group 1, in text set 1 (English) and 2 (German), with each row's colour.
struct DemoComment {
    const char *english;
    const char *german;
    uint32_t colour;
};
const DemoComment kComments[] = {
    {"Filler stopped", "Fueller steht", colour(160, 40, 40)},
    {"Filler running", "Fueller laeuft", colour(20, 120, 20)},
    {"Setpoint zero", "Sollwert null", colour(90, 90, 90)},
    {"Setpoint low", "Sollwert niedrig", colour(30, 80, 160)},
    {"Setpoint high", "Sollwert hoch", colour(200, 90, 0)},
    {"Line running", "Linie laeuft", colour(20, 120, 20)},
    {"Jog active", "Tippbetrieb aktiv", colour(200, 90, 0)},
};
constexpr uint16_t kCommentGroup = 1;

commentrec::StateBlock groupComment(uint16_t row) {
    commentrec::StateBlock b;
    b.source = 2;
    b.number = row;
    return b;
}

// The Run bit's state as a comment of group 1.
QByteArray runComment(QRect r) {
    commentrec::BitComment c;
    c.x = int16_t(r.x());
    c.y = int16_t(r.y());
    c.width = uint16_t(r.width());
    c.height = uint16_t(r.height());
    c.fontSize = 18;
    c.options = 0x01; // group mode, fixed group
    c.fixedGroup = kCommentGroup;
    c.bit = kRunBit;
    c.off = groupComment(1);
    c.on = groupComment(2);
    return c.record();
}

// The setpoint word as zero, low (1-999) or high (1000 and above).
QByteArray setpointComment(QRect r) {
    commentrec::WordComment c;
    c.x = int16_t(r.x());
    c.y = int16_t(r.y());
    c.width = uint16_t(r.width());
    c.height = uint16_t(r.height());
    c.fontSize = 18;
    c.options = 0x01 | 2 << 4; // group mode; no match shows the default comment
    c.fixedGroup = kCommentGroup;
    c.defaultNumber = 5;
    c.word = kSetpoint;
    commentrec::WordItem zero, low;
    zero.state = groupComment(3);
    low.range.lower = 1;
    low.range.upper = 999;
    low.state = groupComment(4);
    c.items = {zero, low};
    return c.record();
}

// A banner that runs while Run or Jog is on.
QByteArray lineBanner(QRect r) {
    commentrec::Floating f;
    f.x = int16_t(r.x());
    f.y = int16_t(r.y());
    f.width = uint16_t(r.width());
    f.height = uint16_t(r.height());
    f.background = colour(255, 250, 220);
    f.fontSize = 18;
    f.vertical = 3;
    f.options = 1u << 4 | 1u << 8 | 1u << 10; // bit mode, 20 pixels a step, group texts; shown while raised
    f.group = kCommentGroup;
    f.spaces = 8;
    f.pause = 1;
    commentrec::FloatingEntry run, jog;
    run.watched = kRunBit;
    run.row = 6;
    jog.watched = kJogBit;
    jog.row = 7;
    f.entries = {run, jog};
    // The banner stores no history: its history device stays empty.
    return withoutDevice(f.record(), 104);
}

// Switches every page and window to text set `set`.
QByteArray textSetButton(QRect r, uint16_t set, const QString &caption) {
    buttonrec::Button b = buttonAt(r);
    b.group = 0;
    b.subcode = 5;
    b.slotMode = 1;
    b.target = set;
    return b.record(facePicture(r.size(), caption, colour(230, 225, 245), true),
                    facePicture(r.size(), caption, colour(230, 225, 245), false));
}

bool writeComments(const ProjectWriter &project) {
    QList<QByteArray> rows;
    QMap<int, QList<CommentText>> texts;
    int row = 1;
    for (const DemoComment &c : kComments) {
        BinWriter entry(15);
        entry.u32(2, c.colour);
        rows << entry.data();
        texts[row++] = {{1, QString::fromLatin1(c.english)}, {2, QString::fromLatin1(c.german)}};
    }
    return project.writeCommentGroup(kCommentGroup, rows) && project.writeGroupTexts(kCommentGroup, texts);
}

// An ASCII input of the eight characters in HD330..HD333, typed on the ASCII keypad.
QByteArray asciiInput(QRect r) {
    valuerec::AsciiInput in;
    in.x = int16_t(r.x());
    in.y = int16_t(r.y());
    in.width = uint16_t(r.width());
    in.height = uint16_t(r.height());
    in.count = 8;
    in.keypadOption = 1; // the default keypad, with a title bar
    in.tag = kName;
    QByteArray payload = in.payload();
    BinWriter w(payload.size());
    w.bytes(0, payload);
    w.u8(55, 20).u8(57, 3);
    screenfile::PartRecordWriter record(21, 417, "asciiinput");
    record.payload().bytes(0, w.data());
    record.trail(screenfile::pictureBlock({}));
    return record.bytes();
}

QByteArray asciiDisplay(QRect r) {
    valuerec::AsciiDisplay d;
    d.x = int16_t(r.x());
    d.y = int16_t(r.y());
    d.width = uint16_t(r.width());
    d.height = uint16_t(r.height());
    d.count = 8;
    d.tag = kName;
    QByteArray payload = d.payload();
    BinWriter w(payload.size());
    w.bytes(0, payload);
    w.u8(55, 20).u8(57, 3);
    screenfile::PartRecordWriter record(23, 390, "asciidisplay");
    record.payload().bytes(0, w.data());
    record.trail(screenfile::pictureBlock({}));
    return record.bytes();
}

// A drop-down of three speeds, writing 1, 2 or 3.
QByteArray speedCombo(QRect r) {
    valuerec::Combo c;
    c.x = int16_t(r.x());
    c.y = int16_t(r.y());
    c.width = uint16_t(r.width());
    c.height = uint16_t(r.height());
    c.fontSize = 18;
    c.options = 1;
    c.itemHeight = 30;
    c.scrollBarWidth = 30;
    c.tag = kSpeed;
    c.items = {{1, QStringLiteral("Slow"), 0, colour(220, 240, 220)},
               {2, QStringLiteral("Normal"), 0, colour(240, 240, 200)},
               {3, QStringLiteral("Fast"), 0, colour(245, 215, 205)}};
    return c.record();
}

// A slider from 0 (left) to 100 (right), at most 5 per touch event.
QByteArray levelSlider(QRect r) {
    valuerec::Slider s;
    s.x = int16_t(r.x());
    s.y = int16_t(r.y());
    s.width = uint16_t(r.width());
    s.height = uint16_t(r.height());
    s.direction = 3;
    s.tag = kLevel;
    s.minimum = 0;
    s.maximum = 100;
    s.step = 5;
    s.thickness = 12;
    s.knob = 24;
    return s.record();
}

QByteArray overviewPage() {
    DemoScreen page = pageFrame(QStringLiteral("Demo line - overview"), colour(30, 80, 140));
    page.add(caption(QRect(40, 80, 720, 36), QStringLiteral("Three stations of a bottling line"), 22));
    const char *names[] = {"Filler", "Capper", "Labeller"};
    const uint32_t fills[] = {colour(90, 170, 90), colour(230, 180, 60), colour(90, 140, 210)};
    for (int i = 0; i < 3; ++i) {
        const QRect station(60 + i * 240, 150, 200, 170);
        page.add(closedShape(11, station, fills[i]));
        page.add(caption(station.adjusted(10, 60, -10, -60), QString::fromLatin1(names[i]), 24));
        if (i < 2)
            page.add(lineShape(QPoint(station.right() + 4, 235), QPoint(station.right() + 36, 235),
                               colour(60, 60, 60), 4));
    }
    page.add(caption(QRect(40, 350, 720, 30), QStringLiteral("Page 1 of %1").arg(kPageCount), 18));
    page.add(runComment(QRect(70, 280, 180, 30)));
    page.add(setpointComment(QRect(310, 280, 180, 30)));
    page.add(lineBanner(QRect(0, 57, kWidth, 22)));
    page.add(textSetButton(QRect(566, 446, 100, 30), 1, QStringLiteral("English")));
    page.add(textSetButton(QRect(676, 446, 100, 30), 2, QStringLiteral("Deutsch")));
    addLiveParts(page, 1);
    return page.bytes();
}

QByteArray detailPage(int number, const QString &title, uint32_t band) {
    DemoScreen page = pageFrame(title, band);
    page.add(closedShape(10, QRect(40, 90, 340, 300), colour(255, 255, 255)));
    page.add(closedShape(10, QRect(460, 110, 300, 280), colour(250, 210, 120)));
    page.add(caption(QRect(60, 110, 300, 40), QStringLiteral("Station %1").arg(number), 24));
    page.add(
        caption(QRect(460, 396, 300, 36), QStringLiteral("Page %1 of %2").arg(number).arg(kPageCount), 20));
    addLiveParts(page, number);
    addSecondsCounter(page);
    return page.bytes();
}

// Logging block 1: HD100 and HD101, one word each, sampled about every ten page ticks into a
// ring of 100 samples kept in the sram file.
QByteArray loggingFile() {
    loggingrec::Block block;
    block.id = 1;
    block.options = 1;     // memory mode, restarting when full
    block.triggerWord = 2; // periodic
    block.samplingPeriod = 20;
    block.capacity = 100;
    block.channels = {{1 << 2, partdev::hd(100, 0, 2, 1)}, {1 << 2, partdev::hd(101, 0, 2, 1)}};
    return loggingrec::loggingDat({block});
}

// A list of block 1's samples, newest first, the newest row highlighted.
QByteArray loggingList(QRect r) {
    loggingrec::List list;
    list.x = int16_t(r.x());
    list.y = int16_t(r.y());
    list.width = uint16_t(r.width());
    list.height = uint16_t(r.height());
    list.tableColour = 0xFFFFFFFF;
    list.highlightColour = colour(255, 240, 170);
    list.fontSize = 16;
    list.rowHeight = 24;
    list.rows = 10;
    list.options = 0x8000 | 0x80 | 0x7 | 2u << 16;
    QList<loggingrec::Column> columns(5);
    const char *titles[] = {"No.", "Date", "Time", "HD100", "HD101"};
    // The list keeps a scroll bar over the right end of its last column: that column is wider
    // by the bar, and every column centres its texts, so all of them show whole.
    const uint16_t widths[] = {70, 150, 130, 150, 170};
    for (int i = 0; i < 5; ++i) {
        columns[i].title = QString::fromLatin1(titles[i]);
        columns[i].width = widths[i];
        columns[i].format = 1 | 1 << 8; // decimal, centred
    }
    columns[3].channel = 0;
    columns[4].channel = 1;
    screenfile::PartRecordWriter w(67, 110, "LoggingDataList");
    w.payload().bytes(0, loggingrec::listPayload(list, int(columns.size())));
    for (const loggingrec::Column &c : columns)
        w.trail(loggingrec::columnBytes(c));
    w.trail(screenfile::pictureBlock({}));
    return w.bytes();
}

// Block 1's samples as two traces over the last 60 samples, with a scale and grid; the
// buttons beside it hold a snapshot and browse it.
QByteArray loggingTrend(QRect r) {
    chartrecords::HistoryTrend h;
    h.part = r;
    h.plot = QRect(r.x() + 50, r.y() + 8, r.width() - 60, r.height() - 34);
    h.fill = colour(255, 255, 255);
    h.frame = colour(60, 60, 60);
    h.cursor = colour(200, 40, 40);
    h.cursorStyle = 1;
    // Unsigned words, lines, scale, time left to right, fill, both grids.
    h.options = 0x1 | 0x80 | 2u << 10 | 1u << 12 | 1u << 14 | 1u << 15;
    h.verticalGrid = 5;
    h.horizontalGrid = 4;
    h.verticalGridColour = h.horizontalGridColour = colour(200, 200, 200);
    h.scale.fontSize = 11;
    h.scale.colour = colour(60, 60, 60);
    h.scale.yTicks = 6;
    h.scale.yLabels = 3;
    h.scale.yBottom = 0;
    h.scale.yTop = 1000;
    h.range.minimum = 0;
    h.range.maximum = 1000;
    h.blockId = 1;
    h.points = 60;
    const uint32_t colours[] = {colour(90, 140, 210), colour(230, 150, 40)};
    for (int16_t c = 0; c < 2; ++c) {
        chartrecords::HistoryPen pen;
        pen.channel = c;
        pen.lineColour = pen.markerColour = colours[c];
        pen.lineWidth = 2;
        h.pens.append(pen);
    }
    return chartrecords::historyTrendChartRecord(h);
}

// A button sending history trend command 11800 + code.
QByteArray trendButton(QRect r, uint16_t code, const QString &caption) {
    buttonrec::Button b = buttonAt(r);
    b.group = 6;
    b.subcode = code;
    return b.record(facePicture(r.size(), caption, colour(215, 205, 235), true),
                    facePicture(r.size(), caption, colour(215, 205, 235), false));
}

QByteArray loggingPage() {
    DemoScreen page = pageFrame(QStringLiteral("Logging of HD100 and HD101"), colour(90, 60, 130));
    page.add(loggingList(QRect(40, 70, 720, 150)));
    page.add(loggingTrend(QRect(40, 226, 560, 150)));
    const struct {
        uint16_t code;
        const char *caption;
    } buttons[] = {{0, "Hold"},   {1, "Live"},   {3, "Cursor <"}, {2, "Cursor >"},
                   {7, "Page <"}, {6, "Page >"}, {8, "Zoom in"},  {9, "Zoom out"}};
    // Time runs left to right, newest sample on the right: the cursor goes to older samples
    // (cursor forward, 3) to the left and to newer ones (cursor back, 2) to the right.
    for (int i = 0; i < 8; ++i)
        page.add(trendButton(QRect(608 + (i % 2) * 90, 226 + (i / 2) * 38, 86, 34), buttons[i].code,
                             QString::fromLatin1(buttons[i].caption)));
    page.add(caption(QRect(40, 380, 720, 30), QStringLiteral("Page 4 of %1").arg(kPageCount), 18));
    addLiveParts(page, 4);
    page.add(pageButton(QRect(16 + 6 * 110, 446, 100, 30), kChartsPage));
    return page.bytes();
}

// Bars of HD100, HD101 and HD200 from 0 upwards on a 0 to 500 range, with a scale.
QByteArray demoBarChart() {
    chartrecords::Bar b;
    b.part = QRect(30, 70, 360, 330);
    b.plot = QRect(90, 90, 280, 280);
    b.fill = colour(250, 250, 250);
    b.frame = colour(60, 60, 60);
    b.options = 0x100 | 0x200 | 0x10 | 0x1; // vertical, filled, scale, unsigned words
    b.ticks = 6;
    b.labels = 6;
    b.labelFirst = 0;
    b.labelLast = 500;
    b.fontSize = 12;
    b.scaleColour = colour(60, 60, 60);
    b.range.minimum = 0;
    b.range.maximum = 500;
    b.firstOffset = 30;
    b.thickness = 50;
    b.gap = 40;
    const devrec::Tag words[] = {kSetpoint, partdev::hd(101), kSeconds};
    const uint32_t fills[] = {colour(90, 140, 210), colour(230, 180, 60), colour(90, 170, 90)};
    for (int i = 0; i < 3; ++i)
        b.channels.append({1, fills[i], fills[i], colour(40, 40, 40), words[i]});
    return chartrecords::barChartRecord(b);
}

// The seconds counter and the setpoint, one sample a second, 30 samples wide.
QByteArray demoTrendChart() {
    chartrecords::Trend t;
    t.part = QRect(410, 70, 360, 330);
    t.plot = QRect(470, 90, 280, 280);
    t.fill = colour(255, 255, 255);
    t.frame = colour(60, 60, 60);
    t.options = 0x200 | 0x10 | 0x1; // filled, scale, unsigned words, newest on the right
    t.yTicks = 6;
    t.yLabels = 6;
    t.yBottom = 0;
    t.yTop = 500;
    t.xTicks = 4;
    t.fontSize = 12;
    t.scaleColour = colour(60, 60, 60);
    t.range.minimum = 0;
    t.range.maximum = 500;
    t.samples = 30;
    t.pens = {{colour(200, 40, 40), 0, 2, kSeconds}, {colour(40, 80, 200), 0, 2, kSetpoint}};
    return chartrecords::trendChartRecord(t);
}

QByteArray chartsPage() {
    DemoScreen page = pageFrame(QStringLiteral("Charts of HD100, HD101 and HD200"), colour(40, 110, 120));
    page.add(demoBarChart());
    page.add(demoTrendChart());
    for (uint16_t target = 1; target <= kPageCount; ++target)
        page.add(pageButton(QRect(16 + (target - 1) * 110, 446, 100, 30), target));
    return page.bytes();
}

// Alarm history group 0: HM10 (Run) and HM11 (Jog) are in alarm while ON, each restore is
// stamped; shown oldest first with occur, message, restore, check and count columns.
ahrec::Group alarmGroup() {
    ahrec::Group g;
    g.optionB = 1u << 6; // bit alarms
    for (uint16_t i = 0; i < 2; ++i) {
        ahrec::Device d;
        d.tag = i == 0 ? kRunBit : kJogBit;
        d.comment = uint16_t(i + 1);
        g.devices.append(d);
    }
    g.x = 40;
    g.y = 70;
    g.width = 720;
    g.height = 9 * 28;
    g.rows = 8;
    g.rowHeight = 28;
    g.fontSize = 17;
    g.frameColour = 0xFF8C8278;
    g.headerColour = colour(30, 30, 90);
    const char *titles[] = {"Occurred", "Message", "Restored", "Checked", "Total", "Count"};
    const uint16_t widths[] = {130, 250, 130, 130, 0, 80};
    for (int k = 0; k < 6; ++k) {
        ahrec::Column &c = g.columns[std::size_t(k)];
        c.title = QString::fromLatin1(titles[k]);
        c.width = widths[k];
        c.format = "hh:mm:ss";
        c.colour = colour(20, 20, 20);
        c.shown = k != 4;
    }
    return g;
}

// A button sending list command 11600 + code to the alarm history part.
QByteArray listButton(QRect r, uint16_t code, const QString &caption) {
    buttonrec::Button b = buttonAt(r);
    b.group = 1;
    b.subcode = code;
    return b.record(facePicture(r.size(), caption, colour(240, 220, 200), true),
                    facePicture(r.size(), caption, colour(240, 220, 200), false));
}

QByteArray alarmPage() {
    DemoScreen page = pageFrame(QStringLiteral("Alarm history of HM10 and HM11"), colour(170, 40, 40));
    page.add(ahrec::partRecord(alarmGroup()));
    const struct {
        uint16_t code;
        const char *caption;
    } buttons[] = {{0, "Cursor"}, {2, "Up"}, {3, "Down"}, {8, "Check"}, {11, "Reset"}, {1, "Done"}};
    for (int i = 0; i < 6; ++i)
        page.add(listButton(QRect(40 + i * 120, 350, 110, 40), buttons[i].code,
                            QString::fromLatin1(buttons[i].caption)));
    addLiveParts(page, kAlarmPage);
    return page.bytes();
}

// The comment list: the alarm messages of HM10 and HM11, in red.
bool writeAlarmComments(const ProjectWriter &project) {
    QByteArray entry(15, '\0');
    entry[2] = char(200);
    return project.writeCommentList({entry, entry}) &&
           project.writeListTexts({{1, QStringLiteral("Run is ON")}, {2, QStringLiteral("Jog is held")}});
}

// The guarded page: only a user at security level 1 or above sees it.
QByteArray guardedPage() {
    DemoScreen page = pageFrame(QStringLiteral("Maintenance (security level 1)"), colour(160, 40, 40));
    page.securityLevel(kGuardedLevel);
    page.add(caption(QRect(40, 90, 720, 36), QStringLiteral("Logged in at security level 1 or above"), 22));
    page.add(caption(QRect(60, 160, 300, 30), QStringLiteral("Setpoint HD100"), 16));
    page.add(numericDisplay(QRect(100, 200, 200, 44)));
    page.add(caption(QRect(40, 380, 720, 30), QStringLiteral("Page 5 of %1").arg(kPageCount), 18));
    addLiveParts(page, kGuardedPage);
    return page.bytes();
}

// Typing a name, choosing a speed and setting a level, each shown by a numeric display.
QByteArray entryPage() {
    DemoScreen page = pageFrame(QStringLiteral("Entry"), colour(40, 110, 130));
    page.add(caption(QRect(40, 66, 300, 28), QStringLiteral("Name HD330 (touch to type)"), 16));
    page.add(asciiInput(QRect(40, 96, 240, 40)));
    page.add(caption(QRect(40, 146, 240, 28), QStringLiteral("HD330 as text"), 16));
    page.add(asciiDisplay(QRect(40, 176, 240, 40)));
    page.add(caption(QRect(300, 146, 180, 28), QStringLiteral("HD330 as a number"), 16));
    page.add(numericDisplay(QRect(300, 176, 160, 40), kName, 5));
    page.add(caption(QRect(520, 66, 240, 28), QStringLiteral("Speed HD310"), 16));
    page.add(speedCombo(QRect(520, 96, 200, 120)));
    page.add(numericDisplay(QRect(520, 226, 200, 40), kSpeed));
    page.add(caption(QRect(40, 290, 400, 28), QStringLiteral("Level HD320 (touch or drag)"), 16));
    page.add(levelSlider(QRect(40, 320, 400, 50)));
    page.add(numericDisplay(QRect(520, 320, 200, 44), kLevel));
    page.add(caption(QRect(40, 400, 720, 30), QStringLiteral("Page %1").arg(kEntryPage), 18));
    addLiveParts(page, kEntryPage);
    return page.bytes();
}

QByteArray popupWindow(const QString &text, uint32_t band) {
    DemoScreen window;
    window.size(320, 180).colour(255, 255, 255);
    window.add(closedShape(10, QRect(0, 0, 320, 36), band));
    window.add(caption(QRect(10, 4, 300, 28), text, 18, colour(255, 255, 255)));
    window.add(caption(QRect(10, 70, 300, 40), QStringLiteral("Pop-up window"), 20));
    return window.bytes();
}

// A keypad key: kind 0 types `character`, kind 4 runs `function` (1 Enter, 2 Backspace, 3 Clear,
// 4 Cancel). The pressed look's picture comes first.
QByteArray keyRecord(QRect r, const QString &caption, uint8_t kind, char character, uint8_t function = 0) {
    BinWriter w(1364);
    w.bytes(0, QByteArray(1364, '\0'));
    w.i16(960, int16_t(r.x())).i16(962, int16_t(r.y())).u16(964, uint16_t(r.width()));
    w.u16(966, uint16_t(r.height()));
    w.u16(968, uint16_t(r.x())).u16(970, uint16_t(r.y())).u16(972, uint16_t(r.width()));
    w.u16(974, uint16_t(r.height()));
    w.u8(986, 255).u8(989, kind).u8(990, uint8_t(character)).u8(992, function);
    const uint32_t face = kind == 0 ? colour(245, 245, 245) : colour(200, 215, 235);
    screenfile::PartRecordWriter record(39, 1364, "keypadbutton");
    record.payload().bytes(0, w.data());
    record.trail(screenfile::pictureBlock(facePicture(r.size(), caption, face, true, kind == 0 ? 18 : 14)))
        .trail(screenfile::pictureBlock(facePicture(r.size(), caption, face, false, kind == 0 ? 18 : 14)));
    return record.bytes();
}

// The number keypad: the typed value and the allowed range on top, then four rows of keys.
QByteArray numberKeypad() {
    DemoScreen pad;
    pad.size(240, 270).colour(210, 214, 220);
    pad.add(inputrec::labelRecord(40, 10, 6));
    pad.add(inputrec::labelRecord(41, 10, 38));
    struct Key {
        const char *caption;
        uint8_t kind;
        char character;
        uint8_t function;
    };
    const Key rows[4][4] = {{{"7", 0, '7', 0}, {"8", 0, '8', 0}, {"9", 0, '9', 0}, {"Back", 4, 0, 2}},
                            {{"4", 0, '4', 0}, {"5", 0, '5', 0}, {"6", 0, '6', 0}, {"Clear", 4, 0, 3}},
                            {{"1", 0, '1', 0}, {"2", 0, '2', 0}, {"3", 0, '3', 0}, {"Cancel", 4, 0, 4}},
                            {{"0", 0, '0', 0}, {".", 0, '.', 0}, {"-", 0, '-', 0}, {"Enter", 4, 0, 1}}};
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            const Key &k = rows[row][col];
            const QRect r(8 + col * 57, 74 + row * 48, col == 3 ? 60 : 52, 44);
            pad.add(keyRecord(r, QString::fromLatin1(k.caption), k.kind, k.character, k.function));
        }
    return pad.bytes();
}

// The ASCII keypad: the typed text on top, then letters, digits and the space, and a row of
// Back, Clear, Cancel and Enter.
QByteArray asciiKeypad() {
    DemoScreen pad;
    pad.size(448, 300).colour(210, 214, 220);
    pad.add(inputrec::labelRecord(40, 10, 6));
    const QByteArray keys("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -.");
    for (int i = 0; i < keys.size(); ++i) {
        const QRect r(8 + (i % 10) * 43, 44 + (i / 10) * 44, 40, 40);
        const QString caption = keys[i] == ' ' ? QStringLiteral("Sp") : QString(QLatin1Char(keys[i]));
        pad.add(keyRecord(r, caption, 0, keys[i]));
    }
    const char *functions[] = {"Back", "Clear", "Cancel", "Enter"};
    const uint8_t codes[] = {2, 3, 4, 1};
    for (int i = 0; i < 4; ++i)
        pad.add(
            keyRecord(QRect(8 + i * 108, 226, 100, 40), QString::fromLatin1(functions[i]), 4, 0, codes[i]));
    return pad.bytes();
}

// The default keypads every project carries; without the number keypads no project loads.
QByteArray keypadFile(const QString &title) {
    DemoScreen keypad;
    keypad.size(240, 200).colour(220, 220, 220);
    keypad.add(caption(QRect(10, 10, 220, 30), title, 16));
    return keypad.bytes();
}

// One advance alarm history group: an alarm while HM10, HM11 or HM12 is on, its record count
// kept in HD300.
QByteArray advanceAlarmFile() {
    aarec::Group group;
    group.options = 0x20;
    group.historySize = 50;
    group.recordCount = kAlarmRecords;
    for (int bit : {10, 11, 12}) {
        aarec::Item item;
        item.flags = 1 << 9;
        item.observed = partdev::hm(bit);
        item.level = 1;
        group.items.append(item);
    }
    return aarec::advanceAlarmDat({group});
}

bool writeDemo(const QString &folder) {
    ProjectWriter project(folder + QLatin1Char('/'));
    project.model("ZR-307-CT-00").startPage(1).version(8).commentGroups(1);
    project.page({1, 1})
        .page({2, 2})
        .page({3, 3})
        .page({4, 4})
        .page({kGuardedPage, kGuardedPage})
        .page({kAlarmPage, kAlarmPage})
        .page({kChartsPage, kChartsPage})
        .page({kEntryPage, kEntryPage});
    project.window({1, 1}).window({2, 2});
    bool ok = project.write() && writeComments(project);
    ok = ok && project.writeRaw(QStringLiteral("image1.pag"), overviewPage());
    ok = ok && project.writeRaw(QStringLiteral("image2.pag"),
                                detailPage(2, QStringLiteral("Filler"), colour(40, 120, 60)));
    ok = ok && project.writeRaw(QStringLiteral("image3.pag"),
                                detailPage(3, QStringLiteral("Capper"), colour(150, 100, 20)));
    ok = ok && project.writeRaw(QStringLiteral("image4.pag"), loggingPage());
    ok = ok && project.writeRaw(QStringLiteral("image5.pag"), guardedPage());
    ok = ok && project.writePasswords({{kGuardedLevel, kLevelOnePassword}});
    ok = ok && project.writeRaw(QStringLiteral("image7.pag"), chartsPage());
    ok = ok && project.writeRaw(QStringLiteral("image8.pag"), entryPage());
    ok = ok && project.writeRaw(QStringLiteral("Logging.dat"), loggingFile());
    ok = ok && project.writeRaw(QStringLiteral("image6.pag"), alarmPage());
    ok = ok && project.writeRaw(QStringLiteral("BgMonitor.dat"), ahrec::bgMonitorDat({alarmGroup()}));
    ok = ok && writeAlarmComments(project);
    ok = ok && project.writeRaw(QStringLiteral("AdvanceAlarm.dat"), advanceAlarmFile());
    ok = ok && project.writeRaw(QStringLiteral("image1.win"),
                                popupWindow(QStringLiteral("Alarm"), colour(170, 40, 40)));
    ok = ok && project.writeRaw(QStringLiteral("image2.win"),
                                popupWindow(QStringLiteral("Info"), colour(30, 80, 140)));
    ok = ok && project.writeRaw(QStringLiteral("number.pad"), numberKeypad());
    ok = ok && writeMacros(project);
    ok = ok && writePartPictures(project);
    ok = ok && project.writeRaw(QStringLiteral("ascii.pad"), asciiKeypad());
    for (const char *name : {"number2.pad", "number8.pad", "number16.pad"})
        ok = ok && project.writeRaw(QString::fromLatin1(name), keypadFile(QString::fromLatin1(name)));
    return ok;
}
} // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: demoproject <output.emu0>\n");
        return 2;
    }
    QTemporaryDir staging;
    if (!staging.isValid() || !writeDemo(staging.path())) {
        std::fprintf(stderr, "demoproject: cannot write the project files\n");
        return 1;
    }
    // The editor stores the project information under a longer name; the simulator renames it.
    const bool written =
        PackageWriter()
            .version("OS 2.6 demo")
            .folder(staging.path(), {{QStringLiteral("di200.ifo"), QStringLiteral("di200.ifo1")}})
            .writeTo(QString::fromLocal8Bit(argv[1]));
    if (!written) {
        std::fprintf(stderr, "demoproject: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
