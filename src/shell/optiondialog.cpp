#include "shell/optiondialog.h"

#include "core/globals.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QPushButton>

QPointer<OptionDialog> optionDialog;

OptionDialog::OptionDialog(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("OptionDialog"));
    setWindowIcon(QIcon(QStringLiteral(":/images/option.png")));
    setFixedSize(320, 420);
    move(240, 200);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setWindowModality(Qt::ApplicationModal);

    m_ok = new QPushButton(this);
    m_ok->setObjectName(QStringLiteral("okButton"));
    m_ok->setGeometry(30, 365, 100, 30);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_cancel->setGeometry(190, 365, 100, 30);
    connect(m_ok, &QPushButton::clicked, this, &OptionDialog::showMainWindow);
    connect(m_cancel, &QPushButton::clicked, this, &QWidget::close);
    switchTextShow();
}

void OptionDialog::switchTextShow()
{
    setWindowTitle(tr("Option"));
    m_ok->setText(tr("OK"));
    m_cancel->setText(tr("Cancel"));
}

void OptionDialog::showMainWindow()
{
    hide();
    const bool first = !m_mainWindowCreated;
    m_mainWindowCreated = true;
    // Until the model list exists, the list's first model stands for the choice.
    if (panelModelName.isEmpty())
        panelModelName = QStringLiteral("ZR-307-CT-00");
    if (first)
        emit accepted();
    update();
}

void OptionDialog::closeEvent(QCloseEvent *event)
{
    // Closing before the first OK ends the program: there is nothing else to show.
    if (!m_mainWindowCreated)
        QCoreApplication::exit(0);
    event->accept();
}

void OptionDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        switchTextShow();
    QWidget::changeEvent(event);
}
