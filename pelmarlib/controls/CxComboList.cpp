/*
 * Keeps the elements in three containers that must agree: m_names finds an element by text and
 * walks in text order, m_ids gives the text for an id, and m_order holds pointers into m_names in
 * insertion order. Value changes made by code or by stepping run through _Select, which calls
 * Select with the edit part's notifications held back and then OnSelectDone. ShowList creates the
 * drop-down and marks the current element, OnFillList hands it the rows, and a click returns as
 * WM_COMBOSELECT to OnSelectMessage. Reload rebuilds the elements from the enumeration, and the DX
 * overloads attach the control and fill it before the value is exchanged.
 */
#include "pelmarlib/controls/CxComboList.h"

#include <algorithm>
#include <unordered_set>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/config/LibraryOptionPages.h"
#include "pelmarlib/controls/CxComboListPopups.h"
#include "pelmarlib/core/CEnum2.h"
#include "pelmarlib/core/Tips.h"
#include "pelmarlib/core/Yell.h"
#include "pelmarlib/forms/CCoWndEx.h"
#include "pelmarlib/forms/CDXX.h"
#include "pelmarlib/forms/CxDialog.h"
#include "pelmarlib/forms/CxFormView.h"
#include "platform/afx/CDialog.h"
#include "platform/base/crt/WideNumber.h"

IMPLEMENT_DYNCREATE(CxComboList, CxComboBase)

namespace {

// Without an application object the given text is used untranslated.
LPCWSTR Tr(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? g_pThisAPP->TranslateString(pszText, pszKey) : pszText;
}

// Scope guard for a text change made by code: while it lives, the edit part's popup counter is
// raised and modification tracking of the co-window, when one is given, is off. The popup side is
// a counter, so nesting works: _Select raises it to 1, Select to 2 and back to 1, and only this
// destructor brings it to 0.
class Suppressed {
public:
    Suppressed(CxComboBase_Edit& edit, CCoWnd* pCo) : m_edit(edit), m_pCo(pCo) {
        m_edit.DisablePopup();
        if (m_pCo != nullptr)
            m_pCo->DisableModify();
    }
    ~Suppressed() {
        if (m_pCo != nullptr)
            m_pCo->EnableModify();
        m_edit.EnablePopup();
    }
    Suppressed(const Suppressed&) = delete;
    Suppressed& operator=(const Suppressed&) = delete;

private:
    CxComboBase_Edit& m_edit;
    CCoWnd* m_pCo;
};

} // namespace

CxComboList::CxComboList() = default;

CxComboList::~CxComboList() = default;

void* CxComboList::GetBaseClass(UINT nID, LPCWSTR pszName) {
    if (nID == idComboList)
        return static_cast<CxComboList*>(this);
    return CxComboBase::GetBaseClass(nID, pszName);
}

// ---- elements

void CxComboList::AddElement(long nID, LPCWSTR pszText) {
    const CString sText(pszText != nullptr ? pszText : u"");
    Names::ELSTR* e = m_names.AddElement(sText, 0);
    if (e == nullptr)
        AfxThrowMemoryException();
    // The vector holds a bare pointer into m_names, so whatever removes the element from m_names
    // must also drop or replace it here.
    m_order.push_back(e);
    e->value = static_cast<int>(nID);
    m_ids[static_cast<int>(nID)] = sText;
}

// The id is tested before the text, so an id that is already known keeps its old text even when a
// different one is passed.
int CxComboList::AddElement(long nID, LPCWSTR pszText, LPCWSTR pszFormat) {
    CString sKnown;
    if (m_ids.Lookup(static_cast<int>(nID), sKnown))
        return 0;
    AddElement(nID, _SafeName(pszText, pszFormat));
    return 1;
}

// Returns the text unchanged while it is free, else the first free numbered form: with "A" and "A
// (1)" taken the result is "A (2)". A caller's format gets the text first and the number second,
// and must use the number, because the loop ends only when a name comes out that no element has.
CString CxComboList::_SafeName(LPCWSTR pszText, LPCWSTR pszFormat) {
    const CString sText(pszText != nullptr ? pszText : u"");
    if (m_names.FindStruct(sText, 0) == nullptr)
        return sText;
    const CString sFormat(pszFormat != nullptr ? pszFormat : u"%s (%d)");
    for (int n = 1;; ++n) {
        CString sName;
        sName.Format(sFormat, sText.GetString(), n);
        if (m_names.FindStruct(sName, 0) == nullptr)
            return sName;
    }
}

