// The period reports as a person reaches them: the menu commands open their windows, a build reads
// the form's controls, a line expands by its link, the export holds the page's cells; and the
// pictures of the drawn pages (the real engine).

#include "tandor2/reports/CRReferAndCons.h"
#include "tandor2/reports/CRUslugiMaterialy.h"
#include "tandor2/reports/CRepPeriodTandorDoc.h"

#include "pelmarlib/app/CxMDIFrameWnd.h"
#include "pelmarlib/controls/CDateTimeEditCtrl.h"
#include "platform/afx/controls/CDateTimeCtrl.h"
#include "pelmarlib/controls/CFlatEdit.h"
#include "platform/base/fs/PathMap.h"
#include "platform/web/FakeEngine.h"
#include "platform/web/EnginePicture.h"
#include "platform/web/WebEngine.h"
#include "platform/win/msg/EventLoop.h"
#include "platform/win/shell/Shell.h"
#include "tandor2/reportengine/CRepBaseView.h"
#include "tandor2/shell/TNConfiguration.h"
#include "tests/support/ControlLayout.h"
#include "tests/support/mysql/ReportDataFixture.h"
#include "tests/tandor2/journals/JournalsFixture.h"
#include "tests/tandor2/reports/TreeButtonsCheck.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

namespace periodreportwindowtest {

using namespace journalstest;

class PeriodReportWindow : public JournalsFixture {
protected:
    void SetUp() override {
        JournalsFixture::SetUp();
        if (!IsOpen() || HasFatalFailure())
            return;
        // What the cache tables lock while they are built.
        Run(u"CREATE TABLE watchdog (cTable varchar(64) DEFAULT NULL, nChangeID int(11) DEFAULT '0', UNIQUE "
            u"KEY "
            u"cTable (cTable))");
        Run(u"CREATE TABLE profiles (ROWID INT NOT NULL AUTO_INCREMENT PRIMARY KEY, cKey VARCHAR(64), cValue "
            u"TEXT)");
        app.EmptyConfig();
        auto* pConfig = dynamic_cast<xTNConfiguration*>(app.GetConfig());
        ASSERT_NE(pConfig, nullptr);
        CString lists = ReportDataFixture::DefaultLists();
        lists.Replace(
            u"<AgeGroup><Item ID='1' Title='до 18' StartAge='0'/><Item ID='2' Title='18 и старше' "
            u"StartAge='18'/></AgeGroup>",
            u"<AgeGroup><Item ID='0' Name=''/><Item ID='18' Name=''/><Item ID='30' Name=''/></AgeGroup>");
        ASSERT_TRUE(pConfig->ParseConfig(ReportDataFixture::ConfigurationXML(lists), u""))
            << pConfig->GetErrorString().ToUtf8();
        CreateDeclared("towns");
        Run(u"INSERT INTO orginf (ROWID,cOrgID) VALUES (0,'ORG0')");
        Run(u"INSERT INTO dir "
            u"(ROWID,nDirType,bIsFolder,cString,nType,nConfigGroup,nGroupID,bHidden,nRegionDataID,"
            u"nTown) VALUES (101,1,0,'ПОУ 1',1,0,0,0,0,0),(102,1,0,'ПОУ 2',2,0,0,0,0,0),"
            u"(201,2,0,'Иванова',0,0,0,0,0,0),(10,3,0,'Шприц 1мл',65537,0,0,0,0,0),"
            u"(11,3,0,'Игла',131073,0,0,0,0,0),(14,3,0,'Презерватив',524289,0,0,0,0,0),"
            u"(20,3,0,'Консультация: тест',462847,1,0,0,0,0),(21,3,0,'Консультация: юрист',462847,9,0,0,0,0),"
            u"(22,3,0,'Консультация: нарколог',462847,2,0,0,0,0)");
        const struct {
            int id, sex, year, type;
        } clients[] = {{1, 1, 1981, 1}, {2, 2, 1993, 2}, {3, 1, 0, 1}, {4, 2, 1970, 2}};
        for (const auto& c : clients) {
            Run(u"INSERT INTO clientdata (ROWID,cClientCode,cOClientCode,nSex,nBirthYear) VALUES (" +
                N(c.id) + u",'K" + N(c.id) + u"','K" + N(c.id) + u"'," + N(c.sex) + u"," + N(c.year) + u")");
            Run(u"INSERT INTO clientdatachanges (nClientID,nLastLinkID,dDate,nClientType) VALUES (" +
                N(c.id) + u"," + N(c.id) + u",'2010-01-01'," + N(c.type) + u")");
        }
        const struct {
            const char* date;
            int point, client, item, count;
        } lines[] = {{"2010-12-20", 101, 1, 10, 3}, {"2011-01-10", 101, 1, 10, 10},
                     {"2011-01-31", 102, 1, 10, 5}, {"2011-01-31", 102, 1, 14, 2},
                     {"2011-01-15", 101, 2, 10, 4}, {"2011-01-20", 101, 3, 14, 1},
                     {"2011-01-12", 101, 4, 11, 6}, {"2011-01-12", 101, 1, 20, 2 | 4},
                     {"2011-01-13", 101, 2, 21, 2}, {"2011-01-14", 101, 4, 22, 4 | 8},
                     {"2011-01-14", 101, 3, 21, 16}};
        for (const auto& l : lines) {
            const int report =
                Insert(u"INSERT INTO dailyreport (dDate,nWorkPlace,nWorker1,nProject) VALUES ('" +
                       CString::FromUtf8(l.date) + u"'," + N(l.point) + u",201,1)");
            Run(u"INSERT INTO dailyvisits (nReportID,nVedID,NPP,nClientID,nItem,nCount) VALUES (" +
                N(report) + u",0,1," + N(l.client) + u"," + N(l.item) + u"," + N(l.count) + u")");
        }
        // The spreadsheet program is started with the file, quoted, as its argument.
        platform::SetShellHandler([this](const CString&, const CString& file, const CString& params) {
            CString path = params;
            path.Trim(u'"');
            opened.push_back({file, path});
            return true;
        });
    }
    void TearDown() override {
        platform::SetShellHandler(nullptr);
        JournalsFixture::TearDown();
    }
    static CString N(int n) { return CString::FromUtf8(std::to_string(n)); }

