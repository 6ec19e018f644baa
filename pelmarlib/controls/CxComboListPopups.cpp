/*
 * Creates and runs the two popup drop-downs of a combo, a one-column list and a tree, and draws
 * the thin frame both share. CreateControl places the popup with ComboDropRect, lets a CxComboList
 * add its rows through OnFillList, and posts a deferred reload whose handler scrolls the selected
 * entry into view. A click travels back as a posted WM_COMBOSELECT carrying the entry's id, and a
 * loss of focus is passed to the combo, which each popup holds by a plain pointer it doesn't own.
 * The list finds entries through its rows, the tree through a map from id to item handle that
 * AddItem fills.
 */
#include "pelmarlib/controls/CxComboListPopups.h"

#include <algorithm>

#include "pelmarlib/controls/CDrawer.h"
#include "pelmarlib/controls/CxComboList.h"
#include "pelmarlib/controls/CxMemDC.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "platform/afx/AfxGdi.h"
#include "platform/base/except/Exception.h"

IMPLEMENT_DYNAMIC(CxComboListList, CxListCtrl)
IMPLEMENT_DYNAMIC(CxComboListTree, CxTreeCtrl)

namespace {

constexpr DWORD kPopupExStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_WINDOWEDGE | WS_EX_CONTROLPARENT;
constexpr DWORD kPopupStyle = WS_POPUP | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP;
constexpr DWORD kFrameColor = static_cast<DWORD>(clrFrame) | static_cast<DWORD>(clrmeDark);

// Both sides of a text comparison go through this, so matching ignores case and a null text counts
// as an empty one.
CString Lowered(LPCWSTR pszText) {
    CString s(pszText != nullptr ? pszText : u"");
    s.MakeLower();
    return s;
}

// The id clicked goes to the combo, with the control id of the drop-down's parent window.
void PostChoice(CxComboBase* pCombo, CWnd* pDropDown, long nID) {
    // Without a live combo window the choice is dropped, as there is nothing to post to.
    if (pCombo == nullptr || pCombo->GetSafeHwnd() == nullptr)
        return;
    // For a popup window GetParent gives the owner, so the id sent along is that of the window the
    // drop-down was created for, or 0 when it has none.
    HWND hParent = ::GetParent(pDropDown->GetSafeHwnd());
    const LPARAM nParentID = hParent != nullptr ? ::GetDlgCtrlID(hParent) : 0;
    // Posted rather than sent, so the mouse handler of the drop-down finishes before the combo
    // acts on the choice.
    pCombo->PostMessage(WM_COMBOSELECT, static_cast<WPARAM>(nID), nParentID);
}

} // namespace

void DrawComboDropFrame(CCoWnd* pCo, CWnd* pWnd, CDC* pDC, CDC* pTarget) {
    CRect rcWindow;
    pWnd->GetWindowRect(&rcWindow);
    CRect rcClient;
    pWnd->GetClientRect(&rcClient);
    pWnd->ClientToScreen(&rcClient);
    // Turns the client area into window coordinates, whose origin is the window's top left corner.
    // It has to happen before rcWindow is moved to the origin itself, since it needs the screen
    // position: a window at x 100 with its client area at x 101 gives a left edge of 1.
    rcClient.OffsetRect(-rcWindow.left, -rcWindow.top);
    rcWindow.OffsetRect(-rcWindow.left, -rcWindow.top);
    // Together with the limits below, this puts the right and bottom edges exactly one pixel
    // inside the window. In a 250 pixel wide window with a client width of 232, right becomes 249.
    // The scroll bars thus fall into the excluded area and are not painted over, while the last
    // column and row stay free for the line.
    rcClient.right = std::max(rcClient.right, rcWindow.right - 1);
    rcClient.bottom = std::max(rcClient.bottom, rcWindow.bottom - 1);
    rcClient.right = std::min(rcClient.right, rcWindow.right - 1);
    rcClient.bottom = std::min(rcClient.bottom, rcWindow.bottom - 1);
    // The memory DC is copied to the target through the target's clip region.
    pDC->ExcludeClipRect(&rcClient);
    if (pTarget != nullptr)
        pTarget->ExcludeClipRect(&rcClient);
    pDC->FillSolidRect(&rcWindow, pCo->GetColor(clrControlWindow));
    CPen pen(PS_SOLID, 1, pCo->GetColor(kFrameColor));
    CPen* pOldPen = pDC->SelectObject(&pen);
    // With the null brush Rectangle draws just the outline and leaves the fill beneath it alone.
    CGdiObject* pOldBrush = pDC->SelectStockObject(NULL_BRUSH);
    pDC->Rectangle(&rcWindow);
    // Brush and pen go back before the local pen is destroyed, because a GDI object must not be
    // deleted while it is selected.
    pDC->SelectObject(pOldBrush);
    pDC->SelectObject(pOldPen);
}

