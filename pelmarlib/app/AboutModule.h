#pragma once
// The base library's row in the About box and in the settings' list of modules.

#include "pelmarlib/core/CSelfRegisterObject.h"

class CAboutModule_pelmarlib : public CModulesInfo {
    DECLARE_DYNAMIC(CAboutModule_pelmarlib)
public:
    CString GetAboutString() override;
    CString GetModuleName() override;
    CString GetObjectName() override { return u"CAboutModule_pelmarlib"; }
};
