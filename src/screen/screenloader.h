#pragma once
// The one screen loader: reads page and pop-up window files into their layers, owns the
// screen buffer every screen file is read into, the preloaded default keypads and the page cache.
#include "screen/recordwalk.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QWidget;
class HMI_OverlayWindow;
class HMI_UserPage;

class ScreenLoader {
public:
    // How the last loadScreen went, for callers that care and for diagnostics.
    struct LoadReport {
        RecordWalk::Status status = RecordWalk::Status::End;
        uint32_t recordsRead = 0;
        uint32_t partsCreated = 0;
        uint32_t pageRecords = 0;
        uint32_t notCreated = 0;
        qsizetype endPosition = 0;
    };

    // kind "user" loads "/image<n>.pag" into a page, "win" loads "/image<n>.win" into a
    // pop-up window ('w' or 's' first: window, 'u': page; anything else is refused).
    // False when the file cannot be opened or is no screen file; the layer is then untouched.
    // A record list that ends early (unknown type, data cut short) keeps what came before it.
    bool loadScreen(QWidget *layer, uint16_t fileNumber, const char *kind);

    // The per-instance project folder joined with name as given; empty for a memory-load
    // setting other than 0, 1 and 2.
    static QString projectFilePath(const char *name);
    static QString projectFilePath(const QString &name);

    // Reads a u32 length at buffer + *position and the bytes after it, advancing *position
    // over both. Returns null for a length of 0. A length that runs past bufferSize is
    // refused: null, *length 0, *position unchanged and *ok false.
    static std::unique_ptr<uchar[]> readBlock(const uchar *buffer, qsizetype bufferSize, int *position,
                                              uint32_t *length, bool *ok = nullptr);

    // Sized by the project load to the largest screen file of the project.
    void allocateScreenBuffer(qsizetype size);
    qsizetype screenBufferSize() const { return qsizetype(m_screenBuffer.size()); }

    // Releases the preloaded keypads and the page cache (not the pages themselves).
    void reset();

    const LoadReport &lastLoadReport() const { return m_report; }

    // --- in-page windows (supwinloader.cpp)
    // Adds the parts of "/image<fileNumber>.win" to the page at the slot's origin, named
    // "sp<slot>_<window>_<name>"; false when the file cannot be read (the page is unchanged).
    bool loadSupWin(HMI_UserPage *page, uint16_t slot, uint16_t fileNumber, uint16_t window);
    // Recomputes the origins of the page's slots placed by alignment code for a w x h window.
    void placeSupWin(HMI_UserPage *page, uint16_t width, uint16_t height);

    // --- navigation (screennavigation.cpp)
    bool changeScreen(uint16_t page, uint8_t remember);
    // Pop-up slot 0 "overlay1", 1 "overlay2". 1 done, -1 refused.
    int openOverlapWin(int slot, uint16_t window);
    int closeOverlapWin(int slot, uint16_t window);
    // operation 0 open, 1 close, 2 toggle.
    int operateOverlapWin(int slot, int operation, uint16_t window);
    void requestOverlapWin(int slot, int operation, uint16_t window);
    // type 2 in-page slot 1, 3 in-page slot 2; caller: objectName of the requesting part's parent.
    bool operateSupWin(int type, int operation, uint16_t window, const QString &caller);
    bool requestSupWin(int type, int operation, uint16_t window, const QString &caller);
    void addOverlapWinTitled(int mode, int code, int x, int y, HMI_OverlayWindow *window);
    void addOverlapWinFrameless(int mode, int code, int x, int y, HMI_OverlayWindow *window);
    // Header byte 221 of the window file; 0 when it cannot be read (then nothing of it loads).
    uint8_t windowSecurityLevel(uint16_t fileNumber);
    bool isWindowSecurityRefused(HMI_UserPage *page, uint16_t window);
    // The back history of the previous-screen function: the page shown when p was first reached.
    uint16_t previousScreen(uint16_t page) const;
    void setPreviousScreen(uint16_t page, uint16_t value);
    // Kills the page timer on the page that holds it.
    static void stopPageTimer();

    // --- keypad windows (keypadloader.cpp)
    // Reads the five default keypads of the project; false when a number keypad is missing
    // (the ones after it are not read). A missing "/ascii.pad" leaves its block empty.
    bool loadDefaultKeypads();
    void setKeypadNumberFormat(uint16_t format) { keypadNumberFormat = format; }
    // Whether the current user may open the keypad the input will get; keypadName is
    // "number_keypad" or "ascii_keypad", keypadNumber the input's user keypad (0 none).
    bool checkKeypadSecurity(const char *keypadName, uint16_t keypadNumber);
    // Builds the keypad window's parts: kind 'a...' the ASCII default keypad, 'n...' the
    // number keypad of keypadNumberFormat, anything else the full path of a keypad file.
    bool loadKeypad(QWidget *keypad, const char *kind);
    // The preloaded number keypad for a number format.
    const QByteArray &defaultNumberKeypad(uint16_t format) const;

    // The five default keypads in the order "/ascii.pad", "/number.pad", "/number2.pad",
    // "/number8.pad", "/number16.pad"; filled when a project loads.
    std::array<QByteArray, 5> defaultKeypads;
    // Pages created so far; the loader never deletes them.
    std::vector<HMI_UserPage *> pageCache;
    // Number format of the numeric input asking for the next number keypad.
    uint16_t keypadNumberFormat = 0;

private:
    bool readScreenFile(const QString &path, qsizetype *size);
    HMI_UserPage *cachedPage(uint16_t page);
    void addOverlapWin(bool titled, int mode, int code, int x, int y, HMI_OverlayWindow *window);
    void discardOverlapWin(int slot);
    void runWindowCloseMacro(uint16_t window);
    void openSupWinOnPage(int slot, uint16_t window);

    std::array<uint16_t, 1025> m_previousScreen{};

    std::vector<char> m_screenBuffer;
    LoadReport m_report;
};

extern ScreenLoader screenLoader;
