// The visit reports on the report-data fixture: the columns' SQL and cells, the latest rows of the
// history tables, the periods of the documents, the notes, the visit summary with its month
// columns, new and regular clients, the summary by years and a failing statement.

#include "tandor2/reports/CRepVisitsDoc.h"

#include "dbcore/sqlaccess/CSimpleSelect.h"
#include "pelmarlib/dbmodel/CCacheTablesClear.h"
#include "pelmarlib/html/ReportParts.h"
#include "tests/support/TestPaths.h"
#include "tests/support/mysql/ReportDataFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using Preset = xTNReportPresets::xTNRepPreset;

Preset MakePreset(std::initializer_list<int> detailed, std::initializer_list<int> summary) {
    Preset preset;
    preset.Title = u"Тест";
    for (int id : detailed)
        preset.Detailed.Add(id);
    for (int id : summary)
        preset.Summary.Add(id);
    return preset;
}

// The report over a fixed period with a fixed preset, without a view.
template <class Doc> class Fixed : public Doc {
public:
    CRepBaseData* CreateReportData() override { return new CRepVisitsRunData(nullptr, from, to); }
    BOOL CheckReportKind() override {
        this->RunData()->m_visitPreset = preset;
        return TRUE;
    }
    std::string Build() {
        if (this->m_columns.GetSize() == 0)
            this->OnInitColumns();
        this->m_html.Empty();
        this->OnInitHTML(this->m_html);
        return CString(this->m_html.GetString()).ToUtf8();
    }
    CxOleDateTime from{2011, 1, 1, 0, 0, 0};
    CxOleDateTime to{2011, 3, 31, 0, 0, 0};
    Preset preset;
};

// The texts of the cells of each table row, "|"-joined, of every table of the page in order; the
// notes at the end are left out.
std::vector<std::string> Rows(const std::string& page) {
    const std::string html = page.substr(0, page.find("<table cellpadding=\"5\""));
    std::vector<std::string> rows;
    for (size_t pos = 0; (pos = html.find("<tr", pos)) != std::string::npos;) {
        const size_t end = html.find("</tr>", pos);
        std::string row;
        const std::string cells = html.substr(pos, end - pos);
        for (size_t c = 0; (c = cells.find("<td", c)) != std::string::npos;) {
            const size_t open = cells.find('>', c) + 1;
            const size_t close = cells.find("</td>", open);
            std::string text = cells.substr(open, close - open);
            // Note numbers are part of the header text.
            row += (row.empty() ? "" : "|") + text;
            c = close;
        }
        rows.push_back(row);
        pos = end;
    }
    return rows;
}

bool Has(const std::vector<std::string>& rows, const std::string& row) {
    return std::find(rows.begin(), rows.end(), row) != rows.end();
}

std::filesystem::path Golden(const char* name) {
    return std::filesystem::path(testsupport::SourceDir()) / "tandor2" / "reports" / name;
}

void ExpectGolden(const std::string& written, const char* name) {
    if (std::getenv("PELMAR_UPDATE_GOLDEN") != nullptr)
        std::ofstream(Golden(name), std::ios::binary) << written;
    std::ifstream in(Golden(name), std::ios::binary);
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(written, golden.str()) << "PELMAR_UPDATE_GOLDEN=1 writes the file anew";
}

class VisitReportsTest : public ReportDataFixture {
protected:
    void SetUp() override {
        ReportDataFixture::SetUp();
        if (!IsOpen() || HasFatalFailure())
            return;
        for (int point : {int(kPoint1), int(kPoint2), int(kPoint4)})
            app.m_points.AddElement(point)->value = u"ПОУ";
    }
    // One row of a statement the test builds itself.
    std::vector<Row> Query(const CString& sql) { return Run(sql); }
};

// ---- columns

