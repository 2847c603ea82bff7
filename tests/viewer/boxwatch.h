#pragma once
// Closes every modal message box the viewer opens and keeps its text, so tests run unattended.
#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

class BoxWatch {
public:
    BoxWatch() {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                texts << box->text();
                box->done(0);
            }
        });
        m_timer.start();
    }
    QStringList texts;

private:
    QTimer m_timer;
};
