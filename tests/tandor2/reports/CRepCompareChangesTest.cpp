// The comparison of two loads of a subordinate organisation over the tables of loads: the tree of
// organisations and loads, the refusals, the two blocks of the page and going back to the tree.

#include "tandor2/reports/CRepCompareChanges.h"

#include "pelmarlib/app/CxMDIChildWnd.h"
#include "platform/afx/controls/CDateTimeCtrl.h"
#include "platform/web/EnginePicture.h"
#include "platform/web/WebEngine.h"
#include "platform/win/msg/WindowsHooks.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/support/ControlLayout.h"
#include "tests/tandor2/journals/JournalsFixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace comparechangestest {

using namespace journalstest;

// The text between the first "from" at or after pos and the next "to".
std::string Between(const std::string& text, const std::string& from, const std::string& to, size_t pos = 0) {
    const size_t start = text.find(from, pos);
    if (start == std::string::npos)
        return "<none>";
    // The search for the end starts behind the opening marker, so the two may be equal or overlap.
    // Without an end marker the rest of the text is returned: Between("a<b>c", "<b>", "</b>")
    // gives "c".
    const size_t end = text.find(to, start + from.size());
    return text.substr(start + from.size(),
                       end == std::string::npos ? std::string::npos : end - start - from.size());
}

// AddedRows reads the page up to this heading and ChangedRows from it on, so it must match the
// page's wording exactly. If it did not, the first would run over the whole page and the second
// would find nothing.
const std::string kChangedBlock = "Документы, которые были изменены";
// The background of a row's first cell is the sole mark of the load it comes from: in the tests
// below load 1 is white and load 3 blue. Both strings are compared literally, up to the closing
// bracket.
const std::string kWhite = "<td style=\"background:white\">";
const std::string kBlue = "<td style=\"background:#99CCFF\">";

// The rows of a block of statements present in one load: "W:" or "B:" and the cells.
std::vector<std::string> AddedRows(const std::string& page) {
    // A page without the changed block makes find return npos, and substr then takes the whole
    // page, so the function also works when that block is absent.
    const std::string block = page.substr(0, page.find(kChangedBlock));
    std::vector<std::string> rows;
    // Only a row whose tag has no attributes and whose first cell carries a style is taken, which
    // passes over the grey rows. The search resumes one character further on, so the same row is
    // not found twice.
    for (size_t at = block.find("<tr><td style=\""); at != std::string::npos;
         at = block.find("<tr><td style=\"", at + 1)) {
        const std::string row = Between(block, "<tr>", "</tr>", at);
        // A row in neither colour becomes "?:" and is still returned, so an unexpected colour
        // shows up as a failed comparison and not as a missing row.
        std::string line = row.find(kWhite) == 0 ? "W:" : row.find(kBlue) == 0 ? "B:" : "?:";
        for (size_t cell = row.find("<td"); cell != std::string::npos; cell = row.find("<td", cell + 1)) {
            // The piece taken still holds the cell's attributes, and cutting behind the first '>'
            // leaves the text: "<td style=\"background:white\">10</td>" gives "10". Entities stay
            // escaped, so the expected rows contain "&lt;" and "&amp;".
            const std::string td = Between(row, "<td", "</td>", cell);
            // The prefix "W:" is two characters long, so a bar is added only once some cell text
            // follows it.
            line += (line.size() > 2 ? "|" : "") + td.substr(td.find('>') + 1);
        }
        rows.push_back(line);
    }
    return rows;
}

