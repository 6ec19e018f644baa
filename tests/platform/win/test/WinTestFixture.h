/*
 * Ties each test to a static window procedure: SetUp starts the driver's test mode, publishes the
 * fixture through s_self and registers two classes that share Proc. Proc logs a message first,
 * then asks the window's own handler, then anyHandler, then DefWindowProc. Tests act through Top
 * and Child and read the log back with Seq, Pairs and Find. A derived SetUp or TearDown must call
 * the one here.
 */
#pragma once
// A fixture for window-system tests: test mode with the manual clock, failures of the layer reported
// as test failures, and a window class whose procedure records every message and lets a test answer
// any message of any window.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "platform/win/WinApi.h"
#include "platform/win/test/TestDriver.h"

namespace wintest {

struct Logged {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

using Handler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

class WinTest : public ::testing::Test {
protected:
    static constexpr const char16_t* kClass = u"WinTestLog";
    static constexpr const char16_t* kDblClass = u"WinTestLogDbl";

    void SetUp() override {
        platform::test::BeginTest(&Fail);
        s_self = this;
        WNDCLASSEX wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &Proc;
        wc.cbWndExtra = 16;
        wc.lpszClassName = kClass;
        ASSERT_NE(RegisterClassEx(&wc), 0);
        // The same record registers the second class; only the double-click style and the name
        // differ.
        wc.style = CS_DBLCLKS;
        wc.lpszClassName = kDblClass;
        ASSERT_NE(RegisterClassEx(&wc), 0);
    }

    void TearDown() override {
        // s_self stays set while EndTest runs, so messages sent meanwhile still reach the log and
        // the handlers.
        platform::test::EndTest();
        s_self = nullptr;
    }

    static void Fail(const char* message) { ADD_FAILURE() << "window system: " << message; }

    static LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        WinTest* self = s_self;
        if (self == nullptr) {
            return DefWindowProc(h, m, w, l);
        }
        // Logged before any handler runs, so answered messages show up too, and an outer message
        // precedes those its handling sends.
        self->log.push_back({h, m, w, l});
        if (auto it = self->handlers.find(h); it != self->handlers.end()) {
            // An empty optional passes the message on; a contained 0 is an answer and ends the
            // search.
            if (auto r = it->second(h, m, w, l)) {
                return *r;
            }
        }
        if (self->anyHandler) {
            if (auto r = self->anyHandler(h, m, w, l)) {
                return *r;
            }
        }
        return DefWindowProc(h, m, w, l);
    }

    // The rectangle holds edges, while CreateWindowEx takes a size: the default 100 to 500 by 100
    // to 400 gives 400 by 300.
    HWND Top(DWORD style = WS_OVERLAPPEDWINDOW, RECT r = {100, 100, 500, 400}, const char16_t* cls = kClass,
             DWORD exStyle = 0, HWND owner = nullptr) {
        return CreateWindowEx(exStyle, cls, u"top", style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                              owner, nullptr, nullptr, nullptr);
    }

    HWND Child(HWND parent, int id, RECT r = {10, 10, 110, 60}, DWORD style = WS_CHILD | WS_VISIBLE,
               const char16_t* cls = kClass) {
        // For a child window the menu parameter carries the control's id.
        return CreateWindowEx(0, cls, u"child", style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                              parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }

    // The recorded messages (of one window, of a set of messages), in order.
    std::vector<UINT> Seq(HWND only = nullptr, const std::set<UINT>& which = {}) const {
        std::vector<UINT> out;
        for (const Logged& l : log) {
            if ((only == nullptr || l.hwnd == only) && (which.empty() || which.count(l.msg) != 0)) {
                out.push_back(l.msg);
            }
        }
        return out;
    }

    // (window, message) pairs of the chosen messages, in order.
    std::vector<std::pair<HWND, UINT>> Pairs(const std::set<UINT>& which) const {
        // Unlike in Seq, an empty set selects nothing.
        std::vector<std::pair<HWND, UINT>> out;
        for (const Logged& l : log) {
            if (which.count(l.msg) != 0) {
                out.emplace_back(l.hwnd, l.msg);
            }
        }
        return out;
    }

    // Returns copies, so the result outlives a log.clear().
    std::vector<Logged> Find(UINT msg, HWND only = nullptr) const {
        std::vector<Logged> out;
        for (const Logged& l : log) {
            if (l.msg == msg && (only == nullptr || l.hwnd == only)) {
                out.push_back(l);
            }
        }
        return out;
    }

    std::vector<Logged> log;
    std::map<HWND, Handler> handlers;
    Handler anyHandler;

private:
    // A window procedure has no object, so it finds the running test here; null sends messages
    // straight to DefWindowProc.
    static inline WinTest* s_self = nullptr;
};

} // namespace wintest
