// Any bytes as one of the project tables the core reads at a project load: the first byte
// chooses the reader (Pages.sys, the project information, the comment files, the password
// file, the .dat tables, the parameter files, device.dat), four counts feed the readers that
// take them from the project information, and the rest is the file.
#include "core/commentstore.h"
#include "core/coretables.h"
#include "core/devicepolltable.h"
#include "core/globals.h"
#include "core/pagetables.h"
#include "core/params.h"
#include "core/projectinfo.h"
#include "core/securitystore.h"
#include "core/segments.h"
#include "support/projectreset.h"
#include "support/testenv.h"
#include "tablesinput.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdlib>
#include <memory>

namespace {

struct TableWorld {
    TableWorld() {
        static int argc = 1;
        static char name[] = "fuzz_tables";
        static char *argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
        QDir::setCurrent(dir.path());
        pid = QCoreApplication::applicationPid();
    }
    QTemporaryDir dir;
    std::unique_ptr<QCoreApplication> app;
    Recorder recorder;
    qint64 pid = 0;
};

void write(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    file.write(bytes);
}

uint16_t u16At(const uint8_t *data, std::size_t at) {
    return static_cast<uint16_t>(data[at] | data[at + 1] << 8);
}

// The counts the readers take from the block, and a channel of each family with ranges, so
// device.dat's entries meet the same checks as in a running project.
void announce(const fuzztables::Counts &counts) {
    uint8_t *info = segmentData(SegmentId::ProjectInfo);
    if (!info) std::abort();
    storeField<uint16_t>(info, offsetof(ProjectInfo, pageCount), counts.pages);
    storeField<uint16_t>(info, offsetof(ProjectInfo, windowCount), counts.windows);
    storeField<uint16_t>(info, offsetof(ProjectInfo, keypadCount), counts.keypads);
    storeField<uint16_t>(info, offsetof(ProjectInfo, commentGroupCount), counts.commentGroups);
    const struct {
        std::size_t offset;
        const char *text;
    } channels[] = {{offsetof(ProjectInfo, com1PlcType), "DeltaDVP"},
                    {offsetof(ProjectInfo, com2PlcType), "ThermoCtl"},
                    {offsetof(ProjectInfo, com3PlcType), "MelFX"},
                    {offsetof(ProjectInfo, com3Settings), "FX-3U"}};
    for (const auto &channel : channels)
        for (std::size_t i = 0; channel.text[i]; ++i)
            storeField<uint8_t>(info, channel.offset + i, static_cast<uint8_t>(channel.text[i]));
}

void readComments(const QByteArray &file) {
    write(projectFolder + "CommentList.dat", file);
    write(projectFolder + "CommentList.cmt", file);
    for (int g = 1; g <= 3; ++g) {
        write(projectFolder + QString::number(g) + ".dat", file);
        write(projectFolder + QString::number(g) + ".cmt", file);
    }
    commentStore.load();
    int attribute = 0;
    for (int i = 0; i <= 4; ++i) {
        (void)commentStore.entry(i);
        (void)commentStore.listText(i, &attribute);
        for (int g = 0; g <= 4; ++g) {
            (void)commentStore.groupEntry(g, i);
            (void)commentStore.groupText(g, i, 1 + i % 3, &attribute);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Never destroyed: Qt tears its application down badly after libFuzzer calls exit(), and
    // the harness needs it until the end anyway.
    static TableWorld &world = *new TableWorld;
    if (size < fuzztables::kHeaderSize) return 0;
    resetProjectState(world.pid);
    QDir().mkpath(projectFolder);
    QDir().mkpath(QStringLiteral("systemInf"));
    fuzztables::Counts counts{u16At(data, 1), u16At(data, 3), u16At(data, 5), u16At(data, 7)};
    // Every comment group is a file to open; a handful covers the reader.
    counts.commentGroups %= 4;
    announce(counts);
    const QByteArray file(reinterpret_cast<const char *>(data) + fuzztables::kHeaderSize,
                          qsizetype(size - fuzztables::kHeaderSize));

    switch (data[0] % fuzztables::kReaderCount) {
    case fuzztables::PagesSys:
        write(projectFolder + "Pages.sys", file);
        readPagesSys(projectFolder + "Pages.sys");
        break;
    case fuzztables::ProjectInformation: {
        // The load goes on to the comment files of every group the block announces; a handful
        // covers that reader (it has its own entry), thousands would only slow the run.
        QByteArray block = file;
        constexpr qsizetype groups = offsetof(ProjectInfo, commentGroupCount);
        if (block.size() > groups) block[groups] = char(block[groups] & 3);
        if (block.size() > groups + 1) block[groups + 1] = 0;
        write(projectFolder + "di200.ifo", block);
        loadProjectInfo(projectFolder + "di200.ifo");
        break;
    }
    case fuzztables::Comments:
        readComments(file);
        break;
    case fuzztables::Passwords:
        write(projectFolder + "himitz.jap", file);
        securityStore.load();
        securityStore.login(QStringLiteral("1234"));
        break;
    case fuzztables::AsciiCommands:
        write(projectFolder + "AsciiCommand.dat", file);
        loadAsciiCommands();
        break;
    case fuzztables::AdvanceAlarms:
        write(projectFolder + "AdvanceAlarm.dat", file);
        loadAdvanceAlarms();
        break;
    case fuzztables::SystemAlarm:
        write(projectFolder + "system.alm", file);
        loadSystemAlarm();
        break;
    case fuzztables::TimeActions:
        write(projectFolder + "TimeAction.dat", file);
        loadTimeActions();
        break;
    case fuzztables::SoundSetup:
        write(projectFolder + "SoundSetup.dat", file);
        loadSoundSetup();
        break;
    case fuzztables::ParameterFile:
        write(parameterFilePath(), file);
        readSystemParameter();
        break;
    case fuzztables::SystemIni:
        write(QStringLiteral("system.ini"), file);
        readSystemIni();
        break;
    case fuzztables::OffsetFile:
        write(QStringLiteral("offset"), file);
        readOffsetFile();
        break;
    case fuzztables::DeviceDat: {
        DevicePollTable table;
        write(projectFolder + "device.dat", file);
        table.loadFile(projectFolder + "device.dat");
        break;
    }
    }
    world.recorder.clear();
    return 0;
}
