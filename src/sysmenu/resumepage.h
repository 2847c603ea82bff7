#pragma once
// The operation history page. Here it is the target of the history hooks only: it is never
// shown, builds no widgets and keeps no records, but device writes, text entries and page
// ticks reach it through the entries it installs in the runtime core.
#include "core/devicetypes.h"
#include "sysmenu/setuppage.h"

#include <QAnyStringView>
#include <cstdint>

class ResumePage : public SetupPage {
    Q_OBJECT
public:
    explicit ResumePage(QWidget *parent = nullptr);

    // The hooks. They touch no widget and no state, so any thread may call them at any time,
    // also while the panel screen is being rebuilt.
    static void refresh();
    static void recordDeviceWrite(const WriteRequest &request, uint32_t value, QAnyStringView dataText,
                                  QAnyStringView writer);
    static void recordTextWrite(const DeviceTag &tag, const char *text, uint16_t wordCount,
                                const char *parentName, const char *partName);
    // Makes the three hooks the ones the core calls (idempotent).
    static void installHooks();

    uint16_t firstShownRow() const { return m_firstShownRow; }
    uint32_t rowCount() const { return m_rowCount; }
    uint32_t entryCount() const { return m_entryCount; }

public slots:
    void RunMenu() {}
    void switchTextShow() override {}
    void resumeExport();
    void savingNow();
    void indexUp();
    void indexDown();
    void showDetail(int num);

protected:
    void paintEvent(QPaintEvent *) override {}
    void changeEvent(QEvent *) override {}

private:
    uint16_t m_firstShownRow = 0;
    uint32_t m_rowCount = 0;
    uint32_t m_entryCount = 0;
};
