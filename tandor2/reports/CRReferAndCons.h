#pragma once
// The period report on consultations and referrals: the materials report in its consultation
// mode, one row per item and outcome, grouped by referral type.

#include "tandor2/reports/CRUslugiMaterialy.h"

class CRReferAndCons : public CRUslugiMaterialy {
    DECLARE_DYNAMIC(CRReferAndCons)
public:
    CString GetReportTitle() override;
    BOOL IsReferAndCons() override { return TRUE; }
};

class CRReferAndCons_View : public CReport {
    DECLARE_DYNCREATE(CRReferAndCons_View)
public:
    CReport_Dialog* GetReportDialog() override { return &m_dialog; }
    CCoWnd* CanProcessCommand(UINT nID) override;

    CRReferAndCons m_dialog;
};
