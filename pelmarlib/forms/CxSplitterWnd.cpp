/*
 * Hosts existing windows in splitter panes and hides that from the form. AttachWnd reparents a
 * window, gives it the pane's id and records both ids in two maps; GetDlgItem uses one to find the
 * window, while OnCommand, OnNotify and OnControlNotify use the other to put the old id back
 * before passing a message on. Row and column sizes travel as a text, saved on destruction and
 * applied on request. CxSplitter is bound to a dialog item in DX, creates the splitter beside
 * itself, and lays it over its own rectangle after the last pane is attached and on each resize.
 */
#include "pelmarlib/forms/CxSplitterWnd.h"

#include <vector>

#include "pelmarlib/core/DataExchange.h"
#include "platform/afx/AfxGdi.h"
#include "platform/afx/AfxWndMsg.h"
#include "platform/afx/CDialog.h"
#include "platform/base/crt/WideNumber.h"
#include "platform/win/WinApi.h"

namespace {
constexpr DWORD kSplitterCoWndFlags = 0x10000000;
constexpr int kTrackFirstBar = CSplitterWnd::vSplitterBar1;
} // namespace

// ---- the splitter

IMPLEMENT_DYNAMIC(CxSplitterWnd, CSplitterWnd)

BEGIN_MESSAGE_MAP(CxSplitterWnd, CSplitterWnd)
ON_WM_DESTROY()
ON_MESSAGE(WM_RESTORESPLITTERLAYOUT, &CxSplitterWnd::OnRestoreLayout)
ON_MESSAGE(WM_CONTROLNOTIFY, &CxSplitterWnd::OnControlNotify)
END_MESSAGE_MAP()

CxSplitterWnd::CxSplitterWnd() {
    // The tables are sized before any entry exists, as CMap requires.
    m_controlToPane.InitHashTable(10);
    m_paneToControl.InitHashTable(10);
    SetStateVariableName(u"Splitter");
    InitCoWnd(this, kSplitterCoWndFlags);
}

BOOL CxSplitterWnd::CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle, UINT nID) {
    if (!CSplitterWnd::CreateStatic(pParentWnd, nRows, nCols, dwStyle, nID))
        return FALSE;
    if (CCoWnd* pParentCo = CoWndOf(pParentWnd); pParentCo != nullptr && pParentCo != this)
        SetCoParent(pParentCo);
    return TRUE;
}

int CxSplitterWnd::AttachWnd(int row, int col, CWnd* pWnd) {
    if (pWnd == nullptr || pWnd->m_hWnd == nullptr || m_hWnd == nullptr)
        return 0;
    CRect rc;
    pWnd->GetWindowRect(&rc);
    int nCur = 0;
    int nMin = 0;
    // Read just to keep the minimum, since SetColumnInfo sets both values. The last window
    // attached in a column decides its width: 200 wide in row 0, then 260 in row 1, gives 260.
    GetColumnInfo(col, nCur, nMin);
    SetColumnInfo(col, rc.Width(), nMin);
    GetRowInfo(row, nCur, nMin);
    SetRowInfo(row, rc.Height(), nMin);
    pWnd->SetParent(this);
    // Commands, modified flags and links keep flowing between the hosted window and the form.
    if (CCoWnd* pCo = CoWndOf(pWnd); pCo != nullptr && pCo != this)
        pCo->SetCoParent(this);
    const UINT nPaneID = static_cast<UINT>(IdFromRowCol(row, col));
    // Must be read before SetDlgCtrlID below overwrites it.
    const UINT nTemplateID = static_cast<UINT>(pWnd->GetDlgCtrlID());
    m_controlToPane.SetAt(nTemplateID, nPaneID);
    m_paneToControl.SetAt(nPaneID, nTemplateID);
    // CSplitterWnd finds its panes by id, so without this the layout would not see the window. In
    // MFC numbering a control 1001 put in row 1, column 0 becomes AFX_IDW_PANE_FIRST + 16.
    pWnd->SetDlgCtrlID(static_cast<int>(nPaneID));
    m_bWindowsAttached = 1;
    return 1;
}

