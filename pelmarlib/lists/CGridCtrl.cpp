// The grid's data model: definitions and cells, the sparse maps, the offset cache, the item manager
// and the state string.
#include "pelmarlib/lists/CGridCtrl.h"

#include <algorithm>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/controls/CFlatEdit.h"
#include "pelmarlib/controls/CDrawer.h"
#include "pelmarlib/core/CNumberReformater.h"
#include "pelmarlib/core/CxStringArchive.h"
#include "pelmarlib/html/CPPHtmlDrawer.h"
#include "platform/base/archive/CArchive.h"
#include "platform/base/except/Exception.h"

IMPLEMENT_DYNCREATE(CGridCtrl, CxListCtrlBase)

namespace {
constexpr int kSmallMargin = 2;
} // namespace

// ---- CSimpleUsableObject, CTempDC

void CSimpleUsableObject::ReleaseUse() {
    if (--m_nUses <= 0)
        delete this;
}

CTempDC::~CTempDC() {
    // Detach takes the handle out of the CDC first, so deleting the wrapper does not also destroy
    // a handle that came from GetDC.
    if (m_pDC != nullptr && m_pOwner != nullptr && m_pOwner->GetSafeHwnd() != nullptr)
        ::ReleaseDC(m_pOwner->m_hWnd, m_pDC->Detach());
    delete m_pDC;
}

// Gives the DC back when the last use ends but keeps this object; with m_pDC null, the next GetDC
// call fetches a fresh one. Surplus releases stop at 0.
void CTempDC::ReleaseUse() {
    if (m_nUses > 0)
        --m_nUses;
    if (m_nUses == 0 && m_pDC != nullptr) {
        HDC hDC = m_pDC->Detach();
        if (m_pOwner != nullptr && m_pOwner->GetSafeHwnd() != nullptr)
            ::ReleaseDC(m_pOwner->m_hWnd, hDC);
        delete m_pDC;
        m_pDC = nullptr;
    }
}

CDC* CTempDC::GetDC() {
    if (m_pDC == nullptr) {
        HWND hWnd = m_pOwner != nullptr ? m_pOwner->GetSafeHwnd() : nullptr;
        HDC hDC = ::GetDC(hWnd);
        if (hDC == nullptr)
            return nullptr;
        m_pDC = new CDC;
        m_pDC->Attach(hDC);
    }
    return m_pDC;
}

// ---- definitions

CGridCtrl::CItemDataBase::CItemDataBase(CGridCtrl* pOwner) : m_pOwner(pOwner) {}

CGridCtrl::CItemDataBase::~CItemDataBase() {
    if (m_nFont != static_cast<UINT>(-1) && g_pThisAPP != nullptr)
        g_pThisAPP->ReleaseFont(m_nFont);
}

CGridCtrl::CItemDataBase* CGridCtrl::CItemDataBase::SetFont(UINT nFontID) {
    if (nFontID == m_nFont)
        return this;
    if (g_pThisAPP != nullptr) {
        // The new use is taken before the old one is released. The same font has already returned
        // above, so its use count does not grow.
        if (nFontID != static_cast<UINT>(-1))
            g_pThisAPP->UseFont(nFontID);
        if (m_nFont != static_cast<UINT>(-1))
            g_pThisAPP->ReleaseFont(m_nFont);
    }
    m_nFont = nFontID;
    return this;
}

CGridCtrl::CItemDataBase* CGridCtrl::CItemDataBase::HTMLMode() {
    if (!m_pHtml)
        m_pHtml = std::make_unique<CPPHtmlDrawer>();
    return this;
}

CGridCtrl::CItemDataBase* CGridCtrl::CItemDataBase::SetIntegerField(int bInteger) {
    m_dwAlign = DT_RIGHT;
    m_dwFlags |= fCalc;
    // The grid owns one reformater, made on first demand and lent to the definitions that ask for
    // it. CopyFrom hands the same pointer on to cells, so neither may delete it.
    if (m_pOwner != nullptr) {
        if (!m_pOwner->m_pNumberReformater) {
            m_pOwner->m_pNumberReformater = std::make_unique<CNumberReformater>();
            m_pOwner->m_pNumberReformater->SetParameter(bInteger ? REFPARAM_EMPTY_TEXT : REFPARAM_ZERO_TEXT,
                                                        u"");
        }
        m_pReformater = m_pOwner->m_pNumberReformater.get();
    }
    return this;
}

// ---- cells

CGridCtrl::CItemData::~CItemData() {
    SetInplacedObject(nullptr);
}

