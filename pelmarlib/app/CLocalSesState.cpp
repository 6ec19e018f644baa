/*
 * Saves a value under a key through the global application object and clears that key on
 * destruction; each step is skipped while the object is null.
 */
#include "pelmarlib/app/CLocalSesState.h"

#include "pelmarlib/app/PelmarApp.h"

CLocalSesState::CLocalSesState(LPCWSTR pszKey, LPCWSTR pszValue) : m_sKey(pszKey) {
    if (CPelmarApp* pApp = g_pThisAPP)
        pApp->SesSaveState(m_sKey, pszValue);
}

CLocalSesState::CLocalSesState(LPCWSTR pszKey, int nValue) : m_sKey(pszKey) {
    if (CPelmarApp* pApp = g_pThisAPP)
        pApp->SesSaveState(m_sKey, nValue);
}

CLocalSesState::~CLocalSesState() {
    if (CPelmarApp* pApp = g_pThisAPP)
        pApp->SesClearState(m_sKey);
}
