/*
 * Upgrades a database schema in numbered steps and stores the version reached in `dbsettings`
 * after each one. RunUpdaters walks the objects registered under srgSchemaUpdaters and calls
 * Init(0), which for an updater leads to InitDatabase: it takes the database lock, reads the
 * stored version and calls OnUpdate, where the steps are run. Steps must come in ascending order,
 * since a finished step raises m_nCurrentVersion to the number the next one waits for. A failing
 * step throws CxSQLDBUpdateFailure, which InitDatabase catches, unlocking before it reports.
 * g_pDBUpdateData carries the error flag, table filter and log from one updater to the next until
 * the run ends.
 */
#include "dbcore/sqlaccess/CxSQLDBUpdater.h"

#include "dbcore/sqlaccess/SQLHelpers.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/core/MessageBoxes.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "platform/base/except/Exception.h"

#include <stdexcept>
#include <utility>
#include <vector>

IMPLEMENT_DYNAMIC(CxSQLDBUpdater, CSelfRegisterObject)
IMPLEMENT_DYNAMIC(CxTableSelfRegBase, CSelfRegisterObject)
IMPLEMENT_DYNAMIC(CAboutModule_dbversion, CModulesInfo)

CxObj<DBUPDDATA*> g_pDBUpdateData;

namespace {

constexpr int kDatabaseLockSeconds = 999999;
constexpr LPCTSTR kSettingsTable = u"dbsettings";

// Not owned: set by RegisterDBUpdater and cleared by the updater's own destructor.
CxSQLDBUpdater* s_pMainUpdater = nullptr;
// Empty until an InitDatabase succeeds. Updaters of several modules share it, so it holds the
// version of the last one that succeeded.
CString s_sSchemaVersion;
CAboutModule_dbversion s_aboutDBVersion;

CString Decimal(int n) {
    CString text;
    text.Format(u"%d", n);
    return text;
}

// Leading sign and digits; 0 when there are none.
int ParseDecimal(const CString& text) {
    int i = 0;
    const int n = text.GetLength();
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    // The sum is kept in 64 bits and stops growing once it reaches the int maximum, so a long run
    // of digits cannot overflow and is cut to 2147483647. "-1" gives -1 and "17abc" gives 17.
    long long value = 0;
    for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i)
        if (value < 0x7FFFFFFFLL)
            value = value * 10 + (text[i] - u'0');
    if (value > 0x7FFFFFFFLL)
        value = 0x7FFFFFFFLL;
    return static_cast<int>(negative ? -value : value);
}

// The table exists under exactly this name (SHOW TABLES LIKE alone would take "_" as a wildcard).
bool TableExists(CxSQL* pSQL, LPCTSTR pszTable) {
    CxResult result = pSQL->Query(CString(u"SHOW TABLES LIKE ") + SafeSQL(pszTable, SAFESQL_ESCAPE_PERCENT));
    if (!result.isValid())
        return false;
    while (result.FetchRow(-1))
        if (result.SFieldValue(LONG{0}) == pszTable)
            return true;
    return false;
}

// Key form of the table filter: AddTable and IsTableInSet both go through it, so the filter
// ignores case. Null becomes the empty key.
std::u16string UpperKey(LPCTSTR pszTable) {
    CString upper(pszTable != nullptr ? pszTable : u"");
    upper.MakeUpper();
    return std::u16string(upper.GetString(), static_cast<size_t>(upper.GetLength()));
}

LPCTSTR Text(LPCTSTR psz) {
    return psz != nullptr ? psz : u"";
}

} // namespace

// ---- update data

DBUPDDATA::DBUPDDATA() : m_log(SQLTranslate(u"Тестирование базы", u"DBUPDDATA::DBUPDDATA"), nullptr) {}

DBUPDDATA::~DBUPDDATA() = default;

// An empty set means no filter, so a run for which no table was added covers them all; the first
// AddTable narrows it to the named ones unless m_bAllTables is set.
BOOL DBUPDDATA::IsTableInSet(LPCTSTR pszTable) const {
    if (m_bAllTables || m_tables.empty())
        return TRUE;
    return m_tables.count(UpperKey(pszTable)) != 0 ? TRUE : FALSE;
}

