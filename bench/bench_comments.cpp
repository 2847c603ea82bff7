// 50 word comments and 10 bit comments refreshed for 100 page ticks against a comment group
// file of about 1 MB, in one run: through the parts and the comment store, which reads the file
// at every lookup and keeps its decoded text and section index while the bytes stay the same;
// the same lookups on the store; the same lookups reading, decoding and searching the file
// every time (the plain re-reading store); and through an index made once, never re-reading.
#include "core/commentstore.h"
#include "core/globals.h"
#include "core/projectinfo.h"
#include "parts/display/hmi_bitcomment.h"
#include "parts/display/hmi_wordcomment.h"
#include "screen/partevents.h"
#include "screen/partfactory.h"
#include "screen/recordwalk.h"
#include "support/commentrecords.h"
#include "support/partdevices.h"
#include "support/projectreset.h"
#include "support/projectwriter.h"
#include "support/screenwriter.h"
#include "support/testenv.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <benchmark/benchmark.h>

namespace {
// 6000 rows, each with two texts of about 80 characters, make up the comment file of about 1 MB.
constexpr int kRows = 6000;
constexpr int kWordComments = 50;
constexpr int kBitComments = 10;
constexpr int kTicks = 100;
constexpr uint16_t kGroup = 1;
const QString kPageName = QStringLiteral("userpage");

// Row 12 in set 2 gives "Row 12 of the line, text set 2: " followed by 48 x characters.
QString rowText(int row, int set) {
    return QStringLiteral("Row %1 of the line, text set %2: ").arg(row).arg(set) +
           QString(48, QLatin1Char('x'));
}

// The word comments' values and the bit comments' bits of one tick.
int wordValue(int tick, int i) {
    // Values stay in rows 1 to 6000. For tick 2 and comment 3, (26 + 291) % 6000 = 317, so the
    // value is 318.
    return 1 + (tick * 13 + i * 97) % kRows;
}
int bitState(int tick, int j) {
    // Each bit flips at every tick, and neighbouring bits always hold opposite states.
    return (tick + j) & 1;
}
int bitRow(int j, int state) {
    // Bit j shows row 1 + 2j when off and 2 + 2j when on, so bit 0 uses rows 1 and 2 and bit 9
    // uses rows 19 and 20; no two bit states share a row.
    return 1 + 2 * j + state;
}

// Where each row's section begins in the decoded file, and the same reading of a section as
// the store's.
class CommentIndex {
public:
    // Reads and decodes the whole file and turns CRLF into LF. It then records, for each row
    // header line, the offset just past that line. It returns false only when the file cannot be
    // opened.
    bool build(const QString &path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return false;
        m_text = QString::fromLocal8Bit(file.readAll());
        m_text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        m_sections.clear();
        qsizetype pos = 0;
        while (pos < m_text.size()) {
            const qsizetype nl = m_text.indexOf(QLatin1Char('\n'), pos);
            const qsizetype end = nl < 0 ? m_text.size() : nl;
            const QStringView line = QStringView(m_text).mid(pos, end - pos);
            // The offset moves past the newline before it is stored, so a section's offset is the
            // start of its first body line.
            pos = nl < 0 ? m_text.size() : nl + 1;
            if (line.size() > 2 && line.front() == QLatin1Char('[') && line.back() == QLatin1Char(']')) {
                bool ok = false;
                const int row = line.mid(1, line.size() - 2).toInt(&ok);
                // Only the exact form counts: "[012]" parses as 12 but fails the "[12]" check. The
                // first header of a row wins over any later one.
                if (ok && QStringLiteral("[%1]").arg(row) == line && !m_sections.contains(row))
                    m_sections.insert(row, pos);
            }
        }
        return true;
    }

    // The plain re-reading lookup: read, decode and search the file from its start every time.
    static QString plainLookup(const QString &path, int row, int textSet, int *attribute) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return {};
        CommentIndex once;
        once.m_text = QString::fromLocal8Bit(file.readAll());
        once.m_text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        const QString section = QStringLiteral("[%1]").arg(row);
        qsizetype pos = 0;
        while (pos < once.m_text.size())
            if (once.readLine(pos) == section) return once.parse(pos, row, textSet, attribute);
        return {};
    }

