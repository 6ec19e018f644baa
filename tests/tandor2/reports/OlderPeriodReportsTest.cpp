// The older period reports on materials and on consultations against the newer dialog reports'
// world: the same cells as the newer materials report, the referrals without a client, the ages
// and types that fit no column of their own, expanding and collapsing without a query, and the
// error page of a failing statement.

#include "tandor2/reports/CRUslugiMaterialy.h"
#include "tandor2/reports/CRepPeriodTandorDoc.h"

#include "pelmarlib/dbmodel/CxSQL.h"
#include "tandor2/database/RegisterEnums.h"
#include "tests/tandor2/reports/PeriodReportsFixture.h"

#include <gtest/gtest.h>

namespace periodreportstest {

// These tests fill a database with clients, statements and visits, build an older period report on
// it, and check the cells of its cross-table and the text of its page. Each test first makes sure
// the database is open and skips itself if not, then adds its rows, and only then builds, because
// the report takes its figures at that moment. Build returns the finished document, whose m_tab
// and m_html the checks read. Under and At reach a cell where a title alone would be ambiguous,
// since the same column title can stand under several groups.
class OlderPeriodReportsTest : public PeriodReportsFixture {
protected:
    // The period and worker are set before OnInitHTML, which runs the report with them and writes
    // the page into the document's own m_html. The default type is the materials report; the
    // consultations report is asked for as Build<CRepPeriodTandorConsDoc>.
    template <class Doc = CRepPeriodTandorDoc>
    std::unique_ptr<Doc> Build(const CxOleDateTime& from, const CxOleDateTime& to, LONG worker = -1) {
        auto doc = std::make_unique<Doc>();
        doc->m_dtFrom = from;
        doc->m_dtTo = to;
        doc->m_nWorkerID = worker;
        // Every id but kWorker2 gets this second name, -1 and 0 included. A page that names all
        // workers for those two ids therefore takes its header from the id and not from the name.
        doc->m_sWorkerName = worker == kWorker2 ? u"Петров" : u"Иванова";
        doc->OnInitHTML(doc->m_html);
        return doc;
    }
    static CxOleDateTime Date(int year, int month, int day) {
        return CxOleDateTime(year, month, day, 0, 0, 0);
    }
    // The line titled so under the top line titled so.
    static CxTabLine* Under(CxTabLineRoot& tree, const CString& parent, const CString& title) {
        // Stays null when nothing matches, which At turns into a test failure. If several lines
        // match, the last one visited wins.
        CxTabLine* found = nullptr;
        const auto& ids = tree.GetIDMap();
        for (POSITION pos = ids.GetStartPosition(); pos != nullptr;) {
            long nID = 0;
            CxTabLine* pLine = nullptr;
            ids.GetNextAssoc(pos, nID, pLine);
            // The tree's root is a line of its own, above the top lines.
            CxTabLine* pTop = pLine;
            // Climbs until the parent is the root. A top line and the root itself stop at once
            // with pTop equal to pLine, so the test below leaves them out, while a line at any
            // depth under the top line can match.
            while (pTop->GetParentLine() != nullptr && pTop->GetParentLine()->GetParentLine() != nullptr)
                pTop = pTop->GetParentLine();
            if (pTop != pLine && pTop->GetTitle().value_or(CString()) == parent &&
                pLine->GetTitle().value_or(CString()) == title)
                found = pLine;
        }
        return found;
    }
    static double At(CxTabCalc& tab, CxTabLine* pRow, CxTabLine* pCol) {
        // A missing line is a failure of its own, and the -1 keeps it apart from an empty cell,
        // which reads as 0 below. The failure is not fatal, so the remaining cells are still
        // compared.
        if (pRow == nullptr || pCol == nullptr) {
            ADD_FAILURE() << "no line";
            return -1;
        }
        // The totals are worked out anew before each reading, so the order in which cells are
        // asked for does not matter.
        tab.Calculate();
        xTabCell* cell = tab.Get(pRow->GetID(), pCol->GetID());
        return cell != nullptr ? cell->dTotal : 0;
    }
    // Only the tests that build the consultations successfully create this table; the test of the
    // error page relies on its absence.
    void RedirectsTable() {
        Run(u"CREATE TABLE dailyredirects (ROWID INT NOT NULL AUTO_INCREMENT PRIMARY KEY, nReportID INT, "
            u"nVedID "
            u"INT DEFAULT 0, nItem INT, nCount INT, nConsultKey TINYINT UNSIGNED, nRegionDataID INT DEFAULT "
            u"0)");
    }
    // Gives the second half of a consultation row's title, which reads "item, outcome"; v is a
    // single outcome bit such as 2, 4 or 8.
    static CString Outcome(LONG v) { return EnumItemTitle(g_pConsAndDir.Get(), v); }
};

TEST_F(OlderPeriodReportsTest, EverySexAgeAndGroupCellEqualsTheNewerReportsInItemsMode) {
    if (!IsOpen())
        GTEST_SKIP();
    Materials();
    // A third sex and a service, so every kind of line holds something.
    const int w = Client(u"W4", 3, 1970);
    Current(w, "2010-05-05", 2);
    Visit(w, "2011-01-05", kServiceExam, 2);
    Visit(w, "2011-01-06", kNeedle, 6, kPoint2);
    // Across New Year: X is 29 in December and 30 in January.
    const CxOleDateTime from = Date(2010, 12, 1), to = Date(2011, 1, 31);
    auto older = Build(from, to);
    CRUslugiMaterialy newer;
    newer.m_dtFrom = from;
    newer.m_dtTo = to;
    BHTMLPARAM param = bhpShow;
    CAccStringT newerPage;
    newer.BuildReport(newerPage, param);

    // Fixed figures come first, because a comparison alone would also pass if both reports were
    // wrong in the same way.
    EXPECT_EQ(Cell(older->m_tab, u"Шприц 1мл", u"Мужской"), 18);
    EXPECT_EQ(Cell(older->m_tab, u"Шприц 1мл", u"18-29"), 7);
    EXPECT_EQ(Cell(older->m_tab, u"Презерватив", u"Возраст не определен"), 1);
    // W4 is the client of the third sex, and the two visits added above make the total: 2 of the
    // service and 6 needles are 8.
    EXPECT_EQ(Cell(older->m_tab, u"Всего", u"Трансгендер"), 8);
    int compared = 0;
    // The older report's rows lead the comparison and are matched by title, not by ID, as the two
    // tables are separate trees. A row that the newer report lacks ends the test.
    const auto& rows = older->m_tab.GetRows().GetIDMap();
    for (POSITION rpos = rows.GetStartPosition(); rpos != nullptr;) {
        long nRow = 0;
        CxTabLine* pRow = nullptr;
        rows.GetNextAssoc(rpos, nRow, pRow);
        const CString rowTitle = pRow->GetTitle().value_or(CString());
        CxTabLine* pNewerRow = FindLine(newer.m_pTab->GetRows(), rowTitle);
        ASSERT_NE(pNewerRow, nullptr) << rowTitle.ToUtf8();
        for (const char16_t* group : {u"По полу", u"По возрастной группе", u"По уязвимой группе"}) {
            CxTabLine* pTop = FindLine(older->m_tab.GetCols(), group);
            ASSERT_NE(pTop, nullptr);
            // Only the direct children of the group are walked. The newer column is looked up
            // under the same group, and a column missing there fails inside At.
            for (int i = 0; i < pTop->GetSize(); ++i) {
                CxTabLine* pCol = pTop->GetAt(i);
                const CString colTitle = pCol->GetTitle().value_or(CString());
                SCOPED_TRACE(rowTitle.ToUtf8() + " / " + colTitle.ToUtf8());
                EXPECT_EQ(At(older->m_tab, pRow, pCol),
                          At(*newer.m_pTab, pNewerRow, Under(newer.m_pTab->GetCols(), group, colTitle)));
                ++compared;
            }
        }
    }
    // Guards against loops that ran over nearly empty tables and so proved nothing.
    EXPECT_GT(compared, 100);
    // The page: the older report's own template around the cross-table.
    const CString page(older->m_html.GetString());
    // Position 0 means that the page begins with this tag, not merely that it holds it.
    EXPECT_EQ(page.Find(u"<HTML>"), 0);
    EXPECT_NE(page.Find(u"<h2>Отчет за период по материалам</h2>"), -1);
    EXPECT_NE(page.Find(u"Все социальные работники"), -1);
    EXPECT_NE(page.Find(u"id=TABCALC"), -1);
}

TEST_F(OlderPeriodReportsTest, TheWorkerNarrowsTheStatementsAndNamesTheHeaderAndNoPointEndsTheRun) {
    if (!IsOpen())
        GTEST_SKIP();
    Materials();
    // Gives one statement to the second worker, and with it the 4 items of the female column. The
    // two workers' figures, 18 and 0 against 0 and 4, then add up to those of the unfiltered
    // report.
    Run(u"UPDATE dailyreport SET nWorker1=" + Num(kWorker2) + u" WHERE dDate='2011-01-15'");
    // Both -1 and 0 stand for no choice of worker: the counts are not narrowed and the header
    // names all workers.
    const struct {
        LONG worker;
        double male, female;
        const char16_t* header;
    } cases[] = {
        {-1, 18, 4, u"Все социальные работники"},
        {0, 18, 4, u"Все социальные работники"},
        {kWorker2, 0, 4, u"Петров"},
        {kWorker1, 18, 0, u"Иванова"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.worker);
        auto doc = Build(Date(2011, 1, 1), Date(2011, 1, 31), c.worker);
        EXPECT_EQ(Cell(doc->m_tab, u"Всего", u"Мужской"), c.male);
        EXPECT_EQ(Cell(doc->m_tab, u"Всего", u"Женский"), c.female);
        EXPECT_NE(CString(doc->m_html.GetString()).Find(c.header), -1);
    }
    // No point chosen: the page says so instead of showing an empty table.
    app.m_points.RemoveAll();
    // Period and data are those of the first case, so only the emptied list of points can account
    // for the message. This comes last because the list belongs to the application and would empty
    // any later build too.
    auto doc = Build(Date(2011, 1, 1), Date(2011, 1, 31));
    EXPECT_NE(CString(doc->m_html.GetString()).Find(u"Вы должны отметить хотя бы один ПОУ"), -1);
    EXPECT_EQ(CString(doc->m_html.GetString()).Find(u"id=TABCALC"), -1);
}

TEST_F(OlderPeriodReportsTest, AgesAndTypesWithoutAColumnOfTheirOwn) {
    if (!IsOpen())
        GTEST_SKIP();
    // No birth year; born after the visit; no dated row at all; a dated row of type 0.
    const int a = Client(u"A1", 1, 0);
    const int b = Client(u"B2", 2, 2015);
    const int c = Client(u"C3", 1, 1990);
    const int d = Client(u"D4", 2, 1990);
    Current(a, "2010-01-01", 1);
    Current(b, "2010-01-01", 1);
    Current(d, "2010-01-01", 0);
    // The four counts differ so that a sum tells whose visits it holds: 3 + 4 for the two clients
    // without a usable age, 3 + 4 + 5 + 6 = 18 for all.
    Visit(a, "2011-01-05", kSyringe, 3);
    Visit(b, "2011-01-06", kSyringe, 4);
    Visit(c, "2011-01-07", kSyringe, 5);
    Visit(d, "2011-01-08", kSyringe, 6);
    // An item the directory does not hold.
    Visit(c, "2011-01-09", 77, 1);
    // Called for its effect alone, before the build, so that the message looked for at the end is
    // the one from this run.
    app.GetErrorMessage(TRUE);
    auto doc = Build(Date(2011, 1, 1), Date(2011, 1, 31));
    EXPECT_EQ(Cell(doc->m_tab, u"Шприц 1мл", u"Возраст не определен"), 3 + 4);
    EXPECT_EQ(Cell(doc->m_tab, u"Шприц 1мл", u"По возрастной группе"), 18) << "every age lands in a group";
    CxTabLine* pTypes = FindLine(doc->m_tab.GetCols(), u"По уязвимой группе");
    ASSERT_NE(pTypes, nullptr);
    // A1 and B2 share type 1 and give 7. C3, without a dated row, and D4, with type 0, fall
    // together into the other column with 5 + 6 = 11, which completes the 18.
    EXPECT_EQ(pTypes->GetSize(), 2) << "type 1 and one column of NULL and 0";
    EXPECT_EQ(Cell(doc->m_tab, u"Шприц 1мл", u"По уязвимой группе"), 18);
    EXPECT_EQ(Cell(doc->m_tab, u"Шприц 1мл", u"ПИН"), 7);
    // An unknown item code is reported through the application's error message, while the rest of
    // the table is still filled.
    EXPECT_NE(app.GetErrorMessage(TRUE).Find(u"Нет данных о материале с кодом 77"), -1);
}

// The vulnerable-group columns are those of the period's clients, whatever items they were given:
// a sex worker who only came for a consultation has an empty column in the materials report.
TEST_F(OlderPeriodReportsTest, ATypeSeenOnlyAmongThePeriodsClientsHasItsEmptyColumn) {
    if (!IsOpen())
        GTEST_SKIP();
    const int a = Client(u"A1", 1, 1980);
    const int b = Client(u"B2", 2, 1990);
    const int c = Client(u"C3", 2, 1991);
    Current(a, "2010-01-01", 1);
    Current(b, "2010-01-01", 2);
    Current(c, "2010-01-01", 2);
    Visit(a, "2011-01-05", kSyringe, 3);
    // A consultation and not a material, so B2 brings a column for type 2 but adds nothing to the
    // totals.
    Visit(b, "2011-01-06", kConsultHIV, 2);
    // Served before the period only.
    Visit(c, "2010-12-20", kSyringe, 7);
    auto doc = Build(Date(2011, 1, 1), Date(2011, 1, 31));
    CxTabCalc& tab = doc->m_tab;
    CxTabLine* pTypes = FindLine(tab.GetCols(), u"По уязвимой группе");
    ASSERT_NE(pTypes, nullptr);
    EXPECT_EQ(pTypes->GetSize(), 2);
    // Only A1's 3 syringes count. C3's 7 from December would show up in both the type 2 and the
    // female column, which must stay 0.
    const struct {
        const char16_t* col;
        double total;
    } cases[] = {{u"ПИН", 3}, {u"СР", 0}, {u"По уязвимой группе", 3}, {u"Женский", 0}, {u"Мужской", 3}};
    for (const auto& e : cases) {
        SCOPED_TRACE(CString(e.col).ToUtf8());
        ASSERT_NE(Under(tab.GetCols(), u"По уязвимой группе", u"СР"), nullptr);
        EXPECT_EQ(Cell(tab, u"Всего", e.col), e.total);
    }
}

// The zebra of the referral types goes on from one drawing to the next, as the document keeps it:
// with an odd number of types the next drawing starts on the other colour.
TEST_F(OlderPeriodReportsTest, TheColouringGoesOnFromTheDrawingBefore) {
    if (!IsOpen())
        GTEST_SKIP();
    RedirectsTable();
    // Adds a further consultation to the directory, so that the statement below holds three
    // different ones.
    Run(u"INSERT INTO dir (ROWID,nDirType,bIsFolder,cString,nType,nConfigGroup,nRegionDataID,nTown) VALUES "
        u"(22,3,0,'Консультация: психолог',462847,5,0,0)");
    const int a = Client(u"C1", 1, 1980);
    Current(a, "2010-01-01", 1);
    const int r = Statement("2011-01-05");
    Line(r, a, 22, 2);
    Line(r, a, kConsultHIV, 2 | 4);
    Line(r, a, kConsultLawyer, 2 | 8 | 16);
    auto doc = Build<CRepPeriodTandorConsDoc>(Date(2011, 1, 1), Date(2011, 1, 31));
    const std::vector<std::string> first = RowColours(doc->m_html.GetString());
    ASSERT_NE(std::find(first.begin(), first.end(), "d3d3d3"), first.end())
        << CString(doc->m_html.GetString()).ToUtf8();
    std::vector<std::string> swapped;
    for (const std::string& colour : first)
        swapped.push_back(colour == "ffffff" ? "d3d3d3" : "ffffff");
    CAccStringT again;
    // Draws the table already built once more, into a separate buffer, without running the report
    // again. The colouring is thus the only thing that may differ from the first page.
    doc->RenderPage(again);
    EXPECT_EQ(RowColours(again.GetString()), swapped);
    // The materials report has no referral types: its rows stay white.
    auto materials = Build(Date(2011, 1, 1), Date(2011, 1, 31));
    for (const std::string& colour : RowColours(materials->m_html.GetString()))
        EXPECT_EQ(colour, "ffffff");
}

TEST_F(OlderPeriodReportsTest, AReferralCountsWithoutCodeInAllThreeGroupsWithItsOutcomeFromTheKey) {
    if (!IsOpen())
        GTEST_SKIP();
    RedirectsTable();
    const int a = Client(u"C1", 1, 1980);
    Current(a, "2010-01-01", 1);
    const int r = Statement("2011-01-05");
    // For a consultation nCount is a set of outcome bits and not a quantity: 2 | 4 puts one into
    // the row of outcome 2 and one into that of outcome 4.
    Line(r, a, kConsultHIV, 2 | 4);
    Line(r, a, kConsultLawyer, 1);
    Line(r, a, kSyringe, 3);
    // Here nCount is a real quantity and nConsultKey names the outcome: 3 with key 8 puts 3 into
    // the row of outcome 8.
    Run(u"INSERT INTO dailyredirects (nReportID,nItem,nCount,nConsultKey) VALUES (" + Num(r) + u"," +
        Num(kConsultHIV) + u",3,8),(" + Num(r) + u"," + Num(kConsultLawyer) + u",1,2)");
    // A referral at a point not chosen.
    const int other = Statement("2011-01-06", kPoint3);
    Run(u"INSERT INTO dailyredirects (nReportID,nItem,nCount,nConsultKey) VALUES (" + Num(other) + u"," +
        Num(kConsultHIV) + u",5,8)");
    auto doc = Build<CRepPeriodTandorConsDoc>(Date(2011, 1, 1), Date(2011, 1, 31));
    CxTabCalc& tab = doc->m_tab;
    // The male total is 2, from the two bits of the first line; the lawyer's line with 1 and the
    // syringes add nothing. The total without a code is 3 + 1 = 4, and would be 9 if the 5 from
    // the other point were counted. A row with no figures at all must still exist.
    const struct {
        CString row;
        double male, noCode;
    } cases[] = {
        {u"Консультация: тест, " + Outcome(2), 1, 0},  {u"Консультация: тест, " + Outcome(4), 1, 0},
        {u"Консультация: тест, " + Outcome(8), 0, 3},  {u"Консультация: юрист, " + Outcome(2), 0, 1},
        {u"Консультация: юрист, " + Outcome(4), 0, 0}, {u"Всего", 2, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row.ToUtf8());
        CxTabLine* pRow = FindLine(tab.GetRows(), c.row);
        ASSERT_NE(pRow, nullptr);
        EXPECT_EQ(At(tab, pRow, Under(tab.GetCols(), u"По полу", u"Мужской")), c.male);
        // A referral row names no client and so has no sex, age or type; its full count has to
        // appear in each group.
        for (const char16_t* group : {u"По полу", u"По возрастной группе", u"По уязвимой группе"})
            EXPECT_EQ(At(tab, pRow, Under(tab.GetCols(), group, u"Без кода")), c.noCode)
                << CString(group).ToUtf8();
    }
    const auto rows = Titles(tab.GetRows());
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "Шприц 1мл"), 0) << "materials are not consultations";
    EXPECT_NE(CString(doc->m_html.GetString())
                  .Find(u"<h2>Отчет за период по консультациям и перенаправлениям</h2>"),
              -1);
    // The materials report has neither the referrals nor the consultations.
    auto materials = Build(Date(2011, 1, 1), Date(2011, 1, 31));
    // The 3 syringes alone: the bits of the consultation lines must not be summed as if they were
    // items.
    EXPECT_EQ(Cell(materials->m_tab, u"Всего", u"Мужской"), 3);
    EXPECT_EQ(FindLine(materials->m_tab.GetCols(), u"Без кода"), nullptr);
}

