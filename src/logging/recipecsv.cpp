/*
 * Implements the recipe CSV helpers: a check that keeps a folder or file name to one path
 * component, the two line layouts built from fixed number forms, comma splitting with C-locale
 * number parsing, whole-file line reading, and an all-or-nothing write through QSaveFile. Readers
 * pair readLines with split and number. Writers build the full content in memory and pass it to
 * commit.
 */
#include "logging/recipecsv.h"

#include "core/valuehelpers.h"

#include <QFile>
#include <QSaveFile>

namespace recipecsv {

bool safeComponent(const QString &name, bool allowEmpty) {
    if (name.isEmpty()) return allowEmpty;
    if (name == QLatin1String(".") || name == QLatin1String("..")) return false;
    // Both separators are refused so that a name cannot reach another folder on either platform.
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() == 0) return false;
    return true;
}

QByteArray tenDigits(double value) {
    return ValueHelpers::printGeneral(value, 10);
}

QByteArray tableLine(const QByteArray &name, double value) {
    return name + ',' + tenDigits(value) + "\r\n";
}

// The trailing ", " after the last value is kept: values {1.5, 2} with 2 decimals give "A, 1.50,
// 2.00, \r\n".
QByteArray advanceLine(const QByteArray &name, const std::vector<double> &values, int decimals) {
    QByteArray line = name + ", ";
    for (const double v : values)
        line += ValueHelpers::printFixed(v, decimals) + ", ";
    return line + "\r\n";
}

QList<QByteArray> split(const QByteArray &line, bool dropEmpty) {
    QList<QByteArray> pieces = line.split(',');
    // Dropping empty pieces turns "A,,5" into {"A","5"}, so the value is still at index 1 after a
    // doubled comma.
    if (dropEmpty) pieces.removeIf([](const QByteArray &p) { return p.isEmpty(); });
    return pieces;
}

double number(const QByteArray &piece) {
    // C-locale conversion whatever locale the program runs in; the whole piece must be the number.
    bool ok = false;
    const double v = piece.trimmed().toDouble(&ok);
    return ok ? v : 0.0;
}

bool readLines(const QString &path, QList<QByteArray> &lines) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    lines.clear();
    QByteArray data = file.readAll();
    qsizetype start = 0;
    // A last line without '\n' is still kept, and a trailing '\n' adds no empty line because start
    // then equals the size. Chopping CR makes CR LF and LF files read alike.
    while (start < data.size()) {
        qsizetype end = data.indexOf('\n', start);
        if (end < 0) end = data.size();
        QByteArray line = data.mid(start, end - start);
        if (line.endsWith('\r')) line.chop(1);
        lines.append(line);
        start = end + 1;
    }
    return true;
}

bool commit(const QString &path, const QByteArray &content) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // A short write is cancelled, so the target keeps its old content.
    if (file.write(content) != content.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace recipecsv
