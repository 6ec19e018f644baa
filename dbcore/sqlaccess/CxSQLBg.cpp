#include "dbcore/sqlaccess/CxSQLBg.h"

#include "pelmarlib/dbmodel/CxSQL.h"

#include <chrono>

namespace {

std::atomic<CxSQL*> s_pBackgroundSQL{nullptr};

} // namespace

void SetBackgroundSQL(CxSQL* pSQL) {
    s_pBackgroundSQL = pSQL;
}

CxSQL* GetBackgroundSQL() {
    return s_pBackgroundSQL.load();
}

CxSQLThread::CxSQLThread(CxSQLBg* pOwner, CxSQL* pSQL) : m_pOwner(pOwner), m_pSQL(pSQL) {}

int CxSQLThread::InitInstance() {
    std::unique_lock<std::recursive_mutex> lock(m_queueLock);
    while (!m_pOwner->m_bTerminated) {
        if (m_queue.empty()) {
            // The flag is reset under the lock SQLBgExec holds when it queues: nothing is missed.
            m_bWake = false;
            m_wake.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_bWake; });
            continue;
        }
        Request request = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        CxResult result;
        bool bRan = false;
        bool bKilled = false;
        {
            std::lock_guard<std::recursive_mutex> exec(m_execLock);
            bRan = Run(request.sql, result, bKilled);
        }
        lock.lock();
        // A killed statement's answer is not the one asked for.
        if (bRan && !bKilled)
            m_pOwner->OnSQLBgData(request.nID, result);
    }
    m_pOwner->m_bWorking = false;
    m_bDone = true;
    m_ended.notify_all();
    return 0;
}

bool CxSQLThread::Run(const CString& sql, CxResult& result, bool& bKilled) {
    if (m_pSQL == nullptr) {
        result.SetError();
        return true;
    }
    // Every worker shares the one background connection: waiting for it in steps lets a stop
    // through while another control's long statement holds it.
    while (!m_pSQL->TryLockSQL()) {
        if (m_pOwner->m_bTerminated)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    {
        std::lock_guard<std::mutex> run(m_runLock);
        m_nRunningSession = m_pSQL->GetConnectionId();
    }
    result = m_pSQL->Query(sql);
    {
        std::lock_guard<std::mutex> run(m_runLock);
        m_nRunningSession = 0;
        bKilled = m_bKilled;
    }
    m_pSQL->UnlockSQL();
    return true;
}

void CxSQLThread::KillRunningStatement() {
    // Held while the kill is sent: the worker cannot let go of the connection meanwhile, so the
    // session runs this statement or nothing, never the next worker's.
    std::lock_guard<std::mutex> run(m_runLock);
    if (m_nRunningSession == 0)
        return;
    // The running connection is busy; the kill goes from one of its own.
    std::unique_ptr<CxSQL> pKiller(m_pSQL->CloneConnection(nullptr));
    if (!pKiller)
        return;
    CString sql;
    sql.Format(u"KILL QUERY %u", m_nRunningSession);
    if (pKiller->Query(sql).isValid())
        m_bKilled = true;
}

CxSQLBg::CxSQLBg() {
    m_pWorker = std::make_unique<CxSQLThread>(this, GetBackgroundSQL());
    m_bWorking = true;
    CxSQLThread* pWorker = m_pWorker.get();
    m_thread = std::thread([pWorker] { pWorker->InitInstance(); });
}

CxSQLBg::~CxSQLBg() {
    TerminateThread();
}

void CxSQLBg::OnSQLBgData(UINT nID, CxResult& result) {
    std::lock_guard<std::recursive_mutex> lock(m_pWorker->m_queueLock);
    RESDATA& data = m_cache[nID];
    data.result = result;
    data.bPending = FALSE;
}

BOOL CxSQLBg::SQLBgExec(LPCTSTR pszSQL, UINT nID) {
    if (m_bTerminated)
        return FALSE;
    std::lock_guard<std::recursive_mutex> lock(m_pWorker->m_queueLock);
    m_cache[nID].bPending = TRUE;
    m_pWorker->m_queue.push_back({CString(pszSQL != nullptr ? pszSQL : u""), nID});
    m_pWorker->m_bWake = true;
    m_pWorker->m_wake.notify_all();
    return TRUE;
}

CxResult CxSQLBg::SQLBgExecNow(LPCTSTR pszSQL) {
    if (m_bTerminated || m_pWorker->m_pSQL == nullptr)
        return CxResult();
    std::lock_guard<std::recursive_mutex> exec(m_pWorker->m_execLock);
    return m_pWorker->m_pSQL->Query(pszSQL);
}

CxResult* CxSQLBg::SQLBgGetResult(UINT nID, BOOL& bNotFound) {
    const auto it = m_cache.find(nID);
    bNotFound = it == m_cache.end() ? TRUE : FALSE;
    if (it == m_cache.end() || it->second.bPending)
        return nullptr;
    return &it->second.result;
}

void CxSQLBg::SQLBgClearCache() {
    if (m_bTerminated)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_pWorker->m_queueLock);
    m_cache.clear();
    m_pWorker->m_queue.clear();
}

LONG CxSQLBg::SQLBgGetCachedCount() {
    std::lock_guard<std::recursive_mutex> lock(m_pWorker->m_queueLock);
    LONG nRows = 0;
    for (auto& entry : m_cache) {
        if (!entry.second.bPending)
            nRows += entry.second.result.RowsCount();
    }
    return nRows;
}

void CxSQLBg::Lock() {
    if (!m_bTerminated)
        m_pWorker->Lock();
}

void CxSQLBg::Unlock() {
    if (!m_bTerminated)
        m_pWorker->Unlock();
}

void CxSQLBg::ExecLock() {
    if (!m_bTerminated)
        m_pWorker->ExecLock();
}

void CxSQLBg::ExecUnlock() {
    if (!m_bTerminated)
        m_pWorker->ExecUnlock();
}

void CxSQLBg::TerminateThread() {
    if (!m_thread.joinable())
        return;
    std::unique_lock<std::recursive_mutex> lock(m_pWorker->m_queueLock);
    m_bTerminated = true;
    m_pWorker->m_queue.clear();
    m_pWorker->m_bWake = true;
    m_pWorker->m_wake.notify_all();
    const bool bEnded = m_pWorker->m_ended.wait_for(lock, std::chrono::milliseconds(m_nStopTimeout),
                                                    [this] { return m_pWorker->m_bDone; });
    lock.unlock();
    // Nothing of the owner may be left to a worker that outlives it: a statement still running is
    // stopped on the server, and the thread is always joined.
    if (!bEnded)
        m_pWorker->KillRunningStatement();
    m_thread.join();
}