    // Opens the report by its menu command and sets January 2011, every point and the mode.
    template <class View> View* Open(UINT nCommand, bool bPeople) {
        Command(nCommand);
        View* view = ViewOf<View>(View::GetThisClass());
        if (view == nullptr)
            return nullptr;
        FillClient(view->GetParentFrame());
        auto& dialog = view->m_dialog;
        if (dialog.m_hWnd == nullptr)
            view->m_tabs.CreateTabWindow(view->m_tabs.FindTab(&dialog));
        Settle();
        auto date = [&](UINT nID, const COleDateTime& value) {
            auto* ctrl =
                dynamic_cast<CDateTimeCtrl*>(CWnd::FromHandlePermanent(dialog.GetDlgItem(nID)->m_hWnd));
            EXPECT_NE(ctrl, nullptr);
            if (ctrl != nullptr)
                ctrl->SetTime(value);
        };
        date(IDC_REPORT_FROMDATE, COleDateTime(2011, 1, 1, 0, 0, 0));
        date(IDC_REPORT_TODATE, COleDateTime(2011, 1, 31, 0, 0, 0));
        dialog.m_poshList.CheckByType(1, -1);
        dialog.CheckDlgButton(IDC_REPORT_PEOPLE, bPeople ? BST_CHECKED : BST_UNCHECKED);
        return view;
    }
    // The cross-table of a page.
    static std::string Table(const std::u16string& page) {
        const std::string text = CString(page.c_str()).ToUtf8();
        const size_t start = text.find("<table width=100% border=1 id=TABCALC>");
        const size_t end = text.find("</table>", start);
        return start == std::string::npos || end == std::string::npos ? std::string()
                                                                      : text.substr(start, end - start);
    }
    static CString Link(const std::string& table, const char* title) {
        const std::regex link(std::string("<a href='([^']*)'>\\[\\+\\] ") + title + "</a>");
        std::smatch m;
        return std::regex_search(table, m, link) ? CString::FromUtf8(m[1].str()) : CString();
    }

