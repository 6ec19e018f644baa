/*
 * Deletes one organisation's rows from the database as a wizard run. Control goes from GetSummary,
 * which fills the page, to OnBeforeProcessStart, which checks the right and asks, and then to
 * Process, which lists the tables, opens a transaction and calls RemoveAll and ForgetKey. Those
 * two return FALSE after adding a warning and leave the rollback to Process, so a failure in
 * either undoes the earlier deletes. The organisation's id picks the rows, while its code serves
 * the texts, the exchange key and the load records.
 */
#include "tandor2/orgs/CRemoveOrgWizard.h"

#include "dbcore/backup/CSQLImportWizardProcessor.h"
#include "dbcore/backup/ExchangeKeys.h"
#include "dbcore/sqlaccess/SQLHelpers.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/dbmodel/CCacheTablesClear.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/orgs/OrgDataRuns.h"

namespace {

CString RemoveTitle() {
    return SQLTranslate(u"Удаление организации", u"msgOrgDelete");
}

CString IntText(LONG n) {
    CString s;
    s.Format(u"%d", static_cast<int>(n));
    return s;
}

} // namespace

IMPLEMENT_DYNAMIC(CRemoveOrgWizard, CSimpleWizardDialog)

CRemoveOrgWizard::CRemoveOrgWizard(LONG nOrgID, LPCWSTR pszOrgCode)
    : CSimpleWizardDialog(RemoveTitle(), RemoveTitle(), u""), m_nOrgID(nOrgID),
      m_sOrgCode(pszOrgCode != nullptr ? pszOrgCode : u"") {}

// One Replace fills all the places of {orgid} in the template. The backup line is escaped by
// itself and added last, outside the translated text.
CString CRemoveOrgWizard::GetSummary(CWizardPane* pPane) {
    (void)pPane;
    CString html = SQLTranslate(u"<h1>Удаление организации <u>«{orgid}»</u></h1>\n\n<warning>Внимание! Будут "
                                u"удалены все данные присланные "
                                u"из организации</warning>\n\nЧто бы приступить к удалению организации "
                                u"<u>«{orgid}»</u> нажмите «Выполнить»",
                                u"msgDeleteOrganizationDesc");
    // The code came in an exchange package: text, never markup.
    html.Replace(u"{orgid}", SafeHTML(m_sOrgCode, SAFEHTML_KEEPSPACE));
    html.Replace(u"\n", u"<br>");
    return html + u"<br><br><b>" + SafeHTML(LastBackupText()) + u"</b>";
}

int CRemoveOrgWizard::OnBeforeProcessStart() {
    // The right comes before the question, so a user without it sees the refusal alone and is not
    // asked to confirm.
    if (!CheckOrgDataRight(accRightRemoveOrg, RemoveTitle()))
        return 0;
    CString question =
        SQLTranslate(u"Удалить все данные организации «{orgid}»? Отменить удаление будет нельзя.",
                     u"CRemoveOrgWizard::OnBeforeProcessStart");
    question.Replace(u"{orgid}", SafeHTML(m_sOrgCode, SAFEHTML_KEEPSPACE));
    return ConfirmIrreversibleRun(question + u"\n" + LastBackupText()) ? 1 : 0;
}

