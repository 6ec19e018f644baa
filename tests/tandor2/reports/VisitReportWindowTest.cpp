// The report windows as a person reaches them. The visit summary: 6938 opens it from the reports
// menu, "Редактировать" makes a version 1 preset over the report's own columns, the ticked preset
// builds the page, and the preset is still there for a window opened afterwards; pictures of the
// editor over the catalogue and of the page drawn by the real engine. The coverage report: 6691
// opens it, "Новая запись" makes a version 2 preset in the editor over the report-field catalogue,
// the preset builds the page and does so again in a window opened after the profile is read anew;
// the export is the page in UTF-8.

#include "tandor2/reports/CRepVisitsDoc.h"

#include "pelmarlib/html/ReportParts.h"
#include "platform/afx/controls/CDateTimeCtrl.h"
#include "platform/web/EnginePicture.h"
#include "platform/web/WebEngine.h"
#include "platform/win/msg/EventLoop.h"
#include "platform/win/window/WindowSurface.h"
#include "tandor2/reportengine/CRepBaseView.h"
#include "tandor2/reportengine/CRepPresetSel.h"
#include "tandor2/reports/CRep_OhvatZaPeriod.h"
#include "tandor2/reports/CTandorReport_Dialog.h"
#include "tandor2/shell/TNConfiguration.h"
#include "tests/support/mysql/ReportDataFixture.h"
#include "tests/tandor2/journals/JournalsFixture.h"
#include "tests/tandor2/reports/CoverageSummary.h"

#include "platform/base/fs/PathMap.h"
#include "platform/win/shell/Shell.h"
#include "tests/support/ControlLayout.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace visitreportwindowtest {

using namespace journalstest;
using platform::test::kModalDialog;
using platform::test::ModalContext;
using platform::test::ScriptModal;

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

class VisitReportWindow : public JournalsFixture {
protected:
    void SetUp() override {
        JournalsFixture::SetUp();
        if (!IsOpen() || HasFatalFailure())
            return;
        Run(u"CREATE TABLE watchdog (cTable varchar(64) DEFAULT NULL, nChangeID int(11) DEFAULT '0', UNIQUE "
            u"KEY "
            u"cTable (cTable))");
        Run(u"CREATE TABLE profiles (ROWID INT NOT NULL AUTO_INCREMENT PRIMARY KEY, cKey VARCHAR(64), cValue "
            u"TEXT)");
        app.EmptyConfig();
        auto* pConfig = dynamic_cast<xTNConfiguration*>(app.GetConfig());
        ASSERT_NE(pConfig, nullptr);
        ASSERT_TRUE(pConfig->ParseConfig(ReportDataFixture::ConfigurationXML(), u""))
            << pConfig->GetErrorString().ToUtf8();
        CreateDeclared("towns");
        Run(u"INSERT INTO orginf (ROWID,cOrgID) VALUES (0,'ORG0')");
        Run(u"INSERT INTO towns (ROWID,nGroupID,cShortName,cFullName) VALUES (1,0,'Сев','Северная область'),"
            u"(11,1,'Свк','Северск')");
        Run(u"INSERT INTO dir "
            u"(ROWID,nDirType,bIsFolder,cString,nType,nConfigGroup,nGroupID,bHidden,nRegionDataID,nTown) "
            u"VALUES (101,1,0,'ПОУ 1',1,0,0,0,0,11),(102,1,0,'ПОУ "
            u"2',2,0,0,0,0,11),(201,2,0,'Иванова',0,0,0,0,0,0),"
            u"(10,3,0,'Шприц 1мл',65537,0,0,0,0,0),(14,3,0,'Презерватив',524289,0,0,0,0,0)");
        const struct { int id, sex, year; } clients[] = {{1, 1, 1981}, {2, 2, 1993}, {3, 9, 1970}};
        for (const auto& c : clients)
            Run(u"INSERT INTO clientdata (ROWID,cClientCode,cOClientCode,nSex,nBirthYear) VALUES (" +
                N(c.id) + u",'K" + N(c.id) + u"','K" + N(c.id) + u"'," + N(c.sex) + u"," + N(c.year) + u")");
        const struct {
            const char* date;
            int point, client, item, count;
        } lines[] = {{"2011-01-10", 101, 1, 10, 10}, {"2011-02-03", 102, 1, 14, 2},
                     {"2011-02-20", 101, 1, 10, 5},  {"2011-01-15", 101, 2, 10, 4},
                     {"2011-03-01", 102, 2, 10, 1},  {"2011-03-05", 101, 3, 14, 1}};
        for (const auto& l : lines) {
            const int report =
                Insert(u"INSERT INTO dailyreport (dDate,nWorkPlace,nWorker1,nProject) VALUES ('" +
                       CString::FromUtf8(l.date) + u"'," + N(l.point) + u",201,1)");
            Run(u"INSERT INTO dailyvisits (nReportID,nVedID,NPP,nClientID,nItem,nCount) VALUES (" +
                N(report) + u",0,1," + N(l.client) + u"," + N(l.item) + u"," + N(l.count) + u")");
        }
    }
    static CString N(int n) { return CString::FromUtf8(std::to_string(n)); }

