/*
 * Converts menu items to owner-drawn and answers the measure, draw and key messages that follow
 * from it. Prepare walks a menu, records captions and images in the static maps, and packs the
 * measured sizes into each item's data. OnMeasureItem unpacks that value and OnDrawItem tests its
 * low byte, so both depend on preparation having run first. A low byte of zero marks a menu bar
 * item; pop-up items carry their height there. The maps are shared by all windows.
 */
#include "pelmarlib/app/CXMenu.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "pelmarlib/app/CMenuItem.h"
#include "pelmarlib/app/CWndMenuXP.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/controls/CxMemDC.h"
#include "pelmarlib/core/DrawingScopes.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "platform/afx/CDialog.h"
#include "platform/afx/CFrameWnd.h"
#include "platform/afx/CMDIFrameWnd.h"
#include "platform/afx/CView.h"
#include "platform/afx/CWinApp.h"
#include "platform/base/crt/WideCType.h"
#include "platform/win/controls/ToolbarStyles.h"

// Keyed by command id alone, so two menus with the same command share one entry and the caption
// recorded last wins.
std::unordered_map<int, CString> CXMenu::ms_sCaptions;
std::unordered_map<HMENU, CString> CXMenu::ms_sSubMenuCaptions;
// Prepare only adds missing entries here, so an image given through SetMenuItemImage takes
// precedence over a tool bar's.
std::unordered_map<int, CImgDesc> CXMenu::ms_Images;
std::unordered_map<HMENU, CImgDesc> CXMenu::ms_SubMenuImages;

namespace {

constexpr int kMaxText = 255;

// A DC to measure with, in the menu font: the main window's client DC, else the screen's.
class CMeasureDC {
public:
    // m_hWnd has to name the window the DC really came from, since ReleaseDC needs the same one;
    // it is therefore reset to null when the screen DC steps in.
    CMeasureDC() {
        CWnd* main = AfxGetMainWnd();
        m_hWnd = main != nullptr ? main->GetSafeHwnd() : nullptr;
        m_hDC = ::GetDC(m_hWnd);
        if (m_hDC == nullptr && m_hWnd != nullptr) {
            m_hWnd = nullptr;
            m_hDC = ::GetDC(nullptr);
        }
        m_pFont = std::make_unique<CFontDC>(m_hDC, CXMenu::CreateMenuFont());
    }
    ~CMeasureDC() {
        // The font scope works on m_hDC and must end before the DC is released. Left to automatic
        // member destruction, it would end only after this body had run.
        m_pFont.reset();
        ::ReleaseDC(m_hWnd, m_hDC);
    }
    CMeasureDC(const CMeasureDC&) = delete;
    CMeasureDC& operator=(const CMeasureDC&) = delete;
    operator HDC() const { return m_hDC; }

private:
    HWND m_hWnd = nullptr;
    HDC m_hDC = nullptr;
    std::unique_ptr<CFontDC> m_pFont;
};

int TextHeight(HDC hDC) {
    TEXTMETRICW tm{};
    GetTextMetricsW(hDC, &tm);
    return tm.tmHeight;
}

// Drops the entries of destroyed menus. erase returns the following iterator, which keeps the loop
// valid while it removes elements.
template <typename Map> void PurgeStaleMenus(Map& map) {
    for (auto it = map.begin(); it != map.end();) {
        it = ::IsMenu(it->first) ? std::next(it) : map.erase(it);
    }
}

BOOL CALLBACK CollectToolbar(HWND hwnd, LPARAM lParam) {
    if (PelmarAfxCompareClassName(hwnd, TOOLBARCLASSNAME)) {
        reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hwnd);
    }
    // TRUE keeps the enumeration going, so tool bars nested at any depth are collected.
    return TRUE;
}

std::vector<HWND> ToolbarsOf(CWnd* pFrame) {
    std::vector<HWND> bars;
    if (pFrame != nullptr && pFrame->GetSafeHwnd() != nullptr) {
        EnumChildWindows(pFrame->GetSafeHwnd(), &CollectToolbar, reinterpret_cast<LPARAM>(&bars));
    }
    return bars;
}

// The tool bars whose images the menu's commands take: the window's own when it is a frame with
// bars, else its parent frame's (the main frame's when that is an MDI child).
std::vector<HWND> ImageSources(CWnd* pWnd) {
    if (pWnd == nullptr) {
        return {};
    }
    if (pWnd->IsKindOf(RUNTIME_CLASS(CFrameWnd))) {
        std::vector<HWND> own = ToolbarsOf(pWnd);
        if (!own.empty()) {
            return own;
        }
    }
    CFrameWnd* frame = AfxGetParentFrame(pWnd);
    if (frame != nullptr && frame->IsKindOf(RUNTIME_CLASS(CMDIChildWnd))) {
        frame = AfxGetParentFrame(frame);
    }
    return ToolbarsOf(frame);
}

