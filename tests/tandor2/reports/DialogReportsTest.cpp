// The dialog reports over the register: the distribution of visits of one month by risk group and
// service point, its diagrams, and the blank statement form.

#include "tandor2/reports/DialogReportViews.h"

#include "pelmarlib/app/CxMDIChildWnd.h"
#include "pelmarlib/controls/CDateTimeEditCtrl.h"
#include "pelmarlib/html/ReportParts.h"
#include "platform/afx/AfxGdi.h"
#include "platform/afx/controls/CDateTimeCtrl.h"
#include "platform/web/FakeEngine.h"
#include "platform/web/EnginePicture.h"
#include "platform/web/WebEngine.h"
#include "platform/win/msg/EventLoop.h"
#include "platform/win/window/WindowSurface.h"
#include "tandor2/shell/Configuration.h"
#include "tests/support/ControlLayout.h"
#include "tests/tandor2/journals/JournalsFixture.h"
#include "tests/tandor2/reports/TreeButtonsCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace dialogreportstest {

using namespace journalstest;

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + what.size()))
        ++n;
    return n;
}

// The text between the first "from" at or after pos and the next "to".
std::string Between(const std::string& text, const std::string& from, const std::string& to, size_t pos = 0) {
    const size_t start = text.find(from, pos);
    // A missing opening text gives a visible marker instead of an empty string, so a comparison in
    // a test fails with a readable value.
    if (start == std::string::npos)
        return "<none>";
    const size_t end = text.find(to, start + from.size());
    // When the closing text is missing, the rest of the string is returned. When it is there, the
    // length leaves out both markers: in "a<b>xy</b>" the text between "<b>" and "</b>" is "xy".
    return text.substr(start + from.size(),
                       end == std::string::npos ? std::string::npos : end - start - from.size());
}

// The helpers below find their place on a page by these exact pieces of markup. A change of an
// attribute's order, quotes or spacing in the report makes them find nothing, so they must change
// together with the report.
const std::string kPoshRow = "<tr><td style='writing-mode: tb-rl;'>";
const std::string kDiagram = "<table style='border-collapse:collapse;border:none;font-size:8pt'";
// This opens a bar row by its right-aligned label cell. The caption row under the bars starts with
// a plain cell holding &nbsp;, so DiagramRows does not take it for a bar row.
const std::string kRow = "<tr><td style='text-align:right;border-right:1px solid black'>";
const std::string kBlue = "background:#95b3d7";

// One diagram's rows, highest first, as "label:cells" with B a bar cell, . an empty one and the
// number a cell shows.
std::vector<std::string> DiagramRows(const std::string& diagram) {
    std::vector<std::string> rows;
    for (size_t pos = diagram.find(kRow); pos != std::string::npos; pos = diagram.find(kRow, pos + 1)) {
        const std::string row = Between(diagram, kRow, "</tr>", pos);
        // The row text starts right after kRow, so it begins with the label itself, such as
        // "15</td>...". What precedes the first closing tag is the label.
        std::string out = row.substr(0, row.find("</td>")) + ":";
        for (size_t cell = row.find("<td", 1); cell != std::string::npos; cell = row.find("<td", cell + 1)) {
            // The text cut out here still holds the cell's attributes, because the opening tag is
            // matched without its closing bracket. That is how the bar colour in the style can be
            // seen; a cell's own text starts after the first '>'.
            const std::string td = Between(row, "<td", "</td>", cell);
            if (td.find(kBlue) != std::string::npos)
                out += "B";
            else {
                const std::string value = td.substr(td.find('>') + 1);
                // Numbers go in parentheses so that one of several digits still reads as one cell.
                // A row labelled 15 with 12 in its second bucket and a bar in its last becomes
                // "15:.(12).....B", which is eight cells.
                out += value == "&nbsp;" ? "." : "(" + value + ")";
            }
        }
        rows.push_back(out);
    }
    return rows;
}

// A page as "point: group[bars per bucket] ...", one line per row of diagrams. Valid while the
// step is 1, where a bucket's bar is its count of clients.
std::vector<std::string> Summary(const std::string& page) {
    // A page is cut into rows of diagrams at kPoshRow, each row into diagrams at kDiagram, and
    // each diagram into bar rows by DiagramRows. Counting the B cells of a column gives the
    // bucket's clients. With step 5 a count of 45 would have nine bars, which is why the step has
    // to be 1.
    std::vector<std::string> out;
    for (size_t pos = page.find(kPoshRow); pos != std::string::npos; pos = page.find(kPoshRow, pos + 1)) {
        const size_t next = page.find(kPoshRow, pos + 1);
        const std::string row = page.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
        std::string line = Between(row, kPoshRow, "</td>") + ":";
        for (size_t d = row.find(kDiagram); d != std::string::npos; d = row.find(kDiagram, d + 1)) {
            const std::string diagram = row.substr(d);
            line += " " + Between(diagram, "font-weight:bold'>", "</td>") + "[";
            int bars[CRaspredelenieVisitov::kBuckets] = {};
            // The diagram's text runs on to the end of the page row, so it is cut at the first
            // closing table tag. Without that the bars of the diagrams to its right would be added
            // to this one.
            for (const std::string& r : DiagramRows(diagram.substr(0, diagram.find("</table>")))) {
                const std::string cells = r.substr(r.find(':') + 1);
                // Here i walks over characters and b over buckets. In ".(12).....B" the bracket at
                // index 1 moves i to the closing one at 4, the increment takes it to 5, and b goes
                // from 1 to 2. The number itself adds no bar, since it stands in the row above the
                // highest bar.
                for (size_t i = 0, b = 0; i < cells.size() && b < CRaspredelenieVisitov::kBuckets; ++b) {
                    if (cells[i] == 'B')
                        ++bars[b];
                    if (cells[i] == '(')
                        i = cells.find(')', i);
                    ++i;
                }
            }
            for (int b = 0; b < CRaspredelenieVisitov::kBuckets; ++b)
                line += (b ? "," : "") + std::to_string(bars[b]);
            line += "]";
        }
        out.push_back(line);
    }
    return out;
}

