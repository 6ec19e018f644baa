#pragma once
// Layer-private: Qt's key codes to Windows virtual keys, for the keys a surface receives.

namespace platform::wnd {

// qtKey is a Qt::Key; nativeScanCode the X11/evdev key code when known (0 otherwise), used for the
// letter and digit keys so a non-Latin layout still gives the key's Windows code. 0 when unknown.
int VirtualKeyFromQt(int qtKey, unsigned nativeScanCode, bool keypad);
// The Windows scan code of an X11 key code (evdev + 8), 0 when unknown.
unsigned ScanCodeFromNative(unsigned nativeScanCode);

} // namespace platform::wnd
