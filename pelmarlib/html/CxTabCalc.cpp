/*
 * Builds a cross-table from two trees of lines and a flat array of cells, sums it and writes it as
 * HTML. Three flags mark how much is still valid: mapping a line clears the allocated flag,
 * changing a line's flags clears the initialised flag, and writing a cell value clears the
 * calculated flag. InitTable and Calculate redo the stale stages on demand. Allocation starts from
 * emptied cells, so the lines have to be mapped before values are added. Expanding a line costs a
 * new numbering and visibility pass, while the totals stay.
 */
#include "pelmarlib/html/CxTabCalc.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CAccStringT.h"
#include "pelmarlib/core/CStringVars.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/core/NumberFormat.h"

#include <climits>

namespace {

// GetLink packs its variables under this name and OnProcessURL unpacks them under the same one,
// which is how the table tells its own links from others.
const char16_t kLinkName[] = u"CxTabCalc";

// Without an application object the source text itself is the result.
CString Tr(LPCTSTR text, LPCTSTR key) {
    return g_pThisAPP != nullptr ? CString(g_pThisAPP->TranslateString(text, key, TRUE)) : CString(text);
}

// The message is dropped when there is no application object to collect it.
void ReportError(const CString& text) {
    if (g_pThisAPP != nullptr)
        g_pThisAPP->AddErrorMessage(text.GetString());
}

// The number goes in by placeholder and not by format, so a translation may put {id} wherever its
// grammar needs it.
CString WithID(CString text, long nID) {
    text.Replace(u"{id}", Format(u"%ld", nID).GetString());
    return text;
}

unsigned long Expansion(const CxTabLine* pLine) {
    return pLine->GetFlags() & TABLINE_EXPANSION;
}

} // namespace

// ---- CxTabLine

CxTabLine::CxTabLine(CxTabCalc* pOwner, CxTabLine* pParent, long nID)
    : m_pOwner(pOwner), m_pParent(pParent), m_nID(nID) {}

// Null leaves the line without a title, which is a different state from an empty one, though
// GetLink writes both as nothing.
CxTabLine* CxTabLine::SetTitle(LPCTSTR pszTitle) {
    if (pszTitle == nullptr)
        m_title.reset();
    else
        m_title = CString(pszTitle);
    return this;
}

CxTabLine* CxTabLine::SetStyle(LPCTSTR pszStyle) {
    if (pszStyle == nullptr)
        m_style.reset();
    else
        m_style = CString(pszStyle);
    return this;
}

CxTabLine* CxTabLine::SetData(unsigned long nData) {
    m_nData = nData;
    return this;
}

// Replaces the visibility and the expansion bits together. Visibility depends on the flags of the
// lines above, so the table must walk its trees again.
CxTabLine* CxTabLine::SetFlags(unsigned long nFlags) {
    m_nFlags = nFlags;
    if (m_pOwner != nullptr)
        m_pOwner->ClearInitialised();
    return this;
}

CxTabLine* CxTabLine::Expand(int bExpand) {
    // The expansion bits are cleared before the new ones go in: flags 7 (always open, mode 3)
    // become 3 | 12 = 15 for a non-zero argument and 3 for zero.
    m_nFlags = (m_nFlags & ~TABLINE_EXPANSION) | (bExpand != 0 ? TABLINE_EXPANDED : TABLINE_COLLAPSED);
    if (m_pOwner != nullptr)
        m_pOwner->ClearInitialised();
    return this;
}

// ---- CxTabLineRoot

CxTabLineRoot::CxTabLineRoot(CxTabCalc* pOwner) : CxTabLine(pOwner, nullptr, 0) {
    // The bucket count is set while the map is still empty, before the first Map call.
    m_ids.InitHashTable(10663);
    m_title = Tr(u"Всего", u"CxTabLineRoot::CxTabLineRoot");
    // The root shows its children and offers no link to fold them; mode 3 is neither always shown
    // nor never shown.
    m_nFlags = TABLINE_ALWAYSOPEN | 3;
}

