#pragma once
// The 40-pixel bar along the bottom of the panel screen that shows the PLC link's error text.
#include <QLabel>
#include <cstddef>
#include <cstdint>

class HMI_ErrorMsg : public QLabel {
    Q_OBJECT
public:
    // The page tick's refresh event, to which the bar answers by showing or hiding itself.
    static constexpr int kBarHeight = 40;
    // Where the error block keeps its flag and its text, and how long the text may be.
    static constexpr std::size_t kFlagOffset = 0;
    static constexpr std::size_t kTextOffset = 513;
    static constexpr std::size_t kTextLength = 64;

    explicit HMI_ErrorMsg(QWidget *parent);

    // Shows the bar while the error block's flag is set, hides it otherwise.
    void refresh();
    // The error block's text as it is now; empty when there is no error block.
    static QString errorText();
    // The text field of an error block at `block` (577 bytes), or empty for none.
    static QString errorTextFrom(const uint8_t *block);
    static bool errorFlagSet();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
