/*
 * Moves entries between a list box of free items and one of chosen items, whose order is the
 * result, and converts that choice to and from the form's array, XML ids and a configuration
 * object. The list boxes hold the working state, the id of an entry being its item data. m_freeIDs
 * mirrors the ids in the free box, so the two must change together. FillLists loads the boxes from
 * the form's array and OnApplySelOrder writes them back. Moves end in AfterChange, which refreshes
 * the buttons, and loading a saved choice replays those same moves.
 */
#include "pelmarlib/lists/CxListSelOrder.h"

#include <iterator>
#include <vector>

#include "pelmarlib/controls/CExtButton.h"
#include "pelmarlib/core/CAccStringT.h"
#include "pelmarlib/core/DataExchange.h"
#include "platform/win/controls/ControlStyles.h"
#include "platform/win/controls/ListStyles.h"

IMPLEMENT_DYNAMIC(CxListSelOrder, CxDialogControl)

namespace {

// SetButtonIcons and ApplyButtonStates pair this array by position with kButtonIcons and with the
// local array of states, so a reordering here has to be made in all three.
constexpr UINT kButtons[] = {IDC_SELORDER_ADD,       IDC_SELORDER_ADDALL, IDC_SELORDER_REMOVE,
                             IDC_SELORDER_REMOVEALL, IDC_SELORDER_TOP,    IDC_SELORDER_UP,
                             IDC_SELORDER_DOWN,      IDC_SELORDER_BOTTOM, IDC_SELORDER_SEPARATOR,
                             IDC_SELORDER_DUPLICATE};
// The icons of those buttons, in the same order.
constexpr UINT kButtonIcons[] = {6144, 6146, 5580, 6142, 6154, 6150, 6148, 6152, 5648, 5651};
// Compares only the lengths; the order of the icons has to be kept by hand.
static_assert(std::size(kButtonIcons) == std::size(kButtons));

// The selected indexes of a multiple-selection list box, in index order.
std::vector<int> SelectedIndexes(const CListBox& list) {
    // A single-selection list box answers LB_ERR, which is negative and is treated as no
    // selection. The result is a snapshot, so a caller that deletes entries while walking it must
    // correct the later indexes.
    const int n = list.GetSelCount();
    std::vector<int> out(static_cast<size_t>(n > 0 ? n : 0));
    if (n > 0)
        list.GetSelItems(n, out.data());
    return out;
}

CString TextOf(const CListBox& list, int i) {
    CString s;
    list.GetText(i, s);
    return s;
}

UINT IDOf(const CListBox& list, int i) {
    // The separator's id comes back as 0xFFFFFFFF whatever the width of the item data. LB_ERR for
    // a bad index would become the same id, so callers pass only valid indexes.
    return static_cast<UINT>(list.GetItemData(i));
}

} // namespace

namespace selorder {

KeyAction KeyActionOf(const MSG& msg) {
    // The high bit of the key state tells that Ctrl is down; the low bit is only the toggle state
    // and has to be masked out.
    if (msg.message != WM_KEYDOWN || (::GetKeyState(VK_CONTROL) & 0x8000) == 0)
        return KeyAction::None;
    switch (msg.wParam) {
    case VK_PRIOR:
    case VK_HOME:
        return KeyAction::Top;
    case VK_NEXT:
    case VK_END:
        return KeyAction::Bottom;
    case VK_UP:
        return KeyAction::Up;
    case VK_DOWN:
        return KeyAction::Down;
    default:
        return KeyAction::None;
    }
}

void RegisterLayout(CCoWndEx& form) {
    using Entry = CCoWndEx::CFloatingCtrl;
    // Registered first because the other entries take the returned pointer as their anchor: the
    // free list in one position of the argument list, the chosen list, its label and the buttons
    // in another.
    Entry* middle = form.RegisterFloatCtrl(new Entry(0.5, 0, 0, 0, 0, 0));
    form.RegisterFloatCtrl(new Entry(IDC_SELORDER_FREE, 15, nullptr, nullptr, middle, nullptr));
    form.RegisterFloatCtrl(new Entry(IDC_SELORDER_CHOSEN, 15, middle, nullptr, nullptr, nullptr));
    form.RegisterFloatCtrl(new Entry(IDC_SELORDER_LABEL_CHOSEN, 5, middle, nullptr, nullptr, nullptr));
    for (UINT id : kButtons)
        form.RegisterFloatCtrl(new Entry(id, 5, middle, nullptr, nullptr, nullptr));
}

void SetButtonIcons(CWnd& dialog) {
    for (size_t i = 0; i < std::size(kButtons); ++i) {
        // FromHandlePermanent finds only windows with an attached C++ object, so a button that was
        // never attached as a CExtButton gives null and is skipped.
        auto* button = dynamic_cast<CExtButton*>(
            CWnd::FromHandlePermanent(::GetDlgItem(dialog.m_hWnd, static_cast<int>(kButtons[i]))));
        // A button whose icon is not among the resources keeps the template's mark.
        if (button != nullptr && button->SetIcon(kButtonIcons[i]))
            button->SetWindowText(u"");
    }
}

void ApplyButtonStates(CWnd& dialog, const ButtonStates& states) {
    const bool on[] = {states.add, states.addAll, states.remove, states.removeAll, states.top,
                       states.up,  states.down,   states.bottom, states.separator, states.duplicate};
    for (size_t i = 0; i < std::size(kButtons); ++i) {
        if (CWnd* button = dialog.GetDlgItem(static_cast<int>(kButtons[i])))
            button->EnableWindow(on[i] ? TRUE : FALSE);
    }
    // SendMessage returns only after the parent has handled it, so the parent already sees the new
    // button states. It is sent even if no state changed.
    if (CWnd* parent = dialog.GetParent())
        parent->SendMessage(WM_SELORDER_CHANGED, 0, 0);
}

} // namespace selorder