// Adds a line under a parent that must be mapped already. The allocated flag is cleared before the
// checks, so a refused call also makes the next access build the cells anew.
CxTabLine* CxTabLineRoot::Map(long nID, long nParentID) {
    if (m_pOwner != nullptr)
        m_pOwner->ClearAllocated();
    CxTabLine* pFound = nullptr;
    if (m_ids.Lookup(nID, pFound)) {
        ReportError(
            Format(Tr(u"Линия с кодом ID = %d уже присутствует в таблице", u"CxTabLineRoot::Map"), nID));
        return nullptr;
    }
    CxTabLine* pParent = nullptr;
    // The root is not stored in the id map, so its id has to be compared separately.
    if (nParentID == m_nRootID)
        pParent = this;
    else if (!m_ids.Lookup(nParentID, pParent))
        pParent = nullptr;
    if (pParent == nullptr) {
        ReportError(Format(Tr(u"Не найдена линия ID = %d", u"CxTabLineRoot::Map"), nParentID));
        return nullptr;
    }
    // The parent's child array owns the new line; the id map just points to it.
    auto* pLine = new CxTabLine(m_pOwner, pParent, nID);
    m_ids.SetAt(nID, pLine);
    pParent->Add(pLine);
    return pLine;
}

CxTabLine* CxTabLineRoot::GetLine(long nID) const {
    if (nID == m_nRootID)
        return const_cast<CxTabLineRoot*>(this);
    CxTabLine* pLine = nullptr;
    return m_ids.Lookup(nID, pLine) ? pLine : nullptr;
}

// The answer dates from the last Init pass, and an unknown id counts as hidden.
int CxTabLineRoot::IsLineVisible(long nID) const {
    const CxTabLine* pLine = GetLine(nID);
    return pLine != nullptr ? pLine->m_bVisible : 0;
}

int CxTabLineRoot::IsLineExpandble(long nID) const {
    const CxTabLine* pLine = GetLine(nID);
    return pLine != nullptr ? pLine->m_bExpandable : 0;
}

// Walks the tree parent first and gives each line its index, level and visibility. For a root with
// children A and B, where A has a child A1, the indexes are root 0, A 1, A1 2, B 3. AppendTree
// must keep the same order, because m_nIndex is used as a position in the index arrays.
void CxTabLineRoot::InitLine(CxTabLine* pLine, INITD& state) {
    const unsigned long mode = pLine->m_nFlags & TABLINE_VISIBILITY;
    pLine->m_bVisible = (mode == TABLINE_ALWAYSSHOWN || state.bShown) ? 1 : 0;
    if (mode == TABLINE_NEVERSHOWN)
        pLine->m_bVisible = 0;
    // The state belongs to the caller's set of children, so this tells the parent that it has at
    // least one child which folding can hide.
    if (mode != TABLINE_ALWAYSSHOWN && mode != TABLINE_NEVERSHOWN)
        state.bAllSpecial = 0;
    pLine->m_nLevel = state.nDepth;
    pLine->m_nIndex = state.nCounter++;

    const unsigned long expansion = Expansion(pLine);
    INITD child = state;
    child.bAllSpecial = 1;
    // Takes the parent's state and not m_bVisible, so the children of a never-shown line can still
    // appear when that line is open.
    child.bShown = state.bShown && (expansion == TABLINE_EXPANDED || expansion == TABLINE_ALWAYSOPEN) ? 1 : 0;
    // A never-shown line takes up no level: its children get the level it would have had.
    if (mode != TABLINE_NEVERSHOWN)
        ++child.nDepth;
    for (INT_PTR i = 0; i < pLine->GetSize(); ++i)
        InitLine(pLine->GetAt(i), child);
    // Hands the counter back so that the next sibling is numbered after this whole subtree.
    state.nCounter = child.nCounter;
    // A link is offered if folding would change something: with children that are all always shown
    // or never shown, it would not.
    pLine->m_bExpandable = (!child.bAllSpecial && pLine->GetSize() > 0 &&
                            (expansion == TABLINE_COLLAPSED || expansion == TABLINE_EXPANDED))
                               ? 1
                               : 0;
}

void CxTabLineRoot::Init() {
    INITD state{0, 0, 1, 1};
    InitLine(this, state);
}

