#pragma once
// The step number entry of the ladder view: a line edit over ten digit keys, "Del" and "AC",
// with "OK" and "Exit". The text keeps the last five digits.
#include <QDialog>
#include <QString>

class QButtonGroup;
class QLineEdit;
class QPushButton;

class FindDialog : public QDialog {
    Q_OBJECT
public:
    explicit FindDialog(QWidget *parent = nullptr);

    QString text() const { return m_text; }
    QLineEdit *lineEdit() const { return m_edit; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *exitButton() const { return m_exit; }
    QButtonGroup *keys() const { return m_keys; }

private slots:
    void GetNum(int ButtonID);
    void accept() override;
    void reject() override;

private:
    QString m_text;
    QLineEdit *m_edit = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_exit = nullptr;
    QButtonGroup *m_keys = nullptr;
};
