/*
 * Switches the panel language through one shared QTranslator, which is created on first use,
 * installed once, and loaded with one of four translation files picked by an index 0..3. The
 * page's group holds a back button (id 0) and four language buttons (ids 1..4). A language click
 * loads the file of index id - 1 and installs the translator if needed. It then writes that index
 * as the first byte of the LANGUAGE parameter and saves.
 */
#include "sysmenu/languagepage.h"

#include "core/params.h"
#include "sysmenu/menulinks.h"
#include "sysmenu/switchbutton.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QLabel>
#include <QPixmap>
#include <QStackedWidget>
#include <QTranslator>

namespace {
// Set only by a successful install, so a failed install is tried again on the next call, and a
// second install never happens.
bool translatorInstalled = false;
constexpr int kCaptionPixels = 20;
} // namespace

QTranslator &systemTranslator() {
    // Created on the first call and parented to the application object; every caller shares this
    // one instance.
    static QTranslator *translator = new QTranslator(QCoreApplication::instance());
    return *translator;
}

bool installSystemTranslator() {
    if (translatorInstalled) return true;
    translatorInstalled = QCoreApplication::installTranslator(&systemTranslator());
    return translatorInstalled;
}

QString systemLanguagePath(int languageIndex) {
    static const char *const names[] = {"/language_Big_TW", "/language_zh_CN", "/language_En",
                                        "/language_Jp"};
    // Any index outside 0..3 gives an empty path.
    if (languageIndex < 0 || languageIndex > 3) return {};
    return QStringLiteral("sys_language/") + QLatin1String(names[languageIndex]);
}

LanguagePage::LanguagePage(QWidget *parent) : SetupPage(parent) {
    auto *background = new QLabel(this);
    background->setGeometry(71, 103, 669, 346);
    background->setPixmap(QPixmap(iconPath("Lang_bg")));
    m_title = new QLabel(this);
    m_title->setGeometry(20, 0, 200, 60);
    m_title->setFrameShape(QFrame::NoFrame);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette pal = m_title->palette();
    pal.setColor(QPalette::WindowText, Qt::cyan);
    m_title->setPalette(pal);
    m_title->setFont(QApplication::font());

    m_group = new QButtonGroup(this);
    auto *back = new SwitchButton(this);
    back->setObjectName(QStringLiteral("back"));
    back->setGeometry(740, 0, 60, 60);
    back->setPixmaps(iconPath("back_on"), iconPath("back_off"), 60, 60);
    m_buttons[0] = back;
    // Rectangles of buttons 1..4 in id order; button id k stands for LANGUAGE value k - 1.
    const QRect rects[] = {{245, 40, 250, 60}, {510, 224, 250, 60}, {390, 380, 250, 60}, {70, 176, 250, 60}};
    for (int id = 1; id <= 4; ++id) {
        auto *button = new SwitchButton(this);
        button->setGeometry(rects[id - 1]);
        button->setPixmaps(iconPath("Lang_on"), iconPath("Lang_off"), 45, 45);
        m_buttons[std::size_t(id)] = button;
    }
    // Group ids equal array indices, so LanguageSwitch receives 0 for back and 1..4 for the
    // languages.
    for (int id = 0; id < int(m_buttons.size()); ++id)
        m_group->addButton(m_buttons[std::size_t(id)], id);
    connect(m_group, &QButtonGroup::idClicked, this, &LanguagePage::LanguageSwitch);
    switchTextShow();
}

SwitchButton *LanguagePage::button(int id) const {
    return buttonAt(m_buttons, id);
}

void LanguagePage::switchTextShow() {
    m_title->setText(tr("Language"));
    const QString captions[] = {tr("Traditional Chinese"), tr("Simplified Chinese"), tr("English"),
                                tr("Japanese")};
    for (int id = 1; id <= 4; ++id) {
        SwitchButton *button = m_buttons[std::size_t(id)];
        button->setFont(QApplication::font());
        button->setTextArea(captions[id - 1], kCaptionPixels, int(Qt::AlignLeft | Qt::AlignVCenter));
        button->update();
    }
}

void LanguagePage::LanguageSwitch(int id) {
    // The press has already been offered to the stand-by timer; a switch from the simulator's
    // language menu sounds the same.
    touchBeep();
    // Id 0 (back), and any other id outside 1..4, returns the system stack to the menu without
    // touching the language.
    if (id < 1 || id > 4) {
        if (QStackedWidget *stack = menuSystemStack()) stack->setCurrentIndex(0);
        return;
    }
    m_path = systemLanguagePath(id - 1);
    // A missing file leaves the translator empty: every caption shows its source text.
    if (systemTranslator().load(m_path)) installSystemTranslator();
    QByteArray value = SystemParameters[LANGUAGE].bytes();
    // For example, id 3 (the English caption) writes '2', the same index that chose the file path;
    // any bytes after the first are kept.
    const char digit = char('0' + id - 1);
    if (value.isEmpty())
        value.append(digit);
    else
        value[0] = digit;
    SystemParameters[LANGUAGE].set(value);
    saveSystemParameter();
}
