#pragma once
// The white bottom layer of the panel screen, exactly the screen's size, carrying every other layer.
#include <QWidget>

class HMI_BaseWindow : public QWidget {
    Q_OBJECT
public:
    explicit HMI_BaseWindow(QWidget *parent);
};
