/*
 * Reads one menu item, joins it with the caption and image that CXMenu keeps for it, then measures
 * and paints it with GDI. The constructor looks the texts up by submenu handle or command id; the
 * width methods and Draw get them through GetCaption and GetShortCut, which cut the same stored
 * string at its TAB, so measuring and drawing agree. Draw paints in layers: background, separator
 * or text, then DrawMarks for pop-up items. An open menu-bar item also leaves its rectangle in
 * ms_rcMRUMenuBarItem, which CWndMenuXP reads to join the drop-down to it. The shadow helpers are
 * shared with that class too.
 */
#include "pelmarlib/app/CMenuItem.h"

#include <algorithm>

#include "pelmarlib/app/CXMenu.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/controls/ColorFunctions.h"
#include "pelmarlib/forms/CCoWnd.h"
#include "pelmarlib/core/DrawingScopes.h"

CRect CMenuItem::ms_rcMRUMenuBarItem;
// CWndMenuXP compares the value before and after a WM_PRINT to learn whether items were painted
// meanwhile.
BYTE CMenuItem::ms_nCheck = 0;

namespace {

constexpr int kTextLeft = 30;    // captions start here in a pop-up
constexpr int kIconColumn = 22;  // the light column for icons and marks
constexpr int kShortCutGap = 12; // between the shortcut and the right edge
constexpr int kStrip = 4;        // the shadow strip of a menu-bar item

COLORREF Hls(int nColor, double fLight, double fSat) {
    return HLS_Adjust(GetSysColor(nColor), 0, fLight, fSat);
}

// With no application object or an empty text the result points into s itself, so it is valid only
// as long as s is; the callers copy it into a CString at once.
LPCWSTR Translated(const CString& s, LPCWSTR pszKey) {
    if (g_pThisAPP == nullptr || s.IsEmpty()) {
        return s.GetString();
    }
    return g_pThisAPP->TranslateString(s.GetString(), pszKey, TRUE);
}

// The pixel width of one line of text.
int TextWidth(HDC hDC, const CString& s, UINT nFormat) {
    if (s.IsEmpty()) {
        return 0;
    }
    // DT_CALCRECT draws nothing and, for a single line, moves the right edge to the end of the
    // text, so the 1000 does not limit the result.
    RECT r{0, 0, 1000, 100};
    DrawText(hDC, s.GetString(), s.GetLength(), &r, DT_SINGLELINE | DT_CALCRECT | nFormat);
    return r.right - r.left;
}

int TextHeight(HDC hDC) {
    TEXTMETRICW tm{};
    GetTextMetricsW(hDC, &tm);
    return tm.tmHeight;
}

void FillSolid(HDC hDC, const RECT& r, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    FillRect(hDC, &r, b);
    DeleteObject(b);
}

// Rectangle outlines with the pen and fills with the brush in one call, and leaves out the right
// and bottom edges of r. Both scopes must therefore still be alive when it runs.
void FrameAndFill(HDC hDC, const RECT& r, COLORREF pen, COLORREF brush) {
    CPenDC p(hDC, pen);
    CBrushDC b(hDC, brush);
    Rectangle(hDC, r.left, r.top, r.right, r.bottom);
}

// A failed query counts as cues being off.
bool KeyboardCuesOn() {
    BOOL on = FALSE;
    return SystemParametersInfo(SPI_GETKEYBOARDCUES, 0, &on, 0) && on;
}

// The one-colour silhouette of an image: every pixel the image covers takes the colour.
void DrawSilhouette(HDC hDC, const CImgDesc& img, int x, int y, COLORREF color) {
    HICON icon = ImageList_GetIcon(img.m_hImageList, img.m_nIndex, 0);
    if (icon == nullptr) {
        return;
    }
    // GetIconInfo creates new bitmaps for the mask and the colours; both belong to this function
    // and are deleted below.
    ICONINFO info{};
    if (GetIconInfo(icon, &info)) {
        BITMAP bm{};
        GetObject(info.hbmMask, sizeof bm, &bm);
        HDC mask = CreateCompatibleDC(hDC);
        HGDIOBJ old = SelectObject(mask, reinterpret_cast<HGDIOBJ>(info.hbmMask));
        // The mask is white where the image is transparent: keep the destination there, paint the
        // brush elsewhere.
        const COLORREF oldText = SetTextColor(hDC, RGB(0, 0, 0));
        // In a blit from a monochrome bitmap, 0 bits take the destination's text colour and 1 bits
        // its background colour. Black and white keep the mask's meaning intact whatever colours
        // the caller had set.
        const COLORREF oldBack = SetBkColor(hDC, RGB(255, 255, 255));
        {
            CBrushDC brush(hDC, color);
            BitBlt(hDC, x, y, bm.bmWidth, bm.bmHeight, mask, 0, 0, 0x00B8074A);
        }
        SetTextColor(hDC, oldText);
        SetBkColor(hDC, oldBack);
        // The mask has to leave the DC first, because a bitmap still selected into a DC cannot be
        // deleted.
        SelectObject(mask, old);
        DeleteDC(mask);
        DeleteObject(info.hbmMask);
        if (info.hbmColor != nullptr) {
            DeleteObject(info.hbmColor);
        }
    }
    DestroyIcon(icon);
}

// The icon is loaded without LR_SHARED, so the caller owns it and must call DestroyIcon. Null when
// no module has the icon or loading fails.
HICON LoadSmallIcon(UINT nIconID) {
    LPCTSTR name = MAKEINTRESOURCE(nIconID);
    HINSTANCE module = AfxFindResourceHandle(name, RT_GROUP_ICON);
    if (module == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<HICON>(LoadImage(module, name, IMAGE_ICON, 16, 16, 0));
}

} // namespace

CMenuItem::CMenuItem() {
    m_info.cbSize = sizeof m_info;
}

// The mask does not ask for the item's text, because the caption comes from CXMenu's maps. If the
// item cannot be read, m_info goes back to zeros and the object acts as an enabled item with id 0
// and no caption or image.
CMenuItem::CMenuItem(CCoWnd* pOwner, HMENU hMenu, UINT nItem, BOOL bByPosition) : m_pOwner(pOwner) {
    m_info.cbSize = sizeof m_info;
    m_info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_DATA;
    if (!::GetMenuItemInfo(hMenu, nItem, bByPosition, &m_info)) {
        m_info = MENUITEMINFO{};
        m_info.cbSize = sizeof m_info;
        return;
    }
    m_info.dwTypeData = nullptr;
    m_info.cch = 0;
    if (GetSeparator()) {
        return;
    }
    // A pop-up is found by its submenu handle, a plain command by its id. An item missing from the
    // maps keeps an empty caption and the default image.
    if (m_info.hSubMenu != nullptr) {
        if (auto it = CXMenu::ms_sSubMenuCaptions.find(m_info.hSubMenu);
            it != CXMenu::ms_sSubMenuCaptions.end()) {
            m_sCaption = it->second;
        }
        if (auto it = CXMenu::ms_SubMenuImages.find(m_info.hSubMenu); it != CXMenu::ms_SubMenuImages.end()) {
            m_image = it->second;
        }
    } else {
        const int id = static_cast<int>(m_info.wID);
        if (auto it = CXMenu::ms_sCaptions.find(id); it != CXMenu::ms_sCaptions.end()) {
            m_sCaption = it->second;
        }
        if (auto it = CXMenu::ms_Images.find(id); it != CXMenu::ms_Images.end()) {
            m_image = it->second;
        }
    }
}

// The whole stored string, TAB included, is translated before it is cut. If "&Open\tCtrl+O" comes
// back unchanged, the TAB is at 5, the caption is "&Open" and the result is 5: the ampersand still
// counts.
int CMenuItem::GetCaption(CString& sCaption) const {
    sCaption = Translated(m_sCaption, u"CMenuItem::GetCaption");
    const int tab = sCaption.Find(u'\t');
    if (tab >= 0) {
        sCaption = sCaption.Left(tab);
    }
    return sCaption.GetLength();
}

int CMenuItem::GetShortCut(CString& sShortCut) const {
    const CString all = Translated(m_sCaption, u"CMenuItem::GetShortCut");
    const int tab = all.Find(u'\t');
    // Starts one past the TAB: "&Open\tCtrl+O" gives "Ctrl+O".
    sShortCut = tab >= 0 ? all.Mid(tab + 1) : CString();
    return sShortCut.GetLength();
}

int CMenuItem::GetCaptionWidth(HDC hDC) const {
    if (GetSeparator()) {
        return 0;
    }
    CString caption;
    GetCaption(caption);
    // Draw turns the ampersand into an underline, but DT_NOPREFIX would measure it as a character,
    // so the first one is taken out before measuring.
    const int amp = caption.Find(u'&');
    if (amp >= 0) {
        caption.Delete(amp, 1);
    }
    CBoldDC bold(hDC, GetDefault() != FALSE);
    return TextWidth(hDC, caption, DT_NOPREFIX);
}

int CMenuItem::GetShortCutWidth(HDC hDC) const {
    if (GetSeparator()) {
        return 0;
    }
    CString shortcut;
    GetShortCut(shortcut);
    // Draw writes the shortcut of a default item in bold as well, so it has to be measured that
    // way.
    CBoldDC bold(hDC, GetDefault() != FALSE);
    return TextWidth(hDC, shortcut, DT_NOPREFIX);
}

// With a text height of 16 an item is 20 pixels high and a separator 10.
int CMenuItem::GetHeight(HDC hDC) const {
    const int h = TextHeight(hDC);
    return GetSeparator() ? h / 2 + 2 : h + 4;
}

// Source and target use the same coordinates. GetPixel returns CLR_INVALID outside the clipping
// region, and such a pixel is left alone. The division rounds down: 93 percent of 240 gives 223.
void CMenuItem::DarkenPixel(HDC hDC, int x, int y, int nPercent, HDC hSource) {
    const COLORREF c = GetPixel(hSource != nullptr ? hSource : hDC, x, y);
    if (c == CLR_INVALID) {
        return;
    }
    SetPixel(
        hDC, x, y,
        RGB(GetRValue(c) * nPercent / 100, GetGValue(c) * nPercent / 100, GetBValue(c) * nPercent / 100));
}

// Deeper pixels are darker, except near the start of the strip, where the level is held back to
// soften the corner. At d = 3 the result is 93 for k = 0, 88 for k = 1, 83 for k = 2 and 78 from k
// = 3 on; at d = 0 it is 93 throughout.
int CMenuItem::ShadowPercent(int d, int k) {
    int a = d;
    if (k == 0) {
        a = 0;
    } else if (k == 1) {
        a = d >= 2 ? 1 : 0;
    } else if (k == 2) {
        a = std::min(d, 2);
    }
    return 93 - 5 * a;
}

// 0 means no icon. A pop-up is never looked up, since the icons are asked for by command id.
UINT CMenuItem::CommandIcon() const {
    if (m_pOwner == nullptr || GetPopup() != nullptr) {
        return 0;
    }
    return m_pOwner->GetCommandIcon(GetID());
}

// The first mark available wins: the command's icon, then the stored image, then the radio dot or
// check mark. The frame of a checked item is painted before all of them, so an icon or image lies
// on top of it.
void CMenuItem::DrawMarks(HDC hDC, const CRect& rc, bool bSelected) const {
    const bool disabled = GetDisabled() != FALSE;
    const bool checked = GetChecked() != FALSE;
    const COLORREF checkColor = disabled     ? Hls(COLOR_BTNFACE, 0.73, 0)
                                : !bSelected ? Hls(COLOR_HIGHLIGHT, 0.7, -0.57)
                                             : Hls(COLOR_HIGHLIGHT, 0.5, -0.5);
    if (checked) {
        FrameAndFill(hDC, RECT{rc.left + 1, rc.top + 1, rc.left + 20, rc.bottom - 1},
                     GetSysColor(COLOR_HIGHLIGHT), checkColor);
    }
    // An icon that cannot be loaded falls through to the stored image.
    if (const UINT iconID = CommandIcon()) {
        if (HICON icon = LoadSmallIcon(iconID)) {
            const bool hot = bSelected && !disabled;
            if (hot) {
                // Raised: a shadow where the icon would lie, the icon itself one pixel up and left.
                DrawIconEx(hDC, rc.left + 3, rc.top + 3, icon, 16, 16, 0, nullptr, DI_MASK);
                DrawIconEx(hDC, rc.left + 2, rc.top + 2, icon, 16, 16, 0, nullptr, DI_NORMAL);
            } else {
                DrawIconEx(hDC, rc.left + 3, rc.top + 3, icon, 16, 16, 0, nullptr, DI_NORMAL);
            }
            DestroyIcon(icon);
            return;
        }
    }
    if (m_image.IsUsable()) {
        // Four cases result: a disabled item shows only the grey silhouette at offset 3; an
        // enabled, selected, unchecked one shows the silhouette at 4 and the image at 2, which
        // looks raised; a checked or an unselected one shows just the image at 3.
        if (disabled || (bSelected && !checked)) {
            const bool enabledSelected = bSelected && !disabled;
            const int s = enabledSelected ? 1 : 0;
            DrawSilhouette(hDC, m_image, rc.left + 3 + s, rc.top + 3 + s,
                           enabledSelected ? Hls(COLOR_HIGHLIGHT, 0.5, -0.66) : Hls(COLOR_BTNFACE, -0.27, 0));
        }
        if (!disabled) {
            const int d = bSelected && !checked ? 2 : 3;
            ImageList_Draw(m_image.m_hImageList, m_image.m_nIndex, hDC, rc.left + d, rc.top + d,
                           ILD_TRANSPARENT);
        }
        return;
    }
    if (!checked) {
        return;
    }
    if (GetRadio()) {
        // With rc.left = 0 the centre is x = 12 and the dot's box runs from 8 up to 15, so it is 7
        // pixels wide and sits in the middle of the check frame.
        const int cx = (2 * rc.left + 25) / 2;
        const int cy = (rc.top + rc.bottom) / 2;
        const COLORREF dot = disabled ? Hls(COLOR_BTNFACE, -0.27, 0) : GetSysColor(COLOR_MENUTEXT);
        {
            CPenDC p(hDC, dot);
            CBrushDC b(hDC, dot);
            Ellipse(hDC, cx - 4, cy - 3, cx + 3, cy + 4);
        }
        // Puts one pixel at the dot's lower right back to the check colour.
        SetPixel(hDC, cx + 1, cy + 2, checkColor);
        return;
    }
    // The system's check mark is a mask, black on white: laid over the check colour.
    const int w = 15;
    const int h = rc.Height();
    HDC mark = CreateCompatibleDC(hDC);
    HBITMAP bmp = CreateCompatibleBitmap(hDC, w, h);
    HGDIOBJ old = SelectObject(mark, reinterpret_cast<HGDIOBJ>(bmp));
    RECT r{0, 0, w, h};
    DrawFrameControl(mark, &r, DFC_MENU, DFCS_MENUCHECK);
    // SRCAND keeps the background under white and turns black parts black. Three rows fewer are
    // copied because the target starts three rows down; the full height would run past rc.bottom.
    BitBlt(hDC, rc.left + 5, rc.top + 3, w, h - 3, mark, 0, 0, SRCAND);
    SelectObject(mark, old);
    DeleteObject(bmp);
    DeleteDC(mark);
}

// A true result tells the caller that ms_rcMRUMenuBarItem has just been set. On a menu bar the
// last kStrip pixels of rc are kept free for the shadow in every state, so an item's frame and
// text stay in place when it opens.
bool CMenuItem::Draw(HDC hDC, const CRect& rc, bool bSelected, bool bMenuBar, bool bHotLight, bool bInactive,
                     bool bNoAccel) const {
    const bool disabled = GetDisabled() != FALSE;
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    bool openBarItem = false;
    // 1. The background.
    if (bMenuBar && bSelected) {
        ms_rcMRUMenuBarItem = CRect(rc.left, rc.top, rc.right - kStrip, rc.bottom);
        FrameAndFill(hDC, ms_rcMRUMenuBarItem, GetSysColor(COLOR_3DDKSHADOW), Hls(COLOR_BTNFACE, 0.2, 0));
        // DarkenPixel works on the colour already there, so the strip has to be reset first;
        // otherwise each repaint would darken the shadow further.
        FillSolid(hDC, RECT{rc.right - kStrip, rc.top, rc.right, rc.bottom}, face);
        const int height = rc.Height();
        for (int d = 0; d < kStrip; ++d) {
            const int x = rc.right - 1 - d;
            // The outermost column, d = 0, begins 6 pixels below rc.top, the next one 5 and the
            // inner two 4, which cuts the top corner diagonally.
            for (int k = ShadowStart(d); k < height - 1 - std::max(d, 1); ++k) {
                DarkenPixel(hDC, x, rc.top + 4 + k, ShadowPercent(d, k));
            }
        }
        openBarItem = true;
    } else if (bSelected || (bHotLight && !bInactive)) {
        const COLORREF fill = disabled ? Hls(COLOR_BTNFACE, 0.73, 0) : Hls(COLOR_HIGHLIGHT, 0.7, -0.57);
        if (bMenuBar) {
            FrameAndFill(hDC, RECT{rc.left, rc.top, rc.right - kStrip, rc.bottom},
                         GetSysColor(COLOR_HIGHLIGHT), fill);
            FillSolid(hDC, RECT{rc.right - kStrip, rc.top, rc.right, rc.bottom}, face);
        } else {
            FrameAndFill(hDC, rc, GetSysColor(COLOR_HIGHLIGHT), fill);
        }
    } else if (!bMenuBar) {
        // The minimum keeps the light column inside a narrow item; if rc.right is below 22, the
        // second rectangle is empty.
        FillSolid(hDC, RECT{rc.left, rc.top, std::min<int>(rc.right, kIconColumn), rc.bottom},
                  Hls(COLOR_BTNFACE, 0.2, 0));
        FillSolid(hDC, RECT{std::min<int>(rc.right, kIconColumn), rc.top, rc.right, rc.bottom},
                  Hls(COLOR_BTNFACE, 0.75, 0));
    } else {
        FillSolid(hDC, rc, face);
    }
    // 2. A separator is a line and nothing else.
    if (GetSeparator()) {
        CPenDC pen(hDC, Hls(COLOR_BTNFACE, -0.18, 0));
        const int y = (rc.top + rc.bottom) / 2;
        MoveToEx(hDC, rc.left + kTextLeft, y, nullptr);
        LineTo(hDC, rc.right - 1, y);
        return openBarItem;
    }
    // 3. The caption and the shortcut.
    CString caption;
    // An item without a caption gets no shortcut either, as both are drawn in this branch.
    if (GetCaption(caption) > 0) {
        // Inactive is tested before disabled, so all items of an inactive menu share one text
        // colour.
        const COLORREF text = bInactive  ? GetSysColor(COLOR_BTNSHADOW)
                              : disabled ? Hls(COLOR_BTNFACE, -0.18, 0)
                                         : GetSysColor(COLOR_MENUTEXT);
        const COLORREF oldText = SetTextColor(hDC, text);
        const int oldMode = SetBkMode(hDC, TRANSPARENT);
        // DT_HIDEPREFIX drops only the underline; the ampersand is still consumed. The user's
        // system setting for keyboard cues overrides bNoAccel.
        const UINT hide = bNoAccel && !KeyboardCuesOn() ? DT_HIDEPREFIX : 0;
        if (!bMenuBar) {
            CBoldDC bold(hDC, GetDefault() != FALSE);
            RECT r{rc.left + kTextLeft, rc.top, rc.right, rc.bottom};
            DrawText(hDC, caption.GetString(), caption.GetLength(), &r,
                     DT_SINGLELINE | DT_VCENTER | DT_LEFT | hide);
            CString shortcut;
            if (GetShortCut(shortcut) > 0) {
                // Caption and shortcut share one row and nothing here keeps them apart, so the
                // item's width must allow for both measured widths and the margins.
                RECT s{rc.left, rc.top, rc.right - kShortCutGap, rc.bottom};
                DrawText(hDC, shortcut.GetString(), shortcut.GetLength(), &s,
                         DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
            }
        } else {
            RECT r{rc.left, rc.top, rc.right - kStrip, rc.bottom};
            DrawText(hDC, caption.GetString(), caption.GetLength(), &r,
                     DT_SINGLELINE | DT_VCENTER | DT_CENTER | hide);
        }
        SetBkMode(hDC, oldMode);
        SetTextColor(hDC, oldText);
    }
    // 4. Marks and icons of pop-up items.
    if (!bMenuBar) {
        DrawMarks(hDC, rc, bSelected);
    }
    return openBarItem;
}
