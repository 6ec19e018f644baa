/*
 * Brings the database to the current structure by running numbered schema steps in ascending
 * ranges, with repairs of the data placed between them. OnUpdate holds the whole order: step
 * ranges, repairs tied to a position or version, stored functions, the last steps, and then checks
 * made whatever version the database started from. The repairs mostly look for bad rows first and
 * change data only when they find some. Several of them are limited to the tables that take part
 * in the update.
 */
#include "tandor2/database/CSQLDBUpdater.h"

#include "dbcore/backup/ExchangeKeys.h"
#include "dbcore/sqlaccess/CxSQLProfileManager.h"
#include "dbcore/sqlaccess/SQLHelpers.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/MessageBoxes.h"
#include "pelmarlib/dbmodel/CCacheTablesClear.h"
#include "pelmarlib/dbmodel/CxResult.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "platform/afx/collections/CStringArray.h"
#include "tandor2/database/RegisterSchema.h"
#include "tandor2/database/SchemaSteps.h"

#include <vector>

namespace {

constexpr const char16_t* kUpdateKey = u"CSQLDBUpdater::OnUpdate";
constexpr const char16_t* kCheckKey = u"CSQLDBUpdater::CheckMultiRecord";

CString Translate(LPCTSTR pszText, LPCTSTR pszKey) {
    return g_pThisAPP != nullptr ? CString(g_pThisAPP->TranslateString(pszText, pszKey)) : CString(pszText);
}

// Each placeholder is replaced wherever it occurs, in the order of the list. A value that itself
// contains a later placeholder would be changed too, so the order matters for such values.
CString Placed(CString text, std::initializer_list<std::pair<LPCTSTR, CString>> values) {
    for (const auto& [name, value] : values)
        text.Replace(name, value);
    return text;
}

// The organisation parameters 2 to 15 in the order of the row's columns.
constexpr const char16_t* kOrgColumns =
    u"ROWID,cOrgID,cOrgName,cPrjName,cSogName,cCity,cAddress,cPhone,cEMail,cWWW,cBoss,cBossPhone,cProjRuk,"
    u"cProjRukPhone,cDonors,cProjectDate";

// Step 443 multiplied every parameter number but the code's by 100; the fill reads them so.
constexpr int kRenumberedParameter = 100;

CacheTablesClearStarter s_cacheTablesClearStarter = nullptr;

} // namespace

IMPLEMENT_DYNAMIC(CSQLDBUpdater, CxSQLDBUpdater)

CSQLDBUpdater::CSQLDBUpdater() : CxSQLDBUpdater(nullptr) {
    RegisterDBUpdater(this);
}

CSQLDBUpdater& RegisterDBUpdaterInstance() {
    // Built on the first call, and its constructor does the registering. Until this function is
    // called, this updater is not registered.
    static CSQLDBUpdater updater;
    return updater;
}

void CSQLDBUpdater::OnDataUpdated(int nVersion) {
    RemoveCacheTables(GetSQL());
    CxSQLDBUpdater::OnDataUpdated(nVersion);
}

// Builds one CHANGE clause for each name, and the name appears twice because CHANGE takes the old
// and the new one. "nItem,nCount" gives two clauses joined by a comma. Names are not trimmed, so
// the list must have no spaces, and an empty list would still produce a clause with an empty name.
CString CSQLDBUpdater::MakeIntNotNullChanges(LPCTSTR pszColumns) {
    const CString list(pszColumns);
    CString out;
    int start = 0;
    while (start <= list.GetLength()) {
        int end = list.Find(u',', start);
        if (end < 0)
            end = list.GetLength();
        const CString name = QuoteSQLName(list.Mid(start, end - start));
        if (!out.IsEmpty())
            out += u",";
        out += u"CHANGE " + name + u" " + name + u" INT NOT NULL DEFAULT 0";
        // After the last name this is one past the length, which ends the loop.
        start = end + 1;
    }
    return out;
}

