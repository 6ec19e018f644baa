/*
 * Turns list-view calls into LVM_* messages sent to m_hWnd and casts the results, so items,
 * columns, colours and selection live in the control and the window must exist first. The short
 * forms fill a zeroed LVITEMW, set the mask bits for the fields they use and hand it to
 * InsertItem, SetItem or GetItem. The object itself keeps two things: the image list pointers
 * given to SetImageList, and m_editor, which wraps the label edit's handle. A selection walk
 * starts with GetFirstSelectedItemPosition and goes on with GetNextSelectedItem until the position
 * is null.
 */
#include "platform/afx/controls/CListCtrl.h"

#include "platform/afx/CImageList.h"

IMPLEMENT_DYNAMIC(CListCtrl, CWnd)

BOOL CListCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(WC_LISTVIEWW, nullptr, dwStyle, rect, pParentWnd, nID);
}

int CListCtrl::GetItemCount() const {
    return static_cast<int>(::SendMessage(m_hWnd, LVM_GETITEMCOUNT, 0, 0));
}

// For a list with LVS_OWNERDATA this sets the number of items; for any other list it only reserves
// room and adds none. The zero lParam passes no LVSICF_* flags.
BOOL CListCtrl::SetItemCount(int nItems) {
    return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_SETITEMCOUNT, static_cast<WPARAM>(nItems), 0));
}

BOOL CListCtrl::DeleteAllItems() {
    return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_DELETEALLITEMS, 0, 0));
}

COLORREF CListCtrl::GetBkColor() const {
    return static_cast<COLORREF>(::SendMessage(m_hWnd, LVM_GETBKCOLOR, 0, 0));
}

BOOL CListCtrl::SetBkColor(COLORREF cr) {
    return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_SETBKCOLOR, 0, static_cast<LPARAM>(cr)));
}

COLORREF CListCtrl::GetTextColor() const {
    return static_cast<COLORREF>(::SendMessage(m_hWnd, LVM_GETTEXTCOLOR, 0, 0));
}

BOOL CListCtrl::SetTextColor(COLORREF cr) {
    return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(cr)));
}

COLORREF CListCtrl::GetTextBkColor() const {
    return static_cast<COLORREF>(::SendMessage(m_hWnd, LVM_GETTEXTBKCOLOR, 0, 0));
}

// The colour behind item text is separate from the one SetBkColor sets, so a change of background
// usually needs both calls. CLR_NONE leaves the text background transparent.
BOOL CListCtrl::SetTextBkColor(COLORREF cr) {
    return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(cr)));
}

DWORD CListCtrl::GetExtendedStyle() const {
    return static_cast<DWORD>(::SendMessage(m_hWnd, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
}

// The zero wParam is the mask, and zero means that all extended styles are replaced. To add one
// style, combine it with GetExtendedStyle() first, or the others are lost.
DWORD CListCtrl::SetExtendedStyle(DWORD dwNewStyle) {
    return static_cast<DWORD>(
        ::SendMessage(m_hWnd, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(dwNewStyle)));
}

// The item's iSubItem must be zero; texts of further columns are set afterwards. In a sorted list
// the returned index can differ from iItem, so use the result for later calls.
int CListCtrl::InsertItem(const LVITEMW* pItem) {
    return static_cast<int>(::SendMessage(m_hWnd, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(pItem)));
}

int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem) {
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = nItem;
    // LVITEMW has one non-const text pointer for both reading and writing; an insert only reads
    // through it, so the cast does not let the caller's string be changed.
    item.pszText = const_cast<LPWSTR>(lpszItem);
    return InsertItem(&item);
}

int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem, int nImage) {
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = nItem;
    item.pszText = const_cast<LPWSTR>(lpszItem);
    item.iImage = nImage;
    return InsertItem(&item);
}

// Later items move down by one, so when deleting several by index go from the highest to the
// lowest.
BOOL CListCtrl::DeleteItem(int nItem) {
    return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_DELETEITEM, static_cast<WPARAM>(nItem), 0));
}

BOOL CListCtrl::SetItem(const LVITEMW* pItem) {
    return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(pItem)));
}

// The caller chooses the fields through mask and names the item in iItem and iSubItem; for
// LVIF_TEXT it also supplies pszText and cchTextMax.
BOOL CListCtrl::GetItem(LVITEMW* pItem) const {
    return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(pItem)));
}

