/*
 * Shows a table whose rows point to their parent row as a tree, loading one level at a time. A
 * reload or an expansion queues a statement for the background worker; its answer is posted to the
 * window as a message, whose handler inserts the rows and then asks which of them have children.
 * Those get a placeholder child, so they can be expanded in turn. The maps between items, row ids
 * and requests are shared with the worker and guarded by its lock. A set of checked ids, kept
 * apart from the items, is loaded from and saved to a link table.
 */
#include "dbcore/sqlforms/CxSQLTreeCtrl.h"

#include "dbcore/sqlforms/CDXRecordSQL.h"
#include "dbcore/sqlforms/CxSQLFilter.h"
#include "dbcore/sqlforms/CxSQLListCtrl.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/BuiltinEnums.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/core/NumberFormat.h"
#include "pelmarlib/core/Yell.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "pelmarlib/dbmodel/CxExecuter.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "pelmarlib/forms/CDXX.h"
#include "platform/afx/CMenu.h"
#include "platform/afx/collections/CStringArray.h"
#include "platform/base/crt/WideNumber.h"

#include <algorithm>
#include <memory>

IMPLEMENT_DYNAMIC(CxSQLTreeCtrl, CxTreeCtrl)
IMPLEMENT_DYNAMIC(CxOptionsSQLTree, CxSQLTreeCtrl)

namespace {

constexpr DWORD kFieldROWID = static_cast<DWORD>(ftROWID);
constexpr UINT kTreeFont = 11;
constexpr UINT kFolderImage = 5593;
// Text of the child that gives an unloaded item its expand button. It is not entered in m_items,
// which is how InsertRows recognises it and why FindByHTREE answers -1 for it.
constexpr LPCWSTR kPlaceholder = u"..";

LPCWSTR Tr(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? g_pThisAPP->TranslateString(pszText, pszKey) : pszText;
}

CString Decimal(long n) {
    return LongToString(static_cast<LONG>(n));
}

// The background lock for one scope.
class BgLock {
public:
    // One thread may take the lock again while holding it: OnData locks and calls Select, which
    // calls FindByROWID, which locks once more. The lock therefore has to be re-entrant.
    explicit BgLock(CxSQLBg* pBg) : m_pBg(pBg) { m_pBg->Lock(); }
    ~BgLock() { m_pBg->Unlock(); }
    BgLock(const BgLock&) = delete;
    BgLock& operator=(const BgLock&) = delete;

private:
    CxSQLBg* m_pBg;
};

// The parent of a row, 0 when NULL; FALSE when there is no such row.
BOOL ReadParent(CxField* pParent, long nID, long& nParent) {
    CxSQL* pSQL = CxSQL::GetAppConnection();
    if (pSQL == nullptr || pParent == nullptr || pParent->GetTable() == nullptr)
        return FALSE;
    CString statement;
    statement.Format(u"SELECT %s FROM %s WHERE ROWID=%ld", pParent->GetUpdateSQLFieldName().GetString(),
                     pParent->GetTable()->GetTableName().GetString(), nID);
    // This runs on the calling thread and waits for the answer, so a walk up the tree costs one
    // query per level.
    CxResult row = pSQL->Query(statement);
    if (!row.isValid() || !row.FetchRow(0))
        return FALSE;
    nParent = row.LFieldValue(static_cast<LONG>(0));
    return TRUE;
}

void ReportBrokenLinks() {
    if (g_pThisAPP != nullptr)
        g_pThisAPP->AddErrorMessage(Tr(u"Испорчена таблица взаимосвязей.\nВыполните тестирование базы данных",
                                       u"CxSQLTreeCtrl::Select"));
}

} // namespace

CxSQLTreeCtrl::CxSQLTreeCtrl() {
    m_items.reserve(1001);
    m_ids.reserve(1001);
    CoLoadAccelerators(IDR_SQLLIST_KEYS); // the lists' key table
}

CxSQLTreeCtrl::~CxSQLTreeCtrl() {
    // The worker stops before anything it calls back into goes.
    TerminateThread();
}

void* CxSQLTreeCtrl::GetBaseClass(UINT nID, LPCWSTR pszName) {
    if (nID == classID)
        return this;
    if (void* pPart = CxTreeCtrl::GetBaseClass(nID, pszName))
        return pPart;
    // The cast to the base has to happen here: that part may lie at another address inside the
    // object, and a void pointer can no longer be adjusted by the caller.
    if (nID == kSQLBgClassID)
        return static_cast<CxSQLBg*>(this);
    if (nID == kNotifyClassID)
        return static_cast<CxNotifyProcessor*>(this);
    return nullptr;
}

HTREEITEM CxSQLTreeCtrl::GetTopParentItem(HTREEITEM hItem) {
    // hItem trails one step behind h, so it holds the last item before the walk ran out of
    // parents. A null item gives null back.
    for (HTREEITEM h = hItem; h != nullptr; h = GetParentItem(h))
        hItem = h;
    return hItem;
}

int CxSQLTreeCtrl::OnGetItemImage(CxResult&, int& nImage, int& nSelectedImage) {
    nImage = 0;
    nSelectedImage = 0;
    return 0;
}

// ---- binding