// The cell owns its object. m_pObject is switched before the old object is torn down, so calls
// made during IODestroy already see the new one. RemoveObjectFromMap runs before the delete, so
// the grid is not left with a key to a dead object. Passing the current object does nothing;
// otherwise the object being set would be deleted.
void CGridCtrl::CItemData::SetInplacedObject(CxInplaceObject* pObject) {
    if (m_pObject == pObject)
        return;
    CxInplaceObject* pOld = m_pObject;
    m_pObject = pObject;
    if (pOld != nullptr) {
        if (m_pOwner != nullptr)
            m_pOwner->RemoveObjectFromMap(pOld);
        pOld->IODestroy();
        delete pOld;
    }
}

// Builds a cell's settings from its row and column definitions. fReadOnly, fRequired and fCalc
// apply if either side has them, while fRemoveInactive needs both, a missing definition counting
// as consent. Other flags are cleared. For the alignment, group, runtime class, reformater and
// font, a value set on the row beats the column's.
void CGridCtrl::CItemData::CopyFrom(CItemDataBase* pRow, CItemDataBase* pColumn) {
    auto flag = [&](DWORD f) {
        return ((pRow != nullptr && (pRow->m_dwFlags & f) != 0) ||
                (pColumn != nullptr && (pColumn->m_dwFlags & f) != 0));
    };
    DWORD dwFlags = 0;
    if (flag(fReadOnly))
        dwFlags |= fReadOnly;
    if (flag(fRequired))
        dwFlags |= fRequired;
    if (flag(fCalc))
        dwFlags |= fCalc;
    const bool bRowRemove = pRow == nullptr || (pRow->m_dwFlags & fRemoveInactive) != 0;
    const bool bColumnRemove = pColumn == nullptr || (pColumn->m_dwFlags & fRemoveInactive) != 0;
    if (bRowRemove && bColumnRemove)
        dwFlags |= fRemoveInactive;
    m_dwFlags = dwFlags;
    const int tR = pRow != nullptr ? pRow->m_nTransparency : 0;
    const int tC = pColumn != nullptr ? pColumn->m_nTransparency : 0;
    // Combines the two transparencies like layers: row 50 and column 20 give 100 - 50 * 80 / 100 =
    // 60. If either is 100, the result is 100.
    m_nTransparency = static_cast<BYTE>(100 - (100 - tR) * (100 - tC) / 100);
    auto pick = [&](auto member, auto unset) {
        if (pRow != nullptr && pRow->*member != unset)
            return pRow->*member;
        return pColumn != nullptr ? pColumn->*member : unset;
    };
    m_dwAlign = pick(&CItemDataBase::m_dwAlign, static_cast<DWORD>(-1));
    m_dwGroupID = pick(&CItemDataBase::m_dwGroupID, static_cast<DWORD>(-1));
    m_pRuntime = pick(&CItemDataBase::m_pRuntime, static_cast<CRuntimeClass*>(nullptr));
    m_pReformater = pick(&CItemDataBase::m_pReformater, static_cast<CStringReformater*>(nullptr));
    const UINT nFont = pick(&CItemDataBase::m_nFont, static_cast<UINT>(-1));
    if (nFont != static_cast<UINT>(-1))
        SetFont(nFont);
}

int CGridCtrl::CItemData::SafeSetText(CxString sText, int bStateValid) {
    // A text the reformater refuses leaves the cell as it was. An accepted one sets the height to
    // -1, which marks it as not yet measured.
    if (m_pReformater != nullptr && !m_pReformater->ReformateString(sText, REFPARAM_DISPLAY))
        return 0;
    SetStateValid(bStateValid);
    m_sText = sText;
    m_nHeight = -1;
    return 1;
}

// Right and bottom of -1 mark a cell that is in a group without owning it. Top then goes to the
// high 32 bits and left to the low ones, cast to unsigned so that its sign cannot spill into top:
// 2 and 3 give 0x0000000200000003.
LONGLONG CGridCtrl::CItemData::IsGrouped() const {
    if (m_rcGroup.right == -1 && m_rcGroup.bottom == -1)
        return (static_cast<LONGLONG>(m_rcGroup.top) << 32) | static_cast<ULONG>(m_rcGroup.left);
    return -1;
}

int CGridCtrl::CItemData::IsGroupOwner(CSize& span) const {
    if (m_rcGroup.right == -1 && m_rcGroup.bottom == -1)
        return 0;
    if (m_rcGroup.right == m_rcGroup.left && m_rcGroup.bottom == m_rcGroup.top)
        return 0;
    span.cx = m_rcGroup.right - m_rcGroup.left;
    span.cy = m_rcGroup.bottom - m_rcGroup.top;
    return 1;
}

