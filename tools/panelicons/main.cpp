// Draws the system menu's button pictures and the setup pages' pictures: plain shapes of our
// own, at the sizes the menu and the pages lay them out with. The page pictures are the pages'
// own table, so every picture a page reads is drawn.
//   panelicons <menu resource folder> <run-time icon folder>
#include "sysmenu/pagepictures.h"

#include <QDir>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cstdio>

namespace {

struct MenuVariant {
    const char *suffix;
    QSize large; // buttons 1..9
    QSize small; // buttons 10 and 11
};

// The scaled button sizes of a 320 x 240 screen ("" and "g") and of an 800 x 600 screen ("h").
const MenuVariant kMenuVariants[] = {
    {"", {65, 48}, {36, 48}},
    {"g", {65, 48}, {36, 48}},
    {"h", {162, 121}, {90, 90}},
};

QColor hueColor(int index, int value) {
    return QColor::fromHsv((index * 37) % 360, 160, value);
}

// One glyph per menu button: a distinct simple shape, Run a play triangle.
void drawGlyph(QPainter &p, int id, const QRectF &box) {
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    const QPointF c = box.center();
    const qreal r = std::min(box.width(), box.height()) / 4;
    QPainterPath path;
    switch (id % 4) {
    case 0:
        path.addEllipse(c, r, r);
        break;
    case 1:
        path.addRect(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r));
        break;
    case 2:
        path.moveTo(c.x(), c.y() - r);
        path.lineTo(c.x() + r, c.y());
        path.lineTo(c.x(), c.y() + r);
        path.lineTo(c.x() - r, c.y());
        path.closeSubpath();
        break;
    default:
        path.addRoundedRect(QRectF(c.x() - r, c.y() - r / 2, 2 * r, r), r / 3, r / 3);
        break;
    }
    if (id == 9) { // Run, the ninth button
        path = QPainterPath();
        path.moveTo(c.x() - r, c.y() - r);
        path.lineTo(c.x() + r, c.y());
        path.lineTo(c.x() - r, c.y() + r);
        path.closeSubpath();
    }
    p.drawPath(path);
}

bool save(const QImage &image, const QString &path) {
    if (image.save(path, "PNG")) return true;
    std::fprintf(stderr, "panelicons: cannot write %s\n", qPrintable(path));
    return false;
}

QImage tile(QSize size, const QColor &fill) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(fill.lighter(140), 2));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(1, 1, size.width() - 2, size.height() - 2), 8, 8);
    return image;
}

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The picture's name without its state and layout endings: "com2" for "com2_on_205".
std::string_view stem(std::string_view name) {
    for (std::string_view end : {"_205", "_on", "_off", "_label"})
        if (endsWith(name, end)) name.remove_suffix(end.size());
    return name;
}

bool isPressed(std::string_view name) {
    return endsWith(name, "_on") || endsWith(name, "_on_205");
}

QString latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// The word a labelled picture carries: its stem in capitals or, where the stem reads badly, the
// word of the button's role.
QString word(std::string_view name) {
    static const struct {
        std::string_view stem;
        const char *word;
    } kWords[] = {{"down", "NEXT"},       {"up", "PREV"},        {"hmi_plc", "HMI>PLC"},
                  {"plc_hmi", "PLC>HMI"}, {"hmi_st", "ST.NO"},   {"warning_signal", "!"},
                  {"PW_level", "LEVEL"},  {"PW_old", "OLD"},     {"PW_new", "NEW"},
                  {"PW_check", "CHECK"},  {"comport", "SERIAL"}, {"listeditor", "LIST"},
                  {"datetime", "DATE"},   {"autotime", "AUTO"},  {"brightness", "LIGHT"}};
    const std::string_view s = stem(name);
    for (const auto &entry : kWords)
        if (entry.stem == s) return QString::fromLatin1(entry.word);
    return latin1(s).replace(QLatin1Char('_'), QLatin1Char(' ')).toUpper();
}

// The largest bold font up to half the picture's height in which the word fits its width.
QFont wordFont(const QString &text, QSize size) {
    QFont font;
    font.setBold(true);
    for (int pixels = std::max(6, size.height() / 2); pixels > 6; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).horizontalAdvance(text) <= size.width() - 8) return font;
    }
    font.setPixelSize(6);
    return font;
}

// A stable hue per stem, so a button's pressed and released pictures share their colour.
int stemHue(std::string_view name) {
    unsigned hash = 2166136261u;
    for (char c : stem(name))
        hash = (hash ^ unsigned(static_cast<unsigned char>(c))) * 16777619u;
    return int(hash % 360);
}

// Pressed pictures are bright, released ones dark; a face the page writes its black caption on
// stays pale in both states.
QImage pagePicture(const PagePicture &picture) {
    const QSize size(picture.width, picture.height);
    const bool pressed = isPressed(picture.name);
    const int hue = stemHue(picture.name);
    if (picture.use == PictureUse::CaptionFace)
        return tile(size, QColor::fromHsv(hue, 50, pressed ? 255 : 205));
    if (picture.use == PictureUse::Plain) return tile(size, QColor::fromHsv(hue, 160, pressed ? 200 : 120));
    QImage image = tile(size, QColor::fromHsv(hue, 160, pressed ? 200 : 100));
    const QString text = word(picture.name);
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(wordFont(text, size));
    p.setPen(pressed ? Qt::black : Qt::white);
    p.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, text);
    return image;
}

} // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: panelicons <menu folder> <icon folder>\n");
        return 2;
    }
    const QString menuDir = QString::fromLocal8Bit(argv[1]);
    const QString iconDir = QString::fromLocal8Bit(argv[2]);
    if (!QDir().mkpath(menuDir) || !QDir().mkpath(iconDir)) {
        std::fprintf(stderr, "panelicons: cannot create the output folders\n");
        return 1;
    }
    bool ok = true;
    for (const MenuVariant &variant : kMenuVariants) {
        for (int n = 1; n <= 11; ++n) {
            const QSize size = n <= 9 ? variant.large : variant.small;
            QImage image = tile(size, hueColor(n, n == 9 ? 150 : 110));
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            drawGlyph(p, n, QRectF(QPointF(0, 0), QSizeF(size)));
            p.end();
            ok &= save(image,
                       QStringLiteral("%1/%2%3.png").arg(menuDir).arg(n).arg(QLatin1String(variant.suffix)));
        }
    }
    for (const PagePicture &picture : kPagePictures)
        ok &= save(pagePicture(picture), QStringLiteral("%1/%2.png").arg(iconDir, latin1(picture.name)));
    return ok ? 0 : 1;
}
