// The coverage report on the report-data fixture: the figures of a small quarter, its periods,
// distinct counting, the filters and their notes, reading in pieces and a failing statement.

#include "tandor2/reports/CRep_OhvatZaPeriod.h"

#include "dbcore/sqlaccess/CxSQLProfileManager.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CxString.h"
#include "pelmarlib/html/CHTMLCtrl.h"
#include "pelmarlib/html/ReportParts.h"
#include "platform/web/EnginePicture.h"
#include "platform/web/WebEngine.h"
#include "platform/win/msg/EventLoop.h"
#include "platform/win/test/TestDriver.h"
#include "tandor2/database/CxMySQL.h"
#include "tandor2/reportengine/CRepField.h"
#include "tandor2/shell/ProgramOptions.h"
#include "tests/support/ControlLayout.h"
#include "tests/support/TestPaths.h"
#include "tests/support/mysql/ReportDataFixture.h"
#include "tests/tandor2/reports/CoverageSummary.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kSyringeType = 0x10001;
constexpr int kCondomType = 0x80001;
constexpr int kSyringes = rfMaterialSum | kSyringeType;
constexpr int kSyringeClients = rfMaterialCli | kSyringeType;
constexpr int kCondoms = rfMaterialSum | kCondomType;
constexpr int kSex = 20439;
constexpr int kPoint = 20581;
constexpr int kAgeGroup = 20573;
constexpr int kClients = 20441;
constexpr int kClientsShare = 20899;
constexpr int kUniqueClients = 20589;
constexpr int kContacts = 20568;
constexpr int kClientCode = 20437;

class TestCoverage : public CRep_OhvatZaPeriod {
public:
    BOOL CheckReportKind() override {
        m_pData->m_preset.Copy(preset);
        return TRUE;
    }
    Choices ReadChoices() override { return choices; }
    CRepBaseData* CreateReportData() override { return new CRepBaseData(nullptr, from, to, pSQL); }

    TNRepPresetEx2 preset;
    Choices choices;
    CxOleDateTime from{2011, 1, 1, 0, 0, 0};
    CxOleDateTime to{2011, 3, 31, 0, 0, 0};
    CxSQL* pSQL = nullptr;
};

// A connection whose report statements the server refuses.
class RefusingMySQL : public CxMySQL {
public:
    CxResult QueryStreamed(LPCTSTR) override {
        return CxMySQL::QueryStreamed(u"SELECT nothing FROM nowhere");
    }
};

using coveragesummary::SumLine;
using coveragesummary::SummaryLines;

void SetList(presets::xIDList& list, std::initializer_list<int> ids) {
    list.Copy(presets::xIDList(list.m_pszName));
    for (int id : ids)
        list.Add(id);
}

class CoverageReportTest : public ReportDataFixture {
protected:
    void SetUp() override {
        ReportDataFixture::SetUp();
        if (!IsOpen() || HasFatalFailure())
            return;
        app.InitStaticObjects(srgAll); // the registered fields join the catalogue
        app.m_points.AddElement(kPoint1)->value = u"ПОУ 1";
        app.m_points.AddElement(kPoint2)->value = u"ПОУ 2";
        SetList(report.preset.SumCols2, {kSyringeClients, kSyringes});
    }
    // A (male, 1981) came first in November 2010; B ("BB22") first in the quarter; B' is B's person
    // in another organisation, first in June 2010; C (sex 9) first in March.
    void Quarter() {
        a = Client(u"A1", 1, 1981);
        b = Client(u"BB22", 2, 1995);
        b2 = Client(u"bb22`5", 2, 1995, 1);
        c = Client(u"C3", 9, 1990);
        Visit(a, "2010-11-05", kSyringe, 1, kPoint1);
        Visit(a, "2011-01-10", kSyringe, 10, kPoint1);
        Visit(a, "2011-02-10", kSyringe, 5, kPoint1);
        Visit(a, "2011-02-20", kCondom, 3, kPoint2);
        Visit(b, "2011-01-15", kSyringe, 4, kPoint1);
        Visit(b2, "2010-06-01", kSyringe, 1, kPoint3);
        Visit(b2, "2011-03-01", kSyringe, 2, kPoint1);
        Visit(c, "2011-03-05", kSyringe, 1, kPoint2);
    }
    CString Build() {
        report.m_html.Empty();
        report.OnInitHTML(report.m_html);
        return report.m_html.GetString();
    }
    std::vector<std::string> Total(const CString& page) {
        for (const SumLine& line : SummaryLines(page))
            if (line.title == "Всего")
                return line.cells;
        ADD_FAILURE() << "no total line";
        return {};
    }
    TestCoverage report;
    int a = 0, b = 0, b2 = 0, c = 0;
};

