#pragma once
// The dated history of a client: a section keeps one row per client and date, the newest row
// carrying nLastLinkID = nClientID. A dated tab lists the client's entries of one section by date
// and shows one at a time in a row sub-form; the page set holds the rules of the working period,
// of one entry per date and of the save (DELETE of the opened and removed rows, INSERT by each
// opened page, then the marker moved).

#include <optional>
#include <utility>
#include <vector>

#include "pelmarlib/controls/CDateTimeEditCtrl.h"
#include "pelmarlib/controls/CxButton.h"
#include "pelmarlib/core/CxOleDateTime.h"
#include "pelmarlib/forms/CxComboMultiPageCoClassSelector.h"
#include "pelmarlib/forms/CxMultiPageCoClass.h"
#include "tandor2/clients/CDClients.h"

class CDXX;
class CxResult;
class CDClientTabDynDyn;

constexpr UINT IDD_CLIENT_DATED_TAB = 5236;
constexpr UINT IDC_DATED_SELECTOR = 5137;
constexpr UINT IDC_DATED_DATE = 5138;
constexpr UINT IDC_DATED_PLACE = 5166;
constexpr UINT IDC_DATED_FILL = 5229;
constexpr UINT IDC_DATED_LINE = 5167;
constexpr UINT IDC_SECTION_FILL_CHECK = 5211;
constexpr UINT IDC_SECTION_FRAME = 5160;

// Points the client's newest row of the table at the client (one row: the latest date, of equal
// dates the last entered) and every other row at NULL. healthstatus has no marker.
BOOL UpdateLastLinkID(CxTable* pTable, int nClientID);

// The page set of dated entries. Its host has the date edit 5138 and calls the dated steps below.
class CxMultiPageCoClass2 : public CxMultiPageCoClass {
public:
    // Refused ("Нельзя удалить запись из закрытого периода") when the shown date lies in a closed
    // period; a removed stored entry's ROWID is kept for the save.
    int RemovePage() override;
    // Today's date for the new entry when it is open and no other entry has it.
    long AddPage() override;
    // Refused for an entry without a date or in a closed period.
    void EnableEdit() override;
    // The date edit follows the selected entry and is enabled with its page.
    void MultiPageCoClass_OnUpdate() override;

    // The date edit 5138 of the host; null before it exists.
    CDateTimeEditCtrl* GetDateEdit();
    CDClientTabDynDyn* GetDatedPage(long nID) const;
    CDClientTabDynDyn* GetCurrentDatedPage() const;
    // The entries in the order they were added.
    std::vector<CDClientTabDynDyn*> GetDatedPages() const;
    // The first entry whose date is later than every earlier one's (entries without a date never win).
    CDClientTabDynDyn* GetNewestPage() const;
    // Another entry than pExcept dated on that day.
    BOOL IsDateTaken(const COleDateTime& date, const CDClientTabDynDyn* pExcept) const;
    // The user changed the date edit: the current entry takes the date or the edit shows its own.
    void OnDateEditChange();
    // Loading: one entry per row of the section's client rows, read-only.
    void LoadStoredRows(LPCWSTR pszSelect);
    // Selects the newest entry, or moves the selector to its end when there is none.
    void SelectNewestPage();
    // Saving: every entry dated, no date twice; otherwise the entry is shown and the exchange fails
    // at the date edit.
    void CheckDates(CDXX& dx);
    // Deletes the stored rows of the opened and of the removed entries; FALSE at the first failure.
    BOOL DeleteStoredRows(CxTable* pTable, int nClientID);
    const std::vector<LONG>& GetRemovedRows() const { return m_removedRows; }
    int IsBusy() const { return m_bBusy; }

protected:
    std::vector<LONG> m_removedRows;
    // Set while the page set itself moves the date edit.
    int m_bBusy = 0;
    // Set while stored rows become entries: they bring their own dates.
    int m_bLoadingRows = 0;
};

// A dated entry: one row of a section table. Loaded entries open read-only.
class CDClientTabDynDyn : public CDClientsTabBase {
    DECLARE_DYNAMIC(CDClientTabDynDyn)
public:
    explicit CDClientTabDynDyn(UINT nIDTemplate, CWnd* pParent = nullptr);

    // Saving: the loaded row's columns, then ROWID, nClientID and dDate; loading: the read-only state
    // and, for a new entry, a new empty record.
    virtual void SubDoDataExchange(CDXX& dx);

    // Takes the date when forced, or when both it and the entry's present date (if any) lie in the
    // working period, and never a date another entry has. On refusal the date becomes the entry's.
    BOOL SetRowDate(CxOleDateTime& date, BOOL bForce);
    // The current row of the result becomes the entry.
    void LoadFromRow(CxResult& row);

    // Null status until a date is given.
    const CxOleDateTime& GetRowDate() const { return m_rowDate; }
    LONG GetRowKey() const { return m_nRowKey; }
    int IsLoaded() const { return m_bLoaded; }
    void SetLoaded(int bLoaded) { m_bLoaded = bLoaded; }
    void SetPageSet(CxMultiPageCoClass2* pPageSet) { m_pPageSet = pPageSet; }
    // Opened and editable: the save deletes its stored row and inserts it again.
    BOOL WritesRow();
    CxMultiPageCoClass2* GetPageSet() const { return m_pPageSet; }

protected:
    int OnApply() override;
    void TakeRowDate(const CxOleDateTime& date);

    CxOleDateTime m_rowDate;
    LONG m_nRowKey = -1;
    int m_bLoaded = 0;
    CxMultiPageCoClass2* m_pPageSet = nullptr;
    // The loaded row's columns (NULL as none), written back under the bound values.
    std::vector<std::pair<CString, std::optional<CString>>> m_loadedColumns;
};

// A tab holding one dated section (drug use, risk behaviour, social status).
class CDClientTabDyn : public CDClientsTabBase, public CxMultiPageCoClass2 {
    DECLARE_DYNAMIC(CDClientTabDyn)
public:
    CDClientTabDyn();

    // ---- the section's parts
    virtual CRuntimeClass* GetSubFormClass() { return nullptr; }
    virtual UINT GetSubFormPlaceID() { return IDC_DATED_PLACE; }

    UINT GetResourceID() override { return IDD_CLIENT_DATED_TAB; }
    int IsAllowedScrollBar(int) override { return 1; }
    void MultiPageCoClass_OnShow() override;
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

    CxComboMultiPageCoClassSelector& GetSelector() { return m_selector; }
    CDateTimeEditCtrl& GetDateCtrl() { return m_date; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    int OnApply() override;
    int OnPreCommit() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnFill();

    CxComboMultiPageCoClassSelector m_selector;
    CDateTimeEditCtrl m_date;
    int m_bLoaded = 0;
};

// A tab holding one section without dates (health): "Заполнить раздел" governs its controls.
class CDClientTab : public CDClientsTabBase {
    DECLARE_DYNAMIC(CDClientTab)
public:
    explicit CDClientTab(UINT nIDTemplate, CWnd* pParent = nullptr);

    // Gives the tab a record on its section table when it has none.
    virtual void SubDoDataExchange(CDXX& dx);
    virtual BOOL SetClientCard(CDClients* pCard);

protected:
    void OnAfterInitDialog() override;

    CxButton m_fill;
};
