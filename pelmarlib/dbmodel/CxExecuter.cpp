/*
 * Builds SELECT and DELETE statements from schema fields and holds the result of running them, so
 * rows are fetched from the executer itself. Callers add columns, conditions and ordering; every
 * field passes through RegisterField, which returns its expression and collects the joins it
 * needs. All texts keep their aliases in braces until Finish replaces them, because the real names
 * depend on the final join list. Run then sends the statement, and CiField objects read single
 * columns of the current row.
 */
#include "pelmarlib/dbmodel/CxExecuter.h"

#include "pelmarlib/app/CxNotifyProcessor.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/BuiltinEnums.h"
#include "pelmarlib/core/CxString.h"
#include "pelmarlib/core/CxStringTrHelper.h"
#include "pelmarlib/dbmodel/CxResultBase.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/dbmodel/SafeSQL.h"

#include <cstdint>
#include <string>

namespace {

void AppendList(CString& list, LPCTSTR pszText, LPCTSTR pszSeparator) {
    if (!list.IsEmpty())
        list += pszSeparator;
    list += pszText;
}

// The joined table's name reduced to letters, digits and underscores, then "_" and the join's place.
CString JoinAliasName(const CxTable* pTable, size_t nIndex) {
    const CString name = pTable ? pTable->GetTableName() : CString();
    CString clean;
    for (int i = 0; i < name.GetLength(); ++i) {
        const TCHAR c = name[i];
        if (IsSQLNameChar(c))
            clean += c;
    }
    CString result;
    // The position, in hexadecimal, keeps aliases distinct when one table is joined twice:
    // "db.clients" gives "dbclients_0" at place 0 and "dbclients_A" at place 10.
    result.Format(u"%s_%X", clean.GetString(), static_cast<unsigned>(nIndex));
    return result;
}

LPCTSTR Translate(LPCTSTR pszText, LPCTSTR pszKey) {
    return g_pThisAPP ? g_pThisAPP->TranslateString(pszText, pszKey) : pszText;
}

} // namespace

CxExecuter::CxExecuter(CxTable* pTable) : m_pTable(pTable) {}

CString CxExecuter::ASel(LPCTSTR pszExpression, LPCTSTR pszAlias) {
    // The star gets no separator, alias or column number, so it has to be the first item, and
    // indexes from ASel2 do not allow for the columns it expands to.
    if (CString(pszExpression) == u"*") {
        m_sSelect += u"*";
        return CString();
    }
    CString alias(pszAlias);
    // ASel and ASel2 draw on the same counter, so generated aliases do not repeat within a
    // statement. The returned alias can be used in ordering or HAVING texts.
    if (pszAlias == nullptr)
        alias.Format(u"i21406_%d", m_nAliasCounter++);
    AppendList(m_sSelect, CString(pszExpression) + u" AS " + alias, u",");
    ++m_nColumnCounter;
    return alias;
}

CString CxExecuter::ASel(CxField* pField, LPCTSTR pszAlias) {
    return ASel(RegisterField(pField), pszAlias);
}

CString CxExecuter::ASel(DWORD type, LPCTSTR pszAlias) {
    return ASel(RegisterField(type), pszAlias);
}

int CxExecuter::ASel2(LPCTSTR pszExpression, LPCTSTR pszAlias) {
    CString alias(pszAlias);
    if (pszAlias == nullptr)
        alias.Format(u"as%d", m_nAliasCounter++);
    AppendList(m_sSelect, CString(pszExpression) + u" AS " + alias, u",");
    // The value before the increment is the zero-based result column: after one ASel, the next
    // ASel2 returns 1.
    return m_nColumnCounter++;
}

int CxExecuter::ASel2(CxField* pField, LPCTSTR pszAlias) {
    return ASel2(RegisterField(pField), pszAlias);
}

int CxExecuter::ASel2(DWORD type, LPCTSTR pszAlias) {
    return ASel2(RegisterField(type), pszAlias);
}

// The pair holds a plain pointer to this executer, which must outlive any CiField made from it.
CiFieldData CxExecuter::iSel(CxField* pField) {
    return {this, ASel2(pField)};
}

CiFieldData CxExecuter::iSel(LPCTSTR pszExpression, LPCTSTR pszAlias) {
    return {this, ASel2(pszExpression, pszAlias)};
}