void CxTabLineRoot::AppendTree(CxTabLine* pLine, CxArray<CxTabLine*>& index) {
    index.Add(pLine);
    for (INT_PTR i = 0; i < pLine->GetSize(); ++i)
        AppendTree(pLine->GetAt(i), index);
}

// Appends to the array, so the caller empties it first. The lines may have new positions, hence
// the cleared flag.
void CxTabLineRoot::BuildNDX(CxArray<CxTabLine*>& index) {
    AppendTree(this, index);
    if (m_pOwner != nullptr)
        m_pOwner->ClearInitialised();
}

// The child lines go first, and the id map is then emptied because its pointers lead to them. The
// root keeps its title and flags.
void CxTabLineRoot::Reset() {
    RemoveAll();
    m_ids.RemoveAll();
}

// ---- CxTabCalc

CxTabCalc::CxTabCalc()
    : m_rows(this), m_cols(this), m_sHeaderCell(u"<td style='background-color:#cccccc'>") {}

CxTabCalc::~CxTabCalc() = default;

void CxTabCalc::AllocTable() {
    m_bInitialised = m_bAllocated = m_bCalculated = FALSE;
    m_cells.RemoveAll();
    m_rowIndex.RemoveAll();
    m_colIndex.RemoveAll();
    // One is added per tree for the root, which the id map does not count: 99 rows and 9 columns
    // need 100 * 10 = 1000 cells. The product is formed in 64 bits so that it can be compared with
    // INT_MAX before it is narrowed.
    const long long nCells =
        (static_cast<long long>(m_rows.GetLineCount()) + 1) * (m_cols.GetLineCount() + 1);
    bool bAllocated = nCells <= INT_MAX;
    if (bAllocated) {
        try {
            m_cells.SetSize(static_cast<INT_PTR>(nCells));
        } catch (CMemoryException* e) {
            // A library exception arrives as a pointer and has to be released through Delete.
            e->Delete();
            bAllocated = false;
        } catch (const std::bad_alloc&) {
            bAllocated = false;
        }
    }
    if (!bAllocated) {
        // The allocated flag stays clear after a failure, so the next InitTable tries again.
        m_cells.RemoveAll();
        ReportError(Tr(u"Ошибка создания таблицы, возможно недостаточно памяти", u"CxTabCalc::AllocTable"));
        return;
    }
    m_rows.BuildNDX(m_rowIndex);
    m_cols.BuildNDX(m_colIndex);
    m_bAllocated = TRUE;
}

// Allocation comes first because it decides which lines exist; numbering and visibility follow. If
// the cells could not be had, the second stage is skipped.
void CxTabCalc::InitTable() {
    if (!m_bAllocated)
        AllocTable();
    if (!m_bAllocated || m_bInitialised)
        return;
    m_rows.Init();
    m_cols.Init();
    m_bInitialised = TRUE;
}

xTabCell* CxTabCalc::Get(long nRowID, long nColID) {
    // The lines' indexes are valid after this call, so it must precede the lookup. The returned
    // pointer holds until the cells are allocated again.
    InitTable();
    CxTabLine* pRow = m_rows.GetLine(nRowID);
    if (pRow == nullptr) {
        ReportError(WithID(Tr(u"Строка с кодом {id} не найдена", u"msgRowWithIDNotFound"), nRowID));
        return nullptr;
    }
    CxTabLine* pCol = m_cols.GetLine(nColID);
    if (pCol == nullptr) {
        ReportError(WithID(Tr(u"Колонка с кодом {id} не найдена", u"msgColWithIDNotFound"), nColID));
        return nullptr;
    }
    // Without cells (the allocation failed) there is nothing to hand out.
    if (!m_bAllocated)
        return nullptr;
    return CellAt(pRow->m_nIndex, pCol->m_nIndex);
}

int CxTabCalc::Add(long nRowID, long nColID, double dValue) {
    m_bCalculated = FALSE;
    xTabCell* pCell = Get(nRowID, nColID);
    if (pCell == nullptr)
        return 0;
    pCell->dValue += dValue;
    return 1;
}

int CxTabCalc::Set(long nRowID, long nColID, double dValue) {
    m_bCalculated = FALSE;
    xTabCell* pCell = Get(nRowID, nColID);
    if (pCell == nullptr)
        return 0;
    pCell->dValue = dValue;
    return 1;
}

