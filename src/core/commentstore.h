#pragma once
// The project's comment entries and texts, the text-set selections and the LANGUAGE index.
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

// The 15-byte entry of a comment; the parts that show comments read its fields.
using CommentEntry = std::array<uint8_t, 15>;

inline constexpr int kCommentSetEntries = 1025; // page and window numbers 0..1024

// Which text set the comments show: the global choice, and per page or window (0 = none).
extern uint16_t defaultCommentSet;
extern std::array<uint16_t, kCommentSetEntries> pageCommentSet;
extern std::array<uint16_t, kCommentSetEntries> windowCommentSet;
// defaultCommentSet back to 1, every page and window to 0.
void resetCommentSets();

class CommentStore {
public:
    // What the screen runtime shows now, for choosing a comment's text set.
    struct ShownScreens {
        uint16_t page = 0;
        uint16_t popupWindow1 = 0;
        uint16_t popupWindow2 = 0;
    };

    uint8_t languageIndex() const { return m_languageIndex; }
    void setLanguageIndex(uint8_t index) { m_languageIndex = index; }

    // load, then the alarm-history loading that comes with it.
    void init();
    // Reads "CommentList.dat" and the group files "1.dat".."n.dat" of the project folder.
    void load();
    // Language index, counts and entries back to nothing.
    void reset();

    uint16_t entryCount() const { return m_entryCount; }
    uint16_t groupCount() const { return m_groupCount; }
    uint16_t rowCount(int group) const;

    // Entries are numbered from 1; anything not read gives the all-zero default entry.
    CommentEntry entry(int index) const { return *entryAt(index); }
    const CommentEntry *entryAt(int index) const;
    CommentEntry groupEntry(int group, int row) const { return *groupEntryAt(group, row); }
    const CommentEntry *groupEntryAt(int group, int row) const;

    // The text of a group comment in the set chosen for the screen the calling part lies on
    // ("overlay1", "overlay2", "page" in its parent's objectName), or the default set.
    QString text(const QString &parentName, int group, int row, int *attribute = nullptr) const;
    // Texts are read from the ".cmt" files at every call; missing texts are empty.
    QString groupText(int group, int row, int textSet, int *attribute = nullptr) const;
    QString listText(int index, int *attribute = nullptr) const;

    // Where text() learns the shown page and pop-up windows; unset, it reads this station's
    // row of the screen-state table.
    void setShownScreensSource(std::function<ShownScreens()> source) { m_shownScreens = std::move(source); }
    // The alarm-history loading that init runs after load; unset does nothing.
    void setAlarmHistoryLoader(std::function<void()> loader) { m_alarmHistoryLoader = std::move(loader); }

private:
    ShownScreens shownScreens() const;

    uint8_t m_languageIndex = 0;
    uint16_t m_entryCount = 0;
    uint16_t m_groupCount = 0;
    std::vector<uint16_t> m_rowCounts;               // group count + 1
    std::vector<CommentEntry> m_entries;             // entry count + 1, index 0 unused
    std::vector<std::vector<CommentEntry>> m_groups; // group count + 1 tables of rows + 1
    CommentEntry m_defaultEntry{};
    std::function<ShownScreens()> m_shownScreens;
    std::function<void()> m_alarmHistoryLoader;
};

extern CommentStore commentStore;
