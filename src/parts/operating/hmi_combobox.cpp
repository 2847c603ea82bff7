/*
 * Builds a combo box from a payload and, after allocateItems and setItem, a popup holding one
 * label and one transparent button per item inside a scroll area. Item buttons carry ids from 4
 * upward, and a closed list adds a face button (id 2) and an arrow button (id 3), all in one
 * QButtonGroup feeding buttonOption. A touch writes the item's value after security and optional
 * confirmation. A refresh reads the value device and selects the matching item without writing.
 * With comment texts on, rows take text, colour and blink code from the comment store, and ticks
 * blank blinking rows.
 */
#include "parts/operating/hmi_combobox.h"

#include "core/commentstore.h"
#include "core/params.h"
#include "core/plcaccess.h"
#include "core/securitystore.h"
#include "core/valuehelpers.h"
#include "parts/display/numberlook.h"
#include "parts/operating/payloadfield.h"
#include "parts/operating/presscontext.h"
#include "parts/operating/valuewrite.h"
#include "platform/beep.h"
#include "screen/hmi_messageboxdialog.h"
#include "screen/partevents.h"

#include <QButtonGroup>
#include <QGraphicsOpacityEffect>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <cstring>

namespace {
using payloadfield::at;

// Reads at most 16 UTF-16 units and stops at the first zero, so a full text without a terminator
// is still bounded.
QString itemText(const ComboItem &item) {
    int n = 0;
    while (n < 16 && item.text[n] != 0)
        ++n;
    return QString::fromUtf16(item.text, n);
}

// Alpha 0 makes the button face fully transparent while the rest of the palette is kept.
QPalette transparentButton(QPalette palette) {
    palette.setColor(QPalette::Button, QColor(255, 255, 255, 0));
    return palette;
}

// Clears the selection mark however the selection handling ends.
struct SelectionEnd {
    // Holds a reference, so the flag must outlive this object; in buttonOption it clears
    // m_selecting on every return path.
    bool &mark;
    ~SelectionEnd() { mark = false; }
};
} // namespace

HMI_ComboBox::HMI_ComboBox(QWidget *parent, const char *payload) : QLabel(parent) {
    setObjectName(QStringLiteral("combobox"));
    if (!payload) return;
    m_width = at<uint16_t>(payload, 47);
    m_height = at<uint16_t>(payload, 49);
    resize(m_width, m_height);
    m_fontSize = at<uint16_t>(payload, 70);
    m_gate.level = uint8_t(payload[72]);
    m_operateLevel = uint8_t(payload[73]);
    setOptions(at<uint16_t>(payload, 74));
    m_fixedGroup = at<uint16_t>(payload, 78);
    std::memcpy(&m_groupTag, payload + 80, sizeof m_groupTag);
    m_textColor = at<uint32_t>(payload, 101);
    m_itemHeight = at<uint16_t>(payload, 105);
    m_scrollBarWidth = at<uint16_t>(payload, 109);
    std::memcpy(&m_valueTag, payload + 111, sizeof m_valueTag);
    // buildPopupList sets this again when it builds the list.
    m_visibleListHeight = m_height - 2;
    m_condition.modeWord = 0;
}

HMI_ComboBox::~HMI_ComboBox() = default;

void HMI_ComboBox::setOptions(uint16_t options) {
    // Bit 0 set means a closed list with a header. For example, 0x0249 gives a closed list,
    // comment texts, source 0, group from device and confirmation.
    m_listShown = !(options & 0x01);
    m_commentTexts = options & 0x08;
    m_commentSource = uint8_t((options >> 4) & 0x03);
    m_groupFromDevice = options & 0x40;
    m_confirm = options & 0x200;
}

void HMI_ComboBox::allocateItems(uint16_t count) {
    // Items, saved texts and blink codes are reset together, so an index valid in one is valid in
    // all three. This must run before setItem and buildPopupList.
    m_items.assign(count, ComboItem{});
    // One saved text per item, however many items there are.
    m_savedTexts.assign(count, QString());
    m_blinkCodes.assign(count, 0);
    // For example, 5 items of height 20 give a list 100 high.
    m_listHeight = int(count) * m_itemHeight;
}

void HMI_ComboBox::setItem(uint16_t index, const char *item) {
    // An out-of-range index or a null pointer is ignored; otherwise the whole ComboItem is copied
    // as raw bytes.
    if (index < m_items.size() && item) std::memcpy(&m_items[index], item, sizeof(ComboItem));
}

void HMI_ComboBox::setCondition(const char *block) {
    if (block) std::memcpy(&m_condition, block, sizeof m_condition);
}

QLabel *HMI_ComboBox::itemLabel(int index) const {
    return index >= 0 && size_t(index) < m_itemLabels.size() ? m_itemLabels[size_t(index)] : nullptr;
}