void PaintComboDropFrame(CCoWnd* pCo, CWnd* pWnd) {
    CWindowDC wdc(pWnd);
    CRect rcWindow;
    pWnd->GetWindowRect(&rcWindow);
    rcWindow.OffsetRect(-rcWindow.left, -rcWindow.top);
    // Declared after wdc and so destroyed before it: the copy to the window happens in this
    // destructor and needs the window DC alive. The white start colour doesn't reach the client
    // area, since that is clipped off in wdc too.
    CxMemDC mem(&wdc, &rcWindow, RGB(255, 255, 255));
    DrawComboDropFrame(pCo, pWnd, &mem, &wdc);
}

CRect ComboDropRect(const CRect& rcCombo) {
    CRect r = rcCombo;
    // Moves the copy down by its own height, so it starts where the combo ends. A combo from (10,
    // 50) to (210, 70) becomes (10, 70) to (210, 90), then grows to a bottom of 190 and a right
    // edge of 260.
    r.OffsetRect(0, r.Height());
    r.bottom += 100;
    r.right = std::max(r.right, r.left + 250);
    const RECT rcWork = GetNearestMonitorRect(r);
    return CRect(PutRectToRect(r, rcWork, FALSE));
}

// ---- the list drop-down

CxComboListList::CxComboListList() {
    SetTrackMode(1);
}

int CxComboListList::RestoreState(LPCWSTR pszName) {
    (void)pszName;
    // Nothing is looked up under the name; the header is just built again from the present
    // columns.
    ReloadHeader();
    return 1;
}

int CxComboListList::StoreState(LPCWSTR pszName) {
    (void)pszName;
    return 1;
}

CString CxComboListList::GetStringByID(long nID, LPCWSTR pszUnused) {
    (void)nID;
    (void)pszUnused;
    return CString();
}

int CxComboListList::CreateControl(CxComboBase* pCombo, CRect rcComboScreen) {
    // Set before the window exists, so messages that arrive during creation already find their
    // combo.
    m_pCombo = pCombo;
    const CRect r = ComboDropRect(rcComboScreen);
    if (!CreateEx(kPopupExStyle, pCombo->GetParent(), r, 0, kPopupStyle))
        return 0;
    Begin();
    RegisterColumn(u"", 100);
    End();
    // The rows must be in before RowsWidth measures them below. A combo that is not a CxComboList
    // gets no rows here.
    if (auto* pList = dynamic_cast<CxComboList*>(pCombo))
        pList->OnFillList();
    // After End: it restores the width an earlier drop-down of the class stored.
    if (SColumnData* pColumn = GetColumnData(0)) {
        pColumn->nWidth = RowsWidth();
        ReloadHeader();
    }
    SetTrackMode(1);
    // The scrolling waits for the reload posted below; OnReloadData does it and clears the flag.
    m_bScrollPending = 1;
    PostReloadData(rlfSizes, 50);
    return 1;
}

int CxComboListList::RowsWidth() {
    CRect rcClient;
    GetClientRect(&rcClient);
    // The list's width beside the vertical bar; the horizontal range runs two pixels past the
    // column, and a range no wider than the page shows no bar.
    const int nFit = std::max(0, static_cast<int>(rcClient.Width()) - ::GetSystemMetrics(SM_CXVSCROLL) - 3);
    CClientDC dc(this);
    CFont* pOld = dc.SelectObject(&m_font);
    int nWidest = 0;
    // Rows without any element are passed over, so an empty list ends up with the fitting width.
    // With a client width of 248 and a 17 pixel bar, nFit is 228: a widest text of 200 gives 228,
    // one of 300 gives 304.
    for (const auto& item : m_items)
        if (!item->elements.empty())
            nWidest = std::max(nWidest, static_cast<int>(dc.GetTextExtent(item->elements[0].sText).cx));
    dc.SelectObject(pOld);
    // The text's cell spacing on both sides.
    return nWidest + 4 > nFit ? nWidest + 4 : nFit;
}

void CxComboListList::DestroyControl() {
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
}

void CxComboListList::OnExtMouseWheel(short nDelta) {
    ScrollOffset(nDelta);
}

int CxComboListList::Select(long nID) {
    // Success needs both the id to be accepted and a row to be selected afterwards, as
    // EnsureVisible is handed that row's position.
    if (!SelectItemByID(nID) || IMGetSelectedItem() < 0)
        return 0;
    EnsureVisible(IMGetSelectedItem());
    return 1;
}

