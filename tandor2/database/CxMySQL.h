#pragma once
// The register's database connection: CxSQL over the MySQL C API (MariaDB Connector/C), and its
// result set MYSQLRES. Statements travel as UTF-8; every data-changing statement names its table to
// the change watch (CxMySQLWatch). Failures go to the application's error collection and come back
// as failed handles, never as exceptions.

#include "pelmarlib/config/XmlBoundClasses.h"
#include "pelmarlib/core/CSelfRegisterObject.h"
#include "pelmarlib/dbmodel/CxResultBase.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

typedef struct st_mysql MYSQL;
typedef struct st_mysql_res MYSQL_RES;
typedef char** MYSQL_ROW;

class CxMySQLWatch;

// The connection's copy of the configuration it was connected with. Beside the fields of a stored
// connection configuration it reads "Socket" (the local server's socket, empty for the client's
// default) and "TLS" (a true value asks for an encrypted connection with a verified server).
class CMySQLConnectSettings : public xmlBoundRoot<CMySQLConnectSettings> {
public:
    CMySQLConnectSettings() { ReadNothing(); }
    static std::span<const Field> Fields();

    // Reads every field by name from any configuration record (missing ones empty).
    void CopyFrom(xmlTagCfgData& config);
    xmlTagCfgBase* CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr& attr) override {
        return AnswerOwnName(pszName, u"SQLCONNECT", attr);
    }

    CxString m_Name, m_Server, m_Database, m_User, m_Port, m_Pass, m_All, m_Socket, m_TLS;
};

// A result set kept whole on the client, or streamed from the server (counting the rows fetched so
// far, no seeking). Texts are converted to UTF-16 lazily: column names once, a row's values together
// on the first FieldValue of that row. Its rows are shown raw (CxResultBase::Raw), so the handles
// read the bytes, the lengths and the row's texts once made without a call.
class MYSQLRES final : public CxResultBase {
public:
    MYSQLRES() = default;
    ~MYSQLRES() override;

    // Sets come and go with every statement: the block of the last one freed on a thread is kept
    // for that thread's next.
    static void* operator new(size_t nSize);
    static void operator delete(void* p, size_t nSize);

    // Takes the set (null for statements without rows), freeing any earlier one.
    void Attach(MYSQL_RES* pRes, bool bStreamed = false);
    void SetAffectedRows(LONG n) { m_nAffected = n; }

    int FetchRow(LONG nRow) override;
    int IsCut() override { return m_bCut ? 1 : 0; }
    LONG FieldsCount() override;
    LONG RowsCount() override;
    LPCTSTR FieldName(LONG nIndex) override;
    // With bQuiet 0 a miss is told in a message box on the user-interface thread and collected as
    // an error on any other.
    LONG FieldPos(LPCTSTR pszName, int bQuiet) override;
    int isDataFetched() override { return m_raw.fields != 0 ? 1 : 0; }
    LPCTSTR FieldValue(LONG nIndex) override;
    LPCTSTR RFieldValue(LONG nIndex) override;
    LONG FieldValue_Long(LONG nIndex) override;
    LPCSTR FieldValue_String(LONG nIndex) override;
    LONG AffectedRows() override { return m_nAffected; }
    ULONG FieldDataLen(LONG nIndex) override;
    void* VoidFieldValue(LONG nIndex) override;
    int VoidFieldSize(LONG) override { return 1; }

private:
    // The view's column count is 0 without a current row, so one unsigned compare bounds the index.
    bool HasValue(LONG nIndex) const { return static_cast<ULONG>(nIndex) < m_raw.fields; }
    // Moves to a numbered row of a kept set; false for a streamed set or a row past the last.
    [[gnu::noinline]] bool SeekRow(LONG nRow);
    // The current row's texts, every value at once; out of line, so FieldValue needs no frame.
    [[gnu::noinline]] LPCTSTR ConvertRow(LONG nIndex);

