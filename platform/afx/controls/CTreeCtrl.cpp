/*
 * Drives a tree view window through TVM_ messages, with items named by HTREEITEM handles that the
 * control gives out. The short forms narrow down to a few general ones: insertion ends in the
 * TVINSERTSTRUCT overload, walking in GetNextItem, selection in Select, and most item properties
 * in GetItem and SetItem with a mask naming the fields in play. Besides the window, the object
 * remembers the CImageList pointers set through it and uses m_editor to present the label's edit
 * window. The window must exist before any of this is used.
 */
#include "platform/afx/controls/CTreeCtrl.h"

#include <cstring>

#include "platform/afx/CImageList.h"

IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)

namespace {
LPARAM ItemArg(HTREEITEM h) {
    return reinterpret_cast<LPARAM>(h);
}
} // namespace

BOOL CTreeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(u"SysTreeView32", nullptr, dwStyle, rect, pParentWnd, nID);
}

HTREEITEM CTreeCtrl::InsertItem(LPTVINSERTSTRUCT lpInsertStruct) {
    return reinterpret_cast<HTREEITEM>(
        ::SendMessage(m_hWnd, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(lpInsertStruct)));
}

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR lpszItem, HTREEITEM hParent, HTREEITEM hInsertAfter) {
    // With only TVIF_TEXT in the mask the zeros are placeholders the control ignores, not values
    // stored in the item.
    return InsertItem(TVIF_TEXT, lpszItem, 0, 0, 0, 0, 0, hParent, hInsertAfter);
}

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR lpszItem, int nImage, int nSelectedImage, HTREEITEM hParent,
                                HTREEITEM hInsertAfter) {
    return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, lpszItem, nImage, nSelectedImage, 0, 0, 0,
                      hParent, hInsertAfter);
}

HTREEITEM CTreeCtrl::InsertItem(UINT nMask, LPCTSTR lpszItem, int nImage, int nSelectedImage, UINT nState,
                                UINT nStateMask, LPARAM lParam, HTREEITEM hParent, HTREEITEM hInsertAfter) {
    // The fields are filled in whatever the mask says, and the control takes only those nMask
    // names. A caller passing lParam must therefore include TVIF_PARAM, and one passing nState
    // must include TVIF_STATE.
    TVINSERTSTRUCT in{};
    in.hParent = hParent;
    in.hInsertAfter = hInsertAfter;
    in.item.mask = nMask;
    in.item.pszText = const_cast<LPWSTR>(lpszItem);
    in.item.iImage = nImage;
    in.item.iSelectedImage = nSelectedImage;
    in.item.state = nState;
    in.item.stateMask = nStateMask;
    in.item.lParam = lParam;
    return InsertItem(&in);
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM hItem) {
    // The item's whole subtree goes with it, so handles to its descendants are dead afterwards as
    // well.
    return static_cast<BOOL>(::SendMessage(m_hWnd, TVM_DELETEITEM, 0, ItemArg(hItem)));
}

BOOL CTreeCtrl::DeleteAllItems() {
    // TVI_ROOT stands for the invisible root above the top-level items, so deleting it empties the
    // tree.
    return DeleteItem(TVI_ROOT);
}

BOOL CTreeCtrl::Expand(HTREEITEM hItem, UINT nCode) {
    return static_cast<BOOL>(::SendMessage(m_hWnd, TVM_EXPAND, nCode, ItemArg(hItem)));
}

UINT CTreeCtrl::GetCount() const {
    return static_cast<UINT>(::SendMessage(m_hWnd, TVM_GETCOUNT, 0, 0));
}

UINT CTreeCtrl::GetIndent() const {
    return static_cast<UINT>(::SendMessage(m_hWnd, TVM_GETINDENT, 0, 0));
}

void CTreeCtrl::SetIndent(UINT nIndent) {
    ::SendMessage(m_hWnd, TVM_SETINDENT, nIndent, 0);
}