void DBUPDDATA::AddTable(LPCTSTR pszTable) {
    m_tables[UpperKey(pszTable)] = 0;
}

// ---- the updater

CxSQLDBUpdater::CxSQLDBUpdater(LPCTSTR pszModule) {
    // Each module counts its versions in a row of its own: no module gives "DatabaseVersion",
    // module "stock" gives "DatabaseVersion.stock".
    m_sVersionVariable = u"DatabaseVersion";
    if (pszModule != nullptr)
        m_sVersionVariable += CString(u".") + pszModule;
}

CxSQLDBUpdater::~CxSQLDBUpdater() {
    if (s_pMainUpdater == this)
        s_pMainUpdater = nullptr;
}

// Called in two passes: nonzero joins the updater group, zero does the update. Once one updater
// has failed, m_bError makes the later ones return without touching the database.
void CxSQLDBUpdater::Init(int bRegistering) {
    if (bRegistering) {
        JoinGroup(srgSchemaUpdaters);
        return;
    }
    if (g_pDBUpdateData != nullptr && g_pDBUpdateData->m_bError)
        return;
    // RunUpdaters creates this beforehand; the check covers an Init(0) called outside such a run.
    if (g_pDBUpdateData == nullptr)
        g_pDBUpdateData = new DBUPDDATA;
    g_pDBUpdateData->m_bError = InitDatabase() ? 0 : 1;
}

CxSQL* CxSQLDBUpdater::GetSQL() {
    return m_pSQL != nullptr ? m_pSQL : CurrentSQL();
}

// Without a connection the caller gets a result in the error state, so a single isValid() check
// covers both a missing connection and a failed statement.
CxResult CxSQLDBUpdater::Query(LPCTSTR pszSQL) {
    if (CxSQL* pSQL = GetSQL())
        return pSQL->Query(pszSQL);
    CxResult failed;
    failed.SetError();
    return failed;
}

// 1 when the steps brought the database to the version this program expects, 0 after a failure has
// been reported. The lock spans reading the version, the steps and storing the new version, so two
// workstations cannot run the same step at once.
int CxSQLDBUpdater::InitDatabase() {
    CxSQL* pSQL = GetSQL();
    // A scratch database is updated under the live connection's hold of the lock.
    CxSQL* pLock = m_pLockSQL != nullptr ? m_pLockSQL : pSQL;
    if (pSQL == nullptr || !pLock->LockDatabase(kDatabaseLockSeconds)) {
        ErrorMsg(SQLTranslate(u"Ошибка блокировки базы данных", u"CxSQLDBUpdater::InitDatabase"));
        return 0;
    }
    // Each step call sets this to its number plus one, whether or not the step is due, so after
    // OnUpdate it holds the version the program's last step leads to.
    m_nExpectedVersion = -1;
    // A module seen for the first time starts at version 0, so its step 0 runs like any other.
    if (GetDBVersion() == -1 && !SetVariable(m_sVersionVariable, u"0")) {
        if (CPelmarApp* pApp = g_pThisAPP)
            pApp->AddErrorMessage(SQLTranslate(u"Ошибка обращения к таблице параметров базы данных",
                                               u"CxSQLDBUpdater::InitDatabase"));
        pLock->UnlockDatabase();
        return 0;
    }
    CString sFailure;
    bool bFailed = false;
    try {
        // Read again because the stored value may just have been set to 0.
        m_nCurrentVersion = GetDBVersion();
        OnUpdate();
        // Catches a database newer than the program: if the last step is 41, the expected version
        // is 42; a database at 45 matches no step, stays at 45 and is refused. A database whose
        // version lies before the first step fails the same way.
        if (m_nExpectedVersion != m_nCurrentVersion) {
            CString text = SQLTranslate(u"Версия базы данных не поддерживается в этой версии программы.\nДля "
                                        u"корректной работы необходимо обновить программу.\n\nПоддерживаемая "
                                        u"версия базы данных: {dbsup}\nТекущая версия базы данных: "
                                        u"{dbcurrent}\nОшибка при работе с разделом базы данных: {updater}",
                                        u"msgSQLDBVersionUnsupported");
            text.Replace(u"{dbsup}", Decimal(m_nExpectedVersion));
            text.Replace(u"{dbcurrent}", Decimal(GetDBVersion()));
            text.Replace(u"{updater}", m_sVersionVariable);
            Fail(text);
        }
    } catch (const CxSQLDBUpdateFailure& failure) {
        bFailed = true;
        sFailure = failure.m_sText;
    } catch (CException* pException) {
        // These exceptions are thrown as pointers, and whoever catches one has to release it with
        // Delete.
        pException->Delete();
        bFailed = true;
        sFailure = SQLTranslate(u"Неизвестная ошибка", u"CxSQLDBUpdater::InitDatabase");
    } catch (...) {
        bFailed = true;
        sFailure = SQLTranslate(u"Неизвестная ошибка", u"CxSQLDBUpdater::InitDatabase");
    }
    if (bFailed) {
        // The lock goes first: the box may stay open while other workstations wait.
        pLock->UnlockDatabase();
        m_infoMessages.RemoveAll();
        ErrorMsg(sFailure);
        return 0;
    }
    s_sSchemaVersion = Decimal(m_nCurrentVersion);
    pLock->UnlockDatabase();
    m_infoMessages.RemoveAll();
    return 1;
}

