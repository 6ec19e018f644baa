/*
 * Offers the service points as a tree with check boxes and turns the ticked ones into a filter for
 * reports. BuildTree queries the points, and its BUILDDATA helper creates the group items above
 * them; a table change posts a reload that builds the tree anew and restores the ticks.
 * SaveSelection copies the ticks into a map, either the application's shared one or one owned by
 * CPoshFilter, which makes a temporary table of ids and a readable list from it. The ids are
 * region numbers in organisation mode and point ROWIDs otherwise, so the mode has to travel with
 * the map.
 */
#include "tandor2/orgs/CPoshList.h"

#include "dbcore/backup/OrgCode.h"
#include "dbcore/sqlaccess/SQLHelpers.h"
#include "pelmarlib/core/MessageBoxes.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/Digest.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/dbmodel/CxExecuter.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/database/RegisterSQLUtils.h"

#include <unordered_set>

namespace {

// What the grouping adds to the statement: the orders and the levels above the point.
enum class Level { Org, Town, Type };

CString IntText(LONG n) {
    CString s;
    s.Format(u"%d", static_cast<int>(n));
    return s;
}

// Levels are listed from the root downwards, and BuildTree uses the same order for sorting. An
// unknown mode, including the setting's default 0, groups by organisation; the result is never
// empty, which GetPathItem relies on.
std::vector<Level> LevelsOf(int nMode) {
    switch (nMode) {
    case -1:
        return {Level::Org};
    case ID_POSH_TOWN_ORG:
        return {Level::Town, Level::Org};
    case ID_POSH_ORG_TOWN:
        return {Level::Org, Level::Town};
    case ID_POSH_TYPE_ORG:
        return {Level::Type, Level::Org};
    case ID_POSH_TYPE_TOWN_ORG:
        return {Level::Type, Level::Town, Level::Org};
    case ID_POSH_TYPE_ORG_TOWN:
        return {Level::Type, Level::Org, Level::Town};
    default:
        return {Level::Org};
    }
}

// More steps up the towns than there are towns: the parents go round in a circle.
constexpr int kTownDepthLimit = 64;

constexpr DWORD kPoshReloadFlag = 0x100;

// A received name ends in "`<region>.<key in the sender's package>"; the key, or empty.
CString SenderKey(const CString& stored) {
    const int nQuote = stored.Find(u'`');
    if (nQuote < 0)
        return CString();
    const int nDot = stored.Find(u'.', nQuote);
    if (nDot < 0 || nDot + 1 >= stored.GetLength())
        return CString();
    const CString key = stored.Mid(nDot + 1);
    for (int i = 0; i < key.GetLength(); ++i)
        if (key[i] < u'0' || key[i] > u'9')
            return CString();
    return key;
}

// The region number is left out of the text for received organisations, so a tick survives when
// the same organisation code comes back under another number.
CString OrgIdentity(LONG nRegion, const CString& code) {
    return nRegion == 0 ? CString(u"own") : u"org:" + OrgCodeKey(GetCodeBeforeBackquote(code));
}

// An own point with ROWID 12 becomes "own/#12"; a received "Kiosk`7.15" becomes its organisation's
// identity followed by "/15". The # keeps a local ROWID apart from a sender's key with the same
// digits. A received point without a usable key falls back to its ROWID, and its tick then holds
// only as long as that ROWID does.
CString PointIdentity(LONG nRegion, const CString& code, const CString& stored, LONG nRowID) {
    const CString key = nRegion != 0 ? SenderKey(stored) : CString();
    return OrgIdentity(nRegion, code) + u"/" + (key.IsEmpty() ? u"#" + IntText(nRowID) : key);
}

} // namespace

// The map belongs to the application, not to the caller; SaveSelection fills it and CPoshFilter
// reads it when no tree is given. Null when there is no application object, so callers must check.
CxMap<LONG, CString>* GetSelectedPOSH() {
    return g_pThisAPP != nullptr
               ? static_cast<CxMap<LONG, CString>*>(g_pThisAPP->GetAppPointer(u"CSelectedPOSH"))
               : nullptr;
}

// ---- CPoshList::BUILDDATA

