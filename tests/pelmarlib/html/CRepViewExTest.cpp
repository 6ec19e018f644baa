/*
 * Tests the report view that has a header dialog and a menu of actions, and puts the report body
 * into a page frame. The test view supplies a small header form, a fixed body and two commands
 * that it records when they run. The fixture registers the view classes with the application, and
 * Open then creates a document with its window and returns the view. A static flag lets a test
 * make the header refuse its data.
 */
#include "pelmarlib/html/CRepViewEx.h"

#include "pelmarlib/app/CxMDIChildWnd.h"
#include "pelmarlib/resources/ReportDialogs.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/WinApi.h"
#include "platform/win/menu/Menu.h"
#include "platform/win/menu/MenuScript.h"
#include "tests/pelmarlib/html/ReportTestSupport.h"

#include <gtest/gtest.h>

namespace repviewextest {

using platform::test::kModalPopupMenu;
using platform::test::ModalContext;
using platform::test::ScriptModal;

constexpr UINT kHeaderDlg = 9563;
constexpr int kYear = 401;

const DLGITEMTEMPLATE kHeaderItems[] = {
    {u"EDIT", u"", kYear, WS_VISIBLE | WS_BORDER, 0, 10, 10, 60, 14},
};
const DLGTEMPLATE kHeader{WS_CHILD, 0, 0, 0, 400, 30, u"", u"MS Shell Dlg", 8, kHeaderItems, 1};
// Registered during static initialization, so the header form can be found before any test opens a
// view.
const platform::DialogRegistration s_header(u"pelmarlib_tests", platform::ResourceModuleKind::Program,
                                            kHeaderDlg, kHeader);

class CTestRepViewEx : public CRepViewEx {
    DECLARE_DYNCREATE(CTestRepViewEx)
public:
    void OnInitHTML(CAccStringT& acc) override { acc.Append(u"<p>body</p>"); }
    UINT GetHeaderResourceID() override { return kHeaderDlg; }
    void DoHeaderDataExchange(CDataExchange* pDX) override {
        // Refuses only when data is read from the controls. Filling them must still work, or the
        // view could not open its header.
        if (pDX->m_bSaveAndValidate && s_refuse)
            pDX->Fail();
    }
    CCoWnd* CanProcessCommand(UINT nID) override {
        // Claiming an id here and handling it in ProcessCommand go together: both must cover the
        // same range, 7001 to 7002, and pass other ids to the base class.
        return nID >= 7001 && nID <= 7002 ? this : CRepViewEx::CanProcessCommand(nID);
    }
    void ProcessCommand(UINT nID) override {
        if (nID >= 7001 && nID <= 7002)
            commands.push_back(nID);
        else
            CRepViewEx::ProcessCommand(nID);
    }
    std::vector<UINT> commands;
    // Static because OpenDocument creates the view, not the test. SetUp puts it back to false so
    // that a refusal does not reach the next test.
    static bool s_refuse;
};
IMPLEMENT_DYNCREATE(CTestRepViewEx, CRepViewEx)
bool CTestRepViewEx::s_refuse = false;

// A view that leaves the title to its document.
class CTitledRepViewEx : public CTestRepViewEx {
    DECLARE_DYNCREATE(CTitledRepViewEx)
public:
    // The ampersand shows whether the title is escaped on its way into the page.
    CString GetReportTitle() override { return u"Клиенты & визиты"; }
};
IMPLEMENT_DYNCREATE(CTitledRepViewEx, CTestRepViewEx)

class CRepViewExTest : public reporttest::ReportWindowTest {
protected:
    void SetUp() override {
        ReportWindowTest::SetUp();
        CTestRepViewEx::s_refuse = false;
        for (CRuntimeClass* view : {RUNTIME_CLASS(CTestRepViewEx), RUNTIME_CLASS(CTitledRepViewEx)})
            m_app->RegisterDocTemplate(appwin::kNoteRes, view, RUNTIME_CLASS(CRepDocEx),
                                       RUNTIME_CLASS(CxMDIChildWnd));
    }
    template <class View> View* Open(LPCWSTR pszString) {
        CDocument* doc = m_app->OpenDocument(pszString, View::GetThisClass(), nullptr);
        // Lets the messages posted while opening be handled before the view is looked at.
        platform::test::RunUntilIdle();
        return ViewOf<View>(doc);
    }
    static bool MoreVisible(CRepViewEx* view) {
        CWnd* more = view->GetDlgItem(IDC_REPVIEWEX_MORE);
        // Reads the button's own style bit. IsWindowVisible would also depend on whether its
        // parent windows are shown.
        return more != nullptr && (more->GetStyle() & WS_VISIBLE) != 0;
    }
};

// The button follows the list: the first action shows it and removing the last hides it.
// RemoveAction returns 1 for an action it removed and 0 for an unknown id such as 7009.
TEST_F(CRepViewExTest, TheActionsButtonShowsWhileThereAreActions) {
    auto* view = Open<CTestRepViewEx>(u"x");
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(MoreVisible(view));
    view->AddAction(7001, u"Первое");
    EXPECT_TRUE(MoreVisible(view));
    EXPECT_EQ(view->RemoveAction(7009), 0);
    EXPECT_EQ(view->RemoveAction(7001), 1);
    EXPECT_FALSE(MoreVisible(view));
}

TEST_F(CRepViewExTest, TheActionsMenuHasSeparatorsAndRunsTheChosenCommand) {
    auto* view = Open<CTestRepViewEx>(u"x");
    ASSERT_NE(view, nullptr);
    view->AddAction(7001, u"Первое");
    view->AddAction(0, u"");
    view->AddAction(7002, u"Второе");
    std::vector<UINT> items;
    // The script has to be set before OnMore, which does not return until the menu closes. It
    // notes the item ids, then picks 7002.
    ScriptModal(kModalPopupMenu, [&](ModalContext& context) -> INT_PTR {
        const platform::test::MenuLoopDetails* details = platform::test::MenuDetails(context);
        const int n = ::GetMenuItemCount(details->menu);
        for (int i = 0; i < n; ++i)
            items.push_back(::GetMenuItemID(details->menu, i));
        return platform::test::ChooseMenuCommand(7002)(context);
    });
    view->OnMore();
    // The action added with id 0 became a separator, for which GetMenuItemID returns 0.
    EXPECT_EQ(items, (std::vector<UINT>{7001, 0, 7002}));
    EXPECT_EQ(view->commands, (std::vector<UINT>{7002}));
}

TEST_F(CRepViewExTest, TheBodyGoesIntoTheFrameWithTheEscapedTitleAndTheStyle) {
    auto* view = Open<CTitledRepViewEx>(u"x");
    ASSERT_NE(view, nullptr);
    const CString page = view->GenerateHTML();
    EXPECT_GE(page.Find(u"<title>Клиенты &amp; визиты</title>"), 0) << page;
    EXPECT_GE(page.Find(u"<p>body</p>"), 0);
    EXPECT_GE(page.Find(u"#0000cc"), 0);
    for (const char16_t* mark : {u"%BODY%", u"%TITLE%", u"%STYLE%"})
        EXPECT_LT(page.Find(mark), 0) << CString(mark);
    // GenerateHTML also leaves the finished page, frame included, in the document, and the build
    // below shows that same page.
    EXPECT_EQ(CString(view->GetDocument()->m_html.GetString()), page);

    view->OnBuild();
    EXPECT_EQ(view->GetBuildState(), bsBuilt);
    EXPECT_EQ(PageOf(view->GetHTMLCtrl()), page);
}

TEST_F(CRepViewExTest, AViewWithoutATitleGetsTheDocumentsTitle) {
    auto* view = Open<CTestRepViewEx>(u"x");
    ASSERT_NE(view, nullptr);
    view->GetDocument()->SetTitle(u"Документ");
    EXPECT_EQ(view->GetReportTitle(), u"Документ");
    EXPECT_EQ(view->GetDocument()->GetReportTitle(), u"Документ");
}

// The header is checked to exist first; without it the refusal would never be asked for and the
// test would prove nothing.
TEST_F(CRepViewExTest, ARefusingHeaderStopsTheBuild) {
    auto* view = Open<CTestRepViewEx>(u"x");
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->GetHeader().m_hWnd, nullptr);
    CTestRepViewEx::s_refuse = true;
    view->OnBuild();
    EXPECT_EQ(view->GetBuildState(), bsIdle);
}

// With no built page to take, the export writes the body alone, without the frame and its title
// and style.
TEST_F(CRepViewExTest, AnExportBeforeABuildWritesOnlyTheBody) {
    auto* view = Open<CTestRepViewEx>(u"x");
    ASSERT_NE(view, nullptr);
    view->OnExportToExcel();
    ASSERT_EQ(shell.size(), 1u);
    EXPECT_EQ(FileBytes(LastExport()), "<p>body</p>");
}

// Slashes, backslashes and both kinds of quotes become underscores one for one, six in this
// example. The colon and square brackets stay, and a name of 40 characters keeps its length.
TEST(SafeSheetNameTest, ReplacesTheCharactersSheetNamesCannotHold) {
    EXPECT_EQ(SafeSheetName(u"a/b\\c'd'e\"f\"g:[h]"), u"a_b_c_d_e_f_g:[h]");
    EXPECT_EQ(SafeSheetName(u""), u"");
    EXPECT_EQ(SafeSheetName(std::u16string(40, u'x').c_str()), CString(std::u16string(40, u'x')));
}

} // namespace repviewextest
