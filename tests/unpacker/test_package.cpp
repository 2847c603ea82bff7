// The projunpack library through its two C entries, loaded from the run folder as the program does.
#include "support/filetree.h"
#include "support/packagewriter.h"
#include "support/testenv.h"

#include <QLibrary>
#include <QRandomGenerator>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using WParse = bool (*)(const char16_t *, const char16_t *, char16_t *);
using AParse = bool (*)(const char *, const char *, char *);

namespace {

// The same seed gives the same bytes every run.
QByteArray noise(int size, quint32 seed) {
    QByteArray out(size, '\0');
    QRandomGenerator gen(seed);
    for (char &c : out)
        c = static_cast<char>(gen.bounded(256));
    return out;
}

// The fill value for the version buffer; a first unit still equal to it means the entry wrote no
// version.
const char16_t kUntouched = u'Z';

} // namespace

// m_wide and m_narrow are set once in initTestCase and used by every test; each test works in its
// own TempCwd.
class PackageTest : public QObject {
    Q_OBJECT

    QLibrary m_library;
    WParse m_wide = nullptr;
    AParse m_narrow = nullptr;

    // Calls the wide entry; `version` receives the text buffer, or stays null when untouched.
    bool unpackWide(const QString &package, const QString &folder, QString *version = nullptr) {
        // 33 units, all set to kUntouched before the call so that a written version can be told
        // from an untouched buffer.
        char16_t buffer[33];
        std::fill(std::begin(buffer), std::end(buffer), kUntouched);
        const bool ok = m_wide(reinterpret_cast<const char16_t *>(package.utf16()),
                               reinterpret_cast<const char16_t *>(folder.utf16()), buffer);
        // fromUtf16 reads up to the first NUL in the buffer.
        if (version) *version = buffer[0] == kUntouched ? QString() : QString::fromUtf16(buffer);
        return ok;
    }

private slots:
    void initTestCase() {
        // QLibrary adds the platform's file prefix and suffix to this base name.
        m_library.setFileName(qEnvironmentVariable("PANELSIM_RUN_DIR") + "/library/projunpack");
        QVERIFY2(m_library.load(), qPrintable(m_library.errorString()));
        m_wide = reinterpret_cast<WParse>(m_library.resolve("WParseFile"));
        m_narrow = reinterpret_cast<AParse>(m_library.resolve("AParseFile"));
        // Both entries must resolve, or the tests would call a null pointer.
        QVERIFY(m_wide && m_narrow);
    }

    void fixtureUnpacksByteIdentical_data() {
        QTest::addColumn<bool>("wide");
        QTest::newRow("WParseFile") << true;
        QTest::newRow("AParseFile") << false;
    }
    void fixtureUnpacksByteIdentical() {
        QFETCH(bool, wide);
        TempCwd cwd;
        QDir().mkdir("out");
        // Sizes on either side of 1024, the chunk size that the cut cases below trace.
        const QByteArray k1024 = noise(1024, 1), k1025 = noise(1025, 2);
        PackageWriter()
            .version("OS-2.6.1 build 7")
            .entry("empty.dat", {})
            .entry("image1.pag", k1024)
            .entry("Pages.sys", k1025)
            .writeTo("p.emu0");
        const QString folder = cwd.path() + "/out/";
        QString version;
        if (wide) {
            QVERIFY(unpackWide(cwd.file("p.emu0"), folder, &version));
        } else {
            // The narrow entry gets a 32-byte buffer filled with 'Z', and fromLatin1 reads it up
            // to the first NUL.
            char buffer[32];
            std::memset(buffer, 'Z', sizeof buffer);
            QVERIFY(m_narrow(QFile::encodeName(cwd.file("p.emu0")).constData(),
                             QFile::encodeName(folder).constData(), buffer));
            version = QString::fromLatin1(buffer);
        }
        QCOMPARE(version, QString("OS-2.6.1 build 7"));
        const QMap<QString, QByteArray> expected{
            {"empty.dat", {}}, {"image1.pag", k1024}, {"Pages.sys", k1025}};
        // fileTree maps each path under out to its bytes, so any extra or missing file fails the
        // comparison.
        QCOMPARE(fileTree("out"), expected);
    }