CWnd* CxSplitterWnd::GetDlgItem(UINT nControlID) const {
    UINT nPaneID = 0;
    if (!m_controlToPane.Lookup(nControlID, nPaneID))
        return nullptr;
    return CSplitterWnd::GetDlgItem(static_cast<int>(nPaneID));
}

// The caller picks the fallback: commands and notifications pass the id itself, so children that
// were not attached keep theirs, while OnControlNotify passes -1.
UINT CxSplitterWnd::TemplateID(UINT nPaneID, UINT nDefault) const {
    UINT nTemplateID = 0;
    return m_paneToControl.Lookup(nPaneID, nTemplateID) ? nTemplateID : nDefault;
}

CWnd* CxSplitterWnd::MessageWindow() const {
    return m_pMessageWnd != nullptr ? m_pMessageWnd : GetParent();
}

void CxSplitterWnd::InitSplitterRect(CWnd* pPlace) {
    CWnd* pParent = GetParent();
    if (m_hWnd == nullptr || pParent == nullptr)
        return;
    CRect rc;
    if (pPlace != nullptr && pPlace->m_hWnd != nullptr) {
        pPlace->GetWindowRect(&rc);
        pParent->ScreenToClient(&rc);
    } else {
        pParent->GetClientRect(&rc);
    }
    ModifyStyle(0, WS_TABSTOP);
    // Lets the dialog's Tab handling go into the hosted windows instead of stopping at the
    // splitter.
    ModifyStyleEx(0, WS_EX_CONTROLPARENT);
    SetWindowPos(nullptr, rc.left, rc.top, rc.Width(), rc.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

// Starts a drag of the first vertical bar and accepts it without any movement, so the base class
// goes through its normal end-of-drag layout.
void CxSplitterWnd::Do() {
    StartTracking(kTrackFirstBar);
    StopTracking(TRUE);
}

CWnd* CxSplitterWnd::GetActivePane(int* pRow, int* pCol) {
    if (m_bWindowsAttached)
        return nullptr;
    return CSplitterWnd::GetActivePane(pRow, pCol);
}

void CxSplitterWnd::OnDrawSplitter(CDC* pDC, ESplitType nType, const CRect& rect) {
    // A null DC goes to the base class, which in MFC means that the area is to be invalidated, not
    // drawn.
    if (pDC != nullptr && nType == splitBar) {
        CRect rc(rect);
        // The edge is taken off both sides: with 2-pixel edges a bar 7 wide gets a button 3 wide.
        rc.DeflateRect(::GetSystemMetrics(SM_CXEDGE), ::GetSystemMetrics(SM_CYEDGE));
        ::DrawFrameControl(pDC->m_hDC, &rc, DFC_BUTTON, DFCS_BUTTONPUSH);
        return;
    }
    if (pDC != nullptr && nType == splitBorder) {
        CRect inner(rect);
        inner.DeflateRect(::GetSystemMetrics(SM_CXEDGE), ::GetSystemMetrics(SM_CYEDGE));
        // The inner area is clipped out so that the fill colours just the border ring. The saved
        // state is restored afterwards, or the exclusion would also cut later drawing on this DC.
        const int nSaved = ::SaveDC(pDC->m_hDC);
        pDC->ExcludeClipRect(&inner);
        pDC->FillSolidRect(&rect, ::GetSysColor(COLOR_3DFACE));
        ::RestoreDC(pDC->m_hDC, nSaved);
        return;
    }
    CSplitterWnd::OnDrawSplitter(pDC, nType, rect);
}

// One row of 300 (minimum 0) and two columns of 200 and 400 (minimum 10) give
// "1,2,300,0,200,10,400,10".
CString CxSplitterWnd::GetLayoutText() const {
    CString text;
    text.Format(u"%d,%d", GetRowCount(), GetColumnCount());
    const auto append = [&text](int nCur, int nMin) {
        CString pair;
        pair.Format(u",%d,%d", nCur, nMin);
        text += pair;
    };
    for (int r = 0; r < GetRowCount(); ++r) {
        int nCur = 0;
        int nMin = 0;
        GetRowInfo(r, nCur, nMin);
        append(nCur, nMin);
    }
    for (int c = 0; c < GetColumnCount(); ++c) {
        int nCur = 0;
        int nMin = 0;
        GetColumnInfo(c, nCur, nMin);
        append(nCur, nMin);
    }
    return text;
}

BOOL CxSplitterWnd::ApplyLayoutText(const CString& sText) {
    std::vector<int> parts;
    int nStart = 0;
    for (;;) {
        const int nComma = sText.Find(u',', nStart);
        const CString part = nComma < 0 ? sText.Mid(nStart) : sText.Mid(nStart, nComma - nStart);
        // A piece that is not a number is read as 0, so it passes as a size; what is checked below
        // is the two counts and the number of pieces.
        parts.push_back(_wtoi(part.GetString()));
        if (nComma < 0)
            break;
        nStart = nComma + 1;
    }
    const int nRows = GetRowCount();
    const int nCols = GetColumnCount();
    // The exact count keeps the indexes below within parts: 2 rows and 1 column need 2*2 + 2*1 + 2
    // = 8 numbers. All checks come before the first size is set.
    if (parts.size() <= 3 || parts[0] != nRows || parts[1] != nCols ||
        static_cast<int>(parts.size()) != 2 * nRows + 2 * nCols + 2)
        return FALSE;
    // Skips the two counts; each row and column then takes a size and a minimum.
    size_t i = 2;
    for (int r = 0; r < nRows; ++r, i += 2)
        SetRowInfo(r, parts[i], parts[i + 1]);
    for (int c = 0; c < nCols; ++c, i += 2)
        SetColumnInfo(c, parts[i], parts[i + 1]);
    return TRUE;
}

void CxSplitterWnd::OnDestroy() {
    // Saved before the base handler runs, while the rows and columns still hold their sizes.
    SaveBaseState(GetLayoutText().GetString());
    CSplitterWnd::OnDestroy();
}

LRESULT CxSplitterWnd::OnRestoreLayout(WPARAM, LPARAM) {
    // Setting row and column sizes moves nothing by itself; RecalcLayout puts the panes in place,
    // and is skipped when the text was rejected.
    if (ApplyLayoutText(LoadBaseState(u"")))
        RecalcLayout();
    return 1;
}

LRESULT CxSplitterWnd::OnControlNotify(WPARAM wParam, LPARAM lParam) {
    CWnd* pParent = GetParent();
    if (pParent == nullptr)
        return 0;
    const UINT nTemplateID = TemplateID(static_cast<UINT>(lParam), static_cast<UINT>(-1));
    // The cast to int keeps an unknown id as -1 when LPARAM is 64 bits wide; straight from UINT it
    // would arrive as 4294967295. This message goes to the parent even if a message window is set.
    return pParent->SendMessage(WM_CONTROLNOTIFY, wParam, static_cast<LPARAM>(static_cast<int>(nTemplateID)));
}

BOOL CxSplitterWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    // CWnd is called directly, past CSplitterWnd, because the forwarding is done below with the id
    // translated.
    if (CWnd::OnCommand(wParam, lParam))
        return TRUE;
    CWnd* pTarget = MessageWindow();
    if (pTarget == nullptr)
        return FALSE;
    const UINT nID = TemplateID(LOWORD(wParam), LOWORD(wParam));
    // Just the low word changes; the notification code in the high word goes on as it came. The
    // result is TRUE whatever the target does with the command.
    pTarget->SendMessage(WM_COMMAND, MAKEWPARAM(nID, HIWORD(wParam)), lParam);
    return TRUE;
}

BOOL CxSplitterWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (CWnd::OnNotify(wParam, lParam, pResult))
        return TRUE;
    CWnd* pTarget = MessageWindow();
    if (pTarget == nullptr)
        return FALSE;
    // The form's handlers know the hosted window by its template id: the record says so while the
    // form hears it, and the sender gets its record back as it was.
    auto* pHeader = reinterpret_cast<NMHDR*>(lParam);
    // Kept for putting the record back afterwards; without a record the id comes from wParam.
    const UINT_PTR nPaneID = pHeader != nullptr ? pHeader->idFrom : static_cast<UINT_PTR>(wParam);
    const UINT nTemplateID = TemplateID(static_cast<UINT>(nPaneID), static_cast<UINT>(nPaneID));
    if (pHeader != nullptr)
        pHeader->idFrom = nTemplateID;
    *pResult = pTarget->SendMessage(WM_NOTIFY, nTemplateID, lParam);
    if (pHeader != nullptr)
        pHeader->idFrom = nPaneID;
    return TRUE;
}

