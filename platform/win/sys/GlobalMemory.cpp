/*
 * Hands out heap blocks under handles and keeps one process-wide table from handle to address,
 * size and lock count. Calls that take a handle look it up there under the table's mutex, so an
 * unknown handle is refused without touching memory. A moveable handle stays the same while
 * GlobalReAlloc moves the bytes; a fixed handle is the address and changes with it.
 * GlobalAllocCopy is built from the public calls.
 */
#include "platform/win/sys/GlobalMemory.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/base/sys/LastError.h"

namespace {

struct Block {
    void* data;
    SIZE_T size;
    int locks;
    bool moveable;
};

struct Table {
    std::mutex lock;
    std::unordered_map<uintptr_t, Block> blocks; // by handle value
    uintptr_t next = 1;
};

Table& TheTable() {
    static auto* t = new Table;
    return *t;
}

// Moveable handles are 4 mod 16: never a heap address (16-aligned) nor a resource handle (2 mod 16).
uintptr_t NextHandle(Table& t) {
    // The counter only grows, so numbers of freed blocks are not reused: the first handle is (1 <<
    // 4) | 4 = 0x14, the next 0x24.
    return (t.next++ << 4) | 0x4;
}

void* Allocate(SIZE_T size, bool zero) {
    // A block of 0 bytes still has an address of its own.
    return zero ? std::calloc(size ? size : 1, 1) : std::malloc(size ? size : 1);
}

Block* Find(Table& t, HGLOBAL h) {
    auto it = t.blocks.find(reinterpret_cast<uintptr_t>(h));
    return it == t.blocks.end() ? nullptr : &it->second;
}

} // namespace

HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
    void* data = Allocate(dwBytes, (uFlags & GMEM_ZEROINIT) != 0);
    if (!data) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    Table& t = TheTable();
    std::lock_guard<std::mutex> g(t.lock);
    const bool moveable = (uFlags & GMEM_MOVEABLE) != 0;
    const uintptr_t handle = moveable ? NextHandle(t) : reinterpret_cast<uintptr_t>(data);
    t.blocks[handle] = Block{data, dwBytes, 0, moveable};
    return reinterpret_cast<HGLOBAL>(handle);
}

HGLOBAL GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags) {
    Table& t = TheTable();
    std::lock_guard<std::mutex> g(t.lock);
    Block* b = Find(t, hMem);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (uFlags & GMEM_MODIFY)
        return hMem;
    // A fixed block may only move when the caller allows it.
    if (!b->moveable && !(uFlags & GMEM_MOVEABLE) && dwBytes > b->size) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    void* data = std::realloc(b->data, dwBytes ? dwBytes : 1);
    if (!data) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // b->size is still the old size here, so only the added bytes are cleared: growing from 10 to
    // 16 zeroes bytes 10 to 15.
    if ((uFlags & GMEM_ZEROINIT) && dwBytes > b->size)
        std::memset(static_cast<char*>(data) + b->size, 0, dwBytes - b->size);
    Block moved{data, dwBytes, b->locks, b->moveable};
    if (moved.moveable) {
        *b = moved;
        return hMem;
    }
    // Erase comes before insert: when realloc kept the address both keys are equal, and the other
    // order would drop the live entry. The erase also invalidates b, which is why moved holds a
    // copy.
    t.blocks.erase(reinterpret_cast<uintptr_t>(hMem));
    t.blocks[reinterpret_cast<uintptr_t>(data)] = moved;
    return reinterpret_cast<HGLOBAL>(data);
}

LPVOID GlobalLock(HGLOBAL hMem) {
    Table& t = TheTable();
    std::lock_guard<std::mutex> g(t.lock);
    Block* b = Find(t, hMem);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Fixed blocks are not counted, so GlobalUnlock reports them as not locked.
    if (b->moveable)
        ++b->locks;
    return b->data;
}

BOOL GlobalUnlock(HGLOBAL hMem) {
    Table& t = TheTable();
    std::lock_guard<std::mutex> g(t.lock);
    Block* b = Find(t, hMem);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!b->moveable || b->locks == 0) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    // With two locks held, the first unlock returns TRUE, the second FALSE with NO_ERROR, and a
    // third FALSE with ERROR_NOT_LOCKED.
    if (--b->locks > 0)
        return TRUE;
    SetLastError(NO_ERROR);
    return FALSE;
}

HGLOBAL GlobalFree(HGLOBAL hMem) {
    if (!hMem)
        return nullptr;
    Table& t = TheTable();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.blocks.find(reinterpret_cast<uintptr_t>(hMem));
    if (it == t.blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return hMem;
    }
    std::free(it->second.data);
    t.blocks.erase(it);
    return nullptr;
}

SIZE_T GlobalSize(HGLOBAL hMem) {
    Table& t = TheTable();
    std::lock_guard<std::mutex> g(t.lock);
    Block* b = Find(t, hMem);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return b->size;
}

namespace platform {

bool IsGlobalBlock(HGLOBAL hMem) {
    Table& t = TheTable();
    std::lock_guard<std::mutex> g(t.lock);
    return Find(t, hMem) != nullptr;
}

HGLOBAL GlobalAllocCopy(const void* data, SIZE_T size) {
    // The table's lock must not be held here: GlobalAlloc, GlobalLock and GlobalUnlock each take
    // the non-recursive mutex themselves.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!h)
        return nullptr;
    if (size)
        std::memcpy(GlobalLock(h), data, size);
    GlobalUnlock(h);
    return h;
}

} // namespace platform
