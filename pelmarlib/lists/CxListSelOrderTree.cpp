/*
 * Runs a dialog with two trees, offered and chosen items, and moves entries between them by id.
 * FillTrees rebuilds both from the caller's array, which is held as a pointer; the id travels as
 * item data, written by Append and read by IDOf. m_chosenIDs and m_notChoosable decide what
 * MoveItem and AddAll may add, so they have to follow the trees' content. Edits end in
 * AfterChange, while loading goes through ChooseSaved, which refills and then replays the saved
 * ids. The trees stay untouched until DoDataExchange has bound both windows.
 */
#include "pelmarlib/lists/CxListSelOrderTree.h"

#include "pelmarlib/core/CAccStringT.h"
#include "pelmarlib/core/DataExchange.h"
#include "platform/win/controls/ControlStyles.h"

IMPLEMENT_DYNAMIC(CxListSelOrderTree, CxDialogControl)

CxListSelOrderTree::CxListSelOrderTree(CWnd* pParent) : CxDialogControl(IDD_LISTSELORDERTREE, pParent) {
    // CMap does not grow its bucket table by itself, so the size is set here while the maps are
    // still empty. More ids than buckets still work, with longer lookups.
    m_chosenIDs.InitHashTable(547);
    m_placed.InitHashTable(547);
    m_notChoosable.InitHashTable(547);
}

CxListSelOrderTree::~CxListSelOrderTree() = default;

BOOL CxListSelOrderTree::Create(UINT nIDTemplate, CWnd* pParentWnd) {
    if (!CxDialogControl::Create(nIDTemplate, pParentWnd))
        return FALSE;
    ShowWindow(SW_SHOW);
    // Icons and button states need the dialog's child controls, which exist only after the base
    // Create has succeeded.
    selorder::SetButtonIcons(*this);
    UpdateButtons();
    return TRUE;
}

// ---- data exchange

BOOL CxListSelOrderTree::DX(CDataExchange* pDX, UINT nIDC, CxListSelOrderArray* pItems) {
    // Stored before the binding, so a DoDataExchange that runs during it already finds the array.
    // The array is not copied and must stay alive as long as FillTrees can run.
    m_pItems = pItems;
    return DDX(pDX, nIDC, *this);
}

void CxListSelOrderTree::DoDataExchange(CDataExchange* pDX) {
    CxDialogControl::DoDataExchange(pDX);
    // FillTrees checks both tree handles, so the two controls are bound before it is called.
    DDX_Control(pDX, IDC_SELORDER_FREE, m_free);
    DDX_Control(pDX, IDC_SELORDER_CHOSEN, m_chosen);
    if (!pDX->m_bSaveAndValidate)
        FillTrees();
}

void CxListSelOrderTree::SetListArray(CxListSelOrderArray* pItems) {
    // Before the windows exist this does nothing; the pointer is kept and the loading pass of
    // DoDataExchange fills the trees later.
    m_pItems = pItems;
    FillTrees();
    UpdateButtons();
}

// Only the presence of the key counts; the stored value is read because Lookup demands a place for
// it.
bool CxListSelOrderTree::In(const CMap<int, int, int, int>& set, UINT nID) {
    int v = 0;
    return set.Lookup(static_cast<int>(nID), v) != FALSE;
}

UINT CxListSelOrderTree::IDOf(CxTreeCtrl& tree, HTREEITEM h) const {
    return static_cast<UINT>(tree.GetItemData(h));
}

// The id goes into the item data, which is how IDOf finds it again after a copy. hParent and
// hAfter must belong to the same tree. Returns null when the insertion fails, and MoveTo relies on
// that to keep the original.
HTREEITEM CxListSelOrderTree::Append(CxTreeCtrl& tree, LPCWSTR pszText, UINT nID, HTREEITEM hParent,
                                     HTREEITEM hAfter) {
    HTREEITEM h = tree.InsertItem(pszText, hParent, hAfter);
    if (h != nullptr)
        tree.SetItemData(h, nID);
    return h;
}

void CxListSelOrderTree::SetTreesRedraw(BOOL bRedraw) {
    m_free.SetRedraw(bRedraw);
    m_chosen.SetRedraw(bRedraw);
    // Items changed while painting was off, so both trees are marked for a full repaint. The
    // switch does not nest: an inner TRUE ends an outer FALSE.
    if (bRedraw) {
        m_free.Invalidate();
        m_chosen.Invalidate();
    }
}