void RemapIntString2StringInt(CxMap<int, CString>& source, CxMap<CString, int>& target) {
    target.RemoveAll();
    // An empty source still asks for an index size of 1, never 0.
    target.EnableFastIndexes(source.GetCount() > 0 ? source.GetCount() : 1);
    for (POSITION pos = source.InitScan(); source.ScanNext(pos);) {
        auto* el = source.Current(pos);
        target.AddElement(el->value)->value = el->key;
    }
}

CxListSelOrder::CxListSelOrder(CWnd* pParent) : CxDialogControl(IDD_LISTSELORDER, pParent) {
    // The bucket count has to be set while the map is still empty.
    m_freeIDs.InitHashTable(547);
}

CxListSelOrder::~CxListSelOrder() = default;

BOOL CxListSelOrder::Create(UINT nIDTemplate, CWnd* pParentWnd) {
    if (!CxDialogControl::Create(nIDTemplate, pParentWnd))
        return FALSE;
    ShowWindow(SW_SHOW);
    // The buttons exist only after the base class has created the dialog, so the icons and the
    // states have to wait until then.
    selorder::SetButtonIcons(*this);
    UpdateButtons();
    return TRUE;
}

// ---- data exchange

BOOL CxListSelOrder::DX(CDataExchange* pDX, UINT nIDC, CxListSelOrderArray* pItems) {
    // Stored before the save step, because OnApplySelOrder writes through this pointer. That
    // method returns 1 here, but it is virtual, and an override that returns 0 makes the exchange
    // fail.
    m_pItems = pItems;
    // Only lists that were filled can be applied: a placeholder not yet replaced would empty the
    // form's array.
    if (pDX->m_bSaveAndValidate && HasWindow() && m_free.m_hWnd != nullptr && !OnApplySelOrder())
        pDX->Fail();
    return DDX(pDX, nIDC, *this);
}

void CxListSelOrder::DoDataExchange(CDataExchange* pDX) {
    CxDialogControl::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_SELORDER_FREE, m_free);
    DDX_Control(pDX, IDC_SELORDER_CHOSEN, m_chosen);
    // The lists are filled only when loading, after both controls are attached. Refilling them
    // while saving would throw away the user's choice before it is read.
    if (!pDX->m_bSaveAndValidate)
        FillLists();
}

int CxListSelOrder::OnApplySelOrder() {
    if (m_pItems == nullptr)
        return 1;
    // This empties the array first, so the old entries are gone and the new ones are built from
    // the list boxes alone; parent id and not-choosable flag return to 0. With kSelOrderMultiple
    // an item can be on both sides: id 7 chosen twice and still on offer is written as 7, 7 with
    // chosen 1 and then 7 with chosen 0.
    GetSelectedArray(*m_pItems);
    for (int i = 0; i < m_free.GetCount(); ++i)
        m_pItems->Add(new CxListSelOrder_Struct(TextOf(m_free, i), IDOf(m_free, i), 0));
    return 1;
}