    struct Opened {
        CString program, file;
    };
    std::vector<Opened> opened;
};

class PeriodReportWindowTest : public PeriodReportWindow {
protected:
    void SetUp() override {
        platform::web::UseFakeEngines();
        PeriodReportWindow::SetUp();
    }
    void TearDown() override {
        PeriodReportWindow::TearDown();
        platform::web::StopFakeEngines();
    }
    // The view's engine, every engine's start page loaded (pending pages get written).
    static platform::web::FakeEngine& Engine(CReport* view) {
        for (platform::web::FakeEngine* engine : platform::web::FakeEngines())
            if (!engine->HasDocument())
                engine->CompleteDocument();
        return *static_cast<platform::web::FakeEngine*>(view->GetHTMLCtrl()->GetEngine());
    }
};

TEST_F(PeriodReportWindowTest, BothReportsOpenFromTheMenuBuildExpandAndExport) {
    if (!IsOpen())
        GTEST_SKIP();
    const struct {
        UINT nCommand;
        bool bPeople;
        const char* expandTitle; // a collapsed row line of the page
        const char* cell;        // a cell the page must show after expanding
    } cases[] = {
        // X's 15 syringes and Y's 4: the item line under the syringe type.
        {6714, false, "Шприц 1мл",
         "Шприц 1мл</td><td style='text-align:right;font-size:100%;background-color:#ffffff'>19<"},
        // Three people had consultations with a referral.
        {6715, true, "Тест на ВИЧ, Направлен", "Консультация: тест, Направлен"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nCommand);
        CReport* view = c.nCommand == 6714
                            ? static_cast<CReport*>(Open<CRUslugiMaterialy_View>(c.nCommand, c.bPeople))
                            : Open<CRReferAndCons_View>(c.nCommand, c.bPeople);
        ASSERT_NE(view, nullptr) << "the menu command opens the report";
        // The label of the tree widens with the page: it must not lie over the tree's buttons.
        EXPECT_EQ(treebuttons::Covered(*view->GetReportDialog()), std::vector<std::string>());
        EXPECT_TRUE(treebuttons::FirstItemOpens(*view->GetReportDialog()));
        // Both dates show whole: the to date's period button takes room from its text.
        for (UINT nID : {IDC_REPORT_FROMDATE, IDC_REPORT_TODATE}) {
            auto* pDate = dynamic_cast<CDateTimeEditCtrl*>(CWnd::FromHandlePermanent(
                view->GetReportDialog()->GetDlgItem(static_cast<int>(nID))->m_hWnd));
            ASSERT_NE(pDate, nullptr);
            CWnd* pEdit = pDate->GetEditControl();
            ASSERT_NE(pEdit, nullptr);
            CString text;
            pEdit->GetWindowText(text);
            CRect area;
            pEdit->SendMessage(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
            CClientDC dc(pEdit);
            CFont* pOld = dc.SelectObject(pEdit->GetFont());
            const CSize extent = dc.GetTextExtent(text);
            dc.SelectObject(pOld);
            EXPECT_FALSE(text.IsEmpty());
            EXPECT_LE(extent.cx, area.Width()) << nID << " " << text.ToUtf8();
        }
        EXPECT_EQ(view->CanProcessCommand(57607), static_cast<CCoWnd*>(view->GetReportDialog())) << "print";
        view->OnBuild();
        Settle();
        platform::web::FakeEngine& engine = Engine(view);
        const std::string table = Table(engine.page);
        ASSERT_FALSE(table.empty()) << CString(engine.page.c_str()).ToUtf8();
        EXPECT_NE(CString(engine.page.c_str()).Find(view->GetReportDialog()->GetReportTitle()), -1);
        const CString link = Link(table, c.expandTitle);
        ASSERT_FALSE(link.IsEmpty()) << table;
        EXPECT_EQ(view->OnProcessURL(link), 1);
        Settle();
        const std::string expanded = Table(Engine(view).page);
        EXPECT_NE(expanded.find(c.cell), std::string::npos) << expanded;

        // The export builds again (the expanded line stays) and writes the same cells.
        opened.clear();
        view->OnExportToExcel();
        Settle();
        ASSERT_EQ(opened.size(), 1u);
        std::string native;
        ASSERT_TRUE(platform::ToNativePath(opened[0].file.GetString(), native));
        std::ifstream in(native, std::ios::binary);
        std::stringstream file;
        file << in.rdbuf();
        const std::string exported = file.str();
        // The zebra of the referral types goes on from the drawing before, so the build for the
        // export may start on the other colour.
        const auto uncoloured = [](const std::string& text) {
            static const std::regex zebra("background-color:#(ffffff|d3d3d3)");
            return std::regex_replace(text, zebra, "background-color:zebra");
        };
        EXPECT_NE(uncoloured(exported).find(uncoloured(expanded)), std::string::npos)
            << "the page's cells, as UTF-8";
        EXPECT_NE(exported.find("charset=utf-8"), std::string::npos);
        view->GetParentFrame()->DestroyWindow();
        Settle();
    }
}

// The window is titled by the counting mode of the build on show, in both directions.
TEST_F(PeriodReportWindowTest, TheWindowTitleFollowsTheModeOfTheBuild) {
    if (!IsOpen())
        GTEST_SKIP();
    auto* view = Open<CRUslugiMaterialy_View>(6714, true);
    ASSERT_NE(view, nullptr);
    auto* frame = dynamic_cast<CxMDIFrameWnd*>(main);
    ASSERT_NE(frame, nullptr);
    auto tabText = [&] {
        CMDITabs& tabs = frame->GetMDITabs();
        char16_t text[256] = {};
        TCITEM item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = 255;
        tabs.GetItem(tabs.GetCurSel(), &item);
        return CString(text);
    };
    for (bool bPeople : {true, false, true}) {
        SCOPED_TRACE(bPeople);
        view->GetReportDialog()->CheckDlgButton(IDC_REPORT_PEOPLE, bPeople ? BST_CHECKED : BST_UNCHECKED);
        view->BuildHTML();
        Settle();
        const CString expected =
            bPeople ? u"Отчет за период по материалам, людей" : u"Отчет за период по материалам, материалов";
        EXPECT_EQ(view->GetDocument()->GetTitle(), expected);
        CString caption;
        view->GetParentFrame()->GetWindowText(caption);
        EXPECT_EQ(caption, expected);
        EXPECT_EQ(tabText(), expected);
    }
    view->GetParentFrame()->DestroyWindow();
    Settle();
}

// Real time passes here: the engine works in its own processes.
bool PumpUntil(const std::function<bool()>& done, int seconds = 60) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        platform::wnd::QtWaitForEvents(20);
        platform::test::RunUntilIdle();
    }
    return true;
}

