#include "tandor2/reports/DialogReportViews.h"

#include "pelmarlib/app/CSelfRegDoc.h"
#include "pelmarlib/app/CxMDIChildWnd.h"

namespace {
constexpr UINT ID_FILE_PRINT = 57607;
// The report icon of the document types.
constexpr UINT IDI_REPORT_VAR = 6499;
} // namespace

template <class Dialog> CCoWnd* CDialogReportView<Dialog>::CanProcessCommand(UINT nID) {
    if (nID == ID_FILE_PRINT)
        return static_cast<CCoWnd*>(&m_dialog);
    return CReport::CanProcessCommand(nID);
}

template class CDialogReportView<CRaspredelenieVisitov>;
template class CDialogReportView<CRepQoltr>;
template class CDialogReportView<CRepPrintTemplate>;

IMPLEMENT_DYNCREATE(CRaspredelenieVisitov_View, CReport)
IMPLEMENT_DYNCREATE(CRepQoltr_View, CReport)
IMPLEMENT_DYNCREATE(CRepPrintTemplate_View, CReport)

SELFREG_DOC_TYPE(CRaspredelenieVisitov_View, CReportDoc, CxMDIChildWnd, IDI_REPORT_VAR,
                 ID_REP_RASPREDELENIE_VISITOV);
SELFREG_DOC_TYPE(CRepQoltr_View, CReportDoc, CxMDIChildWnd, IDI_REPORT_VAR, ID_REP_QOLT);
SELFREG_DOC_TYPE(CRepPrintTemplate_View, CReportDoc, CxMDIChildWnd, IDI_REPORT_VAR, static_cast<UINT>(-1));
