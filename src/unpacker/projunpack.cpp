// The projunpack library's two C entries. Nothing escapes them but the boolean result:
// every exception is caught here, and no process-wide state (the locale included) is touched.
#include "unpacker/packageunpacker.h"

#include <QFile>
#include <QtGlobal>
#include <cstring>

extern "C" Q_DECL_EXPORT bool AParseFile(const char *packagePath, const char *outputFolder,
                                         char *versionTextOut) {
    try {
        if (!packagePath || !outputFolder) return false;
        PackageUnpacker unpacker;
        const bool ok = unpacker.unpack(QFile::decodeName(packagePath), QFile::decodeName(outputFolder),
                                        static_cast<qsizetype>(std::strlen(outputFolder)));
        if (versionTextOut && unpacker.versionText()) {
            const QByteArray &text = *unpacker.versionText();
            std::memcpy(versionTextOut, text.constData(), static_cast<size_t>(text.size()));
            versionTextOut[text.size()] = 0;
        }
        return ok;
    } catch (...) {
        return false;
    }
}

extern "C" Q_DECL_EXPORT bool WParseFile(const char16_t *packagePath, const char16_t *outputFolder,
                                         char16_t *versionTextOut) {
    try {
        if (!packagePath || !outputFolder) return false;
        const QString folder = QString::fromUtf16(outputFolder);
        PackageUnpacker unpacker;
        const bool ok = unpacker.unpack(QString::fromUtf16(packagePath), folder, folder.size());
        if (versionTextOut && unpacker.versionText()) {
            // Each byte of the 8-bit text becomes the UTF-16 unit of the same value.
            const QByteArray &text = *unpacker.versionText();
            for (qsizetype i = 0; i < text.size(); ++i)
                versionTextOut[i] = static_cast<unsigned char>(text[i]);
            versionTextOut[text.size()] = 0;
        }
        return ok;
    } catch (...) {
        return false;
    }
}
