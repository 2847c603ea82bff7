#include "screen/partevents.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <vector>

void sendToParts(QObject *host, QEvent *event, const QString &with, const QStringList &without) {
    if (!host || !event) return;
    std::vector<QPointer<QObject>> receivers;
    for (QObject *child : host->children())
        if (child->isWidgetType()) receivers.emplace_back(child);
    for (const QPointer<QObject> &child : receivers) {
        // A part may close its own window or an in-page slot while it handles the event.
        if (!child || child->parent() != host) continue;
        const QString name = child->objectName();
        if (!with.isEmpty() && !name.contains(with)) continue;
        bool excluded = false;
        for (const QString &word : without)
            excluded = excluded || name.contains(word);
        if (excluded) continue;
        event->setAccepted(true);
        QCoreApplication::sendEvent(child, event);
    }
}

void PartRoster::rebuild(QObject *host) {
    m_seen = host->children();
    m_receivers.clear();
    for (QObject *child : std::as_const(m_seen)) {
        if (!child->isWidgetType()) continue;
        const QString name = child->objectName();
        bool excluded = false;
        for (const QString &word : std::as_const(m_without))
            excluded = excluded || name.contains(word);
        if (!excluded) m_receivers.append(child);
    }
}

void PartRoster::send(QObject *host, QEvent *event) {
    if (!host || !event) return;
    const QObjectList &now = host->children();
    if (now.constData() != m_seen.constData() || now.size() != m_seen.size()) rebuild(host);
    // Local copies share the lists, so a receiver that closes the host frees nothing read here.
    const QList<QObject *> receivers = m_receivers;
    const QList<QObject *> seen = m_seen;
    const QPointer<QObject> guard(host);
    bool changed = false;
    for (QObject *child : receivers) {
        if (!guard) return;
        changed = changed || host->children().constData() != seen.constData();
        // A part may close its own window or an in-page slot while it handles the event.
        if (changed && !host->children().contains(child)) continue;
        event->setAccepted(true);
        QCoreApplication::sendEvent(child, event);
    }
}
