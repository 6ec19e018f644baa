/*
 * Shows one table's rows in a list whose order lives in a temporary sort table on the background
 * connection. A derived reload reads the folder path and queues a build; once its end is reported,
 * painting asks for the count and for pages of rows. IDs and positions are answered from two maps
 * and, failing those, from the sort table. m_bBuilding and m_bSortReady gate this path, and Lock
 * guards the state used while results come in. List positions count the path lines first and the
 * sort table's rows after them.
 */
#include "dbcore/sqlforms/CxSQLListCtrl.h"

#include "dbcore/sqlaccess/CEnumSQL.h"
#include "dbcore/sqlforms/CxSQLFilter.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/BuiltinEnums.h"
#include "pelmarlib/core/CxOleDateTime.h"
#include "pelmarlib/core/NumberFormat.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "pelmarlib/core/Yell.h"
#include "pelmarlib/forms/CxDocument.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "pelmarlib/dbmodel/CxExecuter.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "platform/base/crt/WideNumber.h"
#include "platform/kits/ximage/CxImageA.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

IMPLEMENT_DYNAMIC(CxSQLListCtrl, CxListCtrlBase)

namespace {

// Sort tables of lists that went: they live on the shared background connection until someone
// drops them, so the next build of any list does.
std::mutex s_leftLock;
std::vector<CString> s_leftSortTables;

constexpr DWORD kFieldROWID = static_cast<DWORD>(ftROWID);
constexpr UINT kFolderImage = 5593;
constexpr UINT kPathImage = 5594;
constexpr UINT kSortWaitIcon = 5544;
constexpr DWORD kStyleLeft = 32804;
constexpr DWORD kStyleCentre = 32805;
constexpr DWORD kStyleRight = 32806;

// Without an application object the text comes back untranslated, so the constructor can run
// before there is one.
LPCWSTR Tr(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? g_pThisAPP->TranslateString(pszText, pszKey) : pszText;
}

CString Decimal(long n) {
    CString s;
    s.Format(u"%ld", n);
    return s;
}

// The value of a column, 0 when NULL or missing.
long LongOf(const CxResult& result, LPCTSTR pszName) {
    return result.LFieldValue(pszName);
}

} // namespace

// ---- search condition

CString BuildSearchCondition(CxColumns* pColumns, CxExecuter* pExecuter, LPCTSTR pszPhrase, int nColumn,
                             int nFlags) {
    // Joins one LIKE term for each declared column that has a field with OR; nColumn -1 takes them
    // all, another value takes that declared index alone. Null arguments, or no column with a
    // field, give an empty condition.
    if (pColumns == nullptr || pExecuter == nullptr)
        return CString();
    const CString phrase(pszPhrase != nullptr ? pszPhrase : u"");
    const CString pattern = LikePattern(phrase, (nFlags & 1) != 0 ? likeWords : likeContains);
    CxOleDateTime date;
    // A phrase that reads as a date is also compared by value with date columns, because its typed
    // form need not look like the stored one. The LIKE term is added for those columns as well.
    const bool bDate = !phrase.IsEmpty() && date.ParseDateTime(phrase) && date.GetStatus() == 0;
    CString condition;
    for (int i = 0; i < pColumns->GetDeclaredCount(); ++i) {
        if (nColumn != -1 && i != nColumn)
            continue;
        CxField* pField = pColumns->GetColumnData(i)->pField;
        if (pField == nullptr)
            continue;
        const CString expression = pExecuter->RegisterField(pField);
        auto append = [&condition](const CString& term) {
            if (!condition.IsEmpty())
                condition += u" OR ";
            condition += term;
        };
        if (pField->GetFieldType() == static_cast<DWORD>(ftDate) && bDate)
            append(u"(" + expression + u"=" + SafeSQL(date.Format(u"%Y-%m-%d")) + u")");
        append(u"(" + expression + u" LIKE " + pattern + u")");
    }
    // The brackets keep the OR chain together: joined to other conditions by AND, a bare chain
    // would bind just its nearest term to them.
    if (nColumn == -1 && !condition.IsEmpty())
        return u"(" + condition + u")";
    return condition;
}

// ---- construction and declaration

CxSQLListCtrl::CxSQLListCtrl() : CxAppQuery(tokenAnyEvent, 10) {
    m_sWaitText = Tr(u"Ожидание данных с сервера SQL...", u"CxSQLListCtrl::CxSQLListCtrl");
    m_posToID.reserve(9973);
    m_idToPos.reserve(1001);
    CoLoadAccelerators(IDR_SQLLIST_KEYS);
}

// No DROP is run here. The names go to the shared list under its lock, and the next
// CreateSortTable of whichever list comes first drops them on the background connection.
CxSQLListCtrl::~CxSQLListCtrl() {
    // The worker stops before anything it may call back into goes.
    TerminateThread();
    std::lock_guard<std::mutex> hold(s_leftLock);
    for (const CString& name : m_staleSortTables)
        s_leftSortTables.push_back(name);
    for (const CString& name : m_dropping)
        s_leftSortTables.push_back(name);
    // During a build this name is also in m_dropping and so is handed over twice. That does no
    // harm, because the drops say IF EXISTS.
    if (!m_sSortTable.IsEmpty())
        s_leftSortTables.push_back(m_sSortTable);
}

void* CxSQLListCtrl::GetBaseClass(UINT nID, LPCWSTR pszName) {
    if (nID == classID)
        return this;
    // The cast matters: the result is a void pointer, and the CxAppQuery part of an object with
    // several bases need not start where the object does.
    if (nID == idAppQuery)
        return static_cast<CxAppQuery*>(this);
    if (void* pPart = CxListCtrlBase::GetBaseClass(nID, pszName))
        return pPart;
    return CxSelWindow::GetBaseClass(nID, pszName);
}

// Takes two words from the arguments, a key and a row ID, and moves pszArguments past both. The
// key is kept in m_sAnswerKey; an ID of -1 leaves the selection as it is and just brings the
// window up. Other tokens, and a null argument, are left to other handlers.
CxAppQuery::AQR CxSQLListCtrl::ProcessAppQuery(UINT nToken, LPCWSTR pszVerb, LPCWSTR& pszArguments,
                                               AQED* pExtra) {
    (void)pszVerb;
    (void)pExtra;
    if (nToken != tokenDirect || pszArguments == nullptr)
        return aqrNotHandled;
    CString sKey;
    CString sID;
    pszArguments = GetCommand(pszArguments, sKey);
    pszArguments = GetCommand(pszArguments, sID);
    m_sAnswerKey = sKey;
    const long nID = _wtol(sID.GetString());
    if (nID != -1)
        SelectItemByID(nID);
    CoActivateWindow(nullptr);
    return aqrStop;
}

