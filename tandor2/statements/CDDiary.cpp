/*
 * Edits one daily statement: a header record and a row of tabs, each holding one sheet of visits
 * or of referrals. The load half of DoDataExchange fills the header and builds the tabs once, from
 * a draft, from a first empty sheet or from the stored sheets. Apply repeats ApplyOnce after a
 * deadlock, and ApplyOnce does the whole save in one transaction: stamp check, header, opened
 * pages, checksum, then the clients' last visit dates. The pages share the form's m_clients set,
 * m_nMaxSheet numbers the sheets, and m_sLoadedStamp tells whether the stored statement has
 * changed since it was loaded. A tab whose window was not created is left out of the save, so
 * opening a page also decides what gets written.
 */
#include "tandor2/statements/CDDiary.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <map>
#include <optional>
#include <vector>
#include <thread>

#include "dbcore/sqlaccess/SQLHelpers.h"
#include "dbcore/sqlforms/CDXFormSelfReg.h"
#include "dbcore/sqlforms/CDXListSQL.h"
#include "dbcore/sqlforms/CDXRecordSQL.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/controls/CSizer.h"
#include "pelmarlib/core/CAccStringT.h"
#include "pelmarlib/core/MessageBoxes.h"
#include "pelmarlib/core/PopupMenus.h"
#include "pelmarlib/core/TextUtils.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "pelmarlib/forms/CDXX.h"
#include "pelmarlib/forms/DXRecord.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/controls/DateTimeStyles.h"
#include "platform/win/menu/Menu.h"
#include "tandor2/database/CxMySQL.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/database/StatementChecksum.h"
#include "tandor2/shell/Configuration.h"
#include "tandor2/shell/ProgramOptions.h"
#include "tandor2/statements/CDDiaryRedir.h"
#include "tandor2/statements/CDDiaryVisits.h"

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kEdit = kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
const DLGITEMTEMPLATE kItems[] = {
    {u"STATIC", u"", 5117, kChild, 0, 6, 6, 48, 239},
    {u"STATIC", u"", IDC_DIARY_HEADER, kChild | SS_ETCHEDFRAME, 0, 60, 10, 395, 95},
    {u"STATIC", u"Дата предоставления услуг:", 5185, kChild, 0, 65, 15, 105, 8},
    {DATETIMEPICK_CLASS, u"", IDC_DIARY_DATE, kChild | WS_TABSTOP, 0, 65, 25, 105, 14},
    {u"STATIC", u"Пункт предоставления услуг:", 5186, kChild, 0, 175, 15, 120, 8},
    {u"EDIT", u"", IDC_DIARY_PLACE, kEdit, 0, 175, 25, 125, 14},
    {u"STATIC", u"Основной предоставитель услуг:", 5187, kChild, 0, 305, 15, 120, 8},
    {u"EDIT", u"", IDC_DIARY_WORKER1, kEdit, 0, 305, 25, 125, 14},
    {u"STATIC", u"Второй социальный работник:", 5188, kChild, 0, 65, 45, 120, 8},
    {u"EDIT", u"", IDC_DIARY_WORKER2, kEdit, 0, 65, 55, 125, 14},
    {u"STATIC", u"Третий социальный работник:", 5189, kChild, 0, 195, 45, 120, 8},
    {u"EDIT", u"", IDC_DIARY_WORKER3, kEdit, 0, 195, 55, 125, 14},
    {u"STATIC", u"Проект:", 5204, kChild, 0, 65, 75, 120, 8},
    {u"EDIT", u"", IDC_DIARY_PROJECT, kEdit, 0, 65, 85, 125, 14},
    {u"STATIC", u"Комментарий:", 5190, kChild, 0, 195, 75, 120, 8},
    {u"EDIT", u"", IDC_DIARY_COMMENT, kEdit, 0, 195, 85, 175, 14},
    {u"SysTabControl32", u"", IDC_DIARY_TABS, kChild | WS_TABSTOP, 0, 60, 105, 395, 140},
    {u"BUTTON", u"Добавить ведомость", IDC_DIARY_ADDPAGE, kChild | WS_TABSTOP, 0, 5, 250, 85, 14},
    {u"BUTTON", u"OK", IDOK, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 350, 250, 50, 14},
    {u"BUTTON", u"Отмена", IDCANCEL, kChild | WS_TABSTOP, 0, 404, 250, 50, 14},
};
const DLGTEMPLATE kTemplate{.style = WS_CHILD | DS_SETFONT,
                            .exStyle = 0,
                            .x = 0,
                            .y = 0,
                            .cx = 464,
                            .cy = 271,
                            .caption = u"",
                            .fontName = u"MS Shell Dlg",
                            .pointSize = 8,
                            .items = kItems,
                            .itemCount = std::size(kItems)};
const platform::DialogRegistration s_template(u"tandor2", platform::ResourceModuleKind::Program, IDD_DIARY,
                                              kTemplate);

// The add-page menu: the referral page follows the visits page, since nothing else sends it.
const MENUTABLEITEM kAddPageMenu[] = {
    {MF_POPUP | MF_END, 0, u"Ведомость"},
    {0, ID_DIARY_ADD_VISITS, u"Отчет о визитах клиентов"},
    {MF_END, ID_DIARY_ADD_REDIR, u"Переадресация"},
};
const platform::MenuRegistration s_addPageMenu(u"tandor2", platform::ResourceModuleKind::Program,
                                               IDR_DIARY_ADDPAGE, kAddPageMenu);

// CanProcessCommand offers this command to the page of the current tab before the form itself.
constexpr UINT kPrintCommand = 57607;
constexpr LPCWSTR kDDXKey = u"CDDiary::DoDataExchange";

// Without an application object the source text is returned unchanged, so callers get a usable
// string either way.
LPCWSTR Tr(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? g_pThisAPP->TranslateString(pszText, pszKey, TRUE) : pszText;
}

void AddError(LPCWSTR pszText) {
    if (g_pThisAPP != nullptr)
        g_pThisAPP->AddErrorMessage(pszText);
}

// One check shared by all diary forms of the program; while it is null, every date is accepted.
CDDiary::DateCheck s_pDateCheck = nullptr;

// The set yields the ids in ascending order without duplicates, so {7, 3} becomes "3,7". An empty
// set gives an empty string, which would leave an SQL list "IN ()", so the caller has to rule that
// case out first.
CString JoinIDs(const std::set<int>& ids) {
    CAccStringT acc;
    for (int nID : ids) {
        if (acc.GetLength() > 0)
            acc.Append(u",");
        CString one;
        one.Format(u"%d", nID);
        acc.Append(one);
    }
    return CString(acc.GetString());
}

} // namespace

