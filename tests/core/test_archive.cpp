// The packed-archive extractor: real GNU tar archives, single gzip files, truncation,
// read errors and hand-made hostile archives.
#include "core/archiveextractor.h"
#include "support/filetree.h"
#include "support/tarwriter.h"
#include "support/testenv.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>

namespace {

// Fills the array from a generator seeded with seed, so the same size and seed always give the
// same bytes; tests call it again with the same arguments to get the expected content instead of
// keeping a copy.
QByteArray noise(int size, quint32 seed) {
    QByteArray out(size, '\0');
    QRandomGenerator gen(seed);
    for (char &c : out)
        c = static_cast<char>(gen.bounded(256));
    return out;
}

// True only when the program finishes within 30 s, exits normally and returns code 0; a timeout,
// crash or nonzero exit all give false. When stdoutFile is set, standard output goes to that file,
// which is how gzip -c output becomes an archive on disk.
bool run(const QString &program, const QStringList &args, const QString &stdoutFile = {}) {
    QProcess p;
    if (!stdoutFile.isEmpty()) p.setStandardOutputFile(stdoutFile);
    p.start(program, args);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A second gzip member whose deflate data is invalid (reserved block type).
QByteArray brokenMember() {
    return QByteArray("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x03", 10) + QByteArray(16, '\xFF');
}

} // namespace

// Each slot creates a TempCwd first and then works with paths relative to it, so files written by
// one slot are not seen by the next.
class ArchiveTest : public QObject {
    Q_OBJECT
private slots:
    // The first row names the top-level members one by one, including a 150-character name that
    // does not fit the 100-byte ustar name field and so needs the GNU long-name record; the second
    // row archives the whole folder through ".".
    void gnuTarArchiveMatchesTar_data() {
        QTest::addColumn<QStringList>("members");
        QTest::newRow("listed names")
            << QStringList{"dir1", "dir2", QString(150, 'L'), "big.bin", "exact.bin"};
        QTest::newRow("dot folder") << QStringList{"."};
    }
    // System tar both builds the archive and unpacks it into bytar; the extractor's tree must
    // match tar's file for file and byte for byte.
    void gnuTarArchiveMatchesTar() {
        QFETCH(QStringList, members);
        TempCwd cwd;
        QVERIFY(cwd.write("src/dir1/a.txt", noise(1000, 1)));
        QVERIFY(cwd.write("src/dir1/sub/empty", {}));
        // A long name two folders deep, so the long-name record has to be joined with its folder
        // path.
        QVERIFY(cwd.write("src/dir1/sub/" + QString(150, 'n'), "deep long name"));
        QVERIFY(QDir().mkpath("src/dir2/emptyfolder"));
        QVERIFY(cwd.write("src/" + QString(150, 'L'), noise(3000, 2)));
        // 170000 bytes, not a multiple of 512, so the last data block carries padding.
        QVERIFY(cwd.write("src/big.bin", noise(70000, 3) + QByteArray(100000, 'z')));
        // Exactly one 512-byte block: the next header follows with no padding.
        QVERIFY(cwd.write("src/exact.bin", noise(512, 4)));
        QVERIFY(run("tar", QStringList{"--format=gnu", "-czf", "arch.zvc", "-C", "src"} + members));
        QVERIFY(QDir().mkdir("bytar"));
        QVERIFY(run("tar", {"-xzf", "arch.zvc", "-C", "bytar"}));

        QCOMPARE(extractArchive(cwd.file("arch.zvc"), cwd.file("ours")), int(ExtractDone));
        const auto ours = fileTree("ours");
        // Ten entries for either row: dir1, dir1/a.txt, dir1/sub, its two files, dir2,
        // dir2/emptyfolder and the three top-level files; folders count as entries.
        QCOMPARE(ours.size(), 10);
        QCOMPARE(ours, fileTree("bytar"));
    }

