/*
 * Drives a report view through its build states, its progress messages, its export to a
 * spreadsheet program and its copy into a second window. The test document builds a page from
 * static settings, and the test view ties an HTML control and a build button to it through data
 * exchange. The fixture's shell handler records what would have been started, so the tests read
 * the exported file from the recorded call. SetUp resets the static settings, which the tests
 * change freely.
 */
#include "pelmarlib/html/CRepDoc.h"

#include "pelmarlib/app/CxMDIChildWnd.h"
#include "pelmarlib/core/FolderMacros.h"
#include "pelmarlib/html/ReportExport.h"
#include "platform/base/fs/PathMap.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/WinApi.h"
#include "tests/pelmarlib/html/ReportTestSupport.h"

#include <gtest/gtest.h>

namespace repviewtest {

constexpr UINT kRepForm = 9561;
constexpr int kHtml = 201;
constexpr int kBuild = 202;
constexpr int kCheck = 203;
constexpr int kEdit = 204;

const DLGITEMTEMPLATE kRepItems[] = {
    {u"STATIC", u"", kHtml, WS_VISIBLE, 0, 0, 0, 200, 100},
    {u"BUTTON", u"Формировать", kBuild, WS_VISIBLE | BS_PUSHBUTTON, 0, 210, 10, 60, 14},
    {u"BUTTON", u"x", kCheck, WS_VISIBLE | BS_AUTOCHECKBOX, 0, 210, 30, 60, 14},
    {u"EDIT", u"", kEdit, WS_VISIBLE | WS_BORDER, 0, 210, 50, 60, 14},
};
const DLGTEMPLATE kRep{WS_CHILD, 0, 0, 0, 280, 110, u"", u"MS Shell Dlg", 8, kRepItems, std::size(kRepItems)};
const platform::DialogRegistration s_rep(u"pelmarlib_tests", platform::ResourceModuleKind::Program, kRepForm,
                                         kRep);

// The settings are static because the document is created from its runtime class, and a test needs
// to set them without holding the object.
class CTestRepDoc : public CRepDoc {
    DECLARE_DYNCREATE(CTestRepDoc)
public:
    void OnInitHTML(CAccStringT& acc) override {
        ++s_builds;
        acc.Append(s_body);
    }
    int OnInitXML(CAccStringT& acc) override {
        // Returning 0 means that there is no workbook, and the export then falls back to the HTML
        // page.
        if (!s_xml)
            return 0;
        // Clears whatever the accumulator already holds, so that the file contains the workbook
        // alone.
        acc.Empty();
        acc.Append(u"<Workbook>Клиент</Workbook>");
        return 1;
    }
    CString GetReportTitle() override { return u"Отчёт A&B"; }
    static int s_builds;
    static bool s_xml;
    // Only a pointer is kept, so the text must outlive its use; the tests give it string literals.
    static LPCTSTR s_body;
};
IMPLEMENT_DYNCREATE(CTestRepDoc, CRepDoc)
int CTestRepDoc::s_builds = 0;
bool CTestRepDoc::s_xml = false;
LPCTSTR CTestRepDoc::s_body = u"<p>report body</p>";

class CTestRepView : public CRepView {
    DECLARE_DYNCREATE(CTestRepView)
public:
    CTestRepView() : CRepView(kRepForm) {}
    void DoDataExchange(CDataExchange* pDX) override {
        CRepView::DoDataExchange(pDX);
        // Ties the page control and the build button to the view. Build states depend on that
        // button: a view without one stays idle.
        InitHTMLCtrl(pDX, kHtml, 0, 0, 0, kBuild);
    }
};
IMPLEMENT_DYNCREATE(CTestRepView, CRepView)

class CRepViewTest : public reporttest::ReportWindowTest {
protected:
    void SetUp() override {
        ReportWindowTest::SetUp();
        CTestRepDoc::s_builds = 0;
        CTestRepDoc::s_xml = false;
        CTestRepDoc::s_body = u"<p>report body</p>";
        // Both kinds of report must be registered before a test opens them, since OpenDocument is
        // given only the view class.
        m_app->RegisterDocTemplate(appwin::kNoteRes, RUNTIME_CLASS(CTestRepView), RUNTIME_CLASS(CTestRepDoc),
                                   RUNTIME_CLASS(CxMDIChildWnd));
        m_app->RegisterDocTemplate(appwin::kNoteRes, RUNTIME_CLASS(CRepViewPreInited),
                                   RUNTIME_CLASS(CRepDocPreInited), RUNTIME_CLASS(CxMDIChildWnd));
    }
    CTestRepView* Open(LPCWSTR pszString) {
        CDocument* doc = m_app->OpenDocument(pszString, RUNTIME_CLASS(CTestRepView), nullptr);
        // Lets the messages posted while opening be handled first, so the tests see the finished
        // window.
        platform::test::RunUntilIdle();
        return ViewOf<CTestRepView>(doc);
    }
    static CString Button(CRepView* view) { return WindowText(view->GetDlgItem(kBuild)); }
};

// One button does both jobs. From idle it builds and its caption changes; from built it only goes
// back to idle, so the count stays at 1; the next press builds afresh and makes it 2.
TEST_F(CRepViewTest, TheBuildButtonBuildsResetsAndBuildsAgain) {
    CTestRepView* view = Open(u"r1");
    ASSERT_NE(view, nullptr);
    EXPECT_GE(PageOf(view->GetHTMLCtrl()).Find(u"Задайте параметры отчета"), 0);
    EXPECT_EQ(view->GetBuildState(), bsIdle);
    EXPECT_EQ(Button(view), u"Формировать");

    view->OnBuild();
    EXPECT_EQ(view->GetBuildState(), bsBuilt);
    EXPECT_EQ(Button(view), u"Изменить");
    EXPECT_EQ(PageOf(view->GetHTMLCtrl()), u"<p>report body</p>");
    EXPECT_EQ(CTestRepDoc::s_builds, 1);

    view->OnBuild();
    EXPECT_EQ(view->GetBuildState(), bsIdle);
    EXPECT_EQ(Button(view), u"Формировать");
    EXPECT_EQ(CTestRepDoc::s_builds, 1);

    view->OnBuild();
    EXPECT_EQ(view->GetBuildState(), bsBuilt);
    EXPECT_EQ(CTestRepDoc::s_builds, 2);
    EXPECT_FALSE(view->IsModified()); // a report view never has unsaved changes
}

// With 1 the report title and a colon go before the message, escaped in the page but as plain text
// in the caption. With 0 the page holds the message alone.
TEST_F(CRepViewTest, AProgressMessageWithTitleReachesPageAndCaption) {
    CTestRepView* view = Open(u"r1");
    ASSERT_NE(view, nullptr);
    view->SetProgessMessage(u"шаг <1>", 1);
    EXPECT_EQ(PageOf(view->GetHTMLCtrl()), u"Отчёт A&amp;B: шаг &lt;1&gt;");
    EXPECT_EQ(view->GetDocument()->GetTitle(), u"Отчёт A&B: шаг <1>");
    view->SetProgessMessage(u"plain", 0);
    EXPECT_EQ(PageOf(view->GetHTMLCtrl()), u"plain");
}

TEST_F(CRepViewTest, ExportWritesTheReportOrTheSpreadsheetToAPrivateFile) {
    // Each case gives what the document offers and the exact bytes expected in the file. In the
    // footnote case only digits are raised: "1, 10" becomes three raised digits with the comma and
    // space kept, while the mark "*" keeps its tag.
    struct Case {
        bool xml;
        const char16_t* body;
        const char16_t* extension;
        std::string bytes;
    } cases[] = {
        {false, u"<p>report body</p>", u".html", "<p>report body</p>"},
        // The file is UTF-8 and says so, whatever the page in memory declares.
        {false, u"<meta content='text/html; charset=unicode'><p>Клиент</p>", u".html",
         "<meta content='text/html; charset=utf-8'><p>\xD0\x9A\xD0\xBB\xD0\xB8\xD0\xB5\xD0\xBD\xD1\x82</p>"},
        // A footnote mark stays apart from its figure in the spreadsheet: digits raised as characters.
        {false, u"<th>12.2026<sup>2</sup></th><th>A<sup>1, 10</sup></th><th>B<sup>*</sup></th>", u".html",
         "<th>12.2026\xC2\xB2</th><th>A\xC2\xB9, \xC2\xB9\xE2\x81\xB0</th><th>B<sup>*</sup></th>"},
        {true, u"<p>report body</p>", u".xml",
         "<Workbook>\xD0\x9A\xD0\xBB\xD0\xB8\xD0\xB5\xD0\xBD\xD1\x82</Workbook>"},
    };
    CTestRepView* view = Open(u"r1");
    ASSERT_NE(view, nullptr);
    for (const Case& c : cases) {
        CTestRepDoc::s_xml = c.xml;
        CTestRepDoc::s_body = c.body;
        // Drops the page of the previous case; the export would otherwise reuse it and the new
        // body would not be seen.
        view->GetDocument()->Clear();
        // Leaves just this case's call in the list, as the check for exactly one call needs.
        shell.clear();
        view->OnExportToExcel();
        ASSERT_EQ(shell.size(), 1u) << c.xml;
        EXPECT_EQ(shell.back().verb, u"open");
        EXPECT_EQ(shell.back().file, u"excel");
        const CString path = LastExport();
        EXPECT_EQ(path.Find(GetReportExportFolder() + u"rep("), 0) << path;
        std::string native;
        ASSERT_TRUE(platform::ToNativePath(path.GetString(), native)) << path;
        // Searching backwards from position 0 can match only at the start, so this is a test for a
        // prefix.
        EXPECT_EQ(native.rfind(m_folder.Native() + "/appdata/", 0), 0u) << native; // not the current folder
        EXPECT_EQ(path.Right(CString(c.extension).GetLength()), c.extension);
        EXPECT_EQ(FileBytes(path), c.bytes);
        // The export builds the report when there is none yet, so the view ends up built without
        // OnBuild being called.
        EXPECT_EQ(view->GetBuildState(), bsBuilt);
        const CString page = PageOf(view->GetHTMLCtrl());
        if (c.xml) {
            EXPECT_GE(page.Find(u"передан в MS Excel"), 0);
            EXPECT_GE(page.Find(u"Отчёт A&amp;B"), 0); // the notice's title is filled in, escaped
            EXPECT_LT(page.Find(u"%TITLE%"), 0);
            EXPECT_LT(page.Find(u"%STYLE%"), 0);
        } else {
            // The charset and footnote changes are made for the file only.
            EXPECT_EQ(page, c.body); // the window shows the page as built
        }
    }
}

// The notice that the spreadsheet program has the workbook is shown only while nothing says that the
// desktop could not open it; refused at once or given up later, the window shows the report again.
TEST_F(CRepViewTest, AFailedHandOffShowsNoNoticeOfSuccessAndKeepsTheReport) {
    // The first pass has the handler refuse the file at once. The second accepts it and reports
    // the failure afterwards.
    for (const bool accepted : {false, true}) {
        SCOPED_TRACE(accepted ? "given up later" : "refused");
        shell.clear();
        m_app->ClearErrors();
        platform::SetShellHandler(
            [this, accepted](const CString& verb, const CString& file, const CString& params) {
                shell.push_back({verb, file, params});
                return accepted;
            });
        // Each pass opens a document of its own, so it starts from an idle view with no page left
        // from the other pass.
        CTestRepView* view = Open(accepted ? u"r2" : u"r1");
        ASSERT_NE(view, nullptr);
        CTestRepDoc::s_xml = false;
        view->OnBuild();
        ASSERT_EQ(PageOf(view->GetHTMLCtrl()), u"<p>report body</p>");
        // Turned on only after the HTML build, so that there is a report in the window to come
        // back to when the workbook cannot be opened.
        CTestRepDoc::s_xml = true;
        view->OnExportToExcel();
        ASSERT_EQ(shell.size(), 1u);
        EXPECT_EQ(view->GetBuildState(), bsBuilt);
        EXPECT_EQ(PageOf(view->GetHTMLCtrl()).Find(u"передан в MS Excel") >= 0, accepted);
        EXPECT_EQ(m_app->GetErrorMessage(TRUE).Find(u"Не удалось открыть отчет") >= 0, !accepted);
        // Reports that the file could not be opened after all. After an accepted hand-off
        // something is still waiting for that news and the answer is TRUE; after a refusal nothing
        // is, and it is FALSE.
        EXPECT_EQ(m_app->TellDesktopWatcher(NativePathText(LastExport())), accepted ? TRUE : FALSE);
        // Holds in both passes: the refused one never left the report, and the accepted one has
        // replaced its notice with it.
        EXPECT_EQ(PageOf(view->GetHTMLCtrl()), u"<p>report body</p>");
    }
}

TEST_F(CRepViewTest, ASecondWindowTakesTheParametersAndStartsIdle) {
    CTestRepView* view = Open(u"r1");
    ASSERT_NE(view, nullptr);
    view->CheckDlgButton(kCheck, BST_CHECKED);
    view->SetDlgItemText(kEdit, u"2024");
    // Built first, so that the idle state found in the copy cannot simply have been taken over
    // from the source.
    view->OnBuild();
    view->OnCloneReport();
    platform::test::RunUntilIdle();
    CxMultiDocTemplate* tmpl = m_app->FindTemplate(RUNTIME_CLASS(CTestRepView));
    std::vector<CTestRepView*> views;
    for (POSITION pos = tmpl->GetFirstDocPosition(); pos != nullptr;)
        views.push_back(ViewOf<CTestRepView>(tmpl->GetNextDoc(pos)));
    ASSERT_EQ(views.size(), 2u);
    // The order of the template's documents is not relied on: the copy is whichever view is not
    // the original.
    CTestRepView* copy = views[0] == view ? views[1] : views[0];
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->IsDlgButtonChecked(kCheck), BST_CHECKED);
    EXPECT_EQ(WindowText(copy->GetDlgItem(kEdit)), u"2024");
    EXPECT_EQ(copy->GetBuildState(), bsIdle);
    EXPECT_EQ(Button(copy), u"Формировать");
    EXPECT_GE(PageOf(copy->GetHTMLCtrl()).Find(u"Задайте параметры отчета"), 0);
}