IMPLEMENT_DYNCREATE(CDDiary, CxSQLEditForm)

CDDiary::CDDiary() : CDDiary(IDD_DIARY) {}

CDDiary::CDDiary(UINT nIDTemplate) : CxSQLEditForm(nIDTemplate) {
    SetStateVariableName(u"Diary");
}

CDDiary::~CDDiary() = default;

// The runtime class passed in is ignored: the form created through this function is built from
// CDDiary's own class.
CDXForm* CDDiary::CreateDXForm_CDDiary(CCoWnd* pCoWnd, LPCWSTR pszKey, CRuntimeClass*) {
    return CreateDXForm_CxSQLEditForm(pCoWnd, pszKey, RUNTIME_CLASS(CDDiary));
}

void CDDiary::SetWorkPeriodCheck(DateCheck pCheck) {
    s_pDateCheck = pCheck;
}

BOOL CDDiary::IsDateInWorkPeriod(const COleDateTime& date) {
    return s_pDateCheck == nullptr || s_pDateCheck(date) ? TRUE : FALSE;
}

// The id is returned as text because it is pasted straight into SQL. Without a record it is "-1",
// the same index OpenDraft gives a record that has no stored row yet.
CString CDDiary::GetStatementID() const {
    CDXRecord* pRecord = GetDXRecord();
    return pRecord != nullptr ? pRecord->GetDXIndex() : CString(u"-1");
}

CDDiary* CDDiary::FindOf(CWnd* pPage) {
    return dynamic_cast<CDDiary*>(GetParentWindow(pPage, RUNTIME_CLASS(CDDiary)));
}

CString CDDiary::OnGetTitleField() {
    return SqlFieldFromFullName(CString(g_pTableDailyReport->GetTableName()) + u".dDate");
}

namespace {
// Sheet numbers count from 0 while the titles count from 1, and the first sheet shows no number.
// Sheet 0 is "Визиты" and sheet 1 is "Визиты 2".
CString SheetName(LPCWSTR pszText, LPCWSTR pszKey, int nVedID) {
    CString name = Tr(pszText, pszKey);
    if (nVedID != 0) {
        CString number;
        number.Format(u" %d", nVedID + 1);
        name += number;
    }
    return name;
}
} // namespace

// Passing -1 asks for the title of the highest sheet number, held in m_nMaxSheet; GetRedirName
// follows the same rule.
CString CDDiary::GetVisitsName(int nVedID) const {
    return SheetName(u"Визиты", u"CDDiary::GetVisitsName", nVedID == -1 ? m_nMaxSheet : nVedID);
}

CString CDDiary::GetRedirName(int nVedID) const {
    return SheetName(u"Переадресация", u"CDDiary::GetRedirName", nVedID == -1 ? m_nMaxSheet : nVedID);
}

// The page is told its sheet number before it goes to the tab control, so the number is already
// there whenever the tab's window comes to be created. The title is built from the same number,
// which keeps the two in step.
void CDDiary::AddVisitsPage(int nVedID, BOOL bCurrent) {
    auto* pPage = new CDDiaryVisits;
    pPage->SetVedID(nVedID);
    const int nTab = m_tab.AddTab(GetVisitsName(nVedID), pPage, 1, IDI_DIARY, 1);
    if (bCurrent)
        m_tab.SetCurSel(nTab);
}

void CDDiary::AddRedirPage(int nVedID, BOOL bCurrent) {
    auto* pPage = new CDDiaryRedir;
    pPage->SetVedID(nVedID);
    const int nTab = m_tab.AddTab(GetRedirName(nVedID), pPage, 1, IDI_DIARY, 1);
    if (bCurrent)
        m_tab.SetCurSel(nTab);
}

