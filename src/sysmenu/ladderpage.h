#pragma once
// Two setup pages of the system stack: the data transfer page (index 7), whose transfer
// functions this panel lacks, and the Special Function page (index 8), which opens the ladder
// program list on COM1 or COM2.
#include "sysmenu/setuppage.h"

class QButtonGroup;
class QLabel;
class QPushButton;
class SwitchButton;

class TransferPage : public SetupPage {
    Q_OBJECT
public:
    explicit TransferPage(QWidget *parent = nullptr);

    QLabel *statusLabel() const { return m_status; }
    QPushButton *button(int id) const;

public slots:
    void buttonOption(int id);
    void switchTextShow() override;

private:
    QLabel *m_title = nullptr;
    QLabel *m_status = nullptr;
    QButtonGroup *m_group = nullptr;
};

class LadderPage : public SetupPage {
    Q_OBJECT
public:
    explicit LadderPage(QWidget *parent = nullptr);

    bool unfolded() const { return m_listEditor == 1; }
    QPushButton *button(int id) const;
    SwitchButton *com1Button() const { return m_com1; }
    SwitchButton *com2Button() const { return m_com2; }
    QLabel *listEditorCaption() const { return m_listEditorCaption; }
    // The List Editor button's picture now.
    QString listEditorIcon() const { return m_listEditorIcon; }

public slots:
    void buttonOption(int id);
    void com1ladder();
    void com2ladder();
    void switchTextShow() override;

private:
    void fold();
    void openLadder(int com);

    int m_listEditor = 0;
    QString m_listEditorIcon;
    QLabel *m_title = nullptr;
    QLabel *m_listEditorCaption = nullptr;
    QLabel *m_serverCaption = nullptr;
    QLabel *m_viewerCaption = nullptr;
    QButtonGroup *m_group = nullptr;
    SwitchButton *m_com1 = nullptr;
    SwitchButton *m_com2 = nullptr;
};
