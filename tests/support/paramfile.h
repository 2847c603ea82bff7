#pragma once
// Test-side parameter files: the 67 keys in file order, written out independently of
// the production key table so a slip in either shows.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QStringList>

namespace paramfile {

QStringList keys();

// A complete file: "[di200]" and one KEY=VALUE line per key, CR LF ends. Values default
// to "v<index>" so every slot is distinguishable.
QByteArray build(const QList<QByteArray> &values = {});
QList<QByteArray> distinctValues();
// A complete file with the given values under their keys; every other value is empty.
QByteArray byKey(const QMap<QString, QByteArray> &values);

} // namespace paramfile