void CxComboList::Reset(int nHashSize) {
    m_order.clear();
    m_names.RemoveAll();
    m_ids.RemoveAll();
    // InitHashTable needs an empty map, hence RemoveAll before it. A size of zero or less falls
    // back to 17 buckets.
    m_ids.InitHashTable(static_cast<UINT>(nHashSize > 0 ? nHashSize : 17));
    m_pointers.RemoveAll();
}

// The result is a copy, so callers may change the selection or the elements while they work with
// it.
std::vector<long> CxComboList::GetOrderedIDs() {
    std::vector<long> ids;
    if (m_bSortDisabled) {
        ids.reserve(m_order.size());
        for (Names::ELSTR* e : m_order)
            ids.push_back(e->value);
    } else {
        for (Names::ELSTR* e = m_names.GetFirst(); e != nullptr; e = m_names.GetNext(e))
            ids.push_back(e->value);
    }
    return ids;
}

// -1 stands for an empty list here and for no value in GetRowID, so it cannot serve as an element
// id.
long CxComboList::GetFirst() {
    if (m_bSortDisabled)
        return m_order.empty() ? -1 : m_order.front()->value;
    return m_names.GetFirst() != nullptr ? m_names.GetFirst()->value : -1;
}

long CxComboList::GetLast() {
    if (m_bSortDisabled)
        return m_order.empty() ? -1 : m_order.back()->value;
    return m_names.GetLast() != nullptr ? m_names.GetLast()->value : -1;
}

// The data is keyed by the id alone and does not need an element with that id. RemoveElement and
// Reset drop it; Reload leaves it in place.
void CxComboList::SetItemPointerData(long nID, CxPointer* pData) {
    auto* e = m_pointers.AddElement(nID, 0);
    if (e == nullptr)
        AfxThrowMemoryException();
    e->value = pData;
}

CxPointer* CxComboList::GetItemPointerData(long nID) {
    auto* e = m_pointers.FindStruct(nID, 0);
    return e != nullptr ? e->value.m_pObj : nullptr;
}

// An unknown id gives an empty string, not null.
LPCWSTR CxComboList::ID2String(int nID) {
    // The text stays valid until the next call.
    if (!m_ids.Lookup(nID, m_sLookup))
        m_sLookup.Empty();
    return m_sLookup.GetString();
}

int CxComboList::String2ID(LPCWSTR pszText) {
    Names::ELSTR* e = m_names.FindStruct(CString(pszText != nullptr ? pszText : u""), 0);
    return e != nullptr ? e->value : -1;
}

// Returns 0 and changes nothing when the id is unknown, or when bKeepLast is set and fewer than
// two elements are left.
int CxComboList::RemoveElement(long nID, int bKeepLast) {
    if (bKeepLast && GetItemCount() < 2)
        return 0;
    CString sText;
    if (!m_ids.Lookup(static_cast<int>(nID), sText))
        return 0;
    Names::ELSTR* e = m_names.FindStruct(sText, 0);
    // A text added again under another id belongs to that id now: only the id leaves.
    const bool bOwnText = e != nullptr && e->value == static_cast<int>(nID);
    // A text added twice stands twice in m_order. Only one place is taken out here, so the other
    // stays for the id that has the text now.
    if (e != nullptr) {
        auto it = std::find(m_order.begin(), m_order.end(), e);
        if (it != m_order.end())
            m_order.erase(it);
    }
    long nCurrent = GetRowID(nullptr);
    if (nCurrent == nID) {
        OnNext();
        if (GetRowID(nullptr) == nID)
            OnPrev();
        nCurrent = GetRowID(nullptr);
    }
    if (bOwnText) {
        // Every place the element still stands in goes with it, so no entry is left pointing at it.
        m_order.erase(std::remove(m_order.begin(), m_order.end(), e), m_order.end());
        m_names.RemoveElement(e);
    }
    m_ids.RemoveKey(static_cast<int>(nID));
    // When no neighbour took over, nCurrent is still the removed id. It has left m_ids by now, so
    // ID2String gives an empty text and the edit part is cleared.
    _Select(nCurrent, 0);
    m_pointers.RemoveElement(nID);
    return 1;
}

