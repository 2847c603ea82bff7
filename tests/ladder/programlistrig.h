#pragma once
// The program list linked over a cable to a PLC whose program is one LD X0 per step, and a
// hand on its key pad.
#include "core/globals.h"
#include "core/params.h"
#include "ladder/instructiontables.h"
#include "ladder/monitorthread.h"
#include "ladder/programlist.h"
#include "support/fxprogrampeer.h"
#include "support/pacedcable.h"
#include "sysmenu/menulinks.h"

#include <QStackedWidget>
#include <QtTest>
#include <initializer_list>
#include <memory>
#include <vector>

namespace listrig {

enum Key { Mode = 0, More = 18, Clr = 24, Sp = 25, Go = 29, Up = 27, Down = 28 };
// Digit keys of the number pages.
constexpr int kDigitKey[10] = {3, 9, 15, 21, 4, 10, 16, 22, 5, 11};

struct Rig {
    explicit Rig(FxProgramPeer::Family family = FxProgramPeer::FX3U,
                 const std::vector<std::uint16_t> &atZero = {}) {
        for (int i = 0; i < 24; ++i)
            stack.addWidget(new QWidget);
        menuLinks().systemStack = [this] { return &stack; };
        menuLinks().screenSize = [] { return QSize(320, 240); };
        peer = std::make_unique<FxProgramPeer>(cable.peerFd(), family);
        peer->setSteps(0, std::vector<std::uint16_t>(FxProgramPeer::kSteps, 0x2400));
        if (!atZero.empty()) peer->setSteps(0, atZero);
        pcPortNames[0] = cable.panelPath();
        list = std::make_unique<ProgramList>();
        list->openPort(1);
        // The first read follows the type check from a timer.
        QVERIFY(QTest::qWaitFor([this] { return list->lineCount > 0 || plcFamily == ladder::NoPlc; }, 10000));
        peer->clearFrames();
    }
    ~Rig() { menuLinks() = {}; }
    void press(std::initializer_list<int> keys) {
        for (int key : keys)
            list->show_IL(key);
    }
    void digits(const char *text) {
        for (const char *c = text; *c; ++c)
            list->show_IL(kDigitKey[*c - '0']);
    }
    QString row(int r) const { return list->rowText(r); }
    int stepAtTop() const { return list->lineSteps.value(list->topLine); }
    std::vector<std::uint16_t> steps(int first, int count) const {
        std::vector<std::uint16_t> out;
        for (int i = 0; i < count; ++i)
            out.push_back(peer->step(first + i));
        return out;
    }
    QStackedWidget stack;
    PacedCable cable;
    std::unique_ptr<FxProgramPeer> peer;
    std::unique_ptr<ProgramList> list;
};

// The tables we ship and the monitor thread, for a test case.
inline void startTestCase() {
    ladder::tableFolder() =
        qEnvironmentVariable("PANELSIM_SOURCE_DIR") + QStringLiteral("/assets/sys_language/");
    ensureMonitorThread();
}

// The globals the page reads, as each test function starts.
inline void resetGlobals(std::uint16_t sound) {
    systemValues.touchSound = sound;
    panelModelName = QStringLiteral("ZV-408-CT-00");
    readStartStep = 0;
}

} // namespace listrig