// A fixed height wins; otherwise the height is measured once and kept until it is reset to -1. The
// same pass fills m_nBestWidth and notes in fSizeChanged whether the height differs from the
// previous measurement. Without a DC the grid's general item height is returned and not cached.
int CGridCtrl::CItemData::GetItemHeight(CGridCtrl* pGrid, int nColumn) {
    if (m_nFixedHeight != -1)
        return m_nFixedHeight;
    if (m_nHeight == -1) {
        CTempDCUse use(pGrid->m_tempDC);
        CDC* pDC = pGrid->GetTempDC();
        if (pDC == nullptr)
            return pGrid->GetItemHeight();
        // The temporary DC may be new or hold another cell's font: what the grid last selected
        // into a DC says nothing about this one.
        pGrid->m_nFontInDC = static_cast<UINT>(-2);
        pGrid->SetFont(pDC, m_nFont);
        // An empty cell is measured with sample letters, so it gets the height of a line of text
        // instead of collapsing.
        const CString sText = m_sText.IsEmpty() ? CString(u"Ay") : m_sText;
        const int nVisible = pGrid->DeclaredToVisible(nColumn);
        CRect rcItem;
        int nWidth = 0;
        if (nVisible >= 0 && pGrid->GetHeaderCtrl()->GetSafeHwnd() != nullptr &&
            pGrid->GetHeaderCtrl()->GetItemRect(nVisible, &rcItem))
            nWidth = rcItem.Width();
        int nMeasured = 0;
        int nMeasuredWidth = 0;
        if (m_pHtml) {
            // nWidth stays 0 for a column without a visible header item, so the maximum keeps the
            // limit at 1 or more.
            m_pHtml->SetMaxWidth(std::max(1, nWidth - 2 * kSmallMargin));
            SIZE size{};
            m_pHtml->PrepareOutput(pDC->m_hDC, sText, &size);
            nMeasured = size.cy + 2;
            nMeasuredWidth = size.cx;
        } else {
            // DT_CALCRECT draws nothing and resizes rc to fit the text. Without a word break flag,
            // a long text does not wrap to the column width.
            CRect rc(0, 0, 9, 9);
            pDC->DrawText(sText, &rc, DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS);
            nMeasured = rc.Height() + 2;
            nMeasuredWidth = rc.Width();
        }
        m_nBestWidth = nMeasuredWidth + 2 * kSmallMargin;
        pGrid->m_nFontInDC = static_cast<UINT>(-2);
        // The comparison has to come before m_nPrevHeight is overwritten. That field is separate
        // because m_nHeight is reset to -1 when the text changes.
        SetCellFlag(fSizeChanged, nMeasured != m_nPrevHeight);
        m_nPrevHeight = nMeasured;
        m_nHeight = nMeasured;
    }
    return m_nHeight;
}

int CGridCtrl::CItemData::GetBestWidth(CGridCtrl* pGrid, int nColumn) {
    if (m_nHeight == -1 || m_nBestWidth == -1) {
        // GetItemHeight returns early for a fixed height and would not measure the width, so the
        // fixed height is lifted for the call and put back afterwards.
        const int nFixed = m_nFixedHeight;
        m_nFixedHeight = -1;
        m_nHeight = -1;
        GetItemHeight(pGrid, nColumn);
        m_nFixedHeight = nFixed;
    }
    return m_nBestWidth;
}

// ---- the grid

CGridCtrl::CGridCtrl() {
    m_items.reserve(1001);
    m_lines.reserve(1001);
    m_heights.reserve(123);
    m_bSortingOff = 1;
}

// Dying cells call back into this grid through RemoveObjectFromMap, so they are cleared here,
// while the other members still exist.
CGridCtrl::~CGridCtrl() {
    DestroyEditor();
    m_items.clear();
    m_lines.clear();
    m_columns.clear();
}

void* CGridCtrl::GetBaseClass(UINT nID, LPCWSTR pszName) {
    if (nID == idGridCtrl)
        return this;
    if (void* p = CxListCtrlBase::GetBaseClass(nID, pszName))
        return p;
    if (nID == idStateInString)
        return static_cast<CxStateInString*>(this);
    if (nID == idBaseClass)
        return static_cast<CBaseClass*>(static_cast<CCoWnd*>(this));
    return nullptr;
}

// m_columns runs parallel to the declared columns of CxColumns, so a definition is inserted at the
// index just handed out.
int CGridCtrl::RegisterColumn(LPCWSTR pszCaption, int nWidth, UINT nFormat, int bVisible, UINT nFlags) {
    const int nIndex = CxColumns::RegisterColumn(pszCaption, nWidth, nFormat, bVisible, nFlags);
    ItemsMapInsertColumn(nIndex);
    return nIndex;
}

CGridCtrl::CItemDataBase* CGridCtrl::RegisterField(CxField* pField, int bRequired, LPCWSTR pszCaption,
                                                   int* pIndex, UINT nFlags) {
    CxColumns::RegisterField(pField, pszCaption, nFlags);
    m_columns.push_back(std::make_unique<CItemDataBase>(this));
    CItemDataBase* pDef = m_columns.back().get();
    pDef->SetRequired(bRequired & 1);
    if (pIndex != nullptr)
        *pIndex = static_cast<int>(m_columns.size()) - 1;
    return pDef;
}