void* CxSplitterWnd::GetBaseClass(UINT nID, LPCWSTR pszName) {
    // The class has two bases, so the pointer is converted to CWnd before it becomes void*; other
    // ids are left to CCoWnd.
    if (nID == idOwnWindow)
        return static_cast<CWnd*>(this);
    return CCoWnd::GetBaseClass(nID, pszName);
}

// ---- the placeholder

IMPLEMENT_DYNAMIC(CxSplitter, CWnd)

BEGIN_MESSAGE_MAP(CxSplitter, CWnd)
ON_WM_SIZE()
ON_WM_PAINT()
END_MESSAGE_MAP()

int CxSplitter::DX(CDataExchange* pDX, UINT nControlID, int nRows, int nCols) {
    if (pDX == nullptr || !::DDX(pDX, nControlID, *this))
        return 0;
    if (m_splitter.m_hWnd != nullptr)
        return 1; // a second load keeps the splitter and its panes
    // The parent is the dialog, not the placeholder, so the two are siblings and the splitter can
    // be placed by the placeholder's rectangle.
    if (!m_splitter.CreateStatic(pDX->m_pDlgWnd, nRows, nCols, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST))
        return 0;
    if (CCoWnd* pParentCo = CoWndOf(GetParent()); pParentCo != nullptr)
        m_splitter.SetCoParent(pParentCo);
    // Just above the placeholder: it shows over it and takes its place in the tab order.
    HWND hAbove = ::GetWindow(m_hWnd, GW_HWNDPREV);
    ::SetWindowPos(m_splitter.m_hWnd, hAbove != nullptr ? hAbove : HWND_TOP, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    m_nPanesToAttach = nRows * nCols;
    return 1;
}

int CxSplitter::AttachWnd(int row, int col, CWnd* pWnd) {
    const int nResult = m_splitter.AttachWnd(row, col, pWnd);
    // Successful attachments are counted down: with 2 x 2 panes the fourth one reaches 0 and
    // places the splitter, and later calls no longer do so.
    if (nResult != 0 && m_nPanesToAttach > 0 && --m_nPanesToAttach == 0)
        m_splitter.InitSplitterRect(this);
    return nResult;
}

void CxSplitter::OnSize(UINT nType, int cx, int cy) {
    CWnd::OnSize(nType, cx, cy);
    // The placeholder can be sized before DX has created the splitter.
    if (m_splitter.m_hWnd != nullptr)
        m_splitter.InitSplitterRect(this);
}

// Constructing CPaintDC validates the update region; without it Windows would keep sending
// WM_PAINT.
void CxSplitter::OnPaint() {
    CPaintDC dc(this); // the splitter covers the placeholder
}
