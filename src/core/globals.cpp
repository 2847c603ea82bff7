/*
 * Defines the process-wide values; setInstanceIdentity derives projectFolder from the process id,
 * for example pid 4120 gives "project/4120/".
 */
#include "core/globals.h"

qint64 processId = 0;
QString currentFolder;
QString projectFolder;
uint16_t desktopWidth = 0;
uint16_t desktopHeight = 0;
QString panelTypeNumber;
QString panelModelName;
std::array<QString, 3> pcPortNames;
QString packageText;

QSemaphore &driverSemaphore() {
    // Created on first use with a single permit, so acquiring it acts as one lock shared by every
    // thread.
    static QSemaphore semaphore(1);
    return semaphore;
}

void setInstanceIdentity(qint64 pid) {
    processId = pid;
    projectFolder = QStringLiteral("project/") + QString::number(pid) + QLatin1Char('/');
}

QString instanceSuffix() {
    return QString::number(processId);
}