// Runs up to three passes over the rows, from the strictest match to the loosest, so an exact
// match further down beats a partial one above it. For "ab" the rows "cab", "abc", "AB" give "AB";
// without that last row and with the flag set they give "abc". The result is 0 when nothing
// matches.
int CxComboListList::Select(LPCWSTR pszText, int nFlag) {
    const CString sText = Lowered(pszText);
    const int nCount = IMGetItemCount();
    auto rowText = [this](int i) {
        CxString s;
        IMGetItemText(i, 0, s);
        return Lowered(s);
    };
    for (int i = 0; i < nCount; ++i) {
        if (rowText(i) == sText)
            return SelectItemByPos(i);
    }
    if (!nFlag)
        return 0;
    for (int i = 0; i < nCount; ++i) {
        // An empty text begins every row.
        if (sText.IsEmpty() || rowText(i).Find(sText) == 0)
            return SelectItemByPos(i);
    }
    for (int i = 0; i < nCount; ++i) {
        // A hit at position 0 was already taken by the pass before, so only later positions remain
        // to be found.
        if (rowText(i).Find(sText) > 0)
            return SelectItemByPos(i);
    }
    return 0;
}

int CxComboListList::AddItem(LPCWSTR pszText, long nID, long nParent) {
    (void)nParent;
    long nRowID = nID;
    // Appends, so rows keep the order in which they are added; the parent has no meaning in a flat
    // list.
    return IMInsertItem(IMGetItemCount(), pszText, &nRowID);
}

int CxComboListList::IMInsertItem(int nPos, LPCWSTR pszText, long* pID) {
    if (nPos < 0 || nPos > static_cast<int>(m_items.size()))
        AfxThrowInvalidArgException();
    auto item = std::make_unique<ITEM>();
    item->elements.resize(1);
    item->elements[0].sText = pszText != nullptr ? pszText : u"";
    item->nID = pID != nullptr ? *pID : 0;
    // Copied out because item is moved into the vector on the next line and can't be read after
    // that.
    const long nID = item->nID;
    m_items.insert(m_items.begin() + nPos, std::move(item));
    // An append leaves the other positions valid, so a filled index just gains one entry. An
    // insertion in between shifts the rows behind it, and an empty index would come to hold this
    // row alone, so both cases leave the index empty.
    if (!m_index.empty() && nPos == static_cast<int>(m_items.size()) - 1)
        m_index[nID] = nPos;
    else
        m_index.clear();
    // Keeps the selection on the same row: with row 3 selected, an insertion at 1 makes it 4. A
    // negative selection is never shifted.
    if (m_nSelected >= nPos)
        ++m_nSelected;
    return nPos;
}

int CxComboListList::OnCreateHeader() {
    const int bCreated = CxListCtrl::OnCreateHeader();
    HideHeader();
    return bCreated;
}

void CxComboListList::OnReloadData() {
    CxListCtrl::OnReloadData();
    // Without a selected row the flag stays set, so a later reload can still do the scrolling.
    // Once done, further reloads leave the user's scroll position alone.
    if (m_bScrollPending && GetSafeHwnd() != nullptr && IMGetSelectedItem() >= 0) {
        m_bScrollPending = 0;
        EnsureVisible(IMGetSelectedItem());
    }
}

void CxComboListList::OnDrawNC(CxMemDC* pDC, CDC* pWindowDC) {
    DrawComboDropFrame(this, this, pDC, pWindowDC);
}

LRESULT CxComboListList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_KILLFOCUS: {
        const LRESULT r = CxListCtrl::WindowProc(message, wParam, lParam);
        if (m_pCombo != nullptr)
            m_pCombo->OnKillChildFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)));
        return r;
    }
    case WM_LBUTTONDOWN: {
        const LRESULT r = CxListCtrl::WindowProc(message, wParam, lParam);
        int nItem = -1;
        int nIndex = -1;
        // The base class has handled the click by now, so the window is checked again before the
        // hit test.
        if (GetSafeHwnd() != nullptr &&
            GetMouseOver(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), nItem, nIndex) == 2 &&
            nItem >= 0)
            PostChoice(m_pCombo, this, IMGetItemID(nItem));
        return r;
    }
    case WM_MOUSEWHEEL:
        // Under the pointer the drop-down scrolls by the wheel's delta, as from the combo's edit.
        OnExtMouseWheel(GET_WHEEL_DELTA_WPARAM(wParam));
        return 0;
    default:
        return CxListCtrl::WindowProc(message, wParam, lParam);
    }
}