// The changed statements: "id: visits" with each visit as W or B and client, item and count.
std::vector<std::string> ChangedRows(const std::string& page) {
    const size_t start = page.find(kChangedBlock);
    std::vector<std::string> rows;
    if (start == std::string::npos)
        return rows;
    const std::string block = page.substr(start);
    // A changed statement has two grey rows, and only the first opens with the cell that spans
    // both and holds the number. Searching for that cell therefore yields one line per statement.
    const std::string head = "<tr style=\"background:#E0E0E0\"><td rowspan=2>";
    for (size_t at = block.find(head); at != std::string::npos; at = block.find(head, at + 1)) {
        std::string line = Between(block, head, "</td>", at) + ":";
        const std::string inner = Between(block, "Количество</td></tr>", "</table>", at);
        for (size_t r = inner.find("<tr>"); r != std::string::npos; r = inner.find("<tr>", r + 1)) {
            const std::string row = Between(inner, "<tr>", "</tr>", r);
            // A row in neither colour gets a bare space. That is how the row of dashes, shown when
            // the header differs but the visits do not, turns into "14: ,-,-,-,-,-".
            line += row.find(kWhite) == 0 ? " W" : row.find(kBlue) == 0 ? " B" : " ";
            for (size_t cell = row.find("<td"); cell != std::string::npos; cell = row.find("<td", cell + 1)) {
                const std::string td = Between(row, "<td", "</td>", cell);
                line += "," + td.substr(td.find('>') + 1);
            }
        }
        rows.push_back(line);
    }
    return rows;
}

