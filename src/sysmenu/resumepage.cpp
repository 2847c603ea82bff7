/*
 * Backs the operation history page; recording, refresh, export and saving are empty or show the
 * not-opened notice. installHooks hands the three static functions to opshistory. Paging moves
 * m_firstShownRow by six rows, clamped at 0 and at kLastFirstRow or the last row.
 */
#include "sysmenu/resumepage.h"

#include "core/historyhooks.h"

#include <QApplication>

namespace {
constexpr int kRowsPerScreen = 6;
constexpr int kLastFirstRow = 250;
} // namespace

ResumePage::ResumePage(QWidget *parent) : SetupPage(parent) {}

void ResumePage::refresh() {}

void ResumePage::recordDeviceWrite(const WriteRequest &, uint32_t, QAnyStringView, QAnyStringView) {}

void ResumePage::recordTextWrite(const DeviceTag &, const char *, uint16_t, const char *, const char *) {}

void ResumePage::installHooks() {
    opshistory::install({&ResumePage::recordDeviceWrite, &ResumePage::recordTextWrite, &ResumePage::refresh});
}

void ResumePage::resumeExport() {
    touchBeep();
    showNotOpened();
}

void ResumePage::savingNow() {
    showNotOpened();
}

void ResumePage::indexUp() {
    touchBeep();
    const int up = int(m_firstShownRow) - kRowsPerScreen;
    m_firstShownRow = uint16_t(up > 0 ? up : 0);
    repaint();
}

void ResumePage::indexDown() {
    touchBeep();
    // Signed, so that an empty history (no last row) moves nothing.
    const qint64 down = qint64(m_firstShownRow) + kRowsPerScreen;
    // From row 246, down gives 252, which is past 250, so the page stays where it is.
    if (down <= kLastFirstRow && down <= qint64(m_rowCount) - 1) m_firstShownRow = uint16_t(down);
    repaint();
}

void ResumePage::showDetail(int num) {
    setFont(QApplication::font());
    if (qint64(m_firstShownRow) + num < qint64(m_entryCount)) touchBeep();
}
