/*
 * Pumps messages from inside a running function. Given a message to wait for, it blocks until that
 * message has been dispatched; otherwise it handles what is queued and returns once nothing is
 * left, a quit is next or, on request, user input is.
 */
#include "pelmarlib/core/Yell.h"

namespace {

// Bounds one drain, so handlers that keep posting messages cannot hold the caller forever.
constexpr int kMaxMessages = 100;

bool EndsPump(const MSG& msg, HWND hWnd) {
    switch (msg.message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
        return true;
    case WM_SETFOCUS:
        return hWnd == nullptr || msg.hwnd != hWnd;
    case WM_KILLFOCUS:
        return hWnd != nullptr && msg.hwnd == hWnd;
    default:
        return false;
    }
}

void WaitFor(HWND hWnd, UINT uWaitMsg) {
    MSG msg{};
    for (;;) {
        const BOOL got = GetMessage(&msg, hWnd, 0, 0);
        if (got == 0) {
            // The program is ending: keep the quit for the main loop.
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        if (got < 0) {
            return;
        }
        platform::TranslateAndDispatch(msg);
        // Tested after dispatching, so the awaited message has been handled on return.
        if (msg.message == uWaitMsg) {
            return;
        }
    }
}

} // namespace

void Yell(HWND hWnd, int bStopAtInput, UINT uWaitMsg) {
    if (uWaitMsg != 0) {
        WaitFor(hWnd, uWaitMsg);
        return;
    }
    for (int i = 0; i < kMaxMessages; ++i) {
        MSG msg{};
        if (!PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            return;
        }
        // The peek removed nothing, so the quit or input stays queued for a later loop.
        if (msg.message == WM_QUIT || (bStopAtInput && EndsPump(msg, hWnd))) {
            return;
        }
        MSG taken{};
        if (!PeekMessage(&taken, nullptr, msg.message, msg.message, PM_REMOVE)) {
            return;
        }
        platform::TranslateAndDispatch(taken);
    }
}