// Starts a declaration from nothing: filters and folder fields of an earlier one are forgotten
// here, so AddFilter and EnableFolders have to come after this call.
void CxSQLListCtrl::Begin(CxTable* pTable, LPCTSTR pszName) {
    CxListCtrlBase::Begin();
    CxListCtrlBase::Reset();
    m_filters.clear();
    m_pFolderField = m_pParentField = m_pNameField = nullptr;
    m_pTable = pTable;
    m_sListName = pszName != nullptr ? pszName : u"";
}

CxField* CxSQLListCtrl::RegisterField(CxField* pField, LPCWSTR pszCaption, UINT nID) {
    return CxColumns::RegisterField(pField, pszCaption, nID);
}

// The three fields must be in every page, shown or not: the folder flag tells folder rows apart,
// the name is their text and the parent leads up the path. A field that is already a column keeps
// its caption and visibility; one that is not is registered as a hidden column.
void CxSQLListCtrl::EnableFolders(CxField* pName, CxField* pFolder, CxField* pParent) {
    m_pFolderField = pFolder;
    m_pParentField = pParent;
    m_pNameField = pName;
    const struct {
        CxField* pField;
        UINT nID;
    } roles[] = {
        {pFolder, static_cast<UINT>(-2)}, {pParent, static_cast<UINT>(-3)}, {pName, static_cast<UINT>(-4)}};
    for (const auto& role : roles) {
        if (role.pField == nullptr)
            continue;
        SColumnData* p = FindSColumnData(role.pField);
        if (p == nullptr) {
            CxColumns::RegisterField(role.pField, nullptr, role.nID);
            p = FindSColumnData(role.pField);
            p->bHidden = 1;
        }
        // GetSQL adds columns with this mark to the page statement even when they are not visible.
        p->bAlwaysSelect = 1;
    }
    // The image indexes are kept, so a repeated call does not add the same two pictures again.
    if (m_nFolderImage < 0) {
        CxImageA* pFolderImage = CreateImageFromResource(kFolderImage, CXIMAGE_FORMAT_PNG);
        CxImageA* pPathImage = CreateImageFromResource(kPathImage, CXIMAGE_FORMAT_PNG);
        m_nFolderImage = AddImage(pFolderImage);
        m_nPathImage = AddImage(pPathImage);
    }
}

void CxSQLListCtrl::EnableFolders(CxTable* pTable) {
    if (pTable == nullptr)
        return;
    EnableFolders(pTable->FindField(static_cast<DWORD>(ftSelect)),
                  pTable->FindField(static_cast<DWORD>(ftFolder)),
                  pTable->FindField(static_cast<DWORD>(ftGroup)));
}

void CxSQLListCtrl::End(CxSQLFilter* pFilter, unsigned nFlags) {
    // The state name is L_ followed by the table's internal name, so Goods gives L_Goods. Lists
    // over the same table therefore get the same name.
    if (m_pTable != nullptr)
        static_cast<CBaseClass*>(static_cast<CCoWnd*>(this))
            ->SetStateVariableName(CString(u"L_") + m_pTable->GetTableInternalName());
    SetReload(0);
    if (pFilter != nullptr)
        m_filters[pFilter] = nFlags;
    // Raised although no statement is queued, so that a reload or CreateSortTable reached from the
    // base's End does not start a build on a half-made declaration. ClearCache tells this case
    // from a real build by m_dropping being empty.
    m_bBuilding = true;
    CxListCtrlBase::End();
    m_bBuilding = false;
    SaveOrderArray();
    if (m_header.GetSafeHwnd() != nullptr)
        m_header.Invalidate();
    SetReload(1);
    PostReloadData(rlfSort, 50);
}

// ---- filters and modes

void CxSQLListCtrl::AddFilter(CxSQLFilter* pFilter, unsigned nFlags) {
    if (pFilter == nullptr)
        return;
    // The map holds the bare pointer, and ApplyConditions calls through it each time a statement
    // is built, so a filter must be removed before it is destroyed. Adding the same filter again
    // replaces its flags.
    m_filters[pFilter] = nFlags;
    ClearCache();
    if (GetSafeHwnd() != nullptr)
        PostReloadData(rlfDerived, 50);
}

void CxSQLListCtrl::RemoveFilter(CxSQLFilter* pFilter) {
    if (m_filters.erase(pFilter) == 0)
        return;
    ClearCache();
    PostReloadData(rlfDerived, 50);
}

void CxSQLListCtrl::UpdateFilter() {
    // For a filter whose answer changed while the set of filters did not: the derived reload asks
    // each filter anew and numbers the rows again.
    ClearCache();
    if (GetSafeHwnd() != nullptr)
        PostReloadData(rlfDerived, 50);
}

void CxSQLListCtrl::SetFolderID(long nFolderID) {
    m_nFolderID = nFolderID;
    // The remembered position and ID pair belongs to the old folder's numbering and would give a
    // wrong row in the new one.
    m_nMemoPos = -1;
    m_nMemoID = -1;
    PostReloadData(rlfDerived, 50);
}

void CxSQLListCtrl::SwapGroupingMode() {
    // Flat mode shows the rows of all folders without the folder rows and without path lines, so
    // the sort table has to be numbered again.
    m_bFlatMode = m_bFlatMode ? 0 : 1;
    PostReloadData(rlfDerived, 50);
}

LPCTSTR CxSQLListCtrl::FindFieldSelectName(CxField* pField) const {
    // The names come from the last page statement: before the first one, or for a field it did not
    // select, the answer is null. The pointer leads into the map and is lost when the next page
    // statement clears it.
    const auto it = m_aliases.find(pField);
    return it != m_aliases.end() ? it->second.GetString() : nullptr;
}

// ---- statements

