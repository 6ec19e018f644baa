#pragma once
// Menus: menu data in a handle table, menu tables registered as RT_MENU resources, the menu bar of a
// top-level window, pop-up menus (windows of class "#32768") and the menu loop that tracks them.
//
// Handles are unique and never reused; every function answers a stale handle as Win32 answers an
// invalid one (FALSE, -1 or null, with ERROR_INVALID_MENU_HANDLE).

#include <cstddef>

#include "platform/win/Handles.h"
#include "platform/win/menu/OwnerDraw.h"

// Item flags of the classic functions (AppendMenu, InsertMenu, ModifyMenu, CheckMenuItem, ...).
constexpr UINT MF_INSERT = 0x00000000;
constexpr UINT MF_CHANGE = 0x00000080;
constexpr UINT MF_APPEND = 0x00000100;
constexpr UINT MF_DELETE = 0x00000200;
constexpr UINT MF_REMOVE = 0x00001000;
constexpr UINT MF_BYCOMMAND = 0x00000000;
constexpr UINT MF_BYPOSITION = 0x00000400;
constexpr UINT MF_SEPARATOR = 0x00000800;
constexpr UINT MF_ENABLED = 0x00000000;
constexpr UINT MF_GRAYED = 0x00000001;
constexpr UINT MF_DISABLED = 0x00000002;
constexpr UINT MF_UNCHECKED = 0x00000000;
constexpr UINT MF_CHECKED = 0x00000008;
constexpr UINT MF_USECHECKBITMAPS = 0x00000200;
constexpr UINT MF_STRING = 0x00000000;
constexpr UINT MF_BITMAP = 0x00000004;
constexpr UINT MF_OWNERDRAW = 0x00000100;
constexpr UINT MF_POPUP = 0x00000010;
constexpr UINT MF_MENUBARBREAK = 0x00000020;
constexpr UINT MF_MENUBREAK = 0x00000040;
constexpr UINT MF_UNHILITE = 0x00000000;
constexpr UINT MF_HILITE = 0x00000080;
constexpr UINT MF_DEFAULT = 0x00001000;
constexpr UINT MF_SYSMENU = 0x00002000;
constexpr UINT MF_HELP = 0x00004000;
constexpr UINT MF_RIGHTJUSTIFY = 0x00004000;
constexpr UINT MF_MOUSESELECT = 0x00008000;
constexpr UINT MF_END = 0x00000080; // menu tables: the last item of its level

constexpr UINT MFT_STRING = MF_STRING;
constexpr UINT MFT_BITMAP = MF_BITMAP;
constexpr UINT MFT_MENUBARBREAK = MF_MENUBARBREAK;
constexpr UINT MFT_MENUBREAK = MF_MENUBREAK;
constexpr UINT MFT_OWNERDRAW = MF_OWNERDRAW;
constexpr UINT MFT_RADIOCHECK = 0x00000200;
constexpr UINT MFT_SEPARATOR = MF_SEPARATOR;
constexpr UINT MFT_RIGHTORDER = 0x00002000;
constexpr UINT MFT_RIGHTJUSTIFY = MF_RIGHTJUSTIFY;

constexpr UINT MFS_GRAYED = 0x00000003;
constexpr UINT MFS_DISABLED = MFS_GRAYED;
constexpr UINT MFS_CHECKED = MF_CHECKED;
constexpr UINT MFS_HILITE = MF_HILITE;
constexpr UINT MFS_ENABLED = MF_ENABLED;
constexpr UINT MFS_UNCHECKED = MF_UNCHECKED;
constexpr UINT MFS_UNHILITE = MF_UNHILITE;
constexpr UINT MFS_DEFAULT = MF_DEFAULT;

constexpr UINT MIIM_STATE = 0x00000001;
constexpr UINT MIIM_ID = 0x00000002;
constexpr UINT MIIM_SUBMENU = 0x00000004;
constexpr UINT MIIM_CHECKMARKS = 0x00000008;
constexpr UINT MIIM_TYPE = 0x00000010;
constexpr UINT MIIM_DATA = 0x00000020;
constexpr UINT MIIM_STRING = 0x00000040;
constexpr UINT MIIM_BITMAP = 0x00000080;
constexpr UINT MIIM_FTYPE = 0x00000100;

// Bitmap items that the system draws (the buttons of a maximised MDI child in the menu bar).
#define HBMMENU_CALLBACK (reinterpret_cast<HBITMAP>(static_cast<INT_PTR>(-1)))
#define HBMMENU_SYSTEM (reinterpret_cast<HBITMAP>(static_cast<INT_PTR>(1)))
#define HBMMENU_MBAR_RESTORE (reinterpret_cast<HBITMAP>(static_cast<INT_PTR>(2)))
#define HBMMENU_MBAR_MINIMIZE (reinterpret_cast<HBITMAP>(static_cast<INT_PTR>(3)))
#define HBMMENU_MBAR_CLOSE (reinterpret_cast<HBITMAP>(static_cast<INT_PTR>(5)))
#define HBMMENU_MBAR_CLOSE_D (reinterpret_cast<HBITMAP>(static_cast<INT_PTR>(6)))
#define HBMMENU_MBAR_MINIMIZE_D (reinterpret_cast<HBITMAP>(static_cast<INT_PTR>(7)))
#define HBMMENU_POPUP_CLOSE (reinterpret_cast<HBITMAP>(static_cast<INT_PTR>(8)))
#define HBMMENU_POPUP_RESTORE (reinterpret_cast<HBITMAP>(static_cast<INT_PTR>(9)))
#define HBMMENU_POPUP_MAXIMIZE (reinterpret_cast<HBITMAP>(static_cast<INT_PTR>(10)))
#define HBMMENU_POPUP_MINIMIZE (reinterpret_cast<HBITMAP>(static_cast<INT_PTR>(11)))

