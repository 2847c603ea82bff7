#pragma once
// HMI_Keypad owns the pop-up keypad window: the keypad screen's parts, its placement on the
// panel and its place in the main window's sub-window area. The typed text lives in the layer
// named by its layer name, never in the window.
#include <QPoint>
#include <QString>
#include <QWidget>
#include <cstdint>

class HMI_Keypad : public QWidget {
public:
    HMI_Keypad(QWidget *parent, const QString &layerName);
    ~HMI_Keypad() override;

    // Loads the keypad screen, reports the keypad number and places the window.
    void setup(uint16_t keypadNumber, uint16_t titleBar);
    QString layerName() const { return m_layerName; }
    // The named layer forgets its keypad input.
    void detachLayerInput(const QString &name);
    // Where setup placed the window on the panel screen.
    QPoint placedAt() const { return m_place; }

    // Adds the window to the panel's sub-window area (titled or frameless), fixes the
    // sub-window's size, moves it to the placed position and shows it. Without a panel the
    // window shows on its own.
    static void present(HMI_Keypad *keypad, bool titled);

    // The placement of a w x h window on a W x H panel by the page's mode and code, or
    // nothing when the window stays where it is.
    static bool placement(uint8_t mode, uint8_t code, int16_t x, int16_t y, int W, int H, int w, int h,
                          QPoint &out);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool loadPad(const char *kind);
    bool loadUserPads(uint16_t number);
    void place();

    QString m_layerName;
    QPoint m_place;
};