// Turns the parameter rows of orginfo into one orginf row per region. Parameter 1 supplies the row
// and its code, and parameters 2 to 15 are joined as columns. IGNORE leaves rows that already
// exist, so running the fill again does not replace them.
CString CSQLDBUpdater::OrganisationFillStatement() {
    CString sql = CString(u"INSERT IGNORE INTO orginf (") + kOrgColumns +
                  u") SELECT orginfo.nRegionDataID,orginfo.cValue";
    // The fourteen values must follow the order of kOrgColumns after ROWID and cOrgID. Adding a
    // column there means extending both loops.
    for (int i = 2; i <= 15; ++i)
        sql.AppendFormat(u",x%d.cValue", i);
    sql += u"  FROM orginfo ";
    // For i = 2 the join looks for nRecordID 200 under the alias x2. As a left join it gives NULL
    // for a parameter the region lacks, where an inner join would lose the whole region.
    for (int i = 2; i <= 15; ++i)
        sql.AppendFormat(
            u" LEFT JOIN orginfo AS x%d ON x%d.nRecordID=%d AND x%d.nRegionDataID=orginfo.nRegionDataID", i,
            i, i * kRenumberedParameter, i);
    sql += u" WHERE orginfo.nRecordID=1";
    return sql;
}

void CSQLDBUpdater::RunSteps(int nFirst, int nLast) {
    for (const SchemaStep& step : RegisterSchemaSteps()) {
        // Both bounds are inclusive, so neighbouring calls must not share a number: 0 to 23 is
        // followed by 24 to 176.
        if (step.nStep < nFirst || step.nStep > nLast)
            continue;
        CString sql(step.pszSQL);
        // A leading @ stands for a generated statement: "@dailyvisits" becomes an ALTER TABLE that
        // makes its seven number columns INT NOT NULL. A different table name gets the shorter
        // list of nRegionDataID and nProject.
        if (sql.GetLength() > 1 && sql[0] == u'@')
            sql = u"ALTER TABLE " + QuoteSQLName(sql.Mid(1)) + u" " +
                  MakeIntNotNullChanges(sql.Mid(1) == u"dailyvisits"
                                            ? u"nReportID,nClientID,nItem,nCount,NPP,nVedID,nRegionDataID"
                                            : u"nRegionDataID,nProject");
        switch (step.kind) {
        case SchemaStepKind::Plain:
            UpdateOld(step.nStep, sql, u"", 0);
            break;
        case SchemaStepKind::Multi:
            MultiUpdate(step.nStep, sql, u"");
            break;
        case SchemaStepKind::Table:
            Update(step.nStep, sql, u"", 0);
            break;
        }
    }
}

void CSQLDBUpdater::OnUpdate() {
    if (!CxSQLProfileManager::CheckProfileTable())
        Fail(u"Profile error");
    RunSteps(0, 23);
    CheckDirectoryOrder();
    RunSteps(24, 176);
    // The repair belongs exactly between steps 176 and 177, and the tables below follow the same
    // pattern. Moving one of these calls would run it against a different table structure.
    CheckMultiRecord(u"drugusedata", u"nClientID", u"nLastLinkID", u"dDate");
    RunSteps(177, 178);
    CheckMultiRecord(u"riskbehavior", u"nClientID", u"nLastLinkID", u"dDate");
    RunSteps(179, 180);
    CheckMultiRecord(u"socialstatus", u"nClientID", u"nLastLinkID", u"dDate");
    RunSteps(181, 184);
    CheckMultiRecord(u"clientdatachanges", u"nClientID", u"nLastLinkID", u"dDate");
    RunSteps(185, 197);
    CheckMultiRecord(u"jreabil", u"nClientID", u"nLastLinkID", u"dDate");
    RunSteps(198, 393);
    // The version equals the step about to run, so the name is stored only by a database passing
    // through this point. The test has to stand before the call for step 394.
    if (GetDBVersion() == 394 && g_pThisAPP != nullptr)
        SetVariable(u"AppName", g_pThisAPP->GetAppString(2));
    UpdateOld(394, u"", u"", 0);
    OnCheckAppName();
    RunSteps(395, 441);
    if (GetDBVersion() == 442)
        RemoveCacheTables(GetSQL());
    UpdateOld(442, u"", u"", 0);
    RunSteps(443, 478);
    if (g_pDBUpdateData != nullptr)
        g_pDBUpdateData->AddTable(u"orginf");
    RunSteps(479, 479);
    // Version 480 means that step 479 is done and step 480 is not. A database already past this
    // point does not repeat the fill.
    if (GetDBVersion() == 480)
        FailQuery(OrganisationFillStatement());
    RunSteps(480, 484);
    FunctionCreate(u"Age", u"CREATE FUNCTION Age (dBirthDate date,dNow date) RETURNS int RETURN " +
                               AgeSQL(u"dBirthDate", u"dNow") + u";");
    // Unlike the server's own LEAST, which gives NULL when either argument is NULL, this returns
    // the other date. The result is NULL only when both are.
    FunctionCreate(u"LeastDate",
                   u"CREATE FUNCTION LeastDate(d1 DATE, d2 DATE) RETURNS DATE BEGIN IF d1 IS NULL THEN "
                   u"return d2; end if; if d2 IS NULL THEN return d1; end if; return if(d1<d2,d1,d2); END");
    OnUpdate2();
    CheckStorageEngine();
    DropWorkTables();
    CheckPregnancies();
    ConvertSenderKeys();
    // Tables paired with the column that links each row to its client or statement.
    // RemoveIncorrect deletes the rows where that link is -1.
    static const std::pair<LPCTSTR, LPCTSTR> links[] = {
        {u"drugusedata", u"nClientID"},          {u"dailyvisitssubhdr", u"nReportID"},
        {u"dailyvisits", u"nReportID"},          {u"clientdatachanges", u"nClientID"},
        {u"healthstatus", u"nClientID"},         {u"clientprojectdata", u"nClientID"},
        {u"clientprojectsummary", u"nClientID"}, {u"riskbehavior", u"nClientID"},
        {u"socialstatus", u"nClientID"},
    };
    for (const auto& [table, column] : links)
        RemoveIncorrect(table, column);
    if (s_cacheTablesClearStarter != nullptr)
        s_cacheTablesClearStarter();
}

