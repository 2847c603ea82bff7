/*
 * Declares the ASCII display, a QLabel that paints itself through asciitext and rereads its text
 * from a device tag on the part refresh event. It is built from a payload of kPayloadSize bytes
 * and then completed by the setters. pictureData hands out the buffer sized by
 * allocatePictureData, so the caller can copy the picture bytes into it.
 */
#pragma once
// HMI_AsciiDisplay shows the character string held in consecutive words of a device.
#include "core/conditions.h"
#include "parts/display/partframe.h"
#include "parts/operating/asciitext.h"

#include <QByteArray>
#include <QLabel>
#include <array>
#include <cstdint>

class HMI_AsciiDisplay : public QLabel {
public:
    static constexpr int kPayloadSize = 390;

    HMI_AsciiDisplay(QWidget *parent, const char *payload);
    ~HMI_AsciiDisplay() override;

    void setColors(uint32_t text, uint32_t frame);
    void setTextFormat(uint8_t count, uint8_t spacing, uint8_t options);
    void setFontAndAlignment(uint8_t size, uint8_t alignment);
    void setDevice(const char *tag);
    void setBorder(uint8_t style, uint8_t width);
    void setCondition(const char *block);
    void allocatePictureData(uint32_t length);
    // Null until allocatePictureData has made a non-empty buffer; a length of 0 also gives null.
    char *pictureData() { return m_picture.isEmpty() ? nullptr : m_picture.data(); }

    void refresh();
    // At most kDisplayMaxChars once setTextFormat has run.
    int characterCount() const { return m_count; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    partframe::SecurityGate m_gate;
    bool m_lowByteFirst = false;
    QByteArray m_picture;
    asciitext::Look m_look;
    uint8_t m_count = 0;
    ConditionBlock m_condition{};
    DeviceTag m_tag{};
    std::array<uint16_t, 6> m_stored{};
};
