#pragma once
// Test-side writer of the screen server's 10-byte mouse message, from its layout: u16 kind, i32 x,
// i32 y, big-endian, in the pixels of the pictures the server sends.
#include <QByteArray>
#include <QPoint>
#include <QtEndian>

namespace mousemsg {

inline QByteArray mouseMessage(quint16 kind, QPoint point) {
    QByteArray bytes(10, '\0');
    qToBigEndian<quint16>(kind, bytes.data());
    qToBigEndian<qint32>(point.x(), bytes.data() + 2);
    qToBigEndian<qint32>(point.y(), bytes.data() + 6);
    return bytes;
}

} // namespace mousemsg
