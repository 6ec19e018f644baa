#pragma once
// Collects the pieces of one SELECT from contributors that do not know of each other and builds the
// text in a fixed clause order. Every piece but the pre-queries is kept once. It only assembles
// text: the fragments are the callers' SQL, literals in them made safe by the callers.

#include "pelmarlib/core/CAccStringT.h"
#include "pelmarlib/dbmodel/CxResult.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

#include <string>
#include <unordered_set>
#include <vector>

class CSimpleSelect {
public:
    CSimpleSelect() = default;
    CSimpleSelect(const CSimpleSelect&) = delete;
    CSimpleSelect& operator=(const CSimpleSelect&) = delete;

    // An empty expression is remembered but adds nothing to the list.
    void Select(LPCTSTR pszExpression);
    // "LEFT" (any case) gives LEFT JOIN, "" gives JOIN, any other kind no keyword.
    void Join(LPCTSTR pszKind, LPCTSTR pszTable, LPCTSTR pszCondition);
    void Where(LPCTSTR pszCondition);
    void Having(LPCTSTR pszCondition);
    void Order(LPCTSTR pszTerm);
    void Group(LPCTSTR pszTerm);
    BOOL IsGroupExists(LPCTSTR pszTerm) const;
    // Kept in order, duplicates too: each one resets state the columns use.
    void PreQuery(LPCTSTR pszStatement);

    // Runs the pre-queries on the current connection; FALSE at the first that fails (the rest do
    // not run), TRUE when all ran or there are none.
    BOOL ExecPreQuery();
    // The statement with the FROM text (null: nothing after FROM); the builder is not changed.
    CString Build(LPCTSTR pszFrom) const;
    // The same with one more condition in the WHERE part, kept out of the builder.
    CString Build(LPCTSTR pszFrom, LPCTSTR pszAlsoWhere) const;
    // Build and run on the current connection; the pre-queries are the caller's to run.
    CxResult Exec(LPCTSTR pszFrom);
    void Clear();
    // The comma-separated columns, valid until the builder changes.
    LPCTSTR GetSelPart() const { return m_select.GetString(); }
    // The GROUP BY terms in order.
    const std::vector<CString>& GetGroups() const { return m_groups; }

private:
    std::unordered_set<std::u16string> m_joinSet;
    std::vector<CString> m_joins;
    std::vector<CString> m_groups;
    std::unordered_set<std::u16string> m_columnSet;
    CAccStringT m_select;
    std::vector<CString> m_orders;
    std::vector<CString> m_wheres;
    std::vector<CString> m_havings;
    std::vector<CString> m_preQueries;
};
