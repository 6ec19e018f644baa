#include "tandor2/reports/DialogReportViews.h"

#include "pelmarlib/app/CSelfRegDoc.h"
#include "pelmarlib/app/CxMDIChildWnd.h"
#include "pelmarlib/app/CxMultiDocTemplate.h"
#include "pelmarlib/app/PelmarApp.h"
#include "tandor2/statements/CDDiaryVisits.h"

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

void CRepPrintTemplate_View::OpenForStatement(const CStringArray& captions) {
    if (g_pThisAPP == nullptr)
        return;
    // One blank form for all statements: an open one takes the new captions.
    OpenDocumentData_ request;
    CDocument* pDoc =
        g_pThisAPP->PreOpenDocument(u"CRepPrintTemplate", RUNTIME_CLASS(CRepPrintTemplate_View), request);
    if (pDoc == nullptr)
        return;
    CRepPrintTemplate_View* pView = nullptr;
    for (POSITION pos = pDoc->GetFirstViewPosition(); pos != nullptr && pView == nullptr;)
        pView = dynamic_cast<CRepPrintTemplate_View*>(pDoc->GetNextView(pos));
    if (pView == nullptr)
        return;
    pView->GetDialog().m_arrColumns.Copy(captions);
    g_pThisAPP->OpenDocument(request);
    // A form already built would take the command for "Изменить": it builds the new captions.
    pView->SetBuildState(0);
    pView->PostMessage(WM_COMMAND, ID_REPORT_BUILD_COMMAND);
}

namespace {
// The statements sit below the reports, so the reports hand them the blank form.
const bool g_bBlankFormInstalled =
    (CDDiaryVisits::SetBlankFormOpener(&CRepPrintTemplate_View::OpenForStatement), true);
} // namespace

SELFREG_DOC_TYPE(CRaspredelenieVisitov_View, CReportDoc, CxMDIChildWnd, IDI_REPORT_VAR,
                 ID_REP_RASPREDELENIE_VISITOV);
SELFREG_DOC_TYPE(CRepQoltr_View, CReportDoc, CxMDIChildWnd, IDI_REPORT_VAR, ID_REP_QOLT);
SELFREG_DOC_TYPE(CRepPrintTemplate_View, CReportDoc, CxMDIChildWnd, IDI_REPORT_VAR, static_cast<UINT>(-1));
