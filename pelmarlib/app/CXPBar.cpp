/*
 * Runs a docking bar whose client area holds a scrolling stack of small dialogs with self-painted
 * captions. CXPBar sizes one CXPBarInner to its client area and forwards work to it; that
 * container owns the stacked dialogs and places them by the heights they report. Command updates
 * go from the bar to the container and on to each dialog, and a command list reports back whether
 * it should be shown. A change in a list sets a new target height, which timer steps approach
 * while the container moves the dialogs below. A click on a list item is posted to the main
 * window, while WM_COMMAND from controls climbs from parent to parent.
 */
#include "pelmarlib/app/CXPBar.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/controls/CxButton.h"
#include "pelmarlib/controls/CxMemDC.h"
#include "platform/afx/AfxGdi.h"
#include "platform/afx/CMenu.h"
#include "platform/kits/ximage/CxImageA.h"
#include "platform/win/sys/SystemMetrics.h"

#include <algorithm>
#include <cstdlib>

IMPLEMENT_DYNAMIC(CXPBarDialog, CxDialog)
IMPLEMENT_DYNAMIC(CXPBarMenuCommands, CXPBarDialog)
IMPLEMENT_DYNAMIC(CXPBarInner, CWnd)
IMPLEMENT_DYNAMIC(CXPBar, CExtControlBar)

namespace {

// These values are theme colour ids to be looked up through GetColor, not RGB values to hand to
// GDI.
constexpr DWORD kColorText = 0x20000;
constexpr DWORD kColorBack = 0x30000;
constexpr DWORD kColorFace = 0x40000;
constexpr DWORD kColorHotFill = 0x50000;
constexpr DWORD kColorHotText = 0x60000;
constexpr DWORD kColorHotFrame = 0x70000;
constexpr DWORD kColorCaption = 0xE0000;
constexpr DWORD kColorCaptionText = 0xF0000;
constexpr DWORD kColorItemText = 0x100000;
constexpr DWORD kColorItemDisabled = 0x100002;
constexpr int kMaxMenuText = 1024;
constexpr int kItemIndent = 3;
constexpr int kIconLeft = 5;
// Measured from the item's left edge. The icon starts at 5 and is 16 wide, so it ends at 21 and
// leaves 8 pixels before the text.
constexpr int kCaptionLeft = 29;

// A null pointer and an image object without a usable picture both count as no picture.
bool Valid(const CxImageA* p) {
    return p != nullptr && p->IsValid();
}

void FillWith(HDC hdc, const RECT& r, COLORREF c) {
    HBRUSH brush = ::CreateSolidBrush(c);
    ::FillRect(hdc, &r, brush);
    ::DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
}

// The text up to its first line break or TAB.
CString FirstLine(const CString& text, bool bTabToo) {
    for (int i = 0; i < text.GetLength(); ++i) {
        const TCHAR c = text[i];
        // With bTabToo, "Open\tCtrl+O" gives "Open", which drops the shortcut part of a menu text.
        // Without it only line breaks cut the string.
        if (c == u'\n' || c == u'\r' || (bTabToo && c == u'\t'))
            return text.Left(i);
    }
    return text;
}

COLORREF ThemeColor(CCoWnd* pCoWnd, DWORD nID) {
    return pCoWnd->GetColor(nID);
}

} // namespace

// ---- CXPBarDialog

CXPBarDialog::CXPBarDialog(UINT nIDTemplate, CWnd* pParent) : CxDialog(nIDTemplate, pParent) {}

// Frees only the images whose ownership flag is set; the others remain the caller's.
CXPBarDialog::~CXPBarDialog() {
    if (m_bOwnsImage)
        delete m_pImage;
    if (m_bOwnsBgImage)
        delete m_pBgImage;
}

// The caller allocates pDialog and keeps its own pointer to it, since a failed creation returns
// null without deleting the object.
CXPBarDialog* CXPBarDialog::CreateBar(UINT nIDTemplate, CWnd* pParent, CXPBarDialog* pDialog,
                                      LPCWSTR pszTitle) {
    if (pDialog == nullptr || !pDialog->Create(nIDTemplate, pParent))
        return nullptr;
    if (pszTitle != nullptr)
        pDialog->SetTitle(pszTitle);
    return pDialog;
}

CRect CXPBarDialog::GetDefRect() {
    return m_rcContent;
}

// Leaves bChanged alone, and the container looks at the FALSE result only when bChanged is set. A
// plain dialog therefore keeps the visibility it was inserted with.
BOOL CXPBarDialog::UpdateUI(CFrameWnd*, int&) {
    return FALSE;
}

void CXPBarDialog::SetImage(CxImageA* pImage, int bOwns) {
    // The pointer comparison lets the same image be set again, for instance to change its
    // ownership, without freeing it first.
    if (m_bOwnsImage && m_pImage != pImage)
        delete m_pImage;
    m_pImage = pImage;
    m_bOwnsImage = bOwns;
    // SWP_FRAMECHANGED forces a new WM_NCCALCSIZE, because the height of the picture takes part in
    // the caption height.
    if (m_hWnd != nullptr)
        SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
}

void CXPBarDialog::SetBgImage(CxImageA* pImage, int bOwns) {
    if (m_bOwnsBgImage && m_pBgImage != pImage)
        delete m_pBgImage;
    m_pBgImage = pImage;
    m_bOwnsBgImage = bOwns;
    if (m_hWnd != nullptr)
        Invalidate();
}

