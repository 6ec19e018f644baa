/*
 * Takes one client's visits for one day, service point and worker from a small form and writes
 * them as lines of a daily statement. While the user edits, the item in the grid's first column
 * decides how its second column is edited: a plain number, or a list of allowed choices. On
 * saving, control runs one way: grid rows become item and count pairs, the pairs get row numbers,
 * the header fields are checked, the statement is found or created, the lines are added, and the
 * checksum and last visit date follow. A failure at one stage stops the later ones, and undoing
 * what was already written is left to the caller's transaction.
 */
#include "tandor2/clients/CDClientsVisitsAdd.h"

#include <cstdlib>
#include <iterator>
#include <set>

#include "dbcore/sqlforms/CDXRecordSQL.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/controls/CxComboList.h"
#include "pelmarlib/controls/CxTab.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/core/Tips.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/lists/CxInplaceObject.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/WinApi.h"
#include "platform/win/controls/DateTimeStyles.h"
#include "platform/win/controls/ListViewStyles.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/database/RegisterEnums.h"
#include "tandor2/database/StatementChecksum.h"
#include "tandor2/shell/ProgramOptions.h"
#include "tandor2/statements/CDDiary.h"

IMPLEMENT_DYNCREATE(CDClientsVisitsAdd, CxDialog)

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kEdit = kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
// The fields are 14 units high, as on the statement form: they write with the big edit font.
const DLGITEMTEMPLATE kItems[] = {
    {u"STATIC", u"Дата предоставления услуг:", 5185, kChild, 0, 6, 6, 110, 8},
    {DATETIMEPICK_CLASS, u"", IDC_VISITS_ADD_DATE, kChild | WS_TABSTOP, 0, 120, 4, 70, 14},
    {u"STATIC", u"Пункт предоставления услуг:", 5186, kChild, 0, 6, 22, 110, 8},
    {u"EDIT", u"", IDC_VISITS_ADD_PLACE, kEdit, 0, 120, 20, 170, 14},
    {u"STATIC", u"Основной социальный работник:", 5187, kChild, 0, 6, 38, 110, 8},
    {u"EDIT", u"", IDC_VISITS_ADD_WORKER, kEdit, 0, 120, 36, 170, 14},
    {WC_LISTVIEWW, u"", IDC_VISITS_ADD_GRID, kChild | WS_BORDER | WS_TABSTOP | LVS_REPORT, 0, 6, 54, 284, 64},
};
const DLGTEMPLATE kTemplate{.style = WS_CHILD | DS_CONTROL | DS_SETFONT,
                            .exStyle = 0,
                            .x = 0,
                            .y = 0,
                            .cx = 296,
                            .cy = 122,
                            .caption = u"",
                            .fontName = u"MS Shell Dlg",
                            .pointSize = 8,
                            .items = kItems,
                            .itemCount = std::size(kItems)};
const platform::DialogRegistration s_template(u"tandor2", platform::ResourceModuleKind::Program,
                                              IDD_CLIENT_VISITS_ADD, kTemplate);

constexpr LPCWSTR kApplyKey = u"CDClientsVisitsAdd::OnApply";
constexpr LPCWSTR kGridKey = u"CDClientsVisitsAdd::CGridCtrlThis::Init";
// Keeps bits 16 to 27 of nType, so the bits below may vary within a group. For example 0x40003
// masked gives 0x40000, which equals kServices.
constexpr int kGroupMask = 0x0FFF0000;
constexpr int kServices = 0x40000;
constexpr int kConsultations = 0x70000;
constexpr DWORD kAlignLeft = 0;
constexpr DWORD kAlignRight = 2;

// Without an application object the text comes back untranslated, so the callers need no check of
// their own.
LPCWSTR Tr(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? g_pThisAPP->TranslateString(pszText, pszKey, TRUE) : pszText;
}

void AddError(LPCWSTR pszText) {
    if (g_pThisAPP != nullptr)
        g_pThisAPP->AddErrorMessage(pszText);
}