// Gives the element a new text, or adds it when the id is unknown, and returns the text really
// stored, which _SafeName may have numbered. Selecting a new element reports through OnSelectDone;
// selecting a renamed one is quiet.
CString CxComboList::SetItemText(long nID, LPCWSTR pszText, LPCWSTR pszFormat, int bNoSelect) {
    CString sOld;
    if (!m_ids.Lookup(static_cast<int>(nID), sOld)) {
        const CString sUnique = _SafeName(pszText, pszFormat);
        AddElement(nID, sUnique);
        if (!bNoSelect)
            _Select(nID, 0);
        return sUnique;
    }
    Names::ELSTR* pOld = m_names.FindStruct(sOld, 0);
    // The old entry goes before _SafeName runs, or the element would collide with itself: setting
    // "A" on the element "A" would yield "A (1)". If the old text belongs to another id by now,
    // that entry stays and pOld becomes null, so the loop below does not replace the other
    // element.
    if (pOld != nullptr && pOld->value == static_cast<int>(nID))
        m_names.RemoveElement(pOld);
    else
        pOld = nullptr;
    const CString sUnique = _SafeName(pszText, pszFormat);
    Names::ELSTR* pNew = m_names.AddElement(sUnique, 0);
    if (pNew == nullptr)
        AfxThrowMemoryException();
    pNew->value = static_cast<int>(nID);
    bool bPlaced = false;
    // Swapping the pointer in place keeps the element's position in insertion order. pOld has been
    // removed from m_names already, so it is only compared and must not be dereferenced.
    for (Names::ELSTR*& p : m_order) {
        if (pOld != nullptr && p == pOld) {
            p = pNew;
            bPlaced = true;
        }
    }
    if (!bPlaced)
        m_order.push_back(pNew);
    m_ids[static_cast<int>(nID)] = sUnique;
    if (!bNoSelect)
        _Select(nID, 1);
    return sUnique;
}

// ---- value

int CxComboList::Select(long nID) {
    OnSetTooltip(nID);
    if (nID == -1) {
        // Clearing the value from code must not open the drop-down as typing would.
        m_edit.DisablePopup();
        m_edit.SetText(u"");
        m_edit.EnablePopup();
        return 0;
    }
    m_edit.DisablePopup();
    // An id without an element clears the edit part, yet the result is still 1; only -1 returns 0.
    m_edit.SetText(ID2String(static_cast<int>(nID)));
    m_edit.EnablePopup();
    return 1;
}

// The text is written as it is, with no check that an element has it. If none has, GetRowID
// returns -1 and sets its flag afterwards.
int CxComboList::Select(LPCWSTR pszText, int nFlag) {
    (void)nFlag;
    m_edit.DisablePopup();
    m_edit.SetText(pszText != nullptr ? pszText : u"");
    m_edit.EnablePopup();
    return 1;
}

// The id is not stored anywhere: it is looked up from the edit part's text on each call, so
// renaming or reloading elements can change the answer without any selection. Before the edit
// window exists the lookup runs with an empty text.
long CxComboList::GetRowID(int* pNotFound) {
    CString sText;
    if (m_edit.GetSafeHwnd() != nullptr)
        m_edit.GetWindowText(sText);
    Names::ELSTR* e = m_names.FindStruct(sText, 0);
    if (pNotFound != nullptr)
        *pNotFound = e == nullptr ? 1 : 0;
    return e != nullptr ? e->value : -1;
}

int CxComboList::_Select(long nID, int bQuiet) {
    int nResult;
    {
        // The inner block ends the guard before OnSelectDone, so the notification runs with popups
        // and modification tracking switched back on.
        Suppressed suppressed(m_edit, this);
        nResult = Select(nID);
    }
    if (!bQuiet)
        OnSelectDone();
    return nResult;
}

void CxComboList::OnFirst() {
    const long nID = GetFirst();
    if (nID != -1)
        _Select(nID, 0);
}

void CxComboList::OnLast() {
    const long nID = GetLast();
    if (nID != -1)
        _Select(nID, 0);
}

