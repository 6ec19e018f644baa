#pragma once
// Versioned schemas: every module that owns tables keeps its version in dbsettings ("DatabaseVersion"
// for the main schema, "DatabaseVersion." + module for the others) and brings it forward with steps
// numbered from 0. UpdateDatabase runs every registered updater in registration order, each under
// the database lock; a step runs only when the stored version equals its number and stores the
// number plus one at once, so a failed run leaves the last completed step and the next run resumes
// there. A database newer than the program's last step is refused.

#include "pelmarlib/core/CSelfRegisterObject.h"
#include "pelmarlib/core/CvLog.h"
#include "pelmarlib/core/CxObj.h"
#include "pelmarlib/dbmodel/CxResult.h"
#include "platform/afx/collections/CStringArray.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

#include <string>
#include <unordered_map>

class CxSQL;

// The data of one update run.
struct DBUPDDATA {
    DBUPDDATA();
    ~DBUPDDATA();
    DBUPDDATA(const DBUPDDATA&) = delete;
    DBUPDDATA& operator=(const DBUPDDATA&) = delete;

    // True while every table takes part, when the set is empty, or when the name (any case) is in it.
    BOOL IsTableInSet(LPCTSTR pszTable) const;
    // Puts the table's upper-case name into the set.
    void AddTable(LPCTSTR pszTable);

    // The set is declared after the log, so it goes first when the data is deleted.
    CvLog m_log;
    int m_bError = 0;
    int m_bAllTables = 1;
    // The tables are a scratch database's, merged into InnoDB tables elsewhere: their engine stays.
    int m_bKeepEngines = 0;
    std::unordered_map<std::u16string, BYTE> m_tables;
};

// The current run's data; empty outside a run. A caller may assign prepared data before
// UpdateDatabase (the import of packages restricts the tables); assigning hands over ownership.
extern CxObj<DBUPDDATA*> g_pDBUpdateData;

// What a step throws to stop the run; InitDatabase shows the text.
struct CxSQLDBUpdateFailure {
    CString m_sText;
};

class CxSQLDBUpdater : public CSelfRegisterObject {
    DECLARE_DYNAMIC(CxSQLDBUpdater)
public:
    // A module name gives "DatabaseVersion." + module as the version variable, null the main one.
    explicit CxSQLDBUpdater(LPCTSTR pszModule = nullptr);
    ~CxSQLDBUpdater() override;

    // 1: joins the updaters' group. 0 (the update pass): runs InitDatabase unless an earlier
    // updater of the run failed; a failure marks the run's data.
    void Init(int bRegistering) override;
    // The module's steps, calling the step operations in ascending order from 0.
    virtual void OnUpdate() {}
    // After each applied step, with the new version.
    virtual void OnDataUpdated(int nVersion) { (void)nVersion; }

    // One run under the database lock; 1 when the stored version ends where the steps end.
    int InitDatabase();
    // The stored version; -1 when there is none (or no dbsettings).
    int GetDBVersion();
    // The stored text (empty for NULL), the default without a row, "-1" without dbsettings.
    CString GetVariable(LPCTSTR pszName, LPCTSTR pszDefault);
    int SetVariable(LPCTSTR pszName, LPCTSTR pszValue);
    // The next value of a database-wide counter ("uid", or "uid:" + name), taken in one statement,
    // so two connections never get the same value; the first value is 1. 0 when it failed.
    DWORD GetID(LPCTSTR pszCounter);
    // Adds a progress line and shows it on the splash screen.
    void SetInfoMessage(LPCTSTR pszText);
    // The statement on the updater's connection.
    CxResult Query(LPCTSTR pszSQL);
    // The library's current connection, unless another was set (null goes back to it).
    CxSQL* GetSQL();
    void SetSQL(CxSQL* pSQL) { m_pSQL = pSQL; }
    CxSQL* GetOwnSQL() const { return m_pSQL; }
    // The connection that takes the database lock around a run (null: the run's own). A scratch
    // database is updated on its own connection while the live one already holds the lock.
    void SetLockSQL(CxSQL* pSQL) { m_pLockSQL = pSQL; }
    void SetWarning() { m_bWarning = 1; }
    int HasWarning() const { return m_bWarning; }
    // Fails the run when the database was created by another application.
    void OnCheckAppName();
    // LOCK TABLES name WRITE; throws the server's error text. UpdateDatabase unlocks at its end.
    void LockTable(LPCTSTR pszTable);

