// The outside organisation's quarterly form over the report data fixture: the counts of a quarter's
// clients as they land in the form's cells, the keys a result row resolves the name patterns with,
// and the exported workbook read back.

#include "tandor2/reports/CRepQoltr.h"

#include "pelmarlib/core/CxString.h"
#include "tandor2/exchange/CXML2HTML.h"
#include "tests/support/mysql/ReportDataFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

// The form's rows and their base names; the four cells of a row add "Sex.Male", "Sex.Female",
// "Sex.Trans" and nothing.
const std::vector<std::pair<int, std::u16string>>& FormRows() {
    // The list is built once and then shared. Rows 6 to 14 are written out; the later ones follow
    // a regular scheme and are numbered by a running counter, so the order of the loops below
    // fixes which row a name gets.
    static const std::vector<std::pair<int, std::u16string>> rows = [] {
        std::vector<std::pair<int, std::u16string>> out = {
            {6, u"ClientType.IDU\\CC.No\\Table.FirstByRiskGroupAndCloseContacts"},
            {7, u"ClientType.IDU\\CC.No\\Table.FirstByRiskGroupAndCloseContacts\\Dup.1"},
            {8, u"ClientType.IDU\\Table.FirstByRiskGroupAndCloseContacts"},
            {9, u"ClientType.IDU\\CC.No\\Table.FirstByRiskGroupAndCloseContacts\\Dup2.1"},
            {10, u"ClientType.IDU\\Table.FirstByRiskGroupAndCloseContacts\\CC.Yes"},
            {11, u"IDU_Partner.Yes\\Table.ServiceConsTestResult\\ConsultName.HTC"},
            {12, u"ClientType.IDU\\Table.ServiceConsTestResult\\ConsultName.HTC"},
            {13, u"ClientType.Partners\\Table.ServiceConsTestResult\\ConsultName.HTC"},
            {14, u"Table.FirstPsySoc\\isTotal.Yes"},
        };
        const std::u16string groups[] = {u"IDU", u"Partners", u"Family", u"Children"};
        int row = 15;
        // These are rows 15 to 18, one for each client group.
        for (int i = 0; i < 4; ++i)
            out.push_back({row++, u"Table.FirstPsySoc\\ClientType." + groups[i]});
        // Each of the three tables takes three rows, one for IDU and partners together and one for
        // each of the two: SRH has 19 to 21, ART 22 to 24 and MAT 25 to 27.
        for (const char16_t* table : {u"SRH", u"ART", u"MAT"}) {
            out.push_back({row++, u"IDU_Partner.Yes\\Table." + std::u16string(table)});
            for (int i = 0; i < 2; ++i)
                out.push_back({row++, u"ClientType." + groups[i] + u"\\Table." + table});
        }
        // Each of the two takes a total row and four group rows: HCV 28 to 32 and TB 33 to 37.
        for (const char16_t* table : {u"HCV", u"TB"}) {
            out.push_back({row++, u"Table." + std::u16string(table) + u"\\isTotal.Yes"});
            for (int i = 0; i < 4; ++i)
                out.push_back({row++, u"Table." + std::u16string(table) + u"\\ClientType." + groups[i]});
        }
        return out;
    }();
    return rows;
}

// The name a cell is filed under: its parts in ascending order.
CString Canonical(const std::u16string& name) {
    // Sorting makes the name independent of the order in which its parts were joined:
    // "Sex.Male\ClientType.IDU\CC.No" becomes "CC.No\ClientType.IDU\Sex.Male". Capitals sort
    // before small letters, so "isTotal.Yes" comes last.
    std::vector<std::u16string> parts;
    size_t start = 0;
    for (size_t at; (at = name.find(u'\\', start)) != std::u16string::npos; start = at + 1)
        parts.push_back(name.substr(start, at - start));
    // The loop adds a part only when a separator follows it, so the last one, or a name without a
    // separator, is added here.
    parts.push_back(name.substr(start));
    std::sort(parts.begin(), parts.end());
    std::u16string out;
    for (const auto& part : parts)
        out += (out.empty() ? u"" : u"\\") + part;
    return CString(out.c_str());
}