// ---- the tree drop-down

CxComboListTree::CxComboListTree() = default;

HTREEITEM CxComboListTree::GetItemByID(long nID) {
    HTREEITEM h = nullptr;
    return m_items.Lookup(nID, h) ? h : nullptr;
}

CString CxComboListTree::GetStringByID(long nID, LPCWSTR pszUnused) {
    (void)pszUnused;
    HTREEITEM h = GetItemByID(nID);
    return h != nullptr ? GetItemText(h) : CString();
}

int CxComboListTree::CreateControl(CxComboBase* pCombo, CRect rcComboScreen) {
    m_pCombo = pCombo;
    const CRect r = ComboDropRect(rcComboScreen);
    CWnd* pOwner = pCombo->GetParent();
    // The tree window is created directly from the system class, with the extended styles added
    // afterwards.
    if (!CWnd::CreateEx(0, u"SysTreeView32", nullptr,
                        kPopupStyle | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, r, pOwner, 0))
        return 0;
    ModifyStyleEx(0, kPopupExStyle);
    // The items in the combo's own font, not in the owner's.
    if (CFont* pFont = pCombo->GetEditCtrl()->GetFont())
        SetFont(pFont, FALSE);
    if (auto* pList = dynamic_cast<CxComboList*>(pCombo))
        pList->OnFillList();
    m_bScrollPending = 1;
    PostReloadData(rlfSizes, 50);
    return 1;
}

void CxComboListTree::DestroyControl() {
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
}

// The map leads from id to item, so the way back is a walk over its entries. The result is -1
// without a window, without a selection, or when the selected item is not in the map.
long CxComboListTree::GetSelectedID() {
    HTREEITEM hSel = GetSafeHwnd() != nullptr ? GetSelectedItem() : nullptr;
    if (hSel == nullptr)
        return -1;
    POSITION pos = m_items.GetStartPosition();
    while (pos != nullptr) {
        long nID = 0;
        HTREEITEM h = nullptr;
        m_items.GetNextAssoc(pos, nID, h);
        if (h == hSel)
            return nID;
    }
    return -1;
}

int CxComboListTree::Select(long nID) {
    if (GetSafeHwnd() == nullptr)
        return 0;
    HTREEITEM h = GetItemByID(nID);
    if (h != nullptr)
        EnsureVisible(h);
    // An unknown id leaves h null, which clears the tree's selection; the result is still 1.
    CTreeCtrl::SelectItem(h);
    return 1;
}

int CxComboListTree::AddItem(LPCWSTR pszText, long nID, long nParent) {
    // A parent must be added before its children: parent 0 and an id not yet in the map both put
    // the item at the root.
    HTREEITEM hParent = nParent != 0 ? GetItemByID(nParent) : nullptr;
    HTREEITEM h = InsertItem(pszText, hParent != nullptr ? hParent : TVI_ROOT, TVI_LAST);
    if (h != nullptr)
        m_items[nID] = h;
    return -1;
}

void CxComboListTree::OnReloadData() {
    // The base class's reload is not called, so the pending flags are cleared here.
    m_dwReloadFlags = 0;
    if (m_bScrollPending && GetSafeHwnd() != nullptr) {
        if (HTREEITEM h = GetSelectedItem()) {
            m_bScrollPending = 0;
            EnsureVisible(h);
        }
    }
}

LRESULT CxComboListTree::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_KILLFOCUS: {
        const LRESULT r = CxTreeCtrl::WindowProc(message, wParam, lParam);
        if (m_pCombo != nullptr)
            m_pCombo->OnKillChildFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)));
        return r;
    }
    case WM_LBUTTONDOWN: {
        UINT nFlags = 0;
        HTREEITEM h = HitTest(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), &nFlags);
        // Only a hit on the item itself is a choice. A click on the expand button or beside the
        // items goes to the base class, so branches can be opened without choosing anything.
        if (h != nullptr && (nFlags & TVHT_ONITEM) != 0) {
            CTreeCtrl::SelectItem(h);
            PostChoice(m_pCombo, this, GetSelectedID());
            return 0;
        }
        return CxTreeCtrl::WindowProc(message, wParam, lParam);
    }
    default:
        return CxTreeCtrl::WindowProc(message, wParam, lParam);
    }
}

LRESULT CxComboListTree::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCPAINT) {
        // The default painting comes first, since it would otherwise cover the frame drawn after
        // it.
        const LRESULT r = CxTreeCtrl::DefWindowProc(message, wParam, lParam);
        PaintComboDropFrame(this, this);
        return r;
    }
    return CxTreeCtrl::DefWindowProc(message, wParam, lParam);
}
