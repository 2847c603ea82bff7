#pragma once
// Drives tests/support/fakepanel.py, a remote panel written from the wire layouts alone, on two
// free loopback ports.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

class FakePanel {
public:
    FakePanel() {
        const QString script = qEnvironmentVariable("PANELSIM_SOURCE_DIR") + "/tests/support/fakepanel.py";
        m_process.start(QStringLiteral("python3"), {QStringLiteral("-u"), script});
        if (!m_process.waitForStarted(10000)) return;
        const QStringList words = readLine().split(' ');
        if (words.size() == 3 && words[0] == "PORTS") {
            imagePort = quint16(words[1].toUInt());
            probePort = quint16(words[2].toUInt());
        }
    }
    ~FakePanel() {
        m_process.write("quit\n");
        if (!m_process.waitForFinished(3000)) m_process.kill();
        m_process.waitForFinished(3000);
    }
    bool ok() const { return imagePort != 0 && probePort != 0; }
    // Sends one command and returns the panel's answer without the leading "OK".
    QString command(const QString &line) {
        post(line);
        return answer();
    }
    // A command whose answer is collected later, for one the viewer must take part in (a stream
    // larger than the socket buffers), so the caller can run the event loop meanwhile.
    void post(const QString &line) {
        m_process.write((line + '\n').toUtf8());
        m_process.waitForBytesWritten(1000);
    }
    QString answer() {
        const QString line = readLine();
        return line.startsWith("OK") ? line.mid(2).trimmed() : QStringLiteral("FAILED ") + line;
    }

    quint16 imagePort = 0;
    quint16 probePort = 0;

private:
    QString readLine() {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(10000)) return QString();
        }
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }
    QProcess m_process;
};
