#pragma once
// HMI_BitPart shows one bit device: one of two pictures, one picture tinted with one of two
// colours, one of two stored pictures of the emulated card, or, drawing nothing, a page change
// or pop-up window 1 by the bit. A drawing part may move along device coordinates, a line or
// a table of points and leave a trail of its last ten positions.
#include "core/conditions.h"
#include "core/devicetypes.h"
#include "parts/display/partframe.h"
#include "parts/display/partpicture.h"

#include <QString>
#include <QWidget>
#include <cstdint>

class HMI_BitPart : public QWidget {
public:
    static constexpr int kPayloadSize = 495;

    HMI_BitPart(QWidget *parent, const char *payload);
    ~HMI_BitPart() override;

    void setStateNumbers(uint16_t on, uint16_t off);
    void setStateColors(uint32_t on, uint32_t off, uint16_t colourPicture);
    void setOptions(uint32_t optionWord, uint8_t motionOptions, uint8_t motionFlag, uint8_t opacity,
                    uint16_t width, uint16_t height);
    void setBitDevice(const char *tag);
    void setStoragePicture(uint16_t onFile, uint16_t offFile, const char *folder, const char *prefix);
    void setMotionTables(uint16_t tableId, uint16_t lineId, uint16_t pointCount);
    void setMotionRange(double maximum, double minimum);
    void setMotionDevice(const char *tag);
    void setConditionBlock(const char *block);

    void scan();
    void blinkStep();
    void setBlinkCode(uint8_t code);

    // What the tests look at.
    int16_t state() const { return m_state; }
    uint32_t currentColour() const { return m_colour; }
    uint8_t blinkPeriod() const { return m_blinkPeriod; }
    bool scanned() const { return m_scanned != 0; }
    bool positionKnown() const { return m_positionKnown; }
    QPoint position() const { return QPoint(m_x, m_y); }
    const partpicture::Trail &trail() const { return m_trail; }
    // The recorded states of history code 1, older first.
    QList<int> history() const;
    int paints() const { return m_paints; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void updatePosition();
    void paintMoving();
    QPixmap pictureOf(int state) const;
    QPixmap storedOf(int state) const;
    // The picture the mode draws for a state (colour mode: the tinted colour picture).
    QPixmap statePicture(int state, uint32_t colour) const;
    void placeAt(int ax, int ay, int width, int height);

    partframe::SecurityGate m_gate;
    uint16_t m_screenWidth = 0;
    uint16_t m_screenHeight = 0;
    int16_t m_anchorX = 0;
    int16_t m_anchorY = 0;
    uint16_t m_editorWidth = 0;
    uint16_t m_editorHeight = 0;
    int16_t m_lastX = -1;
    int16_t m_lastY = -1;
    int16_t m_state = 0;
    int16_t m_recordedState = -1;
    uint16_t m_onNumber = 0;
    uint16_t m_offNumber = 0;
    uint16_t m_colourPicture = 0;
    uint32_t m_onColour = 0;
    uint32_t m_offColour = 0;
    uint32_t m_colour = 0;
    uint32_t m_recordedColour = 0;
    uint8_t m_mode = 0;
    uint8_t m_history = 0;
    uint8_t m_centring = 0;
    uint8_t m_motionOptions = 0;
    uint8_t m_motionFlag = 0;
    uint8_t m_motionSource = 0;
    uint8_t m_trailCode = 0;
    uint8_t m_blinkPeriod = 0;
    uint8_t m_onBlink = 0;
    uint8_t m_offBlink = 0;
    uint32_t m_blinkCounter = 0;
    bool m_positionKnown = false;
    uint8_t m_lastBit = 231;
    uint16_t m_tableId = 0;
    uint16_t m_lineId = 0;
    uint16_t m_pointCount = 0;
    double m_lineMaximum = 0;
    double m_lineMinimum = 0;
    uint32_t m_optionWord = 0;
    uint16_t m_scanned = 0;
    bool m_repaintPending = false;
    // History code 1: at most two recorded states.
    int16_t m_historyStates[2] = {0, 0};
    int m_historyCount = 0;
    partpicture::Trail m_trail;
    int16_t m_recordedX = 0;
    int16_t m_recordedY = 0;
    int16_t m_x = 0;
    int16_t m_y = 0;
    uint8_t m_opacity = 255;
    uint8_t m_storage = 0;
    uint8_t m_keptNibble = 0;
    uint8_t m_storageDigits = 0;
    uint16_t m_onFile = 0;
    uint16_t m_offFile = 0;
    QString m_folder;
    QString m_prefix;
    ConditionBlock m_condition{};
    DeviceTag m_bitTag{};
    DeviceTag m_motionTag{};
    // The page or window number of the last request: a refused repeat asks for no login.
    int32_t m_lastRequest = -1;
    int m_paints = 0;
};
