#include "ladder/laddergrid.h"

void LadderModel::fitRowsToScreen() {}