// Runs in both directions. The header controls are bound first, on load as well as on save. The
// load half then applies remembered values, the closed-period lock and the tabs, and returns; the
// lines after that return belong to the save half alone.
void CDDiary::DoDataExchange(CDataExchange* pDX) {
    CxSQLEditForm::DoDataExchange(pDX);
    CDXX dx(pDX, this);
    const EditActions mode = GetDXEditMode();
    // A copy is not counted as new. It therefore keeps the copied header instead of the last used
    // values, and its tabs come from the branch that reads stored sheets.
    const BOOL bNew = mode == eaAddRecord && !IsCopyMode();
    CxTable_DailyReport* T = g_pTableDailyReport;

    dx.DX(m_date, IDC_DIARY_DATE, T->m_pdDate, dxRequired);
    m_place.DX(dx, IDC_DIARY_PLACE, T->m_pnWorkPlace, g_pTableWorkPlace, dxRequired);
    m_worker1.DX(dx, IDC_DIARY_WORKER1, T->m_pnWorker1, g_pTableWorkers, dxRequired);
    m_worker2.DX(dx, IDC_DIARY_WORKER2, T->m_pnWorker2, g_pTableWorkers, 0);
    m_worker3.DX(dx, IDC_DIARY_WORKER3, T->m_pnWorker3, g_pTableWorkers, 0);
    // Stays null when there is no application, no configuration of the expected type or no current
    // language; the project control is then bound without a list.
    CEnum2* pProjects = nullptr;
    if (auto* pConfig =
            g_pThisAPP != nullptr ? dynamic_cast<xConfiguration*>(g_pThisAPP->GetConfig()) : nullptr)
        if (auto* pLanguage = pConfig->GetCurrentConfigLanguage())
            pProjects = &pLanguage->m_PrjList;
    m_project.DX(dx, IDC_DIARY_PROJECT, T->m_pnProject, pProjects, dxRequired);
    // The last used place, worker and project are offered only for a new statement, each under its
    // own option. A draft is left out because it brings its own header, which these selections
    // would replace.
    if (dx.IsLoad() && bNew && cfgDiary != nullptr && m_pDraft == nullptr) {
        if (cfgDiary->LoadLastPlace.Get() != 0)
            m_place.Select(static_cast<long>(GetLastPlace()));
        if (cfgDiary->LoadLastWorker.Get() != 0)
            m_worker1.Select(static_cast<long>(GetLastWorker()));
        if (cfgDiary->LoadLastProject.Get() != 0)
            m_project.Select(static_cast<long>(GetLastProject()));
    }
    // The test uses the date stored in the record, so a statement from a closed period opens for
    // viewing only. Read-only mode is what enforces this later, because Apply returns 0 at once
    // for a read-only form. Adding and copying are not stopped here; their date is checked on
    // save.
    if (dx.IsLoad() && (mode == eaChangeRecord || mode == eaRemoveRecord) &&
        !IsDateInWorkPeriod(COleDateTime(StatementDateValue(dx.SFieldValue(T->m_pdDate))))) {
        AddError(Tr(u"Дата выходит за рамки открытого периода", kDDXKey));
        SetReadOnly(TRUE);
    }
    dx.DX(IDC_DIARY_COMMENT, T->m_pcComment, dxTrim);

    if (dx.IsLoad()) {
        // The load half can run again during the life of the form. Without this flag each run
        // would add the same tabs once more.
        if (!m_bPagesBuilt) {
            m_bPagesBuilt = TRUE;
            DDX_Control(pDX, static_cast<int>(IDC_DIARY_TABS), m_tab);
            m_nMaxSheet = -1;
            if (m_pDraft != nullptr) {
                // One visits page per sheet of the draft, in sheet order; at least one.
                std::set<int> sheets;
                for (const CStatementDraft::Visit& v : m_pDraft->visits)
                    sheets.insert(v.nVedID);
                if (sheets.empty())
                    sheets.insert(0);
                // The tab count is 0 only before the first page is added, so only that page
                // becomes current. Draft sheets 0 and 2 give the tabs "Визиты" and "Визиты 3": the
                // draft's numbers are kept and not closed up, since its visits refer to them.
                for (int v : sheets) {
                    NoteSheetNumber(v);
                    AddVisitsPage(v, m_tab.GetItemCount() == 0);
                }
            } else if (bNew) {
                // The first sheet goes through the same command as the menu entry, so it takes its
                // number in the same way and becomes current. Only this automatically added page
                // loads the last used set; sheets added later from the menu do not.
                ProcessCommand(ID_DIARY_ADD_VISITS);
                if (m_tab.GetItemCount() > 0)
                    if (auto* pFirst = dynamic_cast<CDDiaryVisits*>(m_tab.GetTab(0)))
                        pFirst->LoadLastUsedSet();
            } else if (CxSQL* pSQL = CxSQL::Resolve(nullptr)) {
                // The stamp is read before the sheet numbers, so a sheet stored by another
                // workstation in between makes the stamps differ on save. A copy takes no stamp,
                // because it changes no stored statement.
                const CString S = GetStatementID();
                if (mode == eaChangeRecord || mode == eaRemoveRecord)
                    m_sLoadedStamp = ReadStamp(S);
                // Visits tabs first, each kind in the order the server gives its sheets.
                for (int bRedir = 0; bRedir < 2; ++bRedir) {
                    const CString table =
                        bRedir ? g_pTableDailyRedirects->GetTableName() : g_pTableDailyVisits->GetTableName();
                    CxResult r = pSQL->Query(u"SELECT * FROM " + table + u" WHERE " + table + u".nReportID=" +
                                             S + u" GROUP BY " + table + u".nVedID");
                    // Grouping by nVedID gives one row per sheet, whatever number of visits it
                    // holds: rows on sheets 0, 0, 0 and 1 open two tabs. Each number is noted
                    // before its page is added. No tab is made current here.
                    while (r.isValid() && r.FetchRow()) {
                        const int v = static_cast<int>(r.LFieldValue(u"nVedID"));
                        NoteSheetNumber(v);
                        if (bRedir)
                            AddRedirPage(v, FALSE);
                        else
                            AddVisitsPage(v, FALSE);
                    }
                }
            }
        }
        SetInfobarStringIcon(
            Tr(u"Дневник\nЕжедневный отчет по выдаче материалов и оказанию услуг", u"msgDiaryInfo"),
            IDI_DIARY);
        AddControlTip(IDC_DIARY_ADDPAGE, Tr(u"Добавить ведомость", u"msgAddVedomost"));
        return;
    }
    // A checksum is never computed again once stored: every save asks for a new one.
    dx.SetFieldNull(T->m_pnCrc);
    // The load check saw only the stored date. This one looks at the date now in the control,
    // which covers new statements and copies as well as an existing statement whose date was moved
    // into a closed period.
    if (!IsDateInWorkPeriod(m_date.GetDate()))
        dx.Fail(&m_date, Tr(u"Дата выходит за рамки открытого периода", kDDXKey));
}

void CDDiary::OnFloatingInit(UINT nFlag) {
    if (nFlag == 0) {
        RegisterFloatCtrl(new CFloatingCtrl(IDOK, 10));
        RegisterFloatCtrl(new CFloatingCtrl(IDCANCEL, 10));
        RegisterFloatCtrl(new CFloatingCtrl(IDC_DIARY_HEADER, 13));
        if (CWnd* pFrame = GetDlgItem(IDC_DIARY_HEADER)) {
            auto* pSizer = new CSizer;
            m_layouts.Add(pSizer);
            pSizer->SubclassWindow(pFrame->m_hWnd);
            // Each pair is a field and the id its caption has in the dialog template, for example
            // the date with 5185. An id changed in the template has to be changed here too, or the
            // caption drops out of its field's block.
            const UINT blocks[][2] = {{IDC_DIARY_DATE, 5185},    {IDC_DIARY_PLACE, 5186},
                                      {IDC_DIARY_WORKER1, 5187}, {IDC_DIARY_WORKER2, 5188},
                                      {IDC_DIARY_WORKER3, 5189}, {IDC_DIARY_PROJECT, 5204},
                                      {IDC_DIARY_COMMENT, 5190}};
            for (const auto& block : blocks) {
                auto* pBlock = new CSizerBlock;
                pBlock->AddWindow(block[0], 13, block[0] == IDC_DIARY_COMMENT ? 20 : 1);
                pBlock->AddWindow(block[1], 5, 0);
                pSizer->AddBlock(pBlock);
            }
            pSizer->Init();
        }
        // The rule is tied to the header at both ends and has to be registered before the tabs,
        // because its pointer is handed to the tab control's entry on the following line.
        auto* pRule =
            RegisterFloatCtrl(new CFloatingCtrl(0.0, 1.0, IDC_DIARY_HEADER, IDC_DIARY_HEADER, 0, 0));
        RegisterFloatCtrl(new CFloatingCtrl(IDC_DIARY_TABS, 15, nullptr, pRule));
        RegisterFloatCtrl(new CFloatingCtrl(IDC_DIARY_ADDPAGE, 6));
        RegisterFloatCtrl(new CFloatingCtrl(6579, 6));
    }
    CxSQLEditForm::OnFloatingInit(nFlag);
}

