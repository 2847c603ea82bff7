// Converting a full block of 256 program steps into the ladder grid and fitting it to the wide
// screen, beside clearing the same grid memory, which every conversion begins with.
#include "ladder/ladderdump.h"
#include "ladder/laddergrid.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// A block of mixed rungs: series and parallel contacts, blocks, branches, comparisons, boxes.
QStringList fullBlock() {
    ladderdump::Program p;
    int n = 0;
    // Operands run from X0 to X77 in octal, taken from a running count: n = 8 gives X10 and n = 63
    // gives X77, then it wraps.
    auto x = [&] { return QStringLiteral("X%1").arg(n++ % 64, 0, 8); };
    // The same six rungs repeat until the program holds more than 400 text lines.
    while (true) {
        // The coil's Y number uses n after the four x() calls and does not advance it.
        p.line("LD", x())
            .line("AND", x())
            .line("OR", x())
            .line("ANI", x())
            .line("OUT", QStringLiteral("Y%1").arg(n % 64, 0, 8));
        p.line("LD", x())
            .line("MPS")
            .line("AND", x())
            .line("OUT", "Y1")
            .line("MRD")
            .line("ANDP", x())
            .line("OUT", "Y2")
            .line("MPP")
            .line("AND", x())
            .line("OUT", "Y3");
        p.line("LD", x())
            .line("AND", x())
            .line("LD", x())
            .line("AND", x())
            .line("ORB")
            .line("LD", x())
            .line("OR", x())
            .line("ANB")
            .line("OUT", "M0");
        p.applied("LD>=", 229, {"D0", "K100"}).line("AND", x()).applied("MOV", 12, {"K1", "D10"});
        p.line("LD", x());
        for (int i = 0; i < 14; ++i)
            p.line("AND", x());
        p.line("OUT", "Y4");
        p.line("LD", x())
            .applied("DMOV", 12, {"D0", "D2"})
            .applied("SORT", 69,
                     {"D0", "K5", "K3", "D100", "K1", "D200", "K2", "D300", "K4", "D400", "K6", "D500"});
        // The size check runs only after a full pass of all six rungs, so the total can pass 400
        // by up to one pass.
        if (p.texts().size() > 400) break;
    }
    return p.texts();
}

void BM_ConvertAndFit(benchmark::State &state) {
    auto model = std::make_unique<LadderModel>();
    // The program is loaded once; each iteration only converts it again.
    model->loadProgramLines(fullBlock());
    for (auto _ : state) {
        // Reset before each conversion so every iteration starts from the first line.
        model->firstLine = 0;
        model->convertToLadder();
        benchmark::DoNotOptimize(model->rowCount);
    }
    // Rows produced by the last conversion.
    state.counters["rows"] = model->rowCount;
}
BENCHMARK(BM_ConvertAndFit)->Unit(benchmark::kMicrosecond);

void BM_ClearGrid(benchmark::State &state) {
    auto model = std::make_unique<LadderModel>();
    for (auto _ : state) {
        model->clearGrid();
        // Reading a cell after the clear keeps the call from being optimized away.
        benchmark::DoNotOptimize(model->cellKind[0][0]);
    }
}
BENCHMARK(BM_ClearGrid)->Unit(benchmark::kMicrosecond);

} // namespace