BOOL CXPBarDialog::OnInitDialog() {
    const BOOL result = CxDialog::OnInitDialog();
    // The dialog paints its own caption.
    ModifyStyle(WS_CAPTION, 0, SWP_FRAMECHANGED);
    return result;
}

// The larger of the system caption with frame and border, and the picture height plus 2. With
// system values 23 and 3 and a border of 2 the first is 28, so a 16-pixel picture leaves 28 and a
// 32-pixel one raises it to 34.
int CXPBarDialog::CaptionHeight() const {
    int h = ::GetSystemMetrics(SM_CYCAPTION) + ::GetSystemMetrics(SM_CYDLGFRAME) + m_nBorder;
    if (Valid(m_pImage))
        h = std::max(h, static_cast<int>(m_pImage->GetHeight()) + 2);
    return h;
}

// Paints everything outside the client area: background, outline, caption band, picture and title.
// It relies on m_rcCaption, which the handling of WM_NCCALCSIZE stores beforehand in the same
// window-relative coordinates.
void CXPBarDialog::PaintFrame() {
    CRect rcWindow;
    GetWindowRect(&rcWindow);
    // The origin of a window DC is the window's top left corner, so the screen rectangle is
    // shifted to start at 0,0.
    rcWindow.OffsetRect(-rcWindow.left, -rcWindow.top);
    CRect rcClient;
    GetClientRect(&rcClient);
    ClientToScreen(&rcClient);
    CRect rcWin2;
    GetWindowRect(&rcWin2);
    // The client rectangle went to screen coordinates above; subtracting the window origin makes
    // it window-relative like the rest.
    rcClient.OffsetRect(-rcWin2.left, -rcWin2.top);

    CWindowDC wdc(this);
    // Without this the background fill below would cover the client area and its controls.
    wdc.ExcludeClipRect(&rcClient);
    CxMemDC dc(&wdc, &rcWindow, ThemeColor(this, kColorBack));
    HDC hdc = dc.GetSafeHdc();
    FillWith(hdc, rcWindow, ThemeColor(this, kColorBack));
    CRect frame = rcClient;
    // With a border of 2 this inflates by 3, so the one-pixel outline leaves two clear pixels
    // around the client area.
    frame.InflateRect(m_nBorder + 1, m_nBorder + 1);
    HPEN pen = ::CreatePen(PS_SOLID, 1, ThemeColor(this, kColorCaption));
    HGDIOBJ oldPen = ::SelectObject(hdc, reinterpret_cast<HGDIOBJ>(pen));
    // The null brush makes Rectangle draw the outline alone and keep the background inside it.
    HGDIOBJ oldBrush = ::SelectObject(hdc, ::GetStockObject(NULL_BRUSH));
    ::Rectangle(hdc, frame.left, frame.top, frame.right, frame.bottom);
    ::SelectObject(hdc, oldBrush);
    ::SelectObject(hdc, oldPen);
    ::DeleteObject(reinterpret_cast<HGDIOBJ>(pen));
    CRect band = m_rcCaption;
    // The band is at most one system caption high and sits at the bottom. With a caption area of
    // 34 and a system caption of 23 it runs from 11 to 34, and a tall picture rises above it.
    band.top = std::max(band.top, band.bottom - ::GetSystemMetrics(SM_CYCAPTION));
    FillWith(hdc, band, ThemeColor(this, kColorCaption));

    CRect text = m_rcCaption;
    text.left += 5;
    if (Valid(m_pImage)) {
        // The picture starts one pixel below the top edge, which is half of the 2 pixels
        // CaptionHeight adds to its height.
        const CRect at(text.left, 1, text.left + static_cast<int>(m_pImage->GetWidth()),
                       1 + static_cast<int>(m_pImage->GetHeight()));
        m_pImage->Draw(hdc, at);
        text.left += static_cast<int>(m_pImage->GetWidth()) + 5;
    }
    CFont* pFont = g_pThisAPP != nullptr ? g_pThisAPP->GetFont(0) : nullptr;
    // A null oldFont means that no font was selected, so the DC's own font is used and nothing is
    // put back at the end.
    HGDIOBJ oldFont = pFont != nullptr ? ::SelectObject(hdc, pFont->GetSafeHandle()) : nullptr;
    ::SetBkMode(hdc, TRANSPARENT);
    ::SetTextColor(hdc, ThemeColor(this, kColorCaptionText));
    const CString& title = GetTitle();
    CString shown = title;
    // A dialog without a title of its own shows its window text.
    if (shown.IsEmpty())
        GetWindowText(shown);
    ::DrawText(hdc, shown.GetString(), shown.GetLength(), &text,
               DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    if (oldFont != nullptr)
        ::SelectObject(hdc, oldFont);
}

LRESULT CXPBarDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        // The parent gets the command first, and the break then lets the base class handle it as
        // well.
        if (CWnd* pParent = GetParent())
            pParent->SendMessage(WM_COMMAND, wParam, lParam);
        break;
    case WM_NCCALCSIZE: {
        // Whatever wParam says, lParam points at a rectangle first: either a plain RECT or the
        // first one of NCCALCSIZE_PARAMS. The cast therefore serves both forms of the message.
        if (lParam == 0)
            break;
        RECT& rc = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0];
        const int caption = CaptionHeight();
        const int width = rc.right - rc.left;
        // Relative to the window, as PaintFrame needs it; only the width is taken from the
        // proposed rectangle.
        m_rcCaption = CRect(m_nBorder, 0, width - m_nBorder, caption);
        const int side = ::GetSystemMetrics(SM_CXDLGFRAME) + m_nBorder;
        const int bottom = ::GetSystemMetrics(SM_CYDLGFRAME) + m_nBorder;
        // The min and max calls keep the client rectangle from turning inside out in a window
        // smaller than its frame. With a height of 10 and a caption of 28, top stops at bottom and
        // the client height is 0. This matters for command lists, which shrink to height 0.
        rc.top = std::min(rc.bottom, rc.top + caption);
        rc.left = std::min(rc.right, rc.left + side);
        rc.right = std::max(rc.left, rc.right - side);
        rc.bottom = std::max(rc.top, rc.bottom - bottom);
        return 0;
    }
    case WM_NCPAINT:
        // Returning without the base class keeps the system from drawing its own frame over this
        // one.
        PaintFrame();
        return 0;
    case WM_ERASEBKGND:
        return TRUE;
    case WM_SIZE: {
        const LRESULT r = CxDialog::WindowProc(message, wParam, lParam);
        // RDW_FRAME is needed because the caption and outline stretch with the window and lie
        // outside the client area. The base class handles the new size first.
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
        return r;
    }
    default:
        break;
    }
    return CxDialog::WindowProc(message, wParam, lParam);
}

