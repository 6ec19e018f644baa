#pragma once
// Background queries for lists and trees: statements queued under request ids run one after
// another on a worker thread over the library's background connection; each result is stored in
// the owner's cache and handed to OnSQLBgData on the worker thread. Overrides store through the
// base and post to their window: the worker never touches windows.

#include "pelmarlib/dbmodel/CxResult.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

class CxSQL;

// The connection background queries run on (the clone the library opens at login); not owned.
void SetBackgroundSQL(CxSQL* pSQL);
CxSQL* GetBackgroundSQL();

class CxSQLBg;

// The worker of one CxSQLBg. It lives as long as its owner, who always joins its thread.
class CxSQLThread {
public:
    struct Request {
        CString sql;
        UINT nID = 0;
    };

    CxSQLThread(CxSQLBg* pOwner, CxSQL* pSQL);
    CxSQLThread(const CxSQLThread&) = delete;
    CxSQLThread& operator=(const CxSQLThread&) = delete;

    void Lock() { m_queueLock.lock(); }
    void Unlock() { m_queueLock.unlock(); }
    void ExecLock() { m_execLock.lock(); }
    void ExecUnlock() { m_execLock.unlock(); }

    // The worker's whole life; 0 when it leaves.
    int InitInstance();

private:
    friend class CxSQLBg;

    // Runs the statement on the connection; false when the stop came while it waited for the
    // connection, so it never ran. bKilled: the stop killed it on the server.
    bool Run(const CString& sql, CxResult& result, bool& bKilled);
    // Has the server stop the statement this worker is running, if any.
    void KillRunningStatement();

    std::recursive_mutex m_queueLock;
    std::recursive_mutex m_execLock;
    std::condition_variable_any m_wake;
    std::condition_variable_any m_ended;
    bool m_bWake = false;
    bool m_bDone = false;
    CxSQLBg* m_pOwner;
    CxSQL* m_pSQL;
    std::deque<Request> m_queue;
    // Guards the session id of the statement running now (0: none) and whether it was killed.
    std::mutex m_runLock;
    ULONG m_nRunningSession = 0;
    bool m_bKilled = false;
};

class CxSQLBg {
public:
    struct RESDATA {
        CxResult result;
        BOOL bPending = FALSE;
    };

    CxSQLBg();
    virtual ~CxSQLBg();
    CxSQLBg(const CxSQLBg&) = delete;
    CxSQLBg& operator=(const CxSQLBg&) = delete;

    // Called on the worker thread, with the queue lock held, when a request finished.
    virtual void OnSQLBgData(UINT nID, CxResult& result);

    // FALSE once terminated. A result stored earlier under the id stays until replaced.
    BOOL SQLBgExec(LPCTSTR pszSQL, UINT nID);
    // At once on the caller's thread, on the worker's connection; empty once terminated.
    CxResult SQLBgExecNow(LPCTSTR pszSQL);
    // Null while pending (bNotFound FALSE) or for an unknown id (bNotFound TRUE). Callers hold Lock.
    CxResult* SQLBgGetResult(UINT nID, BOOL& bNotFound);
    // Empties the cache and the queue; a statement already running still calls back.
    void SQLBgClearCache();
    // The rows of the finished results in the cache.
    LONG SQLBgGetCachedCount();
    BOOL IsWorking() const { return m_bWorking.load() ? TRUE : FALSE; }

    void Lock();
    void Unlock();
    void ExecLock();
    void ExecUnlock();
    // Stops the worker and joins it: queued requests never run. A running statement is waited for
    // up to the stop time-out and calls back; after that it is killed on the server from a
    // connection of its own and calls nobody back (when no connection for the kill can be opened,
    // the stop waits for the statement).
    void TerminateThread();
    void SetStopTimeout(int nMilliseconds) { m_nStopTimeout = nMilliseconds; }

private:
    friend class CxSQLThread;

    std::unique_ptr<CxSQLThread> m_pWorker;
    std::thread m_thread;
    std::atomic<bool> m_bTerminated{false};
    std::atomic<bool> m_bWorking{false};
    std::map<UINT, RESDATA> m_cache;
    int m_nStopTimeout = 2000;
};
