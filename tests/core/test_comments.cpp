// Comment store: entries and group entries, text sets per overlay, page and default, list texts.
#include "core/commentstore.h"
#include "core/globals.h"
#include "core/projectinfo.h"
#include "core/stationscreen.h"
#include "support/projectreset.h"
#include "support/projectwriter.h"
#include "support/testenv.h"

#include <QtTest>

namespace {
// A comment entry is 15 bytes; filling all of them with one tag byte lets a check of any index,
// such as [14], tell which entry came back.
QByteArray entryBytes(char tag) {
    return QByteArray(15, tag);
}
} // namespace

// init calls resetProjectState before each slot; each slot then writes project files with
// ProjectWriter and loads them through di200.ifo.
class CommentsTest : public QObject {
    Q_OBJECT

    // A project with 2 comment groups, a 3-entry comment list and group 1 with 2 rows.
    ProjectWriter project(uint16_t groups = 2) const {
        ProjectWriter w(projectFolder);
        // Only the group count is set here; each slot writes the list, group and text files it
        // needs.
        w.commentGroups(groups);
        return w;
    }
    void loadProject(const ProjectWriter &w) {
        QVERIFY(w.writeProjectInfo());
        // loadProjectInfo returns 1 when the project is loaded.
        QCOMPARE(loadProjectInfo(projectFolder + "/di200.ifo"), 1);
    }

private slots:
    void init() { resetProjectState(); }

    void entriesAndGroupEntries() {
        TempCwd cwd;
        ProjectWriter w = project();
        QVERIFY(w.writeCommentList({entryBytes('a'), entryBytes('b'), entryBytes('c')}));
        QVERIFY(w.writeCommentGroup(1, {entryBytes('x'), entryBytes('y')}));
        QVERIFY(w.writeCommentGroup(2, {entryBytes('z')}));
        loadProject(w);

        const CommentEntry zero{};
        QCOMPARE(commentStore.entryCount(), uint16_t(3));
        QCOMPARE(commentStore.entry(2)[14], uint8_t('b'));
        QCOMPARE(commentStore.entryAt(3)->at(0), uint8_t('c'));
        // Entries are numbered from 1 to entryCount; 0, 4 and -1 all give the all-zero entry
        // rather than failing.
        QCOMPARE(commentStore.entry(0), zero);
        QCOMPARE(commentStore.entry(4), zero);
        QCOMPARE(commentStore.entry(-1), zero);

        // Groups and rows are numbered from 1: group 1, row 2 is the 'y' entry.
        QCOMPARE(commentStore.groupEntry(1, 2)[0], uint8_t('y'));
        QCOMPARE(commentStore.groupEntry(2, 1)[0], uint8_t('z'));
        QCOMPARE(commentStore.groupEntry(1, 3), zero); // row above the group's row count
        QCOMPARE(commentStore.groupEntry(1, 0), zero);
        QCOMPARE(commentStore.groupEntry(3, 1), zero); // group above the group count
        QCOMPARE(commentStore.groupEntry(0, 1), zero);
        // Out-of-range lookups return a pointer to one shared default entry, so two different
        // misses give the same address.
        QVERIFY(commentStore.groupEntryAt(3, 1) == commentStore.entryAt(99)); // the one default entry
    }

    void missingGroupFileEndsGroupLoading() {
        TempCwd cwd;
        ProjectWriter w = project(3);
        QVERIFY(w.writeCommentGroup(1, {entryBytes('x')}));
        // Group files are loaded in number order and the first missing one stops loading, so group
        // 3 stays empty although its file exists.
        QVERIFY(w.writeCommentGroup(3, {entryBytes('z')})); // 2.dat is missing
        loadProject(w);
        QCOMPARE(commentStore.entryCount(), uint16_t(0)); // no CommentList.dat: empty list
        QCOMPARE(commentStore.rowCount(1), uint16_t(1));
        QCOMPARE(commentStore.rowCount(2), uint16_t(0));
        QCOMPARE(commentStore.rowCount(3), uint16_t(0));
        QCOMPARE(commentStore.groupEntry(3, 1), CommentEntry{});
    }

