#pragma once
// The serial line parameters of one panel serial port (COM1, COM2 or COM3), edited from the
// options dialog and kept as texts in the parameter file's COM keys.
#include "shell/fontfitlayout.h"

#include <QWidget>
#include <cstdint>

class QComboBox;
class QLabel;
class QPushButton;

class OptionComPortSetup : public QWidget {
    Q_OBJECT
public:
    explicit OptionComPortSetup(QWidget *parent = nullptr);
    ~OptionComPortSetup() override;

    uint8_t changeMask() const { return m_changeMask; }
    uint8_t portNumber() const { return m_portNumber; }

public slots:
    void switchTextShow();
    void showOptionComPort(const QString &titleStr, int id);
    void setComPortParameter();
    void ComBaudRateSetup(int id);
    void ComParitySetup(int id);
    void ComDataLengthSetup(int id);
    void ComStopBitSetup(int id);
    void ComCrAndCfSetup(int id);

protected:
    void changeEvent(QEvent *event) override;

private:
    // The slot index of the port's BAUDRATE key; the port's other keys follow it.
    int firstKey() const;

    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QLabel *m_labels[5] = {};
    QComboBox *m_baudList = nullptr;
    QComboBox *m_parityList = nullptr;
    QComboBox *m_dataLengthList = nullptr;
    QComboBox *m_stopBitList = nullptr;
    QComboBox *m_crLfList = nullptr;
    uint8_t m_changeMask = 0;
    uint8_t m_portNumber = 0;
    uint8_t m_baudIndex = 0;
    uint8_t m_parityIndex = 0;
    uint8_t m_dataLength = 0;
    uint8_t m_stopBit = 0;
    uint8_t m_crLfIndex = 0;
    // The fixed layout above, grown with the font (the panel font becomes the application's).
    FontFitLayout m_fit;
};
