/*
 * Keeps C++ exceptions thrown in window and timer procedures from unwinding into their callers.
 * The two guarded calls catch CException pointers and std::exception, rebuild the message as an
 * MSG and pass it to the current handler, whose result becomes the window procedure's. Exceptions
 * of other types pass through.
 */
#include "platform/win/window/WndProcBoundary.h"

#include <atomic>
#include <cstdio>
#include <exception>
#include <string>

#include "platform/base/except/Exception.h"
#include "platform/win/test/TestDriver.h"

namespace platform {

namespace {

// The handler owns e: the guarded calls do not free it, so a replacement must do so too. Message
// and class name are read before Delete, giving for example "CFileException: Disk full".
LRESULT DefaultHandler(const MSG& msg, CException* e, const char* text) {
    std::string what = text != nullptr ? text : "";
    if (e != nullptr) {
        TCHAR buf[256] = {};
        if (e->GetErrorMessage(buf, 256)) {
            what = CString(buf).ToUtf8();
        }
        what = std::string(e->GetRuntimeClass()->m_lpszClassName) + (what.empty() ? "" : ": " + what);
        e->Delete();
    }
    char line[512];
    std::snprintf(line, sizeof line, "exception in the window procedure of message 0x%04X: %s", msg.message,
                  what.c_str());
    if (test::IsTestMode()) {
        test::ReportFailure(line);
    } else {
        std::fprintf(stderr, "%s\n", line);
    }
    return FailedMessageResult(msg.message);
}

std::atomic<WndProcExceptionHandler> g_handler{&DefaultHandler};

} // namespace

void SetWndProcExceptionHandler(WndProcExceptionHandler handler) {
    // Null restores the default, so g_handler is never null and is called unchecked.
    g_handler = handler != nullptr ? handler : &DefaultHandler;
}

WndProcExceptionHandler GetWndProcExceptionHandler() {
    return g_handler.load();
}

// For the two creation messages these values make window creation fail; 0 would let WM_CREATE pass
// as a success.
LRESULT FailedMessageResult(UINT msg) {
    switch (msg) {
    case WM_CREATE:
        return -1;
    case WM_NCCREATE:
        return FALSE;
    default:
        return 0;
    }
}

LRESULT CallWindowProcGuarded(WNDPROC proc, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (proc == nullptr) {
        return 0;
    }
    try {
        return proc(hWnd, msg, wParam, lParam);
    } catch (CException* e) {
        const MSG m{hWnd, msg, wParam, lParam, 0, {}, 0};
        return g_handler.load()(m, e, nullptr);
    } catch (const std::exception& e) {
        const MSG m{hWnd, msg, wParam, lParam, 0, {}, 0};
        return g_handler.load()(m, nullptr, e.what());
    }
}

void CallTimerProcGuarded(TIMERPROC proc, HWND hWnd, UINT_PTR id, DWORD time) {
    if (proc == nullptr) {
        return;
    }
    try {
        proc(hWnd, WM_TIMER, id, time);
    } catch (CException* e) {
        // lParam carries the procedure, as in a posted WM_TIMER. The handler's result is dropped.
        const MSG m{hWnd, WM_TIMER, id, reinterpret_cast<LPARAM>(proc), time, {}, 0};
        g_handler.load()(m, e, nullptr);
    } catch (const std::exception& e) {
        const MSG m{hWnd, WM_TIMER, id, reinterpret_cast<LPARAM>(proc), time, {}, 0};
        g_handler.load()(m, nullptr, e.what());
    }
}

} // namespace platform