// On a read-only form the two add commands get null at once, without asking the base class, so no
// sheet can be added. For printing, the page in the current tab is asked first; if it has no
// handler, or there is no current tab, the base class decides.
CCoWnd* CDDiary::CanProcessCommand(UINT nID) {
    if (nID == ID_DIARY_ADD_VISITS || nID == ID_DIARY_ADD_REDIR)
        return isReadOnly() ? nullptr : this;
    if (nID == kPrintCommand && m_tab.GetSafeHwnd() != nullptr) {
        const int nCurrent = m_tab.GetCurrentIndex();
        if (nCurrent >= 0)
            if (CCoWnd* pPage = m_tab.GetTab(nCurrent))
                if (CCoWnd* pHandler = pPage->CanProcessCommand(nID))
                    return pHandler;
    }
    return CxSQLEditForm::CanProcessCommand(nID);
}

// Both kinds of sheet take their number from the same TakeSheetNumber call, and they take it
// before the page is built because title and page both need it. A new visits sheet becomes the
// current tab, while a new referral sheet is added behind the one in use.
void CDDiary::ProcessCommand(UINT nID) {
    if (nID == ID_DIARY_ADD_VISITS) {
        const int v = TakeSheetNumber();
        AddVisitsPage(v, TRUE);
        return;
    }
    if (nID == ID_DIARY_ADD_REDIR) {
        const int v = TakeSheetNumber();
        AddRedirPage(v, FALSE);
        return;
    }
    CxSQLEditForm::ProcessCommand(nID);
}

// A click on the add button is fully handled here and goes no further. A changed place, main
// worker or project is only noted in passing, and the message still reaches the base class. The
// second and third workers are not remembered.
LRESULT CDDiary::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) {
        const UINT nID = LOWORD(wParam);
        const UINT nCode = HIWORD(wParam);
        if (nID == IDC_DIARY_ADDPAGE && nCode == BN_CLICKED) {
            OnAddPageButton();
            return 0;
        }
        if (nCode == CBN_SELCHANGE &&
            (nID == IDC_DIARY_PLACE || nID == IDC_DIARY_WORKER1 || nID == IDC_DIARY_PROJECT))
            OnHeaderSelChange();
    }
    return CxSQLEditForm::WindowProc(message, wParam, lParam);
}

// The menu only returns the chosen id, and the command is then sent on through
// OnProcessContextMenuCommand with the button as its source. A result of 0 means nothing was
// chosen.
void CDDiary::OnAddPageButton() {
    CMenu menu;
    if (!menu.LoadMenu(IDR_DIARY_ADDPAGE))
        return;
    CMenu* pPopup = menu.GetSubMenu(0);
    CWnd* pButton = GetDlgItem(IDC_DIARY_ADDPAGE);
    if (pPopup == nullptr || pButton == nullptr)
        return;
    const UINT nChosen = XTrackPopupMenu(pPopup, pButton, xtpmReturnOnly | xtpmModalSearch);
    if (nChosen != 0)
        OnProcessContextMenuCommand(nChosen, pButton);
}

// All three values are stored whichever one changed, so they describe the same header. The load
// half of DoDataExchange offers them again for the next new statement.
void CDDiary::OnHeaderSelChange() {
    SetLastPlace(static_cast<int>(m_place.GetRowID(nullptr)));
    SetLastWorker(static_cast<int>(m_worker1.GetRowID(nullptr)));
    SetLastProject(static_cast<int>(m_project.GetRowID(nullptr)));
}

// Prepares the record after the base class has taken it. With a draft, the draft's header is
// written into the record, so the later load shows it like stored data. For a copy only the folder
// data is set again. Other actions leave the record as the base class set it.
void CDDiary::OnSetRecord(CDXRecord* pRecord, EditActions action, CDXList* pList, BOOL bKeepOwnership) {
    CxSQLEditForm::OnSetRecord(pRecord, action, pList, bKeepOwnership);
    CxTable_DailyReport* T = g_pTableDailyReport;
    auto* pSQLRecord = dynamic_cast<CDXRecordSQL*>(pRecord);
    if (pSQLRecord != nullptr && m_pDraft != nullptr && action == eaAddRecord) {
        // The header comes from the draft; the controls load it from the record as from a row.
        const CStatementDraft& d = *m_pDraft;
        if (d.date.GetStatus() == COleDateTime::valid)
            pSQLRecord->SetFieldValue(T->m_pdDate, d.date);
        // A value of -1 in the draft means that nothing was given. The field is then left alone,
        // so a draft without a third worker does not put -1 into nWorker3.
        for (const auto& [pField, nValue] : {std::pair<CxField*, int>{T->m_pnWorkPlace, d.nWorkPlace},
                                             {T->m_pnWorker1, d.nWorker1},
                                             {T->m_pnWorker2, d.nWorker2},
                                             {T->m_pnWorker3, d.nWorker3},
                                             {T->m_pnProject, d.nProject}}) {
            if (nValue != -1)
                pSQLRecord->SetFieldValue(pField, static_cast<LONG>(nValue));
        }
        pSQLRecord->SetFieldValue(T->m_pcComment, d.sComment.GetString());
        // Group 0 means the draft names no folder, and the record then keeps the folder data it
        // already has.
        if (d.nGroupID != 0)
            pSQLRecord->SetFolderData(d.nGroupID, 0,
                                      FieldNameFromFull(T->m_pbIsFolder->GetUpdateSQLFieldName()).GetString(),
                                      T->m_pnGroupID);
        return;
    }
    if (action != eaCopyRecord)
        return;
    if (pSQLRecord != nullptr) {
        // The group is read from the record itself, so the copy stays in the folder of the
        // statement it was made from.
        const LONG nGroup = static_cast<LONG>(pSQLRecord->LFieldValue(T->m_pnGroupID->GetColumn()));
        // The record quotes the flag as one column name, so it goes without its table.
        pSQLRecord->SetFolderData(nGroup, 0,
                                  FieldNameFromFull(T->m_pbIsFolder->GetUpdateSQLFieldName()).GetString(),
                                  T->m_pnGroupID);
    }
}

