// The profile back end of the application and the session state.

#include "pelmarlib/app/PelmarApp.h"

#include "pelmarlib/app/CxProfileManager.h"
#include "platform/base/crt/WideNumber.h"

// ---- the manager

CxProfileManager& CPelmarApp::ProfileManager() {
    // Profile calls are valid from the start, before anyone installed a manager.
    if (!m_pProfileManager)
        m_pProfileManager = std::make_unique<CxProfileManager>();
    // The reference lasts until SetProfileManager installs another manager, so it is used at once
    // and not kept.
    return *m_pProfileManager;
}

// Takes ownership of pManager: the unique_ptr deletes it when it is replaced. Null is allowed and
// goes back to the default, since the next profile call makes a new CxProfileManager.
void CPelmarApp::SetProfileManager(CxProfileManager* pManager) {
    if (pManager == m_pProfileManager.get())
        return; // installing the installed one would delete it under its owner
    // Done in two steps so that the old manager's destructor runs while the member is null. A
    // single reset(pManager) would already have the new one in place at that moment.
    m_pProfileManager.reset();
    m_pProfileManager.reset(pManager);
}

UINT CPelmarApp::GetProfileInt(LPCTSTR pszSection, LPCTSTR pszEntry, int nDefault) {
    return ProfileManager().GetProfileInt(pszSection, pszEntry, nDefault);
}

BOOL CPelmarApp::WriteProfileInt(LPCTSTR pszSection, LPCTSTR pszEntry, int nValue) {
    return ProfileManager().WriteProfileInt(pszSection, pszEntry, nValue);
}

CString CPelmarApp::GetProfileString(LPCTSTR pszSection, LPCTSTR pszEntry, LPCTSTR pszDefault) {
    return ProfileManager().GetProfileString(pszSection, pszEntry, pszDefault);
}

BOOL CPelmarApp::WriteProfileString(LPCTSTR pszSection, LPCTSTR pszEntry, LPCTSTR pszValue) {
    return ProfileManager().WriteProfileString(pszSection, pszEntry, pszValue);
}

BOOL CPelmarApp::GetProfileBinary(LPCTSTR pszSection, LPCTSTR pszEntry, LPBYTE* ppData, UINT* pBytes) {
    return ProfileManager().GetProfileBinary(pszSection, pszEntry, ppData, pBytes);
}

BOOL CPelmarApp::WriteProfileBinary(LPCTSTR pszSection, LPCTSTR pszEntry, LPBYTE pData, UINT nBytes) {
    return ProfileManager().WriteProfileBinary(pszSection, pszEntry, pData, nBytes);
}

BOOL CPelmarApp::WriteAllUsersString(LPCTSTR pszSection, LPCTSTR pszEntry, LPCTSTR pszValue) {
    return ProfileManager().WriteAllUsersString(pszSection, pszEntry, pszValue);
}

CString CPelmarApp::GetAllUsersString(LPCTSTR pszSection, LPCTSTR pszEntry, LPCTSTR pszDefault) {
    return ProfileManager().GetAllUsersString(pszSection, pszEntry, pszDefault);
}

// ---- session state

BOOL CPelmarApp::SesSaveStateBool(LPCWSTR pszKey, BOOL bValue) {
    SesSaveState(pszKey, bValue ? u"1" : u"");
    return bValue;
}

int CPelmarApp::SesLoadState(LPCWSTR pszKey, int nDefault) {
    CString sValue;
    if (!SesLookupState(pszKey, sValue))
        return nDefault;
    // The default covers only a missing key. Text that is there but does not start with a number
    // reads as 0, and "12abc" reads as 12.
    return static_cast<int>(_wtol(sValue.GetString()));
}

BOOL CPelmarApp::SesLoadStateBool(LPCWSTR pszKey, BOOL bDefault) {
    CString sValue;
    if (!SesLookupState(pszKey, sValue))
        return bDefault;
    // Only emptiness counts, not the number: a 0 saved through the int overload of SesSaveState is
    // stored as "0" and reads back here as TRUE.
    return sValue.IsEmpty() ? FALSE : TRUE;
}

void CPelmarApp::SesClearState(LPCWSTR pszKey) {
    // Removing the key is not the same as saving a blank value: afterwards the loaders answer with
    // the caller's default again.
    m_sessionState.RemoveKey(CString(pszKey));
}
