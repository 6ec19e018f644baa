/*
 * Gives the inherited materials report its own titles and opens it in a view that offers one
 * command to the dialog instead of to CReport.
 */
#include "tandor2/reports/CRReferAndCons.h"

#include "pelmarlib/app/CSelfRegDoc.h"
#include "pelmarlib/app/CxMDIChildWnd.h"
#include "tandor2/reportengine/ReportConfig.h"

IMPLEMENT_DYNAMIC(CRReferAndCons, CRUslugiMaterialy)

CString CRReferAndCons::GetReportTitle() {
    // The check box can be read only while the window exists. Without a window the stored
    // m_bPeople picks the title.
    if (m_hWnd != nullptr)
        m_bPeople = IsDlgButtonChecked(IDC_REPORT_PEOPLE) == BST_CHECKED;
    return m_bPeople
               ? reportconfig::Translate(u"Отчет за период по консультациям и перенаправлениям, людей",
                                         u"msgReportPoMaterialamPeople")
               : reportconfig::Translate(u"Отчет за период по консультациям и перенаправлениям, материалов",
                                         u"msgReportPoMaterialam");
}

IMPLEMENT_DYNCREATE(CRReferAndCons_View, CReport)

CCoWnd* CRReferAndCons_View::CanProcessCommand(UINT nID) {
    return nID == 57607 ? m_dialog.CanProcessCommand(nID) : CReport::CanProcessCommand(nID);
}

SELFREG_DOC_TYPE(CRReferAndCons_View, CReportDoc, CxMDIChildWnd, 6499, 6715);