    // Group 1's text file holds rows 1, 2 and 10; set 2 exists only for row 1, and group 2 has no
    // text file at all.
    void groupText_data() {
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("textSet");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("attribute");
        QTest::newRow("row 1 set 1") << 1 << 1 << 1 << "Alpha" << 3;
        // An '=' inside the text is kept as part of it.
        QTest::newRow("row 1 set 2") << 1 << 1 << 2 << "Beta=two" << 4;
        // -1 equals the value attr holds before the call, so these rows expect attr to stay -1
        // when no text is found.
        QTest::newRow("row 2 has only set 1") << 1 << 2 << 2 << "" << -1;
        QTest::newRow("row 2 set 1") << 1 << 2 << 1 << "Gamma" << 0;
        QTest::newRow("row 10 after row 2") << 1 << 10 << 1 << "Ten" << 9;
        QTest::newRow("row without section") << 1 << 7 << 1 << "" << -1;
        QTest::newRow("group 0") << 0 << 1 << 1 << "" << -1;
        QTest::newRow("group above the count") << 3 << 1 << 1 << "" << -1;
        QTest::newRow("group without text file") << 2 << 1 << 1 << "" << -1;
    }
    void groupText() {
        QFETCH(int, group);
        QFETCH(int, row);
        QFETCH(int, textSet);
        QFETCH(QString, text);
        QFETCH(int, attribute);
        TempCwd cwd;
        ProjectWriter w = project();
        QVERIFY(w.writeGroupTexts(
            1, {{1, {{1, "Alpha", 3}, {2, "Beta=two", 4}}}, {2, {{1, "Gamma", 0}}}, {10, {{1, "Ten", 9}}}}));
        loadProject(w);
        int attr = -1;
        QCOMPARE(commentStore.groupText(group, row, textSet, &attr), text);
        QCOMPARE(attr, attribute);
    }

    void textSetChoice_data() {
        QTest::addColumn<QString>("parentName");
        QTest::addColumn<int>("window1Set");
        QTest::addColumn<QString>("text");
        QTest::newRow("overlay1 set beats the page's") << "overlay1" << 2 << "two";
        // A window set of 0 falls back to set 1, not to the page's set 3.
        QTest::newRow("overlay1 without its own set") << "overlay1" << 0 << "one";
        QTest::newRow("overlay2 uses pop-up 2's set") << "overlay2" << 2 << "four";
        QTest::newRow("page uses the page's set") << "userpage" << 2 << "three";
        QTest::newRow("no screen name: default set") << "" << 2 << "one";
    }
    void textSetChoice() {
        QFETCH(QString, parentName);
        QFETCH(int, window1Set);
        QFETCH(QString, text);
        TempCwd cwd;
        ProjectWriter w = project();
        QVERIFY(w.writeGroupTexts(2, {{5, {{1, "one"}, {2, "two"}, {3, "three"}, {4, "four"}}}}));
        loadProject(w);
        // The screens shown are 12, 40 and 41; the rows show overlay1 taking 40's window set,
        // overlay2 taking 41's and userpage taking page 12's.
        commentStore.setShownScreensSource([] { return CommentStore::ShownScreens{12, 40, 41}; });
        windowCommentSet[40] = uint16_t(window1Set);
        windowCommentSet[41] = 4;
        pageCommentSet[12] = 3;
        QCOMPARE(commentStore.text(parentName, 2, 5), text);
    }

    void textFollowsTheStationRowByDefault() {
        TempCwd cwd;
        ProjectWriter w = project();
        QVERIFY(w.writeGroupTexts(1, {{1, {{1, "one"}, {3, "three"}}}}));
        loadProject(w);
        // The page comes from station screen row 0's CurrentPage field; with page 7's set at 3 the
        // text is "three".
        setStationScreenField(0, StationScreenField::CurrentPage, 7);
        pageCommentSet[7] = 3;
        QCOMPARE(commentStore.text("page", 1, 1), QString("three"));
        defaultCommentSet = 1;
        // With the page's set back to 0, defaultCommentSet chooses set 1.
        pageCommentSet[7] = 0;
        QCOMPARE(commentStore.text("page", 1, 1), QString("one"));
    }