// Scales the cell's own value and not its total: own value 10 with a child's 5 gives a total of 25
// after Mul by 2.
int CxTabCalc::Mul(long nRowID, long nColID, double dValue) {
    m_bCalculated = FALSE;
    xTabCell* pCell = Get(nRowID, nColID);
    if (pCell == nullptr)
        return 0;
    pCell->dValue *= dValue;
    return 1;
}

// Every total is summed afresh from the own values, so no cell relies on another cell's dTotal.
void CxTabCalc::Calculate() {
    if (m_bCalculated)
        return;
    InitTable();
    if (!m_bAllocated)
        return;
    m_nPass = 0;
    for (INT_PTR i = 0; i < m_cells.GetSize(); ++i) {
        xTabCell& cell = m_cells[i];
        // The pass numbers used below start at 1, so -1 marks a cell as not yet visited.
        cell.nPass = -1;
        cell.nFlags &= ~1ul;
        cell.dTotal = 0;
    }
    const int nRows = static_cast<int>(m_rowIndex.GetSize());
    const int nCols = static_cast<int>(m_colIndex.GetSize());
    for (int r = 0; r < nRows; ++r) {
        for (int c = 0; c < nCols; ++c) {
            // A new number per target cell lets the visited marks of the previous target lapse
            // without clearing them.
            ++m_nPass;
            const double dTotal = _Calculate(r, c);
            CellAt(r, c)->dTotal = dTotal;
        }
    }
    m_bCalculated = TRUE;
}

// Adds the own values of the cell and of those below it in both trees. A cell can be reached by
// row then column and by column then row, and nPass makes it count once. With one child per tree
// and 5 in cell (1,1), the root cell gets 5 through (1,0), then 0 through (0,1), total 5.
double CxTabCalc::_Calculate(int nRow, int nCol) {
    xTabCell* pCell = CellAt(nRow, nCol);
    // Tested before the pass number: a cell still being summed carries the current number too and
    // would otherwise return 0 without the message.
    if (pCell->nFlags & 1) {
        ReportError(Tr(u"Зацикливание", u"CxTabCalc::_Calculate"));
        return 0;
    }
    if (pCell->nPass == m_nPass)
        return 0;
    pCell->nPass = m_nPass;
    pCell->nFlags |= 1;
    double dSum = pCell->dValue;
    if (m_bSumRows == 1) {
        const CxTabLine* pRow = m_rowIndex[nRow];
        for (INT_PTR i = 0; i < pRow->GetSize(); ++i)
            dSum += _Calculate(pRow->GetAt(i)->m_nIndex, nCol);
    }
    if (m_bSumCols == 1) {
        const CxTabLine* pCol = m_colIndex[nCol];
        for (INT_PTR i = 0; i < pCol->GetSize(); ++i)
            dSum += _Calculate(nRow, pCol->GetAt(i)->m_nIndex);
    }
    // The cell may have moved only if the array did, which nothing here does.
    CellAt(nRow, nCol)->nFlags &= ~1ul;
    return dSum;
}

// The column's declarations follow the row's, so they win where both set the same property, and
// the font settings come last. The deeper of the two levels decides the weight: row level 3 with
// column level 1 is level 3, not bold.
CString CxTabCalc::GetStyle(CxTabLine* pRow, CxTabLine* pCol, int, int) {
    CString style;
    if (pRow != nullptr && pRow->m_style.has_value()) {
        style += *pRow->m_style;
        style += u";";
    }
    if (pCol != nullptr && pCol->m_style.has_value()) {
        style += *pCol->m_style;
        style += u";";
    }
    const int nRowLevel = pRow != nullptr ? pRow->m_nLevel : 0;
    const int nColLevel = pCol != nullptr ? pCol->m_nLevel : 0;
    const int nLevel = nRowLevel > nColLevel ? nRowLevel : nColLevel;
    style += (nLevel >= 0 && nLevel <= 2) ? u"font-size:100%;font-weight:bold" : u"font-size:100%";
    return style;
}