// Each condition is bracketed on its own and the chain stays flat: "a=1" followed by "b=2" with OR
// gives "(a=1) OR (b=2)". The operator of the first condition is dropped, and an empty condition
// changes nothing.
CxExecuter* CxExecuter::AWhere(LPCTSTR pszCondition, LPCTSTR pszOperator) {
    if (pszCondition == nullptr || *pszCondition == 0)
        return this;
    if (!m_sWhere.IsEmpty()) {
        m_sWhere += u" ";
        if (pszOperator != nullptr)
            m_sWhere += pszOperator;
        m_sWhere += u" ";
    }
    m_sWhere += u"(";
    m_sWhere += pszCondition;
    m_sWhere += u")";
    return this;
}

CxExecuter* CxExecuter::AWhereField(CxField* pField, LPCTSTR pszValue, LPCTSTR pszOperator) {
    // Registering the field here also adds its joins, so a condition can use a field that is not
    // selected. The value is quoted by SafeSQL.
    return AWhere(RegisterField(pField) + u"=" + SafeSQL(pszValue), pszOperator);
}

CxExecuter* CxExecuter::AWhereField(CxField* pField, LONG nValue, LPCTSTR pszOperator) {
    CString condition;
    condition.Format(u"%s=%d", RegisterField(pField).GetString(), static_cast<int>(nValue));
    return AWhere(condition, pszOperator);
}

CxExecuter* CxExecuter::AWhereField(DWORD type, LPCTSTR pszValue, LPCTSTR pszOperator) {
    return AWhereField(FindField(type), pszValue, pszOperator);
}

CxExecuter* CxExecuter::AWhereField(DWORD type, LONG nValue, LPCTSTR pszOperator) {
    return AWhereField(FindField(type), nValue, pszOperator);
}

CxExecuter* CxExecuter::AWhereFieldIsNULL(CxField* pField, LPCTSTR pszOperator) {
    return AWhere(CString(u"ISNULL(") + RegisterField(pField) + u")", pszOperator);
}

CxExecuter* CxExecuter::AFindByID(LONG nRowID, LPCTSTR pszOperator) {
    return AWhereField(GetRowIDField(), nRowID, pszOperator);
}

// Replaces the whole text without adding brackets and returns the previous one, so a caller can
// put it back. SetSelect and SetOrder work the same way, and SetSelect leaves the column counter
// as it was.
CString CxExecuter::SetWhere(LPCTSTR pszText) {
    CString old = m_sWhere;
    m_sWhere = pszText;
    return old;
}

CString CxExecuter::SetSelect(LPCTSTR pszText) {
    CString old = m_sSelect;
    m_sSelect = pszText;
    return old;
}

CString CxExecuter::SetOrder(LPCTSTR pszText) {
    CString old = m_sOrder;
    m_sOrder = pszText;
    return old;
}

void CxExecuter::AOrder(LPCTSTR pszExpression) {
    AppendList(m_sOrder, pszExpression, u",");
}

void CxExecuter::AOrder(CxField* pField, ORDER_DIR dir) {
    CString expression = RegisterField(pField);
    // Any direction other than orderAsc sorts descending.
    if (dir != orderAsc)
        expression += u" DESC";
    AOrder(expression);
}

void CxExecuter::AOrder(DWORD type, ORDER_DIR dir) {
    AOrder(FindField(type), dir);
}

void CxExecuter::AGroup(LPCTSTR pszExpression) {
    AppendList(m_sGroup, pszExpression, u",");
}

void CxExecuter::AGroup(CxField* pField) {
    AGroup(RegisterField(pField));
}

void CxExecuter::SHaving(LPCTSTR pszText) {
    // An empty text is ignored, so this call can replace the HAVING condition but not clear it.
    if (pszText != nullptr && *pszText != 0)
        m_sHaving = pszText;
}

void CxExecuter::ExtJoin(LPCTSTR pszText, int bLeft) {
    // These texts are written after the registered joins, so their conditions may use the aliases
    // of those joins.
    AppendList(m_sExtJoins, CString(bLeft ? u"LEFT JOIN " : u"JOIN ") + pszText, u" ");
}

void CxExecuter::ExtJoin(CxTable* pTable, LPCTSTR pszAlias, LPCTSTR pszOn, int bLeft) {
    auto join = std::make_unique<CxField::SxJ>();
    join->pTable = pTable;
    join->sAlias = pszAlias;
    // The braces are needed because RegisterField cuts off the closing one to form a prefix, and
    // ReplacePlaceholders searches for the alias as a whole. "X" becomes "{X}".
    if (join->sAlias.Left(1) != u"{")
        join->sAlias = u"{" + join->sAlias + u"}";
    join->sOn = pszOn;
    join->bLeft = bLeft ? 1 : 0;
    AddJoin(std::move(join));
}