size_t CPoshList::BUILDDATA::PathHash::operator()(const std::vector<LONG>& path) const {
    size_t h = 1469598103934665603ULL;
    // Mixing in one id and multiplying before the next makes the order count, so {3,5} and {5,3}
    // normally hash apart. The cast through ULONG avoids sign extension of negative ids.
    for (LONG id : path)
        h = (h ^ static_cast<size_t>(static_cast<ULONG>(id))) * 1099511628211ULL;
    return h;
}

// The towns are read once per build, so climbing from a town to its parents needs no further
// queries. Without a connection the maps stay empty, and each town is then shown directly under
// its parent item with the error text.
CPoshList::BUILDDATA::BUILDDATA(CPoshList* pTree) : m_pTree(pTree) {
    CxSQL* pSQL = CurrentSQL();
    if (pSQL == nullptr || g_pTableTowns == nullptr)
        return;
    CxResult towns = pSQL->Query(u"SELECT ROWID,nGroupID,cShortName FROM " + g_pTableTowns->GetTableName());
    while (towns.FetchRow(-1)) {
        const LONG id = towns.LFieldValue(LONG{0});
        m_townParents[id] = towns.LFieldValue(LONG{1});
        m_townNames[id] = towns.SFieldValue(LONG{2});
    }
}

// Finds or creates the item for a path of ids, one id per level; the path must not be empty. For
// {7,30} with organisation over town, the call first obtains {7} by recursion and then hangs town
// 30 under it. The text of a new item comes from the current row, which is why the row is passed
// along; later rows with the same path get the stored handle.
HTREEITEM CPoshList::BUILDDATA::GetPathItem(const std::vector<LONG>& path, CxResult& row) {
    const auto found = m_paths.find(path);
    if (found != m_paths.end())
        return found->second;
    HTREEITEM hParent = TVI_ROOT;
    if (path.size() > 1)
        hParent = GetPathItem(std::vector<LONG>(path.begin(), path.end() - 1), row);
    const LEVEL& level = m_levels[path.size() - 1];
    HTREEITEM hItem;
    // Towns form a hierarchy of their own, so one town level may produce several nested items,
    // while the other levels add exactly one.
    if (level.nIdColumn == m_nTownColumn)
        hItem = GetTownTree(path.back(), hParent);
    else
        hItem = m_pTree->InsertItem(GetCodeBeforeBackquote(row.SFieldValue(level.nTextColumn)), hParent,
                                    TVI_LAST);
    m_paths.emplace(path, hItem);
    return hItem;
}

HTREEITEM CPoshList::BUILDDATA::GetTownTree(LONG nTown, HTREEITEM hParent) {
    return TownItem(nTown, hParent, 0);
}

HTREEITEM CPoshList::BUILDDATA::TownItem(LONG nTown, HTREEITEM hParent, int nDepth) {
    // The parent item is part of the key because a town may occur under several organisations or
    // types and needs a separate item under each.
    const auto key = std::make_pair(hParent, nTown);
    const auto found = m_towns.find(key);
    if (found != m_towns.end())
        return found->second;
    HTREEITEM hAnchor = hParent;
    const auto parent = m_townParents.find(nTown);
    // If town 30 has parent 5 and town 5 has parent 0, item 5 is created under hParent first and
    // 30 under it. A parent of 0, an unknown town or the depth limit ends the climb, and the item
    // is attached to hParent directly.
    if (parent != m_townParents.end() && parent->second != 0 && nDepth < kTownDepthLimit)
        hAnchor = TownItem(parent->second, hParent, nDepth + 1);
    const auto name = m_townNames.find(nTown);
    const CString text = name != m_townNames.end()
                             ? GetCodeBeforeBackquote(name->second)
                             : SQLTranslate(u"Ошибка", u"CPoshList::BUILDDATA::GetTownTree");
    HTREEITEM hItem = m_pTree->InsertItem(text, hAnchor, TVI_LAST);
    m_towns.emplace(key, hItem);
    return hItem;
}

// ---- CPoshList

IMPLEMENT_DYNAMIC(CPoshList, CxTreeCtrl)

CPoshList::~CPoshList() = default;

