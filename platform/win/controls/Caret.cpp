/*
 * Keeps one caret record and draws the caret by inverting its rectangle in the owner's client
 * area, so inverting the same rectangle twice restores the pixels. Moving, hiding or destroying
 * the caret first takes a drawn one off the screen, while the recorded position and size still
 * match it. Creating one starts at the origin with a hide count of 1, so nothing shows until
 * ShowCaret brings the count to zero.
 */
#include "platform/win/controls/Caret.h"

#include "platform/win/WinApi.h"

namespace {

struct CaretState {
    HWND owner = nullptr;
    int width = 1;
    int height = 1;
    POINT pos{};
    // Zero means shown. After CreateCaret (1) and two HideCaret calls (3), three ShowCaret calls
    // are needed.
    int hideCount = 1;
    bool drawn = false;
};

CaretState& Caret() {
    static CaretState s;
    return s;
}

// Inverts the caret's rectangle; a second call removes it.
void Toggle(CaretState& c) {
    // With the owner gone there are no pixels to restore; just the flag is cleared.
    if (!IsWindow(c.owner)) {
        c.drawn = false;
        return;
    }
    if (HDC dc = GetDC(c.owner)) {
        PatBlt(dc, c.pos.x, c.pos.y, c.width, c.height, DSTINVERT);
        ReleaseDC(c.owner, dc);
    }
    c.drawn = !c.drawn;
}

void Erase(CaretState& c) {
    if (c.drawn) {
        Toggle(c);
    }
}

void DrawIfShown(CaretState& c) {
    if (!c.drawn && c.hideCount == 0 && IsWindow(c.owner) && IsWindowVisible(c.owner)) {
        Toggle(c);
    }
}

} // namespace

BOOL CreateCaret(HWND hWnd, HBITMAP hBitmap, int nWidth, int nHeight) {
    if (!IsWindow(hWnd)) {
        return FALSE;
    }
    // Erases the old caret while its owner, place and size are still on record.
    DestroyCaret();
    CaretState& c = Caret();
    if (hBitmap != nullptr && hBitmap != reinterpret_cast<HBITMAP>(1)) {
        BITMAP bm{};
        if (GetObject(hBitmap, sizeof bm, &bm) != 0) {
            nWidth = bm.bmWidth;
            nHeight = bm.bmHeight;
        }
    }
    c.owner = hWnd;
    c.width = nWidth > 0 ? nWidth : GetSystemMetrics(SM_CXBORDER);
    c.height = nHeight > 0 ? nHeight : GetSystemMetrics(SM_CYBORDER);
    c.pos = POINT{0, 0};
    c.hideCount = 1;
    c.drawn = false;
    return TRUE;
}

BOOL DestroyCaret() {
    CaretState& c = Caret();
    if (c.owner == nullptr) {
        return FALSE;
    }
    Erase(c);
    c = CaretState{};
    return TRUE;
}

BOOL HideCaret(HWND hWnd) {
    CaretState& c = Caret();
    if (c.owner == nullptr || (hWnd != nullptr && hWnd != c.owner)) {
        return FALSE;
    }
    Erase(c);
    ++c.hideCount;
    return TRUE;
}

BOOL ShowCaret(HWND hWnd) {
    CaretState& c = Caret();
    // A call at zero fails, which keeps the count from going negative.
    if (c.owner == nullptr || (hWnd != nullptr && hWnd != c.owner) || c.hideCount == 0) {
        return FALSE;
    }
    --c.hideCount;
    DrawIfShown(c);
    return TRUE;
}

BOOL SetCaretPos(int X, int Y) {
    CaretState& c = Caret();
    if (c.owner == nullptr) {
        return FALSE;
    }
    if (c.pos.x == X && c.pos.y == Y) {
        return TRUE;
    }
    // Must come before the new position is stored, or the inversion would miss the old pixels.
    Erase(c);
    c.pos = POINT{X, Y};
    DrawIfShown(c);
    return TRUE;
}

BOOL GetCaretPos(LPPOINT lpPoint) {
    if (lpPoint == nullptr) {
        return FALSE;
    }
    *lpPoint = Caret().pos;
    return TRUE;
}

namespace platform {

HWND CaretOwner() {
    const CaretState& c = Caret();
    return IsWindow(c.owner) ? c.owner : nullptr;
}

bool CaretVisible() {
    const CaretState& c = Caret();
    return c.drawn && IsWindow(c.owner);
}

} // namespace platform
