#pragma once
// The program list page (system stack page 22): it links to an FX-series PLC on the panel's
// COM1 or COM2 programming port, reads the program in blocks of 256 steps and shows the block
// as instruction-list lines under a status line.
#include "ladder/ladderlink.h"
#include "ladder/programdecoder.h"
#include "sysmenu/setuppage.h"

#include <QByteArray>
#include <memory>

class QLabel;
class QListWidget;
class QPushButton;

class ProgramList : public SetupPage, public ProgramDecoder {
    Q_OBJECT
public:
    explicit ProgramList(QWidget *parent = nullptr);
    ~ProgramList() override;

    // Links to the PLC on panel channel 1 or 2 and, when a known family answers, reads the
    // program from step 0 a millisecond later.
    void openPort(int com);
    // Link check and family detection on the freshly opened port; sets `plcFamily`.
    bool checkPlcType();
    // Reads the PLC's RUN bit; a running PLC keeps the editor in READ mode.
    void checkRunState();
    // Completes `frameText` (STX, command and fields) with ETX and the sum, sends it and waits
    // for ACK or a reply frame, up to six times. Returns the answer; empty after six failures.
    QByteArray sendWriteFrame(const QByteArray &frameText);
    // Reads and decodes the block from `readStartStep` on and shows it from `topLine`.
    void readProgram();

    // "[PROGRAM LIST]" and a mode text, 35 characters.
    static QString statusText(const QString &mode);
    // The status line's text, and a row's text.
    QString statusLine() const;
    QString rowText(int row) const;

    // The session the type check left open, for the first program read (null once closed).
    LadderSession *openSession() const { return m_session.get(); }

    QLabel *statusLabel = nullptr;
    QListWidget *lineList = nullptr;
    QPushButton *exitButton = nullptr;
    int visibleRows = 12;
    int topLine = 0;
    int searchResumeLine = 0;
    bool readMode = true, writeMode = false, insertMode = false, deleteMode = false;
    int plcRunning = 0;

public slots:
    void StartRead();
    void BackMenu();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showCommError();
    void setReadMode();
    // Every row from `topLine` on; rows past the block show nothing.
    void refreshRows();

    std::unique_ptr<LadderSession> m_session;
};

// The one program list, while the menu exists.
ProgramList *programList();
