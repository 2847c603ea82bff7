/*
 * Turns the text typed on a keypad into the label's text for the input's display format and the
 * label's display mode. showValue copies the input's info block, passes fully masked text through
 * unchanged, and otherwise formats with valueText and repaints.
 */
#include "parts/operating/hmi_valuedisplay.h"

#include "parts/operating/inputinfo.h"

#include <QTextStream>
#include <cstring>

// Format 5 text is shown unchanged. Format 4 is parsed as a real, formats 0, 2 and 3 as
// hexadecimal, octal and binary, and others as decimal, with unparsable text counting as 0. For
// example, format 0, mode 0 and "1F" give "31", and mode 1 gives "1F".
QString HMI_ValueDisplay::valueText(uint8_t format, uint8_t decimals, uint8_t mode, const QString &typed) {
    if (format == 5) return typed;
    qint64 whole = 0;
    double real = 0;
    QString scratch;
    switch (format) {
    case 0:
        scratch = QStringLiteral("0x") + typed;
        break;
    case 2:
        scratch = QStringLiteral("0") + typed;
        break;
    case 3:
        scratch = QStringLiteral("0b") + typed;
        break;
    default:
        scratch = typed;
        break;
    }
    if (format == 4) {
        bool ok = false;
        real = typed.toDouble(&ok);
        if (!ok) {
            QTextStream in(&scratch);
            in >> real;
            if (in.status() != QTextStream::Ok) real = 0;
        }
    } else {
        bool ok = false;
        const int base = format == 0 ? 16 : format == 2 ? 8 : format == 3 ? 2 : 10;
        // The prefixes for formats 0 and 3 are stripped again, since the base already says how to
        // read the digits.
        const QString digits = format == 0 || format == 3 ? scratch.mid(2) : scratch;
        whole = digits.toLongLong(&ok, base);
        if (!ok) whole = 0;
    }
    switch (mode) {
    case 0:
        if (format == 4) {
            QString text = QString::number(real, 'f', decimals);
            // Keeps a point the user has just typed: "12." with 0 decimals shows "12." and not
            // "12".
            if (!text.contains(QLatin1Char('.')) && typed.endsWith(QLatin1Char('.')))
                text += QLatin1Char('.');
            return text;
        }
        return QString::number(whole);
    case 1:
        // A fraction has no whole-number form: the hexadecimal of its whole part.
        if (format == 4) return QString::number(qint64(real), 16).toUpper();
        return QString::number(whole, 16).toUpper();
    case 2:
        return typed;
    default:
        return QString();
    }
}

void HMI_ValueDisplay::showValue(const uint8_t *inputInfo, const QString &typed) {
    InputInfo info{};
    // A null info block formats with zeros for format and decimals.
    if (inputInfo) std::memcpy(&info, inputInfo, sizeof info);
    // Stars of a masked entry stay stars whatever the mode.
    if (!typed.isEmpty() && typed.count(QLatin1Char('*')) == typed.size()) {
        setText(typed);
        update();
        return;
    }
    setText(valueText(info.displayFormat, info.decimals, displayMode(), typed));
    update();
}
