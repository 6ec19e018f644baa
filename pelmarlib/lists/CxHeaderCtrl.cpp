/*
 * Takes over the painting of a header control and keeps its height fitted to captions laid out as
 * HTML. RecalcSizes is the centre: it lays out each caption whose state is missing or marked
 * changed, keeps a drawer and a state per item index, and resizes the window, so that painting
 * mostly draws what was prepared. Code that alters a caption or the sort column therefore marks or
 * clears states before it calls RecalcSizes. The mouse handlers and a 100 ms timer maintain the
 * hot and pressed items, which painting reads to choose the pushed look.
 */
#include "pelmarlib/lists/CxHeaderCtrl.h"

#include <algorithm>

#include "pelmarlib/controls/CxMemDC.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "pelmarlib/lists/ListMenuLook.h"

IMPLEMENT_DYNAMIC(CxHeaderCtrl, CHeaderCtrl)

BEGIN_MESSAGE_MAP(CxHeaderCtrl, CHeaderCtrl)
ON_NOTIFY_REFLECT_EX(HDN_ITEMCHANGEDW, &CxHeaderCtrl::OnItemChanged)
ON_NOTIFY_REFLECT_EX(HDN_ITEMCLICKW, &CxHeaderCtrl::OnItemClick)
ON_NOTIFY_REFLECT_EX(HDN_BEGINDRAG, &CxHeaderCtrl::OnBeginDrag)
ON_NOTIFY_REFLECT_EX(HDN_ENDDRAG, &CxHeaderCtrl::OnEndDrag)
ON_MESSAGE(WM_RELOADDATA, &CxHeaderCtrl::OnRecalcMessage)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SETCURSOR()
ON_WM_TIMER()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

namespace {
constexpr int kMaxHeight = 100;
// Taken off the right of the sort column both when its caption is laid out and when it is drawn;
// the two must agree or the text runs under the mark.
constexpr int kSortMarkSpace = 12;
constexpr int kPadX = 5;
constexpr int kPadY = 3;
// Compared with the width after padding, so a column needs 15 + 2 * 5 = 25 pixels before its
// caption is drawn.
constexpr int kMinShownWidth = 15;
} // namespace

CxHeaderCtrl::CxHeaderCtrl() {
    InitCoWnd(this, kCoWndControl | kCoWndDefault);
}

CxHeaderCtrl::~CxHeaderCtrl() = default;

void* CxHeaderCtrl::GetBaseClass(UINT nID, LPCWSTR pszName) {
    // The result travels as a void pointer, so it must be cast to exactly the type the asker casts
    // back to; with several base classes the addresses may differ.
    if (nID == idOwnWindow)
        return static_cast<CWnd*>(this);
    return CCoWnd::GetBaseClass(nID, pszName);
}

int CxHeaderCtrl::GetSortColumn(int& bAscending) const {
    bAscending = m_bDescending ? 0 : 1;
    return m_nSortColumn;
}

// An index without a state, such as -1, is ignored. Nothing is lost by that, since RecalcSizes
// measures items that have no state yet.
void CxHeaderCtrl::MarkChanged(int nItem) {
    if (nItem >= 0 && nItem < static_cast<int>(m_states.size()))
        m_states[static_cast<size_t>(nItem)].bChanged = 1;
}

void CxHeaderCtrl::SetSortColumn(int nColumn, int bAscending) {
    // Both the old and the new sort column are marked, because the first gains the 12 pixels of
    // the sort mark and the second loses them, which can change how their captions wrap.
    MarkChanged(m_nSortColumn);
    m_nSortColumn = nColumn;
    m_bDescending = bAscending ? 0 : 1;
    MarkChanged(m_nSortColumn);
    if (GetSafeHwnd() != nullptr) {
        RecalcSizes();
        Invalidate();
    }
}

// Only grows the array. New entries start with bChanged set, so the next RecalcSizes measures
// them.
void CxHeaderCtrl::PrepStateArray(int nItem) {
    if (nItem >= static_cast<int>(m_states.size()))
        m_states.resize(static_cast<size_t>(nItem) + 1);
}