// Adds the comparison's own tables to the journals database and drives the view as a user would:
// open it, tick loads, set the day, press the button. The helpers that insert rows must run before
// the button is pressed, since the page is built at that moment.
class CRepCompareChangesTest : public JournalsFixture {
protected:
    void SetUp() override {
        JournalsFixture::SetUp();
        // A fatal failure in the base set-up returns from that function only, so it has to be
        // asked for here. Without an open database no table is created, and the tests skip
        // themselves by the same IsOpen check.
        if (!IsOpen() || HasFatalFailure())
            return;
        for (const char16_t* table : {
                 u"cmp_dailyreport (ROWID INT NOT NULL,nLoadID INT NOT NULL,dDate DATE NOT NULL,nWorker1 INT "
                 u"NOT "
                 u"NULL,nWorker2 INT NOT NULL,nWorker3 INT NOT NULL,nWorkPlace INT NOT NULL,nCrc INT NOT "
                 u"NULL, "
                 u"UNIQUE KEY i1 (nLoadID,ROWID))",
                 u"cmp_visits (ROWID INT NOT NULL,nLoadID INT NOT NULL,nReportID INT NOT NULL,nClientID INT "
                 u"NOT "
                 u"NULL,nItem INT NOT NULL,nCount INT NOT NULL)",
                 u"cmp_loadids (nLoadID INT NOT NULL AUTO_INCREMENT,nRegionDataID INT NOT NULL,dDate DATE "
                 u"NOT "
                 u"NULL,PRIMARY KEY (nLoadID))",
                 u"cmp_dir (ROWID INT NOT NULL,nLoadID INT NOT NULL,cString VARCHAR(254) NOT NULL)",
                 u"cmp_clients (ROWID INT NOT NULL,nLoadID INT NOT NULL,cClientID VARCHAR(254) NOT NULL)",
             })
            Run(CString(u"CREATE TABLE ") + table);
        // The code 'SUB<1>' contains markup characters, which lets the page test see that they are
        // escaped. Organisation 0 has no loads here and does not appear in the tree.
        Run(u"INSERT INTO orginf (ROWID,cOrgID) VALUES (0,'OWN'),(1,'SUB<1>'),(2,'SUB2')");
        // Three loads of organisation 1, one of 2, one of an organisation the register lacks.
        Run(u"INSERT INTO cmp_loadids VALUES (1,1,'2024-01-10'),(2,1,'2024-03-20'),(3,1,'2024-02-10'),"
            u"(4,2,'2024-02-01'),(5,9,'2024-02-01')");
    }
    void TearDown() override {
        // The documents are closed and their pending messages handled while the fixture is still
        // whole; the base tear-down has to come last.
        app.CloseAllDocuments(TRUE);
        Settle();
        JournalsFixture::TearDown();
    }
    // The place comes before the workers in the parameters but after them in the table, so the
    // arguments of Format are in another order than those of the function. Two copies of a
    // statement count as changed when nCrc differs, and -1 stands for no entry, shown as "-".
    void Statement(int nLoad, int nID, const char* date, int nCrc, int nPlace = 100, int nWorker1 = 200,
                   int nWorker2 = -1, int nWorker3 = -1) {
        CString sql;
        sql.Format(u"INSERT INTO cmp_dailyreport VALUES (%d,%d,'%s',%d,%d,%d,%d,%d)", nID, nLoad,
                   CString::FromUtf8(date).GetString(), nWorker1, nWorker2, nWorker3, nPlace, nCrc);
        Run(sql);
    }
    void VisitLine(int nLoad, int nReport, int nClient, int nItem, int nCount) {
        CString sql;
        // The ROWID is 0 for each line; a visit finds its statement through the load and the
        // report number together, because the same report number occurs in several loads.
        sql.Format(u"INSERT INTO cmp_visits VALUES (0,%d,%d,%d,%d,%d)", nLoad, nReport, nClient, nItem,
                   nCount);
        Run(sql);
    }
    // Through the link, or as the menu item "Сравнение данных загрузок" opens it.
    CRepCompareChanges* Open(bool bMenu = false) {
        if (bMenu)
            main->SendMessage(WM_COMMAND, MAKEWPARAM(5202, 0), 0);
        else
            EXPECT_TRUE(app.ProcessURL(u"opendoc:CRepCompareChanges"));
        Settle();
        auto* view = ViewOf<CRepCompareChanges>(RUNTIME_CLASS(CRepCompareChanges));
        // The result may be null when the window did not open, so callers assert on it before use.
        // The second Settle lets the new size take effect before anything is measured or drawn.
        if (view != nullptr)
            FillClient(view->GetParentFrame());
        Settle();
        return view;
    }
    // The tree as "text[data]" in pre-order, ticked items marked "*".
    static std::string Tree(CRepCompareChanges* view) {
        std::string out;
        CxTreeCtrl& tree = view->m_tree;
        // Organisations carry the data 0 and loads their id. A child is set off by the separating
        // space plus two more, so an organisation with one ticked load reads "SUB2[0]   <day>,
        // 4[4]*".
        for (HTREEITEM h = tree.FlatGetNextItem(nullptr); h != nullptr; h = tree.FlatGetNextItem(h))
            out += (out.empty() ? "" : " ") + std::string(tree.GetParentItem(h) != nullptr ? "  " : "") +
                   tree.GetItemText(h).ToUtf8() + "[" + std::to_string(tree.GetItemData(h)) + "]" +
                   (tree.GetCheck(h) == 1 ? "*" : "");
        return out;
    }
    // Ticks the loads (by id) and the organisation items (by code); unticks the rest.
    static void Tick(CRepCompareChanges* view, const std::set<int>& loads,
                     const std::set<std::string>& orgs = {}) {
        CxTreeCtrl& tree = view->m_tree;
        for (HTREEITEM h = tree.FlatGetNextItem(nullptr); h != nullptr; h = tree.FlatGetNextItem(h)) {
            const int nData = static_cast<int>(tree.GetItemData(h));
            // Data above 0 marks a load, which is looked up by id; anything else is an
            // organisation, looked up by its code.
            const bool bTick =
                nData > 0 ? loads.count(nData) > 0 : orgs.count(tree.GetItemText(h).ToUtf8()) > 0;
            // The state is written for each item, ticked or not, so nothing is left from an
            // earlier call. The walk goes from parent to child, so a load's own state is set after
            // that of its organisation.
            tree.SetCheck(h, bTick ? 1 : 0);
        }
    }
    void SetDay(CRepCompareChanges* view, int y, int m, int d) {
        // FromHandlePermanent returns the object attached to the window, whereas GetDlgItem may
        // return a temporary CWnd, on which the cast to the control's class would fail.
        auto* pDay = dynamic_cast<CDateTimeCtrl*>(
            CWnd::FromHandlePermanent(view->GetDlgItem(IDC_COMPARE_DAY)->m_hWnd));
        ASSERT_NE(pDay, nullptr);
        pDay->SetTime(COleDateTime(y, m, d, 0, 0, 0));
    }
    // The page as the engine draws it, once it shows the text: both blocks, the second load's rows
    // in blue.
    void EnginePicture(CRepCompareChanges* view, const char16_t* text, const char* file) {
        CHTMLCtrl& html = view->GetHTMLCtrl();
        // The browser takes the page over asynchronously, so the helper waits until the body
        // contains the given text. Reading or drawing at once could meet the previous content.
        EXPECT_TRUE(Settle([&] {
            CString body;
            html.GetBrowserHTML(body);
            return body.Find(text) >= 0;
        }));
        ASSERT_NE(html.GetEngine(), nullptr);
        ExpectDrawnWindowSound(main->m_hWnd);
        CString body;
        html.GetBrowserHTML(body);
        for (const char16_t* block :
             {u"Документы, которые были добавлены или удалены", u"Документы, которые были изменены"})
            EXPECT_GE(body.Find(block), 0) << CString(block).ToUtf8();
        // This is the colour of kBlue. At least one such pixel shows that the second load's rows
        // were really painted and are not just present in the HTML.
        EXPECT_GT(platform::web::CountEnginePixels(*html.GetEngine(), RGB(0x99, 0xCC, 0xFF)), 0);
        EXPECT_TRUE(
            platform::web::SaveEnginePicture(*html.GetEngine(), (OutputFolder() / file).string().c_str()));
    }
    void Press(CRepCompareChanges* view) {
        // The message has the form a real click sends to the button's parent, with the
        // notification code in the high word and the button's handle as lParam. The same button
        // builds the page from the tree and, on the next press, goes back to it.
        view->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_COMPARE_BUILD, BN_CLICKED),
                          reinterpret_cast<LPARAM>(view->GetDlgItem(IDC_COMPARE_BUILD)->m_hWnd));
        Settle();
    }
};

