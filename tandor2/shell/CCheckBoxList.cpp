/*
 * Keeps a set of ticked row positions next to a list control and mirrors it in the rows' small
 * images. Mouse and space bar go through Toggle, the owning form through SetCheck, and both change
 * the set first, then the image, then the modified state. The set isn't adjusted when rows are
 * inserted or removed, so ticks belong to a filled list.
 */
#include "tandor2/shell/CCheckBoxList.h"

#include "platform/afx/AfxWndMsg.h"
#include "platform/base/res/Resource.h"
#include "platform/win/WinApi.h"
#include "platform/win/controls/ListViewStyles.h"

IMPLEMENT_DYNAMIC(CCheckBoxList, CListCtrl)

BEGIN_MESSAGE_MAP(CCheckBoxList, CListCtrl)
ON_WM_CHAR()
ON_NOTIFY_REFLECT(NM_CLICK, &CCheckBoxList::OnClick)
END_MESSAGE_MAP()

CCheckBoxList::CCheckBoxList() {
    InitCoWnd(this, kCoWndEditControl);
    m_checked.InitHashTable(1229);
}

CCheckBoxList::~CCheckBoxList() = default;

void* CCheckBoxList::GetBaseClass(UINT nID, LPCWSTR) {
    // The pointer is that of the whole control, so the receiver must cast it back to
    // CCheckBoxList: with two base classes, the CCoWnd part can lie at another address.
    return nID == 21118 || nID == 21119 ? static_cast<void*>(this) : nullptr;
}

void CCheckBoxList::InitList() {
    // Earlier ticks are dropped, or their positions would count as ticked in the new contents.
    m_checked.RemoveAll();
    m_checked.InitHashTable(1229);
    ModifyStyle(WS_BORDER, 0);
    m_images.Create(16, 16, ILC_COLOR24 | ILC_MASK, 0, 16);
    const LPCTSTR name = MAKEINTRESOURCE(kCheckBoxesBitmap);
    if (HBITMAP strip = ::LoadBitmap(AfxFindResourceHandle(name, RT_BITMAP), name)) {
        // Magenta pixels become transparent. The image list copies the strip, so the bitmap is
        // deleted here.
        ImageList_AddMasked(m_images.GetSafeHandle(), strip, RGB(255, 0, 255));
        ::DeleteObject(strip);
    }
    SetImageList(&m_images, LVSIL_SMALL);
    ShowScrollBar(SB_HORZ, FALSE);
    SetBkColor(::GetSysColor(COLOR_BTNFACE));
    SetTextBkColor(::GetSysColor(COLOR_BTNFACE));
}

void CCheckBoxList::SetCheck(int nPos, BOOL bChecked) {
    if (bChecked)
        m_checked.SetAt(nPos, nPos);
    else
        m_checked.RemoveKey(nPos);
    if (m_hWnd != nullptr && nPos >= 0 && nPos < GetItemCount())
        SetItemImage(nPos, bChecked ? 1 : 0);
    SetModify(TRUE, nullptr);
}

BOOL CCheckBoxList::IsChecked(int nPos) const {
    int value = 0;
    // Being in the set is the tick; the stored value isn't used.
    return m_checked.Lookup(nPos, value);
}

POSITION CCheckBoxList::GetFirstCheckedPosition() const {
    return m_checked.GetStartPosition();
}

int CCheckBoxList::GetNextChecked(POSITION& pos) const {
    int key = -1;
    int value = -1;
    // Advances pos, which becomes null after the last entry; call this only while pos is not null.
    m_checked.GetNextAssoc(pos, key, value);
    return key;
}

void CCheckBoxList::Toggle(int nPos) {
    if (nPos == -1)
        return;
    const BOOL bChecked = !IsChecked(nPos);
    if (bChecked)
        m_checked.SetAt(nPos, nPos);
    else
        m_checked.RemoveKey(nPos);
    if (m_hWnd != nullptr && nPos >= 0 && nPos < GetItemCount())
        SetItemImage(nPos, bChecked ? 1 : 0);
    SetModify(TRUE, nullptr);
}

void CCheckBoxList::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
    // Only the first selected row is toggled; with no selection GetNextItem gives -1, which Toggle
    // ignores.
    if (nChar == 32)
        Toggle(GetNextItem(-1, LVNI_SELECTED));
    CListCtrl::OnChar(nChar, nRepCnt, nFlags);
}

void CCheckBoxList::OnClick(NMHDR* pNMHDR, LRESULT* pResult) {
    // A click beside the rows arrives with item -1 and changes nothing.
    Toggle(reinterpret_cast<NMITEMACTIVATE*>(pNMHDR)->iItem);
    *pResult = 0;
}
