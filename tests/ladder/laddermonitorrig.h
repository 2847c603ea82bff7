#pragma once
// The ladder view on a system stack at page 23, with the program list at page 22, linked over a
// cable to a PLC, and grids put together cell by cell.
#include "core/globals.h"
#include "ladder/ladderlink.h"
#include "ladder/laddermonitor.h"
#include "ladder/programlist.h"
#include "support/fxprogrampeer.h"
#include "support/pacedcable.h"
#include "sysmenu/menulinks.h"
#include "sysmenu/menuwindow.h"

#include <QStackedWidget>
#include <QString>
#include <memory>

// The view on a system stack at page 23, the program list at 22, linked to a PLC.
struct Rig {
    explicit Rig(QSize screen = {800, 600}, FxProgramPeer::Family family = FxProgramPeer::FX3U) {
        menuLinks().systemStack = [this] { return &stack; };
        menuLinks().screenSize = [screen] { return screen; };
        peer = std::make_unique<FxProgramPeer>(cable.peerFd(), family);
        ladderPort.path = cable.panelPath();
        plcFamily = std::uint8_t(family);
        for (int i = 0; i < 22; ++i)
            stack.addWidget(new QWidget);
        list = new ProgramList;
        stack.addWidget(list);
        view = new LadderMonitor;
        stack.addWidget(view);
        programListPage = list;
        ladderMonitorPage = view;
        stack.resize(screen);
        view->resize(screen);
        stack.setCurrentIndex(23);
    }
    ~Rig() {
        view->stopMonitor();
        menuLinks() = {};
        LadderMonitor::setFindHandler({});
    }
    // One element in the grid.
    void put(int row, int column, int kind, const QString &mnemonic = {}, const QString &operand = {},
             int line = -1) {
        view->cellKind[row][column] = kind;
        view->cellMnemonic[row][column] = mnemonic;
        view->cellOperand[row][column] = operand;
        view->cellLine[row][column] = line;
    }
    // Rows of one contact and one coil each: LD X<i> / OUT Y<i> at steps 2i, lines 2i and 2i+1.
    void simpleRungs(int rows, int firstStep = 0) {
        const int nc = view->screenColumns;
        for (int r = 0; r < rows; ++r) {
            const int line = 2 * r;
            put(r, 1, NoContact, "LD", QStringLiteral("X%1").arg(r), line);
            for (int c = 2; c < nc - 1; ++c)
                put(r, c, HorizontalLine);
            put(r, nc - 1, Coil, "OUT", QStringLiteral("Y%1").arg(r), line + 1);
            view->rowStep[std::size_t(r)] = firstStep + 2 * r;
            view->lineStep[std::size_t(line)] = firstStep + 2 * r;
            view->lineStep[std::size_t(line + 1)] = firstStep + 2 * r + 1;
            view->lineMnemonic[std::size_t(line)] = QStringLiteral("LD");
            view->lineMnemonic[std::size_t(line + 1)] = QStringLiteral("OUT");
        }
        view->rowCount = rows;
    }
    QStackedWidget stack;
    PacedCable cable;
    std::unique_ptr<FxProgramPeer> peer;
    ProgramList *list = nullptr;
    LadderMonitor *view = nullptr;
};
