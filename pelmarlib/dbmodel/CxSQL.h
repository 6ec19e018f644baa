#pragma once
// The abstract database connection: the only road to the server. The program supplies the
// implementation (its MySQL connection); the library adds formatted queries, scripts, the statement
// lock and the update-disable counter on top of the pure operations. Failures come back as handles
// marked failed; the implementation has already told the user.

#include "pelmarlib/core/CBaseClass.h"
#include "pelmarlib/core/CCriticalSectionX.h"
#include "pelmarlib/dbmodel/CxResult.h"
#include "platform/base/Types.h"
#include "platform/base/object/CObject.h"
#include "platform/base/string/CString.h"

#include <string>

class CStringArray;
class xmlTagRootCfg;

enum : UINT { idCxSQL = 19203 };

// Kinds of server errors answered by GetSqlError; -1 is any other error.
enum SQLErrors : int {
    sqleKeyDuplicate = 1,
    sqleServerNotFound = 2,
    sqleDatabaseNotFound = 3,
    sqleUnknown = 4,
    sqleConnectionCreateError = 5,
    sqleUknownHost = 6,
    sqleServerGone = 7,
    sqleVersionError = 8,
    sqleOutOfMemory = 9,
};

class CxSQL : public CObject, public CBaseClass {
    DECLARE_DYNAMIC(CxSQL)
public:
    // Holds the statement lock for a scope.
    class CLockSQL {
    public:
        explicit CLockSQL(CxSQL* pSQL) : m_pSQL(pSQL) { m_pSQL->LockSQL(); }
        ~CLockSQL() { m_pSQL->UnlockSQL(); }
        CLockSQL(const CLockSQL&) = delete;
        CLockSQL& operator=(const CLockSQL&) = delete;

    private:
        CxSQL* m_pSQL;
    };

    CxSQL() = default;
    ~CxSQL() override = default;

    // idCxSQL gives the connection, idBaseClass its CBaseClass part.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

    virtual int Connect(xmlTagRootCfg* pConfig) = 0;
    virtual xmlTagRootCfg* GetConnectConfig() = 0;
    virtual int IsConnected() = 0;
    // A new connection of the same kind (null config: this one's); null when it cannot connect.
    virtual CxSQL* CloneConnection(xmlTagRootCfg* pConfig) = 0;
    virtual int SelectDatabase(LPCTSTR pszDatabase) = 0;
    virtual int Close() = 0;
    virtual int GetSqlError() = 0;
    // Whether the last call ended with an error of the server or the client: GetSqlError gives -1
    // for the number 0 too, as for every number it does not name.
    virtual BOOL HasSqlError() { return GetSqlError() != 0; }
    virtual CString GetSqlErrorString() = 0;
    // The same for a run's log that a user keeps: what the server echoes of the values and the
    // statement masked as the error log masks it; the base gives GetSqlErrorString.
    virtual CString GetSqlErrorStringForLog() { return GetSqlErrorString(); }
    // Runs one statement inside the statement lock. On failure the handle is marked failed and
    // *pInsertID gets -1.
    virtual CxResult Query(LPCTSTR pszSQL, LONGLONG* pInsertID = nullptr) = 0;
    virtual CxResult QueryA(LPCSTR pszSQL) = 0;
    // One statement of bytes with its length, sent as it is (a zero byte inside included).
    virtual CxResult QueryBytes(const std::string& sql);
    // A value of any bytes as a string literal between apostrophes, escaped by the client library
    // for this connection's character set (AppendSQLBytes where there is no library).
    virtual void AppendEscaped(std::string& out, const char* pData, size_t nLength);
    // The bytes of text from start on made the literal AppendEscaped gives for them, where they stand
    // where the character set allows (EscapeSQLBytesInPlace): no second copy of a long value.
    virtual void EscapeInPlace(std::string& text, size_t start);
    // A read whose rows come from the server one by one as they are fetched, so a large table is
    // never held whole: counted only as far as fetched, no going back, and no other statement on this
    // connection until the handle is gone. A failure while fetching ends the rows early. The rows are kept
    // whole where the connection cannot stream.
    virtual CxResult QueryStreamed(LPCTSTR pszSQL) { return Query(pszSQL); }
    // Rows in LOAD DATA's text form (AppendLoadDataValue: a tab between values, a newline after
    // each row) loaded into a table in one statement, the client library handing them over as its
    // local file straight from memory. CanLoadRows: whether the connection and its server take that;
    // LoadRows: 1 when the server stored exactly nRows rows, else 0 (a row the server skips, as it
    // does a duplicate key in this form, fails the load).
    virtual bool CanLoadRows() { return false; }
    virtual int LoadRows(LPCTSTR pszTable, const std::string& rows, ULONGLONG nRows) {
        (void)pszTable;
        (void)rows;
        (void)nRows;
        return 0;
    }
    virtual int Reserved1() = 0;
    virtual int Reserved2(int nValue) = 0;
    virtual int Shutdown() = 0;
    virtual int LockDatabase(int nTimeout) = 0;
    virtual void UnlockDatabase() = 0;
    virtual int LockTable(LPCTSTR pszTable, int nTimeout) = 0;
    virtual void UnlockTable(LPCTSTR pszTable) = 0;
    virtual int StartTransaction() = 0;
    virtual int Commit() = 0;
    virtual int Rollback() = 0;
    // Changed tables are announced on the notification bus as "SQL" with the table name.
    virtual int StartWatch() = 0;
    virtual void WatchTable(LPCTSTR pszTable) = 0;
    virtual int SetWatchEnabled(int bEnable) = 0;
    // While the counter is not 0 the implementation holds back its change announcements.
    virtual void DisableUpdates();
    // 1 when the counter is (or has just become) 0.
    virtual int EnableUpdates();
    virtual int IsUpdateEnabled();
    virtual int GetTables(CStringArray& tables) = 0;
    virtual int RenameTable(LPCTSTR pszOld, LPCTSTR pszNew) = 0;
    // The server's id of this connection's session, which another connection names in KILL QUERY
    // to stop a statement running here; 0 when there is none to name.
    virtual ULONG GetConnectionId() { return 0; }

