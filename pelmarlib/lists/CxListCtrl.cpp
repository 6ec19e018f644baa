/*
 * Keeps the rows of a list in memory and answers the IM calls through which the base class reads
 * and changes them. A position is an index into m_items, while m_registrations is keyed by row id,
 * so the in-place records follow their row when positions shift. m_index turns an id into a
 * position and counts as valid whenever it is not empty, so a method that shifts rows has to clear
 * it. Texts and images are reached through Element, which answers null for a cell that does not
 * exist. Nothing here repaints; InsertItem and DeleteItem of the base post the reload.
 */
#include "pelmarlib/lists/CxListCtrl.h"

#include <limits>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/InternalErrorLog.h"
#include "platform/base/except/Exception.h"

IMPLEMENT_DYNCREATE(CxListCtrl, CxListCtrlBase)

namespace {
constexpr size_t kIndexBuckets = 10663;
// Vertically centred, single line, no clipping, ellipsis at the end.
constexpr DWORD kFixedDrawStyle = 0x8124;
} // namespace

CxListCtrl::ITEM::~ITEM() {
    for (CxInplaceObject* p : objects)
        delete p;
}

CxListCtrl::CxListCtrl() {
    m_index.reserve(kIndexBuckets);
}

CxListCtrl::~CxListCtrl() = default;

int CxListCtrl::IMGetItemCount() {
    return static_cast<int>(m_items.size());
}

long CxListCtrl::IMGetItemID(int nPos) {
    if (nPos < 0)
        AfxThrowInvalidArgException();
    // A position past the end answers -1, whereas a negative one throws.
    return nPos < static_cast<int>(m_items.size()) ? m_items[static_cast<size_t>(nPos)]->nID : -1;
}

int CxListCtrl::IMGetItemPos(long nID) {
    // Empty means dropped or not yet built. With no rows the loop adds nothing and the lookup
    // answers -1.
    if (m_index.empty()) {
        for (int i = 0; i < static_cast<int>(m_items.size()); ++i)
            m_index[IMGetItemID(i)] = i;
    }
    auto it = m_index.find(nID);
    return it != m_index.end() ? it->second : -1;
}

int CxListCtrl::IMInsertItem(int nPos, LPCWSTR pszText, long* pID) {
    // Past the largest id the counter starts again at 0: never through the negative ids, as -1
    // answers "no row".
    m_nLastID = m_nLastID == std::numeric_limits<int32_t>::max() ? 0 : m_nLastID + 1;
    if (m_nLastID == 0) {
        LPCWSTR pszText0 = u"Офигеть, таки крутнулось!";
        if (g_pThisAPP != nullptr)
            pszText0 = g_pThisAPP->TranslateString(pszText0, u"CxListCtrl::IMInsertItem");
        _InternalError(16026, pszText0, 0);
    }
    // Before the header window exists the number of visible columns stands in for its item count.
    // The row keeps this many elements even if columns are added later.
    const int nColumns = m_header.GetSafeHwnd() != nullptr ? m_header.GetItemCount() : GetVisibleCount();
    if (nColumns <= 0 || nPos < 0 || nPos > static_cast<int>(m_items.size()))
        AfxThrowInvalidArgException();
    auto item = std::make_unique<ITEM>();
    item->elements.resize(static_cast<size_t>(nColumns));
    item->elements[0].sText = pszText != nullptr ? pszText : u"";
    item->nID = m_nLastID;
    if (pID != nullptr)
        *pID = m_nLastID;
    m_items.insert(m_items.begin() + nPos, std::move(item));
    // The row is already in, so an append has nPos equal to size - 1. An empty index stays empty
    // here: adding one entry would make it look complete and hide the other rows.
    if (!m_index.empty() && nPos == static_cast<int>(m_items.size()) - 1)
        m_index[m_nLastID] = nPos;
    else
        m_index.clear();
    // An insert at or above the selected row pushes that row down: with row 3 selected, inserting
    // at 3 moves the selection to 4.
    if (m_nSelected >= nPos)
        ++m_nSelected;
    return nPos;
}

int CxListCtrl::IMDeleteItem(int nPos) {
    if (nPos < 0 || nPos >= static_cast<int>(m_items.size()))
        return 0;
    // The id is read before the row goes, since both maps need it as their key.
    const long nID = m_items[static_cast<size_t>(nPos)]->nID;
    m_registrations.erase(nID);
    // Removing the last row moves no other, so dropping its one entry keeps the index valid.
    if (!m_index.empty() && nPos == static_cast<int>(m_items.size()) - 1)
        m_index.erase(nID);
    else
        m_index.clear();
    m_items.erase(m_items.begin() + nPos);
    if (nPos < m_nSelected)
        --m_nSelected;
    // Deleting the selected last row selects the one before it, and -1 once the list is empty.
    // Deleting a selected row further up leaves its successor selected.
    if (m_nSelected >= static_cast<int>(m_items.size()))
        m_nSelected = static_cast<int>(m_items.size()) - 1;
    return 1;
}

