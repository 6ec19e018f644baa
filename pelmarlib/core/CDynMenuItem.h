#pragma once
// Menu command ids handed out at run time for entries that exist only while their window lives (a
// list header's columns, a tab control's tabs), each mapped back to the caller's own value. The key
// holds the object's address, so two live objects never share an id for the same name.

#include "platform/afx/collections/CMap.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

class CCoWnd;

class CDynMenuItem {
public:
    CDynMenuItem() : m_items(10) {}
    CDynMenuItem(const CDynMenuItem&) = delete;
    CDynMenuItem& operator=(const CDynMenuItem&) = delete;
    virtual ~CDynMenuItem();

    UINT RegisterDynMenuItem(LPCWSTR pszName, UINT nValue, CCoWnd* pOwner);
    UINT RegisterDynMenuItem(UINT nNumber, UINT nValue, CCoWnd* pOwner);
    BOOL IsDynMenuItem(UINT nID) const;
    // The value of one of this object's ids; (UINT)-1 for any other id.
    UINT GetDynMenuItem(UINT nID) const;
    // Gives every id back to the application.
    void UnregisterDynMenuItems();

private:
    CMap<UINT, UINT, UINT, UINT> m_items;
};
