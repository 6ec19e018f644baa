#pragma once
// Layer-private: Qt's key codes to Windows virtual keys, for the keys a surface receives.

#include "platform/win/Handles.h"

class QKeyEvent;

namespace platform::wnd {

// What Windows gives a key that its layout names no virtual key for.
constexpr int kNoVirtualKey = 0xFF;

// qtKey is a Qt::Key; nativeScanCode the X11/evdev key code when known (0 otherwise). The keys of
// the typing block (letters, digits, punctuation) take their virtual key from their position, so
// every layout gives the key's Windows code; the others from qtKey. A key Qt names no key for (a
// layout switch: ISO_Next_Group and the like) on Shift's or Ctrl's place is still that key; 0 when
// unknown.
int VirtualKeyFromQt(int qtKey, unsigned nativeScanCode, bool keypad);
// The Qt key that names a virtual key (the first of the table where several do), for tests that
// send the desktop's keys.
int QtKeyOf(int vk);
// The Windows scan code of an X11 key code (evdev + 8) up to F12, 0 otherwise.
unsigned ScanCodeFromNative(unsigned nativeScanCode);
// A key press or release the desktop gave a top-level surface, as the layer's raw key input. A key
// with no virtual key types its text if it has one, else it is a key of kNoVirtualKey: it still
// went down (an Alt press around it is no press of Alt alone).
void KeyFromDesktop(HWND topLevel, const QKeyEvent& e, bool up);

} // namespace platform::wnd
