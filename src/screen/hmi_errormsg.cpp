#include "screen/hmi_errormsg.h"
#include "screen/partevents.h"

#include "core/screengeometry.h"
#include "core/segments.h"

#include <QEvent>
#include <QPainter>

HMI_ErrorMsg::HMI_ErrorMsg(QWidget *parent) : QLabel(parent) {
    setWindowFlags(Qt::FramelessWindowHint);
    setGeometry(0, screenHeight - kBarHeight, screenWidth, kBarHeight);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    QFont barFont(QStringLiteral("Droid Sans Mono"));
    barFont.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    barFont.setPixelSize(screenWidth == 800 ? 24 : 16);
    setFont(barFont);
}

bool HMI_ErrorMsg::errorFlagSet() {
    const uint8_t *block = segmentData(SegmentId::ErrMsg);
    return block && loadField<uint8_t>(block, kFlagOffset) != 0;
}

QString HMI_ErrorMsg::errorText() {
    return errorTextFrom(segmentData(SegmentId::ErrMsg));
}

QString HMI_ErrorMsg::errorTextFrom(const uint8_t *block) {
    if (!block) return {};
    // The polling thread may be writing the text right now: take each byte once, atomically,
    // and stop at the field's end even when no zero byte ends the text.
    QByteArray text;
    for (std::size_t i = 0; i < kTextLength; ++i) {
        const uint8_t c = loadField<uint8_t>(block, kTextOffset + i);
        if (c == 0) break;
        text.append(static_cast<char>(c));
    }
    return QString::fromLatin1(text);
}

void HMI_ErrorMsg::refresh() {
    if (errorFlagSet()) {
        if (isHidden()) show();
        // Repaint even when already shown, so a changed text appears now.
        repaint();
    } else if (!isHidden()) {
        hide();
    }
}

bool HMI_ErrorMsg::event(QEvent *event) {
    if (event->type() == PartRefreshEvent) {
        refresh();
        return true;
    }
    return QLabel::event(event);
}

void HMI_ErrorMsg::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setPen(Qt::black);
    p.drawRect(0, 0, width() - 1, height() - 1);
    p.setFont(font());
    const int baseline = height() / 2 + fontMetrics().height() / 4;
    p.drawText(2, baseline, errorText());
}