QPushButton *HMI_ComboBox::itemButton(int index) const {
    return index >= 0 && size_t(index) < m_itemButtons.size() ? m_itemButtons[size_t(index)] : nullptr;
}

void HMI_ComboBox::buildPopupList() {
    // The list is built only once, so items set afterwards never get rows.
    if (m_scrollArea) return;
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, partframe::colorWord(m_textColor));
    palette.setColor(QPalette::ButtonText, partframe::colorWord(m_textColor));
    const QFont font = partframe::numberFont(1, m_fontSize);

    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setGeometry(0, 0, m_width, m_height);
    m_scrollArea->setBackgroundRole(QPalette::Midlight);
    m_visibleListHeight = m_height - 2;
    m_listHeight = int(m_items.size()) * m_itemHeight;
    // With a scroll bar, the rows are narrowed by its width; a width of 120 with a bar of 16 gives
    // rows 104 wide.
    const int rowWidth = listScrolls() ? m_width - m_scrollBarWidth : m_width;

    m_container = new QLabel;
    m_container->resize(rowWidth, m_listHeight);
    m_container->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_container->setScaledContents(true);
    m_group = new QButtonGroup(m_container);

    for (size_t i = 0; i < m_items.size(); ++i) {
        const ComboItem &item = m_items[i];
        auto *label = new QLabel(m_container);
        // Row i sits at y = i × item height; with height 20 the third row (i = 2) starts at 40.
        label->setGeometry(0, int(i) * m_itemHeight, rowWidth, m_itemHeight);
        label->setAutoFillBackground(true);
        label->setBackgroundRole(QPalette::Button);
        QPalette rowPalette = palette;
        rowPalette.setColor(QPalette::Button, partframe::colorWord(item.background));
        label->setPalette(rowPalette);
        label->setFont(font);
        label->setText(itemText(item));
        m_itemLabels.push_back(label);

        auto *button = new QPushButton(m_container);
        button->setGeometry(label->geometry());
        // A style sheet with a background alone leaves the style's own button face under it,
        // which covers the row; without a border the sheet draws the whole button: nothing.
        button->setStyleSheet(QStringLiteral("background-color:transparent; border:none"));
        button->setPalette(transparentButton(button->palette()));
        // buttonOption subtracts 4 from this id to recover the item index.
        m_group->addButton(button, 4 + int(i));
        m_itemButtons.push_back(button);
    }

    m_scrollArea->setWidget(m_container);
    // The area's own bars stay off; the separate m_scrollBar moves it through setScrollbarValue.
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (listScrolls()) {
        m_scrollBar = new QScrollBar(Qt::Vertical, m_scrollArea);
        m_scrollBar->setMaximum(m_listHeight);
        m_scrollBar->setPageStep(m_itemHeight);
        m_scrollBar->setSingleStep(m_itemHeight);
        // An always-shown list gets a full-height bar; a closed list's bar starts below the header
        // row.
        if (m_listShown)
            m_scrollBar->setGeometry(m_width - m_scrollBarWidth, 0, m_scrollBarWidth, m_height);
        else
            m_scrollBar->setGeometry(m_width - m_scrollBarWidth, m_itemHeight, m_scrollBarWidth,
                                     m_height - m_itemHeight);
        connect(m_scrollBar, &QScrollBar::valueChanged, this, &HMI_ComboBox::setScrollbarValue);
    }
    connect(m_group, &QButtonGroup::idClicked, this, &HMI_ComboBox::buttonOption);

    if (m_listShown) {
        m_scrollArea->show();
    } else {
        m_scrollArea->hide();
        buildHeader();
    }
    // Runs at once so the list marks the item matching the device's current value.
    refresh();
}

void HMI_ComboBox::buildHeader() {
    m_shownLabel = new QLabel(this);
    // The header leaves the arrow's width free at the right, where the arrow button sits.
    m_shownLabel->setGeometry(0, 0, m_width - m_scrollBarWidth, m_itemHeight);
    m_shownLabel->setBackgroundRole(QPalette::Button);
    m_shownLabel->setAutoFillBackground(true);

    m_faceButton = new QPushButton(this);
    m_faceButton->setGeometry(m_shownLabel->geometry());
    // Opacity 0 hides the face button, yet it still takes touches over the header label.
    auto *opacity = new QGraphicsOpacityEffect(m_faceButton);
    opacity->setOpacity(0);
    m_faceButton->setGraphicsEffect(opacity);
    m_faceButton->setPalette(transparentButton(m_faceButton->palette()));
    m_group->addButton(m_faceButton, 2);

    m_arrowButton = new QPushButton(this);
    m_arrowButton->setGeometry(m_width - m_scrollBarWidth, 0, m_scrollBarWidth, m_itemHeight);
    m_group->addButton(m_arrowButton, 3);
}

