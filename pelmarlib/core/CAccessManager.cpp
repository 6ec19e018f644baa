/*
 * Keeps a map from object id to its set of right ids, filled while registration is open and
 * consulted once allow-all is off.
 */
#include "pelmarlib/core/CAccessManager.h"

BOOL CAccessManager::IsAllowed(int nObject, int nRight) const {
    if (m_bAllowAll)
        return TRUE;
    auto it = m_rights.find(nObject);
    return it != m_rights.end() && it->second.count(nRight) != 0 ? TRUE : FALSE;
}

void CAccessManager::RegisterObject(int nObject, LPCWSTR pszName) {
    (void)pszName;
    if (m_bRegistrationOpen)
        m_rights.try_emplace(nObject);
}

void CAccessManager::RegisterRight(int nObject, int nRight) {
    if (!m_bRegistrationOpen)
        return;
    // A right for an unregistered object is dropped, so RegisterObject has to come first.
    auto it = m_rights.find(nObject);
    if (it != m_rights.end())
        it->second.insert(nRight);
}

void CAccessManager::ClearRights() {
    for (auto& [nObject, rights] : m_rights)
        rights.clear();
}

CAccessManager* GetAccessManager() {
    static CAccessManager manager;
    return &manager;
}
