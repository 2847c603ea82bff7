#pragma once
// A history trend chart on a white page beside a logging engine with a manual clock: the
// chart's record, samples taken one engine step each, refreshes and commands.
#include "chartrig.h"
#include "charts/hmi_historytrendchart.h"
#include "support/loggingrig.h"

namespace historyrig {

using chartrecords::HistoryPen;
using chartrecords::HistoryTrend;

const devrec::Tag kWord = partdev::hd(100, 0, 2, 1);

inline HistoryTrend chartRecord(uint16_t points = 10, uint32_t options = 0x800) {
    HistoryTrend h;
    h.part = QRect(0, 0, 200, 150);
    h.plot = QRect(20, 10, 160, 120);
    h.points = points;
    h.options = options;
    h.range.minimum = 0;
    h.range.maximum = 100;
    HistoryPen pen;
    pen.channel = 0;
    h.pens.append(pen);
    return h;
}

struct Rig {
    explicit Rig(const QList<loggingrec::Block> &blocks,
                 const QDateTime &start = QDateTime(QDate(2024, 3, 5), QTime(9, 30)))
        : log(start) {
        log.load(blocks);
        makeWhitePage(page, 240, 180);
    }
    HMI_HistoryTrendChart *add(const HistoryTrend &h) {
        if (!chartrig::build<HMI_HistoryTrendChart>(page, chartrecords::historyTrendChartRecord(h)))
            return nullptr;
        // build() answers the first chart; a later one is the last child.
        const auto all = page.findChildren<HMI_HistoryTrendChart *>();
        return all.isEmpty() ? nullptr : all.last();
    }
    // Each value sampled by one engine step.
    void sample(const QList<int> &values) {
        for (int v : values) {
            partdev::put(kWord, v);
            log.steps(1);
        }
    }
    void sampleRun(int from, int to) {
        for (int v = from; v <= to; ++v)
            sample({v});
    }

    LoggingRig log;
    QWidget page;
};

inline void refresh(QWidget *chart) {
    for (int i = 0; i < 2; ++i)
        chartrig::send(chart, partevents::PartTickEvent);
}

inline void command(QWidget *chart, int type, int times = 1) {
    for (int i = 0; i < times; ++i)
        chartrig::send(chart, QEvent::Type(type));
}

} // namespace historyrig
