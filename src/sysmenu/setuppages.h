#pragma once
// The setup pages of the system stack; those that stand in the frame without their own widgets yet
// keep their class and their place in the stack so that callers reaching a page by index find
// the right one.
#include "ladder/laddermonitor.h"
#include "ladder/programlist.h"
#include "sysmenu/commadvpage.h"
#include "sysmenu/commpages.h"
#include "sysmenu/ethernetpage.h"
#include "sysmenu/informationpage.h"
#include "sysmenu/interfacepages.h"
#include "sysmenu/ladderpage.h"
#include "sysmenu/languagepage.h"
#include "sysmenu/passwordpage.h"
#include "sysmenu/powerpage.h"
#include "sysmenu/setuppage.h"
#include "sysmenu/stationpage.h"
#include "sysmenu/systempage.h"
#include "sysmenu/timepages.h"
#include "sysmenu/wakeuppages.h"

