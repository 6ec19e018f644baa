#pragma once
// The report on trainings held in a period: for one training type, optionally one project, and the
// organisations of the checked service points, trainings, listeners, unique trained people and
// days per topic and per audience. Command 6648 opens it.

#include "pelmarlib/controls/CxComboList.h"
#include "tandor2/reports/CTandorReport_Dialog.h"

constexpr UINT IDD_REPORT_TRAININGS = 6813;
constexpr UINT IDC_TRAININGS_TYPE = 5348;
constexpr UINT IDC_TRAININGS_PROJECT = 5163;
constexpr UINT ID_REPORT_TRAININGS = 6648;

class CRTrainigs : public CTandorReport_Dialog {
    DECLARE_DYNAMIC(CRTrainigs)
public:
    CRTrainigs();

    void DoDataExchange(CDataExchange* pDX) override;
    void OnFloatingInit(UINT nFlag) override;
    void BuildReport(CAccStringT& acc, BHTMLPARAM& param) override;
    CString GetReportTitle() override;

    CxComboList m_type;
    CxComboList m_project;
    // Unique trained people over the whole choice, set by each build.
    LONG m_nUniqueTotal = 0;
};

class CRTrainigs_View : public CReport {
    DECLARE_DYNCREATE(CRTrainigs_View)
public:
    CReport_Dialog* GetReportDialog() override { return &m_dialog; }
    CCoWnd* CanProcessCommand(UINT nID) override;

    CRTrainigs m_dialog;
};
