/*
 * Drives a report window through building, changing, exporting and copying, and checks the page,
 * button and tabs it ends up with. The global g_build selects what the test dialog's BuildReport
 * produces and g_builds counts its calls, so a test sets g_build before it calls OnBuild or
 * OnExportToExcel. Open creates a document with its view, and Result and Button then read back
 * what the user would see. The build state steers the flow: in state 0 OnBuild generates the
 * report, in state 1 it goes back to the parameters. The last fixture repeats the picture check
 * with a real browser engine.
 */
#include "pelmarlib/html/CReport.h"

#include "pelmarlib/app/CxMDIChildWnd.h"
#include "pelmarlib/core/FolderMacros.h"
#include "pelmarlib/resources/ReportDialogs.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/WinApi.h"
#include "platform/win/res/Icons.h"
#include "platform/win/window/WindowSurface.h"
#include "platform/web/WebEngine.h"
#include "tests/pelmarlib/html/RealEnginePump.h"
#include "tests/pelmarlib/html/ReportTestSupport.h"
#include "tests/support/Throws.h"
#include "tests/support/ControlLayout.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace reporttest_forms {

constexpr UINT kParamDlg = 9562;
constexpr int kCheck = 301;
constexpr int kEdit = 302;

const DLGITEMTEMPLATE kParamItems[] = {
    {u"BUTTON", u"x", kCheck, WS_VISIBLE | BS_AUTOCHECKBOX, 0, 10, 10, 60, 14},
    {u"EDIT", u"", kEdit, WS_VISIBLE | WS_BORDER, 0, 10, 30, 60, 14},
};
// The template holds only a pointer to kParamItems, so the array must stay alive as long as it
// does; std::size keeps the item count in step when a control is added.
const DLGTEMPLATE kParam{
    WS_CHILD, 0, 0, 0, 200, 100, u"", u"MS Shell Dlg", 8, kParamItems, std::size(kParamItems)};
// Stands after kParam and kParamItems because objects of one source file are initialised in the
// order of their definition. The id must be the one CTestReportDialog passes to its base.
const platform::DialogRegistration s_param(u"pelmarlib_tests", platform::ResourceModuleKind::Program,
                                           kParamDlg, kParam);

enum class Build { Paragraph, WholePage, LowerCasePage, Throws, Spreadsheet, Fatal };
// The choice is a global because the framework creates the report through its runtime class, which
// takes no constructor arguments, so a test cannot hand it in.
Build g_build = Build::Paragraph;
int g_builds = 0;

class CTestReportDialog : public CReport_Dialog {
public:
    CTestReportDialog() : CReport_Dialog(kParamDlg) {}
    // Only the spreadsheet branch writes param; the others leave the value the caller passed in.
    // The two page branches differ in the case of their tags, which decides whether the text is
    // taken for a whole page.
    void BuildReport(CAccStringT& acc, BHTMLPARAM& param) override {
        ++g_builds;
        switch (g_build) {
        case Build::Paragraph:
            acc.Append(u"<p>para</p>");
            break;
        case Build::WholePage:
            acc.Append(u"<HTML><body>whole</body></HTML>");
            break;
        case Build::LowerCasePage:
            acc.Append(u"<html><body>lower</body></html>");
            break;
        case Build::Throws:
            // The thrown text is itself the result: the test expects it on the page as the body.
            throw CString(u"Нет данных");
        case Build::Spreadsheet:
            acc.Append(u"<Workbook/>");
            param = bhpSpreadsheet;
            break;
        case Build::Fatal:
            // The angle brackets in the second argument must reach the page as &lt; and &gt;. The
            // call is expected to end in a CUserException, not to return to this switch.
            RepFatalMessage(u"тело", u"<сбой>");
            break;
        }
    }
    // The characters <&> show whether a user of the title escapes it: the window title keeps them
    // raw, the exported page must not.
    CString GetReportTitle() override { return u"Посещения <&>"; }
};

class CTestReport : public CReport {
    DECLARE_DYNCREATE(CTestReport)
public:
    // The dialog is a member, so the report keeps ownership and the returned pointer is good only
    // while the report lives.
    CReport_Dialog* GetReportDialog() override { return &m_dialog; }
    CTestReportDialog m_dialog;
};
IMPLEMENT_DYNCREATE(CTestReport, CReport)

