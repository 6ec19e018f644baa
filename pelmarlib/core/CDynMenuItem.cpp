/*
 * Ties a caller's values to command ids obtained from the application, so that an incoming command
 * can be recognised and turned back into its value. The local table is also the record of which
 * ids have to be given back.
 */
#include "pelmarlib/core/CDynMenuItem.h"

#include "pelmarlib/app/PelmarApp.h"

#include <cstdint>

CDynMenuItem::~CDynMenuItem() {
    UnregisterDynMenuItems();
}

// Returns 0 and records nothing while there is no application object.
UINT CDynMenuItem::RegisterDynMenuItem(LPCWSTR pszName, UINT nValue, CCoWnd* pOwner) {
    CPelmarApp* pApp = g_pThisAPP;
    if (pApp == nullptr)
        return 0;
    // The whole address: on a 64-bit system its low half alone could name two objects.
    CString sKey;
    sKey.Format(u"DYNMENU:%I64u:%s", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)),
                pszName != nullptr ? pszName : u"");
    const UINT nID = pApp->RegisterDynMenuItem(sKey, pOwner);
    m_items.SetAt(nID, nValue);
    return nID;
}

// The number becomes decimal text, so 7 and the name "7" give the same key.
UINT CDynMenuItem::RegisterDynMenuItem(UINT nNumber, UINT nValue, CCoWnd* pOwner) {
    CString sName;
    sName.Format(u"%u", nNumber);
    return RegisterDynMenuItem(sName.GetString(), nValue, pOwner);
}

BOOL CDynMenuItem::IsDynMenuItem(UINT nID) const {
    UINT nValue = 0;
    return m_items.Lookup(nID, nValue);
}

UINT CDynMenuItem::GetDynMenuItem(UINT nID) const {
    UINT nValue = 0;
    return m_items.Lookup(nID, nValue) ? nValue : static_cast<UINT>(-1);
}

void CDynMenuItem::UnregisterDynMenuItems() {
    // With the application object gone the ids are not returned, but the table is still emptied.
    if (CPelmarApp* pApp = g_pThisAPP) {
        POSITION pos = m_items.GetStartPosition();
        while (pos != nullptr) {
            UINT nID = 0;
            UINT nValue = 0;
            m_items.GetNextAssoc(pos, nID, nValue);
            pApp->UnregisterDynMenuItem(nID);
        }
    }
    m_items.RemoveAll();
}
