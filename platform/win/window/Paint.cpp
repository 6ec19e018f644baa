#include "platform/win/window/Paint.h"

#include "platform/base/sys/LastError.h"
#include "platform/win/msg/ThreadQueue.h"
#include "platform/win/window/PaintInternal.h"
#include "platform/win/window/Rect.h"
#include "platform/win/window/WindowObject.h"

using namespace platform::wnd;

namespace {

bool Visible(const Window* w) {
    for (; w != nullptr && w->parent != nullptr; w = w->parent) {
        if ((w->style & WS_VISIBLE) == 0) {
            return false;
        }
    }
    return w != nullptr;
}

RECT ClientArea(const Window* w) {
    return RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
}

void Touch(Window* w) {
    if (w->queue) {
        {
            std::lock_guard<std::mutex> lock(w->queue->mutex);
            ++w->queue->changes;
        }
        WakeQueue(*w->queue);
    }
}

Window* FirstNeedingPaint(Window* w) {
    if (!w->IsDesktop() && (w->style & WS_VISIBLE) == 0) {
        return nullptr;
    }
    if (!w->IsDesktop() && w->update.pending) {
        return w;
    }
    for (Window* c : w->children) {
        if (Window* p = FirstNeedingPaint(c)) {
            return p;
        }
    }
    return nullptr;
}

} // namespace

namespace platform::wnd {

void InvalidateWholeWindow(Window* w) {
    const RECT all = ClientArea(w);
    w->update.pending = true;
    w->update.erase = true;
    w->update.nonClient = true;
    w->update.rect = all;
    Touch(w);
}

HWND FindWindowNeedingPaint(ThreadQueue& q, HWND filter) {
    TableGuard g(TableLock());
    Window* root = filter != nullptr ? Find(filter) : Desktop();
    if (root == nullptr || !Visible(root)) {
        return nullptr;
    }
    if (root->IsDesktop()) {
        for (Window* top : root->children) {
            if (top->queue.get() != &q) {
                continue;
            }
            if (Window* p = FirstNeedingPaint(top)) {
                return p->hwnd;
            }
        }
        return nullptr;
    }
    if (root->queue.get() != &q) {
        return nullptr;
    }
    Window* p = FirstNeedingPaint(root);
    return p != nullptr ? p->hwnd : nullptr;
}

} // namespace platform::wnd

BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase) {
    TableGuard g(TableLock());
    Window* w = hWnd != nullptr ? Find(hWnd) : nullptr;
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!Visible(w)) {
        return TRUE; // a hidden window has nothing to paint
    }
    RECT r = ClientArea(w);
    if (lpRect != nullptr && !IntersectRect(&r, &r, lpRect)) {
        return TRUE;
    }
    if (w->update.pending) {
        UnionRect(&w->update.rect, &w->update.rect, &r);
    } else {
        w->update.rect = r;
    }
    w->update.pending = true;
    w->update.erase = w->update.erase || bErase;
    Touch(w);
    return TRUE;
}

BOOL ValidateRect(HWND hWnd, const RECT* lpRect) {
    TableGuard g(TableLock());
    Window* w = Find(hWnd);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!w->update.pending) {
        return TRUE;
    }
    if (lpRect == nullptr) {
        w->update = UpdateArea{};
        return TRUE;
    }
    // With a bounding rectangle only a rectangle that covers it validates it; a smaller one leaves
    // what may still be dirty.
    RECT rest{};
    SubtractRect(&rest, &w->update.rect, lpRect);
    if (IsRectEmpty(&rest)) {
        w->update = UpdateArea{};
    } else {
        w->update.rect = rest;
    }
    return TRUE;
}

BOOL GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL) {
    TableGuard g(TableLock());
    Window* w = Find(hWnd);
    if (w == nullptr || !w->update.pending || !Visible(w)) {
        if (lpRect != nullptr) {
            *lpRect = RECT{0, 0, 0, 0};
        }
        return FALSE;
    }
    if (lpRect != nullptr) {
        *lpRect = w->update.rect;
    }
    return TRUE;
}

BOOL UpdateWindow(HWND hWnd) {
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (platform::WindowNeedsPaint(hWnd)) {
        SendMessage(hWnd, WM_PAINT, 0, 0);
    }
    return TRUE;
}

namespace platform {

bool WindowNeedsPaint(HWND hwnd) {
    TableGuard g(wnd::TableLock());
    Window* w = Find(hwnd);
    return w != nullptr && w->update.pending && Visible(w);
}

} // namespace platform
