/*
 * Stores each clause's fragments in its own list and assembles the statement only when Build runs.
 * The adding methods other than PreQuery drop a text that is already there, so several
 * contributors can ask for the same column or join. Build leaves the lists as they are and can run
 * again with another FROM text. Where columns depend on the pre-queries, ExecPreQuery has to be
 * called before Exec.
 */
#include "dbcore/sqlaccess/CSimpleSelect.h"

#include "dbcore/sqlaccess/SQLHelpers.h"
#include "pelmarlib/dbmodel/CxSQL.h"

#include <algorithm>

namespace {

// Compares the exact text, so "a=1" and "a = 1" both stay. The list keeps the order of the calls,
// which matters for ORDER BY.
void AddOnce(std::vector<CString>& list, LPCTSTR pszText) {
    CString text(pszText != nullptr ? pszText : u"");
    if (std::find(list.begin(), list.end(), text) == list.end())
        list.push_back(std::move(text));
}

// The CAccStringT rule: the separator only between non-empty pieces.
CString JoinList(const std::vector<CString>& list, LPCTSTR pszSeparator, bool bParenthesise) {
    CAccStringT out;
    // The parentheses keep an OR inside its own condition: "a=1 OR b=2" and "c=3" become "(a=1 OR
    // b=2) AND (c=3)".
    for (const CString& item : list)
        out.Append(bParenthesise ? (u"(" + item + u")").GetString() : item.GetString(), pszSeparator);
    return CString(out.GetString());
}

} // namespace

void CSimpleSelect::Select(LPCTSTR pszExpression) {
    std::u16string expression(pszExpression != nullptr ? pszExpression : u"");
    if (!m_columnSet.insert(expression).second)
        return;
    m_select.Append(expression.c_str(), u",");
}

void CSimpleSelect::Join(LPCTSTR pszKind, LPCTSTR pszTable, LPCTSTR pszCondition) {
    const CString kind(pszKind != nullptr ? pszKind : u"");
    CString text;
    if (kind.CompareNoCase(u"LEFT") == 0)
        text = u"LEFT JOIN";
    else if (kind.IsEmpty())
        text = u"JOIN";
    text += u" ";
    text += pszTable != nullptr ? pszTable : u"";
    text += u" ON ";
    text += pszCondition != nullptr ? pszCondition : u"";
    // The whole join text is the key, so one table joined under two conditions gives two joins.
    if (!m_joinSet.insert(text.Str()).second)
        return;
    m_joins.push_back(std::move(text));
}

void CSimpleSelect::Where(LPCTSTR pszCondition) {
    AddOnce(m_wheres, pszCondition);
}

void CSimpleSelect::Having(LPCTSTR pszCondition) {
    AddOnce(m_havings, pszCondition);
}

void CSimpleSelect::Order(LPCTSTR pszTerm) {
    AddOnce(m_orders, pszTerm);
}

BOOL CSimpleSelect::IsGroupExists(LPCTSTR pszTerm) const {
    const CString term(pszTerm != nullptr ? pszTerm : u"");
    return std::find(m_groups.begin(), m_groups.end(), term) != m_groups.end() ? TRUE : FALSE;
}

void CSimpleSelect::Group(LPCTSTR pszTerm) {
    if (!IsGroupExists(pszTerm))
        m_groups.emplace_back(pszTerm != nullptr ? pszTerm : u"");
}

void CSimpleSelect::PreQuery(LPCTSTR pszStatement) {
    m_preQueries.emplace_back(pszStatement != nullptr ? pszStatement : u"");
}

BOOL CSimpleSelect::ExecPreQuery() {
    // The connection is fetched anew for each statement; with no statements none is needed.
    for (const CString& statement : m_preQueries) {
        CxSQL* pSQL = CurrentSQL();
        if (pSQL == nullptr || !pSQL->Query(statement).isValid())
            return FALSE;
    }
    return TRUE;
}

CString CSimpleSelect::Build(LPCTSTR pszFrom) const {
    return Build(pszFrom, nullptr);
}

CString CSimpleSelect::Build(LPCTSTR pszFrom, LPCTSTR pszAlsoWhere) const {
    const CString joins = JoinList(m_joins, u" ", false);
    const CString groups = JoinList(m_groups, u",", false);
    const CString orders = JoinList(m_orders, u",", false);
    // The extra condition goes into a copy: "x=1" in m_wheres and "y=2" passed in give "(x=1) AND
    // (y=2)", and m_wheres still holds only "x=1".
    std::vector<CString> conditions = m_wheres;
    if (pszAlsoWhere != nullptr && *pszAlsoWhere != 0)
        conditions.emplace_back(pszAlsoWhere);
    const CString wheres = JoinList(conditions, u" AND ", true);
    const CString havings = JoinList(m_havings, u" AND ", true);

    CString sql(u"SELECT ");
    sql += m_select.GetString();
    sql += u" FROM ";
    if (pszFrom != nullptr)
        sql += pszFrom;
    sql += u" ";
    sql += joins;
    if (!wheres.IsEmpty())
        sql += u" WHERE " + wheres;
    if (!groups.IsEmpty())
        sql += u" GROUP BY " + groups;
    if (!havings.IsEmpty())
        sql += u" HAVING " + havings;
    if (!orders.IsEmpty())
        sql += u" ORDER BY " + orders;
    return sql;
}

CxResult CSimpleSelect::Exec(LPCTSTR pszFrom) {
    return RunOnCurrent(Build(pszFrom));
}

void CSimpleSelect::Clear() {
    // Each set must be emptied with its list: a text left in m_joinSet or m_columnSet would make
    // the next Join or Select ignore a piece the statement no longer holds.
    m_joinSet.clear();
    m_joins.clear();
    m_groups.clear();
    m_columnSet.clear();
    m_select.Empty();
    m_orders.clear();
    m_wheres.clear();
    m_havings.clear();
    m_preQueries.clear();
}