TEST_F(CoverageReportTest, TheQuarterBySex) {
    Quarter();
    SetList(report.preset.SumRows, {kSex});
    SetList(report.preset.SumCols2, {kClients, kUniqueClients, kContacts, kSyringes, kClientsShare});
    // B and B' are one person; the share of clients is of the total line's clients.
    EXPECT_EQ(SummaryLines(Build()), (std::vector<SumLine>{
                                         {0, "Всего", {"4", "3", "6", "22", "100.00"}},
                                         {1, "Мужской", {"1", "1", "3", "15", "25.00"}},
                                         {1, "Женский", {"2", "1", "2", "6", "50.00"}},
                                         {1, "Неизвестно", {"1", "1", "1", "1", "25.00"}},
                                     }));
}

// Rows of an attribute at the period's end (the vulnerable group) with the card's sex and persons
// beside it: both client tables in one statement, each client once. Card attributes alone build
// no table of the attributes at the end.
TEST_F(CoverageReportTest, GroupsAtTheEndWithTheCardsSexAndPersons) {
    Quarter();
    constexpr int kRiskGroup = 20438;
    SetList(report.preset.SumRows, {kSex});
    SetList(report.preset.SumCols2, {kClients, kUniqueClients});
    Build();
    EXPECT_TRUE(Tables(u"\\_cache\\_dpd%").empty());
    EXPECT_TRUE(Tables(u"\\_cache\\_ds%").empty());
    // A a drug user since December, B a sex worker from February, B' without a row, C a drug user
    // from April, after the end: before his first date his oldest row holds.
    Dated(a, "2010-12-01", 1);
    Dated(b, "2011-02-01", 2);
    Dated(c, "2011-04-10", 1);
    SetList(report.preset.SumRows, {kRiskGroup, kSex});
    EXPECT_EQ(SummaryLines(Build()), (std::vector<SumLine>{
                                         {0, "Всего", {"4", "3"}},
                                         {1, "Не заполнена", {"1", "1"}},
                                         {2, "Женский", {"1", "1"}},
                                         {1, "ПИН", {"2", "2"}},
                                         {2, "Мужской", {"1", "1"}},
                                         {2, "Неизвестно", {"1", "1"}},
                                         {1, "СР", {"1", "1"}},
                                         {2, "Женский", {"1", "1"}},
                                     }));
}