void CGridCtrl::End() {
    CxListCtrlBase::End();
    m_objects.clear();
    m_objects.reserve(static_cast<size_t>(150 * GetVisibleCount() + 1));
    m_bSelChanging = 0;
    if (m_bBatch) {
        const int bPrev = SetBatchMode(0);
        OnCellFocus(-1, -1, nullptr);
        SetBatchMode(bPrev);
    }
    OnNewEmptyRecord(0);
    if (GetDrawer() != nullptr && m_header.GetSafeHwnd() != nullptr)
        m_header.RecalcSizes();
    m_nHeaderRepaint = 3;
}

int CGridCtrl::OnCreateHeader() {
    DWORD dwStyle = 0x14000284;
    // The header can be rearranged by dragging only while column marking is off; SetExtendedStyle
    // applies the same rule when the style changes later.
    if ((m_dwExStyle & gsColumnMarking) == 0)
        dwStyle |= HDS_DRAGDROP;
    if (!m_header.Create(dwStyle, CRect(0, 0, 1, 1), this, kListHeaderID))
        return 0;
    m_sortList.clear();
    m_header.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font.m_hObject), 0);
    m_header.SetCoParent(this);
    return 1;
}

void CGridCtrl::Reset() {
    // The state is stored first, while columns and cells still exist. The editor goes before the
    // cells that SetItemCount(-1) erases, and with the count at -1 the grid again takes its size
    // from its cells.
    if (!m_columns.empty())
        StoreState();
    DestroyEditor();
    SetItemCount(-1);
    m_offsets.clear();
    m_nOffsetsValid = -1;
    m_objects.clear();
    m_nCurRow = -1;
    m_nCurColumn = -1;
    m_columns.clear();
    ItemsMapRemoveAll();
    SelectItem(-1, -1);
    m_selection.clear();
    CxListCtrlBase::Reset();
}

CGridCtrl::CItemDataBase* CGridCtrl::GetColumnDef(int nColumn) {
    if (nColumn < 0 || nColumn >= static_cast<int>(m_columns.size()))
        AfxThrowInvalidArgException();
    return m_columns[static_cast<size_t>(nColumn)].get();
}

CGridCtrl::CItemDataBase* CGridCtrl::GetItemDef(int nRow, int bCreate) {
    auto it = m_lines.find(nRow);
    if (it != m_lines.end())
        return it->second.get();
    if (!bCreate)
        return nullptr;
    auto& slot = m_lines[nRow];
    slot = std::make_unique<CItemDataBase>(this);
    return slot.get();
}

// Finds a cell in the sparse map. Negative positions give null, and a column past the end throws.
// With bCreate a missing cell is built from the row and column definitions as they are at that
// moment, so later changes to them do not reach it through this call.
CGridCtrl::CItemData* CGridCtrl::ItemsMapGetItemData(int nRow, int nColumn, int bCreate) {
    if (nColumn < 0 || nRow < 0)
        return nullptr;
    if (nColumn >= static_cast<int>(m_columns.size()))
        AfxThrowInvalidArgException();
    auto it = m_items.find(nRow);
    // A stored row may be shorter than m_columns when columns were added after it was made, so its
    // size is tested before indexing.
    if (it != m_items.end() && nColumn < static_cast<int>(it->second.size()) &&
        it->second[static_cast<size_t>(nColumn)])
        return it->second[static_cast<size_t>(nColumn)].get();
    if (!bCreate)
        return nullptr;
    CellRow& row = m_items[nRow];
    if (row.size() < m_columns.size())
        row.resize(m_columns.size());
    auto cell = std::make_unique<CItemData>(this);
    cell->CopyFrom(GetItemDef(nRow, 0), m_columns[static_cast<size_t>(nColumn)].get());
    CItemData* p = cell.get();
    row[static_cast<size_t>(nColumn)] = std::move(cell);
    // IMGetItemData may have remembered that this cell does not exist, so the lookup is corrected
    // as soon as it does.
    if (m_nLookupRow == nRow && m_nLookupColumn == nColumn)
        m_pLookup = p;
    if (nRow > m_nHighestRow) {
        m_nHighestRow = nRow;
        PostReloadData(rlfItems, 50);
    }
    return p;
}

CGridCtrl::CItemDataBase* CGridCtrl::ItemsMapGetItemDataBase(int nRow, int nColumn) {
    if (nRow == -1 && nColumn == -1)
        return nullptr;
    if (nRow == -1)
        return GetColumnDef(nColumn);
    if (nColumn == -1)
        return GetItemDef(nRow, 1);
    return ItemsMapGetItemData(nRow, nColumn, 1);
}

