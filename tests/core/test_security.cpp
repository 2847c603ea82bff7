// Password store: log-in by level, the handler device's level, log-out, and what a new project keeps.
#include "core/globals.h"
#include "core/securitystore.h"
#include "support/projectreset.h"
#include "support/projectwriter.h"
#include "support/testenv.h"

#include "core/devicetypes.h"
#include "core/plcaccess.h"
#include "core/segments.h"
#include "core/servicebindings.h"

#include <QtTest>
#include <cstring>

namespace {
// One call to the write callback, with its arguments copied.
struct HandlerWrite {
    RawWriteRequest request;
    int32_t value;
    QString writer;
};

// Stands in for the device service: one device value, and every write recorded.
struct FakeDevice {
    int32_t value = 0;
    std::vector<HandlerWrite> writes;
    std::vector<RawDeviceTag> reads;
    // Both callbacks capture this, so they act on this FakeDevice's value, reads and writes.
    SecurityDeviceAccess access() {
        return {[this](const RawDeviceTag &tag) {
                    reads.push_back(tag);
                    return value;
                },
                [this](RawWriteRequest &request, int32_t v, const QString &writer) {
                    writes.push_back({request, v, writer});
                }};
    }
};

// Exactly 16 characters, the full width of a password slot.
const QByteArray kSixteen = "ABCDEFGHIJKLMNOP";
} // namespace

class SecurityTest : public QObject {
    Q_OBJECT

    // Levels 1 and 3 share "same", 2 is "two", 5 fills its field, 6 follows it, the rest are empty.
    QMap<int, QByteArray> passwords() const {
        QMap<int, QByteArray> p;
        for (int level = 1; level <= 15; ++level)
            p[level] = "unused" + QByteArray::number(level);
        p[1] = "same";
        p[2] = "two";
        p[3] = "same";
        p[5] = kSixteen;
        p[6] = "QRS";
        p[9] = "";
        p[15] = "master";
        return p;
    }

private slots:
    void init() { resetProjectState(); }