    QString text(int row, int textSet, int *attribute) const {
        const auto it = m_sections.constFind(row);
        // An unknown row gives an empty text and leaves the attribute as it was.
        if (it == m_sections.cend()) return {};
        return parse(*it, row, textSet, attribute);
    }

private:
    // A section body is a run of "set=length" lines, each followed by length characters that
    // include one trailing character, which is chopped. For example, "2=5" followed by "abcd\n"
    // yields "abcd" for set 2. A line without exactly one '=', or a length of zero or less, ends
    // the lookup empty.
    QString parse(qsizetype pos, int row, int textSet, int *attribute) const {
        const QString nextSection = QStringLiteral("[%1]").arg(row + 1);
        for (;;) {
            const QStringList piece = readLine(pos).split(QLatin1Char('='));
            if (piece.size() != 2) return {};
            const int length = piece[1].trimmed().toInt();
            if (length <= 0) return {};
            if (piece[0].trimmed().toInt() == textSet) {
                // Clamped to the end of the text, so a length that runs past the end takes only
                // what is left.
                QString t = m_text.mid(pos, std::min<qsizetype>(length, m_text.size() - pos));
                pos += t.size();
                t.chop(1);
                if (pos < m_text.size()) {
                    // A line "0=n" right after the text sets the attribute to n; any other line
                    // leaves it unchanged.
                    const QStringList attr = readLine(pos).split(QLatin1Char('='));
                    bool ok = false;
                    if (attr.size() == 2 && attr[0].trimmed().toInt(&ok) == 0 && ok && attribute)
                        *attribute = attr[1].trimmed().toInt();
                }
                return t;
            }
            pos = std::min<qsizetype>(pos + length, m_text.size());
            // Skipping a set that does not match ends empty at the end of the text or when the
            // next row's header is read.
            if (readLine(pos) == nextSection || pos >= m_text.size()) return {};
        }
    }

    // Returns the line without its newline and moves pos past it; at the end it returns an empty
    // string and leaves pos unchanged.
    QString readLine(qsizetype &pos) const {
        if (pos >= m_text.size()) return {};
        const qsizetype nl = m_text.indexOf(QLatin1Char('\n'), pos);
        const qsizetype end = nl < 0 ? m_text.size() : nl;
        QString line = m_text.mid(pos, end - pos);
        pos = nl < 0 ? m_text.size() : nl + 1;
        return line;
    }

    QString m_text;
    // Maps each row number to the offset of the first line after its header.
    QHash<int, qsizetype> m_sections;
};

// Built once in main before any benchmark runs and shared by all four benchmarks through the
// pointer below. The first failed setup step sets error, and later steps check it.
struct Bench {
    TempCwd cwd;
    QWidget page;
    QList<QWidget *> parts;
    QList<devrec::Tag> words;
    QList<devrec::Tag> bits;
    CommentIndex index;
    qint64 fileSize = 0;
    QString error;

    Bench() {
        resetProjectState();
        // The name matches kPageName, the page the direct store lookups pass in.
        page.setObjectName(kPageName);
        ProjectWriter w(projectFolder);
        w.commentGroups(1);
        QMap<int, QList<CommentText>> texts;
        QList<QByteArray> rows;
        for (int row = 1; row <= kRows; ++row) {
            // Each row gets texts for sets 1 and 2 only, plus 15 zero bytes of row data.
            texts[row] = {{1, rowText(row, 1)}, {2, rowText(row, 2)}};
            rows << QByteArray(15, '\0');
        }
        if (!w.writeCommentGroup(kGroup, rows) || !w.writeGroupTexts(kGroup, texts) ||
            !w.writeProjectInfo() || loadProjectInfo(projectFolder + "di200.ifo") != 1) {
            error = QStringLiteral("the project was not written");
            return;
        }
        const QString path = projectFolder + QStringLiteral("1.cmt");
        // Used only as the per-lookup byte count in the parts benchmark.
        fileSize = QFileInfo(path).size();
        if (!index.build(path)) error = QStringLiteral("no index");

        screenfile::ScreenFileWriter screen;
        for (int i = 0; i < kWordComments; ++i) {
            commentrec::WordComment c;
            c.options = 0x01; // group mode, default source 0: the comment the value names
            c.fixedGroup = kGroup;
            c.word = partdev::hd(100 + i);
            words << c.word;
            screen.add(c.record());
        }
        for (int j = 0; j < kBitComments; ++j) {
            commentrec::BitComment c;
            c.options = 0x01;
            c.fixedGroup = kGroup;
            // Addresses 200 + 8j are multiples of 8, so each bit is bit 0 of its own byte.
            c.bit = partdev::hm(200 + 8 * j);
            // Both states take source 2 with their own row number: bitRow(j, 0) when off and
            // bitRow(j, 1) when on.
            c.off.source = c.on.source = 2;
            c.off.number = uint16_t(bitRow(j, 0));
            c.on.number = uint16_t(bitRow(j, 1));
            bits << c.bit;
            screen.add(c.record());
        }
        const QByteArray file = screen.bytes();
        RecordWalk walk(file.constData(), file.size());
        PartRecord record;
        FactoryLayer layer;
        layer.parent = &page;
        while (walk.next(record) == RecordWalk::Status::Record)
            PartFactory::build(record, layer);
        for (QObject *child : page.children())
            if (child->isWidgetType()) parts << static_cast<QWidget *>(child);
        // All 60 built parts must be widgets on the page.
        if (parts.size() != kWordComments + kBitComments) error = QStringLiteral("parts missing");
        // The index must answer as the store does.
        for (int row = 1; row <= kRows && error.isEmpty(); row += 97)
            for (int set : {1, 2, 3})
                if (index.text(row, set, nullptr) != commentStore.groupText(kGroup, row, set) ||
                    CommentIndex::plainLookup(projectFolder + "1.cmt", row, set, nullptr) !=
                        commentStore.groupText(kGroup, row, set))
                    error = QStringLiteral("the index differs at row %1").arg(row);
    }

