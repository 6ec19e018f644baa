// The outside organisation's quarterly form in its report window, as a user builds it from the
// menu: the filled form on the result tab.

#include "tandor2/reports/DialogReportViews.h"

#include "pelmarlib/app/CxMDIChildWnd.h"
#include "pelmarlib/resources/ReportDialogs.h"
#include "platform/afx/controls/CDateTimeCtrl.h"
#include "platform/base/fs/PathMap.h"
#include "platform/win/shell/Shell.h"
#include "platform/win/window/WindowSurface.h"
#include "tandor2/shell/Configuration.h"
#include "tests/tandor2/journals/JournalsFixture.h"
#include "tests/tandor2/reports/TreeButtonsCheck.h"
#include "tests/support/ControlLayout.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace qoltviewtest {

using namespace journalstest;

// Builds the quarterly form as a user would and compares what reaches the page, the count map and
// the exported workbook with a small known data set. SetUp must finish the tables, the stored
// function, the points and the configuration before a window opens on them. The first test then
// seeds one client with a visit, sets ticks and dates in the option dialog, builds, exports and
// reads the written file back. The second needs no client data, only the dialog's laid-out
// controls. TearDown closes the documents before the base fixture is taken down.
class CRepQoltrViewTest : public JournalsFixture {
protected:
    void SetUp() override {
        JournalsFixture::SetUp();
        if (!IsOpen() || HasFatalFailure())
            return;
        for (const char* table : {"towns", "traininglist", "trainingssubdata"})
            CreateDeclared(table);
        // The unique key lets each table name have one row at most.
        Run(u"CREATE TABLE watchdog (cTable varchar(64) DEFAULT NULL, nChangeID int(11) DEFAULT '0', UNIQUE "
            u"KEY "
            u"cTable (cTable))");
        // A NULL date counts as absent here: LeastDate(NULL, '2024-02-10') gives 2024-02-10, and
        // only two NULLs give NULL. MySQL's own LEAST would return NULL as soon as one argument is
        // NULL.
        Run(u"CREATE FUNCTION LeastDate(d1 DATE, d2 DATE) RETURNS DATE BEGIN IF d1 IS NULL THEN return d2; "
            u"end "
            u"if; if d2 IS NULL THEN return d1; end if; return if(d1<d2,d1,d2); END");
        Run(u"INSERT INTO orginf (ROWID,cOrgID,cOrgName) VALUES (0,'OWN','Своя организация')");
        // Row 1 is the place the daily report names in nWorkPlace, row 10 the item its visit names
        // in nItem, so both ids must stay in step with the inserts in the test.
        Run(u"INSERT INTO dir (ROWID,nGroupID,bIsFolder,cString,nDirType,nType,bHidden,nRegionDataID,nTown) "
            u"VALUES "
            u"(1,0,0,'Пункт',1,1,0,0,0),(10,0,0,'Шприц',3,65537,0,0,0)");
        app.EmptyConfig();
        auto* config = dynamic_cast<xConfiguration*>(app.GetConfig());
        ASSERT_NE(config, nullptr);
        // ID 1 is the nClientType the test gives its client, and IDU is the name that returns in
        // the count key "ClientType.IDU". A parse failure prints the parser's own message.
        ASSERT_TRUE(config->GetParser()->ParseXML(
            u"<Configuration AppName='Tandor2' Version='100'><Language Name='ru' Codepage='1049'>"
            u"<RiskGroup><Item ID='1' Name='IDU' Title='ПИН' ReportName='IDU'/></RiskGroup>"
            u"</Language></Configuration>",
            nullptr, FALSE))
            << config->GetErrorString().ToUtf8();
    }
    void TearDown() override {
        app.CloseAllDocuments(TRUE);
        Settle();
        JournalsFixture::TearDown();
    }
};

