#pragma once
// The period report on services and materials: the quantities handed out (or the people served)
// per item of the directory, split by sex, age group, vulnerable group and new or old clients. In
// its consultation mode the same dialog is the report on consultations and referrals. The
// cross-table stays between builds, so its lines expand and collapse without a new query.

#include "dbcore/sqlforms/CxSqlComboList.h"
#include "pelmarlib/controls/CxComboList.h"
#include "pelmarlib/core/CAgeGroups.h"
#include "pelmarlib/html/CxTabCalc.h"
#include "tandor2/reports/CTandorReport_Dialog.h"
#include "tandor2/reports/PeriodReportLines.h"
#include "tandor2/reports/ReportPeriod.h"

#include <memory>
#include <optional>

constexpr UINT IDD_PERIOD_REPORT = 6917;
constexpr UINT IDR_PERIOD_REPORT_PAGE = 6918;
constexpr UINT IDC_REPORT_PEOPLE = 6919;
constexpr UINT IDC_REPORT_WORKER = 6853;
constexpr UINT IDC_REPORT_PROJECT = 5163;

class CRUslugiMaterialy : public CTandorReport_Dialog {
    DECLARE_DYNAMIC(CRUslugiMaterialy)
public:
    using CxTabCalcEx = CxTabCalcZebra;

    CRUslugiMaterialy();
    ~CRUslugiMaterialy() override;

    void DoDataExchange(CDataExchange* pDX) override;
    void BuildReport(CAccStringT& html, BHTMLPARAM& param) override;
    CString GetReportTitle() override;
    // ---- added virtual operation
    virtual BOOL IsReferAndCons() { return FALSE; }

    void OnModify(int bModified, int bChanged) override;
    int OnProcessURL(LPCWSTR pszURL) override;
    using CReport_Dialog::OnProcessURL;
    void OnFloatingInit(UINT nFlag) override;

    // The page from the cross-table as it stands.
    void RenderPage(CAccStringT& out);

    std::unique_ptr<CxTabCalcEx> m_pTab;
    CAgeGroups m_ageGroups;
    CxSqlComboList m_workers;
    CxComboList m_projects;
    CString m_sPoshText;
    // The period record of the last build: the tables its statements read.
    std::optional<CRepPeriodTables> m_period;

    // The parameters as the last saving exchange read them.
    BOOL m_bPeople = FALSE;
    LONG m_nWorkerID = -1;
    CString m_sWorkerName;
    LONG m_nProjectID = -1;
};

class CRUslugiMaterialy_View : public CReport {
    DECLARE_DYNCREATE(CRUslugiMaterialy_View)
public:
    CReport_Dialog* GetReportDialog() override { return &m_dialog; }
    CCoWnd* CanProcessCommand(UINT nID) override;

    CRUslugiMaterialy m_dialog;
};
