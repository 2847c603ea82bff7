// Writes the seed corpus of every harness with the tests' own file and frame writers:
//   fuzz_seeds <folder>   makes <folder>/<harness>/<seed> for each harness.
// The seeds are made at build time, so the repository keeps no generated binaries.
#include "driverinput.h"
#include "support/buttonrecord.h"
#include "support/devicedat.h"
#include "support/driverlib.h"
#include "support/inputrecords.h"
#include "support/modbustestkit.h"
#include "support/packagewriter.h"
#include "support/paramfile.h"
#include "support/partrecords.h"
#include "support/projectwriter.h"
#include "support/s7peers.h"
#include "support/screenwriter.h"
#include "support/tarwriter.h"
#include "tablesinput.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <string>

namespace {

QString root;
int failures = 0;

void seed(const QString &harness, const QString &name, const QByteArray &bytes) {
    QDir().mkpath(root + "/" + harness);
    QFile file(root + "/" + harness + "/" + name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write the seed %s/%s\n", qPrintable(harness), qPrintable(name));
        ++failures;
    }
}

void seed(const QString &harness, const QString &name, const std::string &bytes) {
    seed(harness, name, QByteArray(bytes.data(), qsizetype(bytes.size())));
}

// ---- archive and package

void archiveSeeds() {
    const QByteArray tar =
        TarWriter().folder("pages/").file("pages/image1.pag", "page").file("di200.ifo", "info").bytes();
    seed("archive", "plain.tar", tar);
    seed("archive", "gzip.tgz", gzipBytes(tar, "project.tar"));
    seed("archive", "long-name.tar", TarWriter().longName(QByteArray(120, 'n')).data("x").bytes());
    seed("package", "two-entries",
         PackageWriter().version("V1.0").entry("di200.ifo", "info").entry("Pages.sys", "pages").bytes());
    seed("package", "empty", PackageWriter().version("V2").bytes());
}

// ---- screen files

void screenSeeds() {
    using namespace screenfile;
    using namespace partrecords;
    ScreenFileWriter shapes;
    shapes.size(800, 480).colour(10, 20, 30);
    shapes.add(closedShape(10, QRect(10, 10, 100, 60), colour(255, 0, 0)))
        .add(closedShape(11, QRect(120, 10, 100, 60), colour(0, 255, 0), 0, 2))
        .add(closedShape(12, QRect(230, 10, 60, 60), colour(0, 0, 255)))
        .add(lineShape(QPoint(0, 100), QPoint(300, 140), colour(0, 0, 0)))
        .add(textRecord(QRect(10, 150, 200, 30), "seed text"))
        .add(clockRecord(QRect(10, 200, 120, 24), "hh:mm:ss"))
        .add(dataTableRecord(7, {0x00020001, 0xFFFF0003}))
        .add(dataAddressRecord(8, 0, 0, 10, 10));
    seed("screen", "shapes.pag", shapes.bytes());

    ScreenFileWriter operating;
    operating.size(800, 480);
    buttonrec::Button button;
    button.x = 20;
    button.y = 300;
    operating.add(button.record());
    inputrec::NumInput input;
    operating.add(input.record());
    operating.add(inputrec::keyRecord(400, 300, 0, '7')).add(inputrec::labelRecord(40, 500, 300));
    seed("screen", "operating.pag", operating.bytes());

    for (uint16_t type : knownTypes()) {
        ScreenFileWriter page;
        page.size(800, 480).add(sampleRecord(type, true).bytes).add(sampleRecord(type, false).bytes);
        seed("screen", QStringLiteral("type%1.pag").arg(type), page.bytes());
    }
}

// ---- project tables

QByteArray readBack(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray le16(uint16_t v) {
    return QByteArray(1, char(v & 0xFF)) + QByteArray(1, char(v >> 8));
}

void tableSeeds() {
    using namespace fuzztables;
    auto put = [](Reader reader, const QString &name, const QByteArray &file, Counts counts = {}) {
        seed("tables", name, encode(reader, std::string_view(file.constData(), size_t(file.size())), counts));
    };
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    ProjectWriter project(folder);
    project.com1("MelFX", 1024, 8).commentGroups(2).startPage(1);
    project.page({1, 1, 1, 0, 0, 0}).page({2, 2, 0, 1, 1, 500}).window({3, 1, 0, 0, 0, 0}).keypad(1, 0);
    put(PagesSys, "pages.sys", project.pagesSys().data(), {2, 1, 1, 0});
    put(ProjectInformation, "di200.ifo", project.projectInfo().data());

    project.writeCommentList({QByteArray(15, 'a'), QByteArray(15, 'b')});
    project.writeCommentGroup(1, {QByteArray(15, 'c')});
    project.writeGroupTexts(1, {{1, {{1, "first", 2}, {2, "second", 0}}}});
    project.writeListTexts({{1, "list one", 1}, {2, "list two", 0}});
    for (const char *name : {"CommentList.dat", "1.dat", "1.cmt", "CommentList.cmt"})
        put(Comments, QStringLiteral("comments-") + name, readBack(folder + name), {0, 0, 0, 1});

    put(Passwords, "himitz.jap",
        ProjectWriter::passwordFile({{1, "1234"}, {15, "admin"}}, "HDW", internalWordTag("HDW", 10, 20))
            .data());

    put(AsciiCommands, "ascii-commands", le16(3) + le16(3) + "ABC" + le16(0) + le16(5) + "hello");
    QByteArray advance = QByteArray(1, 7) + le16(0) + QByteArray(65, 'g') + QByteArray(1332, 'p') + le16(2);
    QByteArray group(514, 'G');
    group[512] = 2;
    group[513] = 0;
    advance += group + QByteArray(105, '1') + QByteArray(105, '2');
    put(AdvanceAlarms, "advance-alarms", advance);
    QByteArray banner(87, 'B');
    banner[85] = 2;
    banner[86] = 0;
    QByteArray trigger(288, 'E');
    trigger[287] = 1;
    put(SystemAlarm, "system.alm",
        le16(0) + QByteArray(1, 1) + banner + QByteArray(95, 'm') + QByteArray(95, 'n') + le16(0) +
            QByteArray(1, 1) + QByteArray(1, 0) + QByteArray(1, 1) + trigger + QByteArray(67, 'a'));
    put(TimeActions, "time-actions",
        le16(0) + QByteArray(1, 1) + QByteArray(64, 'c') + QByteArray(1, 1) + QByteArray(1, 3) +
            QByteArray(1, 0) + QByteArray(139, '1') + QByteArray(139, '2') + QByteArray(139, '3'));
    put(SoundSetup, "sound-setup",
        le16(0) + QByteArray(1, 1) + le16(2) + QByteArray(59, 'a') + QByteArray(59, 'b'));
    put(ParameterFile, "parameters.ini", paramfile::build());
    put(SystemIni, "system.ini", "7");
    put(OffsetFile, "offset", "12\r\n");

    auto entry = [](uint8_t connection, const char *device, int32_t address, uint8_t kind, uint16_t count) {
        devdat::Entry e;
        e.connection = connection;
        e.device = device;
        e.address = address;
        e.kind = kind;
        e.count = count;
        return e;
    };
    put(DeviceDat, "device.dat",
        devdat::fileBytes(
            {{1, {entry(1, "D", 100, 2, 2), entry(2, "", 16, 2, 2), entry(4, "M", 8000, 1, 1)}, {}},
             {2, {entry(1, "X", 0x7FFFFFFF, 1, 1), entry(3, "D", 0, 2, 1)}, {}}},
            {{3, {entry(1, "CN2", 200, 2, 4)}, {}}}));
}

// ---- driver calls

using fuzzdriver::Header;

Header readCall(const char *device, int address, int kind, int count, const char *settings = "") {
    Header h;
    h.entry = fuzzdriver::Read;
    std::strncpy(h.settings, settings, sizeof h.settings);
    fuzzdriver::setRequest(h, readRequest(1, device, address, 1, kind, count));
    return h;
}

Header writeCall(const char *device, int address, int kind, int writeMode, int width, int32_t value,
                 const char *settings = "") {
    Header h;
    h.entry = fuzzdriver::Write;
    std::strncpy(h.settings, settings, sizeof h.settings);
    fuzzdriver::setRequest(h, writeRequest(1, device, address, 1, kind, writeMode, width));
    h.value = value;
    h.count = 1;
    h.writeMode = uint8_t(writeMode);
    return h;
}

Header blockCall(const char *device, int address, int kind, int words, const char *settings = "") {
    Header h = writeCall(device, address, kind, 2, 2, 0, settings);
    h.entry = fuzzdriver::BlockWrite;
    h.count = uint16_t(words);
    return h;
}

std::string text(const QByteArray &bytes) {
    return bytes.toStdString();
}

// What an MPI adapter answers to the driver's writes, all in one stream.
QByteArray mpiAnswers(s7peers::MpiAdapter &adapter, const QList<QByteArray> &writes) {
    QByteArray answers;
    for (const QByteArray &w : writes)
        answers += adapter.answer(w);
    return answers;
}

QList<QByteArray> mpiConnectWrites() {
    const QByteArray stx("\x02", 1), dle("\x10", 1), dleStx("\x10\x02", 2);
    auto h = [](const char *hex) { return QByteArray::fromHex(hex); };
    return {stx,
            h("0103021700 9F013C0090011400001402000F05010003001003 3D"),
            dle,
            dleStx,
            h("000D0003E00400800002010601000001020201001003 7D"),
            dle,
            dleStx,
            h("000C03030501 10031B"),
            dle,
            dleStx,
            h("000C0303F10032010000FFFF00080000F00000030003010010 0324"),
            dle,
            dle,
            dle,
            dleStx,
            h("000C0303B001001003AE")};
}

// One data telegram's exchange as the driver writes it: the adapter's acknowledgement goes back.
QList<QByteArray> mpiExchangeWrites(const QByteArray &body) {
    const QByteArray stx("\x02", 1), dle("\x10", 1), dleStx("\x10\x02", 2);
    return {stx,
            s7peers::mpiTelegram(body),
            dle,
            dle,
            dle,
            dleStx,
            s7peers::mpiTelegram(QByteArray::fromHex("000C0303B001") + body[5])};
}

void s7Seeds() {
    s7peers::MpiAdapter adapter;
    adapter.setWord(0x83, 10, 0x1234);
    const QByteArray readMw10 =
        QByteArray::fromHex("000C0303F101320100003301000E00000401120A1002000200008300 0050");
    const QByteArray connect = mpiAnswers(adapter, mpiConnectWrites());
    seed("s7x300", "read-mw10",
         encode(readCall("MW", 10, 2, 1), {},
                text(connect + mpiAnswers(adapter, mpiExchangeWrites(readMw10)))));
    const QByteArray writeMw10 =
        QByteArray::fromHex("000C0303F102320100004401000E00060501120A100200020000830000503004001012 34");
    seed("s7x300", "write-mw10",
         encode(writeCall("MW", 10, 2, 2, 2, 0x1234), {},
                text(mpiAnswers(adapter, mpiExchangeWrites(writeMw10)))));
    seed("s7x300", "block-t5", encode(blockCall("T", 5, 2, 2), "03E70999"));
    seed("s7x300", "write-m1003-bit", encode(writeCall("M", 1003, 1, 1, 1, 1)));

    s7peers::PpiPlc plc;
    plc.setBytes(0x84, 100, QByteArray::fromHex("12345678"));
    const QByteArray fetch = QByteArray::fromHex("1002005C5E16");
    const QByteArray readVw100 =
        QByteArray::fromHex("681B1B6802007C32010000000000 0E00000401120A100400020001840003209E16");
    QByteArray answers = plc.answer(readVw100);
    answers += plc.answer(fetch);
    seed("s7x200", "read-vw100", encode(readCall("VW", 100, 2, 2), {}, text(answers)));
    seed("s7x200", "read-ts0", encode(readCall("TS", 0, 2, 2), {}, text(QByteArray(1, char(0xE5)))));
    seed("s7x200", "write-vw2-width3",
         encode(writeCall("VW", 2, 2, 2, 3, 0x12345678), {}, text(QByteArray(1, char(0xE5)))));
    seed("s7x200", "write-v1003-bit", encode(writeCall("V", 1003, 1, 1, 1, 1)));
    seed("s7x200", "block-tn3",
         encode(blockCall("TN", 3, 2, 2), "01F40BB8", text(QByteArray(1, char(0xE5)))));
}

void driverSeeds() {
    using namespace modbuskit;
    // The DLE binary families: a silent read, a single write and a block write each.
    for (const char *harness : {"melqna", "melq", "melq25h", "melq01"}) {
        seed(harness, "read-d100-silent", encode(readCall("D", 100, 2, 2)));
        seed(harness, "write-d100", encode(writeCall("D", 100, 2, 2, 2, 0x1234)));
        seed(harness, "block-d100", encode(blockCall("D", 100, 2, 2), "12345678"));
    }
    // The DVP map over Modbus ASCII.
    seed("deltadvp", "read-d100", encode(readCall("D", 100, 2, 2), {}, text(ascii("010304ABCD1234"))));
    seed("deltadvp", "read-m1536", encode(readCall("M", 1536, 1, 1), {}, text(ascii("0102023412"))));
    seed("deltadvp", "read-x0", encode(readCall("X", 0, 1, 3), {}, text(ascii("01020401020304"))));
    seed("deltadvp", "read-cn2", encode(readCall("CN2", 200, 2, 2), {}, text(ascii("01030412345678"))));
    seed("deltadvp", "read-exception", encode(readCall("D", 0, 2, 1), {}, text(line(":0183027A"))));
    seed("deltadvp", "write-d100", encode(writeCall("D", 100, 2, 2, 3, 0x12345678)));
    seed("deltadvp", "write-m100-bit", encode(writeCall("M", 100, 1, 1, 1, 1)));
    seed("deltadvp", "block-m100", encode(blockCall("M", 100, 1, 2), "12345678"));
    // The temperature controller: 7-byte requests, 8-byte answers.
    seed("thermoctl", "read-two",
         encode(readCall("", 0x10, 2, 2), {}, text(bytes("0703001000123400 0703001100018000"))));
    seed("thermoctl", "write", encode(writeCall("", 0x10, 2, 2, 2, 0x1234)));
    Header setup = readCall("", 0x20, 2, 1);
    setup.entry = fuzzdriver::SetupThenRead;
    setup.value = 9600;
    setup.count = 5;
    seed("thermoctl", "setup-then-read", encode(setup, {}, text(bytes("0703002000FFFF00"))));
    // The FX programming port under its three address maps.
    const QByteArray fxReply = QByteArray("\x02"
                                          "1020"
                                          "\x03"
                                          "AB");
    seed("melfx", "read-d100-e", encode(readCall("D", 100, 2, 1, "FX2N"), {}, text(fxReply)));
    seed("melfx", "read-x0-plain",
         encode(readCall("X", 0, 1, 3, "FX2"), {},
                text(QByteArray("\x02"
                                "01020304"
                                "\x03"
                                "00"))));
    seed("melfx", "read-r10-3u", encode(readCall("R", 10, 2, 1, "FX-3U"), {}, text(fxReply)));
    seed("melfx", "force-m8001", encode(writeCall("M", 8001, 1, 1, 1, 1, "FX2")));
    seed("melfx", "write-d10-dword", encode(writeCall("D", 10, 2, 2, 3, 0x12345678, "FX-3U")));
    seed("melfx", "block-d10", encode(blockCall("D", 10, 2, 2, "FX-1S"), "12345678"));
    // The two Modbus masters.
    seed("modbusascii", "read-mw",
         encode(readCall("MW", 0x10, 2, 2), {}, text(ascii("010302ABCD") + ascii("0103021234"))));
    seed("modbusascii", "read-mb", encode(readCall("MB", 0x10, 1, 1), {}, text(ascii("0101023412"))));
    seed("modbusascii", "read-exception", encode(readCall("MW", 0, 2, 1), {}, text(ascii("018302"))));
    seed("modbusascii", "write-mw-dword", encode(writeCall("MW", 5, 2, 2, 3, 0x12345678)));
    seed("modbusascii", "write-mb-bit", encode(writeCall("MB", 5, 1, 1, 1, 1)));
    seed("modbusascii", "block-mw", encode(blockCall("MW", 5, 2, 2), "12345678"));
    seed("modbusrtu", "read-mw", encode(readCall("MW", 0x10, 2, 2), {}, text(rtu("010304ABCD1234"))));
    seed("modbusrtu", "read-mw-ten",
         encode(readCall("MW", 0, 2, 10), {},
                text(rtu("010310"
                         "00010002000300040005000600070008") +
                     rtu("0103040009000A"))));
    seed("modbusrtu", "read-mb", encode(readCall("MB", 0x10, 1, 1), {}, text(rtu("0101023412"))));
    seed("modbusrtu", "read-exception", encode(readCall("MW", 0, 2, 1), {}, text(rtu("018302"))));
    seed("modbusrtu", "write-mw-dword", encode(writeCall("MW", 5, 2, 2, 3, 0x12345678)));
    seed("modbusrtu", "block-mw", encode(blockCall("MW", 5, 2, 2), "12345678"));
    s7Seeds();
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The text record renders its picture, which needs a GUI application.
    QApplication app(argc, argv);
    root = QString::fromLocal8Bit(argv[1]);
    archiveSeeds();
    screenSeeds();
    tableSeeds();
    driverSeeds();
    return failures == 0 ? 0 : 1;
}