// nType and nSpecFlags of a material or service; false when it is not in the directory.
bool ReadItem(int nItem, int& nType, int& nSpecFlags) {
    CxSQL* pSQL = CxSQL::Resolve(nullptr);
    // An id of zero or less is refused without a query. That covers an empty or non-numeric cell,
    // which Number reads as 0.
    if (pSQL == nullptr || g_pTableMaterials == nullptr || nItem <= 0)
        return false;
    const CString t = g_pTableMaterials->GetTableName();
    CxResult row = pSQL->QueryEx(u"SELECT %s.nType,%s.nSpecFlags FROM %s WHERE ROWID=%d", t.GetString(),
                                 t.GetString(), t.GetString(), nItem);
    if (!row.isValid() || !row.FetchRow())
        return false;
    // The outputs are set only once the row has been read, so on false the caller's variables keep
    // their values. Callers therefore start them at 0.
    nType = static_cast<int>(row.LFieldValue(static_cast<LONG>(0)));
    nSpecFlags = static_cast<int>(row.LFieldValue(static_cast<LONG>(1)));
    return true;
}

// Reads the leading number and stops at the first other character: "12 x" gives 12, while empty
// text or text without a number gives 0.
int Number(const CString& text) {
    return static_cast<int>(std::strtol(text.ToUtf8().c_str(), nullptr, 10));
}

// A value of 0.0 is 30 December 1899, the zero point of COleDateTime, so it is taken as no date
// even when its status is valid.
bool IsValidDate(const COleDateTime& date) {
    return date.GetStatus() == COleDateTime::valid && date.m_dt != 0.0;
}

} // namespace

// ---- the grid

CDClientsVisitsAdd::CGridCtrlThis::CGridCtrlThis() {
    SetStateVariableName(u"Visits");
}

void CDClientsVisitsAdd::CGridCtrlThis::OnPreCreateInplaceObjectWindow(int nRow, int nColumn,
                                                                       CxInplaceObject* pObject) {
    CGridCtrl::OnPreCreateInplaceObjectWindow(nRow, nColumn, pObject);
    if (nColumn == 0) {
        if (auto* pCombo = dynamic_cast<CxSqlComboList*>(pObject))
            pCombo->SetControlInfo(g_pTableMaterials);
        return;
    }
    // Column 1 has a list here only after OnAfterEditFormat gave the cell that class. For a
    // material the cast gives null and the plain editor is left as it is.
    auto* pList = nColumn == 1 ? dynamic_cast<CxComboList*>(pObject) : nullptr;
    if (pList == nullptr)
        return;
    // The flags follow the item of this row, not of whichever row was edited last.
    CxString item;
    int nType = 0, nSpecFlags = 0;
    if (nRow >= 0 && SaveCell(nRow, 0, item, nullptr) == 1 && ReadItem(Number(item), nType, nSpecFlags)) {
        m_bService = (nType & kGroupMask) == kServices ? 1 : 0;
        m_nSpecFlags = nSpecFlags;
    }
    pList->Reset(10);
    pList->DisableSort();
    long nOnly = -1;
    int nOffered = 0;
    if (m_bService) {
        // A service has one choice, with id 1. CollectPairs takes a stored number other than 0 as
        // provided and writes a count of 1.
        pList->AddElement(
            1, Tr(u"Предоставлена", u"CDClientsVisitsAdd::CGridCtrlThis::OnPreCreateInplaceObjectWindow"));
        nOnly = 1;
        nOffered = 1;
    } else if (xConsAndDir* pKinds = g_pConsAndDir.Get()) {
        // A kind's ID is also tested as a bit of the item's nSpecFlags. With kinds 1, 2 and 4,
        // flags of 6 offer 2 and 4, while flags of 5 offer only 4, because kind 1 is skipped.
        for (POSITION pos = pKinds->InitScan_sEnum2(); pKinds->ScanNext_sEnum2(pos);) {
            const sEnum2* pKind = pKinds->Current_sEnum2(pos);
            // Kind 1 only marks an item counted per client.
            if (pKind->ID == 1 || (pKind->ID & m_nSpecFlags) == 0)
                continue;
            pList->AddElement(pKind->ID, pKinds->IDToString(static_cast<int>(pKind->ID)));
            nOnly = pKind->ID;
            ++nOffered;
        }
    }
    // A single choice is put into the cell for the user: the state holds the id that is saved and
    // the text holds the name that is shown. With several choices, or none, the cell is left
    // alone, and a negative row has no cell to fill.
    if (nOffered == 1 && nRow >= 0) {
        CString value;
        value.Format(u"%ld", nOnly);
        // The mode returned here is put back after the cell is filled, so a batch begun by a
        // caller is not ended early.
        const int bBatch = SetBatchMode(1);
        pList->Select(nOnly);
        if (CItemData* pCell = ItemsMapGetItemData(nRow, 1, 1)) {
            pCell->SetState(value);
            pCell->SetStateValid(1);
            pCell->SetText(pList->ID2String(static_cast<int>(nOnly)));
        }
        SetBatchMode(bBatch);
    }
}