void CxExecuter::AddJoin(std::unique_ptr<CxField::SxJ> pJoin) {
    // Fields that need the same join share one. The key covers table, LEFT flag, condition and
    // alias, so a difference in any of them gives a second join. A duplicate is freed on return.
    const CString key = pJoin->GetKey();
    for (const auto& join : m_joins) {
        if (join->GetKey() == key)
            return;
    }
    m_joins.push_back(std::move(pJoin));
}

// Covers the main table and the registered joins. Tables named only in the text form of ExtJoin
// are not announced, and joins added later need another call.
void CxExecuter::UsedTables_RequestForNotify(LPCTSTR pszKind, CxNotifyProcessor* pReceiver) const {
    if (pReceiver == nullptr)
        return;
    pReceiver->RequestForNotify(pszKind, m_pTable->GetTableName());
    for (const auto& join : m_joins)
        pReceiver->RequestForNotify(pszKind, join->pTable->GetTableName());
}

CxField* CxExecuter::GetRowIDField() const {
    return m_pTable->FindField(static_cast<DWORD>(ftROWID));
}

CString CxExecuter::RegisterField(DWORD type) {
    return RegisterField(FindField(type));
}

// Returns the field's expression for this statement and adds the joins it needs. A field of
// another table has its aliases prefixed, so they cannot be mistaken for the main table's. A null
// field gives an empty text.
CString CxExecuter::RegisterField(CxField* pField) {
    if (pField == nullptr)
        return CString();
    // A field registered before returns the same text and adds no joins, so selecting, filtering
    // and sorting by it all agree.
    const auto cached = m_fieldCache.find(pField);
    if (cached != m_fieldCache.end())
        return cached->second;

    std::vector<std::unique_ptr<CxField::SxJ>> local;
    CString prefix;
    CxTable* owner = pField->GetTable();
    if (owner != m_pTable) {
        for (const auto& sub : m_pTable->GetSubTables()) {
            if (sub->pTable != owner)
                continue;
            // The detail table object's address tells its join from any other.
            prefix = CString(u"{S") +
                     CString(std::to_string(reinterpret_cast<std::uintptr_t>(owner)).c_str()) + u"_";
            // With a prefix of "{S123_" the detail table is joined as "{S123_}", and a field's own
            // join "{CLIEXT}" becomes "{S123_CLIEXT}".
            auto join = std::make_unique<CxField::SxJ>();
            join->bLeft = 1;
            join->sAlias = prefix + u"}";
            join->sOn = sub->sCondition;
            join->sOn.Replace(u"{TABLE}", join->sAlias);
            // In a sub-table condition "{TABLE}" means the detail table, so the main table has to
            // be written by its name here, before ReplacePlaceholders gives "{TABLE}" its usual
            // meaning.
            join->sOn.Replace(u"{MAINTABLE}", m_pTable->GetTableName());
            join->pTable = owner;
            local.push_back(std::move(join));
            break;
        }
        // The owner is no detail table, so a join already in the statement must supply it; such a
        // join has to be added before the field is registered. If several lead to the owner, the
        // last one is used.
        if (prefix.IsEmpty()) {
            for (const auto& join : m_joins) {
                if (join->pTable == owner)
                    prefix = join->sAlias.Left(join->sAlias.GetLength() - 1);
            }
        }
    }

    CxStringTrHelper renaming;
    if (!prefix.IsEmpty()) {
        renaming.Map(u"{TABLE}", prefix + u"}");
        for (const auto& join : pField->GetJoins())
            renaming.Map(join->sAlias, prefix + join->sAlias.Mid(1));
    }
    CxString expression(pField->GetColumn());
    expression.StrTr(&renaming);
    for (const auto& own : pField->GetJoins()) {
        // The joins are copied because the originals belong to the field and serve every other
        // statement; only the copies are renamed.
        auto join = std::make_unique<CxField::SxJ>(*own);
        CxString alias(join->sAlias), on(join->sOn);
        join->sAlias = alias.StrTr(&renaming);
        join->sOn = on.StrTr(&renaming);
        local.push_back(std::move(join));
    }
    // The detail table's join was put in first, so the field's own joins, whose conditions may
    // name its alias, follow it in the statement.
    for (auto& join : local)
        AddJoin(std::move(join));
    m_fieldCache[pField] = expression;
    return expression;
}

CString CxExecuter::GetJoinedName(CxField* pField, int nJoin) const {
    if (pField == nullptr || nJoin < 0 || static_cast<size_t>(nJoin) >= m_joins.size())
        return CString();
    // The number is a place in the statement's join list, not in the field's own. The result still
    // contains the alias in braces and is meant for use inside this statement.
    return pField->GetSelectSQL(m_joins[static_cast<size_t>(nJoin)]->sAlias);
}

