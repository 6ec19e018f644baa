/*
 * Divides a window into a fixed grid of panes with draggable bars between them. Each row and
 * column has an ideal, a minimum and a current size: RecalcLayout turns ideal sizes into current
 * ones and places the panes, while painting and hit testing read the current ones. A drag only
 * changes the ideal size of the row or column before the bar and lays out again. CreateStatic must
 * come first, then CreateView for each cell. Panes are found by child window id, not through
 * stored pointers.
 */
#include "platform/afx/CSplitterWnd.h"

#include <algorithm>

#include "platform/afx/AfxGdi.h"
#include "platform/afx/AfxWndMsg.h"
#include "platform/afx/CFrameWnd.h"
#include "platform/win/WinApi.h"

IMPLEMENT_DYNAMIC(CSplitterWnd, CWnd)

BEGIN_MESSAGE_MAP(CSplitterWnd, CWnd)
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_SETCURSOR()
ON_WM_KEYDOWN()
ON_WM_CAPTURECHANGED()
ON_WM_CANCELMODE()
END_MESSAGE_MAP()

CSplitterWnd::CSplitterWnd() = default;

// Refuses a second creation and any count outside 1 to kMaxRowsCols.
BOOL CSplitterWnd::CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle, UINT nID) {
    if (pParentWnd == nullptr || nRows < 1 || nCols < 1 || nRows > kMaxRowsCols || nCols > kMaxRowsCols ||
        m_hWnd != nullptr)
        return FALSE;
    // Filled before the window is created, because creation can already send WM_SIZE, and its
    // layout needs the rows and columns.
    m_rows.assign(static_cast<size_t>(nRows), CRowColInfo{});
    m_cols.assign(static_cast<size_t>(nCols), CRowColInfo{});
    LPCTSTR lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW),
                                            reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_3DFACE + 1)));
    CRect rect;
    pParentWnd->GetClientRect(&rect);
    // The panes paint themselves; the splitter paints only bars and borders.
    if (!Create(lpszClass, nullptr, dwStyle | WS_CHILD | WS_CLIPCHILDREN, rect, pParentWnd, nID)) {
        // Back to the empty state that RecalcLayout tests for.
        m_rows.clear();
        m_cols.clear();
        return FALSE;
    }
    return TRUE;
}

// Fills one empty cell; a cell that already has a pane is refused. The column takes its ideal
// width and the row its ideal height from sizeInit, so among views sharing a column the one
// created last decides the width.
BOOL CSplitterWnd::CreateView(int row, int col, CRuntimeClass* pViewClass, SIZE sizeInit,
                              CCreateContext* pContext) {
    if (m_hWnd == nullptr || pViewClass == nullptr || row < 0 || col < 0 || row >= GetRowCount() ||
        col >= GetColumnCount() || GetPane(row, col) != nullptr)
        return FALSE;
    m_cols[static_cast<size_t>(col)].nIdealSize = sizeInit.cx;
    m_rows[static_cast<size_t>(row)].nIdealSize = sizeInit.cy;
    CObject* pObject = pViewClass->CreateObject();
    CWnd* pView = dynamic_cast<CWnd*>(pObject);
    if (pView == nullptr) {
        delete pObject;
        return FALSE;
    }
    // Works on a copy, so the view class set here does not show in the caller's context.
    CCreateContext context;
    if (pContext != nullptr)
        context = *pContext;
    context.m_pNewViewClass = pViewClass;
    // The splitter draws the pane borders, so the view has none of its own.
    if (!pView->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this,
                       static_cast<UINT>(IdFromRowCol(row, col)), &context))
        return FALSE; // a failed Create deleted the view
    // The view was created with an empty rectangle and gets its real place only now.
    RecalcLayout();
    return TRUE;
}