// Steps one place in the order of GetOrderedIDs and stops at the end without wrapping. With no
// current element the index stays 0, as if the first were current: the ids 5, 8, 9 step to 8. A
// current id missing from the list leaves everything as it is.
void CxComboList::OnNext() {
    const std::vector<long> ids = GetOrderedIDs();
    if (ids.empty())
        return;
    const long nCurrent = GetRowID(nullptr);
    size_t i = 0;
    if (nCurrent != -1) {
        auto it = std::find(ids.begin(), ids.end(), nCurrent);
        if (it == ids.end())
            return;
        i = static_cast<size_t>(it - ids.begin());
    }
    if (i + 1 >= ids.size())
        return;
    _Select(ids[i + 1], 0);
    // The text changed while _Select held modification tracking off, so the step has to be marked
    // as a change here.
    SetModify(1);
}

void CxComboList::OnPrev() {
    const std::vector<long> ids = GetOrderedIDs();
    if (ids.empty())
        return;
    const long nCurrent = GetRowID(nullptr);
    size_t i = 0;
    if (nCurrent != -1) {
        auto it = std::find(ids.begin(), ids.end(), nCurrent);
        if (it == ids.end())
            return;
        i = static_cast<size_t>(it - ids.begin());
    }
    if (i == 0)
        return;
    _Select(ids[i - 1], 0);
    SetModify(1);
}

int CxComboList::OnEditMouseWheel(UINT nFlags, short nDelta, CPoint point) {
    // An open drop-down gets the wheel through the base class. With the drop-down closed the wheel
    // changes the value itself: a delta of -120 goes to the next element, 120 to the previous one.
    if (m_pList != nullptr)
        return CxComboBase::OnEditMouseWheel(nFlags, nDelta, point);
    if (nDelta <= 0)
        OnNext();
    else
        OnPrev();
    return 1;
}

void CxComboList::OnSelect(LONG nID, LPCWSTR pszText) {
    (void)pszText;
    Select(static_cast<long>(nID));
    CoActivateWindow(nullptr);
}

void CxComboList::OnSetTooltip(long nID) {
    if (m_pEnum == nullptr || g_pThisAPP == nullptr)
        return;
    // In flag mode only the single bits get a tip: 1 and the even ids.
    if (m_pEnum->GetEnumMode() != emNumber && nID != 1 && (nID % 2) != 0)
        return;
    CWnd* pParent = GetSafeHwnd() != nullptr ? GetParent() : nullptr;
    // Tips are kept by the parent form's co-window, so a combo in any other kind of parent, such
    // as a grid cell, gets none.
    if (pParent == nullptr ||
        !(pParent->IsKindOf(RUNTIME_CLASS(CxDialog)) || pParent->IsKindOf(RUNTIME_CLASS(CxFormView))))
        return;
    CCoWnd* pCo = g_pThisAPP->GetCoWnd(pParent);
    // GetBaseClass returns an untyped pointer, so the cast must name the very class that idCoWndEx
    // asks for.
    auto* pForm = pCo != nullptr ? static_cast<CCoWndEx*>(pCo->GetBaseClass(idCoWndEx)) : nullptr;
    if (pForm == nullptr)
        return;
    CString sTip;
    sEnum2* pItem = m_pEnum->Lookup_sEnum2(nID);
    if (pItem != nullptr && !pItem->Name.IsEmpty())
        sTip = g_pThisAPP->GetToolTipText(pItem->Name, pItem->Desc);
    else
        sTip = m_pEnum->IDToDesc(static_cast<int>(nID), u"");
    pForm->AddControlTip(this, sTip);
}

// ---- drop-down

void CxComboList::ShowList(int bByTyping) {
    // A second call while the drop-down is open must do nothing, because m_pList owns the open one
    // and would be overwritten.
    if (m_pList != nullptr)
        return;
    m_bShowing = 1;
    CxComboBase_List* pList = nullptr;
    if (m_nMode == 1)
        pList = new CxComboListTree;
    else
        pList = new CxComboListList;
    // OnFillList, OnPopListReady and SelectList do nothing while m_pList is null, so it is stored
    // before CreateControl; a drop-down that asks for its rows during creation would otherwise
    // stay empty.
    m_pList = pList;
    if (CCoWnd* pCo = pList->GetCtrlCoWnd())
        pCo->SetNotifyHandler(this);
    CRect rcDrop = GetDropRect();
    // Fitting only ever widens: a drop rectangle from 300 to 420 with a widest element of 180 ends
    // at 480, and with one of 90 it stays at 420.
    if (m_bFitDrop)
        rcDrop.right = std::max(rcDrop.right, rcDrop.left + WidestElementWidth());
    pList->CreateControl(this, rcDrop);
    if (m_edit.GetSafeHwnd() != nullptr)
        m_edit.SetFocus();
    int bNotFound = 0;
    const long nID = GetRowID(&bNotFound);
    // Moving the focus runs message handlers at once, and HideList may have been among their
    // calls, so the pointer is tested again.
    if (m_pList != nullptr) {
        // A known element is marked by its id. Id 0 and a text that is no element go by text
        // through SelectList, which also accepts partial matches.
        if (nID != 0 && !bNotFound) {
            m_pList->Select(nID);
        } else {
            CString sText;
            m_edit.GetWindowText(sText);
            SelectList(sText);
        }
    }
    CxComboBase::ShowList(bByTyping);
    m_bShowing = 0;
}

