/*
 * Keeps a client's dated rows as entries of one tab, a form page for each row, with at most one
 * entry a day. The first load reads the rows and makes the pages, each holding its row's key, date
 * and columns. A save checks the dates, deletes the rows of editable and removed entries so that
 * the pages can insert theirs again, and then marks the newest row. Whether a page's window is
 * enabled decides whether it may be edited and written. While m_bBusy is set, the date field and
 * the page set ignore each other's changes. A simpler tab with a single record stands at the end.
 */
#include "tandor2/clients/CDClientTabDyn.h"

#include <iterator>

#include "dbcore/sqlaccess/SQLHelpers.h"
#include "dbcore/sqlforms/CDXRecordSQL.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/Tips.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "pelmarlib/dbmodel/CxResult.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "pelmarlib/forms/CDXX.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/WinApi.h"
#include "tandor2/orgs/WorkPeriod.h"

IMPLEMENT_DYNAMIC(CDClientTabDynDyn, CDClientsTabBase)
IMPLEMENT_DYNAMIC(CDClientTabDyn, CDClientsTabBase)
IMPLEMENT_DYNAMIC(CDClientTab, CDClientsTabBase)

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
const DLGITEMTEMPLATE kDatedItems[] = {
    {u"EDIT", u"", IDC_DATED_SELECTOR, kChild | WS_TABSTOP | WS_BORDER, 0, 6, 4, 250, 14},
    {u"EDIT", u"", IDC_DATED_DATE, kChild | WS_TABSTOP | WS_BORDER, 0, 258, 4, 70, 14},
    {u"STATIC", u"", IDC_DATED_LINE, kChild | SS_SUNKEN, 0, 6, 21, 322, 1},
    {u"STATIC", u"", IDC_DATED_PLACE, WS_CHILD, 0, 6, 24, 322, 150},
    {u"BUTTON", u"Заполнить", IDC_DATED_FILL, kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 130, 80, 70, 14},
};
const DLGTEMPLATE kDated{.style = WS_CHILD | DS_CONTROL | DS_SETFONT,
                         .exStyle = 0,
                         .x = 0,
                         .y = 0,
                         .cx = 334,
                         .cy = 178,
                         .caption = u"",
                         .fontName = u"MS Shell Dlg",
                         .pointSize = 8,
                         .items = kDatedItems,
                         .itemCount = std::size(kDatedItems)};
const platform::DialogRegistration s_dated(u"tandor2", platform::ResourceModuleKind::Program,
                                           IDD_CLIENT_DATED_TAB, kDated);

LPCWSTR Tr(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? g_pThisAPP->TranslateString(pszText, pszKey) : pszText;
}

void AddError(LPCWSTR pszText) {
    if (g_pThisAPP != nullptr)
        g_pThisAPP->AddErrorMessage(pszText);
}

LPCWSTR DateTakenText() {
    return Tr(u"На эту дату у клиента уже есть запись. На одну дату вносится одна запись.",
              u"CxMultiPageCoClass2::IsDateTaken");
}

// Checks the handle with the system as well, since a window object can outlast its window.
bool IsLive(const CWnd* pWnd) {
    return pWnd != nullptr && pWnd->m_hWnd != nullptr && ::IsWindow(pWnd->m_hWnd);
}

bool IsValid(const COleDateTime& date) {
    return date.GetStatus() == COleDateTime::valid;
}

// Compares calendar days and ignores the time. An invalid date matches nothing, not even another
// invalid one, so two undated entries do not clash.
bool SameDay(const COleDateTime& a, const COleDateTime& b) {
    return IsValid(a) && IsValid(b) && a.GetYear() == b.GetYear() && a.GetMonth() == b.GetMonth() &&
           a.GetDay() == b.GetDay();
}

// Midnight of the current day, the same form in which TakeRowDate keeps an entry's date.
CxOleDateTime Today() {
    const COleDateTime now = COleDateTime::GetCurrentTime();
    return CxOleDateTime(now.GetYear(), now.GetMonth(), now.GetDay(), 0, 0, 0);
}