class CReportTest : public reporttest::ReportWindowTest {
protected:
    void SetUp() override {
        // The base runs first because the inherited m_app is used below. The two globals are set
        // again for each test, since they outlive the fixture object.
        ReportWindowTest::SetUp();
        g_build = Build::Paragraph;
        g_builds = 0;
        m_app->RegisterDocTemplate(appwin::kNoteRes, RUNTIME_CLASS(CTestReport), RUNTIME_CLASS(CReportDoc),
                                   RUNTIME_CLASS(CxMDIChildWnd));
    }
    CTestReport* Open(LPCWSTR pszString) {
        CDocument* doc = m_app->OpenDocument(pszString, RUNTIME_CLASS(CTestReport), nullptr);
        // Lets the pending messages run out, so that the window has settled before its view is
        // looked up.
        platform::test::RunUntilIdle();
        return ViewOf<CTestReport>(doc);
    }
    static CString Result(CTestReport* report) { return PageOf(*report->GetHTMLCtrl()); }
    // The caption follows the build state: "Формировать" in state 0, "Изменить" in state 1.
    static CString Button(CTestReport* report) { return WindowText(report->GetDlgItem(IDC_REPORT_BUILD)); }
};

TEST_F(CReportTest, TheFormHasItsTabsAndTitle) {
    CTestReport* report = Open(u"a");
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->m_tabs.GetItemCount(), 2);
    EXPECT_EQ(CString(report->m_tabs.GetItemText(0)), u"Параметры отчета");
    EXPECT_EQ(CString(report->m_tabs.GetItemText(1)), u"Отчет");
    EXPECT_EQ(report->GetDocument()->GetTitle(), u"Посещения <&>");
    for (int i = 0; i < 2; ++i) {
        const UINT nIcon = report->m_tabs.GetItemIcon(i);
        EXPECT_EQ(nIcon, i == 0 ? 5532u : 6499u);
        // Loading the icon proves that the id leads to a resource; comparing the number alone
        // would pass for an id that no module holds.
        EXPECT_NE(
            ::LoadIcon(AfxFindResourceHandle(MAKEINTRESOURCE(nIcon), RT_GROUP_ICON), MAKEINTRESOURCE(nIcon)),
            nullptr);
    }
    EXPECT_EQ(Button(report), u"Формировать");
}

TEST_F(CReportTest, PictureOfTheFormWithItsTabs) {
    CTestReport* report = Open(u"a");
    ASSERT_NE(report, nullptr);
    // A set frame size keeps the form's layout in the picture the same from run to run.
    report->GetParentFrame()->MoveWindow(0, 0, 600, 380);
    platform::test::RunUntilIdle();
    const char* out = std::getenv("PELMAR_TEST_OUTPUT");
    // This test needs the output folder to be given and stops without it, as there is no default
    // name here.
    ASSERT_NE(out, nullptr);
    std::filesystem::create_directories(out);
    ExpectDrawnWindowSound(m_main->m_hWnd);
    EXPECT_TRUE(
        platform::SaveTopLevelWindowPng(m_main->m_hWnd, (std::string(out) + "/report-form.png").c_str()));
}

