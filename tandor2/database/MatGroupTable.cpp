/*
 * Builds the SQL script for a temporary table that maps material rows to a group number, and hands
 * it to a registrar callback installed at run time. The MATGROUPS list supplies the type-to-group
 * pairs, and the data dictionary supplies the table names. An empty string means no table was
 * registered, so the callback has to be set first.
 */
#include "tandor2/database/MatGroupTable.h"

#include "tandor2/database/DataDictionary.h"

#include <algorithm>
#include <vector>

namespace {

TemporaryTableRegistrar s_registrar = nullptr;

// The list's items in the order they were added.
std::vector<sEnum2*> InListOrder(CEnum2& list) {
    std::vector<sEnum2*> items;
    for (POSITION pos = list.InitScan_sEnum2(); list.ScanNext_sEnum2(pos);)
        items.push_back(list.Current_sEnum2(pos));
    // Stable, so items with equal Order keep their scan order.
    std::stable_sort(items.begin(), items.end(),
                     [](const sEnum2* a, const sEnum2* b) { return a->Order < b->Order; });
    return items;
}

CString TableName(Tb table, LPCTSTR pszFallback) {
    CxTable* pTable = DictionaryTable(table);
    return pTable != nullptr ? pTable->GetTableName() : CString(pszFallback);
}

} // namespace

void SetTemporaryTableRegistrar(TemporaryTableRegistrar registrar) {
    s_registrar = registrar;
}

CString RegisterTemporaryTableScript(LPCTSTR pszScript) {
    return s_registrar != nullptr ? s_registrar(pszScript) : CString();
}

CString MatGroupTableScript(CEnum2& matGroups) {
    const CString materials = TableName(Tb::Materials, u"dir");
    const CString dir = TableName(Tb::Dir, u"dir");
    CString condition, chain, closers;
    for (const sEnum2* item : InListOrder(matGroups)) {
        // Group 0 items get neither a condition nor an IF, so their types add no rows.
        if (item->Group == 0)
            continue;
        CString test;
        test.Format(u"(%s.nType=%ld)", materials.GetString(), static_cast<long>(item->ID));
        if (!condition.IsEmpty())
            condition += u" OR ";
        condition += test;
        CString step;
        step.Format(u"IF(%s.nType=%ld,%ld,", materials.GetString(), static_cast<long>(item->ID),
                    static_cast<long>(item->Group));
        chain += step;
        // One bracket per opened IF: types 5 and 7 in groups 2 and 3 give
        // IF(..=5,2,IF(..=7,3,-1)). The outermost test wins if an ID repeats.
        closers += u")";
    }
    // Without this, the WHERE clause would contain empty brackets.
    if (condition.IsEmpty())
        return CString();
    return u"$$$!CREATE TEMPORARY TABLE $$$ AS SELECT 0 AS bServ, ROWID," + chain + u"-1" + closers +
           u" AS nMatGroup FROM " + materials + u" WHERE (" + condition + u") AND " + dir +
           u".nDirType=3 @\n!CREATE UNIQUE INDEX i_$$$ ON $$$ (ROWID)";
}

CString BuildMatGroupTempTable() {
    const CString script = MatGroupTableScript(*LanguageList(u"MATGROUPS"));
    if (script.IsEmpty())
        return CString();
    return RegisterTemporaryTableScript(script);
}
