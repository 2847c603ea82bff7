#include "screen/panelscreen.h"

#include "core/screengeometry.h"
#include "screen/hmi_basewindow.h"
#include "screen/hmi_errormsg.h"
#include "screen/hmi_messagebox.h"
#include "screen/hmi_messageboxdialog.h"

#include <QMdiSubWindow>
#include <QStackedWidget>

HMI_BaseWindow *baseWindow = nullptr;
QWidget *numKeyBoard = nullptr;
QStackedWidget *SystemStack = nullptr;
QWidget *menuWindow = nullptr;
QStackedWidget *TopStack = nullptr;
HMI_ErrorMsg *errorLine = nullptr;
HMI_MessageBox *panelMessageBox = nullptr;
HMI_MessageBoxDialog *confirmDialog = nullptr;

bool systemStackShown() {
    return TopStack && TopStack->currentIndex() == 0;
}

PanelScreenLayout panelScreenLayout() {
    PanelScreenLayout layout;
    layout.keyboard = screenWidth == 800 ? QRect(380, 0, 420, 300) : QRect(40, 0, 280, 200);
    // Sizes in design units of a 320-wide panel, scaled and truncated toward zero.
    const float boxW = sx * 220;
    const float boxH = sy * 150;
    layout.messageBox = QRect(static_cast<int>(screenX + (screenWidth - boxW) / 2),
                              static_cast<int>(screenY + (screenHeight - boxH) / 2), static_cast<int>(boxW),
                              static_cast<int>(boxH));
    layout.confirmDialog = QRect(0, 0, static_cast<int>(sx * 260), static_cast<int>(sy * 150));
    layout.confirmButton = QSize(static_cast<uint16_t>(sx * 60), static_cast<uint16_t>(sy * 20));
    return layout;
}

// The running panel's message box replaces whichever box existed (the parentless one of start-up
// included); the confirmation dialog is made once and kept.
void createPanelMessageBoxes(QWidget *central, const PanelScreenLayout &layout) {
    delete globalMessageBox.data();
    globalMessageBox = new HMI_MessageBox(central);
    globalMessageBox->hide();
    globalMessageBox->setBoxGeometry(layout.messageBox);
    panelMessageBox = globalMessageBox;

    if (!globalMessageBoxDialog) {
        globalMessageBoxDialog = new HMI_MessageBoxDialog(nullptr);
        globalMessageBoxDialog->setBoxGeometry(layout.confirmDialog);
        globalMessageBoxDialog->setButtonSize(uint16_t(layout.confirmButton.width()),
                                              uint16_t(layout.confirmButton.height()));
        globalMessageBoxDialog->hide();
    }
    confirmDialog = globalMessageBoxDialog;
}

void deletePanelMessageBox() {
    delete globalMessageBox.data();
    panelMessageBox = nullptr;
}

void releasePanelScreenLayers() {
    if (baseWindow) {
        // The base window sits in an MDI sub-window; the frame goes with it.
        QWidget *holder = baseWindow->parentWidget();
        if (qobject_cast<QMdiSubWindow *>(holder))
            delete holder;
        else
            delete baseWindow;
    }
    baseWindow = nullptr;
    SystemStack = nullptr;
    menuWindow = nullptr;
    TopStack = nullptr;
    errorLine = nullptr;
    // The keyboard is a window of its own that the base window does not take with it.
    delete numKeyBoard;
    numKeyBoard = nullptr;
    deletePanelMessageBox();
}

void destroyPanelScreen() {
    releasePanelScreenLayers();
    delete globalMessageBoxDialog.data();
    confirmDialog = nullptr;
}
