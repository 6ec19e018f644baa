/*
 * Supplies the form for one client over a period: the dialog layout, the document's translated
 * title, and the client field that is added to the period view through its two hooks for
 * parameters.
 */
#include "tandor2/reports/CRepClientInfo.h"

#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/controls/DateTimeStyles.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/reportengine/ReportConfig.h"
#include "tandor2/reports/CTandorReport_Dialog.h"

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
// The statics for place, resting and result carry no WS_VISIBLE, so they start hidden and give
// just an id and a rectangle.
const DLGITEMTEMPLATE kItems[] = {
    {u"STATIC", u"Период:", 0xFFFF, kChild, 0, 5, 5, 70, 8},
    {DATETIMEPICK_CLASS, u"", IDC_REPORT_FROMDATE, kChild | WS_TABSTOP, 0, 5, 15, 70, 14},
    {DATETIMEPICK_CLASS, u"", IDC_REPORT_TODATE, kChild | WS_TABSTOP, 0, 80, 15, 70, 14},
    {u"STATIC", u"Клиент:", 0xFFFF, kChild, 0, 165, 5, 70, 8},
    {u"EDIT", u"", IDC_CLIENTINFO_CLIENT, kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 165, 15, 100,
     14},
    {u"STATIC", u"", IDC_REPVIEW_PLACE, WS_CHILD, 0, 0, 0, 272, 44},
    {u"STATIC", u"", IDC_REPVIEW_RESTING, WS_CHILD, 0, 0, 44, 272, 2},
    {u"STATIC", u"", IDC_REPORT_RESULT_HTML, WS_CHILD, 0, 0, 44, 272, 2},
    {u"BUTTON", u"Формировать", IDC_REPORT_BUILD, kButton, 0, 140, 48, 60, 14},
    {u"BUTTON", u"Новое окно", IDC_REPORT_NEWWINDOW, kButton, 0, 205, 48, 60, 14},
};
const DLGTEMPLATE kTemplate{.style = WS_CHILD | DS_CONTROL | DS_SETFONT,
                            .exStyle = 0,
                            .x = 0,
                            .y = 0,
                            .cx = 272,
                            .cy = 65,
                            .caption = u"",
                            .fontName = u"MS Shell Dlg",
                            .pointSize = 8,
                            .items = kItems,
                            .itemCount = std::size(kItems)};
// The layout is registered under the id that the constructor hands to the period view; both have
// to name the same dialog.
const platform::DialogRegistration s_template(u"tandor2", platform::ResourceModuleKind::Program,
                                              IDD_REPVIEW_CLIENTINFO, kTemplate);

} // namespace

IMPLEMENT_DYNCREATE(CRepClientInfoDoc, CRepDoc)

CString CRepClientInfoDoc::GetReportTitle() {
    return reportconfig::Translate(u"Информация о визите клиента", u"CRepClientInfoDoc::GetReportTitle");
}

IMPLEMENT_DYNCREATE(CRepClientInfo, CRepPeriodView)

CRepClientInfo::CRepClientInfo() : CRepPeriodView(IDD_REPVIEW_CLIENTINFO) {}

void CRepClientInfo::ExchangeParameters(CDataExchange* pDX) {
    // The first exchange binds the client field to the client table. A later loading exchange
    // finds its window and leaves the field alone, so it is not bound a second time, while a
    // saving exchange runs whether or not the window exists.
    if (pDX->m_bSaveAndValidate || m_client.m_hWnd == nullptr)
        m_client.DX(pDX, IDC_CLIENTINFO_CLIENT, g_pTableClientData, 1, nullptr, nullptr);
}

void CRepClientInfo::FloatParameters() {
    RegisterFloatCtrl(new CFloatingCtrl(IDC_CLIENTINFO_CLIENT, 13, 2.5, 1.0, 0));
}