// A text counts as a whole page when it has the upper-case <HTML> tag. The lower-case page is
// therefore expected inside the body section, like a plain paragraph.
TEST_F(CReportTest, BuildsShowBodiesInTheBodySectionAndWholePagesAsTheyAre) {
    CTestReport* report = Open(u"a");
    ASSERT_NE(report, nullptr);
    struct Case {
        Build build;
        const char16_t* shown;
        bool inBodySection;
    } cases[] = {
        {Build::Paragraph, u"<p>para</p>", true},
        {Build::WholePage, u"<HTML><body>whole</body></HTML>", false},
        {Build::LowerCasePage, u"<html><body>lower</body></html>", true},
        {Build::Throws, u"Нет данных", true},
    };
    for (const Case& c : cases) {
        g_build = c.build;
        // After the first round the state is 1, and OnBuild would then only return to the
        // parameters. Setting 0 makes each round build.
        report->SetBuildState(0);
        report->OnBuild();
        // The state becomes 1 even when BuildReport throws, because the thrown text is shown as a
        // result too.
        EXPECT_EQ(report->GetBuildState(), 1);
        EXPECT_EQ(Button(report), u"Изменить");
        EXPECT_EQ(report->m_tabs.GetCurSel(), 1);
        const CString page = Result(report);
        EXPECT_GE(page.Find(c.shown), 0) << page;
        // FRTable occurs only in the page that is wrapped round a body, so finding it tells which
        // of the two ways the text took.
        EXPECT_EQ(page.Find(u"FRTable") >= 0, c.inBodySection) << page;
        // Find gives a negative index when the text is absent, so below 0 means the placeholder
        // was replaced.
        EXPECT_LT(page.Find(u"%BODY%"), 0);
        EXPECT_EQ(WindowText(report->GetDlgItem(IDC_REPORT_PROGRESS)), u"Готово");
    }
}

TEST_F(CReportTest, ChangeReturnsToTheParametersAndASpreadsheetBuildShowsNothing) {
    CTestReport* report = Open(u"a");
    ASSERT_NE(report, nullptr);
    report->OnBuild();
    // Kept to compare with the page after the spreadsheet build, which must leave it untouched.
    const CString shown = Result(report);
    report->OnBuild(); // "Изменить"
    EXPECT_EQ(report->GetBuildState(), 0);
    EXPECT_EQ(report->m_tabs.GetCurSel(), 0);
    EXPECT_EQ(Button(report), u"Формировать");

    g_build = Build::Spreadsheet;
    // The state is 0 again after the step back, so this call does build.
    report->OnBuild();
    EXPECT_EQ(report->GetBuildState(), 1);
    EXPECT_EQ(Result(report), shown);
}

TEST_F(CReportTest, ExportWritesAWholePageWithEveryPlaceholderFilled) {
    CTestReport* report = Open(u"a");
    ASSERT_NE(report, nullptr);
    report->OnExportToExcel();
    // Each request to open a file adds one entry to shell. The check must stop the test, because
    // LastExport needs an entry to read.
    ASSERT_EQ(shell.size(), 1u);
    const std::string bytes = FileBytes(LastExport());
    EXPECT_EQ(LastExport().Right(5), u".html");
    EXPECT_NE(bytes.find("<p>para</p>"), std::string::npos);
    EXPECT_NE(bytes.find("\xD0\x9F\xD0\xBE\xD1\x81"), std::string::npos); // the title, in UTF-8
    EXPECT_NE(bytes.find("&lt;&amp;&gt;"), std::string::npos);
    EXPECT_NE(bytes.find("#0000cc"), std::string::npos); // the style section
    for (const char* mark : {"%BODY%", "%TITLE%", "%STYLE%"})
        EXPECT_EQ(bytes.find(mark), std::string::npos) << mark;
    // An export counts as a build: the report moves to state 1, and the page tells of the hand-off
    // instead of showing the paragraph.
    EXPECT_EQ(report->GetBuildState(), 1);
    EXPECT_GE(Result(report).Find(u"передан в MS Excel.<br>"), 0);

    g_build = Build::Spreadsheet;
    // Emptied so that the next size check counts the second export alone.
    shell.clear();
    report->OnExportToExcel();
    ASSERT_EQ(shell.size(), 1u);
    EXPECT_EQ(LastExport().Right(4), u".xml");
    EXPECT_EQ(FileBytes(LastExport()), "<Workbook/>");
    EXPECT_EQ(g_builds, 2); // an export always builds anew
}