int CDClientsVisitsAdd::CGridCtrlThis::OnAfterEditFormat(int nRow, int nColumn, CItemData* pCell,
                                                         CxString& sText) {
    const int nResult = CGridCtrl::OnAfterEditFormat(nRow, nColumn, pCell, sText);
    // Only an accepted edit of the item column in a real row goes on to rebuild the count cell.
    // Other edits keep the base class's result and leave the neighbouring cell alone.
    if (!nResult || nColumn != 0 || nRow < 0)
        return nResult;
    CxString value;
    int nType = 0, nSpecFlags = 0;
    const DX_RESULT nValue = SaveCell(nRow, 0, value, nullptr);
    CItemData* pCount = ItemsMapGetItemData(nRow, 1, 1);
    if (pCount == nullptr)
        return nResult;
    if (nValue != 1 || !ReadItem(Number(value.GetString()), nType, nSpecFlags)) {
        // An empty item cell shows no tip unless the result is 4. Either way the count cell is
        // locked below until the row holds an item that can be read from the directory.
        if (!value.IsEmpty() || nValue == 4)
            ShowErrorTip(nRow, 0, Tr(u"Ошибка", u"CDClientsVisitsAdd::CGridCtrlThis::OnAfterEditFormat"), 0);
        pCount->SetRuntimeClass(nullptr);
        pCount->SetReadOnly(1);
        return nResult;
    }
    // Starts from the settings of an ordinary material: an editable, right-aligned cell without a
    // list. Services and consultations then replace them, so nothing set for the row's previous
    // item class survives.
    m_bService = 0;
    m_nSpecFlags = 0;
    pCount->SetReadOnly(0);
    pCount->SetRuntimeClass(nullptr);
    pCount->SetAlign(kAlignRight);
    const int nGroup = nType & kGroupMask;
    // Only these two groups use a list. For a service the stored number says whether it was
    // provided, and for a consultation it is the id of the kind, so neither is typed as a
    // quantity.
    if (nGroup == kServices || nGroup == kConsultations) {
        m_bService = nGroup == kServices ? 1 : 0;
        m_nSpecFlags = nSpecFlags;
        pCount->SetRuntimeClass(RUNTIME_CLASS(CxComboList));
        pCount->SetAlign(kAlignLeft);
        // A kind chosen for the previous item means nothing for this one.
        pCount->SetText(u"");
        pCount->SetState(u"");
        pCount->SetStateValid(0);
        // Created at once, so that a single allowed kind is filled in now.
        if (CxInplaceObject* pObject = CreateInplaceObject(nRow, 1, pCount)) {
            (void)pObject;
            // The list was needed only to fill the cell, so it is dropped if the cell does not
            // keep an inactive editor. The current cell is excepted, since the user may be about
            // to work in it.
            if (pCount->IsRemoveInactive() && !(nRow == m_nCurRow && m_nCurColumn == 1))
                pCount->SetInplacedObject(nullptr);
        }
    }
    return nResult;
}

// ---- the page

CDClientsVisitsAdd::CDClientsVisitsAdd() : CxDialog(IDD_CLIENT_VISITS_ADD) {}

CDClientsVisitsAdd::~CDClientsVisitsAdd() = default;