// Prepares a register with a small configuration, and gives the tests helpers that insert points,
// clients and visits, open a report's view and build its page. A test inserts its rows first,
// opens the view next and then calls Build, as often as it needs, on the same view.
class DialogReportsTest : public JournalsFixture {
protected:
    void SetUp() override {
        JournalsFixture::SetUp();
        // If the base fixture has no open database, nothing more is set up and the tests skip
        // themselves by the same IsOpen check. bFakes is then still false, so TearDown does not
        // stop engines that were not started.
        if (!IsOpen() || HasFatalFailure())
            return;
        // The pages are read as built; only the pictures need the real engine, whose run under the
        // sanitizers leaves blocks in its own heaps and frees with mismatched deletes.
        if (!realEngine) {
            platform::web::UseFakeEngines();
            bFakes = true;
        }
        CreateDeclared("towns");
        Run(u"INSERT INTO orginf (ROWID,cOrgID) VALUES (0,'OWN')");
        app.EmptyConfig();
        auto* config = dynamic_cast<xConfiguration*>(app.GetConfig());
        ASSERT_NE(config, nullptr);
        // The risk group IDs are bits, not running numbers: 1, 2 and 4. A client type of 3
        // therefore puts a client in groups 1 and 2 at once, and he is counted in the diagram of
        // each.
        ASSERT_TRUE(config->GetParser()->ParseXML(
            u"<Configuration AppName='Tandor2' Version='100'><Language Name='ru' Codepage='1049'>"
            u"<RiskGroup><Item ID='1' Title='ПИН'/><Item ID='2' Title='СР'/>"
            u"<Item ID='4' Title='МСМ'/></RiskGroup>"
            u"<PrjList><Item ID='1' Title='Первый'/><Item ID='2' Title='Второй'/></PrjList>"
            u"</Language></Configuration>",
            nullptr, FALSE))
            << config->GetErrorString().ToUtf8();
        // A title that must be escaped on the page.
        auto* group = const_cast<xConfiguration::xLanguage::sRiskGroup*>(
            config->GetCurrentConfigLanguage()->m_RiskGroup.Lookup(2));
        ASSERT_NE(group, nullptr);
        // The title is written into the configuration's own entry, after parsing. The tests then
        // expect it on the page as "СР &amp; &lt;ЛГБТ&gt;".
        group->Title = u"СР & <ЛГБТ>";
    }
    void TearDown() override {
        // Documents are closed and their pending messages handled while the base fixture is still
        // up. The fake engines are stopped last, after the views that used them have been closed.
        app.CloseAllDocuments(TRUE);
        Settle();
        JournalsFixture::TearDown();
        if (bFakes)
            platform::web::StopFakeEngines();
    }
    void Point(int nID, const char16_t* name) {
        CString sql;
        // The name goes into the statement as it is, between single quotes, so it must not contain
        // one. The backquote in "Альфа`2" does no harm there.
        sql.Format(
            u"INSERT INTO dir (ROWID,nGroupID,bIsFolder,cString,nDirType,nType,bHidden,nRegionDataID,nTown) "
            u"VALUES (%d,0,0,'%s',1,1,0,0,0)",
            nID, name);
        Run(sql);
    }
    // A client and his latest dated row; a type of -1 gives him none.
    void Client(int nID, int nType) {
        CString sql;
        sql.Format(
            u"INSERT INTO clientdata (ROWID,cClientCode,bIsFolder,nEthnicity,dAIDSCenterDate,nReligion) "
            u"VALUES (%d,'c%d',0,0,'2000-01-01',0)",
            nID, nID);
        Run(sql);
        // The card exists but no dated row does, so a LEFT JOIN on the dated rows yields a NULL
        // type. This is the client without a risk group.
        if (nType == -1)
            return;
        // nLastLinkID gets the client's own number, as the counting statements find the latest row
        // of a client through this column. With another value the client would count as having no
        // group.
        sql.Format(
            u"INSERT INTO clientdatachanges (nClientID,nLastLinkID,dDate,nClientType,nChildCount,nMarital,"
            u"bOnART) VALUES (%d,%d,'2000-01-01',%d,0,0,0)",
            nID, nID, nType);
        Run(sql);
    }
    // One statement a day from the first day given, the client on each.
    void Visits(int nClient, int nPoint, const char* pszFirstDay, int nDays, int nProject = 1,
                int nItems = 1) {
        // The first day given is included: seven days from 2024-03-10 run to 2024-03-16. Every
        // pass makes a new statement, so the number of days is the number of visits.
        for (int i = 0; i < nDays; ++i) {
            CString sql;
            sql.Format(u"INSERT INTO dailyreport (dDate,nWorkPlace,nGroupID,bIsFolder,nProject) VALUES "
                       u"(DATE_ADD('%s',INTERVAL %d DAY),%d,0,0,%d)",
                       CString::FromUtf8(pszFirstDay).GetString(), i, nPoint, nProject);
            const int nReport = Insert(sql);
            // Several items put several lines for the same client on one statement, with item
            // numbers 100, 101 and so on. They test that the report counts statements and not
            // lines.
            for (int item = 0; item < nItems; ++item) {
                sql.Format(u"INSERT INTO dailyvisits (nReportID,nClientID,nItem,nCount) VALUES (%d,%d,%d,1)",
                           nReport, nClient, 100 + item);
                Run(sql);
            }
        }
    }
    template <class View> View* Open(LPCWSTR pszLink) {
        EXPECT_TRUE(app.ProcessURL(pszLink));
        Settle();
        // The result may be null if the link did not bring up a view of this class, so the tests
        // assert on it before using it. Settle has to come first, to let the opening finish.
        View* view = ViewOf<View>(View::GetThisClass());
        if (view != nullptr)
            FillClient(view->GetParentFrame());
        return view;
    }
    // The report's shown page drawn by the HTML engine in a window of its own: the engine does not
    // draw inside a report window offscreen. The texts must be on the page shown and the colour
    // among the picture's pixels.
    bool PagePicture(CReport* view, LPCWSTR pszShown, const char* pszName,
                     const std::vector<const char16_t*>& texts, COLORREF colour) {
        // The report window as it shows the page built.
        ExpectDrawnWindowSound(main->m_hWnd);
        // The page is taken from the report's control and shown again in a second control below,
        // so the picture is of exactly the HTML the report was given.
        const CString page = view->GetHTMLCtrl()->GetLastHTML();
        // An MFC frame window deletes itself once its window is destroyed. It is therefore made
        // with new and ended by DestroyWindow, without a delete.
        CFrameWnd* host = new CFrameWnd;
        if (!host->Create(nullptr, u"page", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1000, 700), nullptr, nullptr))
            return false;
        bool bSaved = false;
        {
            // The inner block ends the control's life before its host window is destroyed.
            CHTMLCtrl html;
            if (html.Create(host) == 1) {
                html.MoveWindow(0, 0, 1000, 700);
                // The engine works through Qt's events, so each try of a wait lets them run. This
                // first wait is for a document to exist; the page is handed over after it.
                Settle([&] {
                    platform::wnd::QtWaitForEvents(20);
                    return html.HasDocument() != FALSE;
                });
                html.SetHTML(page);
                // Loading goes on after SetHTML returns. The page counts as loaded once pszShown
                // turns up in the engine's body, so a caller should pass a text from near the end
                // of the page.
                const bool bLoaded = Settle([&] {
                    platform::wnd::QtWaitForEvents(20);
                    CString body;
                    html.GetBrowserHTML(body);
                    return body.Find(pszShown) >= 0;
                });
                ExpectDrawnWindowSound(host->m_hWnd);
                CString body;
                html.GetBrowserHTML(body);
                // The body is the engine's HTML and not plain text, so the expected texts keep
                // their entities, as in "&gt;=7".
                for (const char16_t* text : texts)
                    EXPECT_GE(body.Find(text), 0) << CString(text).ToUtf8();
                if (html.GetEngine() != nullptr) {
                    EXPECT_GT(platform::web::CountEnginePixels(*html.GetEngine(), colour), 0)
                        << std::hex << colour;
                }
                // The order of the conditions matters: a page that did not load in time is not
                // saved, and the engine is used only after the null check. The caller gets false
                // in either case.
                bSaved = bLoaded && html.GetEngine() != nullptr &&
                         platform::web::SaveEnginePicture(*html.GetEngine(),
                                                          (OutputFolder() / pszName).string().c_str());
                html.DestroyWindow();
            }
        }
        host->DestroyWindow();
        return bSaved;
    }
    // What a user would set on the parameter page. The day is free, as the report covers the whole
    // month: 17 March stands for 1 to 31 March. A project of -1 means no choice, so visits of all
    // projects count.
    struct Options {
        int y, m, d;
        int nProject = -1;
        bool bDetailed = false;
        bool bOwnScale = false;
    };
    std::string Build(CRaspredelenieVisitov_View* view, const Options& o) {
        CRaspredelenieVisitov& dialog = view->GetDialog();
        // GetDlgItem returns a plain CWnd pointer. The permanent handle map gives the object that
        // really owns the window, and the cast then shows whether it is a date control.
        auto* pFrom = dynamic_cast<CDateTimeCtrl*>(
            CWnd::FromHandlePermanent(dialog.GetDlgItem(IDC_REPORT_FROMDATE)->m_hWnd));
        EXPECT_NE(pFrom, nullptr);
        if (pFrom != nullptr)
            pFrom->SetTime(COleDateTime(o.y, o.m, o.d, 0, 0, 0));
        // The field is cleared explicitly because the same view is built several times. If project
        // 2 stayed from an earlier build, the February case of the distribution test would lose
        // its two clients, whose visits are of project 1.
        if (o.nProject == -1)
            dialog.m_cbProject.GetEditCtrl()->SetWindowText(u"");
        else
            dialog.m_cbProject.Select(static_cast<long>(o.nProject));
        // Both boxes are set on every build, for the same reason: nothing may carry over from the
        // build before.
        dialog.CheckDlgButton(IDC_RASPREDELENIE_DETAILED, o.bDetailed ? BST_CHECKED : BST_UNCHECKED);
        dialog.CheckDlgButton(IDC_RASPREDELENIE_OWN_SCALE, o.bOwnScale ? BST_CHECKED : BST_UNCHECKED);
        dialog.m_poshList.CheckByType(1, -1);
        view->SetBuildState(0);
        view->OnBuild();
        Settle();
        // The page is read from the view's own buffer, as built. What an engine makes of it does
        // not matter here, so this works with the fake engines too.
        return CString(view->m_html.GetString()).ToUtf8();
    }

    bool realEngine = false;
    bool bFakes = false;
};

