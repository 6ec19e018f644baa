#pragma once
// The older report on trainings held: a period only (no type, project or service points), hours
// instead of days, unique people counted among clients. Opened by the link "opendoc:CRepTrainings"
// only; command 6648 opens the newer report.

#include "tandor2/reports/CRepPeriodView.h"

constexpr UINT IDD_REPVIEW_TRAININGS = 7171;

class CRepTrainingsDoc : public CRepDoc {
    DECLARE_DYNCREATE(CRepTrainingsDoc)
public:
    CRepTrainingsDoc();

    CString GetReportTitle() override;
    void OnInitHTML(CAccStringT& acc) override;

    CHTMLTemplate m_tpl;
    // Distinct participants of the last run, shown in both header rows.
    LONG m_nUniqueTotal = 0;
};

class CRepTrainings : public CRepPeriodView {
    DECLARE_DYNCREATE(CRepTrainings)
public:
    CRepTrainings();
};
