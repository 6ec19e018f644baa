#include "tandor2/reports/CRepQoltr.h"

#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/WinApi.h"
#include "tandor2/reportengine/ReportConfig.h"

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

const DLGITEMTEMPLATE kItems[] = {
    {u"STATIC", u"Период:", 0xFFFF, kChild, 0, 7, 9, 40, 8},
    {u"SysDateTimePick32", u"", IDC_REPORT_FROMDATE, kChild | WS_TABSTOP, 0, 50, 7, 80, 14},
    {u"STATIC", u"-", 0xFFFF, kChild, 0, 134, 9, 8, 8},
    {u"SysDateTimePick32", u"", IDC_REPORT_TODATE, kChild | WS_TABSTOP, 0, 144, 7, 80, 14},
    {u"BUTTON", u"С начала периода", IDC_REP_QOLTR_FROM_START, WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7,
     27, 150, 10},
    {u"STATIC", u"Организации и ПОУ", 5167, kChild, 0, 7, 43, 150, 8},
    {u"BUTTON", u" ", IDC_POSH_CHECK, kChild | WS_TABSTOP, 0, 200, 40, 14, 14},
    {u"BUTTON", u" ", IDC_POSH_UNCHECK, kChild | WS_TABSTOP, 0, 216, 40, 14, 14},
    {u"BUTTON", u"гр", IDC_POSH_GROUPING, kChild | WS_TABSTOP, 0, 232, 40, 14, 14},
    {u"SysTreeView32", u"", IDC_POSH_TREE, kChild | WS_TABSTOP | WS_BORDER | TVS_CHECKBOXES, 0, 7, 56, 250,
     150},
};
const DLGTEMPLATE kTemplate{WS_CHILD | DS_CONTROL | DS_SETFONT, 0, 0, 0, 264, 212, u"", u"MS Shell Dlg", 8,
                            kItems, std::size(kItems)};
const platform::DialogRegistration s_template(u"tandor2", platform::ResourceModuleKind::Program, IDD_REP_QOLTR,
                                              kTemplate);

} // namespace

IMPLEMENT_DYNAMIC(CRepQoltr, CTandorReport_Dialog)

CRepQoltr::CRepQoltr() : CTandorReport_Dialog(IDD_REP_QOLTR) {
    m_poshList.SetOrgLevel(1);
}

CRepQoltr::~CRepQoltr() = default;

CString CRepQoltr::GetReportTitle() {
    return reportconfig::Translate(u"Отчет для QOLT", u"msgQOLTReport");
}

void CRepQoltr::BuildReport(CAccStringT&, BHTMLPARAM&) {}