// Pictures of pages drawn by the HTML engine itself.
class DialogReportPictureTest : public DialogReportsTest {
protected:
    // GoogleTest runs SetUp after the constructor, so the flag is in place when SetUp decides
    // whether to use the fakes.
    DialogReportPictureTest() { realEngine = true; }
};

// March 2024 at the points "Бета" (1) and "Альфа" (2 and 3): clients of 1, 3, 7 and 9 visits of
// group 1, a client of groups 1 and 2 with 2 visits; visits on the days around the month; a
// client of group 4 who came in February only.
TEST_F(DialogReportsTest, DistributionCountsClientsByVisitsPerGroupAndPoint) {
    if (!IsOpen())
        GTEST_SKIP();
    Point(1, u"Бета");
    Point(2, u"Альфа");
    Point(3, u"Альфа`2"); // another organisation's point of the same name
    for (const auto& [id, type] :
         std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 3}, {6, 4}, {7, -1}})
        Client(id, type);
    Visits(1, 1, "2024-03-05", 1, 1, 2); // two items on one statement are one visit
    Visits(1, 1, "2024-02-29", 1);
    Visits(1, 1, "2024-04-01", 1);
    // These are the only visits of project 2, on 1, 2 and 3 March. The case for one project must
    // therefore show one client in bucket 3 and nothing else, and the first day of the month must
    // be included.
    Visits(2, 2, "2024-03-01", 3, 2);
    Visits(3, 1, "2024-03-10", 7);
    Visits(4, 3, "2024-03-20", 9);
    // 30 and 31 March: the second visit is lost if the month's last day is left out. The client's
    // type is 3, so he appears in bucket 2 of two diagrams.
    Visits(5, 2, "2024-03-30", 2);
    Visits(6, 1, "2024-02-10", 1);
    Visits(7, 1, "2024-03-15", 4); // no risk group: counted nowhere, no diagram
    // A table of the connection named as the report's once was is left alone.
    Run(u"CREATE TEMPORARY TABLE t1 (nWorkPlace INT)");
    auto* view = Open<CRaspredelenieVisitov_View>(u"opendoc:CRaspredelenieVisitov_View");
    ASSERT_NE(view, nullptr);
    const std::string all = "Все пункты предоставления услуг:";
    const std::string sr = "СР &amp; &lt;ЛГБТ&gt;";
    // Index 0 is the bucket for less than one visit and index 7 holds seven or more. For all
    // points in March group 1 has client 1 with one visit, client 5 with two, client 2 with three,
    // and clients 3 and 4 with 7 and 9, which gives [0,1,1,1,0,0,0,2]. A point shows a diagram for
    // each group found in the whole month, even if its own counts are all zero. A month without
    // visits leaves the row of all points with no diagram and no rows for points.
    const struct Case {
        const char* name;
        Options options;
        std::vector<std::string> rows;
    } cases[] = {
        {"the month, all points", {2024, 3, 17}, {all + " ПИН[0,1,1,1,0,0,0,2] " + sr + "[0,0,1,0,0,0,0,0]"}},
        {"per point in name order",
         {2024, 3, 1, -1, true},
         {all + " ПИН[0,1,1,1,0,0,0,2] " + sr + "[0,0,1,0,0,0,0,0]",
          "Альфа: ПИН[0,0,1,1,0,0,0,0] " + sr + "[0,0,1,0,0,0,0,0]",
          "Альфа`2: ПИН[0,0,0,0,0,0,0,1] " + sr + "[0,0,0,0,0,0,0,0]",
          "Бета: ПИН[0,1,0,0,0,0,0,1] " + sr + "[0,0,0,0,0,0,0,0]"}},
        {"one project", {2024, 3, 31, 2}, {all + " ПИН[0,0,0,1,0,0,0,0]"}},
        // A later build shows no diagram of the groups of an earlier month.
        {"another month", {2024, 2, 2}, {all + " ПИН[0,1,0,0,0,0,0,0] МСМ[0,1,0,0,0,0,0,0]"}},
        {"a month without visits", {2023, 7, 1, -1, true}, {all}},
    };
    for (const Case& c : cases) {
        // All cases use one view in this order, so anything kept from the previous build would
        // show up in the next page.
        const std::string page = Build(view, c.options);
        EXPECT_EQ(Summary(page), c.rows) << c.name << "\n" << page;
    }
    // The header names the whole month and the worker text.
    const std::string page = Build(view, {2024, 3, 17});
    EXPECT_NE(page.find("<b>01.03.2024</b>"), std::string::npos) << page;
    EXPECT_NE(page.find("<b>31.03.2024</b>"), std::string::npos);
    EXPECT_NE(page.find("<b>Все социальные работники</b>"), std::string::npos);
    EXPECT_EQ(CString(view->GetDocument()->GetTitle()), CString(u"Распределение визитов"));
    // The table is still there and still empty. Had the report dropped it this query would fail,
    // and had the report filled it the count would not be 0.
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM t1"), "0");
}

