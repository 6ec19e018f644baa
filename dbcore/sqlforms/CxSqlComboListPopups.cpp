/*
 * Two pop-up windows are built here for a combo: a flat list and a tree, both filled from the
 * combo's table. CreateControl makes the window, binds the combo's fields and posts a delayed
 * reload, so rows arrive only later in OnReloadData. m_bPending links the two steps: it stays set
 * until a reload finds a selected row to scroll to. Clicks run through the base control first and
 * are then posted to the combo, which also hears of every loss of focus. Only the list can be
 * hidden and shown again, through Reopen.
 */
#include "dbcore/sqlforms/CxSqlComboListPopups.h"

#include <algorithm>

#include "dbcore/sqlforms/CxSqlComboList.h"
#include "pelmarlib/controls/CxComboListPopups.h"
#include "pelmarlib/controls/CxMemDC.h"
#include "pelmarlib/core/BuiltinEnums.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "pelmarlib/dbmodel/CxExecuter.h"
#include "platform/afx/AfxGdi.h"

IMPLEMENT_DYNAMIC(CxSqlComboListList, CxSQLListCtrl)
IMPLEMENT_DYNAMIC(CxSqlComboListTree, CxSQLTreeCtrl)
IMPLEMENT_DYNAMIC(CxSqlComboListEdit, CxComboBase_Edit)

namespace {

constexpr DWORD kListExStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_WINDOWEDGE | WS_EX_CONTROLPARENT;
// WS_VISIBLE shows the window during creation, so it stands empty until the posted reload brings
// the rows.
constexpr DWORD kListStyle = WS_POPUP | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP;
constexpr DWORD kTreeStyle = WS_POPUP | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | TVS_LINESATROOT |
                             TVS_HASLINES | TVS_HASBUTTONS;
constexpr UINT kKeyG = 71;
// A click on an item's icon, label or state icon chooses it; the expand button only expands.
constexpr UINT kTreeChoiceHits = TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON;

// The id goes to the combo with the control id of the drop-down's parent window.
void PostChoice(CxComboBase* pCombo, CWnd* pDropDown, long nID) {
    // The choice is posted, not sent, so the drop-down's mouse handler returns before the combo
    // acts on it and perhaps closes the drop-down.
    if (pCombo == nullptr || pCombo->GetSafeHwnd() == nullptr)
        return;
    // For a WS_POPUP window GetParent gives the owner, not a containing window; without one the id
    // sent is 0.
    HWND hParent = ::GetParent(pDropDown->GetSafeHwnd());
    const LPARAM nParentID = hParent != nullptr ? ::GetDlgCtrlID(hParent) : 0;
    pCombo->PostMessage(WM_COMBOSELECT, static_cast<WPARAM>(nID), nParentID);
}

// Asks the combo by class number instead of casting it blindly. A null result means a combo of
// another kind, and callers then skip the field and filter binding.
CxSqlComboList* SqlCombo(CxComboBase* pCombo) {
    return pCombo != nullptr ? static_cast<CxSqlComboList*>(pCombo->GetBaseClass(CxSqlComboList::classID))
                             : nullptr;
}

} // namespace

// ---- the list drop-down

CString CxSqlComboListList::GetStringByID(long nID, LPCWSTR pszUnused) {
    (void)nID;
    (void)pszUnused;
    return CString();
}

// The order matters: m_pCombo is set before the window exists because messages and OnApplyFilter
// read it, and the table, column, folders and filters are declared between Begin and End. pCombo
// must not be null, as it is asked for its parent. Returns 0 if the window cannot be made.
int CxSqlComboListList::CreateControl(CxComboBase* pCombo, CRect rcComboScreen) {
    m_pCombo = pCombo;
    CxSqlComboList* pSql = SqlCombo(pCombo);
    const CRect r = ComboDropRect(rcComboScreen);
    if (!CreateEx(kListExStyle, pCombo->GetParent(), r, 0, kListStyle))
        return 0;
    CxField* pTitle = pSql != nullptr ? pSql->GetTitleField() : nullptr;
    CxTable* pTable = pTitle != nullptr ? pTitle->GetTable() : nullptr;
    Begin(pTable, pTable != nullptr ? pTable->GetTableName().GetString() : u"");
    if (pTitle != nullptr) {
        CxColumns::RegisterField(pTitle, nullptr);
        if (SColumnData* pColumn = FindSColumnData(pTitle)) {
            pColumn->bVisible = 1;
            pColumn->nSortPriority = -1;
        }
    }
    if (pSql != nullptr) {
        if (pSql->GetFolderField() != nullptr)
            EnableFolders(pSql->GetFolderNameField(), pSql->GetFolderField(), pSql->GetGroupField());
        for (const auto& filter : pSql->GetFilters())
            AddFilter(filter.first, filter.second);
    }
    // The list is itself a CxSQLFilter, so adding it here brings in the hidden-row condition from
    // OnApplyFilter beside the combo's own filters.
    CxSQLListCtrl::AddFilter(this, 0);
    CxSQLListCtrl::End(nullptr, 0);
    // Set before any row is loaded, so that the first reload with a selected row scrolls to it.
    m_bPending = 1;
    FitColumn();
    PostReloadData(rlfSizes, 50);
    SetTrackMode(1);
    return 1;
}