// When the desktop cannot open the file, at once or later, the page does not say that the spreadsheet
// program has the report: it keeps the report, or shows it again.
TEST_F(CReportTest, AFailedHandOffIsNotReportedAsDone) {
    // The three ways a hand-off can end without an opened file: refused at once, given up after
    // the page has announced it, and given up when a newer build has replaced that page.
    enum class Then { Refused, GivesUpLater, RebuiltThenGivesUp };
    const struct {
        const char* name;
        Then then;
        const char16_t* shown;
    } cases[] = {
        {"refused", Then::Refused, u"<p>para</p>"},
        {"given up later", Then::GivesUpLater, u"<p>para</p>"},
        {"rebuilt, then given up", Then::RebuiltThenGivesUp, u"<p>para</p>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shell.clear();
        m_app->ClearErrors();
        // Installed anew in each round, before the export, so that the answer follows the current
        // case. It returns false for Refused only, which stands for a desktop that cannot open the
        // file.
        platform::SetShellHandler(
            [this, &c](const CString& verb, const CString& file, const CString& params) {
                shell.push_back({verb, file, params});
                return c.then != Then::Refused;
            });
        CTestReport* report = Open(CString::FromUtf8(c.name));
        ASSERT_NE(report, nullptr);
        report->OnExportToExcel();
        ASSERT_EQ(shell.size(), 1u);
        const CString native = NativePathText(LastExport());
        if (c.then == Then::Refused) {
            // A refusal is known during the export, so it shows as an error message. In the other
            // cases the page first announces the hand-off.
            EXPECT_GE(m_app->GetErrorMessage(TRUE).Find(u"Не удалось открыть отчет"), 0);
        } else {
            EXPECT_GE(Result(report).Find(u"передан в MS Excel"), 0);
        }
        if (c.then == Then::RebuiltThenGivesUp) {
            // The export left state 1, so the first call returns to the parameters and the second
            // one builds. The page is then a new report that no longer speaks of the exported
            // file.
            report->OnBuild(); // "Изменить"
            report->OnBuild();
        }
        // What the desktop tells when its opener gave up on the file.
        EXPECT_EQ(m_app->TellDesktopWatcher(native), c.then == Then::GivesUpLater ? TRUE : FALSE);
        const CString page = Result(report);
        EXPECT_LT(page.Find(u"передан в MS Excel"), 0) << page;
        EXPECT_GE(page.Find(c.shown), 0) << page;
    }
}

TEST_F(CReportTest, AFatalMessageIsPutIntoThePageOnce) {
    CTestReport* report = Open(u"a");
    ASSERT_NE(report, nullptr);
    g_build = Build::Fatal;
    // Counts the page openings in a lower-case copy, so <HTML> and <html> both count. A page
    // nested in another one would give 2.
    const auto pages = [](const CString& text) {
        CString lower = text;
        lower.MakeLower();
        int n = 0;
        // The next search starts one character after the last hit; starting at the hit itself
        // would find it again without end.
        for (int at = lower.Find(u"<html"); at >= 0; at = lower.Find(u"<html", at + 1))
            ++n;
        return n;
    };
    // The window procedure's boundary takes the framework's exception in the program.
    EXPECT_TRUE(testsupport::Throws<CUserException>([&] { report->OnBuild(); }));
    const CString page = Result(report);
    EXPECT_EQ(pages(page), 1) << page;
    EXPECT_GE(page.Find(u"&lt;сбой&gt;"), 0) << page;
    EXPECT_GE(page.Find(u"тело"), 0) << page;
}

TEST_F(CReportTest, ChangedParametersAskForANewBuild) {
    CTestReport* report = Open(u"a");
    ASSERT_NE(report, nullptr);
    report->OnBuild();
    // Marking the dialog as changed drops the state from 1 to 0 and puts a notice in place of the
    // outdated result.
    report->m_dialog.SetModify(1);
    EXPECT_EQ(report->GetBuildState(), 0);
    EXPECT_GE(Result(report).Find(u"Некоторые параметры отчета были изменены"), 0);
}

TEST_F(CReportTest, SetMessageEscapesAndBreaksLines) {
    CTestReport* report = Open(u"a");
    ASSERT_NE(report, nullptr);
    report->m_tabs.SetCurSel(1);
    report->m_genDlg.SetMessage(u"a<b\nc");
    const CString page = Result(report);
    EXPECT_GE(page.Find(u"a&lt;b<br>c"), 0);
    EXPECT_GE(page.Find(u"Calibri"), 0);
    // The page must end with this tail, which shows that the message was put inside a complete
    // page.
    const CString end = u"</td></tr></table></body></HTML>";
    EXPECT_EQ(page.Right(end.GetLength()), end);
}

TEST_F(CReportTest, ASecondWindowCopiesTheDialogAndStartsUnbuilt) {
    CTestReport* report = Open(u"a");
    ASSERT_NE(report, nullptr);
    // The parameters are set before the build, and the build puts this window in state 1. A copy
    // found in state 0 therefore did not take the state over.
    report->m_tabs.SetCurSel(0);
    report->m_dialog.CheckDlgButton(kCheck, BST_CHECKED);
    report->m_dialog.SetDlgItemText(kEdit, u"7");
    report->OnBuild();
    report->OnBnClickedBuildNew();
    platform::test::RunUntilIdle();
    CxMultiDocTemplate* tmpl = m_app->FindTemplate(RUNTIME_CLASS(CTestReport));
    CTestReport* copy = nullptr;
    // GetNextDoc moves pos on and sets it to null after the last document. The loop keeps the view
    // that is not the first window's.
    for (POSITION pos = tmpl->GetFirstDocPosition(); pos != nullptr;) {
        CTestReport* r = ViewOf<CTestReport>(tmpl->GetNextDoc(pos));
        if (r != report)
            copy = r;
    }
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetBuildState(), 0);
    // The controls can be read only when the copied dialog has a real window, so a missing one
    // stops the test.
    ASSERT_NE(copy->m_dialog.m_hWnd, nullptr);
    EXPECT_EQ(copy->m_dialog.IsDlgButtonChecked(kCheck), BST_CHECKED);
    EXPECT_EQ(WindowText(copy->m_dialog.GetDlgItem(kEdit)), u"7");
}