// This message takes the item index in wParam and needs no mask, so only the subitem and the text
// are filled in.
BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCTSTR lpszText) {
    LVITEMW item{};
    item.iSubItem = nSubItem;
    item.pszText = const_cast<LPWSTR>(lpszText);
    return static_cast<BOOL>(
        ::SendMessage(m_hWnd, LVM_SETITEMTEXTW, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const {
    // Grows until the text fits: item texts have no length limit here.
    for (int size = 256;; size *= 4) {
        // A new string on each pass drops the cut-off text of the pass before.
        CString text;
        LVITEMW item{};
        item.iSubItem = nSubItem;
        item.pszText = text.GetBuffer(size);
        item.cchTextMax = size;
        const LRESULT n = ::SendMessage(m_hWnd, LVM_GETITEMTEXTW, static_cast<WPARAM>(nItem),
                                        reinterpret_cast<LPARAM>(&item));
        text.ReleaseBuffer();
        // At most size - 1 characters are copied, so a result of that length may be cut off. A
        // text of 254 characters is accepted from the first buffer of 256; one of 255 fills it and
        // is read again with 1024.
        if (n < size - 1)
            return text;
    }
}

BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData) {
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    item.lParam = static_cast<LPARAM>(dwData);
    return SetItem(&item);
}

// Zero is returned both for a failed read and for an item whose data is zero, so the two can't be
// told apart here.
DWORD_PTR CListCtrl::GetItemData(int nItem) const {
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    return GetItem(&item) ? static_cast<DWORD_PTR>(item.lParam) : 0;
}

// Only the bits in nMask change: state 0 with mask LVIS_SELECTED deselects the item and leaves its
// focus and check box alone. An index of -1 applies the change to all items.
BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask) {
    LVITEMW item{};
    item.state = nState;
    item.stateMask = nMask;
    return static_cast<BOOL>(
        ::SendMessage(m_hWnd, LVM_SETITEMSTATE, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
}

UINT CListCtrl::GetItemState(int nItem, UINT nMask) const {
    return static_cast<UINT>(
        ::SendMessage(m_hWnd, LVM_GETITEMSTATE, static_cast<WPARAM>(nItem), static_cast<LPARAM>(nMask)));
}

// The -1 comes from a failed GetItem; a successful read returns the index as the control reports
// it.
int CListCtrl::GetItemImage(int nItem) const {
    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    item.iItem = nItem;
    return GetItem(&item) ? item.iImage : -1;
}

BOOL CListCtrl::SetItemImage(int nItem, int nImage) {
    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    item.iItem = nItem;
    item.iImage = nImage;
    return SetItem(&item);
}

// The check box is a state image whose one-based index sits in bits 12 to 15: 0x2000 >> 12 is 2,
// checked, and 0x1000 gives 1, unchecked. An item with no state image gives 0 and also counts as
// unchecked.
BOOL CListCtrl::GetCheck(int nItem) const {
    return (GetItemState(nItem, LVIS_STATEIMAGEMASK) >> 12) == 2 ? TRUE : FALSE;
}

// INDEXTOSTATEIMAGEMASK shifts the index back up, 2 to 0x2000 and 1 to 0x1000. The mask keeps
// selection and focus bits untouched.
BOOL CListCtrl::SetCheck(int nItem, BOOL fCheck) {
    return SetItemState(nItem, INDEXTOSTATEIMAGEMASK(fCheck ? 2 : 1), LVIS_STATEIMAGEMASK);
}

// The search starts after nItem, which is itself left out; -1 starts before the first item. The
// result is -1 when nothing matches.
int CListCtrl::GetNextItem(int nItem, int nFlags) const {
    return static_cast<int>(::SendMessage(m_hWnd, LVM_GETNEXTITEM, static_cast<WPARAM>(nItem),
                                          MAKELPARAM(static_cast<WORD>(nFlags), 0)));
}

UINT CListCtrl::GetSelectedCount() const {
    return static_cast<UINT>(::SendMessage(m_hWnd, LVM_GETSELECTEDCOUNT, 0, 0));
}

// A position is the item's index plus one, so null ends the walk.
POSITION CListCtrl::GetFirstSelectedItemPosition() const {
    const int first = GetNextItem(-1, LVNI_SELECTED);
    return first >= 0 ? reinterpret_cast<POSITION>(static_cast<INT_PTR>(first) + 1) : nullptr;
}

// With items 0 and 4 selected the walk starts at position 1; the first call returns 0 and sets pos
// to 5, the second returns 4 and sets pos to null. The next item is found before returning, so the
// caller may deselect the current one, but inserting or deleting items shifts the indexes. A null
// pos returns -1, so test it before each call.
int CListCtrl::GetNextSelectedItem(POSITION& pos) const {
    const int current = static_cast<int>(reinterpret_cast<INT_PTR>(pos)) - 1;
    const int next = GetNextItem(current, LVNI_SELECTED);
    pos = next >= 0 ? reinterpret_cast<POSITION>(static_cast<INT_PTR>(next) + 1) : nullptr;
    return current;
}

// The point is in client coordinates. The result is -1 when no item is hit, and the flags then
// tell where the point lies.
int CListCtrl::HitTest(CPoint pt, UINT* pFlags) const {
    LVHITTESTINFO info{};
    info.pt = pt;
    const int item = static_cast<int>(::SendMessage(m_hWnd, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
    if (pFlags != nullptr)
        *pFlags = info.flags;
    return item;
}

BOOL CListCtrl::GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const {
    if (lpRect == nullptr)
        return FALSE;
    // The control reads which rectangle is wanted (an LVIR_* code) from left, then overwrites the
    // structure with the answer.
    lpRect->left = static_cast<LONG>(nCode);
    return static_cast<BOOL>(
        ::SendMessage(m_hWnd, LVM_GETITEMRECT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(lpRect)));
}

int CListCtrl::InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat, int nWidth) {
    LVCOLUMNW column{};
    // A negative width leaves LVCF_WIDTH out of the mask, so the control ignores cx and uses its
    // own width.
    column.mask = LVCF_TEXT | LVCF_FMT | (nWidth >= 0 ? LVCF_WIDTH : 0);
    column.fmt = nFormat;
    column.cx = nWidth;
    column.pszText = const_cast<LPWSTR>(lpszColumnHeading);
    return static_cast<int>(::SendMessage(m_hWnd, LVM_INSERTCOLUMNW, static_cast<WPARAM>(nCol),
                                          reinterpret_cast<LPARAM>(&column)));
}

int CListCtrl::GetColumnWidth(int nCol) const {
    return static_cast<int>(::SendMessage(m_hWnd, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(nCol), 0));
}

// The width travels in the low word of lParam, so only its low 16 bits are sent.
BOOL CListCtrl::SetColumnWidth(int nCol, int cx) {
    return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(nCol),
                                           MAKELPARAM(static_cast<WORD>(cx), 0)));
}

CImageList* CListCtrl::SetImageList(CImageList* pImageList, int nImageListType) {
    // The accepted types 0 to 2 are the indexes of m_imageLists, so this test must come before the
    // array is touched. Null is returned for a bad type as well as for a slot that was empty.
    if (nImageListType < 0 || nImageListType > 2)
        return nullptr;
    CImageList* old = m_imageLists[nImageListType];
    ::SendMessage(m_hWnd, LVM_SETIMAGELIST, static_cast<WPARAM>(nImageListType),
                  reinterpret_cast<LPARAM>(pImageList != nullptr ? pImageList->GetSafeHandle() : nullptr));
    // Only the pointer is kept, so the caller must keep the CImageList alive while it is set here;
    // passing null detaches it.
    m_imageLists[nImageListType] = pImageList;
    return old;
}

CImageList* CListCtrl::GetImageList(int nImageListType) const {
    return nImageListType >= 0 && nImageListType <= 2 ? m_imageLists[nImageListType] : nullptr;
}

BOOL CListCtrl::EnsureVisible(int nItem, BOOL bPartialOK) {
    return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_ENSUREVISIBLE, static_cast<WPARAM>(nItem),
                                           static_cast<LPARAM>(bPartialOK)));
}