// The status marks the date as absent, and it is the status that IsValid tests.
CxOleDateTime NullDate() {
    CxOleDateTime date;
    date.SetStatus(COleDateTime::null);
    return date;
}

CString Number(LONG n) {
    CString s;
    s.Format(u"%d", static_cast<int>(n));
    return s;
}

} // namespace

// ---- the marker of the newest row

BOOL UpdateLastLinkID(CxTable* pTable, int nClientID) {
    // Leaves nLastLinkID equal to the client's id on the newest row and NULL on the client's other
    // rows. For client 7 with rows of 1 May and 3 June, the June row gets 7 and the May row NULL.
    if (pTable == nullptr)
        return FALSE;
    const CString table = pTable->GetTableName();
    // This table gets no marker from here, and TRUE reports that as success to OnPreCommit.
    if (table.CompareNoCase(u"healthstatus") == 0)
        return TRUE;
    CxSQL* pSQL = CxSQL::Resolve(nullptr);
    if (pSQL == nullptr)
        return FALSE;
    const CString name = QuoteSQLName(table);
    const CString client = Number(nClientID);
    // One row: the unique key on nLastLinkID allows no more, and joins would show the client twice.
    CxResult newest = pSQL->Query(u"SELECT ROWID FROM " + name + u" WHERE nClientID=" + client +
                                  u" ORDER BY dDate DESC, ROWID DESC LIMIT 1");
    if (!newest.isValid())
        return FALSE;
    // Of two rows with the same date the query returns the one with the higher ROWID. Finding no
    // row is a normal result, not a failure.
    const bool bHasRow = newest.FetchRow() != 0;
    const LONG nNewest = bHasRow ? newest.LFieldValue(u"ROWID") : -1;
    // The old marker has to go before the new one is set: otherwise two rows would hold the
    // client's id for a moment and the unique key would refuse the update.
    if (!pSQL->Query(u"UPDATE " + name + u" SET nLastLinkID=NULL WHERE nClientID=" + client).isValid())
        return FALSE;
    if (!bHasRow)
        return TRUE;
    return pSQL->Query(u"UPDATE " + name + u" SET nLastLinkID=nClientID WHERE ROWID=" + Number(nNewest))
                   .isValid()
               ? TRUE
               : FALSE;
}

// ---- the page set

CDateTimeEditCtrl* CxMultiPageCoClass2::GetDateEdit() {
    // Looks the field up at each call instead of keeping a pointer. The result is null while the
    // host has no window or the control is not yet bound to its object, so callers must test it.
    CWnd* pHost = HostWnd();
    if (!IsLive(pHost))
        return nullptr;
    HWND hDate = ::GetDlgItem(pHost->m_hWnd, static_cast<int>(IDC_DATED_DATE));
    return hDate != nullptr ? dynamic_cast<CDateTimeEditCtrl*>(CWnd::FromHandlePermanent(hDate)) : nullptr;
}

CDClientTabDynDyn* CxMultiPageCoClass2::GetDatedPage(long nID) const {
    return dynamic_cast<CDClientTabDynDyn*>(GetPage(nID));
}

CDClientTabDynDyn* CxMultiPageCoClass2::GetCurrentDatedPage() const {
    return dynamic_cast<CDClientTabDynDyn*>(GetCurrentPage());
}

std::vector<CDClientTabDynDyn*> CxMultiPageCoClass2::GetDatedPages() const {
    std::vector<CDClientTabDynDyn*> pages;
    for (long nID : GetPageIDs())
        if (CDClientTabDynDyn* pPage = GetDatedPage(nID))
            pages.push_back(pPage);
    return pages;
}

