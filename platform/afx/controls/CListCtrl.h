#pragma once
// The framework's list control over the layer's "SysListView32" (LVM_* messages): items with texts,
// images, data and states, columns, the small and state image lists, selection and hit test, colours
// and extended style, scrolling, label editing and sorting.

#include "platform/afx/AfxTypes.h"
#include "platform/afx/CWnd.h"
#include "platform/afx/collections/Position.h"
#include "platform/afx/controls/LabelEditor.h"
#include "platform/win/controls/ListViewStyles.h"

class CImageList;

class CListCtrl : public CWnd {
    DECLARE_DYNAMIC(CListCtrl)
public:
    CListCtrl() = default;

    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    int GetItemCount() const;
    BOOL SetItemCount(int nItems);
    BOOL DeleteAllItems();
    COLORREF GetBkColor() const;
    BOOL SetBkColor(COLORREF cr);
    COLORREF GetTextColor() const;
    BOOL SetTextColor(COLORREF cr);
    COLORREF GetTextBkColor() const;
    BOOL SetTextBkColor(COLORREF cr);
    DWORD GetExtendedStyle() const;
    // Returns the previous extended style.
    DWORD SetExtendedStyle(DWORD dwNewStyle);

    // The index the item went to, -1 on failure.
    int InsertItem(int nItem, LPCTSTR lpszItem);
    int InsertItem(int nItem, LPCTSTR lpszItem, int nImage);
    int InsertItem(const LVITEMW* pItem);
    BOOL DeleteItem(int nItem);
    BOOL SetItem(const LVITEMW* pItem);
    BOOL GetItem(LVITEMW* pItem) const;
    BOOL SetItemText(int nItem, int nSubItem, LPCTSTR lpszText);
    CString GetItemText(int nItem, int nSubItem) const;
    BOOL SetItemData(int nItem, DWORD_PTR dwData);
    DWORD_PTR GetItemData(int nItem) const;
    BOOL SetItemState(int nItem, UINT nState, UINT nMask);
    UINT GetItemState(int nItem, UINT nMask) const;
    // The item's small image, -1 without one.
    int GetItemImage(int nItem) const;
    BOOL SetItemImage(int nItem, int nImage);
    // With LVS_EX_CHECKBOXES: the item's box.
    BOOL GetCheck(int nItem) const;
    BOOL SetCheck(int nItem, BOOL fCheck = TRUE);
    int GetNextItem(int nItem, int nFlags) const;
    UINT GetSelectedCount() const;
    POSITION GetFirstSelectedItemPosition() const;
    int GetNextSelectedItem(POSITION& pos) const;
    int HitTest(CPoint pt, UINT* pFlags = nullptr) const;
    BOOL GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const;
    int InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1);
    int GetColumnWidth(int nCol) const;
    BOOL SetColumnWidth(int nCol, int cx);
    // Scrolls the item into view; bPartialOK: a part of it showing is enough.
    BOOL EnsureVisible(int nItem, BOOL bPartialOK);
    // By pixels: report view scrolls whole rows down and pixels sideways, list mode whole columns.
    BOOL Scroll(CSize size);
    int GetTopIndex() const;
    int GetCountPerPage() const;
    BOOL RedrawItems(int nFirst, int nLast);
    // The label edit over the item, null when the parent refused it (LVN_BEGINLABELEDIT).
    CEdit* EditLabel(int nItem);
    CEdit* GetEditControl() const;
    void CancelEditLabel();
    // The callback gets the item data (SortItems) or the item indexes (SortItemsEx) and dwData.
    BOOL SortItems(PFNLVCOMPARE pfnCompare, DWORD_PTR dwData);
    BOOL SortItemsEx(PFNLVCOMPARE pfnCompare, DWORD_PTR dwData);
    // Returns the list set before through this object, or null.
    CImageList* SetImageList(CImageList* pImageList, int nImageListType);
    CImageList* GetImageList(int nImageListType) const;

private:
    CImageList* m_imageLists[3] = {nullptr, nullptr, nullptr}; // not owned
    mutable afx_detail::LabelEditor m_editor;
};
