/*
 * Runs the options window that sets the panel model and its single resolution, the PC serial port
 * paired with each panel port, and the off-line or on-line simulation type. Choices made in the
 * lists only update members and set bits in m_changeMask. showMainWindow writes those choices to
 * SystemParameters and the files, records the simulation mode, then creates or reframes the main
 * window. A model change is the exception: ZVTypeSelect saves and rereads the parameter set at
 * once. Closing before the first OK quits the program, and closing later with pending changes
 * reloads the lists from the files; two OptionComPortSetup drawers edit the line settings, one for
 * COM1 and one shared by COM2 and COM3.
 */
#include "shell/optiondialog.h"

#include "core/globals.h"
#include "core/notify.h"
#include "core/params.h"
#include "core/projectinfo.h"
#include "core/screengeometry.h"
#include "core/simmode.h"
#include "screen/panelscreen.h"
#include "shell/mainwindow.h"
#include "shell/optioncomportsetup.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

// Shared handle to the options window; as a QPointer it reads as null once that window is deleted,
// which the code here checks before each use.
QPointer<OptionDialog> optionDialog;

namespace {
// Model list entries in order; the model code is the list index + 8.
const char *const kModels[] = {"ZR-307-CT-00",   "ZR-307-CT-11", "ZR-307-CT-0A", "ZR-308-CT-00",
                               "ZR-308-CT-11",   "ZR-310-CT-00", "ZR-310-CT-11", "ZR-305-CT-0A_H",
                               "ZR-305-CT-0A_V", "ZR-307-CT-0S", "ZR-307-CT-1S"};
// Codes 8 to 18 are the eleven kModels entries; codes below 8 appear only in resolutionFor and in
// the stored-code rule of showMainWindow.
constexpr int kFirstListedCode = 8;
constexpr int kLastListedCode = 18;
// Each port list offers COM1 to COM100, so list index i is "COM" followed by i + 1.
constexpr int kPcPortCount = 100;

QComboBox *makePortList(QWidget *parent, const char *name, int y) {
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    for (int i = 0; i < kPcPortCount; ++i)
        box->addItem(QStringLiteral("COM") + QString::number(i + 1));
    box->setGeometry(100, y, 105, 25);
    return box;
}

QLabel *makeLabel(QWidget *parent, const QRect &geometry) {
    auto *label = new QLabel(parent);
    label->setGeometry(geometry);
    return label;
}

// Sets the leading digit of a stored text and keeps the rest: "3xy" with '2' gives "2xy", and an
// empty value becomes just "2".
QString firstCharReplaced(const QByteArray &value, char digit) {
    QByteArray text = value;
    if (text.isEmpty())
        text.append(digit);
    else
        text[0] = digit;
    return QString::fromLatin1(text);
}

// The field need not end in a zero byte; qstrnlen stops at the first zero or at 32, so the text
// never reads past the array.
QByteArray plcTypeText(const char (&field)[32]) {
    return QByteArray(field, int(qstrnlen(field, sizeof field)));
}
} // namespace

namespace options {
// Codes 0–3 give "320 x 240" and 4–7 give "800 x 600"; 8–18 use the table in model order, so code
// 15 gives "480 x 272". Negative codes and codes above 18 give an empty text, which leaves the
// resolution list empty.
QString resolutionFor(int modelCode) {
    static const char *const listed[] = {"800 x 480", "800 x 480", "800 x 480", "800 x 600",
                                         "800 x 600", "800 x 480", "800 x 480", "480 x 272",
                                         "272 x 480", "800 x 480", "800 x 480"};
    if (modelCode < 0 || modelCode > kLastListedCode) return {};
    if (modelCode < 4) return QStringLiteral("320 x 240");
    if (modelCode < kFirstListedCode) return QStringLiteral("800 x 600");
    return QString::fromLatin1(listed[modelCode - kFirstListedCode]);
}

// Skips the three letters of "COMn", so "COM5" gives 4. A text with no number after the letters
// gives 0 - 1, which wraps to 255 in the unsigned result.
uint8_t pcPortIndex(const QByteArray &stored) {
    bool ok = false;
    const int number = stored.mid(3).toInt(&ok);
    return static_cast<uint8_t>((ok ? number : 0) - 1);
}
} // namespace options

