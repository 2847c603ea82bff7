/*
 * Writes a test project folder. di200.ifo comes from a 359-byte info record, Pages.sys from the
 * page, window and keypad lists, and on request comment, password, macro, screen and raw files are
 * written too. The setters only record values; the write methods lay them out through BinWriter at
 * fixed offsets and create any missing folders. The counts default to the list sizes but can be
 * overridden to announce other numbers than are written.
 */
#include "support/projectwriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

ProjectWriter::ProjectWriter(const QString &folder) : m_folder(folder) {
    if (!m_folder.endsWith(QLatin1Char('/'))) m_folder += QLatin1Char('/');
}

ProjectWriter &ProjectWriter::model(const QByteArray &name) {
    // Each setter assigns through the comma operator and returns *this, so calls chain.
    return m_model = name, *this;
}
ProjectWriter &ProjectWriter::direction(uint16_t value) {
    return m_direction = value, *this;
}
ProjectWriter &ProjectWriter::version(uint16_t value) {
    return m_version = value, *this;
}
ProjectWriter &ProjectWriter::startPage(uint16_t value) {
    return m_startPage = value, *this;
}
ProjectWriter &ProjectWriter::commentGroups(uint16_t count) {
    return m_commentGroups = count, *this;
}
ProjectWriter &ProjectWriter::com1(const QByteArray &plcType, int32_t areaSize, uint16_t stations) {
    m_com1Type = plcType;
    m_com1Area = areaSize;
    m_com1Stations = stations;
    return *this;
}
ProjectWriter &ProjectWriter::page(const ScreenEntry &entry) {
    return m_pages.append(entry), *this;
}
ProjectWriter &ProjectWriter::window(const ScreenEntry &entry) {
    return m_windows.append(entry), *this;
}
ProjectWriter &ProjectWriter::keypad(uint16_t number, uint16_t fileIndex) {
    m_keypads.append({number, fileIndex});
    return *this;
}
ProjectWriter &ProjectWriter::announceCounts(uint16_t pages, uint16_t windows, uint16_t keypads) {
    // Announced counts replace all three list sizes in the info record at once; the lists written
    // to Pages.sys stay as added.
    m_counts = std::array<uint16_t, 3>{pages, windows, keypads};
    return *this;
}

BinWriter ProjectWriter::projectInfo() const {
    BinWriter w(359);
    w.text(0, m_model, 16);
    w.text(16, m_com1Type, 32);
    // The three further 32-byte type fields after COM1's are set to NONE.
    w.text(80, "NONE", 32);
    w.text(144, "NONE", 32);
    w.text(208, "NONE", 32);
    w.i32(290, m_com1Area).u16(294, m_com1Stations);
    w.u16(314, m_direction);
    w.u16(316, m_startPage);
    // Without announceCounts this is the list size; for example, two pages give 2 at offset 318.
    w.u16(318, m_counts ? (*m_counts)[0] : uint16_t(m_pages.size()));
    w.u16(320, m_counts ? (*m_counts)[1] : uint16_t(m_windows.size()));
    w.u16(322, m_counts ? (*m_counts)[2] : uint16_t(m_keypads.size()));
    w.u16(324, m_commentGroups);
    w.u16(357, m_version);
    return w;
}

namespace {
QByteArray screenRecord(const ScreenEntry &e) {
    // Each record is 201 bytes: the number and the file number, then the open, close and cyclic
    // flag bytes, each followed by a 64-byte block, then the 16-bit cyclic interval at 199.
    BinWriter r(201);
    r.u16(0, e.number).u16(2, e.fileNumber);
    r.u8(4, e.openFlags).u8(69, e.closeFlags).u8(134, e.cyclicFlags).u16(199, e.cyclicInterval);
    // The skipped 64-byte blocks carry something, so a reader that takes them for fields shows it.
    for (qsizetype o : {5, 70, 135})
        r.bytes(o, QByteArray(64, '\x5A'));
    return r.data();
}

bool writeFile(const QString &path, const QByteArray &content) {
    // Creates missing parent folders first. Returns false if opening fails or if fewer bytes are
    // written than the content holds.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
}
} // namespace

BinWriter ProjectWriter::pagesSys() const {
    BinWriter w;
    // Two zero bytes open each of the three sections. This file holds no record counts; only the
    // info record carries them.
    w.append(QByteArray(2, '\0'));
    for (const auto &p : m_pages)
        w.append(screenRecord(p));
    w.append(QByteArray(2, '\0'));
    for (const auto &win : m_windows)
        w.append(screenRecord(win));
    w.append(QByteArray(2, '\0'));
    // Keypad records are 4 bytes: the number, then the file index.
    for (const auto &k : m_keypads) {
        BinWriter r(4);
        r.u16(0, k.first).u16(2, k.second);
        w.append(r.data());
    }
    return w;
}

bool ProjectWriter::writeProjectInfo() const {
    return writeFile(path("di200.ifo"), projectInfo().data());
}
bool ProjectWriter::writePagesSys() const {
    return writeFile(path("Pages.sys"), pagesSys().data());
}
bool ProjectWriter::write() const {
    // Stops after the info file if writing it fails, so Pages.sys is then not written.
    return writeProjectInfo() && writePagesSys();
}