// Opens an unsaved statement filled from the draft, or returns null when the user may not add
// statements or when the form or its record cannot be created. The access check comes first, so a
// refused user causes no form to be created.
CDXForm* CDDiary::OpenDraft(const CStatementDraft& draft) {
    const CString table = g_pTableDailyReport->GetTableName();
    if (!CheckEditAccess(CDXFormSelfReg::AccessObjectFor(&CDDiary::CreateDXForm_CDDiary, table), eaAddRecord))
        return nullptr;
    // Each draft gets a key of its own, so that several drafts open side by side.
    static int s_nDraft = 0;
    CString key;
    // The counter goes up with each call: the first draft's key ends in "draft 1 : 0" and the next
    // one's in "draft 2 : 0".
    key.Format(u"%s : draft %d : 0", table.GetString(), ++s_nDraft);
    CDXListSQLSimple list;
    list.SetDXEditorClass(&CDDiary::CreateDXForm_CDDiary);
    CDXForm* pForm = list.CreateDXEditor(key);
    auto* pDiary = dynamic_cast<CDDiary*>(pForm);
    if (pDiary == nullptr) {
        AddError(Tr(u"Ошибка создания документа", u"CxSQLEditForm::CreateDXForm_CxSQLEditForm"));
        return nullptr;
    }
    CDXRecord* pRecord = list.AllocateDXRecord(table, -1);
    if (pRecord == nullptr)
        return nullptr;
    pRecord->SetDXIndex(u"-1");
    // The draft must be in place before SetDXRecord, because OnSetRecord looks at m_pDraft to
    // decide whether to fill the header from it. Set later, it would leave the header without the
    // draft's values.
    pDiary->SetDraft(draft);
    pForm->SetDXRecord(pRecord, eaAddRecord, &list, FALSE);
    pForm->DoDXForm();
    pForm->ReleaseDXForm();
    return pForm;
}

// Goes through the visits tabs in order and stops at the first one that has a row for the client.
// The search needs a live page, so missing windows are created on the way. Pages opened like this
// stay open, and a later save writes them too. If no page has the client, the current tab does not
// change.
void CDDiary::SelectClient(int nClientID) {
    for (int i = 0; i < m_tab.GetItemCount(); ++i) {
        TAB_WINDOWS* pTab = m_tab.GetTabData(i);
        // A tab may hold a page object or only the class it will be created from. Looking at both
        // finds the visits tabs without creating the referral pages.
        const bool bVisits =
            dynamic_cast<CDDiaryVisits*>(pTab->m_pCoWnd) != nullptr ||
            (pTab->m_pClass != nullptr && pTab->m_pClass->IsDerivedFrom(RUNTIME_CLASS(CDDiaryVisits)));
        if (!bVisits)
            continue;
        if (pTab->m_pWnd == nullptr || pTab->m_pWnd->GetSafeHwnd() == nullptr)
            m_tab.CreateTabWindow(i);
        auto* pPage = dynamic_cast<CDDiaryVisits*>(m_tab.GetTab(i));
        if (pPage != nullptr && pPage->SelectClientRow(nClientID)) {
            m_tab.SetCurSel(i);
            return;
        }
    }
}

// Creates only the windows that are still missing, so pages already opened keep what the user
// typed. Apply needs this for a draft because CheckDuplicate passes over tabs without a window.
void CDDiary::CreateAllPages() {
    for (int i = 0; i < m_tab.GetItemCount(); ++i) {
        TAB_WINDOWS* pTab = m_tab.GetTabData(i);
        if (pTab->m_pWnd == nullptr || pTab->m_pWnd->GetSafeHwnd() == nullptr)
            m_tab.CreateTabWindow(i);
    }
}

// Condenses the statement into one string that changes when its header, visits or referrals
// change. Three visits with a highest ROWID of 120 give a part starting "3.120.", followed by the
// sum of their row checksums; a sum does not depend on the order of the rows. IFNULL matters for a
// statement without sheets: CONCAT with a NULL is NULL, and CONCAT_WS would silently leave that
// part out. The result is empty when there is no connection, the query fails or the statement no
// longer exists.
CString CDDiary::ReadStamp(const CString& sReportID) {
    CxSQL* pSQL = CxSQL::Resolve(nullptr);
    if (pSQL == nullptr)
        return CString();
    const CString S = sReportID;
    CxResult r = pSQL->Query(
        u"SELECT CONCAT_WS('|',dDate,nWorkPlace,nWorker1,nWorker2,nWorker3,nProject,cComment,nGroupID,"
        u"(SELECT "
        u"CONCAT(COUNT(*),'.',IFNULL(MAX(ROWID),0),'.',IFNULL(SUM(CRC32(CONCAT_WS(',',nVedID,NPP,nItem,"
        u"nClientID,nCount))),0)) FROM " +
        CString(g_pTableDailyVisits->GetTableName()) + u" WHERE nReportID=" + S +
        u"),(SELECT "
        u"CONCAT(COUNT(*),'.',IFNULL(SUM(CRC32(CONCAT_WS(',',nVedID,nItem,nCount,nConsultKey))),0)) FROM " +
        CString(g_pTableDailyRedirects->GetTableName()) + u" WHERE nReportID=" + S + u")) FROM " +
        CString(g_pTableDailyReport->GetTableName()) + u" WHERE ROWID=" + S);
    return r.isValid() && r.FetchRow() ? CString(r.SFieldValue(0)) : CString();
}

// Adds to the set without clearing it, and adds nothing if the database cannot be read. Only what
// is stored at the time of the call is seen, so it has to run before the save replaces or deletes
// the visits.
void CDDiary::ReadStoredClients(const CString& sReportID, std::set<int>& clients) {
    CxSQL* pSQL = CxSQL::Resolve(nullptr);
    if (pSQL == nullptr)
        return;
    CxResult r = pSQL->Query(u"SELECT DISTINCT nClientID FROM " +
                             CString(g_pTableDailyVisits->GetTableName()) + u" WHERE nReportID=" + sReportID);
    while (r.isValid() && r.FetchRow())
        clients.insert(static_cast<int>(r.LFieldValue(u"nClientID")));
}

// Stops at the first table that fails. Tables already emptied are restored only by the caller's
// rollback, so this has to be called inside a transaction.
BOOL CDDiary::DeleteSheets(const CString& sReportID) {
    CxSQL* pSQL = CxSQL::Resolve(nullptr);
    if (pSQL == nullptr)
        return FALSE;
    for (CxTable* pTable :
         {static_cast<CxTable*>(g_pTableDailyVisits), static_cast<CxTable*>(g_pTableDailyVisitsSubHDR),
          static_cast<CxTable*>(g_pTableDailyRedirects)}) {
        CxResult r =
            pSQL->Query(u"DELETE FROM " + CString(pTable->GetTableName()) + u" WHERE nReportID=" + sReportID);
        if (!r.isValid())
            return FALSE;
    }
    return TRUE;
}