CString CxTabCalc::GetLink(CxTabLine* pLine, int bRows) {
    const CString title = SafeHTML(pLine->m_title.value_or(CString()));
    if (!pLine->m_bExpandable)
        return title;
    CStringVars vars;
    vars.SetVar(u"id", static_cast<LONG>(pLine->m_nID));
    vars.SetVar(u"action", static_cast<LONG>(0));
    vars.SetVar(u"rows", static_cast<LONG>(bRows != 0 ? 1 : 0));
    // An expandable line is either expanded (12) or collapsed (0), so a non-zero value means it is
    // open.
    return Format(u"<a href='%s'>%s %s</a>", vars.MakeURL(kLinkName).GetString(),
                  Expansion(pLine) != 0 ? u"[-]" : u"[+]", title.GetString());
}

void CxTabCalc::BuildHTML(CAccStringT& out, CMapStringToString*) {
    // Calculate returns at once while the totals are valid, as after a click on a link, so
    // visibility has to be refreshed here.
    InitTable();
    Calculate();
    const int nRows = m_bAllocated ? static_cast<int>(m_rowIndex.GetSize()) : 0;
    const int nCols = m_bAllocated ? static_cast<int>(m_colIndex.GetSize()) : 0;

    // Only visible lines with a non-zero total against another visible line are written; the
    // roots (index 0) never are.
    CxArray<char> rowShown, colShown;
    rowShown.SetSize(nRows);
    colShown.SetSize(nCols);
    for (int r = 0; r < nRows; ++r)
        rowShown[r] = 0;
    for (int c = 0; c < nCols; ++c)
        colShown[c] = 0;
    // This pass must finish before any output, since the heading row needs to know which columns
    // have a value in some visible row.
    for (int c = 1; c < nCols; ++c) {
        if (!m_colIndex[c]->m_bVisible)
            continue;
        for (int r = 1; r < nRows; ++r) {
            if (!m_rowIndex[r]->m_bVisible)
                continue;
            const double dTotal = CellAt(r, c)->dTotal;
            if (!(dTotal == 0)) {
                rowShown[r] = 1;
                colShown[c] = 1;
            }
        }
    }

    out.Append(u"<table width=100% border=1 id=TABCALC>");
    out.Append(u"<tr><td style='background-color:#cccccc'><b>");
    out.Append(Tr(u"Показатель", u"CxTabCalc::BuildHTML").GetString());
    out.Append(u"</b></td>");
    for (int c = 1; c < nCols; ++c) {
        if (!colShown[c])
            continue;
        out.Append(m_sHeaderCell.GetString());
        out.Append(GetLink(m_colIndex[c], 0).GetString());
        out.Append(u"</td>");
    }
    out.Append(u"</tr>");
    for (int r = 1; r < nRows; ++r) {
        if (!rowShown[r])
            continue;
        CxTabLine* pRow = m_rowIndex[r];
        out.Append(u"<tr>");
        // Each level indents by 15 pixels, so level 2 starts at 30. The column root has level 0,
        // which leaves the title's weight to the row's level.
        out.Append(Format(u"<td style='padding-left:%dpx;%s'>", pRow->m_nLevel * 15,
                          GetStyle(pRow, &m_cols, r, 0).GetString())
                       .GetString());
        out.Append(GetLink(pRow, 1).GetString());
        out.Append(u"</td>");
        for (int c = 1; c < nCols; ++c) {
            if (!colShown[c])
                continue;
            out.Append(u"<td style='text-align:right;");
            out.Append(GetStyle(pRow, m_colIndex[c], r, c).GetString());
            out.Append(u"'>");
            out.Append(m_reformater.FormatNumber(CellAt(r, c)->dTotal).GetString());
            out.Append(u"</td>");
        }
        out.Append(u"</tr>");
    }
    out.Append(u"</table>");
}