void CxSQLTreeCtrl::Init(CxTable* pTable, CxField* pName, CxField* pParent, CxField* pFolder) {
    (void)pTable;
    m_pNameField = pName;
    m_pParentField = pParent;
    m_pFolderField = pFolder;
    // The table is taken from the name field and not from pTable, so without pName there is no
    // main table and a reload lists nothing.
    CxTable* pMain = GetMainTable();
    m_pRowIDField = pMain != nullptr ? pMain->FindField(kFieldROWID) : nullptr;
    if (pMain != nullptr)
        RequestForNotify(u"SQL", pMain->GetTableName());
    ApplyFont();
    PostReloadData(kSQLTreeReloadRows, 50);
}

BOOL CxSQLTreeCtrl::DX(CDataExchange* pDX, UINT nID, CxTable* pTable) {
    // Binding happens on loading alone; the saving pass returns FALSE and leaves the tree as it
    // is. Checked rows are written by Save, not here.
    if (pDX == nullptr || pDX->m_bSaveAndValidate || pTable == nullptr)
        return FALSE;
    // The window is attached before Init, because ApplyFont gives up while there is no handle.
    DDX(pDX, nID, *this);
    Init(pTable, pTable->FindField(static_cast<DWORD>(ftSelect)),
         pTable->FindField(static_cast<DWORD>(ftGroup)), pTable->FindField(static_cast<DWORD>(ftFolder)));
    return TRUE;
}

BOOL CxSQLTreeCtrl::DX(CDXX* pDXX, UINT nID, CxTable* pTable) {
    return pDXX != nullptr ? DX(pDXX->GetDataExchange(), nID, pTable) : FALSE;
}

CxTable* CxSQLTreeCtrl::GetMainTable() const {
    return m_pNameField != nullptr ? m_pNameField->GetTable() : nullptr;
}

void CxSQLTreeCtrl::ApplyFont() {
    if (m_hWnd == nullptr || g_pThisAPP == nullptr)
        return;
    if (CFont* pFont = g_pThisAPP->GetFont(kTreeFont))
        SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(pFont->GetSafeHandle()), TRUE);
}

void CxSQLTreeCtrl::SetTopGroupID(long nID) {
    m_nTopGroupID = nID;
    PostReloadData(kSQLTreeReloadRows, 50);
}

// ---- filters

void CxSQLTreeCtrl::AddFilter(CxSQLFilter* pFilter, unsigned nValue) {
    if (pFilter == nullptr)
        return;
    // The filter's address is the key, so adding the same filter again replaces its value instead
    // of applying it twice. The map does not own the filter: it has to be removed before it is
    // destroyed, since ApplyFilters calls it for every statement.
    m_filters[pFilter] = nValue;
    ClearRowCache();
    if (m_hWnd != nullptr)
        PostReloadData(kSQLTreeReloadRows, 50);
}

void CxSQLTreeCtrl::RemoveFilter(CxSQLFilter* pFilter) {
    if (m_filters.erase(pFilter) == 0)
        return;
    ClearRowCache();
    PostReloadData(kSQLTreeReloadRows, 50);
}

void CxSQLTreeCtrl::UpdateFilter() {
    ClearRowCache();
    if (m_hWnd != nullptr)
        PostReloadData(kSQLTreeReloadRows, 50);
}

void CxSQLTreeCtrl::ClearRowCache() {
    BgLock lock(this);
    m_hCacheParent = nullptr;
    // A separate flag is needed because a null parent is a real key here: it stands for the top
    // level.
    m_bCacheValid = false;
    m_pCacheResult = nullptr;
    m_hCacheItem = nullptr;
}

// ---- statements

void CxSQLTreeCtrl::GetSQL(int nKind, CStringArray& out, long nParentID, CxExecuter* pExecuter) {
    // Builds one of three statements into out and, on the way, stores the column names that
    // InsertRows and SelectByField later read by. For sqlFindValue element 0 of out goes in as the
    // search text and comes back as the statement. Without a main table or a parent field out is
    // left as it was.
    CxTable* pTable = GetMainTable();
    if (pTable == nullptr || m_pParentField == nullptr)
        return;
    if (nKind != sqlChildren && nKind != sqlCount && nKind != sqlFindValue)
        return;
    std::unique_ptr<CxExecuter> own;
    // A passed executer is used as it stands and keeps the conditions added here; otherwise a
    // local one lives until the end of the call.
    CxExecuter* ex = pExecuter;
    if (ex == nullptr) {
        own = std::make_unique<CxExecuter>(pTable);
        ex = own.get();
    }
    const CString name = ex->RegisterField(m_pNameField);
    if (nKind != sqlCount) {
        if (m_pFolderField != nullptr)
            ex->ASel(m_pFolderField);
        ex->AOrder(m_pNameField, CxExecuter::orderAsc);
    }
    ApplyFilters(ex);
    const CString parent = ex->RegisterField(m_pParentField);
    // Parent 12 gives parent=12, while 0 gives IFNULL(parent,0)=0, so rows with NULL and rows with
    // 0 both count as top rows.
    CString condition = nParentID != 0 ? parent + u"=" + Decimal(nParentID) : u"IFNULL(" + parent + u",0)=0";
    // Unless everything is shown, rows that are not folders are kept out of the tree. The count
    // leaves this condition off, so it includes records that are not listed.
    if (m_pFolderField != nullptr && !m_bShowAll && nKind != sqlCount)
        condition += u" AND " + ex->RegisterField(m_pFolderField);
    ex->AWhere(condition, u"AND");

    switch (nKind) {
    case sqlChildren:
        // Named ROWID, so the row an item gives answers RowID().
        m_sIDColumn = ex->ASel(kFieldROWID, u"ROWID");
        // The names returned by the executer are kept because InsertRows looks the columns up by
        // name, not by position.
        m_sNameColumn = ex->ASel(m_pNameField);
        m_sFolderColumn = m_pFolderField != nullptr ? ex->ASel(m_pFolderField) : CString();
        out.Add(ex->GetSelectSQL());
        break;
    case sqlCount:
        ex->SetSelect(u"count(*)");
        ex->SLimit(u"1");
        out.Add(ex->GetSelectSQL());
        break;
    case sqlFindValue: {
        m_sFindIDColumn = ex->ASel(kFieldROWID);
        // The text must be read before SetAtGrow below overwrites the same element.
        const CString value = out.GetSize() > 0 ? out.GetAt(0) : CString();
        CString comparison;
        // The search takes the first row at or after the value in name order. With Alpha, Beta and
        // Gamma, the text Be finds Beta and C finds Gamma. Numbers are converted first, so that
        // they compare as numbers: the text 12abc becomes >=12.
        switch (m_pNameField->GetFieldType()) {
        case static_cast<DWORD>(ftInteger):
            comparison = u">=" + Decimal(static_cast<long>(_wtol(value)));
            break;
        case static_cast<DWORD>(ftDouble):
            comparison = u">=" + DoubleToString(ExtStrToD(value), u"%f");
            break;
        default:
            comparison = u">=" + SafeSQL(value);
            break;
        }
        ex->AWhere(name + comparison, u"AND");
        ex->AOrder(m_pNameField, CxExecuter::orderAsc);
        ex->SLimit(u"0,1");
        out.SetAtGrow(0, ex->GetSelectSQL());
        break;
    }
    default:
        break;
    }
}