// The image of the first tool bar with a button for the command that has one.
bool ToolbarImage(const std::vector<HWND>& bars, UINT nID, CImgDesc& out) {
    for (HWND bar : bars) {
        TBBUTTONINFO info{};
        info.cbSize = sizeof info;
        info.dwMask = TBIF_COMMAND | TBIF_IMAGE;
        // A bar without the command answers -1. An image index of -1 names no picture in the list,
        // so the search moves on to the next bar.
        if (::SendMessage(bar, TB_GETBUTTONINFO, nID, reinterpret_cast<LPARAM>(&info)) < 0 ||
            static_cast<UINT>(info.idCommand) != nID || info.iImage == -1) {
            continue;
        }
        out = CImgDesc(reinterpret_cast<HIMAGELIST>(::SendMessage(bar, TB_GETIMAGELIST, 0, 0)), info.iImage);
        return true;
    }
    return false;
}

bool IsActiveChildSystemMenu(CWnd* pWnd, HMENU hMenu) {
    if (pWnd == nullptr || !pWnd->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd))) {
        return false;
    }
    CMDIChildWnd* child = static_cast<CMDIFrameWnd*>(pWnd)->MDIGetActive();
    // FALSE asks for the child's current system menu; TRUE would reset it to the default.
    return child != nullptr && child->GetSafeHwnd() != nullptr &&
           ::GetSystemMenu(child->GetSafeHwnd(), FALSE) == hMenu;
}

CCoWnd* CoWndOfWindow(CWnd* pWnd) {
    return g_pThisAPP != nullptr && pWnd != nullptr ? g_pThisAPP->GetCoWnd(pWnd) : nullptr;
}

// Measures the translated caption, not the one stored in the menu. DT_CALCRECT only adjusts the
// rectangle and draws nothing; an empty caption has width 0.
int BarCaptionWidth(HDC hDC, const CString& sText) {
    CString shown = sText;
    if (g_pThisAPP != nullptr && !shown.IsEmpty()) {
        shown = g_pThisAPP->TranslateString(sText.GetString(), u"CXMenu::SetXPLookNFeel", TRUE);
    }
    if (shown.IsEmpty()) {
        return 0;
    }
    RECT r{0, 0, 1000, 100};
    DrawText(hDC, shown.GetString(), shown.GetLength(), &r, DT_SINGLELINE | DT_CALCRECT);
    return r.right - r.left;
}

