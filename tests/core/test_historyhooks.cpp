// The operation-history entries of the runtime core: the device service calls the installed
// hook once per write with the write's own arguments, nothing without a hook, and a hook can be
// swapped while another thread writes.
#include "core/historyhooks.h"
#include "core/plcaccess.h"
#include "core/segments.h"
#include "support/testenv.h"

#include <QtTest>
#include <atomic>
#include <thread>

namespace {
// Counts every call of countWrite, so a test can check that the device service called the hook
// exactly once per write.
std::atomic<int> deviceCalls{0};
std::atomic<int> otherCalls{0};
uint32_t lastValue = 0;
QString lastWriter;

// The hook records the written value and the writer's name so that a test can compare them with
// the arguments it passed to writeDevice.
void countWrite(const WriteRequest &, uint32_t value, QAnyStringView, QAnyStringView writer) {
    ++deviceCalls;
    lastValue = value;
    lastWriter = writer.toString();
}
void countText(const DeviceTag &, const char *, uint16_t, const char *, const char *) {
    ++otherCalls;
}
void countRefresh() {
    ++otherCalls;
}
// An alternative device hook that does nothing, so the swap test alternates between two different
// installed pointers.
void quietWrite(const WriteRequest &, uint32_t, QAnyStringView, QAnyStringView) {}

DeviceTag word(int32_t offset) {
    DeviceTag tag{};
    tag.kind = kKindWord;
    tag.offset = offset;
    tag.flags = uint16_t((kWidthWord << 4) | (2 << 10));
    return tag;
}
} // namespace

class HistoryHooksCoreTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        resetCoreGlobals();
        createSharedSegments();
        deviceCalls = 0;
        otherCalls = 0;
    }
    void cleanup() {
        // Removes every hook, so no later test's writes reach this file's counters.
        opshistory::install({});
        resetCoreGlobals();
    }

    void everyWriteCallsTheHookOnce() {
        plcAccess.writeDevice(word(10), 5, {}, "button");
        QCOMPARE(deviceCalls.load(), 0); // none installed: nothing called
        opshistory::install({&countWrite, &countText, &countRefresh});
        plcAccess.writeDevice(word(10), 7, {}, "Recipe");
        QCOMPARE(deviceCalls.load(), 1);
        QCOMPARE(lastValue, 7u);
        QCOMPARE(lastWriter, QStringLiteral("Recipe"));
        // Reading the tag back shows that the write still reached the device while a hook was
        // installed.
        DeviceTag back = word(10);
        plcAccess.readDevice(back);
        QCOMPARE(back.value, 7);
        opshistory::recordTextWrite(word(10), "A", 1, "page_1", "ascii");
        opshistory::refresh();
        // One call comes from recordTextWrite through countText and one from refresh through
        // countRefresh.
        QCOMPARE(otherCalls.load(), 2);
    }

    void hooksSwapWhileAnotherThreadWrites() {
        std::atomic<bool> stop{false};
        std::thread writer([&] {
            for (int i = 0; !stop.load(); ++i)
                plcAccess.writeDevice(word(20), i & 0xFF, {}, "Macro");
        });
        // Odd rounds install countWrite and even rounds install quietWrite, with no text or
        // refresh hook, while the writer thread keeps writing.
        for (int i = 0; i < 2000; ++i)
            opshistory::install({i % 2 ? &countWrite : &quietWrite, nullptr, nullptr});
        stop = true;
        writer.join();
        QVERIFY(opshistory::installed().deviceWrite == &countWrite ||
                opshistory::installed().deviceWrite == &quietWrite);
    }
};

QTEST_MAIN(HistoryHooksCoreTest)
#include "test_historyhooks.moc"