void CxSQLTreeCtrl::ApplyFilters(CxExecuter* pExecuter) {
    for (const auto& filter : m_filters) {
        // A filter may work on the executer directly and return nothing; a blank condition is
        // skipped, because an empty AND part would break the statement.
        CString condition = filter.first->OnApplyFilter(pExecuter, static_cast<int>(filter.second));
        condition.Trim();
        if (!condition.IsEmpty())
            pExecuter->AWhere(condition, u"AND");
    }
}

CString CxSQLTreeCtrl::GetChildCountsSQL(const std::vector<long>& parents) {
    CxTable* pTable = GetMainTable();
    if (pTable == nullptr || m_pParentField == nullptr || parents.empty())
        return CString();
    CxExecuter ex(pTable);
    ApplyFilters(&ex);
    const CString parent = ex.RegisterField(m_pParentField);
    CString list;
    for (const long nID : parents)
        list += (list.IsEmpty() ? u"" : u",") + Decimal(nID);
    // Parents 3 and 8 give IN (3,8), grouped by parent, so a whole level is answered by one
    // statement. A parent without children yields no row at all. The aliases nParentID and nCount
    // are the names AskChildren reads.
    ex.AWhere(parent + u" IN (" + list + u")", u"AND");
    ex.SetSelect(parent + u" AS nParentID,count(*) AS nCount");
    ex.AGroup(parent);
    return ex.GetSelectSQL();
}

// ---- reload and background results

void CxSQLTreeCtrl::OnReloadData() {
    const DWORD dwFlags = m_dwReloadFlags;
    // The selected row is selected again once its item is back.
    const long nSelected = m_hWnd != nullptr ? GetSelectedID() : -1;
    // Messages already on their way carry the old number, and OnData skips their contents, so
    // handles from before the reload are not used.
    ++m_nGeneration;
    CxTreeCtrl::OnReloadData();
    if ((dwFlags & kSQLTreeReloadRows) == 0 || GetMainTable() == nullptr)
        return;
    // With nothing selected, an id that is still waiting to be selected is kept rather than
    // overwritten by -1.
    if (nSelected != -1)
        m_nPendingSelect = nSelected;
    SQLBgClearCache();
    ClearRowCache();
    CTreeCtrl::SelectItem(nullptr);
    {
        BgLock lock(this);
        m_items.clear();
        m_ids.clear();
        // An answer whose number is no longer in this map is dropped by OnSQLBgData. m_expanded
        // and m_checked are not cleared: they go by row id and are applied again as the rows come
        // back.
        m_requests.clear();
        m_parentRequest.clear();
    }
    CStringArray statement;
    GetSQL(sqlChildren, statement, m_nTopGroupID);
    const long nTop = ParentIDOf(GetTopItem());
    if (statement.GetSize() > 0)
        QueueChildren(nTop, statement.GetAt(0));
}

void CxSQLTreeCtrl::QueueChildren(long nParentID, const CString& sql) {
    UINT nRequest = 0;
    {
        BgLock lock(this);
        // The number is entered in both maps before the statement is handed over, because the
        // worker may answer at once and an unknown number is discarded. m_requests holds what is
        // still pending; m_parentRequest stays after the rows are inserted, so GetRecord can find
        // the result again.
        nRequest = m_nNextRequest++;
        // The worker's own numbers are never given out.
        if (m_nNextRequest >= static_cast<UINT>(-2))
            m_nNextRequest = 1;
        m_requests[nRequest] = nParentID;
        m_parentRequest[nParentID] = nRequest;
    }
    SQLBgExec(sql, nRequest);
}

long CxSQLTreeCtrl::ParentIDOf(HTREEITEM hItem) {
    // No item and the root both stand for the top group. An item that has no row, such as a
    // placeholder, gives -1.
    if (hItem == nullptr || hItem == TVI_ROOT)
        return m_nTopGroupID;
    return FindByHTREE(hItem);
}

