/*
 * Computes closing codes for subordinate organisations and writes them to their rows in the
 * organisation table. The page puts the first day and the choice of one or all organisations into
 * the wizard, and the run reads them only from there. OnBeforeProcessStart checks the user's right
 * and collects the page's values, then Process works in one transaction: it computes checksums,
 * warns of statements without one, and stores the codes. A failure on the way rolls the
 * transaction back, so codes are stored for the whole run or not at all.
 */
#include "tandor2/orgs/CClosePeriodWizard.h"

#include "dbcore/sqlaccess/SQLHelpers.h"
#include "dbcore/sqlforms/CDXRecordSQL.h"
#include "pelmarlib/controls/CDateTimeEditCtrl.h"
#include "pelmarlib/core/Tips.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "platform/afx/CDialog.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/WinApi.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/database/StatementChecksum.h"
#include "tandor2/orgs/OrgDataRuns.h"
#include "tandor2/orgs/WorkPeriod.h"

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// BS_AUTORADIOBUTTON clears the other buttons of the same group. WS_GROUP is therefore set on the
// first radio button only; on the second it would split the pair, and both could be checked at
// once.
constexpr DWORD kRadio = kChild | WS_TABSTOP | BS_AUTORADIOBUTTON;

const DLGITEMTEMPLATE kItems[] = {
    {u"STATIC",
     u"Закрытие периода для подчиненных организаций. При закрытии периода, будет рассчитана контрольная "
     u"сумма ведомостей и выдан код закрытия периода.",
     0xFFFF, kChild, 0, 7, 7, 246, 26},
    {u"STATIC", u"Для закрытия периода задайте первый день нового периода:", 0xFFFF, kChild, 0, 7, 40, 246,
     8},
    {u"SysDateTimePick32", u"", IDC_CLOSEPERIOD_DATE, kChild | WS_TABSTOP, 0, 7, 52, 90, 14},
    {u"BUTTON", u"Для выделенной организации", IDC_CLOSEPERIOD_ONEORG, kRadio | WS_GROUP, 0, 7, 76, 246, 10},
    {u"BUTTON", u"Для всей базы (может выполняться долго)", IDC_CLOSEPERIOD_ALLORGS, kRadio, 0, 7, 90, 246,
     10},
};
const DLGTEMPLATE kTemplate{
    WS_CHILD | DS_CONTROL | DS_SETFONT, 0, 0, 0, 260, 110, nullptr, u"MS Shell Dlg", 8, kItems,
    sizeof(kItems) / sizeof(kItems[0])};
const platform::DialogRegistration s_template(u"tandor2", platform::ResourceModuleKind::Program,
                                              IDD_CLOSEPERIOD, kTemplate);

// The literal name stands in while the table object does not exist, so the queries can still be
// built.
CString OrgInfoTable() {
    return g_pTableOrgInf != nullptr ? CString(g_pTableOrgInf->GetTableName()) : CString(u"orginf");
}

// The name is put in after the translation, so each language can place {orgname} where its grammar
// needs it.
CString ForOrgOnly(const CString& name) {
    CString text = SQLTranslate(u"Только для {orgname}", u"msgForOrgOnly");
    text.Replace(u"{orgname}", name);
    return text;
}

CString IntText(LONG n) {
    CString s;
    s.Format(u"%d", static_cast<int>(n));
    return s;
}

} // namespace

// ---- CClosePeriod

IMPLEMENT_DYNAMIC(CClosePeriod, CWizardPane)

CString CClosePeriod::GetPaneTitle() {
    return SQLTranslate(u"Закрытие периода", u"CClosePeriod::GetPaneTitle");
}

// Null when the pane sits in some other wizard; the callers test for that before they use it.
CClosePeriodWizard* CClosePeriod::GetClosePeriodWizard() const {
    return dynamic_cast<CClosePeriodWizard*>(GetWizard());
}

// Whole division gives the number of the quarter end to start from, and the day after that month's
// last day is the result. In May 5 / 3 is 1, so 31 March leads to 1 April. In February 2 / 3 is 0,
// which becomes quarter 4 of the year before, so 31 December leads to 1 January.
CxOleDateTime CClosePeriod::DefaultFirstDay(const COleDateTime& today) {
    int nYear = today.GetYear();
    int nQuarter = today.GetMonth() / 3;
    if (nQuarter == 0) {
        nQuarter = 4;
        --nYear;
    }
    CxOleDateTime day(nYear, nQuarter * 3, 1, 0, 0, 0);
    day.SetDayToLast();
    return day.Add(1, 0, 0);
}

