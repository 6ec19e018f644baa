/*
 * Finds register rows whose references lead nowhere (workers, work places, folders, clients,
 * trainings) or whose sheet positions clash, then repairs or logs them. Each FullTest asks
 * HasDictionary first, then makes a CTestRun that carries progress, log, first error and
 * transaction through the test, and returns what its Finish gives. Several tests gather the faulty
 * keys in column r1 of a scratch table and hand the fault rows and the repair statements to
 * LogAndRepair; the others query and repair directly. Once a statement has failed, CTestRun sends
 * no further one. The checksum test passes its work on to BuildCRC.
 */
#include "tandor2/database/ConsistencyTests.h"

#include "dbcore/sqlaccess/CxSQLTempTable.h"
#include "dbcore/sqlaccess/SQLHelpers.h"
#include "pelmarlib/core/CvLog.h"
#include "pelmarlib/dbmodel/CCacheTablesClear.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/database/StatementChecksum.h"

#include <set>
#include <utility>

namespace {

constexpr const char16_t* kCRLF = u"\r\n";
// Translation key shared by the trainings test and the visit links test, which use the same
// deletion text; the other FullTest methods pass their own name as the key.
constexpr const char16_t* kRemovingKey = u"msgRemovingIncorrectRecord";

CString Num(LONG n) {
    CString s;
    // The cast makes the argument match %ld whatever integer type LONG is on the platform.
    s.Format(u"%ld", static_cast<long>(n));
    return s;
}

// A column of integers as SQL: its digits, or NULL.
CString IntOrNull(CxResult& row, LONG nColumn) {
    // The raw text is asked for first because a plain number cannot show that the column was NULL.
    // A stored 12 gives "12", a NULL gives the word NULL, ready to stand after "<=>".
    LPCTSTR psz = row.RSFieldValue(nColumn);
    return psz != nullptr ? Num(row.LFieldValue(nColumn)) : CString(u"NULL");
}

CString Name(CxTable* pTable) {
    return pTable->GetTableName();
}

// A test of the register has nothing to look at before the register's dictionary exists (a
// program that links the register without starting it).
bool HasDictionary() {
    // Two tables stand for the whole dictionary: after this check the tests also dereference other
    // table pointers, such as g_pTableDir, so these have to be set together with the two. A test
    // that finds no dictionary returns 1, the same as a passed one.
    return g_pTableDailyReport != nullptr && g_pTableClientData != nullptr;
}

// One FullTest: the context's progress and log, every statement checked (after the first failure
// nothing more runs) and the transaction of the repairs.
class CTestRun {
public:
    // A test whose owner offers no progress still runs: m_pProgress is then null and every use of
    // it is guarded. The key given here is the one Tr uses for each text of the run.
    CTestRun(CvDBTest& test, LPCTSTR pszKey)
        : m_sKey(pszKey), m_sTitle(test.GetTestName()), m_log(test.GetOwner()),
          m_pProgress(static_cast<CvProgress*>(::GetvBaseClass(test.GetOwner(), vidProgress))) {
        if (m_pProgress != nullptr)
            m_pProgress->BeginProgress(m_sTitle, -1);
    }
    // Not copyable: a copy would hold the same open transaction and roll it back a second time
    // when destroyed.
    CTestRun(const CTestRun&) = delete;
    CTestRun& operator=(const CTestRun&) = delete;
    // Takes effect only when the run is left between Begin and End, for example by an exception;
    // End clears the flag, so finished repairs are not touched.
    ~CTestRun() {
        if (m_bInTransaction && CurrentSQL() != nullptr)
            CurrentSQL()->Rollback();
    }

    CString Tr(LPCTSTR pszText) const { return SQLTranslate(pszText, m_sKey); }
    bool Failed() const { return m_bFailed; }

    CxResult Run(const CString& sql) {
        CxResult result;
        // The result starts as an error, so a caller gets an invalid one when the statement was
        // skipped after an earlier failure or there is no connection. Callers look at Failed()
        // before they rely on the rows.
        result.SetError();
        if (m_bFailed)
            return result;
        if (CxSQL* pSQL = CurrentSQL()) {
            result = pSQL->Query(sql);
            if (result.isValid() == 0)
                Fail(sql);
        } else {
            Fail(sql);
        }
        return result;
    }
    // The scratch table of the script, with its unique index on r1.
    bool Create(CxSQLTempTable& table, const CString& script) {
        if (m_bFailed)
            return false;
        // The unique index makes the test fail when r1 holds a value twice, so every script must
        // yield distinct keys: by GROUP BY and UNION DISTINCT for codes, or by selecting ROWID.
        // With distinct keys a register row is not joined twice through the same key.
        if (table.Create(script) == FALSE) {
            Fail(script);
            return false;
        }
        if (table.CreateIndex(u"r1", TRUE) == FALSE) {
            Fail(u"r1");
            return false;
        }
        return true;
    }

