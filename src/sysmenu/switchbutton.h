#pragma once
// The picture button of the setup pages: one picture while held down, another otherwise, and
// an optional caption beside the picture or over the whole button.
#include <QPushButton>
#include <QRect>
#include <QString>
#include <cstdint>

class SwitchButton : public QPushButton {
    Q_OBJECT
public:
    explicit SwitchButton(QWidget *parent = nullptr);

    // Call after the button's geometry is set: a picture lower than the button is centred
    // vertically.
    void setPixmaps(const QString &pressedPicture, const QString &releasedPicture, uint16_t width,
                    uint16_t height);
    void setWholeButtonCaption(bool whole);
    void setTextArea(const QString &text, uint16_t pixelSize, int flags);

    bool isDown() const { return m_down; }
    // The picture paintEvent draws now (empty without pictures).
    QString currentPicture() const;
    QPoint pictureOrigin() const { return QPoint(m_pictureX, m_pictureY); }
    QRect textArea() const { return m_textArea; }
    QString caption() const { return m_caption; }

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    QString m_caption;
    QString m_pressedPicture;
    QString m_releasedPicture;
    bool m_hasPicture = false;
    bool m_hasText = false;
    bool m_wholeButtonCaption = false;
    bool m_down = false;
    uint16_t m_textPixelSize = 0;
    int m_textFlags = 0;
    uint16_t m_pictureX = 0;
    uint16_t m_pictureY = 0;
    uint16_t m_pictureWidth = 0;
    uint16_t m_pictureHeight = 0;
    QRect m_textArea;
};
