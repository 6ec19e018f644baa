#pragma once
// An icon provider: a static object that serves one variable icon id with an icon of its action.
// The application asks the members of srgIconProviders, in registration order, for a variable icon
// id it has no recorded icon for; the icon settings list their actions by title.

#include "pelmarlib/core/CSelfRegisterObject.h"

class CIconSelfRegister : public CSelfRegisterObject {
    DECLARE_DYNAMIC(CIconSelfRegister)
public:
    void Init(int bFirstPass) override;
    // The variable icon id served.
    virtual UINT GetVarIconID() = 0;
    // The icon resource id given for it.
    virtual UINT GetIconID() = 0;
    // The title of the action the icon stands for.
    virtual CString GetActionTitle() = 0;
};