    // Opens the visit summary by its command for the first quarter of 2011 with every point.
    CRepVisitsView* Open() {
        Command(6938);
        // Several reports share the view class: the window made last is the active one.
        CMDIChildWnd* child = main->MDIGetActive();
        auto* view = child != nullptr ? dynamic_cast<CRepVisitsView*>(child->GetActiveView()) : nullptr;
        if (view == nullptr)
            return nullptr;
        FillClient(view->GetParentFrame());
        for (const auto& [nID, date] : {std::pair{IDC_REPORT_FROMDATE, COleDateTime(2011, 1, 1, 0, 0, 0)},
                                        std::pair{IDC_REPORT_TODATE, COleDateTime(2011, 3, 31, 0, 0, 0)}})
            if (auto* ctrl =
                    dynamic_cast<CDateTimeCtrl*>(CWnd::FromHandlePermanent(view->GetDlgItem(nID)->m_hWnd)))
                ctrl->SetTime(date);
        view->m_poshList.CheckByType(1, -1);
        return view;
    }
    // The page's tables, without the notes.
    static std::string Tables(const CString& page) {
        const std::string text = page.ToUtf8();
        const size_t start = text.find("<table align");
        const size_t end = text.find("<table cellpadding");
        return start == std::string::npos ? std::string() : text.substr(start, end - start);
    }
};

