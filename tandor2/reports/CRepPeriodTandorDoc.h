#pragma once
// The older period reports on materials and on consultations: for the visit-report view's period,
// service points and worker, the items handed out (or the consultations and referrals given) split
// by sex, age group and vulnerable group. They check the newer dialog reports' figures. The
// cross-table stays with the document, so its lines expand and collapse without a new query.

#include "pelmarlib/core/CAgeGroups.h"
#include "pelmarlib/core/CxOleDateTime.h"
#include "tandor2/orgs/CPoshList.h"
#include "tandor2/reports/CRepVisitsDoc.h"
#include "tandor2/reports/PeriodReportLines.h"

constexpr UINT IDR_PERIOD_TANDOR_PAGE = 7055;

class CRepPeriodTandorDoc : public CRepVisitsDoc {
    DECLARE_DYNCREATE(CRepPeriodTandorDoc)
public:
    using CxTabCalcEx = CxTabCalcZebra;

    CRepPeriodTandorDoc();
    ~CRepPeriodTandorDoc() override;

    int OnProcessURL(LPCWSTR pszURL) override;
    void OnInitHTML(CAccStringT& acc) override;
    CString GetReportTitle() override;
    // The run is the document's own: no preset, no visit tables.
    void OnGenerateReport(CAccStringT& html) override { (void)html; }
    // ---- added virtual operation: the consultations and referrals instead of the materials
    virtual BOOL IsConsultations() { return FALSE; }

    // The page from the cross-table as it stands.
    void RenderPage(CAccStringT& out);

    CPoshFilter m_filter;
    CxTabCalcEx m_tab;
    CAgeGroups m_ageGroups;
    // The chosen points' description, read once a run: drawing the page again sends no statement.
    CString m_sPoshText;

    // The view's choices of the last run; a run without a view keeps what is set here.
    CxOleDateTime m_dtFrom;
    CxOleDateTime m_dtTo;
    LONG m_nWorkerID = -1;
    CString m_sWorkerName;

private:
    void ReadView();
    // The run; a failing statement throws the page's description of it.
    void Build(CAccStringT& acc);
};

class CRepPeriodTandorConsDoc : public CRepPeriodTandorDoc {
    DECLARE_DYNCREATE(CRepPeriodTandorConsDoc)
public:
    CString GetReportTitle() override;
    BOOL IsConsultations() override { return TRUE; }
};