void CSQLDBUpdater::OnUpdate2() {
    // These steps run after Age and LeastDate have been created, so that order must be kept if a
    // step uses them.
    RunSteps(485, 510);
}

void CSQLDBUpdater::CheckDirectoryOrder() {
    if (!TakesPart(u"dir"))
        return;
    CxSQL* pSQL = GetSQL();
    // Only a repeated order number within one directory type starts the renumbering. It then
    // covers the whole table, so the new numbers are unique across types too: orders 1, 1, 2
    // become 1, 2, 3.
    CxResult dups = pSQL->Query(u"SELECT COUNT(*) AS nCnt FROM dir GROUP BY nDirType,nOrder HAVING nCnt>1");
    if (!dups.isValid() || dups.RowsCount() == 0)
        return;
    SetInfoMessage(Translate(u"Обновляется индекс сортировки", kUpdateKey));
    // One numbering in the old order, names breaking ties.
    pSQL->Query(u"UPDATE dir JOIN (SELECT ROWID AS nID, ROW_NUMBER() OVER (ORDER BY nOrder,cString) AS nNew "
                u"FROM dir) AS t "
                u"ON t.nID=dir.ROWID SET dir.nOrder=t.nNew");
}

void CSQLDBUpdater::CheckMultiRecord(LPCTSTR pszTable, LPCTSTR pszOrigin, LPCTSTR pszKey, LPCTSTR pszOrder) {
    if (TakesPart(pszTable))
        CheckCurrentRows(pszTable, pszOrigin, pszKey, pszOrder);
    SetInfoMessage(Translate(u"Анализ структуры справочника", u"msgAnalizeDirStruct"));
    // This part runs even when the table named in the call takes no part in the update, because it
    // concerns only dir. The query with LIMIT 1 avoids an UPDATE when no group is NULL.
    if (!TakesPart(u"dir"))
        return;
    CxResult ungrouped = GetSQL()->Query(u"SELECT * FROM dir WHERE ISNULL(nGroupID) LIMIT 1");
    if (ungrouped.isValid() && ungrouped.RowsCount() > 0)
        GetSQL()->Query(u"UPDATE dir SET nGroupID=0 where isnull(nGroupID)");
}

