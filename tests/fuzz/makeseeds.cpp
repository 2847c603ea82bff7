// Writes the seed corpus of every harness with the tests' own file and frame writers:
//   fuzz_seeds <folder>   makes <folder>/<harness>/<seed> for each harness.
// The seeds are made at build time, so the repository keeps no generated binaries.
#include "alarminput.h"
#include "dayloginput.h"
#include "driverinput.h"
#include "ladderinput.h"
#include "macroinput.h"
#include "recipeinput.h"
#include "support/advancealarmrecords.h"
#include "support/alarmhistoryrecords.h"
#include "support/binwriter.h"
#include "support/buttonrecord.h"
#include "support/devicedat.h"
#include "support/driverlib.h"
#include "support/inputrecords.h"
#include "support/macrowriter.h"
#include "support/modbustestkit.h"
#include "support/packagewriter.h"
#include "support/paramfile.h"
#include "support/partrecords.h"
#include "support/projectwriter.h"
#include "support/s7peers.h"
#include "support/screenwriter.h"
#include "support/tarwriter.h"
#include "support/xorframes.h"
#include "tablesinput.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <string>

namespace {

// The folder named on the command line; every seed lands under root/<harness>/<name>, so main sets
// it before any generator runs.
QString root;
// Counts the seeds that could not be written. Writing goes on after a failure, so one run reports
// every bad seed, and main turns a nonzero count into exit status 1.
int failures = 0;

// Makes the harness's folder on each call, then writes the whole seed, truncating one of the same
// name so a rerun replaces the corpus. A short write counts as a failure just as a failed open
// does.
void seed(const QString &harness, const QString &name, const QByteArray &bytes) {
    QDir().mkpath(root + "/" + harness);
    QFile file(root + "/" + harness + "/" + name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write the seed %s/%s\n", qPrintable(harness), qPrintable(name));
        ++failures;
    }
}

// Converts with the explicit size rather than as a C string, so binary headers holding zero bytes
// reach the file whole instead of stopping at the first zero.
void seed(const QString &harness, const QString &name, const std::string &bytes) {
    seed(harness, name, QByteArray(bytes.data(), qsizetype(bytes.size())));
}

// ---- archive and package

void archiveSeeds() {
    // One tar with a folder entry and two files; the same bytes are reused for the gzip seed, so
    // the two archive seeds differ only in the compression.
    const QByteArray tar =
        TarWriter().folder("pages/").file("pages/image1.pag", "page").file("di200.ifo", "info").bytes();
    seed("archive", "plain.tar", tar);
    seed("archive", "gzip.tgz", gzipBytes(tar, "project.tar"));
    // A 120-character name is longer than the 100 bytes of the ustar name field, so this seed
    // takes the writer's long-name form.
    seed("archive", "long-name.tar", TarWriter().longName(QByteArray(120, 'n')).data("x").bytes());
    seed("package", "two-entries",
         PackageWriter().version("V1.0").entry("di200.ifo", "info").entry("Pages.sys", "pages").bytes());
    // A package with a version and no entries covers the empty case.
    seed("package", "empty", PackageWriter().version("V2").bytes());
}

// ---- screen files

void screenSeeds() {
    using namespace screenfile;
    using namespace partrecords;
    // One 800×480 page with a background colour, three closed shapes, a line, a text, a clock, a
    // data table and a data address record, so the screen reader meets several record kinds in one
    // file.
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

    // A page of operating parts: a button moved to (20, 300), a numeric input with its defaults, a
    // key and a label.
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

    // For each type the part records know, one page holding that type's sample record in both of
    // its variants, named after the type, e.g. type 12 gives type12.pag.
    for (uint16_t type : knownTypes()) {
        ScreenFileWriter page;
        page.size(800, 480).add(sampleRecord(type, true).bytes).add(sampleRecord(type, false).bytes);
        seed("screen", QStringLiteral("type%1.pag").arg(type), page.bytes());
    }
}

// ---- project tables

QByteArray readBack(const QString &path) {
    // Returns an empty array when the file is missing or cannot be opened, so a table the project
    // writer did not make becomes an empty seed rather than an error.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Low byte first: le16(0x0203) gives the bytes 03 02.
QByteArray le16(uint16_t v) {
    return QByteArray(1, char(v & 0xFF)) + QByteArray(1, char(v >> 8));
}

void tableSeeds() {
    using namespace fuzztables;
    // Each seed carries a reader choice, the four counts and the file. The counts default to zero;
    // the tables harness stores them in the project information as the page, window, keypad and
    // comment-group counts before it reads.
    auto put = [](Reader reader, const QString &name, const QByteArray &file, Counts counts = {}) {
        seed("tables", name, encode(reader, std::string_view(file.constData(), size_t(file.size())), counts));
    };
    // The project writer works on real files; the temporary folder and everything in it go away
    // when dir leaves scope at the end of this function.
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    ProjectWriter project(folder);
    project.com1("MelFX", 1024, 8).commentGroups(2).startPage(1);
    project.page({1, 1, 1, 0, 0, 0}).page({2, 2, 0, 1, 1, 500}).window({3, 1, 0, 0, 0, 0}).keypad(1, 0);
    // The counts {2, 1, 1, 0} agree with the two pages, one window and one keypad just added, so
    // the Pages.sys reader first sees a file that matches its counts.
    put(PagesSys, "pages.sys", project.pagesSys().data(), {2, 1, 1, 0});
    put(ProjectInformation, "di200.ifo", project.projectInfo().data());

    // The comment files are written into the temporary folder and read back below, one seed per
    // file.
    project.writeCommentList({QByteArray(15, 'a'), QByteArray(15, 'b')});
    project.writeCommentGroup(1, {QByteArray(15, 'c')});
    project.writeGroupTexts(1, {{1, {{1, "first", 2}, {2, "second", 0}}}});
    project.writeListTexts({{1, "list one", 1}, {2, "list two", 0}});
    // The harness writes one input to every comment file, so each real file becomes its own seed.
    // The single comment group matches group 1 written above and survives the harness's modulo 4.
    for (const char *name : {"CommentList.dat", "1.dat", "1.cmt", "CommentList.cmt"})
        put(Comments, QStringLiteral("comments-") + name, readBack(folder + name), {0, 0, 0, 1});

    // Two users; "1234" is also the password the tables harness logs in with after loading, so the
    // seed reaches a successful login.
    put(Passwords, "himitz.jap",
        ProjectWriter::passwordFile({{1, "1234"}, {15, "admin"}}, "HDW", internalWordTag("HDW", 10, 20))
            .data());

    // Each text follows a le16 equal to its length: 3 before "ABC" and 5 before "hello".
    put(AsciiCommands, "ascii-commands", le16(3) + le16(3) + "ABC" + le16(0) + le16(5) + "hello");
    // The group block is 514 bytes whose last two bytes are 2 and 0, the same value le16(2) writes
    // low byte first.
    QByteArray advance = QByteArray(1, 7) + le16(0) + QByteArray(65, 'g') + QByteArray(1332, 'p') + le16(2);
    QByteArray group(514, 'G');
    group[512] = 2;
    group[513] = 0;
    advance += group + QByteArray(105, '1') + QByteArray(105, '2');
    put(AdvanceAlarms, "advance-alarms", advance);
    // The banner's last two bytes hold 2 low byte first, and the trigger's last byte is 1; the
    // filler letters only make the field boundaries visible in a dump.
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
    // The parameter file comes from the test support's builder; the harness writes it to
    // parameterFilePath() before reading.
    put(ParameterFile, "parameters.ini", paramfile::build());
    // A one-character system.ini, and an offset file of one number ended by CR LF.
    put(SystemIni, "system.ini", "7");
    put(OffsetFile, "offset", "12\r\n");

    // Builds an entry field by field, so the table below reads as connection, device, address,
    // kind and count.
    auto entry = [](uint8_t connection, const char *device, int32_t address, uint8_t kind, uint16_t count) {
        devdat::Entry e;
        e.connection = connection;
        e.device = device;
        e.address = address;
        e.kind = kind;
        e.count = count;
        return e;
    };
    // Two groups of entries in the first table and one in the second. The entries cover an empty
    // device name and address 0x7FFFFFFF, the largest int32, next to ordinary ones.
    put(DeviceDat, "device.dat",
        devdat::fileBytes(
            {{1, {entry(1, "D", 100, 2, 2), entry(2, "", 16, 2, 2), entry(4, "M", 8000, 1, 1)}, {}},
             {2, {entry(1, "X", 0x7FFFFFFF, 1, 1), entry(3, "D", 0, 2, 1)}, {}}},
            {{3, {entry(1, "CN2", 200, 2, 4)}, {}}}));
}

// ---- compiled macros

std::string stdBytes(const QByteArray &bytes) {
    // The macro input's encoder takes std::string, so each assembled program is converted.
    return bytes.toStdString();
}

void macroSeeds() {
    using namespace macrowriter;
    // The internal devices (HD, HM, IIW) and the PLC devices (D, M, CN2) that the programs below
    // read and write.
    const Device hd0{"HD", 0, 1, 1, 255, 0, 0};
    const Device hd1{"HD", 1, 2, 1, 255, 0, 0};
    const Device hdBit{"HD", 2, 1, 0, 3, 0, 0};
    const Device hm{"HM", 7, 1, 0, 255, 0, 0};
    const Device hdFloat{"HD", 20, 1, 3, 255, 0, 0};
    const Device hdLong{"HD", 30, 8, 2, 255, 0, 0};
    const Device iiw{"IIW", 17, 1, 0, 255, 0, 0};
    const Device plcWord{"D", 100, 2, 1, 255, 1, 1};
    const Device plcBit{"M", 12, 1, 0, 255, 2, 0};
    const Device plcLong{"CN2", 200, 7, 2, 255, 4, 2};

    // Counts HD0 up to 100 with a backward jump.
    Assembler loop;
    // Taken before the first instruction, so JumpIfTrue returns to the Inc. The loop runs while
    // HD0 < 100 and falls through to the end once HD0 reaches 100.
    const int top = loop.here();
    loop.device(Inc, hd0);
    loop.device(PushDevice, hd0);
    loop.push(100);
    loop.op(Lt);
    loop.op(JumpIfTrue, top);
    loop.end();

    // Every arithmetic, comparison, logic and device opcode once, and a sub-macro call.
    Assembler arithmetic;
    // Each binary op gets -7.5 and 2.25, so the bit, shift and logic ops also see negative and
    // fractional operands. Neg, LogicNot and BitNot are then chained on the result before it is
    // stored to HD1.
    for (const Op o : {Add, Sub, Mul, Div, Mod, Gt, Ge, Lt, Le, Eq, Ne, LogicAnd, LogicOr, BitAnd, BitOr,
                       BitXor, Shl, Shr}) {
        arithmetic.push(-7.5);
        arithmetic.push(2.25);
        arithmetic.op(o);
        arithmetic.op(Neg);
        arithmetic.op(LogicNot);
        arithmetic.op(BitNot);
        arithmetic.device(Store, hd1);
    }
    // The compound operators act on the long device with the constant 3 on the stack.
    for (const Op o : {AddTo, SubFrom, MulBy, DivBy, ModBy}) {
        arithmetic.push(3);
        arithmetic.device(o, hdLong);
    }
    arithmetic.device(Dec, hdFloat);
    arithmetic.push(1.5);
    arithmetic.device(Store, hdFloat);
    arithmetic.constant(ArgConst, 2);
    arithmetic.op(Call, 4);
    arithmetic.end();

    // A multi-way branch on the selector.
    Assembler branch;
    branch.device(PushDevice, hd0);
    branch.op(SetSelector);
    // next tracks where the following case begins; each pass overwrites it with the position right
    // after the Jump.
    int next = branch.here();
    for (int label = 0; label < 3; ++label) {
        branch.push(label);
        // op returns the position of the instruction it emitted, so its target can be patched once
        // the next case's start is known. For label 1: push 1, Case, and on a mismatch control
        // goes to the start of label 2's test.
        const int test = branch.op(Case);
        branch.push(label * 10);
        branch.device(Store, hd1);
        const int out = branch.op(Jump);
        next = branch.here();
        branch.patch(test, next);
        branch.patch(out, next + 100); // past the end: the macro ends as a bad program counter
    }
    branch.end();

    // The built-ins: bits, fill and copy, mathematics, screens and windows, the text buffer.
    // Arguments are pushed in order: a number as a constant, a device as itself.
    struct Argument {
        double constant = 0;
        const Device *device = nullptr;
        bool negated = false;
    };
    Assembler builtins;
    // Pushes the arguments in order, a device through ArgDevice and a number through ArgConst, or
    // their negated forms, then emits Call with the built-in's number.
    auto call = [&builtins](int n, std::initializer_list<Argument> arguments) {
        for (const Argument &a : arguments) {
            if (a.device)
                builtins.device(a.negated ? ArgNegDevice : ArgDevice, *a.device);
            else
                builtins.constant(a.negated ? ArgNegConst : ArgConst, a.constant);
        }
        builtins.op(Call, n);
    };
    call(1, {{0, &hdBit}});
    call(2, {{0, &hdBit}});
    call(3, {{0, &iiw}});
    call(10, {{7}, {0, &hd0}, {20}});
    call(11, {{0, &hd0}, {0, &plcWord}, {5}});
    // Built-ins 14 to 29 take one constant, 0.5. Numbers 19 and 25 also get a second argument, the
    // constant 2 pushed as ArgNegConst. A Drop follows each call.
    for (int n = 14; n <= 29; ++n) {
        if (n == 19 || n == 25)
            call(n, {{0.5}, {2, nullptr, true}});
        else
            call(n, {{0.5}});
        builtins.op(Drop);
    }
    call(5, {{3}});
    // Numbers 6 to 9 each take the two constants 1 and 2.
    for (int n = 6; n <= 9; ++n)
        call(n, {{1}, {2}});
    call(32, {{1}});
    call(33, {{0, &hd0}, {6}, {1}});
    call(34, {{0, &hd1, true}});
    call(35, {{3.14159}, {2}});
    call(37, {{0, &hdLong}, {3}});
    call(30, {{1}});
    call(31, {{4}});
    call(36, {});
    call(13, {{0, &plcLong}});
    call(12, {{1}});
    builtins.end();

    // PLC devices placed by the device-address tables, bit, word and double word.
    Assembler plc;
    plc.device(PushDevice, plcWord);
    plc.device(PushDevice, plcLong);
    plc.op(Add);
    plc.device(Store, plcLong);
    plc.device(Inc, plcBit);
    plc.device(PushDevice, hm);
    plc.device(Store, plcBit);
    plc.end();

    // A macro that never ends by itself, and one that waits ten seconds: both end at the stop.
    Assembler endless;
    // device returns the Inc's position, so the Jump goes back to it and the program repeats
    // without end.
    const int again = endless.device(Inc, hd0);
    endless.op(Jump, again);
    Assembler delay;
    delay.constant(ArgConst, 10000);
    delay.op(Call, 12);
    delay.end();

    // Builds a macro.dat record: id, sub-macro flag, periodic mode and period in seconds, all zero
    // unless given.
    auto record = [](int id, bool sub = false, uint8_t periodic = 0, uint16_t seconds = 0) {
        Record r;
        r.id = id;
        r.subMacro = sub;
        r.periodic = periodic;
        r.periodSeconds = seconds;
        return r;
    };
    // Eight records, ids 1 to 8, one for each program below. Id 2 is marked as a sub-macro, id 3
    // has periodic mode 2, and id 6 has mode 1 with a period of one second.
    const QByteArray table = macroDat({record(1), record(2, true), record(3, false, 2), record(4), record(5),
                                       record(6, false, 1, 1), record(7), record(8)});
    // Four device-address sections concatenated; the sections mix bit and word devices with their
    // start addresses.
    QByteArray addresses;
    addresses += deviceAddressSection({{2, "D", 0}, {1, "M", 400}});
    addresses += deviceAddressSection({{1, "M", 0}, {2, "D", 64}});
    addresses += deviceAddressSection({{2, "DB", 0}});
    addresses += deviceAddressSection({{2, "CN2", 1000}, {1, "X", 3000}});
    // Id 8 reuses the arithmetic program's bytes, so two macro ids hold the same code.
    const std::vector<fuzzmacro::Program> programs = {
        {1, stdBytes(loop.bytes())},     {2, stdBytes(arithmetic.bytes())}, {3, stdBytes(branch.bytes())},
        {4, stdBytes(builtins.bytes())}, {5, stdBytes(plc.bytes())},        {6, stdBytes(endless.bytes())},
        {7, stdBytes(delay.bytes())},    {8, stdBytes(arithmetic.bytes())},
    };
    const std::string_view tableView(table.constData(), size_t(table.size()));
    const std::string_view addressView(addresses.constData(), size_t(addresses.size()));
    // One seed per macro id over the same tables and programs. Odd ids (1, 3, 5, 7) set
    // kThenSchedule, so the scheduler's scan and round-robin start follow their run.
    for (uint8_t id = 1; id <= 8; ++id) {
        fuzzmacro::Header header;
        header.macroId = id;
        header.options = id % 2 ? fuzzmacro::kThenSchedule : 0;
        seed("macro", QStringLiteral("run-%1").arg(id),
             fuzzmacro::encode(header, tableView, addressView, programs));
    }
    fuzzmacro::Header none;
    none.macroId = 9; // no such macro
    // Empty tables and a lone program 9.
    seed("macro", "no-tables", fuzzmacro::encode(none, {}, {}, {{9, stdBytes(loop.bytes())}}));
}

// ---- ladder tools

// Program words as the PLC sends them: four hex characters each, the low byte first.
std::string programText(const std::vector<int> &words, std::size_t steps = 256) {
    // Words past the list are padded with 0xFFFF up to steps. Each word becomes four upper-case
    // hex characters, low byte first: 0x2400 gives "0024", and 256 steps give 1024 characters.
    QByteArray text;
    for (std::size_t i = 0; i < steps; ++i) {
        const int w = i < words.size() ? words[i] : 0xFFFF;
        text += QByteArray::number(w & 0xFF, 16).toUpper().rightJustified(2, '0');
        text += QByteArray::number((w >> 8) & 0xFF, 16).toUpper().rightJustified(2, '0');
    }
    return text.toStdString();
}

void ladderSeeds() {
    using fuzzladder::answer;
    // Basic instructions, MC, RST D, an applied MOV, a 32-bit DMOVP, a comparison, a string.
    const std::vector<int> mixed = {
        0x2400, 0x3408, 0xC500,       0x01C0, 0x8800, 0xF4F8, 0xB003, 0xB805, 0x0002, 0x8D02, 0x000A,
        0x0000, 0x8864, 0x000B,       0x0000, 0x000D, 0x863A, 0x8000, 0x0218, 0x8064, 0x8000, 0x8614,
        0x8600, 0x1219, 0x80A0,       0x8086, 0x8001, 0x8000, 0x8600, 0x8600, 0x8000, 0x8000, 0x03D4,
        0x8600, 0x8600, 0x8005,       0x8000, 0x03A2, 0x8A41, 0x8A42, 0x8043, 0x8600, 0x8600, 0x0600,
        0x800A, 0x8000, 0x0E00 | 210, 0x80A0, 0x8086, 0x8001, 0x8000, 0x000F};
    // Decode mode keeps the header's default family 3 and first step 0 for the first seed.
    fuzzladder::Header decode;
    decode.mode = fuzzladder::Decode;
    seed("ladder", "decode-mixed", withHeader(decode, programText(mixed)));
    // The three words that follow come after the first step is moved to 32.
    decode.firstStep = 32;
    seed("ladder", "decode-starts-in-operands", withHeader(decode, programText({0x8600, 0x8000, 0x2400})));
    decode.family = 0;
    // 254 steps of 0xFFFF and then 0x0218 put that word at step 254; programText pads step 255
    // with 0xFFFF, so it sits one step before the end.
    std::vector<int> tail(254, 0xFFFF);
    tail.push_back(0x0218);
    seed("ladder", "decode-applied-at-the-end", withHeader(decode, programText(tail)));

    // A FX3U on the line: link check, type words, the block in eight pieces, the RUN bit, the
    // batch monitor, the per-row reads, an index register.
    const std::string block =
        programText({0x2400, 0x3408, 0xC500, 0x0002, 0x8D02, 0x0600, 0x800A, 0x8000, 0x2608, 0x000F});
    // The answers are consumed in the order the tools send their requests, so this order must
    // follow that sequence.
    std::string script =
        answer(fuzzladder::Ack) + answer(fuzzladder::Frame, "245E") + answer(fuzzladder::Frame, "803E");
    for (int piece = 0; piece < 8; ++piece)
        script += answer(fuzzladder::Frame, std::string_view(block).substr(std::size_t(piece) * 128, 128));
    // After the program block come the answers to the remaining reads, the four per-row reads
    // among them.
    script += answer(fuzzladder::Frame, "01");
    script += answer(fuzzladder::Frame, "1010");
    for (int row = 0; row < 4; ++row)
        script += answer(fuzzladder::Frame, "0500");
    script += answer(fuzzladder::Frame, "0500");
    fuzzladder::Header link;
    link.mode = fuzzladder::Link;
    // Family 4 under the harness's modulo six.
    link.family = 4;
    seed("ladder", "link-fx3u", withHeader(link, script));
    // A FX2N answering some requests with a bad sum and a NAK.
    std::string faults = answer(fuzzladder::Ack) + answer(fuzzladder::Frame, "245E") +
                         answer(fuzzladder::BadSum, "245E") + answer(fuzzladder::Frame, "245E");
    for (int piece = 0; piece < 8; ++piece)
        faults += piece == 3 ? answer(fuzzladder::Nak)
                             : answer(fuzzladder::Frame,
                                      std::string_view(block).substr(std::size_t(piece) * 128, 128));
    faults += answer(fuzzladder::Frame, "00");
    link.family = 3;
    // Sets a monitored word's bit, which the header reserves 0xFF for none.
    link.wordBit = 5;
    seed("ladder", "link-fx2n-faults", withHeader(link, faults));
}

// ---- recipe CSV files, day log files, alarm files

void recipeSeeds() {
    fuzzrecipe::Header table;
    // The default header with a small CSV table, including a row whose value field is empty and
    // whose third field is set.
    seed("recipecsv", "table", withHeader(table, "ITEM NAME,VALUE\r\nD100,12.5\r\nSpeed,,7\r\n"));
    table.mode = 3 | 2 << 2; // double words in BCD
    table.items = 4;
    // The last row has no line ending, and one data row has no item name.
    seed("recipecsv", "table-bcd-short",
         withHeader(table, "ITEM NAME,VALUE\r\nD100,99999999\r\n,1.23456789E+10\r\nx,-5"));
    table.mode = 2 | 3 << 2; // float
    seed("recipecsv", "table-float", withHeader(table, "ITEM NAME,VALUE\r\nD100,3.4e38\r\nD102,nan\r\n"));
    // Two items over two rows and three columns. The last line has fewer values than the others,
    // and the value fields carry spaces and trailing commas.
    fuzzrecipe::Header advance;
    advance.target = fuzzrecipe::Advance;
    advance.items = 2;
    advance.rows = 2;
    advance.columns = 3;
    seed("recipecsv", "advance",
         withHeader(advance, "ITEM NAME,VALUE\r\nD100, 1.50, 2.00, 3.00, \r\nD101, 4, 5, 6, \r\n"
                             "D120, 7, 8, 9, \r\nD121, 1, 2\r\n"));
    // Mode 1 | 2 << 2 is 9. Its CSV mixes "\n" line endings, an empty row, an exponent too large
    // for a float and a hex-looking value.
    advance.mode = 1 | 2 << 2;
    advance.column = 2;
    seed("recipecsv", "advance-bcd", withHeader(advance, "ITEM NAME,VALUE\n,,,\nA, 1e300, -1, 0x10, \n"));
}

// The head is 6 + 11 × channels bytes: the count as u32 at 0, the channel count as u16 at 4, and
// zeros after. Each row has a u32 per channel (100 × c + r) and an i64 time. With 3 channels the
// head is 39 bytes and each row 20.
QByteArray dayFile(uint32_t count, uint16_t channels, int rowsWritten) {
    // The count need not match rowsWritten, so a day file can claim more rows than it holds.
    BinWriter head(6 + 11 * channels);
    head.u32(0, count).u16(4, channels);
    QByteArray bytes = head.data();
    for (int r = 0; r < rowsWritten; ++r) {
        BinWriter row(4 * channels + 8);
        for (int c = 0; c < channels; ++c)
            row.u32(4 * c, uint32_t(100 * c + r));
        row.i64(4 * channels, 1714700000 + r);
        bytes.append(row.data());
    }
    return bytes;
}

void daylogSeeds() {
    auto put = [](const char *name, const fuzzdaylog::Header &header, const QByteArray &file) {
        seed("daylog", name, withHeader(header, std::string_view(file.constData(), size_t(file.size()))));
    };
    fuzzdaylog::Header header;
    put("three-channels", header, dayFile(25, 3, 25));
    header.pens = 3;
    header.channels[1] = 5; // no such channel in the file
    header.options = 0x13;  // float values
    // The file claims 40 rows but holds 12.
    put("short-file", header, dayFile(40, 2, 12));
    header.points = 3;
    header.options = 0x06; // BCD, 32-bit
    put("few-points", header, dayFile(2, 1, 2));
    // No rows and no channels: the whole file is the 6-byte head.
    put("empty-day", header, dayFile(0, 0, 0));
}

void alarmSeeds() {
    QByteArray history;
    // Four records. Odd i gets a restore time, and even i (2 and 4) has none and is marked active.
    for (int i = 1; i <= 4; ++i) {
        ahrec::History h;
        h.sequence = i;
        h.device = uint16_t(i % 3);
        h.occur = 1714700000 + 60 * i;
        h.restore = i % 2 ? 1714700000 + 90 * i : 0;
        h.active = h.restore == 0;
        h.comment = uint16_t(i);
        history += ahrec::historyBytes(h);
    }
    auto put = [](const char *name, const fuzzalarm::Header &header, const QByteArray &file) {
        seed("alarmfiles", name, withHeader(header, std::string_view(file.constData(), size_t(file.size()))));
    };
    fuzzalarm::Header header;
    put("history", header, history);
    header.options = 3; // accumulate mode, newest first
    // Keeps only the first 212 bytes of the history, cutting the file short.
    put("history-accumulated", header, history.left(3 * 64 + 20));
    header.target = fuzzalarm::RetainedRegion;
    header.options = 3; // dump and CSV
    // The region starts with the bytes 03 00, followed by six slots; odd slots carry a restore
    // time and a final flag of 1.
    QByteArray region = QByteArray::fromRawData("\x03\x00", 2);
    for (int j = 0; j < 6; ++j)
        region += aarec::slotBytes(
            {uint16_t(j % 4), 1714700000 + j, j % 2 ? 1714700100 : 0, 0, 30, 2, uint8_t(j % 2)});
    put("retained", header, region);
    header.size = 2;
    // Same slots, but the two leading bytes become FF FF and the header's size is 2.
    put("retained-over-size", header, QByteArray::fromRawData("\xFF\xFF", 2) + region.mid(2));
}

// ---- driver calls

using fuzzdriver::Header;

// A Read header whose request names the device, address, kind and count. strncpy copies the
// settings text into the fixed field, which is where the CPU model and similar settings go.
Header readCall(const char *device, int address, int kind, int count, const char *settings = "") {
    Header h;
    h.entry = fuzzdriver::Read;
    std::strncpy(h.settings, settings, sizeof h.settings);
    fuzzdriver::setRequest(h, readRequest(1, device, address, 1, kind, count));
    return h;
}

// The write mode and width go into the request, and the value, a count of 1 and the write mode
// also into the header itself.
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

// Built on a word write with write mode 2, width 2 and value 0, then switched to BlockWrite with
// count set to the number of words. The block's data travels as encode's second argument, e.g.
// "12345678".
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
    // Each write is put to the same adapter in order, so state it keeps between calls carries from
    // one answer to the next; the answers are joined into one stream.
    QByteArray answers;
    for (const QByteArray &w : writes)
        answers += adapter.answer(w);
    return answers;
}

// QByteArray::fromHex skips characters that are not hex digits, so the spaces inside these strings
// do not change the bytes.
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
    // The last telegram takes the sixth byte of body, so body must hold at least six bytes.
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
    // The word set here is the one the read seed below asks for.
    s7peers::MpiAdapter adapter;
    adapter.setWord(0x83, 10, 0x1234);
    const QByteArray readMw10 =
        QByteArray::fromHex("000C0303F101320100003301000E00000401120A1002000200008300 0050");
    // The connection's answers go only into the read seed. The write seed's stream holds only its
    // exchange, answered by the same adapter after the read.
    const QByteArray connect = mpiAnswers(adapter, mpiConnectWrites());
    seed("s7x300", "read-mw10",
         encode(readCall("MW", 10, 2, 1), {},
                text(connect + mpiAnswers(adapter, mpiExchangeWrites(readMw10)))));
    const QByteArray writeMw10 =
        QByteArray::fromHex("000C0303F102320100004401000E00060501120A100200020000830000503004001012 34");
    seed("s7x300", "write-mw10",
         encode(writeCall("MW", 10, 2, 2, 2, 0x1234), {},
                text(mpiAnswers(adapter, mpiExchangeWrites(writeMw10)))));
    // These seeds carry no answer bytes: block data only, or nothing.
    seed("s7x300", "block-t5", encode(blockCall("T", 5, 2, 2), "03E70999"));
    seed("s7x300", "write-m1003-bit", encode(writeCall("M", 1003, 1, 1, 1, 1)));

