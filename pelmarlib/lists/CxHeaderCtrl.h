#pragma once
// The column header of every list and grid: a standard header whose painting is taken over. Each
// caption is laid out as HTML by its own drawer, so captions may have several lines; the header grows
// to its tallest caption (at most 100 pixels) and tells its parent (code -299). It keeps the sort
// column and direction and draws the sort mark, tracks the item under the mouse, and reports presses,
// releases and moves over its items to the parent with HEADERNMHDR.

#include <memory>
#include <vector>

#include "pelmarlib/forms/CCoWnd.h"
#include "pelmarlib/html/CPPHtmlDrawer.h"
#include "platform/afx/controls/CHeaderCtrl.h"
#include "platform/afx/collections/CStringArray.h"

class CDC;

// The header's own notifications: code 1 left button down, 2 left button up, 3 mouse move.
struct HEADERNMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
    int iItem;
    int iButton;
    HDITEM* pitem;
    POINT pt;
    UINT flags;
};

// The header's notification to its parent that its height changed.
constexpr UINT kHeaderHeightChanged = static_cast<UINT>(-299);
constexpr UINT kHeaderHotTimer = 5471;
constexpr UINT WM_RELOADDATA = 32770;

class CxHeaderCtrl : public CHeaderCtrl, public CCoWnd {
    DECLARE_DYNAMIC(CxHeaderCtrl)
public:
    struct LASTSTATEDATA {
        int bChanged = 1;
        int nHeight = 0;
        int bShown = 0;
    };

    CxHeaderCtrl();
    ~CxHeaderCtrl() override;

    // 19230 the header window, 19151 the co-window, 19147 the CBaseClass part.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

    int GetSortColumn(int& bAscending) const;
    void SetSortColumn(int nColumn, int bAscending);
    // 1 when the header's height changed.
    int RecalcSizes();
    CString CaptionStyle(CDC& dc);
    // Removes the items and forgets the captions; filter strings, sort column and direction stay.
    void Reset();
    // The first item whose span holds the point's x; -1 when none.
    int GetItemFromPosition(CPoint& point);
    void SetColumnWidth(int nItem, int nWidth);
    CString GetItemText(int nItem, CxString& sText);
    // Shown as a second caption line in dark red, made safe for HTML.
    void SetFilterString(int nItem, LPCWSTR pszText);
    void ClearStateArray() { m_states.clear(); }
    void PrepStateArray(int nItem);
    // The sort mark centred at the point.
    void Draw3(CDC* pDC, CPoint point);

    int GetHotItem() const { return m_nHotItem; }
    int GetPressedItem() const { return m_nPressedItem; }
    const std::vector<LASTSTATEDATA>& GetStates() const { return m_states; }

protected:
    void OnDrawCtrl(CDC* pDC);

    BOOL OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult);
    BOOL OnItemClick(NMHDR* pNMHDR, LRESULT* pResult);
    BOOL OnBeginDrag(NMHDR* pNMHDR, LRESULT* pResult);
    BOOL OnEndDrag(NMHDR* pNMHDR, LRESULT* pResult);
    LRESULT OnRecalcMessage(WPARAM wParam, LPARAM lParam);
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* pDC);
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    void OnTimer(UINT_PTR nIDEvent);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    DECLARE_MESSAGE_MAP()

private:
    void MarkChanged(int nItem);
    void HotTrack();
    void SendHeaderNotify(UINT nCode, int nItem, POINT pt, UINT nFlags);

    int m_nSortColumn = 0;
    int m_bDescending = 0;
    int m_nPressedItem = -1;
    int m_nHotItem = -1;
    int m_nDragItem = -1;
    int m_bDragging = 0;
    // The drawer keeps window state of its own and cannot be copied, so each caption has one on the heap.
    std::vector<std::unique_ptr<CPPHtmlDrawer>> m_drawers;
    CStringArray m_filters;
    std::vector<LASTSTATEDATA> m_states;
};
