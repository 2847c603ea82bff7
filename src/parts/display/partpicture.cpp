/*
 * Loads and adapts the pictures of the bit and word parts, and works out where a moving part goes.
 * Storage pictures come from the emulated SD card or USB stick under the project folder, on paths
 * checked to stay inside it. Position lookups first decide whether a part sits in a pop-up window
 * (its parent's name holds "overlay") or in the shown page's group, read from "sp1" or "sp2" in
 * its own name, and then read lines and tables there. Page and window requests go through one
 * replaceable Navigation record.
 */
#include "parts/display/partpicture.h"

#include "core/globals.h"
#include "core/plcaccess.h"
#include "core/valuehelpers.h"
#include "parts/display/partframe.h"
#include "screen/hmi_overlaywindow.h"
#include "screen/hmi_userpage.h"
#include "screen/screencontrol.h"
#include "screen/screenloader.h"
#include "screen/screenstate.h"

#include <QPointer>
#include <QWidget>
#include <cmath>
#include <cstring>

namespace partpicture {

QPixmap library(uint16_t number) {
    return partframe::loadLibraryPicture(number);
}

// The bytes are copied into char16_t units first, so they are read without depending on the
// source's alignment; the scan stops at the first 0 unit or after 32 units.
QString textOf(const char *utf16Bytes64) {
    char16_t units[32];
    std::memcpy(units, utf16Bytes64, sizeof units);
    int length = 0;
    while (length < 32 && units[length] != 0)
        ++length;
    return QString::fromUtf16(units, length);
}

// The field width pads but never cuts: number 7 with digits 3 gives "007", and 1234 with digits 3
// gives "1234".
QString numberText(uint16_t number, int digits) {
    return QStringLiteral("%1").arg(uint(number), digits, 10, QLatin1Char('0'));
}

namespace {

// A folder or prefix text of the project that may only go down inside the card's folder.
bool staysDown(const QString &text) {
    // Refuses a leading slash of either kind and a drive letter such as "C:". Backslashes split
    // like slashes, so "a\..\b" is refused too.
    if (text.startsWith(QLatin1Char('/')) || text.startsWith(QLatin1Char('\\'))) return false;
    if (text.size() >= 2 && text.at(1) == QLatin1Char(':')) return false;
    const QStringList parts =
        QString(text).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    for (const QString &part : parts)
        if (part == QLatin1String("..")) return false;
    return true;
}

} // namespace

QString storagePath(int storage, const QString &folder, const QString &prefix, uint16_t number, int digits) {
    const QString file = numberText(number, digits) + QStringLiteral(".png");
    // Codes other than 1 and 2 get only the bare file name, with no folder check. Example: folder
    // "img", prefix "p", number 5 and digits 3 with storage 1 give "img/p005.png" below the "sd/"
    // root.
    if (storage != 1 && storage != 2) return file;
    if (!staysDown(folder) || !staysDown(prefix)) return {};
    const QString root = projectFolder + (storage == 1 ? QStringLiteral("sd/") : QStringLiteral("usb/"));
    QString relative = folder + QLatin1Char('/') + prefix + file;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return partframe::resolveInside(root, relative);
}

QPixmap storagePicture(int storage, const QString &folder, const QString &prefix, uint16_t number,
                       int digits) {
    const QString path = storagePath(storage, folder, prefix, number, digits);
    QPixmap pixmap;
    if (!path.isEmpty()) pixmap.load(path);
    return pixmap;
}

QImage tinted(const QPixmap &picture, uint32_t colourWord) {
    QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    // qRgb sets alpha to 255, so every replaced pixel ends up opaque; the colour word's own alpha
    // byte is not used.
    const QRgb colour =
        qRgb(int(colourWord & 0xFF), int((colourWord >> 8) & 0xFF), int((colourWord >> 16) & 0xFF));
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0x00FFFFFFu) == 0x00FFFFFFu) line[x] = colour;
    }
    return image;
}

