#pragma once
// Handles of the window system. Each is a distinct pointer type so that overloads and mistakes are
// caught at compile time; its value is a 32-bit number from the layer's handle tables, never an
// address, unique within the process and never reused.

#include "platform/base/Types.h"

#define DECLARE_HANDLE(name)                                                                                 \
    struct name##__;                                                                                         \
    typedef name##__* name

DECLARE_HANDLE(HWND);
DECLARE_HANDLE(HMENU);
DECLARE_HANDLE(HACCEL);
DECLARE_HANDLE(HICON);
DECLARE_HANDLE(HIMAGELIST);
DECLARE_HANDLE(HDC);
DECLARE_HANDLE(HGDIOBJ);
DECLARE_HANDLE(HPEN);
DECLARE_HANDLE(HBRUSH);
DECLARE_HANDLE(HFONT);
DECLARE_HANDLE(HBITMAP);
DECLARE_HANDLE(HRGN);
DECLARE_HANDLE(HPALETTE);
DECLARE_HANDLE(HMONITOR);
DECLARE_HANDLE(HINSTANCE);
DECLARE_HANDLE(HRSRC);
typedef HICON HCURSOR;
typedef HINSTANCE HMODULE;
typedef HANDLE HGLOBAL;

// The number behind a handle and back.
template <typename H> inline DWORD HandleValue(H h) {
    return static_cast<DWORD>(reinterpret_cast<uintptr_t>(h));
}
template <typename H> inline H HandleFromValue(DWORD v) {
    return reinterpret_cast<H>(static_cast<uintptr_t>(v));
}
