/*
 * Gives the controls and the windows that use them one set of numbers and record layouts, with no
 * logic beyond a bit shift. Styles are flags for a window's style word, messages go to a control,
 * and notifications come back as a code inside a record. The records here that carry a
 * notification begin with an NMHDR, so a receiver reads the code first and then casts to the
 * fuller record. A message number has meaning only together with the window class: PBM_SETRANGE
 * and TTM_ACTIVATE are both 0x0401.
 */
#pragma once
// Styles, messages and notifications of the "SCROLLBAR", "msctls_progress32" and "msctls_updown32"
// controls and the WM_NOTIFY header, Windows' own numbers.

#include "platform/win/Handles.h"

// WM_NOTIFY's record and the common notification ranges
struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};
typedef NMHDR* LPNMHDR;
// The state image index of a tree or list item, as its state bits hold it.
constexpr UINT INDEXTOSTATEIMAGEMASK(UINT i) {
    // The index sits in bits 12 to 15, so 2 gives 0x2000; an index above 15 would spill into the
    // bits beyond that field.
    return i << 12;
}

// The codes count down from zero in unsigned arithmetic, which wraps by definition: NM_CLICK is
// 0xFFFFFFFE. Compare them as UINT, not as negative ints.
constexpr UINT NM_FIRST = 0U;
// Notifications the common controls share
constexpr UINT NM_CLICK = NM_FIRST - 2;
constexpr UINT NM_DBLCLK = NM_FIRST - 3;
constexpr UINT NM_RETURN = NM_FIRST - 4;
constexpr UINT NM_RCLICK = NM_FIRST - 5;
constexpr UINT NM_SETFOCUS = NM_FIRST - 7;
constexpr UINT NM_KILLFOCUS = NM_FIRST - 8;
constexpr UINT NM_CUSTOMDRAW = NM_FIRST - 12;

// Each control's range starts at its own offset below zero, which keeps its codes apart from the
// shared ones; UDN_DELTAPOS comes out as 0xFFFFFD2E.
constexpr UINT UDN_FIRST = 0U - 721U;
constexpr UINT TTN_FIRST = 0U - 520U;

// Scroll-bar control styles
constexpr DWORD SBS_HORZ = 0x0000;
constexpr DWORD SBS_VERT = 0x0001;
constexpr DWORD SBS_TOPALIGN = 0x0002;
// Shares its bit with SBS_TOPALIGN; SBS_VERT decides which of the two is meant, as it does for the
// bottom and right pair.
constexpr DWORD SBS_LEFTALIGN = 0x0002;
constexpr DWORD SBS_BOTTOMALIGN = 0x0004;
constexpr DWORD SBS_RIGHTALIGN = 0x0004;
constexpr DWORD SBS_SIZEBOX = 0x0008;
constexpr DWORD SBS_SIZEGRIP = 0x0010;

// Progress bar
constexpr DWORD PBS_SMOOTH = 0x01;
constexpr DWORD PBS_VERTICAL = 0x04;
constexpr DWORD PBS_MARQUEE = 0x08;
constexpr UINT PBM_SETRANGE = 0x0401;
constexpr UINT PBM_SETPOS = 0x0402;
constexpr UINT PBM_DELTAPOS = 0x0403;
constexpr UINT PBM_SETSTEP = 0x0404;
constexpr UINT PBM_STEPIT = 0x0405;
constexpr UINT PBM_SETRANGE32 = 0x0406;
constexpr UINT PBM_GETRANGE = 0x0407;
constexpr UINT PBM_GETPOS = 0x0408;
constexpr UINT PBM_SETBARCOLOR = 0x0409;
constexpr UINT PBM_SETMARQUEE = 0x040A;
constexpr UINT PBM_GETSTEP = 0x040D;
constexpr UINT PBM_GETBKCOLOR = 0x040E;
constexpr UINT PBM_GETBARCOLOR = 0x040F;
constexpr UINT PBM_SETSTATE = 0x0410;
constexpr UINT PBM_GETSTATE = 0x0411;
constexpr UINT CCM_SETBKCOLOR = 0x2001;
// The same number as CCM_SETBKCOLOR, so one switch cannot have a case for both.
constexpr UINT PBM_SETBKCOLOR = CCM_SETBKCOLOR;
constexpr int PBST_NORMAL = 1;
constexpr int PBST_ERROR = 2;
constexpr int PBST_PAUSED = 3;
// Holds the limits as full ints, whereas PBM_SETRANGE packs both into the 16-bit halves of one
// parameter.
struct PBRANGE {
    int iLow;
    int iHigh;
};
typedef PBRANGE* PPBRANGE;

