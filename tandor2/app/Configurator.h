#pragma once
// The register's configurator: the library's form with a second page listing the organisation
// information fields of the configuration.

#include "pelmarlib/config/CConfigurator.h"

class CDataExchange;

// The organisation information page: the library's list page, made by the tab without a parent.
class CConfiguratorBaseOrgInfo : public CConfiguratorList {
    DECLARE_DYNCREATE(CConfiguratorBaseOrgInfo)
public:
    CConfiguratorBaseOrgInfo() : CConfiguratorList(nullptr) {}
};

class CConfiguratorFormAPP : public CConfiguratorForm {
    DECLARE_DYNCREATE(CConfiguratorFormAPP)
public:
    // The library's description page, then, when loading, the organisation information page.
    void DoDataExchange(CDataExchange* pDX) override;
};