// ---- CXPBarMenuCommands

CXPBarMenuCommands::CXPBarMenuCommands() : CXPBarDialog(0, nullptr) {}

CXPBarMenuCommands::~CXPBarMenuCommands() = default;

BOOL CXPBarMenuCommands::Create(UINT, CWnd* pParentWnd) {
    // No background brush is registered, since Paint fills the whole client area itself.
    LPCTSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW));
    // The size is provisional: the container sets the width and the height steps lead to the real
    // height.
    return CreateEx(0, cls, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 1, 100), pParentWnd, 0);
}

void CXPBarMenuCommands::AddItem(UINT nID, const CString& text) {
    // Keys are insertion numbers from 0. Using the count stays unique because items are removed
    // only all together, in LoadFromMenu.
    const long key = static_cast<long>(m_items.GetCount());
    if (auto* el = m_items.AddElement(key)) {
        el->value.caption = text;
        el->value.nID = nID;
        // Items count as enabled until the first UpdateUI pass decides otherwise.
        el->value.bEnabled = 1;
    }
    if (m_hWnd != nullptr)
        SetTimer(kXPTimerRecalc, 500, nullptr);
}

// Returns this so that calls can be chained. An id of 0 produces a separator whatever the text,
// because painting and hit testing go by the id alone.
CXPBarMenuCommands* CXPBarMenuCommands::InsertItem(UINT nID, LPCWSTR pszText) {
    if (nID == static_cast<UINT>(-1))
        return this;
    CString text;
    if (pszText != nullptr) {
        text = pszText;
    } else {
        text.LoadString(nID);
        text = FirstLine(text, false);
    }
    AddItem(nID, text);
    return this;
}

CXPBarMenuCommands* CXPBarMenuCommands::InsertSep() {
    AddItem(0, CString());
    return this;
}

CXPBarMenuCommands* CXPBarMenuCommands::LoadFromMenu(UINT nMenuID, int nSubMenu) {
    CMenu menu;
    if (menu.LoadMenu(nMenuID)) {
        LoadFromMenu(&menu, nSubMenu);
        // The items keep their own caption strings, so the menu is needed only while it is being
        // read.
        menu.DestroyMenu();
    }
    return this;
}

// Replaces the whole list with the commands of pMenu, or of its submenu at nSubMenu; -1 takes
// pMenu itself. A null menu or a missing submenu leaves the list empty.
CXPBarMenuCommands* CXPBarMenuCommands::LoadFromMenu(CMenu* pMenu, int nSubMenu) {
    if (pMenu != nullptr && nSubMenu != -1)
        pMenu = pMenu->GetSubMenu(nSubMenu);
    m_items.RemoveAll();
    // It points into an item that has just been removed, so it must be cleared together with the
    // items.
    m_pCurrent = nullptr;
    if (pMenu == nullptr)
        return this;
    const int n = pMenu->GetMenuItemCount();
    for (int i = 0; i < n; ++i) {
        const UINT nID = pMenu->GetMenuItemID(i);
        if (nID == static_cast<UINT>(-1))
            continue; // opens a submenu
        if (nID == 0) {
            InsertSep();
            continue;
        }
        CString text;
        pMenu->GetMenuString(static_cast<UINT>(i), text, MF_BYPOSITION);
        if (text.GetLength() > kMaxMenuText)
            text = text.Left(kMaxMenuText);
        if (g_pThisAPP != nullptr)
            text = g_pThisAPP->TranslateString(text, u"CXPBarMenuCommands::LoadFromMenu", TRUE);
        InsertItem(nID, FirstLine(text, true));
    }
    RecalcClientSize();
    if (m_hWnd != nullptr)
        SetTimer(kXPTimerRecalc, 500, nullptr);
    return this;
}

// Compares the address only, so new contents at the same address give FALSE. The first call with
// null also gives FALSE, since null is the starting value.
BOOL CXPBarMenuCommands::IsNeedUpdate(void* p) {
    if (p == m_pLastUpdate)
        return FALSE;
    m_pLastUpdate = p;
    return TRUE;
}

