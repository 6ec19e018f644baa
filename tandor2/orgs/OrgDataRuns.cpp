/*
 * Gives the runs over organisation data their common checks and their view of the database. A run
 * first asks CheckOrgDataRight, then shows LastBackupText in the question it passes to
 * ConfirmIrreversibleRun, and walks the names from GetRunTables. For each name, ReadFirstRow
 * supplies a result whose columns MatchingColumns searches, so the walk needs no list of tables or
 * fields.
 */
#include "tandor2/orgs/OrgDataRuns.h"

#include "dbcore/sqlaccess/SQLHelpers.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CAccessClassSelfRegister.h"
#include "pelmarlib/core/CAccessManager.h"
#include "pelmarlib/core/MessageBoxes.h"
#include "pelmarlib/dbmodel/CCacheTablesClear.h"
#include "pelmarlib/dbmodel/CxResult.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "platform/base/crt/WideNumber.h"
#include "platform/base/datetime/COleDateTime.h"

namespace {

class COrgDataAccess : public CAccessClassSelfRegister {
public:
    int GetAccessObjectID() override { return accOrgData; }
    void OnRegisterObjectRights() override {
        CAccessManager* pManager = GetAccessManager();
        pManager->RegisterObject(accOrgData, SQLTranslate(u"Данные организаций", u"COrgDataAccess"));
        // These are the rights that CheckOrgDataRight asks for under the same object id.
        for (int nRight : {accRightMergeOrgs, accRightRemoveOrg, accRightClosePeriod})
            pManager->RegisterRight(accOrgData, nRight);
    }
};
// Nothing else here names this object, yet it must exist for the overrides above to be reached.
COrgDataAccess s_orgDataAccess;

} // namespace

BOOL CheckOrgDataRight(int nRight, LPCWSTR pszRunName) {
    if (GetAccessManager()->IsAllowed(accOrgData, nRight))
        return TRUE;
    CString text = SQLTranslate(u"Нет права на операцию «{run}»", u"CheckOrgDataRight");
    text.Replace(u"{run}", pszRunName != nullptr ? pszRunName : u"");
    ErrorMsg(text);
    return FALSE;
}

// Date "2024-03-01" with count "0" gives the date line; with count "3" it gives the line with 3
// days. A missing count is empty, not "0", so the date is then not shown.
CString LastBackupText() {
    CPelmarApp* pApp = g_pThisAPP;
    const CString stored =
        pApp != nullptr ? pApp->GetAllUsersString(u"Backup", u"dLastBackup", u"") : CString();
    const CString count =
        pApp != nullptr ? pApp->GetAllUsersString(u"Backup", u"nLastFromBackup", u"") : CString();
    // The welcome page moves the date on to every day of use and counts the days since the backup,
    // so the date is the backup's only while that count is 0.
    COleDateTime day;
    if (!stored.IsEmpty() && count == CString(u"0") && day.ParseDateTime(stored) &&
        day.GetStatus() == COleDateTime::valid) {
        CString text = SQLTranslate(u"Последняя резервная копия: {date}", u"LastBackupText");
        text.Replace(u"{date}", day.Format(u"%d.%m.%Y"));
        return text;
    }
    const int nDays = count.IsEmpty() ? 0 : _wtoi(count.GetString());
    if (nDays > 0) {
        CString text = SQLTranslate(
            u"Дата последней резервной копии не известна; дней работы после неё: {days}", u"LastBackupText");
        CString days;
        days.Format(u"%d", nDays);
        text.Replace(u"{days}", days);
        return text;
    }
    return SQLTranslate(u"Дата последней резервной копии не известна", u"LastBackupText");
}

BOOL ConfirmIrreversibleRun(const CString& sQuestion) {
    // Compared with IDYES because the other answers are not zero either: IDNO is 7.
    return Yes_NO_(sQuestion, SQLTranslate(u"Предупреждение", u"msgWarning")) == IDYES ? TRUE : FALSE;
}

// The list is cleared first, so FALSE comes with an empty one. Callers must test the result, not
// the size.
BOOL GetRunTables(CxSQL* pSQL, CStringArray& tables) {
    tables.RemoveAll();
    if (pSQL == nullptr)
        return FALSE;
    CxResult result = pSQL->Query(u"SHOW TABLES");
    if (!result.isValid())
        return FALSE;
    while (result.FetchRow(-1)) {
        const CString name = result.SFieldValue(LONG{0});
        if (!IsCacheTable(name))
            tables.Add(name);
    }
    return TRUE;
}

// One row is enough because only column names are wanted; a SELECT result carries them even when
// the table is empty.
CxResult ReadFirstRow(CxSQL* pSQL, const CString& sTable) {
    return pSQL->Query(u"SELECT * FROM " + QuoteSQLName(sTable) + u" LIMIT 1");
}

void MatchingColumns(CxResult& row, LPCWSTR pszColumn, CStringArray& columns) {
    columns.RemoveAll();
    for (LONG i = 0; i < row.FieldsCount(); ++i) {
        // Names are kept as the table spells them, ready for quoting in a statement.
        const CString name = row.FieldName(i) != nullptr ? CString(row.FieldName(i)) : CString();
        if (name.CompareNoCase(pszColumn) == 0)
            columns.Add(name);
    }
}