// "row:Male,Female,Trans,Total" for every row with a filled cell, empty cells as "".
std::vector<std::string> Grid(CRepQoltr& report) {
    std::vector<std::string> out;
    for (const auto& [row, base] : FormRows()) {
        std::string line = std::to_string(row) + ":";
        bool bFilled = false;
        const char16_t* sexes[] = {u"Sex.Male\\", u"Sex.Female\\", u"Sex.Trans\\", u""};
        for (int i = 0; i < 4; ++i) {
            int n = 0;
            // Lookup tells a missing cell from a stored 0: the first stays empty between the
            // commas, the second would print as 0 and make the row count as filled.
            if (report.m_mapCounts.Lookup(Canonical(sexes[i] + base), n)) {
                line += std::to_string(n);
                bFilled = true;
            }
            if (i < 3)
                line += ",";
        }
        if (bFilled)
            out.push_back(line);
    }
    return out;
}

// Both ends belong to the period: a visit on 2024-03-31 is counted, one on 2023-12-31 or
// 2024-04-01 is not.
const CxOleDateTime kFrom(COleDateTime(2024, 1, 1, 0, 0, 0));
const CxOleDateTime kTo(COleDateTime(2024, 3, 31, 0, 0, 0));

CString Lists(bool bPartners = true, bool bSRH = true) {
    // The ReportName values link the lists to the form's cells. They vary in case and may hold
    // several names separated by commas, as in "legal, srh". The two switches remove the partners'
    // report name and the srh tag, while the items themselves remain.
    return CString(u"<RiskGroup><Item ID='1' Name='IDU' Title='ПИН' ReportName='idu'/>") +
           (bPartners ? u"<Item ID='2' Name='Partners' Title='Партнеры' ReportName='Partners'/>"
                      : u"<Item ID='2' Name='Partners' Title='Партнеры'/>") +
           u"<Item ID='4' Name='Family' Title='Семья' ReportName='FAMILY'/>"
           u"<Item ID='8' Name='Children' Title='Дети' ReportName='CHILDREN'/>"
           u"<Item ID='16' Name='Other' Title='Другие' ReportName='MSM'/></RiskGroup>"
           u"<ReferralTypes><Item ID='1' Name='HTC' Title='Тест на ВИЧ' ReportName='htc'/>"
           u"<Item ID='9' Name='Lawyer' Title='Юрист' ReportName='" +
           (bSRH ? u"legal, srh" : u"legal") +
           u"'/></ReferralTypes>"
           u"<TrainingCat><Item ID='6' Name='Psy' Title='Психология' "
           u"ReportName='PsyLeg,other'/></TrainingCat>";
}

