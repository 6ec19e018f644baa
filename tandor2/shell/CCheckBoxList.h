#pragma once
// A list whose rows carry a check box as their small image (0 the empty box, 1 the ticked one, from
// the base library's strip 5452). Ticking a row with the mouse or the space bar marks the owning
// form modified. The control knows row positions only: the form that fills it keeps the mapping to
// its own ids (in the rows' item data, say), fills the rows first and ticks them afterwards.

#include "pelmarlib/controls/CxComboList.h"
#include "pelmarlib/forms/CCoWnd.h"
#include "platform/afx/CImageList.h"
#include "platform/afx/controls/CListCtrl.h"
#include "platform/base/Types.h"

struct NMHDR;

class CCheckBoxList : public CListCtrl, public CCoWnd {
    DECLARE_DYNAMIC(CCheckBoxList)
public:
    static constexpr UINT kCheckBoxesBitmap = 5452;

    CCheckBoxList();
    ~CCheckBoxList() override;

    // 21118 and 21119: the control itself.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

    // Prepares the empty list once the window exists, before rows are added.
    void InitList();
    // Ticks or clears the row and marks the form modified, even when nothing changed. A position
    // with no row is kept in the set and changes no image.
    void SetCheck(int nPos, BOOL bChecked);
    BOOL IsChecked(int nPos) const;
    // The ticked rows in the set's own order, which is not the row order.
    POSITION GetFirstCheckedPosition() const;
    int GetNextChecked(POSITION& pos) const;

protected:
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnClick(NMHDR* pNMHDR, LRESULT* pResult);
    // -1 does nothing.
    void Toggle(int nPos);

    CImageList m_images;
    CMMap<int, int, int, int> m_checked{10};

    DECLARE_MESSAGE_MAP()
};