// With the real engine the result page shows in its tab: the tab control lies above its pages, and
// only its strip and frame may hide them.
class CReportRealEngineTest : public CReportTest {
protected:
    void SetUp() override {
        CReportTest::SetUp();
        // Comes after the base set-up and before a test opens a report, so that the report's
        // control gets the real engine.
        platform::web::StopFakeEngines();
    }
};

TEST_F(CReportRealEngineTest, TheResultPageIsSeenInItsTab) {
    using realengine::PumpUntil;
    CTestReport* report = Open(u"a");
    ASSERT_NE(report, nullptr);
    // Room for the whole form: no part of the page is scrolled out of the view.
    m_main->MoveWindow(0, 0, 1000, 700);
    report->GetParentFrame()->MoveWindow(0, 0, 800, 560);
    platform::test::RunUntilIdle();
    report->OnBuild();
    CHTMLCtrl& html = *report->GetHTMLCtrl();
    // The real engine loads the page in its own time, so the test pumps messages until the
    // paragraph can be read back.
    ASSERT_TRUE(PumpUntil([&] {
        CString body;
        html.GetBrowserHTML(body);
        return body.Find(u"para") >= 0;
    }));
    CRect rc;
    html.GetClientRect(&rc);
    // With an empty client area the pixel comparison below would hold as 0 == 0 and prove nothing.
    ASSERT_GT(rc.Width() * rc.Height(), 0);
    int pixels = 0;
    // The page is fully seen when the engine's visible pixels equal the whole client area. A
    // window lying over part of it would leave fewer.
    EXPECT_TRUE(PumpUntil([&] {
        return platform::web::IsEngineShown(*html.GetEngine(), &pixels) && pixels == rc.Width() * rc.Height();
    })) << pixels
        << " of " << rc.Width() * rc.Height();
    const char* out = std::getenv("PELMAR_TEST_OUTPUT");
    ASSERT_NE(out, nullptr);
    std::filesystem::create_directories(out);
    EXPECT_TRUE(platform::web::SaveEnginePicture(*html.GetEngine(),
                                                 (std::string(out) + "/report-result.png").c_str()));

    // Back on the parameters page the result is hidden.
    report->m_tabs.SetCurSel(0);
    EXPECT_TRUE(PumpUntil([&] { return !platform::web::IsEngineShown(*html.GetEngine()); }));
}

} // namespace reporttest_forms
