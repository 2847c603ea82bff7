#pragma once
// A folder's whole content as one comparable value: relative path to file bytes, "<dir>"
// for folders, "-> target" for links (never followed), "<other>" for pipes and devices.
#include <QByteArray>
#include <QMap>
#include <QString>

QMap<QString, QByteArray> fileTree(const QString &folder);
