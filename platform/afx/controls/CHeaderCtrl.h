/*
 * Declares a thin class over a header window, whose item structures and order arrays are supplied
 * by the caller and filled or read by the control.
 */
#pragma once
// The framework's header control over "SysHeader32" (HDM_* messages).

#include "platform/afx/CWnd.h"
#include "platform/win/controls/HeaderStyles.h"

class CHeaderCtrl : public CWnd {
    DECLARE_DYNAMIC(CHeaderCtrl)
public:
    CHeaderCtrl() = default;

    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    int GetItemCount() const;
    // The index of the new item or -1.
    int InsertItem(int nPos, HDITEM* phdi);
    BOOL DeleteItem(int nPos);
    BOOL GetItem(int nPos, HDITEM* pHeaderItem) const;
    BOOL SetItem(int nPos, HDITEM* pHeaderItem);
    BOOL GetItemRect(int nIndex, LPRECT lpRect) const;
    int HitTest(LPHDHITTESTINFO pHeaderHitTestInfo);
    BOOL GetOrderArray(int* piArray, int iCount) const;
    // Takes the count first, while GetOrderArray takes the array first; entries are item indexes
    // listed from left to right.
    BOOL SetOrderArray(int iCount, int* piArray);
    int OrderToIndex(int nOrder) const;
    BOOL Layout(HDLAYOUT* pHeaderLayout);
};
