#pragma once
// The framework's static splitter: a child window divided into rows and columns of panes, each pane a
// child whose control id is IdFromRowCol. Every row and column but the last keeps its ideal size; the
// last takes what is left. Between panes lie bars the user drags (live, Escape cancels); each pane is
// framed by a border. The panes' commands and notifications go on to the splitter's parent.

#include <vector>

#include "platform/afx/AfxTypes.h"
#include "platform/afx/CView.h"
#include "platform/afx/CWnd.h"

class CDC;

enum ESplitType { splitBox = 0, splitBar = 1, splitIntersection = 2, splitBorder = 3 };

class CSplitterWnd : public CWnd {
    DECLARE_DYNAMIC(CSplitterWnd)
public:
    // Hit-test values: the bar below row n is vSplitterBar1 + n, the bar right of column n
    // hSplitterBar1 + n.
    enum HitTestValue {
        noHit = 0,
        vSplitterBar1 = 101,
        vSplitterBar15 = 115,
        hSplitterBar1 = 201,
        hSplitterBar15 = 215
    };
    static constexpr int kMaxRowsCols = 16;

    CSplitterWnd();

    // 1 to 16 rows and columns; FALSE for other counts or when the window cannot be made.
    virtual BOOL CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle = WS_CHILD | WS_VISIBLE,
                              UINT nID = AFX_IDW_PANE_FIRST);
    // A view of the class in the pane, with sizeInit as its column's and row's ideal sizes.
    virtual BOOL CreateView(int row, int col, CRuntimeClass* pViewClass, SIZE sizeInit,
                            CCreateContext* pContext);

    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    int GetColumnCount() const { return static_cast<int>(m_cols.size()); }
    // Current and minimum sizes; zeros for a row or column that does not exist.
    void GetRowInfo(int row, int& cyCur, int& cyMin) const;
    void SetRowInfo(int row, int cyIdeal, int cyMin);
    void GetColumnInfo(int col, int& cxCur, int& cxMin) const;
    void SetColumnInfo(int col, int cxIdeal, int cxMin);

    int IdFromRowCol(int row, int col) const;
    CWnd* GetPane(int row, int col) const;
    BOOL IsChildPane(CWnd* pWnd, int* pRow, int* pCol) const;
    // The frame's active view when it is one of the panes.
    virtual CWnd* GetActivePane(int* pRow = nullptr, int* pCol = nullptr);

    // Places the panes by the current sizes and repaints the bars.
    virtual void RecalcLayout();
    // The bar or the border in rect; with a null DC the rect is only invalidated.
    virtual void OnDrawSplitter(CDC* pDC, ESplitType nType, const CRect& rect);

    // noHit, or the bar under the point (client coordinates).
    int HitTest(CPoint pt) const;
    // Tracking a bar that does not exist tracks nothing; stopping with bAccept lays the panes out.
    virtual void StartTracking(int ht);
    virtual void StopTracking(BOOL bAccept);
    BOOL IsTracking() const { return m_htTrack != noHit ? TRUE : FALSE; }

    // Geometry in pixels: the gap between two panes and the border around each.
    int GetSplitterGap() const { return m_cxSplitterGap; }
    int GetBorder() const { return m_cxBorder; }
    // The pane's rectangle in client coordinates (empty for one that does not exist).
    CRect GetPaneRect(int row, int col) const;
    CRect GetBarRect(int ht) const;

protected:
    struct CRowColInfo {
        int nMinSize = 0;
        int nIdealSize = 0;
        int nCurSize = 0;
    };

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    void OnPaint();
    void OnSize(UINT nType, int cx, int cy);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnCaptureChanged(CWnd* pWnd);
    void OnCancelMode();

    std::vector<CRowColInfo> m_rows;
    std::vector<CRowColInfo> m_cols;
    int m_cxSplitterGap = 7;
    int m_cxBorder = 2;
    int m_htTrack = noHit;
    int m_nTrackStart = 0;      // mouse position when the drag began
    int m_nTrackIdeal = 0;      // the tracked row's or column's ideal size then
    BOOL m_bTrackMouse = FALSE; // a drag by the mouse, holding the capture

    DECLARE_MESSAGE_MAP()

private:
    static void Distribute(std::vector<CRowColInfo>& infos, int nSpace, int nGap, int nBorder);
    int TrackedIndex() const;
    std::vector<CRowColInfo>& TrackedInfos();
};
