#include "pelmarlib/core/CCriticalSectionX.h"

#include "platform/base/except/Exception.h"

#include <system_error>

BOOL CCriticalSectionX::Lock() {
    try {
        m_mutex.lock();
    } catch (const std::system_error&) {
        AfxThrowMemoryException();
    }
    return TRUE;
}

BOOL CCriticalSectionX::Unlock() {
    m_mutex.unlock();
    return TRUE;
}

BOOL CCriticalSectionX::TryEnterCriticalSection() {
    return m_mutex.try_lock() ? TRUE : FALSE;
}