// The drop-down width that shows the widest element whole: its column loses the scroll bar and
// the borders, its cells keep their spacing.
int CxComboList::WidestElementWidth() {
    CClientDC dc(this);
    // The text must be measured in the font the edit part shows it in; a fresh device context has
    // the system font selected.
    CFont* pFont = m_edit.GetSafeHwnd() != nullptr ? m_edit.GetFont() : GetFont();
    CFont* pOld = pFont != nullptr ? dc.SelectObject(pFont) : nullptr;
    int nWidest = 0;
    for (const Names::ELSTR* e : m_order)
        nWidest = std::max(nWidest, static_cast<int>(dc.GetTextExtent(e->key).cx));
    if (pOld != nullptr)
        dc.SelectObject(pOld);
    // With a scroll bar 17 wide and a border of 1, a widest text of 100 gives 100 + 4 + 2 + 34 + 4
    // = 144.
    return nWidest + 2 * 2 + 2 + 2 * ::GetSystemMetrics(SM_CXVSCROLL) + 4 * ::GetSystemMetrics(SM_CXBORDER);
}

// Tries the closest match first: the drop-down's own text search, then the element with exactly
// this text, then a search inside the lower-cased texts. Returns 1 only when the drop-down
// accepted a selection.
int CxComboList::SelectList(LPCWSTR pszText) {
    if (m_pList == nullptr)
        return 0;
    if (m_pList->Select(pszText, 1))
        return 1;
    const CString sText(pszText != nullptr ? pszText : u"");
    if (Names::ELSTR* e = m_names.FindStruct(sText, 0)) {
        if (m_pList->Select(static_cast<long>(e->value)))
            return 1;
    }
    CString sLower(sText);
    sLower.MakeLower();
    // The earlier the typed text occurs, the higher the score: typed "an" scores 999 in "Banana"
    // (position 1) and 998 in "Orange" (position 2), so "Banana" wins. Equal scores keep the first
    // in text order. A match at position 0 ends the search at once, and an empty text counts as
    // one, which selects the first element.
    int nBest = 0;
    Names::ELSTR* pBest = nullptr;
    for (Names::ELSTR* e = m_names.GetFirst(); e != nullptr; e = m_names.GetNext(e)) {
        CString sKey(e->key);
        sKey.MakeLower();
        const int nPos = sLower.IsEmpty() ? 0 : sKey.Find(sLower);
        if (nPos == 0)
            return m_pList->Select(static_cast<long>(e->value)) != 0 ? 1 : 0;
        if (nPos > 0 && nPos < 1000 && 1000 - nPos > nBest) {
            nBest = 1000 - nPos;
            pBest = e;
        }
    }
    if (pBest != nullptr)
        return m_pList->Select(static_cast<long>(pBest->value)) != 0 ? 1 : 0;
    return 0;
}