    // Packages that end or fail as the format says; `files` is the whole folder afterwards.
    void edgeCases_data() {
        QTest::addColumn<QByteArray>("package");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("version");   // null: the buffer is left untouched
        QTest::addColumn<QStringList>("files"); // name=content pairs

        const QByteArray k2049 = QByteArray(2049, 'q');
        // With no entries the call succeeds with the version and no files.
        QTest::newRow("count 0") << PackageWriter().version("V1").bytes() << true << "V1" << QStringList{};
        // A negative count acts as zero.
        QTest::newRow("negative count")
            << PackageWriter().version("V1").count(-3).bytes() << true << "V1" << QStringList{};
        // A byte after the last expected entry fails the call, though the version has already been
        // written out.
        QTest::newRow("count 0 and a byte after")
            << PackageWriter().version("V1").trailing("x").bytes() << false << "V1" << QStringList{};
        // Both entries are written before the trailing byte is seen.
        QTest::newRow("0xFF after the last entry")
            << PackageWriter().version("V1").entry("a", "aa").entry("b", "bbb").trailing("\xFF").bytes()
            << false << "V1" << QStringList{"a=aa", "b=bbb"};
        // b's 2049 bytes are a 1-byte remainder and two chunks of 1024; chopping 1000 leaves 1049
        // of them, so the remainder and the first chunk (1025 bytes) are written before the read
        // falls short.
        QByteArray cut = PackageWriter().version("V1").entry("a", "aa").entry("b", k2049).bytes();
        cut.chop(1000); // inside the second whole chunk of b
        QTest::newRow("cut inside the last entry")
            << cut << false << "V1" << QStringList{"a=aa", "b=" + QString(1025, 'q')};
        // All 5 bytes are remainder; chopping 2 leaves 3, so the read falls short before anything
        // is written, and b exists but stays empty.
        QByteArray cutRest = PackageWriter().version("V1").entry("b", "12345").bytes();
        cutRest.chop(2); // inside the odd remainder, which is copied first
        QTest::newRow("cut inside the remainder") << cutRest << false << "V1" << QStringList{"b="};
        QByteArray cutCount = PackageWriter().version("V1").bytes();
        cutCount.chop(1);
        // The version is already reported, yet no entry is read.
        QTest::newRow("cut inside the count") << cutCount << false << "V1" << QStringList{};
        QByteArray cutVersion = PackageWriter().version("V1").bytes().left(50);
        QTest::newRow("cut inside the version") << cutVersion << false << QString() << QStringList{};
        // A wrong signature byte fails the call before the version is read.
        QTest::newRow("bad signature byte")
            << PackageWriter().signature("11039316").version("V1").entry("a", "aa").bytes() << false
            << QString() << QStringList{};
        QTest::newRow("ninth signature byte not NUL")
            << PackageWriter().signature("110393060").version("V1").bytes() << false << QString()
            << QStringList{};
        // Only the first nine of the 19 signature bytes are compared.
        QTest::newRow("signature tail not examined")
            << PackageWriter().signature(QByteArray("11039306\0tail-bytes", 19)).version("V1").bytes() << true
            << "V1" << QStringList{};
        // The second entry of the same name overwrites the first.
        QTest::newRow("repeated name: the later wins")
            << PackageWriter().version("V1").entry("x", "first").entry("x", "second").bytes() << true << "V1"
            << QStringList{"x=second"};
        // A negative declared length creates an empty file and succeeds.
        QTest::newRow("negative length gives an empty file")
            << PackageWriter().version("V1").entry("n", {}, -5).bytes() << true << "V1" << QStringList{"n="};
        // 5000 bytes are declared and only 3 are present: the file is created empty and the call
        // fails.
        QTest::newRow("length beyond the file")
            << PackageWriter().version("V1").entry("big", "abc", 5000).bytes() << false << "V1"
            << QStringList{"big="};
        // 32 bytes with no NUL: the call fails and the buffer stays untouched.
        QTest::newRow("version without its NUL")
            << PackageWriter().version(QByteArray(32, 'v')).entry("a", "aa").bytes() << false << QString()
            << QStringList{};
        // The call fails before any file is made.
        QTest::newRow("name without its NUL")
            << PackageWriter().version("V1").entry(QByteArray(32, 'n'), "aa").bytes() << false << "V1"
            << QStringList{};
        // The entries run out before the count does: the first file stays and the call fails.
        QTest::newRow("count larger than the entries")
            << PackageWriter().version("V1").entry("a", "aa").count(1000000).bytes() << false << "V1"
            << QStringList{"a=aa"};
    }
    void edgeCases() {
        QFETCH(QByteArray, package);
        QFETCH(bool, result);
        QFETCH(QString, version);
        QFETCH(QStringList, files);
        TempCwd cwd;
        QDir().mkdir("out");
        // Writes the raw bytes, not through writeTo, so broken packages can be tested.
        QVERIFY(cwd.write("p.emu0", package));
        QString got;
        QCOMPARE(unpackWide(cwd.file("p.emu0"), cwd.path() + "/out/", &got), result);
        QCOMPARE(got, version);
        QMap<QString, QByteArray> expected;
        // Each "name=content" splits at the first '=', and the content turns back into bytes
        // through Latin-1.
        for (const QString &f : files)
            expected[f.section('=', 0, 0)] = f.section('=', 1).toLatin1();
        QCOMPARE(fileTree("out"), expected);
    }

