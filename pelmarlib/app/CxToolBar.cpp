/*
 * Lays out, paints and drives a bar of button groups that shrink step by step when the window gets
 * narrow. A group computes its possible layouts from its measured items, and the bar then chooses
 * one for each visible group so that the row fits the client width. Mouse messages and a hover
 * timer go from the bar to the group under the pointer and on to the item, which posts its command
 * to a frame. Command updates come in through CxToolBarCmdUI, and a layout they ask for runs once,
 * after the pass. Measuring needs a window, so groups added earlier wait for it.
 */
#include "pelmarlib/app/CxToolBar.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/controls/CDrawer.h"
#include "pelmarlib/controls/CxButton.h"
#include "pelmarlib/controls/CxMemDC.h"
#include "platform/afx/CWinApp.h"

#include <algorithm>
#include <vector>

namespace {

// Theme colours of the bar.
constexpr DWORD kClrFace = 0x40000;
constexpr DWORD kClrFaceHot = 0x40200;
constexpr DWORD kClrLine = 0xB0000;
constexpr DWORD kClrText = 0x20000;
constexpr DWORD kClrTextDisabled = 0x20002;
constexpr int kGap = 4;

// Without a bar or a drawer the plain theme colour is used, so items and groups can ask for
// colours before they are attached.
COLORREF BarColor(const CxToolBar* pBar, DWORD nID) {
    CDrawer* pDrawer = pBar != nullptr ? pBar->GetDrawer() : nullptr;
    return pDrawer != nullptr ? pDrawer->GetColor(nID) : PlainThemeColor(nID);
}

// Control-bar bits of a bar style: the low word and the gripper bit.
constexpr DWORD kBarStyleBits = 0x0000FFFF | 0x00400000;
constexpr DWORD kHideInPlace = 0x00000008;
// The framework's message that gives the status bar its previous text back.
constexpr UINT kPopMessageString = 0x0375;

} // namespace

// ---- CxToolBarItemBase ----

void CxToolBarItemBase::SetItemRect(const CRect& rect, int nSizeType) {
    // A size type of -1 stands for the largest size the item supports, which is how a group starts
    // its search for layouts.
    m_rect = rect;
    m_nSizeType = nSizeType == -1 ? GetMaxSizeType() : nSizeType;
}

void CxToolBarItemBase::Repaint() const {
    if (m_pToolBar != nullptr && m_pToolBar->GetSafeHwnd() != nullptr)
        m_pToolBar->InvalidateRect(&m_rect, FALSE);
}

void CxToolBarItemBase::EnableItem(BOOL bOn) {
    // The flag is compared as 0 or 1, so another non-zero BOOL does not count as a change and
    // cause a needless new layout.
    const int on = bOn ? 1 : 0;
    if (on != m_bEnabled) {
        m_bEnabled = on;
        Repaint();
        if (m_pToolBar != nullptr) {
            // Groups that leave out or hide disabled buttons change shape.
            m_pToolBar->SetMeasure();
            m_pToolBar->SetUpdateItemsRect();
        }
    }
}

// Answers 1 only when the state really changed, so that a caller can tell a repeated check from a
// new one.
int CxToolBarItemBase::SetCheck(BOOL bOn) {
    const int on = bOn ? 1 : 0;
    if (on == m_bChecked)
        return 0;
    m_bChecked = on;
    Repaint();
    return 1;
}

// The item works out from the point whether it is entered or left, so the group sends the same
// call to the old and the new item. The tooltip is registered only while the mouse is over the
// item.
void CxToolBarItemBase::OnMouseMove(CPoint pt) {
    const int in = (m_bVisible && m_rect.PtInRect(pt)) ? 1 : 0;
    if (in == m_bHover)
        return;
    m_bHover = in;
    if (m_pToolBar != nullptr && m_pToolBar->GetSafeHwnd() != nullptr) {
        if (in && !m_sToolTip.IsEmpty())
            m_pToolBar->GetToolTip().AddTool(m_pToolBar, m_sToolTip.GetString(), &m_rect);
        else if (!in)
            m_pToolBar->GetToolTip().RemoveTool(m_pToolBar, &m_rect);
    }
    // Leaving cancels the press, so a button that was pressed, left and entered again does not
    // fire on release.
    if (!in)
        m_bPressed = 0;
    Repaint();
}

void CxToolBarItemBase::OnMouseDown(CPoint) {
    m_bPressed = 1;
    // Hover is set together with the press because OnMouseMove returns early while the hover state
    // stays the same; if it were still 0 here, leaving the item would not clear m_bPressed.
    m_bHover = 1;
    Repaint();
}

