#pragma once
// The language switch: system stack page 4 (built, re-translated, never shown here) and a
// parentless instance the main window drives from its language menu. Both load one of four
// translation files into the program's one translator, store the LANGUAGE parameter and save.
#include "sysmenu/setuppage.h"

#include <QString>
#include <array>

class QButtonGroup;
class QLabel;
class QTranslator;
class SwitchButton;

// The program's one translator, which start-up and the language switch both load.
QTranslator &systemTranslator();
// Installs the translator once; later loads re-translate by themselves.
bool installSystemTranslator();
// The translation file of a LANGUAGE value 0..3 (empty for any other).
QString systemLanguagePath(int languageIndex);

class LanguagePage : public SetupPage {
    Q_OBJECT
public:
    explicit LanguagePage(QWidget *parent = nullptr);

    QString translationPath() const { return m_path; }
    QLabel *title() const { return m_title; }
    SwitchButton *button(int id) const;

public slots:
    void LanguageSwitch(int id);
    void switchTextShow() override;
    void DisplayChaged(int) {}

private:
    QString m_path;
    QLabel *m_title = nullptr;
    QButtonGroup *m_group = nullptr;
    std::array<SwitchButton *, 5> m_buttons{};
};