void CSQLDBUpdater::CheckCurrentRows(LPCTSTR pszTable, LPCTSTR pszOrigin, LPCTSTR pszKey, LPCTSTR pszOrder) {
    CxSQL* pSQL = GetSQL();
    const CString table(pszTable);
    const CString quotedTable = QuoteSQLName(pszTable), origin = QuoteSQLName(pszOrigin),
                  key = QuoteSQLName(pszKey), order = QuoteSQLName(pszOrder);
    SetInfoMessage(
        Placed(Translate(u"Проверка индекса \"Дата\" в таблице {table}", kCheckKey), {{u"{table}", table}}));
    // Dates are repaired before the links, because the second half picks a client's newest row by
    // MAX, which ignores NULL. A client with only undated rows would otherwise match no row there.
    CxResult undated = pSQL->Query(u"SELECT " + origin + u",ROWID FROM " + quotedTable + u" WHERE ISNULL(" +
                                   order + u") ORDER BY " + origin);
    if (undated.isValid() && undated.RowsCount() > 0) {
        CString count;
        count.Format(u"%d", (int)undated.RowsCount());
        SetInfoMessage(Placed(
            Translate(u"Обнаружено {records} запись(и,ей) с неправильным значение поля дата", kCheckKey),
            {{u"{records}", count}}));
        SetWarning();
        // One statement a date for all the rows (a row at a time took a round trip each, most of a
        // migration's time): the unique key on client and date refuses a date the client already
        // has, and the row tries the next date.
        for (LPCTSTR date : {u"1900-01-01", u"1900-01-02", u"1900-01-03"})
            pSQL->Query(u"UPDATE IGNORE " + quotedTable + u" SET " + order + u"='" + date +
                        u"' WHERE ISNULL(" + order + u") ORDER BY " + origin + u",ROWID");
        // Three dates are tried, so some rows can remain. A client with four undated rows has at
        // least one left, and each row left is reported by its own message below.
        CxResult left =
            pSQL->Query(u"SELECT COUNT(*) FROM " + quotedTable + u" WHERE ISNULL(" + order + u")");
        for (LONG n = left.isValid() && left.FetchRow(0) ? left.LFieldValue(LONG{0}) : 0; n > 0; --n)
            SetInfoMessage(Translate(u"Неудалось обновить", kCheckKey));
    }
    SetInfoMessage(Placed(Translate(u"Анализ признака последней записи в таблице {table}", kCheckKey),
                          {{u"{table}", table}}));
    CString sql = u"SELECT ROWID,{cOriginField},COUNT(*) AS nCnt,MAX({cKeyField}) AS Max, MAX({cOrderField}) "
                  u"AS Last  FROM "
                  u"{cTable} GROUP BY {cOriginField} HAVING ISNULL(Max)";
    sql = Placed(sql, {{u"{cOriginField}", origin},
                       {u"{cKeyField}", key},
                       {u"{cOrderField}", order},
                       {u"{cTable}", quotedTable}});
    // MAX skips NULL, so only clients with no link set in any row are returned. A client that
    // already has a marked row is left alone.
    CxResult unlinked = GetSQL()->Query(sql);
    if (unlinked.isValid() && unlinked.RowsCount() > 0) {
        CString count;
        count.Format(u"%d", (int)unlinked.RowsCount());
        SetInfoMessage(
            Placed(Translate(u"Обнаружено {records} запись(и,ей) с неправильным признаком последней записи",
                             kCheckKey),
                   {{u"{records}", count}}));
        // Each client's newest row takes the link, all in one statement.
        CxResult changed = pSQL->Query(
            u"UPDATE IGNORE " + quotedTable + u" JOIN (SELECT " + origin + u" AS nOrigin,MAX(" + order +
            u") AS dLast FROM " + quotedTable + u" GROUP BY " + origin + u" HAVING ISNULL(MAX(" + key +
            u"))) AS u ON " + quotedTable + u"." + origin + u"=u.nOrigin AND " + quotedTable + u"." + order +
            u"=u.dLast SET " + quotedTable + u"." + key + u"=" + quotedTable + u"." + origin);
        // The count is the clients found less the rows changed: 10 found and 8 changed give two
        // messages. If the update itself failed, it counts as 0 changed and each client found is
        // reported.
        for (LONGLONG n = unlinked.RowsCount() - (changed.isValid() ? changed.AffectedRows() : 0); n > 0; --n)
            SetInfoMessage(Translate(u"Неудалось обновить", kCheckKey));
    }
}

void CSQLDBUpdater::RemoveIncorrect(LPCTSTR pszTable, LPCTSTR pszColumn) {
    CxSQL* pSQL = GetSQL();
    const CString table(pszTable), quotedTable = QuoteSQLName(pszTable), column = QuoteSQLName(pszColumn);
    SetInfoMessage(
        Placed(Translate(u"Проверка поля-связки для таблицы {table}", u"CSQLDBUpdater::RemoveIncorrect"),
               {{u"{table}", table}}));
    // A table the database does not have is passed over, so the queries below need not allow for
    // it.
    if (!isTableExists(pSQL, table))
        return;
    CxResult rows = pSQL->Query(u"SELECT * FROM " + quotedTable + u" WHERE " + column + u"=-1 LIMIT 1");
    if (rows.isValid() && rows.RowsCount() > 0)
        pSQL->Query(u"DELETE FROM " + quotedTable + u" WHERE " + column + u"=-1");
}