// A click needs both the press and the release on this item. A disabled item gives up its pressed
// look but sends no command.
void CxToolBarItemBase::OnMouseUp(CPoint pt) {
    if (m_bPressed && m_rect.PtInRect(pt)) {
        m_bPressed = 0;
        if (m_bEnabled)
            OnMouseClick();
    }
    Repaint();
}

// The command goes to the active frame, or to its parent frame when it has one, as an MDI child
// does. With a zero high word and a zero lParam it looks like a menu choice. Posting it lets the
// mouse handling finish before the command runs.
void CxToolBarItemBase::OnMouseClick() {
    CWnd* pMain = AfxGetMainWnd();
    auto* pMainFrame = dynamic_cast<CFrameWnd*>(pMain);
    if (pMainFrame == nullptr || pMainFrame->GetSafeHwnd() == nullptr)
        return;
    CFrameWnd* pTarget = pMainFrame->GetActiveFrame();
    if (pTarget == nullptr)
        pTarget = pMainFrame;
    if (CFrameWnd* pParent = pTarget->GetParentFrame())
        pTarget = pParent;
    pTarget->PostMessage(WM_COMMAND, m_nID, 0);
}

// ---- CxToolBarItem ----

CxToolBarItem::CxToolBarItem(UINT nID, LPCWSTR pszText, UINT nImageID, DWORD_PTR dwData, DWORD dwStyle)
    : CxToolBarItemBase(nID), m_dwData(dwData), m_nImageID(nImageID), m_dwStyle(dwStyle) {
    // The text "Save\nWrites the file" gives the caption "Save" and the tooltip "Writes the file".
    // Text without a line break is all caption.
    const CString text = pszText != nullptr ? pszText : u"";
    const int nBreak = text.Find(u'\n');
    if (nBreak < 0) {
        m_sCaption = text;
    } else {
        m_sCaption = text.Left(nBreak);
        m_sToolTip = text.Mid(nBreak + 1);
    }
    // Menus show the same icon for the command.
    if (nImageID != 0 && nID != 0 && g_pThisAPP != nullptr)
        g_pThisAPP->RegisterCommandIcon(nID, nImageID);
}

// A size the style does not allow is answered as 0 by 0; GetPrevSizeType relies on that zero width
// to pass over it.
CSize CxToolBarItem::GetItemSize(int nSizeType) {
    switch (nSizeType) {
    case tbsLarge:
        return (m_dwStyle & tbiLarge) ? m_szLarge : CSize(0, 0);
    case tbsMedium:
        return (m_dwStyle & tbiMedium) ? m_szMedium : CSize(0, 0);
    case tbsSmall:
        return (m_dwStyle & tbiSmall) ? m_szSmall : CSize(0, 0);
    default:
        return CSize(0, 0);
    }
}

int CxToolBarItem::GetMaxSizeType() {
    if (m_dwStyle & tbiLarge)
        return tbsLarge;
    if (m_dwStyle & tbiMedium)
        return tbsMedium;
    if (m_dwStyle & tbiSmall)
        return tbsSmall;
    return -1;
}

// Steps down to the next size the item allows: an item with only the large and small styles goes
// from large straight to small. The answer -1 means that it cannot shrink further.
int CxToolBarItem::GetPrevSizeType(int nSizeType) {
    for (int t = nSizeType - 1; t >= tbsSmall; --t) {
        if (GetItemSize(t).cx != 0)
            return t;
    }
    return -1;
}

void CxToolBarItem::InitBaseSizes(CDC* pDC) {
    const int captionWidth = pDC != nullptr ? pDC->GetTextExtent(m_sCaption).cx : 0;
    m_szSmall = CSize(24, 24);
    // The medium width is the icon area, the caption and 8 pixels of margin, less 20 when there is
    // no icon. A 50-pixel caption needs 82 pixels with an icon and 62 without.
    m_szMedium = CSize(24 + captionWidth + 8 - (m_nImageID == 0 ? 20 : 0), 24);
    int widestWord = 0;
    int start = 0;
    // The large form wraps its caption between words, so only the widest word counts: words of 28
    // and 52 pixels give max(56, 52 + 8) = 60. Repeated blanks give empty words, which are
    // skipped. The search ends because start moves past the length after the last word.
    while (start <= m_sCaption.GetLength()) {
        int end = m_sCaption.Find(u' ', start);
        if (end < 0)
            end = m_sCaption.GetLength();
        if (end > start && pDC != nullptr)
            widestWord = std::max(
                widestWord, static_cast<int>(pDC->GetTextExtent(m_sCaption.Mid(start, end - start)).cx));
        start = end + 1;
    }
    m_szLarge = CSize(std::max(56, widestWord + 8), 56 + GetMetrics(gmItemTextHeight));
}

