/*
 * Ties windows to a document and a frame, and adds scrolling and dialog-template views on top of
 * that. On creation a view takes its document from the creation context; WM_INITIALUPDATE then
 * leads to the first OnUpdate, which by default repaints the whole view. Painting calls
 * OnPrepareDC before OnDraw, which is where the scrolling view shifts the origin. The scroll
 * position lives in the window's scroll bars, not in a member, so painting and scrolling both read
 * it from there. A view deletes itself once its window is gone, so it must be made with new.
 */
#include "platform/afx/CView.h"

#include <algorithm>

#include "platform/afx/CDocument.h"
#include "platform/afx/CFrameWnd.h"

IMPLEMENT_DYNAMIC(CView, CWnd)
IMPLEMENT_DYNAMIC(CScrollView, CView)
IMPLEMENT_DYNAMIC(CFormView, CScrollView)

CFrameWnd* AfxGetParentFrame(const CWnd* pWnd) {
    if (pWnd == nullptr || pWnd->m_hWnd == nullptr) {
        return nullptr;
    }
    // The search starts at the parent, so a frame passed in finds the next frame out and not
    // itself. PreTranslateMessage of the form view relies on an outward walk of this kind.
    for (HWND h = ::GetParent(pWnd->m_hWnd); h != nullptr; h = ::GetParent(h)) {
        CWnd* p = CWnd::FromHandlePermanent(h);
        if (p != nullptr && p->IsKindOf(RUNTIME_CLASS(CFrameWnd))) {
            return static_cast<CFrameWnd*>(p);
        }
    }
    return nullptr;
}

// --- CView ---------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CView, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_PAINT()
ON_WM_MOUSEACTIVATE()
ON_MESSAGE(WM_INITIALUPDATE, &CView::HandleInitialUpdate)
END_MESSAGE_MAP()

CView::CView() = default;

CView::~CView() {
    // A view that never joined a document has a null pointer here. OnDestroy leaves the link
    // alone, so it lasts until the object itself goes.
    if (m_pDocument != nullptr) {
        m_pDocument->RemoveView(this); // may delete the document
    }
}

BOOL CView::PreCreateWindow(CREATESTRUCT& cs) {
    // Clipping keeps the view's painting off its child controls and off overlapping siblings.
    cs.style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    return CWnd::PreCreateWindow(cs);
}

int CView::OnCreate(LPCREATESTRUCT lpcs) {
    if (CWnd::OnCreate(lpcs) == -1) {
        return -1;
    }
    // The member goes before the creation parameter because a window made from a dialog template
    // does not get the context through WM_CREATE; CFormView::Create sets the member for that. With
    // neither, the view simply has no document.
    CCreateContext* pContext = m_pCreateContext;
    if (pContext == nullptr && lpcs != nullptr) {
        pContext = static_cast<CCreateContext*>(lpcs->lpCreateParams);
    }
    if (pContext != nullptr && pContext->m_pCurrentDoc != nullptr) {
        pContext->m_pCurrentDoc->AddView(this);
    }
    return 0;
}

void CView::OnDestroy() {
    CFrameWnd* pFrame = GetParentFrame();
    // The frame must let go of the view now: PostNcDestroy deletes the object, and the frame would
    // be left with a dangling pointer.
    if (pFrame != nullptr && pFrame->GetActiveView() == this) {
        pFrame->SetActiveView(nullptr, FALSE); // no notification to a view that is going
    }
    CWnd::OnDestroy();
}

void CView::PostNcDestroy() {
    delete this; // views belong to their windows
}

void CView::OnPaint() {
    CPaintDC dc(this);
    OnPrepareDC(&dc);
    OnDraw(&dc);
}

void CView::OnPrepareDC(CDC*) {}