bool ProjectWriter::writeScreenMacro(const QString &kind, uint16_t number, const QByteArray &code) const {
    // For example, kind "open" and number 3 give pagemacro/byte_open_3.mco; writeFile creates the
    // pagemacro folder.
    return writeFile(path(QStringLiteral("pagemacro/byte_%1_%2.mco").arg(kind).arg(number)), code);
}

bool ProjectWriter::writeScreenFile(const QString &name, qint64 size) const {
    // The content is size bytes of 0x01, there only to give the file its length.
    return writeFile(path(name), QByteArray(size, '\x01'));
}

bool ProjectWriter::writeCommentList(const QList<QByteArray> &entries,
                                     std::optional<uint16_t> announced) const {
    BinWriter w;
    // announced replaces the 16-bit count. Each entry follows as exactly 15 bytes, NUL-padded or
    // cut, so "abc" becomes abc and 12 NULs.
    w.u16(0, announced.value_or(uint16_t(entries.size())));
    for (const auto &e : entries)
        w.append(e.leftJustified(15, '\0', true));
    return writeFile(path("CommentList.dat"), w.data());
}

bool ProjectWriter::writeCommentGroup(int group, const QList<QByteArray> &rows,
                                      std::optional<uint16_t> announced) const {
    // A 76-byte head whose only set field is the row count at offset 74; the rows follow as
    // 15-byte fields, as in the list file.
    BinWriter w(76);
    w.u16(74, announced.value_or(uint16_t(rows.size())));
    for (const auto &r : rows)
        w.append(r.leftJustified(15, '\0', true));
    return writeFile(path(QString::number(group) + ".dat"), w.data());
}

QByteArray ProjectWriter::groupTextFile(const QMap<int, QList<CommentText>> &rows) {
    QByteArray out;
    for (auto it = rows.begin(); it != rows.end(); ++it) {
        // Each group key opens a [key] section, and each text adds three lines. For example, set 1
        // "Pump" with attribute 0 gives 1=5, Pump and 0=0.
        out += "[" + QByteArray::number(it.key()) + "]\r\n";
        for (const auto &t : it.value()) {
            const QByteArray text = t.text.toLocal8Bit();
            // The length counts the text and the line break that ends it.
            out += QByteArray::number(t.textSet) + "=" + QByteArray::number(t.text.size() + 1) + "\r\n";
            out += text + "\r\n";
            out += "0=" + QByteArray::number(t.attribute) + "\r\n";
        }
    }
    return out;
}

QByteArray ProjectWriter::listTextFile(const QList<CommentText> &records) {
    QByteArray out = "[CommentList]\r\n";
    for (const auto &r : records) {
        // An empty text writes only set=0, with no text line and no attribute line.
        if (r.text.isEmpty()) {
            out += QByteArray::number(r.textSet) + "=0\r\n";
            continue;
        }
        out += QByteArray::number(r.textSet) + "=" + QByteArray::number(r.text.size() + 1) + "\r\n";
        out += r.text.toLocal8Bit() + "\r\n";
        out += "0=" + QByteArray::number(r.attribute) + "\r\n";
    }
    return out;
}

bool ProjectWriter::writeGroupTexts(int group, const QMap<int, QList<CommentText>> &rows) const {
    return writeFile(path(QString::number(group) + ".cmt"), groupTextFile(rows));
}

bool ProjectWriter::writeListTexts(const QList<CommentText> &records) const {
    return writeFile(path("CommentList.cmt"), listTextFile(records));
}

BinWriter ProjectWriter::passwordFile(const QMap<int, QByteArray> &passwords, const QByteArray &handlerName,
                                      const QByteArray &handlerTag) {
    BinWriter w(279);
    w.u8(0, 0xA5); // not read
    for (auto it = passwords.begin(); it != passwords.end(); ++it)
        w.text(1 + 16 * (it.key() - 1), it.value(), 16);
    w.text(241, handlerName, 17);
    // The tag is cut to 21 bytes, which fill the rest of the 279-byte file from offset 258.
    if (!handlerTag.isEmpty()) w.bytes(258, handlerTag.left(21));
    return w;
}

bool ProjectWriter::writePasswords(const QMap<int, QByteArray> &passwords, const QByteArray &handlerName,
                                   const QByteArray &handlerTag) const {
    return writeFile(path("himitz.jap"), passwordFile(passwords, handlerName, handlerTag).data());
}

bool ProjectWriter::writeRaw(const QString &name, const QByteArray &content) const {
    return writeFile(path(name), content);
}

QByteArray internalWordTag(const QByteArray &device, int32_t address, int32_t byteOffset) {
    BinWriter t(21);
    // The byte offset goes at 15, after the device name, the address and a zero i32.
    t.u8(0, 0).text(1, device, 4).i32(5, address).u8(9, 0).u8(10, 2).i32(11, 0).i32(15, byteOffset);
    t.u16(19, uint16_t(2u << 4 | 1u << 12)); // 16-bit storage, one word
    return t.data();
}
