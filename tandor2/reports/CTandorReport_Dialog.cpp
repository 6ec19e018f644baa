/*
 * Connects a report dialog's optional period and POSH tree controls to its members, and sends the
 * print command to the report's HTML control. Data exchange moves values both ways and saves the
 * tree's selection, while the button handlers act directly on the tree list.
 */
#include "tandor2/reports/CTandorReport_Dialog.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/DataExchange.h"

namespace {

constexpr UINT ID_FILE_PRINT = 57607;

} // namespace

IMPLEMENT_DYNAMIC(CTandorReport_Dialog, CReport_Dialog)

BEGIN_MESSAGE_MAP(CTandorReport_Dialog, CReport_Dialog)
ON_BN_CLICKED(IDC_POSH_CHECK, &CTandorReport_Dialog::OnCheckPosh)
ON_BN_CLICKED(IDC_POSH_UNCHECK, &CTandorReport_Dialog::OnUncheckPosh)
ON_BN_CLICKED(IDC_POSH_GROUPING, &CTandorReport_Dialog::OnPoshGrouping)
END_MESSAGE_MAP()

CTandorReport_Dialog::CTandorReport_Dialog(UINT nIDTemplate)
    : CReport_Dialog(nIDTemplate), m_dtFrom(DATE(0)), m_dtTo(DATE(0)) {}

CTandorReport_Dialog::~CTandorReport_Dialog() = default;

void CTandorReport_Dialog::DoDataExchange(CDataExchange* pDX) {
    CReport_Dialog::DoDataExchange(pDX);
    // Buttons are made on the first loading pass only; the empty check keeps later loads from
    // adding a second set.
    if (!pDX->m_bSaveAndValidate && m_buttons.empty())
        CreatePoshButtons(this, m_buttons);
    // Templates may omit the period or the tree, so each is exchanged only if its control exists.
    if (GetDlgItem(IDC_REPORT_FROMDATE) != nullptr)
        ExchangeReportPeriod(this, pDX, m_dtFrom, m_dtTo);
    if (GetDlgItem(IDC_POSH_TREE) != nullptr) {
        DDX(pDX, IDC_POSH_TREE, m_poshList);
        if (pDX->m_bSaveAndValidate) {
            m_poshList.TellLostChoices();
            m_poshList.SaveSelection();
        }
    }
}

void CTandorReport_Dialog::SetMonthPeriod() {
    // MonthOf also receives m_dtFrom, so the copy preserves the starting date. Only members change
    // here; the controls follow at the next loading exchange.
    const CxOleDateTime from = m_dtFrom;
    MonthOf(from, m_dtFrom, m_dtTo);
}

void CTandorReport_Dialog::OnCheckPosh() {
    TrackPoshMarkMenu(GetDlgItem(IDC_POSH_CHECK), m_poshList, u"CTandorReport_Dialog::OnCheckPosh");
}

void CTandorReport_Dialog::OnUncheckPosh() {
    m_poshList.CheckByType(0, -1);
}

void CTandorReport_Dialog::OnPoshGrouping() {
    TrackPoshGroupingMenu(GetDlgItem(IDC_POSH_GROUPING), m_poshList);
}

// Print is claimed even without a report; ProcessCommand then does nothing.
CCoWnd* CTandorReport_Dialog::CanProcessCommand(UINT nID) {
    return nID == ID_FILE_PRINT ? this : CReport_Dialog::CanProcessCommand(nID);
}

void CTandorReport_Dialog::ProcessCommand(UINT nID) {
    if (nID != ID_FILE_PRINT) {
        CCoWnd::ProcessCommand(nID);
        return;
    }
    if (CReport* pReport = GetReport())
        pReport->GetHTMLCtrl()->ProcessCommand(ID_FILE_PRINT);
}

void CTandorReport_Dialog::FloatPoshTree(UINT nFlag) {
    if (nFlag == 0)
        RegisterFloatCtrl(new CFloatingCtrl(IDC_POSH_TREE, 15));
}
