#include "pelmarlib/core/CxThreadObj.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <system_error>
#include <thread>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/InfoWindow.h"
#include "pelmarlib/core/Yell.h"
#include "pelmarlib/resources/LibraryDialogs.h"
#include "platform/base/except/Exception.h"

namespace {
// Polls of the finished flag (a millisecond apart) before the wait window is shown.
constexpr int kPollsBeforeWindow = 500;
} // namespace

// ---- CxThreadObj

CxThreadObj::CxThreadObj() = default;

CxThreadObj::~CxThreadObj() {
    TerminateThread();
}

BOOL CxThreadObj::CreateThread(CRuntimeClass* pWorkerClass) {
    // A second worker would set this owner's flags when the first one ends.
    TerminateThread();
    CObject* obj = nullptr;
    if (pWorkerClass != nullptr && pWorkerClass->IsDerivedFrom(RUNTIME_CLASS(CxWinThread))) {
        obj = pWorkerClass->CreateObject();
    }
    if (obj == nullptr) {
        m_bFinished = 1;
        return FALSE;
    }
    auto* worker = static_cast<CxWinThread*>(obj);
    m_bFinished = 0;
    m_bTerminate = 0;
    ClearRequest();
    worker->m_pOwner = this;
    if (!worker->Start()) {
        delete worker; // sets finished
        m_bFinished = 1;
        return FALSE;
    }
    m_pThread = worker;
    m_bSuspended = 1;
    return TRUE;
}

void CxThreadObj::ResumeThread() {
    if (m_pThread == nullptr) {
        return;
    }
    // Only a worker held at its gate is sure to be alive; later calls touch the owner's state alone.
    if (m_bSuspended.exchange(0) != 0) {
        m_pThread->OpenGate();
    } else {
        PostRequest();
    }
}

void CxThreadObj::TerminateThread() {
    if (m_pThread == nullptr) {
        return;
    }
    CxWinThread* worker = m_pThread;
    m_pThread = nullptr; // it deletes itself
    m_bTerminate = 1;
    // A worker never resumed is let through its gate, where it finds the stop request at once.
    if (m_bSuspended.exchange(0) != 0) {
        worker->OpenGate();
    }
    PostRequest();
    HWND wait = nullptr;
    for (int polls = 0; !WaitFinished(); ++polls) {
        if (polls == kPollsBeforeWindow) {
            wait = ShowInfoWindow(IDD_THREADTERM);
        }
        if (wait != nullptr) {
            Yell(nullptr, TRUE);
        }
    }
    if (wait != nullptr) {
        DestroyWindow(wait);
    }
}

void CxThreadObj::PostRequest() {
    {
        std::lock_guard<std::mutex> guard(m_requestLock);
        m_bRequest = true;
    }
    m_requestCv.notify_all();
}

void CxThreadObj::SetFinished() {
    // Notified under the lock: the owner may be destroyed as soon as it gets the lock back.
    std::lock_guard<std::mutex> guard(m_finishLock);
    m_bFinished = 1;
    m_finishCv.notify_all();
}

bool CxThreadObj::WaitFinished() {
    std::unique_lock<std::mutex> lock(m_finishLock);
    return m_finishCv.wait_for(lock, std::chrono::milliseconds(1),
                               [this] { return m_bFinished.load() != 0; });
}

void CxThreadObj::ClearRequest() {
    std::lock_guard<std::mutex> guard(m_requestLock);
    m_bRequest = false;
}

void CxThreadObj::WaitRequest() {
    std::unique_lock<std::mutex> lock(m_requestLock);
    m_requestCv.wait(lock, [this] { return m_bRequest || m_bTerminate.load() != 0; });
    m_bRequest = false;
}

// ---- CxWinThread

IMPLEMENT_DYNAMIC(CxWinThread, CObject)

CxWinThread::CxWinThread() {
    if (g_pThisAPP != nullptr) {
        g_pThisAPP->RegisterBgThread(this);
    }
}

CxWinThread::~CxWinThread() {
    if (g_pThisAPP != nullptr) {
        g_pThisAPP->UnregisterBgThread(this);
    }
    // The last touch of the owner: it may be gone as soon as it sees the flag.
    if (m_pOwner != nullptr) {
        m_pOwner->SetFinished();
    }
}

BOOL CxWinThread::IsTerminating() const {
    return m_pOwner == nullptr || m_pOwner->m_bTerminate.load() != 0;
}

void CxWinThread::WaitEvent() {
    if (m_pOwner != nullptr) {
        m_pOwner->WaitRequest();
    }
}

void CxWinThread::SetEvent() {
    if (m_pOwner != nullptr) {
        m_pOwner->PostRequest();
    }
}

void CxWinThread::ResetEvent() {
    if (m_pOwner != nullptr) {
        m_pOwner->ClearRequest();
    }
}

void CxWinThread::Lock() {
    if (m_pOwner != nullptr) {
        m_pOwner->Lock();
    }
}

void CxWinThread::Unlock() {
    if (m_pOwner != nullptr) {
        m_pOwner->Unlock();
    }
}

bool CxWinThread::Start() {
    try {
        std::thread(&CxWinThread::Main, this).detach();
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void CxWinThread::OpenGate() {
    {
        std::lock_guard<std::mutex> guard(m_gateLock);
        m_bGateOpen = true;
    }
    m_gateCv.notify_all();
}

void CxWinThread::Main() {
    {
        std::unique_lock<std::mutex> lock(m_gateLock);
        m_gateCv.wait(lock, [this] { return m_bGateOpen; });
    }
    // Below normal: the user interface comes first.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 1);
    try {
        InitInstance();
    } catch (CException* e) {
        // Nothing may leave the thread; the owner learns of the end through finished.
        e->Delete();
    } catch (...) {
    }
    delete this;
}