    // The fetched row's byte lengths. A kept row's values lie one after another in the client's
    // buffer, each with its closing NUL, and the row's entry after its last value points past it:
    // each length is where the next value starts, which is what the client's mysql_fetch_lengths
    // computes too, at several times the cost. The first row of every kept set is measured against
    // the client's own lengths, so another client library's layout falls back to them.
    enum class LengthsFrom : unsigned char { FirstRow, Layout, Client };
    // A row without NULLs takes its lengths two at a time; one with a NULL value walks back from
    // its end.
    const unsigned long* RowLengths();
    const unsigned long* LayoutLengths();
    [[gnu::noinline]] const unsigned long* LengthsAroundNulls();
    [[gnu::noinline]] const unsigned long* FirstOrClientLengths();
    // The next row of a kept set is taken from the client's list of rows as mysql_fetch_row takes
    // it, moving the same cursor and current row, without the call; the first row is fetched by the
    // client and measured against the list, so another library's way falls back to the call.
    enum class RowsFrom : unsigned char { FirstRow, List, Client };
    [[gnu::noinline]] char** FirstOrClientRow();
    char** NextListedRow();
    // A numbered row, or the next one not taken from the list.
    [[gnu::noinline]] int FetchOtherRow(LONG nRow);
    // Makes the fetched row (null past the last) current.
    template <bool kLaidOut> int TakeRow(char** row);
    // After the last row: a streamed set notes whether it was cut.
    [[gnu::noinline]] int EndOfRows();

    MYSQL_RES* m_pRes = nullptr;
    bool m_bStreamed = false;
    bool m_bCut = false;
    MYSQL* m_pStream = nullptr; // the connection of a streamed set until its end
    // The row the next fetch returns: a seek walks the set from its start, so loops in order skip it.
    LONG m_nNextRow = 0;
    LONG m_nFields = -1;
    LengthsFrom m_lengthsFrom = LengthsFrom::Client;
    RowsFrom m_rowsFrom = RowsFrom::Client;
    bool m_bListedAndLaidOut = false;     // the next row's usual way: from the list, lengths from the layout
    std::vector<unsigned long> m_lengths; // a kept row's lengths from the layout
    LONG m_nAffected = -1;
    // The UTF-16 texts, made on first use: most statements bring no rows, and their set stays small.
    struct Texts {
        std::vector<CString> names;
        std::vector<CString> values; // a NULL's text is never read: its row value tells it
    };
    Texts& TextsOf();
    std::unique_ptr<Texts> m_pTexts;
};

class CxMySQL : public CxSQL {
    DECLARE_DYNAMIC(CxMySQL)
public:
    CxMySQL();
    ~CxMySQL() override;