void CDClientsVisitsAdd::DoDataExchange(CDataExchange* pDX) {
    CxDialog::DoDataExchange(pDX);
    // The controls are attached and filled once, on the first loading pass; a second pass would
    // register the grid's columns again. Saving passes do nothing here, because ApplyVisits reads
    // the controls directly.
    if (pDX->m_bSaveAndValidate || m_bLoaded)
        return;
    m_bLoaded = 1;
    DDX_Control(pDX, static_cast<int>(IDC_VISITS_ADD_DATE), m_date);
    m_place.DX(pDX, IDC_VISITS_ADD_PLACE, g_pTableWorkPlace, 0, nullptr, nullptr);
    m_worker.DX(pDX, IDC_VISITS_ADD_WORKER, g_pTableWorkers, 0, nullptr, nullptr);
    DDX(pDX, IDC_VISITS_ADD_GRID, m_grid);
    m_date.SetDate(CxOleDateTime(COleDateTime::GetCurrentTime()));
    m_grid.Begin();
    // The order of registration fixes the column numbers. The rest of the code addresses the item
    // as column 0 and the count as column 1, so a new column has to come after them.
    m_grid.RegisterColumn(Tr(u"Услуга или материал", kGridKey), 100, 0, 1, static_cast<UINT>(-1));
    m_grid.RegisterColumn(Tr(u"Выполнение или количество", kGridKey), 100, 0, 1, static_cast<UINT>(-1));
    m_grid.GetColumnDef(0)->SetRuntimeClass(RUNTIME_CLASS(CxSqlComboList));
    m_grid.GetColumnDef(1)->SetAlign(kAlignRight);
    m_grid.End();
}

void CDClientsVisitsAdd::OnFloatingInit(UINT nFlag) {
    if (nFlag == 0)
        RegisterFloatCtrl(new CFloatingCtrl(IDC_VISITS_ADD_GRID, 15));
    CxDialog::OnFloatingInit(nFlag);
}

LRESULT CDClientsVisitsAdd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The title follows each change of the date field. The message still goes on to the base
    // class, so the retitling is only an addition to the normal handling.
    if (message == WM_COMMAND && LOWORD(wParam) == IDC_VISITS_ADD_DATE && HIWORD(wParam) == EN_CHANGE)
        Retitle();
    return CxDialog::WindowProc(message, wParam, lParam);
}

void CDClientsVisitsAdd::Retitle() {
    // A page taken out of the strip keeps its window a while and has no tab to retitle.
    if (m_pTabs == nullptr || m_pTabs->GetSafeHwnd() == nullptr || m_date.GetSafeHwnd() == nullptr ||
        m_pTabs->FindTab(this) < 0)
        return;
    const CxOleDateTime date = m_date.GetDate();
    // While the date is incomplete or empty the tab keeps its last valid title.
    if (IsValidDate(date))
        m_pTabs->SetItemText(this, m_date.FormatDate(date));
}

// Keeps an item from appearing twice in one row: the number goes up before a repeated item is
// stored. Items 5, 7, 5, 8 with counts above zero give 0, 0, 1, 1, so 8 joins the second row.
std::vector<int> CDClientsVisitsAdd::RowNumbers(const std::vector<II>& pairs) {
    std::vector<int> numbers;
    std::set<int> seen;
    int nNPP = 0;
    for (const II& pair : pairs) {
        // A pair with no count gets no number, so the result can be shorter than the input.
        // ApplyVisits has to skip exactly the same pairs to stay in step.
        if (pair.nCount == 0)
            continue;
        if (!seen.insert(pair.nItem).second)
            ++nNPP;
        numbers.push_back(nNPP);
    }
    return numbers;
}