XPMENUITEM* CXPBarMenuCommands::GetItem(int nKey) {
    auto* el = m_items.FindStruct(static_cast<long>(nKey));
    return el != nullptr ? &el->value : nullptr;
}

// Reports the current window rectangle instead of a designed one. The container thus follows each
// step of the height animation, and its own MoveWindow keeps the height unchanged.
CRect CXPBarMenuCommands::GetDefRect() {
    CRect rc;
    if (m_hWnd != nullptr)
        GetWindowRect(&rc);
    return rc;
}

// Works out the target height in m_nMaxHeight and leaves it to UpdateWindowSize to reach it.
void CXPBarMenuCommands::RecalcClientSize() {
    int textWidth = 0;
    if (m_hWnd != nullptr) {
        CClientDC dc(this);
        HGDIOBJ old = ::SelectObject(dc.GetSafeHdc(), ::GetStockObject(DEFAULT_GUI_FONT));
        SIZE size{};
        ::GetTextExtentPoint32(dc.GetSafeHdc(), u"Yxy", 3, &size);
        ::SelectObject(dc.GetSafeHdc(), old);
        textWidth = size.cx;
    }
    // The width of the sample text times 1.2, but at least 23. A width of 25 gives 30, a width of
    // 18 gives 21 and so 23; without a window nothing is measured and 23 applies.
    m_nLineHeight = std::max(static_cast<int>(textWidth * 1.2), 23);
    m_nSepHeight = 3;
    // Two extra lines allow for the caption, which is part of the window height, and for the space
    // around the items. Three commands and one separator at line height 23 give 46 + 69 + 3 = 118.
    int h = 2 * m_nLineHeight;
    for (auto* el = m_items.GetFirst(); el != nullptr; el = m_items.GetNext(el)) {
        const XPMENUITEM& item = el->value;
        h += item.nID != 0 ? m_nLineHeight : m_nSepHeight;
    }
    m_nMaxHeight = h;
    UpdateWindowSize();
}