TEST_F(VisitReportsTest, ColumnsSelectAndShowTheirCells) {
    if (!IsOpen())
        GTEST_SKIP();
    CRepVisitsRunData data(nullptr, CxOleDateTime(2010, 1, 1, 0, 0, 0), CxOleDateTime(2010, 12, 31, 0, 0, 0));
    struct Case {
        Cxrp* column;
        const char16_t* fragment;
    };
    CxrpMat mat(65536);
    CxrpMonth may(CxOleDateTime(2010, 5, 17, 0, 0, 0));
    CxrpClients clients;
    for (const Case& c : {Case{&mat, u"SUM(IF(_cache_fast.nType=65536,nCount,0)) AS SUM_m65536x"},
                          Case{&may, u"AS SUM_d5x_2010x"},
                          Case{&clients, u"COUNT(DISTINCT _cache_fast.nClientID ) AS nClients"}}) {
        CSimpleSelect select;
        c.column->AddToSelect(1, select, &data);
        EXPECT_NE(select.Build(u"_cache_fast").Find(c.fragment), -1) << CString(c.fragment).ToUtf8();
    }
    EXPECT_EQ(may.GetTitle(), CString(u"5.2010"));
    EXPECT_EQ(CountText(12.0), CString(u"12"));
    EXPECT_EQ(CountText(0), CString(u"&nbsp;"));
    EXPECT_EQ(CountText(2.5), CString(u"2.5"));

    // Ages at the period end: 100 or more is no age; a birth year of 0 is the unknown group.
    CxResult years = SQL().Query(u"SELECT 1990 AS nBirthYear UNION ALL SELECT 1905 UNION ALL SELECT 0");
    CxrpAge2 age;
    CxrpAgeGroup2 group;
    CSimpleSelect ignored;
    age.AddToSelect(1, ignored, &data);
    group.AddToSelect(1, ignored, &data);
    age.m_pResult = group.m_pResult = &years;
    std::vector<std::string> shown;
    while (years.FetchRow(-1))
        shown.push_back(age.GetDetValue().ToUtf8() + "/" + group.GetDetValue().ToUtf8());
    EXPECT_EQ(shown,
              (std::vector<std::string>{"20/20-24", "-/Возраст не определен", "-/Возраст не определен"}));

    // A chain of eleven links from a town to its region is broken; a town not in the table has no key.
    Run(u"INSERT INTO towns VALUES (500,0,'Верх','')");
    for (int i = 501; i <= 511; ++i)
        Run(u"INSERT INTO towns VALUES (" + Num(i) + u"," + Num(i - 1) + u",'Звено','')");
    CxrpOBL region;
    CSimpleSelect select;
    region.AddToSelect(0, select, &data);
    CxResult towns =
        SQL().Query(u"SELECT 511 AS nTownID UNION ALL SELECT 510 UNION ALL SELECT 11 UNION ALL SELECT 9999");
    region.m_pResult = &towns;
    std::vector<std::string> regions;
    while (towns.FetchRow(-1))
        regions.push_back(region.GetSumTitle().ToUtf8() + "/" + std::to_string(region.GetKey()));
    EXPECT_EQ(regions, (std::vector<std::string>{"Ошибка/0", "Верх/500", "Сев/1", "Ошибка/-1"}));

    // A row of the same client as the row before is a repeated one, compared in the program; a new
    // result starts afresh.
    CxrpPOSH point;
    std::vector<int> repeated;
    for (int pass = 0; pass < 2; ++pass) {
        CxResult clients = SQL().Query(
            u"SELECT 5 AS nPoshClientID UNION ALL SELECT 5 UNION ALL SELECT 6 UNION ALL SELECT 5");
        point.Bind(&clients);
        while (clients.FetchRow(-1)) {
            repeated.push_back(point.IsRepeatedRow());
            EXPECT_EQ(point.IsRepeatedRow(), repeated.back()); // asked twice, the same row
        }
    }
    EXPECT_EQ(repeated, (std::vector<int>{0, 1, 0, 0, 0, 1, 0, 0}));
}

TEST_F(VisitReportsTest, TheRunsCodeTrimmingCutsCodesAndPointsAtTheLastBackquote) {
    if (!IsOpen())
        GTEST_SKIP();
    CRepVisitsRunData data(nullptr, CxOleDateTime(2010, 1, 1, 0, 0, 0), CxOleDateTime(2010, 12, 31, 0, 0, 0));
    CxrpClientOLDID code;
    CxrpFirstPOU point;
    CSimpleSelect ignored;
    code.AddToSelect(1, ignored, &data);
    point.AddToSelect(1, ignored, &data);
    // No backquote, a received code's suffix, a suffix after a code that had one already.
    const std::vector<std::string> stored{"AB12", "AB12`3", "AB12`1.4`7"};
    for (int on : {0, 1}) {
        SCOPED_TRACE(on);
        data.m_bClipCodes = on;
        CxResult rows = SQL().Query(u"SELECT 'AB12' AS cOClientCode,'ПОУ' AS cWorkPlace UNION ALL SELECT "
                                    u"'AB12`3','ПОУ`3' UNION ALL SELECT 'AB12`1.4`7','ПОУ`1.4`7'");
        code.m_pResult = point.m_pResult = &rows;
        std::vector<std::string> codes, points;
        while (rows.FetchRow(-1)) {
            codes.push_back(code.GetDetValue().ToUtf8());
            points.push_back(point.GetDetValue().ToUtf8());
        }
        EXPECT_EQ(codes, on ? (std::vector<std::string>{"AB12", "AB12", "AB12`1.4"}) : stored);
        EXPECT_EQ(points, on ? (std::vector<std::string>{"ПОУ", "ПОУ", "ПОУ`1.4"})
                             : (std::vector<std::string>{"ПОУ", "ПОУ`3", "ПОУ`1.4`7"}));
    }
}

