#pragma once
// Layer-private: Qt's key codes to Windows virtual keys, for the keys a surface receives.

namespace platform::wnd {

// qtKey is a Qt::Key; nativeScanCode the X11/evdev key code when known (0 otherwise). The keys of
// the typing block (letters, digits, punctuation) take their virtual key from their position, so
// every layout gives the key's Windows code; the others from qtKey. 0 when unknown.
int VirtualKeyFromQt(int qtKey, unsigned nativeScanCode, bool keypad);
// The Windows scan code of an X11 key code (evdev + 8) up to F12, 0 otherwise.
unsigned ScanCodeFromNative(unsigned nativeScanCode);

} // namespace platform::wnd