void CxSQLTreeCtrl::OnSQLBgData(UINT nID, CxResult& result) {
    // The worker holds the background lock here. An answer of an earlier reload is dropped.
    if (nID == static_cast<UINT>(-1) || nID == static_cast<UINT>(-2) || m_requests.count(nID) == 0)
        return;
    // A failed query or one without rows posts nothing, and the placeholder stays: a folder that
    // holds only records (not listed) keeps its expand button.
    const bool bPost = result.isValid() != 0 && result.RowsCount() > 0;
    // Nothing will be posted for this request, so it is ended here; otherwise IsLoading would go
    // on answering TRUE.
    if (!bPost)
        m_requests.erase(nID);
    // The base receives the result before the message is posted, because InsertRows asks for it by
    // the same number.
    CxSQLBg::OnSQLBgData(nID, result);
    // The window is touched on its own thread only: the handler inserts and redraws.
    HWND hWnd = m_hWnd;
    if (bPost && hWnd != nullptr)
        ::PostMessage(hWnd, WM_SQLTREE_DATA, MAKEWPARAM(dmRows, m_nGeneration & 0xFFFF),
                      static_cast<LPARAM>(nID));
}

void CxSQLTreeCtrl::PostData(int nKind, HTREEITEM hItem) {
    // The low word carries the kind and the high word the low 16 bits of the generation, which
    // OnData masks the same way: generation 65537 travels as 1. Posting also lets the current
    // handler finish and release the lock first.
    if (m_hWnd != nullptr)
        ::PostMessage(m_hWnd, WM_SQLTREE_DATA, MAKEWPARAM(nKind, m_nGeneration & 0xFFFF),
                      reinterpret_cast<LPARAM>(hItem));
}

CxSQLTreeCtrl::CSQLTreeCtrlData* CxSQLTreeCtrl::ItemData(HTREEITEM hItem) {
    return static_cast<CSQLTreeCtrlData*>(GetTreeItemData(hItem, 1));
}

LRESULT CxSQLTreeCtrl::OnData(WPARAM wParam, LPARAM lParam) {
    const int nKind = LOWORD(wParam);
    if (static_cast<int>(HIWORD(wParam)) == (m_nGeneration & 0xFFFF)) {
        switch (nKind) {
        case dmRows: {
            // The rows of a parent; the top item stands for the top group.
            const auto nRequest = static_cast<UINT>(lParam);
            long nParentID = -1;
            // Null is a valid parent, the top level, so -1 marks a parent that was not found.
            HTREEITEM hParent = reinterpret_cast<HTREEITEM>(-1);
            {
                BgLock lock(this);
                const auto request = m_requests.find(nRequest);
                if (request != m_requests.end())
                    nParentID = request->second;
                const auto it = m_ids.find(nParentID);
                if (it != m_ids.end())
                    hParent = it->second;
            }
            // The top group has no entry in m_ids made by a row of its own level, so its item is
            // looked up separately.
            if (nParentID == m_nTopGroupID)
                hParent = GetTopItem();
            if (nParentID != -1 && hParent != reinterpret_cast<HTREEITEM>(-1))
                InsertRows(hParent, nRequest);
            break;
        }
        case dmHasChildren:
            AskChildren(reinterpret_cast<HTREEITEM>(lParam));
            break;
        case dmExpand: {
            auto hItem = reinterpret_cast<HTREEITEM>(lParam);
            // The control does not send a notification for every expansion made by code, so
            // ExpandItem is called as well. Should both happen, m_bLoaded stops a second query.
            Expand(hItem, TVE_EXPAND);
            ExpandItem(hItem, TRUE);
            break;
        }
        default:
            break;
        }
    }
    // Each message retries the pending row, which may lie deeper than the levels loaded so far.
    // For the path 3, 8, 21 the first try expands 3 and stops at 8; when the rows under 3 arrive,
    // the next one expands 8, and so on. This also runs after a message of an older generation.
    // The flag keeps these retries from changing the selection.
    m_bSelectLoaded = FALSE;
    {
        BgLock lock(this);
        Select(m_nPendingSelect, TRUE);
    }
    m_bSelectLoaded = TRUE;
    return 1;
}