    void setDevices(int tick) {
        for (int i = 0; i < words.size(); ++i)
            partdev::put(words[i], wordValue(tick, i));
        for (int j = 0; j < bits.size(); ++j)
            partdev::put(bits[j], bitState(tick, j) << (bits[j].address & 7));
    }
};

// Set in main before the benchmarks run; every benchmark reads it.
Bench *bench = nullptr;

bool ready(benchmark::State &state) {
    if (bench->error.isEmpty()) return true;
    state.SkipWithError(qPrintable(bench->error));
    return false;
}

// 100 ticks of page refreshes of the 60 parts, reading the file at every lookup.
void BM_PartsThroughStore(benchmark::State &state) {
    if (!ready(state)) return;
    QEvent refresh(PartRefreshEvent);
    for (auto _ : state) {
        for (int tick = 0; tick < kTicks; ++tick) {
            bench->setDevices(tick);
            for (QWidget *part : bench->parts)
                QCoreApplication::sendEvent(part, &refresh);
        }
    }
    // Counts one full file read for each word comment at each tick. Bit comment lookups add no
    // bytes.
    state.SetBytesProcessed(state.iterations() * kTicks * kWordComments * bench->fileSize);
}

// The lookups those ticks make (every word comment at every refresh, every bit comment whose
// bit changed), on the store.
void BM_LookupsThroughStore(benchmark::State &state) {
    if (!ready(state)) return;
    for (auto _ : state) {
        for (int tick = 0; tick < kTicks; ++tick) {
            for (int i = 0; i < kWordComments; ++i) {
                // The size written back by the lookup is not checked.
                int size = 0;
                benchmark::DoNotOptimize(commentStore.text(kPageName, kGroup, wordValue(tick, i), &size));
            }
            for (int j = 0; j < kBitComments; ++j) {
                int size = 0;
                benchmark::DoNotOptimize(
                    commentStore.text(kPageName, kGroup, bitRow(j, bitState(tick, j)), &size));
            }
        }
    }
}

// The same lookups, reading, decoding and searching the file every time.
void BM_LookupsDecodingEveryTime(benchmark::State &state) {
    if (!ready(state)) return;
    const QString path = projectFolder + QStringLiteral("1.cmt");
    for (auto _ : state) {
        for (int tick = 0; tick < kTicks; ++tick) {
            for (int i = 0; i < kWordComments; ++i) {
                int size = 0;
                benchmark::DoNotOptimize(
                    CommentIndex::plainLookup(path, wordValue(tick, i), defaultCommentSet, &size));
            }
            for (int j = 0; j < kBitComments; ++j) {
                int size = 0;
                benchmark::DoNotOptimize(
                    CommentIndex::plainLookup(path, bitRow(j, bitState(tick, j)), defaultCommentSet, &size));
            }
        }
    }
}

// The same lookups through the index, without reading the file.
void BM_LookupsThroughIndex(benchmark::State &state) {
    if (!ready(state)) return;
    for (auto _ : state) {
        for (int tick = 0; tick < kTicks; ++tick) {
            for (int i = 0; i < kWordComments; ++i) {
                int size = 0;
                benchmark::DoNotOptimize(bench->index.text(wordValue(tick, i), defaultCommentSet, &size));
            }
            for (int j = 0; j < kBitComments; ++j) {
                int size = 0;
                benchmark::DoNotOptimize(
                    bench->index.text(bitRow(j, bitState(tick, j)), defaultCommentSet, &size));
            }
        }
    }
}

// Registered here, but only run when main calls RunSpecifiedBenchmarks.
BENCHMARK(BM_PartsThroughStore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupsThroughStore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupsDecodingEveryTime)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupsThroughIndex)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv) {
    // Defaults to the offscreen platform, so the widgets need no display; a platform already set
    // is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application must exist before Bench builds its widgets. It also takes Qt's own arguments
    // off argv before the benchmark library parses the rest.
    QApplication app(argc, argv);
    // All setup, including the file write and the checks, happens here, outside any timed loop.
    Bench b;
    bench = &b;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