OptionDialog::OptionDialog(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("OptionDialog"));
    setWindowIcon(QIcon(QStringLiteral(":/images/option.png")));
    setFixedSize(320, 420);
    move(240, 200);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setFont(QApplication::font());
    setWindowModality(Qt::ApplicationModal);

    buildWidgets();
    // Captured after buildWidgets has placed every widget and before any text is set.
    m_fit.capture(this);

    // Entries set from here on are the stored choices, not the user's.
    loadPortChoices();
    // A stored code outside 8–18 leaves the model list without a current entry.
    m_modelCode = static_cast<uint8_t>(atoiText(SystemParameters[ZV_TYPE].bytes()));
    m_resolutionIndex = static_cast<uint8_t>(atoiText(SystemParameters[ZV_RESOLUTION].bytes()));
    selectModelEntry();
    ZVTypeSet(m_modelCode);
    // This call also pushes the stored size to setScreenSize at start; a stored resolution index
    // of 1, past the single entry, sets 0 by 0.
    screenSizeSet(m_resolutionIndex);
    // Only the language index is kept here; a model change writes it back into LANGUAGE, and OK
    // passes it to the main window.
    m_languageIndex = atoiText(SystemParameters[LANGUAGE].bytes());
    // The simulation type is stored nowhere: every start begins off-line.
    m_simulationTypeList->setCurrentIndex(0);
    m_simulationType = 0;
    m_changeMask = 0;
    // Off-line needs no port pairing, so the port group starts disabled.
    m_comPortGroup->setEnabled(false);
    switchTextShow();
}

OptionDialog::~OptionDialog() = default;

void OptionDialog::buildWidgets() {
    m_hmiTypeGroup = new QGroupBox(this);
    m_hmiTypeGroup->setObjectName(QStringLiteral("hmiTypeGroup"));
    m_hmiTypeGroup->setGeometry(15, 15, 290, 90);
    m_modelLabel = makeLabel(m_hmiTypeGroup, {10, 20, 80, 30});
    m_resolutionLabel = makeLabel(m_hmiTypeGroup, {10, 50, 80, 30});
    m_modelList = new QComboBox(m_hmiTypeGroup);
    m_modelList->setObjectName(QStringLiteral("modelList"));
    for (const char *model : kModels)
        m_modelList->addItem(QString::fromLatin1(model));
    m_modelList->setGeometry(80, 25, 200, 25);
    m_resolutionList = new QComboBox(m_hmiTypeGroup);
    m_resolutionList->setObjectName(QStringLiteral("resolutionList"));
    m_resolutionList->setGeometry(100, 55, 105, 25);
    m_resolutionList->setEnabled(false);

    m_comPortGroup = new QGroupBox(this);
    m_comPortGroup->setObjectName(QStringLiteral("comPortGroup"));
    m_comPortGroup->setGeometry(15, 110, 290, 150);
    m_hmiLabel = makeLabel(m_comPortGroup, {10, 15, 80, 30});
    m_pcLabel = makeLabel(m_comPortGroup, {130, 15, 80, 30});
    m_com1Label = makeLabel(m_comPortGroup, {10, 48, 80, 30});
    m_com2Label = makeLabel(m_comPortGroup, {10, 82, 80, 30});
    m_com3Label = makeLabel(m_comPortGroup, {10, 116, 80, 30});
    m_com1List = makePortList(m_comPortGroup, "com1PortList", 50);
    m_com2List = makePortList(m_comPortGroup, "com2PortList", 85);
    m_com3List = makePortList(m_comPortGroup, "com3PortList", 120);
    // Button ids 0, 1 and 2 stand for COM1, COM2 and COM3 and reach setOptionComPortSetupTitle
    // through idClicked.
    m_detailGroup = new QButtonGroup(this);
    const int detailY[3] = {50, 85, 120};
    for (int i = 0; i < 3; ++i) {
        m_detail[i] = new QPushButton(m_comPortGroup);
        m_detail[i]->setObjectName(QStringLiteral("detailButton%1").arg(i + 1));
        m_detail[i]->setGeometry(210, detailY[i], 55, 25);
        m_detailGroup->addButton(m_detail[i], i);
    }

    m_simulationTypeGroup = new QGroupBox(this);
    m_simulationTypeGroup->setObjectName(QStringLiteral("simulationTypeGroup"));
    m_simulationTypeGroup->setGeometry(15, 265, 290, 90);
    m_typeLabel = makeLabel(m_simulationTypeGroup, {10, 30, 80, 30});
    m_simulationTypeList = new QComboBox(m_simulationTypeGroup);
    m_simulationTypeList->setObjectName(QStringLiteral("simulationTypeList"));
    m_simulationTypeList->addItem(QString());
    m_simulationTypeList->addItem(QString());
    m_simulationTypeList->setGeometry(100, 35, 105, 25);

    m_ok = new QPushButton(this);
    m_ok->setObjectName(QStringLiteral("okButton"));
    m_ok->setGeometry(30, 365, 100, 30);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_cancel->setGeometry(190, 365, 100, 30);

    // Drawer A serves COM1; drawer B serves both COM2 and COM3, told apart by the id sent with the
    // signal.
    m_comSetupA = new OptionComPortSetup(this);
    m_comSetupA->setObjectName(QStringLiteral("comPortSetupA"));
    m_comSetupB = new OptionComPortSetup(this);
    m_comSetupB->setObjectName(QStringLiteral("comPortSetupB"));

    // activated fires only on user choices, so the setCurrentIndex calls made while loading stored
    // values never set change bits.
    connect(m_modelList, &QComboBox::activated, this, &OptionDialog::ZVTypeSelect);
    connect(m_resolutionList, &QComboBox::activated, this, &OptionDialog::screenSizeSelect);
    connect(m_com1List, &QComboBox::activated, this, &OptionDialog::ComPort1TypeSelect);
    connect(m_com2List, &QComboBox::activated, this, &OptionDialog::ComPort2TypeSelect);
    connect(m_com3List, &QComboBox::activated, this, &OptionDialog::ComPort3TypeSelect);
    connect(m_detailGroup, &QButtonGroup::idClicked, this, &OptionDialog::setOptionComPortSetupTitle);
    connect(this, &OptionDialog::getOptionComPort1SetupTitle, m_comSetupA,
            &OptionComPortSetup::showOptionComPort);
    connect(this, &OptionDialog::getOptionComPort2SetupTitle, m_comSetupB,
            &OptionComPortSetup::showOptionComPort);
    connect(m_simulationTypeList, &QComboBox::activated, this, &OptionDialog::selectOptionType);
    // OK applies through showMainWindow; Cancel goes through close, and so through closeEvent.
    connect(m_ok, &QPushButton::clicked, this, &OptionDialog::showMainWindow);
    connect(m_cancel, &QPushButton::clicked, this, &QWidget::close);
}

