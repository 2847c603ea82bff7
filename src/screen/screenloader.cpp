/*
 * Loads one page or window screen file. The file is read into the shared screen buffer and its
 * header checked through RecordWalk. Sizes, places and background are then applied to the layer,
 * and each part record goes to PartFactory, with outcomes tallied in m_report. Every load reuses
 * the same buffer, so record views from one load do not outlast the next file read. readBlock
 * copies length-prefixed blocks out of a buffer. reset drops the preloaded keypads, the page cache
 * and the back history.
 */
#include "screen/screenloader.h"

#include "core/binreader.h"
#include "core/globals.h"
#include "core/params.h"
#include "core/projectfiles.h"
#include "screen/partfactory.h"
#include "screen/recordsizes.h"
#include "screen/screentarget.h"

#include <QFile>
#include <QPalette>
#include <QWidget>

ScreenLoader screenLoader;

namespace {

// Sets pop-up, in-page and keypad placement and the security level on a page layer.
void applyPageHeader(PageScreenTarget &page, const ScreenHeader &h) {
    // Modes first: the place setters keep the code or the position by the stored mode.
    page.setOverlapWinModes(h.popup1Mode(), h.popup2Mode());
    page.setOverlapWinPlaces(h.popup1Code(), h.popup1X, h.popup1Y, h.popup2Code(), h.popup2X, h.popup2Y);
    page.setSupWinModes(h.slot1Mode(), h.slot2Mode());
    page.setSupWinPlaces(h.slot1Code(), h.slot1X, h.slot1Y, h.slot2Code(), h.slot2X, h.slot2Y);
    page.setKeypadPlaceMode(h.keypadMode());
    page.setKeypadPlace(h.keypadCode(), h.keypadX, h.keypadY);
    page.setSecurityLevel(h.securityLevel);
}

// Paints the header's RGB as an opaque window background and fixes the layer to the header's width
// and height.
void applyBackground(QWidget *layer, const ScreenHeader &h) {
    QPalette palette = layer->palette();
    palette.setColor(QPalette::Window, QColor(h.red, h.green, h.blue, 255));
    layer->setPalette(palette);
    layer->setAutoFillBackground(true);
    layer->setFixedSize(h.width, h.height);
}

} // namespace

bool ScreenLoader::loadScreen(QWidget *layer, uint16_t fileNumber, const char *kind) {
    m_report = {};
    // Starts as BadHeader, so an early false leaves a failing status in lastLoadReport.
    m_report.status = RecordWalk::Status::BadHeader;
    if (!layer || !kind) return false;
    // Only the first letter of kind is looked at.
    const bool isWindow = kind[0] == 'w' || kind[0] == 's';
    const bool isPage = kind[0] == 'u';
    FactoryLayer target;
    target.parent = layer;
    if (isWindow)
        target.window = dynamic_cast<WindowScreenTarget *>(layer);
    else if (isPage)
        target.page = dynamic_cast<PageScreenTarget *>(layer);
    // The layer must be of the class its kind names; otherwise nothing is read.
    if (!target.window && !target.page) return false;

    // Field width 0 adds no padding. For example, file 7 of a window gives "/image7.win".
    const QString name = QString(isWindow ? QStringLiteral("/image%1.win") : QStringLiteral("/image%1.pag"))
                             .arg(fileNumber, 0, 10, QLatin1Char(' '));
    qsizetype size = 0;
    if (!readScreenFile(projectFilePath(name), &size)) return false;

    RecordWalk walk(m_screenBuffer.data(), size);
    // Up to here the layer is untouched. The header is applied only once it has been read.
    if (walk.status() == RecordWalk::Status::BadHeader) return false;
    const ScreenHeader &header = *walk.header();
    if (target.page)
        applyPageHeader(*target.page, header);
    else
        target.window->setWindowSize(header.width, header.height);
    applyBackground(layer, header);

    PartRecord record;
    // Builds until the walk stops. An early stop keeps the parts already built and still returns
    // true, with the stop reason in the report.
    while (walk.next(record) == RecordWalk::Status::Record) {
        switch (PartFactory::build(record, target)) {
        case PartFactory::Outcome::Created:
            ++m_report.partsCreated;
            break;
        case PartFactory::Outcome::PageRecord:
            ++m_report.pageRecords;
            break;
        case PartFactory::Outcome::NotCreatedYet:
            ++m_report.notCreated;
            break;
        case PartFactory::Outcome::NoPart:
            break;
        }
    }
    m_report.status = walk.status();
    m_report.recordsRead = walk.recordsRead();
    m_report.endPosition = walk.position();
    return true;
}

bool ScreenLoader::readScreenFile(const QString &path, qsizetype *size) {
    if (path.isEmpty()) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const qint64 fileSize = file.size();
    // A file that grew past the buffer sized at project load is not read into it.
    if (fileSize < 0 || fileSize > screenBufferSize()) return false;
    // An empty file reads nothing and reports size 0, which the header read then rejects.
    if (fileSize > 0 && file.read(m_screenBuffer.data(), fileSize) != fileSize) return false;
    *size = qsizetype(fileSize);
    return true;
}

QString ScreenLoader::projectFilePath(const char *name) {
    return projectFilePath(QString::fromUtf8(name ? name : ""));
}

QString ScreenLoader::projectFilePath(const QString &name) {
    return projectfiles::path(name);
}

std::unique_ptr<uchar[]> ScreenLoader::readBlock(const uchar *buffer, qsizetype bufferSize, int *position,
                                                 uint32_t *length, bool *ok) {
    const BinReader in(reinterpret_cast<const char *>(buffer), bufferSize);
    const qsizetype at = *position;
    const auto stored = in.u32(at);
    // On refusal, *position is left where it was.
    if (!stored || !in.has(at + recsize::kPictureLength, *stored)) {
        *length = 0;
        if (ok) *ok = false;
        return nullptr;
    }
    if (ok) *ok = true;
    *length = *stored;
    *position += recsize::kPictureLength;
    // A zero length still moves past the length field and reports ok.
    if (*stored == 0) return nullptr;
    auto copy = std::make_unique<uchar[]>(*stored);
    std::memcpy(copy.get(), buffer + *position, *stored);
    *position += int(*stored);
    return copy;
}

void ScreenLoader::allocateScreenBuffer(qsizetype size) {
    // A negative size gives an empty buffer. shrink_to_fit gives back the room a larger earlier
    // buffer held.
    m_screenBuffer.assign(size_t(size < 0 ? 0 : size), '\0');
    m_screenBuffer.shrink_to_fit();
}

void ScreenLoader::reset() {
    for (QByteArray &keypad : defaultKeypads)
        keypad = QByteArray();
    pageCache.clear();
    pageCache.shrink_to_fit();
    m_previousScreen.fill(0);
}