void CxSQLTreeCtrl::InsertRows(HTREEITEM hParent, UINT nRequest) {
    SetRedraw(FALSE);
    {
        BgLock lock(this);
        // A request that is gone was already handled or was dropped by a reload. Drawing has to be
        // switched on again before leaving, or the tree would stay frozen.
        if (m_requests.erase(nRequest) == 0) {
            SetRedraw(TRUE);
            return;
        }
        HTREEITEM hInsertUnder = hParent != nullptr ? hParent : TVI_ROOT;
        if (hParent != nullptr)
            ItemData(hParent)->m_bLoaded = 1;
        BOOL bNotFound = FALSE;
        CxResult* pRows = SQLBgGetResult(nRequest, bNotFound);
        // The placeholder: the first child that stands for no row.
        if (hParent != nullptr) {
            // The placeholder is not in m_items, so a first child that is missing there is removed
            // before the real rows go in. A real child is left alone.
            HTREEITEM hFirst = GetChildItem(hParent);
            if (hFirst != nullptr && m_items.find(hFirst) == m_items.end())
                DeleteItem(hFirst);
        }
        if (pRows != nullptr) {
            const LONG nIDPos = pRows->FieldPos(m_sIDColumn, 1);
            const LONG nNamePos = pRows->FieldPos(m_sNameColumn, 1);
            const LONG nFolderPos = m_pFolderField != nullptr ? pRows->FieldPos(m_sFolderColumn, 1) : -1;
            for (LONG r = 0; pRows->FetchRow(r); ++r) {
                // A missing column gives id 0 and an empty name instead of reading at a negative
                // position.
                const long nID = nIDPos >= 0 ? pRows->LFieldValue(nIDPos) : 0;
                const CString stored = nNamePos >= 0 ? pRows->SFieldValue(nNamePos) : CString();
                const CString text = m_pNameField != nullptr ? m_pNameField->ShownText(stored) : stored;
                const bool bFolder = nFolderPos >= 0 && pRows->LFieldValue(nFolderPos) != 0;
                const int nCheckKind = m_pFolderField != nullptr && !bFolder ? -1 : 0;
                HTREEITEM h = InsertItemEx(text, nCheckKind, hInsertUnder, TVI_LAST, 0);
                if (h == nullptr)
                    continue;
                ItemData(h);
                if (bFolder)
                    SetItemImage(h, static_cast<int>(kFolderImage), static_cast<int>(kFolderImage));
                m_ids[nID] = h;
                // The row's number within its result is kept next to the id, so GetRecord can
                // fetch the full row later without a new query.
                m_items[h] = POSDATA{nID, static_cast<long>(r)};
                // The base method is called directly: the id is already in m_checked, and the
                // tree's own SetCheck would report it back there. This is how rows checked before
                // their level was loaded get their mark.
                if (m_checked.count(nID) != 0)
                    CxTreeCtrl::SetCheck(h, 1);
                if (nID == m_nPendingSelect)
                    CTreeCtrl::SelectItem(h);
            }
            // One count statement for the whole level.
            if (pRows->RowsCount() > 0)
                PostData(dmHasChildren, hParent);
        }
        // The rows were read through the cache's cursor: whatever was fetched for an item is gone.
        if (m_hCacheParent == hParent)
            m_hCacheItem = nullptr;
    }
    SetRedraw(TRUE);
}

void CxSQLTreeCtrl::AskChildren(HTREEITEM hParent) {
    CxSQL* pSQL = CxSQL::GetAppConnection();
    if (pSQL == nullptr)
        return;
    BgLock lock(this);
    // The message was posted earlier, and the item may have been removed since; an unknown handle
    // must not be walked.
    if (hParent != nullptr && m_items.find(hParent) == m_items.end())
        return;
    std::unordered_map<long, HTREEITEM> level;
    std::vector<long> ids;
    for (HTREEITEM h = hParent != nullptr ? GetChildItem(hParent) : GetRootItem(); h != nullptr;
         h = GetNextSiblingItem(h)) {
        const auto it = m_items.find(h);
        // Items that already have a child, real or placeholder, are skipped, so asking twice does
        // not add a second placeholder.
        if (it == m_items.end() || GetChildItem(h) != nullptr)
            continue;
        level[it->second.nID] = h;
        ids.push_back(it->second.nID);
    }
    const CString statement = GetChildCountsSQL(ids);
    if (statement.IsEmpty())
        return;
    // The answer is awaited here with the lock held, so the worker cannot deliver results until
    // the counts are in.
    CxResult counts = pSQL->Query(statement);
    if (!counts.isValid())
        return;
    for (LONG r = 0; counts.FetchRow(r); ++r) {
        const auto it = level.find(counts.LFieldValue(u"nParentID"));
        if (it == level.end() || counts.LFieldValue(u"nCount") <= 0)
            continue;
        InsertItem(kPlaceholder, it->second, TVI_LAST);
        // An id that was open before a reload is opened again, which loads its level, whose rows
        // pass through here in turn. The tree thus regains its open branches level by level.
        if (m_expanded.count(it->first) != 0)
            PostData(dmExpand, it->second);
    }
}

// ---- expanding

void CxSQLTreeCtrl::ExpandItem(HTREEITEM hItem, BOOL bExpand) {
    // Keeps the set of open rows and queues the children on the first expansion. Collapsing
    // forgets the id but leaves the loaded items in place, so opening the item again needs no
    // query.
    const long nID = FindByHTREE(hItem);
    if (!bExpand) {
        m_expanded.erase(nID);
        return;
    }
    if (hItem == nullptr || nID == -1)
        return;
    // Kept on every expansion: one that follows a collapse must survive the next reload too.
    m_expanded.insert(nID);
    CSQLTreeCtrlData* data = ItemData(hItem);
    if (data->m_bLoaded)
        return;
    CStringArray statement;
    GetSQL(sqlChildren, statement, nID);
    // Set before the answer arrives, so that collapsing and opening the item during the query does
    // not queue its children twice.
    data->m_bLoaded = 1;
    if (statement.GetSize() > 0)
        QueueChildren(nID, statement.GetAt(0));
}

void CxSQLTreeCtrl::ExpandAll() {
    // Covers the items present now. Rows queued by these expansions are inserted by later
    // messages, after the loop has ended. A placeholder has no id, so ExpandItem ignores it.
    for (HTREEITEM h = FlatGetNextItem(nullptr); h != nullptr; h = FlatGetNextItem(h)) {
        Expand(h, TVE_EXPAND);
        ExpandItem(h, TRUE);
    }
}