void CxSQLListCtrl::GetSQL(int nKind, int n, CStringArray& out, CxExecuter* pExecuter) {
    // The meaning of n depends on the kind: a first row for a page, a declared column for a value
    // search, a sort table row for the next-after kinds. Most kinds append to out, so
    // CreateSortTable can gather several; next-after and value search write element 0. A refused
    // kind leaves out untouched, which is why callers check its size.
    if (m_pTable == nullptr || nKind == 2 || nKind == 5 || nKind < 0 || nKind > sqlNextAfterCond)
        return;
    ClearForNotifyList();
    std::unique_ptr<CxExecuter> own;
    CxExecuter* ex = pExecuter;
    if (ex == nullptr) {
        own = std::make_unique<CxExecuter>(m_pTable);
        ex = own.get();
    }
    const CString& sort = m_sSortTable;

    if (nKind == sqlPage) {
        m_aliases.clear();
        // Visible columns go first and in their own order, so that IMGetItemText can use the
        // visible index as the result's column index. A column without a field selects NULL to
        // hold its place.
        for (int i = 0; i < GetVisibleCount(); ++i) {
            SColumnData* p = GetVisibleColumn(i);
            if (p->pField != nullptr)
                m_aliases[p->pField] = ex->ASel(p->pField);
            else
                ex->ASel(u"NULL");
        }
        // The extra columns follow the visible ones, so they shift none of their indexes. They are
        // read by alias.
        for (int i = 0; i < GetDeclaredCount(); ++i) {
            SColumnData* p = GetColumnData(i);
            if (p->bAlwaysSelect && p->pField != nullptr && m_aliases.find(p->pField) == m_aliases.end())
                m_aliases[p->pField] = ex->ASel(p->pField);
        }
    }
    ApplyConditions(ex);

    const CString join = sort + u" ON " + sort + u".nInternalItemID={TABLE}.ROWID";
    switch (nKind) {
    case sqlCount:
        out.Add(u"SELECT COUNT(*) AS nCount FROM " + sort);
        break;
    case sqlPage: {
        m_sIDExpression = ex->RegisterField(kFieldROWID);
        m_nFolderNameIndex = -1;
        if (m_pFolderField != nullptr) {
            const auto known = m_aliases.find(m_pFolderField);
            m_sFolderAlias = known != m_aliases.end() ? known->second : ex->ASel(m_pFolderField);
            m_aliases[m_pFolderField] = m_sFolderAlias;
        }
        ex->ExtJoin(join, 0);
        // Positions are numbered from 1 in the table and rows from 0 in the list, so position 1 is
        // delivered as 0.
        ex->ASel(sort + u".nInternalItemPos-1", u"nInternalItemPos");
        ex->ASel(sort + u".nInternalItemID", u"nInternalItemID");
        ex->SetOrder(sort + u".nInternalItemPos");
        CString range;
        // For page 2, n is 2*kPageSize and the range takes positions n+1 to n+kPageSize, which are
        // rows n to n+kPageSize-1. The range replaces the filter conditions set above: the sort
        // table holds just the rows that passed them.
        range.Format(u"%s.nInternalItemPos>%d AND %s.nInternalItemPos<=%d", sort.GetString(), n,
                     sort.GetString(), n + kPageSize);
        ex->SetWhere(range);
        // A folder row shows its name in the leftmost column, whichever field stands there, so the
        // name is selected separately. Index -1, as in flat mode, makes IMGetItemText treat every
        // row as an ordinary one.
        if (m_pFolderField != nullptr && !m_bFlatMode && m_pNameField != nullptr)
            m_nFolderNameIndex = ex->ASel2(m_pNameField);
        out.Add(ex->GetSelectSQL());
        break;
    }
    case sqlDropSort:
        out.Add(u"DROP TABLE IF EXISTS " + sort);
        break;
    case sqlBuildSort: {
        const CString select = SortSelectSQL(ex);
        // The name changes here, so the drop of the old table must be asked for before the build,
        // as CreateSortTable does; asked afterwards, it would name the new table.
        m_sSortTable = g_pThisAPP != nullptr ? g_pThisAPP->GetTempName() : CString(u"tmp_sqllist");
        m_sSortSource = select;
        // The keys come with the table: each CREATE INDEX afterwards would copy the whole table
        // again. Pages read position ranges, so the positions are the key. The server numbers the
        // rows as it writes them in the select's order, from 1 (the list counts from 0): half the
        // time of numbering them by ROW_NUMBER(), which sorts them once more. Aria, not the
        // transactional default: the table is private to the connection and rebuilt, never
        // recovered.
        out.Add(u"CREATE TEMPORARY TABLE " + m_sSortTable +
                u" (nInternalItemPos INT NOT NULL AUTO_INCREMENT,PRIMARY KEY (nInternalItemPos),KEY " +
                m_sSortTable + u"_nInternalItemID (nInternalItemID)) ENGINE=Aria AS " + select);
        break;
    }
    case sqlNextAfter:
    case sqlNextAfterCond: {
        ex->ASel(sort + u".nInternalItemPos-1", u"nInternalItemPos");
        ex->ExtJoin(join, 0);
        ex->ASel(sort + u".nInternalItemID", u"nInternalItemID");
        // Row n has position n+1. For n=4 the condition is position>5, and with the order and the
        // limit it finds position 6, which is row 5.
        ex->AWhere(sort + u".nInternalItemPos>" + Decimal(n + 1), u"AND");
        ex->SetOrder(sort + u".nInternalItemPos");
        ex->SLimit(u"0,1");
        out.SetAtGrow(0, ex->GetSelectSQL());
        break;
    }
    case sqlFindValue: {
        // The value arrives in element 0 of out, and the statement overwrites it. The comparison
        // is >= with the column as the order and a limit of one, so the answer is the first row
        // whose value is not below the wanted one. Numbers are compared as numbers, other types as
        // quoted text.
        if (n < 0 || n >= GetDeclaredCount() || GetColumnData(n)->pField == nullptr)
            break;
        CxField* pField = GetColumnData(n)->pField;
        const CString value = out.GetSize() > 0 ? out.GetAt(0) : CString();
        ex->SetSelect(ex->RegisterField(kFieldROWID));
        const CString expression = ex->RegisterField(pField);
        CString comparison;
        switch (pField->GetFieldType()) {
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
        ex->AWhere(expression + comparison, u"AND");
        ex->SetOrder(expression);
        ex->SLimit(u"0,1");
        out.SetAtGrow(0, ex->GetSelectSQL());
        break;
    }
    default:
        break;
    }
}

void CxSQLListCtrl::ApplyConditions(CxExecuter* ex) {
    for (const auto& filter : m_filters) {
        CString condition = filter.first->OnApplyFilter(ex, static_cast<int>(filter.second));
        condition.Trim();
        if (!condition.IsEmpty())
            ex->AWhere(condition, u"AND");
    }
    if (m_pFolderField != nullptr) {
        const CString folder = ex->RegisterField(m_pFolderField);
        // Folder rows must stay reachable whatever the filters say, so the conditions so far are
        // widened by the folder flag before the level is fixed. With a filter a>10 in folder 7
        // this gives ((a>10) OR (folder)) AND IFNULL(parent,0)=7. A row with a NULL parent counts
        // as lying in folder 0.
        if (ex->HasWhere()) {
            CString either;
            either.Format(u"((%s) OR (%s))", ex->GetWhere(), folder.GetString());
            ex->SetWhere(either);
        }
        if (m_bFlatMode)
            ex->AWhere(folder + u"=0", u"AND");
        else
            ex->AWhere(u"IFNULL(" + ex->RegisterField(m_pParentField) + u",0)=" + Decimal(m_nFolderID),
                       u"AND");
    }
    // Asks for word of changes to the tables this statement uses; it arrives in OnForNotify and
    // leads to a new build.
    ex->UsedTables_RequestForNotify(u"SQL", this);
}

// Turns the executer into the select that numbers the rows: one column, the row ID, in the list's
// order. Folders come first, because the flag sorts descending, then the columns of the sort list.
// The executer's select and order are replaced on the way, so it should not be used for another
// statement afterwards.
CString CxSQLListCtrl::SortSelectSQL(CxExecuter* ex) {
    if (m_pFolderField != nullptr)
        ex->AOrder(m_pFolderField, CxExecuter::orderDesc);
    const std::vector<int>& sortList = GetSortList();
    for (size_t i = 0; i < sortList.size() && static_cast<int>(i) < m_nMaxSortColumns; ++i) {
        if (sortList[i] < 0 || sortList[i] >= GetVisibleCount())
            continue;
        SColumnData* p = GetVisibleColumn(sortList[i]);
        if (p->pField != nullptr)
            ex->AOrder(p->pField, p->bDescending ? CxExecuter::orderDesc : CxExecuter::orderAsc);
    }
    for (const LSTJOINDATA& group : GetGroupBy()) {
        if (group.pField != nullptr)
            ex->AGroup(group.pField);
    }
    // The positions are the table's own numbers, given in this order (a user variable in the select
    // is assigned before the sort over joins). The row id makes equal sort keys come out the same
    // every time.
    const CString id = ex->RegisterField(kFieldROWID);
    // Setting an empty order hands back the one collected so far. The row ID goes behind it: an
    // order of a DESC becomes a DESC followed by the ID, and an empty one becomes the ID alone.
    CString order = ex->SetOrder(u"");
    order += order.IsEmpty() ? id : u"," + id;
    ex->SetSelect(u"");
    ex->ASel(id, u"nInternalItemID");
    ex->SetOrder(order);
    return ex->GetSelectSQL();
}

// Tells whether the numbering can be kept by composing the select again and comparing it with the
// text the table was built from. Equal text says nothing about changed rows; those are covered by
// m_bSortReady, which OnForNotify clears, and by m_bChangedDuringBuild.
int CxSQLListCtrl::IsSortTableCurrent() {
    if (!m_bSortReady || m_bBuilding || m_bChangedDuringBuild || m_pTable == nullptr ||
        m_sSortSource.IsEmpty())
        return 0;
    // The filters answer anew: the table holds what the same statement would number now. Their
    // tables are asked for already; a repeated request does nothing.
    CxExecuter ex(m_pTable);
    ApplyConditions(&ex);
    return SortSelectSQL(&ex) == m_sSortSource ? 1 : 0;
}

int CxSQLListCtrl::SelectByField(int nColumn, LPCTSTR pszText, int bExact) {
    (void)nColumn;
    if (GetDeclaredCount() == 0 || !bExact)
        return 0;
    CStringArray statement;
    statement.Add(pszText != nullptr ? pszText : u"");
    GetSQL(sqlFindValue, 0, statement);
    // The search reads the table itself, not the sort table, so it can run on the application's
    // connection. The sort table exists on the background connection alone.
    CxSQL* pSQL = CxSQL::GetAppConnection();
    if (pSQL == nullptr || statement.GetSize() == 0)
        return 0;
    CxResult result = pSQL->Query(statement.GetAt(0));
    if (!result.isValid() || !result.FetchRow(0))
        return 0;
    return SelectItemByID(result.LFieldValue(u"ROWID"));
}

void CxSQLListCtrl::FindNextInBackground(int nAfter, CxExecuter* pExecuter) {
    CStringArray statement;
    // The sort table does not count path lines. With two of them, nAfter 5 is row 3 at position 4,
    // and the search starts from position 5, which is list position 6. The found row comes back to
    // OnSQLBgData under kFindNext.
    GetSQL(sqlNextAfterCond, nAfter - static_cast<int>(m_path.size()), statement, pExecuter);
    if (statement.GetSize() > 0)
        SQLBgExec(statement.GetAt(0), kFindNext);
}

// ---- reload, sort table, cache

void CxSQLListCtrl::OnReloadData() {
    if (m_nReloadLock > 0 || GetSafeHwnd() == nullptr)
        return;
    const DWORD dwFlags = GetPendingReloadFlags();
    // A non-zero answer from PrepareSort ends this reload before the path, the cache or the
    // selection is touched.
    if ((dwFlags & rlfSort) != 0 && PrepareSort())
        return;
    const long nSelected = m_nSelectedID;
    bool bLost = false;
    if ((dwFlags & (rlfDerived | rlfColumns)) != 0 && !m_bBuilding) {
        Lock();
        m_path.clear();
        Unlock();
        long nID = m_nFolderID;
        std::vector<FLDDATA> path;
        CxSQL* pSQL = CxSQL::GetAppConnection();
        // Climbs from the current folder to the root, one query for each level, and puts each
        // parent in front of its child: folder 12 inside 5 inside the root gives the path 5, 12.
        // The path is gathered in a local vector and moved in under the lock, so nobody sees half
        // of it.
        while (nID != m_nRootID && m_pFolderField != nullptr && !m_bFlatMode && pSQL != nullptr) {
            // Folders that contain each other would keep this loop going for ever. An ID met twice
            // sends the list back to the root instead.
            const bool bCycle =
                std::any_of(path.begin(), path.end(), [nID](const FLDDATA& d) { return d.nID == nID; });
            if (bCycle) {
                if (g_pThisAPP != nullptr)
                    g_pThisAPP->AddErrorMessage(Tr(u"Нарушена структура базы данных. Циклические папки.",
                                                   u"CxSQLListCtrl::OnReloadData"));
                path.clear();
                m_nFolderID = m_nRootID;
                bLost = true;
                PostReloadData(rlfItems, 50);
                break;
            }
            CString statement;
            statement.Format(
                u"SELECT %s,%s FROM %s WHERE ROWID=%ld", m_pParentField->GetUpdateSQLFieldName().GetString(),
                m_pNameField->GetUpdateSQLFieldName().GetString(), m_pTable->GetTableName().GetString(), nID);
            FLDDATA data;
            data.nID = nID;
            data.row = pSQL->Query(statement);
            if (!data.row.isValid() || !data.row.FetchRow(0)) {
                if (g_pThisAPP != nullptr)
                    g_pThisAPP->AddErrorMessage(Tr(u"Папка была удалена", u"CxSQLListCtrl::OnReloadData"));
                path.clear();
                m_nFolderID = m_nRootID;
                bLost = true;
                PostReloadData(rlfItems, 50);
                break;
            }
            // Column 0 is the parent, which the next round looks up. Column 1, the name, stays in
            // the row for IMGetItemText.
            nID = data.row.LFieldValue(static_cast<LONG>(0));
            path.insert(path.begin(), std::move(data));
        }
        Lock();
        m_path = std::move(path);
        Unlock();
        // The order counts: readiness falls before the new build is queued, so positions of the
        // old numbering are not mixed with the new path, and ClearCache comes before
        // CreateSortTable because it would throw away the statements just queued.
        ForgetCount();
        m_bSortReady = false;
        ClearCache();
        CreateSortTable();
    }
    FindLeftmostColumn();
    // Shown from the reload that fits the columns to its rows.
    if (GetPendingReloadFlags() != 0)
        m_nItemCount = m_nCountCame.load();
    CxListCtrlBase::OnReloadData();
    // A row of the lost folder, selected again, would lead the list back into it, and again.
    if (bLost)
        m_nSelectedID = -1;
    else if (nSelected != -1)
        SelectItemByID(nSelected);
}

// Looks at the header's rectangles, because the user can drag columns and the first item need not
// be the one at the left edge. Folder pictures and path names go into the column found.
void CxSQLListCtrl::FindLeftmostColumn() {
    m_nLeftmost = 0;
    if (m_header.GetSafeHwnd() == nullptr)
        return;
    int nLeft = 0xFFFF;
    for (int i = 0; i < m_header.GetItemCount(); ++i) {
        CRect rect;
        if (m_header.GetItemRect(i, &rect) && rect.left < nLeft) {
            nLeft = rect.left;
            m_nLeftmost = i;
        }
    }
}

int CxSQLListCtrl::OnSortChanged() {
    // The order is baked into the sort table's positions, so a new order means a new table.
    PostReloadData(rlfDerived, 50);
    return 1;
}

void CxSQLListCtrl::ReloadHeader() {
    CxListCtrlBase::ReloadHeader();
    // Stored pages have their columns in the old visible order and would show values under the
    // wrong captions.
    ClearCache();
}

int CxSQLListCtrl::HasImages(int nVisible) {
    return nVisible == m_nLeftmost && m_nFolderImage >= 0 ? 1 : 0;
}

// Queues the drops of old tables and then the creation of the new one. With stale table a, current
// table b and new table c the statements are drop a, drop b, create c; the first two report
// kBuildStep and the last kBuildDone. Nothing is waited for here.
void CxSQLListCtrl::CreateSortTable() {
    if (m_bBuilding || m_pTable == nullptr)
        return;
    CString wait;
    wait.Format(u"<table width=100%%><tr><td width=50 valign=vcenter><icon idres=%d width=48 height=48></td>"
                u"<td valign=vcenter width=100%%>%s</td></tr></table>",
                kSortWaitIcon, Tr(u"Создается таблица сортировки...", u"CxSQLListCtrl::CreateSortTable"));
    SetWaitMessage(wait);
    m_bBuilding = true;
    CStringArray statements;
    Lock();
    {
        std::lock_guard<std::mutex> hold(s_leftLock);
        for (CString& name : s_leftSortTables)
            m_staleSortTables.push_back(std::move(name));
        s_leftSortTables.clear();
    }
    // Tables of builds cleared before they ran are dropped with the current one. TEMPORARY: a name
    // left by a list on another connection never reaches a real table.
    for (const CString& stale : m_staleSortTables)
        statements.Add(u"DROP TEMPORARY TABLE IF EXISTS " + stale);
    // Holds the names whose drop or creation is queued, the new table included. ClearCache moves
    // them back to the stale ones if the queue is thrown away first, so that no table is
    // forgotten.
    m_dropping = m_staleSortTables;
    m_staleSortTables.clear();
    if (!m_sSortTable.IsEmpty()) {
        GetSQL(sqlDropSort, 0, statements);
        m_dropping.push_back(m_sSortTable);
    }
    GetSQL(sqlBuildSort, 0, statements);
    m_dropping.push_back(m_sSortTable);
    for (INT_PTR i = 0; i < statements.GetSize(); ++i)
        SQLBgExec(statements.GetAt(i), i + 1 == statements.GetSize() ? kBuildDone : kBuildStep);
    // Both maps and the remembered pair hold positions of the old numbering.
    m_posToID.clear();
    m_idToPos.clear();
    m_nMemoPos = -1;
    m_nMemoID = -1;
    Unlock();
}

void CxSQLListCtrl::ForgetCount() {
    // Two counts, both -1 while unknown: m_nCountCame is set when the result arrives, m_nItemCount
    // is what the list shows and is taken over in OnReloadData.
    m_nCountCame = -1;
    m_nItemCount = -1;
}

// m_nFetched is the sort table row the current page stands on: -1 for none, -2 while m_pCurPage
// points at a path line's row.
void CxSQLListCtrl::ResetCurrentPage() {
    m_pCurPage = nullptr;
    m_nCurPage = -1;
    m_nFetched = -1;
}

// Throws away stored pages and queued statements. A build withdrawn here leaves no ready table, so
// callers such as RemoveFilter and OnForNotify post a derived reload, which queues the next one.
void CxSQLListCtrl::ClearCache() {
    Lock();
    // m_pCurPage may point into the stored results cleared below, so it has to be given up first.
    ResetCurrentPage();
    // Only a queued build has statements (End holds the flag while nothing is queued).
    if (m_bBuilding && !m_dropping.empty()) {
        // The queued drops and the new table may never run or come: the next build drops them first,
        // so its first step comes before its end. The build's last statement may be running now; its
        // end is not this list's.
        m_bSkipBuildDone = true;
        for (const CString& name : m_dropping)
            m_staleSortTables.push_back(name);
        m_dropping.clear();
    }
    SQLBgClearCache();
    m_bBuilding = false;
    Unlock();
}

// Makes the page holding nRow current; nRow counts sort table rows, without path lines. m_pCurPage
// is null afterwards while the page is still on its way, so callers must test it.
void CxSQLListCtrl::CacheResult(int nRow) {
    if (m_bBuilding || !m_bSortReady)
        return;
    const int nPage = nRow / kPageSize;
    // IMGetItemText and GetRecord already hold the lock when they call this, so Lock must allow
    // the same thread to enter again.
    Lock();
    if (m_pCurPage != nullptr && m_nCurPage == nPage) {
        Unlock();
        return;
    }
    BOOL bNotFound = FALSE;
    CxResult* pPage = SQLBgGetResult(static_cast<UINT>(nPage), bNotFound);
    // Another page, or another result for the same page, does not stand on the row fetched last.
    if (pPage != m_pCurPage || m_nCurPage != nPage)
        m_nFetched = -1;
    const int nPrevious = m_nCurPage;
    m_pCurPage = pPage;
    m_nCurPage = nPage;
    if (bNotFound)
        AskPage(nPage);
    // A step into the next page in either direction fetches the one after it too, so paging on
    // through the list finds its rows held; a jump fetches only what it shows.
    const int nStep = nPage - nPrevious;
    // Going from page 3 to 4 also asks for 5, and from 3 to 2 for 1; from 3 to 9 nothing more is
    // asked. After a reset the previous page is -1, so opening page 0 brings page 1 along if the
    // list reaches that far.
    const int nAhead = nPage + nStep;
    const int nRows = m_nItemCount.load() - static_cast<int>(m_path.size());
    if ((nStep == 1 || nStep == -1) && nAhead >= 0 && nAhead * kPageSize < nRows) {
        SQLBgGetResult(static_cast<UINT>(nAhead), bNotFound);
        if (bNotFound)
            AskPage(nAhead);
    }
    Unlock();
}

// The page number doubles as the statement's ID, under which CacheResult finds the answer. The IDs
// for build, count and search must therefore lie outside the range of page numbers.
void CxSQLListCtrl::AskPage(int nPage) {
    CStringArray statement;
    GetSQL(sqlPage, nPage * kPageSize, statement);
    if (statement.GetSize() > 0)
        SQLBgExec(statement.GetAt(0), static_cast<UINT>(nPage));
}

void CxSQLListCtrl::InitHashTable() {
    if (!m_posToID.empty())
        return;
    // Makes room for one and a half times the item count, not below the size used before and at
    // most 1000001, to spare rehashing while pages come in. 10000 items ask for 15000; 1000000
    // would ask for 1500000 and get the cap. An unknown count of -1 is taken as 0.
    const double wanted = 1.5 * static_cast<double>(std::max(0, m_nItemCount.load()));
    const size_t size = std::min<size_t>(1000001, std::max<size_t>(m_nHashSize, static_cast<size_t>(wanted)));
    m_nHashSize = size;
    m_posToID.reserve(size);
    m_idToPos.reserve(size);
}

// ---- background results

void CxSQLListCtrl::OnSQLBgData(UINT nID, CxResult& result) {
    // Results are delivered from the background worker, so work for the window is posted to it and
    // not done here.
    HWND hWnd = m_hWnd;
    if (hWnd == nullptr)
        return;
    const int nPath = static_cast<int>(m_path.size());
    // Results of statements that were running when the cache was cleared belong to a superseded
    // table: the worker runs in order, so they arrive before anything of the next build.
    switch (nID) {
    case kBuildStep:
        // A step can only come from a build queued after the withdrawn one. If the withdrawn end
        // has not shown up by now it will not come, and the flag left standing would swallow the
        // end of the new build.
        m_bSkipBuildDone = false;
        return;
    case kFindNext:
        if (result.isValid() && result.FetchRow(0)) {
            // Each found row gets a higher number, by which OnBgSelectByID recognises an answer
            // overtaken by a later one.
            const int nGeneration = ++m_nGeneration;
            ::PostMessage(hWnd, WM_SQLLIST_SELECTFOUND,
                          static_cast<WPARAM>(LongOf(result, u"nInternalItemID")),
                          static_cast<LPARAM>(nGeneration));
        }
        return;
    case kBuildDone:
        if (m_bSkipBuildDone) {
            m_bSkipBuildDone = false;
            return;
        }
        // From here the new table may be read. The count was forgotten, so the paint that follows
        // the posted message asks for it through IMGetItemCount. The drops have had their turn, so
        // their names need not be kept.
        ForgetCount();
        m_bSortReady = true;
        m_bBuilding = false;
        m_dropping.clear();
        ::PostMessage(hWnd, WM_SQLLIST_DATA, 0, 0);
        return;
    case kCount: {
        if (m_bBuilding)
            return;
        CxSQLBg::OnSQLBgData(nID, result);
        // A failed count posts nothing: the repaint would ask again at once, and again, without end
        // (no background connection); the next paint from elsewhere asks. Of the counts asked while
        // the first was on its way, only the one that brings the count tells of it.
        if (!result.isValid() || !result.FetchRow(0))
            return;
        // The list also counts its path lines: 120 rows below a path of two folders make 122
        // items.
        const int nCount = static_cast<int>(result.LFieldValue(static_cast<LONG>(0))) + nPath;
        if (m_nCountCame.exchange(nCount) == nCount)
            return;
        // The reload runs on the window's thread: the timer belongs to it.
        ::PostMessage(hWnd, WM_RELOADDATA, rlfItems, 0);
        ::PostMessage(hWnd, WM_SQLLIST_COUNTREADY, 0, 0);
        ::PostMessage(hWnd, WM_SQLLIST_DATA, 0, 0);
        return;
    }
    default:
        break;
    }
    // A page that arrives during a build was read from the old table and is not stored.
    if (m_bBuilding)
        return;
    CxSQLBg::OnSQLBgData(nID, result);
    if (result.isValid() && result.RowsCount() > 0) {
        ResetCurrentPage();
        for (LONG r = 0; result.FetchRow(r); ++r) {
            // The position comes counted from 0, so with two path lines the first row is
            // remembered at 2. Rows of loaded pages thus need no lookup query when their ID or
            // position is asked for.
            Remember(static_cast<int>(LongOf(result, u"nInternalItemPos")) + nPath,
                     LongOf(result, u"nInternalItemID"));
        }
    }
    ::PostMessage(hWnd, WM_SQLLIST_DATA, 0, 0);
}

void CxSQLListCtrl::OnForNotify(LPCTSTR pszFirst, LPCTSTR pszSecond) {
    (void)pszFirst, (void)pszSecond;
    Yell(nullptr, 1, 0);
    // A change during the build is just noted. Once the table is ready, the WM_SQLLIST_DATA
    // handler calls this method again, which avoids throwing away a half-done build on every
    // change.
    if (m_bBuilding) {
        m_bChangedDuringBuild = true;
        return;
    }
    m_bChangedDuringBuild = false;
    ForgetCount();
    m_bSortReady = false;
    const long nSelected = m_nSelectedID;
    ClearCache();
    // Besides restoring the selection this reads the row's parent again: if the change moved the
    // row to another folder, the list follows it there before the reload below runs.
    IMSelectItemID(nSelected);
    PostReloadData(rlfDerived, 50);
}

int CxSQLListCtrl::OnBgSelectByID(long nID, int nGeneration) {
    int expected = nGeneration;
    // Of two finds posted as 5 and 6, the first message meets the counter at 6 and is passed over;
    // the second matches, selects its row and sets the counter to 5, so the same message would not
    // match twice.
    if (m_nGeneration.compare_exchange_strong(expected, nGeneration - 1))
        SelectItemByID(nID);
    return 1;
}

LRESULT CxSQLListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SQLLIST_COUNTREADY:
        SendNotify(lnCountReady, -1);
        OnUpdateStatusBarText();
        return 0;
    case WM_SQLLIST_DATA: {
        SetWaitMessage(u"");
        Invalidate(FALSE);
        OnUpdateStatusBarText();
        // Catches up on a change that OnForNotify put off while the build was running.
        if (m_bChangedDuringBuild && !m_bBuilding && m_bSortReady)
            OnForNotify(u"SQL", m_pTable != nullptr ? m_pTable->GetTableName().GetString() : u"");
        return 0;
    }
    case WM_SQLLIST_SELECTFOUND:
        return OnBgSelectByID(static_cast<long>(wParam), static_cast<int>(lParam));
    case WM_DESTROY: {
        Lock();
        const LRESULT result = CxListCtrlBase::WindowProc(message, wParam, lParam);
        Unlock();
        return result;
    }
    default:
        return CxListCtrlBase::WindowProc(message, wParam, lParam);
    }
}

