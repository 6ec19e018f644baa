/*
 * Implements the virtual operations of CxSQL for tests, with Query as the point where both text
 * forms meet. Query takes the connection's lock, logs the statement, and passes it to RunOnServer
 * if the constructor got a handle, otherwise to Scripted. Both fill a CxResultBaseString and wrap
 * it in a CxResult, so a caller reads canned rows and server rows in the same way. A test sets
 * failing, answers and cloneResult beforehand and reads statements, nRun and lastError afterwards.
 */
#pragma once
// A connection for tests: it records every statement and either answers from a script of canned
// results or runs the statement on the test server through a MYSQL handle. The pure operations
// the library never calls do nothing.

#include "pelmarlib/core/CxResultBaseString.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "platform/afx/collections/CStringArray.h"

#include <mysql.h>

#include <atomic>
#include <map>
#include <set>
#include <string>
#include <vector>

class SQLDouble : public CxSQL {
public:
    explicit SQLDouble(MYSQL* pServer = nullptr) : m_pServer(pServer) {}

    std::vector<std::string> statements; // UTF-8, in the order run
    std::set<std::string> failing;       // statements that fail (scripted mode)
    std::map<std::string, std::vector<std::vector<std::string>>> answers; // rows by statement
    // Atomic so that one thread may read it while another is inside Query; the statement list is a
    // plain vector and is read once the other threads are done.
    std::atomic<int> nRun{0};
    // Set here only by a failed server statement; scripted failures and later successes leave it
    // as it was.
    std::string lastError;

    CxResult Query(LPCTSTR pszSQL, LONGLONG* pInsertID = nullptr) override {
        // Held until the return, so that the log entry and the answer of one statement stay
        // together when threads share the double.
        CLockSQL lock(this);
        const std::string sql = CString(pszSQL).ToUtf8();
        statements.push_back(sql);
        ++nRun;
        // No insert id is tracked: the caller gets -1 even after an INSERT on the server.
        if (pInsertID != nullptr)
            *pInsertID = -1;
        return m_pServer ? RunOnServer(sql) : Scripted(sql);
    }
    CxResult QueryA(LPCSTR pszSQL) override { return Query(CString::FromUtf8(pszSQL)); }

    int Connect(xmlTagRootCfg*) override { return 1; }
    xmlTagRootCfg* GetConnectConfig() override { return nullptr; }
    int IsConnected() override { return 1; }
    // Hands out the same pointer on each call, while CLocalSQL deletes what it receives, so each
    // successful clone needs a new object in cloneResult.
    CxSQL* CloneConnection(xmlTagRootCfg*) override { return cloneResult; }
    int SelectDatabase(LPCTSTR) override { return 1; }
    int Close() override { return 1; }
    int GetSqlError() override { return -1; }
    CString GetSqlErrorString() override { return CString::FromUtf8(lastError.c_str()); }
    int Reserved1() override { return 1; }
    int Reserved2(int) override { return 0; }
    int Shutdown() override { return 0; }
    int LockDatabase(int) override { return 1; }
    void UnlockDatabase() override {}
    int LockTable(LPCTSTR, int) override { return 1; }
    void UnlockTable(LPCTSTR) override {}
    int StartTransaction() override { return 1; }
    int Commit() override { return 1; }
    int Rollback() override { return 1; }
    int StartWatch() override { return 1; }
    void WatchTable(LPCTSTR) override {}
    int SetWatchEnabled(int b) override { return b; }
    int GetTables(CStringArray& tables) override {
        tables.RemoveAll();
        return 0;
    }
    int RenameTable(LPCTSTR, LPCTSTR) override { return 1; }

    CxSQL* cloneResult = nullptr;

private:
    static CxResult Failed() {
        CxResult result;
        result.SetError();
        return result;
    }

    CxResult Scripted(const std::string& sql) {
        // A listed failure wins over an answer stored for the same text.
        if (failing.count(sql))
            return Failed();
        auto* set = new CxResultBaseString;
        // Fields are declared before the first row. There is one, c0, however many values the
        // answer's rows have.
        set->BeginFields();
        set->AddField(u"c0");
        // A statement without an answer is no failure: it gives a valid result with the field and
        // no rows.
        const auto it = answers.find(sql);
        if (it != answers.end()) {
            for (const auto& row : it->second) {
                set->BeginRow();
                for (const auto& value : row)
                    set->AddValue(CString::FromUtf8(value.c_str()));
            }
        }
        return CxResult(set);
    }

    CxResult RunOnServer(const std::string& sql) {
        // The error text is read at once, because the next call on the handle replaces it.
        if (mysql_real_query(m_pServer, sql.data(), sql.size()) != 0) {
            lastError = mysql_error(m_pServer);
            return Failed();
        }
        // Null for a statement that returns no rows, such as INSERT or CREATE; the result is then
        // valid but has no fields. Otherwise all rows are fetched here, which leaves the handle
        // free for the next statement.
        MYSQL_RES* res = mysql_store_result(m_pServer);
        auto* set = new CxResultBaseString;
        set->BeginFields();
        if (res != nullptr) {
            const unsigned n = mysql_num_fields(res);
            MYSQL_FIELD* fields = mysql_fetch_fields(res);
            for (unsigned i = 0; i < n; ++i)
                set->AddField(CString::FromUtf8(fields[i].name));
            while (MYSQL_ROW row = mysql_fetch_row(res)) {
                set->BeginRow();
                // SQL NULL arrives as a null pointer and becomes a default CString; FromUtf8 must
                // not get it.
                for (unsigned i = 0; i < n; ++i)
                    set->AddValue(row[i] ? CString::FromUtf8(row[i]) : CString());
            }
            mysql_free_result(res);
        }
        return CxResult(set);
    }

    // Null selects the scripted mode. The handle is borrowed: the double does not close it, so it
    // has to outlive the double.
    MYSQL* m_pServer;
};
