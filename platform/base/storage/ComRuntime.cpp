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

std::mutex& ClassesMutex() {
    static std::mutex m;
    return m;
}
std::vector<ClassEntry>& Classes() {
    static std::vector<ClassEntry> classes;
    return classes;
}

} // namespace

HRESULT CoInitializeEx(LPVOID /*pvReserved*/, DWORD dwCoInit) {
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