void CxExecuter::AddWhereCondition() {
    // The trimmed copy only decides whether there is a condition. Each call appends it again, so a
    // statement should be built once, after all other conditions are in.
    CString where(m_pTable->GetWhere());
    where.Trim();
    if (!where.IsEmpty())
        AWhere(m_pTable->GetWhere(), u"AND");
}

CString CxExecuter::ReplacePlaceholders(const CString& text) const {
    CString result(text);
    result.Replace(u"{TABLE}", m_pTable->GetTableName());
    // The place in the list is part of the name, so this gives the right aliases only when no join
    // is added afterwards.
    for (size_t i = 0; i < m_joins.size(); ++i)
        result.Replace(m_joins[i]->sAlias, JoinAliasName(m_joins[i]->pTable, i));
    return result;
}

CString CxExecuter::Finish(CString sql) const {
    if (!m_sOrder.IsEmpty())
        sql += u" ORDER BY " + m_sOrder;
    if (!m_sLimit.IsEmpty())
        sql += u" LIMIT " + m_sLimit;
    // Replacement comes last because the ordering text may contain aliases too.
    return ReplacePlaceholders(sql);
}

CString CxExecuter::GetSelectSQL(LPCTSTR pszExtra) {
    AddWhereCondition();
    CString sql(u"SELECT ");
    sql += m_sSelect;
    // The extra expression follows the counted columns, so the indexes already handed out stay
    // valid.
    if (pszExtra != nullptr) {
        sql += u",";
        sql += pszExtra;
    }
    sql += u" FROM {TABLE}";
    for (const auto& join : m_joins) {
        if (join->bLeft)
            sql += u" LEFT";
        sql += u" JOIN ";
        sql += join->pTable->GetTableName();
        sql += u" AS ";
        sql += join->sAlias;
        sql += u" ON ";
        sql += join->sOn;
        // The joined table's fixed condition goes into ON, not WHERE; with a LEFT JOIN, main rows
        // without a match are therefore kept.
        CString fixed(join->pTable->GetWhere());
        if (!fixed.Trim().IsEmpty()) {
            // Trim changed the copy, so the condition is read again in its original form.
            fixed = join->pTable->GetWhere();
            // Must happen here, since Finish would turn "{TABLE}" into the main table instead of
            // this join.
            fixed.Replace(u"{TABLE}", join->sAlias);
            sql += u" AND ";
            sql += fixed;
        }
    }
    if (!m_sExtJoins.IsEmpty())
        sql += u" " + m_sExtJoins;
    if (!m_sWhere.IsEmpty())
        sql += u" WHERE " + m_sWhere;
    if (!m_sGroup.IsEmpty())
        sql += u" GROUP BY " + m_sGroup;
    if (!m_sHaving.IsEmpty())
        sql += u" HAVING " + m_sHaving;
    return Finish(sql);
}

CString CxExecuter::GetDeleteSQL() {
    AddWhereCondition();
    // No joins are written, so the conditions may only use columns of the main table. WHERE is
    // written in any case: without a condition the server rejects the statement instead of
    // emptying the table.
    CString sql(u"DELETE  FROM {TABLE} WHERE ");
    sql += m_sWhere;
    if (!m_sGroup.IsEmpty())
        sql += u" GROUP BY" + m_sGroup;
    return Finish(sql);
}

CxResult CxExecuter::Run(CxSQL* pSQL, bool bDelete, bool bPreStatements, bool bStreamed) {
    pSQL = CxSQL::Resolve(pSQL);
    CxResult result;
    if (pSQL == nullptr) {
        result.SetError();
        return result;
    }
    // Preparatory statements run in order and stop at the first failure, in which case the main
    // statement is not sent and the failed result is returned.
    for (int i = 0; bPreStatements && i < m_preStatements.GetSize() && result.isValid(); ++i)
        result = pSQL->Query(m_preStatements[i]);
    if (result.isValid())
        result = bStreamed ? pSQL->QueryStreamed(GetSelectSQL())
                           : pSQL->Query(bDelete ? GetDeleteSQL() : GetSelectSQL());
    return result;
}

int CxExecuter::ExecSelect(CxSQL* pSQL) {
    // Only the result part of the executer is replaced; the statement texts, joins and field cache
    // stay.
    CxResult::operator=(Run(pSQL, false, true));
    return isValid();
}

int CxExecuter::ExecSelectStreamed(CxSQL* pSQL) {
    CxResult::operator=(Run(pSQL, false, true, true));
    return isValid();
}

