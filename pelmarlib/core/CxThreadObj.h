#pragma once
// A worker thread that waits for requests, works them off one after the other and stops on request.
// CxThreadObj is its owner on the user-interface thread; CxWinThread is the base of the worker's
// class. A worker never touches windows: results and status reach the user interface only as posted
// messages.

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "platform/base/object/CObject.h"
#include "platform/win/WinApi.h"

class CxWinThread;

class CxThreadObj {
public:
    CxThreadObj();
    virtual ~CxThreadObj();
    CxThreadObj(const CxThreadObj&) = delete;
    CxThreadObj& operator=(const CxThreadObj&) = delete;

    // Starts a worker of the given CxWinThread class, held at its start gate until ResumeThread.
    // A worker still running is stopped first. FALSE when the class cannot make a worker or the
    // thread cannot start.
    BOOL CreateThread(CRuntimeClass* pWorkerClass);
    // The first call after CreateThread opens the start gate; every later call posts a request,
    // which a busy worker finds when it next waits.
    void ResumeThread();
    // Asks the worker to stop and waits until it has ended, without time-out. After 500 polls of a
    // millisecond the wait window is shown and the queue is pumped (input stays queued), so the
    // windows stay painted. Nothing without a worker.
    void TerminateThread();

    void Lock() { m_lock.lock(); }
    void Unlock() { m_lock.unlock(); }

    BOOL IsFinished() const { return m_bFinished.load(); }
    // The worker CreateThread made, until TerminateThread: the owner hands it its data while it
    // waits at its start gate, and its requests later.
    CxWinThread* GetThread() const { return m_pThread; }

private:
    friend class CxWinThread;

    void PostRequest();
    void WaitRequest();
    void ClearRequest();
    void SetFinished();
    // Waits up to a millisecond (real time: the worker runs on the system's clock) for finished.
    bool WaitFinished();

    CxWinThread* m_pThread = nullptr;
    std::mutex m_requestLock;
    std::condition_variable m_requestCv;
    bool m_bRequest = false;
    std::atomic<int> m_bTerminate{0};
    std::atomic<int> m_bFinished{1};
    std::mutex m_finishLock;
    std::condition_variable m_finishCv;
    std::recursive_mutex m_lock;
    std::atomic<int> m_bSuspended{0};
};

class CxWinThread : public CObject {
    DECLARE_DYNAMIC(CxWinThread)
public:
    CxWinThread();
    ~CxWinThread() override;

    // The worker's own code: runs on the worker thread once the start gate opens; returning ends the
    // thread and deletes the worker. The usual form: while (!IsTerminating()) { WaitEvent(); if
    // (IsTerminating()) break; Lock(); copy the request; Unlock(); work; }
    virtual BOOL InitInstance() { return FALSE; }

    BOOL IsTerminating() const;
    // Waits until a request is pending or the owner asks to stop, then takes the request.
    void WaitEvent();
    void SetEvent();
    void ResetEvent();
    void Lock();
    void Unlock();

    CxThreadObj* m_pOwner = nullptr;

private:
    friend class CxThreadObj;

    // Starts the thread, which waits at the gate. False when the system refuses a thread.
    bool Start();
    void OpenGate();
    void Main();

    std::mutex m_gateLock;
    std::condition_variable m_gateCv;
    bool m_bGateOpen = false;
};