// Both results are 0 when the row does not exist.
void CSplitterWnd::GetRowInfo(int row, int& cyCur, int& cyMin) const {
    cyCur = cyMin = 0;
    if (row >= 0 && row < GetRowCount()) {
        cyCur = m_rows[static_cast<size_t>(row)].nCurSize;
        cyMin = m_rows[static_cast<size_t>(row)].nMinSize;
    }
}

// Stores the sizes without moving anything; they show at the next RecalcLayout. The minimum limits
// dragging only, as Distribute does not look at it.
void CSplitterWnd::SetRowInfo(int row, int cyIdeal, int cyMin) {
    if (row >= 0 && row < GetRowCount()) {
        m_rows[static_cast<size_t>(row)].nIdealSize = std::max(cyIdeal, 0);
        m_rows[static_cast<size_t>(row)].nMinSize = std::max(cyMin, 0);
    }
}

void CSplitterWnd::GetColumnInfo(int col, int& cxCur, int& cxMin) const {
    cxCur = cxMin = 0;
    if (col >= 0 && col < GetColumnCount()) {
        cxCur = m_cols[static_cast<size_t>(col)].nCurSize;
        cxMin = m_cols[static_cast<size_t>(col)].nMinSize;
    }
}

void CSplitterWnd::SetColumnInfo(int col, int cxIdeal, int cxMin) {
    if (col >= 0 && col < GetColumnCount()) {
        m_cols[static_cast<size_t>(col)].nIdealSize = std::max(cxIdeal, 0);
        m_cols[static_cast<size_t>(col)].nMinSize = std::max(cxMin, 0);
    }
}

// Row 2, column 3 has offset 2 * 16 + 3 = 35, which IsChildPane splits again into 35 / 16 = 2 and
// 35 % 16 = 3. Ids stay unique only for column numbers below 16.
int CSplitterWnd::IdFromRowCol(int row, int col) const {
    return static_cast<int>(AFX_IDW_PANE_FIRST) + row * 16 + col;
}

CWnd* CSplitterWnd::GetPane(int row, int col) const {
    if (m_hWnd == nullptr || row < 0 || col < 0 || row >= GetRowCount() || col >= GetColumnCount())
        return nullptr;
    return GetDlgItem(IdFromRowCol(row, col));
}

// Accepts direct children only, and only ids that fall inside the present grid. The outputs are
// optional and stay untouched on FALSE.
BOOL CSplitterWnd::IsChildPane(CWnd* pWnd, int* pRow, int* pCol) const {
    if (pWnd == nullptr || pWnd->m_hWnd == nullptr || m_hWnd == nullptr ||
        ::GetParent(pWnd->m_hWnd) != m_hWnd)
        return FALSE;
    const int nID = pWnd->GetDlgCtrlID() - static_cast<int>(AFX_IDW_PANE_FIRST);
    const int row = nID / 16;
    const int col = nID % 16;
    if (nID < 0 || row >= GetRowCount() || col >= GetColumnCount())
        return FALSE;
    if (pRow != nullptr)
        *pRow = row;
    if (pCol != nullptr)
        *pCol = col;
    return TRUE;
}

// The active pane is the parent frame's active view, provided that it is a pane of this splitter;
// a view elsewhere in the frame gives null.
CWnd* CSplitterWnd::GetActivePane(int* pRow, int* pCol) {
    CFrameWnd* pFrame = AfxGetParentFrame(this);
    CWnd* pView = pFrame != nullptr ? static_cast<CWnd*>(pFrame->GetActiveView()) : nullptr;
    if (pView == nullptr || !IsChildPane(pView, pRow, pCol))
        return nullptr;
    return pView;
}

