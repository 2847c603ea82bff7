// Data lists of 100, 1000 and 10000 rows by 5 columns refreshed with sorting by the first
// column's value, in one run, beside std::stable_sort of the same keys alone. Every refresh reads
// all rows, runs their value operations and sorts them, so its time is set against the page's
// 50 ms tick: the "of_tick" counter is the share of one tick a refresh takes.
#include "core/segments.h"
#include "parts/display/hmi_datalist.h"
#include "screen/partevents.h"
#include "screen/partfactory.h"
#include "screen/recordwalk.h"
#include "support/datalistrecords.h"
#include "support/partdevices.h"
#include "support/screenwriter.h"
#include "support/testenv.h"

#include <QApplication>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <utility>
#include <vector>

namespace {
constexpr int kColumns = 5;
constexpr int kWords = 2000; // HD words the rows share
constexpr double kTickSeconds = 0.050;

devrec::Tag word(int row, int column) {
    return partdev::hd((row * 7 + column) % kWords);
}

int wordValue(int address) {
    return (address * 7919) % 1000;
}

struct List {
    QWidget page;
    HMI_DataList *part = nullptr;
};

std::unique_ptr<List> makeList(int rows) {
    datalistrec::DataList d;
    d.visibleRows = 10;
    d.options = 0; // sort mode 0: by the first column's value
    for (int k = 0; k < kColumns; ++k) {
        datalistrec::Column c;
        c.title = QStringLiteral("C%1").arg(k);
        d.columns << c;
    }
    for (int i = 0; i < rows; ++i) {
        datalistrec::Row r;
        r.number = uint16_t(i + 1);
        for (int k = 0; k < kColumns; ++k)
            r.tags << word(i, k);
        d.rows << r;
    }
    const QByteArray file = screenfile::ScreenFileWriter().add(d.record()).bytes();
    RecordWalk walk(file.constData(), file.size());
    PartRecord record;
    auto list = std::make_unique<List>();
    if (walk.next(record) != RecordWalk::Status::Record) return list;
    FactoryLayer layer;
    layer.parent = &list->page;
    if (PartFactory::build(record, layer) == PartFactory::Outcome::Created)
        list->part = dynamic_cast<HMI_DataList *>(list->page.children().last());
    return list;
}

void tickShare(benchmark::State &state) {
    state.counters["of_tick"] = benchmark::Counter(double(state.iterations()) * kTickSeconds,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_DataListRefresh(benchmark::State &state) {
    const auto list = makeList(int(state.range(0)));
    if (!list->part) {
        state.SkipWithError("the data list was not built");
        return;
    }
    for (auto _ : state) {
        QEvent e{QEvent::Type(PartRefreshEvent)};
        QCoreApplication::sendEvent(list->part, &e);
    }
    tickShare(state);
}

// The same first-column keys with their row numbers, sorted alone each time from the file order.
void BM_StableSortKeys(benchmark::State &state) {
    const int rows = int(state.range(0));
    std::vector<std::pair<double, uint16_t>> keys;
    for (int i = 0; i < rows; ++i)
        keys.emplace_back(double(wordValue((i * 7) % kWords)), uint16_t(i + 1));
    std::vector<std::pair<double, uint16_t>> work;
    for (auto _ : state) {
        work = keys;
        std::stable_sort(work.begin(), work.end(), [](const auto &a, const auto &b) {
            if (a.first != b.first) return a.first > b.first;
            return a.second < b.second;
        });
        benchmark::DoNotOptimize(work.data());
    }
    tickShare(state);
}

BENCHMARK(BM_DataListRefresh)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StableSortKeys)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    resetCoreGlobals(4345);
    createSharedSegments();
    for (int a = 0; a < kWords; ++a)
        partdev::put(partdev::hd(a), wordValue(a));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
