/*
 * Ties a report form's two date pickers to one remembered period and leaves places where a derived
 * form adds its own controls. The base exchange runs first, then the dates, then
 * ExchangeParameters, and on a loading exchange the report pane is set up last. The layout is
 * registered on the zero pass, with FloatParameters called between the buttons and the parameter
 * area.
 */
#include "tandor2/reports/CRepPeriodView.h"

#include "pelmarlib/core/DataExchange.h"
#include "platform/afx/AfxWndMsg.h"
#include "tandor2/reports/CTandorReport_Dialog.h"

IMPLEMENT_DYNAMIC(CRepPeriodView, CRepView)

BEGIN_MESSAGE_MAP(CRepPeriodView, CRepView)
ON_BN_CLICKED(IDC_REPORT_BUILD, &CRepPeriodView::OnBuild)
ON_BN_CLICKED(IDC_REPORT_NEWWINDOW, &CRepPeriodView::OnCloneReport)
END_MESSAGE_MAP()

CRepPeriodView::CRepPeriodView(UINT nIDTemplate) : CRepView(nIDTemplate), m_dtFrom(DATE(0)), m_dtTo(DATE(0)) {
    // The dates are kept under the view's state name: one name, one period for both forms.
    SetStateVariableName(u"CRepTrainings", 0);
}

void CRepPeriodView::DoDataExchange(CDataExchange* pDX) {
    CRepView::DoDataExchange(pDX);
    // The date members are held by reference, so the exchange writes straight into m_dtFrom and
    // m_dtTo.
    const struct {
        UINT nID;
        CxOleDateTime& date;
        LPCWSTR pszState;
    } dates[] = {{IDC_REPORT_FROMDATE, m_dtFrom, u"FromCRepTrainings"},
                 {IDC_REPORT_TODATE, m_dtTo, u"ToCRepTrainings"}};
    // Stays false on a saving exchange and on a load that finds both controls bound, so
    // StartEmptyPeriod runs only when a date has just been bound.
    bool bBound = false;
    for (const auto& d : dates) {
        CWnd* pItem = GetDlgItem(static_cast<int>(d.nID));
        // A date control bound by the first loading exchange is not bound again.
        if (pItem == nullptr ||
            (!pDX->m_bSaveAndValidate && CWnd::FromHandlePermanent(pItem->m_hWnd) != nullptr))
            continue;
        DDX(pDX, d.nID, d.date, d.pszState, 0);
        bBound = bBound || !pDX->m_bSaveAndValidate;
    }
    if (bBound)
        StartEmptyPeriod(this, IDC_REPORT_FROMDATE, IDC_REPORT_TODATE);
    ExchangeParameters(pDX);
    if (!pDX->m_bSaveAndValidate)
        InitHTMLCtrl(pDX, IDC_REPORT_RESULT_HTML, IDC_REPVIEW_PLACE, IDC_REPVIEW_PLACE, IDC_REPVIEW_RESTING,
                     IDC_REPORT_BUILD);
}

void CRepPeriodView::OnFloatingInit(UINT nFlag) {
    if (nFlag == 0) {
        RegisterFloatCtrl(new CFloatingCtrl(IDC_REPVIEW_RESTING, 15));
        RegisterFloatCtrl(new CFloatingCtrl(IDC_REPORT_BUILD, 10));
        RegisterFloatCtrl(new CFloatingCtrl(IDC_REPORT_NEWWINDOW, 10));
        FloatParameters();
        RegisterFloatCtrl(new CFloatingCtrl(IDC_REPVIEW_PLACE, 15));
    }
    CRepView::OnFloatingInit(nFlag);
}