// Sets each client's last visit date to the latest date among all statements holding a visit of
// that client. It has to run after this save's visits and header are written, or it would miss
// them. An empty set is a success with nothing to do, which also keeps JoinIDs from producing an
// empty list.
BOOL CDDiary::UpdateLastVisits(const std::set<int>& clients) {
    if (clients.empty())
        return TRUE;
    CxSQL* pSQL = CxSQL::Resolve(nullptr);
    if (pSQL == nullptr)
        return FALSE;
    const CString ids = JoinIDs(clients);
    const CString C = g_pTableClientData->GetTableName();
    // One row per client with the latest statement date: a client with visits in two statements
    // gets the later of the two dates. Both branches below use this same query.
    const CString latest =
        u"SELECT dv.nClientID,max(dDate) as dDate FROM " + CString(g_pTableDailyReport->GetTableName()) +
        u" as dr join " + CString(g_pTableDailyVisits->GetTableName()) +
        u" as dv on dv.nReportID=dr.rowid WHERE dv.nClientID in (" + ids + u")  group by nClientID";
    // The single-statement update serves connections that are not CxMySQL or do not read committed
    // data. The row-locking branch further down relies on seeing what others have just committed,
    // which is why it depends on this test.
    auto* pMySQL = dynamic_cast<CxMySQL*>(pSQL);
    if (pMySQL == nullptr || !pMySQL->ReadsCommitted()) {
        // A client with no visit left in any statement is not in the derived table and keeps the date.
        CxResult r = pSQL->Query(u"update " + C + u",(" + latest + u") as t1 SET " + C +
                                 u".dLastVisitDate=t1.dDate where " + C + u".ROWID=t1.nClientID");
        return r.isValid() ? TRUE : FALSE;
    }
    // The join above reads the visits with shared locks, waiting for every other save holding an
    // unwritten visit of these clients while that save waits for these clients: a deadlock. The
    // clients' rows are locked instead, in key order as every save locks them, and only then are
    // the visits read, as others committed them: a save that comes later waits here and reads
    // this one's visits.
    CxResult stored = pSQL->Query(u"SELECT ROWID,dLastVisitDate FROM " + C + u" WHERE ROWID IN (" + ids +
                                  u") ORDER BY ROWID FOR UPDATE");
    if (!stored.isValid())
        return FALSE;
    // The dates are held as SQL text, either a quoted value or the word NULL. Old and new values
    // can then be compared as strings, and the new one goes into the update unchanged.
    std::map<int, CString> before;
    while (stored.FetchRow(-1)) {
        LPCTSTR pszDate = stored.RSFieldValue(1);
        before[static_cast<int>(stored.LFieldValue(0))] =
            pszDate != nullptr ? SafeSQL(pszDate) : CString(u"NULL");
    }
    CxResult dates = pSQL->Query(latest);
    if (!dates.isValid())
        return FALSE;
    CAccStringT cases;
    CAccStringT changed;
    // A client with no visits left gets no row from this query, so here too the old date stays.
    // Clients missing from the table and clients whose date is already right are skipped as well.
    while (dates.FetchRow(-1)) {
        const int nClient = static_cast<int>(dates.LFieldValue(0));
        LPCTSTR pszDate = dates.RSFieldValue(1);
        const CString value = pszDate != nullptr ? SafeSQL(pszDate) : CString(u"NULL");
        const auto it = before.find(nClient);
        if (it == before.end() || it->second == value)
            continue;
        CString one;
        one.Format(u"%d", nClient);
        cases.Append(u" WHEN " + one + u" THEN " + value);
        changed.Append(one, u",");
    }
    if (changed.GetLength() == 0)
        return TRUE;
    // For clients 3 and 8 this builds CASE ROWID WHEN 3 THEN one date WHEN 8 THEN another END with
    // WHERE ROWID IN (3,8). The WHERE list must name exactly the clients that have a WHEN: a CASE
    // without ELSE gives NULL, so any further row would lose its date.
    CxResult r = pSQL->Query(u"UPDATE " + C + u" SET dLastVisitDate=CASE ROWID" + CString(cases.GetString()) +
                             u" END WHERE ROWID IN (" + CString(changed.GetString()) + u")");
    return r.isValid() ? TRUE : FALSE;
}

// Computes the checksum from the visits the pages have just applied and stores it in the
// statement's row. It must follow the pages' Apply calls, since GetAppliedVisits is its source. An
// empty result is not an error: CheckDuplicate then takes the checksum from the database row
// instead.
std::optional<UINT> CDDiary::StoreOwnChecksum(CxSQL* pSQL) {
    // Only when the opened pages hold every visit of the statement, in an order the server's
    // would give as well.
    struct Row {
        int nItem, nRow, nClient, nCount;
    };
    std::vector<Row> rows;
    int nPages = 0;
    for (int i = 0; i < m_tab.GetItemCount(); ++i) {
        TAB_WINDOWS* pTab = m_tab.GetTabData(i);
        auto* pPage = dynamic_cast<CDDiaryVisits*>(pTab->m_pCoWnd);
        const bool bVisits =
            pPage != nullptr ||
            (pTab->m_pClass != nullptr && pTab->m_pClass->IsDerivedFrom(RUNTIME_CLASS(CDDiaryVisits)));
        if (!bVisits)
            continue;
        // The rows of an unopened visits page are not in memory, so a checksum made from the other
        // pages would cover only part of the statement.
        if (pPage == nullptr || pTab->m_pWnd == nullptr || pTab->m_pWnd->GetSafeHwnd() == nullptr)
            return std::nullopt;
        ++nPages;
        for (const CDDiaryVisits::AppliedVisit& v : pPage->GetAppliedVisits())
            rows.push_back({v.nItem, v.nRow, v.nClient, v.nCount});
    }
    // Visits are fed to the checksum by item and then by row, whatever page they come from. Item
    // and row pairs (2,1), (1,3), (1,2) become (1,2), (1,3), (2,1).
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return a.nItem != b.nItem ? a.nItem < b.nItem : a.nRow < b.nRow;
    });
    // Two pages can each hold, say, item 4 in row 1. Nothing then decides which comes first, and
    // std::sort does not keep equal elements in their original order, so the checksum is given up
    // rather than made to depend on chance.
    if (nPages > 1)
        for (size_t i = 1; i < rows.size(); ++i)
            if (rows[i].nItem == rows[i - 1].nItem && rows[i].nRow == rows[i - 1].nRow)
                return std::nullopt;
    // The header is read back from the table, not from the controls, so the checksum covers the
    // values as stored. ApplyOnce has already written the row in this same transaction, which is
    // why the query finds it.
    CxResult header =
        pSQL->Query(u"SELECT nWorkPlace,nWorker1,nWorker2,nWorker3,dDate,nRegionDataID FROM " +
                    CString(g_pTableDailyReport->GetTableName()) + u" WHERE ROWID=" + GetStatementID());
    // Another organisation's statement gets no checksum here.
    if (!header.isValid() || !header.FetchRow() || header.LFieldValue(5) != 0)
        return std::nullopt;
    StatementCrc crc(header.LFieldValue(0), header.LFieldValue(1), header.LFieldValue(2),
                     header.LFieldValue(3), StatementDateValue(header.SFieldValue(4)));
    // A statement without visits still feeds one visit of zeros, so its checksum does not rest on
    // the header alone.
    if (rows.empty())
        crc.AddVisit(0, 0, 0);
    for (const Row& r : rows)
        crc.AddVisit(r.nItem, r.nClient, r.nCount);
    if (!StoreStatementChecksum(pSQL, _wtol(GetStatementID().GetString()), crc.Value()))
        return std::nullopt;
    return crc.Value();
}

