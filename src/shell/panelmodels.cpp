/*
 * Answers per-model bezel questions from fixed tables whose rows pick models by a ModelTest: by
 * prefix, or by the whole text. The screen-size lookup can find nothing and says so. The bezel,
 * native-area and press-area lookups fall back to row 0, so callers always get a row. The helpers
 * below turn a row into rectangles and hit tests that include the right and bottom edges, and cut
 * the rounded bezel outline for models with nonzero radii.
 */
#include "shell/panelmodels.h"

#include <array>

namespace panelmodels {

// A prefix row "ZR-307" also takes "ZR-307-CT-0S". A whole row "ZR-305-CT-0A_H" takes only that
// exact text.
bool ModelTest::matches(const QString &model) const {
    const QLatin1String wanted(text);
    return whole ? model == wanted : model.startsWith(wanted);
}

namespace {

// Tested top to bottom; the first hit wins.
const std::array<ScreenSizeRow, 9> kScreenSizes{{
    {{"ZV-406-GS", false}, 320, 240, -1},
    {{"ZV-406-CT", false}, 320, 240, -1},
    {{"ZV-408-CT", false}, 800, 600, -1},
    {{"ZV-410-CT", false}, 800, 600, -1},
    {{"ZR-305-CT-0A_H", true}, 480, 272, 0},
    {{"ZR-305-CT-0A_V", true}, 272, 480, 1},
    {{"ZR-307", false}, 800, 480, -1},
    {{"ZR-308", false}, 800, 600, -1},
    {{"ZR-310", false}, 800, 480, -1},
}};

// Row 0 is the fallback; the others are tested in order.
const std::array<BezelRow, 12> kBezels{{
    {{"", false}, "", {468, 360}, {59, 60}, {332, 329}, 7, 26, 23},
    {{"ZV-406-GS", false}, ":/images/ZV406GS.png", {466, 362}, {76, 62}, {331, 331}, 8, 26, 23},
    {{"ZV-406-CT", false}, ":/images/ZV406CT.png", {468, 360}, {59, 60}, {332, 329}, 7, 26, 23},
    {{"ZV-408-CT", false}, ":/images/ZV408.png", {1120, 800}, {164, 102}, {856, 751}, 15, 35, 30},
    {{"ZV-410-CT", false}, ":/images/ZV410.png", {1060, 780}, {137, 90}, {817, 742}, 13, 35, 30},
    {{"ZR-305-CT-0A_H", true}, "images/ZR305.png", {674, 456}, {95, 93}, {60, 250}, 13, 0, 0},
    {{"ZR-305-CT-0A_V", true}, "images/ZR305V.png", {456, 674}, {93, 95}, {60, 250}, 13, 0, 0},
    {{"ZR-307-CT-0S", false}, "images/ZR307CTXS.png", {980, 775}, {90, 147}, {817, 742}, 13, 0, 0},
    {{"ZR-307-CT-1S", false}, "images/ZR307CTXS.png", {980, 775}, {90, 147}, {817, 742}, 13, 0, 0},
    {{"ZR-307", false}, "images/ZR310.png", {980, 775}, {90, 147}, {817, 742}, 13, 0, 0},
    {{"ZR-308", false}, "images/ZR308.png", {1115, 855}, {157, 128}, {817, 742}, 13, 0, 0},
    {{"ZR-310", false}, "images/ZR310.png", {978, 775}, {91, 148}, {817, 742}, 13, 0, 0},
}};

// Order matters: "ZR-305" sits before the broader "ZR" prefix so the compact models get their own
// row. Any other ZR model takes the "ZR" row, and unlisted ZV models such as ZV-406-CT take row 0.
const std::array<NativeAreas, 6> kNativeAreas{{
    {{"", false}, 43, {59, 60}, 322, 348, 315, {23, 22}},
    {{"ZV-408-CT", false}, 100, {164, 102}, 849, 896, 731, {35, 30}},
    {{"ZV-410-CT", false}, 88, {137, 90}, 812, 848, 726, {23, 29}},
    {{"ZV-406-GS", false}, 47, {76, 62}, 325, 352, 330, {18, 19}},
    {{"ZR-305", false}, 93, {95, 93}, 812, 848, 726, {23, 29}},
    {{"ZR", false}, 120, {137, 90}, 812, 848, 726, {23, 29}},
}};

// ZR models match no row here and get row 0. The ZV-406-GS row has keyCount 0, so functionKeyAt
// finds no key on that model.
const std::array<PressAreas, 4> kPressAreas{{
    {{"", false}, 385, 63, {52, 31}, 40, 6, 322, 348, 315, {23, 22}},
    {{"ZV-406-GS", false}, 0, 0, {0, 0}, 0, 0, 325, 352, 330, {18, 19}},
    {{"ZV-408-CT", false}, 983, 107, {124, 75}, 85, 7, 849, 896, 731, {35, 30}},
    {{"ZV-410-CT", false}, 942, 119, {96, 57}, 69, 8, 812, 848, 726, {23, 29}},
}};

// Row 0 of these tables answers when no later row matches.
template <typename Row, std::size_t N>
const Row &firstMatchOrFallback(const std::array<Row, N> &rows, const QString &model) {
    // The loop starts at 1 because row 0's empty prefix would match every model text.
    for (std::size_t i = 1; i < N; ++i) {
        if (rows[i].test.matches(model)) return rows[i];
    }
    return rows[0];
}

} // namespace

// Unlike the other lookups there is no fallback: "ZR-305-CT-0A" without its _H or _V suffix
// matches no row and gives nullopt.
std::optional<ScreenSizeRow> screenSizeFor(const QString &model) {
    for (const ScreenSizeRow &row : kScreenSizes) {
        if (row.test.matches(model)) return row;
    }
    return std::nullopt;
}

const BezelRow &bezelFor(const QString &model) {
    return firstMatchOrFallback(kBezels, model);
}
const NativeAreas &nativeAreasFor(const QString &model) {
    return firstMatchOrFallback(kNativeAreas, model);
}
const PressAreas &pressAreasFor(const QString &model) {
    return firstMatchOrFallback(kPressAreas, model);
}

bool isZrModel(const QString &model) {
    return model.startsWith(QLatin1String("ZR"));
}

// Both edges count: for the area (10, 10, 20, 20), x from 10 through 30 hits, one pixel more than
// QRect::contains allows.
bool inArea(const QRect &area, QPoint pos) {
    return pos.x() >= area.x() && pos.x() <= area.x() + area.width() && pos.y() >= area.y() &&
           pos.y() <= area.y() + area.height();
}

// Key n lies n pitches below key 0: on ZV-408-CT, key 2 is at (983, 107 + 2 * 85 = 277), 124 x 75.
QRect functionKeyRect(const PressAreas &areas, int key) {
    return {areas.keyX, areas.firstKeyY + key * areas.keyPitch, areas.keySize.width(),
            areas.keySize.height()};
}

// Keys are tested in ascending order, so where rectangles overlapped the lower key would win. A
// column with keyCount below 6 tests no key at all and always gives -1.
int functionKeyAt(const PressAreas &areas, QPoint pos) {
    // The first six keys are tested together, the seventh and eighth only on columns that long.
    if (areas.keyCount > 5) {
        for (int key = 0; key <= 5; ++key) {
            if (inArea(functionKeyRect(areas, key), pos)) return key;
        }
    }
    if (areas.keyCount > 6 && inArea(functionKeyRect(areas, 6), pos)) return 6;
    if (areas.keyCount > 7 && inArea(functionKeyRect(areas, 7), pos)) return 7;
    return -1;
}

// The run and exit spots share their y and size and differ only in x.
QRect runHotSpot(const PressAreas &areas) {
    return {QPoint(areas.runX, areas.hotSpotY), areas.hotSpotSize};
}
QRect exitHotSpot(const PressAreas &areas) {
    return {QPoint(areas.exitX, areas.hotSpotY), areas.hotSpotSize};
}

QRect nativeScreenRect(const NativeAreas &areas, QSize screenSize) {
    return {areas.screenPos, screenSize};
}

// The band starts at the window's top-left and spans its full width, for example 43 pixels high
// for models that fall to row 0.
QRect dragBand(const NativeAreas &areas, int windowWidth) {
    return {0, 0, windowWidth, areas.dragBandHeight};
}

// Spot A is tested first, so A wins where the two spots overlap.
TipSpot tipSpotAt(const NativeAreas &areas, QPoint pos) {
    if (inArea({QPoint(areas.hotSpotAX, areas.hotSpotY), areas.hotSpotSize}, pos)) return TipSpot::HotSpotA;
    if (inArea({QPoint(areas.hotSpotBX, areas.hotSpotY), areas.hotSpotSize}, pos)) return TipSpot::HotSpotB;
    return TipSpot::None;
}

// For each corner, the rx x ry square minus the quarter of the 2rx x 2ry ellipse inside it is
// removed. For 468 x 360 with rx 26 and ry 23, the top-right square is at (442, 0) and its ellipse
// box is (416, 0, 52, 46). With rx 0 the squares are empty and the whole rectangle stays.
QRegion roundedCornerMask(QSize size, int rx, int ry) {
    const int w = size.width();
    const int h = size.height();
    QRegion mask(0, 0, w, h);
    const QPoint corners[4] = {{0, 0}, {w - rx, 0}, {0, h - ry}, {w - rx, h - ry}};
    const QPoint ellipses[4] = {{0, 0}, {w - 2 * rx, 0}, {0, h - 2 * ry}, {w - 2 * rx, h - 2 * ry}};
    for (int i = 0; i < 4; ++i) {
        const QRegion corner(QRect(corners[i], QSize(rx, ry)));
        const QRegion ellipse(QRect(ellipses[i], QSize(2 * rx, 2 * ry)), QRegion::Ellipse);
        mask -= corner.subtracted(ellipse);
    }
    return mask;
}

} // namespace panelmodels
