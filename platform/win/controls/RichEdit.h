#pragma once
// "RichEdit20W" as far as the program uses it: a plain-text field with the edit control's behaviour
// (the "EDIT" procedure does the work) and the rich edit's own messages for selections, limits and
// text ranges. Formatting (character and paragraph formats, streams, background colours) is not
// offered; the event mask is kept but the edit's notifications are sent whatever it holds.

#include "platform/win/Handles.h"

#define RICHEDIT_CLASS (u"RichEdit20W")

struct CHARRANGE {
    LONG cpMin;
    LONG cpMax;
};
struct TEXTRANGE {
    CHARRANGE chrg;
    LPTSTR lpstrText; // room for cpMax - cpMin characters and the terminating null
};
struct GETTEXTLENGTHEX {
    DWORD flags;
    UINT codepage;
};

constexpr UINT EM_EXGETSEL = 0x0434;
constexpr UINT EM_EXLIMITTEXT = 0x0435;
constexpr UINT EM_EXLINEFROMCHAR = 0x0436;
constexpr UINT EM_EXSETSEL = 0x0437;
constexpr UINT EM_GETSELTEXT = 0x043E;
constexpr UINT EM_GETEVENTMASK = 0x043B;
constexpr UINT EM_HIDESELECTION = 0x043F;
constexpr UINT EM_SETEVENTMASK = 0x0445;
constexpr UINT EM_GETTEXTRANGE = 0x044B;
constexpr UINT EM_GETTEXTLENGTHEX = 0x045F;

constexpr DWORD ENM_NONE = 0x00000000;
constexpr DWORD ENM_CHANGE = 0x00000001;
constexpr DWORD ENM_UPDATE = 0x00000002;
constexpr DWORD ENM_SCROLL = 0x00000004;
constexpr DWORD ENM_KEYEVENTS = 0x00010000;
constexpr DWORD ENM_MOUSEEVENTS = 0x00020000;
constexpr DWORD ENM_SELCHANGE = 0x00080000;

namespace platform::controls {

LRESULT CALLBACK RichEditWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

} // namespace platform::controls