    void SetRange(int nTotal, const CString& sText) {
        if (m_pProgress != nullptr)
            m_pProgress->SetRange(nTotal, sText);
    }
    void Step() {
        if (m_pProgress != nullptr)
            m_pProgress->Step(nullptr, 1);
    }
    void Log(const CString& sTitle, const CString& sText) { m_log.Log(sTitle, sText, 0); }

    // bRequired: a transaction that cannot be started fails the test; otherwise the repairs then
    // run one by one.
    void Begin(bool bRequired) {
        if (m_bFailed)
            return;
        // The flag records whether a transaction was really started. With bRequired false a
        // refused start is no failure: the flag stays false and End has nothing to roll back.
        CxSQL* pSQL = CurrentSQL();
        m_bInTransaction = pSQL != nullptr && pSQL->StartTransaction() != 0;
        if (!m_bInTransaction && bRequired)
            Fail(u"START TRANSACTION");
    }
    // Commits what the repairs did, or takes it back when one failed.
    void End() {
        // Has to follow Begin on the failure path too, since this is where the repairs are taken
        // back. Without a failure Commit is sent even when Begin(false) could not start a
        // transaction, and a refused Commit fails the test.
        CxSQL* pSQL = CurrentSQL();
        if (m_bFailed) {
            if (m_bInTransaction && pSQL != nullptr)
                pSQL->Rollback();
        } else if (pSQL != nullptr && pSQL->Commit() == 0) {
            // Fail comes before Rollback because it reads the connection's last error text, which
            // a further command could replace.
            Fail(u"COMMIT");
            if (m_bInTransaction)
                pSQL->Rollback();
        }
        m_bInTransaction = false;
    }
    // After a change of the visits or trainings, reports must not read the old cache tables.
    void DropCacheTables() {
        // Call it after End: in MySQL, DROP TABLE commits an open transaction implicitly, so
        // dropping earlier would make the repairs permanent before their outcome is known. After a
        // failure nothing is dropped, as the repairs were not completed.
        if (!m_bFailed && RemoveCacheTables(CurrentSQL()) == 0)
            Fail(u"DROP TABLE _cache_");
    }

    // "Ok", or the first failure's error; what FullTest returns.
    int Finish() {
        if (m_pProgress != nullptr)
            m_pProgress->EndProgress(m_bFailed ? static_cast<LPCTSTR>(m_sError) : u"Ok");
        return m_bFailed ? 0 : 1;
    }

private:
    // Reached at most once per run, because each caller first checks m_bFailed. That keeps
    // m_sError the text of the first failure, which Finish shows; the log entry adds the statement
    // or step that failed.
    void Fail(const CString& sWhat) {
        m_bFailed = true;
        m_sError = CurrentSQL() != nullptr ? CurrentSQL()->GetSqlErrorString() : CString();
        // A failure without a server text, such as a missing connection, still gets a message, so
        // Finish never ends the progress with an empty error.
        if (m_sError.IsEmpty())
            m_sError = SQLTranslate(u"Неизвестная ошибка", u"CTestRun::Fail");
        m_log.Log(m_sTitle, m_sError + kCRLF + sWhat, 0);
    }