TEST_F(VisitReportWindow, APresetMadeThroughEditIsTickedBuildsAndOutlivesTheWindow) {
    if (!IsOpen())
        GTEST_SKIP();
    CRepVisitsView* view = Open();
    ASSERT_NE(view, nullptr);
    auto* doc = dynamic_cast<CRep_Tandor_VisSummary*>(view->GetDocument());
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->m_columns.GetSize(), 23);
    EXPECT_EQ(doc->ProcessRepViewCommand(IDC_REPVIEW_EDIT, TRUE), 1);
    EXPECT_EQ(doc->ProcessRepViewCommand(IDC_REPVIEW_BUILD, TRUE), 0);

    // "Новый" in the prepared-reports dialog, then the editor: a summary by sex with the client
    // count, a detail of old code and sex.
    const CString title = u"Мои итоги по полу";
    ScriptModal(kModalDialog, [&](ModalContext& sel) -> INT_PTR {
        platform::test::RunUntilIdle();
        ScriptModal(kModalDialog, [&](ModalContext& edit) -> INT_PTR {
            platform::test::RunUntilIdle();
            auto* editor = dynamic_cast<CRepPresetEdit*>(CWnd::FromHandlePermanent(edit.hwnd));
            if (editor == nullptr)
                return ADD_FAILURE(), IDCANCEL;
            ::SetDlgItemText(edit.hwnd, IDC_REPPRESET_TITLE, title);
            presets::xIDList summary(u"Summary"), detail(u"Detailed");
            for (int id : {7347, 1563})
                summary.Add(id);
            for (int id : {20418, 7347})
                detail.Add(id);
            for (int page = 0; page < 2; ++page) {
                editor->GetTabCtrl().SetCurSel(page);
                platform::test::RunUntilIdle();
                auto* pPage = dynamic_cast<CRepPresetEditPage1*>(editor->GetTabCtrl().GetTab(page));
                if (pPage == nullptr)
                    return ADD_FAILURE(), IDCANCEL;
                pPage->GetList().LoadFromXMLIDArray(page == 0 ? summary.m_Items : detail.m_Items);
                pPage->CheckDlgButton(IDC_REPPRESET_GENERATE, BST_CHECKED);
                pPage->SendMessage(
                    WM_COMMAND, MAKEWPARAM(IDC_REPPRESET_GENERATE, BN_CLICKED),
                    reinterpret_cast<LPARAM>(pPage->GetDlgItem(IDC_REPPRESET_GENERATE)->m_hWnd));
                platform::test::RunUntilIdle();
                ExpectDrawnWindowSound(edit.hwnd);
                EXPECT_TRUE(platform::SaveTopLevelWindowPng(
                    edit.hwnd,
                    (OutputFolder() / (page == 0 ? "VisitPresetSummary.png" : "VisitPresetDetails.png"))
                        .string()
                        .c_str()));
            }
            if (editor->Apply() == 0)
                return ADD_FAILURE(), IDCANCEL;
            editor->EndDialog(IDOK);
            return 0;
        });
        ::SendMessage(sel.hwnd, WM_COMMAND, ID_PRESET_NEW, 0);
        platform::test::RunUntilIdle();
        auto* dialog = dynamic_cast<CRepPresetSel*>(CWnd::FromHandlePermanent(sel.hwnd));
        if (dialog == nullptr || !dialog->GetList().SelectByName(title))
            return ADD_FAILURE(), IDCANCEL;
        ::SendMessage(sel.hwnd, WM_COMMAND, IDOK, 0);
        return 0;
    });
    EXPECT_EQ(doc->ProcessRepViewCommand(IDC_REPVIEW_EDIT, FALSE), 1);
    EXPECT_EQ(platform::test::PendingModalScripts(), 0);
    xTNReportPresets::xTNRepPreset ticked;
    ASSERT_TRUE(view->GetPresetList()->GetSelectedPreset(ticked));
    EXPECT_EQ(ticked.Title, title);

    // A client a part, so that the view shows the three clients in three parts.
    reportparts::SetPartChars(1);
    struct Restore {
        ~Restore() { reportparts::SetPartChars(0); }
    } restore;
    view->OnBuild();
    Settle();
    const CString page(doc->m_html.GetString());
    const std::string tables = Tables(page);
    EXPECT_NE(tables.find("<td class=\"Hnum\">1.2011"), std::string::npos) << page.ToUtf8();
    EXPECT_NE(tables.find("<td class=\"Dcl\">K1</td><td class=\"Dd\">Мужской</td>"), std::string::npos)
        << tables;
    EXPECT_NE(tables.find("Неизвестно"), std::string::npos);
    view->GetParentFrame()->DestroyWindow();
    Settle();

    // A new window reads the user's presets again and builds the same page.
    TNReportPresetsEx stored;
    ASSERT_TRUE(stored.Load());
    ASSERT_EQ(stored.m_Presets.GetSize(), 1);
    CRepVisitsView* again = Open();
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(again->GetPresetList()->SelectByName(title));
    again->OnBuild();
    Settle();
    const CString second(dynamic_cast<CRepDoc*>(again->GetDocument())->m_html.GetString());
    EXPECT_EQ(Tables(second), tables);
    again->GetParentFrame()->DestroyWindow();
    Settle();

    // The page drawn by the real engine, in a window of its own.
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), u"picture", WS_POPUP | WS_VISIBLE,
                               CRect(0, 0, 980, 560), nullptr, 0));
    CHTMLCtrl html;
    ASSERT_EQ(html.Create(&owner), 1);
    html.MoveWindow(0, 0, 980, 560);
    ASSERT_TRUE(PumpUntil([&] { return html.HasDocument() != FALSE; }));
    html.SetHTML(second);
    EXPECT_TRUE(PumpUntil([&] {
        CString shown;
        html.GetBrowserHTML(shown);
        return shown.Find(u"Hnum") >= 0 && platform::web::IsEngineShown(*html.GetEngine());
    }));
    PumpUntil([] { return false; }, 1);
    EXPECT_EQ(html.GetParts().GetPartCount(), 3);
    ExpectDrawnWindowSound(owner.m_hWnd);
    // The months of the quarter over the first part's client by old code and sex, and the summary by sex.
    {
        CString shown;
        html.GetBrowserHTML(shown);
        for (const char16_t* text : {u"1.2011", u"2.2011", u"3.2011", u"K1", u"Мужской", u"Неизвестно"})
            EXPECT_GE(shown.Find(text), 0) << CString(text).ToUtf8();
    }
    EXPECT_TRUE(platform::web::SaveEnginePicture(*html.GetEngine(),
                                                 (OutputFolder() / "VisitSummary.png").string().c_str()));
    // A person's click on "Следующая ›" shows the second client with the same head and summary.
    ASSERT_TRUE(platform::web::ClickEngineElement(*html.GetEngine(), "part-next"));
    EXPECT_TRUE(PumpUntil([&] {
        CString shown;
        html.GetBrowserHTML(shown);
        return html.GetShownPart() == 1 && shown.Find(u"Часть 2 из 3") >= 0 && shown.Find(u">K2<") >= 0 &&
               shown.Find(u">K1<") < 0 && shown.Find(u"Неизвестно") >= 0;
    }));
    PumpUntil([] { return false; }, 1);
    EXPECT_TRUE(platform::web::SaveEnginePicture(
        *html.GetEngine(), (OutputFolder() / "VisitSummaryPart2.png").string().c_str()));
    EXPECT_GE(html.GetLastHTML().Find(u">K1<"), 0) << "the kept page is the whole";
    html.DestroyWindow();
    owner.DestroyWindow();
}