// The one statement that counts every row gives, per point (all points: -1), risk group and bucket,
// the clients that the per-point statements over a table of the month's visits give: the chosen
// points only, a visit per statement, clients without a card left out and without a dated row
// counted with no group, a client at two points counted at each and once in all, the project.
TEST_F(DialogReportsTest, DistributionCountsStatementGivesThePerPointStatementsRows) {
    if (!IsOpen())
        GTEST_SKIP();
    Point(1, u"Бета");
    Point(2, u"Альфа");
    Point(3, u"Гамма"); // not chosen
    for (const auto& [id, type] : std::vector<std::pair<int, int>>{{1, 1}, {2, 3}, {3, 1}, {4, -1}, {5, 4}})
        Client(id, type);
    Visits(1, 1, "2024-03-05", 2, 1, 3); // three lines on each of two statements
    Visits(1, 2, "2024-03-20", 1, 2);
    Visits(2, 2, "2024-03-01", 9, 2);
    // 2024 is a leap year, so these four days are 28 and 29 February and 1 and 2 March. Two of
    // them count.
    Visits(3, 1, "2024-02-28", 4);
    Visits(4, 1, "2024-03-10", 2);
    Visits(5, 3, "2024-03-10", 2);
    Visits(6, 1, "2024-03-11", 1); // no card
    // Holds the chosen points. Both ways of counting join to it, and CountsStatement is given its
    // name.
    Run(u"CREATE TEMPORARY TABLE chosen (ROWID INT NOT NULL PRIMARY KEY)");
    Run(u"INSERT INTO chosen VALUES (1),(2)");
    using Rows = std::map<std::vector<std::string>, int>;
    // The statements as they were: a table of visits, then each row's own statement.
    const auto before = [&](int nProject) {
        // The lambda runs once for each project and again at the end, so the table of the previous
        // run has to go first.
        Run(u"DROP TEMPORARY TABLE IF EXISTS t1");
        // Grouping by statement and client turns the three lines of client 1 on a statement into
        // one visit. The inner join to clientdata drops client 6, who has no card, while the left
        // join keeps client 4 with a NULL type. The join to the chosen points drops client 5.
        Run(u"CREATE TEMPORARY TABLE t1 AS SELECT dailyreport.nWorkPlace,dailyvisits.nClientID,1 AS nCount,"
            u"clientdatachanges.nClientType FROM dailyvisits JOIN clientdata ON "
            u"clientdata.ROWID=dailyvisits.nClientID "
            u"JOIN dailyreport ON dailyreport.ROWID=dailyvisits.nReportID LEFT JOIN clientdatachanges ON "
            u"clientdatachanges.nLastLinkID=dailyvisits.nClientID JOIN chosen AS Filter ON "
            u"Filter.ROWID=dailyreport.nWorkPlace WHERE dailyreport.dDate BETWEEN '2024-03-01' AND "
            u"'2024-03-31'" +
            (nProject == -1 ? CString()
                            : u" AND dailyreport.nProject=" + CString(std::to_string(nProject).c_str())) +
            u" GROUP BY dailyreport.ROWID,dailyvisits.nClientID");
        Rows rows;
        std::vector<std::string> points{"-1"};
        for (const auto& row : Run(u"SELECT dir.cString,dir.nType,dir.ROWID  FROM t1 LEFT JOIN dir ON "
                                   u"dir.ROWID=t1.nWorkPlace GROUP BY dir.ROWID ORDER BY dir.cString"))
            points.push_back(row[2].value_or("NULL"));
        // Each client's visits are summed and capped at 7, so the nine of client 2 become 7. Every
        // resulting row is one client, and the map counts how many share a point, type and bucket.
        for (const std::string& point : points)
            for (const auto& row : Run(CString::FromUtf8(
                     "SELECT LEAST(SUM(nCount),7),IFNULL(nClientType,0) FROM t1" +
                     (point == "-1" ? std::string() : " WHERE nWorkPlace=" + point) + " GROUP BY nClientID")))
                ++rows[{point, row[1].value_or(""), row[0].value_or("")}];
        return std::pair{rows, points};
    };
    const auto after = [&](int nProject, bool bPerPoint) {
        Rows rows;
        std::vector<std::string> points{"-1"};
        const CxOleDateTime from(COleDateTime(2024, 3, 1, 0, 0, 0)), to(COleDateTime(2024, 3, 31, 0, 0, 0));
        for (const auto& row :
             Run(CRaspredelenieVisitov::CountsStatement(u"chosen", from, to, nProject, 1, bPerPoint))) {
            const std::string point = row[0].value_or("NULL");
            // A point is noted when it differs from the last one. This expects the rows of all
            // points first and each point's rows together; a point split in two would appear twice
            // in the list and fail the comparison.
            if (points.back() != point)
                points.push_back(point);
            // A NULL type becomes "0", as IFNULL does in the other statements, so that the keys of
            // both maps agree.
            rows[{point, row[2].value_or("0"), row[3].value_or("")}] = std::stoi(row[1].value_or("0"));
        }
        return std::pair{rows, points};
    };
    for (const int nProject : {-1, 2}) {
        const auto [rows, points] = before(nProject);
        EXPECT_EQ(after(nProject, true).first, rows) << nProject;
        EXPECT_EQ(after(nProject, true).second, points) << "all points, then the points by name";
        // Without the rows per point the statement must give exactly the "-1" rows, so the
        // expected map is cut down to them.
        Rows all;
        for (const auto& [key, clients] : rows)
            if (key[0] == "-1")
                all[key] = clients;
        EXPECT_EQ(after(nProject, false).first, all) << nProject;
    }
    // Guards against two empty results agreeing. For all points the clients fall under four keys:
    // type 1 with 3 visits, type 3 with 7, type 1 with 2 and type 0 with 2. Point 2 adds two keys,
    // and point 1 adds two, since clients 1 and 3 share one there.
    EXPECT_EQ(before(-1).first.size(), 8u) << "the fixture's rows";
}

