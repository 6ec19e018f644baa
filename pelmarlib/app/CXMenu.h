#pragma once
// The library's owner-drawn menu look. A window that wants it carries the property
// "XPWndProp_MenuXP"; its menus are prepared (items turned owner-drawn, their captions and images
// stored here) when they open, and the window hands WM_MEASUREITEM, WM_DRAWITEM and WM_MENUCHAR to
// the handlers below before its own processing:
//   - on creation: CXMenu::SetXPLookNFeel(this); a frame with a menu bar then UpdateMenuBar(this);
//   - WM_INITMENUPOPUP, after the default: SetXPLookNFeel(this, hPopup, GetXPLookNFeel(this));
//   - WM_MEASUREITEM / WM_DRAWITEM: OnMeasureItem / OnDrawItem first, the default when they say no;
//   - WM_MENUCHAR: OnMenuChar when IsOwnerDrawn(hMenu), else the default.

#include <unordered_map>

#include "pelmarlib/app/CImgDesc.h"
#include "platform/afx/AfxTypes.h"
#include "platform/base/string/CString.h"
#include "platform/win/WinApi.h"

class CWnd;

// The window properties of the look.
constexpr const char16_t* XPWNDPROP_MENUXP = u"XPWndProp_MenuXP";
constexpr const char16_t* XPWNDPROP_OLDPROC = u"XPWndProp_OldProc";

class CXMenu {
public:
    CXMenu() = delete;

    static void SetXPLookNFeel(CWnd* pWnd, BOOL bOn = TRUE);
    static BOOL GetXPLookNFeel(CWnd* pWnd);
    static BOOL GetXPLookNFeel(HWND hWnd);
    // Prepares the window's menu bar when the window has the look and a menu.
    static void UpdateMenuBar(CWnd* pWnd);
    // Prepares the menu and its sub-menus for the window; nothing happens when bOn is FALSE.
    static void SetXPLookNFeel(CWnd* pWnd, HMENU hMenu, BOOL bOn = TRUE, BOOL bMenuBar = FALSE);
    // Whether the menu's first item is owner-drawn.
    static BOOL IsOwnerDrawn(HMENU hMenu);
    static void SetMRUMenuBarItem(const CRect& rc);
    // An image of the application's own for a command (replacing an older one).
    static void SetMenuItemImage(UINT nID, HIMAGELIST hImageList, int nIndex);

    static BOOL OnMeasureItem(MEASUREITEMSTRUCT* pMeasure);
    static BOOL OnDrawItem(DRAWITEMSTRUCT* pDraw, HWND hOwner);
    static LRESULT OnMenuChar(HMENU hMenu, UINT nChar, UINT nFlags);

    // Install and remove the painted frame of pop-up menu windows (counted).
    static void InitializeHook();
    static void UninitializeHook();

    // The version kind of the system, numbered as the application numbers it (0 Windows 95 ... 4 XP,
    // 5 Vista or later, 6 another platform); the frame's shadow is drawn below 4.
    static int GetOsKind();
    // The font of the menus (the system's menu font); a new font the caller deletes.
    static HFONT CreateMenuFont();

    // The item height and separator height of a pop-up for a text height.
    static int ItemHeight(int nTextHeight);
    static int SeparatorHeight(int nTextHeight);

    // Captions as read from the resources, by command id and by sub-menu.
    static std::unordered_map<int, CString> ms_sCaptions;
    static std::unordered_map<HMENU, CString> ms_sSubMenuCaptions;
    static std::unordered_map<int, CImgDesc> ms_Images;
    static std::unordered_map<HMENU, CImgDesc> ms_SubMenuImages;

    // Forgets every caption and image (tests).
    static void ResetRegistries();
};