TEST_F(VisitReportsTest, LatestHistoryRowsAreSharedAndOnePerClient) {
    if (!IsOpen())
        GTEST_SKIP();
    const int a = Client(u"A1", 1, 1980);
    const int b = Client(u"B1", 2, 1985);
    // A: every row after the period end, so the earliest; B: two rows on the latest date.
    Run(u"INSERT INTO socialstatus (nClientID,dDate,nEploymentStatus,nEducationLevel) VALUES (" + Num(a) +
        u",'2012-06-01',4,4),(" + Num(a) + u",'2012-01-01',3,3),(" + Num(b) + u",'2010-02-01',1,1),(" +
        Num(b) + u",'2010-05-01',2,2),(" + Num(b) + u",'2010-05-01',5,5),(" + Num(b) + u",'2011-01-01',6,6)");
    CRepVisitsRunData data(nullptr, CxOleDateTime(2010, 1, 1, 0, 0, 0), CxOleDateTime(2010, 12, 31, 0, 0, 0));
    CxrpEploymentStatus employment;
    CxrpEducationLevel education;
    CSimpleSelect select;
    employment.AddToSelect(1, select, &data);
    education.AddToSelect(1, select, &data);
    const CString sql = select.Build(u"_cache_clients");
    int joins = 0;
    for (int at = 0; (at = sql.Find(u"LEFT JOIN", at)) != -1; ++at)
        ++joins;
    EXPECT_EQ(joins, 1) << sql.ToUtf8();
    const CString table = data.RunTable(u"!SELECT 1"); // a second table gets a name of its own
    EXPECT_EQ(sql.Find(table), -1);
    const std::string latest =
        sql.Mid(sql.Find(u"LEFT JOIN ") + 10, sql.Find(u" ON ") - sql.Find(u"LEFT JOIN ") - 10).ToUtf8();
    const auto rows = Query(u"SELECT nClientID,nEploymentStatus FROM " + CString::FromUtf8(latest) +
                            u" ORDER BY nClientID");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(*rows[0][1], "3");
    EXPECT_EQ(*rows[1][1], "5");
}

// The risk group at the period end, its table built on another connection's data first as the
// run builds it: the latest row dated up to the end, else the earliest, of one date the last
// entered; a NULL group stays NULL and a group 0 stays 0.
TEST_F(VisitReportsTest, TheRiskGroupIsTheClientsRowAtThePeriodEnd) {
    if (!IsOpen())
        GTEST_SKIP();
    struct Case {
        const char* code;
        std::vector<std::pair<const char*, int>> rows; // date, group (-1: NULL)
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"AFTER", {{"2012-06-01", 4}, {"2012-01-01", 2}}, "2"},
        {"BOTH", {{"2010-02-01", 1}, {"2010-12-31", 8}, {"2011-01-01", 16}}, "8"},
        {"NULL", {{"2010-03-01", -1}}, std::nullopt},
        {"ZERO", {{"2010-03-01", 0}}, "0"},
        {"SAMEDAY", {{"2010-04-01", 1}, {"2010-04-01", 2}}, "2"},
    };
    std::vector<int> ids;
    for (const Case& c : cases) {
        ids.push_back(Client(CString::FromUtf8(c.code), 1, 1980));
        for (const auto& [date, group] : c.rows)
            Run(u"INSERT INTO clientdatachanges (nClientID,dDate,nClientType) VALUES (" + Num(ids.back()) +
                u",'" + CString::FromUtf8(date) + u"'," + (group < 0 ? CString(u"NULL") : Num(group)) + u")");
    }
    const CxOleDateTime start(2010, 1, 1, 0, 0, 0), end(2010, 12, 31, 0, 0, 0);
    CxrpRiscGroup risk;
    {
        CRepBaseData other(nullptr, start, end);
        const auto step = risk.CacheTablesStep();
        ASSERT_TRUE(static_cast<bool>(step));
        step(other);
    }
    CRepVisitsRunData data(nullptr, start, end);
    CSimpleSelect select;
    risk.AddToSelect(1, select, &data);
    const CString sql = select.Build(u"_cache_clients");
    const int join = sql.Find(u"LEFT JOIN ");
    ASSERT_GE(join, 0) << sql.ToUtf8();
    const CString table = sql.Mid(join + 10, sql.Find(u" ON ", join) - join - 10);
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto rows = Query(u"SELECT nClientType FROM " + table + u" WHERE nClientID=" + Num(ids[i]));
        ASSERT_EQ(rows.size(), 1u) << cases[i].code;
        EXPECT_EQ(rows[0][0], cases[i].expected) << cases[i].code;
    }
}

// ---- periods, generated columns and notes

