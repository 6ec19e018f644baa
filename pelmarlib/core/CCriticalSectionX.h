#pragma once
// The lock of the service layer and the database drivers: re-entrant on one thread, with a try that
// does not wait. It takes the framework's critical-section class as its base once the framework has
// one; until then it carries the same Lock and Unlock.

#include "platform/base/Types.h"

#include <mutex>

class CCriticalSectionX {
public:
    CCriticalSectionX() = default;
    CCriticalSectionX(const CCriticalSectionX&) = delete;
    CCriticalSectionX& operator=(const CCriticalSectionX&) = delete;

    BOOL Lock();
    BOOL Unlock();
    // Non-zero when entered; never waits.
    BOOL TryEnterCriticalSection();

private:
    std::recursive_mutex m_mutex;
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
