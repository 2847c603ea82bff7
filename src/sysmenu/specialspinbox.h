#pragma once
// A spin box whose value is shown and typed in base 8, 10 or 16; the range check runs on the
// value whatever the base.
#include <QSpinBox>

class QRegularExpressionValidator;

class SpecialSpinBox : public QSpinBox {
    Q_OBJECT
public:
    explicit SpecialSpinBox(QWidget *parent = nullptr);

    // 8, 10 or 16; any other radix keeps the previous digit pattern (and one Qt cannot convert
    // in, outside 2..36, is ignored).
    void setRadix(int radix);
    int radix() const { return m_radix; }

protected:
    QValidator::State validate(QString &input, int &pos) const override;
    int valueFromText(const QString &text) const override;
    QString textFromValue(int value) const override;

private:
    int m_radix = 10;
    QRegularExpressionValidator *m_validator = nullptr;
};