    // Each row gives the level login returns; 0 means no match.
    void login_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("level");
        QTest::newRow("duplicate gives the lower level") << "same" << 1;
        QTest::newRow("level 2") << "two" << 2;
        QTest::newRow("level 15") << "master" << 15;
        QTest::newRow("case-sensitive") << "TWO" << 0;
        QTest::newRow("wrong") << "nothing" << 0;
        // Level 9 is the only empty password here.
        QTest::newRow("empty matches the lowest empty level") << "" << 9;
        QTest::newRow("16 characters fill their field") << QString(kSixteen) << 5;
        // Slot 6's "QRS" directly follows level 5's full slot, yet the longer input matches
        // neither.
        QTest::newRow("no match into the next field") << QString(kSixteen + "QRS") << 0;
        QTest::newRow("prefix of a full field") << QString(kSixteen.left(15)) << 0;
    }
    // Also checks that passwords are read into slots unchanged and that a file without a handler
    // leaves none configured.
    void login() {
        QFETCH(QString, password);
        QFETCH(int, level);
        TempCwd cwd;
        QVERIFY(ProjectWriter(projectFolder).writePasswords(passwords()));
        securityStore.load();
        QCOMPARE(securityStore.login(password), level);
        QCOMPARE(int(securityStore.currentLevel()), level);
        QCOMPARE(securityStore.passwordSlot(5), kSixteen);
        QCOMPARE(securityStore.passwordSlot(2), QByteArray("two"));
        QVERIFY(!securityStore.handlerConfigured());
    }

    void wrongPasswordKeepsTheLevel() {
        TempCwd cwd;
        QVERIFY(ProjectWriter(projectFolder).writePasswords(passwords()));
        securityStore.load();
        QCOMPARE(securityStore.login("two"), 2);
        // A failed login returns the level already held, not 0.
        QCOMPARE(securityStore.login("bad"), 2);
    }

    // With a handler tag, a successful login writes the new level and logout writes 0, both as
    // writer "SecurityHandler".
    void handlerDeviceFollowsLoginAndLogout() {
        TempCwd cwd;
        const QByteArray tag = internalWordTag("HW", 100, 82494 + 200);
        QVERIFY(ProjectWriter(projectFolder).writePasswords(passwords(), "Handler", tag));
        FakeDevice device;
        securityStore.setDeviceAccess(device.access());
        securityStore.load();
        QVERIFY(securityStore.handlerConfigured());
        QCOMPARE(securityStore.handlerName(), QByteArray("Handler"));

        QCOMPARE(securityStore.login("two"), 2);
        QCOMPARE(securityStore.login("wrong"), 2); // no write without a match
        QCOMPARE(securityStore.logout(), 0);
        QCOMPARE(device.writes.size(), std::size_t(2));
        QCOMPARE(device.writes[0].value, 2);
        QCOMPARE(device.writes[0].writer, QString("SecurityHandler"));
        QCOMPARE(device.writes[1].value, 0);
        const RawWriteRequest &req = device.writes[0].request;
        // Bytes 3 to 23 of the request carry the 21-byte tag from the password file.
        QCOMPARE(int(req[0]), 2); // whole value
        QCOMPARE(int(req[2]), 1);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(req.data()) + 3, 21), tag);
    }

    // Device values 0 to 15 become the level; anything else leaves the preset level 4.
    void syncFromDevice_data() {
        QTest::addColumn<int>("deviceValue");
        QTest::addColumn<int>("level");
        QTest::newRow("7 sets level 7") << 7 << 7;
        QTest::newRow("0 sets level 0") << 0 << 0;
        QTest::newRow("15 sets level 15") << 15 << 15;
        QTest::newRow("16 is ignored") << 16 << 4;
        QTest::newRow("negative is ignored") << -1 << 4;
    }
    void syncFromDevice() {
        QFETCH(int, deviceValue);
        QFETCH(int, level);
        TempCwd cwd;
        const QByteArray tag = internalWordTag("HW", 5, 82494 + 10);
        QVERIFY(ProjectWriter(projectFolder).writePasswords(passwords(), "H", tag));
        FakeDevice device;
        securityStore.setDeviceAccess(device.access());
        securityStore.load();
        securityStore.setCurrentLevel(4);
        device.value = deviceValue;
        securityStore.syncFromDevice();
        QCOMPARE(int(securityStore.currentLevel()), level);
        // One sync makes exactly one read, with the stored tag.
        QCOMPARE(device.reads.size(), std::size_t(1));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(device.reads[0].data()), 21), tag);
    }

    // Wired to the real device service: the handler word in internal memory carries the level both ways.
    void handlerThroughTheDeviceService() {
        TempCwd cwd;
        createSharedSegments();
        bindCoreServices();
        DeviceTag tag;
        const QByteArray wordTag = internalWordTag("HW", 5, 82494 + 10);
        std::memcpy(&tag, wordTag.constData(), sizeof tag);
        tag.flags |= 2u << 10; // a whole-value device, as the editor stores the handler
        const QByteArray tagBytes(reinterpret_cast<const char *>(&tag), sizeof tag);
        QVERIFY(ProjectWriter(projectFolder).writePasswords(passwords(), "H", tagBytes));
        securityStore.load();
        // The level written into the internal word is what syncFromDevice picks up. The login then
        // writes 2 back, which readDevice sees.
        plcAccess.writeDevice(tag, 7);
        securityStore.syncFromDevice();
        QCOMPARE(int(securityStore.currentLevel()), 7);
        QCOMPARE(securityStore.login("two"), 2);
        plcAccess.readDevice(tag);
        QCOMPARE(tag.value, 2);
    }

    // A handler name without a tag counts as no handler: sync, login and logout make no device
    // calls.
    void noHandlerReadsAndWritesNothing() {
        TempCwd cwd;
        QVERIFY(ProjectWriter(projectFolder).writePasswords(passwords(), "NameOnly"));
        FakeDevice device;
        device.value = 7;
        securityStore.setDeviceAccess(device.access());
        securityStore.load();
        securityStore.syncFromDevice();
        QCOMPARE(securityStore.login("two"), 2);
        securityStore.logout();
        QVERIFY(device.reads.empty());
        QVERIFY(device.writes.empty());
    }

    void anotherProjectDropsThePasswords() {
        TempCwd cwd;
        ProjectWriter w(projectFolder);
        QVERIFY(w.writePasswords(passwords(), "H", internalWordTag("HW", 1, 82496)));
        securityStore.load();
        QCOMPARE(securityStore.login("master"), 15);
        // clear drops the handler but keeps the passwords and the level, so the level is reset by
        // hand before the next load.
        securityStore.clear(); // the project reset forgets the handler, keeps the passwords
        QVERIFY(!securityStore.handlerConfigured());
        QCOMPARE(securityStore.passwordSlot(15), QByteArray("master"));
        securityStore.setCurrentLevel(0);

        QVERIFY(QFile::remove(w.path("himitz.jap")));
        // Loading with no password file empties the store, zeroing the whole password block.
        securityStore.load(); // a project without the file starts with the empty store
        QCOMPARE(securityStore.login("master"), 0);
        QCOMPARE(securityStore.passwordSlot(15), QByteArray());
        QVERIFY(std::all_of(securityStore.passwordBlock().begin(), securityStore.passwordBlock().end(),
                            [](uint8_t b) { return b == 0; }));
    }

    void passwordsAreNeverLogged() {
        TempCwd cwd;
        // Static because a capture-less lambda is needed to pass as qInstallMessageHandler's
        // function pointer.
        static QStringList messages;
        messages.clear();
        const auto previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &msg) { messages << msg; });
        Recorder rec;
        QVERIFY(ProjectWriter(projectFolder).writePasswords(passwords()));
        securityStore.load();
        securityStore.login("two");
        securityStore.login("secret-attempt");
        // The previous handler is back before the checks, so check failures are logged normally.
        qInstallMessageHandler(previous);
        for (const QString &m : messages)
            QVERIFY(!m.contains("two") && !m.contains("secret-attempt") && !m.contains("master"));
        QVERIFY(rec.boxes.empty());
    }
};

QTEST_GUILESS_MAIN(SecurityTest)
#include "test_security.moc"
