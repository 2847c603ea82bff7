#pragma once
// The runtime's modal warning and information boxes go through here, so that a
// test can record what would have been shown instead of blocking on a dialog.
#include <QString>
#include <functional>

namespace notify {

enum class Kind { Warning, Information };

using Handler = std::function<void(Kind kind, const QString &caption, const QString &text)>;

// A parentless box with one OK button.
void warning(const QString &caption, const QString &text);
void information(const QString &caption, const QString &text);

// Replaces the sink for every later box; an empty handler restores the real boxes.
void setHandler(Handler handler);

// The real boxes, which need widgets: the screen layer installs them as the program starts.
// Without them (and without a handler) a box shows nothing.
void setDefaultHandler(Handler handler);

} // namespace notify
