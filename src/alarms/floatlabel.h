#pragma once
// A table cell whose text can move from right to left, one step per tick.
#include <QLabel>
#include <cstdint>

class FloatLabel : public QLabel {
    Q_OBJECT
public:
    explicit FloatLabel(QWidget *parent = nullptr);
    static FloatLabel *create() { return new FloatLabel(nullptr); }

    // 0 stops the text and puts it back at its place.
    void setMoving(uint8_t step);
    uint8_t moving() const { return m_step; }
    uint16_t textOffset() const { return m_offset; }
    // One step: the text moves 2 x step pixels to the left.
    void advance();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    uint16_t m_offset = 0;
    uint8_t m_step = 0;
};