    // "localhost", an empty server and this machine's own name go over the local socket. The
    // character set (utf8mb4 where the server has it, else utf8) and a connect time-out are set
    // before connecting; afterwards the session's sql_mode is pinned (no strict modes,
    // ONLY_FULL_GROUP_BY, NO_BACKSLASH_ESCAPES or ANSI_QUOTES), which SafeSQL relies on.
    int Connect(xmlTagRootCfg* pConfig) override;
    xmlTagRootCfg* GetConnectConfig() override { return &m_settings; }
    // Follows the real state: a lost server connection clears it.
    int IsConnected() override { return m_bConnected; }
    CxSQL* CloneConnection(xmlTagRootCfg* pConfig) override;
    int SelectDatabase(LPCTSTR pszDatabase) override;
    int Close() override;
    int GetSqlError() override;
    BOOL HasSqlError() override;
    CString GetSqlErrorString() override;
    CString GetSqlErrorStringForLog() override;
    // Whether the last statement that failed since ForgetLastFailure was chosen by the server as
    // a deadlock's victim: its whole transaction was rolled back, and run again it can pass.
    // Statements after it, a ROLLBACK for one, leave the answer.
    bool LastFailureWasDeadlock() const { return m_nLastFailure == 1213; }
    // The same, or a lock waited for until the server gave up.
    bool LastFailureWasLockConflict() const { return m_nLastFailure == 1213 || m_nLastFailure == 1205; }
    void ForgetLastFailure() { m_nLastFailure = 0; }
    CxResult Query(LPCTSTR pszSQL, LONGLONG* pInsertID = nullptr) override;
    CxResult QueryA(LPCSTR pszSQL) override;
    CxResult QueryBytes(const std::string& sql) override;
    // mysql_real_escape_string on this connection.
    void AppendEscaped(std::string& out, const char* pData, size_t nLength) override;
    void EscapeInPlace(std::string& text, size_t start) override;
    // mysql_use_result: the rows stay on the server until fetched. Only for reads; the connection
    // is busy until the handle is gone.
    CxResult QueryStreamed(LPCTSTR pszSQL) override;
    // The server's local_infile on; the rows go through this connection's own handler, which hands
    // over only the rows of LoadRows: a server asking for any file gets nothing, at any time.
    bool CanLoadRows() override;
    int LoadRows(LPCTSTR pszTable, const std::string& rows, ULONGLONG nRows) override;
    int Reserved1() override { return 1; }
    int Reserved2(int nValue) override {
        m_nOption = nValue;
        return 0;
    }
    int Shutdown() override;
    // The server lock "dblock"; see GetNamedLock.
    int LockDatabase(int nTimeout) override;
    void UnlockDatabase() override;
    // Every table shares the one lock "dblock".
    int LockTable(LPCTSTR pszTable, int nTimeout) override;
    void UnlockTable(LPCTSTR pszTable) override;
    // Inside an open transaction a savepoint; Commit releases it and Rollback rolls back to it.
    int StartTransaction() override;
    // The same, but a transaction opened here reads what others committed up to each statement
    // and takes no gap locks; inside an open transaction it is a savepoint of that one.
    int StartReadCommittedTransaction();
    // Whether the open transaction was opened by StartReadCommittedTransaction.
    bool ReadsCommitted() const { return m_nTransactions > 0 && m_bReadCommitted; }
    int Commit() override;
    int Rollback() override;
    // How many levels are open (0 outside a transaction).
    int TransactionLevels() const { return m_nTransactions; }
    int StartWatch() override;
    void WatchTable(LPCTSTR pszTable) override;
    int SetWatchEnabled(int bEnable) override;
    int GetTables(CStringArray& tables) override;
    // Both names are quoted as identifiers.
    int RenameTable(LPCTSTR pszOld, LPCTSTR pszNew) override;
    // The client's thread id of the session; read it holding the statement lock.
    ULONG GetConnectionId() override;

    // A named server lock, counted per name on this connection: the server is asked only by the
    // outermost holder and released only when that holder lets go. False when the server refused
    // it within the time-out (or failed); the count is then unchanged.
    int GetNamedLock(LPCTSTR pszName, int nTimeout);
    // Nothing when this connection does not hold the lock.
    void ReleaseNamedLock(LPCTSTR pszName);
    // How often this connection holds the lock (0 when not at all).
    int NamedLockCount(LPCTSTR pszName) const;

    // The text as a quoted SQL literal in the connection's own escaping (NUL and control characters
    // included); SafeSQL's form before the first connect.
    CString Quote(const CString& text);

    // The watch this connection marks its tables with (the program's own unless set).
    void SetWatch(CxMySQLWatch* pWatch) { m_pWatch = pWatch; }
    CxMySQLWatch& Watch();

    // While above 0, a failed statement is logged as it is shown: cut before its first literal and
    // without what the server quotes, so a statement carrying a password never reaches the log.
    void HideStatementLiterals(bool bHide) { m_nHideLiterals += bHide ? 1 : -1; }
    // A statement as the error collection shows it: cut before its first literal.
    static CString MaskedStatement(LPCTSTR pszSQL);
    // A failed statement and the server's text as the error log keeps them: every quoted literal
    // is its length alone ("'…'(12)"), so the log holds no client's data.
    static CString StatementForLog(std::string_view sql);
    static CString ServerTextForLog(const CString& text);