struct MENUITEMINFOW {
    UINT cbSize;
    UINT fMask;
    UINT fType;
    UINT fState;
    UINT wID;
    HMENU hSubMenu;
    HBITMAP hbmpChecked;
    HBITMAP hbmpUnchecked;
    ULONG_PTR dwItemData;
    LPWSTR dwTypeData;
    UINT cch;
    HBITMAP hbmpItem;
};
typedef MENUITEMINFOW MENUITEMINFO;
typedef MENUITEMINFOW* LPMENUITEMINFO;
typedef const MENUITEMINFOW* LPCMENUITEMINFO;

// GetMenuDefaultItem
constexpr UINT GMDI_USEDISABLED = 0x0001;
constexpr UINT GMDI_GOINTOPOPUPS = 0x0002;

// TrackPopupMenu(Ex)
constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_CENTERALIGN = 0x0004;
constexpr UINT TPM_RIGHTALIGN = 0x0008;
constexpr UINT TPM_TOPALIGN = 0x0000;
constexpr UINT TPM_VCENTERALIGN = 0x0010;
constexpr UINT TPM_BOTTOMALIGN = 0x0020;
constexpr UINT TPM_HORIZONTAL = 0x0000;
constexpr UINT TPM_VERTICAL = 0x0040;
constexpr UINT TPM_NONOTIFY = 0x0080;
constexpr UINT TPM_RETURNCMD = 0x0100;
constexpr UINT TPM_RECURSE = 0x0001;
constexpr UINT TPM_HORPOSANIMATION = 0x0400;
constexpr UINT TPM_HORNEGANIMATION = 0x0800;
constexpr UINT TPM_VERPOSANIMATION = 0x1000;
constexpr UINT TPM_VERNEGANIMATION = 0x2000;
constexpr UINT TPM_NOANIMATION = 0x4000;
constexpr UINT TPM_LAYOUTRTL = 0x8000;

struct TPMPARAMS {
    UINT cbSize;
    RECT rcExclude; // screen rectangle the menu must not cover
};
typedef TPMPARAMS* LPTPMPARAMS;

// WM_MENUCHAR answers (high word; the low word is the item position).
constexpr WORD MNC_IGNORE = 0;
constexpr WORD MNC_CLOSE = 1;
constexpr WORD MNC_EXECUTE = 2;
constexpr WORD MNC_SELECT = 3;

// WM_ENTERIDLE's wParam while a menu is open.
constexpr WPARAM MSGF_MENU = 2; // MSGF_DIALOGBOX is the dialog manager's

// Menu tables: the resource form of a menu. Items are listed in order; an MF_POPUP item is followed by
// its own items; MF_END marks the last item of each level (the last top-level item ends the table).
//   static const MENUTABLEITEM kMain[] = {
//       {MF_POPUP, 0, u"&File"},
//       {MF_STRING, 57600, u"&New\tCtrl+N"},
//       {MF_SEPARATOR, 0, nullptr},
//       {MF_END, 57665, u"E&xit"},
//       {MF_POPUP | MF_END, 0, u"&Help"},
//       {MF_END, 57664, u"&About"},
//   };
//   static platform::MenuRegistration s_main(u"tandor2", platform::ResourceModuleKind::Program, 128, kMain);
struct MENUTABLEITEM {
    WORD flags; // MF_POPUP, MF_END, MF_SEPARATOR, MF_GRAYED, MF_CHECKED, MF_HELP, MF_MENUBREAK, ...
    WORD id;    // the command; ignored for pop-ups
    const char16_t* text;
};
typedef MENUTABLEITEM MENUTEMPLATE;
typedef const MENUTEMPLATE* LPCMENUTEMPLATE;