int CxSQLDBUpdater::GetDBVersion() {
    return ParseDecimal(GetVariable(m_sVersionVariable, u"-1"));
}

CString CxSQLDBUpdater::GetVariable(LPCTSTR pszName, LPCTSTR pszDefault) {
    return GetDBVariable(GetSQL(), pszName, pszDefault);
}

int CxSQLDBUpdater::SetVariable(LPCTSTR pszName, LPCTSTR pszValue) {
    return SetDBVariable(GetSQL(), pszName, pszValue);
}

// Next value of a counter kept as a row of `dbsettings`: "uid" without a name, "uid:orders" for
// "orders". 0 means failure, so callers must not use it as an id.
DWORD CxSQLDBUpdater::GetID(LPCTSTR pszCounter) {
    const CString name(Text(pszCounter));
    const CString key = SafeSQL(name.IsEmpty() ? CString(u"uid") : u"uid:" + name);
    CxSQL* pSQL = GetSQL();
    if (pSQL == nullptr)
        return 0;
    // The row lock of the one statement serialises the counter across connections, and
    // LAST_INSERT_ID keeps the value this connection wrote.
    CxSQL::CLockSQL lock(pSQL);
    // The connection stays locked over both statements; otherwise another thread's insert on it
    // could change LAST_INSERT_ID before it is read. A new counter starts at 1, and a stored 7
    // becomes 8.
    CString sql;
    sql.Format(
        u"INSERT INTO `dbsettings` (`cVariable`,`cValue`) VALUES(%s,LAST_INSERT_ID(1)) ON DUPLICATE KEY "
        u"UPDATE `cValue`=LAST_INSERT_ID(`cValue`+1)",
        key);
    if (!pSQL->Query(sql).isValid())
        return 0;
    CxResult result = pSQL->Query(u"SELECT LAST_INSERT_ID()");
    if (!result.isValid() || !result.FetchRow(-1))
        return 0;
    const CString value = result.SFieldValue(LONG{0});
    // Parsed in 64 bits so that a counter beyond 32 bits is recognised and turned into 0; cut to a
    // DWORD, 4294967297 would come out as 1, an id already given.
    unsigned long long n = 0;
    for (int i = 0; i < value.GetLength() && value[i] >= u'0' && value[i] <= u'9'; ++i)
        n = n * 10 + static_cast<unsigned>(value[i] - u'0');
    // All bits set is never handed out as an id.
    return n >= 0xFFFFFFFFULL ? 0 : static_cast<DWORD>(n);
}

