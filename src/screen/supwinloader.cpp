// The in-page window loader of the screen loader: a window's parts added to a page at a slot.
#include "core/screengeometry.h"
#include "screen/hmi_userpage.h"
#include "screen/partfactory.h"
#include "screen/screenloader.h"

namespace {
// The origin of one slot for a w x h window by its nine-point code; false for codes that keep
// the fixed position. Each half is taken separately, rounding toward zero.
bool alignedOrigin(int code, int w, int h, int *x, int *y) {
    const int W = screenWidth;
    const int H = screenHeight;
    switch (code) {
    case 1:
        *x = W / 2 - w / 2;
        *y = 0;
        return true;
    case 2:
        *x = W - w;
        *y = 0;
        return true;
    case 3:
        *x = 0;
        *y = H / 2 - h / 2;
        return true;
    case 4:
        *x = W / 2 - w / 2;
        *y = H / 2 - h / 2;
        return true;
    case 5:
        *x = W - w;
        *y = H / 2 - h / 2;
        return true;
    case 6:
        *x = 0;
        *y = H - h;
        return true;
    case 7:
        *x = W / 2 - w / 2;
        *y = H - h;
        return true;
    case 8:
        *x = W - w;
        *y = H - h;
        return true;
    default:
        return false;
    }
}
} // namespace

void ScreenLoader::placeSupWin(HMI_UserPage *page, uint16_t width, uint16_t height) {
    if (!page) return;
    for (int slot = 1; slot <= 2; ++slot) {
        const uint8_t mode = slot == 1 ? page->supWin1Mode() : page->supWin2Mode();
        const uint8_t code = slot == 1 ? page->supWin1Code() : page->supWin2Code();
        int x = page->supWinFixedX(slot);
        int y = page->supWinFixedY(slot);
        if (mode == 1)
            alignedOrigin(code, width, height, &x, &y);
        else if (mode != 2)
            continue;
        page->setSupWinOrigin(slot, uint16_t(x), uint16_t(y));
    }
}

bool ScreenLoader::loadSupWin(HMI_UserPage *page, uint16_t slot, uint16_t fileNumber, uint16_t window) {
    if (!page) return false;
    // Names, groups and closing know only slots 1 and 2; any other value is slot 2.
    slot = slot == 1 ? 1 : 2;
    qsizetype size = 0;
    if (!readScreenFile(projectFilePath(QStringLiteral("/image%1.win").arg(fileNumber)), &size)) return false;
    RecordWalk walk(m_screenBuffer.data(), size);
    if (walk.status() == RecordWalk::Status::BadHeader) return false;
    const ScreenHeader &header = *walk.header();
    placeSupWin(page, header.width, header.height);

    FactoryLayer layer;
    layer.parent = page;
    layer.page = page;
    layer.slot = slot;
    layer.windowIndex = window;
    // An origin computed for a window larger than the screen is negative: kept as such.
    layer.originX = int16_t(slot == 1 ? page->supWin1X() : page->supWin2X());
    layer.originY = int16_t(slot == 1 ? page->supWin1Y() : page->supWin2Y());

    PartRecord record;
    while (walk.next(record) == RecordWalk::Status::Record)
        PartFactory::build(record, layer); // names, shifts and shows what it makes
    return true;
}
