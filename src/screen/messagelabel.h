#pragma once
// The white framed text area of the panel's message box and confirmation dialog.
#include <QLabel>

class MessageLabel : public QLabel {
    Q_OBJECT
public:
    explicit MessageLabel(QWidget *parent = nullptr);

protected:
    // A double click on the text closes the box or dialog it belongs to.
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};