// A negative count erases everything. Cells, row definitions and heights go together, the highest
// row is found anew, and the lookup is dropped because it may point to an erased cell.
void CGridCtrl::EraseRowsFrom(int nCount) {
    for (auto it = m_items.begin(); it != m_items.end();) {
        if (nCount < 0 || it->first >= nCount) {
            for (auto& cell : it->second)
                if (cell && cell->m_pObject != nullptr && m_pEditor == nullptr)
                    cell->SetInplacedObject(nullptr);
            it = m_items.erase(it);
        } else {
            ++it;
        }
    }
    std::erase_if(m_lines, [&](const auto& e) { return nCount < 0 || e.first >= nCount; });
    std::erase_if(m_heights, [&](const auto& e) { return nCount < 0 || e.first >= nCount; });
    m_nHighestRow = 0;
    for (const auto& e : m_items)
        m_nHighestRow = std::max(m_nHighestRow, e.first);
    ForgetLookup();
}

// With 0 or more the row count is fixed and rows from nCount on lose their contents. A negative
// value empties the grid and lets the count follow the cells again.
void CGridCtrl::SetItemCount(int nCount) {
    m_nFixedCount = nCount < 0 ? -1 : nCount;
    if (nCount < 0)
        EraseRowsFrom(-1);
    else
        EraseRowsFrom(nCount);
    ClearOffsetCache(-1);
    PostReloadData(rlfItems, 50);
}

void CGridCtrl::ItemsMapInsertRow(int nRow) {
    // Keys of an unordered_map cannot be changed in place, so the map is rebuilt: inserting at 3
    // turns key 3 into 4 and keeps 2. The cells sit behind pointers that are moved along, so a
    // CItemData address stays valid.
    auto moveKeys = [nRow](auto& map) {
        std::remove_reference_t<decltype(map)> moved;
        moved.reserve(map.bucket_count());
        for (auto& e : map)
            moved.emplace(e.first >= nRow ? e.first + 1 : e.first, std::move(e.second));
        map.swap(moved);
    };
    moveKeys(m_items);
    moveKeys(m_lines);
    moveKeys(m_heights);
    m_nHighestRow = 0;
    for (const auto& e : m_items)
        m_nHighestRow = std::max(m_nHighestRow, e.first);
    for (auto& e : m_objects)
        if (e.second.nRow >= nRow)
            ++e.second.nRow;
    // The fixed count grows here, but ItemsMapRemoveRow does not lower it; IMDeleteItem and
    // DynamicAreaRemoveRow do that themselves.
    if (m_nFixedCount >= 0)
        ++m_nFixedCount;
    if (m_nCurRow >= nRow && m_nCurRow >= 0)
        ++m_nCurRow;
    ForgetLookup();
    ClearOffsetCache(nRow - 1);
}

void CGridCtrl::ItemsMapRemoveRow(int nRow) {
    // The row is erased before the shift because emplace does not overwrite: with its key still
    // there, the next row would move onto the same number and one of the two would be lost.
    if (auto it = m_items.find(nRow); it != m_items.end())
        m_items.erase(it);
    m_lines.erase(nRow);
    m_heights.erase(nRow);
    auto moveKeys = [nRow](auto& map) {
        std::remove_reference_t<decltype(map)> moved;
        moved.reserve(map.bucket_count());
        for (auto& e : map)
            moved.emplace(e.first > nRow ? e.first - 1 : e.first, std::move(e.second));
        map.swap(moved);
    };
    moveKeys(m_items);
    moveKeys(m_lines);
    moveKeys(m_heights);
    m_nHighestRow = 0;
    for (const auto& e : m_items)
        m_nHighestRow = std::max(m_nHighestRow, e.first);
    for (auto& e : m_objects)
        if (e.second.nRow > nRow)
            --e.second.nRow;
    if (m_nCurRow > nRow)
        --m_nCurRow;
    if (m_nLastEditRow > nRow)
        --m_nLastEditRow;
    ForgetLookup();
    ClearOffsetCache(nRow - 1);
}

void CGridCtrl::ItemsMapInsertColumn(int nColumn) {
    nColumn = std::clamp(nColumn, 0, static_cast<int>(m_columns.size()));
    m_columns.insert(m_columns.begin() + nColumn, std::make_unique<CItemDataBase>(this));
}

void CGridCtrl::ItemsMapRemoveColumn(int nColumn) {
    if (nColumn < 0 || nColumn >= static_cast<int>(m_columns.size()))
        AfxThrowInvalidArgException();
    m_columns.erase(m_columns.begin() + nColumn);
}

