#pragma once
// A scratch database beside the live one, for work that must not touch the live tables until it is
// whole: a restore (and the previous-version conversion) load into it and swap it in with one
// multi-table RENAME TABLE, which the server carries out entirely or not at all; the import loads
// into it and merges from it. The names come from the live database's name, so the login's clean-up
// finds what a killed run left: before a swap only an unfinished load, after it only old tables.

#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

#include <memory>
#include <set>

class CxSQL;

class CBackupStaging {
public:
    // pLive: the connection of the live database (the caller holds "dblock" on it while it works).
    explicit CBackupStaging(CxSQL* pLive);
    // Drops what is left of the scratch databases.
    ~CBackupStaging();
    CBackupStaging(const CBackupStaging&) = delete;
    CBackupStaging& operator=(const CBackupStaging&) = delete;

    // The scratch databases of a live database: the load and the old tables after a swap; empty when
    // the live name is not a valid database name.
    static CString LoadDatabaseName(const CString& live);
    static CString OldDatabaseName(const CString& live);
    // The login's clean-up: drops the scratch databases of the connection's current database, holding
    // "dblock" taken without waiting (held elsewhere: a run owns them, nothing is done). 1 when none
    // is left.
    static int CleanLeftovers(CxSQL* pLive);

    // Drops leftovers, creates the load database with the live one's character set and connects to
    // it. 0 with the reason in error (an account without the right gets the right named).
    int Begin(CString& error);
    // The connection whose current database is the load database; null before Begin.
    CxSQL* GetConnection() const { return m_pScratch.get(); }
    const CString& GetLiveName() const { return m_sLive; }
    const CString& GetLoadName() const { return m_sLoad; }

    // Every live table except watchdog, syslog and those in keep (lower-case names) goes to the old
    // database and every loaded table into the live one, in one statement; then the old tables are
    // dropped. 0 with the server's error when the statement failed: nothing changed then.
    int Swap(const std::set<CString>& keep, CString& error);
    // Drops the scratch databases (also after a failed Begin or load).
    void Abandon();

private:
    static int DropScratch(CxSQL* pSQL, const CString& live);

    CxSQL* m_pLive;
    CString m_sLive, m_sLoad, m_sOld;
    std::unique_ptr<CxSQL> m_pScratch;
};

// One run's hold on the live database: "dblock", the connection's change tracking turned off, and
// the run's scratch databases. However the run ends (a return, an exception of any type), the
// guard drops the scratch databases while the lock still keeps others out, turns tracking on and
// lets the lock go.
class CBackupRunGuard {
public:
    // Takes the lock, waiting up to nSeconds; IsLocked tells whether it was got. staging: where
    // the run keeps its scratch databases, emptied at the end.
    CBackupRunGuard(CxSQL* pLive, int nSeconds, std::unique_ptr<CBackupStaging>& staging);
    ~CBackupRunGuard();
    CBackupRunGuard(const CBackupRunGuard&) = delete;
    CBackupRunGuard& operator=(const CBackupRunGuard&) = delete;
    bool IsLocked() const { return m_bLocked; }

private:
    CxSQL* m_pLive;
    std::unique_ptr<CBackupStaging>& m_staging;
    bool m_bLocked = false;
};

// The current database of a connection; empty when there is none.
CString CurrentDatabaseName(CxSQL* pSQL);
