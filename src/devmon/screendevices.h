#pragma once
// The devices that the parts of the project's pages and windows refer to, per screen: the
// screen files are walked record by record with the screen loader's own walk (so both always
// agree on where a record ends) and no part is created.
#include "devmon/devicelistentry.h"
#include "screen/recordwalk.h"

#include <QtGlobal>
#include <cstdint>
#include <vector>

// What one screen file yielded and where its walk stopped.
struct ScreenDevWalk {
    ScreenDevList entries;
    RecordWalk::Status status = RecordWalk::Status::End;
    uint32_t recordsRead = 0;
    qsizetype endPosition = 0; // first byte after the last record walked
};

// Lists the devices of every part of one screen file (data: the whole file). A record the walk
// cannot step over (unknown type, data cut short) ends the list; what came before it stays.
ScreenDevWalk listScreenDevices(const char *data, qsizetype size);

// Appends the devices of one part record to out, in the order the part holds them.
void listPartDevices(const PartRecord &record, ScreenDevList &out);

// Screen kinds of readScreenDevInf.
inline constexpr uint8_t kScreenKindPages = 1;
inline constexpr uint8_t kScreenKindWindows = 2; // 3 reads the windows too

// Empties screenDevLists and fills it anew with one list per screen of the loaded project:
// the page files "/image<n>.pag" for kind 1, the window files "/image<n>.win" for 2 or 3,
// nothing for any other kind. A screen file that cannot be read ends the reading: the screens
// before it keep their lists, it and the later screens get none.
void readScreenDevInf(uint8_t screenKind, std::vector<ScreenDevList> &screenDevLists);