    void outputFolder_data() {
        QTest::addColumn<QString>("folder"); // relative to the test folder
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("written"); // where the file lands, empty for nowhere
        QTest::newRow("missing folder") << "missing/" << QByteArray("a") << false << "";
        // The folder is used as a plain prefix: no separator is added, so the name follows "1234"
        // directly.
        QTest::newRow("prefix without a slash")
            << "out/1234" << QByteArray("image1.pag") << true << "out/1234image1.pag";
        QTest::newRow("existing sub-folder") << "out/" << QByteArray("sub/a") << true << "out/sub/a";
        // A backslash in a name is taken as a folder separator.
        QTest::newRow("backslash as separator") << "out/" << QByteArray("sub\\b") << true << "out/sub/b";
        // Sub-folders are not created.
        QTest::newRow("missing sub-folder") << "out/" << QByteArray("nosub/a") << false << "";
        // The longer old content is replaced whole, with no tail left over.
        QTest::newRow("existing file replaced") << "out/" << QByteArray("old") << true << "out/old";
        // The name byte 0xE9 becomes U+00E9 in the file name.
        QTest::newRow("high byte maps to the same unit")
            << "out/" << QByteArray("caf\xE9") << true << QString("out/caf\u00E9");
    }
    void outputFolder() {
        QFETCH(QString, folder);
        QFETCH(QByteArray, name);
        QFETCH(bool, result);
        QFETCH(QString, written);
        TempCwd cwd;
        QDir().mkpath("out/sub");
        QDir().mkpath("out/1234");
        QVERIFY(cwd.write("out/old", "previous, longer content"));
        PackageWriter().version("V").entry(name, "new").writeTo("p.emu0");
        // The whole tree is compared, so the call may change nothing but the one file.
        auto before = fileTree(cwd.path());
        QCOMPARE(unpackWide(cwd.file("p.emu0"), cwd.path() + "/" + folder), result);
        auto after = fileTree(cwd.path());
        if (!written.isEmpty()) {
            QCOMPARE(after.value(written), QByteArray("new"));
            // The written file is the only difference allowed.
            before[written] = "new";
        }
        QCOMPARE(after, before);
    }

