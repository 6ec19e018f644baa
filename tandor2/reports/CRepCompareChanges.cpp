/*
 * Compares two loads of one organisation and lists the statements found in just one of them and
 * those that differ. FillTree offers the loads; OnBnClickedBuild alternates between the tree and
 * the page, which share one place in the window, and checks that exactly two loads of one
 * organisation are marked. BuildPage then makes the HTML from two main queries run through
 * RunWithDay, with a further query for the visits of each changed statement it lists. The page is
 * shown and a copy is kept in m_sLastPage, which GenerateHTML hands out.
 */
#include "tandor2/reports/CRepCompareChanges.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CxString.h"
#include "pelmarlib/core/CxStringTrHelper.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "platform/base/res/ResourceRegistry.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/reportengine/ReportConfig.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
const DLGITEMTEMPLATE kItems[] = {
    {u"STATIC", u"Анализировать на дату:", 0xFFFF, kChild, 0, 7, 9, 95, 8},
    {u"SysDateTimePick32", u"", IDC_COMPARE_DAY, kChild | WS_TABSTOP, 0, 105, 7, 70, 13},
    {u"STATIC", u"(эта дата не будет включена в анализ)", 0xFFFF, kChild, 0, 180, 9, 150, 8},
    {u"SysTreeView32", u"", IDC_COMPARE_TREE,
     kChild | WS_TABSTOP | WS_BORDER | TVS_CHECKBOXES | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, 0, 7,
     26, 386, 200},
    // A static the view puts the HTML area in place of, over the tree.
    {MAKEINTATOM(0x0082), u"", IDC_COMPARE_HTML, WS_VISIBLE, 0, 7, 26, 386, 200},
    {u"BUTTON", u"Сравнить", IDC_COMPARE_BUILD, kChild | WS_TABSTOP, 0, 343, 230, 50, 14},
};
const DLGTEMPLATE kTemplate{WS_CHILD | DS_CONTROL | DS_SETFONT,
                            0,
                            0,
                            0,
                            400,
                            250,
                            u"",
                            u"MS Shell Dlg",
                            8,
                            kItems,
                            std::size(kItems)};
const platform::DialogRegistration s_template(u"tandor2", platform::ResourceModuleKind::Program,
                                              IDD_REP_COMPARE_CHANGES, kTemplate);

using reportconfig::Translate;

constexpr LPCTSTR kBuildKey = u"CRepCompareChanges::OnBnClickedBuild";

CString Num(LONG n) {
    CString text;
    text.Format(u"%d", n);
    return text;
}

// Reports and nothing more: the caller has to return by itself. Without an application object the
// message is dropped.
void Refuse(LPCTSTR pszText, LPCTSTR pszKey) {
    if (g_pThisAPP != nullptr)
        g_pThisAPP->AddErrorMessage(Translate(pszText, pszKey));
}

// A stored day ("yyyy-mm-dd") in the user's form.
CString DayText(const CString& stored, LPCTSTR pszKey) {
    // Characters after the day are ignored, so 2024-03-05 10:00:00 reads as 5 March 2024. A year
    // of 0, a short text or a date that SetDate turns down gives the translated word for error
    // instead.
    const std::string text = stored.ToUtf8();
    int nYear = 0, nMonth = 0, nDay = 0;
    COleDateTime day;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d", &nYear, &nMonth, &nDay) == 3 && nYear > 0 &&
        day.SetDate(nYear, nMonth, nDay) == 0)
        return CxOleDateTime(day).Str();
    return Translate(u"Ошибка", pszKey);
}

// The name of a directory value as it was in the load.
CString DirName(const CxResult& row, LPCTSTR pszName, LPCTSTR pszID) {
    // The stored name wins, whatever the id is. Without a name, -1 shows as a dash, and an id such
    // as 12 as the text that code 12 was not found.
    const CString name = row.SFieldValue(pszName);
    const LONG nID = row.LFieldValue(pszID);
    if (!name.IsEmpty())
        return SafeHTML(name);
    if (nID == -1)
        return u"-";
    CString text = Translate(u"Код {id} не найден", u"msgErrorDirRecNotFound");
    text.Replace(u"{id}", Num(nID));
    return text;
}

