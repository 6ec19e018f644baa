#pragma once
// The client card's dated sections: drug use (drugusedata), risk behaviour (riskbehavior) and social
// status (socialstatus). Each tab is the dated history tab over its table; each entry is a sub-form
// whose controls bind the section's columns. The stored numbers are the register's enumeration ids,
// which are not in the order of the buttons (99 "no data", 100 "does not inject", 999999 "unknown").

#include "dbcore/sqlforms/CxSqlComboList.h"
#include "pelmarlib/controls/CxComboList.h"
#include "tandor2/clients/CDClientTabDyn.h"
#include "tandor2/shell/CYearEditCtrl.h"
#include "tandor2/shell/Configuration.h"

constexpr UINT IDD_CLIENT_DRUGS = 6694;
constexpr UINT IDC_DRUGS_BASIC = 6702;
constexpr UINT IDC_DRUGS_SECONDARY = 6704;
constexpr UINT IDC_DRUGS_PARTICIPATION = 6703;
constexpr UINT IDC_DRUGS_START_YEAR = 6795;
constexpr UINT IDC_DRUGS_INJECTION = 6707;
constexpr UINT IDC_DRUGS_ORAL = 6708;
constexpr UINT IDC_DRUGS_NASAL = 6705;
constexpr UINT IDC_DRUGS_SMOKING = 6706;
constexpr UINT IDC_DRUGS_FREQ_FIRST = 6695; // 6695-6699: the frequencies 1-5
constexpr UINT IDC_DRUGS_TR_INPATIENT = 7649;
constexpr UINT IDC_DRUGS_TR_OUTPATIENT = 7650;
constexpr UINT IDC_DRUGS_TR_UNKNOWN = 7652;
constexpr UINT IDC_DRUGS_REINTEGRATION = 7648;

constexpr UINT IDD_CLIENT_RISC = 6744;
constexpr UINT IDD_CLIENT_SOCIAL = 6654;
constexpr UINT IDC_SOCIAL_OTHER = 6667;
constexpr UINT IDC_SOCIAL_OTHER_TEXT = 6620;
constexpr UINT IDC_SOCIAL_POLICE = 6676;
constexpr UINT IDC_SOCIAL_NARCO = 6677;

// A modified entry carries the day of its change.
void StampUpdateDate(CDXX& dx, CDClientTabDynDyn* pPage);

class CDClientsDrugsSub : public CDClientTabDynDyn {
    DECLARE_DYNCREATE(CDClientsDrugsSub)
public:
    CDClientsDrugsSub();
    UINT GetResourceID() override { return IDD_CLIENT_DRUGS; }
    CxTable* GetTable() override;
    int IsAllowedScrollBar(int) override { return 1; }

    CxSqlComboList& GetBasicDrug() { return m_basic; }
    CxSqlComboList& GetSecondaryDrug() { return m_secondary; }
    CxComboList& GetParticipation() { return m_participation; }
    CYearEditCtrl& GetStartYear() { return m_year; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;

    CxSqlComboList m_basic;
    CxSqlComboList m_secondary;
    CxComboList m_participation;
    CYearEditCtrl m_year;
};

class CDClientsDrugs : public CDClientTabDyn {
    DECLARE_DYNCREATE(CDClientsDrugs)
public:
    CxTable* GetTable() override;
    CRuntimeClass* GetSubFormClass() override { return RUNTIME_CLASS(CDClientsDrugsSub); }
};

class CDClientsRiscSub : public CDClientTabDynDyn {
    DECLARE_DYNCREATE(CDClientsRiscSub)
public:
    CDClientsRiscSub();
    UINT GetResourceID() override { return IDD_CLIENT_RISC; }
    CxTable* GetTable() override;
    int IsAllowedScrollBar(int) override { return 1; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};

class CDClientsRisc : public CDClientTabDyn {
    DECLARE_DYNCREATE(CDClientsRisc)
public:
    CxTable* GetTable() override;
    CRuntimeClass* GetSubFormClass() override { return RUNTIME_CLASS(CDClientsRiscSub); }
};

class CDClientsSocialSub : public CDClientTabDynDyn {
    DECLARE_DYNCREATE(CDClientsSocialSub)
public:
    CDClientsSocialSub();
    UINT GetResourceID() override { return IDD_CLIENT_SOCIAL; }
    CxTable* GetTable() override;
    int IsAllowedScrollBar(int) override { return 1; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};

class CDClientsSocial : public CDClientTabDyn {
    DECLARE_DYNCREATE(CDClientsSocial)
public:
    CDClientsSocial();
    CxTable* GetTable() override;
    CRuntimeClass* GetSubFormClass() override { return RUNTIME_CLASS(CDClientsSocialSub); }
};
