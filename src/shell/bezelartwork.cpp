/*
 * Draws panel-front pictures in code and caches them by picture name. picture() maps a bezel-table
 * picture name to the one model it is drawn for. draw() then takes that model's bezel size, screen
 * size and areas from the panel model tables and paints, each layer over the last: the body, the
 * drag-band groove, the screen recess, the buttons or function keys, and the lamp socket. Results
 * go into the process-wide pixmap cache under a key built from the name, so repeated calls reuse a
 * drawing until the cache evicts it.
 */
#include "shell/bezelartwork.h"

#include "shell/panelmodels.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QRadialGradient>

namespace bezelartwork {
namespace {

// Each picture is drawn for one model of the rows that use it; other rows scale it to their size.
struct PictureModel {
    const char *picture;
    const char *model;
};
// Names are compared exactly, character for character, so each name given to picture() must match
// its entry as written here, prefix included.
constexpr PictureModel kPictureModels[] = {
    {":/images/ZV406GS.png", "ZV-406-GS-00"}, {":/images/ZV406CT.png", "ZV-406-CT-00"},
    {":/images/ZV408.png", "ZV-408-CT-00"},   {":/images/ZV410.png", "ZV-410-CT-00"},
    {"images/ZR305.png", "ZR-305-CT-0A_H"},   {"images/ZR305V.png", "ZR-305-CT-0A_V"},
    {"images/ZR307CTXS.png", "ZR-307-CT-0S"}, {"images/ZR310.png", "ZR-310-CT-00"},
    {"images/ZR308.png", "ZR-308-CT-00"},
};

// Searches linearly and the first match wins; an unknown name gives an empty string, which
// picture() treats as no picture.
QString modelForPicture(const QString &name) {
    for (const PictureModel &entry : kPictureModels) {
        if (name == QLatin1String(entry.picture)) return QString::fromLatin1(entry.model);
    }
    return {};
}

// Fills the body with a vertical three-stop gradient whose colours depend on zr, inset by one
// pixel so the two-pixel outline stays inside the pixmap, then adds the rim.
void drawBody(QPainter &p, const QRectF &body, bool zr, qreal rx, qreal ry) {
    QLinearGradient shade(body.topLeft(), body.bottomLeft());
    shade.setColorAt(0.0, zr ? QColor(70, 72, 76) : QColor(62, 66, 74));
    shade.setColorAt(0.5, zr ? QColor(46, 47, 50) : QColor(40, 43, 49));
    shade.setColorAt(1.0, zr ? QColor(30, 31, 33) : QColor(26, 28, 33));
    p.setPen(QPen(QColor(14, 14, 16), 2));
    p.setBrush(shade);
    p.drawRoundedRect(body.adjusted(1, 1, -1, -1), rx, ry);
    // A light rim just inside the edge gives the frame some depth.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(zr ? QColor(128, 130, 136) : QColor(96, 104, 118), 1));
    // The rim sits 6 pixels in, so its corner radii shrink by 5 but never below 2: rx 4 gives
    // radius 2, and rx 12 gives 7.
    p.drawRoundedRect(body.adjusted(6, 6, -6, -6), qMax<qreal>(rx - 5, 2), qMax<qreal>(ry - 5, 2));
}

// Paints an 8-pixel recess around the screen with a dark-to-light diagonal gradient, then the
// screen itself in black on top, so the gradient shows only in that margin.
void drawScreenOpening(QPainter &p, const QRect &screen) {
    const QRect recess = screen.adjusted(-8, -8, 8, 8);
    QLinearGradient well(recess.topLeft(), recess.bottomRight());
    well.setColorAt(0.0, QColor(12, 12, 14));
    well.setColorAt(1.0, QColor(58, 60, 64));
    p.setPen(Qt::NoPen);
    p.setBrush(well);
    p.drawRoundedRect(recess, 4, 4);
    p.setBrush(Qt::black);
    p.drawRect(screen);
}

// Draws a rounded key face with a filled right-pointing triangle for run, otherwise an X. The
// symbol's half-size r is a fifth of the shorter side: a 40 by 30 area gives r = 6, so the symbol
// spans 12 pixels.
void drawButton(QPainter &p, const QRect &area, bool run) {
    p.setPen(QPen(QColor(98, 102, 110), 1));
    p.setBrush(QColor(54, 57, 63));
    p.drawRoundedRect(area, 4, 4);
    p.setPen(QPen(QColor(150, 154, 162), 1.5));
    const QPointF c = QRectF(area).center();
    const qreal r = qMin(area.width(), area.height()) / 5.0;
    if (run) {
        p.setBrush(QColor(150, 154, 162));
        const QPointF tri[3] = {c + QPointF(-r, -r), c + QPointF(-r, r), c + QPointF(r, 0)};
        p.drawPolygon(tri, 3);
    } else {
        p.drawLine(c + QPointF(-r, -r), c + QPointF(r, r));
        p.drawLine(c + QPointF(-r, r), c + QPointF(r, -r));
    }
}

// Each key's rectangle comes from functionKeyRect for indices 0 to keyCount-1; no keys are drawn
// when keyCount is 0 or less.
void drawFunctionKeys(QPainter &p, const panelmodels::PressAreas &areas) {
    for (int key = 0; key < areas.keyCount; ++key) {
        const QRect r = panelmodels::functionKeyRect(areas, key);
        QLinearGradient face(r.topLeft(), r.bottomLeft());
        face.setColorAt(0.0, QColor(66, 70, 78));
        face.setColorAt(1.0, QColor(48, 51, 57));
        p.setPen(QPen(QColor(90, 95, 104), 1));
        p.setBrush(face);
        p.drawRoundedRect(r, 5, 5);
        // A short groove marks each key without naming it.
        p.setPen(QPen(QColor(110, 115, 124), 2, Qt::SolidLine, Qt::RoundCap));
        const int y = r.center().y();
        // The groove spans the middle third of the key at its vertical centre; a 60-wide key
        // starting at 0 gets a line from 20 to 39.
        p.drawLine(r.left() + r.width() / 3, y, r.right() - r.width() / 3, y);
    }
}

// The lamp is a diameter-sized circle at pos, drawn one pixel larger on each side, shaded by a
// radial gradient from its centre to its edge.
void drawLampSocket(QPainter &p, QPoint pos, int diameter) {
    const QRectF lamp(pos, QSizeF(diameter, diameter));
    QRadialGradient glass(lamp.center(), diameter / 2.0);
    glass.setColorAt(0.0, QColor(96, 70, 30));
    glass.setColorAt(1.0, QColor(40, 28, 12));
    p.setPen(QPen(QColor(120, 120, 120), 1));
    p.setBrush(glass);
    p.drawEllipse(lamp.adjusted(-1, -1, 1, 1));
}

// Returns a null pixmap when the model has no screen size. zr models get a fixed corner radius of
// 4 instead of the bezel row's radii.
QPixmap draw(const QString &model) {
    const panelmodels::BezelRow &bezel = panelmodels::bezelFor(model);
    const auto size = panelmodels::screenSizeFor(model);
    if (!size) return {};
    const bool zr = panelmodels::isZrModel(model);
    QPixmap pixmap(bezel.size);
    // The window is rectangular or masked to the body's own corners: no background may show.
    pixmap.fill(QColor(20, 20, 22));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF body(QPointF(0, 0), QSizeF(bezel.size));
    drawBody(p, body, zr, zr ? 4 : bezel.rx, zr ? 4 : bezel.ry);

    // The band that drags the window is set off by a faint groove where it ends above the screen.
    const panelmodels::NativeAreas &native = panelmodels::nativeAreasFor(model);
    // The groove is drawn only when it clears the screen recess by a margin: with the screen at y
    // 60, the band must be less than 48 high.
    if (native.dragBandHeight + 4 < bezel.screenPos.y() - 8) {
        p.setPen(QPen(QColor(24, 25, 28), 1));
        p.drawLine(QPointF(24, native.dragBandHeight),
                   QPointF(bezel.size.width() - 24, native.dragBandHeight));
    }

    // The opening takes its size from the model's screen size rather than from the bezel row, and
    // is placed at the row's screen position.
    drawScreenOpening(p, QRect(bezel.screenPos, QSize(size->width, size->height)));
    // zr models get two buttons at their fixed hot-spot positions. The others get their function
    // keys plus run and exit buttons, placed in areas derived from their press areas.
    if (zr) {
        drawButton(p, {QPoint(native.hotSpotAX, native.hotSpotY), native.hotSpotSize}, true);
        drawButton(p, {QPoint(native.hotSpotBX, native.hotSpotY), native.hotSpotSize}, false);
    } else {
        const panelmodels::PressAreas &press = panelmodels::pressAreasFor(model);
        drawFunctionKeys(p, press);
        drawButton(p, panelmodels::runHotSpot(press), true);
        drawButton(p, panelmodels::exitHotSpot(press), false);
    }
    // The lamp is drawn last, so it lies over anything it overlaps.
    drawLampSocket(p, bezel.lampPos, bezel.lampDiameter);
    return pixmap;
}

} // namespace

// An unknown name returns before the cache is touched. Otherwise a cache hit is returned as it is,
// and a miss is drawn and then stored.
QPixmap picture(const QString &name) {
    const QString model = modelForPicture(name);
    if (model.isEmpty()) return {};
    // The prefix keeps these entries apart from other users of the shared cache.
    const QString key = QStringLiteral("bezel:") + name;
    QPixmap cached;
    if (QPixmapCache::find(key, &cached)) return cached;
    cached = draw(model);
    QPixmapCache::insert(key, cached);
    return cached;
}

} // namespace bezelartwork
