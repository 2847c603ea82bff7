#pragma once
// Fixtures every test can use: a private current folder, a record of the boxes and
// beeps that would have been shown or sounded, and a clean slate of process globals.
#include "core/notify.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <vector>

// Runs the test in a fresh temporary folder as its current folder, restored afterwards.
class TempCwd {
public:
    TempCwd();
    ~TempCwd();
    TempCwd(const TempCwd &) = delete;
    TempCwd &operator=(const TempCwd &) = delete;
    QString path() const { return m_dir.path(); }
    QString file(const QString &relative) const { return m_dir.filePath(relative); }
    // Writes a text file (creating folders), for parameter files and the like.
    bool write(const QString &relative, const QByteArray &content) const;
    QByteArray read(const QString &relative) const;

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

struct RecordedBox {
    notify::Kind kind;
    QString caption;
    QString text;
};
struct RecordedBeep {
    int frequencyHz;
    int durationMs;
};

// While alive, message boxes and beeps are recorded instead of shown or sounded.
class Recorder {
public:
    Recorder();
    ~Recorder();
    Recorder(const Recorder &) = delete;
    Recorder &operator=(const Recorder &) = delete;
    std::vector<RecordedBox> boxes;
    std::vector<RecordedBeep> beeps;
    QStringList texts() const;
    void clear();
};

// Puts the process-wide state of the core back to what a fresh program has.
void resetCoreGlobals(qint64 pid = 4242);
