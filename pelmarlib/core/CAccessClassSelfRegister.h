#pragma once
// The self-registration object of a class protected by access rights: it joins srgAccessClasses in
// the start-up pass, registers its class and rights with the access manager in the pass over that
// group, and answers whether the current user holds a right on its class.

#include "pelmarlib/core/CSelfRegisterObject.h"

class CAccessClassSelfRegister : public CSelfRegisterObject {
    DECLARE_DYNAMIC(CAccessClassSelfRegister)
public:
    void Init(int bFirstPass) override;
    BOOL IsAllowed(int nRight);

    // The access-class id of the protected class.
    virtual int GetAccessObjectID() = 0;
    // Registers the class and its rights with GetAccessManager().
    virtual void OnRegisterObjectRights() = 0;
};