    // The client handle (null when closed); benchmarks and tests compare with the bare C API.
    MYSQL* GetHandle() const { return m_pMySQL; }
    // The upper-case names gathered while updates are disabled, in order.
    std::vector<std::u16string> PendingTables();

private:
    // Whether the connection's character set escapes as AppendSQLBytes does (UTF-8, or no handle).
    bool EscapesAsBytes();
    // Reports a failed statement: the error collection gets the statement cut before its first
    // literal and the error without what the server quotes; the internal error log gets both whole.
    void ReportStatementError(std::string_view sql);
    // The error's kind and the server's text, masked (GetSqlErrorString) or as the server gave it.
    CString ErrorText(bool bMasked);
    unsigned m_nLastFailure = 0;
    // Notes a lost server connection; true only for the failure that finds it lost.
    bool NoteLostConnection();
    void Report(const CString& text);
    // What one statement hands to the watch once the statement lock is let go: the one table it
    // changes as written in it (the usual case; a view into the statement), or the upper-case names
    // of a list of tables or of a transaction's end.
    struct Marks {
        bool bOne = false;
        bool bHeadName = false; // one is the name in the head of the statement before
        std::u16string_view one;
        std::vector<std::u16string> names;
    };
    // Under the statement lock: the names to hand to the watch after this statement. The usual
    // statement, which begins as the one before it, is told inline; the others out of line.
    void TrackStatement(std::u16string_view statement, Marks& marks);
    [[gnu::noinline]] void TrackOtherStatement(std::u16string_view statement, Marks& marks, bool bDirect);
    // Whether the name in the tracked head is the table marked last; kept with both.
    bool HeadNameIsLastMark() const;
    void MarkTables(Marks&& marks);
    void ResetSession();

    // The local-file handler's state: the rows LoadRows hands over while its statement runs.
    struct LocalRows {
        const std::string* pRows = nullptr;
        size_t nSent = 0;
    };
    static void RefuseLocalFiles(MYSQL* pMySQL, LocalRows* pRows);

    MYSQL* m_pMySQL = nullptr;
    LocalRows m_localRows;
    int m_nServerLoadsRows = -1; // the server's local_infile: -1 not asked yet
    int m_bConnected = 0;
    int m_nOption = 0;
    int m_nHideLiterals = 0;
    int m_nTransactions = 0;
    bool m_bReadCommitted = false;
    CMySQLConnectSettings m_settings;
    std::set<std::u16string> m_changed;
    std::map<std::u16string, int> m_locks;
    CxMySQLWatch* m_pWatch = nullptr;
    // Room for the next statement's UTF-8 bytes, used under the statement lock.
    std::string m_statementRoom;
    bool m_bStatementRoomInUse = false;
    // The head of the last statement whose one table was found after its change verb (see
    // ForEachChangedTable), and where in it the table's name stands. Used under the statement lock.
    std::u16string m_trackedHead;
    size_t m_nTrackedName = 0;
    size_t m_nTrackedNameSize = 0;
    // The table this connection marked last, as written, with its watch and the write generation it
    // waits in: a statement on the same table before that write needs no lock of the watch. Read and
    // written under the statement lock.
    std::u16string m_lastMark;
    const CxMySQLWatch* m_pLastMarkWatch = nullptr;
    unsigned long long m_nLastMarkGeneration = 0;
    bool m_bHeadNameIsLastMark = false;
};

// The driver's row in the About box.
class CAboutModule_dbwire : public CModulesInfo {
    DECLARE_DYNAMIC(CAboutModule_dbwire)
public:
    CString GetAboutString() override;
    CString GetModuleName() override;
    CString GetObjectName() override { return u"CAboutModule_dbwire"; }
};

// The tables a statement changes, in upper case: the target of INSERT, REPLACE, UPDATE and DELETE
// (found as the system always found it: after the first word and the modifiers), and the tables of
// TRUNCATE, ALTER TABLE, DROP TABLE and RENAME TABLE (both names). May hold an empty name.
std::vector<std::u16string> ChangedTablesOf(std::u16string_view statement);

// The session sql_mode with the modes the system cannot live with removed.
std::string LaxSqlMode(std::string_view mode);