// Holds the dialog and the window it is created on. A test that opens the dialog twice has to
// destroy both windows in between, because Open overwrites the two members.
class CRepQoltrTest : public ReportDataFixture {
public:
    void SetUp() override {
        ReportDataFixture::SetUp();
        if (!IsOpen() || HasFatalFailure())
            return;
        // The tests put no rows into the two training tables, so no count comes from trainings.
        Run(u"CREATE TABLE traininglist (ROWID INT NOT NULL AUTO_INCREMENT PRIMARY KEY, dDate DATE, "
            u"nRegionDataID "
            u"INT, nDonorID INT, nTopicID INT)");
        Run(u"CREATE TABLE trainingssubdata (ROWID INT NOT NULL AUTO_INCREMENT PRIMARY KEY, nTrainingID INT, "
            u"nClientID INT)");
        // Returns the earlier of two dates and treats NULL as no date, so one missing date yields
        // the other. The report's statements depend on it, which the test of a failing statement
        // uses.
        Run(u"CREATE FUNCTION LeastDate(d1 DATE, d2 DATE) RETURNS DATE BEGIN IF d1 IS NULL THEN return d2; "
            u"end "
            u"if; if d2 IS NULL THEN return d1; end if; return if(d1<d2,d1,d2); END");
        ASSERT_TRUE(app.UseConfiguration(ConfigurationXML(Lists())));
    }
    void TearDown() override {
        // The dialog's window is destroyed before the object that wraps it, and before the host
        // window that is its parent. The handle is checked because a test may have destroyed the
        // dialog already.
        if (report && report->m_hWnd != nullptr)
            report->DestroyWindow();
        report.reset();
        if (host != nullptr)
            ::DestroyWindow(host);
        ReportDataFixture::TearDown();
    }
    // The dialog over the tree of organisations, every organisation ticked but the named one.
    void Open(int nUnticked = -1) {
        report = std::make_unique<CRepQoltr>();
        host = ::CreateWindowEx(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 600, 500, nullptr, nullptr,
                                nullptr, nullptr);
        ASSERT_TRUE(report->Create(IDD_REP_QOLTR, CWnd::FromHandle(host)));
        report->UpdateData(FALSE);
        CPoshList& tree = report->m_poshList;
        // Only items without children are ticked, as these are the organisations; their data is
        // the organisation's id. As 0 is a real id, the default for leaving none out is -1.
        for (HTREEITEM h = tree.FlatGetNextItem(nullptr); h != nullptr; h = tree.FlatGetNextItem(h))
            if (tree.GetChildItem(h) == nullptr && static_cast<int>(tree.GetItemData(h)) != nUnticked)
                tree.SetCheck(h, 1);
        // The period is written to the members after UpdateData and is not passed through the
        // controls, since Build calls BuildReport directly on them.
        report->m_dtFrom = kFrom;
        report->m_dtTo = kTo;
    }
    // The parameter is passed by reference because the report may change it: an export comes back
    // as bhpSpreadsheet, whereas bhpShow stays as it is.
    CString Build(BHTMLPARAM& param) {
        CAccStringT acc;
        report->BuildReport(acc, param);
        return CString(acc.GetString());
    }
    int NewClient(const char* code, int sex, int type, int male = 0, int female = 0) {
        const int id = Client(CString::FromUtf8(code), sex, 1990);
        Dated(id, "2020-01-01", type);
        // The numbers of male and female close contacts are stored in the client's change record,
        // so the record made by Dated must exist before this update.
        Run(u"UPDATE clientdatachanges SET nRelC_Male=" + Num(male) + u",nRelC_Female=" + Num(female) +
            u" WHERE nClientID=" + Num(id));
        return id;
    }

    std::unique_ptr<CRepQoltr> report;
    HWND host = nullptr;
};

// Child and None are sexes for which the form has no column of their own.
constexpr int kMale = 1, kFemale = 2, kChild = 8, kNone = 9;
constexpr int kIDU = 1, kPartners = 2, kOther = 16;
// Consultation flags of a visit's count.
constexpr int kCounselled = 4, kTested = 8, kService = 16, kPositive = 64;