TEST_F(VisitReportsTest, PeriodsAndGeneratedColumns) {
    if (!IsOpen())
        GTEST_SKIP();
    struct Case {
        CxOleDateTime end;
        const char* from;
        const char* to;
    };
    for (const Case& c : {Case{CxOleDateTime(2010, 5, 20, 0, 0, 0), "2009-06-01", "2010-05-31"},
                          Case{CxOleDateTime(2012, 2, 3, 0, 0, 0), "2011-03-01", "2012-02-29"},
                          Case{CxOleDateTime(2011, 12, 1, 0, 0, 0), "2011-01-01", "2011-12-31"}}) {
        Fixed<CRepVisitsRegDoc> regular;
        CxObj<CRepBaseData*> data;
        data = regular.CreateReportData();
        regular.m_pData = data.m_pObj;
        regular.RunData()->m_dtEnd = c.end;
        regular.OnPreparePeriod();
        EXPECT_EQ(regular.RunData()->m_dtStart.Format(u"%Y-%m-%d").ToUtf8(), c.from);
        EXPECT_EQ(regular.RunData()->m_dtEnd.Format(u"%Y-%m-%d").ToUtf8(), c.to);
        regular.m_pData = nullptr;
    }
    struct Months {
        CxOleDateTime from, to;
        std::vector<std::string> titles;
    };
    for (const Months& m :
         {Months{CxOleDateTime(2011, 1, 15, 0, 0, 0),
                 CxOleDateTime(2011, 3, 10, 0, 0, 0),
                 {"1.2011", "2.2011", "3.2011"}},
          Months{
              CxOleDateTime(2010, 12, 2, 0, 0, 0), CxOleDateTime(2011, 1, 1, 0, 0, 0), {"12.2010", "1.2011"}},
          Months{CxOleDateTime(2011, 4, 2, 0, 0, 0), CxOleDateTime(2011, 4, 29, 0, 0, 0), {"4.2011"}}}) {
        Fixed<CRep_Tandor_VisSummary> summary;
        CxObj<CRepBaseData*> data;
        data = new CRepVisitsRunData(nullptr, m.from, m.to);
        summary.m_pData = data.m_pObj;
        summary.OnLoadMat();
        std::vector<std::string> titles;
        for (INT_PTR i = 0; i < summary.RunData()->m_detailColumns.GetSize(); ++i)
            titles.push_back(summary.RunData()->m_detailColumns[i]->GetTitle().ToUtf8());
        EXPECT_EQ(titles, m.titles);
        EXPECT_EQ(summary.RunData()->m_sumCountColumns.GetSize(), static_cast<INT_PTR>(m.titles.size()));
        summary.m_pData = nullptr;
    }
}

TEST_F(VisitReportsTest, CatalogueAndNotes) {
    if (!IsOpen())
        GTEST_SKIP();
    Fixed<CRepVisitsDoc> doc;
    doc.OnInitColumns();
    doc.OnInitColumns();
    std::set<std::string> classes;
    std::set<int> ids;
    for (INT_PTR i = 0; i < doc.m_columns.GetSize(); ++i) {
        classes.insert(typeid(*doc.m_columns[i]).name());
        ids.insert(doc.m_columns[i]->GetID());
    }
    EXPECT_EQ(doc.m_columns.GetSize(), 23);
    EXPECT_EQ(classes.size(), 23u);
    EXPECT_EQ(ids.size(), 23u);
    EXPECT_EQ(doc.m_catalogue.GetColumnID(0), 7346);
    EXPECT_EQ(doc.m_catalogue.GetColumnUsage(22), 2);

    CxObj<CRepBaseData*> data;
    data = doc.CreateReportData();
    doc.m_pData = data.m_pObj;
    CRepVisitsRunData& run = *doc.RunData();
    EXPECT_EQ(run.AddNote(u""), -1);
    EXPECT_EQ(run.AddNote(u"первая"), 1);
    EXPECT_EQ(run.AddNote(u"вторая"), 2);
    EXPECT_EQ(run.AddNote(u"первая"), 1);
    doc.LoadReportTemplate();
    run.m_detailColumns.Add(doc.FindColumn(7732));
    run.m_detailColumns.Add(doc.FindColumn(7347));
    run.m_detailColumns.Add(doc.FindColumn(7776));
    CAccStringT header;
    doc.BuildHeader(header);
    EXPECT_EQ(Rows(CString(header.GetString()).ToUtf8()),
              (std::vector<std::string>{
                  "Возрастная группа<sup>3</sup>|Пол клиента|Возрастная группа 2<sup>3</sup>"}));
    doc.m_pData = nullptr;
}

// ---- builds

class VisitBuildTest : public VisitReportsTest {
protected:
    // January to March 2011: a man in January and twice in February, a woman in January and
    // March, a client of unknown sex in March; a man seen only in 2010.
    void SeedQuarter() {
        m = Client(u"M1", 1, 1980);
        f = Client(u"F1", 2, 1990);
        u = Client(u"U1", 9, 1970);
        old = Client(u"O1", 1, 1960);
        Visit(old, "2010-06-01");
        Visit(m, "2011-01-10", kSyringe, 5);
        Visit(m, "2011-02-03", kSyringe, 2);
        Visit(m, "2011-02-20", kCondom, 3, kPoint2);
        Visit(f, "2011-01-11", kNeedle, 1, kPoint4);
        Visit(f, "2011-03-01", kConsultHIV, 2 | 32);
        Visit(u, "2011-03-05", kSyringe, 1);
        Visit(u, "2011-03-06", kSyringe, 1, kPoint3); // a point not chosen
    }
    int m = 0, f = 0, u = 0, old = 0;
};