    // gzipBytes(data, name) puts a file name into the gzip header and gzipBytes(data) leaves it
    // out; in the last row nothing is written, but the destination folder is still expected to
    // exist.
    void singleGzipFile_data() {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("written"); // empty: no file
        const QByteArray data = noise(5000, 7);
        QTest::newRow("stored name") << gzipBytes(data, "macro.bin") << "dest/sub"
                                     << "dest/sub/macro.bin";
        QTest::newRow("empty destination") << gzipBytes(data, "here.bin") << ""
                                           << "here.bin";
        QTest::newRow("no stored name") << gzipBytes(data) << "dest"
                                        << "";
    }
    // Removes the written file and each folder created for it from the after-tree; whatever is
    // left must equal the before-tree, so the extraction created nothing else.
    void singleGzipFile() {
        QFETCH(QByteArray, archive);
        QFETCH(QString, destination);
        QFETCH(QString, written);
        TempCwd cwd;
        QVERIFY(cwd.write("one.zvc", archive));
        const auto before = fileTree(cwd.path());
        QCOMPARE(extractArchive("one.zvc", destination), int(ExtractDone));
        auto after = fileTree(cwd.path());
        if (!written.isEmpty()) QCOMPARE(after.take(written), noise(5000, 7));
        // Walks parent paths upward until "." or empty. Example: "dest/sub/macro.bin" gives
        // "dest/sub", then "dest", then "." which stops; "here.bin" starts at "." and checks no
        // folder at all.
        for (QString d = written.isEmpty() ? destination : QFileInfo(written).path();
             d != "." && !d.isEmpty(); d = QFileInfo(d).path())
            QCOMPARE(after.take(d), QByteArray("<dir>"));
        QCOMPARE(after, before);
    }

    // gzip stores the input file name in its header by default; readGzipFileName must return it
    // and extraction must write the file under that name inside out.
    void gzipToolStoresTheName() {
        TempCwd cwd;
        QVERIFY(cwd.write("pagemacro.dat", noise(20000, 9)));
        QVERIFY(run("gzip", {"-c", "pagemacro.dat"}, cwd.file("pagemacro.zvc")));
        QCOMPARE(readGzipFileName("pagemacro.zvc"), QString("pagemacro.dat"));
        QCOMPARE(extractArchive("pagemacro.zvc", "out"), int(ExtractDone));
        QCOMPARE(cwd.read("out/pagemacro.dat"), noise(20000, 9));
    }

    // A cut archive keeps every block that arrived and ends normally.
    void truncatedArchive_data() {
        QTest::addColumn<bool>("cutCompressed");
        QTest::newRow("tar cut inside data") << false;
        QTest::newRow("compressed stream cut") << true;
    }
    void truncatedArchive() {
        QFETCH(bool, cutCompressed);
        TempCwd cwd;
        const QByteArray a = noise(2000, 1), b = noise(50000, 2);
        // Entry "a" takes one header block and four data blocks (2000 bytes padded to 2048); b's
        // header follows, then its 50000 bytes.
        QByteArray tar = TarWriter().file("a", a).file("b", b).end().bytes();
        QByteArray archive;
        if (cutCompressed) {
            archive = gzipBytes(tar);
            // Cuts the end off the compressed stream itself, so decompression stops partway
            // through b.
            archive.chop(20000);
        } else {
            tar.truncate(512 + 2048 + 512 + 20000 + 100); // 100 bytes into block 40 of b
            archive = gzipBytes(tar);
        }
        QVERIFY(cwd.write("cut.zvc", archive));
        QCOMPARE(extractArchive("cut.zvc", "out"), int(ExtractDone));
        QCOMPARE(cwd.read("out/a"), a);
        const QByteArray partial = cwd.read("out/b");
        // Only whole 512-byte blocks are written, so a partial file's size is a multiple of 512.
        QCOMPARE(partial.size() % 512, 0);
        QVERIFY(partial.size() < b.size() && partial.size() >= (cutCompressed ? 20000 : 0));
        // The tar was cut 20100 bytes into b's data, which holds 39 whole blocks: 39 × 512 = 19968
        // = 20000 − 20000 % 512.
        if (!cutCompressed) QCOMPARE(partial.size(), 20000 - 20000 % 512);
        QCOMPARE(partial, b.left(partial.size()));
    }

    void readErrors() {
        TempCwd cwd;
        // Bad compressed data behind the first member: a read error at a header.
        QVERIFY(cwd.write("bad.zvc", gzipBytes(TarWriter().file("a", "aaa").bytes()) + brokenMember()));
        // The first member decodes, then decompression fails where the next header would start.
        QCOMPARE(extractArchive("bad.zvc", "out"), int(ExtractReadError));

        // The same while the long-name block is due: a long-name header ends the first
        // large read exactly, its name block lies in the broken member.
        const int blocks = kExtractReadBytes / 512;
        // One header plus blocks − 2 data blocks, then the long-name header, fill exactly one
        // read; no end blocks are appended, so the following name block can only come from the
        // broken member.
        QByteArray first = TarWriter().file("fill", QByteArray((blocks - 2) * 512, 'f')).bytes();
        // Type 'L' with size 200 announces a long name whose data block comes next.
        first += TarWriter().header("././@LongLink", 'L', 200).bytes();
        QCOMPARE(first.size(), kExtractReadBytes);
        QVERIFY(cwd.write("badlong.zvc", gzipBytes(first) + brokenMember()));
        QCOMPARE(extractArchive("badlong.zvc", "out2"), int(ExtractLongNameError));
        // Entries completed before the failing long name stay on disk in full.
        QCOMPARE(cwd.read("out2/fill"), QByteArray((blocks - 2) * 512, 'f'));

        // A missing archive gives ExtractOpenFailed and the destination folder is never created.
        QCOMPARE(extractArchive("missing.zvc", "out3"), int(ExtractOpenFailed));
        QVERIFY(!QFile::exists("out3"));
    }