// Per-point rows in parts: each part holds the row of all points and its own points; the parts
// together hold every point's row once, in order, and the view shows the first.
TEST_F(DialogReportsTest, DistributionPerPointIsShownInPartsThatTogetherHoldEveryRow) {
    if (!IsOpen())
        GTEST_SKIP();
    Point(1, u"Бета");
    Point(2, u"Альфа");
    Point(3, u"Гамма");
    for (int id : {1, 2, 3})
        Client(id, 1);
    Visits(1, 1, "2024-03-05", 1);
    Visits(2, 2, "2024-03-06", 2);
    Visits(3, 3, "2024-03-07", 3);
    auto* view = Open<CRaspredelenieVisitov_View>(u"opendoc:CRaspredelenieVisitov_View");
    ASSERT_NE(view, nullptr);
    // A limit this small puts each point into a part of its own. The setting lies outside the
    // view, so it goes back to 0 right after the build, before a failing ASSERT can leave the
    // test.
    reportparts::SetPartChars(1);
    const std::string page = Build(view, {2024, 3, 1, -1, true});
    reportparts::SetPartChars(0);
    const std::vector<std::string> rows = Summary(page);
    // One row for all points and one each for Альфа, Бета and Гамма. With the first row repeated
    // in every part, that makes three parts of two rows.
    ASSERT_EQ(rows.size(), 4u) << page;
    const CString whole = CString::FromUtf8(page);
    CReportParts parts;
    ASSERT_TRUE(parts.Load(whole));
    ASSERT_EQ(parts.GetPartCount(), 3);
    std::vector<std::string> points;
    for (int n = 0; n < parts.GetPartCount(); ++n) {
        const std::vector<std::string> part = Summary(parts.GetPart(n).ToUtf8());
        ASSERT_EQ(part.size(), 2u) << n;
        EXPECT_EQ(part[0], rows[0]) << "the row of all points in every part";
        points.push_back(part[1]);
    }
    EXPECT_EQ(points, std::vector<std::string>(rows.begin() + 1, rows.end()));
    CHTMLCtrl* html = view->GetHTMLCtrl();
    EXPECT_EQ(html->GetParts().GetPartCount(), 3);
    EXPECT_GE(html->GetLastHTML().Find(whole), 0) << "the kept page is the whole";
    auto* engine = dynamic_cast<platform::web::FakeEngine*>(html->GetEngine());
    ASSERT_NE(engine, nullptr);
    // The fake engine may still be waiting for its document. The test finishes the loading itself,
    // since the page shown can be read only after that.
    if (!engine->HasDocument())
        engine->CompleteDocument();
    Settle();
    const std::vector<std::string> shown = Summary(CString(engine->page).ToUtf8());
    // Rows 0 and 1 are the first part: all points and Альфа. The control keeps all the parts but
    // shows just this one.
    EXPECT_EQ(shown, std::vector<std::string>(rows.begin(), rows.begin() + 2));
}

TEST_F(DialogReportsTest, DistributionScalesPerRowOrPerDiagram) {
    if (!IsOpen())
        GTEST_SKIP();
    Point(1, u"Бета");
    // Ten clients of group 4 with one visit each, one client of group 1.
    for (int i = 1; i <= 10; ++i) {
        Client(i, 4);
        Visits(i, 1, "2024-05-02", 1);
    }
    Client(11, 1);
    Visits(11, 1, "2024-05-03", 1);
    auto* view = Open<CRaspredelenieVisitov_View>(u"opendoc:CRaspredelenieVisitov_View");
    ASSERT_NE(view, nullptr);
    // The top label of each diagram of the all-points row: the row's largest count 10 gives step
    // 10 / 9, so 11; a diagram of its own scale with largest 1 gets step 1, so 10.
    const auto tops = [](const std::string& page) {
        std::vector<std::string> out;
        for (size_t d = page.find(kDiagram); d != std::string::npos; d = page.find(kDiagram, d + 1))
            out.push_back(Between(page, kRow, "</td>", d));
        return out;
    };
    EXPECT_EQ(tops(Build(view, {2024, 5, 1})), (std::vector<std::string>{"11", "11"}));
    // Diagrams come in the order of the groups, so the first is group 1 with its single client and
    // the second is group 4 with ten. With a scale of its own only the first one changes, from 11
    // to 10.
    EXPECT_EQ(tops(Build(view, {2024, 5, 1, -1, false, true})), (std::vector<std::string>{"10", "11"}));
}

