/*
 * Keeps one list of self-registering objects and hands it out group by group. A
 * CSelfRegisterObject enters itself under srgAll in its constructor; Init(1) is where classes such
 * as CMainMenuExt add a second entry through JoinGroup, and the destructor takes out every entry
 * of the object. Callers walk a group with GetNext, starting from a null position. The list sits
 * behind a global pointer, made on demand and deleted when it becomes empty.
 */
#include "pelmarlib/core/CSelfRegisterObject.h"

#include "platform/base/except/Exception.h"

#include <new>

// Both have constant initialisers, so they are set before the constructor of any static object
// runs, and registration works whatever order the units are initialised in.
CGlobalRegisterObject* s_pGlobalRegisterObject = nullptr;
BOOL s_bGlobalRegisterObjectExists = FALSE;

void CGlobalRegisterObject::RegisterObject(CObject* pObject, UINT nGroup, int nParam) {
    if (s_pGlobalRegisterObject == nullptr) {
        s_pGlobalRegisterObject = new (std::nothrow) CGlobalRegisterObject();
        if (s_pGlobalRegisterObject == nullptr)
            AfxThrowMemoryException();
        s_bGlobalRegisterObjectExists = TRUE;
    }
    s_pGlobalRegisterObject->RegisterObjectNS(pObject, nGroup, nParam);
}

void CGlobalRegisterObject::UnregisterObject(CObject* pObject) {
    CGlobalRegisterObject* pRegistry = s_pGlobalRegisterObject;
    if (pRegistry == nullptr)
        return;
    // The index stays put after a removal because the next entry slides into its place. An object
    // can have several entries, one per group.
    for (INT_PTR i = 0; i < pRegistry->m_entries.GetSize();) {
        if (pRegistry->m_entries[i]->m_pObject == pObject)
            pRegistry->m_entries.RemoveAt(static_cast<int>(i));
        else
            ++i;
    }
    if (pRegistry->m_entries.GetSize() == 0) {
        s_pGlobalRegisterObject = nullptr;
        s_bGlobalRegisterObjectExists = FALSE;
        delete pRegistry;
    }
}

void CGlobalRegisterObject::RegisterObjectNS(CObject* pObject, UINT nGroup, int nParam) {
    ELSTR* pEntry = new (std::nothrow) ELSTR{nParam, pObject, nGroup};
    if (pEntry == nullptr)
        AfxThrowMemoryException();
    m_entries.Add(pEntry);
}

CGlobalRegisterObject::ELSTR* CGlobalRegisterObject::GetNext(POSITION& pos, UINT nGroup) {
    // With entries of groups 18781, 18796 and 18781, asking for 18781 gives positions 1, then 3,
    // then null. Entries appended during a walk are still reached; removing one at or before pos
    // shifts the rest down, so the walk skips one.
    const INT_PTR nLast = reinterpret_cast<INT_PTR>(pos); // 1-based; 0 before the first
    if (nLast < 0)
        return nullptr;
    for (INT_PTR i = nLast; i < m_entries.GetSize(); ++i) {
        ELSTR* pEntry = m_entries[i];
        if (nGroup == 0 || pEntry->m_nGroup == nGroup) {
            pos = reinterpret_cast<POSITION>(i + 1);
            return pEntry;
        }
    }
    return nullptr;
}

CGlobalRegisterObject::ELSTR* CGlobalRegisterObject::GetAt(POSITION pos) {
    const INT_PTR n = reinterpret_cast<INT_PTR>(pos);
    if (n < 1 || n > m_entries.GetSize())
        return nullptr;
    return m_entries[n - 1];
}

// ---- CSelfRegisterObjectBase

IMPLEMENT_DYNAMIC(CSelfRegisterObjectBase, CObject)

BOOL CSelfRegisterObjectBase::SelfRegExec(LONG nParam) {
    (void)nParam;
    return TRUE;
}

void CSelfRegisterObjectBase::PreDestroy() {}

void CSelfRegisterObjectBase::JoinGroup(UINT nGroup) {
    if (s_pGlobalRegisterObject != nullptr) {
        POSITION pos = nullptr;
        while (CGlobalRegisterObject::ELSTR* pEntry = s_pGlobalRegisterObject->GetNext(pos, nGroup))
            if (pEntry->m_pObject == this)
                return;
    }
    CGlobalRegisterObject::RegisterObject(this, nGroup, 0);
}

void* CSelfRegisterObjectBase::GetBaseClass(UINT nID, LPCWSTR pszName) {
    // The void* carries a CSelfRegisterObjectBase*, so cast it back to that type; the class has
    // two bases and their addresses may differ.
    if (nID == idSelfRegisterBase || nID == idSelfRegisterAny)
        return this;
    return CBaseClass::GetBaseClass(nID, pszName);
}

// ---- CSelfRegisterObject

IMPLEMENT_DYNAMIC(CSelfRegisterObject, CSelfRegisterObjectBase)

CSelfRegisterObject::CSelfRegisterObject() {
    // The derived part is not built yet, so its Init cannot be reached from here; only srgAll is
    // joined and other groups wait for Init(1).
    CGlobalRegisterObject::RegisterObject(this, srgAll, 0);
}

CSelfRegisterObject::~CSelfRegisterObject() {
    CGlobalRegisterObject::UnregisterObject(this);
}

void* CSelfRegisterObject::GetBaseClass(UINT nID, LPCWSTR pszName) {
    if (nID == idSelfRegisterObject)
        return this;
    return CSelfRegisterObjectBase::GetBaseClass(nID, pszName);
}

// ---- registration classes

IMPLEMENT_DYNAMIC(CMainMenuExt, CSelfRegisterObject)

void CMainMenuExt::Init(int bFirstPass) {
    if (bFirstPass)
        JoinGroup(srgMainMenuExt);
}

IMPLEMENT_DYNAMIC(CAboutSelfReg, CSelfRegisterObject)
IMPLEMENT_DYNAMIC(CModulesInfo, CAboutSelfReg)

void CModulesInfo::Init(int bFirstPass) {
    if (bFirstPass)
        JoinGroup(srgAboutModules);
}

IMPLEMENT_DYNAMIC(CDevsInfo, CAboutSelfReg)

void CDevsInfo::Init(int bFirstPass) {
    if (bFirstPass)
        JoinGroup(srgAboutDevs);
}

IMPLEMENT_DYNAMIC(CSupportInfo, CAboutSelfReg)

void CSupportInfo::Init(int bFirstPass) {
    if (bFirstPass)
        JoinGroup(srgAboutSupport);
}

IMPLEMENT_DYNAMIC(CSettingsSelfReg, CSelfRegisterObject)

void CSettingsSelfReg::Init(int bFirstPass) {
    // A tab class that overrides Init has to call this one or join srgSettingsTabs itself.
    if (bFirstPass)
        JoinGroup(srgSettingsTabs);
}
IMPLEMENT_DYNAMIC(CURLParserSelfRegister, CSelfRegisterObject)

BOOL CURLParserSelfRegister::ParseURLEx(CStringArrayX& parts) {
    (void)parts;
    return FALSE;
}