void OptionDialog::switchTextShow() {
    setWindowTitle(tr("Option"));
    m_hmiTypeGroup->setTitle(tr("HMI Type"));
    m_comPortGroup->setTitle(tr("Com Port Setting"));
    m_simulationTypeGroup->setTitle(tr("Simulation Type"));
    m_ok->setText(tr("OK"));
    m_cancel->setText(tr("Cancel"));
    for (QPushButton *detail : m_detail)
        detail->setText(tr("Detail"));
    m_modelLabel->setText(tr("ZV Type:"));
    m_resolutionLabel->setText(tr("Resolution:"));
    m_com1Label->setText(tr("COM1:"));
    m_com2Label->setText(tr("COM2:"));
    m_com3Label->setText(tr("COM3:"));
    m_typeLabel->setText(tr("Type:"));
    m_hmiLabel->setText(tr("HMI"));
    m_pcLabel->setText(tr("PC"));
    // The two simulation entries are added empty in buildWidgets and get their texts only here.
    m_simulationTypeList->setItemText(0, tr("Off-Line"));
    m_simulationTypeList->setItemText(1, tr("On-Line"));
    m_fit.apply();
}

// The loaded indices are the reference that the three ComPortNTypeSelect slots compare against.
void OptionDialog::loadPortChoices() {
    m_com1Index = options::pcPortIndex(SystemParameters[ZV_COM1_RELATION_PC_PORT].bytes());
    m_com2Index = options::pcPortIndex(SystemParameters[ZV_COM2_RELATION_PC_PORT].bytes());
    m_com3Index = options::pcPortIndex(SystemParameters[ZV_COM3_RELATION_PC_PORT].bytes());
    // 255 (no number stored) is past the list's end: the list shows no entry.
    auto select = [](QComboBox *box, uint8_t index) {
        box->setCurrentIndex(index < box->count() ? index : -1);
    };
    select(m_com1List, m_com1Index);
    select(m_com2List, m_com2Index);
    select(m_com3List, m_com3Index);
}

void OptionDialog::selectModelEntry() {
    const bool listed = m_modelCode >= kFirstListedCode && m_modelCode <= kLastListedCode;
    // Code 10, for example, selects entry 2 ("ZR-307-CT-0A"); code 3 selects nothing.
    m_modelList->setCurrentIndex(listed ? m_modelCode - kFirstListedCode : -1);
}

