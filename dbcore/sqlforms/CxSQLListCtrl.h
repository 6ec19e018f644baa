#pragma once
// The virtual list over one table of the database. The matching rows are numbered once, in display
// order, in a temporary sort table on the background connection; the list counts them and then
// fetches pages of 700 rows by position, only for the rows it draws. Folder tables are shown one
// level at a time with the path to the current folder above its content, or flat without folders.

#include "dbcore/sqlaccess/CxSQLBg.h"
#include "pelmarlib/app/CxNotifyProcessor.h"
#include "pelmarlib/core/CxAppQuery.h"
#include "pelmarlib/forms/CxSelWindow.h"
#include "pelmarlib/lists/CxListCtrlBase.h"
#include "platform/afx/collections/CStringArray.h"

#include <atomic>
#include <map>
#include <unordered_map>
#include <vector>

class CxExecuter;
class CxField;
class CxSQLFilter;
class CxTable;

// Messages the list posts to itself from its background worker.
constexpr UINT WM_SQLLIST_COUNTREADY = 32777;
constexpr UINT WM_SQLLIST_DATA = 32779;
constexpr UINT WM_SQLLIST_SELECTFOUND = 32784;
// The notification code the parent gets when the row count arrived.
constexpr UINT lnCountReady = 257;

// Commands of the list beside the edit actions (which double as commands) and its key table.
constexpr UINT ID_SQLLIST_GROUPING = 5595;
constexpr UINT ID_SQLLIST_MOVE = 5597;
constexpr UINT ID_SQLLIST_SEARCH = 5968;
constexpr UINT IDR_SQLLIST_KEYS = 6534;

class CxSQLFQuickSearch;

// The condition matching a search phrase in the declared columns (all of them for column -1, else
// the one with that declaration index); flag 1 matches the phrase's words in order anywhere in the
// text. Every character of the phrase matches itself only. In parentheses for column -1.
CString BuildSearchCondition(CxColumns* pColumns, CxExecuter* pExecuter, LPCTSTR pszPhrase, int nColumn,
                             int nFlags);