TEST_F(DialogReportsTest, DistributionEndsOnTheFailingStatement) {
    if (!IsOpen())
        GTEST_SKIP();
    auto* view = Open<CRaspredelenieVisitov_View>(u"opendoc:CRaspredelenieVisitov_View");
    ASSERT_NE(view, nullptr);
    // With the table gone the counting statement fails. The page must then carry the statement's
    // text and the server's message, and no diagram.
    Run(u"DROP TABLE dailyvisits");
    // One statement counts every row, with or without the per-point rows.
    for (const auto& [bDetailed, statement] :
         {std::pair{true, "WITH ROLLUP"}, std::pair{false, "COUNT(*) AS nClients"}}) {
        const std::string page = Build(view, {2024, 3, 1, -1, bDetailed});
        EXPECT_NE(page.find(statement), std::string::npos) << page;
        EXPECT_NE(page.find("dailyvisits"), std::string::npos);
        EXPECT_NE(page.find("doesn't exist"), std::string::npos);
        EXPECT_EQ(page.find(kDiagram), std::string::npos);
    }
}

TEST_F(DialogReportsTest, DistributionTreeOpensAndItsButtonsStayClearOfTheWidenedLabel) {
    if (!IsOpen())
        GTEST_SKIP();
    Point(1, u"Бета");
    auto* view = Open<CRaspredelenieVisitov_View>(u"opendoc:CRaspredelenieVisitov_View");
    ASSERT_NE(view, nullptr);
    CRaspredelenieVisitov& dialog = view->GetDialog();
    // The dialog may not have a window until its tab is created. The checks below measure real
    // controls, so the window has to exist first.
    if (dialog.m_hWnd == nullptr)
        view->m_tabs.CreateTabWindow(view->m_tabs.FindTab(&dialog));
    Settle();
    ASSERT_NE(dialog.m_hWnd, nullptr);
    // The label shares the buttons' row and lies above them in the tab order.
    EXPECT_EQ(treebuttons::Covered(dialog), std::vector<std::string>());
    EXPECT_TRUE(treebuttons::FirstItemOpens(dialog)) << "an organisation opens onto its points";
}

TEST_F(DialogReportPictureTest, DistributionPicture) {
    if (!IsOpen())
        GTEST_SKIP();
    Point(1, u"Бета");
    Point(2, u"Альфа");
    // Spreads the clients over both points and over groups 1 and 2: every third has type 3, other
    // even numbers type 1 and odd ones type 2. Visits run from 1 to 9; client 1 has two, client 8
    // has nine and client 9 starts again at one.
    for (int i = 1; i <= 12; ++i) {
        Client(i, i % 3 == 0 ? 3 : 1 + i % 2);
        Visits(i, 1 + i % 2, "2024-03-01", i % 9 + 1);
    }
    auto* view = Open<CRaspredelenieVisitov_View>(u"opendoc:CRaspredelenieVisitov_View");
    ASSERT_NE(view, nullptr);
    const std::string page = Build(view, {2024, 3, 1, -1, true});
    // A row of diagrams for all points and one for each point, by name; the bars in blue.
    const std::vector<std::string> rows = Summary(page);
    ASSERT_EQ(rows.size(), 3u) << page;
    EXPECT_EQ(rows[1].substr(0, rows[1].find(':')), "Альфа");
    EXPECT_EQ(rows[2].substr(0, rows[2].find(':')), "Бета");
    // Бета is the last row by name, so once it is in the body the rows above it are there as well.
    // The colour is the same blue that kBlue names in the markup.
    EXPECT_TRUE(PagePicture(
        view, u"Бета", "tandor2-visit-distribution.png",
        {u"Все пункты предоставления услуг", u"Альфа", u"ПИН", u"СР &amp; &lt;ЛГБТ&gt;", u"&gt;=7"},
        RGB(0x95, 0xb3, 0xd7)));
}

TEST_F(DialogReportPictureTest, BlankFormPicture) {
    if (!IsOpen())
        GTEST_SKIP();
    auto* view = Open<CRepPrintTemplate_View>(u"opendoc:CRepPrintTemplate_View");
    ASSERT_NE(view, nullptr);
    // Captions are handed over as HTML: <br> breaks the line and an angle bracket of a name is
    // already escaped. The form writes them out unchanged.
    for (const char16_t* caption : {u"Шприц<br>1 мл", u"Игла", u"Салфетка", u"Презерватив", u"&lt;Буклет&gt;",
                                    u"ВИЧ<br>Проконсультирован"})
        view->GetDialog().m_arrColumns.Add(caption);
    view->OnBuild();
    Settle();
    // The header cells in their order after the client code, the escaped name as text; the lines black.
    const std::string page = CString(view->m_html.GetString()).ToUtf8();
    // Each search starts where the previous caption was found, so the captions must follow one
    // another in this order. If the first text is missing, the search position is npos and every
    // later search fails too.
    size_t at = page.find("Код клиента");
    for (const char* caption :
         {"Шприц<br>1 мл", "Игла", "Салфетка", "Презерватив", "&lt;Буклет&gt;", "ВИЧ<br>Проконсультирован"}) {
        const size_t next = page.find(caption, at);
        EXPECT_NE(next, std::string::npos) << caption << "\n" << page;
        // After a miss the position stays where it was, so the remaining captions are still
        // checked.
        at = next == std::string::npos ? at : next;
    }
    EXPECT_TRUE(PagePicture(view, u"Буклет", "tandor2-blank-form.png",
                            {u"Организация", u"Социальный работник 3", u"&lt;Буклет&gt;"}, RGB(0, 0, 0)));
}

