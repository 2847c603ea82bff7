#pragma once
// The panel's non-modal message box: a text, an optional "CLOSE" button, an optional auto-hide time.
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdint>

class MessageLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;

class HMI_MessageBox : public QWidget {
    Q_OBJECT
public:
    explicit HMI_MessageBox(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    // Shown at once, also on a box that is up; the button shows only when asked for.
    void setText(const QString &text, bool showButton);
    // group 0: an entry of the common comment list; otherwise a group comment in the default set.
    void setTextById(uint16_t index, uint16_t group, bool showButton);
    // Size, rectangle and auto-hide take effect at the next show.
    void setButtonSize(uint16_t width, uint16_t height);
    void setBoxGeometry(const QRect &rect);
    void setAutoHideSeconds(uint8_t seconds);

    QString text() const { return m_text; }
    QRect boxGeometry() const { return m_boxRect; }
    uint8_t autoHideSeconds() const { return m_autoHideSeconds; }
    MessageLabel *label() const { return m_label; }
    QPushButton *closeButton() const { return m_button; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void checkAutoHide();

    MessageLabel *m_label;
    QPushButton *m_button;
    QVBoxLayout *m_layout;
    QString m_text;
    uint8_t m_autoHideSeconds = 0;
    QRect m_boxRect;
    uint16_t m_buttonWidth = 180;
    uint16_t m_buttonHeight = 30;
    QTimer *m_autoHideTimer;
    qint64 m_autoHideAt = 0;
};

// The one message box of the running panel (replaced when the panel screen is rebuilt).
extern QPointer<HMI_MessageBox> globalMessageBox;

// While a box or dialog is up over the communication page of the system stack, that page
// takes no clicks.
void setCommPageTransparent(bool transparent);
