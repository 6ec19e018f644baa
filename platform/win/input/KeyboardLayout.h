#pragma once
// Keyboard layouts, emulated: the process has one current layout and a list of loaded ones. A
// layout handle (HKL) holds the language id in its low word and the layout's device id in its high
// word (the language again for a language's standard layout: "00000419" is 0x04190419). The list
// starts with the layout of the layer's user default language; where Qt tells the desktop's active
// layout (its input method's locale), the current layout follows it. Keys are still read as the
// desktop delivers them; the layout only tells what the program asked for or the desktop said. A change of
// the current layout sends WM_INPUTLANGCHANGE (wParam: the character set of the language, lParam: the HKL) to
// the focus window.

#include <string_view>

#include "platform/win/Handles.h"

DECLARE_HANDLE(HKL);

constexpr UINT KLF_ACTIVATE = 0x00000001;
constexpr UINT KLF_SUBSTITUTE_OK = 0x00000002;
constexpr UINT KLF_REORDER = 0x00000008;
constexpr UINT KLF_REPLACELANG = 0x00000010;
constexpr UINT KLF_NOTELLSHELL = 0x00000080;
constexpr UINT KLF_SETFORPROCESS = 0x00000100;
constexpr UINT KLF_RESET = 0x40000000;

#define HKL_PREV (reinterpret_cast<HKL>(static_cast<ULONG_PTR>(0)))
#define HKL_NEXT (reinterpret_cast<HKL>(static_cast<ULONG_PTR>(1)))

constexpr int KL_NAMELENGTH = 9;

// The current layout; every thread shares the process's.
HKL GetKeyboardLayout(DWORD idThread);
// pwszKLID: eight hexadecimal digits, the language id in the low four. Null (ERROR_INVALID_PARAMETER)
// for a malformed name or a language the layer does not know. The layout joins the list; with
// KLF_ACTIVATE it becomes current.
HKL LoadKeyboardLayoutW(LPCWSTR pwszKLID, UINT Flags);
inline HKL LoadKeyboardLayout(LPCWSTR pwszKLID, UINT Flags) {
    return LoadKeyboardLayoutW(pwszKLID, Flags);
}
// Makes a loaded layout (or the next or previous one in the list) current; returns the previous
// current layout, null (ERROR_INVALID_PARAMETER) for a layout that is not loaded.
HKL ActivateKeyboardLayout(HKL hkl, UINT Flags);
// nBuff 0: the number of loaded layouts; else copies up to nBuff of them and returns how many.
int GetKeyboardLayoutList(int nBuff, HKL* lpList);
// The current layout's name ("00000419"), KL_NAMELENGTH characters.
BOOL GetKeyboardLayoutNameW(LPWSTR pwszKLID);
inline BOOL GetKeyboardLayoutName(LPWSTR pwszKLID) {
    return GetKeyboardLayoutNameW(pwszKLID);
}
// The current layout cannot be unloaded (FALSE), nor the last one.
BOOL UnloadKeyboardLayout(HKL hkl);

namespace platform {

// Back to the default list and layout, without messages (between tests).
void ResetKeyboardLayouts();
// The desktop's active layout is now the standard one of the language with this BCP 47 tag ("ru-RU",
// or Qt's "ru_RU"; a tag without a known country takes the language's first locale): it joins the
// list and becomes current, with WM_INPUTLANGCHANGE. False for a language the layer does not know.
bool FollowDesktopLayout(std::u16string_view tag);

} // namespace platform
