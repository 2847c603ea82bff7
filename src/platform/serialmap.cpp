/*
 * Turns a panel port name into a device path. A name under /dev/ passes through unchanged, and any
 * name that is not a COMn name yields an empty string. A COMn name is looked up in the map file
 * and otherwise falls back to /dev/ttyS(n-1).
 */
#include "platform/serialmap.h"

#include <QFile>
#include <QRegularExpression>

namespace platform {

QString serialDevicePath(const QString &portName, const QString &mapFile) {
    const QString name = portName.trimmed();
    if (name.startsWith(QLatin1String("/dev/"))) return name;

    // Matches COM1 to COM999 in any case; COM0 and a leading zero such as COM01 do not match.
    static const QRegularExpression comRe(QStringLiteral("^COM([1-9][0-9]{0,2})$"),
                                          QRegularExpression::CaseInsensitiveOption);
    const auto m = comRe.match(name);
    if (!m.hasMatch()) return {};
    const int n = m.captured(1).toInt();

    QFile f(mapFile);
    if (f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        while (!f.atEnd()) {
            const QString line = QString::fromUtf8(f.readLine()).trimmed();
            const int eq = line.indexOf(QLatin1Char('='));
            if (eq <= 0) continue;
            if (line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0) {
                const QString path = line.mid(eq + 1).trimmed();
                // A line whose path does not start with '/' is skipped, so a later line for the
                // same name can still win.
                if (path.startsWith(QLatin1Char('/'))) return path;
            }
        }
    }
    // COM1 gives /dev/ttyS0 and COM12 gives /dev/ttyS11.
    return QStringLiteral("/dev/ttyS%1").arg(n - 1);
}

} // namespace platform
