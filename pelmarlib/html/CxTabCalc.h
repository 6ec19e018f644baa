#pragma once
// The cross-table of the summary reports: rows and columns are each a tree of lines, every cell's
// total is the sum of the own values over the sub-rectangle of its row's and its column's subtrees,
// and the table is written as one HTML table whose parent lines expand and collapse through links.

#include "pelmarlib/core/CNumberReformater.h"
#include "pelmarlib/core/CxArray.h"
#include "pelmarlib/core/CxObj.h"
#include "platform/afx/collections/CMap.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

#include <optional>

class CAccStringT;
class CMapStringToString;
class CxTabCalc;

// Flags of a line. Visibility mode in bits 0-1, expansion in bits 2-3.
enum : unsigned long {
    TABLINE_VISIBILITY = 3,
    TABLINE_ALWAYSSHOWN = 1, // shown even under a collapsed parent
    TABLINE_NEVERSHOWN = 2,  // hidden; its children take its level
    TABLINE_EXPANSION = 12,
    TABLINE_EXPANDED = 12,    // children shown, link "[-]"
    TABLINE_COLLAPSED = 0,    // children hidden, link "[+]"
    TABLINE_ALWAYSOPEN = 4,   // children shown, no link
    TABLINE_ALWAYSCLOSED = 8, // children hidden, no link
};

// One row or column line; owns its child lines, which keep the order they were added in.
class CxTabLine : public CxObjArray<CxTabLine*> {
    friend class CxTabLineRoot;
    friend class CxTabCalc;

public:
    CxTabLine(CxTabCalc* pOwner, CxTabLine* pParent, long nID);
    ~CxTabLine() override = default;
    CxTabLine(const CxTabLine&) = delete;
    CxTabLine& operator=(const CxTabLine&) = delete;

    // Null clears the text.
    CxTabLine* SetTitle(LPCTSTR pszTitle);
    // CSS declarations without the trailing semicolon.
    CxTabLine* SetStyle(LPCTSTR pszStyle);
    CxTabLine* SetData(unsigned long nData);
    unsigned long GetData() const { return m_nData; }
    CxTabLine* SetFlags(unsigned long nFlags);
    unsigned long GetFlags() const { return m_nFlags; }
    // Expanded (12) when bExpand is non-zero, else collapsed (0); the visibility bits stay.
    CxTabLine* Expand(int bExpand);

    long GetID() const { return m_nID; }
    CxTabLine* GetParentLine() const { return m_pParent; }
    CxTabCalc* GetOwner() const { return m_pOwner; }
    int GetIndex() const { return m_nIndex; }
    int GetLevel() const { return m_nLevel; }
    int IsVisible() const { return m_bVisible; }
    int IsExpandable() const { return m_bExpandable; }
    const std::optional<CString>& GetTitle() const { return m_title; }
    const std::optional<CString>& GetStyle() const { return m_style; }

protected:
    CxTabCalc* m_pOwner;
    CxTabLine* m_pParent;
    long m_nID;
    int m_nIndex = 0;
    int m_nLevel = 0;
    std::optional<CString> m_title;
    std::optional<CString> m_style;
    unsigned long m_nData = 0;
    unsigned long m_nFlags = 3;
    int m_bVisible = 0;
    int m_bExpandable = 0;
};

// The root line of one tree and the lookup of its lines by id. Id 0 names the root.
class CxTabLineRoot : public CxTabLine {
public:
    // State passed down the tree while visibility and levels are computed.
    struct INITD {
        int nCounter;
        int nDepth;
        int bAllSpecial; // every child so far has visibility mode 1 or 2
        int bShown;      // the parent shows its children
    };

    explicit CxTabLineRoot(CxTabCalc* pOwner);
    ~CxTabLineRoot() override = default;

    // Null, with the error reported, for a duplicate id or an unknown parent.
    CxTabLine* Map(long nID, long nParentID);
    CxTabLine* GetLine(long nID) const;
    int IsLineVisible(long nID) const;
    int IsLineExpandble(long nID) const;
    void Init();
    void BuildNDX(CxArray<CxTabLine*>& index);
    void Reset();