// Does more than its name says: it writes every opened page, brings the checksums up to date and
// only then looks for a statement with the same checksum. It returns 1 to go on with the save and
// 0 to stop it, after which ApplyOnce rolls everything back, including the pages written here.
int CDDiary::CheckDuplicate() {
    for (int i = 0; i < m_tab.GetItemCount(); ++i) {
        TAB_WINDOWS* pTab = m_tab.GetTabData(i);
        // A page that was not opened is passed over, so its stored rows stay as they are.
        if (pTab->m_pWnd == nullptr || pTab->m_pWnd->GetSafeHwnd() == nullptr)
            continue;
        auto* pForm = dynamic_cast<CCoForm*>(pTab->m_pCoWnd);
        if (pForm != nullptr && pForm->Apply() == 0)
            return 0;
    }
    CxSQL* pSQL = CxSQL::Resolve(nullptr);
    if (pSQL == nullptr)
        return 0;
    // A removal does not compute an own checksum and ends after BuildCRC, because there is no
    // statement left to compare with others.
    const bool bRemove = GetDXEditMode() == eaRemoveRecord;
    const std::optional<UINT> nOwn = bRemove ? std::nullopt : StoreOwnChecksum(pSQL);
    if (!BuildCRC(nullptr, FALSE)) {
        AddError(Tr(u"Ошибка расчета CRC", u"msgCalcCrcError"));
        return 0;
    }
    if (bRemove)
        return 1;
    const CString R = g_pTableDailyReport->GetTableName();
    int nCrc = 0;
    if (nOwn.has_value()) {
        // The unsigned checksum becomes an int because the query below prints it with %d; a value
        // of 4294967295 is searched for as -1.
        nCrc = static_cast<int>(*nOwn);
    } else {
        CxResult own = pSQL->Query(u"SELECT nCrc FROM " + R + u" WHERE ROWID=" + GetStatementID());
        if (!own.isValid() || !own.FetchRow()) {
            AddError(Tr(u"Ошибка при работе с базой данных", u"msgDBError"));
            return 0;
        }
        // NULL (another organisation's statement gets no checksum here) reads as 0.
        nCrc = static_cast<int>(own.LFieldValue(0));
    }
    CString sCount;
    sCount.Format(u"SELECT COUNT(*) FROM %s WHERE nCrc=%d", R.GetString(), nCrc);
    CxResult count = pSQL->Query(sCount);
    if (!count.isValid() || !count.FetchRow()) {
        AddError(Tr(u"Ошибка при работе с базой данных", u"msgDBError"));
        return 0;
    }
    // The statement being saved is already in the table and counts as one match, so only a count
    // of 2 or more means another one like it. Any answer other than yes stops the save.
    if (count.LFieldValue(0) > 1 &&
        YesNo(Tr(
            u"Похожая ведомость уже имеется в базе данных, вы уверены, что хотите сохранить эту ведомость?",
            u"msgVedomoctEst")) != IDYES)
        return 0;
    return 1;
}

// Passes the state on to the header controls and then to the pages. It can be called before the
// windows exist and then does only what is possible so far.
void CDDiary::SetReadOnly(int bReadOnly) {
    CxSQLEditForm::SetReadOnly(bReadOnly);
    if (GetSafeHwnd() == nullptr)
        return;
    // The header takes no edit and no new sheet either, and shows it greyed.
    for (UINT nID : {IDC_DIARY_DATE, IDC_DIARY_PLACE, IDC_DIARY_WORKER1, IDC_DIARY_WORKER2, IDC_DIARY_WORKER3,
                     IDC_DIARY_PROJECT, IDC_DIARY_COMMENT, IDC_DIARY_ADDPAGE})
        if (CWnd* pControl = GetDlgItem(static_cast<int>(nID)))
            pControl->EnableWindow(bReadOnly == 0 ? TRUE : FALSE);
    // On the first load of a statement from a closed period, DoDataExchange calls this before the
    // tab control is attached, so the call ends here.
    if (m_tab.GetSafeHwnd() == nullptr)
        return;
    for (int i = 0; i < m_tab.GetItemCount(); ++i) {
        // The casts give null for a tab that has no page object yet, and such a tab is skipped.
        if (auto* pVisits = dynamic_cast<CDDiaryVisits*>(m_tab.GetTab(i)))
            pVisits->FollowReadOnly(pVisits->GetGrid(), bReadOnly);
        else if (auto* pRedir = dynamic_cast<CDDiaryRedir*>(m_tab.GetTab(i)))
            pRedir->FollowReadOnly(pRedir->GetGrid(), bReadOnly);
    }
}

