// The keypad windows of the screen loader: the default keypads read at project load, the
// choice and security check of the keypad an input gets, and the parts of a keypad window.
#include "core/pagetables.h"
#include "core/projectinfo.h"
#include "core/securitystore.h"
#include "screen/hmi_userpage.h"
#include "screen/partfactory.h"
#include "screen/recordwalk.h"
#include "screen/screencontrol.h"
#include "screen/screenheader.h"
#include "screen/screenloader.h"
#include "screen/screenstate.h"

#include <QFile>
#include <QPalette>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <optional>

namespace {
enum KeypadBlock { AsciiPad = 0, NumberPad = 1, Number2Pad = 2, Number8Pad = 3, Number16Pad = 4 };

constexpr const char *kDefaultKeypadNames[] = {"/ascii.pad", "/number.pad", "/number2.pad", "/number8.pad",
                                               "/number16.pad"};

// Types a keypad window is built from: shapes and text, keypad keys, value and range labels.
bool keypadPartType(uint16_t type) {
    return type == 1 || type == 2 || (type >= 4 && type <= 16) || (type >= 39 && type <= 41);
}

// The keypad table index of a keypad number, searched from index 1 up; 0 when none.
int keypadIndex(uint16_t number) {
    const int count = std::min<int>(currentProjectInfo().keypadCount, int(keypadTable.size()) - 1);
    for (int i = 1; i <= count; ++i)
        if (keypadTable[std::size_t(i)] == number) return i;
    return 0;
}

std::optional<uint8_t> levelOf(const char *data, qsizetype size) {
    const auto header = ScreenHeader::read(data, size);
    if (!header) return std::nullopt;
    return header->securityLevel;
}

QString userKeypadPath(int index) {
    return ScreenLoader::projectFilePath(QStringLiteral("/image%1.pad").arg(index));
}
} // namespace

bool ScreenLoader::loadDefaultKeypads() {
    for (int i = 0; i < int(defaultKeypads.size()); ++i) {
        defaultKeypads[std::size_t(i)] = QByteArray();
        QFile file(projectFilePath(kDefaultKeypadNames[i]));
        if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly)) {
            if (i == AsciiPad) continue;
            return false;
        }
        QByteArray bytes = file.readAll();
        if (bytes.size() != file.size()) {
            if (i == AsciiPad) continue;
            return false;
        }
        defaultKeypads[std::size_t(i)] = bytes;
    }
    return true;
}

const QByteArray &ScreenLoader::defaultNumberKeypad(uint16_t format) const {
    switch (format) {
    case 0:
        return defaultKeypads[Number16Pad];
    case 2:
        return defaultKeypads[Number8Pad];
    case 3:
        return defaultKeypads[Number2Pad];
    default:
        return defaultKeypads[NumberPad];
    }
}

bool ScreenLoader::checkKeypadSecurity(const char *keypadName, uint16_t keypadNumber) {
    uint16_t number = keypadNumber;
    if (number == 0 && screenControl.controlOptions().keypadControl != 0)
        number = screenControl.readKeypadNumber();
    std::optional<uint8_t> level;
    if (number == 0) {
        const bool numberKeypad = keypadName && std::strcmp(keypadName, "number_keypad") == 0;
        // Whatever the number format, the plain number keypad's level guards every number keypad.
        const QByteArray &block = defaultKeypads[numberKeypad ? NumberPad : AsciiPad];
        level = levelOf(block.constData(), block.size());
    } else {
        const int index = keypadIndex(number);
        if (index == 0) return true;
        qsizetype size = 0;
        if (!readScreenFile(userKeypadPath(index), &size)) return false;
        level = levelOf(m_screenBuffer.data(), size);
    }
    // A missing default keypad or a file too short for a header has no level: no keypad.
    if (!level) return false;
    requiredSecurityLevel = *level;
    if (!currentPage) return securityStore.currentLevel() >= *level;
    return currentPage->checkSecurity(*level);
}

bool ScreenLoader::loadKeypad(QWidget *keypad, const char *kind) {
    if (!keypad || !kind) return false;
    const char *data = nullptr;
    qsizetype size = 0;
    if (kind[0] == 'a') {
        data = defaultKeypads[AsciiPad].constData();
        size = defaultKeypads[AsciiPad].size();
    } else if (kind[0] == 'n') {
        const QByteArray &block = defaultNumberKeypad(keypadNumberFormat);
        data = block.constData();
        size = block.size();
    } else {
        if (!readScreenFile(QString::fromUtf8(kind), &size)) return false;
        data = m_screenBuffer.data();
    }
    RecordWalk walk(data, size);
    if (!walk.header() || walk.status() == RecordWalk::Status::BadHeader) return false;
    const ScreenHeader header = *walk.header();

    QPalette palette = keypad->palette();
    palette.setColor(QPalette::Window, QColor(header.red, header.green, header.blue, 255));
    keypad->setPalette(palette);
    keypad->setAutoFillBackground(true);
    keypad->setGeometry(0, 0, header.width, header.height);

    FactoryLayer layer;
    layer.parent = keypad;
    PartRecord record;
    // Another type has no length of its own to step over: the list ends there.
    while (walk.next(record) == RecordWalk::Status::Record && keypadPartType(record.type))
        PartFactory::build(record, layer);
    keypad->setFixedSize(header.width, header.height);
    return true;
}
