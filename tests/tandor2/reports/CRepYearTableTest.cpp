// The extended consultations report and the summary by years on the report-data fixture: rows per
// year with the client group of 31 December, every point whichever are chosen, towns and regions,
// the order of the rows, and a failing statement.

#include "tandor2/reports/CRepNewConsult.h"
#include "tandor2/reports/CRep_SvodnyiPoGodam.h"

#include "tests/support/mysql/ReportDataFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The report over a fixed period, without a view.
template <class Report> class InPeriod : public Report {
public:
    CRepBaseData* CreateReportData() override { return new CRepBaseData(nullptr, from, to); }
    CxOleDateTime from{2010, 1, 1, 0, 0, 0};
    CxOleDateTime to{2011, 12, 31, 0, 0, 0};
};

// The cells of each row, "|"-joined; a page that is no such table comes back whole.
std::vector<std::string> Rows(const CString& page) {
    std::string html = page.ToUtf8();
    std::vector<std::string> rows;
    if (html.rfind("<table border=1>", 0) != 0)
        return {html};
    size_t pos = 0;
    while ((pos = html.find("<tr>", pos)) != std::string::npos) {
        const size_t end = html.find("</tr>", pos);
        std::string row, cells = html.substr(pos + 4, end - pos - 4);
        for (size_t c = 0; (c = cells.find("<td>", c)) != std::string::npos;) {
            const size_t e = cells.find("</td>", c);
            row += (row.empty() ? "" : "|") + cells.substr(c + 4, e - c - 4);
            c = e;
        }
        rows.push_back(row);
        pos = end;
    }
    return rows;
}

class CRepYearTableTest : public ReportDataFixture {
protected:
    void SetUp() override {
        ReportDataFixture::SetUp();
        if (!IsOpen() || HasFatalFailure())
            return;
        // A point in the northern region itself, a town that has a sub-town.
        Run(u"INSERT INTO dir (ROWID,nDirType,bIsFolder,cString,nType,nTown) VALUES (105,1,0,'ПОУ 5',1,1)");
        for (int point : {int(kPoint1), int(kPoint2), int(kPoint4), 105})
            app.m_points.AddElement(point)->value = u"ПОУ";
    }
    template <class Report> std::vector<std::string> Build(Report& report) {
        report.m_html.Empty();
        report.OnInitHTML(report.m_html);
        return Rows(report.m_html.GetString());
    }
    // Client Y: a sex worker, an injecting drug user from 2011-01-05.
    int ClientY() {
        const int y = Client(u"YY01", 2, 1985);
        Dated(y, "2010-01-01", 2);
        Dated(y, "2011-01-05", 1);
        return y;
    }
};

TEST_F(CRepYearTableTest, ConsultationsCountByYearGroupAndPointWithTheirFlags) {
    if (!IsOpen())
        GTEST_SKIP();
    const int y = ClientY();
    Visit(y, "2010-12-20", kConsultHIV, 2);              // referred, as a sex worker
    Visit(y, "2011-01-10", kConsultHIV, 4);              // counselled, as a drug user
    Visit(y, "2011-01-10", kConsultHIV, 2 | 4, kPoint3); // at a point not chosen, counted
    Visit(y, "2011-03-01", kConsultLawyer, 1 | 8 | 16 | 32, 105);
    Visit(y, "2011-03-02", kConsultLawyer, 8, 105);
    Visit(y, "2011-03-02", kSyringe, 10); // no consultation
    InPeriod<CRepNewConsult> report;
    EXPECT_EQ(Build(report), (std::vector<std::string>{
                                 "2010|Консультация: тест|Сев|Свк|СР|Женский|0|1|0|0|0|0",
                                 "2011|Консультация: тест|Сев|Свк|ПИН|Женский|0|0|1|0|0|0",
                                 "2011|Консультация: тест|Юж|Южк|ПИН|Женский|0|1|1|0|0|0",
                                 // A town with sub-towns is no town cell; its region is its own.
                                 "2011|Консультация: юрист|Сев|Ошибка|ПИН|Женский|1|0|0|2|1|1",
                             }));
}

