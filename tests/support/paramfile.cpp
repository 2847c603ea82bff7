/*
 * Lists the 67 parameter keys in file order and renders them as a [di200] section with one
 * KEY=VALUE line each, ending in CR LF. keys() fixes the order. build() pairs values with keys by
 * position, and byKey() maps names onto those positions before calling build().
 */
#include "support/paramfile.h"

namespace paramfile {

QStringList keys() {
    QStringList k = {"STATION_ID",      "AUTORUN", "BRIGHT_LEVEL", "STANDBY_TIME", "CONTRAST_LEVEL",
                     "CONTRAST_OFFSET", "SOUND",   "LANGUAGE",     "AUTO_COPY",    "MEMORY_LOAD"};
    const QStringList com = {"BAUDRATE",     "DATA_LENGTH", "IF",     "PARITY",
                             "RECEIVE_TIME", "RETRY_COUNT", "SELECT", "STOP_BIT"};
    // The eight COM suffixes are reused for each port, so every port adds 8 keys in the same
    // order.
    for (const auto &c : com)
        k << "COM1_" + c;
    for (const auto &c : com)
        k << "COM2_" + c;
    k << "NET_DNS"
      << "NET_GATE"
      << "NET_IP_ADDRESS"
      << "NET_MAC_ADDRESS"
      << "SCREEN_PASSWORD"
      << "SCRIPTE"
      << "STANDBY_WAKEUP_TIME_ENABLE_ID";
    // Slots A to H each add an ON key, then an OFF key: 16 keys in all.
    for (char slot = 'A'; slot <= 'H'; ++slot) {
        k << QStringLiteral("STANDBY_WAKEUP_TIME_%1_ON").arg(QChar(slot));
        k << QStringLiteral("STANDBY_WAKEUP_TIME_%1_OFF").arg(QChar(slot));
    }
    k << "STATION_FLAT"
      << "STATION_NUMBER1"
      << "STATION_NUMBER2"
      << "ZV_TYPE"
      << "ZV_RESOLUTION"
      << "ZV_COM1_RELATION_PC_PORT"
      << "ZV_COM2_RELATION_PC_PORT"
      << "VERSION_ID";
    // The COM3 keys come after the ZV and station keys, not next to COM1 and COM2.
    for (const auto &c : com)
        k << "COM3_" + c;
    k << "ZV_COM3_RELATION_PC_PORT"
      << "STATION_NUMBER3";
    return k;
}

QList<QByteArray> distinctValues() {
    QList<QByteArray> v;
    for (int i = 0; i < 67; ++i)
        v << "v" + QByteArray::number(i);
    return v;
}

QByteArray build(const QList<QByteArray> &values) {
    // An empty list means v0 to v66. A shorter list leaves the remaining keys with empty values,
    // and values past the 67th are never written.
    const QList<QByteArray> vals = values.isEmpty() ? distinctValues() : values;
    const QStringList k = keys();
    QByteArray out = "[di200]\r\n";
    for (int i = 0; i < k.size(); ++i)
        out += k[i].toLatin1() + "=" + (i < vals.size() ? vals[i] : QByteArray()) + "\r\n";
    return out;
}

QByteArray byKey(const QMap<QString, QByteArray> &values) {
    QList<QByteArray> list;
    // A key absent from the map gives an empty value, so its line reads KEY= with nothing after
    // it.
    for (const QString &key : keys())
        list << values.value(key);
    return build(list);
}

} // namespace paramfile