void CPoshList::PreSubclassWindow() {
    CxTreeCtrl::PreSubclassWindow();
    for (CxTable* pTable : {static_cast<CxTable*>(g_pTableDir), static_cast<CxTable*>(g_pTableOrgInf),
                            static_cast<CxTable*>(g_pTableTowns)})
        if (pTable != nullptr)
            RequestForNotify(u"SQL", pTable->GetTableName());
    BuildTree();
}

void CPoshList::OnForNotify(LPCTSTR, LPCTSTR) {
    // Built later, once: an import's tables come one after another, and the notice comes from
    // inside the watch's tick.
    PostReloadData(kPoshReloadFlag, 50);
}

void CPoshList::OnReloadData() {
    m_dwReloadFlags = 0;
    BuildTree();
}

// m_lost and m_lostIdentities run in parallel and must be cleared together. Both are emptied
// before the message appears, so losses added by a rebuild while it is open are not wiped
// afterwards. Once reported, a choice is forgotten and will not be ticked again if it returns.
void CPoshList::TellLostChoices() {
    if (m_lost.GetSize() == 0)
        return;
    CString list;
    for (INT_PTR i = 0; i < m_lost.GetSize(); ++i)
        list += u"\n" + SafeHTML(m_lost[i]);
    m_lost.RemoveAll();
    m_lostIdentities.clear();
    Message(
        SQLTranslate(u"Отмеченные пункты предоставления услуг удалены из базы данных и в отчет не войдут:",
                     u"CPoshList::TellLostChoices") +
            list,
        SQLTranslate(u"Предупреждение", u"msgWarning"));
}

// A choice is an item without children. Group items are created only on the way to a point, so
// they have at least one child; in organisation mode there is a single level and each item is a
// choice.
bool CPoshList::IsChoiceItem(HTREEITEM hItem) {
    return GetChildItem(hItem) == nullptr;
}

