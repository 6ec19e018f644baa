/*
 * Keeps bands of rows that grow while the user types and shrink when the focus leaves them, and
 * passes values between grid cells and bound fields. Areas are row bounds in m_areas; inserting or
 * removing a row shifts those bounds together with the cells of the base grid. OnModify and
 * OnCellChangeFocus drive the growing and clipping. A connection is found by cell in m_cells when
 * a cell changes, and by id in m_byID when a field calls back.
 */
#include "pelmarlib/lists/CDynamicGrid.h"

#include <algorithm>
#include <cstring>

#include "pelmarlib/core/Crc32.h"

size_t CDynamicGrid::CellKeyHash::operator()(long long key) const {
    // Row first, both 32-bit.
    const int32_t parts[2] = {static_cast<int32_t>(key >> 32), static_cast<int32_t>(key & 0xFFFFFFFF)};
    const LONG c = static_cast<LONG>(CalcCrc(parts, sizeof(parts), static_cast<UINT>(-1)));
    constexpr LONG q = 127773;
    constexpr LONG r = 2836;
    // 16807 * 127773 + 2836 = 2147483647, so this split yields 16807 * c modulo 2147483647. c may
    // be negative, but h stays above -2147483647 and one addition brings it into range.
    long long h = 16807LL * (c % q) - static_cast<long long>(r) * (c / q);
    if (h < 0)
        h += 2147483647;
    return static_cast<size_t>(h);
}

CDynamicGrid::CDynamicGrid() {
    m_areas.reserve(2749);
    m_cells.reserve(2749);
    m_byID.reserve(2749);
    SetStateVariableName(u"CDClientPriemSub_CDynamicGrid");
}

CDynamicGrid::~CDynamicGrid() {
    m_cells.clear();
    m_byID.clear();
}

const CDynamicGrid::ARDATA* CDynamicGrid::FindArea(int nID) const {
    auto it = m_areas.find(nID);
    return it != m_areas.end() ? &it->second : nullptr;
}

int CDynamicGrid::RegisterDynamicArea(int nFirstRow, int nLastRow, int nFirstColumn, int nEndColumn) {
    if (nLastRow == -1)
        nLastRow = nFirstRow;
    if (nFirstRow < 0 || nLastRow < nFirstRow)
        return -1;
    int nMax = 0;
    for (const auto& e : m_areas) {
        // Two bands overlap when each starts no later than the other ends: 8 to 10 is refused
        // beside 5 to 8. Columns are not compared.
        if (nFirstRow <= e.second.nLastRow && e.second.nFirstRow <= nLastRow)
            return -1;
        nMax = std::max(nMax, e.first);
    }
    // Ids start at 1, so callers can tell a found area by nID > 0 from the -1 of a failed search.
    const int nID = nMax + 1;
    m_areas[nID] = ARDATA{nFirstRow, nLastRow, nFirstColumn, nEndColumn};
    ExpandDynamicArea(nID, 0);
    return nID;
}

int CDynamicGrid::GetDynamicArea(int nID, int& nFirstRow, int& nLastRow) {
    const ARDATA* p = FindArea(nID);
    if (p == nullptr)
        return 0;
    nFirstRow = p->nFirstRow;
    nLastRow = p->nLastRow;
    return 1;
}

int CDynamicGrid::GetDynamicAreaIDFromRow(int nRow) {
    for (const auto& e : m_areas)
        if (nRow >= e.second.nFirstRow && nRow <= e.second.nLastRow)
            return e.first;
    return -1;
}

int CDynamicGrid::GetDynamicAreaFromRow(int nRow, int& nFirstRow, int& nLastRow) {
    const int nID = GetDynamicAreaIDFromRow(nRow);
    if (nID > 0 && GetDynamicArea(nID, nFirstRow, nLastRow))
        return nID;
    return -1;
}

int CDynamicGrid::GetCurrentDynamicAreaID() {
    int nRow = -1;
    int nColumn = -1;
    if (!GetCurSel(nRow, nColumn))
        return -1;
    return GetDynamicAreaIDFromRow(nRow);
}