// Moves the window one step towards m_nMaxHeight and sets a timer for the next, until the height
// matches. A hidden list is not animated.
void CXPBarMenuCommands::UpdateWindowSize() {
    if (m_hWnd == nullptr)
        return;
    CRect rc;
    GetWindowRect(&rc);
    // Tests the list's own style bit, so a list inside a hidden bar still counts as visible.
    const bool bVisible = (GetStyle() & WS_VISIBLE) != 0;
    if (bVisible && rc.Height() != m_nMaxHeight) {
        m_bAnimating = 1;
        const int diff = m_nMaxHeight - rc.Height();
        int step = diff / 2;
        // Half the distance while that is at least 50, otherwise 50 or whatever remains, so the
        // target is never overshot. From 0 to 118 the heights are 59, 109 and 118. The sign of
        // diff makes the same rule serve shrinking.
        if (std::abs(step) < 50)
            step = std::min(std::abs(diff), 50) * (diff < 0 ? -1 : 1);
        SetWindowPos(nullptr, 0, 0, rc.Width(), rc.Height() + step,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (auto* inner = dynamic_cast<CXPBarInner*>(GetParent()))
            inner->RecalcAttached(FALSE);
        SetTimer(kXPTimerAnimate, 20, nullptr);
        return;
    }
    m_bAnimating = 0;
    // Hidden at height 0, so that showing it opens it again by the animation.
    if (!bVisible && rc.Height() != 0)
        SetWindowPos(nullptr, 0, 0, rc.Width(), 0, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Updates each command in turn and returns whether any is enabled, which the container uses to
// show or hide the list. bChanged is only ever set here, so the caller must start it at 0.
BOOL CXPBarMenuCommands::UpdateUI(CFrameWnd* pTarget, int& bChanged) {
    CXPBarCmdUI ui;
    ui.m_pOwner = this;
    ui.m_pOther = this;
    BOOL bAny = FALSE;
    for (auto* el = m_items.GetFirst(); el != nullptr; el = m_items.GetNext(el)) {
        XPMENUITEM& item = el->value;
        if (item.nID == 0)
            continue;
        // Enable takes its item from m_pCurrent, so this must be set before the update is routed.
        m_pCurrent = &item;
        const int before = item.bEnabled;
        ui.m_nID = item.nID;
        // One ui object serves all items; without these resets the result of the previous item
        // would carry over.
        ui.m_bEnableChanged = FALSE;
        ui.m_bContinueRouting = FALSE;
        // The list itself is asked first, then the target. TRUE asks DoUpdate to disable a command
        // for which no handler is found.
        if (!OnCmdMsg(item.nID, CN_UPDATE_COMMAND_UI, &ui, nullptr) && pTarget != nullptr)
            ui.DoUpdate(pTarget, TRUE);
        if (before != item.bEnabled)
            bChanged = 1;
        if (item.bEnabled)
            bAny = TRUE;
    }
    // Outside this loop Enable must find no item and do nothing.
    m_pCurrent = nullptr;
    return bAny;
}

// Called through CXPBarCmdUI during UpdateUI and applies to the item being updated there; the id
// is not used.
void CXPBarMenuCommands::Enable(BOOL bOn, UINT) {
    if (m_pCurrent == nullptr)
        return;
    const int on = bOn ? 1 : 0;
    // Only a real change repaints. The rectangle is the one stored by the last Paint and is still
    // empty before the first.
    if (m_pCurrent->bEnabled != on && m_hWnd != nullptr)
        InvalidateRect(&m_pCurrent->rect);
    m_pCurrent->bEnabled = on;
}

// Draws the list from top to bottom and also stores each command's rectangle, which mouse handling
// and partial repaints use.
void CXPBarMenuCommands::Paint() {
    CPaintDC paint(this);
    CRect rc;
    GetClientRect(&rc);
    CxMemDC dc(&paint, &rc, GetColor(kColorBack));
    HDC hdc = dc.GetSafeHdc();
    FillWith(hdc, rc, GetColor(kColorBack));
    HGDIOBJ oldFont = ::SelectObject(hdc, ::GetStockObject(DEFAULT_GUI_FONT));
    // Leaves half a line free above the first item.
    int y = m_nLineHeight / 2;
    for (auto* el = m_items.GetFirst(); el != nullptr; el = m_items.GetNext(el)) {
        XPMENUITEM& item = el->value;
        if (item.nID == 0) {
            // The line is drawn at y + 1, the middle row of the 3 pixels a separator takes up.
            HPEN pen = ::CreatePen(PS_SOLID, 1, GetColor(kColorFace));
            HGDIOBJ old = ::SelectObject(hdc, reinterpret_cast<HGDIOBJ>(pen));
            ::MoveToEx(hdc, kItemIndent, y + 1, nullptr);
            ::LineTo(hdc, rc.right - kItemIndent, y + 1);
            ::SelectObject(hdc, old);
            ::DeleteObject(reinterpret_cast<HGDIOBJ>(pen));
            y += m_nSepHeight;
            continue;
        }
        // An item disabled under the pointer keeps its bHover, because OnMouseMove skips disabled
        // items, so both flags are tested.
        const bool bHot = item.bHover && item.bEnabled;
        item.rect = CRect(kItemIndent, y, rc.right - kItemIndent, y + m_nLineHeight);
        if (bHot) {
            FillWith(hdc, item.rect, GetColor(kColorHotFill));
            HBRUSH frame = ::CreateSolidBrush(GetColor(kColorHotFrame));
            ::FrameRect(hdc, &item.rect, frame);
            ::DeleteObject(reinterpret_cast<HGDIOBJ>(frame));
        }
        ::SetTextColor(hdc, GetColor(bHot            ? kColorHotText
                                     : item.bEnabled ? kColorItemText
                                                     : kColorItemDisabled));
        ::SetBkColor(hdc, GetColor(bHot ? kColorHotFill : kColorBack));
        ::SetBkMode(hdc, TRANSPARENT);
        if (g_pThisAPP != nullptr) {
            if (const UINT nIcon = g_pThisAPP->GetCommandIcon(item.nID)) {
                CxIcon icon;
                if (icon.LoadFromResource(nIcon, 16, 16)) {
                    // Centres the 16-pixel icon in the line: at a height of 23 it starts 3 pixels
                    // down.
                    const int top = item.rect.top + (m_nLineHeight - 16) / 2;
                    const CRect at(item.rect.left + kIconLeft, top, item.rect.left + kIconLeft + 16,
                                   top + 16);
                    icon.DrawIcon(&dc, at, !item.bEnabled ? 3 : bHot ? 1 : 0);
                }
            }
        }
        // The text stops one line height short of the right edge; longer captions end in an
        // ellipsis.
        RECT text{item.rect.left + kCaptionLeft, item.rect.top, item.rect.right - m_nLineHeight,
                  item.rect.bottom};
        ::DrawText(hdc, item.caption.GetString(), item.caption.GetLength(), &text,
                   DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS | DT_NOPREFIX);
        y += m_nLineHeight;
    }
    ::SelectObject(hdc, oldFont);
    (void)kColorText;
}

// Finds the item under pt from the rectangles stored by Paint and repaints only items whose hover
// state changes. It is also called with a point outside the list to clear the highlight.
void CXPBarMenuCommands::OnMouseMove(CPoint pt) {
    m_nHot = 0;
    bool bAnyInside = false;
    for (auto* el = m_items.GetFirst(); el != nullptr; el = m_items.GetNext(el)) {
        XPMENUITEM& item = el->value;
        const bool bInside = item.nID != 0 && ::PtInRect(&item.rect, pt);
        bAnyInside = bAnyInside || bInside;
        // A disabled item never becomes the hot command, but a pointer inside it still counts for
        // keeping the hover timer running.
        if (!item.bEnabled)
            continue;
        if (bInside)
            m_nHot = item.nID;
        if (item.bHover != (bInside ? 1 : 0)) {
            item.bHover = bInside ? 1 : 0;
            InvalidateRect(&item.rect);
        }
    }
    if (bAnyInside)
        SetTimer(kXPTimerHover, 100, nullptr);
    else
        m_nHot = 0;
}

LRESULT CXPBarMenuCommands::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: {
        const LRESULT r = CXPBarDialog::WindowProc(message, wParam, lParam);
        // The list is a plain window without a template and gets no WM_INITDIALOG, so the
        // initialisation runs from here. A result of -1 means creation was refused.
        if (r != -1)
            OnInitDialog();
        return r;
    }
    case WM_PAINT:
        Paint();
        return 0;
    case WM_MOUSEMOVE:
        // The casts to short keep negative coordinates: -1 would otherwise arrive as 65535.
        OnMouseMove(CPoint(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))));
        return 0;
    case WM_LBUTTONUP:
        if (m_nHot != 0) {
            if (CWnd* pMain = AfxGetMainWnd())
                pMain->PostMessage(WM_COMMAND, m_nHot & 0xFFFF, 0);
        }
        return 0;
    case WM_SHOWWINDOW: {
        const LRESULT r = CXPBarDialog::WindowProc(message, wParam, lParam);
        // On hiding, the height drops to 0 at once and without steps, so the next showing grows
        // from there.
        if (!wParam) {
            CRect rc;
            GetWindowRect(&rc);
            SetWindowPos(nullptr, 0, 0, rc.Width(), 0, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return r;
    }
    case WM_TIMER:
        switch (wParam) {
        case kXPTimerRecalc:
            // Windows timers repeat, so this one is stopped to act as a single shot; the animation
            // timer below is treated alike.
            KillTimer(kXPTimerRecalc);
            RecalcClientSize();
            return 0;
        case kXPTimerAnimate:
            KillTimer(kXPTimerAnimate);
            UpdateWindowSize();
            return 0;
        case kXPTimerHover: {
            CPoint pt;
            ::GetCursorPos(&pt);
            CRect rc;
            GetWindowRect(&rc);
            // The first test fails when another window covers the list, the second when the
            // pointer is outside it.
            if (::WindowFromPoint(pt) == m_hWnd && rc.PtInRect(pt)) {
                SetTimer(kXPTimerHover, 100, nullptr);
            } else {
                KillTimer(kXPTimerHover);
                ScreenToClient(&pt);
                // Replaying the move with the present position takes the highlight off the items
                // the pointer has left.
                OnMouseMove(pt);
            }
            break;
        }
        default:
            break;
        }
        break;
    default:
        break;
    }
    return CXPBarDialog::WindowProc(message, wParam, lParam);
}

// ---- CXPBarCmdUI

void CXPBarCmdUI::Enable(BOOL bOn) {
    // A menu entry is enabled by its position; otherwise the state goes to the window in m_pOther.
    if (m_pMenu != nullptr && m_pSubMenu == nullptr) {
        m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : MF_GRAYED));
    } else if (m_pOther != nullptr && m_pOther->m_hWnd != nullptr) {
        // Focus moves on before the window is disabled, because a disabled window would keep it
        // and swallow the keyboard input.
        if (!bOn && ::GetFocus() == m_pOther->m_hWnd) {
            if (CWnd* pParent = m_pOther->GetParent())
                if (CWnd* pNext = pParent->GetNextDlgTabItem(m_pOther))
                    pNext->SetFocus();
        }
        // Bar dialogs are not disabled as windows: a command list must keep receiving the mouse
        // for its other items.
        if (!m_pOther->IsKindOf(RUNTIME_CLASS(CXPBarDialog)))
            m_pOther->EnableWindow(bOn);
    }
    if (m_pOwner != nullptr)
        m_pOwner->Enable(bOn, m_nID);
    m_bLastEnable = bOn ? 1 : 0;
    // In MFC's update scheme this says that the state has been decided, so DoUpdate does not
    // disable the command for lack of a handler.
    m_bEnableChanged = TRUE;
}