// Entries without a valid date are left out. Of equal dates the first page found stays, because
// only a later date replaces it; null means that no entry is dated.
CDClientTabDynDyn* CxMultiPageCoClass2::GetNewestPage() const {
    CDClientTabDynDyn* pNewest = nullptr;
    for (CDClientTabDynDyn* pPage : GetDatedPages()) {
        const COleDateTime& date = pPage->GetRowDate();
        if (!IsValid(date))
            continue;
        if (pNewest == nullptr || date > pNewest->GetRowDate())
            pNewest = pPage;
    }
    return pNewest;
}

// An entry asking about its own date passes itself as pExcept, or it would find its own day taken.
BOOL CxMultiPageCoClass2::IsDateTaken(const COleDateTime& date, const CDClientTabDynDyn* pExcept) const {
    for (CDClientTabDynDyn* pPage : GetDatedPages())
        if (pPage != pExcept && SameDay(pPage->GetRowDate(), date))
            return TRUE;
    return FALSE;
}

long CxMultiPageCoClass2::AddPage() {
    // Set before the base class adds the page, so that an update raised on the way neither
    // overwrites the date field nor reads a date from it for the wrong entry.
    m_bBusy = 1;
    const long nID = CxMultiPageCoClass::AddPage();
    // The page needs the pointer to its set: SetRowDate asks the set for taken dates, and
    // TakeRowDate has it refresh the title.
    CDClientTabDynDyn* pPage = GetDatedPage(nID);
    if (pPage != nullptr)
        pPage->SetPageSet(this);
    // Only an entry the user adds is given today's date and the focus; a row being loaded brings
    // its own date.
    if (pPage != nullptr && !m_bLoadingRows) {
        CDateTimeEditCtrl* pDate = GetDateEdit();
        CxOleDateTime today = Today();
        // An entry added on a closed day (or on a day another entry has) waits for a date.
        if (IsDateInWorkPeriod(today) && !IsDateTaken(today, pPage)) {
            // Forcing skips only the period check, which has just been made; the check for a taken
            // day runs again inside.
            pPage->SetRowDate(today, TRUE);
            if (pDate != nullptr)
                pDate->SetDate(today);
        } else if (pDate != nullptr) {
            pDate->SetDate(NullDate());
        }
        if (IsLive(pDate))
            pDate->SetFocus();
    }
    m_bBusy = 0;
    return nID;
}

int CxMultiPageCoClass2::RemovePage() {
    CDClientTabDynDyn* pPage = GetCurrentDatedPage();
    // A page without a valid date passes the period check below, so an entry still waiting for its
    // date can be removed.
    const COleDateTime date = pPage != nullptr ? pPage->GetRowDate() : COleDateTime(NullDate());
    if (IsValid(date) && !IsDateInWorkPeriod(date)) {
        AddError(Tr(u"Нельзя удалить запись из закрытого периода", u"msgCanDeleteClosedPeriod"));
        return 0;
    }
    // Read before the removal, because the page may not exist after it.
    const LONG nKey = pPage != nullptr ? pPage->GetRowKey() : -1;
    if (!CxMultiPageCoClass::RemovePage())
        return 0;
    // Nothing is deleted from the table yet: the key waits for DeleteStoredRows at the next save.
    // An entry never stored has the key -1 and leaves nothing to delete.
    if (nKey != -1)
        m_removedRows.push_back(nKey);
    // The selector's own changes do not count (it only moves between entries), so the removal says so.
    if (CCoWnd* pHost = static_cast<CCoWnd*>(static_cast<CBaseClass*>(this)->GetBaseClass(idCoWnd)))
        pHost->SetModify(1);
    return 1;
}

void CxMultiPageCoClass2::EnableEdit() {
    CDClientTabDynDyn* pPage = GetCurrentDatedPage();
    if (pPage == nullptr || !IsDateInWorkPeriod(pPage->GetRowDate())) {
        AddError(Tr(u"Нельзя редактировать запись из закрытого периода", u"msgCanChangeClosedPeriod"));
        return;
    }
    CxMultiPageCoClass::EnableEdit();
    // The date field lies outside the page, so it has to be brought in line with the page's new
    // state separately.
    MultiPageCoClass_OnUpdate();
}

