#pragma once
// The two drop-downs of the data-bound combo: a one-column list without header and a tree in which
// an element stands under its parent element. Both are popups placed below the combo (at least 250
// pixels wide, the combo's height plus 100 high, kept inside the monitor's work area), report a
// mouse choice to the combo with WM_COMBOSELECT and close the drop-down when they lose the focus to
// a foreign window. The keys stay in the combo's edit part, which forwards the arrows and pages.

#include "pelmarlib/controls/CxComboBase.h"
#include "pelmarlib/lists/CxListCtrl.h"
#include "pelmarlib/lists/CxTreeCtrl.h"
#include "platform/afx/collections/CMap.h"

// The drop-down's rectangle for a combo's screen rectangle: below it, 100 pixels taller, at least
// 250 wide, moved into the work area of the nearest monitor.
CRect ComboDropRect(const CRect& rcCombo);
// The drop-down's frame: the non-client area in the field colour and a dark line along the window's
// outer edge. DrawComboDropFrame draws into a DC of the whole window (the memory DC of the list's
// non-client drawing, the client area clipped off in both it and the target); PaintComboDropFrame
// paints a window's frame through its window DC.
void DrawComboDropFrame(CCoWnd* pCo, CWnd* pWnd, CDC* pDC, CDC* pTarget);
void PaintComboDropFrame(CCoWnd* pCo, CWnd* pWnd);

class CxComboListList : public CxListCtrl, public CxComboBase_List {
    DECLARE_DYNAMIC(CxComboListList)
public:
    CxComboListList();

    // ---- virtual operations after the list's, in slot order
    // The drop-down's state is never kept: the header is rebuilt; 1.
    virtual int RestoreState(LPCWSTR pszName);
    virtual int StoreState(LPCWSTR pszName);
    virtual void SetItemData(int nRow, DWORD dwData) { IMSetItemData(nRow, 0, dwData); }
    using CxListCtrl::RestoreState;
    using CxListCtrl::StoreState;

    // ---- drop-down
    CString GetStringByID(long nID, LPCWSTR pszUnused) override;
    int CreateControl(CxComboBase* pCombo, CRect rcComboScreen) override;
    void DestroyControl() override;
    CCoWnd* GetCtrlCoWnd() override { return this; }
    void OnExtMouseWheel(short nDelta) override;
    int MoveNext() override { return CxListCtrl::MoveNext(); }
    int MovePrev() override { return CxListCtrl::MovePrev(); }
    long GetSelectedID() override { return IMGetSelectedID(); }
    int Select(long nID) override;
    // Equal in lower case first; with the flag also the first row that begins with the text, then
    // the first that contains it.
    int Select(LPCWSTR pszText, int nFlag) override;
    void AddFilter(CxSQLFilter* pFilter, UINT nFlags) override {
        (void)pFilter;
        (void)nFlags;
    }
    int AddItem(LPCWSTR pszText, long nID, long nParent) override;
    int ProcessKey(UINT nKey, int bKeyUp) override {
        (void)nKey;
        (void)bKeyUp;
        return 0;
    }

    // A row with the caller's id and one text.
    int IMInsertItem(int nPos, LPCWSTR pszText, long* pID) override;
    int OnCalcLeftAreaWidth() override { return 0; }
    int OnCreateHeader() override;
    void OnReloadData() override;
    void OnDrawNC(CxMemDC* pDC, CDC* pWindowDC) override;

    int IsScrollPending() const { return m_bScrollPending; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // The column's width: the list's beside its vertical bar, or the widest row's when wider.
    int RowsWidth();

    CxComboBase* m_pCombo = nullptr; // not owned
    int m_bScrollPending = 0;
};

class CxComboListTree : public CxTreeCtrl, public CxComboBase_List {
    DECLARE_DYNAMIC(CxComboListTree)
public:
    CxComboListTree();

    CString GetStringByID(long nID, LPCWSTR pszUnused) override;
    int CreateControl(CxComboBase* pCombo, CRect rcComboScreen) override;
    void DestroyControl() override;
    CCoWnd* GetCtrlCoWnd() override { return this; }
    void OnExtMouseWheel(short nDelta) override { (void)nDelta; }
    int MoveNext() override { return 0; }
    int MovePrev() override { return 0; }
    long GetSelectedID() override;
    int Select(long nID) override;
    int Select(LPCWSTR pszText, int nFlag) override {
        (void)pszText;
        (void)nFlag;
        return 0;
    }
    void AddFilter(CxSQLFilter* pFilter, UINT nFlags) override {
        (void)pFilter;
        (void)nFlags;
    }
    // The last child of the parent's item (the root when the parent has none); -1.
    int AddItem(LPCWSTR pszText, long nID, long nParent) override;
    int ProcessKey(UINT nKey, int bKeyUp) override {
        (void)nKey;
        (void)bKeyUp;
        return 0;
    }

    // The items were filled once when the drop-down opened: the deferred reload only scrolls.
    void OnReloadData() override;
    HTREEITEM GetItemByID(long nID);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CxComboBase* m_pCombo = nullptr; // not owned
    int m_bScrollPending = 0;
    CMap<long, long, HTREEITEM, HTREEITEM> m_items{10};
};
