#pragma once
// The custom event types the runtime sends to screen parts, and the walk that hands one event
// to the direct children of a page or pop-up window selected by their objectName.
#include <QEvent>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

namespace partevents {

// Re-read devices, re-evaluate conditions and security, repaint on change.
inline constexpr QEvent::Type PartRefreshEvent = QEvent::Type(11508);
// One periodic animation step (blinking, scrolling, rebuilds counted in ticks).
inline constexpr QEvent::Type PartTickEvent = QEvent::Type(11509);

// Command families sent by buttons; each command is a plain QEvent of its number.
inline constexpr int kListCommandFirst = 11600; // ListCommandEvent
inline constexpr int kListCommandLast = 11613;
inline constexpr int kListCursorOn = 11600;
inline constexpr int kListCursorOff = 11601;
inline constexpr int kListUp = 11602;
inline constexpr int kListDown = 11603;
inline constexpr int kListPageUp = 11604;
inline constexpr int kListPageDown = 11605;
inline constexpr int kAdvanceAlarmTableCommandFirst = 11700; // AdvanceAlarmTableCommandEvent
inline constexpr int kAdvanceAlarmTableCommandLast = 11711;
inline constexpr int kHistoryTrendCommandFirst = 11800; // HistoryTrendCommandEvent
inline constexpr int kHistoryTrendCommandLast = 11810;
inline constexpr int kLoggingListCommandFirst = 11900; // LoggingListCommandEvent
inline constexpr int kLoggingListCommandLast = 11901;
inline constexpr int kLoggingListUp = 11900;
inline constexpr int kLoggingListDown = 11901;

inline bool isListCommand(int type) {
    return type >= kListCommandFirst && type <= kListCommandLast;
}
inline bool isAdvanceAlarmTableCommand(int type) {
    return type >= kAdvanceAlarmTableCommandFirst && type <= kAdvanceAlarmTableCommandLast;
}
inline bool isHistoryTrendCommand(int type) {
    return type >= kHistoryTrendCommandFirst && type <= kHistoryTrendCommandLast;
}
inline bool isLoggingListCommand(int type) {
    return type >= kLoggingListCommandFirst && type <= kLoggingListCommandLast;
}

// The substrings by which each forwarder finds its receivers (case-sensitive).
inline constexpr const char *kAlarmHistoryName = "alarmhistory";
inline constexpr const char *kAlarmListName = "alarmlist";
inline constexpr const char *kDataListName = "datalist";
inline constexpr const char *kAdvanceAlarmTableName = "advancealarmtable";
inline constexpr const char *kHistoryTrendChartName = "historytrendchart";
inline constexpr const char *kLoggingDataListName = "LoggingDataList";
// Static shapes: no periodic work of their own.
inline constexpr const char *kStaticShapeName = "draw";

} // namespace partevents

class QObject;

// Sends event synchronously, in child order, to every direct widget child of host whose
// objectName contains `with` (empty: all) and contains none of `without`. The child list is
// copied first and each receiver re-checked, so a receiver that deletes siblings is safe.
void sendToParts(QObject *host, QEvent *event, const QString &with, const QStringList &without = {});

// The receivers of one sendToParts filter (all names, less those containing any of
// `without`), worked out again only when the host's child list changes. The page tick sends
// through it, so a tick does no per-part string or heap work. Each send goes to the parts in
// child order; once a receiver has added or removed any child of the host, each later part
// is sent the event only while it is still the host's child, and the walk stops if the host
// itself is gone.
class PartRoster {
public:
    explicit PartRoster(QStringList without) : m_without(std::move(without)) {}
    void send(QObject *host, QEvent *event);

private:
    void rebuild(QObject *host);

    QStringList m_without;
    // A copy sharing the host's child list: any change to it makes the host's list a new one.
    QList<QObject *> m_seen;
    QList<QObject *> m_receivers;
};

// The two timer events are known by these names everywhere in the runtime.
using partevents::PartRefreshEvent;
using partevents::PartTickEvent;
