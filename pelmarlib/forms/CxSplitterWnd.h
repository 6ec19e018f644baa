#pragma once
// A static splitter that hosts ordinary windows (controls, child dialogs, lists) in its panes. A
// hosted window takes its pane's id, but GetDlgItem still finds it by the id it had, and its commands
// and notifications reach the form (the message window) under that id. The rows' and columns' sizes
// are saved when the splitter is destroyed and restored on WM_RESTORESPLITTERLAYOUT.
// CxSplitter is the placeholder a dialog template carries: it makes the splitter over its own
// rectangle and keeps it there.

#include "pelmarlib/controls/CxPlace.h"
#include "pelmarlib/forms/CCoWnd.h"
#include "platform/afx/CSplitterWnd.h"
#include "platform/afx/collections/CMap.h"

class CDataExchange;

// A control's notification to its parent, with the control's id in lParam.
constexpr UINT WM_CONTROLNOTIFY = 32776;

class CxSplitterWnd : public CSplitterWnd, public CCoWnd {
    DECLARE_DYNAMIC(CxSplitterWnd)
public:
    CxSplitterWnd();

    // On success the parent's co-window becomes the splitter's co-parent.
    BOOL CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle = WS_CHILD | WS_VISIBLE,
                      UINT nID = AFX_IDW_PANE_FIRST) override;
    // Moves an existing window into the pane; its size becomes the pane's ideal size. 1.
    int AttachWnd(int row, int col, CWnd* pWnd);
    // The hosted window that had the id before it was attached; null for any other id.
    CWnd* GetDlgItem(UINT nControlID) const;
    // Where forwarded commands and notifications go; null: the parent.
    void SetMessageWindow(CWnd* pWnd) { m_pMessageWnd = pWnd; }
    // Over the place's window rectangle, or the parent's whole client area without one.
    void InitSplitterRect(CWnd* pPlace);
    // Applies the rows' and columns' sizes now.
    void Do();
    // Panes holding attached windows are not views: none is active.
    CWnd* GetActivePane(int* pRow = nullptr, int* pCol = nullptr) override;
    void OnDrawSplitter(CDC* pDC, ESplitType nType, const CRect& rect) override;

    // "rows,columns,cur,min,...": every row, then every column.
    CString GetLayoutText() const;
    // FALSE, changing nothing, for a text that does not fit the splitter's rows and columns.
    BOOL ApplyLayoutText(const CString& sText);

    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnDestroy();
    LRESULT OnRestoreLayout(WPARAM wParam, LPARAM lParam);
    LRESULT OnControlNotify(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    CWnd* MessageWindow() const;
    // The template id of a pane id, or nDefault when no window was attached there.
    UINT TemplateID(UINT nPaneID, UINT nDefault) const;

    int m_bWindowsAttached = 0;
    CWnd* m_pMessageWnd = nullptr;
    CMap<UINT, UINT, UINT, UINT> m_controlToPane;
    CMap<UINT, UINT, UINT, UINT> m_paneToControl;
};

class CxSplitter : public CWnd {
    DECLARE_DYNAMIC(CxSplitter)
public:
    CxSplitter() = default;

    // Loading: binds to the dialog item and makes the splitter in the exchange's dialog; 0 when the
    // item cannot be bound (and always when saving).
    int DX(CDataExchange* pDX, UINT nControlID, int nRows, int nCols);
    // The splitter is placed over the placeholder once the last pane is attached.
    int AttachWnd(int row, int col, CWnd* pWnd);
    CWnd* GetDlgItem(UINT nControlID) const { return m_splitter.GetDlgItem(nControlID); }
    void Do() { m_splitter.Do(); }
    CxSplitterWnd& GetSplitterWnd() { return m_splitter; }

protected:
    void OnSize(UINT nType, int cx, int cy);
    void OnPaint();

    DECLARE_MESSAGE_MAP()

private:
    CxSplitterWnd m_splitter;
    int m_nPanesToAttach = 0;
};