// The captions are drawn in the header's font, the list's own, so that they match its rows.
CString CxHeaderCtrl::CaptionStyle(CDC& dc) {
    TEXTMETRIC tm{};
    ::GetTextMetrics(dc.m_hDC, &tm);
    LOGFONT lf{};
    // Without a font of its own the header falls back to the face of the default GUI font, while
    // the size still comes from the font selected in the DC.
    if (CFont* pFont = GetFont(); pFont == nullptr || !pFont->GetLogFont(&lf))
        ::GetObject(::GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
    CString sStyle;
    sStyle.Format(u"font-size: %dpx; color:black; font-family:%s", static_cast<int>(tm.tmHeight),
                  lf.lfFaceName);
    return sStyle;
}

// Lays out the changed captions, then fits the window to the tallest of all. Before the window
// exists it does nothing, and changed marks stay set for a later call.
int CxHeaderCtrl::RecalcSizes() {
    if (GetSafeHwnd() == nullptr)
        return 0;
    const int nCount = GetItemCount();
    // Resizing keeps the drawers of the remaining indexes with their prepared output; only the
    // empty new slots get a drawer.
    if (static_cast<int>(m_drawers.size()) != nCount) {
        m_drawers.resize(static_cast<size_t>(std::max(0, nCount)));
        for (auto& drawer : m_drawers)
            if (!drawer)
                drawer = std::make_unique<CPPHtmlDrawer>();
    }
    CClientDC dc(this);
    CFont* pOldFont = dc.SelectObject(GetFont());
    const CString sBodyStyle = CaptionStyle(dc);
    int nTallest = 0;
    for (int i = 0; i < nCount; ++i) {
        // An unchanged item is not laid out again, but its stored height must still count, or the
        // header would shrink to the tallest changed caption.
        if (i < static_cast<int>(m_states.size()) && !m_states[static_cast<size_t>(i)].bChanged) {
            nTallest = std::max(nTallest, m_states[static_cast<size_t>(i)].nHeight);
            continue;
        }
        CxString sText;
        CString sHtml = GetItemText(i, sText);
        // The filter text was escaped when it was stored, so it can be joined to the markup here.
        if (i < m_filters.GetSize() && !m_filters[i].IsEmpty())
            sHtml += u"\n<font color=#CC0000>" + m_filters[i] + u"</font>";
        CRect rc;
        GetItemRect(i, &rc);
        rc.DeflateRect(kPadX, kPadY);
        CPPHtmlDrawer& drawer = *m_drawers[static_cast<size_t>(i)];
        drawer.SetWindow(this);
        drawer.SetTextStyle(u"body", sBodyStyle);
        // A 100 pixel column leaves 90 after padding, and 78 if it is the sort column. The lower
        // bound of 1 keeps the width positive for very narrow columns.
        drawer.SetMaxWidth(std::max(1, rc.Width() - (i == m_nSortColumn ? kSortMarkSpace : 0)));
        SIZE size{};
        drawer.PrepareOutput(dc.m_hDC, sHtml, &size);
        PrepStateArray(i);
        LASTSTATEDATA& state = m_states[static_cast<size_t>(i)];
        state.bShown = rc.Width() >= kMinShownWidth ? 1 : 0;
        state.bChanged = 0;
        // Adds back the 3 pixels of padding above and below, so a caption 16 pixels high asks for
        // a header of 22.
        state.nHeight = size.cy + 6;
        nTallest = std::max(nTallest, state.nHeight);
    }
    dc.SelectObject(pOldFont);
    const int nHeight = std::min(nTallest, kMaxHeight);
    CRect rcWindow;
    GetWindowRect(&rcWindow);
    // A header without items keeps its present height instead of collapsing to zero.
    if (rcWindow.Height() == nHeight || nCount == 0)
        return 0;
    // MoveWindow expects the parent's client coordinates, while GetWindowRect gives screen
    // coordinates.
    CWnd* pParent = GetParent();
    if (pParent != nullptr)
        pParent->ScreenToClient(&rcWindow);
    MoveWindow(0, rcWindow.top, rcWindow.Width(), nHeight, TRUE);
    // Sent after the move, so the new height is already in place when the parent reacts.
    SendNotify(pParent, this, kHeaderHeightChanged);
    return 1;
}

void CxHeaderCtrl::Reset() {
    if (GetSafeHwnd() == nullptr)
        return;
    // WM_SETREDRAW with TRUE also makes a window visible, so a hidden header must not go through
    // this pair of calls.
    const BOOL bVisible = IsWindowVisible();
    if (bVisible)
        SetRedraw(FALSE);
    // Deletes from the last item down, so the indexes still to be visited do not shift.
    for (int i = GetItemCount(); i-- > 0;)
        DeleteItem(i);
    if (bVisible)
        SetRedraw(TRUE);
    m_states.clear();
    m_drawers.clear();
}

// The y coordinate is ignored, so a point above or below the header still finds an item. The right
// edge is exclusive: with items at 0 to 50 and 50 to 90, x = 50 gives item 1.
int CxHeaderCtrl::GetItemFromPosition(CPoint& point) {
    const int nCount = GetItemCount();
    for (int i = 0; i < nCount; ++i) {
        CRect rc;
        GetItemRect(i, &rc);
        if (point.x >= rc.left && point.x < rc.right)
            return i;
    }
    return -1;
}

// Nothing is remeasured here; the control reports the new width with HDN_ITEMCHANGED, and
// OnItemChanged does the rest.
void CxHeaderCtrl::SetColumnWidth(int nItem, int nWidth) {
    HDITEM item{};
    item.mask = HDI_WIDTH;
    item.cxy = nWidth;
    SetItem(nItem, &item);
}

CString CxHeaderCtrl::GetItemText(int nItem, CxString& sText) {
    // Starts zeroed, so the text is empty when there is no window or the query fails. Captions are
    // cut to 255 characters plus the terminator.
    char16_t buffer[256] = {};
    HDITEM item{};
    item.mask = HDI_TEXT;
    item.pszText = buffer;
    item.cchTextMax = 256;
    if (GetSafeHwnd() != nullptr)
        GetItem(nItem, &item);
    sText = buffer;
    return CString(buffer);
}

void CxHeaderCtrl::SetFilterString(int nItem, LPCWSTR pszText) {
    if (nItem < 0)
        return;
    // The array grows to reach the index. A null or empty text takes the second line away again.
    m_filters.SetAtGrow(nItem, SafeHTML(CString(pszText != nullptr ? pszText : u""), 0));
    // Dropping every state makes RecalcSizes lay out all captions afresh.
    m_states.clear();
    RecalcSizes();
}

void CxHeaderCtrl::Draw3(CDC* pDC, CPoint point) {
    CPen pen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
    CPen* pOld = pDC->SelectObject(&pen);
    // LineTo leaves out its end point, so the four rows are 1, 3, 5 and 7 pixels wide. Ascending
    // runs from y - 2 down to y + 1 with the tip on top; descending mirrors this from y + 2 up to
    // y - 1.
    for (int i = 0; i < 4; ++i) {
        const int y = m_bDescending ? point.y - (i - 2) : point.y + (i - 2);
        pDC->MoveTo(point.x - i - 1, y);
        pDC->LineTo(point.x + i, y);
    }
    pDC->SelectObject(pOld);
}

void CxHeaderCtrl::OnDrawCtrl(CDC* pDC) {
    CRect rcClient;
    GetClientRect(&rcClient);
    pDC->FillSolidRect(&rcClient, GetColor(clrHeader));
    CFont* pOldFont = pDC->SelectObject(GetFont());
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(GetColor(clrControlText));
    const int nCount = GetItemCount();
    for (int i = 0; i < nCount; ++i) {
        CRect rc;
        GetItemRect(i, &rc);
        if (rc.right <= rcClient.left || rc.left >= rcClient.right)
            continue;
        // A pressed item looks pushed only while the mouse is over it, except during a drag, when
        // it stays pushed wherever the mouse goes.
        const bool bPushed = i == m_nPressedItem && (i == m_nHotItem || m_bDragging);
        ::DrawFrameControl(pDC->m_hDC, &rc, DFC_BUTTON, DFCS_BUTTONPUSH | (bPushed ? DFCS_PUSHED : 0));
        if (i == m_nSortColumn) {
            // The widest row of the mark covers right - 12 to right - 6, which lies inside the 12
            // pixels then removed from the caption's area.
            Draw3(pDC, CPoint(rc.right - 8, (rc.top + rc.bottom) / 2));
            rc.right -= kSortMarkSpace;
        }
        // Shifted after the mark is drawn, so only the caption moves with the press.
        if (bPushed)
            rc.OffsetRect(1, 1);
        rc.DeflateRect(kPadX, kPadY);
        // There are no drawers before the first layout or after Reset, so the layout is made up
        // here on demand.
        if (m_drawers.empty())
            RecalcSizes();
        if (m_drawers.empty())
            break;
        if (i >= static_cast<int>(m_states.size()) || i >= static_cast<int>(m_drawers.size()) ||
            !m_states[static_cast<size_t>(i)].bShown)
            continue;
        m_drawers[static_cast<size_t>(i)]->DrawPreparedOutput(pDC->m_hDC, &rc);
    }
    pDC->SelectObject(pOldFont);
}

BOOL CxHeaderCtrl::OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult) {
    (void)pResult;
    m_nPressedItem = -1;
    const int nItem = reinterpret_cast<NMHEADER*>(pNMHDR)->iItem;
    if (nItem >= 0) {
        PrepStateArray(nItem);
        m_states[static_cast<size_t>(nItem)].bChanged = 1;
    }
    RecalcSizes();
    // FALSE from a reflected handler lets the notification go on to the parent as well.
    return FALSE;
}

