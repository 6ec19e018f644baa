#pragma once
// The report windows whose parameters are a dialog of their own: the distribution of visits, the
// outside organisation's quarterly form and the blank statement form. Each view owns its dialog and
// hands printing to it, which prints the shown page.

#include "pelmarlib/html/CReport.h"
#include "tandor2/reports/CRaspredelenieVisitov.h"
#include "tandor2/reports/CRepPrintTemplate.h"
#include "tandor2/reports/CRepQoltr.h"

// The menu commands that open them; the blank form opens from a statement's Print.
constexpr UINT ID_REP_RASPREDELENIE_VISITOV = 6709;
constexpr UINT ID_REP_QOLT = 7956;
// The build button of the report form, posted to build at once.
constexpr UINT ID_REPORT_BUILD_COMMAND = 5412;

// One view per dialog class: the view owns the dialog and sends Print to it.
template <class Dialog> class CDialogReportView : public CReport {
public:
    CReport_Dialog* GetReportDialog() override { return &m_dialog; }
    CCoWnd* CanProcessCommand(UINT nID) override;
    Dialog& GetDialog() { return m_dialog; }

protected:
    Dialog m_dialog;
};

class CRaspredelenieVisitov_View : public CDialogReportView<CRaspredelenieVisitov> {
    DECLARE_DYNCREATE(CRaspredelenieVisitov_View)
};

class CRepQoltr_View : public CDialogReportView<CRepQoltr> {
    DECLARE_DYNCREATE(CRepQoltr_View)
};

class CRepPrintTemplate_View : public CDialogReportView<CRepPrintTemplate> {
    DECLARE_DYNCREATE(CRepPrintTemplate_View)
public:
    // A statement's Print: the one blank form, opened or reused, built under the captions. The
    // statements' visits page calls it through the opener this file installs.
    static void OpenForStatement(const CStringArray& captions);
};
