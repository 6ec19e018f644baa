#pragma once
// The fixture of the standard-control tests: a pop-up parent at the screen's origin (so screen and
// surface coordinates agree) that logs every message, controls made on it, the notifications it
// received and pixels of the composed picture.

#include <string>
#include <utility>
#include <vector>

#include "platform/win/window/WindowSurface.h"
#include "tests/platform/win/test/WinTestFixture.h"

namespace wintest {

class ControlTest : public WinTest {
protected:
    void SetUp() override {
        WinTest::SetUp();
        parent = Top(WS_POPUP | WS_VISIBLE, {0, 0, 400, 300});
        platform::SetClipboardMirroring(false);
    }

    void TearDown() override {
        platform::ResetClipboard();
        WinTest::TearDown();
    }

    HWND Make(const char16_t* cls, DWORD style, const char16_t* text, int id, RECT r = {10, 10, 130, 34},
              DWORD exStyle = 0) {
        return CreateWindowEx(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top,
                              r.right - r.left, r.bottom - r.top, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }

    // (control id, notification code) of the WM_COMMAND messages the parent got, in order.
    std::vector<std::pair<int, int>> Notes() const {
        std::vector<std::pair<int, int>> out;
        for (const Logged& l : log) {
            if (l.hwnd == parent && l.msg == WM_COMMAND) {
                out.emplace_back(LOWORD(l.wParam), HIWORD(l.wParam));
            }
        }
        return out;
    }
    int CountNotes(int code) const {
        int n = 0;
        for (const auto& [id, c] : Notes()) {
            n += c == code ? 1 : 0;
        }
        return n;
    }

    // The colour at a point of a child's client area in the composed picture of the parent.
    COLORREF Pixel(HWND child, int x, int y) const {
        const std::vector<COLORREF> px = ClientPixels(child);
        RECT rc{};
        GetClientRect(child, &rc);
        if (x < 0 || y < 0 || x >= rc.right || y >= rc.bottom) {
            return CLR_INVALID;
        }
        return px[static_cast<size_t>(y) * static_cast<size_t>(rc.right) + static_cast<size_t>(x)];
    }

    // How many pixels of a child's client area have the colour.
    int CountColor(HWND child, COLORREF color) const {
        int n = 0;
        for (COLORREF c : ClientPixels(child)) {
            n += c == color ? 1 : 0;
        }
        return n;
    }

    // How many pixels of the colour each row of a rectangle of a child's client area has, the rows
    // without one left out: a sort arrow pointing up grows row by row, one pointing down shrinks.
    std::vector<int> ColorRows(HWND child, const RECT& area, COLORREF color) const {
        const std::vector<COLORREF> px = ClientPixels(child);
        RECT rc{};
        GetClientRect(child, &rc);
        std::vector<int> rows;
        for (int y = std::max<int>(area.top, 0); y < std::min<int>(area.bottom, rc.bottom); ++y) {
            int n = 0;
            for (int x = std::max<int>(area.left, 0); x < std::min<int>(area.right, rc.right); ++x) {
                n += px[static_cast<size_t>(y) * static_cast<size_t>(rc.right) + static_cast<size_t>(x)] ==
                             color
                         ? 1
                         : 0;
            }
            if (n > 0) {
                rows.push_back(n);
            }
        }
        return rows;
    }

    // The child's client area, row by row, after everything pending has been painted.
    std::vector<COLORREF> ClientPixels(HWND child) const {
        platform::test::RunUntilIdle();
        std::vector<COLORREF> px;
        SIZE size{};
        RECT rc{};
        GetClientRect(child, &rc);
        std::vector<COLORREF> out(static_cast<size_t>(rc.right) * static_cast<size_t>(rc.bottom),
                                  CLR_INVALID);
        if (!platform::GrabTopLevelWindowPixels(parent, px, size)) {
            return out;
        }
        POINT origin{0, 0};
        ClientToScreen(child, &origin);
        for (int y = 0; y < rc.bottom; ++y) {
            for (int x = 0; x < rc.right; ++x) {
                const int sx = origin.x + x;
                const int sy = origin.y + y;
                if (sx >= 0 && sy >= 0 && sx < size.cx && sy < size.cy) {
                    out[static_cast<size_t>(y) * static_cast<size_t>(rc.right) + static_cast<size_t>(x)] =
                        px[static_cast<size_t>(sy) * static_cast<size_t>(size.cx) + static_cast<size_t>(sx)];
                }
            }
        }
        return out;
    }

    static std::u16string TextOf(HWND h) {
        const int n = GetWindowTextLength(h);
        std::u16string s(static_cast<size_t>(n) + 1, u'\0');
        const int got = GetWindowText(h, s.data(), n + 1);
        s.resize(static_cast<size_t>(got > 0 ? got : 0));
        return s;
    }

    HWND parent = nullptr;
};

} // namespace wintest