void HMI_ComboBox::openList(bool open) {
    // Without a header, the list is shown all the time and this does nothing.
    if (!m_scrollArea || !m_faceButton) return;
    if (open) {
        m_faceButton->hide();
        // Lowering the face button and raising the list keeps the open list above the header; the
        // arrow is raised again so it can close it.
        m_faceButton->lower();
        m_scrollArea->show();
        m_scrollArea->raise();
        if (m_arrowButton) m_arrowButton->raise();
    } else {
        m_scrollArea->hide();
        m_scrollArea->lower();
        m_faceButton->show();
        m_faceButton->raise();
    }
    m_listOpen = open;
}

bool HMI_ComboBox::blocked() {
    return m_condition.mode() != 0 && ValueHelpers::conditionBlocked(m_condition);
}

void HMI_ComboBox::sound() {
    // A selection that only follows the device value stays silent.
    if (systemValues.touchSound != 0 && !m_selecting) platform::beep(4000, 150);
}

void HMI_ComboBox::setScrollbarValue(int value) {
    sound();
    if (m_scrollArea) m_scrollArea->verticalScrollBar()->setValue(value);
}

void HMI_ComboBox::buttonOption(int id) {
    // Declared first, so its destructor clears m_selecting on whichever return below runs.
    const SelectionEnd end{m_selecting};
    if (blocked()) return;
    // The face and arrow buttons both toggle the list.
    if (id == 2 || id == 3) {
        sound();
        openList(!m_listOpen);
        return;
    }
    const int index = id - 4;
    if (index < 0 || size_t(index) >= m_items.size()) return;
    // A selection that follows the device's value is only shown: it asks nothing and writes nothing.
    const bool touched = !m_selecting;
    if (touched) {
        sound();
        // When the current level is too low, the login request replaces the selection, and nothing
        // is written.
        if (m_operateLevel > securityStore.currentLevel()) {
            presshooks::requestLevel(*this, m_operateLevel);
            return;
        }
        if (m_confirm) {
            const QPointer<HMI_ComboBox> self(this);
            int answer = 0;
            if (HMI_MessageBoxDialog *dialog = globalMessageBoxDialog.data()) {
                dialog->setText(QStringLiteral("continue?"), true);
                dialog->setAutoRejectSeconds(0); // the operator answers; nothing dismisses it
                answer = dialog->exec();
            }
            // exec runs its own loop, so the part may be gone afterwards. Without a dialog, answer
            // stays 0 and confirmation never lets a write through.
            if (!self || answer == 0) return;
        }
        // The item's value is converted to the raw form of the value device's format before the
        // write.
        const uint32_t raw = valuewrite::rawFor(m_valueTag.format(), m_items[size_t(index)].value);
        plcAccess.writeDevice(m_valueTag, int32_t(raw), {}, QStringLiteral("ComboBox"), 0);
    }
    // Only a closed list has a header to update; a shown list just performs the write.
    if (!m_listShown) selectItem(index);
}

void HMI_ComboBox::selectItem(int index) {
    openList(false);
    if (QLabel *label = itemLabel(index); label && m_shownLabel) {
        m_shownLabel->setPalette(label->palette());
        m_shownLabel->setFont(label->font());
        m_shownLabel->setText(label->text());
    }
    m_selectedId = 4 + index;
    if (m_commentTexts) {
        // The index was range-checked in buttonOption, so it is valid in the saved-text and blink
        // arrays.
        m_shownSaved = m_savedTexts[size_t(index)];
        m_shownBlink = m_blinkCodes[size_t(index)];
    }
}

void HMI_ComboBox::refresh() {
    DeviceTag tag = m_valueTag;
    plcAccess.readDevice(tag);
    // A two-word tag is read as a double-word value.
    const double value = ValueHelpers::toDouble(tag.format(), tag.wordsPerValue() == 2 ? 1 : 0, tag.value);
    // Only a changed value reselects. Each matching item runs buttonOption in turn, so with
    // duplicates the last one ends in the header; m_selecting is set before every call because
    // SelectionEnd clears it.
    if (value != m_lastValue) {
        m_lastValue = value;
        for (size_t i = 0; i < m_items.size(); ++i) {
            if (m_items[i].value != value) continue;
            m_selecting = true;
            buttonOption(4 + int(i));
        }
    }
    if (!m_commentTexts) return;
    for (size_t i = 0; i < m_items.size(); ++i)
        commentLook(int(i));
    // The header copies the selected row's look, but its text only when the saved text changed, so
    // a blinking header is not refilled early.
    if (!m_listShown && m_selectedId >= 4 && m_shownLabel) {
        if (QLabel *label = itemLabel(m_selectedId - 4)) {
            m_shownLabel->setPalette(label->palette());
            m_shownLabel->setFont(label->font());
            if (m_shownSaved != m_savedTexts[size_t(m_selectedId - 4)]) {
                m_shownSaved = m_savedTexts[size_t(m_selectedId - 4)];
                m_shownLabel->setText(m_shownSaved);
            }
            m_shownBlink = m_blinkCodes[size_t(m_selectedId - 4)];
        }
    }
}