// Up-down control
constexpr DWORD UDS_WRAP = 0x0001;
constexpr DWORD UDS_SETBUDDYINT = 0x0002;
constexpr DWORD UDS_ALIGNRIGHT = 0x0004;
constexpr DWORD UDS_ALIGNLEFT = 0x0008;
constexpr DWORD UDS_AUTOBUDDY = 0x0010;
constexpr DWORD UDS_ARROWKEYS = 0x0020;
constexpr DWORD UDS_HORZ = 0x0040;
constexpr DWORD UDS_NOTHOUSANDS = 0x0080;
constexpr DWORD UDS_HOTTRACK = 0x0100;
constexpr UINT UDM_SETRANGE = 0x0465;
constexpr UINT UDM_GETRANGE = 0x0466;
constexpr UINT UDM_SETPOS = 0x0467;
constexpr UINT UDM_GETPOS = 0x0468;
constexpr UINT UDM_SETBUDDY = 0x0469;
constexpr UINT UDM_GETBUDDY = 0x046A;
constexpr UINT UDM_SETACCEL = 0x046B;
constexpr UINT UDM_GETACCEL = 0x046C;
constexpr UINT UDM_SETBASE = 0x046D;
constexpr UINT UDM_GETBASE = 0x046E;
constexpr UINT UDM_SETRANGE32 = 0x046F;
constexpr UINT UDM_GETRANGE32 = 0x0470;
constexpr UINT UDM_SETPOS32 = 0x0471;
constexpr UINT UDM_GETPOS32 = 0x0472;
constexpr int UD_MAXVAL = 0x7FFF;
// The range is symmetric, -32767 to 32767, so -32768 lies outside it.
constexpr int UD_MINVAL = -UD_MAXVAL;
constexpr UINT UDN_DELTAPOS = UDN_FIRST - 1;
struct UDACCEL {
    UINT nSec;
    UINT nInc;
};
typedef UDACCEL* LPUDACCEL;
struct NMUPDOWN {
    NMHDR hdr;
    int iPos;
    // The proposed change, to be added to iPos, which is still the position before the step.
    int iDelta;
};
typedef NMUPDOWN* LPNMUPDOWN;

// Tooltips
constexpr DWORD TTS_ALWAYSTIP = 0x01;
constexpr DWORD TTS_NOPREFIX = 0x02;
constexpr DWORD TTS_NOANIMATE = 0x10;
constexpr DWORD TTS_NOFADE = 0x20;
constexpr DWORD TTS_BALLOON = 0x40;
constexpr UINT TTF_IDISHWND = 0x0001;
constexpr UINT TTF_CENTERTIP = 0x0002;
constexpr UINT TTF_RTLREADING = 0x0004;
constexpr UINT TTF_SUBCLASS = 0x0010;
constexpr UINT TTF_TRACK = 0x0020;
constexpr UINT TTF_ABSOLUTE = 0x0080;
constexpr UINT TTF_TRANSPARENT = 0x0100;
constexpr UINT TTF_DI_SETITEM = 0x8000;
// A marker with all bits set, not an address: compare lpszText with it before reading any text
// through the pointer.
#define LPSTR_TEXTCALLBACK ((LPTSTR)-1)
constexpr UINT TTM_ACTIVATE = 0x0401;
constexpr UINT TTM_SETDELAYTIME = 0x0403;
constexpr UINT TTM_RELAYEVENT = 0x0407;
constexpr UINT TTM_GETTOOLCOUNT = 0x040D;
constexpr UINT TTM_TRACKACTIVATE = 0x0411;
constexpr UINT TTM_TRACKPOSITION = 0x0412;
constexpr UINT TTM_SETMAXTIPWIDTH = 0x0418;
constexpr UINT TTM_GETMAXTIPWIDTH = 0x0419;
constexpr UINT TTM_POP = 0x041C;
constexpr UINT TTM_UPDATE = 0x041D;
constexpr UINT TTM_POPUP = 0x0422;
constexpr UINT TTM_ADDTOOL = 0x0432;
constexpr UINT TTM_DELTOOL = 0x0433;
constexpr UINT TTM_NEWTOOLRECT = 0x0434;
constexpr UINT TTM_GETTOOLINFO = 0x0435;
constexpr UINT TTM_SETTOOLINFO = 0x0436;
constexpr UINT TTM_GETTEXT = 0x0438;
constexpr UINT TTM_UPDATETIPTEXT = 0x0439;
constexpr WPARAM TTDT_AUTOMATIC = 0;
constexpr WPARAM TTDT_RESHOW = 1;
constexpr WPARAM TTDT_AUTOPOP = 2;
constexpr WPARAM TTDT_INITIAL = 3;
constexpr UINT TTN_GETDISPINFO = TTN_FIRST - 10;
constexpr UINT TTN_NEEDTEXT = TTN_GETDISPINFO;
constexpr UINT TTN_SHOW = TTN_FIRST - 1;
constexpr UINT TTN_POP = TTN_FIRST - 2;
struct TOOLINFO {
    UINT cbSize;
    UINT uFlags;
    HWND hwnd;    // the window the tool lies in; notifications go to it
    UINT_PTR uId; // the tool's id, or its window with TTF_IDISHWND
    RECT rect;    // in hwnd's client coordinates
    HINSTANCE hinst;
    LPTSTR lpszText; // a text, LPSTR_TEXTCALLBACK, or a string id with hinst
    LPARAM lParam;
    void* lpReserved;
};
typedef TOOLINFO* LPTOOLINFO;
typedef TOOLINFO TTTOOLINFO;
struct NMTTDISPINFO {
    NMHDR hdr;
    LPTSTR lpszText;
    // Room for 79 characters and the terminator; a longer text has to be supplied through lpszText
    // instead.
    TCHAR szText[80];
    HINSTANCE hinst;
    UINT uFlags;
    LPARAM lParam;
};
typedef NMTTDISPINFO* LPNMTTDISPINFO;
typedef NMTTDISPINFO TOOLTIPTEXT;