void CxToolBarItem::DrawItem(CDC* pDC) {
    CRect rect = m_rect;
    if (m_bEnabled && (m_bHover || m_bChecked)) {
        if (CDrawer* pDrawer = m_pToolBar != nullptr ? m_pToolBar->GetDrawer() : nullptr)
            pDrawer->DrawCursor(pDC, rect, m_bHover, m_bChecked);
    }
    pDC->SetTextColor(BarColor(m_pToolBar, m_bEnabled ? kClrText : kClrTextDisabled));
    pDC->SetBkMode(TRANSPARENT);
    if (m_nImageID == 0)
        return;
    // The order of the tests decides which icon state wins: disabled (3) before pressed (2),
    // pressed before hover (1), and 0 for an item at rest.
    const int nType = !m_bEnabled ? 3 : m_bPressed ? 2 : m_bHover ? 1 : 0;
    CxIcon icon;
    if (m_nSizeType == tbsSmall || m_nSizeType == tbsMedium) {
        if (icon.LoadFromResource(m_nImageID, 16, 16)) {
            // The small icon is centred vertically: in a 24-pixel item starting at 10 it covers 14
            // to 30. The medium caption begins 4 pixels after the icon's right edge.
            const int top = rect.top + (rect.Height() - 16) / 2;
            icon.DrawIcon(pDC, CRect(rect.left + 4, top, rect.left + 20, top + 16), nType);
        }
        if (m_nSizeType == tbsMedium) {
            CRect text(rect.left + 24, rect.top, rect.right, rect.bottom);
            pDC->DrawText(m_sCaption, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        }
    } else if (m_nSizeType == tbsLarge) {
        // The caption moves below the icon only when the icon could be loaded: 4 pixels of margin,
        // 32 of icon and 4 of gap make 40. Otherwise it starts near the top.
        int textTop = rect.top + 4;
        if (icon.LoadFromResource(m_nImageID, 32, 32)) {
            const int left = rect.left + (rect.Width() - 32) / 2;
            icon.DrawIcon(pDC, CRect(left, rect.top + 4, left + 32, rect.top + 36), nType);
            textTop = rect.top + 40;
        }
        CRect text(rect.left, textTop, rect.right, rect.bottom);
        pDC->DrawText(m_sCaption, &text, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
}

// ---- CxToolBarGroup ----

CxToolBarGroup::CxToolBarGroup(LPCWSTR pszCaption) : m_sCaption(pszCaption != nullptr ? pszCaption : u"") {}

// The bar may still be null here; SetToolBar hands it to the items already present once the group
// joins a bar.
void CxToolBarGroup::AddItem(CxToolBarItemBase* pItem) {
    pItem->SetToolBar(m_pToolBar);
    m_items.Add(pItem);
}

void CxToolBarGroup::SetToolBar(CxToolBar* pBar) {
    m_pToolBar = pBar;
    for (int i = 0; i < GetItemCount(); ++i)
        m_items[i]->SetToolBar(pBar);
}

// Compares the state before and after, so the result is 1 only for a real change. The index is not
// checked and must be below GetItemCount.
int CxToolBarGroup::EnableItem(int nIndex, BOOL bOn) {
    CxToolBarItemBase* pItem = m_items[nIndex];
    const BOOL before = pItem->IsItemEnabled();
    pItem->EnableItem(bOn);
    return (before ? 1 : 0) != (pItem->IsItemEnabled() ? 1 : 0) ? 1 : 0;
}

CRect CxToolBarGroup::GetItemRect(int nIndex) const {
    CRect rect;
    m_items[nIndex]->GetItemRect(rect);
    return rect;
}

// Without tbgHideDisabled the group shows even when it is empty; with it, at least one item must
// be enabled.
bool CxToolBarGroup::IsVisible() const {
    if ((m_dwStyle & tbgHideDisabled) == 0)
        return true;
    for (int i = 0; i < GetItemCount(); ++i) {
        if (m_items[i]->IsItemEnabled())
            return true;
    }
    return false;
}

// Items must be measured before UpdateItemsRects, which builds the layouts from their sizes.
void CxToolBarGroup::InitBaseSizes(CDC* pDC, CDrawer*) {
    for (int i = 0; i < GetItemCount(); ++i)
        m_items[i]->InitBaseSizes(pDC);
    // The caption starts 8 pixels in from the group's left and the band ends 4 short of its right.
    m_nCaptionWidth = pDC != nullptr && !m_sCaption.IsEmpty() ? pDC->GetTextExtent(m_sCaption).cx + 14 : 0;
    UpdateItemsRects();
}

// Builds the list of layouts by starting with all items at their largest size and shrinking one
// item per pass. Positions are relative to the group's corner. The items end up at the sizes of
// the last pass; SetGroupRect gives them the sizes of the chosen layout again.
void CxToolBarGroup::UpdateItemsRects() {
    m_variants.RemoveAll();
    const int count = GetItemCount();
    for (int i = 0; i < count; ++i)
        m_items[i]->SetItemRect(CRect(0, 0, 0, 0), -1);
    const int height = GetMetrics(gmToolGroupHeight);
    int best = 0x8000;
    std::vector<SZDATA*> kept; // widest first
    for (;;) {
        auto* pVariant = new SZDATA;
        pVariant->items.SetSize(count);
        int x = 0, y = 0, column = 0, largest = 0;
        for (int i = 0; i < count; ++i) {
            CxToolBarItemBase* pItem = m_items[i];
            RCDATA& rc = pVariant->items[i];
            rc.nSizeType = pItem->GetSizeType();
            // A skipped item keeps an entry with an empty rectangle, so positions in a layout
            // still match positions in m_items.
            if ((m_dwStyle & tbgSkipDisabled) && !pItem->IsItemEnabled()) {
                pItem->SetVisible(0);
                pItem->SetItemRect(CRect(0, 0, 0, 0), pItem->GetSizeType());
                rc.rect = CRect(0, 0, 0, 0);
                continue;
            }
            pItem->SetVisible(1);
            const CSize size = pItem->GetItemSize(pItem->GetSizeType());
            // Items fill a column downwards and start a new one when the next would not fit. With
            // a height of 76, three items of 24 reach 72; a fourth would reach 96, so it goes to
            // the top of the next column, which begins after the widest item of the previous one.
            if (y + size.cy > height) {
                x += column;
                y = 0;
                column = 0;
            }
            column = std::max(column, static_cast<int>(size.cx));
            rc.rect = CRect(x, y, x + size.cx, y + size.cy);
            y += size.cy;
            if (pItem->GetPrevSizeType(pItem->GetSizeType()) > 0)
                largest = std::max(largest, pItem->GetSizeType());
        }
        pVariant->nWidth = std::max(x + column, m_nCaptionWidth);
        // A layout is kept only if it is narrower than those before it. Shrinking one item may not
        // narrow a column whose width comes from another; such a layout is dropped, but the search
        // goes on from it.
        if (pVariant->nWidth < best) {
            best = pVariant->nWidth;
            kept.push_back(pVariant);
        } else {
            delete pVariant;
        }
        // Only visible items that can still shrink raise largest, so zero means that no further
        // layout is possible and ends the loop.
        if (largest <= 0)
            break;
        // Going from the end makes later items give up space before earlier ones of the same size.
        for (int i = count - 1; i >= 0; --i) {
            CxToolBarItemBase* pItem = m_items[i];
            if (!pItem->IsVisible() || pItem->GetSizeType() != largest)
                continue;
            const int smaller = pItem->GetPrevSizeType(largest);
            if (smaller > 0) {
                pItem->SetItemRect(CRect(0, 0, 0, 0), smaller);
                break;
            }
        }
    }
    // The layouts were collected widest first and are stored in reverse, so size type 1 is the
    // narrowest and the highest type the widest.
    for (auto it = kept.rbegin(); it != kept.rend(); ++it)
        m_variants.Add(*it);
}

// Size types are positions in m_variants counted from 1. A non-zero width takes the widest layout
// that does not exceed it: with widths 60, 100 and 150, a width of 120 gives type 2 and 100. A
// zero width with type -1 clears the group's width, and with a valid type selects exactly that
// layout.
int CxToolBarGroup::GetSize(int nWidth, int& nSizeType) {
    const int n = GetVariantCount();
    if (nWidth != 0) {
        for (int i = n - 1; i >= 0; --i) {
            if (m_variants[i]->nWidth <= nWidth) {
                nSizeType = m_nSizeType = i + 1;
                m_nWidth = m_variants[i]->nWidth;
                return m_nWidth;
            }
        }
        nSizeType = m_nSizeType = 1;
        m_nWidth = 50;
        return m_nWidth;
    }
    if (nSizeType == -1) {
        m_nWidth = 0;
    } else if (nSizeType >= 1 && nSizeType <= n) {
        m_nSizeType = nSizeType;
        m_nWidth = m_variants[nSizeType - 1]->nWidth;
    }
    return m_nWidth;
}

// Moves the chosen layout to the group's place: an item at (24, 0) in a group at (100, 4) lands at
// (124, 4). GetSize must have chosen a valid type first, or the items keep their old rectangles.
void CxToolBarGroup::SetGroupRect(const CRect& rect) {
    m_rect = rect;
    if (m_nSizeType < 1 || m_nSizeType > GetVariantCount())
        return;
    const SZDATA* pVariant = m_variants[m_nSizeType - 1];
    for (int i = 0; i < GetItemCount() && i < pVariant->items.GetSize(); ++i) {
        CRect rc(pVariant->items[i].rect);
        rc.OffsetRect(rect.left, rect.top);
        m_items[i]->SetItemRect(rc, pVariant->items[i].nSizeType);
    }
}

void CxToolBarGroup::DrawGroup(CDC* pDC) {
    pDC->FillSolidRect(&m_rect, BarColor(m_pToolBar, kClrFace));
    CPen pen(PS_SOLID, 1, BarColor(m_pToolBar, kClrLine));
    CPen* pOldPen = pDC->SelectObject(&pen);
    // The separator lies 2 pixels to the right of the group's rectangle, in the 4-pixel gap that
    // the bar leaves between groups.
    pDC->MoveTo(m_rect.right + 2, m_rect.top + 4);
    pDC->LineTo(m_rect.right + 2, m_rect.bottom);
    CRect band(m_rect.left + 4, m_rect.bottom - (GetMetrics(gmTextHeight) + 5), m_rect.right - 4,
               m_rect.bottom);
    pDC->MoveTo(band.left, band.top);
    pDC->LineTo(band.right, band.top);
    // The old pen goes back before the local one is destroyed, because GDI does not delete a pen
    // that is still selected.
    pDC->SelectObject(pOldPen);
    CRect fill(band.left, band.top + 1, band.right, band.bottom);
    pDC->FillSolidRect(&fill, BarColor(m_pToolBar, m_bHover ? kClrFaceHot : kClrFace));
    pDC->SetTextColor(BarColor(m_pToolBar, kClrText));
    pDC->SetBkMode(TRANSPARENT);
    CRect text(fill.left + 4, fill.top, fill.right, fill.bottom);
    pDC->DrawText(m_sCaption, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    for (int i = 0; i < GetItemCount(); ++i) {
        if (m_items[i]->IsVisible())
            m_items[i]->DrawItem(pDC);
    }
}

void CxToolBarGroup::OnMouseMove(CPoint pt) {
    const int in = m_rect.PtInRect(pt) ? 1 : 0;
    if (in != m_bHover) {
        m_bHover = in;
        if (m_pToolBar != nullptr && m_pToolBar->GetSafeHwnd() != nullptr)
            m_pToolBar->InvalidateRect(&m_rect, FALSE);
    }
    // When the mouse leaves the group, the hot item gets the outside point so that it drops its
    // hover, press and tooltip before it is forgotten.
    if (!in) {
        if (m_nHot >= 0 && m_nHot < GetItemCount())
            m_items[m_nHot]->OnMouseMove(pt);
        m_nHot = -1;
        return;
    }
    int hot = -1;
    for (int i = 0; i < GetItemCount(); ++i) {
        CRect rc;
        m_items[i]->GetItemRect(rc);
        if (m_items[i]->IsVisible() && rc.PtInRect(pt)) {
            hot = i;
            break;
        }
    }
    // The old item hears of the point first and, if left, removes its tooltip before the new one
    // adds its own. If the item is the same, it is called only once.
    const int old = m_nHot;
    m_nHot = hot;
    if (old >= 0 && old < GetItemCount())
        m_items[old]->OnMouseMove(pt);
    if (hot >= 0 && hot != old)
        m_items[hot]->OnMouseMove(pt);
}

void CxToolBarGroup::OnMouseDown(CPoint pt) {
    for (int i = 0; i < GetItemCount(); ++i) {
        CRect rc;
        m_items[i]->GetItemRect(rc);
        if (m_items[i]->IsVisible() && rc.PtInRect(pt)) {
            m_items[i]->OnMouseDown(pt);
            return;
        }
    }
}

void CxToolBarGroup::OnMouseUp(CPoint pt) {
    for (int i = 0; i < GetItemCount(); ++i) {
        CRect rc;
        m_items[i]->GetItemRect(rc);
        if (m_items[i]->IsVisible() && rc.PtInRect(pt)) {
            m_items[i]->OnMouseUp(pt);
            return;
        }
    }
}

// ---- CxToolBar ----

IMPLEMENT_DYNAMIC(CxToolBar, CExtControlBar)

CxToolBar::CxToolBar() {
    InitCoWnd(this, kCoWndDefault);
}

CxToolBar::~CxToolBar() {
    if (m_tooltip.GetSafeHwnd() != nullptr)
        m_tooltip.DestroyWindow();
}

BOOL CxToolBar::Create(CWnd* pParentWnd, UINT nID, DWORD dwStyle) {
    // The control-bar bits are kept apart, since as window style bits they would mean something
    // else to CWnd::Create. The window starts with no size and gets one from WM_SIZEPARENT.
    m_dwBarStyle = (dwStyle & kBarStyleBits) | kHideInPlace;
    LPCTSTR cls = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, ::LoadCursor(nullptr, IDC_ARROW),
                                      ::GetSysColorBrush(COLOR_BTNFACE));
    const DWORD windowStyle = (dwStyle & ~kBarStyleBits) | WS_CLIPCHILDREN;
    if (!CWnd::Create(cls, u"", windowStyle, CRect(0, 0, 0, 0), pParentWnd, nID))
        return FALSE;
    if (g_pThisAPP != nullptr) {
        if (CFont* pFont = g_pThisAPP->GetFont(0)) {
            LOGFONT lf{};
            if (pFont->GetLogFont(&lf) != 0) {
                m_font.DeleteObject();
                m_font.CreateFontIndirect(&lf);
            }
        }
    }
    m_tooltip.Create(this, FALSE);
    return TRUE;
}

void CxToolBar::AddToolGroup(CxToolBarGroup* pGroup) {
    pGroup->SetToolBar(this);
    m_bMeasure = 1;
    m_groups.Add(pGroup);
    if (GetSafeHwnd() != nullptr) {
        UpdateItemsRects();
        Invalidate(FALSE);
    }
}

void CxToolBar::RemoveAllToolGroups() {
    // The hot index is dropped before the groups go, so no later mouse message reaches for a
    // removed one.
    m_nHotGroup = -1;
    m_groups.RemoveAll();
    m_bMeasure = 1;
    if (GetSafeHwnd() != nullptr) {
        UpdateItemsRects();
        Invalidate(FALSE);
    }
}

// Neither argument affects the result: the bar takes the full client width of its docking frame
// and a fixed height, so CalcDynamicLayout gives the same size.
CSize CxToolBar::CalcFixedLayout(BOOL, BOOL) {
    int width = 0;
    if (CWnd* pParent = GetDockingFrame(); pParent != nullptr && pParent->GetSafeHwnd() != nullptr) {
        CRect client;
        pParent->GetClientRect(&client);
        width = client.Width();
    }
    return CSize(width, GetMetrics(gmToolFixedSize));
}

CSize CxToolBar::CalcDynamicLayout(int, DWORD dwMode) {
    constexpr DWORD kStretch = 0x1, kHorz = 0x4;
    return CalcFixedLayout((dwMode & kStretch) != 0, (dwMode & kHorz) != 0);
}

void CxToolBar::UpdateItemsRects() {
    m_bLayout = 0;
    // Returning before m_bMeasure is cleared keeps the measuring due until a window exists.
    if (GetSafeHwnd() == nullptr)
        return;
    if (m_bMeasure) {
        m_bMeasure = 0;
        CWindowDC dc(this);
        // Caption widths depend on the font, so the bar's font must be selected before the groups
        // measure; OnPaint draws with the same one.
        CFont* pOld = GetBarFont() != nullptr ? dc.SelectObject(GetBarFont()) : nullptr;
        for (int i = 0; i < GetGroupCount(); ++i)
            m_groups[i]->InitBaseSizes(&dc, GetDrawer());
        if (pOld != nullptr)
            dc.SelectObject(pOld);
    }
    CRect client;
    GetClientRect(&client);
    const int clientWidth = client.Width();
    if (clientWidth == 0)
        return;
    // Clearing the widths makes the first pass below offer each visible group the whole client
    // width, so groups can grow again after the bar has become wider.
    for (int i = 0; i < GetGroupCount(); ++i) {
        int t = -1;
        m_groups[i]->GetSize(0, t);
    }
    // Shrinks the visible group with the highest size type by one step until the row fits or all
    // are at type 1; on a tie the rightmost gives way. With 300 pixels and layouts of 60/100/150
    // and 80/200, the totals are 154 + 204 = 358, then 104 + 204 = 308, then 104 + 84 = 188, which
    // fits.
    for (;;) {
        int total = 0, largest = 0, largestGroup = -1;
        for (int i = 0; i < GetGroupCount(); ++i) {
            CxToolBarGroup* pGroup = m_groups[i];
            if (!pGroup->IsVisible())
                continue;
            int t = pGroup->GetSizeType();
            const int width = pGroup->GetWidth();
            total += pGroup->GetSize(width == 0 ? clientWidth : width, t) + kGap;
            if (t >= largest) {
                largest = t;
                largestGroup = i;
            }
        }
        if (largestGroup < 0 || largest <= 1 || total <= clientWidth)
            break;
        int t = largest - 1;
        m_groups[largestGroup]->GetSize(0, t);
    }
    int x = kGap;
    for (int i = 0; i < GetGroupCount(); ++i) {
        CxToolBarGroup* pGroup = m_groups[i];
        // A hidden group gets no width, so no point can hit it in GetOverGroup.
        const int width = pGroup->IsVisible() ? pGroup->GetWidth() : 0;
        pGroup->SetGroupRect(CRect(x, client.top + kGap, x + width, client.bottom - kGap));
        x += width + kGap;
    }
    Invalidate(FALSE);
}

void CxToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
    for (int g = 0; g < GetGroupCount(); ++g) {
        CxToolBarGroup* pGroup = m_groups[g];
        for (int i = 0; i < pGroup->GetItemCount(); ++i) {
            CxToolBarCmdUI ui;
            ui.m_nItem = i;
            ui.m_nIndex = static_cast<UINT>(i);
            ui.m_nIndexMax = static_cast<UINT>(pGroup->GetItemCount());
            ui.m_nID = pGroup->GetItem(i)->GetID();
            ui.m_pOther = this;
            ui.m_pGroup = pGroup;
            // A derived bar may update every button itself through the reflected notification.
            if (CWnd::OnCmdMsg(0, MAKELONG(0xFF, WM_REFLECT_BASE + WM_COMMAND), &ui, nullptr))
                continue;
            // The bar's own handlers come before the target frame, and a command handled here is
            // not offered to the frame.
            if (CWnd::OnCmdMsg(ui.m_nID, CN_UPDATE_COMMAND_UI, &ui, nullptr))
                continue;
            if (pTarget != nullptr)
                ui.DoUpdate(pTarget, bDisableIfNoHndler);
        }
    }
    // The layout waits for the end of the pass, so several changed items cost one layout.
    if (m_bLayout)
        UpdateItemsRects();
}

BOOL CxToolBar::PreTranslateMessage(MSG* pMsg) {
    if (m_tooltip.GetSafeHwnd() != nullptr)
        m_tooltip.RelayEvent(pMsg);
    return CExtControlBar::PreTranslateMessage(pMsg);
}

// In a group but on no visible item, *pItem becomes -1; outside all groups the result is -1 and
// *pItem is left as it was.
int CxToolBar::GetOverGroup(CPoint pt, int* pItem) const {
    for (int g = 0; g < GetGroupCount(); ++g) {
        const CxToolBarGroup* pGroup = m_groups[g];
        if (!pGroup->GetGroupRect().PtInRect(pt))
            continue;
        if (pItem != nullptr) {
            *pItem = -1;
            for (int i = 0; i < pGroup->GetItemCount(); ++i) {
                if (pGroup->GetItem(i)->IsVisible() && pGroup->GetItemRect(i).PtInRect(pt)) {
                    *pItem = i;
                    break;
                }
            }
        }
        return g;
    }
    return -1;
}

void CxToolBar::OnPaint() {
    CPaintDC paint(this);
    CRect client;
    GetClientRect(&client);
    CxMemDC dc(&paint, &client, BarColor(this, kClrFace));
    CFont* pOld = GetBarFont() != nullptr ? dc.SelectObject(GetBarFont()) : nullptr;
    for (int g = 0; g < GetGroupCount(); ++g) {
        if (m_groups[g]->IsVisible())
            m_groups[g]->DrawGroup(&dc);
    }
    if (pOld != nullptr)
        dc.SelectObject(pOld);
}

void CxToolBar::OnMouseMove(UINT, CPoint pt) {
    if (m_nHotGroup >= 0 && m_nHotGroup < GetGroupCount())
        m_groups[m_nHotGroup]->OnMouseMove(pt);
    SetTimer(kToolBarHoverTimer, 100);
    // Called directly so that a change of group shows at once. The repeating check is still needed
    // because no mouse move arrives once the pointer has left the bar.
    OnTimer(kToolBarHoverTimer);
}

void CxToolBar::OnLButtonDown(UINT, CPoint pt) {
    // The press itself says where the mouse is: the moves before it may never have reached the bar
    // (a menu loop takes them while it runs).
    SetHotGroupAt(pt);
    if (m_nHotGroup < 0 || m_nHotGroup >= GetGroupCount())
        return;
    // The move comes before the press so that the group's m_nHot names the pressed item; on
    // leaving, the group tells only that item, which then drops its press.
    m_groups[m_nHotGroup]->OnMouseMove(pt);
    m_groups[m_nHotGroup]->OnMouseDown(pt);
    SetTimer(kToolBarHoverTimer, 100);
}

void CxToolBar::OnLButtonUp(UINT, CPoint pt) {
    if (m_nHotGroup >= 0 && m_nHotGroup < GetGroupCount())
        m_groups[m_nHotGroup]->OnMouseUp(pt);
}

void CxToolBar::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != kToolBarHoverTimer)
        return;
    KillTimer(kToolBarHoverTimer);
    // The point (-1, -1) lies outside the groups, so hover ends when the main window is not the
    // active one.
    CPoint pt(-1, -1);
    CWnd* pMain = AfxGetMainWnd();
    // Only the active program tracks the mouse.
    if (pMain != nullptr && pMain->GetSafeHwnd() != nullptr && ::GetActiveWindow() == pMain->GetSafeHwnd()) {
        ::GetCursorPos(&pt);
        ScreenToClient(&pt);
    }
    SetHotGroupAt(pt);
    // The timer is renewed only while a group is hot, so an idle bar has none running.
    if (m_nHotGroup >= 0)
        SetTimer(kToolBarHoverTimer, 100);
}