int CView::OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message) {
    const int nResult = CWnd::OnMouseActivate(pDesktopWnd, nHitTest, message);
    // A window that refuses activation by the mouse must not become the frame's active view
    // either.
    if (nResult == MA_NOACTIVATE || nResult == MA_NOACTIVATEANDEAT) {
        return nResult;
    }
    if (CFrameWnd* pFrame = GetParentFrame()) {
        pFrame->SetActiveView(this);
    }
    return nResult;
}

LRESULT CView::HandleInitialUpdate(WPARAM, LPARAM) {
    OnInitialUpdate();
    return 0;
}

void CView::OnInitialUpdate() {
    OnUpdate(nullptr, 0, nullptr);
}

void CView::OnUpdate(CView*, LPARAM, CObject*) {
    Invalidate(TRUE);
}

void CView::OnActivateView(BOOL bActivate, CView* pActivateView, CView*) {
    if (bActivate && pActivateView == this) {
        HWND focus = ::GetFocus();
        // A focus already on a child, such as a control of a form, stays there instead of being
        // pulled up to the view.
        if (focus != m_hWnd && !::IsChild(m_hWnd, focus)) {
            SetFocus();
        }
    }
}

void CView::OnActivateFrame(UINT, CFrameWnd*) {}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // The view's own handlers come first, so a view can take a command its document also handles.
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) {
        return TRUE;
    }
    return m_pDocument != nullptr && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// --- CScrollView ---------------------------------------------------------------------------------

const SIZE CScrollView::sizeDefault = {0, 0};

BEGIN_MESSAGE_MAP(CScrollView, CView)
ON_WM_SIZE()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
END_MESSAGE_MAP()

CScrollView::CScrollView() = default;

// May be called before the window exists: the sizes are only stored then, and OnSize brings the
// bars up to date later. A zero step is derived: a total of 1000 gives a page of 100 and a line of
// 10, while a total of 50 gives a page of 5 and a line of 1, the least a line can be.
void CScrollView::SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage, const SIZE& sizeLine) {
    m_nMapMode = nMapMode;
    m_totalLog = SIZE{std::max<LONG>(0, sizeTotal.cx), std::max<LONG>(0, sizeTotal.cy)};
    m_pageDev = sizePage;
    if (m_pageDev.cx == 0) {
        m_pageDev.cx = m_totalLog.cx / 10;
    }
    if (m_pageDev.cy == 0) {
        m_pageDev.cy = m_totalLog.cy / 10;
    }
    m_lineDev = sizeLine;
    if (m_lineDev.cx == 0) {
        m_lineDev.cx = std::max<LONG>(1, m_pageDev.cx / 10);
    }
    if (m_lineDev.cy == 0) {
        m_lineDev.cy = std::max<LONG>(1, m_pageDev.cy / 10);
    }
    if (m_hWnd != nullptr) {
        UpdateBars();
    }
}

CPoint CScrollView::GetScrollPosition() const {
    return CPoint(::GetScrollPos(m_hWnd, SB_HORZ), ::GetScrollPos(m_hWnd, SB_VERT));
}

void CScrollView::ScrollToPosition(POINT pt) {
    const CPoint old = GetScrollPosition();
    RECT rc{};
    GetClientRect(&rc);
    // The furthest position shows the end of the area at the client's edge: a total of 1000 in a
    // client of 300 stops at 700. An area smaller than the client stays at 0.
    pt.x = std::clamp<LONG>(pt.x, 0, std::max<LONG>(0, m_totalLog.cx - rc.right));
    pt.y = std::clamp<LONG>(pt.y, 0, std::max<LONG>(0, m_totalLog.cy - rc.bottom));
    SetScrollPos(SB_HORZ, pt.x);
    SetScrollPos(SB_VERT, pt.y);
    // Going from 100 to 150 moves the content by -50. The bars are set first because OnPrepareDC
    // reads the position from them when the uncovered strip is painted.
    ScrollWindow(old.x - pt.x, old.y - pt.y);
}