    // printf-style; string arguments are wide in both forms (the 8-bit format is read in the
    // thread's ANSI code page).
    template <typename... Args> CxResult QueryEx(LPCTSTR pszFormat, const Args&... args) {
        CString sql;
        sql.Format(pszFormat, args...);
        return Query(sql);
    }
    template <typename... Args> CxResult QueryEx(LPCSTR pszFormat, const Args&... args) {
        CString sql;
        sql.Format(AnsiFormat(pszFormat), args...);
        return Query(sql);
    }

    // Runs the statements of a script one by one under the statement lock; 0 at the first failure
    // (nothing after it runs), 1 when all succeeded.
    int MultiQuery(LPCTSTR pszScript);

    void LockSQL() { m_csLock.Lock(); }
    void UnlockSQL() { m_csLock.Unlock(); }
    // Takes the statement lock only when no other thread holds it; never waits.
    BOOL TryLockSQL() { return m_csLock.TryEnterCriticalSection(); }

    // The application connection used where a null connection is passed: the application pointer
    // "CxSQL" (not owned), null without the application.
    static void SetAppConnection(CxSQL* pSQL);
    static CxSQL* GetAppConnection();
    // pSQL, or the application connection when it is null.
    static CxSQL* Resolve(CxSQL* pSQL) { return pSQL != nullptr ? pSQL : GetAppConnection(); }

private:
    static CString AnsiFormat(LPCSTR pszFormat);

    CCriticalSectionX m_csLock;
    int m_nUpdateDisabled = 0;
};

// A private clone of the application connection for a scope; null when the clone failed.
class CLocalSQL {
public:
    CLocalSQL();
    ~CLocalSQL();
    CLocalSQL(const CLocalSQL&) = delete;
    CLocalSQL& operator=(const CLocalSQL&) = delete;
    operator CxSQL*() const { return m_pSQL; }

private:
    CxSQL* m_pSQL = nullptr;
};

// The statements MultiQuery runs: split at semicolons outside quotes ('', "" and backquoted names)
// and comments ("-- " and "#" to the end of the line, /* */), trimmed, without the comment lines
// they begin with; empty ones and those that begin with "/*!" left out.
void SplitSQLScript(LPCTSTR pszScript, CStringArray& statements);

// Whether a table matching the name (a LIKE pattern, so "_" matches any character) exists.
int isTableExists(CxSQL* pSQL, LPCTSTR pszTable);