BOOL CxSQLTreeCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_NOTIFY) {
        const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
        if (hdr->code == TVN_ITEMEXPANDING) {
            const auto* tv = reinterpret_cast<const NMTREEVIEWW*>(lParam);
            const UINT action = tv->action;
            if (action == TVE_COLLAPSE || action == 0x8000)
                ExpandItem(tv->itemNew.hItem, FALSE);
            else if (action == TVE_EXPAND || action == 0x4000)
                ExpandItem(tv->itemNew.hItem, TRUE);
            // A zero result lets the control go on with the expansion, and returning FALSE passes
            // the notification on to the parent as well.
            if (pResult != nullptr)
                *pResult = 0;
            return FALSE;
        }
        if (hdr->code == NM_RCLICK) {
            CxTreeCtrl::OnChildNotify(message, wParam, lParam, pResult);
            // Zero allows the control's default handling of the right click; TRUE ends the
            // notification here, so the parent is not told.
            if (pResult != nullptr)
                *pResult = 0;
            return TRUE;
        }
        // The parent hears of selections and clicks too.
        if (hdr->code == TVN_SELCHANGED || hdr->code == NM_CLICK)
            return FALSE;
    }
    return CxTreeCtrl::OnChildNotify(message, wParam, lParam, pResult);
}

// ---- rows and items

BOOL CxSQLTreeCtrl::Select(long nID, BOOL bEnsureVisible) {
    // Remembered first, so a row whose ancestors are not loaded yet is tried again by OnData after
    // each data message.
    m_nPendingSelect = nID;
    if (m_hWnd == nullptr)
        return FALSE;
    if (nID != m_nSelectPathID) {
        // The path is kept for this id, so retries do not query every ancestor again. Because the
        // id is stored before the walk, a loop in the links is reported once and not on each
        // retry.
        m_nSelectPathID = nID;
        m_selectPath.clear();
        long nStep = nID;
        for (;;) {
            if (std::find(m_selectPath.begin(), m_selectPath.end(), nStep) != m_selectPath.end()) {
                ReportBrokenLinks();
                return FALSE;
            }
            long nParent = 0;
            // The walk ends at the first id without a row, normally 0. Row 21 under 8 under 3
            // gives the path 3, 8, 21, with the topmost ancestor first because steps are inserted
            // at the front.
            if (!ReadParent(m_pParentField, nStep, nParent))
                break;
            m_selectPath.insert(m_selectPath.begin(), nStep);
            nStep = nParent;
        }
    }
    HTREEITEM hLast = nullptr;
    for (const long nStep : m_selectPath) {
        HTREEITEM h = FindByROWID(nStep);
        // This level is not in the tree yet. The expansion of the step before has queued it, and
        // the pending id brings the call back.
        if (h == nullptr)
            return FALSE;
        Expand(h, TVE_EXPAND);
        ExpandItem(h, TRUE);
        if (bEnsureVisible)
            EnsureVisible(h);
        hLast = h;
    }
    // Asked for directly, a row already in the tree is selected at once: on a loaded tree no data
    // message comes to select it, and a search that found its row would show nothing. The retries
    // after the data messages leave the user's selection alone.
    if (m_bSelectLoaded && hLast != nullptr && !m_selectPath.empty() && GetSelectedItem() != hLast)
        CTreeCtrl::SelectItem(hLast);
    return TRUE;
}

BOOL CxSQLTreeCtrl::SelectByField(int nUnused, LPCTSTR pszText) {
    (void)nUnused;
    CStringArray statement;
    statement.Add(pszText != nullptr ? pszText : u"");
    GetSQL(sqlFindValue, statement, m_nTopGroupID);
    CxSQL* pSQL = CxSQL::GetAppConnection();
    if (pSQL == nullptr || m_sFindIDColumn.IsEmpty())
        return FALSE;
    CxResult row = pSQL->Query(statement.GetAt(0));
    if (!row.isValid() || !row.FetchRow(0))
        return FALSE;
    return Select(row.LFieldValue(m_sFindIDColumn), FALSE);
}

BOOL CxSQLTreeCtrl::IsOwner(long nID, long nOwnerID) {
    std::set<long> passed;
    for (long nStep = nID;;) {
        // Tested before reading the parent, so a row counts as its own owner. With 21 under 8
        // under 3, IsOwner(21, 3) is TRUE, while IsOwner(3, 21) runs past the top and gives FALSE.
        // A loop in the links is reported and answered with TRUE, which also ends the walk.
        if (nStep == nOwnerID)
            return TRUE;
        if (!passed.insert(nStep).second) {
            ReportBrokenLinks();
            return TRUE;
        }
        long nParent = 0;
        if (!ReadParent(m_pParentField, nStep, nParent))
            return FALSE;
        nStep = nParent;
    }
}

BOOL CxSQLTreeCtrl::IsLoading() {
    BgLock lock(this);
    // A request leaves the map when its rows are inserted, when its answer is empty or failed, or
    // when a reload clears it.
    return m_requests.empty() ? FALSE : TRUE;
}

long CxSQLTreeCtrl::GetSelectedID() {
    HTREEITEM h = m_hWnd != nullptr ? GetSelectedItem() : nullptr;
    return h != nullptr ? FindByHTREE(h) : -1;
}

long CxSQLTreeCtrl::FindByHTREE(HTREEITEM hItem) {
    BgLock lock(this);
    const auto it = m_items.find(hItem);
    return it != m_items.end() ? it->second.nID : -1;
}

HTREEITEM CxSQLTreeCtrl::FindByROWID(long nID) {
    BgLock lock(this);
    const auto it = m_ids.find(nID);
    return it != m_ids.end() ? it->second : nullptr;
}