// Data
HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and its sub-menus; every handle among them goes stale.
BOOL DestroyMenu(HMENU hMenu);
BOOL IsMenu(HMENU hMenu);
BOOL AppendMenu(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCTSTR lpNewItem);
BOOL InsertMenu(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCTSTR lpNewItem);
BOOL ModifyMenu(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCTSTR lpNewItem);
// Takes the item out; its sub-menu stays alive.
BOOL RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags);
// Takes the item out and destroys its sub-menu.
BOOL DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags);
HMENU GetSubMenu(HMENU hMenu, int nPos);
int GetMenuItemCount(HMENU hMenu);
// -1 for a pop-up item and for a position out of range.
UINT GetMenuItemID(HMENU hMenu, int nPos);
// The text (null destination: its length); 0 when the item does not exist.
int GetMenuString(HMENU hMenu, UINT uIDItem, LPTSTR lpString, int cchMax, UINT flags);
// By command, items of sub-menus are found too (depth-first, the first match).
BOOL GetMenuItemInfo(HMENU hmenu, UINT item, BOOL fByPosition, LPMENUITEMINFO lpmii);
BOOL SetMenuItemInfo(HMENU hmenu, UINT item, BOOL fByPositon, LPCMENUITEMINFO lpmii);
BOOL InsertMenuItem(HMENU hmenu, UINT item, BOOL fByPosition, LPCMENUITEMINFO lpmi);
// The previous state (MF_CHECKED or MF_UNCHECKED), -1 when the item does not exist.
DWORD CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck);
// Checks one item of the range [first, last] as a radio item and unchecks the others.
BOOL CheckMenuRadioItem(HMENU hmenu, UINT first, UINT last, UINT check, UINT flags);
// The previous MF_GRAYED/MF_DISABLED bits, -1 when the item does not exist.
BOOL EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable);
// The item's flags; for a pop-up item the number of its items in the high byte of the low word.
UINT GetMenuState(HMENU hMenu, UINT uId, UINT uFlags);
BOOL SetMenuDefaultItem(HMENU hMenu, UINT uItem, UINT fByPos);
UINT GetMenuDefaultItem(HMENU hMenu, UINT fByPos, UINT gmdiFlags);
BOOL HiliteMenuItem(HWND hWnd, HMENU hMenu, UINT uIDHiliteItem, UINT uHilite);

// Resources: the RT_MENU table of the module (a null module searches the chain). Each load makes a new
// menu that the caller owns.
HMENU LoadMenu(HINSTANCE hInstance, LPCTSTR lpMenuName);
// A table in the form above, read up to the MF_END of its last top-level item.
HMENU LoadMenuIndirect(const MENUTEMPLATE* lpMenuTemplate);

// The window's copy of the system menu, made on first use; bRevert destroys the copy (null result).
HMENU GetSystemMenu(HWND hWnd, BOOL bRevert);

// The menu bar of a top-level window. The window owns its menu: destroying the window destroys it.
HMENU GetMenu(HWND hWnd);
// Recomputes the frame (the bar's height may change) and redraws the bar.
BOOL SetMenu(HWND hWnd, HMENU hMenu);
BOOL DrawMenuBar(HWND hWnd);
// Screen rectangle of an item of the window's menu bar or of an open pop-up menu.
BOOL GetMenuItemRect(HWND hWnd, HMENU hMenu, UINT uItem, LPRECT lprcItem);
// The item position under a screen point (-1 for none), for the bar of hWnd or an open pop-up.
int MenuItemFromPoint(HWND hWnd, HMENU hMenu, POINT ptScreen);

// Shows the menu at (x, y) (screen) and tracks it until an item is chosen or the menu is dismissed.
// With TPM_RETURNCMD the chosen command is returned and nothing is sent; without it the command is
// posted to the owner as WM_COMMAND and the result is TRUE when an item was chosen. TPM_NONOTIFY
// sends none of the menu-loop notifications. In test mode the loop runs the next modal script of kind
// platform::test::kModalPopupMenu when it becomes idle (see MenuScript.h).
BOOL TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int nReserved, HWND hWnd, const RECT* prcRect);
BOOL TrackPopupMenuEx(HMENU hMenu, UINT uFlags, int x, int y, HWND hwnd, LPTPMPARAMS lptpm);
// Ends the menu loop of the calling thread (nothing chosen).
BOOL EndMenu();

namespace platform {

// A table with its length: the form the resource registry holds. Stops at the last top-level MF_END
// or at the end of the table, whichever comes first; null when the table is malformed (a pop-up with
// no items).
HMENU LoadMenuTable(const MENUTABLEITEM* items, size_t count);

enum class ResourceModuleKind;
// Registers a static menu table as the RT_MENU resource id when constructed.
class MenuRegistration {
public:
    MenuRegistration(const char16_t* module, ResourceModuleKind kind, WORD id, const MENUTABLEITEM* items,
                     size_t count);
    template <size_t N>
    MenuRegistration(const char16_t* module, ResourceModuleKind kind, WORD id,
                     const MENUTABLEITEM (&items)[N])
        : MenuRegistration(module, kind, id, items, N) {}
};

// Called after a menu handle went stale (DestroyMenu, DeleteMenu, ModifyMenu, a window's destruction),
// once per handle, sub-menus included; the wrappers of handles drop theirs here.
typedef void (*MenuDestroyedListener)(HMENU menu);
void AddMenuDestroyedListener(MenuDestroyedListener listener);

// The window of the menu loop's top pop-up (class "#32768"), null when no menu is open.
HWND OpenPopupMenuWindow();
// Drops every menu without messages (test reset).
void ResetMenus();

} // namespace platform