// Every row (or column) but the last keeps its ideal size as far as the space allows; the last one
// takes what is left.
void CSplitterWnd::Distribute(std::vector<CRowColInfo>& infos, int nSpace, int nGap, int nBorder) {
    int pos = nBorder;
    const int n = static_cast<int>(infos.size());
    for (int i = 0; i < n; ++i) {
        CRowColInfo& info = infos[static_cast<size_t>(i)];
        // Room for this entry after keeping the far border and the gaps that still follow. With
        // space 100, gap 7, border 2 and two columns, an ideal of 40 gives 40 and leaves 100 - 2 -
        // 49 = 49 for the last. An ideal of 120 is cut to 89 and the last gets 0.
        const int nLeft = std::max(0, nSpace - nBorder - pos - nGap * (n - 1 - i));
        info.nCurSize = i == n - 1 ? nLeft : std::min(info.nIdealSize, nLeft);
        pos += info.nCurSize + nGap;
    }
}

// Adds up the current sizes before the cell, so it is right only after Distribute has run. With
// border 2, gap 7 and a first column of 40, the second starts at x = 49.
CRect CSplitterWnd::GetPaneRect(int row, int col) const {
    if (row < 0 || col < 0 || row >= GetRowCount() || col >= GetColumnCount())
        return CRect(0, 0, 0, 0);
    int x = m_cxBorder;
    for (int c = 0; c < col; ++c)
        x += m_cols[static_cast<size_t>(c)].nCurSize + m_cxSplitterGap;
    int y = m_cxBorder;
    for (int r = 0; r < row; ++r)
        y += m_rows[static_cast<size_t>(r)].nCurSize + m_cxSplitterGap;
    return CRect(x, y, x + m_cols[static_cast<size_t>(col)].nCurSize,
                 y + m_rows[static_cast<size_t>(row)].nCurSize);
}

// Code vSplitterBar1 + r is the bar below row r, hSplitterBar1 + c the bar right of column c. The
// last row and column have none, so other codes give an empty rectangle, which StartTracking
// relies on.
CRect CSplitterWnd::GetBarRect(int ht) const {
    CRect client(0, 0, 0, 0);
    if (m_hWnd != nullptr)
        GetClientRect(&client);
    if (ht >= vSplitterBar1 && ht - vSplitterBar1 < GetRowCount() - 1) {
        const CRect pane = GetPaneRect(ht - vSplitterBar1, 0);
        return CRect(0, pane.bottom, client.right, pane.bottom + m_cxSplitterGap);
    }
    if (ht >= hSplitterBar1 && ht - hSplitterBar1 < GetColumnCount() - 1) {
        const CRect pane = GetPaneRect(0, ht - hSplitterBar1);
        return CRect(pane.right, 0, pane.right + m_cxSplitterGap, client.bottom);
    }
    return CRect(0, 0, 0, 0);
}

void CSplitterWnd::RecalcLayout() {
    if (m_hWnd == nullptr || m_rows.empty())
        return;
    CRect client;
    GetClientRect(&client);
    Distribute(m_rows, client.Height(), m_cxSplitterGap, m_cxBorder);
    Distribute(m_cols, client.Width(), m_cxSplitterGap, m_cxBorder);
    for (int r = 0; r < GetRowCount(); ++r) {
        for (int c = 0; c < GetColumnCount(); ++c) {
            if (CWnd* pPane = GetPane(r, c)) {
                const CRect rc = GetPaneRect(r, c);
                pPane->SetWindowPos(nullptr, rc.left, rc.top, rc.Width(), rc.Height(),
                                    SWP_NOZORDER | SWP_NOACTIVATE);
            }
        }
    }
    // Bars and borders move with the panes, so the splitter's own area has to be painted again.
    Invalidate(TRUE);
}

void CSplitterWnd::OnDrawSplitter(CDC* pDC, ESplitType nType, const CRect& rect) {
    // Without a DC nothing is drawn; the area is only marked for a later paint.
    if (pDC == nullptr) {
        InvalidateRect(&rect, TRUE);
        return;
    }
    CRect rc(rect);
    switch (nType) {
    case splitBorder:
        ::DrawEdge(pDC->m_hDC, &rc, EDGE_SUNKEN, BF_RECT);
        break;
    case splitBar:
    case splitIntersection:
    case splitBox:
        pDC->FillSolidRect(&rc, ::GetSysColor(COLOR_3DFACE));
        break;
    }
}