// ---- CXPBarInner

CXPBarInner::CXPBarInner() {
    InitCoWnd(this, 0x1);
}

CXPBarInner::~CXPBarInner() {
    // Does nothing when WM_DESTROY has already emptied the stack; otherwise the dialogs still held
    // are freed here.
    DestroyDialogs();
    if (m_bOwnsBgImage)
        delete m_pBgImage;
}

BOOL CXPBarInner::Create(CXPBar* pBar) {
    if (pBar == nullptr)
        return FALSE;
    SetCoParent(pBar);
    // No class brush: erasing fills with the theme colour 0x30000 (or the picture) itself, and a brush
    // made here would outlive every container in the class.
    LPCTSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW));
    // Starts with an empty rectangle; CXPBar gives it its size right afterwards. WS_CLIPCHILDREN
    // keeps background drawing off the dialogs.
    if (!CreateEx(0, cls, u"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), pBar,
                  kXPBarInnerID))
        return FALSE;
    m_nContentHeight = 0;
    RecalcAttached(TRUE);
    return TRUE;
}

// The container takes ownership and later deletes the dialog, so pDialog must come from new and be
// inserted only once. Returns the position actually used, or -1 for a null dialog.
int CXPBarInner::InsertBarDialog(int nIndex, CXPBarDialog* pDialog, UINT nCmd, BOOL bShow) {
    if (pDialog == nullptr)
        return -1;
    if (pDialog->m_hWnd != nullptr)
        pDialog->SetParent(this);
    pDialog->SetCoParent(this);
    const int n = static_cast<int>(m_stack.size());
    // An index out of range appends: with 3 entries, both -1 and 7 become 3.
    if (nIndex < 0 || nIndex > n)
        nIndex = n;
    m_stack.insert(m_stack.begin() + nIndex, Entry{pDialog, nCmd});
    if (pDialog->m_hWnd != nullptr)
        pDialog->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
    RecalcAttached(FALSE);
    return nIndex;
}

UINT CXPBarInner::FindBar(CXPBarDialog* pDialog) const {
    for (const Entry& e : m_stack)
        if (e.pDialog == pDialog)
            return e.nCmd;
    return 0xFFFFFFFF;
}

