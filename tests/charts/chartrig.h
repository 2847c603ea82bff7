#pragma once
// Builds chart records through the part factory onto a white page, sends events, probes pixels.
#include "charts/chartbuilders.h"
#include "core/segments.h"
#include "screen/partevents.h"
#include "screen/partfactory.h"
#include "screen/recordwalk.h"
#include "support/chartrecords.h"
#include "support/partdevices.h"
#include "support/pixelprobe.h"
#include "support/screenwriter.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QWidget>

namespace chartrig {

// The first part the record makes on page, cast to Chart; null when none.
template <typename Chart> Chart *build(QWidget &page, const QByteArray &record) {
    charts::installPartBuilders();
    const QByteArray file = screenfile::ScreenFileWriter().size(800, 480).add(record).bytes();
    RecordWalk walk(file.constData(), file.size());
    PartRecord r;
    if (walk.next(r) != RecordWalk::Status::Record) return nullptr;
    FactoryLayer layer;
    layer.parent = &page;
    if (PartFactory::build(r, layer) != PartFactory::Outcome::Created) return nullptr;
    return page.findChild<Chart *>();
}

inline void send(QWidget *part, QEvent::Type type) {
    QEvent e(type);
    QCoreApplication::sendEvent(part, &e);
}

inline void refresh(QWidget *part) {
    send(part, partevents::PartRefreshEvent);
}

inline QColor rgb(uint32_t word) {
    return QColor(int(word & 0xFF), int((word >> 8) & 0xFF), int((word >> 16) & 0xFF));
}

} // namespace chartrig