// Rebuilds the whole tree while keeping the user's ticks. The order is fixed: query, collect the
// ticks from the old items, delete them, insert the new ones, then recompute the groups. Ticks are
// matched by identity text, because item handles do not outlive the deletion and a received point
// may come back under another ROWID.
void CPoshList::BuildTree() {
    if (m_hWnd == nullptr || g_pTableWorkPlace == nullptr)
        return;
    SetRedraw(FALSE);
    // Redrawing and change tracking stay off until the end of the method, so no return may be
    // added between here and the calls that switch them on again.
    DisableModify();
    m_pBuildData = std::make_unique<BUILDDATA>(this);
    BUILDDATA& data = *m_pBuildData;

    CxTable_WorkPlace* t = g_pTableWorkPlace;
    CxExecuter select(t);
    const int nRegion = select.ASel2(t->m_pnRegionDataID);
    const int nOrgCode = select.ASel2(t->m_pcOrgID);
    const int nTown = select.ASel2(t->m_pnTown);
    // The column index is not kept: the town names shown come from the map in BUILDDATA, and this
    // field serves the sorting.
    select.ASel2(t->m_pTownName);
    const int nType = select.ASel2(t->m_pnType);
    const int nTypeText = select.ASel2(t->m_pnTypeText);
    const int nName = select.ASel2(t->m_pcString);
    const int nRowID = select.ASel2(t->m_pROWID);
    select.AWhereField(t->m_pbIsFolder, LONG{0});

    const int nMode = m_bOrgLevel
                          ? -1
                          : (g_pThisAPP != nullptr
                                 ? static_cast<int>(g_pThisAPP->GetProfileInt(u"Settings", u"PoshMode", 0))
                                 : 0);
    data.m_nTownColumn = nTown;
    // Sort fields are added in level order with the point name last, so rows arrive grouped as the
    // tree nests them. Items are appended with TVI_LAST and therefore keep the order of the query.
    for (Level level : LevelsOf(nMode)) {
        switch (level) {
        case Level::Org:
            select.AOrder(t->m_pcOrgID);
            // Organisations are told apart by region number but labelled with their code, so two
            // regions with an equal code still get separate items.
            data.m_levels.push_back({nRegion, nOrgCode});
            break;
        case Level::Town:
            select.AOrder(t->m_pTownName);
            data.m_levels.push_back({nTown, nTown});
            break;
        case Level::Type:
            select.AOrder(t->m_pnTypeText);
            data.m_levels.push_back({nType, nTypeText});
            break;
        }
    }
    select.AOrder(t->m_pcString);
    select.ExecSelect();

    // The ticks by what they stand for, with the text to name them by should they be gone.
    std::map<CString, CString> ticked;
    for (HTREEITEM h = FlatGetNextItem(nullptr); h != nullptr; h = FlatGetNextItem(h)) {
        if (GetCheck(h) != 1 || !IsChoiceItem(h))
            continue;
        const auto identity = m_identities.find(h);
        if (identity == m_identities.end())
            continue;
        // m_orgItems still describes the old tree here. The climb finds the organisation above the
        // point, whether or not towns or types lie between, so that a lost choice can be named as
        // "Main: Kiosk 3".
        HTREEITEM hOrg = h;
        if (!m_bOrgLevel)
            for (HTREEITEM hUp = GetParentItem(h); hUp != nullptr; hUp = GetParentItem(hUp))
                if (m_orgItems.count(hUp) != 0)
                    hOrg = hUp;
        const CString text = hOrg != h ? GetItemText(hOrg) + u": " + GetItemText(h) : GetItemText(h);
        ticked.emplace(identity->second, text);
    }
    // A lost choice that is back is ticked again; what is still missing is lost once more below.
    for (INT_PTR i = 0; i < m_lost.GetSize(); ++i)
        ticked.emplace(m_lostIdentities[static_cast<size_t>(i)], m_lost[i]);
    m_lost.RemoveAll();
    m_lostIdentities.clear();
    m_identities.clear();
    m_orgItems.clear();

    DeleteAllItems();
    EnableCheckBoxes(0);
    EnableTriState();

    std::vector<LONG> path;
    while (select.FetchRow(-1)) {
        path.clear();
        for (const BUILDDATA::LEVEL& level : data.m_levels)
            path.push_back(select.LFieldValue(level.nIdColumn));
        HTREEITEM hGroup = data.GetPathItem(path, select);
        const LONG nOrg = select.LFieldValue(nRegion);
        const CString code = select.SFieldValue(nOrgCode);
        // With type, organisation and town as levels, the path {2,7,30} has its organisation at
        // index 1, so the prefix {2,7} leads to that item. The prefix was stored when the full
        // path was resolved, so nothing new is inserted.
        for (size_t i = 0; i < data.m_levels.size(); ++i)
            if (data.m_levels[i].nIdColumn == nRegion)
                m_orgItems.insert(
                    data.GetPathItem(std::vector<LONG>(path.begin(), path.begin() + i + 1), select));
        HTREEITEM hItem;
        CString identity;
        // Several points of one organisation lead to the same item here. The first row restores
        // the tick and erases it from ticked; the following rows find no entry and leave the check
        // state alone.
        if (m_bOrgLevel) {
            hItem = hGroup;
            SetItemData(hItem, static_cast<DWORD_PTR>(nOrg));
            identity = OrgIdentity(nOrg, code);
        } else {
            const CString stored = select.SFieldValue(nName);
            hItem = InsertItem(GetCodeBeforeBackquote(stored), hGroup, TVI_LAST);
            SetItemData(hItem, static_cast<DWORD_PTR>(select.LFieldValue(nRowID)));
            identity = PointIdentity(nOrg, code, stored, select.LFieldValue(nRowID));
        }
        m_identities[hItem] = identity;
        const auto tick = ticked.find(identity);
        if (tick != ticked.end()) {
            SetCheckEx(hItem, 1);
            ticked.erase(tick);
        }
    }
    // What was ticked and is not here any more is said at the next build, never dropped silently.
    for (const auto& [identity, text] : ticked) {
        m_lost.Add(text);
        m_lostIdentities.push_back(identity);
    }
    // The points have their final state now, and the group items take theirs from them; running
    // this earlier would miss ticks still to be set.
    ScanChild(TVI_ROOT);

    EnableModify();
    SetRedraw(TRUE);
    Invalidate();
}

