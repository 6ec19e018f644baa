/*
 * Adapts the general SQL package export and import to a database that keeps several organisations,
 * each known by its row number in orginf, which serves as its region. The merge hooks take that
 * number from GetRegionID() when they build their SQL. WorkingTable names stand for the package's
 * rows and SavedTable names for the receiving data, and the hooks repair or stamp both around the
 * merge. The helpers at the top share one application connection; when it is missing, the hooks
 * that need it answer 0, -1 or iaCancel.
 */
#include "tandor2/exchange/TandorSQLImportWizardHelper.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CStringVars.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "pelmarlib/forms/CWizardDlg.h"
#include "platform/afx/collections/CStringArray.h"
#include "platform/base/datetime/COleDateTime.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/database/RegisterSQLUtils.h"
#include "tandor2/database/RegisterSchema.h"

#include <cstdlib>
#include <vector>

// ---- export

CString CTandorSQLImportWizard_Helper::GetOwnOrgID() {
    return GetOwnOrgCode();
}

void CTandorSQLImportWizard_Helper::OnSetHeader(CStringVars& header) {
    // The variable is set even without an application object, then with an empty value.
    header.SetVar(u"SCAppID", g_pThisAPP != nullptr ? g_pThisAPP->GetAppString(2) : CString());
}

// ---- import

namespace {

// The table object gives the name in use; the literal serves only while that object does not
// exist, so comparisons and SQL below work in both cases.
CString Name(CxTable* pTable, LPCTSTR pszName) {
    return pTable != nullptr ? pTable->GetTableName() : CString(pszName);
}

LPCWSTR T(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? g_pThisAPP->TranslateString(pszText, pszKey, TRUE) : pszText;
}

CxSQL* Connection() {
    return CxSQL::GetAppConnection();
}

// The first column of the first row; bFound false when there is no row (or the statement failed).
CString FirstValue(const CString& sql, bool& bFound, bool* pNull = nullptr) {
    bFound = false;
    CxSQL* pSQL = Connection();
    if (pSQL == nullptr)
        return CString();
    CxResult result = pSQL->Query(sql);
    // A failed statement and an empty result look the same to the caller: bFound stays false and
    // *pNull is left as it was. MAX() over an empty table is different: it yields one row holding
    // NULL, so bFound is true and only *pNull tells.
    if (!result.isValid() || !result.FetchRow(-1))
        return CString();
    bFound = true;
    if (pNull != nullptr)
        *pNull = result.RSFieldValue(LONG(0)) == nullptr;
    return result.SFieldValue(LONG(0));
}

// The organisations table, or its copy saved under the prefix, as one quoted name.
CString OrgTable(LPCTSTR pszPrefix) {
    return QuoteSQLName(CString(pszPrefix != nullptr ? pszPrefix : u"") + Name(g_pTableOrgInf, u"orginf"));
}

} // namespace

// Returns -1 when no row has the code or the query could not run. 0 is a valid hit, the own
// organisation, so callers must not take it for "not found".
int CTandorSQLImportWizard_Helper::FindRegionID(LPCTSTR pszOrgID, LPCTSTR pszPrefix) {
    // By the column's own comparison, which its unique key makes too (OrgCodeKey follows it).
    CString code(pszOrgID != nullptr ? pszOrgID : u"");
    code.Trim();
    bool bFound = false, bNull = false;
    const CString region = FirstValue(
        u"SELECT ROWID FROM " + OrgTable(pszPrefix) + u" WHERE cOrgID=" + SafeSQL(code, 0), bFound, &bNull);
    if (!bFound)
        return -1;
    return bNull ? 0 : std::atoi(region.ToUtf8().c_str());
}

// Only picks the number, no row is inserted here. An organisation already known under a number
// above 0 keeps it.
int CTandorSQLImportWizard_Helper::RegisterOrgID(LPCTSTR pszOrgID, LPCTSTR pszPrefix) {
    CxSQL* pSQL = Connection();
    const CString name = Name(g_pTableOrgInf, u"orginf");
    // The table lock is the database lock, counted: letting it go leaves the import's hold.
    if (pSQL == nullptr || !pSQL->LockTable(name, 999999))
        return -1;
    // The lookup and the MAX below run under one lock, so no other user of the lock can add a row
    // between them.
    int nRegion = FindRegionID(pszOrgID, pszPrefix);
    // An unknown code (-1) and the own row (0) both lead to a new number. With rows 0, 4 and 7 the
    // maximum is 7 and the result 8. If the MAX query fails, the value found before is returned.
    if (nRegion <= 0) {
        bool bFound = false;
        const CString max = FirstValue(u"SELECT MAX(ROWID) FROM " + OrgTable(pszPrefix), bFound);
        if (bFound)
            nRegion = std::atoi(max.ToUtf8().c_str()) + 1;
    }
    pSQL->UnlockTable(name);
    return nRegion;
}