void CxListSelOrderTree::FillTrees() {
    if (m_pItems == nullptr || !TreesExist())
        return;
    SetTreesRedraw(FALSE);
    m_free.DeleteAllItems();
    m_chosen.DeleteAllItems();
    // The maps describe the items just deleted. Handles left in m_placed would be dead, and ids
    // left in m_chosenIDs would block later additions.
    m_chosenIDs.RemoveAll();
    m_placed.RemoveAll();
    m_notChoosable.RemoveAll();
    for (INT_PTR i = 0; i < m_pItems->GetSize(); ++i) {
        const CxListSelOrder_Struct* item = m_pItems->GetAt(i);
        if (item->m_bNotChoosable)
            m_notChoosable[static_cast<int>(item->m_nID)] = 1;
        // A group heading is never chosen, not even by the array.
        const bool chosen = item->m_bChosen && !item->m_bNotChoosable;
        CxTreeCtrl& tree = chosen ? m_chosen : m_free;
        // The parent counts only in the tree the item goes to: the chosen tree is otherwise flat.
        HTREEITEM hParent = TVI_ROOT;
        // m_placed holds one handle per id, whichever tree it is in, so the last test makes sure
        // parent and child share a tree. With parent 5 in the offered tree, an unchosen item 12
        // goes under it, but a chosen 12 goes to the root of the chosen tree. A parent listed
        // after its child is not found yet, and the child lands at the root.
        HTREEITEM hFound = nullptr;
        if (item->m_nParentID != 0 && m_placed.Lookup(static_cast<int>(item->m_nParentID), hFound) &&
            hFound != nullptr && (&tree == &m_free) == !In(m_chosenIDs, item->m_nParentID))
            hParent = hFound;
        HTREEITEM h = Append(tree, item->m_sTitle, item->m_nID, hParent);
        if (chosen)
            m_chosenIDs[static_cast<int>(item->m_nID)] = 1;
        m_placed[static_cast<int>(item->m_nID)] = h;
    }
    SetTreesRedraw(TRUE);
}

void CxListSelOrderTree::GetSelectedArray(CxListSelOrderArray& out) {
    // Emptied before the window check, so a caller without trees gets an empty list and no
    // leftovers.
    out.RemoveAll();
    if (!TreesExist())
        return;
    for (HTREEITEM h = m_chosen.FlatGetNextItem(nullptr); h != nullptr; h = m_chosen.FlatGetNextItem(h))
        out.Add(new CxListSelOrder_Struct(m_chosen.GetItemText(h), IDOf(m_chosen, h), 1));
}

// Asks whether the chosen tree holds anything at all, separators included; ticks and the
// highlighted item play no part.
BOOL CxListSelOrderTree::HasSelected() {
    return TreesExist() && m_chosen.GetCount() > 0;
}

void CxListSelOrderTree::SetFlags(UINT nFlags) {
    // The new flags steer later moves and the buttons. Entries already chosen stay, so clearing
    // kSelOrderMultiple does not remove repeated ids.
    m_nFlags = nFlags;
    UpdateButtons();
}

// ---- moves

std::vector<HTREEITEM> CxListSelOrderTree::Ticked(CxTreeCtrl& tree) {
    // Handles are collected before the callers change the tree: deleting an item in the middle of
    // the walk would leave FlatGetNextItem with a dead handle.
    std::vector<HTREEITEM> out;
    for (HTREEITEM h = tree.FlatGetNextItem(nullptr); h != nullptr; h = tree.FlatGetNextItem(h)) {
        if (tree.GetCheck(h) != 0)
            out.push_back(h);
    }
    return out;
}

HTREEITEM CxListSelOrderTree::FirstTicked(CxTreeCtrl& tree) {
    for (HTREEITEM h = tree.FlatGetNextItem(nullptr); h != nullptr; h = tree.FlatGetNextItem(h)) {
        if (tree.GetCheck(h) != 0)
            return h;
    }
    return nullptr;
}

// Closing step of the edits. ChooseSaved calls UpdateButtons instead, so it makes no SetModify
// call of its own.
void CxListSelOrderTree::AfterChange() {
    UpdateButtons();
    SetModify(1);
}

