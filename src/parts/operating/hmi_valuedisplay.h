#pragma once
// HMI_ValueDisplay owns the keypad's value label: the text being typed, shown in its display mode.
#include "parts/operating/keypadlabel.h"

class HMI_ValueDisplay : public KeypadLabel {
public:
    HMI_ValueDisplay(QWidget *parent, const char *payload) : KeypadLabel(parent, payload, "valuedisplay") {}

    void setPicture(const QPixmap &picture) { m_picture = picture; }
    void showValue(const uint8_t *inputInfo, const QString &typed) override;
    void showRange(const uint8_t *, const uint8_t *) override {}

    // The label text of a typed text for a display format, decimal places and display mode.
    static QString valueText(uint8_t displayFormat, uint8_t decimals, uint8_t mode, const QString &typed);

protected:
    QPixmap picture() const override { return m_picture; }

private:
    QPixmap m_picture;
};