TEST_F(OlderPeriodReportsTest, ExpandAndCollapseRenderWithoutAStatementAndSurviveARebuild) {
    if (!IsOpen())
        GTEST_SKIP();
    Materials();
    auto recording = ConnectRecording();
    ASSERT_NE(recording, nullptr);
    // From here the application's statements go through the recording connection, which lets the
    // test count them.
    CxSQL::SetAppConnection(recording.get());
    auto doc = Build(Date(2011, 1, 1), Date(2011, 1, 31));
    // The angle brackets matter: the type line has the same title but shows it after a [+] or [-]
    // mark, so only the item line beneath it matches.
    const CString shown = u">Шприц 1мл<";
    ASSERT_EQ(CString(doc->m_html.GetString()).Find(shown), -1) << "the type line starts collapsed";
    const CString expand = LineLink(doc->m_html.GetString(), "+", "Шприц 1мл");
    ASSERT_FALSE(expand.IsEmpty());
    // Taken after the build, so any growth up to the check below comes from expanding or
    // collapsing.
    const size_t sent = recording->statements.size();
    EXPECT_EQ(doc->OnProcessURL(expand), 1);
    EXPECT_NE(CString(doc->m_html.GetString()).Find(shown), -1);
    const CString collapse = LineLink(doc->m_html.GetString(), "-", "Шприц 1мл");
    ASSERT_FALSE(collapse.IsEmpty());
    EXPECT_EQ(doc->OnProcessURL(collapse), 1);
    EXPECT_EQ(CString(doc->m_html.GetString()).Find(shown), -1);
    EXPECT_EQ(recording->statements.size(), sent) << "no statement for expand and collapse";
    // Expanded again, a new run keeps it open; a link that is not the table's is not taken.
    EXPECT_EQ(doc->OnProcessURL(expand), 1);
    // Runs the whole report again on the same document, which must send new statements yet keep
    // the line open.
    doc->OnInitHTML(doc->m_html);
    EXPECT_GT(recording->statements.size(), sent);
    EXPECT_NE(CString(doc->m_html.GetString()).Find(shown), -1);
    EXPECT_EQ(doc->OnProcessURL(u"q:nothing"), 0);
    // Hands the application back the fixture's connection before the recording one is destroyed at
    // the end of the test.
    CxSQL::SetAppConnection(&SQL());
}