    // Names that would leave the folder, and links or pipes standing in it, are refused:
    // nothing outside changes and the call fails.
    void hostileNames_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("parent") << QByteArray("../x");
        QTest::newRow("absolute") << QByteArray("/tmp/panelsim-abs-x");
        QTest::newRow("parent inside") << QByteArray("sub/../../x");
        QTest::newRow("backslash parent") << QByteArray("..\\x");
        QTest::newRow("backslash parent inside") << QByteArray("sub\\..\\..\\x");
        QTest::newRow("drive letter") << QByteArray("C:x");
        QTest::newRow("root backslash") << QByteArray("\\x");
        QTest::newRow("dot-dot alone") << QByteArray("..");
        QTest::newRow("empty name") << QByteArray("");
        // dirlink points at box/outside, so a write through it would land outside the folder.
        QTest::newRow("folder link") << QByteArray("dirlink/x");
        // filelink points at box/outside/target, which must keep its content.
        QTest::newRow("file link") << QByteArray("filelink");
        // pipe is the FIFO made below.
        QTest::newRow("pipe") << QByteArray("pipe");
        // A newline inside the name.
        QTest::newRow("control byte") << QByteArray("a\nb");
    }
    void hostileNames() {
        QFETCH(QByteArray, name);
        TempCwd cwd;
        QDir().mkpath("box/out/sub");
        QDir().mkpath("box/outside");
        QVERIFY(cwd.write("box/outside/target", "keep"));
        QVERIFY(QFile::link(cwd.file("box/outside"), cwd.file("box/out/dirlink")));
        QVERIFY(QFile::link(cwd.file("box/outside/target"), cwd.file("box/out/filelink")));
        // The FIFO is made with mode 0600.
        QCOMPARE(::mkfifo(QFile::encodeName(cwd.file("box/out/pipe")).constData(), 0600), 0);
        // A good entry comes first, which also shows that files written before the bad name are
        // kept.
        PackageWriter().version("V").entry("first", "ok").entry(name, "evil").writeTo("p.emu0");
        const auto before = fileTree(cwd.path());
        QVERIFY(!unpackWide(cwd.file("p.emu0"), cwd.path() + "/box/out/"));
        auto after = fileTree(cwd.path());
        // The good file is the only change.
        QCOMPARE(after.take("box/out/first"), QByteArray("ok"));
        QCOMPARE(after, before);
        // The absolute name must not have been created.
        QVERIFY(!QFile::exists("/tmp/panelsim-abs-x"));
    }

    void overlongPathIsRefused() {
        TempCwd cwd;
        // A folder prefix of 240 characters leaves room for names up to 15 characters.
        QString folder = cwd.path() + "/";
        // Pads with 'd' to 239 characters so that the slash makes 240; this needs the temp path to
        // be shorter than that.
        while (folder.size() < 239)
            folder += "d";
        folder += "/";
        QCOMPARE(folder.size(), 240);
        QVERIFY(QDir().mkpath(folder));
        PackageWriter().version("V").entry("fifteen-chars.x", "ok").writeTo("p.emu0");
        // 240 + 15 = 255 characters fits.
        QVERIFY(unpackWide(cwd.file("p.emu0"), folder));
        PackageWriter().version("V").entry("sixteen-chars.xy", "no").writeTo("q.emu0");
        // 240 + 16 = 256 characters is refused, and no file is left.
        QVERIFY(!unpackWide(cwd.file("q.emu0"), folder));
        QVERIFY(!QFile::exists(folder + "sixteen-chars.xy"));
    }

    void failedWriteFailsTheCall() {
        TempCwd cwd;
        QDir().mkdir("out");
        PackageWriter().version("V").entry("big", QByteArray(100000, 'b')).writeTo("p.emu0");
        // A file-size limit makes the write itself fail, as a full disk would.
        struct rlimit old;
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
        // process.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        // 4096 bytes, far below the 100000-byte entry.
        small.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool ok = unpackWide(cwd.file("p.emu0"), cwd.path() + "/out/");
        // The old limit and handler come back before QVERIFY, because a failing QVERIFY returns at
        // once and would leave the small limit for the tests after it.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
        QVERIFY(!ok);
    }

    void nullArgumentsFail() {
        char16_t buffer[33] = {};
        // A null package path fails.
        QVERIFY(!m_wide(nullptr, u"/tmp/", buffer));
        // A null folder and a null buffer fail as well.
        QVERIFY(!m_narrow("x", nullptr, nullptr));
    }
};

QTEST_GUILESS_MAIN(PackageTest)
#include "test_package.moc"