void CxListSelOrder::SetListArray(CxListSelOrderArray* pItems) {
    // Only the pointer is kept, and a later save writes into the same array. Without a window
    // nothing more happens here; the loading data exchange fills the lists later.
    m_pItems = pItems;
    FillLists();
    if (HasWindow())
        UpdateButtons();
}

void CxListSelOrder::FillLists() {
    if (m_pItems == nullptr || m_free.m_hWnd == nullptr)
        return;
    m_free.ResetContent();
    m_chosen.ResetContent();
    m_freeIDs.RemoveAll();
    // Each array entry goes to one side only. With kSelOrderMultiple an item that is chosen and
    // should stay on offer therefore needs a second entry with chosen 0, which is the form
    // OnApplySelOrder writes.
    for (INT_PTR i = 0; i < m_pItems->GetSize(); ++i) {
        const CxListSelOrder_Struct* item = m_pItems->GetAt(i);
        if (item->m_bChosen) {
            AppendEntry(m_chosen, item->m_sTitle, item->m_nID);
        } else {
            AppendEntry(m_free, item->m_sTitle, item->m_nID);
            m_freeIDs[static_cast<int>(item->m_nID)] = 1;
        }
    }
}

void CxListSelOrder::GetSelectedArray(CxListSelOrderArray& out) {
    // Cleared before the window test, so without a window the caller gets an empty array and no
    // stale entries.
    out.RemoveAll();
    if (m_chosen.m_hWnd == nullptr)
        return;
    for (int i = 0; i < m_chosen.GetCount(); ++i)
        out.Add(new CxListSelOrder_Struct(TextOf(m_chosen, i), IDOf(m_chosen, i), 1));
}

BOOL CxListSelOrder::HasSelected() {
    // Tells whether the chosen list has entries at all, not whether one of them is highlighted.
    return m_chosen.m_hWnd != nullptr && m_chosen.GetCount() > 0;
}

void CxListSelOrder::SetFlags(UINT nFlags) {
    // Entries already in the lists stay as they are; the moves read the flags each time they run.
    m_nFlags = nFlags;
    if (HasWindow())
        UpdateButtons();
}

// ---- entries

int CxListSelOrder::AppendEntry(CListBox& list, LPCWSTR pszText, UINT nID) {
    // AddString puts the entry last only in a list box without the LBS_SORT style, and the order
    // of the chosen list depends on that. A negative result means that nothing was added, so there
    // is no item to give an id.
    const int i = list.AddString(pszText);
    if (i >= 0)
        list.SetItemData(i, nID);
    return i;
}

void CxListSelOrder::InsertEntry(CListBox& list, int nIndex, LPCWSTR pszText, UINT nID) {
    const int i = list.InsertString(nIndex, pszText);
    if (i >= 0)
        list.SetItemData(i, nID);
}

bool CxListSelOrder::IsFreeID(UINT nID) const {
    int v = 0;
    // Only the presence of the key counts; the stored value 1 carries no meaning.
    return m_freeIDs.Lookup(static_cast<int>(nID), v) != FALSE;
}

void CxListSelOrder::AfterChange() {
    // The parent is notified from inside this call, so its handler runs before the control is
    // marked modified.
    UpdateButtons();
    SetModify(1);
}

void CxListSelOrder::MoveSelected(CListBox& source, CListBox& target) {
    if (source.m_hWnd == nullptr || target.m_hWnd == nullptr)
        return;
    const bool multiple = (m_nFlags & kSelOrderMultiple) != 0;
    // With kSelOrderMultiple the free list is a fixed supply: adding copies an entry and leaves it
    // there, removing deletes it from the chosen list and copies nothing back. Without the flag
    // both directions copy and delete.
    const bool canCopy = !(IsFree(target) && multiple);
    const bool canRemove = !(!IsFree(target) && multiple);
    int removed = 0;
    for (int original : SelectedIndexes(source)) {
        // Every deletion moves the later entries up by one. With 1, 3 and 4 selected, the entries
        // are found at 1, 3 - 1 = 2 and 4 - 2 = 2.
        const int i = original - removed;
        const CString text = TextOf(source, i);
        const UINT id = IDOf(source, i);
        // Keeps an id from entering the free list twice. If 5 is chosen twice and both are
        // removed, the first returns to the free list and the second is only deleted.
        const bool known = !IsFree(source) && IsFreeID(id);
        // A separator is never copied, so removing one from the chosen list makes it disappear.
        if (canCopy && id != kSelOrderSeparatorID && !known) {
            AppendEntry(target, text, id);
            if (IsFree(target))
                m_freeIDs[static_cast<int>(id)] = 1;
        }
        if (canRemove) {
            source.DeleteString(static_cast<UINT>(i));
            if (IsFree(source))
                m_freeIDs.RemoveKey(static_cast<int>(id));
            ++removed;
        } else {
            // The entry stays in the list, so its highlight is cleared; otherwise the next add
            // would copy it again. No index shifts in this case.
            source.SetSel(i, FALSE);
        }
    }
    AfterChange();
}