// Bars come first, because the pane borders reach m_cxBorder pixels out of each pane into the bar
// strips and would be painted over otherwise.
void CSplitterWnd::OnPaint() {
    CPaintDC dc(this);
    for (int r = 0; r + 1 < GetRowCount(); ++r)
        OnDrawSplitter(&dc, splitBar, GetBarRect(vSplitterBar1 + r));
    for (int c = 0; c + 1 < GetColumnCount(); ++c)
        OnDrawSplitter(&dc, splitBar, GetBarRect(hSplitterBar1 + c));
    for (int r = 0; r < GetRowCount(); ++r) {
        for (int c = 0; c < GetColumnCount(); ++c) {
            CRect rc = GetPaneRect(r, c);
            rc.InflateRect(m_cxBorder, m_cxBorder);
            OnDrawSplitter(&dc, splitBorder, rc);
        }
    }
}

void CSplitterWnd::OnSize(UINT nType, int cx, int cy) {
    CWnd::OnSize(nType, cx, cy);
    RecalcLayout();
}

// Bars run across the whole client area and so cross each other; at a crossing the row bar wins,
// being tested first.
int CSplitterWnd::HitTest(CPoint pt) const {
    for (int r = 0; r + 1 < GetRowCount(); ++r) {
        if (GetBarRect(vSplitterBar1 + r).PtInRect(pt))
            return vSplitterBar1 + r;
    }
    for (int c = 0; c + 1 < GetColumnCount(); ++c) {
        if (GetBarRect(hSplitterBar1 + c).PtInRect(pt))
            return hSplitterBar1 + c;
    }
    return noHit;
}

// Valid only during a drag. The test relies on the column bar codes lying above all row bar codes,
// as do TrackedInfos and the mouse handlers.
int CSplitterWnd::TrackedIndex() const {
    return m_htTrack >= hSplitterBar1 ? m_htTrack - hSplitterBar1 : m_htTrack - vSplitterBar1;
}

std::vector<CSplitterWnd::CRowColInfo>& CSplitterWnd::TrackedInfos() {
    return m_htTrack >= hSplitterBar1 ? m_cols : m_rows;
}

void CSplitterWnd::StartTracking(int ht) {
    if (m_htTrack != noHit || GetBarRect(ht).IsRectEmpty())
        return;
    m_htTrack = ht;
    // Starts from the size on screen, which can be smaller than the ideal when space is short.
    // With an ideal of 120 shown as 89, a drag from 120 would not move the bar for the first 31
    // pixels.
    m_nTrackIdeal = TrackedInfos()[static_cast<size_t>(TrackedIndex())].nCurSize;
    TrackedInfos()[static_cast<size_t>(TrackedIndex())].nIdealSize = m_nTrackIdeal;
}

void CSplitterWnd::StopTracking(BOOL bAccept) {
    const int ht = m_htTrack;
    if (ht != noHit) {
        // Must happen before m_htTrack is reset, as TrackedInfos and TrackedIndex read it.
        // Cancelling returns to the size shown when the drag began.
        if (!bAccept)
            TrackedInfos()[static_cast<size_t>(TrackedIndex())].nIdealSize = m_nTrackIdeal;
        m_htTrack = noHit;
    }
    if (m_bTrackMouse) {
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; OnCaptureChanged
        // then sees no drag and does not accept it a second time.
        m_bTrackMouse = FALSE;
        if (::GetCapture() == m_hWnd)
            ::ReleaseCapture();
    }
    if (bAccept || ht != noHit)
        RecalcLayout();
}

void CSplitterWnd::OnLButtonDown(UINT nFlags, CPoint point) {
    const int ht = HitTest(point);
    if (ht == noHit) {
        CWnd::OnLButtonDown(nFlags, point);
        return;
    }
    StartTracking(ht);
    // StartTracking may have refused, and then neither capture nor focus is taken.
    if (m_htTrack == noHit)
        return;
    m_nTrackStart = ht >= hSplitterBar1 ? point.x : point.y;
    m_bTrackMouse = TRUE;
    SetCapture();
    SetFocus(); // Escape cancels
}

