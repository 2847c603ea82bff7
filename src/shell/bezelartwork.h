#pragma once
// Our own drawings of the panel fronts, made on demand and cached under the picture names the
// bezel table uses, so no picture file is shipped or read.
#include <QPixmap>
#include <QString>

namespace bezelartwork {

// The picture for a bezel-table name at that picture's own size; null for an unknown name.
QPixmap picture(const QString &name);

} // namespace bezelartwork
