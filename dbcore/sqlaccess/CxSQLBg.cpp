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
    while (m_pOwner != nullptr && !m_pOwner->m_bTerminated) {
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
        {
            std::lock_guard<std::recursive_mutex> exec(m_execLock);
            if (m_pSQL != nullptr) {
                result = m_pSQL->Query(request.sql);
            } else {
                result.SetError();
            }
        }
        lock.lock();
        if (m_pOwner != nullptr)
            m_pOwner->OnSQLBgData(request.nID, result);
    }
    if (m_pOwner != nullptr)
        m_pOwner->m_bWorking = false;
    m_bDone = true;
    return 0;
}

CxSQLBg::CxSQLBg() {
    m_pWorker = std::make_shared<CxSQLThread>(this, GetBackgroundSQL());
    m_bWorking = true;
    std::shared_ptr<CxSQLThread> worker = m_pWorker;
    m_thread = std::thread([worker] { worker->InitInstance(); });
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
    {
        std::lock_guard<std::recursive_mutex> lock(m_pWorker->m_queueLock);
        m_bTerminated = true;
        m_pWorker->m_queue.clear();
        m_pWorker->m_bWake = true;
        m_pWorker->m_wake.notify_all();
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_nStopTimeout);
    while (!m_pWorker->m_bDone && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (m_pWorker->m_bDone) {
        m_thread.join();
        return;
    }
    // A statement still runs: the worker finishes it alone. Taking the queue lock waits out a
    // callback in progress; after it the worker calls nobody.
    {
        std::lock_guard<std::recursive_mutex> lock(m_pWorker->m_queueLock);
        m_pWorker->m_pOwner = nullptr;
    }
    m_bWorking = false;
    m_thread.detach();
}