void CDynamicGrid::DynamicAreaInsertRow(int nRow) {
    for (auto& e : m_areas) {
        // For an area of rows 3 to 6, inserting at 3 moves it to 4 to 7, inserting at 5 stretches
        // it to 3 to 7, and inserting at 7 leaves it alone.
        if (e.second.nFirstRow >= nRow)
            ++e.second.nFirstRow;
        if (e.second.nLastRow >= nRow)
            ++e.second.nLastRow;
    }
    ItemsMapInsertRow(nRow);
    PostReloadData(rlfItems, 50);
}

void CDynamicGrid::DynamicAreaRemoveRow(int nRow) {
    for (auto& e : m_areas) {
        // The comparison is strict here: removing row 3 of an area 3 to 6 gives 3 to 5, while
        // removing row 2 gives 2 to 5.
        if (e.second.nFirstRow > nRow)
            --e.second.nFirstRow;
        if (e.second.nLastRow >= nRow)
            --e.second.nLastRow;
    }
    ItemsMapRemoveRow(nRow);
    // A fixed row count shrinks with the row; a growing grid's count already followed the cells, and
    // lowering it again would delete the last row's cells.
    if (GetFixedItemCount() >= 0)
        SetItemCount(GetFixedItemCount() - 1);
    PostReloadData(rlfItems, 50);
}

int CDynamicGrid::AreaEmptyRow(const ARDATA& area, int nRow) {
    return ItemsIsRowEmpty(nRow, area.nFirstColumn, area.nEndColumn);
}

int CDynamicGrid::ExpandDynamicArea(int nID, int bForce) {
    auto it = m_areas.find(nID);
    if (it == m_areas.end())
        return 0;
    if (!bForce && AreaEmptyRow(it->second, it->second.nLastRow))
        return 1;
    // The area's last row is raised after the insert; raised before, the insert at nNew would
    // raise it a second time. OnAddDynamicAreaRow therefore still sees the old bounds.
    const int nNew = it->second.nLastRow + 1;
    DynamicAreaInsertRow(nNew);
    OnAddDynamicAreaRow(nNew);
    // The insert at the row after the last one left the area as it was.
    ++m_areas[nID].nLastRow;
    return 1;
}

void CDynamicGrid::OnAddDynamicAreaRow(int nRow) {
    if (nRow == 0)
        return;
    for (int v = 0; v < GetVisibleCount(); ++v) {
        const int c = GetVisibleColumn(v)->nDeclIndex;
        CItemData* pAbove = ItemsMapGetItemData(nRow - 1, c, 0);
        if (pAbove == nullptr)
            continue;
        CItemData* pCell = ItemsMapGetItemData(nRow, c, 1);
        pCell->CopyFrom(pAbove, nullptr);
        // CopyFrom does not take over colours, so they are set separately. The text is not copied,
        // which leaves the new row empty.
        pCell->SetColor(pAbove->GetBkColor(), pAbove->GetTextColor());
    }
}

int CDynamicGrid::ClipDynamicArea(int nID) {
    if (m_areas.find(nID) == m_areas.end())
        return 0;
    for (int nRow = m_areas[nID].nFirstRow + 1; nRow < m_areas[nID].nLastRow; ++nRow) {
        if (AreaEmptyRow(m_areas[nID], nRow))
            DynamicAreaRemoveRow(nRow);
    }
    const ARDATA& area = m_areas[nID];
    if (area.nLastRow - area.nFirstRow == 1 && AreaEmptyRow(area, area.nFirstRow) &&
        AreaEmptyRow(area, area.nLastRow))
        DynamicAreaRemoveRow(area.nLastRow);
    if (GetSafeHwnd() != nullptr)
        UpdateWindow();
    return 1;
}

int CDynamicGrid::SaveArea(int nID) {
    const ARDATA* p = FindArea(nID);
    if (p == nullptr)
        return 0;
    // A copy, so the loop keeps its bounds even if OnSaveArea changes the areas. The entry row is
    // included, and the first refused cell ends the save with earlier cells already handed over.
    const ARDATA area = *p;
    const int nEnd = area.nEndColumn == -1 ? GetVisibleCount() - 1 : area.nEndColumn;
    for (int r = area.nFirstRow; r <= area.nLastRow; ++r) {
        for (int c = std::max(0, area.nFirstColumn); c <= nEnd && c < GetDeclaredCount(); ++c) {
            CItemData* pCell = ItemsMapGetItemData(r, c, 0);
            if (pCell == nullptr || pCell->IsReadOnly())
                continue;
            if (!OnSaveArea(nID, r, c, pCell))
                return 0;
        }
    }
    return 1;
}