void CScrollView::OnPrepareDC(CDC* pDC) {
    const CPoint pos = GetScrollPosition();
    ::SetViewportOrgEx(pDC->m_hDC, -pos.x, -pos.y, nullptr);
    CView::OnPrepareDC(pDC);
}

void CScrollView::UpdateBars() {
    RECT rc{};
    GetClientRect(&rc);
    for (int bar : {SB_HORZ, SB_VERT}) {
        const LONG total = bar == SB_HORZ ? m_totalLog.cx : m_totalLog.cy;
        const LONG client = bar == SB_HORZ ? rc.right : rc.bottom;
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        si.nMin = 0;
        // Windows lets the thumb go to nMax - nPage + 1, so 1000 in a client of 300 gives 999 -
        // 300 + 1 = 700, the same limit as in ScrollToPosition. When all fits, the empty range
        // hides the bar.
        si.nMax = total > client ? total - 1 : 0;
        si.nPage = total > client ? static_cast<UINT>(client) : 0;
        // A client that has grown lowers the limit, so an old position of 700 becomes 500 when the
        // client goes from 300 to 500 of 1000.
        si.nPos = std::min(::GetScrollPos(m_hWnd, bar), std::max<int>(0, total - client));
        SetScrollInfo(bar, &si, TRUE);
    }
}

void CScrollView::OnSize(UINT nType, int cx, int cy) {
    CView::OnSize(nType, cx, cy);
    // Mode 0 means SetScrollSizes has not run yet, as with the sizes that arrive while the window
    // is being created.
    if (m_nMapMode != 0) {
        UpdateBars();
    }
}

void CScrollView::ScrollBy(int nBar, UINT nSBCode, UINT nPos) {
    CPoint pt = GetScrollPosition();
    // The reference changes one coordinate inside pt; the other axis keeps its position.
    LONG& v = nBar == SB_HORZ ? pt.x : pt.y;
    const LONG page = nBar == SB_HORZ ? m_pageDev.cx : m_pageDev.cy;
    const LONG line = nBar == SB_HORZ ? m_lineDev.cx : m_lineDev.cy;
    switch (nSBCode) {
    case SB_LINEUP:
        v -= line;
        break;
    case SB_LINEDOWN:
        v += line;
        break;
    case SB_PAGEUP:
        v -= page;
        break;
    case SB_PAGEDOWN:
        v += page;
        break;
    case SB_TOP:
        v = 0;
        break;
    case SB_BOTTOM:
        // This overshoots on purpose, like the line and page steps near the ends; ScrollToPosition
        // clamps the result.
        v = nBar == SB_HORZ ? m_totalLog.cx : m_totalLog.cy;
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        v = static_cast<LONG>(nPos);
        break;
    default:
        return;
    }
    ScrollToPosition(pt);
}

void CScrollView::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar*) {
    ScrollBy(SB_HORZ, nSBCode, nPos);
}

void CScrollView::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar*) {
    ScrollBy(SB_VERT, nSBCode, nPos);
}

// --- CFormView -----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CFormView, CScrollView)
ON_WM_SETFOCUS()
ON_MESSAGE(WM_INITDIALOG, &CFormView::HandleInitDialog)
END_MESSAGE_MAP()

CFormView::CFormView(UINT nIDTemplate) : m_lpszTemplateName(MAKEINTRESOURCE(nIDTemplate)) {}

// A name is copied and the pointer set to the copy, so the caller's string need not outlive the
// constructor. An integer id is carried in the pointer value itself.
CFormView::CFormView(LPCTSTR lpszTemplateName) : m_strTemplateName(lpszTemplateName) {
    m_lpszTemplateName =
        IS_INTRESOURCE(lpszTemplateName) ? lpszTemplateName : static_cast<LPCTSTR>(m_strTemplateName);
}

CFormView::~CFormView() = default;