void CxListSelOrder::MoveAll(CListBox& source, CListBox& target) {
    if (source.m_hWnd == nullptr || target.m_hWnd == nullptr)
        return;
    const bool multiple = (m_nFlags & kSelOrderMultiple) != 0;
    const bool canCopy = !(IsFree(target) && multiple);
    const bool canRemove = !(!IsFree(target) && multiple);
    // Nothing is deleted during this loop, so the indexes need no correction; the source is
    // emptied in one step afterwards.
    for (int i = 0; i < source.GetCount(); ++i) {
        source.SetSel(i, FALSE);
        const UINT id = IDOf(source, i);
        const bool known = !IsFree(source) && IsFreeID(id);
        if (canCopy && id != kSelOrderSeparatorID && !known) {
            AppendEntry(target, TextOf(source, i), id);
            if (IsFree(target))
                m_freeIDs[static_cast<int>(id)] = 1;
        }
    }
    if (canRemove) {
        source.ResetContent();
        if (IsFree(source))
            m_freeIDs.RemoveAll();
    }
    AfterChange();
}

void CxListSelOrder::MoveUp(int p) {
    if (m_chosen.m_hWnd == nullptr)
        return;
    // The place for the next selected entry. Example: in A B C D E with C and E selected and p =
    // 1, C moves to 1, giving A C B D E, then E moves to 2, giving A C E B D. Taking an entry out
    // at i and putting it back at or before i leaves everything after i in place, so the scan can
    // go on.
    int next = p < 0 ? 0 : p;
    for (int i = next; i < m_chosen.GetCount(); ++i) {
        if (m_chosen.GetSel(i) <= 0)
            continue;
        if (i != next) {
            const CString text = TextOf(m_chosen, i);
            const UINT id = IDOf(m_chosen, i);
            m_chosen.DeleteString(static_cast<UINT>(i));
            InsertEntry(m_chosen, next, text, id);
            // Deleting the entry lost its highlight, which has to be restored so that the user can
            // repeat the move.
            m_chosen.SetSel(next, TRUE);
        }
        ++next;
    }
    AfterChange();
}

void CxListSelOrder::MoveDown(int p) {
    if (m_chosen.m_hWnd == nullptr)
        return;
    const int count = m_chosen.GetCount();
    // Mirror image of MoveUp, scanning towards the start so that the entries still to be visited
    // keep their indexes. Example: in A B C D E with A and C selected and p = 3, C ends at 3 and A
    // at 2, giving B D A C E. An empty list starts at -1 and the loop does not run.
    int next = p >= count ? count - 1 : p;
    for (int i = next; i >= 0; --i) {
        if (m_chosen.GetSel(i) <= 0)
            continue;
        if (i != next) {
            const CString text = TextOf(m_chosen, i);
            const UINT id = IDOf(m_chosen, i);
            // Inserted after the place and deleted from above it, the entry ends at the place.
            InsertEntry(m_chosen, next + 1, text, id);
            m_chosen.DeleteString(static_cast<UINT>(i));
            m_chosen.SetSel(next, TRUE);
        }
        --next;
    }
    AfterChange();
}

void CxListSelOrder::MoveTop() {
    MoveUp(0);
}

void CxListSelOrder::MoveUpOne() {
    const std::vector<int> sel = SelectedIndexes(m_chosen);
    if (sel.empty())
        return;
    // The block starts one place above the first selected entry, and gaps in the selection close:
    // 2 and 4 end at 1 and 2. If the first is already at 0, only the gaps close.
    MoveUp(sel.front() > 0 ? sel.front() - 1 : 0);
}

