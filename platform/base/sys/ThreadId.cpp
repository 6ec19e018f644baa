/*
 * Gives threads numbers from a shared atomic counter, cached in thread-local storage, and takes
 * the process id from getpid.
 */
#include "platform/base/sys/ThreadId.h"

#include <atomic>

#include <unistd.h>

namespace {

std::atomic<DWORD> g_nextThreadId{1};
thread_local DWORD t_threadId = 0;

} // namespace

DWORD GetCurrentThreadId() {
    if (t_threadId == 0) {
        t_threadId = g_nextThreadId.fetch_add(1);
    }
    return t_threadId;
}

DWORD GetCurrentProcessId() {
    return static_cast<DWORD>(::getpid());
}