void CxMultiPageCoClass2::MultiPageCoClass_OnUpdate() {
    CDClientTabDynDyn* pPage = GetCurrentDatedPage();
    CDateTimeEditCtrl* pDate = GetDateEdit();
    if (m_bBusy || pPage == nullptr || pDate == nullptr)
        return;
    // Setting the date can make the field report a change, which would come back through
    // OnDateEditChange as if the user had typed it.
    m_bBusy = 1;
    // Showing an entry's date is no change of the card.
    CCoWnd* pHost = static_cast<CCoWnd*>(static_cast<CBaseClass*>(this)->GetBaseClass(idCoWnd));
    if (pHost != nullptr)
        pHost->DisableModify();
    pDate->SetDate(pPage->GetRowDate());
    if (pHost != nullptr)
        pHost->EnableModify();
    // A page without a window cannot be asked for its state, so the loaded flag stands in: a
    // loaded entry is disabled when its own exchange runs, a new one starts out editable.
    const BOOL bEnabled = IsLive(pPage) ? pPage->IsWindowEnabled() : !pPage->IsLoaded();
    pDate->EnableWindow(bEnabled);
    m_bBusy = 0;
}

namespace {

// Every digit place of the field's date is filled: day, month and the year in full.
bool IsTypedWhole(const CDateTimeEditCtrl& date) {
    const CFlatEdit* pEdit = date.GetEditControl();
    // Without an inner edit control there is no half-typed text to guard against, so the date
    // counts as it is.
    if (pEdit == nullptr)
        return true;
    CString text;
    pEdit->GetWindowText(text);
    int nDigits = 0;
    for (int i = 0; i < text.GetLength(); ++i)
        nDigits += text[i] >= u'0' && text[i] <= u'9' ? 1 : 0;
    // Day and month make four digits, the year the rest. With a four-digit year eight are needed:
    // "05.12.2" has five and is still being typed, "05.12.2024" has all eight.
    return nDigits >= 4 + date.GetYearDigits();
}

} // namespace

void CxMultiPageCoClass2::OnDateEditChange() {
    CDClientTabDynDyn* pPage = GetCurrentDatedPage();
    CDateTimeEditCtrl* pDate = GetDateEdit();
    if (m_bBusy || pPage == nullptr || pDate == nullptr)
        return;
    CxOleDateTime date = pDate->GetDate();
    // A text being typed or cleared is no date yet: "05.12.2" reads as the year 2, and refusing it
    // would wipe what the user is typing. Leaving the field completes a short text, and then it counts.
    if (!IsValid(date) || !IsTypedWhole(*pDate))
        return;
    // The field rewriting its own text (as when it is left) changes nothing.
    if (SameDay(date, pPage->GetRowDate()))
        return;
    // Taking the date renames the entry, and a refusal writes the field again; neither may start
    // this handler or the page update anew.
    m_bBusy = 1;
    // Not forced, so a typed date has to pass the period check. On refusal the field goes back to
    // the date the entry still has.
    if (!pPage->SetRowDate(date, FALSE)) {
        pDate->SetDate(pPage->GetRowDate());
        // Said at the field at once rather than kept for the next save; the focus stays where it is.
        if (g_pThisAPP != nullptr)
            g_pThisAPP->ShowErrorIfHas(nullptr, pDate, nullptr);
    }
    m_bBusy = 0;
}

void CxMultiPageCoClass2::LoadStoredRows(LPCWSTR pszSelect) {
    CxSQL* pSQL = CxSQL::Resolve(nullptr);
    if (pSQL == nullptr)
        return;
    CxResult rows = pSQL->Query(pszSelect);
    // Keeps AddPage from dating each new page with today and from moving the focus while the rows
    // come in.
    m_bLoadingRows = 1;
    while (rows.isValid() && rows.FetchRow()) {
        CDClientTabDynDyn* pPage = GetDatedPage(AddPage());
        if (pPage == nullptr)
            continue;
        pPage->LoadFromRow(rows);
        // The flag makes the entry open read-only, whatever its date.
        pPage->SetLoaded(1);
    }
    m_bLoadingRows = 0;
}

