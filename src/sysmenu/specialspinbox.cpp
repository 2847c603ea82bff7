#include "sysmenu/specialspinbox.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <limits>

SpecialSpinBox::SpecialSpinBox(QWidget *parent) : QSpinBox(parent) {
    setRange(0, 255);
    m_validator = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{1,10}")), this);
}

void SpecialSpinBox::setRadix(int radix) {
    const char *pattern = nullptr;
    switch (radix) {
    case 8:
        pattern = "[0-7]{1,10}";
        break;
    case 10:
        pattern = "[0-9]{1,11}";
        break;
    case 16:
        pattern = "[0-9A-Fa-f]{1,8}";
        break;
    default:
        break;
    }
    // Qt converts numbers only in bases 2 to 36; another radix would break every conversion.
    if (radix < 2 || radix > 36) return;
    m_radix = radix;
    if (pattern) m_validator->setRegularExpression(QRegularExpression(QString::fromLatin1(pattern)));
}

QValidator::State SpecialSpinBox::validate(QString &input, int &pos) const {
    const QValidator::State state = m_validator->validate(input, pos);
    if (state != QValidator::Acceptable) return state;
    // Eleven decimal digits or eight hex digits can exceed an int: such a text is out of
    // every range, not the value 0 that a failed conversion would give.
    bool ok = false;
    const qlonglong value = input.toLongLong(&ok, m_radix);
    if (!ok || value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return QValidator::Invalid;
    QString decimal = QString::number(value);
    int decimalPos = int(decimal.size());
    return QSpinBox::validate(decimal, decimalPos);
}

int SpecialSpinBox::valueFromText(const QString &text) const {
    bool ok = false;
    const int value = text.toInt(&ok, m_radix);
    return ok ? value : 0;
}

QString SpecialSpinBox::textFromValue(int value) const {
    return QString::number(value, m_radix).toUpper();
}
