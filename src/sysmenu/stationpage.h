#pragma once
// The station use page (system stack index 24): marks single PLC stations of a port as used or
// not used in the shared station table. A flip shows on the page only until SET stores it; Save
// writes the COM1 and COM2 marks to the project's station flag files.
#include "sysmenu/setuppage.h"

#include <QString>
#include <array>
#include <cstdint>

class QButtonGroup;
class QLabel;
class QPushButton;

class DevStationSetPage : public SetupPage {
    Q_OBJECT
public:
    enum Id { Port = 0, Station, State, Set, Save, Back };

    explicit DevStationSetPage(QWidget *parent = nullptr);

    QPushButton *button(int id) const;
    int portIndex() const { return m_port; }
    unsigned station() const { return m_station; }
    uint8_t state() const { return m_state; }

public slots:
    void ButtonOption(int id);
    void setTextStr(QString Str);
    void switchTextShow() override;

signals:
    void keyBoard_InputInf(int numMin, int numMax, int byteNum, char keyType);

private:
    void readState();

    int m_port = 0;
    unsigned m_station = 0;
    uint8_t m_state = 0;
    std::array<QString, 4> m_portNames;
    std::array<QString, 2> m_stateTexts;
    QButtonGroup *m_group = nullptr;
    std::array<QPushButton *, 6> m_buttons{};
    QLabel *m_title = nullptr;
    std::array<QLabel *, 3> m_captions{};
};
