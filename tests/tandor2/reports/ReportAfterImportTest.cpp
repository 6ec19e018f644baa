// A head organisation's report window over two subordinates while one of them sends again: the
// package goes through the real import, the change watch tells the open window, and the window's
// next build counts both organisations and says the ticked point the new package no longer has.

#include "tandor2/reports/CRUslugiMaterialy.h"

#include "dbcore/sqlaccess/CxSQLBg.h"
#include "pelmarlib/core/FolderMacros.h"
#include "platform/afx/CMDIFrameWnd.h"
#include "platform/afx/controls/CDateTimeCtrl.h"
#include "platform/base/profile/ProfileStore.h"
#include "platform/web/FakeEngine.h"
#include "platform/web/WebEngine.h"
#include "tandor2/app/Tandor2App.h"
#include "tandor2/database/CxMySQLWatch.h"
#include "platform/win/menu/MenuScript.h"
#include "tandor2/orgs/CPoshList.h"
#include "tandor2/reports/CTandorReport_Dialog.h"
#include "tandor2/shell/TNConfiguration.h"
#include "tests/support/mysql/ReportDataFixture.h"
#include "tests/tandor2/exchange/ImportPackageTestSupport.h"
#include "tests/tandor2/journals/JournalsFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>

namespace {

// The window under test reaches data through several process-wide settings (fake engines, profile
// folder, folder macros, background connection, watch), so SetUp installs each before the step
// that needs it and TearDown takes them back. A test body starts with the main window made, the
// configuration parsed and the watch running, and has only to import and open the report.
class ReportAfterImportTest : public importtest::ImportFixtureOf<CTandor2App> {
protected:
    void SetUp() override {
        platform::web::UseFakeEngines();
        ImportFixtureOf::SetUp();
        // A fatal failure in the base set-up returns only from that function, so it is asked for
        // here. Without a connection the rest of the set-up is left out as well.
        if (!IsOpen() || HasFatalFailure())
            return;
        ASSERT_TRUE(profile.Make());
        platform::UseProfileStoreFolder(profile.Native());
        folders.root = m_dir;
        pelmar_detail::SetFolderMacroSource(&folders);
        // The second connection is registered as a plain pointer while this fixture owns it, so it
        // has to stay alive until TearDown has cleared the registration.
        background = Connect();
        SetBackgroundSQL(background.get());
        app.EnableSpashScreen(FALSE);
        app.SetRegistryKey(u"Pelmar");
        app.InitStaticObjects(srgAll);
        ASSERT_TRUE(app.CreateMainWindow());
        main = dynamic_cast<CMDIFrameWnd*>(app.m_pMainWnd);
        ASSERT_NE(main, nullptr);
        main->MoveWindow(0, 0, 1000, 640);
        app.EmptyConfig();
        auto* pConfig = dynamic_cast<xTNConfiguration*>(app.GetConfig());
        ASSERT_NE(pConfig, nullptr);
        ASSERT_TRUE(
            pConfig->ParseConfig(ReportDataFixture::ConfigurationXML(ReportDataFixture::DefaultLists()), u""))
            << pConfig->GetErrorString().ToUtf8();
        Live("INSERT INTO orginf (ROWID, cOrgID, cOrgName) VALUES (0, 'HEAD', 'Головная')");
        // The register's change watch over this connection, driven by the test's ticks.
        SQL().SetWatch(&watch);
        // The head's own orginf row is written above, before these tables are put under the watch,
        // so it is part of the starting state and not a change made during a test.
        for (const char16_t* table : {u"dir", u"clientdata", u"clientdatachanges", u"dailyreport",
                                      u"dailyvisits", u"orginf", u"towns"})
            SQL().WatchTable(table);
        ASSERT_EQ(SQL().StartWatch(), 1);
        // These ticks are spent before a test body runs, so the first import meets a watch that is
        // already past its start.
        for (int i = 0; i < CxMySQLWatch::kPollTicks; ++i)
            watch.Tick();
        Settle();
    }
    // The window goes first, while the connection, the watch and the fake engines it may use still
    // exist. The base tear-down comes only after the settings that point into this fixture are
    // cleared.
    void TearDown() override {
        // Null means SetUp stopped before the window was found, so a half-finished set-up can be
        // torn down too.
        if (main != nullptr) {
            main->DestroyWindow();
            platform::test::RunUntilIdle();
            app.m_pMainWnd = nullptr;
        }
        if (IsOpen())
            SQL().SetWatch(nullptr);
        // The registration is cleared before the connection is destroyed, otherwise the program
        // would keep a pointer to a dead object.
        SetBackgroundSQL(nullptr);
        background.reset();
        pelmar_detail::SetFolderMacroSource(nullptr);
        platform::ResetProfileStore();
        ImportFixtureOf::TearDown();
        platform::web::StopFakeEngines();
    }
    bool Settle() {
        // Work done in one round can post messages or start timers for the next, so a single pass
        // is not enough. The short real sleep gives other threads a chance to run between rounds.
        for (int i = 0; i < 4; ++i) {
            platform::test::AdvanceClock(60);
            platform::test::RunUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // The subordinate's package: its points with the statements each holds, one syringe line each
    // (client code, count), in January 2011.
    struct Point {
        int id;
        const char* name;
        std::vector<std::pair<const char*, int>> lines;
    };
    // The sender's tables are emptied and filled anew for each package, so a package is a full
    // picture of the organisation: a point missing from the list given here is missing from the
    // package too.
    CString SubordinatePackage(const char* file, const std::string& code, const std::vector<Point>& points) {
        for (const char* table :
             {"orginf", "dir", "clientdata", "clientdatachanges", "dailyreport", "dailyvisits"})
            Sender(std::string("DELETE FROM ") + table);
        Sender("INSERT INTO orginf (ROWID, cOrgID, cOrgName) VALUES (0, '" + code + "', 'Подчинённая')");
        // Row 100 is the item and row 200 the worker that the rows below refer to. Points share
        // this table, so their ids must not be 100 or 200.
        Sender("INSERT INTO dir (ROWID, nGroupID, bIsFolder, cString, nDirType, nType, nRegionDataID) VALUES "
               "(100, 0, 0, 'Шприц 1мл', 3, 65537, 0), (200, 0, 0, 'Работник', 2, 0, 0)");
        // Both counters run on across the points because they become row ids. In b1 the line of K1
        // gets client 1 and report 1, that of K2 client 2 and report 2.
        int client = 0, report = 0;
        for (const Point& point : points) {
            Sender("INSERT INTO dir (ROWID, nGroupID, bIsFolder, cString, nDirType, nType, nRegionDataID) "
                   "VALUES (" +
                   std::to_string(point.id) + ", 0, 0, '" + point.name + "', 1, 1, 0)");
            for (const auto& [clientCode, count] : point.lines) {
                ++client, ++report;
                const std::string c = std::to_string(client), r = std::to_string(report);
                Sender("INSERT INTO clientdata (ROWID, cClientCode, cOClientCode, nSex, nBirthYear, "
                       "nRegionDataID) "
                       "VALUES (" +
                       c + ", '" + clientCode + "', '" + clientCode + "', 1, 1980, 0)");
                // The client's data is dated 2010, before the visits of January 2011, so it
                // already applies on the day of each report.
                Sender("INSERT INTO clientdatachanges (ROWID, nClientID, nLastLinkID, dDate, nClientType, "
                       "nRegionDataID) VALUES (" +
                       c + ", " + c + ", " + c + ", '2010-01-01', 1, 0)");
                // The day is the digit 1 followed by the report number: report 1 falls on
                // 2011-01-11 and report 2 on 2011-01-12. This gives a valid date for up to nine
                // lines in a package.
                Sender("INSERT INTO dailyreport (ROWID, dDate, nWorkPlace, nWorker1, nProject, bIsFolder, "
                       "nGroupID, "
                       "nRegionDataID) VALUES (" +
                       r + ", '2011-01-1" + r + "', " + std::to_string(point.id) + ", 200, 1, 0, 0, 0)");
                Sender("INSERT INTO dailyvisits (ROWID, nReportID, nVedID, NPP, nClientID, nItem, nCount, "
                       "nRegionDataID) VALUES (" +
                       r + ", " + r + ", 0, 1, " + c + ", 100, " + std::to_string(count) + ", 0)");
            }
        }
        return WritePackage(file, PackageHeader(code),
                            SenderTables({"orginf", "dir", "clientdata", "clientdatachanges", "dailyreport",
                                          "dailyvisits", "dbsettings"}));
    }
    // The import, then the watch's ticks that write its counters and tell the program.
    void ImportAndTell(const CString& path) {
        // A failure here ends only this helper and not the calling test. The import log is printed
        // with it.
        ASSERT_EQ(Import(path), 1) << m_log;
        for (int i = 0; i < CxMySQLWatch::kWriteTicks; ++i)
            watch.Tick();
        Settle();
    }
    // The view's page after a build, each engine's start page loaded.
    static std::string Page(CReport* view) {
        // A fake engine loads nothing by itself, so each one still without a document is completed
        // by hand before the page is read.
        for (platform::web::FakeEngine* engine : platform::web::FakeEngines())
            if (!engine->HasDocument())
                engine->CompleteDocument();
        // The cast holds because SetUp installed the fake engines before a window could create
        // one.
        auto* engine = static_cast<platform::web::FakeEngine*>(view->GetHTMLCtrl()->GetEngine());
        return CString(engine->page.c_str()).ToUtf8();
    }
    // "Изменить", then "Формировать", as the window's button goes.
    void Rebuild(CReport* view) {
        // The first call leaves the built page for the parameters and the second builds, so the
        // view handed in must already show a built report.
        view->OnBuild();
        Settle();
        view->OnBuild();
        Settle();
    }
    static std::string Total(const std::string& page) {
        // The pattern finds the cell whose link ends in "] Всего" and takes the digits that open
        // the next cell. The result stays text, so a page without that row compares as "<no
        // total>" and the failure message says so.
        static const std::regex total("\\] Всего</a></td><td[^>]*>([0-9]+)<");
        std::smatch m;
        return std::regex_search(page, m, total) ? m[1].str() : std::string("<no total>");
    }

    // The materials report from the menu, its parameters page made, January 2011 chosen.
    CRUslugiMaterialy_View* OpenMaterials() {
        // 6714 is the id under which the reports menu lists the materials report.
        main->SendMessage(WM_COMMAND, 6714, 0);
        Settle();
        CxMultiDocTemplate* pTemplate = app.FindTemplate(CRUslugiMaterialy_View::GetThisClass());
        if (pTemplate == nullptr)
            return nullptr;
        POSITION pos = pTemplate->GetFirstDocPosition();
        CDocument* doc = pos != nullptr ? pTemplate->GetNextDoc(pos) : nullptr;
        if (doc == nullptr)
            return nullptr;
        POSITION first = doc->GetFirstViewPosition();
        auto* view = dynamic_cast<CRUslugiMaterialy_View*>(doc->GetNextView(first));
        if (view == nullptr)
            return nullptr;
        auto& dialog = view->m_dialog;
        // The parameters page gets its window only when its tab is first made, and the controls
        // looked up below do not exist before that.
        if (dialog.m_hWnd == nullptr)
            view->m_tabs.CreateTabWindow(view->m_tabs.FindTab(&dialog));
        Settle();
        for (const auto& [nID, date] : {std::pair{IDC_REPORT_FROMDATE, COleDateTime(2011, 1, 1, 0, 0, 0)},
                                        std::pair{IDC_REPORT_TODATE, COleDateTime(2011, 1, 31, 0, 0, 0)}}) {
            // FromHandlePermanent returns the object the dialog itself attached to the control. A
            // temporary wrapper would be a plain CWnd and the cast would give null.
            auto* ctrl =
                dynamic_cast<CDateTimeCtrl*>(CWnd::FromHandlePermanent(dialog.GetDlgItem(nID)->m_hWnd));
            if (ctrl == nullptr)
                return nullptr;
            ctrl->SetTime(date);
        }
        return view;
    }

    testsupport::TempFolder profile;
    journalstest::TestFolders folders;
    std::unique_ptr<CxMySQL> background;
    // Not owned here: it is the application's main window, found by a cast, and null until SetUp
    // has come that far.
    CMDIFrameWnd* main = nullptr;
    // The connection holds the address of this member, which is why TearDown detaches it before
    // the fixture goes.
    CxMySQLWatch watch;
};

// Both subordinates ticked give 24 + 13; B sends again (its first point's 10 syringes now 7, its
// second point gone): the window built again gives 7 + 13 and names the point it lost.
TEST_F(ReportAfterImportTest, AnOpenWindowCountsAResentOrganisationAndNamesAPointItLost) {
    ImportAndTell(
        SubordinatePackage("b1.upz2", "ORG-B", {{1, "ПОУ Б-1", {{"K1", 10}}}, {2, "ПОУ Б-2", {{"K2", 14}}}}));
    ImportAndTell(SubordinatePackage("c1.upz2", "ORG-C", {{1, "ПОУ В", {{"K1", 13}}}}));

    auto* view = OpenMaterials();
    ASSERT_NE(view, nullptr);
    auto& dialog = view->m_dialog;
    // The ticks are set before ORG-B sends again, so the selection still holds its second point
    // when that point disappears.
    dialog.m_poshList.CheckByType(1, -1);
    dialog.CheckDlgButton(IDC_REPORT_PEOPLE, BST_UNCHECKED);
    view->OnBuild();
    Settle();
    EXPECT_EQ(Total(Page(view)), "37") << Page(view);

    ImportAndTell(SubordinatePackage("b2.upz2", "ORG-B", {{1, "ПОУ Б-1", {{"K1", 7}}}}));
    std::vector<std::string> said;
    // The answer has to be in place before the build, since a message box blocks inside it. The
    // lambda writes to a local vector, so the script is cleared while that vector is still alive.
    platform::test::ScriptModal(platform::test::kModalMessageBox,
                                [&](platform::test::ModalContext& ctx) -> INT_PTR {
                                    said.push_back(CString(ctx.text).ToUtf8());
                                    return IDOK;
                                });
    Rebuild(view);
    platform::test::ClearModalScripts();
    EXPECT_EQ(Total(Page(view)), "20") << Page(view);
    // Fatal because the next line reads the first element.
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("ORG-B: ПОУ Б-2"), std::string::npos) << said[0];
    // Said once: the next build says nothing and counts the same.
    Rebuild(view);
    EXPECT_EQ(Total(Page(view)), "20");
    view->GetParentFrame()->DestroyWindow();
    Settle();
}

} // namespace

// The ☑ button's "Все" ticks every point, as ticking both organisations by hand does: the build
// counts both (10 + 14 + 13).
TEST_F(ReportAfterImportTest, TheMarkAllButtonCountsEveryOrganisation) {
    ImportAndTell(
        SubordinatePackage("b1.upz2", "ORG-B", {{1, "ПОУ Б-1", {{"K1", 10}}}, {2, "ПОУ Б-2", {{"K2", 14}}}}));
    ImportAndTell(SubordinatePackage("c1.upz2", "ORG-C", {{1, "ПОУ В", {{"K1", 13}}}}));
    auto* view = OpenMaterials();
    ASSERT_NE(view, nullptr);
    auto& dialog = view->m_dialog;
    dialog.CheckDlgButton(IDC_REPORT_PEOPLE, BST_UNCHECKED);
    // The pop-up menu runs inside the SendMessage below, so its choice must be scripted before the
    // click.
    platform::test::ScriptModal(platform::test::kModalPopupMenu,
                                [](platform::test::ModalContext&) -> INT_PTR { return ID_POSH_MARK_ALL; });
    CWnd* button = dialog.GetDlgItem(IDC_POSH_CHECK);
    ASSERT_NE(button, nullptr);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_POSH_CHECK, BN_CLICKED),
                       reinterpret_cast<LPARAM>(button->m_hWnd));
    Settle();
    platform::test::ClearModalScripts();
    view->OnBuild();
    Settle();
    const std::string page = Page(view);
    EXPECT_EQ(Total(page), "37") << page;
    // The total alone does not show where the numbers came from, so both organisation codes are
    // looked for too.
    EXPECT_NE(page.find("ORG-B"), std::string::npos);
    EXPECT_NE(page.find("ORG-C"), std::string::npos);
    view->GetParentFrame()->DestroyWindow();
    Settle();
}