TEST_F(VisitBuildTest, VisitSummaryCountsVisitsPerMonthAndSex) {
    if (!IsOpen())
        GTEST_SKIP();
    SeedQuarter();
    Fixed<CRep_Tandor_VisSummary> report;
    report.preset = MakePreset({7347, 1811}, {7347, 1563});
    const std::string page = report.Build();
    const auto rows = Rows(page);
    // Detail: code order, the months after the preset's columns; summary: by sex.
    EXPECT_TRUE(Has(rows, "Пол клиента|Визитов|1.2011<sup>2</sup>|2.2011<sup>2</sup>|3.2011<sup>2</sup>"))
        << page;
    EXPECT_TRUE(Has(rows, "Женский|2|1|&nbsp;|1")) << page;
    EXPECT_TRUE(Has(rows, "Мужской|3|1|2|&nbsp;")) << page;
    EXPECT_TRUE(Has(rows, "Неизвестно|1|&nbsp;|&nbsp;|1")) << page;
    EXPECT_TRUE(Has(rows, "Пол клиента|Клиентов|1.2011<sup>2</sup>|2.2011<sup>2</sup>|3.2011<sup>2</sup>"))
        << page;
    EXPECT_TRUE(Has(rows, "Мужской|1|1|2|&nbsp;")) << page;
    EXPECT_TRUE(Has(rows, "Женский|1|1|&nbsp;|1")) << page;
    EXPECT_TRUE(Has(rows, "Неизвестно|1|&nbsp;|&nbsp;|1")) << page;
    EXPECT_EQ(page.find("O1"), std::string::npos);
    EXPECT_NE(page.find("Количество визитов за месяц"), std::string::npos);
    ExpectGolden(page, "VisitSummary.golden.html");
    // The run's tables went with it.
    EXPECT_TRUE(Query(u"SHOW TABLES LIKE 'tmpT%'").empty());
    EXPECT_FALSE(SQL().Query(u"SELECT 1 FROM _cache_fast").isValid());
}

// The summary's clients are the clients table's: a card with no material or consultation line in
// any year is left out, one whose material line lies before the period is counted.
TEST_F(VisitBuildTest, VisitSummaryCountsTheCardsWithAMaterialOrConsultationLine) {
    if (!IsOpen())
        GTEST_SKIP();
    const int served = Client(u"S1", 2, 1985);
    const int earlier = Client(u"E1", 1, 1975);
    Visit(served, "2011-02-01", kFolder);
    Visit(earlier, "2010-05-01");
    Visit(earlier, "2011-03-02", kFolder);
    Fixed<CRep_Tandor_VisSummary> report;
    report.preset = MakePreset({7347, 1811}, {7347});
    const std::string page = report.Build();
    const auto rows = Rows(page);
    EXPECT_TRUE(Has(rows, "Мужской|1|&nbsp;|&nbsp;|1")) << page;
    EXPECT_FALSE(Has(rows, "Женский|1|&nbsp;|1|&nbsp;")) << page;
    EXPECT_EQ(rows.size(), 4u) << page;
}

// A client table in parts: every part holds the head, its own clients and the whole summary; the
// parts together hold every client row of the page once, in order.
TEST_F(VisitBuildTest, TheSummaryInPartsHoldsEveryClientRowAndTheWholeTotals) {
    if (!IsOpen())
        GTEST_SKIP();
    SeedQuarter();
    Fixed<CRep_Tandor_VisSummary> report;
    report.preset = MakePreset({7347, 1811}, {7347, 1563});
    reportparts::SetPartChars(1);
    const std::string page = report.Build();
    reportparts::SetPartChars(0);
    const CString whole = CString::FromUtf8(page);
    CReportParts parts;
    ASSERT_TRUE(parts.Load(whole)) << page;
    ASSERT_EQ(parts.GetPartCount(), 3);
    ASSERT_EQ(parts.GetRowCount(), 3);
    // The page: the head row, the three clients, the summary's head and rows.
    const auto rows = Rows(page);
    ASSERT_EQ(rows.size(), 8u) << page;
    std::vector<std::string> clients;
    for (int n = 0; n < parts.GetPartCount(); ++n) {
        const CString part = parts.GetPart(n);
        const auto partRows = Rows(part.ToUtf8());
        ASSERT_EQ(partRows.size(), 6u) << part.ToUtf8();
        EXPECT_EQ(partRows[0], rows[0]);
        clients.push_back(partRows[1]);
        EXPECT_EQ(std::vector<std::string>(partRows.begin() + 2, partRows.end()),
                  std::vector<std::string>(rows.begin() + 4, rows.end()))
            << "the whole summary in part " << n + 1;
        // The notes too.
        EXPECT_NE(part.Find(u"Количество визитов за месяц"), -1);
    }
    EXPECT_EQ(clients, std::vector<std::string>(rows.begin() + 1, rows.begin() + 4));
    // Built with the usual size, the page is the same but for the marks between its rows.
    const std::string plain = report.Build();
    std::string unmarked = page;
    for (size_t pos = 0; (pos = unmarked.find("<!--part ")) != std::string::npos;)
        unmarked.erase(pos, unmarked.find("-->", pos) + 3 - pos);
    EXPECT_EQ(unmarked, plain);
}