BOOL CxHeaderCtrl::OnItemClick(NMHDR* pNMHDR, LRESULT* pResult) {
    (void)pResult;
    const int nItem = reinterpret_cast<NMHEADER*>(pNMHDR)->iItem;
    // A click on the sort column reverses its direction; a click on another column makes that one
    // the sort column, ascending. Reversing needs no remeasuring, as the space for the mark stays
    // the same.
    if (nItem == m_nSortColumn) {
        m_bDescending = m_bDescending ? 0 : 1;
    } else {
        m_bDescending = 0;
        MarkChanged(m_nSortColumn);
        MarkChanged(nItem);
        m_nSortColumn = nItem;
    }
    CWnd* pParent = GetParent();
    if (pParent != nullptr)
        pParent->PostMessage(WM_RELOADDATA, 128, 0);
    RecalcSizes();
    Invalidate();
    return FALSE;
}

BOOL CxHeaderCtrl::OnBeginDrag(NMHDR* pNMHDR, LRESULT* pResult) {
    (void)pResult;
    m_bDragging = 1;
    m_nDragItem = reinterpret_cast<NMHEADER*>(pNMHDR)->iItem;
    return FALSE;
}

BOOL CxHeaderCtrl::OnEndDrag(NMHDR* pNMHDR, LRESULT* pResult) {
    (void)pNMHDR;
    (void)pResult;
    m_bDragging = 0;
    // Only marked here; the next RecalcSizes lays the caption out again.
    MarkChanged(m_nDragItem);
    return FALSE;
}

