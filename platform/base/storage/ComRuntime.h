#pragma once
// COM's start-up per thread and the creation of the layer's own classes by their CLSID. A thread
// calls CoInitialize(Ex) before it creates objects and CoUninitialize as many times after; the
// classes register a creator here (the shell registers CLSID_ShellLink).

#include <functional>

#include "platform/base/storage/ComBase.h"

constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
constexpr DWORD COINIT_DISABLE_OLE1DDE = 0x4;
constexpr DWORD COINIT_SPEED_OVER_MEMORY = 0x8;

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
constexpr DWORD CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
constexpr DWORD CLSCTX_ALL =
    CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

#define RPC_E_CHANGED_MODE ((HRESULT)0x80010106L)
#define CO_E_NOTINITIALIZED ((HRESULT)0x800401F0L)
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154L)
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110L)

// S_OK the first time on a thread, S_FALSE when it already was (each needs its CoUninitialize),
// RPC_E_CHANGED_MODE when the thread was started in the other concurrency model.
HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
HRESULT CoInitialize(LPVOID pvReserved);
void CoUninitialize();

// CO_E_NOTINITIALIZED on a thread without CoInitialize, CLASS_E_NOAGGREGATION with an outer object,
// REGDB_E_CLASSNOTREG for a class nobody registered (or not in process), E_NOINTERFACE when the
// object lacks riid. *ppv is null on every failure.
HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv);

// The task allocator as an object (CoTaskMemAlloc, CoTaskMemRealloc and CoTaskMemFree). One
// shared object; AddRef and Release do nothing that matters. GetSize is not known: (SIZE_T)-1.
struct IMalloc : public IUnknown {
    virtual void* Alloc(SIZE_T cb) = 0;
    virtual void* Realloc(void* pv, SIZE_T cb) = 0;
    virtual void Free(void* pv) = 0;
    virtual SIZE_T GetSize(void* pv) = 0;
    virtual int DidAlloc(void* pv) = 0; // -1: cannot tell
    virtual void HeapMinimize() = 0;

protected:
    ~IMalloc() = default;
};
typedef IMalloc* LPMALLOC;
extern const IID IID_IMalloc;

// dwMemContext must be 1 (MEMCTX_TASK); E_INVALIDARG otherwise.
HRESULT CoGetMalloc(DWORD dwMemContext, LPMALLOC* ppMalloc);

namespace platform {

// Makes a new object and hands out riid of it (with QueryInterface's result and rules).
using ComCreator = std::function<HRESULT(REFIID riid, void** ppv)>;
// Registers (or replaces) the creator of a class; an empty creator removes it.
void RegisterComClass(REFCLSID clsid, ComCreator creator);

} // namespace platform
