// The operation-history hooks: every device write passes the hook with its arguments and is
// otherwise unchanged, whichever thread writes, and the panel screen can be rebuilt while a
// background thread writes (the sanitizer build watches the memory).
#include "core/historyhooks.h"
#include "core/plcaccess.h"
#include "core/segments.h"
#include "screen/screenstate.h"
#include "shell/mainwindow.h"
#include "screen/panelscreen.h"
#include "support/screenfixture.h"
#include "sysmenu/menuwindow.h"
#include "sysmenu/resumepage.h"

#include <QStackedWidget>
#include <QtTest>
#include <atomic>
#include <mutex>
#include <thread>

namespace {
// One record per call of the device-write hook: the value, the tag's offset and both texts.
struct Seen {
    uint32_t value;
    int32_t offset;
    QString writer;
    QString text;
};
// Writes reach the hook from other threads too, so every access to seen is taken under this lock.
std::mutex seenLock;
std::vector<Seen> seen;

// The views are turned into QStrings, so each record owns its texts after the call returns.
void observe(const WriteRequest &request, uint32_t value, QAnyStringView text, QAnyStringView writer) {
    std::lock_guard<std::mutex> guard(seenLock);
    seen.push_back({value, request.tag.offset, writer.toString(), text.toString()});
}

DeviceTag internalWord(int32_t offset) {
    DeviceTag tag{};
    tag.kind = kKindWord;
    tag.offset = offset;
    tag.flags = uint16_t((kWidthWord << 4) | (2 << 10)); // word width, whole-value writes
    return tag;
}

// readDevice fills the tag's value, read back here to check the write.
int32_t readWord(int32_t offset) {
    DeviceTag tag = internalWord(offset);
    plcAccess.readDevice(tag);
    return tag.value;
}
} // namespace

class HistoryHooksTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() {
        // An empty hook set removes the observer, so the next test starts without it.
        opshistory::install({});
        seen.clear();
    }

    void theMenuInstallsTheResumePageHooks() {
        // Building the screen builds the menu, which installs the ResumePage hooks; the page sits
        // at index 10.
        ScreenFixture f;
        const opshistory::Hooks hooks = opshistory::installed();
        QVERIFY(hooks.deviceWrite == &ResumePage::recordDeviceWrite);
        QVERIFY(hooks.textWrite == &ResumePage::recordTextWrite);
        QVERIFY(hooks.refresh == &ResumePage::refresh);
        QCOMPARE(SystemStack->widget(10)->metaObject()->className(), "ResumePage");
    }

    void writesFromEveryWriterPassTheHookUnchanged() {
        ScreenFixture f;
        // Only the device-write hook is set; the text-write and refresh hooks stay null.
        opshistory::install({&observe, nullptr, nullptr});
        // A button's set-word action, a number input's commit and a background macro's write.
        plcAccess.writeDevice(internalWord(100), 11, {}, "button");
        WriteRequest request{};
        request.writeMode = 2;
        request.tag = internalWord(102);
        plcAccess.writeDeviceRecord(request, 22, "page_1", "numinput");
        // The macro thread is joined before any check, so its write is complete and recorded.
        std::thread macro([] { plcAccess.writeDevice(internalWord(104), 33, {}, "Macro"); });
        macro.join();
        QCOMPARE(seen.size(), size_t(3));
        QCOMPARE(seen[0].writer, QStringLiteral("button"));
        QCOMPARE(seen[1].text, QStringLiteral("page_1"));
        QCOMPARE(seen[2].value, 33u);
        QCOMPARE(seen[2].offset, 104);
        QCOMPARE(readWord(100), 11);
        QCOMPARE(readWord(102), 22);
        QCOMPARE(readWord(104), 33);
        // The inert hooks of the page change nothing either.
        ResumePage::installHooks();
        plcAccess.writeDevice(internalWord(100), 44, {}, "button");
        QCOMPARE(readWord(100), 44);
        opshistory::recordTextWrite(internalWord(100), "AB", 1, "page_1", "ascii");
        opshistory::refresh();
        QCOMPARE(readWord(100), 44);
    }

    void backgroundWritesWhileThePanelIsRebuilt() {
        ScreenFixture f;
        std::atomic<bool> stop{false};
        std::atomic<int> written{0};
        // The thread counts its writes, so the last value written is (written - 1) & 0x7FFF.
        std::thread macro([&] {
            int i = 0;
            while (!stop.load()) {
                plcAccess.writeDevice(internalWord(300), i & 0x7FFF, {}, "Macro");
                ++i;
            }
            written = i;
        });
        // Fifteen rebuilds of the panel pages while the thread writes; the hooks must still be the
        // page's afterwards.
        for (int round = 0; round < 15; ++round) {
            QMetaObject::invokeMethod(f.window(), "pageSetupManage");
            QCoreApplication::processEvents();
        }
        stop = true;
        macro.join();
        QVERIFY(written.load() > 0);
        QCOMPARE(readWord(300), (written.load() - 1) & 0x7FFF);
        QVERIFY(opshistory::installed().deviceWrite == &ResumePage::recordDeviceWrite);
    }
};

QTEST_MAIN(HistoryHooksTest)
#include "test_historyhooks.moc"
