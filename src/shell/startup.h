#pragma once
// Program start-up: instance clean-up, splash, translation, font and the start-up order.
#include "core/instancefolders.h"

#include <QFileInfo>
#include <QString>
#include <functional>
#include <memory>

class QLabel;
class QTranslator;

// The translation base name for a LANGUAGE index; empty for 4 and above.
QString languageFileName(int languageIndex);
// Loads and installs the translation for the index; false when nothing was installed.
bool installTranslation(int languageIndex);
QTranslator &appTranslator();

// Registers the panel font file and makes "AR HeiU20 Medium" the application font,
// falling back to installed fonts (CJK-capable first) when the file is missing.
bool installApplicationFont();
inline constexpr const char *kPanelFontFamily = "AR HeiU20 Medium";
inline constexpr const char *kPanelFontFile = "Uhei00m_U20.tf";

// The frameless splash, placed as the panel program places it, hidden after `hideAfterMs`.
std::unique_ptr<QLabel> showSplash(int hideAfterMs = 1200);

inline constexpr int kStartupDialogDelayMs = 1200;
inline constexpr const char *kApplicationName = "ZV Vevozeroz2.6";

// Runs the start-up steps between creating the application and entering the event loop.
// The returned objects must live until the event loop ends.
struct StartupObjects;
std::unique_ptr<StartupObjects> runStartup();
struct StartupObjects {
    std::unique_ptr<QLabel> splash;
    ~StartupObjects();
};