CImageList* CTreeCtrl::GetImageList(int nImageList) const {
    // The control knows only the raw handle, so the object is found from the pointer SetImageList
    // stored. It is returned only while its handle still matches the control's; a list set by a
    // direct message gives null. The remembered object is read here, so it must stay alive while
    // it is set.
    CImageList* known = nImageList == TVSIL_STATE ? m_stateImages : m_images;
    const auto h = reinterpret_cast<HIMAGELIST>(::SendMessage(m_hWnd, TVM_GETIMAGELIST, nImageList, 0));
    return known != nullptr && known->GetSafeHandle() == h ? known : nullptr;
}

CImageList* CTreeCtrl::SetImageList(CImageList* pImageList, int nImageList) {
    // The old list has to be looked up before the message goes out; afterwards the control's
    // handle would no longer match the remembered pointer and null would be returned.
    CImageList* old = GetImageList(nImageList);
    ::SendMessage(m_hWnd, TVM_SETIMAGELIST, nImageList,
                  reinterpret_cast<LPARAM>(pImageList != nullptr ? pImageList->GetSafeHandle() : nullptr));
    (nImageList == TVSIL_STATE ? m_stateImages : m_images) = pImageList;
    return old;
}

HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM hItem, UINT nCode) const {
    // The result is null when there is no item in the asked direction, which is how walks over
    // siblings or parents end.
    return reinterpret_cast<HTREEITEM>(::SendMessage(m_hWnd, TVM_GETNEXTITEM, nCode, ItemArg(hItem)));
}

HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM hItem) const {
    return GetNextItem(hItem, TVGN_CHILD);
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM hItem) const {
    return GetNextItem(hItem, TVGN_NEXT);
}

HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM hItem) const {
    return GetNextItem(hItem, TVGN_PREVIOUS);
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM hItem) const {
    return GetNextItem(hItem, TVGN_PARENT);
}

HTREEITEM CTreeCtrl::GetFirstVisibleItem() const {
    // This code, like those for the caret, drop highlight and root, describes the tree as a whole,
    // so no starting item is given.
    return GetNextItem(nullptr, TVGN_FIRSTVISIBLE);
}

HTREEITEM CTreeCtrl::GetNextVisibleItem(HTREEITEM hItem) const {
    return GetNextItem(hItem, TVGN_NEXTVISIBLE);
}

HTREEITEM CTreeCtrl::GetPrevVisibleItem(HTREEITEM hItem) const {
    return GetNextItem(hItem, TVGN_PREVIOUSVISIBLE);
}

HTREEITEM CTreeCtrl::GetSelectedItem() const {
    return GetNextItem(nullptr, TVGN_CARET);
}

HTREEITEM CTreeCtrl::GetDropHilightItem() const {
    return GetNextItem(nullptr, TVGN_DROPHILITE);
}

HTREEITEM CTreeCtrl::GetRootItem() const {
    return GetNextItem(nullptr, TVGN_ROOT);
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM hItem) const {
    TVITEM item{};
    item.mask = TVIF_CHILDREN | TVIF_HANDLE;
    item.hItem = hItem;
    // This reads the item's child flag, which a program may set before it inserts any children, so
    // TRUE does not promise that GetChildItem finds one. A failed read counts as no children.
    return GetItem(&item) && item.cChildren != 0 ? TRUE : FALSE;
}

BOOL CTreeCtrl::Select(HTREEITEM hItem, UINT nCode) {
    return static_cast<BOOL>(::SendMessage(m_hWnd, TVM_SELECTITEM, nCode, ItemArg(hItem)));
}

BOOL CTreeCtrl::SelectItem(HTREEITEM hItem) {
    // Passing null clears the selection. The parent is told of the change by the usual
    // TVN_SELCHANGING and TVN_SELCHANGED notifications.
    return Select(hItem, TVGN_CARET);
}

BOOL CTreeCtrl::SelectDropTarget(HTREEITEM hItem) {
    // Only the highlight moves, not the selection; null removes it when a drag ends.
    return Select(hItem, TVGN_DROPHILITE);
}

BOOL CTreeCtrl::SelectSetFirstVisible(HTREEITEM hItem) {
    return Select(hItem, TVGN_FIRSTVISIBLE);
}