int CxSqlComboListList::CanKeep() {
    // A folder list starts at the top level on each opening.
    return GetSafeHwnd() != nullptr && !IsFoldersEnabled() ? 1 : 0;
}

// Returns 0 without touching the window when the list has folders or its sort table is out of
// date; the caller then needs a new list. Otherwise the rows already loaded are shown at once,
// with no reload posted.
int CxSqlComboListList::Reopen(CRect rcComboScreen) {
    if (!CanKeep() || !IsSortTableCurrent())
        return 0;
    // Moved while still hidden and without repainting, so the list never appears at its former
    // place or width.
    MoveWindow(ComboDropRect(rcComboScreen), FALSE);
    FitColumn();
    m_bPending = 1;
    ShowWindow(SW_SHOW);
    Invalidate(FALSE);
    return 1;
}

// Gives the single column the same width whether the vertical bar shows or not. With a bar 17 wide
// and a border of 1, a client width of 200 without the bar gives 200 - 17 - 2 - 1 = 180; with the
// bar the client is already 183, and 183 - 2 - 1 is 180 again. A very narrow window gives 0, not a
// negative width.
void CxSqlComboListList::FitColumn() {
    CRect rcClient;
    GetClientRect(&rcClient);
    // Beside the vertical bar whether it shows yet or not: it comes with the count, after this.
    int nBeside = rcClient.Width();
    if ((GetStyle() & WS_VSCROLL) == 0)
        nBeside -= ::GetSystemMetrics(SM_CXVSCROLL);
    // The list's horizontal range runs two pixels past the column and holds one unit more than its
    // last position: the column leaves that room, so that rows which fit show no horizontal bar.
    const int nWidth = std::max(0, nBeside - 2 * ::GetSystemMetrics(SM_CXBORDER) - 1);
    if (GetVisibleCount() > 0) {
        GetVisibleColumn(0)->nWidth = nWidth;
        GetVisibleColumn(0)->bFitWidth = 0;
    }
    // The header is hidden but still holds a width of its own, so it is kept in step with the
    // column.
    if (m_header.GetSafeHwnd() != nullptr) {
        HDITEM item{};
        item.mask = HDI_WIDTH;
        item.cxy = nWidth;
        m_header.SendMessage(HDM_SETITEM, 0, reinterpret_cast<LPARAM>(&item));
    }
}

void CxSqlComboListList::DestroyControl() {
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
}

// The selection is tried before the window is checked, so 0 can mean either an unknown row or a
// list without a window.
int CxSqlComboListList::Select(long nID) {
    if (!IMSelectItemID(nID) || GetSafeHwnd() == nullptr)
        return 0;
    EnsureVisible(IMGetSelectedItem());
    return 1;
}

// Unlike the selection by ID, this sets m_bPending again: the row is scrolled into view now and
// once more after the next reload, when its position may have changed.
int CxSqlComboListList::Select(LPCWSTR pszText, int nFlag) {
    if (!SelectByField(0, pszText, nFlag) || IMGetSelectedID() == -1)
        return 0;
    m_bPending = 1;
    EnsureVisible(IMGetSelectedItem());
    return 1;
}

// Rows come only from the table, so adding one by hand is refused with -1.
int CxSqlComboListList::AddItem(LPCWSTR pszText, long nID, long nParent) {
    (void)pszText;
    (void)nID;
    (void)nParent;
    return -1;
}