CString CTandorSQLImportWizard_Helper::OnGetMergeField(LPCTSTR pszTable, LPCTSTR pszColumn,
                                                       LPCTSTR pszDefault) {
    const CString table(pszTable), column(pszColumn);
    // IFNULL makes a NULL parent count as top level too, so it becomes 0 and does not go through
    // the default expression.
    if (column.CompareNoCase(u"nGroupID") == 0)
        return u"IF(IFNULL(nGroupID,0)=0,0," + CString(pszDefault) + u")";
    const bool bDirName =
        table.CompareNoCase(Name(g_pTableDir, u"dir")) == 0 && column.CompareNoCase(u"cString") == 0;
    const bool bCode =
        table.CompareNoCase(Name(g_pTableClientData, u"clientdata")) == 0 &&
        (column.CompareNoCase(u"cGlobalCode") == 0 || column.CompareNoCase(u"cClientCode") == 0);
    if (bDirName || bCode) {
        // The dot keeps region 5 key 31 apart from region 53 key 1.
        CString region;
        region.Format(u"%d.", GetRegionID());
        const CString quoted = QuoteSQLName(column);
        // 'Office' with ROWID 31 in region 5 becomes Office`5.31. substring_index cuts at the
        // first backquote, so a name that already has a suffix gets a new one in its place, and
        // the cut to 230 characters leaves room for it. The outer IF keeps NULL as NULL, because
        // concat_ws skips NULL arguments and would return the bare key.
        return u"IF(ISNULL(" + quoted + u"),NULL,concat_ws('`" + region +
               u"',rtrim( substr( substring_index(" + quoted +
               u",'`',1),1,230)),convert( cast( ROWID AS char ) using utf8 ))) AS " + quoted;
    }
    return pszDefault;
}

int CTandorSQLImportWizard_Helper::QueryInsert(LPCTSTR pszTable, LPCTSTR pszSource, LPCTSTR pszTarget,
                                               const CStringArray& expressions,
                                               const CStringArray* pColumns) {
    const CString table(pszTable);
    CString source(pszSource);
    CxSQL* pSQL = Connection();
    if (pSQL == nullptr)
        return 0;
    if (table.CompareNoCase(Name(g_pTableClientDataChanges, u"clientdatachanges")) == 0) {
        const CString changes = WorkingTable(table),
                      clients = WorkingTable(Name(g_pTableClientData, u"clientdata"));
        bool bWarned = false;
        // At most one warning per call, however many rows are repaired; without a worker the
        // repairs are made silently.
        auto warn = [&]() {
            if (bWarned || GetWorker() == nullptr)
                return;
            bWarned = true;
            CString text = T(u"Исправление ошибок в таблице {table}", u"msgTableChanged");
            // The placeholder is filled after translation, so a translated text has to keep
            // {table} as it stands.
            text.Replace(u"{table}",
                         T(u"Клиенты. Последние данные", u"CTandorSQLImportWizard_Helper::QueryInsert"));
            GetWorker()->AddWarning(text, 1);
        };
        // Rows without a client go first, so the second pass checks links only in rows that
        // remain. A NULL nClientID matches nothing in the join and its row is deleted too, while a
        // NULL nLastLinkID is an empty link and is left alone.
        for (LPCWSTR pszLink : {u"nClientID", u"nLastLinkID"}) {
            const bool bRows = CString(pszLink) == u"nClientID";
            CxResult missing = pSQL->Query(u"SELECT C.ROWID FROM " + changes + u" AS C LEFT JOIN " + clients +
                                           u" AS D ON C." + pszLink + u"=D.ROWID WHERE ISNULL(D.ROWID)" +
                                           (bRows ? u"" : u" AND NOT ISNULL(C.nLastLinkID)"));
            if (!missing.isValid())
                return 0;
            std::vector<CString> keys;
            // All keys are read before anything is changed, since the repairs use the same
            // connection and alter the table this result was selected from.
            while (missing.FetchRow(-1))
                keys.push_back(missing.SFieldValue(LONG(0)));
            for (const CString& key : keys) {
                warn();
                const CString sql = bRows
                                        ? u"DELETE FROM " + changes + u" WHERE ROWID=" + key
                                        : u"UPDATE " + changes + u" SET nLastLinkID=NULL WHERE ROWID=" + key;
                if (!pSQL->Query(sql).isValid())
                    return 0;
                if (!bRows && GetWorker() != nullptr)
                    GetWorker()->AddInfoMessage(u".", 0);
            }
        }
    } else if (table.CompareNoCase(Name(g_pTableOrgInf, u"orginf")) == 0) {
        // The condition is appended as text, so pszSource must not bring a WHERE of its own.
        source += u" WHERE ROWID=0";
    }
    return CSQLImportWizard_Helper::QueryInsert(pszTable, source, pszTarget, expressions, pColumns);
}

