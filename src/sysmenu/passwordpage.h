#pragma once
// System stack page 5, "Password Edit": pick a security level, prove its old password when
// that is needed, type the new one twice and SET, which stores it in the security store and
// writes the project's password table "himitz.jap" back.
#include "sysmenu/setuppage.h"

#include <QMetaObject>
#include <QString>
#include <array>

class QButtonGroup;
class QLabel;
class QPushButton;

enum class PasswordEntryState { Idle = 0, AwaitOld, OldNotNeeded, OldConfirmed, NewEntered, Confirmed };

class PasswordPage : public SetupPage {
    Q_OBJECT
public:
    enum Id { Set = 0, Back, LevelValue, OldValue, NewValue, CheckValue, LevelRow, OldRow, NewRow, CheckRow };
    // The nine prompts, in the order switchTextShow fills them.
    enum Prompt {
        LevelRange = 0,
        InputOld,
        InputNew,
        InputAgain,
        PressSet,
        Success,
        WrongOld,
        NotMatch,
        InputLevel,
        kPromptCount
    };

    explicit PasswordPage(QWidget *parent = nullptr);

    QPushButton *button(int id) const;
    QLabel *captionLabel(int row) const { return m_captions[std::size_t(row)]; }
    QLabel *messageLine() const { return m_message; }
    QLabel *warningIcon() const { return m_warning; }
    PasswordEntryState entryState() const { return m_state; }
    int level() const { return m_level; }
    bool rowOpen(int row) const { return m_rowOpen[std::size_t(row)]; }
    QString prompt(Prompt p) const { return m_prompts[std::size_t(p)]; }

public slots:
    void buttonOption(int id);
    void setTextStr(QString Str);
    void switchTextShow() override;

signals:
    void keyBoard_InputInf(int numMin, int numMax, int byteNum, char keyType);

private:
    void askKeyboard(int id);
    void showPrompt(Prompt p);
    void toggleRow(int row);
    void answerLevel(const QString &answer);
    void answerOld(const QString &answer);
    void set();
    void clearEntries();
    // Writes the whole table image to the project's file; false when any step failed.
    static bool writePasswordFile();

    QButtonGroup *m_group = nullptr;
    QMetaObject::Connection m_groupLink;
    std::array<QPushButton *, 10> m_buttons{};
    std::array<QLabel *, 4> m_captions{};
    QLabel *m_title = nullptr;
    QLabel *m_warning = nullptr;
    QLabel *m_message = nullptr;
    std::array<QString, kPromptCount> m_prompts;
    std::array<bool, 4> m_rowOpen{};
    int m_entryField = 0;
    int m_level = 0;
    PasswordEntryState m_state = PasswordEntryState::Idle;
    QString m_newPassword;
};