void CxListSelOrderTree::MoveItem(CxTreeCtrl& source, CxTreeCtrl& target, HTREEITEM hItem) {
    const bool multiple = (m_nFlags & kSelOrderMultiple) != 0;
    const bool toChosen = &target == &m_chosen;
    const bool canCopy = !(!toChosen && multiple);
    // Read up front, because the id is still needed after DeleteItem has made the handle invalid.
    const UINT id = IDOf(source, hItem);
    // Refused items only lose their tick. Without kSelOrderMultiple a second move of id 7 stops
    // here; with the flag, 7 is appended again. Headings are refused either way.
    if (toChosen && (In(m_notChoosable, id) || (!multiple && In(m_chosenIDs, id)))) {
        source.SetCheck(hItem, 0);
        return;
    }
    // An item of the chosen tree is never copied back: the offered tree keeps every item.
    if (canCopy && id != kSelOrderSeparatorID && &source == &m_free) {
        Append(target, source.GetItemText(hItem), id);
        if (toChosen)
            m_chosenIDs[static_cast<int>(id)] = 1;
    }
    if (toChosen) {
        // The offered item stays in its tree, so its tick is cleared; otherwise the next
        // AddSelected would pick it up again.
        source.SetCheck(hItem, 0);
    } else {
        source.DeleteItem(hItem);
        // The map records presence, not a count. The moves consult it only without
        // kSelOrderMultiple, where an id just removed must become choosable again.
        m_chosenIDs.RemoveKey(static_cast<int>(id));
    }
}

void CxListSelOrderTree::AddSelected() {
    if (!TreesExist())
        return;
    for (HTREEITEM h : Ticked(m_free))
        MoveItem(m_free, m_chosen, h);
    AfterChange();
}

void CxListSelOrderTree::RemoveSelected() {
    if (!TreesExist())
        return;
    for (HTREEITEM h : Ticked(m_chosen))
        MoveItem(m_chosen, m_free, h);
    AfterChange();
}

void CxListSelOrderTree::AddAll() {
    if (!TreesExist())
        return;
    const bool multiple = (m_nFlags & kSelOrderMultiple) != 0;
    // Adds in whole-tree order and flattens the hierarchy, as Append defaults to the root. The
    // offered tree keeps its items during the loop, so walking it directly works.
    for (HTREEITEM h = m_free.FlatGetNextItem(nullptr); h != nullptr; h = m_free.FlatGetNextItem(h)) {
        const UINT id = IDOf(m_free, h);
        if (id == kSelOrderSeparatorID)
            continue;
        if (m_free.GetCheck(h) != 0)
            m_free.SetCheck(h, 0);
        // The set grows inside the loop, so without kSelOrderMultiple an id is added once. If 3, 4
        // and 5 are offered and 4 is already chosen, 3 and 5 are added.
        if (In(m_notChoosable, id) || (!multiple && In(m_chosenIDs, id)))
            continue;
        Append(m_chosen, m_free.GetItemText(h), id);
        m_chosenIDs[static_cast<int>(id)] = 1;
    }
    AfterChange();
}

void CxListSelOrderTree::RemoveAll() {
    if (!TreesExist())
        return;
    m_chosen.DeleteAllItems();
    // Cleared along with the items; otherwise the ids would count as chosen and be refused without
    // kSelOrderMultiple.
    m_chosenIDs.RemoveAll();
    AfterChange();
}

// Rebuilds each ticked item behind hAfter and then advances hAfter, which keeps their order. With
// A B C D, B and D ticked and TVI_FIRST, B gives B A C D, then D goes after the new B: B D A C.
// hAfter must not be a ticked item, since that handle dies in the loop.
void CxListSelOrderTree::MoveTo(HTREEITEM hAfter) {
    if (!TreesExist())
        return;
    SetTreesRedraw(FALSE);
    HTREEITEM hSelected = m_chosen.GetSelectedItem();
    for (HTREEITEM h : Ticked(m_chosen)) {
        // The copy is made before the original goes: text and id are still readable, and a failed
        // insertion leaves the original in place.
        HTREEITEM hNew = Append(m_chosen, m_chosen.GetItemText(h), IDOf(m_chosen, h), TVI_ROOT, hAfter);
        if (hNew == nullptr)
            continue;
        // The tick is carried over so that the same items can be moved again with the next press.
        m_chosen.SetCheck(hNew, 1);
        // The selection moves to the copy before the deletion, or the control would choose another
        // item by itself.
        if (h == hSelected)
            m_chosen.SelectItem(hNew);
        m_chosen.DeleteItem(h);
        hAfter = hNew;
    }
    SetTreesRedraw(TRUE);
    AfterChange();
}

void CxListSelOrderTree::MoveTop() {
    MoveTo(TVI_FIRST);
}

void CxListSelOrderTree::MoveBottom() {
    MoveTo(TVI_LAST);
}