TEST_F(CRepViewTest, APreInitedReportShowsItsPageAndHasNoBuildStates) {
    CRepDocPreInited* doc = nullptr;
    {
        CDocument* opened = m_app->OpenDocument(u"pre", RUNTIME_CLASS(CRepViewPreInited), nullptr);
        doc = dynamic_cast<CRepDocPreInited*>(opened);
    }
    ASSERT_NE(doc, nullptr);
    auto* view = ViewOf<CRepViewPreInited>(doc);
    ASSERT_NE(view, nullptr);
    doc->SetReportData(u"Сводка", u"<p>ready</p>");
    // The data was set after the window opened, so the page has to be generated and shown again.
    view->SetHTML(view->GenerateHTML());
    EXPECT_EQ(PageOf(view->GetHTMLCtrl()), u"<p>ready</p>");
    view->SetBuildState(bsBuilt); // no build button: nothing changes
    EXPECT_EQ(view->GetBuildState(), bsIdle);
}

// The control exports the page it was last given, without a document build. The first argument
// begins the file name and the second is the program to start.
TEST_F(CRepViewTest, TheHTMLViewExportsItsLastPage) {
    CTestRepView* view = Open(u"r1");
    ASSERT_NE(view, nullptr);
    CHTMLCtrl& html = view->GetHTMLCtrl();
    html.SetHTML(u"<p>Клиент</p>");
    EXPECT_EQ(html.ExportToHTML(u"page", u"excel"), 1);
    ASSERT_EQ(shell.size(), 1u);
    EXPECT_EQ(shell.back().file, u"excel");
    EXPECT_EQ(LastExport().Find(GetReportExportFolder() + u"page("), 0) << LastExport();
    EXPECT_EQ(FileBytes(LastExport()), "<p>\xD0\x9A\xD0\xBB\xD0\xB8\xD0\xB5\xD0\xBD\xD1\x82</p>");

    m_app->ClearErrors();
    // The name leads into a folder that does not exist, so writing fails: the result is 0, the
    // message names the path, and no program is started, which leaves the one earlier call.
    EXPECT_EQ(html.ExportToHTML(u"no\\such\\folder", nullptr), 0);
    EXPECT_GE(m_app->GetErrorMessage().Find(u"no\\such\\folder"), 0);
    EXPECT_EQ(shell.size(), 1u);
}

TEST_F(CRepViewTest, TheViewAnswersItsClassIds) {
    CTestRepView* view = Open(u"r1");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetBaseClass(idCRepView), static_cast<void*>(view));
    // The cast to the base comes before the one to void*, because a base class part may lie at
    // another address than the whole object. A caller that casts the answer back needs exactly
    // that address.
    EXPECT_EQ(view->GetBaseClass(idCProgressStateClass),
              static_cast<void*>(static_cast<CProgressStateClass*>(view)));
}

} // namespace repviewtest
