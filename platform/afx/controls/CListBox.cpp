/*
 * Wraps a list box window and also defines ReadListItemText, the text reader that the combo box
 * shares. Most members send one message and cast the answer, with the items, selection and item
 * data held by the control. Single-selection and multiple-selection boxes answer different
 * messages, so which selection members work depends on the window's style. Owner-draw requests
 * come in through OnChildNotify and reach the virtual members, which a derived class overrides.
 */
#include "platform/afx/controls/CListBox.h"

#include "platform/afx/controls/ListItemText.h"
#include "platform/afx/controls/OwnerDrawReflection.h"

IMPLEMENT_DYNAMIC(CListBox, CWnd)

namespace afx_detail {

// Reads one item's text in two steps, asking for the length and then for the characters. The
// caller supplies the message pair, so the same code serves LB_* and CB_* windows. Returns the
// characters copied or a negative value on failure, with rString empty in that case.
int ReadListItemText(HWND hWnd, UINT lenMsg, UINT textMsg, int nIndex, CString& rString) {
    // Emptied before the first message so that a bad index cannot leave the caller with old text.
    rString.Empty();
    const int n = static_cast<int>(::SendMessage(hWnd, lenMsg, static_cast<WPARAM>(nIndex), 0));
    if (n < 0) {
        return -1;
    }
    // The extra character is for the terminating zero the control writes. A four-letter item asks
    // for 5 and is released with length 4.
    LPTSTR buf = rString.GetBuffer(n + 1);
    const int got = static_cast<int>(
        ::SendMessage(hWnd, textMsg, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(buf)));
    // The buffer must be released even when the read fails, and a negative count must not reach
    // ReleaseBuffer as a length. The count actually copied decides the final length, because the
    // length message may report more than is needed.
    rString.ReleaseBuffer(got < 0 ? 0 : got);
    return got;
}

} // namespace afx_detail

BOOL CListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(u"LISTBOX", nullptr, dwStyle, rect, pParentWnd, nID);
}

int CListBox::GetCount() const {
    return static_cast<int>(SendMessage(LB_GETCOUNT));
}
int CListBox::GetHorizontalExtent() const {
    return static_cast<int>(SendMessage(LB_GETHORIZONTALEXTENT));
}
void CListBox::SetHorizontalExtent(int cxExtent) {
    // The control does not work out the width of its items, so the horizontal scroll bar depends
    // on this value being set.
    SendMessage(LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(cxExtent));
}
int CListBox::GetTopIndex() const {
    return static_cast<int>(SendMessage(LB_GETTOPINDEX));
}
int CListBox::SetTopIndex(int nIndex) {
    return static_cast<int>(SendMessage(LB_SETTOPINDEX, static_cast<WPARAM>(nIndex)));
}
DWORD_PTR CListBox::GetItemData(int nIndex) const {
    return static_cast<DWORD_PTR>(SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(nIndex)));
}
int CListBox::SetItemData(int nIndex, DWORD_PTR dwItemData) {
    return static_cast<int>(
        SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(nIndex), static_cast<LPARAM>(dwItemData)));
}
void* CListBox::GetItemDataPtr(int nIndex) const {
    // LB_ERR from a bad index becomes a pointer with all bits set, not null.
    return reinterpret_cast<void*>(GetItemData(nIndex));
}
int CListBox::SetItemDataPtr(int nIndex, void* pData) {
    return SetItemData(nIndex, reinterpret_cast<DWORD_PTR>(pData));
}
int CListBox::GetItemRect(int nIndex, LPRECT lpRect) const {
    return static_cast<int>(
        SendMessage(LB_GETITEMRECT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpRect)));
}
int CListBox::GetSel(int nIndex) const {
    // Positive means selected, zero not selected and LB_ERR a bad index, so compare with zero
    // instead of testing for truth.
    return static_cast<int>(SendMessage(LB_GETSEL, static_cast<WPARAM>(nIndex)));
}
int CListBox::GetText(int nIndex, LPTSTR lpszBuffer) const {
    // The buffer must have room for GetTextLen(nIndex) characters and the terminating zero.
    return static_cast<int>(
        SendMessage(LB_GETTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszBuffer)));
}
void CListBox::GetText(int nIndex, CString& rString) const {
    afx_detail::ReadListItemText(m_hWnd, LB_GETTEXTLEN, LB_GETTEXT, nIndex, rString);
}
int CListBox::GetTextLen(int nIndex) const {
    return static_cast<int>(SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(nIndex)));
}
int CListBox::SetItemHeight(int nIndex, UINT cyItemHeight) {
    return static_cast<int>(
        SendMessage(LB_SETITEMHEIGHT, static_cast<WPARAM>(nIndex), MAKELPARAM(cyItemHeight, 0)));
}
int CListBox::GetItemHeight(int nIndex) const {
    return static_cast<int>(SendMessage(LB_GETITEMHEIGHT, static_cast<WPARAM>(nIndex)));
}
UINT CListBox::ItemFromPoint(CPoint pt, BOOL& bOutside) const {
    const DWORD r = static_cast<DWORD>(SendMessage(LB_ITEMFROMPOINT, 0, MAKELPARAM(pt.x, pt.y)));
    // The low word is the nearest item and the high word tells whether the point lies outside the
    // client area. 0x00010004 gives item 4 with bOutside set.
    bOutside = HIWORD(r) != 0;
    return LOWORD(r);
}