TEST_F(CRepCompareChangesTest, TheTreeListsEachOrganisationsLoadsAndRefusesAnythingButTwoOfOne) {
    if (!IsOpen())
        GTEST_SKIP();
    CRepCompareChanges* view = Open(true);
    ASSERT_NE(view, nullptr);
    // The days are formatted by the same class the page's dates are checked with, not written out
    // as text. They are numbered by date and not by load: d2 belongs to load 3 and d3 to load 2.
    const std::string d1 = CxOleDateTime(COleDateTime(2024, 1, 10, 0, 0, 0)).Str().ToUtf8();
    const std::string d2 = CxOleDateTime(COleDateTime(2024, 2, 10, 0, 0, 0)).Str().ToUtf8();
    const std::string d3 = CxOleDateTime(COleDateTime(2024, 3, 20, 0, 0, 0)).Str().ToUtf8();
    const std::string d4 = CxOleDateTime(COleDateTime(2024, 2, 1, 0, 0, 0)).Str().ToUtf8();
    // By organisation, then day; the load of an unknown organisation is left out.
    EXPECT_EQ(Tree(view), "SUB<1>[0]   " + d1 + ", 1[1]   " + d2 + ", 3[3]   " + d3 + ", 2[2] SUB2[0]   " +
                              d4 + ", 4[4]");
    SetDay(view, 2024, 3, 1);
    // A ticked organisation does not count as a selected load: alone it gives the message for an
    // empty selection, and beside three loads the message still concerns the number of loads.
    const struct {
        const char* name;
        std::set<int> loads;
        std::set<std::string> orgs;
        const char16_t* message;
    } cases[] = {
        {"nothing", {}, {}, u"Не выбраны данные для сравнения"},
        {"the organisation alone", {}, {"SUB<1>"}, u"Не выбраны данные для сравнения"},
        {"one load", {1}, {}, u"Необходимо выбрать две записи для сравнения"},
        {"three loads", {1, 2, 3}, {"SUB<1>"}, u"Необходимо выбрать две записи для сравнения"},
        {"loads of two organisations", {1, 4}, {}, u"Можно выбирать только одну организацию за раз"},
    };
    // Takes away a message that opening may have left, so the first case sees only its own.
    app.GetErrorMessage(TRUE);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tick(view, c.loads, c.orgs);
        Press(view);
        EXPECT_EQ(app.GetErrorMessage(TRUE), CString(c.message));
        // A refusal must leave the window as it was: the tree still shown, the page hidden and no
        // page text stored.
        EXPECT_TRUE(view->m_tree.IsWindowVisible());
        EXPECT_FALSE(view->GetHTMLCtrl().IsWindowVisible());
        EXPECT_TRUE(view->m_sLastPage.IsEmpty());
    }
}

