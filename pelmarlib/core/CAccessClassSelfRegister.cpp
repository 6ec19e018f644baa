/*
 * Init does one job per call, chosen by its argument, and IsAllowed passes the derived class's id
 * to the process-wide access manager.
 */
#include "pelmarlib/core/CAccessClassSelfRegister.h"

#include "pelmarlib/core/CAccessManager.h"

IMPLEMENT_DYNAMIC(CAccessClassSelfRegister, CSelfRegisterObject)

void CAccessClassSelfRegister::Init(int bFirstPass) {
    if (bFirstPass)
        JoinGroup(srgAccessClasses);
    else
        OnRegisterObjectRights();
}

BOOL CAccessClassSelfRegister::IsAllowed(int nRight) {
    return GetAccessManager()->IsAllowed(GetAccessObjectID(), nRight);
}