TEST_F(CRepQoltrViewTest, TheFilledFormOnTheResultTab) {
    if (!IsOpen())
        GTEST_SKIP();
    // A new IDU woman of the first quarter with two men and a woman as close contacts.
    Run(u"INSERT INTO clientdata (ROWID,cClientCode,nSex,bIsFolder,nRegionDataID) VALUES (1,'W1',2,0,0)");
    // The group dates from 2020, so it already holds at the visit of 2024-02-10. The 2 men and 1
    // woman are the figures the count of 3 is made of.
    Run(u"INSERT INTO clientdatachanges (nClientID,nLastLinkID,dDate,nClientType,nRelC_Male,nRelC_Female) "
        u"VALUES "
        u"(1,1,'2020-01-01',1,2,1)");
    // The date must lie inside the period set below, 1 January to 31 March 2024.
    Run(u"INSERT INTO dailyreport (ROWID,dDate,nWorkPlace,nRegionDataID,bIsFolder) VALUES "
        u"(1,'2024-02-10',1,0,0)");
    Run(u"INSERT INTO dailyvisits (nReportID,nClientID,nItem,nCount) VALUES (1,1,10,1)");
    ASSERT_TRUE(app.ProcessURL(u"opendoc:CRepQoltr_View"));
    Settle();
    auto* view = ViewOf<CRepQoltr_View>(RUNTIME_CLASS(CRepQoltr_View));
    ASSERT_NE(view, nullptr);
    FillClient(view->GetParentFrame());
    CRepQoltr& dialog = view->GetDialog();
    dialog.m_poshList.CheckByType(1, -1);
    // FromHandlePermanent finds only objects already attached to a window. FromHandle could answer
    // with a temporary plain CWnd, on which the cast gives null.
    auto* pFrom = dynamic_cast<CDateTimeCtrl*>(
        CWnd::FromHandlePermanent(dialog.GetDlgItem(IDC_REPORT_FROMDATE)->m_hWnd));
    auto* pTo =
        dynamic_cast<CDateTimeCtrl*>(CWnd::FromHandlePermanent(dialog.GetDlgItem(IDC_REPORT_TODATE)->m_hWnd));
    ASSERT_NE(pFrom, nullptr);
    ASSERT_NE(pTo, nullptr);
    pFrom->SetTime(COleDateTime(2024, 1, 1, 0, 0, 0));
    pTo->SetTime(COleDateTime(2024, 3, 31, 0, 0, 0));
    view->SetBuildState(0);
    view->OnBuild();
    Settle();
    const std::string html = CString(view->m_html.GetString()).ToUtf8();
    // The expected text goes through CxOleDateTime::Str too, so no date format is written down
    // here.
    const std::string period = "Period: " + CxOleDateTime(COleDateTime(2024, 1, 1, 0, 0, 0)).Str().ToUtf8() +
                               " - " + CxOleDateTime(COleDateTime(2024, 3, 31, 0, 0, 0)).Str().ToUtf8();
    EXPECT_NE(html.find(period), std::string::npos) << html.substr(0, 3000);
    EXPECT_NE(html.find("Filter: OWN"), std::string::npos);
    int nContacts = 0;
    // A missing key fails the lookup and leaves nContacts at 0, so both checks report it; a
    // present key must give 2 + 1 = 3.
    EXPECT_TRUE(dialog.m_mapCounts.Lookup(u"CC.Yes\\ClientType.IDU\\Table.FirstByRiskGroupAndCloseContacts",
                                          nContacts));
    EXPECT_EQ(nContacts, 3);
    // The export hands the workbook itself to the spreadsheet program, as UTF-8 "rep.xml".
    std::vector<CString> opened;
    // The handler keeps the parameters, which carry the file's path, and reports success to the
    // exporter.
    platform::SetShellHandler([&](const CString&, const CString&, const CString& params) {
        opened.push_back(params);
        return true;
    });
    view->OnExportToExcel();
    // The handler refers to the local vector, so it is removed before the next ASSERT can leave
    // the test and end that vector's life.
    platform::SetShellHandler(nullptr);
    ASSERT_EQ(opened.size(), 1u);
    // The window says the export is done, not that it is still preparing.
    CString progress;
    view->GetDlgItem(IDC_REPORT_PROGRESS)->GetWindowText(progress);
    EXPECT_EQ(progress, CString(u"Готово"));
    CString path = opened[0];
    // The path may arrive in quotes as a command line parameter; they would spoil the check of the
    // last four characters and the opening of the file.
    path.Trim(u'"');
    // The export folder makes each file's name its own: "rep (...).xml".
    EXPECT_NE(path.Find(u"\\rep"), -1) << path.ToUtf8();
    EXPECT_EQ(path.Right(4), CString(u".xml"));
    std::string native;
    ASSERT_TRUE(platform::ToNativePath(path.GetString(), native));
    // Binary mode keeps the line ends as written, which the comparison of the first lines relies
    // on.
    std::ifstream in(native, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string xml = bytes.str();
    // rfind from position 0 can match only at the very start, so this is a prefix test: a byte
    // order mark or a blank before the declaration fails it.
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\"?>\n<?mso-application progid=\"Excel.Sheet\"?>\n<Workbook", 0),
              0u)
        << xml.substr(0, 200);
    EXPECT_NE(xml.find(period), std::string::npos);
    EXPECT_NE(xml.find("Filter: OWN"), std::string::npos);

    // The result tab over the page. (The engine of a tab page is not drawn in this capture yet.)
    EXPECT_NE(view->m_tabs.GetCurrentIndex(), view->m_tabs.FindTab(&dialog));
    EXPECT_TRUE(view->GetHTMLCtrl()->IsWindowVisible());
    EXPECT_FALSE(dialog.IsWindowVisible());
    ExpectDrawnWindowSound(main->m_hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(
        main->m_hWnd, (OutputFolder() / "tandor2-qolt-window.png").string().c_str()));
}

TEST_F(CRepQoltrViewTest, TheTreeButtonsStayClearOfTheWidenedLabel) {
    if (!IsOpen())
        GTEST_SKIP();
    ASSERT_TRUE(app.ProcessURL(u"opendoc:CRepQoltr_View"));
    Settle();
    auto* view = ViewOf<CRepQoltr_View>(RUNTIME_CLASS(CRepQoltr_View));
    ASSERT_NE(view, nullptr);
    FillClient(view->GetParentFrame());
    Settle();
    CRepQoltr& dialog = view->GetDialog();
    // The dialog may have no window until its tab is first shown, and the check below needs real
    // control positions.
    if (dialog.m_hWnd == nullptr)
        view->m_tabs.CreateTabWindow(view->m_tabs.FindTab(&dialog));
    Settle();
    ASSERT_NE(dialog.m_hWnd, nullptr);
    // Comparing with an empty list, not just testing for emptiness, makes a failure print the
    // entries found.
    EXPECT_EQ(treebuttons::Covered(dialog), std::vector<std::string>());
}

} // namespace qoltviewtest