BOOL CxSQLTreeCtrl::GetRecord(HTREEITEM hItem, CxResult& result) {
    BgLock lock(this);
    const auto it = m_items.find(hItem);
    if (it == m_items.end() || it->second.nRow < 0)
        return FALSE;
    HTREEITEM hParent = GetParentItem(hItem);
    // Siblings share one result, so the lookup is repeated only when the parent changes or the
    // cache was cleared. A result that was not found is remembered too, as null.
    if (!m_bCacheValid || m_hCacheParent != hParent || m_pCacheResult == nullptr) {
        BOOL bNotFound = FALSE;
        const auto request = m_parentRequest.find(ParentIDOf(hParent));
        m_pCacheResult =
            request != m_parentRequest.end() ? SQLBgGetResult(request->second, bNotFound) : nullptr;
        m_hCacheParent = hParent;
        m_bCacheValid = true;
        m_hCacheItem = nullptr;
    }
    if (m_pCacheResult == nullptr)
        return FALSE;
    // The result has a single cursor, so moving to another item means fetching its row again;
    // repeated calls for one item skip that.
    if (m_hCacheItem != hItem) {
        if (!m_pCacheResult->FetchRow(it->second.nRow))
            return FALSE;
        m_hCacheItem = hItem;
    }
    result = *m_pCacheResult;
    return TRUE;
}

// ---- checked rows

void CxSQLTreeCtrl::SetCheck(long nID, BOOL bCheck) {
    // Changes the set alone, so it also works for a row that has no item yet. The mark in the tree
    // is set by InsertRows or by the overload that takes an item.
    if (bCheck)
        m_checked.insert(nID);
    else
        m_checked.erase(nID);
}

int CxSQLTreeCtrl::SetCheck(HTREEITEM hItem, int nState) {
    const int nResult = CxTreeCtrl::SetCheck(hItem, nState);
    // The tree's own check boxes do not tell the base's hook.
    if (m_bOwnCheckBoxes)
        OnCheckUncheckItem(hItem, nState);
    return nResult;
}

void CxSQLTreeCtrl::OnCheckUncheckItem(HTREEITEM hItem, int& nState) {
    const long nID = FindByHTREE(hItem);
    if (nID == -1)
        return;
    SetCheck(nID, nState != 0 ? TRUE : FALSE);
}

void CxSQLTreeCtrl::OnCheckBox(HTREEITEM hItem, int nState) {
    CxTreeCtrl::OnCheckBox(hItem, nState);
    if (m_bOwnCheckBoxes) {
        // The state is read after the base has handled the click, and a local copy is needed
        // because the hook takes it by reference.
        int nNow = GetCheck(hItem);
        OnCheckUncheckItem(hItem, nNow);
    }
}

BOOL CxSQLTreeCtrl::ScanNext(POSITION& pos) const {
    // The position is the entry's number plus one.
    const auto n = reinterpret_cast<uintptr_t>(pos);
    // A null position starts the scan. With two checked rows pos goes 0, 1, 2 and the next call
    // returns FALSE. Checking or unchecking during a scan shifts the numbers.
    if (n >= m_checked.size())
        return FALSE;
    pos = reinterpret_cast<POSITION>(n + 1);
    return TRUE;
}

long CxSQLTreeCtrl::Current(POSITION pos) const {
    const auto n = reinterpret_cast<uintptr_t>(pos);
    if (n == 0 || n > m_checked.size())
        return -1;
    // Position 1 is the first entry. The set is walked from its start on each call, so the cost
    // grows with the position.
    return *std::next(m_checked.begin(), static_cast<long>(n - 1));
}

CString CxSQLTreeCtrl::ExtraWhere() {
    CString extra = OnPreDXWhere();
    extra.Trim();
    // The brackets keep an OR inside the extra condition from escaping the owner test. Load and
    // Save both add it, so Save deletes from the same subset of links that Load reads.
    return extra.IsEmpty() ? extra : u" AND (" + extra + u")";
}

BOOL CxSQLTreeCtrl::Load(long nOwnerID, CxField* pOwnerField, CxField* pItemField) {
    // Save writes through these two fields, so a call to Load has to come before it.
    m_pOwnerField = pOwnerField;
    m_pItemField = pItemField;
    CxSQL* pSQL = CxSQL::GetAppConnection();
    if (pSQL == nullptr || pOwnerField == nullptr || pItemField == nullptr ||
        pOwnerField->GetTable() == nullptr)
        return FALSE;
    CxExecuter ex(pOwnerField->GetTable());
    const CString item = ex.ASel(pItemField);
    ex.AWhere(ex.RegisterField(pOwnerField) + u"=" + Decimal(nOwnerID) + ExtraWhere());
    CxResult rows = pSQL->Query(ex.GetSelectSQL());
    if (!rows.isValid())
        return FALSE;
    for (LONG r = 0; rows.FetchRow(r); ++r) {
        const long nID = rows.LFieldValue(item);
        // Ids are added to the set, and those already checked stay. A row without an item yet gets
        // its mark when InsertRows creates it.
        m_checked.insert(nID);
        if (HTREEITEM h = FindByROWID(nID))
            CxTreeCtrl::SetCheck(h, 1);
    }
    return TRUE;
}

