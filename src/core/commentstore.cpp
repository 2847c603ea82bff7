/*
 * Loads comment entry tables from the project folder into the global store and looks up comment
 * texts in the ".cmt" files on demand. load reads CommentList.dat and the numbered group files
 * into tables indexed from 1, and stops at the first group file that is missing or short. text
 * picks a text set from the page or pop-up window being shown and passes it to groupText. Every
 * text lookup reopens its file, but CommentTextFile reuses a mutex-guarded cache of the decoded
 * text and its section lines while the bytes are unchanged; load and reset drop that cache.
 */
#include "core/commentstore.h"

#include "core/binreader.h"
#include "core/globals.h"
#include "core/params.h"
#include "core/projectinfo.h"
#include "core/stationscreen.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QStringList>
#include <algorithm>
#include <memory>

CommentStore commentStore;
uint16_t defaultCommentSet = 1;
// Indexed by page or window number; a 0 there means that screen takes no set of its own.
std::array<uint16_t, kCommentSetEntries> pageCommentSet{};
std::array<uint16_t, kCommentSetEntries> windowCommentSet{};

void resetCommentSets() {
    defaultCommentSet = 1;
    pageCommentSet.fill(0);
    windowCommentSet.fill(0);
}

namespace {
// Each entry is 15 bytes; a group file begins with a 76-byte header whose u16 at offset 74 is its
// row count.
constexpr qsizetype kEntrySize = 15;
constexpr qsizetype kGroupHeaderSize = 76;
constexpr qsizetype kGroupRowCountAt = 74;

// Reads up to `count` entries from `at` into slots 1.. of a table of count + 1 entries.
// Entries the data does not hold stay all zero; entries beyond the count are not read.
std::vector<CommentEntry> readEntries(const QByteArray &data, qsizetype at, uint16_t count) {
    // Slot 0 stays unused so entries are indexed from 1; a count of 0 gives a one-element table.
    std::vector<CommentEntry> table(std::size_t(count) + 1, CommentEntry{});
    const BinReader reader(data);
    for (uint16_t i = 1; i <= count; ++i) {
        // A short body stops the loop and leaves the rest zero: count 3 over 40 bytes reads
        // entries 1 and 2 (bytes 0 to 30), while entry 3 would need byte 45.
        if (!reader.readInto(at + qsizetype(i - 1) * kEntrySize, table[i])) break;
    }
    return table;
}

// Declared ahead so CommentTextFile can hold a shared pointer to the cached decoding.
struct DecodedFile;

// A text file of the project as a stream of lines and characters. The files are 8-bit text in
// the local code page; a CR LF pair is one line break.
class CommentTextFile {
public:
    bool open(const QString &path);
    // Moves to just after the first line that reads `line`, or to the end without one: the same
    // place a line-by-line search from the start ends at.
    void seekPastLine(const QString &line);
    bool atEnd() const { return m_pos >= m_text.size(); }
    // At the end an empty string comes back, which looks the same as an empty line; a last line
    // without a newline ends at the end of the text.
    QString readLine() {
        if (atEnd()) return {};
        const qsizetype nl = m_text.indexOf(QLatin1Char('\n'), m_pos);
        const qsizetype end = nl < 0 ? m_text.size() : nl;
        QString line = m_text.mid(m_pos, end - m_pos);
        m_pos = nl < 0 ? m_text.size() : nl + 1;
        return line;
    }
    QString read(qsizetype count) {
        // The clamp keeps a length larger than what remains from reading past the end, and a
        // negative length reads nothing.
        count = std::clamp<qsizetype>(count, 0, m_text.size() - m_pos);
        QString part = m_text.mid(m_pos, count);
        m_pos += count;
        return part;
    }
    void skipWhiteSpace() {
        while (!atEnd() && m_text.at(m_pos).isSpace())
            ++m_pos;
    }

private:
    QString m_text;
    qsizetype m_pos = 0;
    // Keeps the decoded file, and with it the section index, alive for this reader even if the
    // cache entry is replaced.
    std::shared_ptr<const DecodedFile> m_decoded;
};

// A comment file as last decoded: its bytes, its text and where each bracketed line ("[n]")
// first occurs. The file is still read at every lookup; only when its bytes are exactly those
// decoded before is the decoded text taken instead of decoding and searching it again.
struct DecodedFile {
    QByteArray raw;
    QString text;
    QHash<QString, qsizetype> bracketLines; // line -> position after it
};

// Guards decodedFiles; since entries are shared pointers, a reader keeps its decoding after the
// lock is released.
QMutex decodedMutex;
QHash<QString, std::shared_ptr<const DecodedFile>> decodedFiles;

std::shared_ptr<const DecodedFile> decode(const QByteArray &raw) {
    auto d = std::make_shared<DecodedFile>();
    d->raw = raw;
    // Text is decoded in the local code page, and CR LF becomes a single newline before indexing,
    // so stored positions refer to the normalized text.
    d->text = QString::fromLocal8Bit(raw);
    d->text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    qsizetype pos = 0;
    const qsizetype size = d->text.size();
    while (pos < size) {
        const qsizetype nl = d->text.indexOf(QLatin1Char('\n'), pos);
        const qsizetype end = nl < 0 ? size : nl;
        const qsizetype next = nl < 0 ? size : nl + 1;
        // Only nonempty lines starting with '[' are indexed, and only at their first occurrence,
        // which matches where a forward search from the start would stop.
        if (end > pos && d->text.at(pos) == QLatin1Char('[')) {
            const QString line = d->text.mid(pos, end - pos);
            if (!d->bracketLines.contains(line)) d->bracketLines.insert(line, next);
        }
        pos = next;
    }
    return d;
}

bool CommentTextFile::open(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray raw = file.readAll();
    QMutexLocker lock(&decodedMutex);
    auto it = decodedFiles.find(path);
    // The cached decoding is reused only when the bytes just read equal the cached ones; any
    // change decodes the file again and replaces the entry.
    if (it == decodedFiles.end() || (*it)->raw != raw) it = decodedFiles.insert(path, decode(raw));
    m_decoded = *it;
    m_text = m_decoded->text;
    m_pos = 0;
    return true;
}

void CommentTextFile::seekPastLine(const QString &line) {
    // Starting at the end means an absent line, or a reader never opened, leaves readLine
    // returning empty.
    m_pos = m_text.size();
    if (!m_decoded) return;
    const auto it = m_decoded->bracketLines.constFind(line);
    if (it != m_decoded->bracketLines.cend()) m_pos = *it;
}

void forgetDecodedFiles() {
    QMutexLocker lock(&decodedMutex);
    decodedFiles.clear();
}

// Empty or non-numeric text counts as 0: " 12 " gives 12, "abc" gives 0.
int number(const QString &text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

// A comment's text of `length` characters ends with its line break, which is not part of it;
// the "0=A" line after it carries the attribute.
QString takeText(CommentTextFile &file, int length, int *attribute) {
    // The length includes the trailing newline, so reading it and chopping one character leaves
    // only the text: length 6 over "Hello\n" gives "Hello".
    QString text = file.read(length);
    text.chop(1);
    if (!file.atEnd()) {
        // The attribute is set only when the line splits into exactly two parts and its left side
        // parses as 0; otherwise *attribute is left as it was.
        const QStringList attr = file.readLine().split(QLatin1Char('='));
        bool ok = false;
        if (attr.size() == 2 && attr[0].trimmed().toInt(&ok) == 0 && ok && attribute)
            *attribute = number(attr[1]);
    }
    return text;
}

// Row 12 gives "[12]".
QString sectionLine(int row) {
    return QLatin1Char('[') + QString::number(row) + QLatin1Char(']');
}
} // namespace

void CommentStore::init() {
    load();
    if (m_alarmHistoryLoader) m_alarmHistoryLoader();
}

void CommentStore::load() {
    // Cached decodings are dropped so that texts are read again for the newly loaded project.
    forgetDecodedFiles();
    m_entryCount = 0;
    m_entries.assign(1, CommentEntry{});
    // The group count comes from the project info, not from which files exist; groups whose files
    // are not read keep zero rows.
    m_groupCount = projectInfoField<uint16_t>(offsetof(ProjectInfo, commentGroupCount));
    m_rowCounts.assign(std::size_t(m_groupCount) + 1, 0);
    m_groups.assign(std::size_t(m_groupCount) + 1, {});

    QFile list(projectFolder + QStringLiteral("CommentList.dat"));
    if (list.open(QIODevice::ReadOnly)) {
        const QByteArray head = list.read(2);
        if (const auto count = BinReader(head).u16(0)) {
            const QByteArray body = list.read(qint64(*count) * kEntrySize);
            // The header's count is kept even when the body is short, and readEntries leaves the
            // unread entries zero.
            m_entryCount = *count;
            m_entries = readEntries(body, 0, *count);
        }
    }

    for (int g = 1; g <= m_groupCount; ++g) {
        QFile file(projectFolder + QString::number(g) + QStringLiteral(".dat"));
        // The first missing group file ends the loop, so later groups keep zero rows even if their
        // files exist.
        if (!file.open(QIODevice::ReadOnly)) break;
        const QByteArray header = file.read(kGroupHeaderSize);
        const auto rows = BinReader(header).u16(kGroupRowCountAt);
        if (header.size() < kGroupHeaderSize || !rows)
            break; // a group file without its whole header counts as missing
        const QByteArray body = file.read(qint64(*rows) * kEntrySize);
        m_rowCounts[g] = *rows;
        m_groups[g] = readEntries(body, 0, *rows);
    }
    m_defaultEntry.fill(0);
}

void CommentStore::reset() {
    forgetDecodedFiles();
    m_languageIndex = 0;
    m_entryCount = 0;
    m_groupCount = 0;
    m_entries.clear();
    m_groups.clear();
    m_rowCounts.clear();
    m_defaultEntry.fill(0);
}

uint16_t CommentStore::rowCount(int group) const {
    return group >= 1 && group <= m_groupCount && std::size_t(group) < m_rowCounts.size() ? m_rowCounts[group]
                                                                                          : 0;
}

const CommentEntry *CommentStore::entryAt(int index) const {
    // Index 0 and any out-of-range index give the shared all-zero default entry.
    if (index < 1 || index > m_entryCount || std::size_t(index) >= m_entries.size()) return &m_defaultEntry;
    return &m_entries[index];
}

const CommentEntry *CommentStore::groupEntryAt(int group, int row) const {
    // Group bounds are checked through rowCount, so a group outside 1..m_groupCount also gives the
    // default entry.
    if (m_groupCount == 0 || row < 1 || row > rowCount(group)) return &m_defaultEntry;
    const auto &table = m_groups[group];
    return std::size_t(row) < table.size() ? &table[row] : &m_defaultEntry;
}

CommentStore::ShownScreens CommentStore::shownScreens() const {
    if (m_shownScreens) return m_shownScreens();
    const StationScreenState row = stationScreenState(systemValues.stationNumber);
    return {row.currentPage, row.popupWindow1, row.popupWindow2};
}

QString CommentStore::text(const QString &parentName, int group, int row, int *attribute) const {
    const ShownScreens shown = shownScreens();
    // Numbers past 1024 give set 0, which means no override.
    auto setOf = [](const std::array<uint16_t, kCommentSetEntries> &sets, uint16_t n) {
        return n < sets.size() ? sets[n] : uint16_t(0);
    };
    int textSet = defaultCommentSet;
    // The tests run in the order overlay1, overlay2, page, and a match whose set is 0 falls
    // through to the next test and finally to the default set; a parent named "page_overlay2" with
    // window set 0 and page set 3 uses set 3.
    if (parentName.contains(QLatin1String("overlay1")) && setOf(windowCommentSet, shown.popupWindow1) != 0)
        textSet = setOf(windowCommentSet, shown.popupWindow1);
    else if (parentName.contains(QLatin1String("overlay2")) &&
             setOf(windowCommentSet, shown.popupWindow2) != 0)
        textSet = setOf(windowCommentSet, shown.popupWindow2);
    else if (parentName.contains(QLatin1String("page")) && setOf(pageCommentSet, shown.page) != 0)
        textSet = setOf(pageCommentSet, shown.page);
    return groupText(group, row, textSet, attribute);
}

QString CommentStore::groupText(int group, int row, int textSet, int *attribute) const {
    if (group < 1 || group > m_groupCount) return {};
    CommentTextFile file;
    if (!file.open(projectFolder + QString::number(group) + QStringLiteral(".cmt"))) return {};
    const QString section = sectionLine(row);
    // The next row's header marks where this row's texts end.
    const QString nextSection = sectionLine(row + 1);
    file.seekPastLine(section);
    for (;;) {
        // Each text is headed by a "set=length" line; a line without exactly one '=', or a length
        // of 0 or less, ends the search with an empty result.
        const QStringList piece = file.readLine().split(QLatin1Char('='));
        if (piece.size() != 2) return {};
        const int length = number(piece[1]);
        if (length <= 0) return {};
        if (number(piece[0]) == textSet) return takeText(file, length, attribute);
        // A text in another set is skipped, then the line after it is read; if that line is the
        // next row's header, or the file has ended, the row has no text in the wanted set.
        file.read(length);
        const QString attributeLine = file.readLine();
        if (attributeLine == nextSection || file.atEnd()) return {};
    }
}

QString CommentStore::listText(int index, int *attribute) const {
    if (index < 1 || index > m_entryCount) return {};
    CommentTextFile file;
    if (!file.open(projectFolder + QStringLiteral("CommentList.cmt"))) return {};
    // Leading whitespace and the first line are skipped before the records begin.
    file.skipWhiteSpace();
    file.readLine();
    int record = 1;
    while (!file.atEnd()) {
        const QStringList piece = file.readLine().split(QLatin1Char('='));
        if (piece.size() != 2) return {};
        const int length = number(piece[1]);
        // A length of 0 marks an empty record: it still counts toward the position, and if its key
        // equals the wanted index the result is empty.
        if (length == 0) {
            if (number(piece[0]) == index) return {};
            ++record;
            continue;
        }
        if (length < 0) return {};
        // Records are matched by their position in the file, not by the number before '='.
        if (record == index) return takeText(file, length, attribute);
        file.read(length);
        // Skips the record's attribute line.
        file.readLine();
        ++record;
    }
    return {};
}