void CxListSelOrderTree::MoveUpOne() {
    if (!TreesExist())
        return;
    HTREEITEM h = FirstTicked(m_chosen);
    if (h == nullptr)
        return;
    HTREEITEM hPrev = m_chosen.GetPrevSiblingItem(h);
    // Going up one place means standing behind the item two places before. In A B C D with C
    // ticked, hBefore is A and the result is A C B D. With B ticked there is no such item, so it
    // goes first.
    HTREEITEM hBefore = hPrev != nullptr ? m_chosen.GetPrevSiblingItem(hPrev) : nullptr;
    MoveTo(hBefore != nullptr ? hBefore : TVI_FIRST);
}

void CxListSelOrderTree::MoveDownOne() {
    if (!TreesExist())
        return;
    // Looks for the end of a ticked run that has room below. With A and B ticked in A B C D, A is
    // passed over because B is ticked too, and B stops at C: the result is C A B D. A run at the
    // very end does not move.
    for (HTREEITEM h = m_chosen.GetRootItem(); h != nullptr; h = m_chosen.GetNextSiblingItem(h)) {
        HTREEITEM hNext = m_chosen.GetNextSiblingItem(h);
        if (m_chosen.GetCheck(h) != 0 && hNext != nullptr && m_chosen.GetCheck(hNext) == 0) {
            MoveTo(hNext);
            // MoveTo has replaced the ticked items, so the handles of this walk can no longer be
            // used.
            return;
        }
    }
}

void CxListSelOrderTree::AddSeparator() {
    if (!TreesExist())
        return;
    // Separators share one id and are kept out of m_chosenIDs, so any number of them can be added.
    Append(m_chosen, kSelOrderSeparatorText, kSelOrderSeparatorID);
    AfterChange();
}

void CxListSelOrderTree::Duplicate() {
    if (!TreesExist())
        return;
    // Copies go to the end without a tick, and the originals keep theirs. The handles come from a
    // finished list, so the new entries are not duplicated in turn.
    for (HTREEITEM h : Ticked(m_chosen)) {
        const UINT id = IDOf(m_chosen, h);
        if (id != kSelOrderSeparatorID)
            Append(m_chosen, m_chosen.GetItemText(h), id);
    }
    AfterChange();
}

// ---- saved choices

void CxListSelOrderTree::ChooseSaved(const CArray<int, int>& ids) {
    // Runs before painting is switched off below, because it switches painting on again when it
    // ends.
    FillTrees();
    if (!TreesExist())
        return;
    SetTreesRedraw(FALSE);
    for (INT_PTR k = 0; k < ids.GetSize(); ++k) {
        const UINT id = static_cast<UINT>(ids[k]);
        // Separators come from the saved list itself and are appended without a search in the
        // offered tree.
        if (id == kSelOrderSeparatorID) {
            Append(m_chosen, kSelOrderSeparatorText, kSelOrderSeparatorID);
            continue;
        }
        // An id that is not offered finds no match and is skipped. Matches go through MoveItem, so
        // repeated ids need kSelOrderMultiple to be set before loading.
        for (HTREEITEM h = m_free.FlatGetNextItem(nullptr); h != nullptr; h = m_free.FlatGetNextItem(h)) {
            if (IDOf(m_free, h) == id) {
                MoveItem(m_free, m_chosen, h);
                break;
            }
        }
    }
    SetTreesRedraw(TRUE);
    UpdateButtons();
}

int CxListSelOrderTree::SaveToXMLIDArray(CxXMLIDArray& ids) {
    ids.RemoveAll();
    if (!TreesExist())
        return 1;
    // The order of the ids is the order of the choice, and separators are written with their own
    // id so that ChooseSaved can restore them.
    for (HTREEITEM h = m_chosen.FlatGetNextItem(nullptr); h != nullptr; h = m_chosen.FlatGetNextItem(h)) {
        auto* item = new _xmlIDItem;
        item->m_nID = static_cast<int>(IDOf(m_chosen, h));
        ids.Add(item);
    }
    return 1;
}

int CxListSelOrderTree::LoadFromXMLIDArray(const CxXMLIDArray& ids) {
    CArray<int, int> list;
    for (INT_PTR i = 0; i < ids.GetSize(); ++i)
        list.Add(ids.GetAt(i)->m_nID);
    ChooseSaved(list);
    return 1;
}

int CxListSelOrderTree::SaveToObject(cfgCxListSelOrder& cfg) {
    cfg.m_Items.RemoveAll();
    if (!TreesExist())
        return 1;
    for (HTREEITEM h = m_chosen.FlatGetNextItem(nullptr); h != nullptr; h = m_chosen.FlatGetNextItem(h))
        cfg.m_Items.Add(static_cast<int>(IDOf(m_chosen, h)));
    return 1;
}