    // Hand-made archives that try to reach outside the destination, or to create links and
    // devices: nothing outside changes, and the extraction reports the refusal.
    void hostileArchives_data() {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("inside"); // files the destination holds afterwards

        // Copies the writer so the row's builder is left untouched, appends the end blocks and
        // gzips the result.
        auto tar = [](const TarWriter &w) { return gzipBytes(TarWriter(w).end().bytes()); };
        const QByteArray ok = "ok";
        // -3 is the refusal result these rows expect; entries that come before the refused one
        // stay in the destination, as "first" does here.
        QTest::newRow("parent") << tar(TarWriter().file("first", ok).file("../x", "evil")) << -3
                                << QStringList{"first"};
        QTest::newRow("absolute") << tar(TarWriter().file("/tmp/panelsim-abs-x", "evil")) << -3
                                  << QStringList{};
        // The name starts inside the "a" folder, but ".." twice leaves the destination; "a" itself
        // was already created and stays.
        QTest::newRow("parent inside")
            << tar(TarWriter().folder("a/").file("a/../../x", "evil")) << -3 << QStringList{"a"};
        QTest::newRow("backslash parent") << tar(TarWriter().file("..\\x", "evil")) << -3 << QStringList{};
        QTest::newRow("drive letter") << tar(TarWriter().file("C:x", "evil")) << -3 << QStringList{};
        QTest::newRow("folder outside") << tar(TarWriter().folder("../y/")) << -3 << QStringList{};
        // The GNU long-name record gives the following "short" entry a name that leaves the
        // destination, so it is that name that gets refused.
        QTest::newRow("long name outside")
            << tar(TarWriter().longName("../../" + QByteArray(120, 'x')).file("short", "evil")) << -3
            << QStringList{};
        // A symbolic link followed by a file written through it; neither may appear.
        QTest::newRow("symbolic link")
            << tar(TarWriter().header("lnk", '2', 0, "../outside").file("lnk/x", "evil")) << -3
            << QStringList{};
        QTest::newRow("hard link") << tar(TarWriter().header("hl", '1', 0, "../outside/target")) << -3
                                   << QStringList{};
        QTest::newRow("character device") << tar(TarWriter().header("dev", '3', 0)) << -3 << QStringList{};
        QTest::newRow("pipe") << tar(TarWriter().header("fifo", '6', 0)) << -3 << QStringList{};
        // Refused even though the name stays inside the destination.
        QTest::newRow("300-character name")
            << tar(TarWriter().longName(QByteArray(300, 'n')).file("short", "evil")) << -3 << QStringList{};
        // The header claims 100000 bytes but only 1024 follow and there are no end blocks; this
        // row expects result 1 and a "big" file in the destination.
        QTest::newRow("size beyond the archive")
            << gzipBytes(TarWriter().header("big", '0', 100000).data(QByteArray(1024, 'b')).bytes()) << 1
            << QStringList{"big"};
        // A single gzip file whose stored header name points outside is refused like a tar entry.
        QTest::newRow("stored name outside") << gzipBytes("evil", "../x") << -3 << QStringList{};
    }
    // box/outside/target is the file the link rows point at; the before-snapshot covers the whole
    // tree, archive included.
    void hostileArchives() {
        QFETCH(QByteArray, archive);
        QFETCH(int, result);
        QFETCH(QStringList, inside);
        TempCwd cwd;
        QVERIFY(cwd.write("box/outside/target", "keep"));
        QVERIFY(cwd.write("box/h.zvc", archive));
        const auto before = fileTree(cwd.path());
        QCOMPARE(extractArchive(cwd.file("box/h.zvc"), cwd.file("box/dest")), result);
        auto after = fileTree(cwd.path());
        QStringList got;
        for (auto it = after.begin(); it != after.end();) {
            // Takes out every path under the destination; mid(9) drops the nine characters of
            // "box/dest/".
            if (it.key().startsWith("box/dest/")) {
                got << it.key().mid(9);
                it = after.erase(it);
            } else {
                ++it;
            }
        }
        // The destination folder itself may or may not exist, depending on the row; removing it
        // from the map handles both.
        after.remove("box/dest");
        QCOMPARE(after, before);
        QCOMPARE(got, inside);
        // The absolute-path row must not have written outside the working directory either.
        QVERIFY(!QFile::exists("/tmp/panelsim-abs-x"));
    }