TEST_F(CRepYearTableTest, ConsultationRowIsGolden) {
    if (!IsOpen())
        GTEST_SKIP();
    const int y = ClientY();
    Run(u"UPDATE dir SET cString='Тест <b>&</b>' WHERE ROWID=" + Num(kConsultHIV));
    Visit(y, "2010-12-20", kConsultHIV, 2);
    InPeriod<CRepNewConsult> report;
    report.OnInitHTML(report.m_html);
    EXPECT_EQ(CString(report.m_html.GetString()),
              CString(u"<table border=1><tr><td>2010</td><td>Тест &lt;b&gt;&amp;&lt;/b&gt;</td><td>Сев</td>"
                      u"<td>Свк</td><td>СР</td><td>Женский</td><td>0</td><td>1</td><td>0</td><td>0</td>"
                      u"<td>0</td><td>0</td></tr></table>"));
}

// The number of statements before the period: with many the summary reads only the period's
// statements' lines, with none every line; the figures are the same.
class CRepYearSummaryTest : public CRepYearTableTest, public ::testing::WithParamInterface<int> {};

TEST_P(CRepYearSummaryTest, SummaryCountsDistinctClientsPerYearTownAndGroup) {
    if (!IsOpen())
        GTEST_SKIP();
    const int y = ClientY();
    const int m = Client(u"MM02", 1, 1970);
    Dated(m, "2009-06-01", 1);
    for (int i = 0; i < GetParam(); ++i)
        Visit(i % 2 ? y : m, "2009-03-01", kSyringe, 1, i % 2 ? kPoint1 : kPoint4);
    // Seen in both years; in 2011 at two points of one town.
    Visit(y, "2010-03-01");
    Visit(y, "2011-02-01", kSyringe, 1, kPoint1);
    Visit(y, "2011-02-02", kCondom, 1, kPoint2);
    Visit(m, "2011-02-02", kSyringe, 1, kPoint2);
    Visit(m, "2011-02-03", kSyringe, 1, kPoint3); // not chosen, and counted once with point 4
    Visit(m, "2011-04-01", kSyringe, 1, kPoint4);
    // A client without any group is not counted.
    Visit(Client(u"NN03", 1, 1990), "2011-05-05");
    InPeriod<CRep_SvodnyiPoGodam> report;
    EXPECT_EQ(Build(report), (std::vector<std::string>{
                                 "2010|Сев|Свк|СР|Женский|1",
                                 // The group of 31 December 2011, though she was a sex worker in January.
                                 "2011|Сев|Свк|ПИН|Женский|1",
                                 "2011|Сев|Свк|ПИН|Мужской|1",
                                 "2011|Юж|Южк|ПИН|Мужской|1",
                             }));
}
INSTANTIATE_TEST_SUITE_P(StatementsBefore, CRepYearSummaryTest, ::testing::Values(0, 20));

