/*
 * Merges the rows of several organisations into one by rewriting them in place.
 * OnBeforeProcessStart lets the run begin, Process opens the transaction, and MergeAll works
 * inside it: first the name suffixes are cut, then the region columns are zeroed table by table.
 * Run passes each of these updates to the server, and a FALSE from it travels up through MergeAll
 * to Process, which rolls back everything done so far. The cached tables are cleared after the
 * commit, outside the transaction.
 */
#include "tandor2/orgs/CMergeOrgsWizard.h"

#include "dbcore/sqlaccess/SQLHelpers.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/dbmodel/CCacheTablesClear.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/orgs/OrgDataRuns.h"

namespace {

CString MergeTitle() {
    return SQLTranslate(u"Объединение организаций", u"msgMergeOrgWiz");
}

// A plain text with line breaks as HTML.
CString TextAsHTML(const CString& text) {
    // Escaping comes before the line breaks are replaced; in the other order the inserted break
    // tags would themselves be escaped and shown as text.
    CString html = SafeHTML(text, SAFEHTML_KEEPSPACE);
    html.Replace(u"\n", u"<br>");
    return html;
}

// The part before the first backquote stays; a value without one is not touched.
CString CutSuffixSQL(const CString& t, LPCWSTR pszColumn) {
    // For "Smith`7.12" locate gives 6, so substr keeps the first 5 characters, "Smith". Without a
    // backquote locate gives 0 and the length would be -1, which empties the value; the where
    // clause keeps such rows out of the update.
    const CString c = t + u"." + pszColumn;
    return u"update " + t + u" set " + c + u"=substr(" + c + u",1,locate('`'," + c +
           u")-1) where locate('`', " + c + u")";
}

} // namespace

IMPLEMENT_DYNAMIC(CMergeOrgsWizard, CSimpleWizardDialog)

CMergeOrgsWizard::CMergeOrgsWizard()
    : CSimpleWizardDialog(MergeTitle(), SQLTranslate(u"Объединение", u"msgMergOrgText"), u"") {}

CString CMergeOrgsWizard::GetSummary(CWizardPane* pPane) {
    (void)pPane;
    const CString info = SQLTranslate(
        u"Очень важно!!!\n\nПрочитать!!!\n\nЭта операция служит для «превращения» объединенных в базу данных "
        u"нескольких "
        u"организаций в одну организацию. После объединения это будет база без деления на под-организации.\n"
        u"Операция необратимая, поэтому обязательно сделать резервную копию.\n\nДля успешного объединения "
        u"необходимо "
        u"выполнение следующих условий: все загруженные базы, не должны содержать клиентов с одинаковыми "
        u"кодами, "
        u"справочники не должны содержать одинаковые наименования.\n\nПосле этой операции база станет "
        u"доступной для "
        u"редактирования.",
        u"msgMergeOrgInfo");
    return TextAsHTML(info) + u"<br><br><b>" + SafeHTML(LastBackupText()) + u"</b>";
}

int CMergeOrgsWizard::OnBeforeProcessStart() {
    if (!CheckOrgDataRight(accRightMergeOrgs, MergeTitle()))
        return 0;
    return ConfirmIrreversibleRun(
               SQLTranslate(u"Объединить все организации базы в одну? Отменить объединение будет "
                            u"нельзя.",
                            u"CMergeOrgsWizard::OnBeforeProcessStart") +
               u"\n" + LastBackupText())
               ? 1
               : 0;
}

// Success is judged by the validity of the result. The FALSE after a logged failure makes MergeAll
// stop at once, so the remaining updates are not attempted in a transaction that will be rolled
// back.
BOOL CMergeOrgsWizard::Run(CxSQL* pSQL, const CString& sql) {
    if (pSQL->Query(sql).isValid())
        return TRUE;
    AddWarning(
        SQLTranslate(u"Ошибка объединения: ", u"CMergeOrgsWizard::Process") + pSQL->GetSqlErrorString(), 0);
    return FALSE;
}

BOOL CMergeOrgsWizard::MergeAll(CxSQL* pSQL) {
    const CString clients = g_pTableClientData->GetTableName();
    const CString dir = g_pTableDir->GetTableName();
    if (!Run(pSQL, CutSuffixSQL(clients, u"cClientCode")) ||
        !Run(pSQL, CutSuffixSQL(clients, u"cOClientCode")) || !Run(pSQL, CutSuffixSQL(dir, u"cString")))
        return FALSE;
    CStringArray tables;
    if (!GetRunTables(pSQL, tables)) {
        AddWarning(SQLTranslate(u"Список таблиц не прочитан: ", u"CMergeOrgsWizard::Process") +
                       pSQL->GetSqlErrorString(),
                   0);
        return FALSE;
    }
    for (int i = 0; i < tables.GetSize(); ++i) {
        const CString table = tables[i];
        // A row is read to learn the table's columns, since the tables come from a list made at
        // run time. A table without a matching column passes through the inner loop without an
        // update.
        CxResult first = ReadFirstRow(pSQL, table);
        if (!first.isValid()) {
            AddWarning(SQLTranslate(u"Ошибка чтения таблицы ", u"CMergeOrgsWizard::Process") + table + u": " +
                           pSQL->GetSqlErrorString(),
                       0);
            return FALSE;
        }
        // The skip follows the read, so an orginfo that cannot be read still stops the merge.
        if (table.CompareNoCase(u"orginfo") == 0)
            continue;
        AddInfoMessage(u".", FALSE);
        CStringArray columns;
        MatchingColumns(first, u"nRegionDataID", columns);
        for (int c = 0; c < columns.GetSize(); ++c) {
            // The own rows already hold 0: only the received ones (and any NULL) are rewritten.
            const CString column = QuoteSQLName(columns[c]);
            // The null-safe comparison matters here: NULL<=>0 is false, so its negation selects
            // the row, while a plain <>0 would yield NULL and leave that row unchanged.
            if (!Run(pSQL, u"update " + QuoteSQLName(table) + u" set " + column + u"=0 where not " + column +
                               u"<=>0"))
                return FALSE;
        }
    }
    return TRUE;
}

// Returns 1 only after a successful commit. The dictionary tables are checked before the
// transaction starts because MergeAll uses both without a check of its own.
int CMergeOrgsWizard::Process() {
    CxSQL* pSQL = CurrentSQL();
    if (pSQL == nullptr || g_pTableClientData == nullptr || g_pTableDir == nullptr ||
        !pSQL->StartTransaction())
        return 0;
    AddInfoMessage(SQLTranslate(u"Объединение", u"msgMergOrgText"), TRUE);
    if (!MergeAll(pSQL)) {
        pSQL->Rollback();
        return 0;
    }
    // On a failed commit the method leaves before the cache is touched, so cached rows are
    // discarded only when the data under them has really changed.
    if (!pSQL->Commit())
        return 0;
    // Cached report rows still carry the old organisations.
    RemoveCacheTables(pSQL);
    AddInfoMessage(SQLTranslate(u"Успешно объединено", u"msgMergeSuccess"), TRUE);
    return 1;
}
