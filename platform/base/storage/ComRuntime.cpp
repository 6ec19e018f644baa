/*
 * Counts COM initialisation per thread and creates objects from a process-wide table of creator
 * functions. CoCreateInstance needs an initialised thread and a creator that RegisterComClass
 * stored for the CLSID; the creator makes the object and picks the interface. The count in t_com
 * is per thread and needs no lock, while the table is shared and is touched under ClassesMutex.
 */
#include "platform/base/storage/ComRuntime.h"

#include <mutex>
#include <utility>
#include <vector>

namespace {

struct ThreadCom {
    int count = 0;
    DWORD model = 0;
};
thread_local ThreadCom t_com;

struct ClassEntry {
    CLSID clsid;
    platform::ComCreator creator;
};

// Mutex and table are local statics, made on first use, so a static object in another source file
// can register a class during start-up.
std::mutex& ClassesMutex() {
    static std::mutex m;
    return m;
}
std::vector<ClassEntry>& Classes() {
    static std::vector<ClassEntry> classes;
    return classes;
}

class TaskAllocator final : public IMalloc {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) {
            return E_POINTER;
        }
        if (riid == IID_IUnknown || riid == IID_IMalloc) {
            *ppv = static_cast<IMalloc*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The one allocator object is static, so the counts are constant and Release frees nothing.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    void* Alloc(SIZE_T cb) override { return CoTaskMemAlloc(cb); }
    void* Realloc(void* pv, SIZE_T cb) override { return CoTaskMemRealloc(pv, cb); }
    void Free(void* pv) override { CoTaskMemFree(pv); }
    SIZE_T GetSize(void*) override { return static_cast<SIZE_T>(-1); }
    int DidAlloc(void*) override { return -1; }
    void HeapMinimize() override {}
};

} // namespace

const IID IID_IMalloc = {0x00000002, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

HRESULT CoGetMalloc(DWORD dwMemContext, LPMALLOC* ppMalloc) {
    if (ppMalloc == nullptr) {
        return E_POINTER;
    }
    static TaskAllocator allocator;
    if (dwMemContext != 1) {
        *ppMalloc = nullptr;
        return E_INVALIDARG;
    }
    *ppMalloc = &allocator;
    return S_OK;
}

HRESULT CoInitializeEx(LPVOID /*pvReserved*/, DWORD dwCoInit) {
    // Only the apartment bit decides the model: 0x2 and 0x6 both give 0x2, so a second call with
    // other extra flags still matches.
    const DWORD model = dwCoInit & COINIT_APARTMENTTHREADED;
    if (t_com.count > 0) {
        if (t_com.model != model) {
            return RPC_E_CHANGED_MODE;
        }
        ++t_com.count;
        return S_FALSE;
    }
    t_com.count = 1;
    t_com.model = model;
    return S_OK;
}

HRESULT CoInitialize(LPVOID pvReserved) {
    return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED);
}

void CoUninitialize() {
    if (t_com.count > 0) {
        --t_com.count;
    }
}

HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    *ppv = nullptr;
    if (t_com.count == 0) {
        return CO_E_NOTINITIALIZED;
    }
    if (pUnkOuter != nullptr) {
        return CLASS_E_NOAGGREGATION;
    }
    if ((dwClsContext & CLSCTX_INPROC_SERVER) == 0) {
        return REGDB_E_CLASSNOTREG; // every class of ours lives in process
    }
    // The creator is copied under the lock and run after it: a creator that itself calls
    // CoCreateInstance or RegisterComClass would otherwise lock the same std::mutex twice.
    platform::ComCreator creator;
    {
        std::lock_guard<std::mutex> lock(ClassesMutex());
        for (const ClassEntry& e : Classes()) {
            if (e.clsid == rclsid) {
                creator = e.creator;
            }
        }
    }
    if (!creator) {
        return REGDB_E_CLASSNOTREG;
    }
    const HRESULT hr = creator(riid, ppv);
    if (FAILED(hr)) {
        *ppv = nullptr;
    }
    return hr;
}

namespace platform {

void RegisterComClass(REFCLSID clsid, ComCreator creator) {
    std::lock_guard<std::mutex> lock(ClassesMutex());
    auto& classes = Classes();
    // Erasing the old entry first keeps at most one per CLSID.
    for (auto it = classes.begin(); it != classes.end(); ++it) {
        if (it->clsid == clsid) {
            classes.erase(it);
            break;
        }
    }
    if (creator) {
        classes.push_back({clsid, std::move(creator)});
    }
}

} // namespace platform