// One point of four chosen: both reports count the other three as well.
TEST_F(CRepYearTableTest, OnePointOfFourChosenCountsEveryPoint) {
    if (!IsOpen())
        GTEST_SKIP();
    app.m_points.RemoveAll();
    app.m_points.AddElement(kPoint2)->value = u"ПОУ 2";
    const int y = ClientY();
    const int m = Client(u"MM02", 1, 1970);
    Dated(m, "2009-06-01", 1);
    const int points[] = {kPoint1, kPoint2, kPoint3, kPoint4};
    for (int i = 0; i < 4; ++i) {
        Visit(y, "2011-02-01", kSyringe, 1, points[i]);
        Visit(i < 2 ? y : m, "2011-02-02", kConsultHIV, 2 << i, points[i]);
    }
    Visit(m, "2010-07-07", kCondom, 1, kPoint3);
    Visit(m, "2010-07-08", kConsultLawyer, 16, kPoint4);
    InPeriod<CRep_SvodnyiPoGodam> summary;
    EXPECT_EQ(Build(summary), (std::vector<std::string>{
                                  "2010|Юж|Южк|ПИН|Мужской|1",
                                  "2011|Сев|Свк|ПИН|Женский|1",
                                  "2011|Юж|Южк|ПИН|Женский|1",
                                  "2011|Юж|Южк|ПИН|Мужской|1",
                              }));
    InPeriod<CRepNewConsult> consult;
    EXPECT_EQ(Build(consult), (std::vector<std::string>{
                                  "2010|Консультация: юрист|Юж|Южк|ПИН|Мужской|0|0|0|0|1|0",
                                  "2011|Консультация: тест|Сев|Свк|ПИН|Женский|0|1|1|0|0|0",
                                  "2011|Консультация: тест|Юж|Южк|ПИН|Мужской|0|0|0|1|1|0",
                              }));
}

TEST_F(CRepYearTableTest, TownsWithoutARegionAndUnknownGroupsShowError) {
    if (!IsOpen())
        GTEST_SKIP();
    // A town under two towns that are each other's parent, and one whose parent is missing.
    Run(u"INSERT INTO towns VALUES "
        u"(31,32,'Кольцо',''),(32,31,'Круг',''),(33,31,'Петля',''),(41,999,'Сирота','')");
    Run(u"INSERT INTO dir (ROWID,nDirType,bIsFolder,cString,nType,nTown) VALUES (106,1,0,'ПОУ 6',1,33),"
        u"(107,1,0,'ПОУ 7',1,41)");
    for (int point : {106, 107})
        app.m_points.AddElement(point)->value = u"ПОУ";
    const int a = Client(u"AA01", 9, 1980);
    Dated(a, "2010-01-01", 7); // a group the configuration does not have
    Visit(a, "2010-05-05", kSyringe, 1, 106);
    Visit(a, "2010-05-06", kSyringe, 1, 107);
    InPeriod<CRep_SvodnyiPoGodam> report;
    EXPECT_EQ(Build(report), (std::vector<std::string>{
                                 "2010|Ошибка|Петля|Ошибка|Неизвестно|1",
                                 "2010|Ошибка|Сирота|Ошибка|Неизвестно|1",
                             }));
    TownToRegionMap regions;
    TownNameMap names;
    FillTownRegionMaps(regions, names);
    EXPECT_EQ(regions.at(31), 0);
    EXPECT_EQ(regions.at(33), 0);
    EXPECT_EQ(regions.at(41), 0);
    EXPECT_EQ(regions.at(11), 1);
    EXPECT_EQ(regions.at(2), 2);
    EXPECT_EQ(names.size(), 2u);
    // A filled map is kept as it is.
    regions = {{5, 5}};
    FillTownRegionMaps(regions, names);
    EXPECT_EQ(regions.size(), 1u);
}

TEST_F(CRepYearTableTest, AFailingStatementEndsOnTheFatalPage) {
    if (!IsOpen())
        GTEST_SKIP();
    const int y = ClientY();
    Visit(y, "2010-12-20", kConsultHIV, 2);
    Run(u"ALTER TABLE clientdata DROP COLUMN nSex");
    InPeriod<CRepNewConsult> consult;
    InPeriod<CRep_SvodnyiPoGodam> summary;
    for (CRepYearTable* report :
         {static_cast<CRepYearTable*>(&consult), static_cast<CRepYearTable*>(&summary)}) {
        report->OnInitHTML(report->m_html);
        const CString page = report->m_html.GetString();
        EXPECT_GE(page.Find(u"Возникла ошибка при формировании отчета"), 0);
        EXPECT_GE(page.Find(u"nSex"), 0);
        EXPECT_EQ(page.Find(u"<table border=1>"), -1);
    }
}

} // namespace