TEST_F(CoverageReportTest, ClientSets) {
    Quarter();
    // Served in every month of the year up to the end of the quarter: a regular client.
    const int r = Client(u"R7", 1, 1970);
    for (int month = 0; month < 12; ++month) {
        char date[16];
        std::snprintf(date, sizeof date, "%04d-%02d-05", month < 9 ? 2010 : 2011, (month + 3) % 12 + 1);
        Visit(r, date, kSyringe, 1, kPoint1);
    }
    SetList(report.preset.SumRows, {kSex});
    SetList(report.preset.SumCols2, {kClients});
    const struct {
        const char* name;
        int set, mode;
        const char* total;
        const char16_t* heading;
    } cases[] = {
        {"all", 1, 0, "5", u"<h3>Все клиенты за период</h3>"},
        // B and C came first in the quarter; in the country B's person came in 2010.
        {"new", 2, 0, "2", u"<h3>Только новые клиенты</h3>"},
        {"new in the country", 2, 2, "1", u"Новые клиенты в рамках страны"},
        {"regular", 3, 0, "1", u"<h3>Только регулярные клиенты<sup>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        report.choices.nClientSet = c.set;
        report.choices.nNewClientMode = c.mode;
        const CString page = Build();
        EXPECT_EQ(Total(page), (std::vector<std::string>{c.total}));
        EXPECT_NE(page.Find(c.heading), -1) << page.ToUtf8();
        EXPECT_EQ(page.Find(u"Регулярные клиенты расчитаны для периода") >= 0, c.set == 3);
    }
}

// Cards of one code without a birth year or a sex are persons of their own: unique clients and
// who is new in the country count them apart.
TEST_F(CoverageReportTest, CardsWithoutBirthYearOrSexCountAsPersonsOfTheirOwn) {
    const int n = Client(u"N1", 1, 1980), n2 = Client(u"n1`5", 1, 1980, 1);
    const int y = Client(u"Y1", 2, 1980), y2 = Client(u"Y1`5", 2, 1980, 1);
    const int s = Client(u"S1", 1, 1985), s2 = Client(u"S1`7", 1, 1985, 1);
    Run(u"UPDATE clientdata SET nBirthYear=NULL WHERE ROWID IN (" + Num(y) + u"," + Num(y2) + u")");
    Run(u"UPDATE clientdata SET nSex=NULL WHERE ROWID IN (" + Num(s) + u"," + Num(s2) + u")");
    Visit(n, "2011-01-03", kSyringe, 1, kPoint1);
    Visit(n2, "2011-01-10", kSyringe, 1, kPoint1);
    Visit(y, "2011-01-05", kSyringe, 1, kPoint1);
    Visit(y2, "2011-01-06", kSyringe, 1, kPoint1);
    // Y1`5 came in 2010 already: only it is not new in the country.
    Visit(y2, "2010-06-01", kSyringe, 1, kPoint3);
    Visit(s, "2011-02-01", kSyringe, 1, kPoint2);
    Visit(s2, "2011-02-02", kSyringe, 1, kPoint2);
    SetList(report.preset.SumRows, {kPoint});
    SetList(report.preset.SumCols2, {kClients, kUniqueClients});
    const struct {
        const char* name;
        int set, mode;
        std::vector<std::string> total;
    } cases[] = {
        // N1 and n1`5 are one person; Y1, Y1`5, S1 and S1`7 four.
        {"all", 1, 0, {"6", "5"}},
        {"new in the country", 2, 2, {"5", "4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        report.choices.nClientSet = c.set;
        report.choices.nNewClientMode = c.mode;
        EXPECT_EQ(Total(Build()), c.total);
    }
}

// The new-client mode is set before the fields join the client table: a field that reads the
// first date then counts by the country's first date. Set after them, as the steps of a period
// are listed, the fields of a run's first period would read the organisation's first dates under
// the note "Новые клиенты в рамках страны".
TEST_F(CoverageReportTest, TheNewClientFieldFollowsTheNewClientMode) {
    Quarter();
    constexpr int kNewClient = 20444;
    SetList(report.preset.SumRows, {kNewClient});
    SetList(report.preset.SumCols2, {kClients});
    const struct {
        int mode;
        std::vector<std::string> fresh, old;
    } cases[] = {
        // B and C came first in the quarter; in the country B's person came in June 2010.
        {0, {"2"}, {"2"}},
        {2, {"1"}, {"3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        report.choices.nNewClientMode = c.mode;
        const std::vector<SumLine> lines = SummaryLines(Build());
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0].cells, (std::vector<std::string>{"4"}));
        // Old clients (group 0) sort before new ones.
        EXPECT_EQ(lines[1].cells, c.old) << lines[1].title;
        EXPECT_EQ(lines[2].cells, c.fresh) << lines[2].title;
    }
    // By month in the country's mode: B counts as old in January, the first period, as in the
    // others (by the organisation's first dates January would show her as new).
    report.choices.nNewClientMode = 2;
    report.preset.PeriodMode = 1;
    const std::vector<SumLine> lines = SummaryLines(Build());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].cells, (std::vector<std::string>{"2", "1", "2"}));
    EXPECT_EQ(lines[1].cells, (std::vector<std::string>{"2", "1", "1"})) << lines[1].title;
    EXPECT_EQ(lines[2].cells, (std::vector<std::string>{"&nbsp;", "&nbsp;", "1"})) << lines[2].title;
}

// A separator before a field the program no longer has leaves an empty last row group: its summary
// is the total line alone, with the figures of the whole period.
TEST_F(CoverageReportTest, AnEmptyLastRowGroupShowsItsTotalLine) {
    Quarter();
    SetList(report.preset.SumRows, {kSex, -1, 424242});
    SetList(report.preset.SumCols2, {kClients, kContacts});
    app.GetErrorMessage(TRUE);
    EXPECT_EQ(SummaryLines(Build()), (std::vector<SumLine>{
                                         {0, "Всего", {"4", "6"}},
                                         {1, "Мужской", {"1", "3"}},
                                         {1, "Женский", {"2", "2"}},
                                         {1, "Неизвестно", {"1", "1"}},
                                         {0, "Всего", {"4", "6"}},
                                     }));
    EXPECT_NE(app.GetErrorMessage(TRUE).Find(u"Отчет испорчен"), -1);
}

TEST_F(CoverageReportTest, DistinctCountsOnEveryLineAndSumsUpwards) {
    Quarter();
    // Rows by point: A was at both points, so it counts once under each and once in the total.
    SetList(report.preset.SumRows, {kPoint, kSex});
    SetList(report.preset.SumCols2, {kClients, kContacts});
    EXPECT_EQ(SummaryLines(Build()), (std::vector<SumLine>{
                                         {0, "Всего", {"4", "6"}},
                                         {1, "ПОУ 1", {"3", "4"}},
                                         {2, "Мужской", {"1", "2"}},
                                         {2, "Женский", {"2", "2"}},
                                         {1, "ПОУ 2", {"2", "2"}},
                                         {2, "Мужской", {"1", "1"}},
                                         {2, "Неизвестно", {"1", "1"}},
                                     }));
}

// Enough clients that the distinct values seen outgrow their first room many times over; every
// client comes to both points, so each of its two rows must find what the other one left.
TEST_F(CoverageReportTest, ThousandsOfClientsCountOnceEach) {
    CString clients = u"INSERT INTO clientdata (cClientCode,cOClientCode,nSex,nBirthYear) VALUES ";
    for (int i = 0; i < 3000; ++i)
        clients += CString(i > 0 ? u"," : u"") + u"('M" + Num(i) + u"','M" + Num(i) + u"'," + Num(1 + i % 2) +
                   u",1980)";
    Run(clients);
    for (int point : {kPoint1, kPoint2})
        Run(u"INSERT INTO dailyvisits (nReportID,nClientID,nItem,nCount) SELECT " +
            Num(Statement("2011-02-01", point)) + u",ROWID," + Num(kSyringe) + u",2 FROM clientdata");
    SetList(report.preset.SumRows, {kSex, -1, kPoint});
    SetList(report.preset.SumCols2, {kClients, kUniqueClients, kSyringes});
    EXPECT_EQ(SummaryLines(Build()), (std::vector<SumLine>{
                                         {0, "Всего", {"3000", "3000", "12000"}},
                                         {1, "Мужской", {"1500", "1500", "6000"}},
                                         {1, "Женский", {"1500", "1500", "6000"}},
                                         {0, "Всего", {"3000", "3000", "12000"}},
                                         {1, "ПОУ 1", {"3000", "3000", "6000"}},
                                         {1, "ПОУ 2", {"3000", "3000", "6000"}},
                                     }));
    EXPECT_EQ(report.m_nRowsRead, 6000);
}

TEST_F(CoverageReportTest, ReadingInPiecesGivesTheFiguresOfOneStatement) {
    Quarter();
    SetList(report.preset.SumRows, {kPoint, kSex, -1, kAgeGroup});
    SetList(report.preset.SumCols2, {kSyringeClients, kSyringes, kCondoms, kUniqueClients});
    const CString whole = Build();
    EXPECT_EQ(Total(whole), (std::vector<std::string>{"4", "22", "3", "3"}));
    for (int rows : {1, 2, 3}) {
        SCOPED_TRACE(rows);
        report.m_nPieceRows = rows;
        EXPECT_EQ(Build(), whole);
    }
}

// Grouped by client alone, the clients are read in two halves side by side: the figures are those
// of one statement, every client once.
TEST_F(CoverageReportTest, ReadingTheClientsInHalvesGivesTheFiguresOfOneStatement) {
    Quarter();
    SetList(report.preset.SumRows, {kSex, -1, kAgeGroup});
    SetList(report.preset.SumCols2,
            {kClients, kUniqueClients, kContacts, kSyringeClients, kSyringes, kCondoms});
    const CString halves = Build();
    EXPECT_EQ(Total(halves), (std::vector<std::string>{"4", "3", "6", "4", "22", "3"}));
    EXPECT_EQ(report.m_nRowsRead, 4);
    report.m_nPieceRows = 100; // one statement in one piece
    EXPECT_EQ(Build(), halves);
    EXPECT_EQ(report.m_nRowsRead, 4);
}

TEST_F(CoverageReportTest, PeriodsByMonthCountTheirOwnClients) {
    Quarter();
    SetList(report.preset.SumRows, {kSyringes});
    report.preset.PeriodMode = 1;
    const CString page = Build();
    // Clients and syringes of January, February and March.
    EXPECT_EQ(Total(page), (std::vector<std::string>{"2", "14", "1", "5", "2", "3"}));
    EXPECT_NE(page.Find(u">01.01.2011-31.01.2011<"), -1) << page.ToUtf8();
    EXPECT_NE(page.Find(u">01.03.2011-31.03.2011<"), -1);

    // Moved to whole months, with a note for each end that moved.
    report.from = CxOleDateTime(2011, 1, 15, 0, 0, 0);
    report.to = CxOleDateTime(2011, 3, 10, 0, 0, 0);
    const CString moved = Build();
    EXPECT_EQ(Total(moved), Total(page));
    EXPECT_NE(moved.Find(u"Дата начала периода принята 01.01.2011"), -1);
    EXPECT_NE(moved.Find(u"Дата конца периода принята 31.03.2011"), -1);
}

TEST_F(CoverageReportTest, PeriodsOfTheRun) {
    const auto D = [](int y, int m, int d) { return CxOleDateTime(y, m, d, 0, 0, 0); };
    const struct {
        const char* name;
        CxOleDateTime from, to;
        int mode;
        std::vector<std::pair<CxOleDateTime, CxOleDateTime>> periods;
    } cases[] = {
        {"one day", D(2011, 3, 5), D(2011, 3, 5), 0, {{D(2011, 3, 5), D(2011, 3, 5)}}},
        {"whole run", D(2011, 1, 1), D(2011, 3, 31), 0, {{D(2011, 1, 1), D(2011, 3, 31)}}},
        {"months",
         D(2011, 3, 1),
         D(2011, 5, 31),
         1,
         {{D(2011, 3, 1), D(2011, 3, 31)}, {D(2011, 4, 1), D(2011, 4, 30)}, {D(2011, 5, 1), D(2011, 5, 31)}}},
        // The last year ends on the run's end, not a year after its start.
        {"years",
         D(2010, 3, 1),
         D(2011, 12, 31),
         2,
         {{D(2010, 3, 1), D(2011, 2, 28)}, {D(2011, 3, 1), D(2011, 12, 31)}}},
        {"start after end", D(2011, 3, 6), D(2011, 3, 5), 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<DTX> periods = CoveragePeriods(c.from, c.to, c.mode);
        ASSERT_EQ(periods.size(), c.periods.size());
        for (size_t i = 0; i < periods.size(); ++i) {
            EXPECT_EQ(periods[i].from.Format(u"%Y-%m-%d"), c.periods[i].first.Format(u"%Y-%m-%d"));
            EXPECT_EQ(periods[i].to.Format(u"%Y-%m-%d"), c.periods[i].second.Format(u"%Y-%m-%d"));
        }
    }
}

TEST_F(CoverageReportTest, YearlyPeriodsStopAtTheChosenEnd) {
    Quarter();
    Visit(c, "2011-12-20", kSyringe, 7, kPoint2);
    Visit(c, "2012-01-20", kSyringe, 100, kPoint2);
    SetList(report.preset.SumRows, {kSyringes});
    report.preset.PeriodMode = 2;
    report.from = CxOleDateTime(2010, 3, 15, 0, 0, 0);
    report.to = CxOleDateTime(2011, 12, 10, 0, 0, 0);
    const CString page = Build();
    // November's visit of A in the first year (B' was at a point not chosen); the last year to 31
    // December, without January 2012.
    EXPECT_EQ(Total(page), (std::vector<std::string>{"2", "20", "2", "10"}));
    EXPECT_NE(page.Find(u">01.03.2011-31.12.2011<"), -1);
}

TEST_F(CoverageReportTest, StartAfterEndAndAFailingStatementShowTheFatalPage) {
    Quarter();
    SetList(report.preset.SumRows, {kSyringes});
    report.from = CxOleDateTime(2011, 4, 1, 0, 0, 0);
    CString page = Build();
    EXPECT_NE(page.Find(u"Дата начала периода позже даты окончания"), -1);
    EXPECT_TRUE(SummaryLines(page).empty());

    report.from = CxOleDateTime(2011, 1, 1, 0, 0, 0);
    RefusingMySQL refusing;
    ASSERT_TRUE(refusing.Connect(Settings().get()));
    report.pSQL = &refusing;
    page = Build();
    EXPECT_NE(page.Find(u"Возникла ошибка при формировании отчета"), -1);
    EXPECT_NE(page.Find(u"nowhere"), -1) << page.ToUtf8();
    EXPECT_TRUE(SummaryLines(page).empty());
}

TEST_F(CoverageReportTest, FiltersLimitTheRowsAndSayHowInTheNotes) {
    Quarter();
    // A statement of project bits 3 at point 1 by the second worker.
    const int r = Statement("2011-03-20", kPoint1, kWorker2, 3);
    Line(r, a, kSyringe, 50);
    SetList(report.preset.SumRows, {kSyringes});
    const struct {
        const char* name;
        int project;
        bool exact;
        int worker;
        const char* workerName;
        std::vector<std::string> total;
        const char16_t* note;
    } cases[] = {
        {"no filter", -1, false, 0, "", {"4", "72"}, nullptr},
        {"project 1 exactly",
         1,
         true,
         0,
         "",
         {"4", "22"},
         u"Обработаны только ведомости по проекту <b>Профилактика</b>. Точное соответствие"},
        {"project 1 partly",
         1,
         false,
         0,
         "",
         {"4", "72"},
         u"Обработаны только ведомости по проекту <b>Профилактика</b>. Частичное соответствие"},
        {"the second worker",
         -1,
         false,
         kWorker2,
         "Петров <b>",
         {"1", "50"},
         u"Показаны только визиты к социальному работнику <b>Петров &lt;b&gt;</b>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        report.choices.nProject = c.project;
        report.choices.bExact = c.exact;
        report.choices.nWorker = c.worker;
        report.choices.workerName = CString::FromUtf8(c.workerName);
        const CString page = Build();
        EXPECT_EQ(Total(page), c.total);
        if (c.note != nullptr) {
            EXPECT_NE(page.Find(c.note), -1) << page.ToUtf8();
        }
    }
}

TEST_F(CoverageReportTest, TitleNotesAreNumberedOnceEach) {
    Quarter();
    SetList(report.preset.SumRows, {kSyringes});
    SetList(report.preset.SumGroup, {kClients});
    report.preset.PeriodMode = 1;
    report.choices.nProject = 1;
    report.from = CxOleDateTime(2011, 1, 15, 0, 0, 0);
    const CString page = Build();
    // Moved start, points, alternative grouping, then the project note of every month once.
    EXPECT_NE(page.Find(u"<sup>1,2,3,4</sup><h3>Все клиенты за период</h3>"), -1) << page.ToUtf8();
    EXPECT_NE(page.Find(u"Включена альтернативная группировка записей"), -1);
}

// A preset the user keeps in the profile builds the same page once the profile is read again.
TEST_F(CoverageReportTest, AUserPresetBuildsTheSamePageAfterTheProfileIsReadAgain) {
    Quarter();
    TNRepPresetEx2 mine;
    mine.Title = u"Мой охват";
    mine.RecordType = 2;
    mine.PeriodMode = 1;
    SetList(mine.SumRows, {kSex, -1, kPoint});
    SetList(mine.SumCols2, {kClients, kUniqueClients, kContacts, kSyringes});
    report.preset.Copy(mine);
    const CString page = Build();
    ASSERT_FALSE(SummaryLines(page).empty());
    {
        TNReportPresets2Ex stored;
        ASSERT_TRUE(stored.Load());
        stored.m_Presets.Add(mine);
        ASSERT_TRUE(stored.Save());
    }
    TNReportPresets2Ex reloaded;
    ASSERT_TRUE(reloaded.Load());
    const int found = reloaded.FindTitle(u"Мой охват");
    ASSERT_GE(found, 0);
    report.preset.Copy(reloaded.m_Presets[found]);
    EXPECT_EQ(Build(), page);
}

// In the program the profile lives on the report's own connection, which is busy with the rows
// while they arrive: the option that clips codes and point names is read before that, once.
TEST_F(CoverageReportTest, TheClipOptionIsReadFromTheProfileBeforeTheRowsArrive) {
    Quarter();
    Run(u"UPDATE dir SET cString='ПОУ 1`7' WHERE ROWID=" + Num(kPoint1));
    // The fixture's own table "profiles" has another shape.
    Run(u"CREATE TABLE userprofiles (cUser char(32), cPath varchar(255), cValue mediumtext, UNIQUE KEY "
        u"cUser (cUser,cPath))");
    app.SetProfileManager(new CxSQLProfileManager(&SQL(), u"userprofiles", u"root"));
    COption_RepParam options(nullptr);
    COption_RepParam* saved = cfgRepParam;
    cfgRepParam = &options;
    options.ClipClientCode.Set(1);
    SetList(report.preset.Detailed, {kClientCode});
    SetList(report.preset.SumRows, {kPoint});
    SetList(report.preset.SumCols2, {kClients});
    app.GetErrorMessage(TRUE);
    const CString page = Build();
    const CString errors = app.GetErrorMessage(TRUE);
    cfgRepParam = saved;
    EXPECT_TRUE(errors.IsEmpty()) << errors.ToUtf8();
    EXPECT_NE(page.Find(u"<td class=\"Dcl\">C3</td>"), -1) << page.ToUtf8();
    const std::vector<SumLine> expected = {{0, "Всего", {"4"}}, {1, "ПОУ 1", {"3"}}, {1, "ПОУ 2", {"2"}}};
    EXPECT_EQ(SummaryLines(page), expected);
}

// The client table in parts: each part holds its clients and the whole summary; the parts together
// hold every client once, in order.
TEST_F(CoverageReportTest, TheClientTableInPartsHoldsEveryClientAndEachTheWholeSummary) {
    Quarter();
    SetList(report.preset.Detailed, {kClientCode});
    SetList(report.preset.SumRows, {kPoint});
    SetList(report.preset.SumCols2, {kClients});
    reportparts::SetPartChars(1);
    const CString page = Build();
    reportparts::SetPartChars(0);
    const auto clients = [](const CString& text) {
        std::vector<std::string> codes;
        const std::string html = text.ToUtf8();
        const std::string cell = "<td class=\"Dcl\">";
        for (size_t pos = 0; (pos = html.find(cell, pos)) != std::string::npos;) {
            pos += cell.size();
            codes.push_back(html.substr(pos, html.find("</td>", pos) - pos));
        }
        return codes;
    };
    const std::vector<std::string> all = clients(page);
    ASSERT_GE(all.size(), 2u) << page.ToUtf8();
    CReportParts parts;
    ASSERT_TRUE(parts.Load(page)) << page.ToUtf8();
    ASSERT_EQ(parts.GetPartCount(), static_cast<int>(all.size()));
    std::vector<std::string> shown;
    for (int n = 0; n < parts.GetPartCount(); ++n) {
        const CString part = parts.GetPart(n);
        const auto codes = clients(part);
        EXPECT_EQ(codes.size(), 1u) << n;
        shown.insert(shown.end(), codes.begin(), codes.end());
        EXPECT_EQ(SummaryLines(part), SummaryLines(page)) << n;
    }
    EXPECT_EQ(shown, all);
}

std::filesystem::path Golden(const char* name) {
    return std::filesystem::path(testsupport::SourceDir()) / "tandor2" / "reports" / name;
}

TEST_F(CoverageReportTest, WholePagesMatchTheirGoldenFiles) {
    Quarter();
    SetList(report.preset.SumCols2, {kClients, kSyringes});
    for (bool bPivot : {false, true}) {
        const char* name = bPivot ? "CoveragePivot.golden.html" : "CoverageBySex.golden.html";
        SCOPED_TRACE(name);
        report.preset.PivotMode = bPivot;
        // Laid out for pivot tables the point and the age group are columns of the sex lines.
        SetList(report.preset.SumRows, bPivot ? std::initializer_list<int>{kSex, kPoint, kAgeGroup}
                                              : std::initializer_list<int>{kSex});
        const std::string written = Build().ToUtf8();
        if (std::getenv("PELMAR_UPDATE_GOLDEN") != nullptr)
            std::ofstream(Golden(name), std::ios::binary) << written;
        std::ifstream in(Golden(name), std::ios::binary);
        std::stringstream golden;
        golden << in.rdbuf();
        EXPECT_EQ(written, golden.str()) << "PELMAR_UPDATE_GOLDEN=1 writes the file anew";
    }
}

// The page as a person sees it, drawn by the real HTML engine: a detailed table with two summary
// groups, and the months of a quarter side by side.
TEST_F(CoverageReportTest, PicturesOfTheDetailedTableAndOfAMonthlySplit) {
    Quarter();
    platform::test::BeginTest([](const char* message) { ADD_FAILURE() << "window system: " << message; });
    const auto pumpUntil = [](const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            platform::wnd::QtWaitForEvents(20);
            platform::test::RunUntilIdle();
        }
        return true;
    };
    CWnd owner;
    ASSERT_TRUE(
        owner.CreateEx(0, u"STATIC", u"report", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1000, 900), nullptr, 0));
    CHTMLCtrl html;
    ASSERT_EQ(html.Create(&owner), 1);
    html.MoveWindow(0, 0, 1000, 900);
    ASSERT_TRUE(pumpUntil([&] { return html.HasDocument() != FALSE; }));
    const char* out = std::getenv("PELMAR_TEST_OUTPUT");
    const std::filesystem::path folder(out != nullptr ? out : "test-output");
    std::filesystem::create_directories(folder);

    SetList(report.preset.Detailed, {kClientCode, kSex, kAgeGroup, kContacts});
    SetList(report.preset.SumRows, {kSex, kAgeGroup, -1, kPoint});
    SetList(report.preset.SumCols2, {kClients, kUniqueClients, kContacts, kSyringes, kClientsShare});
    const CString detailed = Build();
    ASSERT_NE(detailed.Find(u"C3"), -1) << detailed.ToUtf8();
    html.SetHTML(detailed);
    ASSERT_TRUE(pumpUntil([&] {
        CString body;
        html.GetBrowserHTML(body);
        return body.Find(u"C3") >= 0;
    }));
    ExpectDrawnWindowSound(owner.m_hWnd);
    // The detailed table's client rows, then the summary by sex and age group and the one by point.
    {
        CString body;
        html.GetBrowserHTML(body);
        for (const char16_t* text :
             {u"BB22", u"Мужской", u"2 и старше", u"Неизвестно", u"ПОУ 1", u"ПОУ 2", u"100.00"})
            EXPECT_GE(body.Find(text), 0) << CString(text).ToUtf8();
    }
    EXPECT_TRUE(platform::web::SaveEnginePicture(
        *html.GetEngine(), (folder / "tandor2-coverage-detailed.png").string().c_str()));

    report.preset.PeriodMode = 1;
    SetList(report.preset.SumRows, {kSex});
    const CString monthly = Build();
    EXPECT_EQ(monthly.Find(u"C3"), -1); // no detailed table when split
    html.SetHTML(monthly);
    ASSERT_TRUE(pumpUntil([&] {
        CString body;
        html.GetBrowserHTML(body);
        return body.Find(u"Неизвестно") >= 0 && body.Find(u"C3") < 0;
    }));
    ExpectDrawnWindowSound(owner.m_hWnd);
    // The quarter's three months side by side.
    {
        CString body;
        html.GetBrowserHTML(body);
        for (const char16_t* text :
             {u"01.01.2011-31.01.2011", u"01.02.2011-28.02.2011", u"01.03.2011-31.03.2011"})
            EXPECT_GE(body.Find(text), 0) << CString(text).ToUtf8();
    }
    EXPECT_TRUE(platform::web::SaveEnginePicture(*html.GetEngine(),
                                                 (folder / "tandor2-coverage-monthly.png").string().c_str()));
    html.DestroyWindow();
    owner.DestroyWindow();
    platform::test::EndTest();
}

} // namespace