void CSplitterWnd::OnMouseMove(UINT nFlags, CPoint point) {
    if (m_htTrack == noHit || !m_bTrackMouse) {
        CWnd::OnMouseMove(nFlags, point);
        return;
    }
    CRowColInfo& info = TrackedInfos()[static_cast<size_t>(TrackedIndex())];
    const int nDelta = (m_htTrack >= hSplitterBar1 ? point.x : point.y) - m_nTrackStart;
    // Measured from the start of the drag. With a start size of 40 and a minimum of 25, moving 20
    // pixels on gives 60 and moving 30 back gives 25, not 10. There is no upper limit here, since
    // Distribute cuts to the space available.
    info.nIdealSize = std::max(info.nMinSize, m_nTrackIdeal + nDelta);
    RecalcLayout();
    // Paints the bars now and not when the queue is empty, so they keep up with the mouse.
    UpdateWindow();
}

void CSplitterWnd::OnLButtonUp(UINT nFlags, CPoint point) {
    if (m_htTrack != noHit && m_bTrackMouse) {
        StopTracking(TRUE);
        return;
    }
    CWnd::OnLButtonUp(nFlags, point);
}

BOOL CSplitterWnd::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
    // Only the splitter's own client area counts; over a pane pWnd is another window and the base
    // class decides.
    if (pWnd == this && nHitTest == HTCLIENT) {
        POINT pt{};
        ::GetCursorPos(&pt);
        ScreenToClient(&pt);
        const int ht = m_htTrack != noHit ? m_htTrack : HitTest(CPoint(pt.x, pt.y));
        if (ht != noHit) {
            ::SetCursor(::LoadCursor(nullptr, ht >= hSplitterBar1 ? IDC_SIZEWE : IDC_SIZENS));
            return TRUE;
        }
    }
    return CWnd::OnSetCursor(pWnd, nHitTest, message);
}

void CSplitterWnd::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
    if (nChar == VK_ESCAPE && m_htTrack != noHit) {
        StopTracking(FALSE);
        return;
    }
    CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CSplitterWnd::OnCaptureChanged(CWnd* pWnd) {
    // Losing the capture to someone else ends the drag where it stands.
    if (m_bTrackMouse && (pWnd == nullptr || pWnd->m_hWnd != m_hWnd)) {
        // The capture is already gone, so StopTracking must not try to release it.
        m_bTrackMouse = FALSE;
        StopTracking(TRUE);
    }
    CWnd::OnCaptureChanged(pWnd);
}

void CSplitterWnd::OnCancelMode() {
    // Done before the base class, whose default handling releases the capture: OnCaptureChanged
    // would then accept the drag that is to be cancelled.
    if (m_htTrack != noHit)
        StopTracking(FALSE);
    CWnd::OnCancelMode();
}

// Commands from the panes that are not handled here go to the parent, so it can treat them as if
// the panes were its own children. TRUE is returned whatever the parent did with them.
BOOL CSplitterWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (CWnd::OnCommand(wParam, lParam))
        return TRUE;
    CWnd* pParent = GetParent();
    if (pParent == nullptr)
        return FALSE;
    pParent->SendMessage(WM_COMMAND, wParam, lParam);
    return TRUE;
}

// Same path as OnCommand, but the parent's answer is handed back through pResult, since the sender
// of a notification may act on it.
BOOL CSplitterWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (CWnd::OnNotify(wParam, lParam, pResult))
        return TRUE;
    CWnd* pParent = GetParent();
    if (pParent == nullptr)
        return FALSE;
    *pResult = pParent->SendMessage(WM_NOTIFY, wParam, lParam);
    return TRUE;
}
