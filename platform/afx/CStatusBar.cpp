/*
 * Fills a native status bar with panes and keeps it at the bottom edge of its frame. The pane list
 * m_panes is the shared state: SetIndicators builds it, SetPaneText changes its texts, and
 * LayoutPanes measures those texts and gives the control the right edges. The frame's
 * WM_SIZEPARENT pass places the bar and lays the panes out again for the new width.
 */
#include "platform/afx/CStatusBar.h"

#include "platform/afx/AfxWndMsg.h"
#include "platform/afx/CFrameWnd.h"

IMPLEMENT_DYNAMIC(CStatusBar, CWnd)

BEGIN_MESSAGE_MAP(CStatusBar, CWnd)
ON_MESSAGE(WM_SIZEPARENT, &CStatusBar::OnSizeParent)
END_MESSAGE_MAP()

namespace {
constexpr int kMaxPanes = 256;
constexpr int kPanePadding = 8;
} // namespace

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    // CBRS_BOTTOM lies in the low 16 style bits, whose meaning belongs to the control class, so it
    // must not reach the native window.
    if (!CWnd::Create(u"msctls_statusbar32", nullptr, dwStyle & ~CBRS_BOTTOM, CRect(0, 0, 0, 0), pParentWnd,
                      nID))
        return FALSE;
    ::SendMessage(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)), 0);
    return TRUE;
}

BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount) {
    if (lpIDArray == nullptr || nIDCount <= 0 || nIDCount > kMaxPanes)
        return FALSE;
    m_panes.clear();
    for (int i = 0; i < nIDCount; ++i) {
        Pane pane;
        pane.id = lpIDArray[i];
        if (pane.id != ID_SEPARATOR)
            pane.text.LoadString(pane.id);
        m_panes.push_back(pane);
    }
    if (m_hWnd != nullptr) {
        CRect rc;
        GetClientRect(&rc);
        // The parts must exist before SB_SETTEXT can address them, so the layout comes before the
        // texts.
        LayoutPanes(rc.Width());
        for (int i = 0; i < nIDCount; ++i)
            ::SendMessage(m_hWnd, SB_SETTEXT, static_cast<WPARAM>(i),
                          reinterpret_cast<LPARAM>(m_panes[static_cast<size_t>(i)].text.GetString()));
    }
    return TRUE;
}

// The 0 for an index out of range equals ID_SEPARATOR, so the result alone does not tell the two
// apart.
UINT CStatusBar::GetItemID(int nIndex) const {
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[static_cast<size_t>(nIndex)].id : 0;
}

int CStatusBar::CommandToIndex(UINT nIDFind) const {
    for (int i = 0; i < GetCount(); ++i) {
        if (m_panes[static_cast<size_t>(i)].id == nIDFind)
            return i;
    }
    return -1;
}

BOOL CStatusBar::SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL bUpdate) {
    if (nIndex < 0 || nIndex >= GetCount())
        return FALSE;
    // The widths stay as they are here; the next layout pass measures the new text.
    m_panes[static_cast<size_t>(nIndex)].text = lpszNewText != nullptr ? lpszNewText : u"";
    if (m_hWnd == nullptr)
        return TRUE;
    ::SendMessage(m_hWnd, SB_SETTEXT, static_cast<WPARAM>(nIndex),
                  reinterpret_cast<LPARAM>(m_panes[static_cast<size_t>(nIndex)].text.GetString()));
    if (bUpdate)
        UpdateWindow();
    return TRUE;
}

CString CStatusBar::GetPaneText(int nIndex) const {
    // The first pane's text may have come as the window text (the frame's prompts).
    if (nIndex == 0 && m_hWnd != nullptr) {
        const LRESULT n = ::SendMessage(m_hWnd, SB_GETTEXTLENGTH, 0, 0);
        // The low word is the length without the terminator, hence the extra element.
        std::vector<char16_t> buffer(static_cast<size_t>(LOWORD(n)) + 1, u'\0');
        ::SendMessage(m_hWnd, SB_GETTEXT, 0, reinterpret_cast<LPARAM>(buffer.data()));
        return CString(buffer.data());
    }
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[static_cast<size_t>(nIndex)].text : CString();
}

int CStatusBar::GetBarHeight() const {
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRIC tm{};
    ::GetTextMetrics(dc, &tm);
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    return tm.tmHeight + 8;
}

void CStatusBar::LayoutPanes(int nWidth) {
    if (m_panes.empty() || m_hWnd == nullptr)
        return;
    // The panes after the first keep the width of their texts at the right end.
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    std::vector<int> widths;
    for (size_t i = 1; i < m_panes.size(); ++i) {
        SIZE size{};
        ::GetTextExtentPoint32W(dc, m_panes[i].text.GetString(), m_panes[i].text.GetLength(), &size);
        widths.push_back(size.cx + 2 * kPanePadding);
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    std::vector<int> edges(m_panes.size());
    int right = nWidth;
    // Works from the right end inwards: at width 400, with panes 1 and 2 needing 50 and 60, the
    // edges are 290, 340 and 400. The loop stops at 1, since pane 0 takes the rest.
    for (size_t i = m_panes.size() - 1; i >= 1; --i) {
        edges[i] = right;
        right -= widths[i - 1];
    }
    edges[0] = std::max(right, 0);
    // -1 makes the control run the last part to its own right end; a single pane gets it too.
    edges.back() = -1;
    ::SendMessage(m_hWnd, SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
}

LRESULT CStatusBar::OnSizeParent(WPARAM, LPARAM lParam) {
    auto* layout = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
    if ((GetStyle() & WS_VISIBLE) == 0)
        return 0;
    const int height = GetBarHeight();
    // The new bottom is the bar's top: 600 less a height of 21 gives 579, and the area above stays
    // for the windows placed next.
    layout->rect.bottom -= height;
    const int width = layout->rect.right - layout->rect.left;
    ::SetWindowPos(m_hWnd, nullptr, layout->rect.left, layout->rect.bottom, width, height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    LayoutPanes(width);
    return 0;
}
