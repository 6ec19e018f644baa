// The application's registries: in-memory state, objects with ids, co-windows, dynamic menu items.
#include "pelmarlib/app/PelmarApp.h"

#include "platform/base/crt/WideNumber.h"

#include <algorithm>
#include <atomic>

// ---- in-memory state

int CPelmarApp::SesSaveState(LPCWSTR pszKey, int nValue) {
    // Numbers are kept as decimal text because all the session state shares one string map; the
    // int overload of SesLoadState turns the text back into a number.
    CString sValue;
    sValue.Format(u"%d", nValue);
    m_sessionState.SetAt(CString(pszKey), sValue);
    return nValue;
}

LPCWSTR CPelmarApp::SesSaveState(LPCWSTR pszKey, LPCWSTR pszValue) {
    m_sessionState.SetAt(CString(pszKey), CString(pszValue));
    // This is the caller's own pointer, not the stored copy.
    return pszValue;
}

CString CPelmarApp::SesLoadState(LPCWSTR pszKey, LPCWSTR pszDefault) {
    CString sValue;
    // A key saved with empty text counts as found and returns that empty text, not the default.
    return m_sessionState.Lookup(CString(pszKey), sValue) ? sValue : CString(pszDefault);
}

BOOL CPelmarApp::SesLookupState(LPCWSTR pszKey, CString& sValue) {
    return m_sessionState.Lookup(CString(pszKey), sValue);
}

// ---- objects with ids

LONG CPelmarApp::RegisterObject(CBaseClass* pObject, LPCWSTR pszKind, BOOL bWantID) {
    m_objects[pObject] = CString(pszKind);
    if (!bWantID)
        return -1;
    // The search goes on from the last id given out, so a freed id is not reused until the numbers
    // have wrapped round. -1 is skipped because it means "no id": after -2 comes 0.
    LONG nID = m_nLastObjectID;
    do {
        // Wraps past the largest id instead of overflowing.
        nID = static_cast<LONG>(static_cast<DWORD>(nID) + 1u);
    } while (nID == -1 || m_objectIds.count(nID) != 0);
    m_nLastObjectID = nID;
    m_objectIds[nID] = pObject;
    return nID;
}

void CPelmarApp::UnregisterObject(CBaseClass* pObject, LPCWSTR pszKind, LONG nID) {
    (void)pszKind;
    m_objects.erase(pObject);
    // An object that was given an id must hand it in here. With -1 the id entry stays behind, and
    // FindObject would go on returning the pointer.
    if (nID != -1)
        m_objectIds.erase(nID);
}

CBaseClass* CPelmarApp::FindObject(LONG nID) {
    auto it = m_objectIds.find(nID);
    return it == m_objectIds.end() ? nullptr : it->second;
}

BOOL CPelmarApp::IsObjectExists(CBaseClass* pObject, LPCWSTR pszKind) {
    (void)pszKind;
    // Goes by address alone and does not touch the object, so a pointer to one already
    // unregistered and deleted may be asked about.
    return m_objects.count(pObject) != 0;
}

void CPelmarApp::MapObj2Base(CObject* pObject, CBaseClass* pBase) {
    m_obj2Base[pObject] = pBase;
}

void CPelmarApp::UnmapObj2Base(CObject* pObject) {
    m_obj2Base.erase(pObject);
}

CBaseClass* CPelmarApp::GetBaseClass(CObject* pObject) {
    auto it = m_obj2Base.find(pObject);
    return it == m_obj2Base.end() ? nullptr : it->second;
}

UINT CPelmarApp::GetID() {
    // Workers take ids too (the translation worker's temporary names).
    return std::atomic_ref<UINT>(m_nNextID).fetch_add(1);
}

// ---- co-windows

void CPelmarApp::CoWndRegisterSelf(CWnd* pWnd, CCoWnd* pCoWnd) {
    m_coWnds[pWnd] = pCoWnd;
}

BOOL CPelmarApp::CoWndUnregisterSelf(CWnd* pWnd) {
    auto it = m_coWnds.find(pWnd);
    if (it == m_coWnds.end())
        return FALSE;
    // The menu items go first: m_dynMenuOwners holds the co-window's pointer, and
    // GetDynMenuItemCoWnd would otherwise still return it.
    UnregisterDynMenuCoWnd(it->second);
    m_coWnds.erase(pWnd);
    return TRUE;
}

CCoWnd* CPelmarApp::GetCoWnd(CWnd* pWnd) {
    if (pWnd == nullptr)
        return nullptr;
    auto it = m_coWnds.find(pWnd);
    return it == m_coWnds.end() ? nullptr : it->second;
}

// ---- dynamic menu items

UINT CPelmarApp::RegisterDynMenuItem(LPCWSTR pszKey, CCoWnd* pOwner) {
    const CString sKey(pszKey);
    auto known = m_dynMenuByKey.find(sKey);
    // A known key keeps its id and its first owner; pOwner is ignored then.
    if (known != m_dynMenuByKey.end())
        return known->second;
    UINT nID;
    if (!m_freedDynMenuIDs.empty()) {
        // Ids are reused in the order they were freed: after 5 and then 3 are released, the next
        // new key gets 5.
        nID = m_freedDynMenuIDs.front();
        m_freedDynMenuIDs.pop_front();
    } else {
        nID = m_nNextDynMenuID++;
    }
    // These three maps describe the same items and must change together; UnregisterDynMenuItem
    // takes an id out of all three.
    m_dynMenuByKey[sKey] = nID;
    m_dynMenuKeys[nID] = sKey;
    m_dynMenuOwners[nID] = pOwner;
    return nID;
}

CString CPelmarApp::FindDymMenuItem(UINT nID) {
    auto it = m_dynMenuKeys.find(nID);
    return it == m_dynMenuKeys.end() ? CString() : it->second;
}

CCoWnd* CPelmarApp::GetDynMenuItemCoWnd(UINT nID) {
    auto it = m_dynMenuOwners.find(nID);
    return it == m_dynMenuOwners.end() ? nullptr : it->second;
}

void CPelmarApp::UnregisterDynMenuItem(UINT nID) {
    auto it = m_dynMenuKeys.find(nID);
    if (it == m_dynMenuKeys.end())
        return;
    // Must come before the next line, which destroys the key text that "it" refers to.
    m_dynMenuByKey.erase(it->second);
    m_dynMenuKeys.erase(it);
    m_dynMenuOwners.erase(nID);
    m_freedDynMenuIDs.push_back(nID);
}

void CPelmarApp::UnregisterDynMenuCoWnd(CCoWnd* pOwner) {
    // The ids are gathered first because UnregisterDynMenuItem erases from the very map this loop
    // walks.
    std::vector<UINT> ids;
    for (const auto& [nID, pCoWnd] : m_dynMenuOwners)
        if (pCoWnd == pOwner)
            ids.push_back(nID);
    // Freed ids are reused oldest first; free them in a fixed order.
    std::sort(ids.begin(), ids.end());
    for (UINT nID : ids)
        UnregisterDynMenuItem(nID);
}
