#pragma once
// HMI_ComboBox shows a list of items, each a value, a text and a row colour; touching an item
// writes its value to the value device, and the part shows the item whose value the device
// holds. It is either a list always shown or a drop-down with a closed face; it draws nothing
// itself and is a container of child widgets.
#include "core/conditions.h"
#include "parts/display/partframe.h"

#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <vector>

class QButtonGroup;
class QPushButton;
class QScrollArea;
class QScrollBar;

#pragma pack(push, 1)
struct ComboItem {
    uint8_t unused[2];
    double value;
    char16_t text[16];
    uint16_t commentNumber;
    uint32_t background;
};
#pragma pack(pop)
static_assert(sizeof(ComboItem) == 48);

class HMI_ComboBox : public QLabel {
    Q_OBJECT
public:
    static constexpr int kPayloadSize = 431;
    static constexpr int kItemSize = 48;

    HMI_ComboBox(QWidget *parent, const char *payload);
    ~HMI_ComboBox() override;

    void setOptions(uint16_t options);
    void allocateItems(uint16_t count);
    void setItem(uint16_t index, const char *item);
    void setCondition(const char *block);
    void buildPopupList();
    void setPicture(const QPixmap &picture) { m_picture = picture; }
    void markBuilt() { m_built = true; }

    void refresh();
    void blinkStep();

    // For tests.
    bool isListOpen() const { return m_listOpen; }
    int selectedId() const { return m_selectedId; }
    int itemCount() const { return int(m_items.size()); }
    QLabel *itemLabel(int index) const;
    QLabel *shownItemLabel() const { return m_shownLabel; }
    QPushButton *itemButton(int index) const;
    QPushButton *arrowButton() const { return m_arrowButton; }
    QScrollArea *scrollArea() const { return m_scrollArea; }
    QScrollBar *scrollBar() const { return m_scrollBar; }

signals:
    void enterID(int option);

public slots:
    void buttonOption(int id);
    void sound();
    void setScrollbarValue(int value);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *) override {}

private:
    bool listScrolls() const { return m_visibleListHeight < m_listHeight; }
    bool blocked();
    void buildHeader();
    void openList(bool open);
    void selectItem(int index);
    void commentLook(int index);
    void blinkLabel(QLabel *label, uint8_t code, const QString &saved);

    bool m_listShown = true;
    uint8_t m_commentSource = 0;
    bool m_groupFromDevice = false;
    bool m_commentTexts = false;
    bool m_confirm = false;
    bool m_built = false;
    bool m_selecting = false;
    uint32_t m_ticks = 0;
    std::vector<QString> m_savedTexts; // one per item, the blink backup
    std::vector<uint8_t> m_blinkCodes;
    uint8_t m_shownBlink = 0;
    QString m_shownSaved;
    double m_lastValue = 0;
    int m_width = 0;
    int m_height = 0;
    int m_itemHeight = 0;
    int m_listHeight = 0;
    int m_scrollBarWidth = 0;
    uint8_t m_operateLevel = 0;
    int m_visibleListHeight = 0;
    uint16_t m_fontSize = 0;
    uint32_t m_textColor = 0;
    DeviceTag m_groupTag{};
    uint16_t m_fixedGroup = 0;
    DeviceTag m_valueTag{};
    ConditionBlock m_condition{};
    std::vector<ComboItem> m_items;
    QPixmap m_picture;
    partframe::SecurityGate m_gate;
    QScrollArea *m_scrollArea = nullptr;
    QLabel *m_container = nullptr;
    std::vector<QPushButton *> m_itemButtons;
    QScrollBar *m_scrollBar = nullptr;
    QButtonGroup *m_group = nullptr;
    std::vector<QLabel *> m_itemLabels;
    QLabel *m_shownLabel = nullptr;
    QPushButton *m_arrowButton = nullptr;
    QPushButton *m_faceButton = nullptr;
    bool m_listOpen = false;
    int m_selectedId = 0;
};
