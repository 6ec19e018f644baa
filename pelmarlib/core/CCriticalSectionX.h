#pragma once
// The lock of the service layer and the database drivers: re-entrant on one thread, with a try that
// does not wait. It takes the framework's critical-section class as its base once the framework has
// one; until then it carries the same Lock and Unlock.
//
// Every statement of a connection passes it twice, so a free lock is taken and left inline with
// one atomic step each way; only a lock another thread holds waits, out of line, on the state's
// futex (0 free, 1 held, 2 held with a waiter, whom the leaving holder then wakes).

#include "platform/base/Types.h"

#include <atomic>
#include <thread>

class CCriticalSectionX {
public:
    CCriticalSectionX() = default;
    CCriticalSectionX(const CCriticalSectionX&) = delete;
    CCriticalSectionX& operator=(const CCriticalSectionX&) = delete;

    BOOL Lock() {
        const std::thread::id self = std::this_thread::get_id();
        if (m_owner.load(std::memory_order_relaxed) != self) {
            int free = 0;
            if (!m_state.compare_exchange_strong(free, 1, std::memory_order_acquire)) [[unlikely]]
                Wait();
            m_owner.store(self, std::memory_order_relaxed);
        }
        ++m_nDepth;
        return TRUE;
    }
    BOOL Unlock() {
        if (--m_nDepth == 0) {
            m_owner.store(std::thread::id(), std::memory_order_relaxed);
            if (m_state.exchange(0, std::memory_order_release) == 2) [[unlikely]]
                Wake();
        }
        return TRUE;
    }
    // Non-zero when entered; never waits.
    BOOL TryEnterCriticalSection();

private:
    [[gnu::noinline]] void Wait();
    [[gnu::noinline]] void Wake();

    std::atomic<int> m_state{0};
    // Only the holder writes its own id here, so a thread that reads its id holds the lock.
    std::atomic<std::thread::id> m_owner{};
    unsigned m_nDepth = 0;
};

// Holds a CCriticalSectionX for a scope.
class CCriticalSectionXLock {
public:
    explicit CCriticalSectionXLock(CCriticalSectionX& cs) : m_cs(cs) { m_cs.Lock(); }
    ~CCriticalSectionXLock() { m_cs.Unlock(); }
    CCriticalSectionXLock(const CCriticalSectionXLock&) = delete;
    CCriticalSectionXLock& operator=(const CCriticalSectionXLock&) = delete;

private:
    CCriticalSectionX& m_cs;
};