TEST_F(CRepCompareChangesTest, StatementsOfOneLoadAndChangedStatementsBeforeTheDay) {
    if (!IsOpen())
        GTEST_SKIP();
    // Codes 100, 200 and 400 have different names in loads 1 and 3, so a name looked up in the
    // wrong load would show in the expected rows. Codes 555, 777 and 201 are left out, which
    // produces the "Код ... не найден" texts.
    Run(u"INSERT INTO cmp_dir VALUES (100,1,'ПОУ <А>'),(200,1,'Иванова'),(100,3,'ПОУ Б'),(200,3,'Петрова'),"
        u"(400,1,'Шприц'),(400,3,'Шприц 2')");
    Run(u"INSERT INTO cmp_clients VALUES (300,1,'K&1'),(300,3,'K1 new'),(301,1,'K2'),(301,3,'K2')");
    Statement(1, 10, "2024-01-05", 1, 100, 200, -1, 777); // load 1 only
    Statement(3, 11, "2024-02-01", 1, 555, 200);          // load 3 only, a place its load lacks
    Statement(3, 12, "2024-03-01", 1);                    // on the day: left out
    // The checksums 5 and 6 make statement 13 changed. Client 300 has the count 2 in one load and
    // 3 in the other and is listed twice, while client 301 has the same line in both and is not
    // listed.
    Statement(1, 13, "2024-02-02", 5);
    Statement(3, 13, "2024-02-02", 6);
    VisitLine(1, 13, 300, 400, 2);
    VisitLine(3, 13, 300, 400, 3);
    VisitLine(1, 13, 301, 400, 1);
    VisitLine(3, 13, 301, 400, 1);
    Statement(1, 14, "2024-02-03", 5); // changed header, the same visits
    Statement(3, 14, "2024-02-03", 7, 100, 201);
    VisitLine(1, 14, 301, 400, 4);
    VisitLine(3, 14, 301, 400, 4);
    Statement(1, 15, "2024-02-04", 9); // unchanged
    Statement(3, 15, "2024-02-04", 9);
    Statement(1, 16, "2024-03-05", 1); // changed, both copies after the day
    Statement(3, 16, "2024-03-06", 2);
    // One copy before the day is enough: 17 is reported because its copy in load 3 is of 20
    // February, while 16, with both copies in March, is left out.
    Statement(1, 17, "2024-03-05", 1); // changed, one copy before the day
    Statement(3, 17, "2024-02-20", 2);
    // Another organisation's load with the same statement numbers changes nothing.
    Statement(4, 13, "2024-02-02", 99);

    CRepCompareChanges* view = Open();
    ASSERT_NE(view, nullptr);
    SetDay(view, 2024, 3, 1);
    Tick(view, {1, 3});
    Press(view);
    EXPECT_EQ(app.GetErrorMessage(TRUE), CString());
    ASSERT_FALSE(view->m_tree.IsWindowVisible());
    EXPECT_TRUE(view->GetHTMLCtrl().IsWindowVisible());
    // The checks read the text the view stored, which is complete once the button's handler has
    // run, and so do not depend on how far the browser has got.
    const std::string page = view->m_sLastPage.ToUtf8();
    const std::string day = CxOleDateTime(COleDateTime(2024, 3, 1, 0, 0, 0)).Str().ToUtf8();
    const auto date = [](int y, int m, int d) {
        return CxOleDateTime(COleDateTime(y, m, d, 0, 0, 0)).Str().ToUtf8();
    };
    EXPECT_NE(page.find("SUB&lt;1&gt; :: " + day), std::string::npos) << page;
    EXPECT_NE(page.find("charset=utf-8"), std::string::npos);
    EXPECT_EQ(page.find("windows-1251"), std::string::npos);
    // Statement 12 is missing because its date equals the chosen day, which is excluded. In
    // statement 10 the codes 100 and 200 resolve through load 1, -1 becomes a dash, and 777 has no
    // entry.
    EXPECT_EQ(AddedRows(page),
              (std::vector<std::string>{
                  "W:10|" + date(2024, 1, 5) + "|ПОУ &lt;А&gt;|100|Иванова|200|-|-1|Код 777 не найден|777",
                  "B:11|" + date(2024, 2, 1) + "|Код 555 не найден|555|Петрова|200|-|-1|-|-1"}));
    // Statement 15 has the checksum 9 in both loads and does not appear. Statements 14 and 17 have
    // no differing visits, so each shows the single row of dashes.
    EXPECT_EQ(ChangedRows(page),
              (std::vector<std::string>{"13: W,K&amp;1,300,Шприц,400,2 B,K1 new,300,Шприц 2,400,3",
                                        "14: ,-,-,-,-,-", "17: ,-,-,-,-,-"}));
    EnginePicture(view, u"Код 777", "tandor2-loads-comparison-page.png");
    // The changed statement shows both copies' headers, each named from its own load.
    EXPECT_NE(page.find("<td>Иванова</td><td>200</td><td>-</td><td>-1</td><td>-</td><td>-1</td></tr>\n<tr "
                        "style=\"background:#E0E0E0\"><td>" +
                        date(2024, 2, 3) +
                        "</td><td>ПОУ Б</td><td>100</td><td>Код 201 не найден</td><td>201</td>"),
              std::string::npos)
        << page;
    // The word belongs to the note about a shortened block and must not appear when all rows fit.
    EXPECT_EQ(page.find("первые"), std::string::npos);

    // Pressed again: back to the tree, the ticks kept.
    Press(view);
    EXPECT_TRUE(view->m_tree.IsWindowVisible());
    EXPECT_FALSE(view->GetHTMLCtrl().IsWindowVisible());
    EXPECT_NE(Tree(view).find(", 1[1]*"), std::string::npos) << Tree(view);
    EXPECT_NE(Tree(view).find(", 3[3]*"), std::string::npos);
}