    CString m_sKey;
    CString m_sTitle;
    CvLogRef m_log;
    CvProgress* m_pProgress;
    bool m_bFailed = false;
    // True from a successful StartTransaction until End; the rollbacks in End and in the
    // destructor depend on it.
    bool m_bInTransaction = false;
    CString m_sError;
};

// The frame of the tests that log what they repair: the faults are written to the log, then the
// repairs run in order (in one transaction when bTransaction). Entry gives a fault's log entry.
template <class Entry>
void LogAndRepair(CTestRun& run, CxResult& faults, const CString& sSummaryTitle, const CString& sSummaryText,
                  Entry entry, const CString& sRepairText, const std::initializer_list<CString>& repairs,
                  bool bTransaction) {
    // With no faults nothing is logged and no transaction is opened, so a clean register leaves no
    // trace in the log.
    if (run.Failed() || faults.RowsCount() <= 0)
        return;
    const LONG nFaults = faults.RowsCount();
    run.SetRange(static_cast<int>(nFaults), run.Tr(u"запись в журнал проводимых изменений"));
    CString sText = sSummaryText;
    sText.Replace(u"{num}", Num(nFaults));
    run.Log(sSummaryTitle, sText);
    // All entries are written before the transaction begins, so they describe the rows as they
    // were, and a later rollback of the repairs does not undo them.
    while (faults.FetchRow(-1)) {
        const std::pair<CString, CString> e = entry(faults);
        run.Log(e.first, e.second);
        run.Step();
    }
    // The progress starts a second range here, one step per repair statement, after the one with a
    // step per fault.
    run.SetRange(static_cast<int>(repairs.size()), sRepairText);
    if (bTransaction)
        run.Begin(true);
    // The order of the list is kept and the first failure ends the loop. If Begin failed, the
    // first Run already does nothing and the loop stops there; End then finds no transaction to
    // roll back.
    for (const CString& sql : repairs) {
        run.Run(sql);
        if (run.Failed())
            break;
        run.Step();
    }
    if (bTransaction)
        run.End();
}

// The first line of a statement's entry.
CString StatementLine(CTestRun& run, CxResult& row) {
    // The row must carry ROWID and dDate of the statement, which is why the fault queries select
    // dr.*.
    CString s = run.Tr(u"Ведомость {nomer}/{date}");
    s.Replace(u"{nomer}", Num(row.LFieldValue(u"ROWID")));
    s.Replace(u"{date}", row.SFieldValue(u"dDate"));
    return s + kCRLF;
}

} // namespace

// ---- statements

CString CTNDBTest_Worker::GetTestName() {
    return SQLTranslate(u"Ведомости: Проверка кодов социальных работников", u"CTNDBTest_Worker::GetTestName");
}

// Replaces worker codes without a directory entry by -1, the value for no worker. The codes of all
// three worker columns are gathered first, so a missing code 57 found in nWorker1 of one statement
// and nWorker3 of another is a single row of the scratch table.
int CTNDBTest_Worker::FullTest() {
    if (!HasDictionary())
        return 1;
    CTestRun run(*this, u"CTNDBTest_Worker::FullTest");
    const CString r = Name(g_pTableDailyReport), d = Name(g_pTableDir);
    CString script = u"CREATE TEMPORARY TABLE $$$ ";
    for (int k = 1; k <= 3; ++k) {
        const CString w = r + u".nWorker" + Num(k);
        if (k > 1)
            script += u" UNION DISTINCT ";
        // Type and folder conditions stand in the ON part, so a code that leads to a folder or to
        // an entry of another type finds no match and counts as missing. Put into WHERE they would
        // remove just those rows. A column that is NULL or -1 is left out by the comparison with
        // -1.
        script += u"SELECT IF(ISNULL(d1.ROWID)," + w + u",-1) AS r1 FROM " + r + u" LEFT JOIN " + d +
                  u" AS d1 ON d1.ROWID=" + w +
                  u" AND d1.nDirType=2 AND NOT d1.bIsFolder WHERE (ISNULL(d1.ROWID) AND " + w +
                  u"<>-1) AND NOT " + r + u".bIsFolder GROUP BY r1";
    }
    CxSQLTempTable scratch;
    if (run.Create(scratch, script)) {
        const CString t = scratch.GetName();
        // One row per statement and missing code: a statement with the missing codes 57 and 61
        // comes twice, and each of its log entries deals with one code.
        CxResult faults = run.Run(u"SELECT dr.*,r1 FROM " + t + u" JOIN " + r +
                                  u" AS dr ON dr.nWorker1=r1 OR dr.nWorker2=r1 OR dr.nWorker3=r1");
        // Each column has its own UPDATE because MySQL changes a row only once per statement even
        // if several scratch rows match it. With 57 in nWorker1 and 61 in nWorker2, a joint update
        // could not handle both matches. The transaction makes the three succeed or fail together.
        LogAndRepair(
            run, faults, run.Tr(u"Удаление неверных ссылок в ведомостях"),
            run.Tr(u"Всего будет затронуто {num} ведомостей "),
            [&](CxResult& row) {
                CString sText = StatementLine(run, row);
                const LONG nCode = row.LFieldValue(u"r1");
                bool bFirst = true;
                // Names each position that holds this row's code. With workers 57, -1, 57 and r1 =
                // 57 the entry gets lines for numbers 1 and 3.
                for (int k = 1; k <= 3; ++k) {
                    if (row.LFieldValue(CString(u"nWorker") + Num(k)) != nCode)
                        continue;
                    CString sLine = run.Tr(u"Социальный рабоник номер: {nomer}, код: {code}");
                    sLine.Replace(u"{nomer}", Num(k));
                    sLine.Replace(u"{code}", Num(nCode));
                    sText += (bFirst ? u"" : kCRLF) + sLine;
                    bFirst = false;
                }
                return std::make_pair(run.Tr(u"Ведомости: соцработники"), sText);
            },
            run.Tr(u"удаление несуществующих ссылок"),
            {u"UPDATE " + r + u"," + t + u" SET nWorker1=-1 WHERE nWorker1=r1",
             u"UPDATE " + r + u"," + t + u" SET nWorker2=-1 WHERE nWorker2=r1",
             u"UPDATE " + r + u"," + t + u" SET nWorker3=-1 WHERE nWorker3=r1"},
            true);
    }
    return run.Finish();
}

