#pragma once
// Server tables owned by objects. "$$$" in their SQL stands for the table's name. CxSQLTempTable
// drops its table when it goes; CSQLWinAppExt registers tables per run of the program by their
// definition script, so a report that registers the same script again reuses the table;
// CSQLWordLock holds a named server lock for a scope.

#include "pelmarlib/core/CBaseClass.h"
#include "pelmarlib/dbmodel/CxResult.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

#include <map>
#include <memory>
#include <string>
#include <unordered_map>

class CxSQL;

class CxSQLTempTable {
public:
    // Null connection: the current one; null name: a fresh temporary name of the application. A
    // definition is created at once.
    CxSQLTempTable(CxSQL* pSQL = nullptr, LPCTSTR pszName = nullptr, LPCTSTR pszDefinition = nullptr);
    ~CxSQLTempTable() { Drop(); }
    CxSQLTempTable(const CxSQLTempTable&) = delete;
    CxSQLTempTable& operator=(const CxSQLTempTable&) = delete;

    // The table is owned (and so dropped later) even when the statement fails.
    BOOL Create(LPCTSTR pszDefinition);
    // "i_" name "_" and the CRC-32 of the bare field list: the same fields give the same index.
    BOOL CreateIndex(LPCTSTR pszFields, BOOL bUnique = FALSE);
    CxResult Query(LPCTSTR pszSQL);
    // Only an owned table is dropped.
    void Drop();
    BOOL IsReady() const { return m_bOwned; }
    // For a table made under this name by other code, which this object is to drop.
    CxSQLTempTable* SetExists() {
        m_bOwned = TRUE;
        return this;
    }
    // Forgets the table without dropping it (its connection is gone).
    void Release() { m_bOwned = FALSE; }
    void SetName(LPCTSTR pszName) { m_sName = pszName != nullptr ? pszName : u""; }
    LPCTSTR GetName() const { return m_sName; }
    CxSQL* GetSQL() const { return m_pSQL; }

private:
    CString Expand(LPCTSTR pszSQL) const;

    CString m_sName;
    CxSQL* m_pSQL = nullptr;
    BOOL m_bOwned = FALSE;
};

enum : UINT { idSQLWinAppExt = 20012 };

// The application's registry of temporary tables by definition script. A script is statements
// separated by "@\n", each "header!SQL": a header beginning with "$" names the script's main
// table, another header an auxiliary table dropped when the script ends, an empty header a plain
// statement.
class CSQLWinAppExt : public virtual CBaseClass {
public:
    CSQLWinAppExt() = default;
    ~CSQLWinAppExt() override;
    CSQLWinAppExt(const CSQLWinAppExt&) = delete;
    CSQLWinAppExt& operator=(const CSQLWinAppExt&) = delete;

    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

    // "tmpS" and the script's number; nothing is created.
    CString RegisterTemporarySQL(LPCTSTR pszScript);
    // The main table's name ("tmpT" and the number), created by the first registration of the
    // script in this run; empty when the script failed, and then nothing of it stays registered.
    CString RegisterTemporaryTable(LPCTSTR pszScript);
    // Drops every registered table; the numbers go on from where they were.
    void RemoveTemporaryTables();

private:
    LONG NumberOf(LPCTSTR pszScript);

    std::unordered_map<std::u16string, LONG> m_digests;
    std::map<std::u16string, std::unique_ptr<CxSQLTempTable>> m_tables;
    LONG m_nCounter = 0;
    // The connection the registered session tables live on.
    CxSQL* m_pTablesSQL = nullptr;
};

// A named server lock held from construction to destruction.
class CSQLWordLock {
public:
    CSQLWordLock(CxSQL* pSQL, LPCTSTR pszName);
    ~CSQLWordLock();
    CSQLWordLock(const CSQLWordLock&) = delete;
    CSQLWordLock& operator=(const CSQLWordLock&) = delete;

    // TRUE when the server refused the lock (timed out or failed).
    BOOL Failed() const { return m_bFailed; }

private:
    BOOL m_bFailed = TRUE;
    CxSQL* m_pSQL;
    CString m_sName; // quoted as a literal
};