void OptionDialog::ZVTypeSelect(int index) {
    const int code = index + kFirstListedCode;
    // Picking the model already in use changes nothing and does not reload the parameters.
    if (code == m_modelCode) return;
    m_resolutionList->clear();
    m_changeMask |= ModelChanged | ResolutionChanged;
    m_modelCode = static_cast<uint8_t>(code);
    m_resolutionIndex = 0;
    ZVTypeSet(m_modelCode);
    screenSizeSet(0);

    panelTypeNumber = QString::number(m_modelCode);
    // The current language index replaces the first character of LANGUAGE, so the language chosen
    // so far goes into the saved set.
    SystemParameters[LANGUAGE].set(
        firstCharReplaced(SystemParameters[LANGUAGE].bytes(), char('0' + m_languageIndex)));
    // The parameter set in memory goes into the newly chosen model's file at once, before any OK.
    saveSystemParameter();
    // The reread parameters may pair other PC ports, so the port lists and their reference indices
    // are reloaded from them.
    readSystemParameter();
    loadPortChoices();
}

// The list holds at most the one resolution text of the code; an unknown code leaves it empty.
void OptionDialog::ZVTypeSet(int code) {
    m_resolutionList->clear();
    const QString entry = options::resolutionFor(code);
    if (!entry.isEmpty()) m_resolutionList->addItem(entry);
}

// Parses the selected text into width and height: "800 x 480" splits at 'x' into "800 " and "
// 480", which trim to 800 and 480. An index past the list's end, or an empty list, leaves no
// current text and sets 0 by 0.
void OptionDialog::screenSizeSet(int index) {
    m_resolutionList->setCurrentIndex(index < m_resolutionList->count() ? index : -1);
    const QStringList parts = m_resolutionList->currentText().split(QLatin1Char('x'), Qt::SkipEmptyParts);
    auto number = [&parts](int i) {
        return i < parts.size() ? static_cast<uint16_t>(parts[i].trimmed().toUInt()) : uint16_t(0);
    };
    setScreenSize(number(0), number(1));
}

void OptionDialog::screenSizeSelect(int index) {
    m_resolutionIndex = static_cast<uint8_t>(index);
    m_changeMask |= ResolutionChanged;
    screenSizeSet(index);
}

// A port is marked changed only when the new index differs from the loaded one; picking the loaded
// port again later does not clear the bit.
void OptionDialog::ComPort1TypeSelect(int index) {
    if (index != m_com1Index) m_changeMask |= Com1PortChanged;
}

void OptionDialog::ComPort2TypeSelect(int index) {
    if (index != m_com2Index) m_changeMask |= Com2PortChanged;
}

void OptionDialog::ComPort3TypeSelect(int index) {
    if (index != m_com3Index) m_changeMask |= Com3PortChanged;
}

// Any pick marks the simulation type changed, even picking the current type again; types other
// than 0 and 1 leave the port group as it is.
void OptionDialog::selectOptionType(int opType) {
    m_changeMask |= SimulationTypeChanged;
    if (opType == 0) {
        m_comPortGroup->setEnabled(false);
    } else if (opType == 1) {
        // Ports are chosen only for an on-line run and only while no project is loaded.
        m_comPortGroup->setEnabled(!(mainWindow && mainWindow->projectLoaded()));
    }
}

// With a project loaded, the model and the simulation type are frozen; the port group opens only
// with no project and On-Line selected.
void OptionDialog::followProject(bool loaded) {
    m_hmiTypeGroup->setEnabled(!loaded);
    m_simulationTypeGroup->setEnabled(!loaded);
    m_comPortGroup->setEnabled(!loaded && m_simulationTypeList->currentIndex() == 1);
}

// The title passed on is the PC port chosen for that panel port, such as "COM5"; ids 1 and 2 both
// go to drawer B, which maps id 2 to COM3.
void OptionDialog::setOptionComPortSetupTitle(int id) {
    switch (id) {
    case 0:
        emit getOptionComPort1SetupTitle(m_com1List->currentText(), 0);
        break;
    case 1:
        emit getOptionComPort2SetupTitle(m_com2List->currentText(), 1);
        break;
    case 2:
        emit getOptionComPort2SetupTitle(m_com3List->currentText(), 2);
        break;
    default:
        break;
    }
}