CString CTNDBTest_WorkPlace::GetTestName() {
    return SQLTranslate(u"Ведомости: Проверка кодов мест работы", u"CTNDBTest_WorkPlace::GetTestName");
}

// Same method as the worker test, for the single column nWorkPlace and directory type 1; a missing
// code becomes -1.
int CTNDBTest_WorkPlace::FullTest() {
    if (!HasDictionary())
        return 1;
    CTestRun run(*this, u"CTNDBTest_WorkPlace::FullTest");
    const CString r = Name(g_pTableDailyReport), d = Name(g_pTableDir);
    CxSQLTempTable scratch;
    if (run.Create(scratch,
                   u"CREATE TEMPORARY TABLE $$$ SELECT IF(ISNULL(d1.ROWID)," + r +
                       u".nWorkPlace,-1) AS r1 FROM " + r + u" LEFT JOIN " + d + u" AS d1 ON d1.ROWID=" + r +
                       u".nWorkPlace AND d1.nDirType=1 AND NOT d1.bIsFolder WHERE (ISNULL(d1.ROWID) AND " +
                       r + u".nWorkPlace<>-1) AND NOT " + r + u".bIsFolder GROUP BY r1")) {
        const CString t = scratch.GetName();
        CxResult faults =
            run.Run(u"SELECT dr.*,r1 FROM " + t + u" JOIN " + r + u" AS dr ON dr.nWorkPlace=r1");
        LogAndRepair(
            run, faults, run.Tr(u"Удаление неверных ссылок в ведомостях"),
            run.Tr(u"Всего будет затронуто {num} ведомостей "),
            [&](CxResult& row) {
                CString sLine = run.Tr(u"Код: {code}");
                sLine.Replace(u"{code}", Num(row.LFieldValue(u"r1")));
                return std::make_pair(run.Tr(u"Ведомости: место предоставления услуги"),
                                      StatementLine(run, row) + sLine);
            },
            run.Tr(u"удаление несуществующих ссылок"),
            {u"UPDATE " + r + u"," + t + u" SET nWorkPlace=-1 WHERE nWorkPlace=r1"}, true);
    }
    return run.Finish();
}

CString CTNDBTest_Folders::GetTestName() {
    return SQLTranslate(u"Ведомости: Проверка папок", u"CTNDBTest_Folders::GetTestName");
}

// Statements and their folders share one table, so it is joined to itself through nGroupID. A row
// whose parent no longer exists moves to group 0, the top level, which has no row of its own and
// is therefore excluded from the search.
int CTNDBTest_Folders::FullTest() {
    if (!HasDictionary())
        return 1;
    CTestRun run(*this, u"CTNDBTest_Folders::FullTest");
    const CString r = Name(g_pTableDailyReport);
    CxSQLTempTable scratch;
    if (run.Create(scratch,
                   u"CREATE TEMPORARY TABLE $$$ SELECT d1.ROWID AS r1 FROM " + r + u" AS d1 LEFT JOIN " + r +
                       u" AS d2 ON d2.ROWID=d1.nGroupID WHERE ISNULL(d2.ROWID) AND d1.nGroupID<>0")) {
        const CString t = scratch.GetName();
        CxResult faults = run.Run(u"SELECT dr.*,r1 FROM " + t + u" JOIN " + r + u" AS dr ON dr.ROWID=r1");
        LogAndRepair(
            run, faults, run.Tr(u"Восстановление ведомостей из удаленных папок"),
            run.Tr(u"Всего будет затронуто {num} ведомостей "),
            [&](CxResult& row) {
                return std::make_pair(run.Tr(u"Ведомости: папка"), StatementLine(run, row));
            },
            run.Tr(u"перенос ведомостей"),
            {u"UPDATE " + r + u"," + t + u" SET nGroupID=0 WHERE " + r + u".ROWID=r1"}, true);
    }
    return run.Finish();
}