int CxListSelOrderTree::LoadFromObject(cfgCxListSelOrder& cfg) {
    CArray<int, int> list;
    for (int i = 0; i < cfg.m_Items.GetCount(); ++i)
        list.Add(cfg.m_Items.GetAt(i)->get_ID());
    ChooseSaved(list);
    return 1;
}

bool CxListSelOrderTree::BuildXML(CAccStringT& acc, LPCTSTR pszTagName) {
    cfgCxListSelOrder cfg;
    SaveToObject(cfg);
    return cfg.BuildXML(acc, pszTagName);
}

int CxListSelOrderTree::ParseXML(LPCTSTR pszText) {
    cfgCxListSelOrder cfg;
    // The text is expected without its outer element, which is added here. Null gives an empty
    // element; if parsing fails, 0 is returned before the trees are touched.
    const CString sWrapped =
        CString(u"<cfgCxListSelOrder>") + (pszText != nullptr ? pszText : u"") + u"</cfgCxListSelOrder>";
    if (!cfg.ParseXML(sWrapped.GetString(), nullptr, FALSE))
        return 0;
    return LoadFromObject(cfg);
}

// ---- buttons, keys and commands

void CxListSelOrderTree::UpdateButtons() {
    // SetFlags and SetListArray may be called before the window exists; the states are then left
    // for a later call.
    if (!HasWindow() || !TreesExist())
        return;
    const bool enabled = IsWindowEnabled() != FALSE;
    const bool chosenTicked = FirstTicked(m_chosen) != nullptr;
    const bool canMove = enabled && chosenTicked && (m_nFlags & kSelOrderFixedOrder) == 0;
    selorder::ButtonStates states{};
    states.add = enabled && FirstTicked(m_free) != nullptr;
    states.addAll = enabled && m_free.GetCount() > 0;
    states.remove = enabled && chosenTicked;
    states.removeAll = enabled && m_chosen.GetCount() > 0;
    // One condition serves all four, whatever the position: with the first item ticked, Up stays
    // enabled and MoveUpOne puts it first again.
    states.top = states.up = states.down = states.bottom = canMove;
    states.separator = enabled && (m_nFlags & kSelOrderSeparator) != 0;
    states.duplicate = enabled && (m_nFlags & kSelOrderMultiple) != 0;
    selorder::ApplyButtonStates(*this, states);
}

BOOL CxListSelOrderTree::PreTranslateMessage(MSG* pMsg) {
    // The move keys are consumed even when there is nothing to move, so the focused tree does not
    // scroll or change its selection with them.
    switch (selorder::KeyActionOf(*pMsg)) {
    case selorder::KeyAction::Top:
        if (HasSelected())
            MoveTop();
        return TRUE;
    case selorder::KeyAction::Bottom:
        if (HasSelected())
            MoveBottom();
        return TRUE;
    case selorder::KeyAction::Up:
        MoveUpOne();
        return TRUE;
    case selorder::KeyAction::Down:
        MoveDownOne();
        return TRUE;
    case selorder::KeyAction::None:
        break;
    }
    return CxDialogControl::PreTranslateMessage(pMsg);
}

BOOL CxListSelOrderTree::OnCommand(WPARAM wParam, LPARAM lParam) {
    // BN_CLICKED is 0, which menu commands carry in the high word as well, so the answer of
    // RunButton decides whether the command is taken here.
    if (HIWORD(wParam) == BN_CLICKED && selorder::RunButton(*this, LOWORD(wParam)))
        return TRUE;
    return CxDialogControl::OnCommand(wParam, lParam);
}

LRESULT CxListSelOrderTree::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Sent by CxTreeCtrl::OnCheckBox, so the buttons follow the ticks at once.
    if (message == WM_TREE_CHECKCHANGE) {
        UpdateButtons();
        return 0;
    }
    if (message == WM_ENABLE) {
        const LRESULT result = CxDialogControl::WindowProc(message, wParam, lParam);
        // WM_ENABLE arrives after the enabled state has changed, so IsWindowEnabled in
        // UpdateButtons already gives the new value.
        UpdateButtons();
        for (CxTreeCtrl* tree : {&m_free, &m_chosen}) {
            // Disabling a parent does not change the state of its children, so it is passed on,
            // and only to trees already bound.
            if (tree->m_hWnd != nullptr)
                tree->EnableWindow(wParam != 0 ? TRUE : FALSE);
        }
        return result;
    }
    return CxDialogControl::WindowProc(message, wParam, lParam);
}

void CxListSelOrderTree::OnFloatingInit(UINT nFlag) {
    CxDialogControl::OnFloatingInit(nFlag);
    if (nFlag == 0)
        selorder::RegisterLayout(*this);
}
