/*
 * Drives a tab control window by sending TCM_ messages straight to m_hWnd, so the window must
 * exist first. Tabs are addressed by zero-based index, and their text, image index and selection
 * are kept by the control. The image list is passed as a bare handle, and no reference to the
 * CImageList object is stored.
 */
#include "platform/afx/controls/CTabCtrl.h"

#include "platform/afx/CImageList.h"

IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)

BOOL CTabCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(u"SysTabControl32", nullptr, dwStyle, rect, pParentWnd, nID);
}

int CTabCtrl::GetItemCount() const {
    return static_cast<int>(::SendMessage(m_hWnd, TCM_GETITEMCOUNT, 0, 0));
}

LONG CTabCtrl::InsertItem(int nItem, TCITEM* pTabCtrlItem) {
    return static_cast<LONG>(::SendMessage(m_hWnd, TCM_INSERTITEM, static_cast<WPARAM>(nItem),
                                           reinterpret_cast<LPARAM>(pTabCtrlItem)));
}

LONG CTabCtrl::InsertItem(int nItem, LPCWSTR lpszItem, int nImage) {
    // Builds the item for the other overload. The image field is always marked as valid, so an
    // nImage of -1 is what says the tab has no image.
    TCITEM item{};
    item.mask = TCIF_TEXT | TCIF_IMAGE;
    // The cast only satisfies the structure's field type; the control does not write to the text
    // on insertion.
    item.pszText = const_cast<LPWSTR>(lpszItem);
    item.iImage = nImage;
    return InsertItem(nItem, &item);
}

BOOL CTabCtrl::DeleteItem(int nItem) {
    // Tabs after the deleted one move down by one index, so a loop deleting several should run
    // from the last to the first.
    return static_cast<BOOL>(::SendMessage(m_hWnd, TCM_DELETEITEM, static_cast<WPARAM>(nItem), 0));
}

BOOL CTabCtrl::DeleteAllItems() {
    return static_cast<BOOL>(::SendMessage(m_hWnd, TCM_DELETEALLITEMS, 0, 0));
}

BOOL CTabCtrl::GetItem(int nItem, TCITEM* pTabCtrlItem) const {
    // The caller sets mask to choose the fields, and for text also supplies pszText and
    // cchTextMax.
    return static_cast<BOOL>(::SendMessage(m_hWnd, TCM_GETITEM, static_cast<WPARAM>(nItem),
                                           reinterpret_cast<LPARAM>(pTabCtrlItem)));
}

BOOL CTabCtrl::SetItem(int nItem, TCITEM* pTabCtrlItem) {
    return static_cast<BOOL>(::SendMessage(m_hWnd, TCM_SETITEM, static_cast<WPARAM>(nItem),
                                           reinterpret_cast<LPARAM>(pTabCtrlItem)));
}

BOOL CTabCtrl::GetItemRect(int nItem, LPRECT lpRect) const {
    return static_cast<BOOL>(
        ::SendMessage(m_hWnd, TCM_GETITEMRECT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(lpRect)));
}

int CTabCtrl::GetCurSel() const {
    // Gives -1 when no tab is selected.
    return static_cast<int>(::SendMessage(m_hWnd, TCM_GETCURSEL, 0, 0));
}

int CTabCtrl::SetCurSel(int nItem) {
    return static_cast<int>(::SendMessage(m_hWnd, TCM_SETCURSEL, static_cast<WPARAM>(nItem), 0));
}

int CTabCtrl::HitTest(TCHITTESTINFO* pHitTestInfo) const {
    // The caller fills in the point in client coordinates; the result is -1 when it lies on no
    // tab.
    return static_cast<int>(::SendMessage(m_hWnd, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(pHitTestInfo)));
}

HIMAGELIST CTabCtrl::SetImageList(CImageList* pImageList) {
    // A null pImageList takes the list off the control. The return value is the handle that was
    // set before, and the control does not destroy its image list, so whoever made it still has
    // to.
    HIMAGELIST h = pImageList != nullptr ? pImageList->GetSafeHandle() : nullptr;
    return reinterpret_cast<HIMAGELIST>(
        ::SendMessage(m_hWnd, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(h)));
}

HIMAGELIST CTabCtrl::GetImageList() const {
    return reinterpret_cast<HIMAGELIST>(::SendMessage(m_hWnd, TCM_GETIMAGELIST, 0, 0));
}

void CTabCtrl::RemoveImage(int nImage) {
    ::SendMessage(m_hWnd, TCM_REMOVEIMAGE, static_cast<WPARAM>(nImage), 0);
}