    void walkRules() {
        TempCwd cwd;
        // A folder entry creates each level; a file whose folder was never made is dropped
        // and the walk goes on; an extended header's data is skipped, not taken for headers.
        const QByteArray ghost = TarWriter().file("ghost", "boo").bytes();
        // Entries in order: a folder entry, a file whose folder c was never made, an 'x' header
        // whose data is a complete tar entry named "ghost", then real entries around a zero-length
        // file.
        const QByteArray archive = TarWriter()
                                       .folder("a/b/")
                                       .file("c/d.txt", "dropped")
                                       .header("pax", 'x', ghost.size())
                                       .data(ghost)
                                       .file("a/b/e.txt", "kept")
                                       .file("zero", {})
                                       .file("after-zero", "z")
                                       .end()
                                       .bytes();
        QVERIFY(cwd.write("w.zvc", gzipBytes(archive)));
        QCOMPARE(extractArchive("w.zvc", "out"), int(ExtractDone));
        // No c, no ghost and no pax appear: the dropped file and the skipped header data leave no
        // trace, and the zero-size entry takes no data blocks, so after-zero is read right after
        // it.
        const QMap<QString, QByteArray> expected{
            {"a", "<dir>"}, {"a/b", "<dir>"}, {"a/b/e.txt", "kept"}, {"zero", ""}, {"after-zero", "z"}};
        QCOMPARE(fileTree("out"), expected);
    }

    void checksumDecidesTheMode() {
        TempCwd cwd;
        // A header with bytes above 0x7F whose checksum was summed unsigned fails the signed
        // rule, so the archive is taken for one compressed file (without a stored name: nothing).
        const QByteArray unsignedSum =
            TarWriter().header("caf\xC3\xA9", '0', 3, {}, true).data("abc").end().bytes();
        QVERIFY(cwd.write("u.zvc", gzipBytes(unsignedSum)));
        QCOMPARE(extractArchive("u.zvc", "u"), int(ExtractDone));
        QCOMPARE(fileTree("u"), (QMap<QString, QByteArray>{}));
        const QByteArray signedSum =
            TarWriter().header("caf\xC3\xA9", '0', 3, {}, false).data("abc").end().bytes();
        QVERIFY(cwd.write("s.zvc", gzipBytes(signedSum)));
        QCOMPARE(extractArchive("s.zvc", "s"), int(ExtractDone));
        // With the signed sum the data is taken as a tar and the file appears under the header's
        // name.
        QCOMPARE(cwd.read(QString("s/caf\u00E9")), QByteArray("abc"));
    }

    void octalField_data() {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<qint64>("value");
        // Octal 12 is 10.
        QTest::newRow("zero padded") << QByteArray("00000000012\0", 12) << qint64(10);
        // Spaces are skipped wherever they are: " 1 7 " reads as octal 17, which is 15.
        QTest::newRow("spaces anywhere") << QByteArray(" 1 7 \0", 6) << qint64(15);
        // Twelve digits with no NUL: the whole field is read, and octal 777777777777 is 8^12 − 1 =
        // 68719476735.
        QTest::newRow("no terminator") << QByteArray("777777777777") << qint64(68719476735);
        QTest::newRow("digit 8") << QByteArray("0008\0", 5) << qint64(-1);
        // A first byte with its high bit set (base-256 form) is not decoded and gives -1, as an
        // invalid digit does.
        QTest::newRow("base-256 size") << QByteArray("\x80\0\0\0\0\0\0\0\0\0\0\x01", 12) << qint64(-1);
        QTest::newRow("empty") << QByteArray(12, '\0') << qint64(0);
    }
    void octalField() {
        QFETCH(QByteArray, field);
        QFETCH(qint64, value);
        // The pointer and length are passed separately, so a field with no terminator is read only
        // up to its length.
        QCOMPARE(parseOctalField(field.constData(), int(field.size())), value);
    }

    void failedWriteIsAFailure() {
        TempCwd cwd;
        QVERIFY(
            cwd.write("w.zvc", gzipBytes(TarWriter().file("big", QByteArray(100000, 'b')).end().bytes())));
        // RLIMIT_FSIZE caps the file size this process may write; with SIGXFSZ ignored, a write
        // past the cap fails with an error instead of ending the process.
        struct rlimit old;
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        small.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const int result = extractArchive("w.zvc", "out");
        // Limit and signal handler are restored before the result is checked, because a failing
        // QCOMPARE returns from the slot and would otherwise leave the cap in place for later
        // slots.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
        QCOMPARE(result, int(ExtractEntryRefused));
    }
};

QTEST_GUILESS_MAIN(ArchiveTest)
#include "test_archive.moc"
