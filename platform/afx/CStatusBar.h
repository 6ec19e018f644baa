#pragma once
// The framework's status bar over "msctls_statusbar32": panes named by indicator ids (their texts
// from the string resources of the ids, 0 a separator), the first pane stretching, the others as
// wide as their texts. It takes its place at the bottom of the frame on every layout pass.

#include <vector>

#include "platform/afx/CWnd.h"
#include "platform/win/controls/StatusStyles.h"

constexpr UINT ID_SEPARATOR = 0;
constexpr DWORD CBRS_BOTTOM = 0x8000;

class CStatusBar : public CWnd {
    DECLARE_DYNAMIC(CStatusBar)
public:
    CStatusBar() = default;

    virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                        UINT nID = 0xE801);
    // FALSE for a null list or more panes than the bar holds.
    BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);
    int GetCount() const { return static_cast<int>(m_panes.size()); }
    UINT GetItemID(int nIndex) const;
    // -1 for an id no pane has.
    int CommandToIndex(UINT nIDFind) const;
    BOOL SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL bUpdate = TRUE);
    CString GetPaneText(int nIndex) const;
    // The bar's height on the frame.
    int GetBarHeight() const;

protected:
    LRESULT OnSizeParent(WPARAM wParam, LPARAM lParam);
    // The right edges of the panes for a bar of that width.
    void LayoutPanes(int nWidth);

    struct Pane {
        UINT id = 0;
        CString text;
    };
    std::vector<Pane> m_panes;

    DECLARE_MESSAGE_MAP()
};