// G gives 1 on press and on release, with or without Ctrl, but the command runs only on release
// while Ctrl is still down. One stroke therefore switches the mode once, even if the key repeats.
int CxSqlComboListList::ProcessKey(UINT nKey, int bKeyUp) {
    if (nKey != kKeyG)
        return 0;
    if (bKeyUp && ::GetKeyState(VK_CONTROL) < 0)
        ProcessCommand(ID_SQLLIST_GROUPING);
    return 1;
}

// An empty string adds no condition. That is the result without an executer, when the combo shows
// hidden rows, or when no field of type ftHidden is found. If the combo is not an SQL combo,
// hidden rows are still left out.
CString CxSqlComboListList::OnApplyFilter(CxExecuter* pExecuter, int nFlags) {
    (void)nFlags;
    CxSqlComboList* pSql = SqlCombo(m_pCombo);
    if (pExecuter == nullptr || (pSql != nullptr && pSql->GetShowHidden()))
        return CString();
    CxField* pHidden = pExecuter->FindField(static_cast<DWORD>(ftHidden));
    if (pHidden == nullptr)
        return CString();
    // A row whose flag is NULL is not hidden.
    return u"IFNULL(" + pExecuter->RegisterField(pHidden) + u",0)=0";
}

// The header is created and then hidden, not skipped, because FitColumn sets the width through it.
int CxSqlComboListList::OnCreateHeader() {
    const int bCreated = CxSQLListCtrl::OnCreateHeader();
    HideHeader();
    return bCreated;
}

int CxSqlComboListList::RestoreState() {
    // The declared column as it stands: nothing is read from the saved state.
    RebuildArrays();
    ReloadHeader();
    return 1;
}

CCoWnd* CxSqlComboListList::CanProcessCommand(UINT nID) {
    switch (nID) {
    case ID_LIST_SELECT:
        // The double-click handler relies on this: an ordinary row gives null, so only folders are
        // opened by it.
        return GetSelectedID() != -1 && IsSelectedFolder() ? this : nullptr;
    case ID_SQLLIST_GROUPING:
    case ID_SQLLIST_SEARCH:
        return CxSQLListCtrl::CanProcessCommand(nID);
    default:
        return nullptr;
    }
}

void CxSqlComboListList::OnReloadData() {
    // A kept list hidden after a change is not rebuilt: the next opening makes a new one.
    if (GetSafeHwnd() != nullptr && !IsWindowVisible())
        return;
    CxSQLListCtrl::OnReloadData();
    // The flag is cleared only once a selected row has a position. A reload that comes too early
    // leaves it set for the next one, and later reloads do not pull the list away from where the
    // user scrolled.
    if (m_bPending && GetSafeHwnd() != nullptr && IMGetSelectedID() != -1) {
        const int nPos = IMGetSelectedItem();
        if (nPos >= 0) {
            m_bPending = 0;
            EnsureVisible(nPos);
        }
    }
}

void CxSqlComboListList::OnDrawNC(CxMemDC* pDC, CDC* pWindowDC) {
    DrawComboDropFrame(this, this, pDC, pWindowDC);
}

LRESULT CxSqlComboListList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    // wParam is the window receiving the focus, null if there is none; the combo is told after the
    // base has finished.
    case WM_KILLFOCUS: {
        const LRESULT r = CxSQLListCtrl::WindowProc(message, wParam, lParam);
        if (m_pCombo != nullptr)
            m_pCombo->OnKillChildFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)));
        return r;
    }
    case WM_LBUTTONDOWN: {
        const LRESULT r = CxSQLListCtrl::WindowProc(message, wParam, lParam);
        int nItem = -1;
        int nIndex = -1;
        // The base handling may have destroyed the window, so the handle is checked before the hit
        // test.
        if (GetSafeHwnd() == nullptr ||
            GetMouseOver(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), nItem, nIndex) != 2 || nItem < 0)
            return r;
        // A folder (or a path row) is opened by the list's own handling; its page may not be here yet.
        if (IsFoldersEnabled() && IsFolderRow(IMGetItemID(nItem)))
            return r;
        // The message carries the row's ID, not its position, so a reload before it is delivered
        // cannot turn it into another row.
        PostChoice(m_pCombo, this, IMGetItemID(nItem));
        return r;
    }
    case WM_LBUTTONDBLCLK:
        // The second click of track mode opens a folder; it is not the form's command.
        if (CCoWnd* pOpener = CanProcessCommand(ID_LIST_SELECT))
            pOpener->ProcessCommand(ID_LIST_SELECT);
        return 0;
    default:
        return CxSQLListCtrl::WindowProc(message, wParam, lParam);
    }
}