// ---- clients

CString CTNDBTest_ClientsFolders::GetTestName() {
    return SQLTranslate(u"Клиенты: Проверка папок", u"CTNDBTest_ClientsFolders::GetTestName");
}

// After the folder repair a second statement sets bNewCode to 1 for codes that fit the rule; it
// never sets it back to 0, and runs whether or not folders were faulty. Example: "АБВ1285Ч`2" is
// cut to "АБВ1285Ч", which has 8 characters, starts with letters (sorted after '999'), has 12
// within 1 to 31, 85 for birth year 1985 and Ч for nSex 1. The year is compared as a number, so
// "05" matches 2005 % 100 = 5.
int CTNDBTest_ClientsFolders::FullTest() {
    if (!HasDictionary())
        return 1;
    CTestRun run(*this, u"CTNDBTest_ClientsFolders::FullTest");
    const CString c = Name(g_pTableClientData);
    CxSQLTempTable scratch;
    if (run.Create(scratch,
                   u"CREATE TEMPORARY TABLE $$$ SELECT d1.ROWID AS r1 FROM " + c + u" AS d1 LEFT JOIN " + c +
                       u" AS d2 ON d2.ROWID=d1.nGroupID WHERE ISNULL(d2.ROWID) AND d1.nGroupID<>0")) {
        const CString t = scratch.GetName();
        CxResult faults = run.Run(u"SELECT dr.* FROM " + t + u" JOIN " + c + u" AS dr ON dr.ROWID=r1");
        LogAndRepair(
            run, faults, run.Tr(u"Восстановление клиентов из удаленных папок"),
            run.Tr(u"Всего будет затронуто {num} клиентов "),
            [&](CxResult& row) {
                CString sText = run.Tr(u"Клиент {row}/{code}");
                sText.Replace(u"{row}", Num(row.LFieldValue(u"ROWID")));
                sText.Replace(u"{code}", row.SFieldValue(u"cClientCode"));
                return std::make_pair(run.Tr(u"Клиент: папка"), sText);
            },
            run.Tr(u"перенос ведомостей"),
            {u"UPDATE " + c + u"," + t + u" SET nGroupID=0 WHERE " + c + u".ROWID=r1"}, false);
    }
    // Clients whose code (cut at a backquote, in upper case) follows the current coding rule.
    run.Run(
        u"update `clientdata`,(select * from (select ROWID,nBirthYear,nSex,upper(if(locate('`',cClientCode),"
        u"substr(cClientCode,1,locate('`',cClientCode)-1),cClientCode)) as cClientCode from clientdata) as "
        u"t1 "
        u"where CHAR_LENGTH(cClientCode)=8 and substr(cClientCode,1,3)>'999' and substr(cClientCode,4,2) "
        u"between 1 and 31 and substr(cClientCode,6,2)=(nBirthYear%100) and (case nSex when 1 then 'Ч' when "
        u"2 "
        u"then 'Ж' when 3 then 'Т' end)=substr(cClientCode,8,1)) as t2 set bNewCode=1 where "
        u"clientdata.rowid=t2.rowid");
    return run.Finish();
}

// Shared by the tests of the clients' detail tables: a derived class supplies only its title and,
// through GetCheckTableName, the table to check. That table needs the columns ROWID and nClientID.
int CTNDBTest_ClientsSubData::FullTest() {
    if (!HasDictionary())
        return 1;
    CTestRun run(*this, u"CTNDBTest_ClientsSubData::FullTest");
    // GetCheckTableName dereferences a dictionary pointer in the derived classes, so it may be
    // called only after the HasDictionary check.
    const CString T = GetCheckTableName(), c = Name(g_pTableClientData);
    CxSQLTempTable scratch;
    // A row whose nClientID is NULL joins to no client either and is deleted with the others; the
    // health test below treats such rows differently.
    if (run.Create(scratch, u"CREATE TEMPORARY TABLE $$$ SELECT d1.ROWID AS r1,d1.nClientID FROM " + T +
                                u" AS d1 LEFT JOIN " + c +
                                u" AS d2 ON d2.ROWID=d1.nClientID WHERE ISNULL(d2.ROWID)")) {
        const CString t = scratch.GetName();
        CxResult faults = run.Run(u"SELECT * FROM " + t);
        CString sTitle = run.Tr(u"удаление данных непривязанных к клиенту, таблица {table}");
        sTitle.Replace(u"{table}", T);
        // In the multi-table DELETE the name after FROM is the table that loses rows; the scratch
        // table after USING only selects them by r1.
        LogAndRepair(
            run, faults, sTitle, run.Tr(u"Всего будет затронуто {num} записей "),
            [&](CxResult& row) { return std::make_pair(T, Num(row.LFieldValue(u"nClientID"))); },
            run.Tr(u"удаление данных непривязанных к клиенту"),
            {u"DELETE FROM " + T + u" USING " + T + u"," + t + u" WHERE " + T + u".ROWID=r1"}, false);
    }
    return run.Finish();
}

