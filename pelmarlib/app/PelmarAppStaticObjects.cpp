// The passes over the self-registered static objects.
#include "pelmarlib/app/PelmarApp.h"

#include "pelmarlib/core/CSelfRegisterObject.h"
#include "platform/base/except/Exception.h"

namespace {

UINT PassGroup(UINT nGroup) {
    // Callers may write 0 or -1 for "all groups"; both become srgAll, so InitStaticObjects has one
    // value to test.
    return nGroup == 0 || nGroup == static_cast<UINT>(-1) ? srgAll : nGroup;
}

// The registry is looked up at every step: a member's Init may register or remove objects, and the
// registry goes away with its last entry.
CSelfRegisterObjectBase* NextMember(POSITION& pos, UINT nGroup) {
    while (s_pGlobalRegisterObject != nullptr) {
        CGlobalRegisterObject::ELSTR* pEntry = s_pGlobalRegisterObject->GetNext(pos, nGroup);
        if (pEntry == nullptr)
            return nullptr;
        // An entry whose object is not a CSelfRegisterObjectBase is passed over, and the loop goes
        // on from the advanced position.
        if (auto* pObject = dynamic_cast<CSelfRegisterObjectBase*>(pEntry->m_pObject))
            return pObject;
    }
    return nullptr;
}

} // namespace

void CPelmarApp::InitStaticObjects(UINT nGroup) {
    nGroup = PassGroup(nGroup);
    // Only a pass over all groups counts as the first one. CIconSelfRegister::Init joins
    // srgIconProviders on that flag, so a pass over a single group does not make it join.
    const int bFirstPass = nGroup == srgAll ? 1 : 0;
    POSITION pos = nullptr;
    while (CSelfRegisterObjectBase* pObject = NextMember(pos, nGroup))
        pObject->Init(bFirstPass);
}

void CPelmarApp::ExecStaticObjects(UINT nGroup, LONG nParam) {
    nGroup = PassGroup(nGroup);
    POSITION pos = nullptr;
    while (CSelfRegisterObjectBase* pObject = NextMember(pos, nGroup))
        if (!pObject->SelfRegExec(nParam))
            break;
}

BOOL CPelmarApp::StaticObjects_ScanNext(POSITION& pos, UINT nGroup) {
    // Steps a copy, so the caller's position stays on the last entry found when the scan ends.
    POSITION next = pos;
    if (s_pGlobalRegisterObject == nullptr || s_pGlobalRegisterObject->GetNext(next, nGroup) == nullptr)
        return FALSE;
    pos = next;
    return TRUE;
}

CSelfRegisterObjectBase* CPelmarApp::StaticObjects_GetObject(POSITION pos) {
    CGlobalRegisterObject::ELSTR* pEntry =
        s_pGlobalRegisterObject != nullptr ? s_pGlobalRegisterObject->GetAt(pos) : nullptr;
    auto* pObject = pEntry != nullptr ? dynamic_cast<CSelfRegisterObjectBase*>(pEntry->m_pObject) : nullptr;
    // Throws rather than returning null, also when the registry is gone or the entry is of another
    // type, so callers need no null test on the result.
    if (pObject == nullptr)
        AfxThrowInvalidArgException();
    return pObject;
}

void CPelmarApp::PreDestroyStaticObjects() {
    POSITION pos = nullptr;
    while (CSelfRegisterObjectBase* pObject = NextMember(pos, 0))
        pObject->PreDestroy();
}