LRESULT CxHeaderCtrl::OnRecalcMessage(WPARAM, LPARAM) {
    RecalcSizes();
    return 0;
}

void CxHeaderCtrl::OnPaint() {
    CPaintDC dc(this);
    CxMemDC mem(&dc, nullptr, RGB(255, 255, 255));
    OnDrawCtrl(&mem);
}

BOOL CxHeaderCtrl::OnEraseBkgnd(CDC*) {
    // OnDrawCtrl fills the whole client area first, so erasing beforehand would only add flicker.
    return TRUE;
}

BOOL CxHeaderCtrl::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
    SetTimer(kHeaderHotTimer, 100, nullptr);
    HotTrack();
    return CHeaderCtrl::OnSetCursor(pWnd, nHitTest, message);
}

void CxHeaderCtrl::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == kHeaderHotTimer) {
        HotTrack();
        return;
    }
    CHeaderCtrl::OnTimer(nIDEvent);
}

// Reads the real cursor position, so it works alike from the cursor message and from the timer.
// Each call stops the timer and starts it again only while the mouse is over an item or an item is
// pressed; this polling is how the mouse leaving the header is noticed.
void CxHeaderCtrl::HotTrack() {
    KillTimer(kHeaderHotTimer);
    CPoint pt;
    ::GetCursorPos(&pt);
    ScreenToClient(&pt);
    CRect rcClient;
    GetClientRect(&rcClient);
    int nHit = -1;
    if (rcClient.PtInRect(pt)) {
        const int nCount = GetItemCount();
        for (int i = 0; i < nCount && nHit < 0; ++i) {
            CRect rc;
            GetItemRect(i, &rc);
            if (rc.PtInRect(pt))
                nHit = i;
        }
    }
    auto repaint = [this](int nItem) {
        CRect rc;
        // GetItemRect fails for an item deleted in the meantime, and then nothing is invalidated.
        if (nItem >= 0 && GetItemRect(nItem, &rc))
            InvalidateRect(&rc);
    };
    if (nHit >= 0) {
        if (nHit != m_nHotItem) {
            repaint(nHit);
            repaint(m_nHotItem);
        }
        m_nHotItem = nHit;
        SetTimer(kHeaderHotTimer, 100, nullptr);
        return;
    }
    if (m_nPressedItem >= 0)
        SetTimer(kHeaderHotTimer, 100, nullptr);
    repaint(m_nHotItem);
    m_nHotItem = -1;
}