BOOL CxSQLTreeCtrl::Save(long nOwnerID) {
    CxSQL* pSQL = CxSQL::GetAppConnection();
    // Everything is checked before the old links go.
    if (pSQL == nullptr || m_pOwnerField == nullptr || m_pItemField == nullptr)
        return FALSE;
    CxTable* pLinks = m_pOwnerField->GetTable();
    // Both fields must be distinct columns of the link table itself. A joined field belongs to
    // another table and could not be written by the insert below.
    if (pLinks == nullptr || m_pItemField->GetTable() != pLinks || m_pOwnerField->HasJoins() ||
        m_pItemField->HasJoins() || m_pOwnerField == m_pItemField)
        return FALSE;

    CxExecuter ex(pLinks);
    ex.AWhere(u"(" + ex.RegisterField(m_pOwnerField) + u"=" + Decimal(nOwnerID) + u")" + ExtraWhere());
    const CString remove = ex.GetDeleteSQL();
    const CString owner = Decimal(nOwnerID);

    // The old links are deleted and the checked set is written anew in one transaction, so a
    // failure in either step rolls back to the links as they were.
    if (!pSQL->StartTransaction())
        return FALSE;
    if (!pSQL->Query(remove).isValid()) {
        pSQL->Rollback();
        return FALSE;
    }
    BOOL bSaved = FALSE;
    {
        CDXRecordSQL record(pSQL, pLinks);
        record.CheckInit();
        for (const long nID : m_checked) {
            // Starts a new row for each checked id; OnPreSaveField can then add further values to
            // it before all rows are written together.
            record.Push();
            record.SetFieldValue(FieldNameFromFull(m_pOwnerField->GetUpdateSQLFieldName()), owner);
            record.SetFieldValue(FieldNameFromFull(m_pItemField->GetUpdateSQLFieldName()), Decimal(nID));
            OnPreSaveField(&record);
        }
        bSaved = record.ApplyDXRecordAction(eaAddRecord, nullptr, DXSQL_MAX_STATEMENT);
    }
    if (!bSaved) {
        pSQL->Rollback();
        return FALSE;
    }
    return pSQL->Commit() ? TRUE : FALSE;
}

// ---- notifications, keys, menu

void CxSQLTreeCtrl::OnForNotify(LPCTSTR, LPCTSTR) {
    const long nSelected = GetSelectedID();
    // The selection is noted now, because the reload is posted and runs later.
    if (nSelected != -1)
        m_nPendingSelect = nSelected;
    Yell(nullptr, 1, 0);
    PostReloadData(kSQLTreeReloadRows, 50);
}

LRESULT CxSQLTreeCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SQLTREE_DATA:
        return OnData(wParam, lParam);
    case WM_KEYDOWN:
        // Insert and Delete are turned into the parent's add and remove commands, the same ids the
        // context menu uses. Returning 0 keeps the keys from the control.
        if (wParam == VK_INSERT || wParam == VK_DELETE) {
            if (CWnd* pParent = GetParent())
                pParent->PostMessage(WM_COMMAND, wParam == VK_INSERT ? eaAddRecord : eaRemoveRecord, 0);
            return 0;
        }
        break;
    case WM_SETTINGSCHANGED:
        ApplyFont();
        break;
    case WM_DESTROY: {
        // The lock is held while the window goes, so the worker cannot be delivering an answer
        // meanwhile. The item handles are dead afterwards, so both maps are emptied before it is
        // released.
        BgLock lock(this);
        const LRESULT result = CxTreeCtrl::WindowProc(message, wParam, lParam);
        m_items.clear();
        m_ids.clear();
        return result;
    }
    default:
        break;
    }
    return CxTreeCtrl::WindowProc(message, wParam, lParam);
}

int CxSQLTreeCtrl::CreateInplaceWindow(CCoWnd* pCoWnd, CWnd* pWnd) {
    CWnd* pParent = pWnd != nullptr ? pWnd : (pCoWnd != nullptr ? pCoWnd->GetWnd() : nullptr);
    if (pParent == nullptr)
        return 0;
    // Top rows get their lines and expand buttons only with TVS_LINESATROOT set alongside
    // TVS_HASBUTTONS. The one-pixel rectangle below is a starting size, to be changed once the
    // window is placed.
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_FULLROWSELECT | TVS_DISABLEDRAGDROP |
                        TVS_LINESATROOT | TVS_HASLINES | TVS_HASBUTTONS;
    return Create(style, CRect(1, 1, 2, 2), pParent, 0xFFFF) ? 1 : 0;
}

void CxSQLTreeCtrl::OnCreateContextMenuBefore(CMenu* pMenu, int& bHasItems, CWnd* pSource) {
    // A menu opened for another window is left unchanged. The separator below is added only when
    // earlier items need to be set apart.
    if (pMenu == nullptr || (pSource != nullptr && pSource != this))
        return;
    constexpr LPCWSTR key = u"CxSQLTreeCtrl::OnCreateContextMenuBefore";
    if (pMenu->GetMenuItemCount() > 0)
        pMenu->AppendMenu(MF_SEPARATOR);
    pMenu->AppendMenu(MF_STRING, eaAddRecord, Tr(u"Добавить новую запись\tIns", key));
    pMenu->AppendMenu(MF_STRING, eaChangeRecord, Tr(u"Изменить текущую запись\tCtrl-Enter", key));
    pMenu->AppendMenu(MF_SEPARATOR);
    pMenu->AppendMenu(MF_STRING, eaRemoveRecord, Tr(u"Удалить текущую запись\tDel", key));
    pMenu->AppendMenu(MF_SEPARATOR);
    pMenu->AppendMenu(MF_STRING, kMoveCommand, Tr(u"Переместить\tCtrl-M", key));
    bHasItems = 1;
}