// The class and window names are ignored. On failure the object has already been deleted, so the
// caller must not touch it after FALSE.
BOOL CFormView::Create(LPCTSTR, LPCTSTR, DWORD dwRequestedStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                       CCreateContext* pContext) {
    const DLGTEMPLATE* t = platform::FindDialogTemplate(nullptr, m_lpszTemplateName);
    if (t == nullptr || pParentWnd == nullptr) {
        PostNcDestroy();
        return FALSE;
    }
    // The template as a child: whatever frame or caption it asks for is the frame's, not the view's.
    m_template = *t;
    m_template.style = (t->style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX |
                                     WS_MAXIMIZEBOX | WS_DLGFRAME | WS_BORDER | DS_MODALFRAME)) |
                       WS_CHILD | (dwRequestedStyle & (WS_BORDER | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL));
    m_template.exStyle = t->exStyle & ~(WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE);
    // OnCreate runs inside CreateDlgIndirect and finds the context here. It is cleared afterwards
    // because the context belongs to the caller and may be gone soon.
    m_pCreateContext = pContext;
    const BOOL created = CreateDlgIndirect(&m_template, pParentWnd, nullptr);
    if (!created) {
        return FALSE; // the object went with PostNcDestroy
    }
    m_pCreateContext = nullptr;
    // The template's size is the scrolled area.
    RECT rcTemplate{};
    // Must be read before SetWindowPos below, while the client area still has the template's size.
    GetClientRect(&rcTemplate);
    SetScrollSizes(MM_TEXT, SIZE{rcTemplate.right, rcTemplate.bottom});
    SetDlgCtrlID(static_cast<int>(nID));
    SetWindowPos(nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    if ((dwRequestedStyle & WS_VISIBLE) != 0) {
        ShowWindow(SW_SHOWNORMAL);
    }
    return TRUE;
}

LRESULT CFormView::HandleInitDialog(WPARAM, LPARAM) {
    // The form's data arrive in OnInitialUpdate; the dialog manager sets no focus of its own.
    Default();
    return FALSE;
}

void CFormView::OnDraw(CDC*) {}

void CFormView::OnInitialUpdate() {
    // The controls are filled from the members before the base class sends the first update.
    UpdateData(FALSE);
    CScrollView::OnInitialUpdate();
}

void CFormView::SaveFocusControl() {
    HWND focus = ::GetFocus();
    // A focus outside the form leaves the earlier choice standing.
    if (focus != nullptr && ::IsChild(m_hWnd, focus)) {
        m_hWndFocus = focus;
    }
}

void CFormView::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) {
    if (!bActivate) {
        SaveFocusControl();
    }
    CScrollView::OnActivateView(bActivate, pActivateView, pDeactiveView);
}

// When CView::OnActivateView gives the view the focus, it is passed on from here to a control. The
// remembered handle may belong to a control destroyed since, hence the checks.
void CFormView::OnSetFocus(CWnd*) {
    // Back to the control that had the focus, else the first tab stop.
    if (m_hWndFocus != nullptr && ::IsWindow(m_hWndFocus) && ::IsChild(m_hWnd, m_hWndFocus)) {
        ::SetFocus(m_hWndFocus);
        return;
    }
    if (HWND first = ::GetNextDlgTabItem(m_hWnd, nullptr, FALSE)) {
        ::SetFocus(first);
    }
}

BOOL CFormView::PreTranslateMessage(MSG* pMsg) {
    if (CScrollView::PreTranslateMessage(pMsg)) {
        return TRUE;
    }
    // The dialog manager would swallow the frames' accelerators: they go first.
    for (CFrameWnd* pFrame = GetParentFrame(); pFrame != nullptr; pFrame = pFrame->GetParentFrame()) {
        if (pFrame->PreTranslateMessage(pMsg)) {
            return TRUE;
        }
    }
    // Reached only when neither the base class nor a frame has consumed the message.
    return PreTranslateInput(pMsg);
}
