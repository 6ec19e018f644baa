#pragma once
// Global memory blocks, as the clipboard and the other hand-over interfaces pass data. A moveable
// block's handle is a value from the layer's table, locked to get at the bytes; a fixed block's
// handle is its address, as Win32 has it.

#include "platform/win/Handles.h"

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_NOCOMPACT = 0x0010;
constexpr UINT GMEM_NODISCARD = 0x0020;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_MODIFY = 0x0080;
constexpr UINT GMEM_DISCARDABLE = 0x0100;
constexpr UINT GMEM_SHARE = 0x2000;
constexpr UINT GMEM_DDESHARE = 0x2000;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

// Null (ERROR_NOT_ENOUGH_MEMORY) when the bytes cannot be had.
HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
// A moveable block keeps its handle; a fixed one may get a new address (GMEM_MOVEABLE allows it).
HGLOBAL GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags);
// Moveable blocks count their locks; null for a stale handle.
LPVOID GlobalLock(HGLOBAL hMem);
// TRUE while the block stays locked; FALSE when the last lock went (last error NO_ERROR) or when it
// was not locked (ERROR_NOT_LOCKED).
BOOL GlobalUnlock(HGLOBAL hMem);
// Null on success; the handle itself for a stale handle (ERROR_INVALID_HANDLE).
HGLOBAL GlobalFree(HGLOBAL hMem);
// 0 for a stale handle.
SIZE_T GlobalSize(HGLOBAL hMem);

namespace platform {

// Whether the handle is a live block of the layer.
bool IsGlobalBlock(HGLOBAL hMem);
// A new moveable block holding a copy of the bytes.
HGLOBAL GlobalAllocCopy(const void* data, SIZE_T size);

} // namespace platform