TEST_F(CRepCompareChangesTest, ABlockListsAtMostFiveHundredStatementsAndSaysHowManyThereAre) {
    if (!IsOpen())
        GTEST_SKIP();
    CString values;
    // The rows 1001 to 1501 go in as one INSERT, with a comma before each row but the first. All
    // belong to load 1 and load 2 is empty, so the first block has 501 statements, one above its
    // limit.
    for (int i = 1; i <= 501; ++i) {
        CString row;
        row.Format(u"%s(%d,1,'2024-01-05',-1,-1,-1,-1,0)", i > 1 ? u"," : u"", 1000 + i);
        values += row;
    }
    Run(u"INSERT INTO cmp_dailyreport VALUES " + values);
    CRepCompareChanges* view = Open();
    ASSERT_NE(view, nullptr);
    SetDay(view, 2024, 3, 1);
    Tick(view, {1, 2});
    Press(view);
    const std::string page = view->m_sLastPage.ToUtf8();
    EXPECT_EQ(AddedRows(page).size(), 500u);
    // The note gives the full number, so the count must not stop at the 500 rows that are listed.
    EXPECT_NE(page.find("первые 500 из 501"), std::string::npos);
    EXPECT_TRUE(ChangedRows(page).empty());
    // The window shows the page in place of the tree.
    EXPECT_TRUE(view->GetHTMLCtrl().IsWindowVisible());
    EXPECT_FALSE(view->m_tree.IsWindowVisible());
    ExpectDrawnWindowSound(main->m_hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(
        main->m_hWnd, (OutputFolder() / "tandor2-loads-comparison.png").string().c_str()));
}

TEST_F(CRepCompareChangesTest, AFailingStatementShowsItsErrorInItsBlock) {
    if (!IsOpen())
        GTEST_SKIP();
    Statement(1, 10, "2024-01-05", 1);
    CRepCompareChanges* view = Open();
    ASSERT_NE(view, nullptr);
    SetDay(view, 2024, 3, 1);
    Tick(view, {1, 2});
    // The table is dropped only after the tree is filled and the loads are ticked, so the failure
    // falls in the building of the page.
    Run(u"DROP TABLE cmp_dir");
    Press(view);
    app.GetErrorMessage(TRUE);
    const std::string page = view->m_sLastPage.ToUtf8();
    EXPECT_TRUE(AddedRows(page).empty());
    // The error is shown inside the page, in a cell of this colour, and names the table concerned.
    // The piece cut out begins inside the tag, which does not matter for a search.
    EXPECT_NE(Between(page, "color:#C00000", "</td>").find("cmp_dir"), std::string::npos) << page;
}

} // namespace comparechangestest

