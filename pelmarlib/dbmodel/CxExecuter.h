#pragma once
// Builds SELECT and DELETE statements over one main table of the schema, adding once every join the
// selected fields need, runs them and keeps the result (the executer is itself a result handle).
// Texts keep "{TABLE}" and join aliases in braces until the statement is finished.

#include "pelmarlib/dbmodel/CxDatabase.h"
#include "pelmarlib/dbmodel/CxResult.h"
#include "platform/afx/collections/CStringArray.h"

#include <memory>
#include <unordered_map>
#include <vector>

class CxNotifyProcessor;
class CxSQL;
class CxExecuter;

struct CiFieldData {
    CxExecuter* pExecuter = nullptr;
    LONG nIndex = -1;
};

class CxExecuter : public CxResult {
public:
    enum ORDER_DIR { orderAsc = 0, orderDesc = 1 };

    explicit CxExecuter(CxTable* pTable);
    ~CxExecuter() override = default;
    CxExecuter(const CxExecuter&) = delete;
    CxExecuter& operator=(const CxExecuter&) = delete;

    CxTable* GetTable() const { return m_pTable; }

    // "*" goes in as it stands (no alias, not a column) and gives ""; anything else is selected
    // under the alias, or "i21406_" and a number, which is returned.
    CString ASel(LPCTSTR pszExpression, LPCTSTR pszAlias = nullptr);
    CString ASel(CxField* pField, LPCTSTR pszAlias = nullptr);
    CString ASel(DWORD type, LPCTSTR pszAlias = nullptr);
    // As ASel with the automatic alias "as" and a number; returns the column index.
    int ASel2(LPCTSTR pszExpression, LPCTSTR pszAlias = nullptr);
    int ASel2(CxField* pField, LPCTSTR pszAlias = nullptr);
    int ASel2(DWORD type, LPCTSTR pszAlias = nullptr);
    CiFieldData iSel(CxField* pField);
    CiFieldData iSel(LPCTSTR pszExpression, LPCTSTR pszAlias = nullptr);

    // The condition in parentheses, after the operator word when conditions are already there.
    CxExecuter* AWhere(LPCTSTR pszCondition, LPCTSTR pszOperator = nullptr);
    // The text goes in as a quoted literal.
    CxExecuter* AWhereField(CxField* pField, LPCTSTR pszValue, LPCTSTR pszOperator = nullptr);
    CxExecuter* AWhereField(CxField* pField, LONG nValue, LPCTSTR pszOperator = nullptr);
    CxExecuter* AWhereField(DWORD type, LPCTSTR pszValue, LPCTSTR pszOperator = nullptr);
    CxExecuter* AWhereField(DWORD type, LONG nValue, LPCTSTR pszOperator = nullptr);
    CxExecuter* AWhereFieldIsNULL(CxField* pField, LPCTSTR pszOperator = nullptr);
    CxExecuter* AFindByID(LONG nRowID, LPCTSTR pszOperator = nullptr);
    int HasWhere() const { return m_sWhere.IsEmpty() ? 0 : 1; }
    LPCTSTR GetWhere() const { return m_sWhere; }
    // Each replaces its list and returns the previous text.
    CString SetWhere(LPCTSTR pszText);
    CString SetSelect(LPCTSTR pszText);
    CString SetOrder(LPCTSTR pszText);

    void AOrder(LPCTSTR pszExpression);
    void AOrder(CxField* pField, ORDER_DIR dir = orderAsc);
    void AOrder(DWORD type, ORDER_DIR dir = orderAsc);
    void AGroup(LPCTSTR pszExpression);
    void AGroup(CxField* pField);
    void SLimit(LPCTSTR pszText) { m_sLimit = pszText; }
    // An empty text keeps the condition.
    void SHaving(LPCTSTR pszText);

    // Raw join text after the declared joins.
    void ExtJoin(LPCTSTR pszText, int bLeft);
    // A join descriptor (the alias gets its braces when given without), unless the same one is there.
    void ExtJoin(CxTable* pTable, LPCTSTR pszAlias, LPCTSTR pszOn, int bLeft);

    // The field's expression here, adding the joins it needs.
    CString RegisterField(CxField* pField);
    CString RegisterField(DWORD type);
    CString GetJoinedName(CxField* pField, int nJoin) const;
    CxField* FindField(LPCTSTR pszColumn) const { return m_pTable->FindField(pszColumn); }
    CxField* FindField(DWORD type) const { return m_pTable->FindField(type); }
    CxField* GetRowIDField() const;
    const std::vector<std::unique_ptr<CxField::SxJ>>& GetJoins() const { return m_joins; }
    // Asks the receiver to hear of the kind for the main table and every joined table, so a list
    // refreshes when a table it reads changes.
    void UsedTables_RequestForNotify(LPCTSTR pszKind, CxNotifyProcessor* pReceiver) const;

    void AddSQLString(LPCTSTR pszStatement) { m_preStatements.Add(pszStatement); }
    // The table's fixed condition is added to the conditions on every call.
    CString GetSelectSQL(LPCTSTR pszExtra = nullptr);
    // The WHERE keyword is always written, so a delete without conditions fails at the server.
    CString GetDeleteSQL();

    // A null connection is the application connection. 1 when the statements succeeded.
    int ExecSelect(CxSQL* pSQL = nullptr);
    // The same with the rows read from the server as they are fetched (CxSQL::QueryStreamed), for a
    // table too large to hold: nothing else may run on the connection until this result is gone.
    int ExecSelectStreamed(CxSQL* pSQL = nullptr);
    int ExecDelete(CxSQL* pSQL = nullptr);
    // Runs the select (not the pre-statements), deletes this executer (made with new) and returns
    // the result.
    CxResult GetResult(CxSQL* pSQL = nullptr);

private:
    void AddJoin(std::unique_ptr<CxField::SxJ> pJoin);
    void AddWhereCondition();
    CString ReplacePlaceholders(const CString& text) const;
    // ORDER BY and LIMIT, then the placeholders.
    CString Finish(CString sql) const;
    // The pre-statements when asked, then the statement; a failed handle without a connection.
    CxResult Run(CxSQL* pSQL, bool bDelete, bool bPreStatements, bool bStreamed = false);

    CxTable* m_pTable;
    std::vector<std::unique_ptr<CxField::SxJ>> m_joins;
    std::unordered_map<const CxField*, CString> m_fieldCache;
    int m_nAliasCounter = 0;
    int m_nColumnCounter = 0;
    CString m_sSelect;
    CString m_sWhere;
    CString m_sHaving;
    CString m_sOrder;
    CString m_sLimit;
    CString m_sGroup;
    CString m_sExtJoins;
    CStringArray m_preStatements;
};

// One selected column of an executer.
class CiField {
public:
    CiField() = default;
    CiField(const CiFieldData& data) : m_pExecuter(data.pExecuter), m_nIndex(data.nIndex) {}
    CiField(CxExecuter* pExecuter, CxField* pField);
    CiField& operator=(const CiFieldData& data);

    CString SFieldValue() const;
    LPCTSTR RSFieldValue() const;
    operator CString() const { return SFieldValue(); }
    operator LONG() const;
    LONG LFieldValue() const;
    double DFieldValue() const;
    COleDateTime DTFieldValue() const;
    ULONG FieldDataLen() const;
    LONG GetIndex() const { return m_nIndex; }

private:
    CxExecuter* m_pExecuter = nullptr;
    LONG m_nIndex = -1;
};