void CxComboList::OnFillList() {
    if (m_pList == nullptr)
        return;
    // Lookup leaves nParent untouched when the id has no entry, so 0 means a root element, also
    // when no parent map exists.
    auto parentOf = [this](int nID) {
        int nParent = 0;
        if (m_pParents.m_pObj != nullptr)
            m_pParents->Lookup(nID, nParent);
        return nParent;
    };
    // In insertion order nothing waits for its parent: the rows go out just as they were added, so
    // for a tree the parents have to be added first.
    if (m_bSortDisabled) {
        for (Names::ELSTR* e : m_order)
            m_pList->AddItem(e->key, e->value, parentOf(e->value));
        return;
    }
    std::unordered_set<int> added;
    added.reserve(10663);
    bool bWaiting = true;
    bool bProgress = true;
    // Passes over the elements repeat until none waits, so a parent reaches the drop-down before
    // its children. With "Apple" under "Fruit", the first pass skips "Apple" and adds "Fruit", and
    // the second adds "Apple". A pass that adds nothing ends the loop, which is what stops it when
    // parents form a circle.
    while (bWaiting && bProgress) {
        bWaiting = false;
        bProgress = false;
        for (Names::ELSTR* e = m_names.GetFirst(); e != nullptr; e = m_names.GetNext(e)) {
            if (added.count(e->value) != 0)
                continue;
            const int nParent = parentOf(e->value);
            // An element waits for its parent when the parent is an element not added yet.
            CString sParent;
            // A parent id that no element has does not hold the row back; the row is added with
            // that parent id as it stands.
            if (nParent != 0 && added.count(nParent) == 0 && m_ids.Lookup(nParent, sParent)) {
                bWaiting = true;
                continue;
            }
            m_pList->AddItem(e->key, e->value, nParent);
            added.insert(e->value);
            bProgress = true;
        }
    }
    // Elements whose parents wait for each other in a circle still appear, at the root.
    if (bWaiting) {
        for (Names::ELSTR* e = m_names.GetFirst(); e != nullptr; e = m_names.GetNext(e)) {
            if (added.insert(e->value).second)
                m_pList->AddItem(e->key, e->value, 0);
        }
    }
}

void CxComboList::OnPopListReady() {
    // A selection that is already there, for example from ShowList, is left alone.
    if (m_pList == nullptr || m_pList->GetSelectedID() != -1)
        return;
    CString sText;
    m_edit.GetWindowText(sText);
    sText.TrimRight();
    if (sText.IsEmpty()) {
        m_pList->MoveNext();
        return;
    }
    if (m_pList->Select(sText, 1))
        return;
    if (Names::ELSTR* e = m_names.FindStruct(sText, 0))
        m_pList->Select(static_cast<long>(e->value));
}

LRESULT CxComboList::OnSelectMessage(long nID) {
    OnSetTooltip(nID);
    // Unlike Select, this leaves the popup counter alone, so the edit part's text change is not
    // kept from the combo.
    m_edit.SetWindowText(ID2String(static_cast<int>(nID)));
    if (m_pList != nullptr) {
        if (CWnd* pWnd = m_pList->GetCtrlWnd(); pWnd != nullptr && pWnd->GetSafeHwnd() != nullptr) {
            // UpdateWindow paints at once instead of waiting for the message loop, so the clicked
            // row is visible during the pause before the drop-down closes.
            pWnd->UpdateWindow();
            ::Sleep(100);
        }
    }
    // The focus goes to the edit part first, since HideList deletes the drop-down; m_pList and its
    // window must not be used after that call.
    if (m_edit.GetSafeHwnd() != nullptr)
        m_edit.SetFocus();
    HideList();
    return 1;
}

// ---- enumeration

void CxComboList::SetEnum(CEnum2* pEnum) {
    // Only the pointer is kept, and Reload and OnSetTooltip read through it later, so the
    // enumeration must outlive its use here. With null, Reload returns at once and the present
    // elements stay.
    m_pEnum = pEnum;
    Reload();
}

// Rebuilds the elements but leaves the edit part's text alone, so the current id afterwards
// depends on whether an element still has that text.
void CxComboList::Reload() {
    if (m_pEnum == nullptr)
        return;
    m_pParents = nullptr;
    m_ids.RemoveAll();
    m_names.RemoveAll();
    m_order.clear();
    // With codes shown, the item 3 titled "Red" becomes the element "3. Red", and this whole text
    // is what lookups by text have to match.
    const bool bShowCode = cfgPopupLists != nullptr && cfgPopupLists->ShowCode.Get() != 0;
    POSITION pos = m_pEnum->InitScan_sEnum2();
    while (m_pEnum->ScanNext_sEnum2(pos)) {
        const sEnum2* pItem = m_pEnum->Current_sEnum2(pos);
        CString sText = pItem->Title;
        if (bShowCode)
            sText.Format(u"%d. %s", static_cast<int>(pItem->ID), pItem->Title.GetString());
        // The value is found by its text, so two elements with one text could not be told apart.
        // The first one stays and the later one is reported and left out.
        if (m_names.FindStruct(sText, 0) != nullptr) {
            if (g_pThisAPP != nullptr)
                g_pThisAPP->AddErrorMessage(Tr(u"Данные для поля содержат ошибку", u"CxComboList::Reload"));
            continue;
        }
        AddElement(pItem->ID, sText);
        // The group is the id of the parent element, 0 for a root. The map is created with the
        // first grouped item, so a flat enumeration has none.
        if (pItem->Group != 0) {
            if (m_pParents.m_pObj == nullptr)
                m_pParents = new CMMap<int, int, int, int>(10);
            (*m_pParents)[static_cast<int>(pItem->ID)] = static_cast<int>(pItem->Group);
        }
    }
}

