/*
 * Provides test fixtures that stand in for process-wide state. TempCwd makes its temporary folder
 * the current folder for its lifetime, and write() and read() resolve names inside that folder.
 * Recorder installs notify and beep handlers that append to its vectors, and its destructor clears
 * both handlers. resetCoreGlobals() calls each core reset and clears the global strings.
 */
#include "support/testenv.h"

#include "core/globals.h"
#include "core/iiwmask.h"
#include "core/params.h"
#include "core/plcaccess.h"
#include "core/segments.h"
#include "platform/beep.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// The old path is captured in the initialiser list, before the switch, so the destructor can
// return to it.
TempCwd::TempCwd() : m_previous(QDir::currentPath()) {
    QDir::setCurrent(m_dir.path());
}

TempCwd::~TempCwd() {
    QDir::setCurrent(m_previous);
}

bool TempCwd::write(const QString &relative, const QByteArray &content) const {
    const QString full = file(relative);
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile f(full);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
}

// A missing or unreadable file yields an empty array, the same as an empty file.
QByteArray TempCwd::read(const QString &relative) const {
    QFile f(file(relative));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

Recorder::Recorder() {
    // The handlers capture this, which is why Recorder cannot be copied and why the destructor
    // must uninstall them.
    notify::setHandler([this](notify::Kind kind, const QString &caption, const QString &text) {
        boxes.push_back({kind, caption, text});
    });
    platform::setBeepHandler([this](int f, int d) { beeps.push_back({f, d}); });
}

Recorder::~Recorder() {
    notify::setHandler({});
    platform::setBeepHandler({});
}

QStringList Recorder::texts() const {
    QStringList out;
    for (const auto &b : boxes)
        out << b.text;
    return out;
}

void Recorder::clear() {
    boxes.clear();
    beeps.clear();
}

void resetCoreGlobals(qint64 pid) {
    iiw::reset();
    resetDeviceService();
    detachAllSegments();
    resetSystemParameters();
    setInstanceIdentity(pid);
    panelTypeNumber.clear();
    panelModelName.clear();
    packageText.clear();
    currentFolder.clear();
}