void CxSQLDBUpdater::SetInfoMessage(LPCTSTR pszText) {
    m_infoMessages.Add(Text(pszText));
    if (CPelmarApp* pApp = g_pThisAPP)
        pApp->DisplaySplashScreenMessage(Text(pszText));
}

// Throws through Fail on a mismatch, so it has to be called where CxSQLDBUpdateFailure is caught,
// as inside OnUpdate.
void CxSQLDBUpdater::OnCheckAppName() {
    CPelmarApp* pApp = g_pThisAPP;
    const CString sThisApp = pApp != nullptr ? pApp->GetAppString(2) : CString();
    const CString sStored = GetVariable(u"AppName", u"");
    // Two empty identifiers do not count as a match: a database without a stored AppName is
    // refused even when the program has no identifier either.
    if (sStored == sThisApp && !sStored.IsEmpty())
        return;
    CString text =
        SQLTranslate(u"Вы подключаетесь к базе данных созданной в другом приложение.\nИдентификатор "
                     u"приложения: «{dbapp}»\n\n{application} не поддерживает эту базу "
                     u"данных,\nтребуется база данных с идентификатором «{thisapp}»",
                     u"msgSQLInvalidAppName");
    text.Replace(u"{dbapp}", SafeXML(sStored)); // any workstation may have written it
    text.Replace(u"{application}", pApp != nullptr ? pApp->GetAppString(4) : CString());
    text.Replace(u"{thisapp}", sThisApp);
    Fail(text);
}

// In MySQL a new LOCK TABLES releases the table locks the session already holds, so a second call
// replaces the first lock. RunUpdaters sends UNLOCK TABLES at the end of the run.
void CxSQLDBUpdater::LockTable(LPCTSTR pszTable) {
    if (!Query(u"LOCK TABLES " + QuoteSQLName(pszTable) + u" WRITE").isValid())
        FailWithServerError();
}

// The text is read from the connection, not from the failed result, so call this before running
// anything else there.
void CxSQLDBUpdater::FailWithServerError() {
    CxSQL* pSQL = GetSQL();
    // The failure is shown in an HTML box; the server's text may quote anything the statement held.
    Fail(pSQL != nullptr ? SafeXML(pSQL->GetSqlErrorString()) : CString());
}

// Does not return; callers rely on that and have no return after it. The text is copied into the
// exception, so pszText may be a temporary.
void CxSQLDBUpdater::Fail(LPCTSTR pszText) {
    throw CxSQLDBUpdateFailure{CString(Text(pszText))};
}

void CxSQLDBUpdater::FailQuery(LPCTSTR pszSQL) {
    if (!Query(pszSQL).isValid())
        FailWithServerError();
}

// Ends a step whose statements have already run. If the version cannot be stored, the changed
// schema keeps its old number and the next run would repeat the step, hence the separate warning
// to restore a backup before the update is aborted.
void CxSQLDBUpdater::StoreStepVersion(LPCTSTR pszWarningKey) {
    if (!SetVariable(m_sVersionVariable, Decimal(m_nExpectedVersion))) {
        ErrorMsg(SQLTranslate(u"ВНИМАНИЕ! В процессе обновления произошла серьезная ошибка, которая может "
                              u"привести к нарушении структуры базы данных.\nРекомендуется восстановить базу "
                              u"данных из резервной копии",
                              pszWarningKey));
        FailWithServerError();
    }
    // Read back from the database, so the next step is compared with what was really stored.
    m_nCurrentVersion = GetDBVersion();
    OnDataUpdated(m_nCurrentVersion);
}