// On false the vector may already hold the rows before the bad one, so the caller must drop it
// rather than write it.
bool CDClientsVisitsAdd::CollectPairs(std::vector<II>& pairs) {
    for (int nRow = 0; nRow < m_grid.GetItemCount(); ++nRow) {
        CxString value;
        const DX_RESULT nItemResult = m_grid.SaveCell(nRow, 0, value, nullptr);
        // Result 2 passes over the row without an error and without looking at its count.
        if (nItemResult == 2)
            continue;
        if (nItemResult != 1) {
            m_grid.ShowErrorTip(nRow, 0, Tr(u"Ошибка", kApplyKey), 1);
            return false;
        }
        const int nItem = Number(value.GetString());
        int nType = 0, nSpecFlags = 0;
        // The item is read again from the directory, because its group decides how the count is
        // understood. The grid's own m_bService and m_nSpecFlags describe one row only and cannot
        // serve for a walk over all of them.
        if (!ReadItem(nItem, nType, nSpecFlags)) {
            AddError(Tr(u"Ошибка запроса из базы", kApplyKey));
            return false;
        }
        CxString count;
        const DX_RESULT nCountResult = m_grid.SaveCell(nRow, 1, count, nullptr);
        const int nGroup = nType & kGroupMask;
        if (nGroup == kServices) {
            if (nCountResult == 4) {
                m_grid.ShowErrorTip(nRow, 1, Tr(u"Ошибка", kApplyKey), 1);
                return false;
            }
            // A service that is not marked is left out without an error, and a marked one counts
            // as 1 whatever number is stored.
            if (nCountResult == 1 && Number(count.GetString()) != 0)
                pairs.push_back(II{nItem, 1});
        } else if (nGroup == kConsultations) {
            // A consultation must have a kind chosen: a missing or non-positive one fails the
            // whole page instead of being skipped.
            if (nCountResult != 1 || Number(count.GetString()) <= 0) {
                m_grid.ShowErrorTip(nRow, 1, Tr(u"Ошибка", kApplyKey), 1);
                return false;
            }
            pairs.push_back(II{nItem, Number(count.GetString())});
        } else {
            if (nCountResult == 4) {
                m_grid.ShowErrorTip(nRow, 1, Tr(u"Ошибка", kApplyKey), 1);
                return false;
            }
            // A material keeps its number, so 3 stays 3. Without a count it becomes a pair with 0,
            // which RowNumbers and ApplyVisits pass over.
            pairs.push_back(II{nItem, nCountResult == 1 ? Number(count.GetString()) : 0});
        }
    }
    return true;
}

LONG CDClientsVisitsAdd::FindOrCreateStatement(const COleDateTime& date, long nPlace, long nWorker) {
    CxSQL* pSQL = CxSQL::Resolve(nullptr);
    if (pSQL == nullptr || g_pTableDailyReport == nullptr)
        return -1;
    const CString R = g_pTableDailyReport->GetTableName();
    // Only the day goes into the query and the new record. The field starts with the current time
    // of day, which would otherwise keep equal days from matching.
    const CString sDate = date.Format(u"%Y-%m-%d");
    // Only the own organisation's statements: a folder or a loaded one is never written to.
    CxResult found =
        pSQL->QueryEx(u"SELECT ROWID FROM %s WHERE nWorkPlace=%ld AND nWorker1=%ld AND dDate='%s' "
                      u"AND bIsFolder=0 AND nRegionDataID=0 ORDER BY ROWID LIMIT 1",
                      R.GetString(), nPlace, nWorker, sDate.GetString());
    // A failed query must be told apart from an empty result: treating it as empty would create a
    // second statement for the same day, point and worker.
    if (!found.isValid()) {
        AddError(Tr(u"Ошибка запроса из базы", kApplyKey));
        return -1;
    }
    if (found.FetchRow())
        return found.LFieldValue(static_cast<LONG>(0));
    // A statement without a project is refused by the statement form too.
    const int nProject = GetLastProject();
    if (nProject < 0) {
        ShowErrorTip(&m_date, u"%s",
                     Tr(u"Не выбран проект: создайте ведомость в ежедневной учетной форме", kApplyKey));
        return -1;
    }
    // The date, worker, point and folder flag written here are the ones the search above matches
    // on, so they have to change together.
    CDXRecordSQL statement(pSQL, g_pTableDailyReport);
    statement.Push();
    statement.SetFieldValue(R + u".dDate", sDate.GetString());
    statement.SetFieldValue(R + u".nWorker1", static_cast<LONG>(nWorker));
    statement.SetFieldValue(R + u".nWorkPlace", static_cast<LONG>(nPlace));
    statement.SetFieldValue(R + u".nProject", static_cast<LONG>(nProject));
    statement.SetFieldValue(R + u".nGroupID", static_cast<LONG>(0));
    statement.SetFieldValue(R + u".bIsFolder", static_cast<LONG>(0));
    if (!statement.ApplyDXRecordAction(eaAddRecord, nullptr))
        return -1;
    return statement.GetLastInsertID();
}

