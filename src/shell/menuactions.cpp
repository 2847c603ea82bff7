// The PC-side commands behind the main window's menus: snapshot, print preview and print, the
// viewer program, the device-monitor toggle, the language switch, the about box and web page.
#include "core/params.h"
#include "core/screengeometry.h"
#include "core/segments.h"
#include "screen/hmi_basewindow.h"
#include "screen/panelscreen.h"
#include "shell/mainwindow.h"
#include "shell/optiondialog.h"
#include "shell/projectroad.h"
#include "shell/shellsettings.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QTimer>
#include <QTranslator>

QString viewerProgramFolder;

QString viewerProgramPath() {
    const QString folder =
        viewerProgramFolder.isEmpty() ? QCoreApplication::applicationDirPath() : viewerProgramFolder;
#ifdef Q_OS_WIN
    return folder + QLatin1Char('/') + QLatin1String(kViewerProgramName) + QStringLiteral(".exe");
#else
    return folder + QLatin1Char('/') + QLatin1String(kViewerProgramName);
#endif
}

void MainWindow::about() {
    m_aboutBox->show();
}

bool MainWindow::saveSnapshot(const QString &fileName) {
    QWidget *source = baseWindow ? static_cast<QWidget *>(baseWindow) : mainCentralWidget;
    if (!source) return false;
    const QPixmap picture = source->grab(QRect(0, 0, screenWidthInt, screenHeightInt));
    // The format follows the name's suffix; the default quality.
    return picture.save(fileName);
}

void MainWindow::snapShotManage() {
    const QString fileName = QFileDialog::getSaveFileName(this, tr("Save As"), QStringLiteral("."),
                                                          tr("Bitmap (*.bmp);;JPEG (*.jpg)"));
    if (fileName.isEmpty()) return;
    saveSnapshot(fileName);
}

void MainWindow::printPreviewManage() {
    // The preview dialog's own texts come from Qt's Simplified Chinese translation; one more
    // translator is installed on every use, as the preview always has been.
    auto *qtTranslator = new QTranslator(qApp);
    if (qtTranslator->load(QStringLiteral("qt_") + QStringLiteral("zh_CN"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtTranslator);
    QPrinter printer(QPrinter::ScreenResolution);
    QPrintPreviewDialog preview(&printer, this);
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, &MainWindow::printPreview);
    preview.exec();
}

void MainWindow::printPreview(QPrinter *printer) {
    if (!printer) return;
    // With a project the panel screen alone, without one the whole bezel.
    QWidget *source = projectLoaded() && baseWindow ? static_cast<QWidget *>(baseWindow) : this;
    QPainter painter(printer);
    if (!painter.isActive()) return;
    // The screen is taken pixel for pixel as it shows, then laid on the page as one picture.
    // Rendered straight onto a scaled page, each part would be clipped to its own rectangle
    // rounded to the page's pixels, and a frame line whose inner half is one screen pixel wide
    // would lose its top and left sides.
    QImage picture(source->size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    source->render(&picture, QPoint(0, 0), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    // Kept lossless: a compressed picture blurs one-pixel lines and small digits.
    painter.setRenderHints(QPainter::SmoothPixmapTransform | QPainter::LosslessImageRendering);
    // A page narrower or shorter than the picture takes it scaled down, never cut off.
    const QRect page = painter.viewport();
    const qreal fit = qMin(qreal(page.width()) / source->width(), qreal(page.height()) / source->height());
    if (fit < 1.0) painter.scale(fit, fit);
    painter.drawImage(QPoint(0, 0), picture);
}

void MainWindow::printManage() {
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setDuplex(QPrinter::DuplexNone);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted) printPreview(&printer);
}

void MainWindow::refreshViewerFlag() {
    m_viewerStarted = m_viewerProcess->state() == QProcess::NotRunning ? 0 : 1;
    setViewerText();
}

void MainWindow::setViewerText() {
    m_viewerAct->setText(m_viewerStarted ? tr("Stop&Viewer") : tr("Start&Viewer"));
}

void MainWindow::setDeviceMonitorText() {
    m_deviceMonitorAct->setText(m_deviceMonitorShown ? tr("End of &Device Monitor")
                                                     : tr("Start of &Device Monitor"));
}

void MainWindow::startUpViewer() {
    if (m_viewerStarted) {
        m_viewerStarted = 0;
        m_viewerProcess->close();
    } else {
        // The program beside the simulator, started directly: no shell, no arguments.
        // It runs in its own folder, where it finds its language files.
        m_viewerProcess->setWorkingDirectory(QFileInfo(viewerProgramPath()).absolutePath());
        m_viewerProcess->start(viewerProgramPath(), QStringList());
        m_viewerStarted = 1;
    }
    setViewerText();
}

void MainWindow::startUpServer() {
    m_viewerAct->setEnabled(false);
}

void MainWindow::startDeviceMonitor() {
    const ProjectRoadHooks &hooks = projectRoadHooks();
    if (m_deviceMonitorShown == 0) {
        m_deviceMonitorTimer->start();
        m_deviceMonitorShown = 1;
        if (hooks.showDeviceMonitor) hooks.showDeviceMonitor();
        // The polling thread serves the monitor's device list while this word is 1.
        setDeviceMonitorWord(1);
    } else {
        m_deviceMonitorTimer->stop();
        m_deviceMonitorShown = 0;
        if (hooks.closeDeviceMonitor) hooks.closeDeviceMonitor();
        setDeviceMonitorWord(0);
    }
    setDeviceMonitorText();
}

void MainWindow::linkCompanyWeb() {
    const QUrl url = shellsettings::makerWebUrl();
    if (url.isValid() && !url.host().isEmpty()) QDesktopServices::openUrl(url);
}

void MainWindow::openHelpIndex() {}

void MainWindow::selectSysLanChTrd() {
    emit changeSystemLanguage(1);
}

void MainWindow::selectSysLanChSmp() {
    emit changeSystemLanguage(2);
}

void MainWindow::selectSysLanEng() {
    emit changeSystemLanguage(3);
}

void MainWindow::selectSysLanJap() {
    emit changeSystemLanguage(4);
}

void MainWindow::checkCurrentSysLanguage(int id) {
    if (QAction *act = languageAction(id)) {
        act->setChecked(true);
        SystemParameters[LANGUAGE].set(QByteArray(1, char('0' + id)));
        if (optionDialog) optionDialog->setLanguageIndex(id);
    }
    saveSystemParameter();
}