void CxListSelOrder::MoveDownOne() {
    const std::vector<int> sel = SelectedIndexes(m_chosen);
    if (sel.empty())
        return;
    const int last = m_chosen.GetCount() - 1;
    // The block ends one place below the last selected entry, or at the last entry if that one is
    // already selected.
    MoveDown(sel.back() < last ? sel.back() + 1 : last);
}

void CxListSelOrder::MoveBottom() {
    MoveDown(m_chosen.GetCount() - 1);
}

void CxListSelOrder::AddSeparator() {
    if (m_chosen.m_hWnd == nullptr)
        return;
    // Goes to the end whatever is selected. kSelOrderSeparator is not tested here, so ChooseSaved
    // can restore separators without the flag.
    AppendEntry(m_chosen, kSelOrderSeparatorText, kSelOrderSeparatorID);
    AfterChange();
}

void CxListSelOrder::Duplicate() {
    if (m_chosen.m_hWnd == nullptr)
        return;
    // The copies go to the end, so the indexes in the snapshot stay valid: 4, 9, 2 with 4 and 2
    // selected becomes 4, 9, 2, 4, 2.
    for (int i : SelectedIndexes(m_chosen)) {
        const UINT id = IDOf(m_chosen, i);
        if (id != kSelOrderSeparatorID)
            AppendEntry(m_chosen, TextOf(m_chosen, i), id);
    }
    AfterChange();
}

// ---- saved choices

void CxListSelOrder::ChooseSaved(const CArray<int, int>& ids) {
    // Starts again from the form's array, dropping the current choice. Entries the array marks as
    // chosen are then already in the chosen list, ahead of what the saved ids add, and are not
    // found in the free list below.
    FillLists();
    if (m_free.m_hWnd == nullptr)
        return;
    for (INT_PTR k = 0; k < ids.GetSize(); ++k) {
        const int id = ids[k];
        if (static_cast<UINT>(id) == kSelOrderSeparatorID) {
            AddSeparator();
            continue;
        }
        int found = -1;
        for (int i = 0; i < m_free.GetCount() && found < 0; ++i) {
            if (IDOf(m_free, i) == static_cast<UINT>(id))
                found = i;
        }
        // An id no longer on offer is skipped. So is a repeated one unless kSelOrderMultiple is
        // set, because its entry has left the free list: 5, -1, 5 gives 5, separator, 5 with the
        // flag and 5, separator without it. The flags must therefore be set before loading.
        if (found < 0)
            continue;
        // Index -1 addresses all entries, so MoveSelected below finds exactly the one that is
        // selected next.
        m_free.SetSel(-1, FALSE);
        m_free.SetSel(found, TRUE);
        MoveSelected(m_free, m_chosen);
    }
    // Needed when no id led to a move, since FillLists does not refresh the buttons itself.
    UpdateButtons();
}

int CxListSelOrder::SaveToXMLIDArray(CxXMLIDArray& ids) {
    ids.RemoveAll();
    for (int i = 0; m_chosen.m_hWnd != nullptr && i < m_chosen.GetCount(); ++i) {
        auto* item = new _xmlIDItem;
        // The separator's id is stored as -1, which ChooseSaved recognises after casting it back.
        item->m_nID = static_cast<int>(IDOf(m_chosen, i));
        ids.Add(item);
    }
    return 1;
}

int CxListSelOrder::LoadFromXMLIDArray(const CxXMLIDArray& ids) {
    CArray<int, int> list;
    for (INT_PTR i = 0; i < ids.GetSize(); ++i)
        list.Add(ids.GetAt(i)->m_nID);
    ChooseSaved(list);
    return 1;
}

int CxListSelOrder::SaveToObject(cfgCxListSelOrder& cfg) {
    cfg.m_Items.RemoveAll();
    for (int i = 0; m_chosen.m_hWnd != nullptr && i < m_chosen.GetCount(); ++i)
        cfg.m_Items.Add(static_cast<int>(IDOf(m_chosen, i)));
    return 1;
}

int CxListSelOrder::LoadFromObject(cfgCxListSelOrder& cfg) {
    CArray<int, int> list;
    for (int i = 0; i < cfg.m_Items.GetCount(); ++i)
        list.Add(cfg.m_Items.GetAt(i)->get_ID());
    ChooseSaved(list);
    return 1;
}

bool CxListSelOrder::BuildXML(CAccStringT& acc, LPCTSTR pszTagName) {
    cfgCxListSelOrder cfg;
    SaveToObject(cfg);
    return cfg.BuildXML(acc, pszTagName);
}