// A move within the same group does nothing here; OnMouseMove of the bar passes those on. When the
// group changes, both get the same point and find out for themselves whether they were entered or
// left.
void CxToolBar::SetHotGroupAt(CPoint pt) {
    const int over = GetOverGroup(pt);
    if (over == m_nHotGroup)
        return;
    if (over >= 0)
        m_groups[over]->OnMouseMove(pt);
    if (m_nHotGroup >= 0 && m_nHotGroup < GetGroupCount())
        m_groups[m_nHotGroup]->OnMouseMove(pt);
    m_nHotGroup = over;
}

LRESULT CxToolBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SETMESSAGESTRING:
    case kPopMessageString:
        // Status texts reach the frame.
        if (CWnd* pOwner = GetOwner())
            return pOwner->SendMessage(message, wParam, lParam);
        return 0;
    // The bar takes a strip from the top of the area the frame is dividing up and moves the top
    // edge down, so what is laid out next starts below it. A hidden bar takes nothing.
    case WM_SIZEPARENT: {
        auto* layout = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
        if ((GetStyle() & WS_VISIBLE) == 0)
            return 0;
        const int height = GetMetrics(gmToolFixedSize);
        const int width = layout->rect.right - layout->rect.left;
        ::SetWindowPos(m_hWnd, nullptr, layout->rect.left, layout->rect.top, width, height,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        layout->rect.top += height;
        return 0;
    }
    case WM_IDLEUPDATECMDUI:
        if ((GetStyle() & WS_VISIBLE) != 0)
            OnUpdateCmdUI(GetDockingFrame(), static_cast<BOOL>(wParam));
        return 0;
    case WM_NCHITTEST:
        // The whole window counts as client area, so the mouse arrives through the client messages
        // handled below.
        return HTCLIENT;
    case WM_SIZE: {
        const LRESULT r = CExtControlBar::WindowProc(message, wParam, lParam);
        UpdateItemsRects();
        return r;
    }
    // Default handling would pass a context-menu request on to the parent. The window class is
    // registered without CS_DBLCLKS, so a fast second click comes as an ordinary button press.
    case WM_CONTEXTMENU:
    case WM_LBUTTONDBLCLK:
        return 0;
    // Reporting the background as erased keeps the system from clearing the bar before OnPaint,
    // which would flicker.
    case WM_ERASEBKGND:
        return 1;
    case WM_RECALCPARENT:
        if (CFrameWnd* pFrame = GetDockingFrame())
            pFrame->RecalcLayout();
        return 0;
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(static_cast<UINT>(wParam), CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        return 0;
    case WM_LBUTTONDOWN:
        OnLButtonDown(static_cast<UINT>(wParam), CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        return 0;
    case WM_LBUTTONUP:
        OnLButtonUp(static_cast<UINT>(wParam), CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        return 0;
    case WM_TIMER:
        if (wParam == kToolBarHoverTimer) {
            OnTimer(wParam);
            return 0;
        }
        break;
    default:
        break;
    }
    return CExtControlBar::WindowProc(message, wParam, lParam);
}

// ---- CxToolBarCmdUI ----

void CxToolBarCmdUI::Enable(BOOL bOn) {
    // Set before the other checks, so that DoUpdate knows a handler has dealt with the state even
    // if nothing changes.
    m_bEnableChanged = TRUE;
    if (m_pGroup == nullptr)
        return;
    m_nChanged = m_pGroup->EnableItem(m_nItem, bOn);
    // Updates are repeated at idle time and a layout repaints the whole bar, so one is asked for
    // only after a real change.
    if (m_nChanged)
        if (auto* pBar = dynamic_cast<CxToolBar*>(m_pOther))
            pBar->SetUpdateItemsRect();
}

void CxToolBarCmdUI::SetCheck(int nCheck) {
    m_bEnableChanged = TRUE;
    if (m_pGroup == nullptr)
        return;
    // Any non-zero check, the undetermined state 2 included, becomes 1, since items know only
    // checked and unchecked.
    m_nChanged = m_pGroup->SetCheck(m_nItem, nCheck != 0 ? 1 : 0);
    if (m_nChanged)
        if (auto* pBar = dynamic_cast<CxToolBar*>(m_pOther))
            pBar->SetUpdateItemsRect();
}