// A statement with several lines of one client is one visit, whether the statements read the
// lines (a material column) or one row per visit.
TEST_F(VisitBuildTest, AVisitOfSeveralLinesCountsOnce) {
    if (!IsOpen())
        GTEST_SKIP();
    m = Client(u"M1", 1, 1980);
    f = Client(u"F1", 2, 1990);
    const int shared = Statement("2011-01-10");
    Line(shared, m, kSyringe, 5);
    Line(shared, m, kCondom, 3);
    Line(shared, m, kNeedle, 1);
    Line(shared, f, kNeedle, 2);
    Visit(m, "2011-01-20");
    Visit(f, "2011-03-02", kSyringe, 4, kPoint2);

    Fixed<CRep_Tandor_VisSummary> summary;
    summary.preset = MakePreset({7347, 1811}, {7347, 1563});
    const std::string page = summary.Build();
    const auto rows = Rows(page);
    EXPECT_TRUE(Has(rows, "Мужской|2|2|&nbsp;|&nbsp;")) << page;
    EXPECT_TRUE(Has(rows, "Женский|2|1|&nbsp;|1")) << page;
    // The summary's rows: sex, clients, the months.
    EXPECT_TRUE(Has(rows, "Мужской|1|2|&nbsp;|&nbsp;")) << page;
    EXPECT_TRUE(Has(rows, "Женский|1|1|&nbsp;|1")) << page;

    Fixed<CRepVisitsDoc> materials;
    materials.preset = MakePreset({7347, 1811}, {7347, 1563});
    const auto lines = Rows(materials.Build());
    const auto starts = [&lines](const std::string& prefix) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& r) { return r.rfind(prefix, 0) == 0; });
    };
    EXPECT_TRUE(starts("Мужской|2|")) << lines.size();
    EXPECT_TRUE(starts("Женский|2|")) << lines.size();
    EXPECT_TRUE(starts("Мужской|1|")) << lines.size();
    EXPECT_TRUE(starts("Женский|1|")) << lines.size();
}

TEST_F(VisitBuildTest, MaterialColumnsAndTheVisitPlaceBesideTheFirstPoint) {
    if (!IsOpen())
        GTEST_SKIP();
    SeedQuarter();
    Fixed<CRepVisitsDoc> report;
    // First point and town of the visit in one summary: each joins its own point.
    report.preset = MakePreset({}, {5166, 20456, 1563});
    const auto rows = Rows(report.Build());
    ASSERT_FALSE(rows.empty());
    // The materials in code order, titled by the configuration (the condom has no title there).
    EXPECT_EQ(rows[0],
              "Первый ПОУ (за период): название маршрута|Город оказания услуг|Клиентов|Шприц 1мл|Игла|"
              "Консультация|&nbsp;");
    // M and U started at point 1 and visited points 1 and 2, both in Северск; F started at point 4
    // and visited point 4 (Южанск) and point 1. A consultation counts once whatever its flags.
    EXPECT_EQ(std::vector<std::string>(rows.begin() + 1, rows.end()),
              (std::vector<std::string>{"ПОУ 1|Свк|2|8|&nbsp;|&nbsp;|3", "ПОУ 4|Свк|1|&nbsp;|&nbsp;|1|&nbsp;",
                                        "ПОУ 4|Южк|1|&nbsp;|1|&nbsp;|&nbsp;"}));
}

TEST_F(VisitBuildTest, ClientTableBesideASummaryByTheVisitsTown) {
    if (!IsOpen())
        GTEST_SKIP();
    SeedQuarter();
    Fixed<CRep_Tandor_VisSummary> report;
    report.preset = MakePreset({20418, 1811}, {7347, 20456});
    const std::string page = report.Build();
    const auto rows = Rows(page);
    // M1 was seen at points 1 and 2: still one row with all three visits.
    EXPECT_EQ(
        std::count_if(rows.begin(), rows.end(), [](const std::string& r) { return r.rfind("M1|", 0) == 0; }),
        1)
        << page;
    EXPECT_TRUE(Has(rows, "M1|3|1|2|&nbsp;")) << page;
    EXPECT_TRUE(Has(rows, "Мужской|Свк|1|2|&nbsp;")) << page;
    // The town's group titles are styled cells like the sex's.
    EXPECT_NE(page.find("<td class=\"Hd\">Город оказания услуг</td>"), std::string::npos) << page;
    EXPECT_NE(page.find("<td class=\"Dd\">Свк</td>"), std::string::npos) << page;
    EXPECT_EQ(page.find("<td class=\"D\">"), std::string::npos) << page;
    EXPECT_EQ(page.find("<td class=\"H\">"), std::string::npos) << page;
}

TEST_F(VisitBuildTest, ASummaryAloneBuildsWhenNoCountColumnIsMade) {
    if (!IsOpen())
        GTEST_SKIP();
    SeedQuarter();
    // No visit lines give no material column; an end before the start gives no month column.
    Fixed<CRepVisitsDoc> materials;
    materials.from = CxOleDateTime(2015, 1, 1, 0, 0, 0);
    materials.to = CxOleDateTime(2015, 12, 31, 0, 0, 0);
    Fixed<CRep_Tandor_VisSummary> months;
    months.from = CxOleDateTime(2011, 3, 31, 0, 0, 0);
    months.to = CxOleDateTime(2011, 1, 1, 0, 0, 0);
    const auto expectSummaryOnly = [](auto& report) {
        SCOPED_TRACE(typeid(report).name());
        report.preset = MakePreset({}, {7347, 1563});
        const std::string page = report.Build();
        EXPECT_EQ(Rows(page), (std::vector<std::string>{"Пол клиента|Клиентов"})) << page;
    };
    expectSummaryOnly(materials);
    expectSummaryOnly(months);
}