    LPCTSTR GetVersionVariable() const { return m_sVersionVariable; }
    int GetExpectedVersion() const { return m_nExpectedVersion; }
    int GetCurrentVersion() const { return m_nCurrentVersion; }
    // The progress lines of the run going on; emptied when the run ends.
    const CStringArray& GetInfoMessages() const { return m_infoMessages; }

protected:
    // Step operations for OnUpdate. A step applies when the stored version equals nStep; it then
    // runs the statement (an empty one only advances the version) and stores nStep + 1.
    void UpdateOld(int nStep, LPCTSTR pszSQL, LPCTSTR pszDesc = u"", int bDropForeignKeys = 0);
    // As UpdateOld, but a statement on a table outside the run's table set (see DBUPDDATA) only
    // advances the version; tables whose name begins with "tmpTable" always take part. The table is
    // the statement's first back-quoted name.
    void Update(int nStep, LPCTSTR pszSQL, LPCTSTR pszDesc = u"", int bDropForeignKeys = 0);
    // Whether the run's table set (see DBUPDDATA) takes in the table; names beginning with
    // "tmpTable" always do. The repairs made at every start ask it too: an import's run holds only
    // the package's tables.
    static BOOL TakesPart(LPCTSTR pszTable);
    // A script of statements split at ";" (CxSQL::MultiQuery).
    void MultiUpdate(int nStep, LPCTSTR pszScript, LPCTSTR pszDesc = u"");
    // Makes an integer column nullable and turns its zeros into NULL.
    void MakeFieldINT2NULL(int nStep, LPCTSTR pszTable, LPCTSTR pszColumn);
    // Runs the creation text unless the function exists in the database.
    void FunctionCreate(LPCTSTR pszName, LPCTSTR pszCreate);
    // Removes every foreign key of the database and then every index whose name begins with fk_.
    void DropForeignKeys();
    // Runs the statement; fails the run with the server's text when it fails.
    void FailQuery(LPCTSTR pszSQL);
    [[noreturn]] void Fail(LPCTSTR pszText);

private:
    [[noreturn]] void FailWithServerError();
    void StoreStepVersion(LPCTSTR pszWarningKey);

    CxSQL* m_pSQL = nullptr;     // not owned
    CxSQL* m_pLockSQL = nullptr; // not owned
    int m_nExpectedVersion = -1;
    int m_nCurrentVersion = -1;
    CString m_sVersionVariable;
    CStringArray m_infoMessages;
    int m_bWarning = 0;
};

// The variables of dbsettings on a connection (the updaters' GetVariable and SetVariable use them):
// TRUE with the stored text (empty for NULL) when the variable has a row.
BOOL ReadDBVariable(CxSQL* pSQL, LPCTSTR pszName, CString& value);
// The stored text, the default without a row, "-1" without dbsettings.
CString GetDBVariable(CxSQL* pSQL, LPCTSTR pszName, LPCTSTR pszDefault);
int SetDBVariable(CxSQL* pSQL, LPCTSTR pszName, LPCTSTR pszValue);

// Sets the main updater (the program's, or null at exit) and returns it.
CxSQLDBUpdater* RegisterDBUpdater(CxSQLDBUpdater* pUpdater);
// The main updater; null before registration.
CxSQLDBUpdater* GetDBUpdater();
// Runs every registered updater in registration order; 1 when all succeeded. Ends with UNLOCK TABLES
// and deletes the run's data.
int UpdateDatabase();
// The same on another connection whose current database is a scratch one (the import's package):
// every updater runs its steps there, the lock is taken on the current connection.
int UpdateDatabaseOn(CxSQL* pWork);
// The version (decimal) of the updater that last completed a run; empty before.
CString GetDBSchemaVersionText();

// A module's table definitions: joins the table registrars' group in the start-up pass; the table
// check after login calls CreateTables (every CxTable registers itself with g_pDatabase) and then
// LinkTables (the field links, CxDatabase::LinkData).
class CxTableSelfRegBase : public CSelfRegisterObject {
    DECLARE_DYNAMIC(CxTableSelfRegBase)
public:
    void Init(int bFirstPass) override;
    virtual void CreateTables() = 0;
    virtual void LinkTables() = 0;
};

// The about-box row of the schema's version.
class CAboutModule_dbversion : public CModulesInfo {
    DECLARE_DYNAMIC(CAboutModule_dbversion)
public:
    CString GetAboutString() override;
    CString GetModuleName() override;
    CString GetObjectName() override { return u"CAboutModule_dbversion"; }
};