// Stacks the visible dialogs from top to bottom, shifted up by the scroll position, and updates
// the scroll bar. Dialogs without a window or hidden ones take no space.
void CXPBarInner::RecalcAttached(BOOL bForced) {
    if (m_hWnd == nullptr)
        return;
    CRect rc;
    GetClientRect(&rc);
    m_nPageHeight = rc.Height();
    auto visible = [](CXPBarDialog* d) { return d->m_hWnd != nullptr && (d->GetStyle() & WS_VISIBLE) != 0; };
    int content = 0;
    for (const Entry& e : m_stack)
        if (visible(e.pDialog))
            content += e.pDialog->GetDefRect().Height() + m_nGap;
    bool bReset = false;
    // A new total height scrolls back to the top, and so does a forced call; otherwise the
    // position is kept.
    if (content != m_nContentHeight || bForced) {
        m_nContentHeight = content;
        m_nScrollPos = 0;
        bReset = true;
    }
    // With a gap of 5, heights of 100 and 60 and a scroll position of 40, the dialogs land at -35
    // and 70. The total content height is 105 + 65 = 170.
    int y = m_nGap - m_nScrollPos;
    for (const Entry& e : m_stack) {
        if (!visible(e.pDialog))
            continue;
        const int h = e.pDialog->GetDefRect().Height();
        e.pDialog->MoveWindow(CRect(m_nLeftMargin + 3, y, rc.Width() - m_nLeftMargin - 3, y + h), TRUE);
        e.pDialog->SetModify(0);
        y += h + m_nGap;
    }
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    // The position is included only after a reset, so an ordinary layout leaves the thumb where it
    // is.
    si.fMask = SIF_RANGE | SIF_PAGE | (bReset ? SIF_POS : 0);
    si.nMin = 0;
    si.nMax = m_nContentHeight;
    si.nPage = static_cast<UINT>(std::max(0, m_nPageHeight));
    si.nPos = 0;
    // Windows hides the bar when the page covers the whole range. A bar that appears or vanishes
    // changes the client width, which returns as WM_SIZE and another layout.
    SetScrollInfo(SB_VERT, &si, TRUE);
}

void CXPBarInner::OnVScroll(UINT nSBCode, UINT nPos) {
    // Codes above SB_THUMBTRACK, such as SB_ENDSCROLL, do not move the content.
    if (nSBCode > SB_THUMBTRACK)
        return;
    const int largest = std::max(0, m_nContentHeight - m_nPageHeight);
    const int line = std::max(largest / 20, 5);
    const int page = std::max(largest / 10, 5);
    int pos = m_nScrollPos;
    switch (nSBCode) {
    case SB_LINEUP:
    case SB_PAGEUP:
        if (pos > 0)
            pos -= std::min(pos, nSBCode == SB_LINEUP ? line : page);
        break;
    case SB_LINEDOWN:
    case SB_PAGEDOWN:
        // The step is cut to the distance left, so 195 of 200 goes to 200 and not beyond.
        if (pos < largest)
            pos += std::min(largest - pos, nSBCode == SB_LINEDOWN ? line : page);
        break;
    default: // thumb position and track
        pos = static_cast<int>(nPos);
        break;
    }
    if (pos == m_nScrollPos)
        return;
    m_nScrollPos = pos;
    SetScrollPos(SB_VERT, pos, TRUE);
    // The dialogs are placed again at the new offset.
    RecalcAttached(FALSE);
    Invalidate();
}

void CXPBarInner::EraseBackground(HDC hdc) {
    CDC* pDC = CDC::FromHandle(hdc);
    ExcludeClipCtrls(pDC, nullptr);
    CRect rc;
    GetClientRect(&rc);
    if (!Valid(m_pBgImage)) {
        FillWith(hdc, rc, GetColor(kColorBack));
        return;
    }
    const int w = static_cast<int>(m_pBgImage->GetWidth());
    const int h = static_cast<int>(m_pBgImage->GetHeight());
    // Tiles start at the top left corner and the last ones may run past the edges. A width of 200
    // with 64-pixel tiles takes four, at 0, 64, 128 and 192.
    for (int y = 0; y < rc.bottom; y += h)
        for (int x = 0; x < rc.right; x += w)
            m_pBgImage->Draw(hdc, CRect(x, y, x + w, y + h));
}

// Updates each dialog's contents and then the command attached to its entry. Handlers reached from
// here must not insert dialogs, since changing m_stack would invalidate the running loop.
void CXPBarInner::UpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
    bool bAnyChanged = false;
    for (const Entry& e : m_stack) {
        CXPBarDialog* pDialog = e.pDialog;
        if (pDialog->m_hWnd == nullptr)
            continue;
        int bChanged = 0;
        const BOOL bShow = pDialog->UpdateUI(pTarget, bChanged);
        if (bChanged) {
            bAnyChanged = true;
            pDialog->Invalidate();
            // Showing comes before RecalcClientSize because UpdateWindowSize animates only a
            // window that already has the visible style.
            pDialog->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
            if (bShow)
                pDialog->RecalcClientSize();
        }
        // An entry with command 0 has no command of its own to update.
        if (e.nCmd == 0)
            continue;
        CXPBarCmdUI ui;
        ui.m_nID = e.nCmd;
        ui.m_pOther = pDialog;
        if (!OnCmdMsg(e.nCmd, CN_UPDATE_COMMAND_UI, &ui, nullptr) && pTarget != nullptr)
            ui.DoUpdate(pTarget, bDisableIfNoHndler);
    }
    // One layout after the loop serves all changed dialogs.
    if (bAnyChanged) {
        RecalcAttached(FALSE);
        Invalidate();
    }
}