TEST_F(VisitBuildTest, NewAndRegularClients) {
    if (!IsOpen())
        GTEST_SKIP();
    SeedQuarter();
    Fixed<CRepVisitsNewDoc> fresh;
    fresh.preset = MakePreset({20418}, {});
    Visit(old, "2011-02-02");
    auto rows = Rows(fresh.Build());
    // The material columns follow the preset's.
    EXPECT_EQ(rows, (std::vector<std::string>{"Старый код клиента|Шприц 1мл|Игла|Консультация|&nbsp;",
                                              "F1|&nbsp;|1|1|&nbsp;", "M1|7|&nbsp;|&nbsp;|3",
                                              "U1|1|&nbsp;|&nbsp;|&nbsp;"}));
    // The clients cache table holds the cards of the first build.
    RemoveCacheTables(&SQL());

    const int r = Client(u"R1", 2, 1975);
    for (int month = 1; month <= 12; ++month)
        Visit(r, (std::string("2011-") + (month < 10 ? "0" : "") + std::to_string(month) + "-15").c_str());
    const int almost = Client(u"R2", 1, 1975);
    for (int month = 1; month <= 11; ++month)
        Visit(almost,
              (std::string("2011-") + (month < 10 ? "0" : "") + std::to_string(month) + "-15").c_str());
    Fixed<CRepVisitsRegDoc> regular;
    regular.preset = MakePreset({20418, 1811}, {});
    regular.to = CxOleDateTime(2011, 12, 5, 0, 0, 0);
    rows = Rows(regular.Build());
    EXPECT_EQ(rows, (std::vector<std::string>{"Старый код клиента|Визитов|Шприц 1мл|Игла|Консультация|&nbsp;",
                                              "R1|12|12|&nbsp;|&nbsp;|&nbsp;"}));
}

// The summary by risk group: a client without a client-data row, one whose group is NULL and one
// whose group is 0 are one "Нет данных" line; of two rows on one date the one entered last holds.
TEST_F(VisitBuildTest, ClientsWithoutAGroupAreOneLineOfTheSummary) {
    if (!IsOpen())
        GTEST_SKIP();
    const int none = Client(u"NOROW", 1, 1980);
    const int null = Client(u"NULLGRP", 1, 1980);
    const int zero = Client(u"ZERO", 1, 1980);
    const int twice = Client(u"TWICE", 1, 1980);
    Run(u"INSERT INTO clientdatachanges (nClientID,dDate,nClientType) VALUES (" + Num(null) +
        u",'2011-01-01',NULL),(" + Num(zero) + u",'2011-01-01',0),(" + Num(twice) + u",'2011-01-01',1),(" +
        Num(twice) + u",'2011-01-01',2)");
    for (int client : {none, null, zero, twice})
        Visit(client, "2011-02-10");
    Fixed<CRep_Tandor_VisSummary> report;
    report.preset = MakePreset({20418, 7346}, {7346, 1563});
    const std::string page = report.Build();
    const auto rows = Rows(page);
    for (const char* row : {"NOROW|Нет данных|&nbsp;|1|&nbsp;", "NULLGRP|Нет данных|&nbsp;|1|&nbsp;",
                            "ZERO|Нет данных|&nbsp;|1|&nbsp;", "TWICE|СР|&nbsp;|1|&nbsp;"})
        EXPECT_TRUE(Has(rows, row)) << row << "\n" << page;
    std::vector<std::string> summary;
    for (const std::string& row : rows)
        if (row.rfind("Нет данных|", 0) == 0 || row.rfind("СР|", 0) == 0 || row.rfind("ПИН|", 0) == 0)
            summary.push_back(row);
    EXPECT_EQ(summary, (std::vector<std::string>{"Нет данных|3|&nbsp;|3|&nbsp;", "СР|1|&nbsp;|1|&nbsp;"}))
        << page;
}