// Checks only when m_simulationType is above 1, equipmentType is 1 and neither PLC type is "NONE";
// then equal PC port texts for COM1 and COM2 give the warning, and COM3 is not compared.
void OptionDialog::openComPortSetup(int equipmentType) {
    if (m_simulationType <= 1 || equipmentType != 1) return;
    const ProjectInfo info = currentProjectInfo();
    if (plcTypeText(info.com1PlcType) == "NONE" || plcTypeText(info.com2PlcType) == "NONE") return;
    if (m_com1List->currentText() == m_com2List->currentText()) openComPortSuccess(0);
}

void OptionDialog::openComPortSuccess(int errType) {
    // errType 0 gives the same-port text; any other value is appended to the cannot-open text, so
    // 2 gives "Cannot Open Serial 2".
    const QString text = errType == 0 ? tr("Two ComPorts choice are the same ")
                                      : tr("Cannot Open Serial ") + QString::number(errType);
    notify::warning(QStringLiteral("Warning"), text);
}

void OptionDialog::showMainWindow() {
    hide();
    if (m_changeMask != 0) {
        // A code below 8 is stored shifted up by 8, so 3 is stored as 11; listed codes are stored
        // as they are.
        const int storedCode = m_modelCode < kFirstListedCode ? m_modelCode + kFirstListedCode : m_modelCode;
        SystemParameters[ZV_TYPE].set(QByteArray::number(storedCode));
        SystemParameters[ZV_RESOLUTION].set(QByteArray::number(m_resolutionIndex));
        // PC ports are stored as the shown text, such as "COM5", which pcPortIndex reads back as
        // index 4.
        SystemParameters[ZV_COM1_RELATION_PC_PORT].set(m_com1List->currentText());
        SystemParameters[ZV_COM2_RELATION_PC_PORT].set(m_com2List->currentText());
        SystemParameters[ZV_COM3_RELATION_PC_PORT].set(m_com3List->currentText());
        m_changeMask = 0;
        saveSystemParameter();
        saveSystemIni();
        // The mode is taken from the list only when some change bit is set; selectOptionType sets
        // a bit on every pick, so a new type always gets here.
        m_simulationType = m_simulationTypeList->currentIndex() == 1 ? SimOnline : SimOffline;
        simulationMode.store(static_cast<uint8_t>(m_simulationType));
    }

    // The model name is taken from the list even when nothing changed, and is empty when the list
    // has no current entry.
    const QString chosen = m_modelList->currentText();
    if (!mainWindow) {
        panelModelName = chosen;
        MainWindow::showNewMainWindow();
    } else {
        const QString previous = panelModelName;
        panelModelName = chosen;
        if (chosen != previous) {
            mainWindow->reSelectMainWinFrame();
            mainWindow->show();
            // Queued with a zero delay, so pageSetupManage runs from the event loop after the
            // reframed main window has been shown.
            QTimer::singleShot(0, mainWindow.data(), &MainWindow::pageSetupManage);
        }
    }
    // The main window checks the language action, writes the index to LANGUAGE, hands it back
    // through setLanguageIndex and saves the parameters.
    if (mainWindow) mainWindow->checkCurrentSysLanguage(m_languageIndex);
    // From here on, closing the dialog no longer quits the program.
    m_mainWindowCreated = 1;
    update();
}

void OptionDialog::closeEvent(QCloseEvent *event) {
    if (!m_mainWindowCreated) {
        // Closing before the first OK ends the program: there is nothing else to show.
        QCoreApplication::exit(0);
    } else if (m_changeMask != 0) {
        // The unsaved choices go: the lists return to what the files hold.
        readSystemIni();
        readSystemParameter();
        // The model code is read back from panelTypeNumber, and the resolution returns to the
        // model's only entry.
        m_modelCode = static_cast<uint8_t>(atoiText(panelTypeNumber.toUtf8()));
        selectModelEntry();
        ZVTypeSet(m_modelCode);
        screenSizeSet(0);
        m_changeMask = 0;
        loadPortChoices();
        // The list and the port group's enabled state return to the last type applied with OK.
        const int type = m_simulationType != 0 ? 1 : 0;
        selectOptionType(type);
        m_simulationTypeList->setCurrentIndex(type);
    }
    event->accept();
}

void OptionDialog::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) {
        switchTextShow();
        // A language change also sends SystemStack, when there is one, back to its first page.
        if (SystemStack) SystemStack->setCurrentIndex(0);
    } else if (event->type() == QEvent::FontChange) {
        m_fit.apply();
    }
    QWidget::changeEvent(event);
}