// ---- item manager

int CxSQLListCtrl::IMGetItemCount() {
    // The count takes a round trip: this call queues the statement, OnSQLBgData stores the result
    // in m_nCountCame and posts a reload, and OnReloadData moves it to m_nItemCount. Until then
    // the list reports 0 items.
    if (GetVisibleCount() == 0 || !m_bSortReady)
        return 0;
    const int nCount = m_nItemCount;
    if (nCount >= 0)
        return nCount;
    // Came, and on its way to the window's reload.
    if (m_nCountCame >= 0)
        return 0;
    // Every call while the count is not known asks for it again, also after a failed one.
    Lock();
    CStringArray statement;
    GetSQL(sqlCount, 0, statement);
    if (statement.GetSize() > 0)
        SQLBgExec(statement.GetAt(0), kCount);
    Unlock();
    return 0;
}

CString CxSQLListCtrl::ColumnText(const CxResult& result, int nColumn) {
    if (nColumn < 0 || nColumn >= result.FieldsCount())
        return CString();
    LPCTSTR p = result.RSFieldValue(static_cast<LONG>(nColumn));
    return p != nullptr ? CString(p) : CString();
}

// Reads from the path lines or from a stored page. A paint does not wait for a missing page: it
// shows dots, and WM_SQLLIST_DATA repaints when the page comes. Other callers look again every
// millisecond until the page is there or kPageWaitMs has passed.
void CxSQLListCtrl::IMGetItemText(int nPos, int nColumn, CxString& sText) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPageWaitMs);
    bool bFolder = false;
    for (;;) {
        Lock();
        if (!m_bSortReady) {
            sText = CxString();
            Unlock();
            return;
        }
        const int nPath = static_cast<int>(m_path.size());
        if (nPos < nPath) {
            FLDDATA& data = m_path[static_cast<size_t>(nPos)];
            m_pCurPage = &data.row;
            m_nCurPage = -1;
            m_nFetched = -2;
            if (nColumn != m_nLeftmost)
                sText = CxString();
            else if (!data.row.isFetched())
                sText = CxString(u"..");
            else
                sText = CxString(GetCodeBeforeBackquote(ColumnText(data.row, 1)));
            Unlock();
            return;
        }
        const int nRow = nPos - nPath;
        // The last call left a path line's row as the current one; it must not be taken for a
        // page.
        if (m_nFetched == -2)
            ResetCurrentPage();
        CacheResult(nRow);
        bool bHave = m_nFetched == nRow && m_pCurPage != nullptr;
        if (!bHave && m_pCurPage != nullptr && m_pCurPage->FetchRow(nRow % kPageSize)) {
            m_nFetched = nRow;
            bHave = true;
        }
        if (bHave) {
            bFolder = m_nFolderNameIndex >= 0 && m_pCurPage->LFieldValue(m_sFolderAlias) != 0;
            if (bFolder) {
                if (nColumn == m_nLeftmost)
                    sText = CxString(GetCodeBeforeBackquote(ColumnText(*m_pCurPage, m_nFolderNameIndex)));
            } else {
                sText = CxString(ColumnText(*m_pCurPage, nColumn));
            }
            Unlock();
            break;
        }
        // Still pending, or stored without the row (a failed statement, a lost connection).
        BOOL bNotFound = FALSE;
        // The page is pending if it is neither stored nor reported as not found. If it is not
        // pending and still lacks the row, waiting would bring nothing, so the caller gets an
        // empty text at once.
        const bool bPending = m_pCurPage == nullptr && m_nCurPage >= 0 &&
                              SQLBgGetResult(static_cast<UINT>(m_nCurPage), bNotFound) == nullptr &&
                              !bNotFound;
        // Released before the wait, so that the arriving page can be stored meanwhile.
        Unlock();
        SetWaitMessage(m_sWaitText);
        if (m_bPainting) {
            sText = CxString(u"...");
            return;
        }
        if (!bPending || std::chrono::steady_clock::now() >= deadline) {
            sText = CxString();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Folder names are left as they are; the field's date or display format applies to values of
    // ordinary rows.
    if (!bFolder && nColumn >= 0 && nColumn < GetVisibleCount()) {
        CxField* pField = GetVisibleColumn(nColumn)->pField;
        if (pField != nullptr && pField->GetFieldType() == static_cast<DWORD>(ftDate))
            sText = CxString(ReformatDate(sText, u"-"));
        else if (pField != nullptr)
            sText = CxString(pField->ShownText(sText));
    }
}

// Waits for its answer, and runs on the background connection because the temporary table is
// visible there alone. pszWanted may be an expression, such as the position less one. -1 stands
// for no row or a failed query.
long CxSQLListCtrl::SortTableLookup(LPCTSTR pszWanted, LPCTSTR pszKnown, long nValue) {
    CxResult result = SQLBgExecNow(u"SELECT " + CString(pszWanted) + u" FROM " + m_sSortTable + u" WHERE " +
                                   pszKnown + u"=" + Decimal(nValue));
    if (!result.isValid() || !result.FetchRow(0))
        return -1;
    return result.LFieldValue(static_cast<LONG>(0));
}

void CxSQLListCtrl::Remember(int nPos, long nID) {
    InitHashTable();
    m_posToID[nPos] = nID;
    m_idToPos[nID] = nPos;
}

long CxSQLListCtrl::IMGetItemID(int nPos) {
    if (!m_bSortReady || nPos == -1)
        return -1;
    if (m_nMemoPos == nPos && nPos != -1)
        return m_nMemoID;
    // A miss is remembered as well, with ID -1, so repeated calls for the same position do not
    // query again.
    m_nMemoPos = nPos;
    long nID = -1;
    Lock();
    const int nPath = static_cast<int>(m_path.size());
    if (nPos >= 0 && nPos < nPath) {
        nID = m_path[static_cast<size_t>(nPos)].nID;
    } else if (const auto it = m_posToID.find(nPos); it != m_posToID.end()) {
        nID = it->second;
    } else if (nPos >= nPath) {
        // With two path lines, list position 5 is row 3 and so position 4 in the table: 5-2+1.
        nID = SortTableLookup(u"nInternalItemID", u"nInternalItemPos", nPos - nPath + 1);
        if (nID != -1)
            Remember(nPos, nID);
    }
    Unlock();
    m_nMemoID = nID;
    return nID;
}

// The reverse of IMGetItemID, with the same order of sources: the remembered pair, the path, the
// map and last a query. The query gives the row counted from 0, to which the path's length is
// added.
int CxSQLListCtrl::IMGetItemPos(long nID) {
    if (!m_bSortReady || nID == -1)
        return -1;
    if (m_nMemoID == nID)
        return m_nMemoPos;
    m_nMemoID = nID;
    int nPos = -1;
    Lock();
    const int nPath = static_cast<int>(m_path.size());
    for (int i = 0; i < nPath; ++i) {
        if (m_path[static_cast<size_t>(i)].nID == nID) {
            nPos = i;
            break;
        }
    }
    if (nPos < 0) {
        if (const auto it = m_idToPos.find(nID); it != m_idToPos.end()) {
            nPos = it->second;
        } else if (const long nFound = SortTableLookup(u"nInternalItemPos-1", u"nInternalItemID", nID);
                   nFound != -1) {
            nPos = nPath + static_cast<int>(nFound);
            Remember(nPos, nID);
        }
    }
    Unlock();
    m_nMemoPos = nPos;
    return nPos;
}

int CxSQLListCtrl::IMSelectItem(int nPos) {
    // While the count is unknown it reads as 0, so no position can be selected yet.
    if (nPos < 0 || nPos >= IMGetItemCount())
        return 0;
    m_nSelectedID = IMGetItemID(nPos);
    return m_nSelectedID != -1 ? 1 : 0;
}

// Stores the selection even if the row cannot be found. With folders on, an ordinary row lying in
// another folder makes that folder the current one and reloads the list. A folder row does not
// open anything, and flat mode has no folder to change to.
int CxSQLListCtrl::IMSelectItemID(long nID) {
    m_nSelectedID = nID;
    if (nID == -1)
        return 0;
    if (GetSafeHwnd() == nullptr || m_pFolderField == nullptr || m_pParentField == nullptr ||
        m_pTable == nullptr)
        return 1;
    CxExecuter ex(m_pTable);
    const CString parent = ex.ASel(m_pParentField, u"nParent");
    const CString folder = ex.ASel(m_pFolderField, u"nFolder");
    ex.AWhereField(kFieldROWID, static_cast<LONG>(nID));
    if (ex.ExecSelect() && ex.FetchRow(0)) {
        const long nParent = ex.LFieldValue(parent);
        if (ex.LFieldValue(folder) == 0 && nParent != m_nFolderID && !m_bFlatMode) {
            m_nFolderID = nParent;
            PostReloadData(rlfDerived, 50);
        }
    }
    return 1;
}

// Copies a row out without waiting: a page that is not there yet is asked for and the answer is 0.
// Path lines give 0 too, so callers must test for them before.
int CxSQLListCtrl::GetRecord(int nRow, CxResult& out) {
    if (nRow < 0)
        return 0;
    Lock();
    const int nPath = static_cast<int>(m_path.size());
    if (nRow < nPath) {
        m_pCurPage = &m_path[static_cast<size_t>(nRow)].row;
        m_nFetched = -2;
        m_nCurPage = -1;
        Unlock();
        return 0;
    }
    const int nSortRow = nRow - nPath;
    if (m_nFetched == -2)
        ResetCurrentPage();
    CacheResult(nSortRow);
    int bFound = 0;
    if (m_pCurPage != nullptr && (m_nFetched == nSortRow || m_pCurPage->FetchRow(nSortRow % kPageSize))) {
        m_nFetched = nSortRow;
        out = *m_pCurPage;
        bFound = 1;
    }
    Unlock();
    return bFound;
}

int CxSQLListCtrl::IsFolderItem(int nRow) {
    if (m_pFolderField == nullptr)
        return 0;
    if (nRow >= 0 && nRow < static_cast<int>(m_path.size()))
        return 1;
    CxResult row;
    // A row whose page has not arrived counts as no folder until it has.
    return GetRecord(nRow, row) && row.LFieldValue(m_sFolderAlias) != 0 ? 1 : 0;
}

int CxSQLListCtrl::IsFolderRow(long nID) {
    if (m_pFolderField == nullptr || m_pTable == nullptr || nID == -1)
        return 0;
    const int nPos = IMGetItemPos(nID);
    if (nPos >= 0 && nPos < static_cast<int>(m_path.size()))
        return 1;
    CxResult row;
    if (nPos >= 0 && GetRecord(nPos, row))
        return row.LFieldValue(m_sFolderAlias) != 0 ? 1 : 0;
    // The row is not in a page held now, so its flag is read from the table itself; unlike
    // IsFolderItem, this also answers for rows outside the list.
    CxExecuter ex(m_pTable);
    const CString folder = ex.ASel(m_pFolderField, u"nFolder");
    ex.AWhereField(kFieldROWID, static_cast<LONG>(nID));
    return ex.ExecSelect() && ex.FetchRow(0) && ex.LFieldValue(folder) != 0 ? 1 : 0;
}

int CxSQLListCtrl::IMGetItemImage(int nPos, int nColumn) {
    if (m_pFolderField == nullptr || !HasImages(nColumn))
        return -1;
    if (nPos >= 0 && nPos < static_cast<int>(m_path.size()))
        return m_nPathImage;
    CxResult row;
    if (GetRecord(nPos, row) && row.LFieldValue(m_sFolderAlias) > 0)
        return m_nFolderImage;
    return -1;
}

DWORD CxSQLListCtrl::IMGetItemDrawStyle(int nPos, int nColumn) {
    (void)nPos;
    if (nColumn < 0 || nColumn >= GetVisibleCount() || GetVisibleColumn(nColumn)->pField == nullptr)
        return kStyleLeft;
    switch (GetVisibleColumn(nColumn)->pField->GetFieldType()) {
    case static_cast<DWORD>(ftInteger):
    case static_cast<DWORD>(ftDouble):
        return kStyleRight;
    case static_cast<DWORD>(ftDate):
        return kStyleCentre;
    default:
        return kStyleLeft;
    }
}

CString CxSQLListCtrl::GetStatusBarText() {
    if (m_bBuilding)
        return Tr(u"Создание таблицы сортировки...", u"CxSQLListCtrl::OnUpdateStatusBarText");
    // The rows of the stored pages: the stored count is no page.
    Lock();
    LONG nHeld = SQLBgGetCachedCount();
    BOOL bNotFound = FALSE;
    if (const CxResult* pCount = SQLBgGetResult(kCount, bNotFound))
        nHeld -= pCount->RowsCount();
    Unlock();
    CString text;
    text.Format(Tr(u"%d из %d зап. загружено в память", u"CxSQLListCtrl::OnUpdateStatusBarText"),
                static_cast<int>(nHeld), m_nItemCount.load());
    return text;
}

void CxSQLListCtrl::OnUpdateStatusBarText() {
    // The status bar is shared by the application, so a list without the focus leaves it alone.
    if (HasFocus() && g_pThisAPP != nullptr)
        g_pThisAPP->WriteStatusBar(GetStatusBarText());
}