class PeriodReportPictureTest : public PeriodReportWindow {
protected:
    // The page drawn by the real engine in a window of its own; the texts must be on the page shown
    // and the colour among its pixels.
    void Draw(const CString& page, const char* picture, const std::vector<const char16_t*>& texts,
              COLORREF colour) {
        CWnd owner;
        ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), u"picture", WS_POPUP | WS_VISIBLE,
                                   CRect(0, 0, 980, 560), nullptr, 0));
        CHTMLCtrl html;
        ASSERT_EQ(html.Create(&owner), 1);
        html.MoveWindow(0, 0, 980, 560);
        ASSERT_TRUE(PumpUntil([&] { return html.HasDocument() != FALSE; }));
        html.SetHTML(page);
        EXPECT_TRUE(PumpUntil([&] {
            CString shown;
            html.GetBrowserHTML(shown);
            return shown.Find(u"TABCALC") >= 0 && platform::web::IsEngineShown(*html.GetEngine());
        }));
        PumpUntil([] { return false; }, 1);
        ExpectDrawnWindowSound(owner.m_hWnd);
        CString shown;
        html.GetBrowserHTML(shown);
        for (const char16_t* text : texts)
            EXPECT_GE(shown.Find(text), 0) << CString(text).ToUtf8();
        EXPECT_GT(platform::web::CountEnginePixels(*html.GetEngine(), colour), 0) << std::hex << colour;
        EXPECT_TRUE(
            platform::web::SaveEnginePicture(*html.GetEngine(), (OutputFolder() / picture).string().c_str()));
        html.DestroyWindow();
        owner.DestroyWindow();
    }
};