// Ticks or unticks the choices of one type, or everything for -1. Choices of other types keep
// their state, so calls for different types add up.
void CPoshList::CheckByType(int bCheck, int nType) {
    if (m_hWnd == nullptr || GetRootItem() == nullptr || g_pTableWorkPlace == nullptr)
        return;
    // Marks the list as changed before tracking is switched off, since the individual check
    // changes below are made with tracking disabled.
    SetModify(1);
    std::unordered_set<LONG> ids;
    if (nType != -1) {
        // In organisation mode the items are organisations: those holding a point of the type.
        CxExecuter select(g_pTableWorkPlace);
        select.ASel2(m_bOrgLevel ? g_pTableWorkPlace->m_pnRegionDataID : g_pTableWorkPlace->m_pROWID);
        select.AWhereField(g_pTableWorkPlace->m_pnType, static_cast<LONG>(nType));
        select.ExecSelect();
        while (select.FetchRow(-1))
            ids.insert(select.LFieldValue(LONG{0}));
    }
    DisableModify();
    for (HTREEITEM h = FlatGetNextItem(nullptr); h != nullptr; h = FlatGetNextItem(h)) {
        // Group items carry no id of their own: only -1 reaches them, the rest follows from the points.
        if (nType == -1 || (IsChoiceItem(h) && ids.count(static_cast<LONG>(GetItemData(h))) != 0))
            SetCheckEx(h, bCheck ? 1 : 0);
    }
    ScanChild(TVI_ROOT);
    EnableModify();
    Invalidate();
}

// A null argument means the application's shared map. The map is emptied before the window is
// checked, so a list without a window leaves an empty choice and not the previous one. Group items
// are left out even when fully ticked, because their points are stored themselves.
void CPoshList::SaveSelection(CxMap<LONG, CString>* pMap) {
    if (pMap == nullptr)
        pMap = GetSelectedPOSH();
    if (pMap == nullptr)
        return;
    pMap->RemoveAll();
    if (m_hWnd == nullptr)
        return;
    for (HTREEITEM h = FlatGetNextItem(nullptr); h != nullptr; h = FlatGetNextItem(h)) {
        if (GetCheck(h) == 1 && IsChoiceItem(h))
            pMap->ElementAtIndex(static_cast<LONG>(GetItemData(h)), GetItemText(h));
    }
}

// ---- CPoshFilter

CPoshFilter::CPoshFilter() : CxSQLTempTable(nullptr, u"") {}

CPoshFilter::~CPoshFilter() {
    Drop();
}

// CreateTable decides which map applies: with a tree the filter holds its own snapshot, without
// one it follows the shared map, including changes made after the table was created.
CxMap<LONG, CString>* CPoshFilter::Source() {
    return m_pMap != nullptr ? m_pMap.get() : GetSelectedPOSH();
}

CString CPoshFilter::IdList(CxMap<LONG, CString>& source) {
    CString list;
    for (auto* e = source.GetFirst(); e != nullptr; e = e->pNext) {
        if (!list.IsEmpty())
            list += u",";
        list += IntText(e->key);
    }
    return list;
}

// Builds the table anew for the given tree or, with null, for the shared choice, whose keys are
// then taken as point ROWIDs. An empty or absent choice still yields a table, just without rows.
// The old table is dropped before SetName gives the object a new name.
BOOL CPoshFilter::CreateTable(CPoshList* pTree) {
    Drop();
    m_names.RemoveAll();
    if (pTree != nullptr) {
        m_pMap = std::make_unique<CxMap<LONG, CString>>();
        m_bOrgLevel = pTree->GetOrgLevel();
        pTree->SaveSelection(m_pMap.get());
    } else {
        m_pMap.reset();
        m_bOrgLevel = 0;
    }
    CxMap<LONG, CString> none;
    CxMap<LONG, CString>& source = Source() != nullptr ? *Source() : none;
    SetName(u"_tmpPP" + CalcMD5HexOfText(IdList(source)));
    CxSQL* pSQL = GetSQL();
    if (pSQL == nullptr)
        return FALSE;
    // The name is derived from the id list, so an equal choice gives an equal name; a table
    // already there under it would make the CREATE fail.
    pSQL->Query(u"DROP TABLE IF EXISTS " + CString(GetName()));
    if (!Create(u"CREATE TEMPORARY TABLE " + CString(GetName()) + u" (ROWID INT NOT NULL PRIMARY KEY)"))
        return FALSE;
    // One multi-row statement per block of ids, so a large choice is a few statements.
    constexpr int kBlock = 1000;
    CString values;
    int nInBlock = 0;
    BOOL bOk = TRUE;
    // 2500 ids go out as blocks of 1000, 1000 and 500, the last by the call after the loop. With
    // exactly 1000 ids that call finds an empty block and returns. A failed block sets the result
    // to FALSE, but the later blocks are still sent.
    const auto flush = [&]() {
        if (nInBlock == 0)
            return;
        if (!pSQL->Query(u"INSERT INTO " + CString(GetName()) + u" (ROWID) VALUES " + values).isValid())
            bOk = FALSE;
        values.Empty();
        nInBlock = 0;
    };
    for (auto* e = source.GetFirst(); e != nullptr; e = e->pNext) {
        if (nInBlock != 0)
            values += u",";
        values += u"(" + IntText(e->key) + u")";
        m_names.ElementAtIndex(e->value, CString());
        if (++nInBlock == kBlock)
            flush();
    }
    flush();
    return bOk;
}