// The structure and its empty item live on the stack and the message is sent synchronously, so the
// parent must copy whatever it wants to keep.
void CxHeaderCtrl::SendHeaderNotify(UINT nCode, int nItem, POINT pt, UINT nFlags) {
    HDITEM item{};
    HEADERNMHDR nm{};
    nm.hwndFrom = m_hWnd;
    nm.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    nm.code = nCode;
    nm.iItem = nItem;
    nm.iButton = 0;
    nm.pitem = &item;
    nm.pt = pt;
    nm.flags = nFlags;
    CWnd* pParent = GetParent();
    if (pParent != nullptr)
        pParent->SendMessage(WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm));
}

void CxHeaderCtrl::OnLButtonDown(UINT nFlags, CPoint point) {
    HDHITTESTINFO hit{};
    hit.pt = point;
    // HitTest also yields flags, which tell the parent whether the press fell on an item or on a
    // divider.
    const int nItem = HitTest(&hit);
    if (nItem >= 0) {
        if ((GetStyle() & HDS_BUTTONS) != 0)
            m_nPressedItem = nItem;
        SendHeaderNotify(1, nItem, POINT{0, 0}, hit.flags);
    }
    CHeaderCtrl::OnLButtonDown(nFlags, point);
}

void CxHeaderCtrl::OnLButtonUp(UINT nFlags, CPoint point) {
    const int nItem = GetItemFromPosition(point);
    if (nItem >= 0) {
        // Cleared before the notification, so a parent that asks for the pressed item while
        // handling it gets -1.
        m_nPressedItem = -1;
        SendHeaderNotify(2, nItem, point, 0);
        Invalidate();
    }
    CHeaderCtrl::OnLButtonUp(nFlags, point);
}

void CxHeaderCtrl::OnMouseMove(UINT nFlags, CPoint point) {
    const int nItem = GetItemFromPosition(point);
    if (nItem >= 0)
        SendHeaderNotify(3, nItem, point, 0);
    CHeaderCtrl::OnMouseMove(nFlags, point);
}

LRESULT CxHeaderCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // Runs ahead of the message map; a non-zero return means the message is finished and its
    // answer is in result.
    if (ListMenuLookMessage(this, message, wParam, lParam, &result))
        return result;
    return CHeaderCtrl::WindowProc(message, wParam, lParam);
}