// Runs one step if the database stands exactly at nStep. With a stored version of 16, step 15 just
// sets the expected version to 16 and returns; step 16 runs and stores 17, and step 17 then
// matches in the same pass.
void CxSQLDBUpdater::UpdateOld(int nStep, LPCTSTR pszSQL, LPCTSTR pszDesc, int bDropForeignKeys) {
    m_nExpectedVersion = nStep + 1;
    if (m_nCurrentVersion != nStep)
        return;
    if (bDropForeignKeys)
        DropForeignKeys();
    const CString sql(Text(pszSQL));
    const CString desc(Text(pszDesc));
    // Logged before it runs, so a statement that fails is in the log too.
    if (g_pDBUpdateData != nullptr) {
        CString line;
        line.Format(u"%d: %s", nStep, sql);
        g_pDBUpdateData->m_log.Log(u"DBUpdate", line, 0);
    }
    CString progress =
        desc.IsEmpty()
            ? SQLTranslate(u"Обновление базы данных до версии {version}", u"msgUpdateDBToD")
            : SQLTranslate(u"Обновление базы данных до версии {version}: {desc}", u"msgUpdateDBToDS");
    progress.Replace(u"{version}", Decimal(m_nExpectedVersion));
    progress.Replace(u"{desc}", desc);
    SetInfoMessage(progress);
    // A step without SQL still goes on to store its version.
    if (!sql.IsEmpty() && !Query(sql).isValid())
        FailWithServerError();
    StoreStepVersion(u"CxSQLDBUpdater::UpdateOld");
}

// UpdateOld with the table filter in front. The first back-quoted name in the statement is taken
// as the table the step belongs to, so a statement must name that table first.
void CxSQLDBUpdater::Update(int nStep, LPCTSTR pszSQL, LPCTSTR pszDesc, int bDropForeignKeys) {
    const CString sql(Text(pszSQL));
    if (sql.IsEmpty()) {
        UpdateOld(nStep, pszSQL, pszDesc, bDropForeignKeys);
        return;
    }
    // Checked before the version is compared, so a statement without a back quote stops the update
    // even when its step is long done. InitDatabase reports it as an unknown error.
    const int open = sql.Find(u'`');
    if (open < 0)
        throw std::invalid_argument("schema step without a back-quoted table");
    const int close = sql.Find(u'`', open + 1);
    // For "ALTER TABLE `goods` ADD ..." open is 12 and close 18, so five characters from 13 on
    // give "goods". Without a closing quote the rest of the text is taken.
    const CString table = sql.Mid(open + 1, close < 0 ? sql.GetLength() - open - 1 : close - open - 1);
    if (!TakesPart(table)) {
        // The filtered step runs empty instead of being left out: the version has to move on, or
        // no later step would match.
        UpdateOld(nStep, u"", u"", bDropForeignKeys);
        return;
    }
    UpdateOld(nStep, pszSQL, pszDesc, bDropForeignKeys);
}

// Names beginning with "tmpTable", in exactly this case, pass whatever the filter says; outside a
// run there is no filter.
BOOL CxSQLDBUpdater::TakesPart(LPCTSTR pszTable) {
    if (CString(pszTable).Left(8) == u"tmpTable" || g_pDBUpdateData == nullptr)
        return TRUE;
    return g_pDBUpdateData->IsTableInSet(pszTable);
}

// Like UpdateOld, for a script of several statements, but without the table filter and the log
// entry. If the script fails the version stays, so the next run starts it again from its first
// statement.
void CxSQLDBUpdater::MultiUpdate(int nStep, LPCTSTR pszScript, LPCTSTR pszDesc) {
    m_nExpectedVersion = nStep + 1;
    if (m_nCurrentVersion != nStep)
        return;
    const CString script(Text(pszScript));
    const CString desc(Text(pszDesc));
    CString progress;
    if (desc.IsEmpty())
        progress.Format(SQLTranslate(u"Обновление базы данных до версии %d", u"CxSQLDBUpdater::MultiUpdate"),
                        m_nExpectedVersion);
    else
        progress.Format(
            SQLTranslate(u"Обновление базы данных до версии %d: %s", u"CxSQLDBUpdater::MultiUpdate"),
            m_nExpectedVersion, desc);
    SetInfoMessage(progress);
    if (!script.IsEmpty()) {
        CxSQL* pSQL = GetSQL();
        if (pSQL == nullptr || !pSQL->MultiQuery(script))
            FailWithServerError();
    }
    StoreStepVersion(u"CxSQLDBUpdater::MultiUpdate");
}

