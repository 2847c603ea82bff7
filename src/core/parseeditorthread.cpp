#include "core/parseeditorthread.h"

#include "core/globals.h"
#include "core/instancefolders.h"
#include "platform/libpath.h"
#include "platform/process.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

uint8_t unpackSucceeded = 0;

void parseEditorThread::run() {
    // The library comes from the run folder's library/ only, never from a path in project text.
    QLibrary library(platform::libraryPath(QString::fromLatin1(kUnpackerLibraryName)));
    const auto parse = reinterpret_cast<WParseFileFn>(library.resolve(kUnpackerEntryName));

    const QString current = QDir::currentPath();
    QDir(current).mkdir(QStringLiteral("project"));
    const QString base = current + QStringLiteral("/project/");
    const QString instance = base + QString::number(processId);
    // A link standing at the instance name goes as a link; what it points at is left alone.
    removeTree(QFileInfo(instance));
    QDir().mkdir(instance);
    const QString folder = instance + QLatin1Char('/');

    char16_t text[kPackageTextUnits] = {};
    const bool ok = parse && parse(reinterpret_cast<const char16_t *>(m_packagePath.utf16()),
                                   reinterpret_cast<const char16_t *>(folder.utf16()), text);
    if (!ok) removeTree(QFileInfo(instance));
    unpackSucceeded = ok ? 1 : 0;
    if (library.isLoaded()) library.unload();

    // The units are the package's 8-bit text byte for byte; they become the text directly,
    // without going through the process locale.
    text[kPackageTextUnits - 1] = 0;
    packageText = QString::fromUtf16(text);

    platform::sleepMs(m_settleMs);
}

parseEditorThread &unpackingThread() {
    static parseEditorThread thread;
    return thread;
}

void resetUnpackResults() {
    unpackSucceeded = 0;
    packageText.clear();
}