int CxListSelOrder::ParseXML(LPCTSTR pszText) {
    cfgCxListSelOrder cfg;
    // The wrapper gives the text a single root element, and null counts as empty content.
    const CString sWrapped =
        CString(u"<cfgCxListSelOrder>") + (pszText != nullptr ? pszText : u"") + u"</cfgCxListSelOrder>";
    // Parsed into a temporary object, so a failure returns before the lists are touched.
    if (!cfg.ParseXML(sWrapped.GetString(), nullptr, FALSE))
        return 0;
    LoadFromObject(cfg);
    return 1;
}

// ---- buttons, keys and commands

void CxListSelOrder::UpdateButtons() {
    if (!HasWindow() || m_free.m_hWnd == nullptr || m_chosen.m_hWnd == nullptr)
        return;
    const bool enabled = IsWindowEnabled() != FALSE;
    const std::vector<int> sel = SelectedIndexes(m_chosen);
    const int count = m_chosen.GetCount();
    const bool canMove = enabled && !sel.empty() && (m_nFlags & kSelOrderFixedOrder) == 0;
    // The selection is exactly the first (or the last) entries: nothing to move that way.
    bool atTop = !sel.empty();
    bool atBottom = !sel.empty();
    for (size_t k = 0; k < sel.size(); ++k) {
        // The indexes ascend, so the first entries are selected exactly when each index equals its
        // position: 0, 1 is at the top, but 0, 2 is not, because moving up can still close the
        // gap. For the bottom, with 6 entries and 2 selected, the indexes must be 4 and 5.
        atTop = atTop && sel[k] == static_cast<int>(k);
        atBottom = atBottom && sel[k] == count - static_cast<int>(sel.size()) + static_cast<int>(k);
    }
    selorder::ButtonStates states{};
    states.add = enabled && m_free.GetSelCount() > 0;
    states.addAll = enabled && m_free.GetCount() > 0;
    states.remove = enabled && !sel.empty();
    states.removeAll = enabled && count > 0;
    states.top = states.up = canMove && !atTop;
    states.down = states.bottom = canMove && !atBottom;
    states.separator = enabled && (m_nFlags & kSelOrderSeparator) != 0;
    states.duplicate = enabled && (m_nFlags & kSelOrderMultiple) != 0;
    selorder::ApplyButtonStates(*this, states);
}

BOOL CxListSelOrder::PreTranslateMessage(MSG* pMsg) {
    // Claimed even when nothing moves, and whatever the fixed-order flag says.
    switch (selorder::KeyActionOf(*pMsg)) {
    case selorder::KeyAction::Top:
        // MoveTop and MoveBottom mark the control modified even if nothing moves, so an empty list
        // is kept from them. The one-step moves test the selection themselves.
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

BOOL CxListSelOrder::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (id == IDC_SELORDER_FREE || id == IDC_SELORDER_CHOSEN) {
        if (code == LBN_SELCHANGE) {
            UpdateButtons();
            return TRUE;
        }
        // A double click moves the entry clicked on to the other side.
        if (code == LBN_DBLCLK) {
            id == IDC_SELORDER_FREE ? AddSelected() : RemoveSelected();
            return TRUE;
        }
    }
    // RunButton answers false for an id that is not one of the ten buttons, and the command then
    // goes on to the base class.
    if (code == BN_CLICKED && selorder::RunButton(*this, id))
        return TRUE;
    return CxDialogControl::OnCommand(wParam, lParam);
}

LRESULT CxListSelOrder::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ENABLE) {
        const LRESULT result = CxDialogControl::WindowProc(message, wParam, lParam);
        // Windows has already changed the enabled state when WM_ENABLE arrives, so IsWindowEnabled
        // gives the new value here.
        UpdateButtons();
        for (CListBox* list : {&m_free, &m_chosen}) {
            // Disabling a parent does not change the enabled state of its children, so the lists
            // are switched explicitly to look disabled too.
            if (list->m_hWnd != nullptr)
                list->EnableWindow(wParam != 0 ? TRUE : FALSE);
        }
        return result;
    }
    return CxDialogControl::WindowProc(message, wParam, lParam);
}

void CxListSelOrder::OnFloatingInit(UINT nFlag) {
    CxDialogControl::OnFloatingInit(nFlag);
    // Every call of RegisterLayout creates a new set of entries, so it runs only for flag 0.
    if (nFlag == 0)
        selorder::RegisterLayout(*this);
}
