#pragma once
// The tree over a folder table (each row names its parent row). Levels load on the background worker
// when a folder is first expanded; every shown item is asked once whether it has children. The
// expanded folders, the checked rows and the row to select survive reloads, and the checked rows can
// be read from and written to a link table. A change of the table reloads the tree.

#include "dbcore/sqlaccess/CxSQLBg.h"
#include "pelmarlib/app/CxNotifyProcessor.h"
#include "pelmarlib/lists/CxTreeCtrl.h"

#include <atomic>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

class CDataExchange;
class CDXRecordSQL;
class CDXX;
class CxExecuter;
class CxField;
class CxSQLFilter;
class CxTable;
class CStringArray;

// The tree's data message to itself: wParam the generation (high word) and the kind (low word),
// lParam the tree item, or for rows that arrived the number of their query.
constexpr UINT WM_SQLTREE_DATA = 32778;
// Reload flag: the rows changed, everything is read again.
constexpr DWORD kSQLTreeReloadRows = 0x20;
// The move command of folder tables' lists and trees (Ctrl+M).
constexpr UINT kMoveCommand = 5597;

class CxSQLTreeCtrl : public CxTreeCtrl, public CxSQLBg, public CxNotifyProcessor {
    DECLARE_DYNAMIC(CxSQLTreeCtrl)
public:
    static constexpr UINT classID = 19225;
    static constexpr UINT kSQLBgClassID = 19215;
    static constexpr UINT kNotifyClassID = 19199;

    // Statement kinds of GetSQL.
    enum SQLTYPES {
        sqlChildren = 1,  // the children of a parent
        sqlCount = 2,     // how many children a parent has, records included
        sqlNextAfter = 6, // nothing is built
        sqlFindValue = 7, // the first row under the top group whose name is at or after a text
    };
    // Data message kinds.
    // dmHasChildren asks for the child counts of every row under the item at once.
    enum { dmRows = 0, dmHasChildren = 1, dmExpand = 2 };

    struct POSDATA {
        long nID = 0;
        // The row's index in its parent's result; -1 for an item with no row of its own.
        long nRow = -1;
    };

    class CSQLTreeCtrlData : public CxTreeCtrl::CTreeCtrlData {
    public:
        // Set once the item's children were asked for or inserted.
        int m_bLoaded = 0;
    };

    CxSQLTreeCtrl();
    ~CxSQLTreeCtrl() override;

    // ---- virtual operations, in slot order
    virtual HTREEITEM GetTopParentItem(HTREEITEM hItem);
    // A hook for subclasses that picture rows; the tree does not call it.
    virtual int OnGetItemImage(CxResult& result, int& nImage, int& nSelectedImage);
    // The item the top level goes under; none is the root.
    virtual HTREEITEM GetTopItem() { return nullptr; }
    // An extra condition of Load and Save; empty for none.
    virtual CString OnPreDXWhere() { return CString(); }
    // Called for each link row before Save writes it.
    virtual void OnPreSaveField(CDXRecordSQL* pRecord) { (void)pRecord; }

    // 19225 the tree, then the tree base's ids, 19215 the background part, 19199 the notification part.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

    // ---- binding
    // The folder field may be null: then every row is listed and none is a folder.
    void Init(CxTable* pTable, CxField* pName, CxField* pParent, CxField* pFolder);
    // Loading: binds the dialog's control as this tree over the table's name, parent and folder
    // fields and answers TRUE; saving does nothing and answers FALSE.
    BOOL DX(CDataExchange* pDX, UINT nID, CxTable* pTable);
    BOOL DX(CDXX* pDXX, UINT nID, CxTable* pTable);
    CxTable* GetMainTable() const;
    CxField* GetNameField() const { return m_pNameField; }
    CxField* GetParentField() const { return m_pParentField; }
    CxField* GetFolderField() const { return m_pFolderField; }
    long GetTopGroupID() const { return m_nTopGroupID; }
    void SetTopGroupID(long nID);

    // ---- filters; the tree does not own them
    void AddFilter(CxSQLFilter* pFilter, unsigned nValue);
    void RemoveFilter(CxSQLFilter* pFilter);
    void UpdateFilter();

    // ---- rows and items
    // Expands the path to the row and selects it as soon as its item is in; FALSE while part of the
    // path is not in the tree yet (a later data message tries again) or when the parents form a cycle.
    BOOL Select(long nID, BOOL bEnsureVisible);
    // The first row under the top group whose name is at or after the text (the first argument is
    // not used). Only the statement the tree builds itself is run.
    BOOL SelectByField(int nUnused, LPCTSTR pszText);
    // TRUE when the owner is the row itself or one of its ancestors; also TRUE (with the corruption
    // message, once) when the parents form a cycle, so that nothing is moved into it.
    BOOL IsOwner(long nID, long nOwnerID);
    long GetSelectedID();
    long GetItemID(HTREEITEM hItem) { return FindByHTREE(hItem); }
    long FindByHTREE(HTREEITEM hItem);
    HTREEITEM FindByROWID(long nID);
    // The item's row of its parent's result; FALSE when there is none (yet).
    BOOL GetRecord(HTREEITEM hItem, CxResult& result);
    long GetPendingSelectID() const { return m_nPendingSelect; }
    void SetPendingSelectID(long nID) { m_nPendingSelect = nID; }
    BOOL IsExpandedID(long nID) const { return m_expanded.count(nID) != 0 ? TRUE : FALSE; }
    // TRUE while a level asked for has not come in.
    BOOL IsLoading();