namespace {

int groupOf(const QWidget &part) {
    const QString name = part.objectName();
    if (name.contains(QLatin1String("sp1"))) return 1;
    if (name.contains(QLatin1String("sp2"))) return 2;
    return 0;
}

HMI_OverlayWindow *overlayOf(const QWidget &part) {
    QWidget *parent = part.parentWidget();
    if (!parent || !parent->objectName().contains(QLatin1String("overlay"))) return nullptr;
    return dynamic_cast<HMI_OverlayWindow *>(parent);
}

bool inOverlay(const QWidget &part) {
    const QWidget *parent = part.parentWidget();
    return parent && parent->objectName().contains(QLatin1String("overlay"));
}

uint32_t *tableValue(const QWidget &part, uint16_t id, int index) {
    // The index is narrowed to uint16_t below, so anything outside 0..65535 is refused instead of
    // wrapped (70000 would otherwise read index 4464).
    if (index < 0 || index > 0xFFFF) return nullptr;
    if (inOverlay(part)) {
        HMI_OverlayWindow *window = overlayOf(part);
        return window ? window->dataTableValue(id, uint16_t(index)) : nullptr;
    }
    return currentPage ? currentPage->dataTableValue(id, uint16_t(index), groupOf(part)) : nullptr;
}

} // namespace

bool lineOf(const QWidget &part, uint16_t id, Line &line) {
    const char *entry = nullptr;
    if (inOverlay(part)) {
        if (HMI_OverlayWindow *window = overlayOf(part)) entry = window->dataAddress(id);
    } else if (currentPage) {
        entry = currentPage->dataAddress(id, groupOf(part));
    }
    if (!entry) return false;
    std::memcpy(&line, entry + 2, sizeof line);
    return true;
}

bool pointOf(const QWidget &part, uint16_t id, int index, int16_t &x, int16_t &y) {
    if (index < 0) index = 0;
    uint32_t *value = tableValue(part, id, index);
    if (!value) {
        // The table's valid indexes run from 0 up: find the last one below index.
        int low = 0, high = index - 1;
        if (!tableValue(part, id, 0)) return false;
        while (low < high) {
            // The mid rounds up, so low = mid always shrinks the range and the loop ends. Example:
            // valid indexes 0..4 and index 9 give high 8, then mid 4 (valid, low 4), mid 6 (high
            // 5), mid 5 (high 4), so value[4] is used. The search needs valid indexes to run
            // unbroken from 0.
            const int mid = low + (high - low + 1) / 2;
            if (tableValue(part, id, mid))
                low = mid;
            else
                high = mid - 1;
        }
        value = tableValue(part, id, low);
        if (!value) return false;
    }
    x = int16_t(uint16_t(*value & 0xFFFF));
    y = int16_t(uint16_t(*value >> 16));
    return true;
}

int16_t truncate16(double v) {
    // Values beyond about ±9.2e18 would not fit the int64_t conversion, so they give 0, as NaN and
    // infinities do. Otherwise the low 16 bits are kept: 70000.7 truncates to 70000 and gives
    // 4464, and -1.5 gives -1.
    if (!std::isfinite(v) || v >= 9.2e18 || v <= -9.2e18) return 0;
    return int16_t(uint16_t(uint64_t(int64_t(std::trunc(v)))));
}

void placeOnLine(const Line &line, double v, double maximum, double minimum, bool truncateLimits, int16_t &x,
                 int16_t &y) {
    // Clamping happens before span is computed, and span uses the untruncated limits. Example:
    // line (0,0) to (100,0), minimum 0, maximum 10: v 5 gives f 0.5 and x 50, and v 12 is clamped
    // to 10 and gives x 100.
    if (v > maximum) v = truncateLimits ? std::trunc(maximum) : maximum;
    if (v < minimum) v = truncateLimits ? std::trunc(minimum) : minimum;
    const double span = maximum - minimum;
    if (!(span != 0) || !std::isfinite(span)) {
        x = line.x1;
        y = line.y1;
        return;
    }
    const double f = (v - minimum) / span;
    x = truncate16(line.x1 + (double(line.x2) - line.x1) * f);
    y = truncate16(line.y1 + (double(line.y2) - line.y1) * f);
}