void CxMultiPageCoClass2::SelectNewestPage() {
    // Undated entries are never the newest, so when no entry has a date the first page is shown
    // instead.
    if (CDClientTabDynDyn* pNewest = GetNewestPage())
        SelectPage(pNewest);
    else if (CxDialog* pFirst = GetPageCount() > 0 ? GetPage(GetPageIDs().front()) : nullptr)
        SelectPage(pFirst);
    else
        MoveLast();
}

void CxMultiPageCoClass2::CheckDates(CDXX& dx) {
    for (CDClientTabDynDyn* pPage : GetDatedPages()) {
        const COleDateTime& date = pPage->GetRowDate();
        LPCWSTR pszError = nullptr;
        // The missing date is tested first because IsDateTaken finds no clash for an invalid date
        // and would let the entry through.
        if (!IsValid(date))
            pszError = Tr(u"У записи не указана дата. Укажите дату из открытого периода.",
                          u"CxMultiPageCoClass2::CheckDates");
        else if (IsDateTaken(date, pPage))
            pszError = DateTakenText();
        if (pszError == nullptr)
            continue;
        // The entry is brought to the front before the failure is raised, so the user sees which
        // one the message means.
        SelectPage(pPage);
        AddError(pszError);
        dx.Fail(nullptr, nullptr);
    }
}

BOOL CxMultiPageCoClass2::DeleteStoredRows(CxTable* pTable, int nClientID) {
    CxSQL* pSQL = CxSQL::Resolve(nullptr);
    if (pTable == nullptr || pSQL == nullptr)
        return FALSE;
    // Two kinds of rows go: those of editable entries, which are about to be replaced, and those
    // of entries the user removed. The row of a read-only entry is in neither group and stays
    // untouched.
    std::vector<LONG> keys;
    // The opened entries insert their rows again in the same save.
    for (CDClientTabDynDyn* pPage : GetDatedPages())
        if (pPage->WritesRow() && pPage->GetRowKey() != -1)
            keys.push_back(pPage->GetRowKey());
    keys.insert(keys.end(), m_removedRows.begin(), m_removedRows.end());
    const CString prefix = u"DELETE FROM " + QuoteSQLName(pTable->GetTableName()) + u" WHERE nClientID=" +
                           Number(nClientID) + u" AND ROWID=";
    // The first failed delete ends the loop, and OnApply hands the FALSE on as its own result.
    for (LONG nKey : keys)
        if (!pSQL->Query(prefix + Number(nKey)).isValid())
            return FALSE;
    return TRUE;
}

// ---- the dated entry

CDClientTabDynDyn::CDClientTabDynDyn(UINT nIDTemplate, CWnd* pParent)
    : CDClientsTabBase(nIDTemplate, pParent) {
    // A new entry is undated by its status, so SetRowDate has no old date to check until the first
    // one is taken.
    m_rowDate.SetStatus(COleDateTime::null);
}

// OnApply and DeleteStoredRows both ask here, which keeps the deleted rows and the rows written
// again the same set. If the two decided differently, a row could be lost or inserted while its
// old copy still exists.
BOOL CDClientTabDynDyn::WritesRow() {
    return IsLive(this) && IsWindowEnabled();
}

int CDClientTabDynDyn::OnApply() {
    // A read-only entry stays as it is stored, byte for byte.
    if (IsLive(this) && !WritesRow())
        return 1;
    // A page without a window gets here too, since only a live but disabled page is skipped above.
    return CDClientsTabBase::OnApply();
}