void CGridCtrl::ItemsMapRemoveAll() {
    m_items.clear();
    m_lines.clear();
    m_heights.clear();
    m_nHighestRow = 0;
    ForgetLookup();
    ClearOffsetCache(-1);
}

void CGridCtrl::SetItemText(int nRow, int nColumn, LPCWSTR pszText, int bAutoGenerated) {
    IMSetItemText(nRow, nColumn, pszText);
    PostReloadData(rlfItems, 50);
    CItemData* pCell = ItemsMapGetItemData(nRow, nColumn, 0);
    if (pCell == nullptr)
        return;
    if (pCell->m_pObject != nullptr) {
        if (CWnd* pWnd = pCell->m_pObject->IOGetWnd(); pWnd != nullptr && pWnd->GetSafeHwnd() != nullptr)
            pWnd->SetWindowText(pszText);
    }
    pCell->SetAutoGenerated(bAutoGenerated & 1);
}

CGridCtrl::CItemData* CGridCtrl::SetItemTextAndGetData(int nRow, int nColumn, LPCWSTR pszText) {
    SetItemText(nRow, nColumn, pszText, 0);
    return ItemsMapGetItemData(nRow, nColumn, 0);
}

void CGridCtrl::CopyText(int nFromRow, int nFromColumn, int nToRow, int nToColumn, int bAutoGenerated) {
    CItemData* pFrom = ItemsMapGetItemData(nFromRow, nFromColumn, 0);
    const CString sText = pFrom != nullptr ? pFrom->GetText() : CString();
    SetItemText(nToRow, nToColumn, sText, bAutoGenerated);
}

// Column -1 colours the row definition and row -1 the column definition. The transparency is
// applied to single cells, and a value of 100 or more leaves the present one.
void CGridCtrl::SetItemColor(int nRow, int nColumn, COLORREF crBack, COLORREF crText, BYTE nTransparency) {
    if (nColumn == -1) {
        GetItemDef(nRow, 1)->SetColor(crBack, crText);
    } else if (nRow == -1) {
        GetColumnDef(nColumn)->SetColor(crBack, crText);
    } else {
        CItemData* pCell = ItemsMapGetItemData(nRow, nColumn, 1);
        pCell->SetColor(crBack, crText);
        if (nTransparency < 100)
            pCell->SetTransparency(nTransparency);
    }
    if (GetSafeHwnd() != nullptr)
        Invalidate(FALSE);
}

void CGridCtrl::SetHeight(int nRow, int nHeight) {
    m_heights[nRow] = nHeight;
    ClearOffsetCache(nRow - 1);
    PostReloadData(rlfInplace | rlfItems, 50);
}

void CGridCtrl::SetExtendedStyle(DWORD dwStyle) {
    EndTracking();
    if (((dwStyle ^ m_dwExStyle) & gsColumnMarking) != 0 && m_header.GetSafeHwnd() != nullptr) {
        if ((dwStyle & gsColumnMarking) != 0)
            m_header.ModifyStyle(HDS_DRAGDROP, 0);
        else
            m_header.ModifyStyle(0, HDS_DRAGDROP);
    }
    m_dwExStyle = dwStyle;
    PostReloadData(rlfAll, 50);
}

// Returns the former mode so that callers can restore it when batches nest. On leaving batch mode
// the window is redrawn, and a reload still pending from the batch is posted again.
int CGridCtrl::SetBatchMode(int bBatch) {
    const int bPrev = m_bBatch;
    bBatch = bBatch ? 1 : 0;
    if (bBatch != m_bBatch) {
        m_bBatch = bBatch;
        if (GetSafeHwnd() != nullptr) {
            SetRedraw(!bBatch);
            if (!bBatch) {
                Invalidate(FALSE);
                if (GetPendingReloadFlags() != 0)
                    PostReloadData(0, 50);
            }
        }
    }
    return bPrev;
}

int CGridCtrl::ItemsIsRowEmpty(int nRow, int nFirstColumn, int nEndColumn) {
    auto it = m_items.find(nRow);
    if (it == m_items.end())
        return 1;
    const int nEnd = nEndColumn < 0 ? GetVisibleCount() : nEndColumn;
    for (int c = std::max(nFirstColumn, 0); c < nEnd && c < static_cast<int>(it->second.size()); ++c) {
        const CItemData* p = it->second[static_cast<size_t>(c)].get();
        if (p != nullptr && !p->GetText().IsEmpty() && !p->IsAutoGenerated())
            return 0;
    }
    return 1;
}

int CGridCtrl::IsGridEmpty() {
    for (const auto& e : m_items)
        for (const auto& p : e.second)
            if (p && !p->GetText().IsEmpty() && !p->IsAutoGenerated())
                return 0;
    return 1;
}

