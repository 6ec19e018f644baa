#pragma once
// The table of access rights: for each protected object class the right ids the current user holds.
// Registration is open from the start. While no user's rights are known (before login, or a database
// without access groups) every right is allowed; once the login has entered the user's rights and
// switched allow-all off, rights come from the table and anything not entered is refused.

#include "platform/base/Types.h"

#include <map>
#include <set>

class CAccessManager {
public:
    CAccessManager() = default;
    CAccessManager(const CAccessManager&) = delete;
    CAccessManager& operator=(const CAccessManager&) = delete;

    BOOL IsAllowed(int nObject, int nRight) const;
    // Registers a protected class with no rights; the name is not kept. A known class keeps its set.
    void RegisterObject(int nObject, LPCWSTR pszName);
    // Adds a right to a registered class.
    void RegisterRight(int nObject, int nRight);

    // The switches: allow-all until the user's rights are known; registration open or closed.
    void SetAllowAll(BOOL bAllowAll) { m_bAllowAll = bAllowAll; }
    // From now on IsAllowed consults the table.
    void DisableAllowAll() { m_bAllowAll = FALSE; }
    BOOL IsAllowAll() const { return m_bAllowAll; }
    void SetRegistrationOpen(BOOL bOpen) { m_bRegistrationOpen = bOpen; }
    BOOL IsRegistrationOpen() const { return m_bRegistrationOpen; }
    // Takes every right away and keeps the registered classes, so a new login starts from nothing.
    void ClearRights();
    BOOL IsObjectRegistered(int nObject) const { return m_rights.count(nObject) != 0; }

private:
    BOOL m_bAllowAll = TRUE;
    std::map<int, std::set<int>> m_rights;
    BOOL m_bRegistrationOpen = TRUE;
};

// The process's manager.
CAccessManager* GetAccessManager();
