/*
 * A keypad label that draws nothing for typed values and reacts only to showRange, painting its
 * text upper-cased. It keeps a zero-filled byte buffer sized by allocatePictureData, which callers
 * fill through pictureData.
 */
#pragma once
// HMI_RangeDisplay owns the keypad's range label: the edited input's limits as a comparison text.
#include "parts/operating/keypadlabel.h"

#include <QByteArray>

class HMI_RangeDisplay : public KeypadLabel {
public:
    HMI_RangeDisplay(QWidget *parent, const char *payload) : KeypadLabel(parent, payload, "rangedisplay") {}

    void allocatePictureData(uint32_t count) { m_bytes = QByteArray(qsizetype(count), '\0'); }
    // Null until a non-zero count has been allocated, so callers must check before writing.
    char *pictureData() { return m_bytes.isEmpty() ? nullptr : m_bytes.data(); }

    void showValue(const uint8_t *, const QString &) override {}
    void showRange(const uint8_t *inputBlock, const uint8_t *inputInfo) override;

protected:
    QPixmap picture() const override;
    QString paintedText() const override { return text().toUpper(); }

private:
    QByteArray m_bytes;
};
