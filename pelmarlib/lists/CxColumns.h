#pragma once
// The column model of lists and grids: the declared columns (plain or bound to a schema field), which
// are visible, in which order, how wide, which sorts and how, the joins and GROUP BY entries an SQL
// list builds its query from, and the state text that carries the user's choices between runs.
// A column has three numbers: its declaration index, its visible index (the header item) and its
// position (the display order the user chose, 0..n-1 over the listed columns). Hidden columns are
// never listed: not visible, not in the header menu, not in the state text.

#include <vector>

#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

class CxField;

class CxColumns {
public:
    // How the list fits a column's width: not at all, to its first rows, or widening to later rows.
    enum : int { kFitNone = 0, kFitFirst = 1, kFitGrow = 2 };
    struct SColumnData {
        int bVisible = 1;
        CString sCaption;
        int nWidth = 0;
        UINT nFormat = 0;
        UINT nID = 0;
        int bDescending = 0;
        int nPosition = 0;
        int nSortPriority = 0;
        int nVisibleIndex = -1;
        int nDeclIndex = 0;
        CxField* pField = nullptr;
        int bHasImages = 0;
        int bHidden = 0;
        // An SQL list selects the column's field in every page even when it is not shown.
        int bAlwaysSelect = 0;
        // Declared without a width of its own (a field's default): the list fits it to its header
        // and first page, then widens it to the rows that come later, until the user's or a saved
        // width takes its place (kFitNone, kFitFirst, kFitGrow).
        int bFitWidth = 0;
        COLORREF crColor = static_cast<COLORREF>(-1);
    };
    struct LSTJOINDATA {
        CxField* pField = nullptr;
        int nValue = 0;
    };

    CxColumns() = default;
    virtual ~CxColumns();
    CxColumns(const CxColumns&) = delete;
    // Copies the sorting flag, the visible array (the same records), sort list, order array, joins
    // and GROUP BY entries; the declared columns stay.
    CxColumns& operator=(const CxColumns& src);

    // ---- virtual operations, in slot order
    virtual void End() {}
    virtual int HasImages(int nVisible);
    virtual void RebuildArrays();

    // nID -1 takes the CRC-32 of the caption. Returns the declaration index; the arrays are rebuilt
    // by End.
    int RegisterColumn(LPCWSTR pszCaption, int nWidth, UINT nFormat = 0, int bVisible = 1,
                       UINT nID = static_cast<UINT>(-1), int bImages = 0);
    // A column of width 100 bound to the field; a ROWID field is hidden unless the debug option
    // "ROWID" is on.
    CxField* RegisterField(CxField* pField, LPCWSTR pszCaption = nullptr, UINT nID = static_cast<UINT>(-1));
    SColumnData* FindSColumnData(CxField* pField, SColumnData* pAfter = nullptr);

    // Indexes outside the arrays raise the invalid-argument exception.
    SColumnData* GetColumnData(int nDeclIndex);
    int GetVisiblePosition(int nDeclIndex);
    // -1 gives -1.
    int GetRealPosition(int nVisible);

    void AddJoin(CxField* pField, int nKind);
    void AddGroupBy(CxField* pField);

    // Deletes the declared columns and empties the visible array, sort list and order array.
    void Begin();
    // Empties the GROUP BY entries, deletes the declared columns and empties the visible array.
    void Reset();

    CString GetState();
    // 0 on the first bad entry (the entries before it stay applied), else rebuilds and returns 1.
    int SetState(LPCWSTR pszState);

    int GetDeclaredCount() const { return static_cast<int>(m_columns.size()); }
    int GetVisibleCount() const { return static_cast<int>(m_visible.size()); }
    SColumnData* GetVisibleColumn(int nVisible);
    const std::vector<int>& GetSortList() const { return m_sortList; }
    const std::vector<int>& GetOrderArray() const { return m_orderArray; }
    const std::vector<LSTJOINDATA>& GetJoins() const { return m_joins; }
    const std::vector<LSTJOINDATA>& GetGroupBy() const { return m_groupBy; }

    // Non-zero: the header shows no sort column.
    int m_bSortingOff = 0;

protected:
    void DeleteColumns();

    std::vector<SColumnData*> m_columns; // owned
    std::vector<SColumnData*> m_visible;
    std::vector<int> m_sortList;
    std::vector<int> m_orderArray;
    std::vector<LSTJOINDATA> m_joins;
    std::vector<LSTJOINDATA> m_groupBy;
};

using SColumnData = CxColumns::SColumnData;
using LSTJOINDATA = CxColumns::LSTJOINDATA;