// The date, place and workers of one copy of a statement; the suffix names the placeholders and
// the columns of the copy ("" or "2", "" or "_2").
void MapHeader(CxStringTrHelper& map, const CxResult& row, LPCTSTR pszPlace, LPCTSTR pszColumn) {
    // With the suffixes 2 and _2, worker 1 goes from cWorker1_2 and nWorker1_2 to {WRK1_STR2} and
    // {WRK1_ID2}; with empty ones, from cWorker1 to {WRK1_STR}. Both copies can so share one map.
    const CString p(pszPlace), c(pszColumn);
    map.Map(u"{DATE" + p + u"}", SafeHTML(DayText(row.SFieldValue(u"dDate" + c), kBuildKey)));
    map.Map(u"{POU_STR" + p + u"}", DirName(row, u"cWorkplace" + c, u"nWorkPlace" + c));
    map.Map(u"{POU_ID" + p + u"}", Num(row.LFieldValue(u"nWorkPlace" + c)));
    for (int i = 1; i <= 3; ++i) {
        const CString n = Num(i);
        map.Map(u"{WRK" + n + u"_STR" + p + u"}", DirName(row, u"cWorker" + n + c, u"nWorker" + n + c));
        map.Map(u"{WRK" + n + u"_ID" + p + u"}", Num(row.LFieldValue(u"nWorker" + n + c)));
    }
}

// The statement prepared on the server and run with the day for each of its "?": the day never
// becomes text of the statement. Invalid with the error when it fails.
CxResult RunWithDay(CxSQL* pSQL, const CString& statement, int nDays, const CxOleDateTime& day,
                    CString& error) {
    CxResult result;
    // The prepared statement and the variable belong to the server session, so every step here has
    // to go through the same connection.
    if (!pSQL->Query(u"PREPARE cmp_compare FROM " + SafeSQL(statement)).isValid() ||
        !pSQL->Query(u"SET @cmp_day=" + day.DateToSQL()).isValid()) {
        error = pSQL->GetSqlErrorString();
        result.SetError();
        return result;
    }
    // nDays must equal the number of question marks in the statement, or the server rejects the
    // EXECUTE; 2 gives @cmp_day,@cmp_day.
    CString args;
    for (int i = 0; i < nDays; ++i)
        args += (i ? u",@cmp_day" : u"@cmp_day");
    result = pSQL->Query(u"EXECUTE cmp_compare USING " + args);
    // The error text is fetched before the DEALLOCATE, which is a query on the same connection and
    // would put its own outcome there.
    if (!result.isValid())
        error = pSQL->GetSqlErrorString();
    pSQL->Query(u"DEALLOCATE PREPARE cmp_compare");
    return result;
}

} // namespace

IMPLEMENT_DYNCREATE(CRepCompareChangesDoc, CRepDoc)

CString CRepCompareChangesDoc::GetReportTitle() {
    return Translate(u"Сравнение загрузок", u"msgCompareReportTitle");
}

IMPLEMENT_DYNCREATE(CRepCompareChanges, CRepView)

BEGIN_MESSAGE_MAP(CRepCompareChanges, CRepView)
ON_BN_CLICKED(IDC_COMPARE_BUILD, &CRepCompareChanges::OnBnClickedBuild)
END_MESSAGE_MAP()

CRepCompareChanges::CRepCompareChanges() : CRepView(IDD_REP_COMPARE_CHANGES) {}

void CRepCompareChanges::DoDataExchange(CDataExchange* pDX) {
    CRepView::DoDataExchange(pDX);
    InitHTMLCtrl(pDX, IDC_COMPARE_HTML, 0, 0, 0, 0);
    // The tree is attached once, on the first loading exchange, and has to be there before
    // FillTree. Each loading exchange fills it anew, which clears the marks.
    if (!pDX->m_bSaveAndValidate && m_tree.m_hWnd == nullptr)
        DDX(pDX, IDC_COMPARE_TREE, m_tree);
    DDX(pDX, IDC_COMPARE_DAY, m_dtDay, u"CompareDay", 0);
    if (!pDX->m_bSaveAndValidate)
        FillTree();
}

void CRepCompareChanges::OnFloatingInit(UINT nFlag) {
    CRepView::OnFloatingInit(nFlag);
    if (nFlag == 0) {
        RegisterFloatCtrl(new CFloatingCtrl(IDC_COMPARE_TREE, 15));
        RegisterFloatCtrl(new CFloatingCtrl(IDC_COMPARE_HTML, 15));
        RegisterFloatCtrl(new CFloatingCtrl(IDC_COMPARE_BUILD, 10));
    }
}

