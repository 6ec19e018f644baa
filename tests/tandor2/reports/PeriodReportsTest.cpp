// The period reports on materials and on consultations, built against the report data's world:
// the cells of both modes, ages across New Year, the page, expanding lines without a query, the
// error page of a failing statement, and the clients table of a period.

#include "tandor2/reports/CRReferAndCons.h"
#include "tandor2/reports/CRUslugiMaterialy.h"
#include "tandor2/reports/PeriodReportLines.h"
#include "tandor2/reports/ReportPeriod.h"

#include "pelmarlib/dbmodel/CxSQL.h"
#include "tandor2/reportengine/CRepBaseData.h"
#include "tests/support/TestPaths.h"
#include "tests/tandor2/reports/PeriodReportsFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <fstream>
#include <algorithm>
#include <tuple>
#include <regex>
#include <sstream>

namespace periodreportstest {

class PeriodReportsTest : public PeriodReportsFixture {
protected:
    template <class Dialog = CRUslugiMaterialy>
    std::unique_ptr<Dialog> Build(int fromMonth, int fromYear, bool bPeople) {
        auto dialog = std::make_unique<Dialog>();
        dialog->m_dtFrom = CxOleDateTime(fromYear, fromMonth, 1, 0, 0, 0);
        dialog->m_dtTo = CxOleDateTime(2011, 1, 31, 0, 0, 0);
        dialog->m_bPeople = bPeople;
        BHTMLPARAM param = bhpShow;
        dialog->BuildReport(html, param);
        return dialog;
    }
    static double Cell(CRUslugiMaterialy& d, const CString& row, const CString& col) {
        return PeriodReportsFixture::Cell(*d.m_pTab, row, col);
    }
};

struct Expected {
    const char16_t* row;
    const char16_t* col;
    double value;
};

TEST_F(PeriodReportsTest, MaterialsOfJanuaryInBothModes) {
    if (!IsOpen())
        GTEST_SKIP();
    Materials();
    const struct {
        bool bPeople;
        std::vector<Expected> cells;
    } cases[] = {
        {false,
         {{u"Шприц 1мл", u"Мужской", 15},
          {u"Шприц 1мл", u"Женский", 4},
          {u"Шприц 1мл", u"30 и старше", 15},
          {u"Шприц 1мл", u"18-29", 4},
          {u"Шприц 1мл", u"Старый клиент", 15},
          {u"Шприц 1мл", u"Новый клиент", 4},
          {u"Шприц 1мл", u"ПИН", 15},
          {u"Шприц 1мл", u"СР", 4},
          {u"Презерватив", u"Мужской", 3},
          {u"Презерватив", u"Возраст не определен", 1},
          {u"Презерватив", u"30 и старше", 2},
          {u"Всего", u"Мужской", 18},
          {u"Всего", u"По полу", 22}}},
        {true,
         {{u"Шприц 1мл", u"Мужской", 1},
          {u"Шприц 1мл", u"Женский", 1},
          {u"Презерватив", u"Мужской", 2},
          {u"Всего", u"Мужской", 2},
          {u"Всего", u"Женский", 1},
          {u"Всего", u"Возраст не определен", 1},
          {u"Всего", u"По полу", 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bPeople ? "people" : "items");
        auto report = Build(1, 2011, c.bPeople);
        for (const Expected& e : c.cells)
            EXPECT_EQ(Cell(*report, e.row, e.col), e.value)
                << CString(e.row).ToUtf8() << " / " << CString(e.col).ToUtf8();
        // Consultations and services of the directory are not materials.
        const auto rows = Titles(report->m_pTab->GetRows());
        EXPECT_EQ(std::count(rows.begin(), rows.end(), "Консультация: тест"), 0);
        EXPECT_GE(std::count(rows.begin(), rows.end(), "Осмотр"), 1);
    }
}

// The period's lines are a cache table: a second build finds it, and a line written after a build
// (the change counted) is counted by the next one.
TEST_F(PeriodReportsTest, ALineWrittenAfterABuildIsCountedByTheNext) {
    if (!IsOpen())
        GTEST_SKIP();
    Materials();
    EXPECT_EQ(Cell(*Build(1, 2011, false), u"Шприц 1мл", u"Женский"), 4);
    const CString lines =
        CRepPeriodTables(CxOleDateTime(2011, 1, 1, 0, 0, 0), CxOleDateTime(2011, 1, 31, 0, 0, 0))
            .GetVisitLinesTable();
    EXPECT_EQ(Run(u"SHOW TABLES LIKE '" + lines + u"'").size(), 1u);
    EXPECT_EQ(Cell(*Build(1, 2011, false), u"Шприц 1мл", u"Женский"), 4);
    const int w = Client(u"W9", 2, 1990);
    Visit(w, "2011-01-20", kSyringe, 6);
    // As the connection's change tracking counts a write.
    Run(u"INSERT INTO watchdog (cTable,nChangeID) VALUES ('dailyvisits',1) ON DUPLICATE KEY UPDATE "
        u"nChangeID=nChangeID+1");
    for (bool bPeople : {false, true}) {
        SCOPED_TRACE(bPeople);
        EXPECT_EQ(Cell(*Build(1, 2011, bPeople), u"Шприц 1мл", u"Женский"), bPeople ? 2 : 10);
    }
}

TEST_F(PeriodReportsTest, TheWorkerAndTheProjectNarrowTheStatements) {
    if (!IsOpen())
        GTEST_SKIP();
    Materials();
    // Y's statement by the second worker in the second project.
    Run(u"UPDATE dailyreport SET nWorker1=" + Num(kWorker2) + u",nProject=2 WHERE dDate='2011-01-15'");
    const struct {
        LONG worker, project;
        double male, female;
        const char16_t* header;
    } cases[] = {
        {-1, -1, 18, 4, u"Все социальные работники"},
        {kWorker2, -1, 0, 4, u"Петров"},
        {kWorker1, -1, 18, 0, u"Иванова"},
        {-1, 1, 18, 0, u"Все социальные работники"},
        {kWorker2, 1, 0, 0, u"Петров"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.worker << " " << c.project);
        CRUslugiMaterialy report;
        report.m_dtFrom = CxOleDateTime(2011, 1, 1, 0, 0, 0);
        report.m_dtTo = CxOleDateTime(2011, 1, 31, 0, 0, 0);
        report.m_nWorkerID = c.worker;
        report.m_sWorkerName = c.worker == kWorker2 ? u"Петров" : u"Иванова";
        report.m_nProjectID = c.project;
        BHTMLPARAM param = bhpShow;
        report.BuildReport(html, param);
        const auto cell = [&](const char16_t* col) {
            CxTabLine* pCol = FindLine(report.m_pTab->GetCols(), col);
            xTabCell* pCell =
                pCol != nullptr
                    ? report.m_pTab->Get(FindLine(report.m_pTab->GetRows(), u"Всего")->GetID(), pCol->GetID())
                    : nullptr;
            return pCell != nullptr ? pCell->dTotal : -1;
        };
        EXPECT_EQ(cell(u"Мужской"), c.male);
        EXPECT_EQ(cell(u"Женский"), c.female);
        EXPECT_NE(CString(html.GetString()).Find(c.header), -1);
    }
}

TEST_F(PeriodReportsTest, AcrossNewYearEachYearHasItsOwnAge) {
    if (!IsOpen())
        GTEST_SKIP();
    Materials();
    // X was 29 in December and 30 in January; Y's 4 are in 18-29 as well.
    auto items = Build(12, 2010, false);
    EXPECT_EQ(Cell(*items, u"Шприц 1мл", u"18-29"), 3 + 4);
    EXPECT_EQ(Cell(*items, u"Шприц 1мл", u"30 и старше"), 15);
    // Both were first seen inside the period.
    EXPECT_EQ(Cell(*items, u"Шприц 1мл", u"Новый клиент"), 22);
    // A person counts once, at the age of the last visit.
    auto people = Build(12, 2010, true);
    EXPECT_EQ(Cell(*people, u"Шприц 1мл", u"18-29"), 1);
    EXPECT_EQ(Cell(*people, u"Шприц 1мл", u"30 и старше"), 1);
}

TEST_F(PeriodReportsTest, ConsultationsCountEachOutcomeOnItsOwnRow) {
    if (!IsOpen())
        GTEST_SKIP();
    const int a = Client(u"C1", 1, 1980);
    Current(a, "2010-01-01", 1);
    const int r = Statement("2011-01-05");
    Line(r, a, kConsultHIV, 2 | 4);
    Line(r, a, kConsultLawyer, 1);
    Line(r, a, kSyringe, 3);
    // An item the directory does not hold.
    Line(r, a, 77, 2);
    app.GetErrorMessage(TRUE);
    auto items = Build<CRReferAndCons>(1, 2011, false);
    const CString referral = u"Мужской";
    // The row titles: item and outcome; the group lines: referral type and outcome.
    const auto rows = Titles(items->m_pTab->GetRows());
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "Шприц 1мл"), 0);
    CString hivReferred, hivConsulted, hivTested;
    for (const std::string& title : rows) {
        const CString t = CString::FromUtf8(title);
        if (t.Find(u"Консультация: тест, ") == 0) {
            if (t.Find(u"Направлен") > 0)
                hivReferred = t;
            else if (t.Find(u"Проконсультирован") > 0)
                hivConsulted = t;
            else if (t.Find(u"Протестирован") > 0)
                hivTested = t;
        }
    }
    ASSERT_FALSE(hivReferred.IsEmpty());
    ASSERT_FALSE(hivConsulted.IsEmpty());
    EXPECT_EQ(Cell(*items, hivReferred, referral), 1);
    EXPECT_EQ(Cell(*items, hivConsulted, referral), 1);
    EXPECT_EQ(Cell(*items, hivTested, referral), 0);
    EXPECT_EQ(Cell(*items, u"Всего", u"Мужской"), 2) << "flag 1 alone counts nowhere";
    EXPECT_NE(app.GetErrorMessage(TRUE).Find(u"Нет данных о консультации с кодом 77"), -1);
    auto people = Build<CRReferAndCons>(1, 2011, true);
    EXPECT_EQ(Cell(*people, hivReferred, u"Мужской"), 1);
    EXPECT_EQ(Cell(*people, hivConsulted, u"Мужской"), 1);
    EXPECT_EQ(Cell(*people, u"Всего", u"Мужской"), 1);
    EXPECT_EQ(people->GetReportTitle(),
              CString(u"Отчет за период по консультациям и перенаправлениям, людей"));
}

TEST_F(PeriodReportsTest, ReferralTypesAlternateTheirBackground) {
    if (!IsOpen())
        GTEST_SKIP();
    // A third referral type, listed first: an odd number of types, so the drawing after ends on
    // the other colour.
    Run(u"INSERT INTO dir (ROWID,nDirType,bIsFolder,cString,nType,nConfigGroup,nRegionDataID,nTown) VALUES "
        u"(22,3,0,'Консультация: врач',462847,2,0,0)");
    const int a = Client(u"C1", 1, 1980);
    Current(a, "2010-01-01", 1);
    const int r = Statement("2011-01-05");
    Line(r, a, 22, 4);
    Line(r, a, kConsultHIV, 2 | 4);
    Line(r, a, kConsultLawyer, 2 | 8 | 16);
    auto report = Build<CRReferAndCons>(1, 2011, false);
    // Lines with counts show: the total, one outcome of referral type 2, two of type 1, three of
    // type 9.
    const std::string w = "ffffff", g = "d3d3d3";
    EXPECT_EQ(RowColours(html.GetString()), (std::vector<std::string>{w, g, w, w, g, g, g}));
    // Drawing again (as expanding does) goes on from where the drawing before ended: the total,
    // which has no referral type, keeps the last colour, and each type takes the other one.
    CAccStringT again;
    report->RenderPage(again);
    EXPECT_EQ(RowColours(again.GetString()), (std::vector<std::string>{g, w, g, g, w, w, w}));
    // The materials report has white rows only.
    auto materials = Build(1, 2011, false);
    for (const std::string& colour : RowColours(html.GetString()))
        EXPECT_EQ(colour, "ffffff");
}

std::filesystem::path Golden(const char* name) {
    return std::filesystem::path(testsupport::SourceDir()) / "tandor2" / "reports" / name;
}

TEST_F(PeriodReportsTest, ASmallPageOfEachModeMatchesItsGoldenFile) {
    if (!IsOpen())
        GTEST_SKIP();
    const int a = Client(u"G1", 2, 1990);
    Current(a, "2010-01-01", 2);
    const int r = Statement("2011-01-05", kPoint1, kWorker2);
    Line(r, a, kNeedle, 6);
    Line(r, a, kConsultLawyer, 4);
    for (const auto& [name, bPeople, bCons] :
         {std::tuple{"PeriodMaterialsItems.golden.html", false, false},
          std::tuple{"PeriodConsultationsPeople.golden.html", true, true}}) {
        SCOPED_TRACE(name);
        auto report = bCons ? std::unique_ptr<CRUslugiMaterialy>(Build<CRReferAndCons>(1, 2011, bPeople))
                            : Build(1, 2011, bPeople);
        const std::string written = CString(html.GetString()).ToUtf8();
        if (std::getenv("PELMAR_UPDATE_GOLDEN") != nullptr)
            std::ofstream(Golden(name), std::ios::binary) << written;
        std::ifstream in(Golden(name), std::ios::binary);
        std::stringstream golden;
        golden << in.rdbuf();
        EXPECT_EQ(written, golden.str()) << "PELMAR_UPDATE_GOLDEN=1 writes the file anew";
    }
}

// The first expand link of the rows in the page.
CString ExpandLink(const CString& page, const char* title) {
    return LineLink(page, "+", title);
}

TEST_F(PeriodReportsTest, ExpandingALineRendersWithoutAStatementAndSurvivesARebuild) {
    if (!IsOpen())
        GTEST_SKIP();
    Materials();
    auto recording = ConnectRecording();
    ASSERT_NE(recording, nullptr);
    CxSQL::SetAppConnection(recording.get());
    auto report = Build(1, 2011, false);
    const CString link = ExpandLink(html.GetString(), "Шприц 1мл");
    ASSERT_FALSE(link.IsEmpty()) << "the type line starts collapsed";
    EXPECT_EQ(CString(html.GetString()).Find(u">Шприц 1мл<"), -1);
    const size_t sent = recording->statements.size();
    EXPECT_EQ(report->OnProcessURL(link), 1);
    EXPECT_EQ(recording->statements.size(), sent);
    CAccStringT page;
    report->RenderPage(page);
    EXPECT_NE(CString(page.GetString()).Find(u">Шприц 1мл<"), -1);
    // A new build keeps it open.
    BHTMLPARAM param = bhpShow;
    report->BuildReport(html, param);
    EXPECT_NE(CString(html.GetString()).Find(u">Шприц 1мл<"), -1);
    // A changed parameter drops the table: the old page's links are no longer the report's.
    report->OnModify(1, 1);
    EXPECT_EQ(report->OnProcessURL(link), 0);
    report->BuildReport(html, param);
    EXPECT_EQ(CString(html.GetString()).Find(u">Шприц 1мл<"), -1);
    CxSQL::SetAppConnection(&SQL());
}

TEST_F(PeriodReportsTest, AFailingStatementEndsWithTheErrorPage) {
    if (!IsOpen())
        GTEST_SKIP();
    Materials();
    Run(u"ALTER TABLE clientdatachanges DROP nLastLinkID");
    for (bool bPeople : {false, true}) {
        CRUslugiMaterialy report;
        report.m_dtFrom = CxOleDateTime(2011, 1, 1, 0, 0, 0);
        report.m_dtTo = CxOleDateTime(2011, 1, 31, 0, 0, 0);
        report.m_bPeople = bPeople;
        BHTMLPARAM param = bhpShow;
        try {
            report.BuildReport(html, param);
            ADD_FAILURE() << "a report of empty cells";
        } catch (const CString& page) {
            EXPECT_NE(page.Find(u"Возникла ошибка при формировании отчета"), -1);
            EXPECT_NE(page.Find(u"nLastLinkID"), -1) << "the server's error";
        }
    }
}

TEST_F(PeriodReportsTest, TheVulnerableGroupsAreThoseOfThePeriodsClientsAtTheChosenPoints) {
    if (!IsOpen())
        GTEST_SKIP();
    Materials();
    // W only at the point not chosen, V only after the period: neither adds a group.
    const int w = Client(u"W4", 2, 1990);
    Current(w, "2010-01-01", 4);
    Visit(w, "2011-01-12", kSyringe, 1, kPoint3);
    const int v = Client(u"V5", 2, 1990);
    Current(v, "2010-01-01", 8);
    Visit(v, "2011-03-01", kSyringe, 1);
    for (bool bPeople : {false, true}) {
        SCOPED_TRACE(bPeople);
        auto d = Build(1, 2011, bPeople);
        // X's, Y's, and Z's without a group record.
        CxTabLine* pGroups = FindLine(d->m_pTab->GetCols(), u"По уязвимой группе");
        ASSERT_NE(pGroups, nullptr);
        EXPECT_EQ(pGroups->GetSize(), 3);
        EXPECT_EQ(Cell(*d, u"Всего", u"ПИН"), bPeople ? 1 : 17);
        EXPECT_EQ(Cell(*d, u"Всего", u"СР"), bPeople ? 1 : 4);
    }
}

// The report's new and old clients come from its period record's clients table: a card is old when
// an earlier statement exists for its person, and a card without a birth year is a person of its
// own even beside an earlier card of the same code. The record's table is the one the report's
// statements read. The record's data is that of the person (the new-client mode 2): with each
// card's own first date (mode 0) A would be new though the same person was seen in 1995.
TEST_F(PeriodReportsTest, NewAndOldClientsComeFromThePeriodRecord) {
    if (!IsOpen())
        GTEST_SKIP();
    const int a = Client(u"P1", 1, 1980);
    const int b = Client(u"P1`2", 1, 1980, 1);
    const int c = Client(u"Q1", 2, 1985);
    const int d = Client(u"Q1`2", 2, 1985, 1);
    Run(u"UPDATE clientdata SET nBirthYear=NULL WHERE ROWID IN (" + Num(c) + u"," + Num(d) + u")");
    Visit(a, "2011-01-10", kSyringe, 3);
    Visit(b, "1995-03-03", kSyringe, 1, kPoint3);
    Visit(c, "2011-01-12", kSyringe, 4);
    Visit(d, "2000-01-01", kSyringe, 1, kPoint3);
    auto recording = ConnectRecording();
    ASSERT_NE(recording, nullptr);
    std::vector<std::string> read;
    recording->before = [&](const CString& sent) {
        std::smatch m;
        const std::string text = sent.ToUtf8();
        if (std::regex_search(text, m, std::regex("^SELECT .* FROM (\\S+) AS l JOIN ")))
            read.push_back(m[1].str());
    };
    const struct {
        bool bPeople;
        double fresh, old;
    } cases[] = {{false, 4, 3}, {true, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bPeople ? "people" : "items");
        read.clear();
        CxSQL::SetAppConnection(recording.get());
        auto report = Build(1, 2011, c.bPeople);
        CxSQL::SetAppConnection(&SQL());
        EXPECT_EQ(Cell(*report, u"Шприц 1мл", u"Новый клиент"), c.fresh);
        EXPECT_EQ(Cell(*report, u"Шприц 1мл", u"Старый клиент"), c.old);
        ASSERT_TRUE(report->m_period.has_value());
        EXPECT_TRUE(report->m_period->m_dtFrom == CxOleDateTime(2011, 1, 1, 0, 0, 0));
        EXPECT_TRUE(report->m_period->m_dtTo == CxOleDateTime(2011, 1, 31, 0, 0, 0));
        CString lines;
        ASSERT_TRUE(report->m_period->m_strings.Lookup(u"lines", lines));
        // Statements 1 and 3, both on the record's table.
        EXPECT_EQ(read, (std::vector<std::string>(2, lines.ToUtf8())));
    }
    recording->before = nullptr;
    CRepPeriodTables period(CxOleDateTime(2011, 1, 1, 0, 0, 0), CxOleDateTime(2011, 1, 31, 0, 0, 0));
    EXPECT_EQ(Run(u"SELECT nClientID,dFirstDate FROM " + period.GetClientsTable() + u" ORDER BY nClientID"),
              (Rows{{Num(a).ToUtf8(), "1995-03-03"},
                    {Num(b).ToUtf8(), "1995-03-03"},
                    {Num(c).ToUtf8(), "2011-01-12"},
                    {Num(d).ToUtf8(), "2000-01-01"}}));
    CRepBaseData cards(nullptr, period.m_dtFrom, period.m_dtTo);
    cards.m_dtProjectStart.SetDate(1900, 1, 1);
    EXPECT_EQ(Run(u"SELECT dFirstDate FROM " + cards.GetClientsTable() + u" WHERE nClientID=" + Num(a)),
              (Rows{{"2011-01-10"}}));
}

// A vulnerable group seen only on a client whose lines hold no item of the directory keeps its
// column, empty: the groups are those of the period's clients, whatever their items.
TEST_F(PeriodReportsTest, AGroupSeenOnlyOutsideTheDirectoryKeepsItsEmptyColumn) {
    if (!IsOpen())
        GTEST_SKIP();
    Materials();
    const int w = Client(u"W4", 2, 1990);
    Current(w, "2010-01-01", 4);
    Visit(w, "2011-01-12", 77, 5);
    for (bool bPeople : {false, true}) {
        SCOPED_TRACE(bPeople);
        auto d = Build(1, 2011, bPeople);
        auto& tab = *d->m_pTab;
        CxTabLine* pGroups = FindLine(tab.GetCols(), u"По уязвимой группе");
        ASSERT_NE(pGroups, nullptr);
        tab.Calculate();
        CxTabLine* pTotal = FindLine(tab.GetRows(), u"Всего");
        // Each group column's title and total: X's, Y's, Z's without a record and W's.
        std::vector<std::pair<std::string, double>> columns;
        const auto& ids = tab.GetCols().GetIDMap();
        for (POSITION pos = ids.GetStartPosition(); pos != nullptr;) {
            long nID = 0;
            CxTabLine* pLine = nullptr;
            ids.GetNextAssoc(pos, nID, pLine);
            if (pLine->GetParentLine() != pGroups)
                continue;
            xTabCell* pCell = tab.Get(pTotal->GetID(), nID);
            columns.emplace_back(pLine->GetTitle().value_or(CString()).ToUtf8(),
                                 pCell != nullptr ? pCell->dTotal : 0);
        }
        std::sort(columns.begin(), columns.end());
        const std::vector<std::pair<std::string, double>> expected = {
            {"", 0}, {"", 1}, {"ПИН", bPeople ? 1.0 : 17.0}, {"СР", bPeople ? 1.0 : 4.0}};
        EXPECT_EQ(columns, expected);
        EXPECT_EQ(Cell(*d, u"Всего", u"Женский"), bPeople ? 1 : 4);
    }
}

TEST_F(PeriodReportsTest, AClientIsNewOnlyWhenNoStatementCameBeforeThePeriod) {
    if (!IsOpen())
        GTEST_SKIP();
    const int a = Client(u"P1", 1, 1980);
    const int b = Client(u"P1`2", 1, 1980, 1); // the same person in another organisation
    const int c = Client(u"Q1", 2, 1985);
    Visit(a, "2011-01-10");
    Visit(b, "1995-03-03", kSyringe, 1, kPoint3);
    Visit(c, "2011-01-20");
    CRepPeriodTables period(CxOleDateTime(2011, 1, 1, 0, 0, 0), CxOleDateTime(2011, 1, 31, 0, 0, 0));
    const CString table = period.GetClientsTable();
    EXPECT_EQ(table, ClientsTableForPeriod(CxOleDateTime(2010, 1, 1, 0, 0, 0),
                                           CxOleDateTime(2010, 12, 31, 0, 0, 0)));
    EXPECT_EQ(Run(u"SELECT nClientID,dFirstDate FROM " + table + u" ORDER BY nClientID"),
              (Rows{{Num(a).ToUtf8(), "1995-03-03"},
                    {Num(b).ToUtf8(), "1995-03-03"},
                    {Num(c).ToUtf8(), "2011-01-20"}}));
    period.m_strings.SetAt(u"key", u"value");
    CString value;
    EXPECT_TRUE(period.m_strings.Lookup(u"key", value));
}

// The statements read the period's visit lines table, its clients' attributes numbered together:
// on a mixed world they give the rows the earlier forms gave (the visit lines joined at the moment,
// every client joined from the register's card, the four attributes grouped as they are, the
// vulnerable groups from the visit lines), run beside them at the moment the report sends them.
TEST_F(PeriodReportsTest, TheStatementsGiveTheRowsOfTheirEarlierForms) {
    if (!IsOpen())
        GTEST_SKIP();
    std::mt19937 random(11);
    const int sexes[] = {1, 2, 3, 9};
    const int items[] = {kSyringe, kNeedle, kCondom, kConsultHIV, kConsultLawyer};
    const int points[] = {kPoint1, kPoint2, kPoint3};
    const char* days[] = {"2010-11-20", "2010-12-05", "2010-12-31", "2011-01-01", "2011-01-17", "2011-02-03"};
    for (int i = 0; i < 60; ++i) {
        const int client =
            Client(u"R" + Num(i), sexes[random() % 4], random() % 4 == 0 ? 0 : 1960 + random() % 40);
        if (random() % 5 != 0)
            Current(client, "2009-01-01", 1 << (random() % 4));
        for (int v = 0, n = 1 + random() % 4; v < n; ++v) {
            const int r = Statement(days[random() % 6], points[random() % 3]);
            Line(r, client, items[random() % 5], 1 + random() % 40);
            if (random() % 2 == 0)
                Line(r, client, items[random() % 5], 1 + random() % 40);
        }
    }
    auto recording = ConnectRecording();
    ASSERT_NE(recording, nullptr);
    CxMySQL& sql = *recording;
    auto rows = [&](const CString& statement) {
        std::vector<std::string> out;
        CxResult result = sql.CxMySQL::Query(statement);
        EXPECT_TRUE(result.isValid()) << statement.ToUtf8();
        while (result.isValid() && result.FetchRow()) {
            std::string row;
            for (LONG c = 0; c < result.FieldsCount(); ++c)
                row += result.SFieldValue(c).ToUtf8() + "|";
            out.push_back(row);
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    const PeriodReportTables t;
    const CString period = PeriodReportWhere(t, CxOleDateTime(2010, 12, 1, 0, 0, 0),
                                             CxOleDateTime(2011, 1, 31, 0, 0, 0), CString());
    const CString clients =
        ClientsTableForPeriod(CxOleDateTime(2010, 12, 1, 0, 0, 0), CxOleDateTime(2011, 1, 31, 0, 0, 0));
    int compared = 0;
    recording->before = [&](const CString& sent) {
        const std::string text = sent.ToUtf8();
        std::smatch m;
        if (!std::regex_search(text, m,
                               std::regex("^SELECT (.*) FROM (\\S+) AS l JOIN (\\S+) AS Filter ON "
                                          "Filter.ROWID=l.nWorkPlace(.*) GROUP BY (.*)$")))
            return;
        const CString filter = CString::FromUtf8(m[3].str());
        // The chosen project, worker and items, on the register's tables.
        CString chosen = CString::FromUtf8(m[4].str());
        // The earlier form joined the clients table plainly.
        chosen.Replace(u" AND l.bNew IS NOT NULL", u"");
        chosen.Replace(u"l.nItem", u"dailyvisits.nItem");
        chosen.Replace(u"l.nProject", u"dailyreport.nProject");
        chosen.Replace(u"l.nWorker1", u"dailyreport.nWorker1");
        const std::string grouping = m[5].str();
        if (grouping == "l.nClientType") {
            // Statement 1.
            EXPECT_EQ(rows(sent), rows(ClientTypesStatement(t, filter, period + chosen)));
            ++compared;
            return;
        }
        const bool bPeople = grouping.find("nAttributes") == std::string::npos;
        const bool bCons = grouping.find(",l.nCount") != std::string::npos;
        sql.CxMySQL::Query(u"DROP TEMPORARY TABLE IF EXISTS earlier");
        ASSERT_TRUE(
            sql.CxMySQL::Query(
                   u"CREATE TEMPORARY TABLE earlier (PRIMARY KEY(nClientID)) SELECT clientdata.ROWID AS "
                   u"nClientID,"
                   u"clientdata.nSex,clientdata.nBirthYear,clientdatachanges.nClientType,IF(cli.dFirstDate "
                   u"BETWEEN '2010-12-01' AND '2011-01-31',1,0) AS bNew FROM clientdata JOIN " +
                   clients +
                   u" AS cli ON cli.nClientID=clientdata.ROWID LEFT JOIN clientdatachanges ON "
                   u"clientdatachanges.nLastLinkID=clientdata.ROWID")
                .isValid());
        CString quantity =
            bPeople ? CString(u"dailyvisits.nClientID")
                    : CString(bCons ? u"COUNT(*) AS nCount" : u"SUM(dailyvisits.nCount) AS nCount");
        CString old = bPeople ? CString(u"dailyvisits.nClientID,dailyvisits.nItem")
                              : CString(u"ca.nSex,ca.nBirthYear,ca.nClientType,dailyvisits.nItem,ca.bNew,"
                                        u"YEAR(dailyreport.dDate)");
        if (bCons) {
            quantity += u",dailyvisits.nCount AS nSubID";
            old += u",dailyvisits.nCount";
        }
        const CString earlier = u"SELECT " + quantity +
                                u",ca.nSex,ca.nBirthYear,ca.nClientType,dailyvisits.nItem,YEAR(MAX("
                                u"dailyreport.dDate)) AS nYear,ca.bNew "
                                u"FROM dailyreport JOIN dailyvisits ON "
                                u"dailyvisits.nReportID=dailyreport.ROWID JOIN earlier AS ca ON "
                                u"ca.nClientID=dailyvisits.nClientID JOIN " +
                                filter + u" AS Filter ON Filter.ROWID=dailyreport.nWorkPlace" + period +
                                chosen + u" GROUP BY " + old;
        const auto now = rows(sent), before = rows(earlier);
        EXPECT_GT(now.size(), 10u);
        EXPECT_EQ(now, before) << (bCons ? "consultations" : "materials")
                               << (bPeople ? ", people" : ", items");
        ++compared;
    };
    CxSQL::SetAppConnection(recording.get());
    for (bool bPeople : {false, true}) {
        Build(12, 2010, bPeople);
        Build<CRReferAndCons>(12, 2010, bPeople);
    }
    CxSQL::SetAppConnection(&SQL());
    recording->before = nullptr;
    EXPECT_EQ(compared, 8);
}

} // namespace periodreportstest