TEST_F(CRepQoltrTest, AQuartersClientsLandInTheirCells) {
    // In the first case the woman herself is counted in rows 6, 7 and 9, and her contacts, two men
    // and one woman, in row 10 as 2, 1 and 3. Row 8 holds both: 2 men, 1 + 1 = 2 women and 1 + 3 =
    // 4 in total.
    const struct Case {
        const char* name;
        std::function<void(CRepQoltrTest&)> data;
        std::vector<std::string> grid;
        bool bPartners = true;
        bool bSRH = true;
    } cases[] = {
        {"a new IDU woman with two men and one woman as close contacts",
         [](CRepQoltrTest& t) { t.Visit(t.NewClient("W1", kFemale, kIDU, 2, 1), "2024-02-10"); },
         {"6:,1,,1", "7:,1,,1", "8:2,2,,4", "9:,1,,1", "10:2,1,,3"}},
        {"served before the quarter: not new; a visit after it: not counted",
         [](CRepQoltrTest& t) {
             // The visit on the last day before the quarter makes this client an old one, so the
             // visit in February adds nothing. The other client's only visit is one day too late,
             // and the grid stays empty.
             const int old = t.NewClient("OLD", kMale, kIDU);
             t.Visit(old, "2023-12-31");
             t.Visit(old, "2024-02-01");
             t.Visit(t.NewClient("LATE", kMale, kIDU), "2024-04-01");
         },
         {}},
        {"the sexes Child and None reach the Total column only",
         [](CRepQoltrTest& t) {
             t.Visit(t.NewClient("C1", kChild, kIDU), "2024-01-05");
             t.Visit(t.NewClient("N1", kNone, kIDU), "2024-03-31");
         },
         {"6:,,,2", "7:,,,2", "8:,,,2", "9:,,,2"}},
        {"a partner tested with the result in the quarter; one counselled only after its end is not counted",
         [](CRepQoltrTest& t) {
             // Counselling with the test and the result lie in two visits, and the report joins
             // them because both fall in the quarter. That gives the partner a place in row 13 and
             // in the joint row 11.
             const int partner = t.NewClient("P1", kMale, kPartners);
             t.Visit(partner, "2024-01-10", kConsultHIV, kCounselled | kTested);
             t.Visit(partner, "2024-02-01", kConsultHIV, kPositive);
             // Test and result are in the quarter but the counselling is not, so row 12 stays
             // empty for this client.
             const int late = t.NewClient("P2", kFemale, kIDU);
             t.Visit(late, "2024-02-01", kConsultHIV, kTested | kPositive);
             t.Visit(late, "2024-04-05", kConsultHIV, kCounselled);
         },
         // The late one is a new IDU client all the same, and neither counselling is psycho-social
         // for her: her first counselling is after the quarter.
         {"6:,1,,1", "7:,1,,1", "8:,1,,1", "9:,1,,1", "11:1,,,1", "13:1,,,1", "14:1,,,1", "16:1,,,1"}},
        {"without a PARTNERS report name the partner's sums are IDU's only",
         [](CRepQoltrTest& t) {
             // Rows 13 and 16, which belong to partners alone, keep their count. Rows 11 and 14,
             // which add groups together, lose it, as the partners' group has no report name to be
             // added under.
             const int partner = t.NewClient("P1", kMale, kPartners);
             t.Visit(partner, "2024-01-10", kConsultHIV, kCounselled | kTested | kPositive);
         },
         {"13:1,,,1", "16:1,,,1"},
         false},
        {"an SRH service, and a group of no cell",
         [](CRepQoltrTest& t) {
             // The service counts in row 20 for IDU and in row 19 for IDU and partners together.
             // The second client's group has a report name that no cell uses, so neither her
             // service nor her counselling appears, not even in the total row 14.
             t.Visit(t.NewClient("S1", kFemale, kIDU), "2024-03-01", kConsultLawyer, kService);
             t.Visit(t.NewClient("O1", kFemale, kOther), "2024-03-01", kConsultLawyer,
                     kService | kCounselled);
         },
         {"6:,1,,1", "7:,1,,1", "8:,1,,1", "9:,1,,1", "19:,1,,1", "20:,1,,1"}},
        {"no type tagged SRH leaves its rows empty without an error",
         [](CRepQoltrTest& t) {
             // The visit is the same as that of the first client in the case before, but with no
             // type tagged srh rows 19 and 20 stay empty.
             t.Visit(t.NewClient("S1", kFemale, kIDU), "2024-03-01", kConsultLawyer, kService);
         },
         {"6:,1,,1", "7:,1,,1", "8:,1,,1", "9:,1,,1"},
         true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Run(u"DELETE FROM clientdata");
        Run(u"DELETE FROM clientdatachanges");
        Run(u"DELETE FROM dailyreport");
        Run(u"DELETE FROM dailyvisits");
        // In LIKE an underscore matches any character, so it is escaped to find just the names
        // that begin with "_cache_". Dropping these tables keeps one case from meeting what
        // another left behind.
        for (const auto& row : Run(u"SHOW TABLES LIKE '\\_cache\\_%'"))
            Run(u"DROP TABLE " + CString::FromUtf8(*row.at(0)));
        ASSERT_TRUE(app.UseConfiguration(ConfigurationXML(Lists(c.bPartners, c.bSRH))));
        app.GetErrorMessage(TRUE);
        // The rows are inserted after the clearing and before the dialog is opened, so each build
        // sees the data of its own case only.
        c.data(*this);
        Open();
        BHTMLPARAM param = bhpShow;
        const CString html = Build(param);
        EXPECT_EQ(param, bhpShow);
        EXPECT_EQ(Grid(*report), c.grid);
        EXPECT_NE(html.Find(u"QOLT Quarterly Report"), -1);
        EXPECT_EQ(app.GetErrorMessage(TRUE), CString());
        report->DestroyWindow();
        ::DestroyWindow(host);
        // The null keeps TearDown from destroying the same host again should a later step fail.
        host = nullptr;
    }
}

TEST_F(CRepQoltrTest, ANewBuildStartsItsCountsAgainAndOnlyTheTickedOrganisationsCount) {
    Visit(NewClient("W1", kFemale, kIDU), "2024-02-10");
    Open();
    BHTMLPARAM param = bhpShow;
    // The second build on the same dialog must give the same grid: if the counts were kept, the 1
    // in each cell would become 2.
    Build(param);
    Build(param);
    EXPECT_EQ(Grid(*report), (std::vector<std::string>{"6:,1,,1", "7:,1,,1", "8:,1,,1", "9:,1,,1"}));
    // The statement is the own organisation's (0): without it nothing is counted.
    report->DestroyWindow();
    ::DestroyWindow(host);
    // The visit belongs to organisation 0, so leaving that one unticked must empty the grid
    // although the data is unchanged.
    Open(0);
    Build(param);
    EXPECT_EQ(Grid(*report), std::vector<std::string>{});
}

TEST_F(CRepQoltrTest, AFailingStatementEndsTheBuildWithTheServersMessage) {
    Visit(NewClient("W1", kFemale, kIDU), "2024-02-10");
    // The function is dropped after the set-up has created it, so the build reaches a statement
    // that the server rejects.
    Run(u"DROP FUNCTION LeastDate");
    Open();
    BHTMLPARAM param = bhpShow;
    try {
        Build(param);
        // Reached only when the build returns normally, which would mean that the server's error
        // was lost.
        ADD_FAILURE() << "no throw";
    } catch (const CString& text) {
        EXPECT_NE(text.Find(u"LeastDate"), -1) << text.ToUtf8();
        EXPECT_NE(text.Find(u"<b>"), -1) << text.ToUtf8();
    }
}

TEST_F(CRepQoltrTest, TheExportIsTheWorkbookWithItsPlaceholdersReplaced) {
    Visit(NewClient("W1", kFemale, kIDU, 2, 1), "2024-02-10");
    Open();
    BHTMLPARAM param = bhpExport;
    const CString xml = Build(param);
    // The report itself changes the mode from export to spreadsheet, which tells the caller what
    // kind of text it has received.
    EXPECT_EQ(param, bhpSpreadsheet);
    // The position must be 0: the declaration and the Excel instruction have to open the text,
    // with nothing before them.
    EXPECT_EQ(xml.Find(u"<?xml version=\"1.0\"?>\n<?mso-application progid=\"Excel.Sheet\"?>\n<Workbook"), 0);
    for (const char16_t* placeholder : {u"{from}", u"{to}", u"{poilist}"})
        EXPECT_EQ(xml.Find(placeholder), -1) << CString(placeholder).ToUtf8();
    // Read back, the first worksheet shows the period, the filter and the counts in their cells.
    CXML2HTML back(xml, 0);
    ASSERT_EQ(back.GetReadError(), 0);
    const CString html = back.GetHTML();
    EXPECT_NE(html.Find(u"Period: " + kFrom.Str() + u" - " + kTo.Str()), -1) << html.ToUtf8();
    EXPECT_NE(html.Find(u"Filter: ORG0"), -1);
    // The search hits the label inside its own cell, so the piece cut out up to the end of the row
    // begins behind that cell's opening tag and the loop collects only the cells after it.
    const int nContacts = html.Find(u"Close contacts</td>");
    ASSERT_NE(nContacts, -1);
    const CString row = html.Mid(nContacts, html.Find(u"</tr>", nContacts) - nContacts);
    std::vector<std::string> cells;
    for (int at = row.Find(u"<td"); at >= 0; at = row.Find(u"<td", at + 1)) {
        const int nOpen = row.Find(u'>', at) + 1;
        cells.push_back(row.Mid(nOpen, row.Find(u"</td>", nOpen) - nOpen).ToUtf8());
    }
    // These are the contacts of row 10: two men, one woman, an empty cell for the column without a
    // count, and the total of 3.
    EXPECT_EQ(cells, (std::vector<std::string>{"2", "1", "", "3"}));
}

TEST(CRepQoltrKeysTest, APatternResolvesToACellNameOnlyWhenEveryKeyHasAValue) {
    const struct {
        const char16_t* pattern;
        std::vector<std::pair<const char16_t*, const char16_t*>> keys;
        const char16_t* name;
        bool bCounted;
    } cases[] = {
        {u"{CC}\\{ClientType}\\{Sex}\\{Table}",
         {{u"CC", u"No"}, {u"ClientType", u"IDU"}, {u"Sex", u"Female"}, {u"Table", u"T"}},
         u"CC.No\\ClientType.IDU\\Sex.Female\\Table.T",
         true},
        // A later value of a key replaces the earlier one.
        {u"{CC}\\{Sex}", {{u"Sex", u"Male"}, {u"CC", u"No"}, {u"CC", u"Yes"}}, u"CC.Yes\\Sex.Male", true},
        {u"{ClientType}\\{Table}\\{isTotal}",
         {{u"ClientType", u"IDU"}, {u"Table", u"T"}},
         u"ClientType.IDU\\Table.T\\{isTotal}",
         false},
        // An empty value still names the key: a sex without an item names no cell.
        {u"{Sex}\\{Table}", {{u"Sex", u""}, {u"Table", u"T"}}, u"Sex.\\Table.T", true},
    };
    for (const auto& c : cases) {
        // Each value is filed under its key, and StrTr replaces "{Sex}" by "Sex.Female". A key
        // without a value leaves its braces in the name, as "{isTotal}" does in the third case.
        CRepQoltr::CxStringTrHelperEx keys;
        for (const auto& [key, value] : c.keys)
            keys.SetKey(key, value);
        CxString name(c.pattern);
        name.StrTr(&keys);
        EXPECT_EQ(name.ToUtf8(), CString(c.name).ToUtf8());
        // The counts need no window, so a report that was never created as a dialog is enough.
        CRepQoltr report;
        // Two calls with the same name add up, 3 + 4 = 7. A name that still holds a placeholder in
        // braces is not stored at all, so the lookup fails for it.
        report.AddCount(name, 3);
        report.AddCount(name, 4);
        int n = 0;
        EXPECT_EQ(report.m_mapCounts.Lookup(name, n) != 0, c.bCounted) << name.ToUtf8();
        if (c.bCounted) {
            EXPECT_EQ(n, 7);
        }
    }
}

} // namespace