void CDynamicGrid::OnCellChangeFocus(CPoint ptOld, CPoint ptNew) {
    int nRow = -1;
    int nColumn = -1;
    GetCurSel(nRow, nColumn);
    if (ptNew.y == nRow)
        return;
    // Set before clipping, because removing a row above it lowers m_nCurRow. Going from row 4 to
    // row 9 while an empty row 4 is removed gives 8 after the clipping, so the new area is looked
    // up from m_nCurRow and not from ptNew.
    m_nCurRow = ptNew.y;
    m_nCurColumn = ptNew.x;
    const int nOldArea = GetDynamicAreaIDFromRow(ptOld.y);
    if (ptOld.y >= 0 && nOldArea > 0) {
        ClipDynamicArea(nOldArea);
        ExpandDynamicArea(nOldArea, 0);
    }
    const int nNewArea = GetDynamicAreaIDFromRow(m_nCurRow);
    if (m_nCurRow >= 0 && nNewArea > 0)
        ExpandDynamicArea(nNewArea, 0);
}

void CDynamicGrid::OnModify(int bModified, int bChanged) {
    CGridCtrl::OnModify(bModified, bChanged);
    const int nID = GetDynamicAreaIDFromRow(m_nCurRow);
    if (m_nCurRow >= 0 && nID > 0 && m_areas[nID].nLastRow == m_nCurRow)
        ExpandDynamicArea(nID, 1);
}

int CDynamicGrid::ConnectCellToField(int nRow, int nColumn, CConnectedField* pField) {
    const int nID = ++m_nLastConnection;
    auto data = std::make_unique<CONNECTIONDATA>();
    data->nRow = nRow;
    data->nColumn = nColumn;
    data->nID = nID;
    // The data sits behind a pointer, so its address stays valid for m_cells. Both maps are filled
    // before Connect, so a call back with this id already finds the cell.
    CONNECTIONDATA* p = data.get();
    m_byID[nID] = std::move(data);
    m_cells[Key(nRow, nColumn)] = p;
    p->listener.Connect(this, pField, static_cast<UINT>(nID), TRUE);
    return nID;
}

void CDynamicGrid::Reset() {
    m_areas.clear();
    // m_cells holds bare pointers into m_byID, so it is emptied first. Area ids begin at 1 again
    // afterwards, while connection ids carry on.
    m_cells.clear();
    m_byID.clear();
    CGridCtrl::Reset();
}

BOOL CDynamicGrid::ConnectedItem_OnFieldChanged(UINT nID, LPCWSTR pszValue, CConnectedItem* pSender) {
    auto it = m_byID.find(static_cast<int>(nID));
    // A change that this cell's own listener sent is not loaded back into the cell.
    if (it != m_byID.end() && pSender != &it->second->listener)
        LoadCell(it->second->nRow, it->second->nColumn, pszValue, nullptr);
    return 1;
}

DX_RESULT CDynamicGrid::SISSaveState(UINT nID, CxString& sValue) {
    auto it = m_byID.find(static_cast<int>(nID));
    if (it == m_byID.end())
        return 4;
    return SaveCell(it->second->nRow, it->second->nColumn, sValue, nullptr);
}

BOOL CDynamicGrid::SISLoadState(UINT nID, LPCWSTR pszValue) {
    auto it = m_byID.find(static_cast<int>(nID));
    if (it == m_byID.end())
        return 0;
    return LoadCell(it->second->nRow, it->second->nColumn, pszValue, nullptr);
}

void CDynamicGrid::OnItemChanged(int nRow, int nColumn) {
    CGridCtrl::OnItemChanged(nRow, nColumn);
    if (m_bLoading)
        return;
    auto it = m_cells.find(Key(nRow, nColumn));
    if (it != m_cells.end())
        it->second->listener.ConnectedItem_OnItemChanged();
}