// The form opens on the tree. OnBnClickedBuild reads the state from the tree's visibility, so the
// HTML area has to be the hidden one at the start.
void CRepCompareChanges::OnInitialUpdate() {
    CRepView::OnInitialUpdate();
    // The HTML area keeps what it is given until its first page has loaded, so it can go at once.
    if (m_htmlCtrl.m_hWnd != nullptr)
        m_htmlCtrl.ShowWindow(SW_HIDE);
}

CString CRepCompareChanges::GenerateHTML() {
    return m_sLastPage;
}

void CRepCompareChanges::FillTree() {
    m_tree.DeleteAllItems();
    CxSQL* pSQL = CxSQL::Resolve(nullptr);
    if (pSQL == nullptr)
        return;
    const CString o =
        g_pTableOrgInf != nullptr ? CString(g_pTableOrgInf->GetTableName()) : CString(u"orginf");
    // The sort by organisation id keeps the loads of an organisation together, so comparing a name
    // with the previous one is enough to know when a new node begins.
    CxResult rows =
        pSQL->Query(u"SELECT " + o + u".cOrgID,t1.dDate,t1.nLoadID FROM cmp_loadids AS t1 LEFT JOIN " + o +
                    u" ON " + o + u".ROWID=t1.nRegionDataID ORDER BY t1.nRegionDataID,t1.dDate,t1.nLoadID");
    CString previous;
    HTREEITEM hOrg = nullptr;
    while (rows.FetchRow(-1)) {
        // Loads whose organisation the join did not find have no name and are left out of the
        // tree.
        const CString org = rows.SFieldValue(LONG{0});
        if (org.IsEmpty())
            continue;
        if (hOrg == nullptr || org != previous) {
            hOrg = m_tree.InsertItem(org);
            // A load keeps its id as item data and an organisation keeps 0, by which
            // OnBnClickedBuild skips marked organisation nodes.
            m_tree.SetItemData(hOrg, 0);
            previous = org;
        }
        CString text;
        text.Format(u"%s, %d",
                    DayText(rows.SFieldValue(LONG{1}), u"CRepCompareChanges::DoDataExchange").GetString(),
                    rows.LFieldValue(LONG{2}));
        HTREEITEM hLoad = m_tree.InsertItem(text, hOrg);
        m_tree.SetItemData(hLoad, static_cast<DWORD_PTR>(rows.LFieldValue(LONG{2})));
        m_tree.Expand(hOrg, TVE_EXPAND);
    }
}

void CRepCompareChanges::OnBnClickedBuild() {
    // With a page on view the button just brings back the tree with its marks; it takes a second
    // click to compare.
    if (!m_tree.IsWindowVisible()) {
        m_tree.ShowWindow(SW_SHOW);
        m_htmlCtrl.ShowWindow(SW_HIDE);
        return;
    }
    if (GetDlgItem(IDC_COMPARE_DAY) != nullptr) {
        CDataExchange dx(this, TRUE);
        DDX(&dx, IDC_COMPARE_DAY, m_dtDay, u"CompareDay", 0);
    }
    if (m_dtDay.GetStatus() != COleDateTime::valid || m_dtDay.m_dt == 0) {
        Refuse(u"Необходимо заполнить дату", u"msgFillDate");
        return;
    }
    CString orgCode;
    CString loads;
    int nLoad1 = 0, nLoad2 = 0;
    for (HTREEITEM h = m_tree.FlatGetNextItem(nullptr); h != nullptr; h = m_tree.FlatGetNextItem(h)) {
        const int nData = static_cast<int>(m_tree.GetItemData(h));
        if (m_tree.GetCheck(h) != 1 || nData < 1)
            continue;
        // The last marked load decides the code, which is enough because a choice across
        // organisations is refused below.
        if (HTREEITEM hParent = m_tree.GetParentItem(h))
            orgCode = m_tree.GetItemText(hParent);
        if (!loads.IsEmpty())
            loads += u" OR ";
        loads += u"nLoadID=" + Num(nData);
        // The first marked load becomes load 1 and the latest one found becomes load 2. A third
        // mark would overwrite load 2, but the count below turns that choice away.
        if (nLoad1 == 0)
            nLoad1 = nData;
        else
            nLoad2 = nData;
    }
    if (loads.IsEmpty()) {
        Refuse(u"Не выбраны данные для сравнения", u"msgNothingToDo");
        return;
    }
    CxSQL* pSQL = CxSQL::Resolve(nullptr);
    if (pSQL == nullptr)
        return;
    // One row comes back per organisation: two loads of one give a single row with nCnt 2, one
    // load from each of two give two rows. The table is asked rather than the tree, so a load
    // deleted in the meantime is not counted.
    CxResult count = pSQL->Query(u"SELECT Count(*) AS nCnt,nRegionDataID FROM cmp_loadids WHERE " + loads +
                                 u" GROUP BY nRegionDataID");
    const LONG nOrgs = count.isValid() ? count.RowsCount() : 0;
    if (nOrgs == 0) {
        Refuse(u"Не выбраны данные для сравнения", u"msgNothingToDo");
        return;
    }
    if (nOrgs > 1) {
        Refuse(u"Можно выбирать только одну организацию за раз", u"msgOnlyOneRegionCanSelect");
        return;
    }
    count.FetchRow(0);
    if (count.LFieldValue(u"nCnt") != 2) {
        Refuse(u"Необходимо выбрать две записи для сравнения", u"msgOnlyTwo");
        return;
    }
    // The windows are swapped after the last check, so a refused choice leaves the tree and its
    // marks in view.
    m_tree.ShowWindow(SW_HIDE);
    m_htmlCtrl.ShowWindow(SW_SHOW);
    const CString page = BuildPage(nLoad1, nLoad2, orgCode, m_dtDay);
    // The kept copy names utf-8 as its charset; the page on screen goes out as the template has
    // it.
    CxString copy(page);
    copy.Replace(u"windows-1251", u"utf-8");
    m_sLastPage = copy;
    // An export builds its file from the last page, not from an earlier one.
    Clear();
    SetHTML(page);
}

