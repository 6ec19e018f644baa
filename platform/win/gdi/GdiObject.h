#pragma once
// What every GDI object shares: stock objects, selection into a DC, deletion, GetObject.
// Typed handles (HPEN, HBRUSH, ...) convert to HGDIOBJ only explicitly, so the generic functions
// have typed overloads that hand back the same handle type.

#include <type_traits>

#include "platform/win/Handles.h"

// Stock objects (GetStockObject).
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int OEM_FIXED_FONT = 10;
constexpr int ANSI_FIXED_FONT = 11;
constexpr int ANSI_VAR_FONT = 12;
constexpr int SYSTEM_FONT = 13;
constexpr int DEVICE_DEFAULT_FONT = 14;
constexpr int DEFAULT_PALETTE = 15;
constexpr int SYSTEM_FIXED_FONT = 16;
constexpr int DEFAULT_GUI_FONT = 17;
constexpr int DC_BRUSH = 18;
constexpr int DC_PEN = 19;

// Object types (GetObjectType, GetCurrentObject).
constexpr DWORD OBJ_PEN = 1;
constexpr DWORD OBJ_BRUSH = 2;
constexpr DWORD OBJ_DC = 3;
constexpr DWORD OBJ_METADC = 4;
constexpr DWORD OBJ_PAL = 5;
constexpr DWORD OBJ_FONT = 6;
constexpr DWORD OBJ_BITMAP = 7;
constexpr DWORD OBJ_REGION = 8;
constexpr DWORD OBJ_METAFILE = 9;
constexpr DWORD OBJ_MEMDC = 10;
constexpr DWORD OBJ_EXTPEN = 11;
constexpr DWORD OBJ_ENHMETADC = 12;

constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
inline const HGDIOBJ HGDI_ERROR = reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(0xFFFFFFFF));

namespace platform {
template <typename H>
inline constexpr bool IsTypedGdiHandle =
    std::is_same_v<H, HPEN> || std::is_same_v<H, HBRUSH> || std::is_same_v<H, HFONT> ||
    std::is_same_v<H, HBITMAP> || std::is_same_v<H, HRGN> || std::is_same_v<H, HPALETTE>;
} // namespace platform

HGDIOBJ GetStockObject(int i);
// Returns the object it replaces; for a region, the kind of the new clip region (SIMPLEREGION, ...)
// as Win32 does. Null when the object cannot be selected (a bitmap held by another DC, ...).
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h);
// FALSE for an object selected into a DC; stock objects stay, TRUE.
BOOL DeleteObject(HGDIOBJ ho);
// Copies the object's record (LOGPEN, EXTLOGPEN, LOGBRUSH, LOGFONTW, BITMAP); with a null buffer
// returns the size needed.
int GetObjectW(HGDIOBJ h, int c, LPVOID pv);
inline int GetObject(HGDIOBJ h, int c, LPVOID pv) {
    return GetObjectW(h, c, pv);
}
DWORD GetObjectType(HGDIOBJ h);
HGDIOBJ GetCurrentObject(HDC hdc, UINT type);

template <typename H>
requires platform::IsTypedGdiHandle<H>
inline H SelectObject(HDC hdc, H h) {
    return reinterpret_cast<H>(SelectObject(hdc, reinterpret_cast<HGDIOBJ>(h)));
}
template <typename H>
requires platform::IsTypedGdiHandle<H>
inline BOOL DeleteObject(H h) {
    return DeleteObject(reinterpret_cast<HGDIOBJ>(h));
}
template <typename H>
requires platform::IsTypedGdiHandle<H>
inline int GetObjectW(H h, int c, LPVOID pv) {
    return GetObjectW(reinterpret_cast<HGDIOBJ>(h), c, pv);
}
template <typename H>
requires platform::IsTypedGdiHandle<H>
inline int GetObject(H h, int c, LPVOID pv) {
    return GetObjectW(reinterpret_cast<HGDIOBJ>(h), c, pv);
}
template <typename H>
requires(platform::IsTypedGdiHandle<H> || std::is_same_v<H, HDC>) inline DWORD GetObjectType(H h) {
    return GetObjectType(reinterpret_cast<HGDIOBJ>(h));
}