BOOL CTreeCtrl::GetItem(TVITEM* pItem) const {
    // Callers set TVIF_HANDLE and hItem to name the item, plus a mask bit for each field they want
    // back.
    return static_cast<BOOL>(::SendMessage(m_hWnd, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(pItem)));
}

BOOL CTreeCtrl::SetItem(TVITEM* pItem) {
    return static_cast<BOOL>(::SendMessage(m_hWnd, TVM_SETITEM, 0, reinterpret_cast<LPARAM>(pItem)));
}

CString CTreeCtrl::GetItemText(HTREEITEM hItem) const {
    // Grows until the text fits: item texts have no length limit here.
    for (int size = 256;; size *= 4) {
        CString text;
        TVITEM item{};
        item.mask = TVIF_TEXT | TVIF_HANDLE;
        item.hItem = hItem;
        item.pszText = text.GetBuffer(size);
        item.cchTextMax = size;
        const BOOL ok = GetItem(&item);
        // The buffer must be released before GetLength, since that is when the string takes its
        // length from the terminator.
        text.ReleaseBuffer();
        if (!ok)
            return CString();
        // A text that fills the buffer may have been cut, so it is read again. With 300 characters
        // the first pass holds 255, which is not below 255, and the second, with room for 1024,
        // returns all 300. A text of exactly 255 also takes a second pass.
        if (text.GetLength() < size - 1)
            return text;
    }
}

BOOL CTreeCtrl::SetItemText(HTREEITEM hItem, LPCTSTR lpszItem) {
    TVITEM item{};
    item.mask = TVIF_TEXT | TVIF_HANDLE;
    item.hItem = hItem;
    item.pszText = const_cast<LPWSTR>(lpszItem);
    return SetItem(&item);
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const {
    TVITEM item{};
    item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
    item.hItem = hItem;
    // On failure both outputs keep the values the caller had in them.
    if (!GetItem(&item))
        return FALSE;
    nImage = item.iImage;
    nSelectedImage = item.iSelectedImage;
    return TRUE;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage) {
    TVITEM item{};
    item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
    item.hItem = hItem;
    item.iImage = nImage;
    item.iSelectedImage = nSelectedImage;
    return SetItem(&item);
}

UINT CTreeCtrl::GetItemState(HTREEITEM hItem, UINT nStateMask) const {
    return static_cast<UINT>(::SendMessage(m_hWnd, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(hItem),
                                           static_cast<LPARAM>(nStateMask)));
}

BOOL CTreeCtrl::SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask) {
    TVITEM item{};
    item.mask = TVIF_STATE | TVIF_HANDLE;
    item.hItem = hItem;
    item.state = nState;
    // Only bits in nStateMask change; the item's other state bits stay as they were.
    item.stateMask = nStateMask;
    return SetItem(&item);
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM hItem) const {
    TVITEM item{};
    item.mask = TVIF_PARAM | TVIF_HANDLE;
    item.hItem = hItem;
    // A failed read and a stored value of 0 look the same to the caller.
    return GetItem(&item) ? static_cast<DWORD_PTR>(item.lParam) : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM hItem, DWORD_PTR dwData) {
    TVITEM item{};
    item.mask = TVIF_PARAM | TVIF_HANDLE;
    item.hItem = hItem;
    // The control just stores the number. If it is a pointer, the caller must free what it points
    // to when the item goes.
    item.lParam = static_cast<LPARAM>(dwData);
    return SetItem(&item);
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL bTextOnly) const {
    if (lpRect == nullptr)
        return FALSE;
    // TVM_GETITEMRECT expects the item handle at the start of the very rectangle it will fill.
    // Copying bytes avoids writing a handle through a RECT pointer; a 64-bit handle covers left
    // and top. When the result is FALSE, as for an item under a collapsed parent, the rectangle
    // must not be used.
    std::memcpy(lpRect, &hItem, sizeof hItem);
    return static_cast<BOOL>(
        ::SendMessage(m_hWnd, TVM_GETITEMRECT, bTextOnly ? 1 : 0, reinterpret_cast<LPARAM>(lpRect)));
}

