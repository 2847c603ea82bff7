#include "shell/languageswitch.h"

#include "core/params.h"
#include "platform/beep.h"
#include "shell/startup.h"

bool switchSystemLanguage(int id) {
    if (systemValues.touchSound != 0) platform::beep(4000, 150);
    if (id < 1 || id > 4) return false;
    // LANGUAGE is stored before the translation changes, so the re-translation that the new
    // translation sets off already sees the new language.
    QByteArray value = SystemParameters[LANGUAGE].bytes();
    const char digit = char('0' + id - 1);
    if (value.isEmpty())
        value.append(digit);
    else
        value[0] = digit;
    SystemParameters[LANGUAGE].set(value);
    saveSystemParameter();
    return installTranslation(id - 1);
}