    // ---- checked rows
    void SetCheck(long nID, BOOL bCheck);
    int SetCheck(HTREEITEM hItem, int nState);
    BOOL IsChecked(long nID) const { return m_checked.count(nID) != 0 ? TRUE : FALSE; }
    POSITION InitScan() const { return nullptr; }
    BOOL ScanNext(POSITION& pos) const;
    long Current(POSITION pos) const;
    // Checks the items the link table names for the owner (the fields are remembered for Save).
    BOOL Load(long nOwnerID, CxField* pOwnerField, CxField* pItemField);
    // Writes the checked rows as the owner's link rows: the old rows go and the new come in one
    // transaction, so a failure leaves the old links.
    BOOL Save(long nOwnerID);

    // Expands every item there is now, loading each one's children.
    void ExpandAll();
    using CxTreeCtrl::ExpandAll;

    // ---- tree base, worker, notifications, co-window
    void OnReloadData() override;
    void OnCheckUncheckItem(HTREEITEM hItem, int& nState) override;
    void OnCheckBox(HTREEITEM hItem, int nState) override;
    CTreeCtrlData* OnCreateTreeItemData() override { return new CSQLTreeCtrlData; }
    void OnSQLBgData(UINT nID, CxResult& result) override;
    void OnForNotify(LPCTSTR pszFirst, LPCTSTR pszSecond) override;
    int CreateInplaceWindow(CCoWnd* pCoWnd, CWnd* pWnd) override;
    void OnCreateContextMenuBefore(CMenu* pMenu, int& bHasItems, CWnd* pSource) override;

    // The statement of the kind for the parent: kinds 1 and 2 are appended, kind 7 reads the text in
    // element 0 and writes the statement there, other kinds leave the array as it is.
    void GetSQL(int nKind, CStringArray& out, long nParentID, CxExecuter* pExecuter = nullptr);
    // The child counts of several parents in one statement (columns nParentID, nCount), with the
    // same answers as one count statement each; empty without a table.
    CString GetChildCountsSQL(const std::vector<long>& parents);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    // Loads the item's children once; a collapse forgets the item's expansion.
    void ExpandItem(HTREEITEM hItem, BOOL bExpand);
    void PostData(int nKind, HTREEITEM hItem);
    LRESULT OnData(WPARAM wParam, LPARAM lParam);
    void QueueChildren(long nParentID, const CString& sql);
    void InsertRows(HTREEITEM hParent, UINT nRequest);
    // Gives every row under the parent its placeholder when it has children.
    void AskChildren(HTREEITEM hParent);
    void ApplyFilters(CxExecuter* pExecuter);
    // The id whose children are cached under the item (the top group for the top item).
    long ParentIDOf(HTREEITEM hItem);
    void ClearRowCache();
    void ApplyFont();
    CSQLTreeCtrlData* ItemData(HTREEITEM hItem);
    CString ExtraWhere();

    CxField* m_pNameField = nullptr;
    CxField* m_pParentField = nullptr;
    CxField* m_pFolderField = nullptr;
    CxField* m_pRowIDField = nullptr;
    long m_nTopGroupID = 0;
    int m_bShowAll = 0;
    std::map<CxSQLFilter*, unsigned> m_filters;
    CString m_sIDColumn;
    CString m_sNameColumn;
    CString m_sFolderColumn;
    CString m_sFindIDColumn;

    std::unordered_map<HTREEITEM, POSDATA> m_items;
    std::unordered_map<long, HTREEITEM> m_ids;
    std::set<long> m_expanded;
    std::set<long> m_checked;
    // Read by the worker when it posts.
    std::atomic<int> m_nGeneration{1};
    // Every child query has a number of its own, so an answer to a query of an earlier reload is
    // known and dropped: the queries not inserted yet (number to parent id), and the number whose
    // result holds each parent's rows.
    UINT m_nNextRequest = 1;
    std::unordered_map<UINT, long> m_requests;
    std::unordered_map<long, UINT> m_parentRequest;
    // Cleared while the data messages retry the pending selection.
    BOOL m_bSelectLoaded = TRUE;
    long m_nPendingSelect = 0;
    std::vector<long> m_selectPath;
    long m_nSelectPathID = -1;

    // The parent whose result is current, that result and the item fetched in it.
    HTREEITEM m_hCacheParent = nullptr;
    bool m_bCacheValid = false;
    CxResult* m_pCacheResult = nullptr;
    HTREEITEM m_hCacheItem = nullptr;

    CxField* m_pOwnerField = nullptr;
    CxField* m_pItemField = nullptr;
};

// The tree that lists records beside the folders.
class CxOptionsSQLTree : public CxSQLTreeCtrl {
    DECLARE_DYNAMIC(CxOptionsSQLTree)
public:
    CxOptionsSQLTree() { m_bShowAll = 1; }
};
