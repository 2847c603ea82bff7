#include "logging/recipecsv.h"

#include <QFile>
#include <QSaveFile>
#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace recipecsv {

bool safeComponent(const QString &name, bool allowEmpty) {
    if (name.isEmpty()) return allowEmpty;
    if (name == QLatin1String(".") || name == QLatin1String("..")) return false;
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() == 0) return false;
    return true;
}

QByteArray tenDigits(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.10G", value);
    return QByteArray(text);
}

QByteArray tableLine(const QByteArray &name, double value) {
    return name + ',' + tenDigits(value) + "\r\n";
}

QByteArray advanceLine(const QByteArray &name, const std::vector<double> &values, const char *form) {
    QByteArray line = name + ", ";
    char text[400];
    for (const double v : values) {
        std::snprintf(text, sizeof text, form, v);
        line += text;
    }
    return line + "\r\n";
}

QList<QByteArray> split(const QByteArray &line, bool dropEmpty) {
    QList<QByteArray> pieces = line.split(',');
    if (dropEmpty) pieces.removeIf([](const QByteArray &p) { return p.isEmpty(); });
    return pieces;
}

double number(const QByteArray &piece) {
    const QByteArray text = piece.trimmed();
    if (text.isEmpty()) return 0;
    // strtod follows the C locale the program runs in; the whole piece must be the number.
    char *end = nullptr;
    const double v = std::strtod(text.constData(), &end);
    if (end == text.constData() || *end != '\0') return 0;
    return v;
}

bool readLines(const QString &path, QList<QByteArray> &lines) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    lines.clear();
    QByteArray data = file.readAll();
    qsizetype start = 0;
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
    if (file.write(content) != content.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace recipecsv