int CTandorSQLImportWizard_Helper::OnPrepareMerge() {
    CxSQL* pSQL = Connection();
    if (pSQL == nullptr)
        return 0;
    // The closing code of a subordinate is the one this database issued (the close-period wizard);
    // the package's own row brings whatever the sender holds, which must not replace it.
    const CString orgs = Name(g_pTableOrgInf, u"orginf");
    CString sql;
    // For region 5 the package's row 0 takes the code from row 5 of the saved table. IFNULL turns
    // a missing row as well as a NULL code into an empty string, so the sender's value is replaced
    // in either case.
    sql.Format(
        u"UPDATE %s SET cCloseCode=IFNULL((SELECT cCloseCode FROM %s WHERE ROWID=%d),'') WHERE ROWID=0",
        WorkingTable(orgs).GetString(), SavedTable(orgs).GetString(), GetRegionID());
    return pSQL->Query(sql).isValid() ? 1 : 0;
}

void CTandorSQLImportWizard_Helper::OnCheckTablesList(CImportTablesList& tables) {
    tables.SetAt(Name(g_pTableOrgInf, u"orginf"), 1);
}

int CTandorSQLImportWizard_Helper::OnPreMergeTable(LPCTSTR pszTable) {
    if (CString(pszTable).CompareNoCase(Name(g_pTableDailyReport, u"dailyreport")) != 0)
        return 1;
    CxSQL* pSQL = Connection();
    if (pSQL == nullptr)
        return 0;
    // The organisation's own row in the live table, where the analysis put it.
    const CString today = COleDateTime::GetCurrentTime().Format(u"%Y-%m-%d");
    bool bFound = false, bNull = true;
    // A package without reports gives one row with a NULL date, a failed query gives none. Both
    // are passed on as an empty date and the load day is still written; OnGenCompare, by contrast,
    // stops when this query fails.
    const CString latest = FirstValue(u"SELECT MAX(dDate) FROM " + WorkingTable(pszTable), bFound, &bNull);
    CString sql;
    sql.Format(u"UPDATE %s SET dLastLoadDate=%s, dLastReportDate=%s WHERE ROWID=%d",
               SavedTable(Name(g_pTableOrgInf, u"orginf")).GetString(), SafeSQL(today, 0).GetString(),
               SafeSQL(bFound && !bNull ? latest : CString(), 0).GetString(), GetRegionID());
    return pSQL->Query(sql).isValid() ? 1 : 0;
}

IARESULT CTandorSQLImportWizard_Helper::OnGenCompare(int nRegionID, CImportTablesList&) {
    CxSQL* pSQL = Connection();
    if (pSQL == nullptr)
        return iaCancel;
    const CString reports = WorkingTable(Name(g_pTableDailyReport, u"dailyreport"));
    bool bFound = false, bNull = true;
    const CString latest = FirstValue(u"SELECT MAX(dDate) FROM " + reports, bFound, &bNull);
    if (!bFound)
        return iaCancel;
    CString add;
    // The load row comes first because its generated key ties together the rows of the four cmp_
    // tables filled below.
    add.Format(u"INSERT INTO %s (nRegionDataID, dDate) VALUES (%d, %s)",
               SavedTable(u"cmp_loadids").GetString(), nRegionID,
               SafeSQL(bNull ? CString() : latest, 0).GetString());
    // Starting at -1 makes a statement that succeeds without delivering a key count as a failure
    // too.
    LONGLONG nLoad = -1;
    if (!pSQL->Query(add, &nLoad).isValid() || nLoad <= 0)
        return iaCancel;
    CString load;
    load.Format(u"%lld", nLoad);
    // A NULL bIsFolder counts as an ordinary row in all four selections. Visits are judged by
    // their report through the join, so a visit under a folder, or without a report, is left out.
    const CString statements[] = {
        u"INSERT INTO " + SavedTable(u"cmp_dailyreport") +
            u" (`ROWID`, nLoadID, dDate, nWorker1, nWorker2, nWorker3, nWorkPlace, nCrc) SELECT `ROWID`, " +
            load + u", dDate, nWorker1, nWorker2, nWorker3, nWorkPlace, nCrc FROM " + reports +
            u" WHERE IFNULL(bIsFolder,0)=0",
        u"INSERT INTO " + SavedTable(u"cmp_visits") +
            u" (ROWID, nLoadID, nReportID, nClientID, nItem, nCount) SELECT DV.ROWID, " + load +
            u", DV.nReportID, DV.nClientID, DV.nItem, DV.nCount FROM " +
            WorkingTable(Name(g_pTableDailyVisits, u"dailyvisits")) + u" AS DV JOIN " + reports +
            u" AS DR ON DR.ROWID=DV.nReportID WHERE IFNULL(DR.bIsFolder,0)=0",
        u"INSERT INTO " + SavedTable(u"cmp_dir") + u" (ROWID, nLoadID, cString) SELECT ROWID, " + load +
            u", cString FROM " + WorkingTable(Name(g_pTableDir, u"dir")) + u" WHERE IFNULL(bIsFolder,0)=0",
        u"INSERT INTO " + SavedTable(u"cmp_clients") + u" (ROWID, nLoadID, cClientID) SELECT ROWID, " + load +
            u", cClientCode FROM " + WorkingTable(Name(g_pTableClientData, u"clientdata")) +
            u" WHERE IFNULL(bIsFolder,0)=0",
    };
    for (const CString& sql : statements)
        if (!pSQL->Query(sql).isValid())
            return iaCancel;
    return iaContinue;
}