    void listText_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("attribute");
        QTest::newRow("first") << 1 << "One" << 11;
        QTest::newRow("empty record") << 2 << "" << -1;
        QTest::newRow("after an empty record") << 3 << "Three" << 33;
        // Records are searched in order and the first key 5 has empty text, so the "Five" record
        // behind it is never reached.
        QTest::newRow("zero-length key equal to the index") << 5 << "" << -1;
        QTest::newRow("index 0") << 0 << "" << -1;
        // Only 5 entries exist in the comment list, so index 6 finds nothing although text records
        // exist.
        QTest::newRow("above the entry count") << 6 << "" << -1;
    }
    void listText() {
        QFETCH(int, index);
        QFETCH(QString, text);
        QFETCH(int, attribute);
        TempCwd cwd;
        ProjectWriter w = project();
        QVERIFY(w.writeCommentList(QList<QByteArray>(5, entryBytes('e'))));
        // Record 4 is empty but keyed 5, so asking for 5 ends there, before record 5's text.
        QVERIFY(w.writeListTexts({{1, "One", 11}, {2, ""}, {3, "Three", 33}, {5, ""}, {5, "Five", 55}}));
        loadProject(w);
        int attr = -1;
        QCOMPARE(commentStore.listText(index, &attr), text);
        QCOMPARE(attr, attribute);
    }

    void textsAreReadAtEveryLookup() {
        TempCwd cwd;
        ProjectWriter w = project();
        QVERIFY(w.writeGroupTexts(1, {{1, {{1, "before"}}}}));
        loadProject(w);
        QCOMPARE(commentStore.groupText(1, 1, 1), QString("before"));
        // The text file is read again on each lookup, so a rewrite after loading shows up without
        // reloading the project.
        QVERIFY(w.writeGroupTexts(1, {{1, {{1, "after"}}}}));
        QCOMPARE(commentStore.groupText(1, 1, 1), QString("after"));
        // In this raw form "[1]" opens row 1's section and "1=999" gives set 1 a length of 999;
        // with a shorter file, the text that is there comes back.
        QVERIFY(w.writeRaw("1.cmt", "[1]\n1=999\nshort\n")); // length beyond the file: what is there
        QCOMPARE(commentStore.groupText(1, 1, 1), QString("short"));
        // A negative length gives an empty text.
        QVERIFY(w.writeRaw("1.cmt", "[1]\n1=-4\nabc\n0=1\n"));
        QCOMPARE(commentStore.groupText(1, 1, 1), QString());
    }

    void aRewriteOfTheSameSizeIsSeenAtOnce() {
        TempCwd cwd;
        ProjectWriter w = project();
        QVERIFY(w.writeGroupTexts(1, {{1, {{1, "before"}, {2, "vorher"}}}, {2, {{1, "second"}}}}));
        loadProject(w);
        // Several lookups in one file, in any order, answer as a search from the start does.
        QCOMPARE(commentStore.groupText(1, 2, 1), QString("second"));
        QCOMPARE(commentStore.groupText(1, 1, 2), QString("vorher"));
        QCOMPARE(commentStore.groupText(1, 1, 1), QString("before"));
        QCOMPARE(commentStore.groupText(1, 3, 1), QString());
        // "before" and "behind" have the same length, so the file keeps its size and only the
        // content changes.
        QVERIFY(w.writeGroupTexts(1, {{1, {{1, "behind"}, {2, "vorher"}}}, {2, {{1, "second"}}}}));
        QCOMPARE(commentStore.groupText(1, 1, 1), QString("behind"));
        // A bracketed line inside a text is found first, as a line-by-line search finds it.
        QVERIFY(w.writeRaw("1.cmt", "[1]\n1=9\nx\n[2]\nyz\n0=0\n[2]\n1=5\nreal\n0=0\n"));
        // The search stops at the first "[2]", which sits inside row 1's text and has no set-1
        // line, so the real row 2 section after it is never reached.
        QCOMPARE(commentStore.groupText(1, 2, 1), QString());
        QCOMPARE(commentStore.groupText(1, 1, 1), QString("x\n[2]\nyz"));
    }

    void resetClearsLanguageAndEntries() {
        TempCwd cwd;
        ProjectWriter w = project();
        QVERIFY(w.writeCommentList({entryBytes('a')}));
        loadProject(w);
        // Language index 2 is set so that reset can be seen putting it back to 0.
        commentStore.setLanguageIndex(2);
        commentStore.reset();
        QCOMPARE(int(commentStore.languageIndex()), 0);
        QCOMPARE(commentStore.entryCount(), uint16_t(0));
        QCOMPARE(commentStore.groupCount(), uint16_t(0));
        QCOMPARE(commentStore.entry(1), CommentEntry{});
        QCOMPARE(commentStore.groupText(1, 1, 1), QString());
    }
};

QTEST_GUILESS_MAIN(CommentsTest)
#include "test_comments.moc"
