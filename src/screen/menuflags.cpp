/*
 * Both menu flags start at zero, and resetMenuFlags sets them back to zero.
 */
#include "screen/menuflags.h"

uint8_t menuSettingsChanged = 0;
uint8_t powerPageBackToUser = 0;

void resetMenuFlags() {
    menuSettingsChanged = 0;
    powerPageBackToUser = 0;
}
