#pragma once
// HMI_WordPart turns one word device, through its value operations and its rules, into a
// state number: the picture with that number (plain, tinted or stored on the emulated card),
// a page change or a pop-up window. It may blink, move along device coordinates, a line or a
// table of points, leave a trail of ten positions or stack its last ten pictures.
#include "core/conditions.h"
#include "core/devicetypes.h"
#include "core/valuehelpers.h"
#include "parts/display/partframe.h"
#include "parts/display/partpicture.h"

#include <QString>
#include <QWidget>
#include <cstdint>
#include <vector>

class HMI_WordPart : public QWidget {
public:
    static constexpr int kPayloadSize = 805;
    static constexpr int kRuleSize = 93;

    HMI_WordPart(QWidget *parent, const char *payload);
    ~HMI_WordPart() override;

    void setDefaultNumber1(uint16_t number);
    void setTint(uint32_t colourWord, uint16_t picture);
    void setOptions(uint32_t optionWord, uint8_t optionByte, uint8_t movementFlag, uint8_t opacity,
                    uint16_t width, uint16_t height);
    void setDevice(const char *tag);
    void setPictureFolder(uint16_t defaultNumber3, const char *folder, const char *prefix);
    void setPositionIds(uint16_t tableId, uint16_t addressId, uint16_t pointCount);
    void setPositionRange(double end, double start);
    void setPositionDevice(const char *tag);
    void setConditionBlock(const char *block);
    void setValueOperations(const char *block);
    void allocateRules(uint16_t count);
    void setRule(uint16_t index, const char *rule);

    void scan();
    void blinkTick();
    void setBlinkKind(uint8_t kind);

    // What the tests look at.
    int16_t stateNumber() const { return m_stateNumber; }
    uint32_t colourWord() const { return m_colour; }
    int32_t matchedRule() const { return m_matchedRule; }
    uint8_t blinkPeriod() const { return m_blinkPeriod; }
    QPoint latestPosition() const { return QPoint(m_latestX, m_latestY); }
    const partpicture::Trail &trail() const { return m_trail; }
    int paints() const { return m_paints; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct Rule {
        uint8_t bytes[kRuleSize];
    };
    bool inRange(uint32_t value, double &v) const;
    bool ruleMatches(Rule &rule, double v);
    void applyAction(uint8_t action, uint32_t value, uint16_t number1, uint16_t number3, uint32_t colour);
    void positionStep();
    QPixmap pictureOf(uint16_t number, bool asCurrent) const;
    bool paintMoving();

    partframe::SecurityGate m_gate;
    uint16_t m_screenWidth = 0;
    uint16_t m_screenHeight = 0;
    int16_t m_originX = 0;
    int16_t m_originY = 0;
    uint16_t m_designWidth = 0;
    uint16_t m_designHeight = 0;
    int16_t m_currentX = -1;
    int16_t m_currentY = -1;
    int16_t m_latestX = 0;
    int16_t m_latestY = 0;
    uint16_t m_defaultNumber1 = 0;
    uint16_t m_defaultNumber3 = 0;
    uint16_t m_tintPicture = 0;
    uint16_t m_ruleCount = 0;
    bool m_suppress = false;
    int16_t m_stateNumber = 0;
    int32_t m_recordedNumber = -1;
    uint32_t m_defaultColour = 0;
    uint32_t m_colour = 0;
    uint32_t m_recordedColour = 0;
    uint8_t m_mode = 0;
    uint8_t m_stacking = 0;
    uint8_t m_centring = 0;
    uint8_t m_defaultAction = 0;
    uint8_t m_defaultBlink = 0;
    uint8_t m_shiftWidth = 0;
    uint8_t m_storage = 0;
    uint8_t m_digits = 0;
    uint8_t m_trailFlag = 0;
    uint8_t m_positionSource = 0;
    uint8_t m_movementFlag = 0;
    uint8_t m_opacity = 255;
    uint8_t m_blinkPeriod = 0;
    uint32_t m_blinkCounter = 0;
    uint16_t m_tableId = 0;
    uint16_t m_pointCount = 0;
    uint16_t m_addressId = 0;
    uint16_t m_lastWindow = 0;
    bool m_repaintPending = false;
    bool m_scanned = false;
    // Starts at a value no index takes, so that the first scan always repaints.
    int32_t m_matchedRule = -1;
    partpicture::Trail m_trail; // also the picture stack (numbers only)
    int16_t m_recordedX = 0;
    int16_t m_recordedY = 0;
    double m_end = 0;
    double m_start = 0;
    double m_lowerLimit = 0.1;
    double m_upperLimit = 0.1;
    QString m_folder;
    QString m_prefix;
    ConditionBlock m_condition{};
    ValueOperationBlock m_operations{};
    DeviceTag m_device{};
    DeviceTag m_positionTag{};
    std::vector<Rule> m_rules;
    // The page number of the last request: a refused repeat asks for no login.
    int32_t m_lastRequest = -1;
    int m_paints = 0;
};