// Golden diagrams: the step, the row labels, the bars and the number above each bar.
TEST(VisitDistributionDiagramTest, StepsLabelsBarsAndNumbers) {
    CRaspredelenieVisitov dialog;
    // The step is a ninth of the largest count and at least 1, and there are ten rows. A largest
    // of 45 gives step 5 and labels 50 to 5: nine bars up to 45, and the tenth row is left for the
    // number above them. A count of 12 fills rows 5 and 10 and has its number in row 15. A largest
    // of -1 takes the diagram's own, here 18, which gives step 2.
    const struct Case {
        const char* name;
        CRaspredelenieVisitov::Buckets buckets;
        int nLargest;
        std::vector<std::string> rows;
    } cases[] = {
        {"largest 45: step 5",
         {0, 12, 0, 0, 0, 0, 0, 45},
         45,
         {"50:.......(45)", "45:.......B", "40:.......B", "35:.......B", "30:.......B", "25:.......B",
          "20:.......B", "15:.(12).....B", "10:.B.....B", "5:.B.....B"}},
        {"largest 5: step 1",
         {0, 5, 0, 2, 0, 0, 0, 0},
         5,
         {"10:........", "9:........", "8:........", "7:........", "6:.(5)......", "5:.B......", "4:.B......",
          "3:.B.(2)....", "2:.B.B....", "1:.B.B...."}},
        {"own scale: the diagram's largest",
         {0, 0, 18, 0, 0, 0, 0, 0},
         -1,
         {"20:..(18).....", "18:..B.....", "16:..B.....", "14:..B.....", "12:..B.....", "10:..B.....",
          "8:..B.....", "6:..B.....", "4:..B.....", "2:..B....."}},
        {"nothing counted",
         {},
         -1,
         {"10:........", "9:........", "8:........", "7:........", "6:........", "5:........", "4:........",
          "3:........", "2:........", "1:........"}},
    };
    for (const Case& c : cases) {
        CAccStringT acc;
        dialog.BuildDiagram(c.buckets, 1, acc, c.nLargest);
        const std::string html = CString(acc.GetString()).ToUtf8();
        EXPECT_EQ(DiagramRows(html), c.rows) << c.name << "\n" << html;
        // The captions under the bars start with "<1" next to an empty cell below the labels, and
        // end with ">=7", after which the table closes.
        EXPECT_NE(html.find("<tr><td>&nbsp;</td><td align=center style='border-top:1px solid #333333;' "
                            "width=30>&lt;1</td>"),
                  std::string::npos)
            << c.name;
        EXPECT_NE(html.find("width=30>6</td><td align=center style='border-top:1px solid #333333;' "
                            "width=30>&gt;=7</td></tr></table>"),
                  std::string::npos)
            << c.name;
        // With position 0 rfind can match only at the very start, so this checks that the diagram
        // begins with its table and title cell. The title spans the eight buckets.
        EXPECT_EQ(
            html.rfind("<table style='border-collapse:collapse;border:none;font-size:8pt' cellpadding=0 "
                       "cellspacing=0 border=0><tr><td>&nbsp;</td><td colspan=8 "
                       "style='font-size:11pt;font-weight:bold'>",
                       0),
            0u)
            << c.name;
    }
}

TEST(VisitDistributionDiagramTest, BucketsCutAtSevenPerBit) {
    CRaspredelenieVisitov::Counts counts;
    for (const auto& [value, bit] :
         std::vector<std::pair<int, long>>{{1, 1}, {7, 1}, {9, 1}, {30, 1}, {3, 2}, {1, 1}})
        CRaspredelenieVisitov::AddToBucket(counts, value, bit);
    // The last argument adds several clients at once: 12 visits fall into bucket 7 of bit 2, which
    // gets 4. In bit 1 the values 7, 9 and 30 make three in bucket 7, and the two ones make two in
    // bucket 1.
    CRaspredelenieVisitov::AddToBucket(counts, 12, 2, 4);
    EXPECT_EQ(counts, (CRaspredelenieVisitov::Counts{{1, {{1, 2}, {7, 3}}}, {2, {{3, 1}, {7, 4}}}}));
}

// The header of the blank form: three rows of two labelled lines.
const std::string kBlankHeader =
    "<table><tr><td>Организация<span style='display:inline-block;border-bottom:1px solid "
    "black;width:10cm'>&nbsp;</span></td>"
    "<td>Социальный работник<span style='display:inline-block;border-bottom:1px solid "
    "black;width:10cm'>&nbsp;</span></td></tr>"
    "<tr><td>Пункт предоставления услуг<span style='display:inline-block;border-bottom:1px solid "
    "black;width:10cm'>&nbsp;</span></td>"
    "<td>Социальный работник 2<span style='display:inline-block;border-bottom:1px solid "
    "black;width:10cm'>&nbsp;</span></td></tr>"
    "<tr><td>Дата<span style='display:inline-block;border-bottom:1px solid "
    "black;width:10cm'>&nbsp;</span></td>"
    "<td>Социальный работник 3<span style='display:inline-block;border-bottom:1px solid "
    "black;width:10cm'>&nbsp;</span></td></tr>"
    "</table><br><br><table style='border-collapse:collapse;border:1px solid black'><tr><td "
    "style='border:1px "
    "solid black;width:10cm'>Код клиента</td>";
const std::string kBlankCell = "<td style='border:1px solid black'>&nbsp;</td>";

TEST(BlankFormTest, ColumnsShareTheWidthUnderTheirCaptionsOverThirtyRows) {
    // The captions share 21 cm: ten columns get 2.1 each, seven get 3 and a single one gets all
    // 21. The width is written with six decimals.
    const struct Case {
        const char* name;
        std::vector<const char16_t*> captions;
        std::string width;
        size_t columns;
    } cases[] = {
        {"no captions: ten empty ones", {}, "2.100000", 10},
        {"seven captions",
         {u"Шприц", u"Игла", u"Спирт", u"Бинт", u"Вата", u"Тест", u"&lt;Б&gt;"},
         "3.000000",
         7},
        {"one caption", {u"Шприц<br>1 мл"}, "21.000000", 1},
    };
    for (const Case& c : cases) {
        CRepPrintTemplate form;
        for (const char16_t* caption : c.captions)
            form.m_arrColumns.Add(caption);
        CAccStringT acc;
        BHTMLPARAM param = bhpShow;
        form.BuildReport(acc, param);
        const std::string html = CString(acc.GetString()).ToUtf8();
        EXPECT_EQ(html.rfind(kBlankHeader, 0), 0u) << c.name << "\n" << html;
        // The header row is opened in kBlankHeader with the cell for the client code, so the
        // caption cells follow directly and the closing tag comes after them.
        std::string captions;
        for (size_t i = 0; i < c.columns; ++i)
            captions += "<td style='border:1px solid black;width:" + c.width +
                        "cm;' align=center valign=middle>" +
                        (c.captions.empty() ? std::string() : CString(c.captions[i]).ToUtf8()) + "</td>";
        // Every empty row has one cell more than there are captions, for the client code.
        std::string row = "<tr>" + kBlankCell;
        for (size_t i = 0; i < c.columns; ++i)
            row += kBlankCell;
        row += "</tr>";
        std::string rows;
        for (int i = 0; i < 30; ++i)
            rows += row;
        EXPECT_EQ(html, kBlankHeader + captions + "</tr>" + rows + "</table>") << c.name;
        // With no captions the form adds ten empty columns to its own array, so the array has
        // changed after the build. Given captions are left at their number.
        EXPECT_EQ(static_cast<size_t>(form.m_arrColumns.GetSize()), c.columns) << c.name;
        EXPECT_EQ(param, bhpShow);
    }
}