using coveragesummary::SumLine;
using coveragesummary::SummaryLines;

constexpr int kSex = 20439, kPoint = 20581, kClients = 20441, kContacts = 20568;
constexpr int kSyringes = rfMaterialSum | 0x10001;

class CoverageReportWindow : public VisitReportWindow {
protected:
    void SetUp() override {
        VisitReportWindow::SetUp();
        if (!IsOpen() || HasFatalFailure())
            return;
        // The spreadsheet program is started with the file, quoted, as its argument.
        platform::SetShellHandler([this](const CString&, const CString&, const CString& params) {
            CString path = params;
            path.Trim(u'"');
            opened.push_back(path);
            return true;
        });
    }
    void TearDown() override {
        platform::SetShellHandler(nullptr);
        VisitReportWindow::TearDown();
    }
    // Opens "Охват за период" by its command for the first quarter of 2011 with every point.
    CRepBaseView* OpenCoverage() {
        Command(6691);
        CMDIChildWnd* child = main->MDIGetActive();
        auto* view = child != nullptr ? dynamic_cast<CRepBaseView*>(child->GetActiveView()) : nullptr;
        if (view == nullptr || dynamic_cast<CRep_OhvatZaPeriod*>(view->GetDocument()) == nullptr)
            return nullptr;
        FillClient(view->GetParentFrame());
        for (const auto& [nID, date] : {std::pair{IDC_REPORT_FROMDATE, COleDateTime(2011, 1, 1, 0, 0, 0)},
                                        std::pair{IDC_REPORT_TODATE, COleDateTime(2011, 3, 31, 0, 0, 0)}})
            if (auto* ctrl =
                    dynamic_cast<CDateTimeCtrl*>(CWnd::FromHandlePermanent(view->GetDlgItem(nID)->m_hWnd)))
                ctrl->SetTime(date);
        view->m_poshList.CheckByType(1, -1);
        return view;
    }
    CString Build(CRepBaseView* view) {
        if (view->GetBuildState() == bsBuilt)
            view->OnBuild();
        view->OnBuild();
        Settle();
        return CString(view->GetDocument()->m_html.GetString());
    }
    // Ticks the field in the offered tree of the page and presses the page's add button, so the
    // chosen list takes the fields in the order they are added.
    static bool Choose(CRepPresetEditList& page, int nID) {
        CxTreeCtrl& free = page.GetTree().GetFreeTree();
        for (HTREEITEM h = free.FlatGetNextItem(nullptr); h != nullptr; h = free.FlatGetNextItem(h))
            if (static_cast<int>(free.GetItemData(h)) == nID) {
                free.SetCheck(h, 1);
                Press(page.GetTree(), IDC_SELORDER_ADD);
                return true;
            }
        return false;
    }
    static void Press(CWnd& control, UINT nID) {
        control.SendMessage(WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED),
                            reinterpret_cast<LPARAM>(control.GetDlgItem(static_cast<int>(nID))->m_hWnd));
        platform::test::RunUntilIdle();
    }
    std::vector<CString> opened;
};