// Works in two passes because the items of a pop-up share their column widths: the first converts
// items and finds the widest caption and shortcut, the second writes those maxima into every item.
// Sub-menus are handled recursively with the same bMenuBar flag. Below a menu bar they therefore
// first receive bar-style data, which preparing the pop-up with bMenuBar FALSE replaces.
void Prepare(CWnd* pWnd, HMENU hMenu, BOOL bMenuBar, HDC hDC, int nItemHeight, int nSeparatorHeight,
             const std::vector<HWND>& bars, int nDepth) {
    const int count = ::GetMenuItemCount(hMenu);
    // The count is -1 for an invalid menu. The depth limit bounds the recursion.
    if (count <= 0 || nDepth > 32) {
        return;
    }
    CCoWnd* coWnd = CoWndOfWindow(pWnd);
    int widestCaption = 0;
    int widestShortCut = 0;
    for (int pos = 0; pos < count; ++pos) {
        char16_t text[kMaxText + 1] = {};
        MENUITEMINFO mii{};
        mii.cbSize = sizeof mii;
        mii.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
        mii.dwTypeData = text;
        mii.cch = kMaxText;
        if (!::GetMenuItemInfo(hMenu, static_cast<UINT>(pos), TRUE, &mii)) {
            continue;
        }
        const bool separator = (mii.fType & MFT_SEPARATOR) != 0;
        // An item that is already owner-drawn keeps the caption recorded earlier, so a menu can be
        // prepared at each opening. Bitmap items directly on a menu bar keep their system drawing.
        if ((mii.fType & MFT_OWNERDRAW) == 0 && (!bMenuBar || (mii.fType & MFT_BITMAP) == 0)) {
            MENUITEMINFO set{};
            set.cbSize = sizeof set;
            set.fMask = MIIM_FTYPE;
            set.fType = mii.fType | MFT_OWNERDRAW;
            if (bMenuBar) {
                set.fMask |= MIIM_DATA;
                // The low 16 bits stay zero, which marks a bar item. A caption 40 pixels wide is
                // stored as 0x00280000 and later measured as 44.
                set.dwItemData = static_cast<ULONG_PTR>(static_cast<UINT>(BarCaptionWidth(hDC, text)) << 16);
            }
            ::SetMenuItemInfo(hMenu, static_cast<UINT>(pos), TRUE, &set);
            if (!separator) {
                if (mii.hSubMenu != nullptr) {
                    CXMenu::ms_sSubMenuCaptions[mii.hSubMenu] = text;
                } else {
                    CXMenu::ms_sCaptions[static_cast<int>(mii.wID)] = text;
                }
                CImgDesc image;
                if (!bars.empty() && ToolbarImage(bars, mii.wID, image)) {
                    if (mii.hSubMenu != nullptr) {
                        // emplace leaves an existing image in place, unlike the caption
                        // assignments above, which overwrite.
                        CXMenu::ms_SubMenuImages.emplace(mii.hSubMenu, image);
                    } else {
                        CXMenu::ms_Images.emplace(static_cast<int>(mii.wID), image);
                    }
                }
            }
        }
        if (mii.hSubMenu != nullptr) {
            Prepare(pWnd, mii.hSubMenu, bMenuBar, hDC, nItemHeight, nSeparatorHeight, bars, nDepth + 1);
        }
        if (!bMenuBar) {
            const CMenuItem item(coWnd, hMenu, static_cast<UINT>(pos), TRUE);
            widestCaption = std::max(widestCaption, item.GetCaptionWidth(hDC));
            widestShortCut = std::max(widestShortCut, item.GetShortCutWidth(hDC));
        }
    }
    // Bar items received their data in the first pass and need no common column widths.
    if (bMenuBar) {
        return;
    }
    for (int pos = 0; pos < count; ++pos) {
        MENUITEMINFO mii{};
        mii.cbSize = sizeof mii;
        mii.fMask = MIIM_FTYPE;
        if (!::GetMenuItemInfo(hMenu, static_cast<UINT>(pos), TRUE, &mii)) {
            continue;
        }
        MENUITEMINFO set{};
        set.cbSize = sizeof set;
        set.fMask = MIIM_DATA;
        if (mii.fType & MFT_SEPARATOR) {
            // Only the height is stored. Both widths stay zero, so a separator never widens the
            // pop-up.
            set.dwItemData = static_cast<ULONG_PTR>(nSeparatorHeight);
        } else {
            // Layout: caption width in bits 16 to 31, shortcut width in bits 8 to 15, height in
            // bits 0 to 7. Widths of 120 and 50 with a height of 21 give 0x783215. The masks keep
            // one field from spilling into the next, so shortcut width and height have to stay
            // below 256.
            set.dwItemData = (static_cast<ULONG_PTR>(static_cast<UINT>(widestCaption) & 0xFFFF) << 16) |
                             (static_cast<ULONG_PTR>(widestShortCut & 0xFF) << 8) |
                             static_cast<ULONG_PTR>(nItemHeight & 0xFF);
        }
        ::SetMenuItemInfo(hMenu, static_cast<UINT>(pos), TRUE, &set);
    }
}

} // namespace

// The property's value only has to be non-null, because GetXPLookNFeel tests for its presence.
// Menus that are already prepared are not changed here.
void CXMenu::SetXPLookNFeel(CWnd* pWnd, BOOL bOn) {
    HWND hwnd = pWnd != nullptr ? pWnd->GetSafeHwnd() : nullptr;
    if (hwnd == nullptr) {
        return;
    }
    if (bOn) {
        ::SetProp(hwnd, XPWNDPROP_MENUXP, reinterpret_cast<HANDLE>(1));
    } else {
        ::RemoveProp(hwnd, XPWNDPROP_MENUXP);
    }
}

BOOL CXMenu::GetXPLookNFeel(CWnd* pWnd) {
    return pWnd != nullptr && GetXPLookNFeel(pWnd->GetSafeHwnd());
}

BOOL CXMenu::GetXPLookNFeel(HWND hWnd) {
    return hWnd != nullptr && ::GetProp(hWnd, XPWNDPROP_MENUXP) != nullptr;
}