int CDClientsVisitsAdd::ApplyVisits(int nClientID) {
    // A page without a window has no grid to read. It counts as success, so it does not block the
    // card's save.
    if (GetSafeHwnd() == nullptr)
        return 1;
    std::vector<II> pairs;
    if (!CollectPairs(pairs))
        return 0;
    const std::vector<int> numbers = RowNumbers(pairs);
    // This comes before the header checks, so a page opened and left blank is accepted without
    // asking for a point or a worker.
    if (numbers.empty())
        return 1;
    const long nPlace = m_place.GetRowID(nullptr);
    if (nPlace <= 0) {
        ShowRequiredTip(&m_place, Tr(u"Пункт", kApplyKey));
        return 0;
    }
    const long nWorker = m_worker.GetRowID(nullptr);
    if (nWorker <= 0) {
        ShowRequiredTip(&m_worker, Tr(u"Работник", kApplyKey));
        return 0;
    }
    const CxOleDateTime date = m_date.GetDate();
    if (!IsValidDate(date)) {
        ShowRequiredTip(&m_date, Tr(u"Дата", kApplyKey));
        return 0;
    }
    if (!CDDiary::IsDateInWorkPeriod(date)) {
        ShowErrorTip(&m_date, u"%s", Tr(u"Дата выходит за рамки открытого периода", kApplyKey));
        return 0;
    }
    CxSQL* pSQL = CxSQL::Resolve(nullptr);
    // The client needs a real id by now, since the lines refer to it. A card that is not saved yet
    // has -1 and is refused here.
    if (pSQL == nullptr || nClientID <= 0 || g_pTableDailyVisits == nullptr)
        return 0;
    // Called after all the checks on the form, because it may already insert a statement.
    const LONG nStatement = FindOrCreateStatement(date, nPlace, nWorker);
    if (nStatement <= 0)
        return 0;
    // The client's rows go after the rows already on the statement's first sheet: a row number
    // taken twice would merge two visits into one row of the statement form.
    const CString V = g_pTableDailyVisits->GetTableName();
    // A statement without lines gives 0. If its highest row is 4 the first new row is 5, and page
    // numbers 0, 0, 1 become 5, 5, 6.
    CxResult last = pSQL->QueryEx(u"SELECT COALESCE(MAX(NPP)+1,0) FROM %s WHERE nReportID=%d AND nVedID=0",
                                  V.GetString(), static_cast<int>(nStatement));
    if (!last.isValid() || !last.FetchRow())
        return 0;
    const LONG nFirstRow = last.LFieldValue(static_cast<LONG>(0));

    CDXRecordSQL visits(pSQL, g_pTableDailyVisits);
    size_t n = 0;
    for (const II& pair : pairs) {
        if (pair.nCount == 0)
            continue;
        visits.Push();
        visits.SetFieldValue(V + u".nClientID", static_cast<LONG>(nClientID));
        visits.SetFieldValue(V + u".nItem", static_cast<LONG>(pair.nItem));
        visits.SetFieldValue(V + u".nCount", static_cast<LONG>(pair.nCount));
        visits.SetFieldValue(V + u".nReportID", nStatement);
        // The index moves only for pairs that are written, matching the zero counts RowNumbers
        // left out. A different skip rule here would shift the rows or run past the end.
        visits.SetFieldValue(V + u".NPP", nFirstRow + numbers[n++]);
        visits.SetFieldValue(V + u".nVedID", static_cast<LONG>(0));
    }
    if (!visits.ApplyDXRecordAction(eaAddRecord, nullptr))
        return 0;
    // As the statement form saves: a new checksum for the changed statement, the last visit date.
    CxResult cleared =
        pSQL->QueryEx(u"UPDATE %s SET nCrc=NULL WHERE ROWID=%d",
                      CString(g_pTableDailyReport->GetTableName()).GetString(), static_cast<int>(nStatement));
    if (!cleared.isValid())
        return 0;
    // Runs after the lines are in and the old checksum is cleared, since a checksum taken earlier
    // would not cover the new lines.
    if (!BuildCRC(nullptr, FALSE)) {
        AddError(Tr(u"Ошибка расчета CRC", u"msgCalcCrcError"));
        return 0;
    }
    // A failure here also returns 0, although the lines are already written, so the caller must
    // roll back on 0 and not assume that nothing happened.
    return CDDiary::UpdateLastVisits({nClientID}) ? 1 : 0;
}
