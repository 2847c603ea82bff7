// Draws the system menu's button pictures and the setup pages' pictures: plain shapes of our
// own, at the sizes the menu and the pages lay them out with.
//   panelicons <menu resource folder> <run-time icon folder>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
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

// Pictures of the setup pages under ./icon/: name, width, height. Button pictures come as a
// pressed "_on" and a released "_off" pair.
struct PagePicture {
    const char *name;
    int width;
    int height;
    bool pair;
};
const PagePicture kPagePictures[] = {
    {"back", 60, 60, true},   {"save", 60, 60, true},  {"sleep", 80, 80, true}, {"password", 80, 80, true},
    {"wakeup", 80, 80, true}, {"sound", 80, 80, true}, {"next", 160, 55, true}, {"prev", 160, 55, true},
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
    int index = 0;
    for (const PagePicture &picture : kPagePictures) {
        const QSize size(picture.width, picture.height);
        const QString name = QString::fromLatin1(picture.name);
        if (!picture.pair) {
            ok &= save(tile(size, hueColor(index, 120)), QStringLiteral("%1/%2.png").arg(iconDir, name));
        } else {
            ok &= save(tile(size, hueColor(index, 200)), QStringLiteral("%1/%2_on.png").arg(iconDir, name));
            ok &= save(tile(size, hueColor(index, 100)), QStringLiteral("%1/%2_off.png").arg(iconDir, name));
        }
        ++index;
    }
    return ok ? 0 : 1;
}
