#pragma once
// Test-side writer of an unpacked project folder: "di200.ifo", "Pages.sys", the screen-macro
// files, the comment files and "himitz.jap", from short descriptions such as "a project with
// 3 pages and 2 windows". Written from the file layouts, independently of the readers.
#include "support/binwriter.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

struct ScreenEntry {
    uint16_t number = 0;
    uint16_t fileNumber = 0;
    uint8_t openFlags = 0;
    uint8_t closeFlags = 0;
    uint8_t cyclicFlags = 0;
    uint16_t cyclicInterval = 0;
};

struct CommentText {
    int textSet = 1; // for the comment list: the record's key
    QString text;
    int attribute = 0;
};

class ProjectWriter {
public:
    // `folder` is the project folder, e.g. projectFolder ("project/<pid>/").
    explicit ProjectWriter(const QString &folder);

    // --- "di200.ifo" (359 bytes)
    ProjectWriter &model(const QByteArray &name);
    ProjectWriter &direction(uint16_t value);
    ProjectWriter &version(uint16_t value);
    ProjectWriter &startPage(uint16_t value);
    ProjectWriter &commentGroups(uint16_t count);
    ProjectWriter &com1(const QByteArray &plcType, int32_t areaSize, uint16_t stations);
    // --- "Pages.sys"; the counts in "di200.ifo" follow these lists unless announceCounts overrides them.
    ProjectWriter &page(const ScreenEntry &entry);
    ProjectWriter &window(const ScreenEntry &entry);
    ProjectWriter &keypad(uint16_t number, uint16_t fileIndex);
    ProjectWriter &announceCounts(uint16_t pages, uint16_t windows, uint16_t keypads);

    BinWriter projectInfo() const;
    BinWriter pagesSys() const;
    bool writeProjectInfo() const;
    bool writePagesSys() const;
    // Both files above.
    bool write() const;

    // "pagemacro/byte_<kind>_<n>.mco", kind one of openp, closep, cyclep, openw, closew, cyclew.
    bool writeScreenMacro(const QString &kind, uint16_t number, const QByteArray &code) const;
    // A screen file of `size` bytes (content irrelevant), e.g. "image2.pag".
    bool writeScreenFile(const QString &name, qint64 size) const;

    // --- comments
    // "CommentList.dat": the announced count (default: the number of entries), then the entries.
    bool writeCommentList(const QList<QByteArray> &entries, std::optional<uint16_t> announced = {}) const;
    // "<g>.dat": 76-byte header with the row count at 74, then the rows.
    bool writeCommentGroup(int group, const QList<QByteArray> &rows,
                           std::optional<uint16_t> announced = {}) const;
    // "<g>.cmt": per row a section "[r]" with its texts.
    bool writeGroupTexts(int group, const QMap<int, QList<CommentText>> &rows) const;
    // "CommentList.cmt": a first line, then per record "k=L", text and attribute (nothing after L = 0).
    bool writeListTexts(const QList<CommentText> &records) const;
    static QByteArray groupTextFile(const QMap<int, QList<CommentText>> &rows);
    static QByteArray listTextFile(const QList<CommentText> &records);

    // --- "himitz.jap" (279 bytes): passwords by level 1..15, handler name and device tag.
    static BinWriter passwordFile(const QMap<int, QByteArray> &passwords, const QByteArray &handlerName = {},
                                  const QByteArray &handlerTag = {});
    bool writePasswords(const QMap<int, QByteArray> &passwords, const QByteArray &handlerName = {},
                        const QByteArray &handlerTag = {}) const;

    // Any file of the folder, for damaged samples.
    bool writeRaw(const QString &name, const QByteArray &content) const;
    QString path(const QString &name) const { return m_folder + name; }

private:
    QString m_folder;
    QByteArray m_model = "ZV-406-CT";
    uint16_t m_direction = 0;
    uint16_t m_version = 7;
    uint16_t m_startPage = 1;
    uint16_t m_commentGroups = 0;
    QByteArray m_com1Type = "NONE";
    int32_t m_com1Area = 0;
    uint16_t m_com1Stations = 0;
    QList<ScreenEntry> m_pages;
    QList<ScreenEntry> m_windows;
    QList<QPair<uint16_t, uint16_t>> m_keypads;
    std::optional<std::array<uint16_t, 3>> m_counts;
};

// A DeviceTag of an internal word device, as 21 raw bytes.
QByteArray internalWordTag(const QByteArray &device, int32_t address, int32_t byteOffset);
