#pragma once
// A dated entry of the client's changing data (clientdatachanges): the main and additional risk
// groups, close contacts by sex, children, marital status and antiretroviral treatment. The
// additional groups are a bit set: nClientType2 holds the OR of the checked groups' ids.

#include <map>

#include "pelmarlib/controls/CxComboList.h"
#include "tandor2/clients/CDClientTabDyn.h"
#include "tandor2/shell/CCheckBoxList.h"
#include "tandor2/shell/Configuration.h"

constexpr UINT IDD_CLIENT_BASE_CHANGES = 5157;
constexpr UINT IDC_CHANGES_MAIN_GROUP = 5201;
constexpr UINT IDC_CHANGES_SECOND_GROUPS = 7509;
constexpr UINT IDC_CHANGES_MALE = 7867;
constexpr UINT IDC_CHANGES_FEMALE = 7868;
constexpr UINT IDC_CHANGES_TRANS = 7870;
constexpr UINT IDC_CHANGES_CHILDREN = 6675;
constexpr UINT IDC_CHANGES_MARITAL = 6793;
constexpr UINT IDC_CHANGES_ON_ART = 5335;

class CDClientBaseChangesSub : public CDClientTabDynDyn {
    DECLARE_DYNCREATE(CDClientBaseChangesSub)
public:
    CDClientBaseChangesSub();

    UINT GetResourceID() override { return IDD_CLIENT_BASE_CHANGES; }
    CxTable* GetTable() override;

    CCheckBoxList& GetSecondGroups() { return m_second; }
    CxComboList& GetMainGroup() { return m_main; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnFloatingInit(UINT nFlag) override;

    xConfiguration::xLanguage::xRiskGroup m_mainGroups;
    CCheckBoxList m_second;
    // A group's id to its row in the additional groups.
    std::map<long, int> m_rowOfGroup;
    CxComboList m_main;
    CxComboList m_marital;
};