// ---- data exchange

void CxComboList::DX(CDataExchange* pDX, UINT nID, CEnum2* pEnum, DWORD dwFlags, LPCWSTR pszUnused) {
    (void)pszUnused;
    // This overload moves no value: loading fills the elements and attaches the control, saving
    // only checks that a required field is filled.
    if (!pDX->m_bSaveAndValidate) {
        SetEnum(pEnum);
        DDX_Control(pDX, static_cast<int>(nID), *this);
        if (g_pThisAPP != nullptr) {
            if (CCoWnd* pCo = g_pThisAPP->GetCoWnd(pDX->m_pDlgWnd))
                SetCoParent(pCo);
        }
        // A combo taken from a template recreates itself at once.
        Yell();
        if ((dwFlags & 1) != 0)
            SetDXFlags(GetDXFlags() | 1);
        return;
    }
    // With flag 1 the check also fails for a typed text that is no element, since GetRowID gives
    // -1 for it as for an empty field.
    if ((dwFlags & 1) != 0 && GetRowID(nullptr) == -1)
        DXFail(pDX, this, Tr(u"Это поле должно быть заполнено", u"msgThisFieldMustFilled"));
}

CDXXExt* CxComboList::DX(CDXX& dx, UINT nID, const CxField* pField, CEnum2* pEnum, DWORD dwFlags) {
    // On load the elements must be in place before the exchange in the last line, because an id
    // can only be shown through its element's text.
    if (dx.IsLoad()) {
        dx.DX(static_cast<CWnd&>(*this), nID, static_cast<CAutoCompleteManager*>(nullptr));
        SetEnum(pEnum);
    }
    return dx.DX(static_cast<CxStateInString*>(this), pField, dwFlags);
}

CDXXExt* CxComboList::DX(CDXX& dx, UINT nID, LPCWSTR pszField, CEnum2* pEnum, DWORD dwFlags) {
    if (dx.IsLoad()) {
        // The pointer is set directly and Reload runs after the control is attached, so an
        // override of SetEnum is not called on this path.
        m_pEnum = pEnum;
        dx.DX(static_cast<CWnd&>(*this), nID, static_cast<CAutoCompleteManager*>(nullptr));
        Reload();
    }
    return dx.DX(static_cast<CxStateInString*>(this), pszField, dwFlags);
}

// For a combo that is attached and filled already: only the value is exchanged.
CDXXExt* CxComboList::DX(CDXX& dx, const CxField* pField, DWORD dwFlags) {
    return dx.DX(static_cast<CxStateInString*>(this), pField, dwFlags);
}

CDXXExt* CxComboList::DX(CDXX& dx, LPCWSTR pszField, DWORD dwFlags) {
    return dx.DX(static_cast<CxStateInString*>(this), pszField, dwFlags);
}

// ---- messages

LRESULT CxComboList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case ID_COMBO_NEXT:
            OnNext();
            return 0;
        case ID_COMBO_PREV:
            OnPrev();
            return 0;
        case ID_COMBO_LAST:
            OnLast();
            return 0;
        case ID_COMBO_FIRST:
            OnFirst();
            return 0;
        default:
            break;
        }
        break;
    case WM_COMBOSELECT:
        // The cast through LONG restores the sign of an id that travelled in an unsigned wParam:
        // 4294967295 becomes -1 again.
        return OnSelectMessage(static_cast<long>(static_cast<LONG>(wParam)));
    default:
        break;
    }
    return CxComboBase::WindowProc(message, wParam, lParam);
}
