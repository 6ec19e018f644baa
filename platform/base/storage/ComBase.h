#pragma once
// The little of COM that the structured storage interfaces stand on: GUIDs, IUnknown, the general
// HRESULT codes and the task allocator that hands out the names in STATSTG records.

#include "platform/base/Types.h"

#ifndef PLATFORM_GUID_DEFINED
#define PLATFORM_GUID_DEFINED
struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
#endif
typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;

bool IsEqualGUID(REFGUID a, REFGUID b);
inline bool IsEqualIID(REFIID a, REFIID b) {
    return IsEqualGUID(a, b);
}
inline bool IsEqualCLSID(REFCLSID a, REFCLSID b) {
    return IsEqualGUID(a, b);
}
inline bool operator==(const GUID& a, const GUID& b) {
    return IsEqualGUID(a, b);
}
inline bool operator!=(const GUID& a, const GUID& b) {
    return !IsEqualGUID(a, b);
}

extern const GUID GUID_NULL;
#define CLSID_NULL GUID_NULL

typedef WCHAR OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;

// HRESULT layout: severity bit, facility, code.
constexpr DWORD FACILITY_STORAGE = 3;
constexpr DWORD FACILITY_WIN32 = 7;
#define HRESULT_CODE(hr) ((hr)&0xFFFF)
#define HRESULT_FACILITY(hr) (((hr) >> 16) & 0x1FFF)
inline HRESULT HRESULT_FROM_WIN32(DWORD x) {
    return HRESULT(x) <= 0 ? HRESULT(x) : HRESULT((x & 0x0000FFFF) | (FACILITY_WIN32 << 16) | 0x80000000);
}

// Objects are released, never deleted through the interface.
struct IUnknown {
    virtual HRESULT QueryInterface(REFIID riid, void** ppvObject) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};
typedef IUnknown* LPUNKNOWN;

extern const IID IID_IUnknown;

// The task allocator: memory that one side allocates and the other frees (STATSTG names).
LPVOID CoTaskMemAlloc(SIZE_T cb);
LPVOID CoTaskMemRealloc(LPVOID pv, SIZE_T cb);
void CoTaskMemFree(LPVOID pv);