int pointIndex(double v, uint16_t count) {
    // The negated test also sends NaN to count - 1. With count 5: v 7.9 gives 4, v 2.9 gives 2,
    // and v -3 gives 0. Count 0 first gives -1, which the next line turns into 0.
    if (!(v < double(count))) v = double(count) - 1;
    if (v < 0 || !std::isfinite(v)) v = 0;
    return int(std::trunc(v));
}

double motionValue(const DeviceTag &tag, bool truncate) {
    const double v = ValueHelpers::toDouble(tag.format(), tag.width() == kWidthDword ? 3 : 0, tag.value);
    if (!std::isfinite(v)) return 0.0;
    return truncate ? std::trunc(v) : v;
}

void readDevicePair(DeviceTag &tag, int16_t &x, int16_t &y) {
    plcAccess.readDevice(tag);
    x = int16_t(uint16_t(tag.value & 0xFFFF));
    // The address steps by one and the offset by two, in uint32_t so that they wrap instead of
    // overflowing. Both are put back afterwards, so the caller's tag is unchanged.
    const int32_t address = tag.address, offset = tag.offset;
    tag.address = int32_t(uint32_t(address) + 1);
    tag.offset = int32_t(uint32_t(offset) + 2);
    plcAccess.readDevice(tag);
    y = int16_t(uint16_t(tag.value & 0xFFFF));
    tag.address = address;
    tag.offset = offset;
}

bool motionPosition(const QWidget &part, DeviceTag &tag, const MotionSource &source, int16_t &x, int16_t &y) {
    // This read fills tag.value, which kinds 1 and 2 turn into a motion value; kind 0 reads the
    // pair again itself.
    plcAccess.readDevice(tag);
    switch (source.kind) {
    case 0:
        readDevicePair(tag, x, y);
        return true;
    case 1: {
        Line line{};
        if (!lineOf(part, source.lineId, line)) return false;
        placeOnLine(line, motionValue(tag, source.truncate), source.maximum, source.minimum, source.truncate,
                    x, y);
        return true;
    }
    case 2:
        return pointOf(part, source.tableId, pointIndex(motionValue(tag, source.truncate), source.pointCount),
                       x, y);
    default:
        return false;
    }
}

void Trail::append(const TrailEntry &entry) {
    // Entries fill in order until ten exist. After that everything shifts down one place, so
    // entries[0] stays the oldest and the new entry lands last.
    if (count < kTrailSize) {
        entries[std::size_t(count++)] = entry;
        return;
    }
    for (int i = 1; i < kTrailSize; ++i)
        entries[std::size_t(i - 1)] = entries[std::size_t(i)];
    entries[kTrailSize - 1] = entry;
}

namespace {

// While alive, a refused screen request raises no login prompt.
class QuietLogin {
public:
    // With quiet set, the global prompt pointer is saved and cleared for the life of the guard.
    // Without it nothing is saved, and the destructor restores nothing; a QPointer that turned
    // null is not restored either.
    explicit QuietLogin(bool quiet) {
        if (quiet) {
            m_saved = loginPrompt;
            loginPrompt.clear();
        }
    }
    ~QuietLogin() {
        if (m_saved) loginPrompt = m_saved;
    }

private:
    QPointer<QObject> m_saved;
};

Navigation defaults() {
    Navigation n;
    n.changeScreen = [](uint16_t page, bool quiet) {
        QuietLogin guard(quiet);
        screenControl.changeScreen(page);
    };
    n.openWindow = [](uint16_t window, bool quiet) {
        QuietLogin guard(quiet);
        screenLoader.openOverlapWin(0, window);
    };
    n.closeWindow = [](uint16_t window) { screenLoader.closeOverlapWin(0, window); };
    return n;
}

} // namespace

Navigation &navigation() {
    // The function-local static is built on the first call, so members replaced later stay in
    // place until resetNavigation.
    static Navigation n = defaults();
    return n;
}

void resetNavigation() {
    navigation() = defaults();
}

} // namespace partpicture
