#pragma once
// The panel's modal confirmation dialog: a question, "Cancel" and "OK", an optional auto-reject time.
#include <QDialog>
#include <QPointer>
#include <QRect>
#include <QString>
#include <cstdint>

class MessageLabel;
class QHBoxLayout;
class QPushButton;
class QTimer;
class QVBoxLayout;

class HMI_MessageBoxDialog : public QDialog {
    Q_OBJECT
public:
    explicit HMI_MessageBoxDialog(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setText(const QString &text, bool showButtons);
    void setTextById(uint16_t index, uint16_t group, bool showButtons);
    // Kept across shows until set again; 0 = never.
    void setAutoRejectSeconds(uint16_t seconds);
    // Stores the size and lays the dialog out at once.
    void setButtonSize(uint16_t width, uint16_t height);
    void setBoxGeometry(const QRect &rect);

    QString text() const { return m_text; }
    QRect boxGeometry() const { return m_boxRect; }
    uint16_t autoRejectSeconds() const { return m_autoRejectSeconds; }
    QSize buttonSize() const { return QSize(m_buttonWidth, m_buttonHeight); }
    MessageLabel *label() const { return m_label; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *okButton() const { return m_ok; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void placeButtons();
    void stopAutoReject();

    MessageLabel *m_label;
    QPushButton *m_cancel;
    QPushButton *m_ok;
    QVBoxLayout *m_layout;
    QHBoxLayout *m_buttonLayout;
    QString m_text;
    QRect m_boxRect;
    uint16_t m_buttonWidth = 180;
    uint16_t m_buttonHeight = 30;
    uint16_t m_autoRejectSeconds = 0;
    QTimer *m_autoRejectTimer = nullptr; // only while shown with an auto-reject time
    qint64 m_rejectAt = 0;
};

// The one confirmation dialog, made with the first panel screen and kept until the program ends.
extern QPointer<HMI_MessageBoxDialog> globalMessageBoxDialog;
