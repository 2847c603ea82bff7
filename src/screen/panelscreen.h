#pragma once
// The objects of the emulated panel screen, which the whole runtime reaches through these
// pointers: base window, the two stacks, error line, numeric keyboard and the message boxes.
#include <QRect>
#include <QSize>

class HMI_BaseWindow;
class HMI_ErrorMsg;
class HMI_MessageBox;
class HMI_MessageBoxDialog;
class QStackedWidget;
class QWidget;

extern HMI_BaseWindow *baseWindow;
// The shared numeric keyboard, a top-level window of its own.
extern QWidget *numKeyBoard;
// The system menu (index 0) and its setup pages.
extern QStackedWidget *SystemStack;
extern QWidget *menuWindow;
// Index 0 is SystemStack, index 1 the user page once a project is loaded.
extern QStackedWidget *TopStack;
// Whether the panel shows its system stack now, whichever way the menu was entered. False while
// there is no panel screen.
bool systemStackShown();
extern HMI_ErrorMsg *errorLine;
// The panel message box over the screen and the confirmation dialog (a top-level window).
extern HMI_MessageBox *panelMessageBox;
extern HMI_MessageBoxDialog *confirmDialog;

// Where the keyboard and the boxes go for the current screen size, position and scale.
struct PanelScreenLayout {
    QRect keyboard;
    QRect messageBox;
    QRect confirmDialog;
    QSize confirmButton;
};
PanelScreenLayout panelScreenLayout();

// Makes the panel message box on `central` (always) and the confirmation dialog (first time only).
void createPanelMessageBoxes(QWidget *central, const PanelScreenLayout &layout);
void deletePanelMessageBox();

// Deletes every panel screen object, the top-level ones included, and clears the pointers
// (main-window shut-down and tests).
// Deletes the base window with everything in it, the keyboard and the message box (the
// confirmation dialog stays), and clears their pointers.
void releasePanelScreenLayers();
void destroyPanelScreen();