// Learns the key column from the table itself, so a new table with an nRegionDataID column is
// covered with no change here. It needs the caller's open transaction: on FALSE the tables before
// the failing one have already lost their rows.
BOOL CRemoveOrgWizard::RemoveAll(CxSQL* pSQL, const CStringArray& tables) {
    const CString orgTable =
        g_pTableOrgInf != nullptr ? CString(g_pTableOrgInf->GetTableName()) : CString(u"orginf");
    for (int i = 0; i < tables.GetSize(); ++i) {
        const CString table = tables[i];
        CString line = SQLTranslate(u"Обработка таблицы {table}...", u"msgProcessingTable");
        line.Replace(u"{table}", table);
        AddInfoMessage(line, TRUE);
        // One step per table, matching the total that Process gives to SetInfo.
        Step(nullptr, 1);
        // In the organisation table the id is the row's own key; elsewhere it is a reference to
        // that row. For id 7 the conditions are ROWID=7 and nRegionDataID=7.
        const LPCWSTR pszKey = table == orgTable ? u"ROWID" : u"nRegionDataID";
        CxResult first = ReadFirstRow(pSQL, table);
        if (!first.isValid()) {
            // A table left out would keep the organisation's rows while the run reports success.
            CString text = SQLTranslate(u"Ошибка чтения таблицы {table}. Удаление отменено",
                                        u"CRemoveOrgWizard::Process");
            text.Replace(u"{table}", table);
            AddWarning(text + u": " + pSQL->GetSqlErrorString(), 0);
            return FALSE;
        }
        CStringArray columns;
        MatchingColumns(first, pszKey, columns);
        // A table without the key column gives no pass here: nothing is deleted from it and it
        // still counts as processed.
        for (int c = 0; c < columns.GetSize(); ++c) {
            if (!pSQL->Query(u"DELETE FROM " + QuoteSQLName(table) + u" WHERE " + QuoteSQLName(columns[c]) +
                             u"=" + IntText(m_nOrgID))
                     .isValid()) {
                AddWarning(SQLTranslate(u"Ошибка обработки таблицы", u"CRemoveOrgWizard::Process") + u": " +
                               pSQL->GetSqlErrorString(),
                           0);
                return FALSE;
            }
        }
        AddInfoMessage(SQLTranslate(u"Обработано", u"CRemoveOrgWizard::Process"), FALSE);
    }
    return TRUE;
}

// The code is a parameter because Process passes the one read from the database row, which may
// differ from m_sOrgCode.
BOOL CRemoveOrgWizard::ForgetKey(CxSQL* pSQL, const CString& code) {
    // Its next package is a first package again: the fingerprint question decides on a new key. A
    // database without settings holds no key.
    if (!isTableExists(pSQL, u"dbsettings") || ForgetExchangeKeys(pSQL, code))
        return TRUE;
    AddWarning(SQLTranslate(u"Ключ организации не удален", u"CRemoveOrgWizard::Process") + u": " +
                   pSQL->GetSqlErrorString(),
               0);
    return FALSE;
}

int CRemoveOrgWizard::Process() {
    AddInfoMessage(SQLTranslate(u"Анализ базы данных", u"msgDBAnalize"), TRUE);
    CxSQL* pSQL = CurrentSQL();
    // The own organisation is never removed, whoever asks.
    if (pSQL == nullptr || m_nOrgID <= 0)
        return 0;
    CStringArray tables;
    // The list is read before the transaction starts, so stopping here leaves nothing to roll
    // back.
    if (!GetRunTables(pSQL, tables)) {
        AddWarning(SQLTranslate(u"Список таблиц не прочитан", u"CRemoveOrgWizard::Process"), 0);
        return 0;
    }
    SetInfo(SQLTranslate(u"Обработка таблиц", u"msgProcessingTables"), static_cast<long>(tables.GetSize()));
    if (!pSQL->StartTransaction())
        return 0;
    // The code as the row has it, read before the walk deletes the row.
    CString code = m_sOrgCode;
    // When the row cannot be read, the code given to the constructor stays in use.
    if (g_pTableOrgInf != nullptr) {
        CxResult row = pSQL->Query(u"SELECT cOrgID FROM " + QuoteSQLName(g_pTableOrgInf->GetTableName()) +
                                   u" WHERE ROWID=" + IntText(m_nOrgID));
        if (row.isValid() && row.FetchRow(-1))
            code = row.SFieldValue(LONG{0});
    }
    // ForgetKey is skipped once RemoveAll has failed, and one rollback serves both.
    if (!RemoveAll(pSQL, tables) || !ForgetKey(pSQL, code)) {
        pSQL->Rollback();
        return 0;
    }
    // The loads taken from it go with its rows: its next package is compared with none of them.
    if (!CSQLImportWizardProcessor::ForgetLoads(pSQL, code)) {
        AddWarning(SQLTranslate(u"Сведения о загруженных пакетах организации не удалены",
                                u"CRemoveOrgWizard::Process") +
                       u": " + pSQL->GetSqlErrorString(),
                   0);
        pSQL->Rollback();
        return 0;
    }
    if (!pSQL->Commit())
        return 0;
    // Cached report rows of the organisation go with it.
    RemoveCacheTables(pSQL);
    return 1;
}