CxListCtrl::ELEMENT* CxListCtrl::Element(int nPos, int nColumn) {
    if (nPos < 0 || nPos >= static_cast<int>(m_items.size()))
        return nullptr;
    ITEM& item = *m_items[static_cast<size_t>(nPos)];
    if (nColumn < 0 || nColumn >= static_cast<int>(item.elements.size()))
        return nullptr;
    return &item.elements[static_cast<size_t>(nColumn)];
}

void CxListCtrl::IMSetItemText(int nPos, int nColumn, LPCWSTR pszText) {
    if (ELEMENT* p = Element(nPos, nColumn))
        p->sText = pszText != nullptr ? pszText : u"";
}

void CxListCtrl::IMGetItemText(int nPos, int nColumn, CxString& sText) {
    if (ELEMENT* p = Element(nPos, nColumn))
        sText = p->sText;
}

void CxListCtrl::IMSetItemData(int nPos, int nColumn, DWORD dwData) {
    if (Element(nPos, nColumn) == nullptr)
        return;
    std::vector<DWORD>& data = m_items[static_cast<size_t>(nPos)]->data;
    // Grows to the column asked for, with 0 in the gap: the first write to column 2 gives three
    // words, the first two 0. Columns beyond the end read as 0xFFFFFFFF in IMGetItemData.
    if (nColumn >= static_cast<int>(data.size()))
        data.resize(static_cast<size_t>(nColumn) + 1, 0);
    data[static_cast<size_t>(nColumn)] = dwData;
}

DWORD CxListCtrl::IMGetItemData(int nPos, int nColumn) {
    if (nPos < 0 || nPos >= static_cast<int>(m_items.size()) || nColumn < 0)
        return static_cast<DWORD>(-1);
    const std::vector<DWORD>& data = m_items[static_cast<size_t>(nPos)]->data;
    return nColumn < static_cast<int>(data.size()) ? data[static_cast<size_t>(nColumn)]
                                                   : static_cast<DWORD>(-1);
}

DWORD CxListCtrl::IMGetItemDrawStyle(int nPos, int nColumn) {
    (void)nPos;
    return GetColumnData(nColumn)->nFormat | kFixedDrawStyle;
}

void CxListCtrl::IMSetItemImage(int nPos, int nColumn, int nImage) {
    if (ELEMENT* p = Element(nPos, nColumn))
        p->nImage = nImage;
}

int CxListCtrl::IMGetItemImage(int nPos, int nColumn) {
    ELEMENT* p = Element(nPos, nColumn);
    return p != nullptr ? p->nImage : -1;
}

CxInplaceObject::INPLACED* CxListCtrl::IMGetInplaceObjectRuntime(int nPos, int nIndex) {
    if (nPos < 0 || nIndex < 0 || nPos >= static_cast<int>(m_items.size()))
        return nullptr;
    auto it = m_registrations.find(m_items[static_cast<size_t>(nPos)]->nID);
    if (it == m_registrations.end())
        return nullptr;
    // A row without records answers null above for any index; one that has records throws for an
    // index past its last.
    if (nIndex >= static_cast<int>(it->second.size()))
        AfxThrowInvalidArgException();
    return it->second[static_cast<size_t>(nIndex)].get();
}

int CxListCtrl::IMGetInplaceObjectRuntimeCount(int nPos) {
    if (nPos < 0 || nPos >= static_cast<int>(m_items.size()))
        return 0;
    auto it = m_registrations.find(m_items[static_cast<size_t>(nPos)]->nID);
    return it != m_registrations.end() ? static_cast<int>(it->second.size()) : 0;
}

CxInplaceObject::INPLACED* CxListCtrl::IMAddInplaceObjectRuntime(int nPos, LPCWSTR pszName,
                                                                 CRuntimeClass* pRuntime) {
    if (nPos < 0 || nPos >= static_cast<int>(m_items.size()))
        return nullptr;
    auto record = std::make_unique<INPLACED>();
    record->pRuntime = pRuntime;
    record->sName = pszName != nullptr ? pszName : u"";
    auto& list = m_registrations[m_items[static_cast<size_t>(nPos)]->nID];
    list.push_back(std::move(record));
    // The vector holds pointers, so this address stays good when later records make it grow. It
    // ends with the row, in IMDeleteItem.
    return list.back().get();
}

int CxListCtrl::IMSelectItem(int nPos) {
    if (nPos >= static_cast<int>(m_items.size()))
        return 0;
    // Any negative position clears the selection and counts as success.
    m_nSelected = nPos < 0 ? -1 : nPos;
    return 1;
}

int CxListCtrl::IMSelectItemID(long nID) {
    const int nPos = IMGetItemPos(nID);
    // Passing -1 on would clear the selection and report success for an unknown id.
    return nPos < 0 ? 0 : IMSelectItem(nPos);
}

int CxListCtrl::IMGetSelectedItem() {
    return m_nSelected;
}

long CxListCtrl::IMGetSelectedID() {
    if (m_nSelected < 0 || m_nSelected >= static_cast<int>(m_items.size()))
        return -1;
    return m_items[static_cast<size_t>(m_nSelected)]->nID;
}
