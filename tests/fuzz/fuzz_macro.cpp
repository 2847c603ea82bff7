// Any compiled macros with any "macro.dat" and "DeviceAddress.dat": the scheduler loads them into
// its three interpreters as a project load does and runs one macro on its own thread, then
// (when the input asks) one periodic scan and one round-robin start. A macro may loop for ever
// (a project's own fault, which the panel shares): after a short while the scheduler is told to
// stop, as a project reset tells it, and it must then end at once. A run that does not end is a
// hang of the program, which libFuzzer's time-out reports.
#include "core/coretables.h"
#include "core/plcaccess.h"
#include "core/projectinfo.h"
#include "core/segments.h"
#include "core/sramfile.h"
#include "fuzzworld.h"
#include "macro/hmi_script.h"
#include "macroinput.h"
#include "screen/screenloader.h"

#include <QDeadlineTimer>
#include <cstddef>

namespace {

// How long a macro may run before the stop; an input that loops costs this much.
constexpr int kRunMs = 20;

// The program around the scheduler, made once: a private run folder, the segments, memory
// images for every PLC connection, the battery-backed file, a project whose four connections
// each have a section in "DeviceAddress.dat", and two preset strings for the text buffer.
struct MacroWorld : FuzzWorld<QCoreApplication> {
    MacroWorld() : FuzzWorld("fuzz_macro") {
        QDir().mkpath(projectFolder + QStringLiteral("dev"));
        if (!sram::open(projectFolder + QStringLiteral("dev/sram"))) std::abort();
        plcAccess.createImages({0, 4096, 4096, 4096, 4096}, {0, 3, 3, 3, 3});
        uint8_t *info = segmentData(SegmentId::ProjectInfo);
        if (!info) std::abort();
        const struct {
            std::size_t offset;
            const char *text;
        } settings[] = {{offsetof(ProjectInfo, com1Settings), "FX-3U"},
                        {offsetof(ProjectInfo, com2Settings), "MelQ"},
                        {offsetof(ProjectInfo, ethernetSettings), "S7"},
                        {offsetof(ProjectInfo, com3Settings), "FX2N"}};
        for (const auto &s : settings)
            for (std::size_t i = 0; s.text[i]; ++i)
                storeField<uint8_t>(info, s.offset + i, static_cast<uint8_t>(s.text[i]));
        const char commands[] = "\x02\x00\x03\x00"
                                "ABC"
                                "\x05\x00"
                                "hello";
        writeWhole(projectFolder + QStringLiteral("AsciiCommand.dat"), commands, sizeof commands - 1);
        loadAsciiCommands();
    }
};

// Lets the scheduler's thread run the macro for a while, then stops it; the stop must end it.
void finish(HMI_Script &script) {
    if (!script.wait(QDeadlineTimer(kRunMs))) {
        script.requestStop();
        script.wait();
    }
}

} // namespace

extern "C" void panelsimReplayDone() {
    endWorld<MacroWorld>();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    MacroWorld &world = theWorld<MacroWorld>();
    fuzzmacro::Header header;
    if (!takeHeader(data, size, header)) return 0;
    std::size_t pos = sizeof header;
    if (header.macroDatSize > size - pos) return 0;
    const char *bytes = reinterpret_cast<const char *>(data);
    writeWhole(ScreenLoader::projectFilePath("macro.dat"), bytes + pos, header.macroDatSize);
    pos += header.macroDatSize;
    if (header.deviceAddressSize > size - pos) return 0;
    writeWhole(ScreenLoader::projectFilePath("DeviceAddress.dat"), bytes + pos, header.deviceAddressSize);
    pos += header.deviceAddressSize;

    const QString macroFolder = ScreenLoader::projectFilePath("macro");
    QDir(macroFolder).removeRecursively();
    QDir().mkpath(macroFolder);
    while (size - pos >= sizeof(fuzzmacro::ProgramHead)) {
        fuzzmacro::ProgramHead head;
        std::memcpy(&head, data + pos, sizeof head);
        pos += sizeof head;
        const std::size_t length = std::min<std::size_t>(head.size, size - pos);
        writeWhole(ScreenLoader::projectFilePath(QStringLiteral("macro/byte_%1.mco").arg(head.id)),
                   bytes + pos, qint64(length));
        pos += length;
    }

    {
        MacroVm buttonVm;
        MacroVm pageVm;
        HMI_Script script(&buttonVm, &pageVm);
        script.setPendingMacro(header.macroId, true);
        script.start();
        finish(script);
        if (header.options & fuzzmacro::kThenSchedule) {
            script.startPeriodicMacro();
            script.startNextMacro();
            finish(script);
        }
    }
    world.recorder.clear();
    return 0;
}
