/*
 * Keeps the single keypad window and its open and busy flags as globals, resolves a layer name to
 * a pop-up window or the current page, and sets or clears the input-complete bit in the internal
 * memory image. releaseWindow and reset both clear the reference and the flags; bindWindowLink
 * hands the open test and the release to the screen runtime through its link.
 */
#include "parts/operating/keypadglobals.h"

#include "core/memoryimages.h"
#include "core/segments.h"
#include "parts/operating/hmi_keypad.h"
#include "screen/hmi_overlaywindow.h"
#include "screen/hmi_userpage.h"
#include "screen/screenstate.h"

QPointer<HMI_Keypad> keypadWindow;
uint8_t keypadOpenFlag = 0;
uint8_t keypadBusy = 0;

namespace keypad {

namespace {
// A name holding "overlay1" is tested first, so one holding both words maps to slot 0; -1 means
// the current page.
int popupSlotOf(const QString &name) {
    if (name.contains(QLatin1String("overlay1"))) return 0;
    if (name.contains(QLatin1String("overlay2"))) return 1;
    return -1;
}
} // namespace

QWidget *layerWidget(const QString &name) {
    const int slot = popupSlotOf(name);
    if (slot >= 0) return popupSlotWindow[std::size_t(slot)].data();
    return currentPage;
}

KeypadEditState *layerState(const QString &name) {
    const int slot = popupSlotOf(name);
    if (slot >= 0) {
        HMI_OverlayWindow *window = popupSlotWindow[std::size_t(slot)].data();
        return window ? &window->keypadState() : nullptr;
    }
    return currentPage ? &currentPage->keypadState() : nullptr;
}

void setInputComplete(bool on) {
    const ImageView image = images::view(ConnInternal);
    // An absent image, or one too short to hold the control byte, is left untouched.
    if (!image.data || image.size <= imem::kControlByte) return;
    uint8_t byte = loadField<uint8_t>(image.data, imem::kControlByte);
    byte = on ? uint8_t(byte | imem::kCtlInputFinished) : uint8_t(byte & ~imem::kCtlInputFinished);
    storeField<uint8_t>(image.data, imem::kControlByte, byte);
}

bool inputComplete() {
    const ImageView image = images::view(ConnInternal);
    if (!image.data || image.size <= imem::kControlByte) return false;
    return loadField<uint8_t>(image.data, imem::kControlByte) & imem::kCtlInputFinished;
}

void releaseWindow(const QString &layerName) {
    HMI_Keypad *window = keypadWindow.data();
    // The reference and flag clear before the null check, so the state is cleared even when the
    // window is already gone.
    keypadWindow = nullptr;
    keypadOpenFlag = 0;
    if (!window) return;
    window->detachLayerInput(layerName);
    window->close();
    // A key of this window may still be inside its own handler.
    window->deleteLater();
}

void bindWindowLink() {
    KeypadWindowLink &link = keypadWindowLink();
    // Both the flag and a live window are needed; the QPointer turns null by itself once the
    // window is destroyed.
    link.isOpen = [] { return keypadOpenFlag != 0 && !keypadWindow.isNull(); };
    link.close = [](const QString &layerName) { releaseWindow(layerName); };
}

void reset() {
    // Unlike releaseWindow, no layer is told to detach its input here.
    if (keypadWindow) {
        keypadWindow->close();
        keypadWindow->deleteLater();
    }
    keypadWindow = nullptr;
    keypadOpenFlag = 0;
    keypadBusy = 0;
}

} // namespace keypad