// ---- the tree drop-down

CString CxSqlComboListTree::GetStringByID(long nID, LPCWSTR pszUnused) {
    (void)nID;
    (void)pszUnused;
    return CString();
}

int CxSqlComboListTree::CreateControl(CxComboBase* pCombo, CRect rcComboScreen) {
    m_pCombo = pCombo;
    CxSqlComboList* pSql = SqlCombo(pCombo);
    const CRect r = ComboDropRect(rcComboScreen);
    if (!CWnd::CreateEx(0, u"SysTreeView32", nullptr, kTreeStyle, r, pCombo->GetParent(), 0))
        return 0;
    ModifyStyleEx(0, kListExStyle);
    if (pSql != nullptr) {
        CxField* pTitle = pSql->GetTitleField();
        // With tree folders switched off the folder field is passed as null, while the group field
        // is passed in both cases.
        Init(pTitle != nullptr ? pTitle->GetTable() : nullptr, pTitle, pSql->GetGroupField(),
             pSql->GetTreeFolders() ? pSql->GetFolderField() : nullptr);
    }
    m_bPending = 1;
    PostReloadData(rlfSizes, 50);
    return 1;
}

void CxSqlComboListTree::DestroyControl() {
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
}

// Returns 1 once the base accepts the ID, even if no node is found for it; only the scrolling is
// then left out.
int CxSqlComboListTree::Select(long nID) {
    if (!CxSQLTreeCtrl::Select(nID, FALSE))
        return 0;
    if (HTREEITEM h = FindByROWID(nID))
        SendMessage(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(h));
    return 1;
}

// Nothing is scrolled here: m_bPending leaves that to the next OnReloadData.
int CxSqlComboListTree::Select(LPCWSTR pszText, int nFlag) {
    (void)nFlag;
    if (!SelectByField(0, pszText))
        return 0;
    m_bPending = 1;
    return 1;
}

int CxSqlComboListTree::AddItem(LPCWSTR pszText, long nID, long nParent) {
    (void)pszText;
    (void)nID;
    (void)nParent;
    return -1;
}

void CxSqlComboListTree::OnReloadData() {
    CxSQLTreeCtrl::OnReloadData();
    if (m_bPending && GetSafeHwnd() != nullptr) {
        if (HTREEITEM h = GetSelectedItem()) {
            m_bPending = 0;
            EnsureVisible(h);
        }
    }
}

void CxSqlComboListTree::DrawNC() {
    PaintComboDropFrame(this, this);
}

LRESULT CxSqlComboListTree::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_KILLFOCUS: {
        const LRESULT r = CxSQLTreeCtrl::WindowProc(message, wParam, lParam);
        if (m_pCombo != nullptr)
            m_pCombo->OnKillChildFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)));
        return r;
    }
    case WM_LBUTTONDOWN: {
        // The tree handles the click first and may lose its window in doing so, hence the check
        // before the hit test.
        const LRESULT r = CxSQLTreeCtrl::WindowProc(message, wParam, lParam);
        if (GetSafeHwnd() == nullptr)
            return r;
        UINT nFlags = 0;
        HTREEITEM h = HitTest(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), &nFlags);
        if (h != nullptr && (nFlags & kTreeChoiceHits) != 0)
            PostChoice(m_pCombo, this, GetItemID(h));
        return r;
    }
    default:
        return CxSQLTreeCtrl::WindowProc(message, wParam, lParam);
    }
}

// The default frame is painted first and the drop-down frame over it; in the other order the
// default painting would cover it.
LRESULT CxSqlComboListTree::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCPAINT) {
        const LRESULT r = CxSQLTreeCtrl::DefWindowProc(message, wParam, lParam);
        DrawNC();
        return r;
    }
    return CxSQLTreeCtrl::DefWindowProc(message, wParam, lParam);
}

// ---- the edit part with the list's keys

CxSqlComboListEdit::CxSqlComboListEdit(CxComboBase* pCombo) : CxComboBase_Edit(pCombo) {
    CoLoadAccelerators(IDR_SQLLIST_KEYS);
}