// Besides answering, this copies the picker's day and the radio choice into the wizard, so it has
// to run before anything reads them there. Without a wizard or a page window it answers 0 and
// copies nothing. If the single-organisation button is not checked, the choice becomes -1, meaning
// all.
int CClosePeriod::IsValid(CWizardPane* pCurrent) {
    (void)pCurrent;
    CClosePeriodWizard* pWizard = GetClosePeriodWizard();
    if (pWizard == nullptr || m_hWnd == nullptr)
        return 0;
    if (m_date.m_hWnd != nullptr)
        pWizard->SetFirstDay(m_date.GetDate());
    pWizard->SetChosenOrgID(IsDlgButtonChecked(IDC_CLOSEPERIOD_ONEORG) == BST_CHECKED ? pWizard->GetOrgID()
                                                                                      : -1);
    return pWizard->GetFirstDay().GetStatus() == COleDateTime::valid ? 1 : 0;
}

void CClosePeriod::DoDataExchange(CDataExchange* pDX) {
    CWizardPane::DoDataExchange(pDX);
    CClosePeriodWizard* pWizard = GetClosePeriodWizard();
    if (pWizard == nullptr)
        return;
    if (pDX->m_bSaveAndValidate) {
        if (!IsValid(this))
            DXFail(pDX, &m_date,
                   SQLTranslate(u"Задайте первый день нового периода", u"CClosePeriod::DoDataExchange"));
        return;
    }

    // The picker is bound once; a later load finds its window set and only fills in the day again.
    if (m_date.m_hWnd == nullptr)
        DDX_Control(pDX, static_cast<int>(IDC_CLOSEPERIOD_DATE), m_date);
    const CxOleDateTime day = DefaultFirstDay(COleDateTime::GetCurrentTime());
    // Wizard and picker get the same day, so they agree even if the user never touches the picker.
    pWizard->SetFirstDay(day);
    m_date.SetDate(day);

    const CString table = OrgInfoTable();
    CxResult own = SQL_Select(table, u"ROWID=0", u"ROWID,cOrgName");
    const bool bOwnRow = own.isValid() && own.FetchRow(-1);
    // Without an own row, ROWID 0 still counts as the own organisation, and the button text then
    // has no name to show. The own organisation gets no code, so starting from it leaves only the
    // run for all.
    if (pWizard->GetOrgID() == (bOwnRow ? own.LFieldValue(LONG{0}) : 0)) {
        pWizard->SetChosenOrgID(-1);
        SetDlgItemText(IDC_CLOSEPERIOD_ONEORG, ForOrgOnly(bOwnRow ? own.SFieldValue(LONG{1}) : CString()));
    } else {
        pWizard->SetChosenOrgID(pWizard->GetOrgID());
        CxResult org = SQL_Select(table, u"ROWID=" + IntText(pWizard->GetOrgID()), u"cOrgID");
        SetDlgItemText(IDC_CLOSEPERIOD_ONEORG,
                       ForOrgOnly(org.isValid() && org.FetchRow(-1) ? org.SFieldValue(LONG{0}) : CString()));
    }
    // The choice just stored decides the buttons. Opened for organisation 5, the single choice is
    // checked and enabled. Opened for 0 or for -1, the choice is -1, so the single button is
    // disabled and the run covers all.
    const bool bAll = pWizard->GetChosenOrgID() == -1;
    if (CWnd* pOne = GetDlgItem(IDC_CLOSEPERIOD_ONEORG))
        pOne->EnableWindow(!bAll);
    CheckDlgButton(IDC_CLOSEPERIOD_ONEORG, bAll ? BST_UNCHECKED : BST_CHECKED);
    CheckDlgButton(IDC_CLOSEPERIOD_ALLORGS, bAll ? BST_CHECKED : BST_UNCHECKED);
}

// ---- CClosePeriodWizard

IMPLEMENT_DYNAMIC(CClosePeriodWizard, CSimpleWizardDialog)

CClosePeriodWizard::CClosePeriodWizard(LONG nOrgID)
    : CSimpleWizardDialog(SQLTranslate(u"Закрытие периода", u"msgClosePeriodDialog"), u"", u""),
      m_nOrgID(nOrgID), m_nChosenOrgID(nOrgID == 0 ? -1 : nOrgID) {}

void CClosePeriodWizard::OnInitPages() {
    RegisterPage(new CClosePeriod);
    SetProcessorPage(new CProcessor, 1);
}

// The right is checked before the page is looked at. IsValid is called here for what it writes as
// much as for its answer, since Process works from the wizard's m_firstDay and m_nChosenOrgID.
int CClosePeriodWizard::OnBeforeProcessStart() {
    if (!CheckOrgDataRight(accRightClosePeriod, SQLTranslate(u"Закрытие периода", u"msgClosePeriodDialog")))
        return 0;
    CWizardPane* pPage = FindPage(RUNTIME_CLASS(CClosePeriod));
    return pPage != nullptr && pPage->IsValid(pPage) ? 1 : 0;
}