CString CTNDBTest_ClientDataChanges::GetTestName() {
    return SQLTranslate(u"Клиенты: измененеие уязвимой группы", u"CTNDBTest_ClientDataChanges::GetTestName");
}
CString CTNDBTest_ClientDataChanges::GetCheckTableName() {
    return Name(g_pTableClientDataChanges);
}

CString CTNDBTest_DrugUseData::GetTestName() {
    return SQLTranslate(u"Клиенты: употребление наркотиков", u"CTNDBTest_DrugUseData::GetTestName");
}
CString CTNDBTest_DrugUseData::GetCheckTableName() {
    return Name(g_pTableDrugUseData);
}

CString CTNDBTest_SocialStatus::GetTestName() {
    return SQLTranslate(u"Клиенты: социальный статус", u"CTNDBTest_SocialStatus::GetTestName");
}
CString CTNDBTest_SocialStatus::GetCheckTableName() {
    return Name(g_pTableSocialStatus);
}

CString CTNDBTest_RiskBehavior::GetTestName() {
    return SQLTranslate(u"Клиенты: рискованное поведение", u"CTNDBTest_RiskBehavior::GetTestName");
}
CString CTNDBTest_RiskBehavior::GetCheckTableName() {
    return Name(g_pTableRiskBehavior);
}

CString CTNDBTest_ClientsHealth::GetTestName() {
    return SQLTranslate(u"Клиенты: Состояние здоровья", u"msgClientsHealth");
}

// Needs no scratch table: one condition serves both the count and the delete, so the number logged
// is counted by the same rule that picks the rows to remove.
int CTNDBTest_ClientsHealth::FullTest() {
    if (!HasDictionary())
        return 1;
    CTestRun run(*this, u"CTNDBTest_ClientsHealth::FullTest");
    const CString h = Name(g_pTableHealthStatus), c = Name(g_pTableClientData);
    // NOT IN leaves rows without a client (NULL) alone, in the count and in the delete.
    const CString where = u" where nClientID NOT IN (select ROWID from " + c + u")";
    CxResult count = run.Run(u"select count(*) from " + h + where);
    if (!run.Failed()) {
        run.SetRange(1, run.Tr(u"запись в журнал проводимых изменений"));
        // A count without GROUP BY returns one row even when nothing matches, so the entry is
        // written with 0 in that case as well.
        count.FetchRow(-1);
        CString sTitle = run.Tr(u"удаление данных непривязанных к клиенту, таблица {table}");
        sTitle.Replace(u"{table}", h);
        CString sText = run.Tr(u"Всего будет затронуто {num} записей ");
        // LONG(0) selects the overload by column index; a bare 0 could also be taken as a null
        // column name.
        sText.Replace(u"{num}", Num(count.LFieldValue(LONG(0))));
        run.Log(sTitle, sText);
        run.Run(u"delete from " + h + where);
    }
    return run.Finish();
}

// ---- trainings, visits, checksums

CString CTNDBTest_Trainings::GetTestName() {
    return SQLTranslate(u"Тестирование тренингов", u"msgTrainingsTest");
}

