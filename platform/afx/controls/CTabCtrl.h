#pragma once
// The framework's tab control over "SysTabControl32" (TCM_* messages). The library's own tab control
// derives from it for the window only and keeps its tabs itself.

#include "platform/afx/CWnd.h"
#include "platform/win/controls/TabStyles.h"

class CImageList;

class CTabCtrl : public CWnd {
    DECLARE_DYNAMIC(CTabCtrl)
public:
    CTabCtrl() = default;

    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    int GetItemCount() const;
    // Returns the index of the new tab or -1.
    LONG InsertItem(int nItem, TCITEM* pTabCtrlItem);
    LONG InsertItem(int nItem, LPCWSTR lpszItem, int nImage = -1);
    BOOL DeleteItem(int nItem);
    BOOL DeleteAllItems();
    BOOL GetItem(int nItem, TCITEM* pTabCtrlItem) const;
    BOOL SetItem(int nItem, TCITEM* pTabCtrlItem);
    BOOL GetItemRect(int nItem, LPRECT lpRect) const;
    int GetCurSel() const;
    // Returns the previous selection; sends no notification.
    int SetCurSel(int nItem);
    int HitTest(TCHITTESTINFO* pHitTestInfo) const;
    HIMAGELIST SetImageList(CImageList* pImageList);
    HIMAGELIST GetImageList() const;
    // The image goes from the list, and tabs showing later images keep showing theirs.
    void RemoveImage(int nImage);
};