TEST_F(CoverageReportWindow, APresetMadeInTheEditorBuildsAndBuildsTheSameAfterTheProfileIsReadAgain) {
    if (!IsOpen())
        GTEST_SKIP();
    CRepBaseView* view = OpenCoverage();
    ASSERT_NE(view, nullptr);
    auto* doc = dynamic_cast<CRep_OhvatZaPeriod*>(view->GetDocument());

    // "Новая запись" with the preset list in hand: rows by sex, then by point; clients, contacts and
    // syringes by months.
    const CString title = u"Мой охват по месяцам";
    view->GetPresetList()->SetFocus();
    ScriptModal(kModalDialog, [&](ModalContext& edit) -> INT_PTR {
        platform::test::RunUntilIdle();
        auto* editor = dynamic_cast<CRepPresetEdit2*>(CWnd::FromHandlePermanent(edit.hwnd));
        if (editor == nullptr)
            return ADD_FAILURE(), IDCANCEL;
        ::SetDlgItemText(edit.hwnd, IDC_REPPRESET_TITLE, title);
        ::SetDlgItemText(edit.hwnd, IDC_REPPRESET_COMMENT, u"клиенты, контакты и шприцы");
        CxTab& tabs = editor->GetTabCtrl();
        const auto page = [&](int n) {
            tabs.SetCurSel(n);
            platform::test::RunUntilIdle();
            return tabs.GetTab(n);
        };
        auto* rows = dynamic_cast<CRepPresetEditList*>(page(0));
        if (rows == nullptr)
            return ADD_FAILURE(), IDCANCEL;
        EXPECT_TRUE(Choose(*rows, kSex));
        Press(rows->GetTree(), IDC_SELORDER_SEPARATOR);
        EXPECT_TRUE(Choose(*rows, kPoint));
        auto* cols = dynamic_cast<CRepPresetEditList*>(page(1));
        if (cols == nullptr)
            return ADD_FAILURE(), IDCANCEL;
        for (int id : {kClients, kContacts, kSyringes})
            EXPECT_TRUE(Choose(*cols, id)) << id;
        auto* more = dynamic_cast<CRepPresetEdit_More*>(page(3));
        if (more == nullptr)
            return ADD_FAILURE(), IDCANCEL;
        more->GetCombo().Select(1); // "Разбить по месяцам"
        ::SendMessage(edit.hwnd, WM_COMMAND, IDOK, 0);
        if (::IsWindow(edit.hwnd) && ::IsWindowVisible(edit.hwnd)) {
            ADD_FAILURE() << "the editor refused: " << app.GetErrorMessage(TRUE).ToUtf8();
            editor->EndDialog(IDCANCEL);
        }
        return 0;
    });
    Command(ID_PRESET_NEW);
    EXPECT_EQ(platform::test::PendingModalScripts(), 0);
    ASSERT_TRUE(view->GetPresetList()->SelectByName(title)) << "the new preset is listed";

    // Three months side by side: K1 came to both points in February, K2 in January and March.
    const CString page = Build(view);
    const std::vector<SumLine> expected = {
        {0, "Всего", {"2", "2", "14", "1", "2", "5", "2", "2", "1"}},
        {1, "Мужской", {"1", "1", "10", "1", "2", "5", "&nbsp;", "&nbsp;", "&nbsp;"}},
        {1, "Женский", {"1", "1", "4", "&nbsp;", "&nbsp;", "&nbsp;", "1", "1", "1"}},
        {1, "Неизвестно", {"&nbsp;", "&nbsp;", "&nbsp;", "&nbsp;", "&nbsp;", "&nbsp;", "1", "1", "&nbsp;"}},
        {0, "Всего", {"2", "2", "14", "1", "2", "5", "2", "2", "1"}},
        {1, "ПОУ 1", {"2", "2", "14", "1", "1", "5", "1", "1", "&nbsp;"}},
        {1, "ПОУ 2", {"&nbsp;", "&nbsp;", "&nbsp;", "1", "1", "&nbsp;", "1", "1", "1"}},
    };
    EXPECT_EQ(SummaryLines(page), expected) << page.ToUtf8();
    EXPECT_NE(page.Find(u">01.02.2011-28.02.2011<"), -1);
    EXPECT_EQ(doc->m_nRowsRead, 6) << "one row per client, point and month";
    view->GetParentFrame()->DestroyWindow();
    Settle();

    // What the editor stored is what a new window reads from the profile.
    TNReportPresets2Ex stored;
    ASSERT_TRUE(stored.Load());
    const int n = stored.FindTitle(title);
    ASSERT_GE(n, 0);
    EXPECT_EQ(stored.m_Presets[n].PeriodMode, 1);
    EXPECT_EQ(stored.m_Presets[n].SumRows.GetCount(), 3);
    EXPECT_EQ(stored.m_Presets[n].SumCols2.GetCount(), 3);
    CRepBaseView* again = OpenCoverage();
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(again->GetPresetList()->SelectByName(title));
    EXPECT_EQ(Build(again), page);
}