// Deletes participation rows whose training does not exist in the same organisation. Repairs go
// one key pair at a time in a transaction if one can be had, and the cache tables are dropped
// afterwards even when nothing was faulty.
int CTNDBTest_Trainings::FullTest() {
    if (!HasDictionary())
        return 1;
    CTestRun run(*this, kRemovingKey);
    const CString s = Name(g_pTableTrainingsSubData), l = Name(g_pTableTrainingList);
    // The join needs both the training number and the organisation to agree: with training 12
    // stored for organisation 3, a row (12, 3) is kept and a row (12, 5) is a fault. GROUP BY
    // gives each pair once, and one DELETE then removes all rows of the pair.
    CxResult faults = run.Run(u"select " + s + u".nTrainingID," + s + u".nRegionDataID from " + s +
                              u" left join " + l + u" on " + l + u".ROWID=" + s + u".nTrainingID and " + l +
                              u".nRegionDataID=" + s + u".nRegionDataID where isnull(" + l +
                              u".ROWID) group by " + s + u".nTrainingID," + s + u".nRegionDataID");
    run.Begin(false);
    if (!run.Failed() && faults.RowsCount() > 0) {
        run.SetRange(static_cast<int>(faults.RowsCount()),
                     run.Tr(u"удаление несвязанных записей детальных строк ведомостей"));
        while (!run.Failed() && faults.FetchRow(-1)) {
            // A client row without a training has NULL there; "=" would never find it.
            run.Run(u"DELETE FROM " + s + u" WHERE " + s + u".nTrainingID<=>" + IntOrNull(faults, 0) +
                    u" AND " + s + u".nRegionDataID<=>" + IntOrNull(faults, 1));
            run.Step();
        }
    }
    // Called whatever happened above: it commits the deletions, closes a transaction that had
    // nothing to do, or rolls back after a failure.
    run.End();
    run.DropCacheTables();
    return run.Finish();
}

CString CTNDBTest_VisitsNPP::GetTestName() {
    return SQLTranslate(u"Проверка поля сортировки ведомостей", u"msgRepSortTest");
}

// Within one sheet (nReportID, nVedID) a position NPP may belong to one client only. Sheets that
// break this are renumbered as a whole, since giving one client a new number shifts all those
// after it.
int CTNDBTest_VisitsNPP::FullTest() {
    if (!HasDictionary())
        return 1;
    CTestRun run(*this, u"CTNDBTest_VisitsNPP::FullTest");
    const CString v = Name(g_pTableDailyVisits);
    // A sheet appears here once per clashing position, so the numbering below takes the sheets
    // with DISTINCT; otherwise the join would repeat their rows.
    const CString sFaults = u"SELECT count(distinct nClientID) AS nCnt," + v + u".nReportID," + v +
                            u".nVedID FROM " + v + u" GROUP BY " + v + u".nReportID," + v + u".nVedID," + v +
                            u".NPP HAVING nCnt>1";
    CxResult faults = run.Run(sFaults);
    if (!run.Failed() && faults.RowsCount() > 0) {
        // Each faulty sheet is numbered on its own in the order of the positions, then the clients:
        // a row keeps the number of the row before it when it is the same client, else the next.
        const CString sChange = u"IF(LAG(v.nClientID) OVER (PARTITION BY v.nReportID,v.nVedID ORDER BY "
                                u"v.NPP,v.nClientID,v.ROWID)<=>v.nClientID,0,1)";
        // The running sum of the change flags is the new position. Clients 7, 9, 9 at position 1
        // and 4 at position 2 give the flags 1, 1, 0, 1 and the positions 1, 2, 2, 3. LAG sits in
        // the inner query because a window function cannot take another as its argument. Both
        // windows need the same order, and ROWID at its end leaves no ties, which the default
        // frame of SUM would add up in one go.
        const CString sNumbering = u"SELECT ROWID AS r1,SUM(nChange) OVER (PARTITION BY nReportID,nVedID "
                                   u"ORDER BY NPP,nClientID,ROWID) AS "
                                   u"nNPP FROM (SELECT v.ROWID,v.nReportID,v.nVedID,v.NPP,v.nClientID," +
                                   sChange + u" AS nChange FROM " + v +
                                   u" AS v JOIN (SELECT DISTINCT nReportID,nVedID FROM (" + sFaults +
                                   u") AS f) AS s ON s.nReportID=v.nReportID AND s.nVedID=v.nVedID) AS t";
        run.SetRange(1, run.Tr(u"исправление кодов сортировки"));
        // The transaction is required here, so without one the renumbering is not attempted.
        run.Begin(true);
        run.Run(u"UPDATE " + v + u" JOIN (" + sNumbering + u") AS n ON n.r1=" + v + u".ROWID SET " + v +
                u".NPP=n.nNPP");
        run.Step();
        run.End();
    }
    return run.Finish();
}

