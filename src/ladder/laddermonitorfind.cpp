/*
 * Builds the step number entry dialog and keeps the digits typed into it. Twelve keys in one
 * button group feed GetNum, which edits the kept text and copies it into the line edit. OK and
 * Exit go through accept and reject, and both beep first. What text() hands back is the kept text,
 * not whatever the edit shows.
 */
#include "ladder/laddermonitorfind.h"

#include "core/notify.h"
#include "sysmenu/menulinks.h"
#include "sysmenu/setuppage.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

namespace {
constexpr int kDigitKeys = 10;
// Key ids 0 to 9 are the digits, and Del and AC take the two ids after them, so they land at the
// end of the second key row.
constexpr int kDelKey = 10;
constexpr int kClearKey = 11;
constexpr int kKeyCount = 12;
constexpr int kKeysPerRow = 6;
constexpr int kMaxDigits = 5;

void setButtonColour(QPushButton *button, const QColor &colour) {
    QPalette pal = button->palette();
    pal.setColor(QPalette::Button, colour);
    button->setPalette(pal);
    button->setAutoFillBackground(true);
}
} // namespace

FindDialog::FindDialog(QWidget *parent) : QDialog(parent) {
    m_edit = new QLineEdit(this);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_exit = new QPushButton(QStringLiteral("Exit"), this);
    connect(m_ok, &QPushButton::clicked, this, &FindDialog::accept);
    connect(m_exit, &QPushButton::clicked, this, &FindDialog::reject);

    auto *grid = new QGridLayout(this);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(m_edit, 0, 0, 1, 4);
    grid->addWidget(m_ok, 0, 4);
    grid->addWidget(m_exit, 0, 5);

    m_keys = new QButtonGroup(this);
    for (int id = 0; id < kKeyCount; ++id) {
        QString caption = QString::number(id);
        if (id == kDelKey) caption = QStringLiteral("Del");
        if (id == kClearKey) caption = QStringLiteral("AC");
        auto *key = new QPushButton(caption, this);
        setButtonColour(key, id < kDigitKeys ? QColor(Qt::cyan) : QColor(Qt::green));
        m_keys->addButton(key, id);
        // Ids run in rows of six under the edit row, so id 7 goes to grid row 2, column 1.
        grid->addWidget(key, id / kKeysPerRow + 1, id % kKeysPerRow);
    }
    setWindowTitle(QStringLiteral("Find Step NO."));
    if (menuScreenSize().width() == 800)
        setFixedSize(360, 120);
    else
        setFixedSize(240, 90);
    connect(m_keys, &QButtonGroup::idClicked, this, &FindDialog::GetNum);
}

void FindDialog::GetNum(int ButtonID) {
    if (ButtonID >= 0 && ButtonID < kDigitKeys) {
        // Only the last five digits stay: "12345" followed by 6 becomes "23456".
        m_text = (m_text + QString::number(ButtonID)).right(kMaxDigits);
    } else if (ButtonID == kDelKey) {
        m_text.chop(1);
    } else if (ButtonID == kClearKey) {
        m_text.clear();
    }
    m_edit->setText(m_text);
}

void FindDialog::accept() {
    touchBeep();
    // An empty entry keeps the dialog open and shows a prompt; any digit string is accepted, "0"
    // included.
    if (!m_text.isEmpty()) {
        QDialog::accept();
        return;
    }
    notify::information(QStringLiteral("KorvaneHMI"), QStringLiteral("Please enter a number larger than 0."));
    m_edit->setFocus();
}

void FindDialog::reject() {
    touchBeep();
    QDialog::reject();
}