// The column is made nullable first, because a NOT NULL column could not take the NULLs that then
// replace its zeros.
void CxSQLDBUpdater::MakeFieldINT2NULL(int nStep, LPCTSTR pszTable, LPCTSTR pszColumn) {
    if (GetDBVersion() == nStep) {
        const CString table = QuoteSQLName(pszTable);
        const CString column = QuoteSQLName(pszColumn);
        if (!Query(u"ALTER TABLE " + table + u" CHANGE " + column + u" " + column + u" INT DEFAULT NULL")
                 .isValid() ||
            !Query(u"UPDATE " + table + u" SET " + column + u"=NULL WHERE " + column + u"=0").isValid())
            FailWithServerError();
    }
    // Called for every stored version: it records the step when due and otherwise still raises the
    // expected version.
    UpdateOld(nStep, u"", u"", 0);
}

// An existing function of that name is kept without comparing its body, so a changed definition
// takes effect only after the old one is dropped. If the lookup itself fails, creation is tried
// anyway.
void CxSQLDBUpdater::FunctionCreate(LPCTSTR pszName, LPCTSTR pszCreate) {
    CxResult found = Query(u"SELECT 1 FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA=DATABASE() AND "
                           u"ROUTINE_TYPE='FUNCTION' AND ROUTINE_NAME=" +
                           SafeSQL(Text(pszName)));
    if (found.isValid() && found.RowsCount() > 0)
        return;
    Query(Text(pszCreate));
}

void CxSQLDBUpdater::DropForeignKeys() {
    // Read whole before anything is dropped; the constraints go first, since an index a foreign
    // key uses cannot be dropped while the key stands.
    std::vector<std::pair<CString, CString>> keys;
    CxResult constraints =
        Query(u"SELECT TABLE_NAME, CONSTRAINT_NAME FROM information_schema.TABLE_CONSTRAINTS "
              u"WHERE CONSTRAINT_SCHEMA=DATABASE() AND CONSTRAINT_TYPE='FOREIGN KEY'");
    while (constraints.isValid() && constraints.FetchRow(-1))
        keys.emplace_back(constraints.SFieldValue(LONG{0}), constraints.SFieldValue(LONG{1}));
    for (const auto& [table, name] : keys)
        Query(u"ALTER TABLE " + QuoteSQLName(table) + u" DROP FOREIGN KEY " + QuoteSQLName(name));

    std::vector<std::pair<CString, CString>> indexes;
    // STATISTICS has a row for each column of an index, and DISTINCT keeps a two-column index from
    // being dropped twice. The escaped underscore and BINARY match "fk_goods" but neither
    // "fkgoods" nor "FK_goods".
    CxResult statistics =
        Query(u"SELECT DISTINCT TABLE_NAME, INDEX_NAME FROM information_schema.STATISTICS WHERE "
              u"TABLE_SCHEMA=DATABASE() AND INDEX_NAME LIKE BINARY 'fk\\_%'");
    while (statistics.isValid() && statistics.FetchRow(-1))
        indexes.emplace_back(statistics.SFieldValue(LONG{0}), statistics.SFieldValue(LONG{1}));
    for (const auto& [table, name] : indexes)
        Query(u"DROP INDEX " + QuoteSQLName(name) + u" ON " + QuoteSQLName(table));
}

// ---- variables

BOOL ReadDBVariable(CxSQL* pSQL, LPCTSTR pszName, CString& value) {
    // A missing connection, a failed query and an absent row all give FALSE and leave value
    // untouched.
    if (pSQL == nullptr)
        return FALSE;
    CxResult result =
        pSQL->Query(u"SELECT `cValue` FROM `dbsettings` WHERE `cVariable`=" + SafeSQL(Text(pszName)));
    if (!result.isValid() || !result.FetchRow(-1))
        return FALSE;
    value = result.SFieldValue(LONG{0});
    return TRUE;
}