int CListBox::GetCurSel() const {
    // Meant for single selection; in a multiple-selection box it gives the item with the focus,
    // selected or not.
    return static_cast<int>(SendMessage(LB_GETCURSEL));
}
int CListBox::SetCurSel(int nSelect) {
    // Works only in a single-selection box. Passing -1 clears the selection and returns LB_ERR
    // without an error having occurred.
    return static_cast<int>(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(nSelect)));
}
int CListBox::SetSel(int nIndex, BOOL bSelect) {
    // For multiple-selection boxes. The index goes in the LPARAM, where -1 keeps its sign and
    // applies the change to all items.
    return static_cast<int>(SendMessage(LB_SETSEL, static_cast<WPARAM>(bSelect), nIndex));
}
int CListBox::GetCaretIndex() const {
    return static_cast<int>(SendMessage(LB_GETCARETINDEX));
}
int CListBox::SetCaretIndex(int nIndex, BOOL bScroll) {
    // With bScroll FALSE the item is scrolled until fully visible; with TRUE, until at least
    // partly visible.
    return static_cast<int>(
        SendMessage(LB_SETCARETINDEX, static_cast<WPARAM>(nIndex), MAKELPARAM(bScroll, 0)));
}
int CListBox::GetSelCount() const {
    return static_cast<int>(SendMessage(LB_GETSELCOUNT));
}
int CListBox::GetSelItems(int nMaxItems, int* rgIndex) const {
    // Copies at most nMaxItems indexes and returns how many were placed; a single-selection box
    // answers LB_ERR.
    return static_cast<int>(
        SendMessage(LB_GETSELITEMS, static_cast<WPARAM>(nMaxItems), reinterpret_cast<LPARAM>(rgIndex)));
}
int CListBox::SelItemRange(BOOL bSelect, int nFirstItem, int nLastItem) {
    // Both ends share one LPARAM, so each index has 16 bits; the range includes its last item.
    return static_cast<int>(
        SendMessage(LB_SELITEMRANGE, static_cast<WPARAM>(bSelect), MAKELPARAM(nFirstItem, nLastItem)));
}
void CListBox::SetAnchorIndex(int nIndex) {
    SendMessage(LB_SETANCHORINDEX, static_cast<WPARAM>(nIndex));
}
int CListBox::GetAnchorIndex() const {
    return static_cast<int>(SendMessage(LB_GETANCHORINDEX));
}

int CListBox::AddString(LPCTSTR lpszItem) {
    return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(lpszItem)));
}
int CListBox::DeleteString(UINT nIndex) {
    // Later items move down by one index, so delete several from the highest index to the lowest.
    return static_cast<int>(SendMessage(LB_DELETESTRING, nIndex));
}
int CListBox::InsertString(int nIndex, LPCTSTR lpszItem) {
    // Index -1 appends, and LBS_SORT is not applied.
    return static_cast<int>(
        SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszItem)));
}
void CListBox::ResetContent() {
    SendMessage(LB_RESETCONTENT);
}
int CListBox::FindString(int nStartAfter, LPCTSTR lpszItem) const {
    // Finds a prefix regardless of case, starting after nStartAfter and wrapping round; -1 covers
    // the list from the top.
    return static_cast<int>(
        SendMessage(LB_FINDSTRING, static_cast<WPARAM>(nStartAfter), reinterpret_cast<LPARAM>(lpszItem)));
}
int CListBox::FindStringExact(int nIndexStart, LPCTSTR lpszFind) const {
    return static_cast<int>(SendMessage(LB_FINDSTRINGEXACT, static_cast<WPARAM>(nIndexStart),
                                        reinterpret_cast<LPARAM>(lpszFind)));
}
int CListBox::SelectString(int nStartAfter, LPCTSTR lpszItem) {
    return static_cast<int>(
        SendMessage(LB_SELECTSTRING, static_cast<WPARAM>(nStartAfter), reinterpret_cast<LPARAM>(lpszItem)));
}

void CListBox::DrawItem(LPDRAWITEMSTRUCT) {
    // Only owner-drawn list boxes come here; their class draws the items.
}
void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) {
    // The control's own item height stands unless the class measures.
}
int CListBox::CompareItem(LPCOMPAREITEMSTRUCT) {
    return 0; // unordered unless the class orders its items
}
void CListBox::DeleteItem(LPDELETEITEMSTRUCT) {
    // The item data belongs to the class that put it there.
}

BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    // Handled item messages end here, so the base class does not answer them a second time.
    if (ListReflectedItem(*this, message, lParam, pResult)) {
        return TRUE;
    }
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}
