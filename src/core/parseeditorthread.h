#pragma once
// The project unpacking thread: empties the per-instance project folder and has the
// unpacker library fill it from a package, off the GUI thread.
#include <QString>
#include <QThread>
#include <cstdint>

// 1 when the last unpack succeeded, 0 when it failed. Written by the thread, read by the
// GUI thread after the thread's finished signal.
extern uint8_t unpackSucceeded;

// The unpacker library, looked up only in the run folder's library/.
inline constexpr const char *kUnpackerLibraryName = "projunpack.dll";
inline constexpr const char *kUnpackerEntryName = "WParseFile";
// The thread rests this long after the unpacker returned before it ends.
inline constexpr int kUnpackSettleMs = 2000;
// Room for the package's version text: 32 units and the terminator a full text lacks.
inline constexpr int kPackageTextUnits = 33;

// The wide entry of the unpacker library.
using WParseFileFn = bool (*)(const char16_t *packagePath, const char16_t *outputFolder,
                              char16_t *versionText);

class parseEditorThread : public QThread {
    Q_OBJECT
public:
    explicit parseEditorThread(QObject *parent = nullptr) : QThread(parent) {}

    // Set by the shell before start().
    void setPackagePath(const QString &path) { m_packagePath = path; }
    QString packagePath() const { return m_packagePath; }
    // Tests shorten the rest at the end; the program keeps the default.
    void setSettleDelayMs(int ms) { m_settleMs = ms; }

protected:
    void run() override;

private:
    QString m_packagePath;
    int m_settleMs = kUnpackSettleMs;
};

// The program's one unpacking thread.
parseEditorThread &unpackingThread();

// Clears the unpack result for a fresh start.
void resetUnpackResults();