BOOL CListCtrl::Scroll(CSize size) {
    return static_cast<BOOL>(
        ::SendMessage(m_hWnd, LVM_SCROLL, static_cast<WPARAM>(size.cx), static_cast<LPARAM>(size.cy)));
}

int CListCtrl::GetTopIndex() const {
    return static_cast<int>(::SendMessage(m_hWnd, LVM_GETTOPINDEX, 0, 0));
}

// Counts only fully visible rows in list and report view; in the icon views it is the total number
// of items.
int CListCtrl::GetCountPerPage() const {
    return static_cast<int>(::SendMessage(m_hWnd, LVM_GETCOUNTPERPAGE, 0, 0));
}

// Both ends are included. The items are only marked for repainting, so call UpdateWindow to see
// them at once.
BOOL CListCtrl::RedrawItems(int nFirst, int nLast) {
    return static_cast<BOOL>(
        ::SendMessage(m_hWnd, LVM_REDRAWITEMS, static_cast<WPARAM>(nFirst), static_cast<LPARAM>(nLast)));
}

// The list needs the focus before the edit can open. GetEditControl goes through the same
// m_editor, which is mutable so that the const getter can use it.
CEdit* CListCtrl::EditLabel(int nItem) {
    return m_editor.Of(
        reinterpret_cast<HWND>(::SendMessage(m_hWnd, LVM_EDITLABELW, static_cast<WPARAM>(nItem), 0)));
}

CEdit* CListCtrl::GetEditControl() const {
    return m_editor.Of(reinterpret_cast<HWND>(::SendMessage(m_hWnd, LVM_GETEDITCONTROL, 0, 0)));
}

void CListCtrl::CancelEditLabel() {
    ::SendMessage(m_hWnd, LVM_CANCELEDITLABEL, 0, 0);
}

// The comparison sees only item data, so give the items their data with SetItemData first. Note
// that dwData goes in wParam and the callback in lParam.
BOOL CListCtrl::SortItems(PFNLVCOMPARE pfnCompare, DWORD_PTR dwData) {
    return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_SORTITEMS, static_cast<WPARAM>(dwData),
                                           reinterpret_cast<LPARAM>(pfnCompare)));
}

// As the callback gets indexes, it can compare texts through GetItemText, but it needs a way to
// reach the list, such as a pointer in dwData.
BOOL CListCtrl::SortItemsEx(PFNLVCOMPARE pfnCompare, DWORD_PTR dwData) {
    return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_SORTITEMSEX, static_cast<WPARAM>(dwData),
                                           reinterpret_cast<LPARAM>(pfnCompare)));
}