TEST_F(DialogReportsTest, TheReportsRegisterTheirLinksAndHandPrintToTheirDialog) {
    if (!IsOpen())
        GTEST_SKIP();
    const struct {
        LPCWSTR link;
        CRuntimeClass* view;
        const char16_t* title;
    } cases[] = {
        {u"opendoc:CRaspredelenieVisitov_View", RUNTIME_CLASS(CRaspredelenieVisitov_View),
         u"Распределение визитов"},
        {u"opendoc:CRepQoltr_View", RUNTIME_CLASS(CRepQoltr_View), u"Отчет для QOLT"},
        {u"opendoc:CRepPrintTemplate_View", RUNTIME_CLASS(CRepPrintTemplate_View), u"Трафарет"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(app.ProcessURL(c.link)) << CString(c.link).ToUtf8();
        Settle();
        // Documents opened by earlier cases stay open. Asking by view class is what keeps the
        // expected count at one.
        const std::vector<CDocument*> docs = Documents(c.view);
        ASSERT_EQ(docs.size(), 1u) << CString(c.link).ToUtf8();
        EXPECT_TRUE(docs[0]->IsKindOf(RUNTIME_CLASS(CReportDoc)));
        EXPECT_EQ(CString(docs[0]->GetTitle()), CString(c.title));
        POSITION pos = docs[0]->GetFirstViewPosition();
        auto* report = dynamic_cast<CReport*>(docs[0]->GetNextView(pos));
        ASSERT_NE(report, nullptr);
        EXPECT_TRUE(report->GetParentFrame()->IsKindOf(RUNTIME_CLASS(CxMDIChildWnd)));
        // The view names its parameter dialog as the one to handle this command. The test compares
        // the pointers, so it must be the very dialog of this report.
        EXPECT_EQ(report->CanProcessCommand(57607), static_cast<CCoWnd*>(report->GetReportDialog()));
    }
    // The menu commands open the two reports; the blank form has none.
    app.CloseAllDocuments(TRUE);
    Settle();
    // Everything was closed before, so a count of one afterwards shows that the command opened the
    // report and did not merely find the one its link had opened.
    Command(ID_REP_RASPREDELENIE_VISITOV);
    Command(ID_REP_QOLT);
    EXPECT_EQ(Documents(RUNTIME_CLASS(CRaspredelenieVisitov_View)).size(), 1u);
    EXPECT_EQ(Documents(RUNTIME_CLASS(CRepQoltr_View)).size(), 1u);
}

// What a user sets on the parameter pages: each date field shows its whole date beside its
// buttons, and an organisation of the distribution's tree opens by its button onto its points.
TEST_F(DialogReportsTest, TheParameterPagesShowWholeDatesAndOpenOrganisationsOntoTheirPoints) {
    if (!IsOpen())
        GTEST_SKIP();
    Point(1, u"Бета");
    auto* distribution = Open<CRaspredelenieVisitov_View>(u"opendoc:CRaspredelenieVisitov_View");
    auto* qolt = Open<CRepQoltr_View>(u"opendoc:CRepQoltr_View");
    ASSERT_NE(distribution, nullptr);
    ASSERT_NE(qolt, nullptr);
    const struct {
        const char* name;
        CWnd* dialog;
        UINT nID;
    } fields[] = {
        {"the distribution's month", &distribution->GetDialog(), IDC_REPORT_FROMDATE},
        {"the quarterly form's first day", &qolt->GetDialog(), IDC_REPORT_FROMDATE},
        {"the quarterly form's last day", &qolt->GetDialog(), IDC_REPORT_TODATE},
    };
    for (const auto& f : fields) {
        auto* pDate =
            dynamic_cast<CDateTimeEditCtrl*>(CWnd::FromHandlePermanent(f.dialog->GetDlgItem(f.nID)->m_hWnd));
        ASSERT_NE(pDate, nullptr) << f.name;
        // A date with two digits for both day and month, so the field has to hold the full ten
        // characters.
        pDate->SetDate(CxOleDateTime(2025, 9, 30, 0, 0, 0));
        CFlatEdit* pEdit = pDate->GetEditControl();
        ASSERT_NE(pEdit, nullptr) << f.name;
        CString text;
        pEdit->GetWindowText(text);
        EXPECT_EQ(text, CString(u"30.09.2025")) << f.name;
        CClientDC dc(pEdit);
        // A fresh device context has the system font. The edit's own font is selected for
        // measuring, or the width would be that of another font, and the old one is put back
        // before the context goes.
        CFont* pOld = dc.SelectObject(pEdit->GetFont());
        const int nText = dc.GetTextExtent(text).cx;
        dc.SelectObject(pOld);
        CRect client;
        pEdit->GetClientRect(&client);
        EXPECT_GE(client.Width(), nText) << f.name;
    }

    CPoshList& tree = distribution->GetDialog().m_poshList;
    HTREEITEM hOrg = tree.GetRootItem();
    ASSERT_NE(hOrg, nullptr);
    ASSERT_NE(tree.GetChildItem(hOrg), nullptr);
    CRect label;
    ASSERT_TRUE(tree.GetItemRect(hOrg, &label, TRUE));
    // The button left of the check box and label.
    int x = -1;
    // The button's place depends on the control's indents, so it is looked for by hit tests from
    // the left edge up to the label, at the label's middle height. The first point that the tree
    // reports as this item's button is taken.
    for (int at = 0; at < label.left && x < 0; ++at) {
        UINT flags = 0;
        if (tree.HitTest(CPoint(at, label.CenterPoint().y), &flags) == hOrg &&
            (flags & TVHT_ONITEMBUTTON) != 0)
            x = at;
    }
    ASSERT_GE(x, 0) << "no button opens the organisation";
    // A full click, down and up at the same spot, goes through the tree's own mouse handling,
    // which a direct call to expand the item would pass by.
    tree.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, label.CenterPoint().y));
    tree.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, label.CenterPoint().y));
    Settle();
    // The result is masked again because GetItemState may return more bits than were asked for.
    EXPECT_NE(tree.GetItemState(hOrg, TVIS_EXPANDED) & TVIS_EXPANDED, 0u);
}

} // namespace dialogreportstest
