#pragma once
// Window and drawing helpers that the window code of every deliverable shares: rectangle fitting,
// monitor work areas, rotated text, window-class registration, the clipboard test, icons, the
// computer's name and the library's compatibility flags.

#include "platform/afx/CWnd.h"
#include "platform/afx/collections/CMap.h"
#include "platform/base/string/CString.h"
#include "platform/kits/ximage/CxImageA.h"
#include "platform/win/WinApi.h"
#include "platform/win/controls/CommonStyles.h"

class CCoWnd;

// Moves the rectangle inside the bounds; one larger than the bounds is cut with bShrink, otherwise
// aligned to the top and left edges.
RECT PutRectToRect(RECT rect, RECT bounds, int bShrink);
// The rectangle with the corners in either order.
void MakeRect(int x1, int x2, int y1, int y2, RECT& out);
// The work area (the screen without task bars) of the monitor nearest to the rectangle.
RECT GetNearestMonitorRect(RECT rect);

// One line of text in the rectangle, drawn as the selected font's escapement asks: 0 across (with an
// ellipsis; flag 1 centres vertically), -900 downward and 900 upward (flag 1 centres across the
// rectangle, flag 2 puts the line at its right). Any other escapement draws nothing.
void DrawTextRect(HDC hDC, RECT& rect, LPCWSTR pszText, int nLength, DWORD dwFlags);

// TRUE unless the clipboard holds a non-empty Unicode text that the window can read.
BOOL IsClipboardEmpty(HWND hWnd);

// Registers the class for the application's module with DefWindowProc once; later calls with the same
// name only return it. A refused registration throws CResourceException.
LPCWSTR PelmarRegisterWndClass(LPCWSTR pszClassName, UINT nStyle, HCURSOR hCursor = nullptr,
                               HBRUSH hBackground = nullptr, HICON hIcon = nullptr);
// Whether the window's class name (at most 31 characters) is the name, ignoring case.
BOOL PelmarAfxCompareClassName(HWND hWnd, LPCWSTR pszClassName);
// Whether the window is the ancestor or lies below it in the parent chain.
BOOL IsChildEx(HWND hAncestor, HWND hWnd);
// Leaves out of the DC's clipping region (in hParent's client coordinates) what the child shows: its
// window rectangle, cut to its window region when it has one, so a parent's background still covers
// the rest of a child shaped smaller than its rectangle.
void ExcludeChildShape(HDC hDC, HWND hChild, HWND hParent);

// The resource type of pictures.
#define RT_PELMAR_IMAGE MAKEINTRESOURCE(2110)
// A new image (the caller's) of the picture resource of type 2110 with that name or id, searched in
// the module or, without one, in the application's modules; null when it is missing or does not
// decode as the type (0 JPEG, 1 PNG, 2 GIF, 3 BMP, any other: recognised from the bytes).
CxImageA* CreateImageFromResource(LPCWSTR pszName, imageTypes nType, HINSTANCE hModule = nullptr);
CxImageA* CreateImageFromResource(UINT nID, imageTypes nType, HINSTANCE hModule = nullptr);

// The icon from the module that holds an icon resource with that id.
HICON AfxLoadIcon(UINT nIconID);

// The platform knows no remote log-on apart from the local one: always FALSE.
BOOL IsTerminalServerSession();
// The computer's name, at most 15 characters; empty when the platform cannot give it.
CString GetComputerNameW();

// The library's word of compatibility flags (0 at start; the application object clears it).
void FIX_MEKT41_PROBLEMS(DWORD dwBits);
BOOL IS_FIX_MEKT41(DWORD dwBits);
void ResetCompatibilityFlags();

// The access manager's answer for a right of a protected class.
BOOL IsAllowed(int nObject, int nRight);

// The window itself or the nearest of its parents whose framework object is of the class (or
// derived from it); null when none.
CWnd* GetParentWindow(CWnd* pWnd, CRuntimeClass* pClass);
// The same, but from a window whose co-window has a co-parent with a window the walk goes on at that
// window: from in-place editors and floating controls to their logical owners.
CWnd* GetParentWindowUsingCoWnd(CWnd* pWnd, CRuntimeClass* pClass);

// WM_NOTIFY to the target from the sender's window (null: none) with its control id; the answer.
LRESULT SendNotify(CWnd* pTarget, CWnd* pSender, UINT nCode);

// A notification header that also carries the sending co-window.
struct NMHDREX : NMHDR {
    CCoWnd* pCoWnd;

    // The window handle and control id of the co-window's window (0 without one).
    NMHDREX(CCoWnd* pSender, UINT nCode);
    // To the target, else the window of the sender's notify handler, else its window's parent; 0
    // when there is nobody to tell.
    LRESULT SendNotify(CWnd* pTarget = nullptr);
};

// The windows GetInsideWindows collects, each with 0.
using InsideWindowsMap = CMap<HWND, HWND, char, char&>;

// A library button names the windows enabled and disabled with it.
class IDependentWindowsOwner {
public:
    virtual ~IDependentWindowsOwner() = default;
    virtual void ExportDependetWindows(InsideWindowsMap& map, int bEnabled, int bAll) = 0;
};

// Collects into the map the children of the window's parent (of the window itself with bChildren)
// that lie inside the window's rectangle: both corners, or one with bPartial. The windows that depend
// on a library button lying inside join them. Returns the number of windows in the map.
int GetInsideWindows(HWND hWnd, InsideWindowsMap& map, int bPartial, int bCollect, int bChildren);

// Asks the document windows of the library's main frame to close, one at a time, the active first;
// FALSE when one refuses (it stays active), TRUE when none is left or the main window is no such frame.
// With none left the frame's bars are brought up to date at once.
BOOL CloseAllWindows();
