#pragma once
// HMI_WordComment shows the text that the value of a word device chooses: the value passes
// the part's value operations and picks the first item whose range holds it; each item (or,
// without a match, the part's defaults) names a comment, keeps the last text or gives its own.
#include "core/conditions.h"
#include "core/devicetypes.h"
#include "core/valuehelpers.h"
#include "parts/display/commentlook.h"
#include "parts/display/partframe.h"

#include <QLabel>
#include <QPixmap>
#include <array>
#include <cstdint>
#include <vector>

class HMI_WordComment : public QLabel {
public:
    static constexpr int kPayloadSize = 1760;
    static constexpr int kItemSize = 1098;

    HMI_WordComment(QWidget *parent, const char *payload);
    ~HMI_WordComment() override;

    // Factory setters, in the order the factory calls them.
    void setExtraDevice(const char *tag);
    void setFontAndAlignment(uint16_t option, uint8_t alignment, uint8_t fontSize);
    void setValueDevice(const char *groupTag, uint16_t fixedGroup, uint16_t defaultNumber);
    void setColors(uint32_t kept1, uint32_t kept2, uint32_t frame, uint32_t defaultText, uint32_t kept3);
    void setFontSize(uint16_t size);
    void allocateItems(uint16_t count);
    void setLookupTable(const char *ownText);
    void setBorder(uint8_t style, uint8_t width);
    void setItem(uint16_t index, const char *item);
    void setConditionBlock(const char *block);
    void setValueOperations(const char *block);
    void setBackground(const QPixmap &picture);

    void refresh();
    void blinkStep();

    // For tests: the matched item (index + 1, 0 none) and the look of the text.
    uint16_t matchedItem() const { return m_matched; }
    uint16_t currentFontSize() const { return m_currentFontSize; }
    uint32_t currentTextColor() const { return m_textColor; }
    uint8_t blinkMode() const { return m_blink.mode; }
    uint16_t currentGroup() const { return m_currentGroup; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    using Item = std::array<uint8_t, kItemSize>;

    partframe::SecurityGate m_gate;
    QString m_lastText;
    uint16_t m_designFontSize = 0;
    uint16_t m_currentFontSize = 0;
    uint16_t m_lastFontSize = 0;
    uint16_t m_matched = 0;
    bool m_dirty = false;
    commentlook::Blink m_blink;
    uint8_t m_borderWidth = 0;
    Qt::PenStyle m_borderStyle = Qt::SolidLine;
    bool m_pictureFlag = false;
    bool m_frameFlag = false;
    bool m_force = true;
    int32_t m_lastValue = 0;
    uint16_t m_option = 0;
    std::array<uint32_t, 5> m_colors{}; // kept, kept, frame, default text, kept
    uint32_t m_textColor = 0;
    uint32_t m_lastTextColor = 0;
    QPixmap m_background;
    uint16_t m_currentGroup = 0;
    uint16_t m_fixedGroup = 0;
    uint16_t m_defaultNumber = 0;
    DeviceTag m_groupTag{};
    DeviceTag m_wordTag{};
    std::vector<Item> m_items;
    ConditionBlock m_condition{};
    ValueOperationBlock m_operations{};
    std::array<uint8_t, commentlook::kOwnTextBytes> m_defaultText{};
};
