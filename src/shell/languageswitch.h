#pragma once
// The language switch the main window's language menu drives: the translation, the LANGUAGE
// parameter and the saved parameter file. The system menu's language page runs the same steps.

// id 1..4: Traditional Chinese, Simplified Chinese, English, Japanese; other ids do nothing.
// Returns true when a translation was installed (the files may be missing).
bool switchSystemLanguage(int id);