UINT CTreeCtrl::GetVisibleCount() const {
    // Counts the items that fit fully in the window, not those present in the tree.
    return static_cast<UINT>(::SendMessage(m_hWnd, TVM_GETVISIBLECOUNT, 0, 0));
}

HTREEITEM CTreeCtrl::HitTest(CPoint pt, UINT* pFlags) const {
    TVHITTESTINFO info{};
    // pt is in client coordinates. The flags tell which part was hit, such as the label, icon or
    // button, and are worth reading even when the returned item is null.
    info.pt = pt;
    HTREEITEM h = HitTest(&info);
    if (pFlags != nullptr)
        *pFlags = info.flags;
    return h;
}

HTREEITEM CTreeCtrl::HitTest(TVHITTESTINFO* pHitTestInfo) const {
    return reinterpret_cast<HTREEITEM>(
        ::SendMessage(m_hWnd, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(pHitTestInfo)));
}

BOOL CTreeCtrl::EnsureVisible(HTREEITEM hItem) {
    // FALSE is not a sign of failure: the control also gives it when it expanded parents or had no
    // need to scroll.
    return static_cast<BOOL>(::SendMessage(m_hWnd, TVM_ENSUREVISIBLE, 0, ItemArg(hItem)));
}

SHORT CTreeCtrl::GetItemHeight() const {
    return static_cast<SHORT>(::SendMessage(m_hWnd, TVM_GETITEMHEIGHT, 0, 0));
}

SHORT CTreeCtrl::SetItemHeight(SHORT cyHeight) {
    // Going through USHORT keeps the value to 16 bits, so -1 is sent as 0xFFFF instead of being
    // sign-extended.
    return static_cast<SHORT>(
        ::SendMessage(m_hWnd, TVM_SETITEMHEIGHT, static_cast<WPARAM>(static_cast<USHORT>(cyHeight)), 0));
}

BOOL CTreeCtrl::GetCheck(HTREEITEM hItem) const {
    // The state image index sits in bits 12 to 15, and check boxes use image 1 for clear and 2 for
    // checked. A state of 0x2000 shifts down to 2 and gives TRUE; an item with no box has index 0
    // and gives FALSE.
    return (GetItemState(hItem, TVIS_STATEIMAGEMASK) >> 12) == 2 ? TRUE : FALSE;
}

BOOL CTreeCtrl::SetCheck(HTREEITEM hItem, BOOL fCheck) {
    // The macro shifts the index up by 12, giving 0x2000 for checked and 0x1000 for clear, the
    // values GetCheck looks for.
    return SetItemState(hItem, INDEXTOSTATEIMAGEMASK(fCheck ? 2U : 1U), TVIS_STATEIMAGEMASK);
}

CEdit* CTreeCtrl::EditLabel(HTREEITEM hItem) {
    // Editing starts only if the tree has the TVS_EDITLABELS style, and the tree should have the
    // focus first.
    return m_editor.Of(reinterpret_cast<HWND>(::SendMessage(m_hWnd, TVM_EDITLABEL, 0, ItemArg(hItem))));
}

CEdit* CTreeCtrl::GetEditControl() const {
    return m_editor.Of(reinterpret_cast<HWND>(::SendMessage(m_hWnd, TVM_GETEDITCONTROL, 0, 0)));
}

BOOL CTreeCtrl::EndEditLabelNow(BOOL fCancelWithoutSave) {
    // A nonzero argument drops the typed text; zero ends editing without cancelling it.
    return static_cast<BOOL>(::SendMessage(m_hWnd, TVM_ENDEDITLABELNOW, fCancelWithoutSave ? 1 : 0, 0));
}

CImageList* CTreeCtrl::CreateDragImage(HTREEITEM hItem) {
    auto list = reinterpret_cast<HIMAGELIST>(::SendMessage(m_hWnd, TVM_CREATEDRAGIMAGE, 0, ItemArg(hItem)));
    if (list == nullptr)
        return nullptr;
    // The new object belongs to the caller, who has to delete it. Attach puts the handle made by
    // the control into it, and a null return means the control made no image.
    auto* out = new CImageList;
    out->Attach(list);
    return out;
}
