#pragma once
// The "Option" dialog every run begins with: panel model, ports and simulation type.
#include <QPointer>
#include <QWidget>

class QPushButton;

class OptionDialog : public QWidget {
    Q_OBJECT
public:
    explicit OptionDialog(QWidget *parent = nullptr);
    bool mainWindowCreated() const { return m_mainWindowCreated; }

signals:
    // The first OK: the shell builds the main window from the stored choices.
    void accepted();

public slots:
    void showMainWindow();
    void switchTextShow();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    bool m_mainWindowCreated = false;
};

extern QPointer<OptionDialog> optionDialog;
