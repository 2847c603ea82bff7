#pragma once
// The setup pages of the system stack that stand in the frame without their own widgets yet;
// each keeps its class and its place in the stack so that callers reaching a page by index find
// the right one.
#include "ladder/programlist.h"
#include "sysmenu/ladderpage.h"
#include "sysmenu/passwordpage.h"
#include "sysmenu/powerpage.h"
#include "sysmenu/setuppage.h"

// The Back button (top right) that the pages the menu opens already have, so that none of them
// is a dead end: to the menu.
void addMenuBackButton(SetupPage *page);

class SystemPage : public SetupPage {
    Q_OBJECT
public:
    explicit SystemPage(QWidget *parent = nullptr);
};

class CommPage : public SetupPage {
    Q_OBJECT
public:
    explicit CommPage(QWidget *parent = nullptr);
};

class LanguagePage : public SetupPage {
    Q_OBJECT
public:
    explicit LanguagePage(QWidget *parent = nullptr) : SetupPage(parent) {}
};

class InterfacePage : public SetupPage {
    Q_OBJECT
public:
    explicit InterfacePage(QWidget *parent = nullptr) : SetupPage(parent) {}
};

class InformationPage : public SetupPage {
    Q_OBJECT
public:
    explicit InformationPage(QWidget *parent = nullptr) : SetupPage(parent) {}
};

class SystemTimeSetup : public SetupPage {
    Q_OBJECT
public:
    explicit SystemTimeSetup(QWidget *parent = nullptr) : SetupPage(parent) {}
};

class SynTimeSetup : public SetupPage {
    Q_OBJECT
public:
    explicit SynTimeSetup(QWidget *parent = nullptr) : SetupPage(parent) {}
};

class AutoWakeTimeShow : public SetupPage {
    Q_OBJECT
public:
    explicit AutoWakeTimeShow(QWidget *parent = nullptr) : SetupPage(parent) {}
};

class AutoWakeTimeSetup : public SetupPage {
    Q_OBJECT
public:
    explicit AutoWakeTimeSetup(QWidget *parent = nullptr) : SetupPage(parent) {}
};

class EthernetPage : public SetupPage {
    Q_OBJECT
public:
    explicit EthernetPage(QWidget *parent = nullptr) : SetupPage(parent) {}
};

class ScreenPatternTestPage : public SetupPage {
    Q_OBJECT
public:
    explicit ScreenPatternTestPage(QWidget *parent = nullptr) : SetupPage(parent) {}
};

class ComPortTestPage : public SetupPage {
    Q_OBJECT
public:
    explicit ComPortTestPage(QWidget *parent = nullptr) : SetupPage(parent) {}
};

class LadderMonitor : public SetupPage {
    Q_OBJECT
public:
    explicit LadderMonitor(QWidget *parent = nullptr) : SetupPage(parent) {}
};

class DevStationSetPage : public SetupPage {
    Q_OBJECT
public:
    explicit DevStationSetPage(QWidget *parent = nullptr) : SetupPage(parent) {}
};

class CommAdvPage : public SetupPage {
    Q_OBJECT
public:
    explicit CommAdvPage(QWidget *parent = nullptr) : SetupPage(parent) {}
};

// The serial pages serve one panel port each (1 COM1, 2 COM2, 3 COM3).
class ComSetPage : public SetupPage {
    Q_OBJECT
public:
    explicit ComSetPage(int port, QWidget *parent = nullptr) : SetupPage(parent), m_port(port) {}
    int port() const { return m_port; }

private:
    int m_port;
};

class ComSetPage2 : public SetupPage {
    Q_OBJECT
public:
    explicit ComSetPage2(int port, QWidget *parent = nullptr) : SetupPage(parent), m_port(port) {}
    int port() const { return m_port; }

private:
    int m_port;
};