void HMI_ComboBox::commentLook(int index) {
    QLabel *label = itemLabel(index);
    if (!label) return;
    const ComboItem &item = m_items[size_t(index)];
    int size = 0;
    QString text;
    const CommentEntry *entry = nullptr;
    // Source 0 uses the list texts. Other sources use a group, either fixed or taken from the low
    // 16 bits of the group device, looked up under the parent's object name.
    if (m_commentSource == 0) {
        text = commentStore.listText(item.commentNumber, &size);
        entry = commentStore.entryAt(item.commentNumber);
    } else {
        int group = m_fixedGroup;
        if (m_groupFromDevice) {
            DeviceTag groupTag = m_groupTag;
            plcAccess.readDevice(groupTag);
            group = groupTag.value & 0xFFFF;
        }
        const QString parent = parentWidget() ? parentWidget()->objectName() : QString();
        text = commentStore.text(parent, group, item.commentNumber, &size);
        entry = commentStore.groupEntryAt(group, item.commentNumber);
    }
    uint32_t colour = 0;
    uint8_t blink = 0;
    if (entry) {
        // The entry holds the colour as four bytes from offset 2 and the blink code at offset 10;
        // with no entry both stay 0.
        std::memcpy(&colour, entry->data() + 2, sizeof colour);
        blink = (*entry)[10];
    }
    QString joined;
    // Lines are joined with spaces, and a trailing space is kept, so "a\nb" becomes "a b ".
    for (const QString &piece : text.split(QLatin1Char('\n')))
        joined += piece + QLatin1Char(' ');

    QFont font = label->font();
    // The comment's own size wins, then the payload's font size, then the label's current size.
    font.setPixelSize(size != 0 ? size : (m_fontSize > 0 ? m_fontSize : font.pixelSize()));
    label->setFont(font);
    QPalette palette = label->palette();
    // A comment's colour is red, green and blue only.
    const QColor commentColour(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
    palette.setColor(QPalette::WindowText, commentColour);
    palette.setColor(QPalette::ButtonText, commentColour);
    palette.setColor(QPalette::Button, partframe::colorWord(item.background));
    label->setPalette(palette);
    // Only a changed text is set again, so a row blanked by its blinking stays blank until its next tick.
    if (joined != m_savedTexts[size_t(index)]) {
        m_savedTexts[size_t(index)] = joined;
        label->setText(joined);
    }
    m_blinkCodes[size_t(index)] = blink;
    if (QPushButton *button = itemButton(index)) button->setPalette(transparentButton(button->palette()));
}

void HMI_ComboBox::blinkLabel(QLabel *label, uint8_t code, const QString &saved) {
    if (!label || code == 0) return;
    // A row blanks on ticks divisible by its period; code 2 blanks on ticks 4, 8 and so on. Codes
    // above 3 give period 0 and always show the saved text.
    const uint32_t period = code == 1 ? 8 : code == 2 ? 4 : code == 3 ? 2 : 0;
    if (period != 0 && m_ticks % period == 0)
        label->setText(QString());
    else
        label->setText(saved);
}

void HMI_ComboBox::blinkStep() {
    // Ticks are counted even with comment texts off, so the blink phase keeps advancing.
    ++m_ticks;
    if (!m_commentTexts) return;
    for (size_t i = 0; i < m_items.size(); ++i)
        blinkLabel(itemLabel(int(i)), m_blinkCodes[i], m_savedTexts[i]);
    blinkLabel(m_shownLabel, m_shownBlink, m_shownSaved);
}

bool HMI_ComboBox::event(QEvent *e) {
    if (m_gate.consumes(*this)) return true;
    // A closed list shrinks to one row high so touches below the header reach other parts.
    if (!m_gate.low()) {
        const bool closedFace = !m_listShown && !m_listOpen && m_built;
        const QSize wanted(m_width, closedFace ? m_itemHeight : m_height);
        if (size() != wanted) resize(wanted);
    }
    if (e->type() == PartRefreshEvent) {
        if (listScrolls() && m_scrollBar) {
            // A blocked condition disables the bar and skips the refresh, so the selection does
            // not follow the device.
            if (blocked()) {
                m_scrollBar->setEnabled(false);
                return true;
            }
            m_scrollBar->setEnabled(true);
        }
        refresh();
        return true;
    }
    if (e->type() == PartTickEvent) {
        blinkStep();
        return true;
    }
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        // The part itself takes no touch; its rows and buttons do.
        e->accept();
        return true;
    default:
        // Every other event still reaches QLabel but is reported handled.
        QLabel::event(e);
        return true;
    }
}
