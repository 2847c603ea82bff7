#pragma once
// The "Option" dialog every run begins with: panel model and resolution, the PC serial ports
// standing for the panel's COM1..COM3, their line parameters and the simulation type.
#include "shell/fontfitlayout.h"

#include <QPointer>
#include <QWidget>
#include <cstdint>

class OptionComPortSetup;
class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

class OptionDialog : public QWidget {
    Q_OBJECT
public:
    // Bits of the change mask: the choices made since the last OK or restore.
    enum ChangeBit : uint8_t {
        ModelChanged = 0x01,
        ResolutionChanged = 0x02,
        Com1PortChanged = 0x04,
        Com2PortChanged = 0x08,
        SimulationTypeChanged = 0x10,
        Com3PortChanged = 0x20,
    };

    explicit OptionDialog(QWidget *parent = nullptr);
    ~OptionDialog() override;

    void setLanguageIndex(int index) { m_languageIndex = index; }
    int languageIndex() const { return m_languageIndex; }
    bool mainWindowCreated() const { return m_mainWindowCreated != 0; }
    uint8_t changeMask() const { return m_changeMask; }
    uint8_t modelCode() const { return m_modelCode; }
    int simulationType() const { return m_simulationType; }
    OptionComPortSetup *comPortSetupA() const { return m_comSetupA; }
    OptionComPortSetup *comPortSetupB() const { return m_comSetupB; }
    // While a project is loaded only OK and Cancel are offered: the project fixes the model,
    // the ports and the simulation type. Without one the groups are offered again, the ports
    // only for an on-line run.
    void followProject(bool loaded);

signals:
    void setWriteNodeInf(const QString &nodeElement, const QString &nodeText);
    void getOptionComPort1SetupTitle(const QString &titleStr, int id);
    void getOptionComPort2SetupTitle(const QString &titleStr, int id);
    void emitPCComPortType(int id, const QString &ComTypeStr);

public slots:
    void showMainWindow();
    void switchTextShow();
    void ZVTypeSelect(int index);
    void screenSizeSelect(int index);
    void ZVTypeSet(int code);
    void screenSizeSet(int index);
    void ComPort1TypeSelect(int index);
    void ComPort2TypeSelect(int index);
    void ComPort3TypeSelect(int index);
    void setOptionComPortSetupTitle(int id);
    void openComPortSetup(int equipmentType);
    void openComPortSuccess(int errType);
    void selectOptionType(int opType);

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildWidgets();
    // The three PC-port indexes and lists from the stored ZV_COMn_RELATION_PC_PORT texts.
    void loadPortChoices();
    void selectModelEntry();

    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_detail[3] = {};
    QButtonGroup *m_detailGroup = nullptr;
    QLabel *m_modelLabel = nullptr;
    QLabel *m_resolutionLabel = nullptr;
    QLabel *m_com1Label = nullptr;
    QLabel *m_com2Label = nullptr;
    QLabel *m_typeLabel = nullptr;
    QLabel *m_hmiLabel = nullptr;
    QLabel *m_pcLabel = nullptr;
    QLabel *m_com3Label = nullptr;
    QComboBox *m_modelList = nullptr;
    QComboBox *m_resolutionList = nullptr;
    QComboBox *m_com1List = nullptr;
    QComboBox *m_com2List = nullptr;
    QComboBox *m_simulationTypeList = nullptr;
    QComboBox *m_com3List = nullptr;
    uint8_t m_modelCode = 0;
    uint8_t m_resolutionIndex = 0;
    uint8_t m_com1Index = 0;
    uint8_t m_com2Index = 0;
    uint8_t m_com3Index = 0;
    uint8_t m_changeMask = 0;
    int32_t m_languageIndex = 0;
    uint8_t m_mainWindowCreated = 0;
    int32_t m_simulationType = 0;
    QGroupBox *m_hmiTypeGroup = nullptr;
    QGroupBox *m_comPortGroup = nullptr;
    QGroupBox *m_simulationTypeGroup = nullptr;
    // The fixed layout above, grown with the font (the panel font becomes the application's).
    FontFitLayout m_fit;
    OptionComPortSetup *m_comSetupA = nullptr;
    OptionComPortSetup *m_comSetupB = nullptr;
};

extern QPointer<OptionDialog> optionDialog;

namespace options {
// The resolution entry a model code answers ("800 x 480"); empty above code 18.
QString resolutionFor(int modelCode);
// The stored PC-port text's number minus one, kept in 8 bits ("COM5" gives 4, "" gives 255).
uint8_t pcPortIndex(const QByteArray &stored);
} // namespace options
