#include "shell/shellsettings.h"

#include <QSettings>

namespace shellsettings {

QString makerWebAddress(const QString &settingsFile) {
    const QSettings settings(settingsFile, QSettings::IniFormat);
    return settings.value(QLatin1String(kMakerWebKey)).toString().trimmed();
}

QUrl makerWebUrl(const QString &settingsFile) {
    const QString address = makerWebAddress(settingsFile);
    if (address.isEmpty()) return {};
    // The setting holds a host name; one written with a scheme is taken as it stands.
    const QUrl url = QUrl::fromUserInput(address);
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) return {};
    return url;
}

} // namespace shellsettings