void CXPBarInner::SetBackgroundImage(CxImageA* pImage, int bOwns) {
    if (m_bOwnsBgImage && m_pBgImage != pImage)
        delete m_pBgImage;
    m_pBgImage = pImage;
    m_bOwnsBgImage = bOwns;
    if (m_hWnd != nullptr)
        Invalidate();
}

void CXPBarInner::DestroyDialogs() {
    std::vector<Entry> stack;
    // The stack is emptied before any dialog goes, so a layout triggered during destruction finds
    // no entries instead of pointers to deleted dialogs.
    stack.swap(m_stack);
    for (const Entry& e : stack) {
        if (e.pDialog->m_hWnd != nullptr)
            e.pDialog->DestroyWindow();
        delete e.pDialog;
    }
}

// Each base of this class can lie at a different address, so the cast has to happen before the
// pointer becomes void*. The caller must cast back to exactly the type that belongs to the id.
void* CXPBarInner::GetBaseClass(UINT nID, LPCWSTR pszName) {
    switch (nID) {
    case idOwnWindow:
    case idXPBarInner:
        return static_cast<CWnd*>(this);
    case idCoWnd:
        return static_cast<CCoWnd*>(this);
    case idSubclassWnd:
        return static_cast<CSubclassWnd*>(this);
    case idBaseClass:
        return static_cast<CBaseClass*>(static_cast<CCoWnd*>(this));
    default:
        (void)pszName;
        return nullptr;
    }
}

LRESULT CXPBarInner::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        if (CWnd* pParent = GetParent())
            pParent->SendMessage(WM_COMMAND, wParam, lParam);
        break;
    case WM_XPBAR_RECALC:
        RecalcAttached(FALSE);
        return 0;
    case WM_SHOWWINDOW: {
        const LRESULT r = CWnd::WindowProc(message, wParam, lParam);
        // Posted instead of called, because WM_SHOWWINDOW arrives before the visibility has
        // actually changed.
        PostMessage(WM_XPBAR_RECALC);
        return r;
    }
    case WM_SIZE: {
        const LRESULT r = CWnd::WindowProc(message, wParam, lParam);
        RecalcAttached(FALSE);
        return r;
    }
    case WM_VSCROLL:
        OnVScroll(LOWORD(wParam), HIWORD(wParam));
        return CWnd::WindowProc(message, wParam, lParam);
    case WM_ERASEBKGND:
        EraseBackground(reinterpret_cast<HDC>(wParam));
        return TRUE;
    case WM_DESTROY:
        // Child windows still exist at this point, so each dialog can be destroyed in the normal
        // way before its object is deleted.
        DestroyDialogs();
        break;
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// ---- CXPBar

CXPBar::CXPBar() = default;

BOOL CXPBar::Create(LPCTSTR lpszTitle, CWnd* pParentWnd, UINT nID, DWORD dwStyle) {
    if (!CExtControlBar::Create(lpszTitle, pParentWnd, nID, dwStyle))
        return FALSE;
    if (!m_inner.Create(this)) {
        // A bar without its container is taken down again, so failure leaves no window behind.
        DestroyWindow();
        return FALSE;
    }
    CRect rc;
    GetClientRect(&rc);
    // Sizes that arrived during the base creation found no container window, so its first size is
    // set here.
    m_inner.MoveWindow(&rc, TRUE);
    return TRUE;
}

int CXPBar::InsertBarDialog(int nIndex, CXPBarDialog* pDialog, UINT nCmd, BOOL bShow) {
    return m_inner.InsertBarDialog(nIndex, pDialog, nCmd, bShow);
}

void CXPBar::SetBackgroundImage(CxImageA* pImage, int bOwns) {
    m_inner.SetBackgroundImage(pImage, bOwns);
}

void CXPBar::EnableDocking(DWORD dwDockStyle) {
    CExtControlBar::EnableDocking(dwDockStyle);
    m_inner.RecalcAttached(FALSE);
}

void CXPBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
    m_inner.UpdateCmdUI(pTarget, bDisableIfNoHndler);
}

void CXPBar::StopTracking() {
    CExtControlBar::StopTracking();
    m_inner.RecalcAttached(FALSE);
}

LRESULT CXPBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE: {
        const LRESULT r = CExtControlBar::WindowProc(message, wParam, lParam);
        // WM_SIZE can come while the bar is still being created, before the container has a
        // window.
        if (m_inner.m_hWnd != nullptr) {
            CRect rc;
            GetClientRect(&rc);
            m_inner.MoveWindow(&rc, TRUE);
        }
        return r;
    }
    case WM_DESTROY: {
        const LRESULT r = CExtControlBar::WindowProc(message, wParam, lParam);
        // m_inner is a member and outlives its window; destroying the window here makes it release
        // its dialogs.
        if (m_inner.m_hWnd != nullptr)
            m_inner.DestroyWindow();
        return r;
    }
    case WM_ERASEBKGND:
        // The container covers the whole client area and erases it itself, so filling it here
        // would only flicker.
        return TRUE;
    default:
        return CExtControlBar::WindowProc(message, wParam, lParam);
    }
}