// The summary of the new and of the regular clients counts the clients of their detailed table.
TEST_F(VisitBuildTest, NewAndRegularClientsSummariesCountOnlyTheirClients) {
    if (!IsOpen())
        GTEST_SKIP();
    SeedQuarter();
    // O1, a man, was seen in 2010: not new.
    Visit(old, "2011-02-02");
    Fixed<CRepVisitsNewDoc> fresh;
    fresh.preset = MakePreset({20418}, {7347, 1563});
    std::string page = fresh.Build();
    auto rows = Rows(page);
    EXPECT_TRUE(Has(rows, "Мужской|1|7|&nbsp;|&nbsp;|3")) << page;
    EXPECT_TRUE(Has(rows, "Женский|1|&nbsp;|1|1|&nbsp;")) << page;
    EXPECT_TRUE(Has(rows, "Неизвестно|1|1|&nbsp;|&nbsp;|&nbsp;")) << page;
    RemoveCacheTables(&SQL());

    // R1, a woman, in every month of 2011; R2, a man, in eleven.
    const int r = Client(u"R1", 2, 1975);
    const int almost = Client(u"R2", 1, 1975);
    for (int month = 1; month <= 12; ++month) {
        const std::string date =
            std::string("2011-") + (month < 10 ? "0" : "") + std::to_string(month) + "-15";
        Visit(r, date.c_str());
        if (month < 12)
            Visit(almost, date.c_str());
    }
    Fixed<CRepVisitsRegDoc> regular;
    regular.preset = MakePreset({20418}, {7347, 1563});
    regular.to = CxOleDateTime(2011, 12, 5, 0, 0, 0);
    page = regular.Build();
    rows = Rows(page);
    const auto summary =
        std::find(rows.begin(), rows.end(), "Пол клиента|Клиентов|Шприц 1мл|Игла|Консультация|&nbsp;");
    ASSERT_NE(summary, rows.end()) << page;
    EXPECT_EQ(std::vector<std::string>(summary + 1, rows.end()),
              (std::vector<std::string>{"Женский|1|12|&nbsp;|&nbsp;|&nbsp;"}));
}

TEST_F(VisitBuildTest, SummaryByYearsCountsClientsPerYearAndKey) {
    if (!IsOpen())
        GTEST_SKIP();
    const int a = Client(u"A", 1, 1980);
    const int b = Client(u"B", 2, 1981);
    const int c = Client(u"C", 2, 1982);
    Visit(a, "2010-04-01");
    Visit(a, "2011-04-01");
    Visit(a, "2011-05-01");
    Visit(b, "2011-04-02");
    Visit(c, "2011-06-02");
    Fixed<CRep_SvodnyiOtchetPoGodam> report;
    report.from = CxOleDateTime(2010, 1, 1, 0, 0, 0);
    report.to = CxOleDateTime(2011, 12, 31, 0, 0, 0);
    report.preset = MakePreset({}, {7347});
    std::string page = report.Build();
    const size_t at = page.find("<tr><td style='border:1px solid black'>");
    ASSERT_NE(at, std::string::npos) << page;
    const std::string table = page.substr(at, page.find("</table>", at) - at);
    EXPECT_EQ(Rows(table), (std::vector<std::string>{"Пол клиента|Год|Количество клиентов", "Мужской|2010|1",
                                                     "Мужской|2011|1", "Женский|2011|2"}));
    ExpectGolden(table, "VisitYears.golden.html");
    // A renamed group keeps its key; the next build shows the new title.
    Fixed<CRep_SvodnyiOtchetPoGodam> byPoint;
    byPoint.from = report.from;
    byPoint.to = report.to;
    byPoint.preset = MakePreset({}, {5166});
    EXPECT_NE(byPoint.Build().find("ПОУ 1"), std::string::npos);
    Run(u"UPDATE dir SET cString='Пункт <один>' WHERE ROWID=" + Num(kPoint1));
    page = byPoint.Build();
    EXPECT_NE(page.find("Пункт &lt;один&gt;"), std::string::npos) << page;
    EXPECT_EQ(page.find("ПОУ 1"), std::string::npos);
}

TEST_F(VisitBuildTest, FailingStatementAndMissingPresetGiveTheErrorPage) {
    if (!IsOpen())
        GTEST_SKIP();
    SeedQuarter();
    // The fixture's cards have no comment column.
    Fixed<CRepVisitsDoc> report;
    report.preset = MakePreset({5114}, {});
    const std::string page = report.Build();
    EXPECT_NE(page.find("cComment"), std::string::npos) << page;
    EXPECT_EQ(page.find("<td class=Hd"), std::string::npos);

    // The summary's statement, sent while the client rows are written, fails after them: its
    // statement and the server's error are the page, and the connection serves the next build.
    struct SummaryFails : Fixed<CRep_Tandor_VisSummary> {
        int OnPrepareSelect(CSimpleSelect&) override { return 1; }
        void RestrictClients(CSimpleSelect& select) override {
            select.Where(u"_cache_clients.nNoSuchColumn=1");
        }
    } failing;
    failing.preset = MakePreset({7347, 1811}, {7347, 1563});
    const std::string failed = failing.Build();
    EXPECT_NE(failed.find("nNoSuchColumn"), std::string::npos) << failed;
    EXPECT_NE(failed.find("Unknown column"), std::string::npos) << failed;
    EXPECT_EQ(failed.find("<td class=Hd"), std::string::npos) << failed;
    EXPECT_FALSE(SQL().Query(u"SELECT 1 FROM _cache_fast").isValid());
    Fixed<CRep_Tandor_VisSummary> next;
    next.preset = failing.preset;
    EXPECT_TRUE(Has(Rows(next.Build()), "Мужской|1|1|2|&nbsp;"));

    CRep_Tandor_VisSummary plain;
    plain.OnInitColumns();
    plain.OnInitHTML(plain.m_html);
    EXPECT_NE(CString(plain.m_html.GetString())
                  .ToUtf8()
                  .find("Необходимо выбрать один из вариантов формирования отчета"),
              std::string::npos);
}

} // namespace