    s7peers::PpiPlc plc;
    plc.setBytes(0x84, 100, QByteArray::fromHex("12345678"));
    const QByteArray fetch = QByteArray::fromHex("1002005C5E16");
    const QByteArray readVw100 =
        QByteArray::fromHex("681B1B6802007C32010000000000 0E00000401120A100400020001840003209E16");
    // The answers to the read and to the fetch, joined in that order.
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

// Two upper-case hex digits of the low byte of the sum of every byte of text.
QByteArray sumDigits(const QByteArray &text) {
    // Example: "AB" sums to 65 + 66 = 131 = 0x83, giving "83"; a sum of 0x10A keeps its low byte
    // and gives "0A".
    unsigned sum = 0;
    for (char c : text)
        sum += static_cast<unsigned char>(c);
    return QByteArray::number(sum & 0xFF, 16).toUpper().rightJustified(2, '0');
}

// The host-link and FP families answer with an XOR-checked text.
void xorSeeds() {
    using xorframes::fp;
    using xorframes::hostLink;
    // C mode: word reads, the flags read one character per flag, and the writes, each after the
    // status read (a running PLC is switched to monitor mode first).
    seed("omhost", "read-dm17", encode(readCall("DM", 17, 2, 2), {}, text(hostLink("@01RD0012345678"))));
    seed("omhost", "read-tc0-flags",
         encode(readCall("TC", 0, 1, 1), {}, text(hostLink("@01RG001001000000000001"))));
    seed("omhost", "read-end-code-15", encode(readCall("DM", 0, 2, 1), {}, text(hostLink("@01RD15"))));
    const QByteArray running = hostLink("@01MS000200");
    seed("omhost", "write-dm5-running",
         encode(writeCall("DM", 5, 2, 2, 3, 0x12345678), {},
                text(running + hostLink("@01SC00") + hostLink("@01WD00"))));
    seed("omhost", "force-tc17",
         encode(writeCall("TC", 17, 1, 1, 1, 1), {},
                text(hostLink("@01MS000300") + hostLink("@01KS00") + hostLink("@01KC00"))));
    seed("omhost", "block-dm100",
         encode(blockCall("DM", 100, 2, 2), "12345678", text(hostLink("@01MS000300") + hostLink("@01WD00"))));
    // FINS in host link: the answer header, the command's echo and its end code.
    const QByteArray fins = "@01FA0040000000";
    seed("omcj1", "read-d100",
         encode(readCall("D", 100, 2, 2), {}, text(hostLink(fins + "0101000012345678"))));
    // Sixteen two-character fields, "01" at positions 0, 3 and 15 and "00" elsewhere, 32
    // characters in all.
    QByteArray flags;
    for (int i = 0; i < 16; ++i)
        flags += (i == 0 || i == 3 || i == 15) ? "01" : "00";
    seed("omcj1", "read-tt5-flags",
         encode(readCall("TT", 5, 1, 1), {}, text(hostLink(fins + "01010000" + flags))));
    seed("omcj1", "read-cn17", encode(readCall("CN", 17, 2, 1), {}, text(hostLink(fins + "010100001234"))));
    seed("omcj1", "write-cio17-bit",
         encode(writeCall("CIO", 17, 2, 1, 1, 1), {}, text(hostLink(fins + "01020000"))));
    seed("omcj1", "write-d17-dword",
         encode(writeCall("D", 17, 2, 2, 3, 0x12345678), {}, text(hostLink(fins + "01020000"))));
    seed("omcj1", "force-tt17",
         encode(writeCall("TT", 17, 1, 1, 1, 1), {},
                text(hostLink(fins + "23010000") + hostLink(fins + "23020000"))));
    seed("omcj1", "block-dr17",
         encode(blockCall("DR", 17, 2, 2), "12345678", text(hostLink(fins + "01020000"))));
    // FP: words travel low byte first; the timer and counter contacts are read by 16.
    seed("panafp", "read-dt12", encode(readCall("DT", 12, 2, 2), {}, text(fp("%01$RD34127856"))));
    seed("panafp", "read-c100", encode(readCall("C", 100, 1, 3), {}, text(fp("%01$RC341278560100"))));
    seed("panafp", "read-idx0", encode(readCall("IDX", 0, 2, 1), {}, text(fp("%01$RD3412"))));
    seed("panafp", "read-refused", encode(readCall("WR", 0, 2, 1), {}, text(fp("%01!42"))));
    seed("panafp", "force-t17", encode(writeCall("T", 17, 1, 1, 1, 1), {}, text(fp("%01$WC"))));
    seed("panafp", "write-dt17-dword",
         encode(writeCall("DT", 17, 2, 2, 3, 0x12345678), {}, text(fp("%01$WD"))));
    seed("panafp", "block-wr5", encode(blockCall("WR", 5, 2, 2), "12345678", text(fp("%01$WC"))));
}

// The STX/ETX families with a byte sum, and the A-series CPU port.
void sumSeeds() {
    // Shared by the three framings below.
    const QByteArray stx(1, '\x02'), etx(1, '\x03');
    // An answer opened by `lead` whose sum covers everything after it up to ETX.
    auto sumAfter = [&](char lead, const QByteArray &body) {
        // The lead byte is outside the sum; the body and ETX are summed. For "017000" the frame is
        // ACK, "017000", ETX, then the two sum digits of "017000" plus ETX.
        const QByteArray closed = body + etx;
        return QByteArray(1, lead) + closed + sumDigits(closed);
    };
    // V series: ACK, station, command echo, status, data low byte first, ETX, sum.
    auto vigor = [&](const QByteArray &body) { return sumAfter('\x06', body); };
    seed("vigorv", "read-d100",
         encode(readCall("D", 100, 2, 2), {},
                text(vigor("015100"
                           "34127856"))));
    seed("vigorv", "read-x0-bytes",
         encode(readCall("X", 0, 1, 3), {},
                text(vigor("015100"
                           "34127856"))));
    seed("vigorv", "read-cn2-200",
         encode(readCall("CN2", 200, 2, 2), {},
                text(vigor("015100"
                           "34127856"))));
    seed("vigorv", "read-nak",
         encode(readCall("M", 9008, 1, 1), {},
                text(QByteArray("\x15"
                                "0151"))));
    seed("vigorv", "force-m9017", encode(writeCall("M", 9017, 1, 1, 1, 1), {}, text(vigor("017000"))));
    seed("vigorv", "write-d100-dword",
         encode(writeCall("D", 100, 2, 2, 3, 0x12345678), {}, text(vigor("016100"))));
    seed("vigorv", "block-y8", encode(blockCall("Y", 8, 1, 2), "12345678", text(vigor("016100"))));
    // FB series: STX, station, command echo, error code, data, sum from STX on, ETX.
    auto facon = [&](const QByteArray &body) { return stx + body + sumDigits(stx + body) + etx; };
    seed("faconfb", "read-d100",
         encode(readCall("D", 100, 2, 2), {},
                text(facon("01460"
                           "12345678"))));
    seed("faconfb", "read-cn2",
         encode(readCall("CN2", 200, 2, 2), {},
                text(facon("01460"
                           "12345678"))));
    seed("faconfb", "read-x17",
         encode(readCall("X", 17, 1, 1), {},
                text(facon("01460"
                           "1234"))));
    seed("faconfb", "read-error-4", encode(readCall("D", 0, 2, 1), {}, text(facon("01464"))));
    seed("faconfb", "force-m100", encode(writeCall("M", 100, 1, 1, 1, 1), {}, text(facon("01420"))));
    seed("faconfb", "write-d100-dword",
         encode(writeCall("D", 100, 2, 2, 3, 0x12345678), {}, text(facon("01470"))));
    seed("faconfb", "write-cn2-200",
         encode(writeCall("CN2", 200, 2, 2, 3, 0x12345678), {}, text(facon("01470"))));
    seed("faconfb", "block-cn2-200", encode(blockCall("CN2", 200, 2, 2), "56781234", text(facon("01470"))));
    // FX computer link: STX, station, PC number, data, ETX, sum; writes are answered ACK.
    auto link = [&](const QByteArray &body) { return sumAfter('\x02', body); };
    seed("fxmodule", "read-d100",
         encode(readCall("D", 100, 2, 2), {},
                text(link("01FF"
                          "12345678"))));
    seed("fxmodule", "read-ts0-bits",
         encode(readCall("TS", 0, 1, 1), {},
                text(link("01FF"
                          "1010000000000001"))));
    seed("fxmodule", "read-x0-bytes",
         encode(readCall("X", 0, 1, 3), {},
                text(link("01FF"
                          "12345678"))));
    seed("fxmodule", "read-cn2",
         encode(readCall("CN2", 200, 2, 2), {},
                text(link("01FF"
                          "12345678"))));
    seed("fxmodule", "read-nak",
         encode(readCall("D", 0, 2, 1), {},
                text(QByteArray("\x15"
                                "01FF06"))));
    seed("fxmodule", "force-m5",
         encode(writeCall("M", 5, 1, 1, 1, 1), {},
                text(QByteArray("\x06"
                                "01FF"))));
    seed("fxmodule", "write-d5-dword",
         encode(writeCall("D", 5, 2, 2, 3, 0x12345678), {},
                text(QByteArray("\x06"
                                "01FF"))));
    seed("fxmodule", "block-d5",
         encode(blockCall("D", 5, 2, 2), "12345678",
                text(QByteArray("\x06"
                                "01FF"))));
    // A series: length, 0x00, 0xFF, command echo, data, sum; the CPU model comes from the settings.
    auto cpu = [](const QByteArray &afterLength) {
        // The length byte counts only what follows it. The sum covers the length byte too and is
        // one raw byte, not hex digits. readEcho plus two data bytes gives a length of 5, a 6-byte
        // frame and then the sum byte.
        QByteArray frame = QByteArray(1, char(afterLength.size())) + afterLength;
        unsigned sum = 0;
        for (char c : frame)
            sum += static_cast<unsigned char>(c);
        return frame + char(sum & 0xFF);
    };
    const QByteArray readEcho = QByteArray::fromHex("00FF02");
    const QByteArray writeAnswer = QByteArray::fromHex("0300FF0402");
    seed("mela", "read-d0-2us",
         encode(readCall("D", 0, 2, 1, "MelA2US"), {}, text(cpu(readEcho + "\x34\x12"))));
    seed(
        "mela", "read-x0-1sh",
        encode(readCall("X", 0, 1, 1, "MelA1SH"), {}, text(cpu(readEcho + QByteArray::fromHex("0F01F000")))));
    seed("mela", "read-m9000-2us",
         encode(readCall("M", 9000, 1, 1, "MelA2US"), {}, text(cpu(readEcho + QByteArray::fromHex("01")))));
    seed("mela", "read-refused",
         encode(readCall("D", 0, 2, 1, "MelA2SH"), {}, text(QByteArray::fromHex("0300FF03"))));
    seed("mela", "force-x3-1sh", encode(writeCall("X", 3, 1, 1, 1, 1, "MelA1SH"), {}, text(writeAnswer)));
    seed("mela", "write-d0-dword-1sh",
         encode(writeCall("D", 0, 2, 2, 3, 0x12345678, "MelA1SH"), {}, text(writeAnswer)));
    seed("mela", "write-unknown-model", encode(writeCall("D", 0, 2, 2, 2, 1, "MelQ"), {}, text(writeAnswer)));
    // Twelve words of four characters each make 48 characters, answered by two write answers.
    seed("mela", "block-d100-2us",
         encode(blockCall("D", 100, 2, 12, "MelA2US"), QByteArray(48, '1').toStdString(),
                text(writeAnswer + writeAnswer)));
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
    // A read header switched to SetupThenRead, with the value 9600 and the count 5.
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
    // One reply serves reads under two of the address maps, chosen by the model in the settings.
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
    // Ten words answered as two frames, eight words and then two.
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
    xorSeeds();
    sumSeeds();
}

} // namespace

int main(int argc, char **argv) {
    // Exit status 2 for a wrong call, kept apart from 1, which means some seeds could not be
    // written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
        return 2;
    }
    // Offscreen is set only when no platform is chosen, and before QApplication exists, so seeds
    // can be made without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The text record renders its picture, which needs a GUI application.
    QApplication app(argc, argv);
    // root must be set before the generators, since every seed call builds its path from it.
    root = QString::fromLocal8Bit(argv[1]);
    archiveSeeds();
    screenSeeds();
    tableSeeds();
    driverSeeds();
    macroSeeds();
    ladderSeeds();
    recipeSeeds();
    daylogSeeds();
    alarmSeeds();
    return failures == 0 ? 0 : 1;
}