// Saves the form and returns 1 on success or 0 when nothing was stored. The form keeps the user's
// input in between, which is what makes it possible to run the whole transaction again.
int CDDiary::Apply() {
    if (isReadOnly())
        return 0;
    CxSQL* pSQL = CxSQL::Resolve(nullptr);
    CDXRecord* pRecord = GetDXRecord();
    if (pSQL == nullptr || pRecord == nullptr)
        return 0;
    // A draft's pages hold rows only their windows write. A copy takes only the sheets whose page
    // was opened, as every save writes only opened pages.
    if (m_pDraft != nullptr)
        CreateAllPages();
    // A save locks its own rows and then the clients' rows in key order, so saves on other
    // workstations wait for one another rather than deadlock; a deadlock with some other writer
    // rolls the victim's transaction back whole, and the form, left as the user had it, runs it
    // again.
    auto* pMySQL = dynamic_cast<CxMySQL*>(pSQL);
    // Messages present before the save are kept aside. Each repeated attempt can then clear the
    // errors of the failed one without losing what was reported earlier.
    const CString sEarlier = g_pThisAPP != nullptr ? g_pThisAPP->GetErrorMessage(FALSE) : CString();
    const auto restoreErrors = [&sEarlier] {
        if (g_pThisAPP != nullptr) {
            g_pThisAPP->ClearErrors();
            if (!sEarlier.IsEmpty())
                g_pThisAPP->AddErrorMessage(sEarlier);
        }
    };
    // There are at most five attempts, numbered 0 to 4. The pauses between them are 20, 40, 60 and
    // 80 ms, so the waiting adds up to no more than 200 ms.
    for (int nAttempt = 0;; ++nAttempt) {
        // Clears the memory of the last failure, so a lock conflict from an earlier attempt is not
        // taken for the reason this one failed.
        if (pMySQL != nullptr)
            pMySQL->ForgetLastFailure();
        if (ApplyOnce(pSQL, pRecord))
            return 1;
        // A failure that has nothing to do with locks, such as a rejected field, a changed
        // statement or the user's refusal of a duplicate, ends here with its own messages left in
        // place.
        if (pMySQL == nullptr || !pMySQL->LastFailureWasLockConflict())
            return 0;
        // Only a deadlock is tried again. Any other lock conflict, or a deadlock on the fifth
        // attempt, gives the user the busy message.
        if (!pMySQL->LastFailureWasDeadlock() || nAttempt == 4) {
            // The server's text tells the user nothing they can act on.
            restoreErrors();
            AddError(Tr(u"Ведомость не сохранена: база данных занята сохранением на других рабочих местах. "
                        u"Попробуйте сохранить ее еще раз.",
                        u"CDDiary::Apply"));
            return 0;
        }
        // A moment apart, so that the same transactions do not meet again at once.
        std::this_thread::sleep_for(std::chrono::milliseconds(20 * (nAttempt + 1)));
        restoreErrors();
    }
}

// One attempt at the save, with each step run only if the one before succeeded. The order matters:
// the header goes in before the pages, which belong to its row, and the last visit dates come at
// the end, when all visits are written. Whatever fails inside the transaction leads to a rollback
// and a false result.
bool CDDiary::ApplyOnce(CxSQL* pSQL, CDXRecord* pRecord) {
    const EditActions mode = GetDXEditMode();
    // Kept because storing a new statement gives the record a new index. The old one is needed for
    // reading the stored rows and for putting the record back after a rollback.
    const CString sKeyBefore = pRecord->GetDXIndex();
    bool bDone = false;
    // Read committed: the save's deletes and reads take no gap locks, which saves of other
    // statements would meet, and the last visits are read as committed once the clients are locked.
    auto* pMySQL = dynamic_cast<CxMySQL*>(pSQL);
    if (pMySQL != nullptr ? pMySQL->StartReadCommittedTransaction() : pSQL->StartTransaction()) {
        // First of all, so that a save of this statement on another workstation is waited for and
        // then seen: the statement as it was when the form read it, or the save stops here.
        if ((mode == eaChangeRecord || mode == eaRemoveRecord) && !m_sLoadedStamp.IsEmpty()) {
            CxResult locked =
                pSQL->Query(u"SELECT ROWID FROM " + CString(g_pTableDailyReport->GetTableName()) +
                            u" WHERE ROWID=" + sKeyBefore + u" FOR UPDATE");
            // The stamp is compared only once the row lock is held, so another save cannot slip in
            // between the check and the write. The message is shown only for a real difference; a
            // failed lock query returns without it, and Apply then judges the kind of failure.
            if (!locked.isValid() || ReadStamp(sKeyBefore) != m_sLoadedStamp) {
                if (locked.isValid())
                    AddError(Tr(u"Ведомость изменена на другом рабочем месте после того, как вы ее открыли. "
                                u"Закройте ее и откройте снова.",
                                u"CDDiary::Apply"));
                pSQL->Rollback();
                return false;
            }
        }
        std::set<int> clients;
        // Clients of visits this save takes away need a new date as well, and after the pages have
        // written their rows those clients could no longer be found.
        if (mode != eaAddRecord)
            ReadStoredClients(sKeyBefore, clients);
        // Runs the save half of DoDataExchange, so a date in a closed period already stops the
        // save at this point, before the header is written.
        bool bStep = UpdateData(TRUE) != FALSE;
        // The statement's own sheets go with it; only other rows referring to it keep it.
        if (bStep && mode == eaRemoveRecord)
            bStep = DeleteSheets(sKeyBefore) &&
                    IsSafeToDelete(g_pTableDailyReport, pRecord->GetROWIDIndex(), FALSE) != FALSE;
        // Writes or deletes the header row. CheckDuplicate needs this done first, because it reads
        // the header back by the id the statement has now.
        if (bStep)
            bStep = ApplyDXFormAction() != FALSE;
        if (bStep && mode != eaRemoveRecord)
            bStep = CheckDuplicate() != 0;
        if (bStep) {
            // The rows stored now are those read above, less the opened pages' old rows, plus
            // what the opened pages wrote, whose clients they added to the form's set.
            clients.insert(m_clients.begin(), m_clients.end());
            bStep = UpdateLastVisits(clients) != FALSE;
        }
        // What this save leaves is what the form holds from now on.
        const CString sSaved = bStep && mode == eaChangeRecord ? ReadStamp(GetStatementID()) : CString();
        // The new stamp was read before this commit, while the row was still locked. Read
        // afterwards, it could include another workstation's change and hide it from the next
        // check. The form takes it over only if the commit succeeds, since after a rollback the
        // old stamp is still the right one.
        bDone = bStep && pSQL->Commit();
        if (!bDone)
            pSQL->Rollback();
        else if (mode == eaChangeRecord)
            m_sLoadedStamp = sSaved;
    }
    if (!bDone && pRecord->GetDXIndex() != sKeyBefore) {
        // The row the record names was rolled back: the next OK inserts it again.
        pRecord->SetDXIndex(sKeyBefore);
    }
    return bDone;
}

namespace {

// Makes the form known under its name and table, so that it can be opened without code that names
// CDDiary directly. Both ways of creating an editor lead to CreateDXForm_CDDiary.
class CDXFormSelfReg_CDDiary : public CDXFormSelfReg {
public:
    CString GetFormName() override { return u"CDDiary"; }
    // The table object may not exist yet when the name is asked for, and the literal name stands
    // in for it then.
    CString GetFormTable() override {
        return g_pTableDailyReport != nullptr ? g_pTableDailyReport->GetTableName() : u"dailyreport";
    }
    DXEditorFactory GetEditorClass() override { return &CDDiary::CreateDXForm_CDDiary; }
    CDXForm* CreateEditorForm(CCoWnd* pCoWnd, LPCWSTR pszKey) override {
        return CDDiary::CreateDXForm_CDDiary(pCoWnd, pszKey, nullptr);
    }
};
CDXFormSelfReg_CDDiary s_diaryForm;

} // namespace