void CDClientTabDynDyn::TakeRowDate(const CxOleDateTime& date) {
    // Drops the time of day, so 3 June 14:30 is kept as 3 June 0:00, and the hour has no say in
    // which entry is the newest.
    m_rowDate = CxOleDateTime(date.GetYear(), date.GetMonth(), date.GetDay(), 0, 0, 0);
    SetTitle(m_rowDate.Str());
    // A page that belongs to no set has no title in a selector to refresh.
    if (m_pPageSet != nullptr)
        m_pPageSet->UpdatePageTitle(this);
}

// The date goes in and out: on a refusal it is set back to the entry's present date, the entry
// stays unchanged and an error is added.
BOOL CDClientTabDynDyn::SetRowDate(CxOleDateTime& date, BOOL bForce) {
    // Both the new date and the one it replaces must lie in an open period. With only June open,
    // an entry of 5 May cannot move to 5 June, nor one of 5 June to 5 May. An undated entry has no
    // old date to test.
    const BOOL bTake =
        bForce || (IsDateInWorkPeriod(date) && (!IsValid(m_rowDate) || IsDateInWorkPeriod(m_rowDate)));
    if (!bTake) {
        AddError(Tr(u"Нельзя редактировать запись из закрытого периода", u"msgCanEditClosedPeriod"));
        date = m_rowDate;
        return FALSE;
    }
    // This check holds for a forced date as well: bForce lifts the period rule, not the rule of
    // one entry a day.
    if (m_pPageSet != nullptr && m_pPageSet->IsDateTaken(date, this)) {
        AddError(DateTakenText());
        date = m_rowDate;
        return FALSE;
    }
    TakeRowDate(date);
    return TRUE;
}

void CDClientTabDynDyn::LoadFromRow(CxResult& row) {
    // The key -1 stands for an entry without a stored row; saving, removing and deleting all test
    // for it.
    m_nRowKey = row.isFetched() ? row.LFieldValue(u"ROWID") : -1;
    // A missing or unreadable date leaves the entry undated, and CheckDates then stops the save
    // until the user gives one.
    CxOleDateTime date;
    if (date.ParseSQLDateTime(row.SFieldValue(u"dDate")) && IsValid(date))
        TakeRowDate(date);
    // A save deletes the row and inserts it again, so a column that no control shows would be lost
    // unless it were kept here.
    m_loadedColumns.clear();
    for (LONG i = 0; i < row.FieldsCount(); ++i) {
        const LPCWSTR pszName = row.FieldName(i);
        if (pszName == nullptr)
            continue;
        // A null value is kept as an empty optional, apart from an empty text, so that the save
        // can write a null back.
        const LPCWSTR pszValue = row.RSFieldValue(i);
        m_loadedColumns.emplace_back(
            CString(pszName), pszValue != nullptr ? std::optional<CString>(CString(pszValue)) : std::nullopt);
    }
    CxTable* pTable = GetTable();
    if (pTable == nullptr || !row.isFetched())
        return;
    // The row at hand is the record: no second read of it.
    auto* pRecord = new CDXRecordSQL(CurrentSQL(), pTable->GetTableName().GetString(), 0);
    // Copied now, because the loading loop fetches the next row into the same result.
    pRecord->Copy(&row);
    SetDXRecord(pRecord, eaAddRecord);
}