// The pages as built and expanded in the report windows, drawn by the real engine in a window of
// their own (the MDI windows of the fixture are not on a screen the engine draws to).
TEST_F(PeriodReportPictureTest, MaterialsExpandedOneLevelAndConsultationsWithTheirZebra) {
    if (!IsOpen())
        GTEST_SKIP();
    const struct {
        UINT nCommand;
        const char* expandRow;
        const char* expandCol;
        const char* picture;
        std::vector<const char16_t*> texts; // the expanded lines and columns the picture shows
        COLORREF colour;                    // the header's grey, the consultations' zebra
    } cases[] = {{6714,
                  "Шприц 1мл",
                  "По полу",
                  "tandor2-period-materials.png",
                  {u"[-] Шприц 1мл", u"Мужской", u"Женский", u"[-] Презервативы"},
                  RGB(0xcc, 0xcc, 0xcc)},
                 {6715,
                  nullptr,
                  "По возрастной группе",
                  "tandor2-period-consultations.png",
                  {u"[-] По возрастной группе", u"18-29", u"30 и старше", u"Тест на ВИЧ, Направлен"},
                  RGB(0xd3, 0xd3, 0xd3)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        CReport* view = c.nCommand == 6714
                            ? static_cast<CReport*>(Open<CRUslugiMaterialy_View>(c.nCommand, false))
                            : Open<CRReferAndCons_View>(c.nCommand, false);
        ASSERT_NE(view, nullptr);
        view->OnBuild();
        Settle();
        for (const char* title : {c.expandRow, c.expandCol}) {
            if (title == nullptr)
                continue;
            const CString link = Link(Table(view->m_html.GetString()), title);
            EXPECT_FALSE(link.IsEmpty()) << title;
            view->OnProcessURL(link);
        }
        const CString page(view->m_html.GetString());
        ExpectDrawnWindowSound(main->m_hWnd);
        view->GetParentFrame()->DestroyWindow();
        Settle();
        Draw(page, c.picture, c.texts, c.colour);
    }
}

// The older materials report in the visit-report view, opened by its document's class name, built
// for January on every point, with a type line and the sex columns expanded.
TEST_F(PeriodReportPictureTest, OlderMaterialsReportExpanded) {
    if (!IsOpen())
        GTEST_SKIP();
    CDocument* doc = app.OpenDocument(u"older", RUNTIME_CLASS(CRepPeriodTandorDoc), nullptr);
    Settle();
    POSITION pos = doc != nullptr ? doc->GetFirstViewPosition() : nullptr;
    auto* view = pos != nullptr ? dynamic_cast<CRepVisitsView*>(doc->GetNextView(pos)) : nullptr;
    ASSERT_NE(view, nullptr) << "the document opens in the visit-report view";
    FillClient(view->GetParentFrame());
    Settle();
    for (const auto& [nID, date] : {std::pair{IDC_REPORT_FROMDATE, COleDateTime(2011, 1, 1, 0, 0, 0)},
                                    std::pair{IDC_REPORT_TODATE, COleDateTime(2011, 1, 31, 0, 0, 0)}}) {
        auto* picker = dynamic_cast<CDateTimeCtrl*>(
            CWnd::FromHandlePermanent(view->GetDlgItem(static_cast<int>(nID))->m_hWnd));
        ASSERT_NE(picker, nullptr);
        picker->SetTime(date);
    }
    view->m_poshList.CheckByType(1, -1);
    view->OnBuild();
    Settle();
    auto* report = static_cast<CRepPeriodTandorDoc*>(doc);
    for (const char* title : {"Шприц 1мл", "По полу"}) {
        const CString link = Link(Table(report->m_html.GetString()), title);
        ASSERT_FALSE(link.IsEmpty()) << title;
        EXPECT_EQ(report->OnProcessURL(link), 1);
    }
    const CString page(report->m_html.GetString());
    EXPECT_NE(page.Find(u"Отчет за период по материалам"), -1);
    // The item line under its type and the sexes under their header are shown now.
    const std::string table = Table(page.GetString());
    EXPECT_NE(table.find(">Шприц 1мл<"), std::string::npos) << table;
    EXPECT_NE(table.find("Мужской"), std::string::npos) << table;
    ExpectDrawnWindowSound(main->m_hWnd);
    view->GetParentFrame()->DestroyWindow();
    Settle();
    Draw(page, "tandor2-period-older-materials.png",
         {u"Отчет за период по материалам", u"[-] Шприц 1мл", u"Мужской"}, RGB(0xcc, 0xcc, 0xcc));
}

} // namespace periodreportwindowtest