    INT_PTR GetLineCount() const { return m_ids.GetCount(); }
    long GetRootID() const { return m_nRootID; }
    // Every line but the root, in hash-table order.
    const CMap<long, long, CxTabLine*, CxTabLine*>& GetIDMap() const { return m_ids; }

private:
    static void InitLine(CxTabLine* pLine, INITD& state);
    static void AppendTree(CxTabLine* pLine, CxArray<CxTabLine*>& index);

    CMap<long, long, CxTabLine*, CxTabLine*> m_ids{10};
    long m_nRootID = 0;
};

struct xTabCell {
    unsigned long nFlags = 0; // bit 0 while the total is being summed
    double dValue = 0;
    double dTotal = 0;
    int nPass = -1;
};

// Ids of lines kept expanded across a refill of the trees; every value is 0.
using CxTabIdSet = CMap<long, long, int, int>;

class CxTabCalc {
public:
    CxTabCalc();
    virtual ~CxTabCalc();
    CxTabCalc(const CxTabCalc&) = delete;
    CxTabCalc& operator=(const CxTabCalc&) = delete;

    CxTabLineRoot& GetRows() { return m_rows; }
    CxTabLineRoot& GetCols() { return m_cols; }
    CNumberReformater& GetReformater() { return m_reformater; }

    // 1 when the cell was found. Each clears the calculated flag, found or not.
    int Add(long nRowID, long nColID, double dValue);
    int Set(long nRowID, long nColID, double dValue);
    int Mul(long nRowID, long nColID, double dValue);
    // Id 0 gives a tree's root, so (0, 0) holds the grand total. Null when a line is unknown.
    xTabCell* Get(long nRowID, long nColID);
    void Calculate();
    // The map is not read.
    void BuildHTML(CAccStringT& out, CMapStringToString* pVars);
    CString GetLink(CxTabLine* pLine, int bRows);

    // ---- virtual operations in slot order
    // CSS declarations of a cell or a row title; either line may be null.
    virtual CString GetStyle(CxTabLine* pRow, CxTabLine* pCol, int nRowIndex, int nColIndex);
    // 1 when the link was the table's own and changed it.
    virtual int OnProcessURL(LPCTSTR pszURL);

    // A null tree acts on both trees, columns first.
    void KeepExpanded(CxTabLineRoot* pTree, CxObj<CxTabIdSet*>* pStore);
    void RestoreExpanded(CxTabLineRoot* pTree, CxObj<CxTabIdSet*>* pStore);
    void KeepExpanded() { KeepExpanded(nullptr, nullptr); }
    void RestoreExpanded() { RestoreExpanded(nullptr, nullptr); }
    void ClearExpanded();
    void SetDefaultHDRTDStyle(LPCTSTR pszStyle);
    // Non-zero switches summing over the child rows (columns) off.
    void SetNoCalcModeRow(int bNoCalc) { m_bSumRows = bNoCalc == 0 ? 1 : 0; }
    void SetNoCalcModeCol(int bNoCalc) { m_bSumCols = bNoCalc == 0 ? 1 : 0; }
    int MaxVisibleDeep(CxTabLine* pLine) const;
    void Reset();

    // Called by the lines and trees when their shape or expansion changes.
    void ClearInitialised() { m_bInitialised = FALSE; }
    void ClearAllocated() { m_bAllocated = FALSE; }
    BOOL IsAllocated() const { return m_bAllocated; }
    BOOL IsCalculated() const { return m_bCalculated; }

protected:
    void AllocTable();
    void InitTable();
    double _Calculate(int nRow, int nCol);

private:
    xTabCell* CellAt(int nRow, int nCol) { return &m_cells[nCol * m_rowIndex.GetSize() + nRow]; }

    CxTabLineRoot m_rows;
    CxTabLineRoot m_cols;
    CxArray<xTabCell> m_cells;
    CxArray<CxTabLine*> m_rowIndex;
    CxArray<CxTabLine*> m_colIndex;
    BOOL m_bInitialised = FALSE;
    BOOL m_bAllocated = FALSE;
    BOOL m_bCalculated = FALSE;
    CNumberReformater m_reformater;
    int m_nPass = 0;
    CxObj<CxTabIdSet*> m_keptRows;
    CxObj<CxTabIdSet*> m_keptCols;
    CString m_sHeaderCell;
    int m_bSumRows = 1;
    int m_bSumCols = 1;
};