void CDClientTabDynDyn::SubDoDataExchange(CDXX& dx) {
    // The loaded columns go in first, then the key, client and date; the form that called this
    // binds its own fields afterwards, so the latest value wins.
    if (dx.IsSave()) {
        // Columns no control shows go back as they were loaded.
        for (const auto& [name, value] : m_loadedColumns) {
            // These three are written below from the entry's present state, since the user may
            // have moved the date after the row was loaded.
            if (name.CompareNoCase(u"ROWID") == 0 || name.CompareNoCase(u"nClientID") == 0 ||
                name.CompareNoCase(u"dDate") == 0)
                continue;
            if (value)
                dx.SetField(name.GetString(), value->GetString());
            else
                dx.SetFieldNull(name.GetString());
        }
        // A stored entry is inserted again under its old ROWID, so its key stays valid after the
        // save. A new entry leaves the column out.
        if (m_nRowKey != -1)
            dx.SetField(u"ROWID", m_nRowKey);
        dx.SetField(u"nClientID", static_cast<LONG>(GetClientID()));
        if (IsValid(m_rowDate))
            dx.SetField(u"dDate", m_rowDate.SQLDate().GetString());
        else
            dx.SetFieldNull(u"dDate");
        return;
    }
    // A stored entry starts locked even in an open period, until EnableEdit is asked for; a new
    // one is locked only by a date in a closed period.
    if (m_bLoaded || (IsValid(m_rowDate) && !IsDateInWorkPeriod(m_rowDate)))
        EnableWindow(FALSE);
    // Only a new entry can lack a record here, as LoadFromRow has already given a stored one its
    // own.
    if (m_nRowKey == -1 && GetDXRecord() == nullptr)
        if (CxTable* pTable = GetTable())
            SetDXRecord(AllocateSQLDXRecord(pTable->GetTableName().GetString(), static_cast<ULONG>(-1)),
                        eaAddRecord);
}

// ---- the dated tab

CDClientTabDyn::CDClientTabDyn() : CDClientsTabBase(IDD_CLIENT_DATED_TAB) {}

// The tab joins a form and a page set, and the result is an untyped pointer. The branch that owns
// the id has to answer, so that the address fits the class the caller casts it to.
void* CDClientTabDyn::GetBaseClass(UINT nID, LPCWSTR pszName) {
    if (nID == idMultiPageCoClass)
        return CxMultiPageCoClass::GetBaseClass(nID, pszName);
    return CDClientsTabBase::GetBaseClass(nID, pszName);
}

void CDClientTabDyn::DoDataExchange(CDataExchange* pDX) {
    CDClientsTabBase::DoDataExchange(pDX);
    // The tab shares the card's record: the card's write runs this exchange.
    CDXX dx(pDX, this, TRUE, GetClientCard());
    // The controls are bound and the rows read once; later loads only choose the page to show.
    if (dx.IsLoad() && !m_bLoaded) {
        m_bLoaded = 1;
        // The date field is bound before the pages are added, because they find it through
        // GetDateEdit.
        dx.DX(m_date, IDC_DATED_DATE);
        m_date.SendMessage(WM_DATEEDIT_RECREATE, 0, 0);
        dx.DX(m_selector, IDC_DATED_SELECTOR);
        m_selector.SendMessage(WM_RECREATEWINDOW, 0, 0);
        m_selector.DisableSort();
        // Moving between entries is no change of the card: adding, removing and editing are.
        m_selector.DisableModify();
        // Comes after the selector is bound, which it takes, and before LoadStoredRows, whose
        // pages are added to the set prepared here.
        InitMultiPageCoClass(&m_selector, GetSubFormPlaceID(), GetSubFormClass(), 1);
        CxTable* pTable = GetTable();
        // An id of -1 means there is no client whose rows could be read, so the tab starts without
        // entries.
        const int nClient = GetClientID();
        if (pTable != nullptr && nClient != -1)
            LoadStoredRows(u"SELECT * FROM " + QuoteSQLName(pTable->GetTableName()) + u" WHERE nClientID=" +
                           Number(nClient));
    }
    if (dx.IsLoad()) {
        SelectNewestPage();
        return;
    }
    // On a save the tab itself only checks the dates; the fields are written by the entries.
    CheckDates(dx);
}

int CDClientTabDyn::OnApply() {
    // Without a window the tab was not shown, so no entry was loaded or changed and there is
    // nothing to delete.
    if (GetSafeHwnd() == nullptr)
        return 1;
    return DeleteStoredRows(GetTable(), GetClientID());
}

