#pragma once
// One item of one menu as the owner-drawn look sees it: read from the menu, with the caption and
// image that CXMenu stored when it took the item over, measured and drawn in the library's flat look.

#include "pelmarlib/app/CImgDesc.h"
#include "platform/afx/AfxTypes.h"
#include "platform/base/string/CString.h"
#include "platform/win/WinApi.h"

class CCoWnd;

class CMenuItem {
public:
    CMenuItem();
    // Reads the item (by position or by command); a separator gets no caption or image.
    CMenuItem(CCoWnd* pOwner, HMENU hMenu, UINT nItem, BOOL bByPosition);
    CMenuItem(const CMenuItem&) = default;
    CMenuItem& operator=(const CMenuItem&) = default;

    // The translated caption before its first TAB; returns its length.
    int GetCaption(CString& sCaption) const;
    // The translated text after the first TAB; empty without one.
    int GetShortCut(CString& sShortCut) const;

    BOOL GetSeparator() const { return (m_info.fType & MFT_SEPARATOR) != 0; }
    BOOL GetChecked() const { return (m_info.fState & MFS_CHECKED) != 0; }
    BOOL GetRadio() const { return (m_info.fType & MFT_RADIOCHECK) != 0; }
    // Greyed or disabled: either bit makes the item one that cannot be chosen.
    BOOL GetDisabled() const { return (m_info.fState & MFS_GRAYED) != 0; }
    BOOL GetDefault() const { return (m_info.fState & MFS_DEFAULT) != 0; }
    HMENU GetPopup() const { return m_info.hSubMenu; }
    UINT GetID() const { return m_info.wID; }
    ULONG_PTR GetData() const { return m_info.dwItemData; }
    const CImgDesc& GetImage() const { return m_image; }

    // Pixel widths in the DC's current font (bold for the default item); 0 for separators.
    int GetCaptionWidth(HDC hDC) const;
    int GetShortCutWidth(HDC hDC) const;
    int GetHeight(HDC hDC) const;

    // Draws the item into rc; true only when it drew the open item of a menu bar.
    bool Draw(HDC hDC, const CRect& rc, bool bSelected, bool bMenuBar, bool bHotLight, bool bInactive,
              bool bNoAccel) const;

    // The screen rectangle of the menu-bar item whose drop-down is open, without its shadow strip;
    // empty when none.
    static CRect ms_rcMRUMenuBarItem;
    // Counts the items drawn; wraps at 256.
    static BYTE ms_nCheck;

    // Darkens one pixel to p percent of the same pixel of hSource (of hDC itself when null).
    static void DarkenPixel(HDC hDC, int x, int y, int nPercent, HDC hSource = nullptr);
    // The shadow level of a pixel at depth d (0 the outer edge) and position k along a strip.
    static int ShadowPercent(int d, int k);
    // Where depth d of a strip starts (the diagonal cut at its start).
    static int ShadowStart(int d) { return d == 0 ? 2 : d == 1 ? 1 : 0; }

private:
    void DrawMarks(HDC hDC, const CRect& rc, bool bSelected) const;
    UINT CommandIcon() const;

    MENUITEMINFO m_info{};
    CString m_sCaption;
    CImgDesc m_image;
    CCoWnd* m_pOwner = nullptr;
};
