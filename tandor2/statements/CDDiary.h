#pragma once
// The daily statement form: the header of one dailyreport row over a tab control whose tabs are
// the statement's sheets (visits and redirections pages). OK writes the header, the sheets, the
// checksum and the clients' last visit dates in one transaction of its own; any failure rolls all
// of it back and leaves the form, its pages and their cells as they were.

#include <memory>
#include <optional>
#include <set>

#include "dbcore/sqlforms/CxSQLEditForm.h"
#include "dbcore/sqlforms/CxSqlComboList.h"
#include "pelmarlib/controls/CDateTimeEditCtrl.h"
#include "pelmarlib/controls/CxComboList.h"
#include "pelmarlib/controls/CxTab.h"
#include "pelmarlib/core/CxArray.h"
#include "tandor2/statements/StatementDraft.h"

class CSizer;
class CxSQL;

constexpr UINT IDD_DIARY = 5181;
constexpr UINT IDC_DIARY_TABS = 5012;
constexpr UINT IDC_DIARY_COMMENT = 5114;
constexpr UINT IDC_DIARY_DATE = 5138;
constexpr UINT IDC_DIARY_HEADER = 5153;
constexpr UINT IDC_DIARY_PROJECT = 5163;
constexpr UINT IDC_DIARY_PLACE = 5166;
constexpr UINT IDC_DIARY_ADDPAGE = 5171;
constexpr UINT IDC_DIARY_WORKER1 = 5182;
constexpr UINT IDC_DIARY_WORKER2 = 5183;
constexpr UINT IDC_DIARY_WORKER3 = 5184;
constexpr UINT IDR_DIARY_ADDPAGE = 6742;
constexpr UINT ID_DIARY_ADD_VISITS = 6785;
constexpr UINT ID_DIARY_ADD_REDIR = 6786;
constexpr UINT IDI_DIARY = 5220;

class CDDiary : public CxSQLEditForm {
    DECLARE_DYNCREATE(CDDiary)
public:
    CDDiary();
    ~CDDiary() override;

    // The editor of the lists and links: the form's document for the view class.
    static CDXForm* CreateDXForm_CDDiary(CCoWnd* pCoWnd, LPCWSTR pszKey, CRuntimeClass* pClass);

    // The working-period test every statement date passes; the program installs the register's
    // IsDateInWorkPeriod, tests their own (none installed: every date passes).
    using DateCheck = BOOL (*)(const COleDateTime& date);
    static void SetWorkPeriodCheck(DateCheck pCheck);
    static BOOL IsDateInWorkPeriod(const COleDateTime& date);

    // Opens a new, unsaved statement form filled from the draft (each draft in a form of its own);
    // nothing is written until the user saves it. Null when the form could not be opened (the
    // reason collected).
    static CDXForm* OpenDraft(const CStatementDraft& draft);
    // Makes the form, before its record is set, a new statement filled from the draft.
    void SetDraft(const CStatementDraft& draft) { m_pDraft = std::make_unique<CStatementDraft>(draft); }
    // The draft the form was opened from; null for a form over a stored statement.
    const CStatementDraft* GetDraft() const { return m_pDraft.get(); }

    // The statement id as the record gives it ("-1" for a statement not yet written).
    CString GetStatementID() const;

    // The clients of the statement's sheets; their last visit date follows the statement.
    void AddClient(int nClientID) { m_clients.insert(nClientID); }
    const std::set<int>& GetClients() const { return m_clients; }

    // The sheet number of a new page: one past the highest so far, shared by both kinds of page.
    int TakeSheetNumber() { return ++m_nMaxSheet; }
    void NoteSheetNumber(int nVedID) {
        if (nVedID > m_nMaxSheet)
            m_nMaxSheet = nVedID;
    }
    int GetMaxSheetNumber() const { return m_nMaxSheet; }

    // Tab titles of a sheet: "Визиты" / "Переадресация", with " n+1" past sheet 0; -1 is the
    // highest sheet number.
    CString GetVisitsName(int nVedID) const;
    CString GetRedirName(int nVedID) const;

    // Selects the first visits page, in tab order, holding the client, and the client's row there.
    void SelectClient(int nClientID);

    CxTab& GetTabs() { return m_tab; }

    // Each client's latest statement date, NULL for a client left with no visit.
    static BOOL UpdateLastVisits(const std::set<int>& clients);

    // The whole save in one transaction; 1 on success (the form closes), 0 on any failure.
    int Apply() override;
    // The pages open so far follow; pages made later follow when they load.
    void SetReadOnly(int bReadOnly) override;
    // The pages, the checksum and the similar-statement question; 1 to go on, 0 to stop.
    int CheckDuplicate();

    // A copy is placed in the folder of its source.
    void OnSetRecord(CDXRecord* pRecord, EditActions action, CDXList* pList, BOOL bKeepOwnership) override;

    CCoWnd* CanProcessCommand(UINT nID) override;
    void ProcessCommand(UINT nID) override;
    void OnFloatingInit(UINT nFlag) override;

    // The statement form of a page: the nearest parent window of this class; null when none.
    static CDDiary* FindOf(CWnd* pPage);

protected:
    explicit CDDiary(UINT nIDTemplate);

    CString OnGetTitleField() override;
    void DoDataExchange(CDataExchange* pDX) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The add-page button: the menu below it and the command chosen.
    void OnAddPageButton();
    // A header choice writes the last-used values at once, saved or not.
    void OnHeaderSelChange();

private:
    void AddVisitsPage(int nVedID, BOOL bCurrent);
    void AddRedirPage(int nVedID, BOOL bCurrent);
    // Every page's window, so that its sheet is loaded (a copy writes every sheet of its source).
    void CreateAllPages();
    // The clients holding a visit on the statement's stored rows.
    void ReadStoredClients(const CString& sReportID, std::set<int>& clients);
    // The stored statement as one text: its header, its visits' count, newest row id and a sum
    // over their values (a save writes changed rows over in place) and a sum over its referral rows.
    CString ReadStamp(const CString& sReportID);
    // One run of the save's transaction; false when it was rolled back.
    bool ApplyOnce(CxSQL* pSQL, CDXRecord* pRecord);
    // The statement's checksum computed from what its opened pages wrote, and stored; none when
    // those are not all its visits or the statement is another organisation's.
    std::optional<UINT> StoreOwnChecksum(CxSQL* pSQL);
    // The sheets of a removed statement.
    BOOL DeleteSheets(const CString& sReportID);

    CxTab m_tab;
    CDateTimeEditCtrl m_date;
    CxSqlComboList m_place;
    CxSqlComboList m_worker1;
    CxSqlComboList m_worker2;
    CxSqlComboList m_worker3;
    CxComboList m_project;
    CxObjArray<CSizer*> m_layouts;
    std::set<int> m_clients;
    int m_nMaxSheet = -1;
    // The stored statement as the form read it (change and removal).
    CString m_sLoadedStamp;
    BOOL m_bPagesBuilt = FALSE;
    std::unique_ptr<CStatementDraft> m_pDraft;
};
