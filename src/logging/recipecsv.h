#pragma once
// The recipe CSV files shared by the recipe table and the advance recipes: the safe names,
// the line layouts, the number forms and the three operations (create, rewrite, value read).
// Lines end with CR LF; text is the system's local 8-bit encoding.
#include <QByteArray>
#include <QList>
#include <QString>
#include <vector>

namespace recipecsv {

// True when name stays one path component: no separator, no NUL, not "." or "..". An empty
// folder name is allowed (the file then sits in the base folder itself).
bool safeComponent(const QString &name, bool allowEmpty);

// A value with 10 significant digits in the shortest form ("%.10G"): 0.1, 0.3333333333,
// 1.23456789E+10.
QByteArray tenDigits(double value);

// One recipe-table line: "<name>,<value>\r\n".
QByteArray tableLine(const QByteArray &name, double value);
// One advance line: "<name>, " then every value with the given decimals and ", " ("%.2f, "
// with 2, "%f, " with 6), CR LF.
QByteArray advanceLine(const QByteArray &name, const std::vector<double> &values, int decimals);

// The pieces of a line (no line end) split at every comma; empty pieces dropped when asked.
QList<QByteArray> split(const QByteArray &line, bool dropEmpty);
// A piece as a C-locale decimal number, blanks around it ignored; 0 when it is not a number.
double number(const QByteArray &piece);

// The lines of a file without their line ends; false when it does not open.
bool readLines(const QString &path, QList<QByteArray> &lines);

// Writes the whole content and commits it only when complete: the scratch copy is a unique
// file beside the target and is always removed. False when nothing was committed.
bool commit(const QString &path, const QByteArray &content);

// The title line every file begins with.
inline constexpr const char *kTitle = "ITEM NAME,VALUE\r\n";

} // namespace recipecsv