// pszDefault stands in for a row that cannot be read. Without a connection or the settings table
// the answer is "-1" whatever the default, which GetDBVersion passes on as -1.
CString GetDBVariable(CxSQL* pSQL, LPCTSTR pszName, LPCTSTR pszDefault) {
    if (pSQL == nullptr || !TableExists(pSQL, kSettingsTable))
        return u"-1";
    CString value;
    return ReadDBVariable(pSQL, pszName, value) ? value : CString(Text(pszDefault));
}

int SetDBVariable(CxSQL* pSQL, LPCTSTR pszName, LPCTSTR pszValue) {
    if (pSQL == nullptr)
        return 0;
    CString sql;
    // REPLACE overwrites the old value only because `cVariable` is a unique key; GetID's ON
    // DUPLICATE KEY depends on the same key.
    sql.Format(u"REPLACE `dbsettings` (`cVariable`,`cValue`) VALUES(%s,%s)", SafeSQL(Text(pszName)),
               SafeSQL(Text(pszValue)));
    return pSQL->Query(sql).isValid() ? 1 : 0;
}

// ---- the run

CxSQLDBUpdater* RegisterDBUpdater(CxSQLDBUpdater* pUpdater) {
    // A later registration replaces an earlier one.
    s_pMainUpdater = pUpdater;
    return pUpdater;
}

CxSQLDBUpdater* GetDBUpdater() {
    return s_pMainUpdater;
}

namespace {

// Runs the registered updaters in turn, on the current connection or, when pWork is given, on that
// one. 1 when none of them set the error flag.
int RunUpdaters(CxSQL* pWork) {
    // Data prepared beforehand, such as a set of tables to update, is kept, but it serves this one
    // run.
    if (g_pDBUpdateData == nullptr)
        g_pDBUpdateData = new DBUPDDATA;
    if (s_pGlobalRegisterObject != nullptr) {
        POSITION pos = nullptr;
        while (CGlobalRegisterObject::ELSTR* pEntry =
                   s_pGlobalRegisterObject->GetNext(pos, srgSchemaUpdaters)) {
            auto* pObject = dynamic_cast<CSelfRegisterObjectBase*>(pEntry->m_pObject);
            if (pObject == nullptr)
                continue;
            auto* pUpdater = dynamic_cast<CxSQLDBUpdater*>(pObject);
            // The group may hold objects that are not schema updaters; they have no connection to
            // exchange and are just initialised.
            if (pWork == nullptr || pUpdater == nullptr) {
                pObject->Init(0);
                continue;
            }
            // The updater borrows pWork for this call while the database lock is taken on the live
            // connection; its own connection is put back afterwards.
            CxSQL* pWas = pUpdater->GetOwnSQL();
            pUpdater->SetSQL(pWork);
            pUpdater->SetLockSQL(CurrentSQL());
            pObject->Init(0);
            pUpdater->SetSQL(pWas);
            pUpdater->SetLockSQL(nullptr);
        }
    }
    // Frees table locks the steps took with LockTable, on the connection they ran on.
    if (pWork != nullptr)
        pWork->Query(u"UNLOCK TABLES");
    else
        RunOnCurrent(u"UNLOCK TABLES");
    // The flag is read out before the data that holds it is let go.
    const int bError = g_pDBUpdateData->m_bError;
    g_pDBUpdateData = nullptr;
    return bError ? 0 : 1;
}

} // namespace

int UpdateDatabase() {
    return RunUpdaters(nullptr);
}

int UpdateDatabaseOn(CxSQL* pWork) {
    return RunUpdaters(pWork);
}

CString GetDBSchemaVersionText() {
    return s_sSchemaVersion;
}

// ---- table registrars and the about row

void CxTableSelfRegBase::Init(int bFirstPass) {
    if (bFirstPass)
        JoinGroup(srgTables);
}

CString CAboutModule_dbversion::GetAboutString() {
    return SQLTranslate(u"Версия базы данных:", u"CAboutModule_dbversion::GetAboutString") + u" " +
           s_sSchemaVersion;
}

CString CAboutModule_dbversion::GetModuleName() {
    return u"dbversion";
}