int CxExecuter::ExecDelete(CxSQL* pSQL) {
    // Preparatory statements are not run for a delete.
    CxResult::operator=(Run(pSQL, true, false));
    return isValid();
}

CxResult CxExecuter::GetResult(CxSQL* pSQL) {
    CxResult result = Run(pSQL, false, false);
    // The executer must have been made with new, as FindRecordsWhere does, and neither it nor a
    // CiField bound to it may be used after this call.
    delete this;
    return result;
}

// ---- operations of the schema classes that run statements

CxExecuter* CxTable::FindRecordsWhere(CxField* pField, LONG nValue, CxSQL*) {
    // The caller owns the executer and either deletes it or ends it with GetResult.
    auto* executer = new CxExecuter(this);
    executer->ASel(u"*");
    executer->AWhereField(pField, nValue, u"AND");
    return executer;
}

CxExecuter* CxTable::FindRecordsWhere(CxField* pField, LPCTSTR pszValue, CxSQL*) {
    auto* executer = new CxExecuter(this);
    executer->ASel(u"*");
    executer->AWhereField(pField, pszValue, u"AND");
    return executer;
}

CString CxTable::FieldValueByROWID(LONG nRowID, LPCTSTR pszDefault, CxSQL* pSQL) {
    // A table without a Select field has nothing to show: the default, as for a missing row.
    if (CxField* field = FindField(static_cast<DWORD>(ftSelect)))
        return field->FieldValueByROWID(nRowID, pszDefault, pSQL);
    return pszDefault ? CString(pszDefault) : CString();
}

CxExecuter* CxField::FindRecordsWhere(LONG nValue, CxSQL* pSQL) {
    return m_pTable->FindRecordsWhere(this, nValue, pSQL);
}

CxExecuter* CxField::FindRecordsWhere(LPCTSTR pszValue, CxSQL* pSQL) {
    return m_pTable->FindRecordsWhere(this, pszValue, pSQL);
}

CString CxField::FieldValueByROWID(LONG nRowID, LPCTSTR pszDefault, CxSQL* pSQL) {
    CxExecuter executer(m_pTable);
    executer.ASel(this);
    CString condition;
    // The id is compared as a number. Registering the row id field adds no column, so the wanted
    // value stays at index 0.
    condition.Format(u"%s=%d", executer.RegisterField(executer.GetRowIDField()).GetString(),
                     static_cast<int>(nRowID));
    executer.AWhere(condition, u"AND");
    if (executer.ExecSelect(pSQL) && executer.FetchRow(-1))
        return executer.SFieldValue(0);
    // Reached when the select fails as well as when the row is missing. A caller that has to tell
    // either from a real value must pass its own default, or it receives the message as if it were
    // the value.
    if (pszDefault != nullptr)
        return CString(pszDefault);
    CString message;
    message.Format(Translate(u"Запись ROWID=%d не найдена", u"CxField::FieldValueByROWID"),
                   static_cast<int>(nRowID));
    return message;
}

// ---- CiField

CiField::CiField(CxExecuter* pExecuter, CxField* pField) : CiField(pExecuter->iSel(pField)) {}

// Binds to a column without owning the executer. The readers below fetch the value on each call,
// so they follow the current row; unbound, they return an empty or zero value.
CiField& CiField::operator=(const CiFieldData& data) {
    m_pExecuter = data.pExecuter;
    m_nIndex = data.nIndex;
    return *this;
}

CString CiField::SFieldValue() const {
    return m_pExecuter ? m_pExecuter->SFieldValue(m_nIndex) : CString();
}

LPCTSTR CiField::RSFieldValue() const {
    return m_pExecuter ? m_pExecuter->RSFieldValue(m_nIndex) : nullptr;
}

CiField::operator LONG() const {
    // The conversion operator and the LFieldValue method below use different reading functions of
    // the result, so they are not interchangeable without checking both.
    return m_pExecuter ? m_pExecuter->LFieldValue(m_nIndex) : 0;
}

LONG CiField::LFieldValue() const {
    return m_pExecuter ? m_pExecuter->FieldValue_Long(m_nIndex) : 0;
}

double CiField::DFieldValue() const {
    return m_pExecuter ? m_pExecuter->DFieldValue(m_nIndex) : 0.0;
}

COleDateTime CiField::DTFieldValue() const {
    return m_pExecuter ? m_pExecuter->DTFieldValue(m_nIndex) : COleDateTime();
}

ULONG CiField::FieldDataLen() const {
    // Unbound gives the largest ULONG, which keeps it apart from a length of 0.
    return m_pExecuter ? m_pExecuter->FieldDataLen(m_nIndex) : static_cast<ULONG>(-1);
}
