#pragma once
// Settings of the simulator program itself (not of the emulated panel), read from
// "simulator.ini" in the run folder.
#include <QString>
#include <QUrl>

namespace shellsettings {

inline constexpr const char *kSettingsFile = "simulator.ini";
// The maker's web address, a host name written without a scheme; empty by default.
inline constexpr const char *kMakerWebKey = "Web/MakerAddress";

QString makerWebAddress(const QString &settingsFile = QString::fromLatin1(kSettingsFile));
// The address as an http URL; an empty URL when no address is set.
QUrl makerWebUrl(const QString &settingsFile = QString::fromLatin1(kSettingsFile));

} // namespace shellsettings