int CClosePeriodWizard::Process() {
    AddInfoMessage(SQLTranslate(u"Анализ базы данных", u"msgDataAnaliz"), TRUE);
    CxSQL* pSQL = CurrentSQL();
    if (pSQL == nullptr || !pSQL->StartTransaction())
        return 0;
    // The codes fold the checksums exactly as computed here: no save in between can change them.
    if (!BuildCRC(this, FALSE)) {
        pSQL->Rollback();
        AddWarning(SQLTranslate(u"Контрольные суммы ведомостей не рассчитаны, коды не выданы",
                                u"CClosePeriodWizard::Process"),
                   0);
        return 0;
    }
    // Runs after BuildCRC, so it names only the statements still without a checksum after the
    // computation. The warnings do not stop the run.
    WarnUnchecked(pSQL);
    if (!StoreCodes(pSQL)) {
        pSQL->Rollback();
        return 0;
    }
    return pSQL->Commit() ? 1 : 0;
}

// A null and a zero nCrc both count as missing. The date test is strict: with a first day of 1
// April a statement of 31 March is looked at and one of 1 April is not. With -1 the own
// statements, those with nRegionDataID 0, are left out; folders are left out in both cases.
void CClosePeriodWizard::WarnUnchecked(CxSQL* pSQL) {
    const CString r = g_pTableDailyReport->GetTableName();
    CString sql = u"SELECT " + r + u".ROWID," + r + u".dDate," + r + u".nRegionDataID FROM " + r +
                  u" WHERE IFNULL(" + r + u".nCrc,0)=0 AND " + r + u".dDate<'" + m_firstDay.SQLDate() +
                  u"' AND NOT " + r + u".bIsFolder AND ";
    sql += m_nChosenOrgID == -1 ? r + u".nRegionDataID<>0" : r + u".nRegionDataID=" + IntText(m_nChosenOrgID);
    sql += u" ORDER BY " + r + u".ROWID";
    CxResult rows = pSQL->Query(sql);
    while (rows.isValid() && rows.FetchRow(-1)) {
        // Imported statements keep the checksum their organisation sent; without one the
        // subordinate's code cannot match.
        CString text =
            SQLTranslate(u"Ведомость {id} от {date} (организация {org}) не имеет контрольной суммы",
                         u"CClosePeriodWizard::Process");
        text.Replace(u"{id}", IntText(rows.LFieldValue(LONG{0})));
        text.Replace(u"{date}", rows.SFieldValue(LONG{1}));
        text.Replace(u"{org}", IntText(rows.LFieldValue(LONG{2})));
        AddWarning(text, 0);
    }
}

// Returns 0 when the organisations cannot be read or a row cannot be written, upon which Process
// rolls back the codes already written in this run.
int CClosePeriodWizard::StoreCodes(CxSQL* pSQL) {
    const CString table = OrgInfoTable();
    CxResult orgs =
        SQL_Select(table, m_nChosenOrgID == -1 ? CString(u"1=1") : u"ROWID=" + IntText(m_nChosenOrgID),
                   u"ROWID,cOrgName,cOrgID");
    if (!orgs.isValid())
        return 0;
    SetInfo(SQLTranslate(u"Закрытие", u"CClosePeriodWizard::Process"), static_cast<long>(orgs.RowsCount()));
    while (orgs.FetchRow(-1)) {
        // Counted before the own row is skipped, because RowsCount includes that row; otherwise
        // the progress would end one short.
        Step(nullptr, 1);
        const LONG nRowID = orgs.LFieldValue(LONG{0});
        if (nRowID == 0)
            continue;
        CString text = SQLTranslate(u"Закрытие периода для {orgname} ({orgcode})", u"msgClosePeriodFor");
        text.Replace(u"{orgname}", orgs.SFieldValue(LONG{1}));
        text.Replace(u"{orgcode}", orgs.SFieldValue(LONG{2}));
        AddInfoMessage(text, TRUE);
        const CString code = BuildCloseCode(nRowID, m_firstDay);
        if (code.IsEmpty())
            continue;
        CDXRecordSQL record(pSQL, table);
        record.CheckInit();
        record.Push();
        // The index ties the record to the organisation's existing row, which the change action
        // then updates with cCloseCode as the one field set here.
        record.SetDXIndex(nRowID);
        record.SetFieldValue(u"cCloseCode", code);
        if (!record.ApplyDXRecordAction(eaChangeRecord, nullptr, DXSQL_MAX_STATEMENT))
            return 0;
    }
    return 1;
}
