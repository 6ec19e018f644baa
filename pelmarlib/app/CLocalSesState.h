#pragma once
// A session-state value for the life of a scope, e.g. a marker while a long operation runs. The
// destructor removes the key; a value the key held before is not restored.

#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

class CLocalSesState {
public:
    CLocalSesState(LPCWSTR pszKey, LPCWSTR pszValue);
    CLocalSesState(LPCWSTR pszKey, int nValue);
    ~CLocalSesState();
    CLocalSesState(const CLocalSesState&) = delete;
    CLocalSesState& operator=(const CLocalSesState&) = delete;

private:
    CString m_sKey;
};