namespace comparechangestest {

// The defaults, empty texts and a width of 0, remain when the control does not exist yet at the
// moment of showing, and then fail the comparison with the finished window.
struct ShownChild {
    CString title, button;
    int treeWidth = 0;
};
// A hook procedure receives no pointer of the caller's, so the list is reached through this
// global. Null means that nothing is recorded.
std::vector<ShownChild>* g_pShown = nullptr;

// What an MDI child shows at the moment it becomes visible.
LRESULT CALLBACK RecordShow(int nCode, WPARAM wParam, LPARAM lParam) {
    const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    // The order of the conditions matters: the message may be examined only when nCode is not
    // negative. A wParam other than 0 means the window is being shown, and the extended style
    // limits the record to MDI children.
    if (nCode >= 0 && g_pShown != nullptr && call->message == WM_SHOWWINDOW && call->wParam != 0 &&
        (GetWindowLong(call->hwnd, GWL_EXSTYLE) & WS_EX_MDICHILD) != 0) {
        ShownChild shown;
        TCHAR text[128] = {};
        GetWindowText(call->hwnd, text, 128);
        shown.title = text;
        if (HWND hView = GetDlgItem(call->hwnd, AFX_IDW_PANE_FIRST); hView != nullptr) {
            if (HWND hBuild = GetDlgItem(hView, IDC_COMPARE_BUILD)) {
                GetWindowText(hBuild, text, 128);
                shown.button = text;
            }
            RECT tree{};
            if (HWND hTree = GetDlgItem(hView, IDC_COMPARE_TREE);
                hTree != nullptr && GetWindowRect(hTree, &tree))
                shown.treeWidth = tree.right - tree.left;
        }
        // The entry is added even when no view or control was found, so a frame shown too early
        // leaves a trace and is not passed over.
        g_pShown->push_back(shown);
    }
    return CallNextHookEx(nullptr, nCode, wParam, lParam);
}

// Opened while another window is maximised, the comparison shows itself maximised only once it is
// ready: titled, its button named and its tree laid out over the whole width.
TEST_F(CRepCompareChangesTest, OpenedOverAMaximisedWindowItShowsOnlyWhenReady) {
    if (!IsOpen())
        GTEST_SKIP();
    // The frame is not deleted here: an MFC frame window frees itself when its window is
    // destroyed, which happens at the end of the test.
    auto* other = new CMDIChildWnd;
    ASSERT_TRUE(other->Create(nullptr, u"Другое окно", WS_CHILD | WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                              CFrameWnd::rectDefault, main));
    other->MDIMaximize();
    Settle();
    std::vector<ShownChild> shown;
    g_pShown = &shown;
    // A WH_CALLWNDPROC hook runs before the window procedure receives the message, so it sees the
    // child as it is just before it appears. It is set after the other window has been maximised,
    // which keeps that window's own showing out of the list.
    HHOOK hook = SetWindowsHookEx(WH_CALLWNDPROC, &RecordShow, nullptr, GetCurrentThreadId());
    main->SendMessage(WM_COMMAND, MAKEWPARAM(5202, 0), 0);
    Settle();
    // The hook is removed before the pointer is cleared, and both happen before the local list
    // goes out of scope.
    UnhookWindowsHookEx(hook);
    g_pShown = nullptr;
    auto* view = ViewOf<CRepCompareChanges>(RUNTIME_CLASS(CRepCompareChanges));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->GetParentFrame()->IsZoomed());
    CRect tree;
    view->m_tree.GetWindowRect(&tree);
    ASSERT_FALSE(shown.empty());
    // The first entry is the one that counts: a window shown unfinished and corrected afterwards
    // would end up looking right but fail here.
    EXPECT_EQ(shown.front().title, CString(u"Сравнение загрузок"));
    EXPECT_EQ(shown.front().button, CString(u"Сравнить"));
    // The width at the first showing is compared with the final one, so any later change of the
    // tree's width is noticed.
    EXPECT_EQ(shown.front().treeWidth, tree.Width());
    other->DestroyWindow();
}

} // namespace comparechangestest
