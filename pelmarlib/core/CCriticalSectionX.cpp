#include "pelmarlib/core/CCriticalSectionX.h"

void CCriticalSectionX::Wait() {
    // Marked as waited for before each sleep, so the holder's Unlock wakes one of the waiters.
    while (m_state.exchange(2, std::memory_order_acquire) != 0)
        m_state.wait(2, std::memory_order_relaxed);
}

void CCriticalSectionX::Wake() {
    m_state.notify_one();
}

BOOL CCriticalSectionX::TryEnterCriticalSection() {
    const std::thread::id self = std::this_thread::get_id();
    if (m_owner.load(std::memory_order_relaxed) != self) {
        int free = 0;
        if (!m_state.compare_exchange_strong(free, 1, std::memory_order_acquire))
            return FALSE;
        m_owner.store(self, std::memory_order_relaxed);
    }
    ++m_nDepth;
    return TRUE;
}