CString CTNDBTest_ReportCliTest::GetTestName() {
    return SQLTranslate(u"Тестирование связей таблицы DailyVisits", u"msgDailyVisitsLinkTest");
}

// Checks each visit row against its statement, client and directory item. A row with a missing
// partner is deleted; one whose partners exist but belong to another organisation is only logged.
int CTNDBTest_ReportCliTest::FullTest() {
    if (!HasDictionary())
        return 1;
    CTestRun run(*this, kRemovingKey);
    const CString v = Name(g_pTableDailyVisits), r = Name(g_pTableDailyReport), c = Name(g_pTableClientData),
                  d = Name(g_pTableDir);
    // A row is gone only when no row of any organisation has its number: a statement or client of
    // another organisation than the visit row is written to the log and the row kept.
    CxResult faults = run.Run(
        u"select " + v + u".ROWID," + v + u".nReportID," + v + u".nClientID," + v +
        u".nRegionDataID,ISNULL(" + r + u".ROWID) OR ISNULL(" + c + u".ROWID) OR ISNULL(" + d +
        u".ROWID) AS bGone," + r + u".nRegionDataID AS nReportOrg," + c +
        u".nRegionDataID AS nClientOrg FROM " + v + u" left join " + r + u" on " + r + u".ROWID=" + v +
        u".nReportID left join " + c + u" on " + c + u".ROWID=" + v + u".nClientID left join " + d + u" on " +
        d + u".ROWID=" + v + u".nItem and " + d + u".nDirType= 3 where isnull(" + c + u".ROWID) or isnull(" +
        r + u".ROWID) or isnull(" + d + u".ROWID) or " + r + u".nRegionDataID<>" + v + u".nRegionDataID or " +
        c + u".nRegionDataID<>" + v + u".nRegionDataID");
    // Started before the loop so that all deletions form one unit where the server allows it; if
    // it does not, they still run, each on its own.
    run.Begin(false);
    if (!run.Failed() && faults.RowsCount() > 0) {
        run.SetRange(static_cast<int>(faults.RowsCount()),
                     run.Tr(u"удаление несвязанных записей детальных строк ведомостей"));
        while (!run.Failed() && faults.FetchRow(-1)) {
            // A missing partner decides first: a row without a client whose statement also belongs
            // to another organisation is deleted. A visit of organisation 2 with an existing
            // client of organisation 5 has bGone 0, so it is logged with 5 as the client's
            // organisation and stays.
            if (faults.LFieldValue(u"bGone") != 0) {
                run.Run(u"DELETE FROM " + v + u" WHERE " + v + u".ROWID=" + faults.SFieldValue(u"ROWID"));
            } else {
                CString sText = run.Tr(u"Визит {row} организации {org}: ведомость {report} (организация "
                                       u"{reportorg}), клиент {client} (организация {clientorg})");
                sText.Replace(u"{row}", faults.SFieldValue(u"ROWID"));
                sText.Replace(u"{org}", faults.SFieldValue(u"nRegionDataID"));
                sText.Replace(u"{report}", faults.SFieldValue(u"nReportID"));
                sText.Replace(u"{reportorg}", faults.SFieldValue(u"nReportOrg"));
                sText.Replace(u"{client}", faults.SFieldValue(u"nClientID"));
                sText.Replace(u"{clientorg}", faults.SFieldValue(u"nClientOrg"));
                run.Log(run.Tr(u"Визиты: другая организация"), sText);
            }
            run.Step();
        }
    }
    run.End();
    // Comes after End for the same reason as in the trainings test, and also when no row was
    // deleted.
    run.DropCacheTables();
    return run.Finish();
}

CString CTNDBTest_CalcCRC::GetTestName() {
    return SQLTranslate(u"Проверка контрольных сумм", u"CTNDBTest_CalcCRC::GetTestName");
}

// Uses no CTestRun: BuildCRC gets the test's owner directly and its return value is the result of
// the test.
int CTNDBTest_CalcCRC::TestMode0() {
    if (!HasDictionary())
        return 1;
    return BuildCRC(GetOwner(), FALSE);
}

// ---- factories

#define TANDOR_DEFINE_DBTEST_FACTORY(T) CCTR_##T##_CvDBTest_Container g_CCTR_##T##_CvDBTest_Container;
// Defines one global container object per test named in TANDOR_DBTESTS, so a new test class gets
// its object by being added to that list.
TANDOR_DBTESTS(TANDOR_DEFINE_DBTEST_FACTORY)
#undef TANDOR_DEFINE_DBTEST_FACTORY