void CGridCtrl::GetRows(CxMap<int, int>& rows) {
    for (const auto& e : m_items)
        if (auto* p = rows.AddElement(e.first))
            p->value = e.first;
}

int CGridCtrl::GetCurSel(int& nRow, int& nColumn) const {
    nRow = m_nCurRow;
    nColumn = m_nCurColumn;
    return nRow != -1 && nColumn != -1;
}

// The map gives the quick answer; an object not entered there is searched for in the cells. Row
// and column are unchanged when 0 is returned.
int CGridCtrl::FindCellByObject(CxInplaceObject* pObject, int& nRow, int& nColumn) {
    if (auto it = m_objects.find(pObject); it != m_objects.end()) {
        nRow = it->second.nRow;
        nColumn = it->second.nColumn;
        return 1;
    }
    for (const auto& e : m_items) {
        for (size_t c = 0; c < e.second.size(); ++c) {
            if (e.second[c] && e.second[c]->m_pObject == pObject) {
                nRow = e.first;
                nColumn = static_cast<int>(c);
                return 1;
            }
        }
    }
    return 0;
}

// nRow is the last row whose offset stays valid, so callers pass the changed row minus 1. The
// minimum keeps a later call from widening the range: valid up to 20, a change in row 5 lowers it
// to 4, and a change in row 10 then leaves it at 4.
void CGridCtrl::ClearOffsetCache(int nRow) {
    m_nCachedItem = -1;
    m_nFirstVisible = -1;
    if (nRow < 0)
        m_nOffsetsValid = -1;
    else
        m_nOffsetsValid = std::min(m_nOffsetsValid, nRow);
}

int CGridCtrl::DeclaredToVisible(int nColumn) {
    if (nColumn < 0 || nColumn >= GetDeclaredCount())
        return -1;
    return GetColumnData(nColumn)->nVisibleIndex;
}

int CGridCtrl::VisibleToDeclared(int nVisible) {
    if (nVisible < 0 || nVisible >= GetVisibleCount())
        return -1;
    return GetVisibleColumn(nVisible)->nDeclIndex;
}

// ---- item manager

int CGridCtrl::IMGetItemCount() {
    // Without a fixed count the highest row decides. It is 0 in an empty grid too, so such a grid
    // reports one row.
    return m_nFixedCount >= 0 ? m_nFixedCount : m_nHighestRow + 1;
}

int CGridCtrl::IMInsertItem(int nPos, LPCWSTR pszText, long* pID) {
    ItemsMapInsertRow(nPos);
    if (pszText != nullptr && *pszText != 0 && !m_columns.empty())
        IMSetItemText(nPos, 0, pszText);
    if (pID != nullptr)
        *pID = nPos;
    if (GetSafeHwnd() != nullptr)
        Invalidate(FALSE);
    PostReloadData(rlfItems, 50);
    return nPos;
}

int CGridCtrl::IMDeleteItem(int nPos) {
    if (nPos < 0 || nPos >= IMGetItemCount())
        return 0;
    ItemsMapRemoveRow(nPos);
    if (m_nFixedCount > 0)
        --m_nFixedCount;
    PostReloadData(rlfItems, 50);
    return 1;
}

void CGridCtrl::IMSetItemText(int nPos, int nColumn, LPCWSTR pszText) {
    CItemData* pCell = ItemsMapGetItemData(nPos, nColumn, 1);
    if (pCell == nullptr)
        return;
    pCell->SetStateValid(0);
    pCell->SetText(pszText);
    pCell->ForgetHeight();
    ClearOffsetCache(nPos - 1);
    // Called after the text is stored, so an override that reads the cell gets the new value.
    OnItemChanged(nPos, nColumn);
    if (GetSafeHwnd() != nullptr)
        Invalidate(FALSE);
}

void CGridCtrl::IMGetItemText(int nPos, int nColumn, CxString& sText) {
    CItemData* pCell = ItemsMapGetItemData(nPos, nColumn, 0);
    if (pCell == nullptr) {
        sText.Empty();
        return;
    }
    // While the current cell has an open editor window, that window's text is the answer, so
    // SISSaveState also saves what is being typed.
    if (nPos == m_nCurRow && nColumn == m_nCurColumn && pCell->m_pObject != nullptr) {
        CWnd* pWnd = pCell->m_pObject->IOGetWnd();
        if (pWnd != nullptr && pWnd->GetSafeHwnd() != nullptr) {
            CString s;
            pWnd->GetWindowText(s);
            sText = s;
            return;
        }
    }
    sText = pCell->GetText();
}

