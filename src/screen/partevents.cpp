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