// Describes the choice for a report heading as HTML, with names escaped. In organisation mode the
// chosen names are joined by commas; otherwise each organisation with a chosen point gets a line
// of its own.
CString CPoshFilter::GetPoshList() {
    CxMap<LONG, CString>* pSource = Source();
    if (pSource == nullptr || g_pTableWorkPlace == nullptr)
        return CString();
    CxTable_WorkPlace* t = g_pTableWorkPlace;
    CxExecuter select(t);
    const int nRegion = select.ASel2(t->m_pnRegionDataID);
    const int nOrgCode = select.ASel2(t->m_pcOrgID);
    select.AWhere(u"NOT " + select.RegisterField(t->m_pbIsFolder));
    CString html;
    if (m_bOrgLevel) {
        select.AGroup(t->m_pnRegionDataID);
        select.AOrder(t->m_pcOrgID);
        // Grouping by region gives one row per organisation, so a name is not repeated for each of
        // its points.
        select.ExecSelect();
        while (select.FetchRow(-1)) {
            auto* e = pSource->FindStruct(select.LFieldValue(nRegion));
            if (e == nullptr)
                continue;
            if (!html.IsEmpty())
                html += u", ";
            html += SafeHTML(e->value);
        }
        return html;
    }
    const int nName = select.ASel2(t->m_pcString);
    const int nRowID = select.ASel2(t->m_pROWID);
    (void)nName;
    select.AOrder(t->m_pcOrgID);
    select.AOrder(t->m_pcString);
    // The query returns unchosen points as well; only by meeting them can the loop tell a full
    // choice from a partial one.
    select.ExecSelect();

    bool bInRun = false;
    LONG nRunOrg = 0;
    CString runCode;
    CString runList;
    bool bPartial = false;
    bool bAnyChosen = false;
    // If Main has points A, B and C and only A and C are chosen, the line reads "Main: A, C"; with
    // all three it says "all" in place of the names. An organisation without a chosen point gives
    // no line. The names are gathered in either case, since an unchosen point may turn up last.
    const auto endRun = [&]() {
        if (bInRun && bAnyChosen) {
            html += u"<b>" + SafeHTML(GetCodeBeforeBackquote(runCode)) + u":</b> ";
            html += bPartial ? runList : SQLTranslate(u"все", u"CPoshFilter::GetPoshList");
            html += u"<br/>";
        }
    };
    while (select.FetchRow(-1)) {
        const LONG nOrg = select.LFieldValue(nRegion);
        // A new region number ends the current run; sorting by organisation code brings the rows
        // of an organisation together for this.
        if (!bInRun || nOrg != nRunOrg) {
            endRun();
            bInRun = true;
            nRunOrg = nOrg;
            runCode = select.SFieldValue(nOrgCode);
            runList.Empty();
            bPartial = false;
            bAnyChosen = false;
        }
        auto* e = pSource->FindStruct(select.LFieldValue(nRowID));
        if (e == nullptr) {
            bPartial = true;
            continue;
        }
        if (bAnyChosen)
            runList += u", ";
        runList += SafeHTML(e->value);
        bAnyChosen = true;
    }
    // The loop closes a run only when the next one begins, so the last organisation has to be
    // written here.
    endRun();
    return html;
}