void CGridCtrl::IMSetItemData(int nPos, int nColumn, DWORD dwData) {
    CItemData* pCell = nullptr;
    // A remembered null is not accepted here, since the cell has to be created; IMGetItemData
    // takes it as the answer that there is no cell. Repeated access to one cell avoids the map
    // search.
    if (m_nLookupRow == nPos && m_nLookupColumn == nColumn && m_pLookup != nullptr) {
        pCell = m_pLookup;
    } else {
        pCell = ItemsMapGetItemData(nPos, nColumn, 1);
        m_nLookupRow = nPos;
        m_nLookupColumn = nColumn;
        m_pLookup = pCell;
    }
    if (pCell != nullptr)
        pCell->SetItemData(dwData);
}

DWORD CGridCtrl::IMGetItemData(int nPos, int nColumn) {
    CItemData* pCell = nullptr;
    if (m_nLookupRow == nPos && m_nLookupColumn == nColumn) {
        pCell = m_pLookup;
    } else {
        pCell = ItemsMapGetItemData(nPos, nColumn, 0);
        m_nLookupRow = nPos;
        m_nLookupColumn = nColumn;
        m_pLookup = pCell;
    }
    return pCell != nullptr ? pCell->GetItemData() : static_cast<DWORD>(-1);
}

DWORD CGridCtrl::IMGetItemDrawStyle(int nPos, int nColumn) {
    CItemData* pCell = ItemsMapGetItemData(nPos, nColumn, 0);
    DWORD dwAlign = pCell != nullptr ? pCell->GetAlign() : static_cast<DWORD>(-1);
    if (dwAlign != static_cast<DWORD>(-1)) {
        if (nColumn >= 0 && nColumn < static_cast<int>(m_columns.size()) &&
            m_columns[static_cast<size_t>(nColumn)]->GetAlign() != static_cast<DWORD>(-1))
            dwAlign = m_columns[static_cast<size_t>(nColumn)]->GetAlign();
        if (CItemDataBase* pRow = GetItemDef(nPos, 0);
            pRow != nullptr && pRow->GetAlign() != static_cast<DWORD>(-1))
            dwAlign = pRow->GetAlign();
    }
    return dwAlign == static_cast<DWORD>(-1) ? 0 : dwAlign;
}

void CGridCtrl::OnInplacedChidSetFocus(CxInplaceObject* pChild) {
    int nRow = -1;
    int nColumn = -1;
    // Moves the current cell to the editor that received the focus. An object that belongs to no
    // cell changes nothing.
    if (FindCellByObject(pChild, nRow, nColumn) && (nRow != m_nCurRow || nColumn != m_nCurColumn)) {
        m_nCurRow = nRow;
        m_nCurColumn = nColumn;
        m_nLastEditRow = nRow;
        m_nLastEditColumn = nColumn;
        if (GetSafeHwnd() != nullptr)
            Invalidate(FALSE);
    }
}

void CGridCtrl::OnSelectionChanged(int nNewPos, int nOldPos) {
    (void)nOldPos;
    // SelectItem takes the column first; the current column is kept.
    SelectItem(m_nCurColumn, nNewPos);
}

// ---- state string

DX_RESULT CGridCtrl::SISSaveState(CxString& sOut) {
    CxStringArchive archive(0);
    CArchive& ar = archive;
    const int nColumns = GetVisibleCount();
    const int nRows = IMGetItemCount();
    // The format is the column count, the row count, then the texts column by column in visible
    // order. SISLoadState reads in this order, so the two must change together.
    ar << static_cast<LONG>(nColumns);
    ar << static_cast<LONG>(nRows);
    for (int v = 0; v < nColumns; ++v) {
        const int c = VisibleToDeclared(v);
        for (int r = 0; r < nRows; ++r) {
            CxString sText;
            IMGetItemText(r, c, sText);
            ar << static_cast<const CString&>(sText);
        }
    }
    CString sPacked;
    archive.Pack(sPacked);
    sOut = sPacked;
    return 1;
}

BOOL CGridCtrl::SISLoadState(LPCWSTR pszText) {
    CxStringArchive archive(1);
    if (pszText == nullptr || !archive.Unpack(pszText))
        return 0;
    try {
        CArchive& ar = archive;
        LONG nColumns = 0;
        LONG nRows = 0;
        ar >> nColumns;
        ar >> nRows;
        if (nColumns < 0 || nRows < 0)
            return 0;
        for (int v = 0; v < nColumns; ++v) {
            for (int r = 0; r < nRows; ++r) {
                CString sText;
                // The text is read before the column is checked; skipping the read for a column
                // that no longer exists would shift the texts behind it.
                ar >> sText;
                const int c = VisibleToDeclared(v);
                if (c >= 0)
                    SetItemText(r, c, sText, 0);
            }
        }
    } catch (CException* e) {
        // Data that ends too early makes the archive throw. Cells filled before that keep their
        // new texts, although 0 is returned.
        e->Delete();
        return 0;
    }
    return 1;
}
