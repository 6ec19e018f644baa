#pragma once
// The tool bar control's class name and the messages that others ask tool bars with, Windows' own
// numbers. The control itself is not part of the layer yet; code that asks a window of this class
// gets whatever the window answers.

#include "platform/win/Handles.h"
#include "platform/win/msg/MessageIds.h"

constexpr const char16_t* TOOLBARCLASSNAME = u"ToolbarWindow32";

// TB_BUTTONCOUNT answers the number of buttons; TB_GETITEMRECT fills the RECT at lParam with the
// rectangle of the button at index wParam and answers non-zero.
constexpr UINT TB_BUTTONCOUNT = WM_USER + 24;
constexpr UINT TB_GETITEMRECT = WM_USER + 29;
constexpr UINT TB_GETIMAGELIST = WM_USER + 49;
constexpr UINT TB_GETBUTTONINFOW = WM_USER + 63;
constexpr UINT TB_GETBUTTONINFO = TB_GETBUTTONINFOW;

constexpr DWORD TBIF_IMAGE = 0x00000001;
constexpr DWORD TBIF_TEXT = 0x00000002;
constexpr DWORD TBIF_STATE = 0x00000004;
constexpr DWORD TBIF_STYLE = 0x00000008;
constexpr DWORD TBIF_LPARAM = 0x00000010;
constexpr DWORD TBIF_COMMAND = 0x00000020;
constexpr DWORD TBIF_SIZE = 0x00000040;
constexpr DWORD TBIF_BYINDEX = 0x80000000;

// TB_GETBUTTONINFO: wParam the command (or the index with TBIF_BYINDEX); answers the button's index
// or -1.
struct TBBUTTONINFOW {
    UINT cbSize;
    DWORD dwMask;
    int idCommand;
    int iImage;
    BYTE fsState;
    BYTE fsStyle;
    WORD cx;
    DWORD_PTR lParam;
    LPWSTR pszText;
    int cchText;
};
typedef TBBUTTONINFOW TBBUTTONINFO;
typedef TBBUTTONINFOW* LPTBBUTTONINFO;