TEST_F(OlderPeriodReportsTest, AFailingStatementEndsOnTheErrorPageWithTheServersError) {
    if (!IsOpen())
        GTEST_SKIP();
    Materials();
    // The first case drops a column that the report needs. The second changes nothing, its
    // statement being a mere placeholder, because the table it must miss was never created here.
    const struct {
        bool bCons;
        const char16_t* change;
        const char16_t* error;
    } cases[] = {
        {false, u"ALTER TABLE clientdatachanges DROP nLastLinkID", u"nLastLinkID"},
        // The referrals' table is missing: the consultations end there.
        {true, u"SELECT 1", u"dailyredirects"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bCons);
        Run(c.change);
        // The consultations document is converted to a pointer to its base so that both branches
        // have one type.
        auto doc = c.bCons ? std::unique_ptr<CRepPeriodTandorDoc>(
                                 Build<CRepPeriodTandorConsDoc>(Date(2011, 1, 1), Date(2011, 1, 31)))
                           : Build(Date(2011, 1, 1), Date(2011, 1, 31));
        const CString page(doc->m_html.GetString());
        EXPECT_NE(page.Find(u"Возникла ошибка при формировании отчета"), -1) << page.ToUtf8();
        EXPECT_NE(page.Find(c.error), -1) << "the server's error";
        EXPECT_EQ(page.Find(u"id=TABCALC"), -1) << "no table of empty cells";
        // Puts the column back so that the second case fails on its own missing table and not on
        // this column; after that case the column exists and the statement does nothing.
        Run(u"ALTER TABLE clientdatachanges ADD COLUMN IF NOT EXISTS nLastLinkID INT DEFAULT NULL");
    }
}

} // namespace periodreportstest
