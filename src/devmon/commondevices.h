#pragma once
// The devices that the project uses outside its screens: the floating alarm banner, the
// screen switching devices and simple macros (system.alm), the data-logging blocks
// (Logging.dat), the advance alarms (AdvanceAlarm.dat) and the recipe tables. Each reader takes
// the whole file and appends its devices in list order; it stops where the data ends and never
// trusts a count that a short read would have delivered.
#include "core/devicetypes.h"
#include "devmon/devicelistentry.h"

#include <QByteArray>
#include <functional>
#include <vector>

namespace commondev {

// Object codes of the common objects.
inline constexpr uint16_t kFloatingAlarm = 42;
inline constexpr uint16_t kSimpleMacro = 45;
inline constexpr uint16_t kRecipe = 46;
inline constexpr uint16_t kLoggingItem = 48;
inline constexpr uint16_t kAdvanceAlarmObservation = 57;
inline constexpr uint16_t kAdvanceAlarmPopup = 58;
inline constexpr uint16_t kSwitching = 59;

inline constexpr int kRecipeRecordSize = 301;

void listSystemAlarm(const QByteArray &data, ScreenDevList &out);
void listLogging(const QByteArray &data, ScreenDevList &out);
void listAdvanceAlarm(const QByteArray &data, ScreenDevList &out);
// The pop-up's touch write block from its first device base, one device per field bit 1-15.
void listPopupStorage(const DeviceTag &base, uint16_t fieldMask, ScreenDevList &out);

// The recipe devices of the records (301 bytes each; shorter ones are skipped): every record's
// trigger devices in record order, then every record's recipe devices.
struct RecipeDevices {
    ScreenDevList triggers;
    ScreenDevList devices;
};
RecipeDevices listRecipes(const std::vector<QByteArray> &records);

// Where the recipe records come from: the loaded recipe table unless a caller binds another.
std::function<std::vector<QByteArray>()> &recipeRecordSource();

} // namespace commondev