void CSQLDBUpdater::CheckStorageEngine() {
    if (g_pDBUpdateData != nullptr && g_pDBUpdateData->m_bKeepEngines)
        return;
    CxSQL* pSQL = GetSQL();
    // The first pass converts tables and the second reads them all again to see whether the change
    // took effect. A refused conversion calls Fail, while a table still on another engine in the
    // second pass gives one message and ends the check.
    for (int pass = 0; pass < 2; ++pass) {
        CxResult tables = pSQL->Query(u"SHOW TABLES");
        std::vector<CString> names;
        // The names are collected before other queries are sent, so the list does not depend on a
        // result still being read while tables are altered.
        while (tables.FetchRow(-1))
            names.push_back(tables.SFieldValue(LONG{0}));
        for (const CString& name : names) {
            if (IsCacheTable(name))
                continue;
            CxResult create = pSQL->Query(u"SHOW CREATE TABLE " + QuoteSQLName(name));
            if (!create.isValid() || !create.FetchRow(0))
                Fail(Translate(u"Ошибка получения информации о создании базы данных",
                               u"msgTableCreateInfoReadError"));
            // Column 1 of SHOW CREATE TABLE is the statement text, column 0 the table name.
            if (create.SFieldValue(LONG{1}).Find(u"InnoDB") != -1)
                continue;
            if (pass == 0) {
                CxResult altered = pSQL->Query(u"alter table " + QuoteSQLName(name) + u" ENGINE=InnoDB");
                if (!altered.isValid())
                    Fail(Translate(u"Ошибка обновления 2", kUpdateKey));
            } else {
                ErrorMsg(
                    Translate(u"Ваша база все еще содержит ошибки!\nРекомендуется сделать резервную копию и "
                              u"связаться с разработчиком!",
                              u"msgErrorsInnoDB"));
                return;
            }
        }
    }
}

void CSQLDBUpdater::DropWorkTables() {
    CxSQL* pSQL = GetSQL();
    SetInfoMessage(Translate(u"Проверка базы данных", kUpdateKey));
    // In LIKE the underscore stands for one character, so the pattern takes names that start with
    // mekt3 and have at least one character more.
    CxResult tables = pSQL->Query(u"show tables like 'mekt3_%'");
    std::vector<CString> names;
    while (tables.FetchRow(-1))
        names.push_back(tables.SFieldValue(LONG{0}));
    for (const CString& name : names) {
        SetInfoMessage(
            Placed(Translate(u"Удаление временной таблицы {table}", kUpdateKey), {{u"{table}", name}}));
        pSQL->Query(u"DROP TABLE " + QuoteSQLName(name));
    }
}

void CSQLDBUpdater::CheckPregnancies() {
    if (!TakesPart(u"clientpregdata"))
        return;
    CxSQL* pSQL = GetSQL();
    SetInfoMessage(Translate(u"Проверка таблицы беременных", kUpdateKey));
    CxResult zero = pSQL->Query(u"SELECT * FROM clientpregdata WHERE nChildID=0 LIMIT 1");
    if (zero.isValid() && zero.RowsCount() > 0)
        pSQL->Query(u"update clientpregdata set nChildID=NULL WHERE nChildID=0");
}

void CSQLDBUpdater::ConvertSenderKeys() {
    // A partial update leaves the keys alone. Without update data the conversion goes ahead.
    if (g_pDBUpdateData != nullptr && g_pDBUpdateData->m_bAllTables == 0)
        return;
    CxSQL* pSQL = GetSQL();
    std::vector<CString> codes;
    // ROWID was filled from nRegionDataID, where 0 stands for the own organisation, so only the
    // other organisations' codes are collected.
    CxResult rows = pSQL->Query(u"SELECT cOrgID FROM orginf WHERE ROWID<>0");
    if (!rows.isValid())
        return;
    while (rows.FetchRow(-1))
        codes.push_back(rows.SFieldValue(LONG(0)));
    // A refusal leaves the keys as they were, for the next start: they stop no login.
    ConvertExchangeKeys(pSQL, codes);
}

// A later call replaces the starter and null switches it off. It must be set before OnUpdate
// reaches its end, where it is called once, after the steps and checks.
void SetCacheTablesClearStarter(CacheTablesClearStarter starter) {
    s_cacheTablesClearStarter = starter;
}
