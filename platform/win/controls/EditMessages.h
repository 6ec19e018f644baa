/*
 * Translates window messages into calls on a control object and turns the results into the return
 * values Win32 expects. The dispatcher is a template, so a control class needs matching members
 * but no common base. It keeps no state of its own: text, selection and scrolling are reached
 * through the object, while the read-only flag is a bit in the window style. A returned value,
 * zero included, is the final answer; nullopt leaves the message to the caller.
 */
#pragma once
// The messages the edit and the rich edit answer alike (layer-private), cracked for a control class
// with these members: Paint, PaintWindow, Text, Length, SetFont, Font, FocusGained, FocusLost, KeyDown,
// Char, MouseDown, SelectWordAt, MouseMove, MouseUp, CaptureLost, VScroll, HScroll, Cut, Copy, Paste,
// Clear, Undo, CanUndo, EmptyUndo, SelMin, SelMax, Limit, Modified, SetModified, SetMargins, Margins,
// Multi, FirstVisibleLine, LineScroll, ScrollCaretIntoView and FormatRect.

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/win/WinApi.h"
#include "platform/win/controls/EditSupport.h"

namespace platform::controls {

// The coordinates are signed 16-bit values: a drag that holds the capture can go left of or above
// the client area, and x = -5 must not arrive as 65531.
inline POINT PointOfLParam(LPARAM lParam) {
    return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
}

// The answer to a shared message, nullopt for the others.
template <class C>
std::optional<LRESULT> CommonEditMessage(C& e, HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_ERASEBKGND:
        // Nonzero tells the system that the background is dealt with, so painting has to cover it.
        return 1;
    case WM_PAINT:
        // A nonzero wParam is taken as a device context supplied by the sender and drawn into
        // directly.
        if (wParam != 0) {
            e.Paint(reinterpret_cast<HDC>(wParam));
        } else {
            e.PaintWindow();
        }
        return 0;
    case WM_PRINTCLIENT:
        e.Paint(reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_GETTEXT: {
        auto* buf = reinterpret_cast<char16_t*>(lParam);
        const int size = static_cast<int>(wParam);
        if (buf == nullptr || size <= 0) {
            return 0;
        }
        const auto& text = e.Text();
        // The size counts the terminator, so one unit is held back: with size 5 and ten units of
        // text, four are copied, buf[4] becomes 0 and 4 is returned.
        const int n = std::min(static_cast<int>(text.size()), size - 1);
        std::memcpy(buf, text.data(), static_cast<size_t>(n) * sizeof(char16_t));
        buf[n] = 0;
        return n;
    }
    case WM_GETTEXTLENGTH:
        return e.Length();
    case WM_SETFONT:
        e.SetFont(reinterpret_cast<HFONT>(wParam), LOWORD(lParam) != 0);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(e.Font());
    case WM_ENABLE:
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    case WM_SETFOCUS:
        e.FocusGained();
        return 0;
    case WM_KILLFOCUS:
        e.FocusLost();
        return 0;
    case WM_KEYDOWN:
        // A key the control does not use still gets the default handling.
        if (e.KeyDown(static_cast<int>(wParam))) {
            return 0;
        }
        return DefWindowProc(h, msg, wParam, lParam);
    case WM_CHAR:
    case WM_IME_CHAR:
        e.Char(static_cast<char16_t>(wParam));
        return 0;
    case WM_LBUTTONDOWN:
        e.MouseDown(PointOfLParam(lParam), (wParam & MK_SHIFT) != 0);
        return 0;
    case WM_LBUTTONDBLCLK:
        e.SelectWordAt(PointOfLParam(lParam));
        return 0;
    case WM_MOUSEMOVE:
        e.MouseMove(PointOfLParam(lParam));
        return 0;
    case WM_LBUTTONUP:
        e.MouseUp();
        return 0;
    case WM_CAPTURECHANGED:
        // lParam is the window gaining the capture; when that is this same window, nothing has
        // been lost.
        if (reinterpret_cast<HWND>(lParam) != h) {
            e.CaptureLost();
        }
        return 0;
    case WM_VSCROLL:
        e.VScroll(LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
        return 0;
    case WM_HSCROLL:
        e.HScroll(LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
        return 0;
    case WM_CUT:
        e.Cut();
        return 0;
    case WM_COPY:
        e.Copy();
        return 0;
    case WM_PASTE:
        e.Paste();
        return 0;
    case WM_CLEAR:
        e.Clear();
        return 0;
    case WM_UNDO:
    case EM_UNDO:
        return e.Undo() ? TRUE : FALSE;
    case EM_CANUNDO:
        return e.CanUndo() ? TRUE : FALSE;
    case EM_EMPTYUNDOBUFFER:
        e.EmptyUndo();
        return 0;
    case EM_GETSEL: {
        const DWORD start = static_cast<DWORD>(e.SelMin());
        const DWORD end = static_cast<DWORD>(e.SelMax());
        if (wParam != 0) {
            *reinterpret_cast<DWORD*>(wParam) = start;
        }
        if (lParam != 0) {
            *reinterpret_cast<DWORD*>(lParam) = end;
        }
        // The packed result has 16 bits for each end: 2 and 5 give 0x00050002, but an end of 70000
        // does not fit and gives -1. The pointers above receive the full values either way.
        return start > 0xFFFF || end > 0xFFFF ? -1 : MAKELRESULT(start, end);
    }
    case EM_GETLIMITTEXT:
        return e.Limit();
    case EM_GETMODIFY:
        return e.Modified() ? TRUE : FALSE;
    case EM_SETMODIFY:
        e.SetModified(wParam != 0);
        return 0;
    case EM_SETREADONLY:
        SetStyleBits(h, ES_READONLY, wParam != 0);
        InvalidateRect(h, nullptr, FALSE);
        return TRUE;
    case EM_SETMARGINS:
        e.SetMargins(wParam, lParam);
        return 0;
    case EM_GETMARGINS:
        return e.Margins();
    case EM_GETFIRSTVISIBLELINE:
        return e.FirstVisibleLine();
    case EM_LINESCROLL:
        if (!e.Multi()) {
            return FALSE;
        }
        // Both counts are signed, so negative values scroll back.
        e.LineScroll(static_cast<int>(static_cast<INT_PTR>(wParam)), static_cast<int>(lParam));
        return TRUE;
    case EM_SCROLL: {
        if (!e.Multi()) {
            return FALSE;
        }
        const int before = e.FirstVisibleLine();
        e.VScroll(static_cast<int>(wParam), 0);
        return MAKELRESULT(static_cast<WORD>(e.FirstVisibleLine() - before), TRUE);
    }
    case EM_SCROLLCARET:
        e.ScrollCaretIntoView();
        return TRUE;
    case EM_GETRECT:
        if (lParam != 0) {
            *reinterpret_cast<RECT*>(lParam) = e.FormatRect();
        }
        return 0;
    case EM_SETTABSTOPS:
        return TRUE;
    default:
        return std::nullopt;
    }
}

} // namespace platform::controls