void CXMenu::UpdateMenuBar(CWnd* pWnd) {
    // The look must have been switched on for the window beforehand, otherwise the bar stays as it
    // is.
    if (!GetXPLookNFeel(pWnd)) {
        return;
    }
    if (HMENU menu = ::GetMenu(pWnd->GetSafeHwnd())) {
        // Changing items does not redraw a visible menu bar, hence the explicit DrawMenuBar
        // afterwards.
        SetXPLookNFeel(pWnd, menu, TRUE, TRUE);
        ::DrawMenuBar(pWnd->GetSafeHwnd());
    }
}

int CXMenu::ItemHeight(int nTextHeight) {
    // A text height of 15 gives 21; anything up to 14 gives the minimum of 20. The result is never
    // 0, which would mark a bar item.
    return std::max(nTextHeight + 2, 16) + 4;
}

int CXMenu::SeparatorHeight(int nTextHeight) {
    // A text height of 15 gives 9.
    return nTextHeight / 2 + 2;
}

void CXMenu::SetXPLookNFeel(CWnd* pWnd, HMENU hMenu, BOOL bOn, BOOL bMenuBar) {
    if (!bOn || !::IsMenu(hMenu)) {
        return;
    }
    PurgeStaleMenus(ms_sSubMenuCaptions);
    PurgeStaleMenus(ms_SubMenuImages);
    // Carries the same menu font that OnDrawItem selects, so measured widths match the drawn text.
    // It has to live until Prepare returns.
    CMeasureDC dc;
    const int h = TextHeight(dc);
    std::vector<HWND> bars;
    // Tool bar images are looked up for pop-ups only; for a menu bar the list stays empty.
    if (!bMenuBar && pWnd != nullptr) {
        if (IsActiveChildSystemMenu(pWnd, hMenu)) {
            CMenuItem::ms_rcMRUMenuBarItem.SetRectEmpty();
            return; // the MDI child's system menu keeps the system look
        }
        bars = ImageSources(pWnd);
    }
    Prepare(pWnd, hMenu, bMenuBar, dc, ItemHeight(h), SeparatorHeight(h), bars, 0);
}

BOOL CXMenu::IsOwnerDrawn(HMENU hMenu) {
    MENUITEMINFO mii{};
    mii.cbSize = sizeof mii;
    mii.fMask = MIIM_FTYPE;
    // An empty menu has no item 0, so the call fails and the answer is FALSE.
    return ::GetMenuItemInfo(hMenu, 0, TRUE, &mii) && (mii.fType & MFT_OWNERDRAW) != 0;
}

void CXMenu::SetMRUMenuBarItem(const CRect& rc) {
    CMenuItem::ms_rcMRUMenuBarItem = rc;
}

void CXMenu::SetMenuItemImage(UINT nID, HIMAGELIST hImageList, int nIndex) {
    ms_Images[static_cast<int>(nID)] = CImgDesc(hImageList, nIndex);
}

// Reverses the packing done in Prepare. 0x783215 yields a height of 21 and a width of 120 + 50 +
// 42 = 212. A height of 0 means a bar item, whose width is the caption plus 4.
BOOL CXMenu::OnMeasureItem(MEASUREITEMSTRUCT* pMeasure) {
    if (pMeasure == nullptr || pMeasure->CtlType != ODT_MENU) {
        return FALSE;
    }
    const UINT data = static_cast<UINT>(pMeasure->itemData);
    const UINT height = data & 0xFF;
    const UINT caption = (data >> 16) & 0xFFFF;
    pMeasure->itemHeight = height;
    pMeasure->itemWidth = height == 0 ? caption + 4 : caption + ((data >> 8) & 0xFF) + 42;
    return TRUE;
}