TEST_F(CoverageReportWindow, TheExportIsThePageInUtf8) {
    if (!IsOpen())
        GTEST_SKIP();
    {
        TNReportPresets2Ex user;
        ASSERT_TRUE(user.Load());
        TNRepPresetEx2 preset;
        preset.Title = u"Охват по полу";
        for (int id : {kSex})
            preset.SumRows.Add(id);
        for (int id : {kClients, kSyringes})
            preset.SumCols2.Add(id);
        user.m_Presets.Add(preset);
        ASSERT_TRUE(user.Save());
    }
    CRepBaseView* view = OpenCoverage();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->GetPresetList()->SelectByName(u"Охват по полу"));
    const CString page = Build(view);
    ASSERT_EQ(SummaryLines(page).size(), 4u) << page.ToUtf8();

    view->SendMessage(WM_COMMAND, ID_EXPORT_TO_EXCEL);
    Settle();
    ASSERT_EQ(opened.size(), 1u);
    std::string native;
    ASSERT_TRUE(platform::ToNativePath(opened[0].GetString(), native)) << opened[0].ToUtf8();
    EXPECT_EQ(std::filesystem::path(native).filename().string().rfind("rep", 0), 0u) << native;
    EXPECT_EQ(std::filesystem::path(native).extension(), ".html");
    std::ifstream in(native, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string file = bytes.str();
    // The same lines, in UTF-8 bytes, and a page that says so.
    EXPECT_EQ(SummaryLines(CString::FromUtf8(file)), SummaryLines(page));
    EXPECT_NE(file.find("Охват за период"), std::string::npos);
    EXPECT_NE(file.find("charset=utf-8"), std::string::npos);
    EXPECT_EQ(file.find("charset=unicode"), std::string::npos);
}

} // namespace visitreportwindowtest