class CxSQLListCtrl : public CxListCtrlBase,
                      public CxSQLBg,
                      public CxNotifyProcessor,
                      public CxSelWindow,
                      public CxAppQuery {
    DECLARE_DYNAMIC(CxSQLListCtrl)
public:
    static constexpr UINT classID = 19222;
    static constexpr int kPageSize = 700;
    // How long a caller outside drawing waits for a page still being fetched.
    static constexpr int kPageWaitMs = 5000;

    enum SQLTYPES {
        sqlCount = 0,
        sqlPage = 1,
        sqlDropSort = 3,
        sqlBuildSort = 4,
        sqlNextAfter = 6,
        sqlFindValue = 7,
        sqlNextAfterCond = 8,
    };
    // Request ids of the background statements other than pages (0, 1, 2, ...).
    static constexpr UINT kBuildDone = static_cast<UINT>(-1);
    static constexpr UINT kBuildStep = static_cast<UINT>(-2);
    static constexpr UINT kCount = static_cast<UINT>(-3);
    static constexpr UINT kFindNext = static_cast<UINT>(-4);

    // One folder on the way from the top level to the current folder: its row holds the parent in
    // column 0 and the name in column 1.
    struct FLDDATA {
        long nID = 0;
        CxResult row;
    };

    CxSQLListCtrl();
    ~CxSQLListCtrl() override;

    // 19222 the list, then the list base's and the selection window's ids; 19155 the query part.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

    // A "direct" query "key:id" selects the row (unless -1), comes to the front and keeps the key:
    // opening a row then answers "reqAnswer:key:id". Other queries are not the list's.
    AQR ProcessAppQuery(UINT nToken, LPCWSTR pszVerb, LPCWSTR& pszArguments, AQED* pExtra) override;
    const CString& GetAnswerKey() const { return m_sAnswerKey; }

    // ---- declaration: Begin, RegisterField..., EnableFolders, AddFilter..., End
    void Begin(CxTable* pTable, LPCTSTR pszName);
    CxField* RegisterField(CxField* pField, LPCWSTR pszCaption = nullptr, UINT nID = static_cast<UINT>(-1));
    void EnableFolders(CxField* pName, CxField* pFolder, CxField* pParent);
    void EnableFolders(CxTable* pTable);
    void End(CxSQLFilter* pFilter = nullptr, unsigned nFlags = 0);
    using CxListCtrlBase::End;

    // ---- filters; the list does not own them
    void AddFilter(CxSQLFilter* pFilter, unsigned nFlags);
    void RemoveFilter(CxSQLFilter* pFilter);
    // After a filter changed what it returns.
    void UpdateFilter();

    CxTable* GetMainTable() const { return m_pTable; }
    const CString& GetListName() const { return m_sListName; }
    long GetFolderID() const { return m_nFolderID; }
    // Shows the content of the folder (the root id for the top level).
    void SetFolderID(long nFolderID);
    int IsFoldersEnabled() const { return m_pFolderField != nullptr ? 1 : 0; }
    int GetGroupingMode() const { return m_bFlatMode ? 0 : 1; }
    void SwapGroupingMode();
    void ClearSelectMode() { m_sAnswerKey.Empty(); }
    // The alias of the field in the last page statement, or null.
    LPCTSTR FindFieldSelectName(CxField* pField) const;
    static CString SafeName(LPCTSTR a, LPCTSTR b) { return CString(a) + u"_dot_" + b; }

    // Selects the first row whose first declared field is at least the text; 0 when none or when
    // exact is 0 (nothing defines what an inexact search would find).
    int SelectByField(int nColumn, LPCTSTR pszText, int bExact);

    // ---- row access
    int GetRecord(int nRow, CxResult& out);
    int IsFolderItem(int nRow);
    // Whether the row of the id is a path row or a folder, read from the server when its page has
    // not come yet.
    int IsFolderRow(long nID);
    const std::vector<FLDDATA>& GetPathRows() const { return m_path; }
    int IsSortTableReady() const { return m_bSortReady.load() ? 1 : 0; }
    // The sort table is built, no change came since, and the filters and order give the statement
    // it was built by.
    int IsSortTableCurrent();
    int IsBuilding() const { return m_bBuilding.load() ? 1 : 0; }
    const CString& GetSortTableName() const { return m_sSortTable; }
    // Finds the next row after the position that matches the executer's condition in the background;
    // the latest answer moves the selection.
    void FindNextInBackground(int nAfter, CxExecuter* pExecuter);

    // ---- item manager
    int IMGetItemCount() override;
    long IMGetItemID(int nPos) override;
    int IMGetItemPos(long nID) override;
    int IMInsertItem(int, LPCWSTR, long*) override { return -1; }
    int IMDeleteItem(int) override { return 0; }
    void IMSetItemText(int, int, LPCWSTR) override {}
    void IMGetItemText(int nPos, int nColumn, CxString& sText) override;
    void IMSetItemData(int, int, DWORD) override {}
    DWORD IMGetItemData(int, int) override { return static_cast<DWORD>(-1); }
    DWORD IMGetItemDrawStyle(int nPos, int nColumn) override;
    void IMSetItemImage(int, int, int) override {}
    int IMGetItemImage(int nPos, int nColumn) override;
    INPLACED* IMGetInplaceObjectRuntime(int, int) override { return nullptr; }
    int IMGetInplaceObjectRuntimeCount(int) override { return 0; }
    INPLACED* IMAddInplaceObjectRuntime(int, LPCWSTR, CRuntimeClass*) override { return nullptr; }
    int IMSelectItem(int nPos) override;
    int IMSelectItemID(long nID) override;
    int IMGetSelectedItem() override { return IMGetItemPos(m_nSelectedID); }
    long IMGetSelectedID() override { return m_nSelectedID; }

    // ---- commands, menu and keys
    void OnCreateContextMenuBefore(CMenu* pMenu, int& nCount, CWnd* pWnd) override;
    void OnCreateContextMenuAfter(CMenu* pMenu, int& nCount, CWnd* pWnd) override;
    CCoWnd* CanProcessCommand(UINT nID) override;
    void ProcessCommand(UINT nID) override;
    // Grouping shows ticked in grouping mode.
    DWORD GetCoCommandState(UINT nID) override;
    // Also while a requester waits for a row: in select mode or with an answer key.
    int IsTrackMode() override;
    int OnCreateHeader() override;
    // The quick-search bar.
    void OnCreateToolbar() override;
    CxSQLFQuickSearch* GetQuickSearch();

    // ---- list base
    void OnUpdateStatusBarText() override;
    // What the status bar shows while the list has the focus.
    CString GetStatusBarText();
    void ReloadHeader() override;
    void OnReloadData() override;
    int OnSortChanged() override;
    int HasImages(int nVisible) override;
    virtual CCoWnd* GetDXCoWnd() { return this; }

    // ---- background worker and notifications
    void OnSQLBgData(UINT nID, CxResult& result) override;
    void OnForNotify(LPCTSTR pszFirst, LPCTSTR pszSecond) override;

    void CreateSortTable();
    void ClearCache();
    // The statements of the kind, appended to out (kinds 6, 7 and 8 write element 0). n is a list
    // position for kinds 1, 6 and 8 and a declared-column index for kind 7. The executer may carry
    // conditions of the caller; without one the list makes its own.
    void GetSQL(int nKind, int n, CStringArray& out, CxExecuter* pExecuter = nullptr);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The filters' and the folder's conditions; the list hears of changes to the tables they use.
    void ApplyConditions(CxExecuter* ex);
    // The numbering statement of the sort table.
    CString SortSelectSQL(CxExecuter* ex);
    void CacheResult(int nRow);
    // Queues the statement of the page (the caller holds Lock).
    void AskPage(int nPage);
    void InitHashTable();
    // Both maps learn the pair.
    void Remember(int nPos, long nID);
    // The wanted column of the sort-table row whose known column has the value; -1 when none.
    long SortTableLookup(LPCTSTR pszWanted, LPCTSTR pszKnown, long nValue);
    int OnBgSelectByID(long nID, int nGeneration);
    // Drops the current page's bookkeeping (not the stored results).
    void ResetCurrentPage();
    void ForgetCount();
    // The leftmost shown column by header position.
    void FindLeftmostColumn();
    // The sort-table value in the column, or an empty text.
    static CString ColumnText(const CxResult& result, int nColumn);

    // Opens the folder of the selected path or folder row; 0 when the selection is neither.
    int OpenSelectedFolder();
    // The selected row is a path row or a folder row.
    int IsSelectedFolder();

    CxTable* m_pTable = nullptr;
    CString m_sListName;
    CString m_sAnswerKey;
    CString m_sSortTable;
    // The statement the current sort table was built by.
    CString m_sSortSource;
    // The count the window took in at its last reload, which fitted the columns to its rows; the
    // worker's count waits in m_nCountCame until then, so no paint draws rows in unfitted columns.
    std::atomic<int> m_nItemCount{-1};
    std::atomic<int> m_nCountCame{-1};
    std::atomic<bool> m_bSortReady{false};
    std::atomic<bool> m_bBuilding{false};
    // A change seen while a build ran: the list reloads when the build ends.
    bool m_bChangedDuringBuild = false;
    // Sort tables a cleared build may have left behind; the next build drops them first.
    std::vector<CString> m_staleSortTables;
    std::vector<CString> m_dropping;
    // Set when a build was cleared: an end of build that comes before the next build's first step
    // is the cleared one's.
    bool m_bSkipBuildDone = false;

    CxField* m_pFolderField = nullptr;
    CxField* m_pParentField = nullptr;
    CxField* m_pNameField = nullptr;
    long m_nFolderID = 0;
    long m_nRootID = 0;
    int m_bFlatMode = 0;
    std::vector<FLDDATA> m_path;

    std::unordered_map<int, long> m_posToID;
    std::unordered_map<long, int> m_idToPos;
    size_t m_nHashSize = 9973;

    std::map<CxSQLFilter*, unsigned> m_filters;
    std::map<CxField*, CString> m_aliases;
    CString m_sIDExpression;
    CString m_sFolderAlias;
    int m_nFolderNameIndex = -1;
    int m_nMaxSortColumns = 2;
    CString m_sWaitText;

    // The page in use: its result (null while pending), number and the row last fetched from it
    // (-1 none, -2 a path row).
    CxResult* m_pCurPage = nullptr;
    int m_nCurPage = -1;
    int m_nFetched = -1;
    // The last position/id pair looked up.
    int m_nMemoPos = -1;
    long m_nMemoID = -1;
    std::atomic<int> m_nGeneration{1};
    long m_nSelectedID = -1;
    int m_nLeftmost = 0;
    int m_nFolderImage = -1;
    int m_nPathImage = -1;
};