int CDClientTabDyn::OnPreCommit() {
    if (!CDClientsTabBase::OnPreCommit())
        return 0;
    // The record is the card's, so its row id is the client's id. Without a record the marker
    // cannot be set, and 0 reports failure.
    CDXRecord* pRecord = GetDXRecord();
    return pRecord != nullptr ? UpdateLastLinkID(GetTable(), static_cast<int>(pRecord->GetROWIDIndex())) : 0;
}

void CDClientTabDyn::MultiPageCoClass_OnShow() {
    CxMultiPageCoClass2::MultiPageCoClass_OnShow();
    // The controls at the entries' place are for an empty tab; once a page exists it takes that
    // space.
    ShowHidePlaceControls(GetPageCount() == 0 ? SW_SHOW : SW_HIDE);
}

void CDClientTabDyn::OnFill() {
    // The selector's popup stays off while the new entry is added and selected, and is allowed
    // again afterwards.
    m_selector.DisablePopup();
    const long nID = AddPage();
    SelectPage(nID);
    m_selector.EnablePopup();
}

LRESULT CDClientTabDyn::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) {
        if (LOWORD(wParam) == IDC_DATED_FILL && HIWORD(wParam) == BN_CLICKED) {
            OnFill();
            return 0;
        }
        // Unlike the button's click, which ends above, this notification also goes on to the base
        // class.
        if (LOWORD(wParam) == IDC_DATED_DATE && HIWORD(wParam) == EN_CHANGE)
            OnDateEditChange();
    }
    const LRESULT result = CDClientsTabBase::WindowProc(message, wParam, lParam);
    // The pages are fitted after the base class has handled the new size, so they follow the
    // finished layout.
    if (message == WM_SIZE)
        MultiPageCoClass_OnSize();
    return result;
}

// ---- the single-section tab

CDClientTab::CDClientTab(UINT nIDTemplate, CWnd* pParent) : CDClientsTabBase(nIDTemplate, pParent) {}

void CDClientTab::SubDoDataExchange(CDXX& dx) {
    (void)dx;
    // The record is made at the first exchange, and later ones keep it together with its values.
    if (GetDXRecord() == nullptr)
        if (CxTable* pTable = GetTable())
            SetDXRecord(new CDXRecordSQL(CurrentSQL(), pTable), eaAddRecord);
}

BOOL CDClientTab::SetClientCard(CDClients* pCard) {
    m_pClientCard = pCard;
    return TRUE;
}

void CDClientTab::OnAfterInitDialog() {
    CDClientsTabBase::OnAfterInitDialog();
    HWND hCheck = ::GetDlgItem(m_hWnd, static_cast<int>(IDC_SECTION_FILL_CHECK));
    HWND hFrame = ::GetDlgItem(m_hWnd, static_cast<int>(IDC_SECTION_FRAME));
    // Both controls are optional: a template that lacks the check box or the frame simply has no
    // section to tie together.
    if (hCheck == nullptr || hFrame == nullptr)
        return;
    auto* pCheck = dynamic_cast<CxButton*>(CWnd::FromHandlePermanent(hCheck));
    // The check box may already belong to a button object; m_fill takes it over only when there is
    // none, as a window should not be attached to two objects.
    if (pCheck == nullptr && m_fill.SubclassWindow(hCheck))
        pCheck = &m_fill;
    if (pCheck == nullptr)
        return;
    InsideWindowsMap inside;
    // Each window inside the frame is made dependent on the check box. The frame and the check box
    // are left out, or the check box would depend on itself.
    GetInsideWindows(hFrame, inside, 1, 1, 0);
    for (POSITION pos = inside.GetStartPosition(); pos != nullptr;) {
        HWND hWnd = nullptr;
        char c = 0;
        inside.GetNextAssoc(pos, hWnd, c);
        if (hWnd != hFrame && hWnd != hCheck)
            pCheck->AddDependetWindow(hWnd, 0);
    }
}