// Flips one line between expanded and collapsed, and returns 0 for a foreign link, a non-zero
// action or an unknown id.
int CxTabCalc::OnProcessURL(LPCTSTR pszURL) {
    CStringVars vars;
    if (pszURL == nullptr || !vars.UnpackURL(pszURL, kLinkName))
        return 0;
    if (vars.GetVar(u"action", static_cast<LONG>(0)) != 0)
        return 0;
    const long nID = vars.GetVar(u"id", static_cast<LONG>(0));
    const LONG bRows = vars.GetVar(u"rows", static_cast<LONG>(1));
    CxTabLine* pLine = nullptr;
    // The lookup goes to the id map and not through GetLine, which would also accept the root's id
    // 0.
    if (!(bRows != 0 ? m_rows : m_cols).GetIDMap().Lookup(nID, pLine) || pLine == nullptr)
        return 0;
    const unsigned long expansion =
        Expansion(pLine) == TABLINE_EXPANDED ? TABLINE_COLLAPSED : TABLINE_EXPANDED;
    pLine->m_nFlags = (pLine->m_nFlags & ~TABLINE_EXPANSION) | expansion;
    // The totals do not depend on what is shown, so the calculated flag stays.
    m_bInitialised = FALSE;
    return 1;
}

// Stores ids and not line pointers, so the set outlives a Reset. Call it before the trees are
// emptied, and RestoreExpanded once the lines are mapped again.
void CxTabCalc::KeepExpanded(CxTabLineRoot* pTree, CxObj<CxTabIdSet*>* pStore) {
    if (pTree == nullptr) {
        KeepExpanded(&m_cols, &m_keptCols);
        KeepExpanded(&m_rows, &m_keptRows);
        return;
    }
    if (pStore == nullptr)
        return;
    auto* pSet = new CxTabIdSet(10);
    *pStore = pSet;
    POSITION pos = pTree->GetIDMap().GetStartPosition();
    while (pos != nullptr) {
        long nID = 0;
        CxTabLine* pLine = nullptr;
        pTree->GetIDMap().GetNextAssoc(pos, nID, pLine);
        if (Expansion(pLine) == TABLINE_EXPANDED)
            pSet->SetAt(nID, 0);
    }
}

// Opens the lines whose ids were kept and leaves the others with the flags they have now. Kept ids
// that are gone from the tree have no effect.
void CxTabCalc::RestoreExpanded(CxTabLineRoot* pTree, CxObj<CxTabIdSet*>* pStore) {
    if (pTree == nullptr) {
        RestoreExpanded(&m_cols, &m_keptCols);
        RestoreExpanded(&m_rows, &m_keptRows);
        return;
    }
    if (pStore == nullptr || pStore->m_pObj == nullptr)
        return;
    POSITION pos = pTree->GetIDMap().GetStartPosition();
    while (pos != nullptr) {
        long nID = 0;
        CxTabLine* pLine = nullptr;
        pTree->GetIDMap().GetNextAssoc(pos, nID, pLine);
        int nUnused = 0;
        if (pStore->m_pObj->Lookup(nID, nUnused))
            pLine->Expand(1);
    }
}

void CxTabCalc::ClearExpanded() {
    m_keptRows = nullptr;
    m_keptCols = nullptr;
}

// The text goes unescaped into an attribute in single quotes, so it must not contain an
// apostrophe. Null gives an empty style.
void CxTabCalc::SetDefaultHDRTDStyle(LPCTSTR pszStyle) {
    m_sHeaderCell = CString(u"<td style='") + CString(pszStyle != nullptr ? pszStyle : u"") + CString(u"'>");
}

// Takes the deepest level in the whole subtree without looking at m_bVisible, so lines under a
// collapsed parent count as well.
int CxTabCalc::MaxVisibleDeep(CxTabLine* pLine) const {
    if (pLine == nullptr)
        return 0;
    int nMax = pLine->m_nLevel;
    for (INT_PTR i = 0; i < pLine->GetSize(); ++i) {
        const int n = MaxVisibleDeep(pLine->GetAt(i));
        if (n > nMax)
            nMax = n;
    }
    return nMax;
}

// The kept ids, the header style, the number format and the summing switches survive, so the table
// can be refilled and its open lines restored.
void CxTabCalc::Reset() {
    m_rows.Reset();
    m_cols.Reset();
    m_cells.RemoveAll();
    m_rowIndex.RemoveAll();
    m_colIndex.RemoveAll();
    m_bInitialised = m_bAllocated = m_bCalculated = FALSE;
}