BOOL CXMenu::OnDrawItem(DRAWITEMSTRUCT* pDraw, HWND hOwner) {
    if (pDraw == nullptr || pDraw->CtlType != ODT_MENU) {
        return FALSE;
    }
    // For menus, Windows passes the menu handle in hwndItem.
    const HMENU menu = reinterpret_cast<HMENU>(pDraw->hwndItem);
    CWnd* owner = hOwner != nullptr ? CWnd::FromHandle(hOwner) : nullptr;
    const CMenuItem item(CoWndOfWindow(owner), menu, pDraw->itemID, FALSE);
    const CRect rc(pDraw->rcItem);
    bool openBarItem = false;
    {
        // The inner block makes the font scope end first and the memory DC second, both before the
        // rectangle work below.
        CxMemDC mem(CDC::FromHandle(pDraw->hDC), &rc, RGB(255, 255, 255));
        CFontDC font(mem, CreateMenuFont());
        openBarItem =
            item.Draw(mem, rc, (pDraw->itemState & ODS_SELECTED) != 0, (pDraw->itemData & 0xFF) == 0,
                      (pDraw->itemState & ODS_HOTLIGHT) != 0, (pDraw->itemState & ODS_INACTIVE) != 0,
                      (pDraw->itemState & ODS_NOACCEL) != 0);
    }
    if (openBarItem && owner != nullptr) {
        CRect& open = CMenuItem::ms_rcMRUMenuBarItem;
        // The shared rectangle is converted in place, from the owner's client coordinates to
        // screen coordinates. GetMenuItemRect also answers in screen coordinates, so the vertical
        // edges of the bar's first item can be copied in directly.
        owner->ClientToScreen(&open);
        RECT first{};
        if (::GetMenuItemRect(hOwner, menu, 0, &first)) {
            open.top = first.top;
            open.bottom = first.bottom;
        }
        if (owner->IsKindOf(RUNTIME_CLASS(CDialog))) {
            open.OffsetRect(1, 0);
        }
    }
    ++CMenuItem::ms_nCheck;
    return TRUE;
}

LRESULT CXMenu::OnMenuChar(HMENU hMenu, UINT nChar, UINT nFlags) {
    // Only two cases are searched: no flags at all, or a pop-up that is not a system menu. Other
    // combinations return 0, which leaves the key to the system's default handling.
    const bool popup = (nFlags & MF_POPUP) != 0 && (nFlags & MF_SYSMENU) == 0;
    if (nFlags != 0 && !popup) {
        return 0;
    }
    const char16_t key = towupper(static_cast<char16_t>(nChar));
    const int count = ::GetMenuItemCount(hMenu);
    for (int pos = 0; pos < count; ++pos) {
        const CMenuItem item(nullptr, hMenu, static_cast<UINT>(pos), TRUE);
        CString caption;
        item.GetCaption(caption);
        caption.MakeUpper();
        // Starting at length - 2 keeps i + 1 inside the text, and captions shorter than two
        // characters skip the loop. A doubled ampersand is a literal one: in "R&&D" the second &
        // is rejected because of the one before it, so D is no access key.
        for (int i = caption.GetLength() - 2; i >= 0; --i) {
            if (caption[i] == u'&' && caption[i + 1] == key && (i == 0 || caption[i - 1] != u'&')) {
                // The low word is the item's zero-based position, not its command id. When several
                // items share a key, the first one is executed.
                return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(pos), MNC_EXECUTE));
            }
        }
    }
    return 0;
}

void CXMenu::InitializeHook() {
    CWndMenuXP::InitializeHook();
}

void CXMenu::UninitializeHook() {
    CWndMenuXP::UninitializeHook();
}

int CXMenu::GetOsKind() {
    OSVERSIONINFOEX info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionEx(&info)) {
        return 6;
    }
    if (info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
        // Version 4.0 gives 0; later members of that family, such as 4.10, give 1.
        return info.dwMajorVersion == 4 && info.dwMinorVersion == 0 ? 0 : 1;
    }
    if (info.dwPlatformId != VER_PLATFORM_WIN32_NT) {
        return 6;
    }
    if (info.dwMajorVersion <= 4) {
        return 2;
    }
    if (info.dwMajorVersion == 5) {
        // 5.0 gives 3, while 5.1 and 5.2 both give 4.
        return info.dwMinorVersion == 0 ? 3 : 4;
    }
    return 5;
}

HFONT CXMenu::CreateMenuFont() {
    NONCLIENTMETRICS ncm{};
    ncm.cbSize = sizeof ncm;
    // The query can fail, for instance when the system does not accept the structure's size, so a
    // fallback is needed.
    if (SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0)) {
        if (HFONT font = CreateFontIndirect(&ncm.lfMenuFont)) {
            return font;
        }
    }
    LOGFONT lf{};
    // The stock font is copied through its LOGFONT rather than returned itself, so the caller owns
    // and deletes the result on either path. The result is null if creation fails.
    GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    return CreateFontIndirect(&lf);
}

// Items that are already owner-drawn stay so, and Prepare does not record their captions again
// after this.
void CXMenu::ResetRegistries() {
    ms_sCaptions.clear();
    ms_sSubMenuCaptions.clear();
    ms_Images.clear();
    ms_SubMenuImages.clear();
    CMenuItem::ms_rcMRUMenuBarItem.SetRectEmpty();
}