CString CRepCompareChanges::BuildPage(int nLoad1, int nLoad2, const CString& orgCode,
                                      const CxOleDateTime& day) {
    CxSQL* pSQL = CxSQL::Resolve(nullptr);
    CHTMLTemplate tpl(IDR_COMPARE_TEMPLATE);
    const CString a = u"t1.nLoadID=" + Num(nLoad1);
    const CString b = u"t2.nLoadID=" + Num(nLoad2);
    const CString clr1 = tpl.GetTemplate(u"CLR1");
    const CString clr2 = tpl.GetTemplate(u"CLR2");
    // A directory row is matched by id and load together, since the table holds the entries of
    // many loads. The left joins keep a statement whose entry is missing; DirName then falls back
    // on the id.
    const CString names =
        u" LEFT JOIN cmp_dir AS w ON w.rowid=t3.nWorker1 AND w.nLoadID=t3.nLoadID LEFT JOIN cmp_dir "
        u"AS w2 ON w2.rowid=t3.nWorker2 AND w2.nLoadID=t3.nLoadID LEFT JOIN cmp_dir AS w3 ON "
        u"w3.rowid=t3.nWorker3 AND w3.nLoadID=t3.nLoadID LEFT JOIN cmp_dir AS wp ON "
        u"wp.rowid=t3.nWorkPlace AND wp.nLoadID=t3.nLoadID";
    // A block's note when it holds more rows than it lists, or the error of its statement.
    auto note = [&](CString& rows, const CString& countStatement, const CString& error) {
        // A failed statement puts its error above the rows and skips the count, which would repeat
        // the same conditions.
        if (!error.IsEmpty()) {
            CxString box = tpl.GetTemplate(u"ERROR");
            box.ReplaceEx(u"{ERROR}", SafeHTML(error));
            rows = box + rows;
            return;
        }
        CString countError;
        // The count runs the same conditions without the limit, with two days for its two question
        // marks. With 730 rows the note says that the first 500 of 730 are shown; up to 500 there
        // is no note.
        CxResult n = RunWithDay(pSQL, countStatement, 2, day, countError);
        if (!n.isValid() || !n.FetchRow(0)) {
            CxString box = tpl.GetTemplate(u"ERROR");
            box.ReplaceEx(u"{ERROR}", SafeHTML(countError));
            rows = box + rows;
            return;
        }
        const LONG nAll = n.LFieldValue(LONG{0});
        if (nAll <= kMaxRows)
            return;
        CString text = Translate(u"первые {shown} из {all}", u"msgFirstRowsOf");
        text.Replace(u"{shown}", Num(kMaxRows));
        text.Replace(u"{all}", Num(nAll));
        CxString box = tpl.GetTemplate(u"NOTE");
        box.ReplaceEx(u"{NOTE}", SafeHTML(text));
        rows = box + rows;
    };

    // Statements of one load only. Both blocks are in statement order, so the first 500 are always
    // the same ones.
    const CString only =
        u"SELECT * FROM cmp_dailyreport AS t1 WHERE " + a +
        u" AND NOT EXISTS (SELECT * FROM cmp_dailyreport AS t2 WHERE " + b +
        u" AND t2.ROWID=t1.ROWID) AND t1.dDate<? UNION SELECT * FROM cmp_dailyreport AS t2 WHERE " + b +
        u" AND NOT EXISTS (SELECT * FROM cmp_dailyreport AS t1 WHERE " + a +
        u" AND t2.ROWID=t1.ROWID) AND t2.dDate<?";
    CString error;
    // The first half of the union holds statements of load 1 whose ROWID load 2 lacks, the second
    // half the reverse. Both keep to dates before the day, so the day itself is out. The outer
    // query adds the names, and nLoadID in the result tells which load has the statement.
    CxResult added =
        RunWithDay(pSQL,
                   u"select t3.nWorker1,t3.nWorker2,t3.nWorker3,t3.nWorkPlace,wp.cString AS cWorkplace, "
                   u"w.cString AS cWorker1, w2.cString AS cWorker2,w3.cString AS "
                   u"cWorker3,t3.dDate,t3.ROWID,t3.nLoadID FROM ( " +
                       only + u") AS t3" + names + u" ORDER BY t3.ROWID,t3.nLoadID LIMIT " + Num(kMaxRows),
                   2, day, error);
    CString addRows;
    while (added.isValid() && added.FetchRow(-1)) {
        CxStringTrHelper map;
        map.Map(u"{COLOR}", added.LFieldValue(u"nLoadID") == nLoad1 ? clr1 : clr2);
        map.Map(u"{ID}", Num(added.LFieldValue(u"ROWID")));
        MapHeader(map, added, u"", u"");
        CxString row = tpl.GetTemplate(u"ROW_ADD_REMOVE");
        row.StrTr(&map);
        addRows += row;
    }
    note(addRows, u"SELECT COUNT(*) FROM ( " + only + u") AS t3", error);

    CxString page = tpl.GetTemplate(u"BODY");
    {
        CxStringTrHelper map;
        map.Map(u"{ROW_ADD_REMOVE}", addRows);
        map.Map(u"{LOAD1}", Num(nLoad1));
        map.Map(u"{LOAD2}", Num(nLoad2));
        map.Map(u"{TITLE}", SafeHTML(orgCode) + u" :: " + SafeHTML(day.Str()));
        page.StrTr(&map);
    }

    // Statements whose checksum differs, with a copy before the day.
    const CString pair = u" FROM cmp_dailyreport AS t1  JOIN cmp_dailyreport AS t2 ON t1.ROWID=t2.ROWID";
    // One early copy is enough: a statement moved from 9 to 12 March is still listed for the day
    // 10 March. The checksum alone picks the statements here; their visits are compared later, one
    // statement at a time.
    const CString changedWhere =
        u" WHERE " + a + u" AND " + b + u" AND t1.nCrc<>t2.nCrc AND (t1.dDate<? OR t2.dDate<?)";
    // RunWithDay writes the error on failure and leaves it alone on success, so the first block's
    // error would otherwise show in the second.
    error.Empty();
    CxResult changed = RunWithDay(
        pSQL,
        u"SELECT t1.nWorker1,t1.nWorker2,t1.nWorker3,t1.nWorkPlace,wp.cString AS cWorkplace,w.cString AS "
        u"cWorker1, "
        u"w2.cString AS cWorker2,w3.cString AS cWorker3,t1.dDate,t2.nWorker1 AS nWorker1_2,t2.nWorker2 AS "
        u"nWorker2_2,t2.nWorker3 AS nWorker3_2,t2.nWorkPlace AS nWorkPlace_2,wp_2.cString AS "
        u"cWorkplace_2,w_2.cString "
        u"AS cWorker1_2, w2_2.cString AS cWorker2_2,w3_2.cString AS cWorker3_2,t2.dDate AS dDate_2,t1.ROWID" +
            pair +
            u" LEFT JOIN cmp_dir AS w ON w.rowid=t1.nWorker1 AND w.nLoadID=t1.nLoadID LEFT JOIN cmp_dir AS "
            u"w2 ON "
            u"w2.rowid=t1.nWorker2 AND w2.nLoadID=t1.nLoadID LEFT JOIN cmp_dir AS w3 ON w3.rowid=t1.nWorker3 "
            u"AND "
            u"w3.nLoadID=t1.nLoadID LEFT JOIN cmp_dir AS wp ON wp.rowid=t1.nWorkPlace AND "
            u"wp.nLoadID=t1.nLoadID LEFT "
            u"JOIN cmp_dir AS w_2 ON w_2.rowid=t2.nWorker1 AND w_2.nLoadID=t2.nLoadID LEFT JOIN cmp_dir AS "
            u"w2_2 ON "
            u"w2_2.rowid=t2.nWorker2 AND w2_2.nLoadID=t2.nLoadID LEFT JOIN cmp_dir AS w3_2 ON "
            u"w3_2.rowid=t2.nWorker3 "
            u"AND w3_2.nLoadID=t2.nLoadID LEFT JOIN cmp_dir AS wp_2 ON wp_2.rowid=t2.nWorkPlace AND "
            u"wp_2.nLoadID=t2.nLoadID" +
            changedWhere + u" ORDER BY t1.ROWID LIMIT " + Num(kMaxRows),
        2, day, error);
    CString changedRows;
    const CString id1 = Num(nLoad1), id2 = Num(nLoad2);
    // The visits of one copy with no identical visit (client, item, count) in the other.
    auto visitsOnly = [&](const CString& mine, const CString& other, const CString& report) {
        // The other load is named in the join and not in WHERE, where it would throw out the very
        // rows without a match that are wanted. A count of 3 in load 1 and 5 in load 2 matches
        // neither way, so the visit appears twice, once in each colour.
        return u"SELECT cc.cClientID,ii.cString AS cItem,t1.nClientID,t1.nItem,t1.nCount,t1.nLoadID FROM "
               u"cmp_visits as "
               u"t1 LEFT JOIN cmp_visits as t2 on t1.nReportID=t2.nReportID and t1.nClientID=t2.nClientID "
               u"AND "
               u"t2.nCount=t1.nCount AND t1.nItem=t2.nItem and t2.nLoadID=" +
               other + u" LEFT JOIN cmp_clients as cc ON cc.rowid=t1.nClientID and cc.nLoadID=" + mine +
               u" LEFT JOIN cmp_dir as ii ON ii.rowid=t1.nItem and ii.nLoadID=" + mine +
               u" WHERE t1.nLoadID=" + mine + u" and t1.nReportID=" + report + u" AND ISNULL(t2.ROWID)";
    };
    while (changed.isValid() && changed.FetchRow(-1)) {
        const CString report = Num(changed.LFieldValue(u"ROWID"));
        CxResult visits =
            pSQL->Query(visitsOnly(id1, id2, report) + u"  UNION ALL  " + visitsOnly(id2, id1, report));
        CString subRows;
        // A failure stays within its own statement: the error takes the place of the visits and
        // the loop goes on.
        if (!visits.isValid()) {
            subRows = u"<tr><td colspan=5>" + SafeHTML(pSQL->GetSqlErrorString()) + u"</td></tr>";
        }
        while (visits.isValid() && visits.FetchRow(-1)) {
            CxStringTrHelper map;
            map.Map(u"{COLOR}", visits.LFieldValue(u"nLoadID") == nLoad1 ? clr1 : clr2);
            map.Map(u"{CLIENT}", SafeHTML(visits.SFieldValue(u"cClientID")));
            map.Map(u"{CLIENT_ID}", Num(visits.LFieldValue(u"nClientID")));
            map.Map(u"{ITEM}", SafeHTML(visits.SFieldValue(u"cItem")));
            map.Map(u"{ITEM_ID}", Num(visits.LFieldValue(u"nItem")));
            map.Map(u"{COUNT}", Num(visits.LFieldValue(u"nCount")));
            CxString row = tpl.GetTemplate(u"ROW_CHANGED_SUBROW");
            row.StrTr(&map);
            subRows += row;
        }
        // When the visits of both copies match, the difference lies outside them, and a section of
        // its own stands in for the rows.
        if (subRows.IsEmpty())
            subRows = tpl.GetTemplate(u"ROW_CHANGED_SUBROW_NONE");
        CxStringTrHelper map;
        map.Map(u"{ROWS}", subRows);
        map.Map(u"{ID}", report);
        MapHeader(map, changed, u"2", u"_2");
        MapHeader(map, changed, u"", u"");
        CxString row = tpl.GetTemplate(u"ROW_CHANGED");
        row.StrTr(&map);
        changedRows += row;
    }
    note(changedRows, u"SELECT COUNT(*)" + pair + changedWhere, error);
    // This key is left out of the map that filled the page above, because the changed rows are
    // made after it.
    page.ReplaceEx(u"{ROW_CHANGED}", changedRows);
    return page;
}
