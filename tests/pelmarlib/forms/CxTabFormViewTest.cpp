// Tabbed form views inside the application's MDI frame: pages added once per class and found by name,
// the page a direct query, an open request or a link names, commands going to the current page and
// the frame's title following the page in use.

#include "pelmarlib/forms/CxTabFormView.h"

#include <iterator>
#include <string>
#include <vector>

#include "pelmarlib/app/CxMDIChildWnd.h"
#include "pelmarlib/app/CxMultiDocTemplate.h"
#include "platform/afx/CFrameWnd.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/base/res/StringTable.h"
#include "platform/win/menu/Menu.h"
#include "tests/pelmarlib/app/PelmarAppWindowFixture.h"

namespace {

// kTabFormRes is shared by the menu, the string and the document template registered in SetUp, so
// the three must keep the same number. kTabFormDlg is the view's dialog, and kPageCmd is a command
// that only the query page takes.
constexpr UINT kTabFormDlg = 9480;
constexpr UINT kTabFormRes = 9481;
constexpr int kTabCtrl = 300;
constexpr UINT kPageCmd = 9482;

// One STATIC holds the place of the tab control. InitTabCtrl is given its id, and the finished tab
// control answers to the same id.
const DLGITEMTEMPLATE kTabFormItems[] = {
    {u"STATIC", u"", kTabCtrl, WS_VISIBLE | SS_LEFT, 0, 0, 0, 150, 80},
};
const DLGTEMPLATE kTabForm{.style = WS_CHILD,
                           .exStyle = 0,
                           .x = 0,
                           .y = 0,
                           .cx = 160,
                           .cy = 90,
                           .caption = u"",
                           .fontName = u"MS Shell Dlg",
                           .pointSize = 8,
                           .items = kTabFormItems,
                           .itemCount = std::size(kTabFormItems)};
// Registered during static initialization, so the dialog can be found by its id before the first
// view is constructed with it.
const platform::DialogRegistration s_tabForm(u"pelmarlib_tests", platform::ResourceModuleKind::Program,
                                             kTabFormDlg, kTabForm);
// A popup is followed by its own items, and MF_END closes a level. Close ends the File menu,
// Window ends the menu bar, and Cascade ends the Window menu.
const MENUTABLEITEM kTabFormMenu[] = {
    {MF_POPUP, 0, u"&File"},
    {MF_END, ID_FILE_CLOSE, u"&Close"},
    {MF_POPUP | MF_END, 0, u"&Window"},
    {MF_END, ID_WINDOW_CASCADE, u"&Cascade"},
};
// The parts of a document template's string are told apart by position, so an empty part still
// needs its newline.
const StringResource kTabFormStrings[] = {{kTabFormRes, u"\nTabs\nTabs\n\n\n"}};
platform::MenuRegistration s_tabFormMenu(u"pelmartabview", platform::ResourceModuleKind::Library, kTabFormRes,
                                         kTabFormMenu);
platform::StringTableRegistration s_tabFormStrings(u"pelmartabview", platform::ResourceModuleKind::Library,
                                                   kTabFormStrings);

// The direct queries the pages received, as "verb:arguments".
std::vector<std::u16string>& PageQueries() {
    // Pages are created from their runtime class, so a test has no page object to ask beforehand.
    // They write to this shared list instead, which SetUp empties for each test.
    static std::vector<std::u16string> queries;
    return queries;
}
// The page the next view shows when no page class is named; whether the query page lends the title
// the tab control's text.
int s_preferredTab = -1;
// Read each time the query page is asked about the title command, so a change works at once. The
// preferred page differs: the view's constructor reads it, so it must be set before the view is
// opened.
bool s_lendTitle = false;

} // namespace

namespace tabformtest {

// A page made in place by the tab control; without a query part of its own.
class CTabFormPlainPage : public CWnd, public CCoWndEx {
    DECLARE_DYNCREATE(CTabFormPlainPage)
public:
    CTabFormPlainPage() { InitCoWnd(this, kCoWndDefault); }
    // The window is destroyed while the page part of the object still exists. The IsWindow check
    // covers a handle whose window is already gone.
    ~CTabFormPlainPage() override {
        if (m_hWnd != nullptr && ::IsWindow(m_hWnd))
            DestroyWindow();
    }
    // Created without WS_VISIBLE and at a token size, as a child of the window passed in. The
    // result is 1 or 0, not the BOOL of CreateEx passed through.
    int CreateInplaceWindow(CCoWnd*, CWnd* pParent) override {
        return CreateEx(0, u"WinTestLog", u"page", WS_CHILD, CRect(0, 0, 10, 10), pParent, 901) ? 1 : 0;
    }
};
IMPLEMENT_DYNCREATE(CTabFormPlainPage, CWnd)

// A page that answers direct queries and one command.
class CTabFormQueryPage : public CTabFormPlainPage, public CxAppQuery {
    DECLARE_DYNCREATE(CTabFormQueryPage)
public:
    // Only direct queries are taken. The arguments arrive with the page's class name already
    // removed, so "CTabFormQueryPage:7:Иванов" is recorded as "direct:7:Иванов".
    AQR ProcessAppQuery(UINT nToken, LPCWSTR pszVerb, LPCWSTR& pszArguments, AQED*) override {
        if (nToken != tokenDirect)
            return aqrNotHandled;
        PageQueries().push_back(std::u16string(pszVerb) + u":" + pszArguments);
        return aqrHandled;
    }
    // Returning this claims the command for the page. The title command is claimed only while
    // s_lendTitle is set; everything else is left to the base class.
    CCoWnd* CanProcessCommand(UINT nID) override {
        if (nID == kPageCmd || (nID == kCmdTabTitle && s_lendTitle))
            return this;
        return CTabFormPlainPage::CanProcessCommand(nID);
    }
    // The caller gets a bare void pointer, so the conversion to CxAppQuery must happen here: with
    // several base classes that part need not lie at the object's start. The plain page has no
    // such answer, which is why a query's remaining arguments cannot be handed to it.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override {
        if (nID == idAppQuery)
            return static_cast<CxAppQuery*>(this);
        return CTabFormPlainPage::GetBaseClass(nID, pszName);
    }
};
IMPLEMENT_DYNCREATE(CTabFormQueryPage, CTabFormPlainPage)

class CTabTestView : public CxTabFormView {
    DECLARE_DYNCREATE(CTabTestView)
public:
    // The view is made from its runtime class, without arguments, so the preferred page has to
    // come in through a static.
    CTabTestView() : CxTabFormView(kTabFormDlg) { m_nPreferredTab = s_preferredTab; }
    using CxTabFormView::AddTab;
    using CxTabFormView::FindTab;

    // The base class goes first, then the tab control is set up, and only then are pages added.
    // The order of the AddTab calls fixes the indexes that the tests rely on: 0 for the query
    // page, 1 for the plain page.
    void OnInitialUpdate() override {
        CxTabFormView::OnInitialUpdate();
        InitTabCtrl(kTabCtrl);
        AddTab(u"История", RUNTIME_CLASS(CTabFormQueryPage));
        AddTab(u"Визиты", RUNTIME_CLASS(CTabFormPlainPage));
    }

protected:
    int IsUseOkToSelect() override { return 0; }
};
IMPLEMENT_DYNCREATE(CTabTestView, CxTabFormView)

// A page that picks records, on a view that has it third.
class CTabFormSelPage : public CTabFormPlainPage, public CxSelWindow {
    DECLARE_DYNCREATE(CTabFormSelPage)
public:
    // As with the query part, the pointer is converted before it becomes void, so that the
    // receiver may treat it as a CxSelWindow.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override {
        if (nID == idSelWindow)
            return static_cast<CxSelWindow*>(this);
        return CTabFormPlainPage::GetBaseClass(nID, pszName);
    }
};
IMPLEMENT_DYNCREATE(CTabFormSelPage, CTabFormPlainPage)

class CTabSelView : public CTabTestView {
    DECLARE_DYNCREATE(CTabSelView)
public:
    // The base view adds its two pages first, so this page gets index 2.
    void OnInitialUpdate() override {
        CTabTestView::OnInitialUpdate();
        AddTab(u"Выбор", RUNTIME_CLASS(CTabFormSelPage));
    }
};
IMPLEMENT_DYNCREATE(CTabSelView, CTabTestView)

} // namespace tabformtest

namespace {

using tabformtest::CTabFormPlainPage;
using tabformtest::CTabFormQueryPage;
using tabformtest::CTabFormSelPage;
using tabformtest::CTabSelView;
using tabformtest::CTabTestView;

// Only the requester's identity matters: its object id goes into links, and its address is
// compared with what the page holds. No test here picks a record, so OnSelect has nothing to do.
struct CPickField : CxSelRequester {
    void OnSelect(LONG, LPCWSTR) override {}
};

CString TextOf(CWnd* w) {
    CString s;
    w->GetWindowText(s);
    return s;
}

class TabFormViewTest : public appwin::PelmarAppWindowTest {
protected:
    void SetUp() override {
        PelmarAppWindowTest::SetUp();
        // These are statics that outlive a test, so they are put back before any view can read
        // them.
        PageQueries().clear();
        s_preferredTab = -1;
        s_lendTitle = false;
        m_app->RegisterDocTemplate(kTabFormRes, RUNTIME_CLASS(CTabTestView), RUNTIME_CLASS(CxTabFormDoc),
                                   RUNTIME_CLASS(CxMDIChildWnd));
    }

    // A null page class leaves the choice to the view: its preferred page if one is set, else the
    // first.
    CxDocument* Open(CRuntimeClass* pPage) {
        return CxTabFormView::OpenDocument(u"CTabTestView", RUNTIME_CLASS(CTabTestView), pPage);
    }
    // Accepts a null document and returns null, so a failed open shows up in the caller's
    // ASSERT_NE. The cast relies on the document's first view being a CTabTestView or derived from
    // it.
    static CTabTestView* View(CDocument* doc) {
        POSITION pos = doc != nullptr ? doc->GetFirstViewPosition() : nullptr;
        return pos != nullptr ? static_cast<CTabTestView*>(doc->GetNextView(pos)) : nullptr;
    }
    int Documents() {
        CxMultiDocTemplate* tmpl = m_app->FindTemplate(RUNTIME_CLASS(CTabTestView));
        int n = 0;
        // GetNextDoc moves pos on through its reference parameter, and pos becomes null after the
        // last document.
        for (POSITION pos = tmpl->GetFirstDocPosition(); pos != nullptr; tmpl->GetNextDoc(pos))
            ++n;
        return n;
    }
};

TEST_F(TabFormViewTest, PagesAreAddedOncePerClassAndFoundByTheirClassNames) {
    CxDocument* doc = Open(nullptr);
    CTabTestView* view = View(doc);
    ASSERT_NE(view, nullptr);
    CxTab& tab = view->GetTabCtrl();
    ASSERT_NE(tab.m_hWnd, nullptr);
    EXPECT_EQ(tab.GetDlgCtrlID(), kTabCtrl);

    // The same class under another caption is refused. The 0 returned is not the page's index,
    // which is 1; the unchanged count of two shows that nothing was added.
    EXPECT_EQ(view->AddTab(u"Снова", RUNTIME_CLASS(CTabFormPlainPage)), 0);
    EXPECT_EQ(tab.GetItemCount(), 2);
    EXPECT_EQ(view->FindTab(u"CTabFormQueryPage"), 0);
    EXPECT_EQ(view->FindTab(u"CTabFormPlainPage"), 1);
    // Class names are compared with regard to case.
    EXPECT_EQ(view->FindTab(u"ctabformplainpage"), -1);
    EXPECT_EQ(view->FindTab(u"CNeverAdded"), -1);

    // The first page is the current one; the document asks its view for it.
    ASSERT_NE(view->GetCurrentTab(), nullptr);
    EXPECT_EQ(view->GetCurrentTab(), tab.GetTab(0));
    EXPECT_EQ(static_cast<CxTabFormDoc*>(doc)->GetCurrentTab(), tab.GetTab(0));
    EXPECT_EQ(view->GetBaseClass(idCxTabFormView), static_cast<void*>(view));
    EXPECT_EQ(view->GetBaseClass(idCxFormView), static_cast<void*>(static_cast<CxFormView*>(view)));
}

TEST_F(TabFormViewTest, ADirectQuerySelectsTheNamedPageAndHandsItTheRest) {
    CTabTestView* view = View(Open(nullptr));
    ASSERT_NE(view, nullptr);
    struct Case {
        const char16_t* arguments;
        CxAppQuery::AQR result;
        int current; // the page selected afterwards; each case starts on page 1
        std::vector<std::u16string> pageQueries;
        const char16_t* error; // empty: none collected
    };
    // The word before the first colon names the page and the rest goes to it. A name alone selects
    // the page and ends with aqrStop, with no query passed on. An unknown class is reported as an
    // error with its name escaped for markup, so "<b>" appears as "&lt;b&gt;".
    const Case cases[] = {
        {u"CTabFormQueryPage:7:Иванов", CxAppQuery::aqrHandled, 0, {u"direct:7:Иванов"}, u""},
        {u"CTabFormQueryPage", CxAppQuery::aqrStop, 0, {}, u""},
        {u"", CxAppQuery::aqrStop, 1, {}, u""},
        // A page without a query part cannot take the rest.
        {u"CTabFormPlainPage:3", CxAppQuery::aqrNotHandled, 1, {}, u""},
        // A class that is no page of the view.
        {u"CxTabFormDoc", CxAppQuery::aqrStop, 1, {}, u""},
        {u"CNoSuchPage:1", CxAppQuery::aqrNotHandled, 1, {}, u"18659,Класс CNoSuchPage не найден"},
        {u"<b>:1", CxAppQuery::aqrNotHandled, 1, {}, u"18659,Класс &lt;b&gt; не найден"},
    };
    for (const Case& c : cases) {
        // The trace shows the length of the arguments. The lengths all differ, so the number
        // identifies the case: 5 is "<b>:1", 0 is the empty text.
        SCOPED_TRACE(std::u16string(c.arguments).size());
        // Starting on page 1 makes a switch to page 0 visible and shows that a refused query
        // leaves the selection alone.
        view->GetTabCtrl().SetCurSel(1);
        PageQueries().clear();
        m_app->ClearErrors();
        // The call takes the pointer by reference and may move it, so it gets a copy instead of
        // the case's own.
        LPCWSTR args = c.arguments;
        EXPECT_EQ(view->ProcessAppQuery(tokenDirect, u"direct", args, nullptr), c.result);
        EXPECT_EQ(view->GetTabCtrl().GetCurSel(), c.current);
        EXPECT_EQ(PageQueries(), c.pageQueries);
        const CString errors = m_app->GetErrorMessage(TRUE);
        if (*c.error == 0)
            EXPECT_TRUE(errors.IsEmpty()) << errors;
        else
            EXPECT_GE(errors.Find(c.error), 0) << errors;
    }
    // The last case left page 1 selected. The same page name under the opendoc token is not this
    // view's to handle, so the selection stays there.
    LPCWSTR args = u"CTabFormQueryPage";
    EXPECT_EQ(view->ProcessAppQuery(tokenOpendoc, u"opendoc", args, nullptr), CxAppQuery::aqrNotHandled);
    EXPECT_EQ(view->GetTabCtrl().GetCurSel(), 1);
}

TEST_F(TabFormViewTest, OpeningAgainAtAnotherPageKeepsOneWindowAndItsTitleFollowsThePage) {
    CxDocument* doc = Open(RUNTIME_CLASS(CTabFormPlainPage));
    CTabTestView* view = View(doc);
    ASSERT_NE(view, nullptr);
    CFrameWnd* frame = view->GetParentFrame();
    EXPECT_EQ(view->GetTabCtrl().GetCurSel(), 1);
    EXPECT_EQ(view->GetShowClass(), RUNTIME_CLASS(CTabFormPlainPage));
    EXPECT_EQ(TextOf(frame), u"Визиты");

    // Opening with another page class must return the same document and only switch the page. Each
    // step of this test starts on the page it does not ask for, so every switch shows.
    EXPECT_EQ(Open(RUNTIME_CLASS(CTabFormQueryPage)), doc);
    EXPECT_EQ(Documents(), 1);
    EXPECT_EQ(view->GetTabCtrl().GetCurSel(), 0);
    EXPECT_EQ(TextOf(frame), u"История");

    // The user changes the page.
    view->GetTabCtrl().SetCurSel(1);
    EXPECT_EQ(view->GetTitle(), u"Визиты");
    EXPECT_EQ(TextOf(frame), u"Визиты");

    // An opening query names the page by its first word; a link by its second part.
    EXPECT_NE(m_app->AddAppQuery(u"opendoc:CTabTestView:CTabFormQueryPage"), 0);
    EXPECT_EQ(view->GetTabCtrl().GetCurSel(), 0);
    EXPECT_TRUE(m_app->ProcessURL(u"opendoc:CTabTestView:CTabFormPlainPage"));
    EXPECT_EQ(view->GetTabCtrl().GetCurSel(), 1);
    EXPECT_EQ(TextOf(frame), u"Визиты");
    EXPECT_EQ(Documents(), 1);
}

TEST_F(TabFormViewTest, WithoutAPageClassTheViewOpensAtItsPreferredPage) {
    // Must be set before Open, because the view reads it in its constructor.
    s_preferredTab = 1;
    CTabTestView* view = View(Open(nullptr));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetTabCtrl().GetCurSel(), 1);
    EXPECT_EQ(view->GetTitle(), u"Визиты");
}

TEST_F(TabFormViewTest, APageThatTakesTheTitleCommandLendsTheTitleTheTabControlsText) {
    s_lendTitle = true;
    CTabTestView* view = View(Open(RUNTIME_CLASS(CTabFormQueryPage)));
    ASSERT_NE(view, nullptr);
    // The tab control's text is its current caption, read whole.
    EXPECT_EQ(view->GetTitle(), u"История");
    // The plain page does not take the title command, yet the title is still the caption of the
    // page in use.
    view->GetTabCtrl().SetCurSel(1);
    EXPECT_EQ(view->GetTitle(), u"Визиты");
}

TEST_F(TabFormViewTest, CommandsGoToTheCurrentPageAndTheTabControlsOwnToIt) {
    CTabTestView* view = View(Open(RUNTIME_CLASS(CTabFormQueryPage)));
    ASSERT_NE(view, nullptr);
    CxTab& tab = view->GetTabCtrl();
    EXPECT_EQ(view->CanProcessCommand(kPageCmd), tab.GetTab(0));
    EXPECT_EQ(view->CanProcessCommand(idTabPlaceLeft), static_cast<CCoWnd*>(&tab));
    tab.SetCurSel(1);
    // The plain page does not know the command and nothing else in the view takes it, so the
    // answer is null. The tab control's own command does not depend on which page is current.
    EXPECT_EQ(view->CanProcessCommand(kPageCmd), nullptr);
    EXPECT_EQ(view->CanProcessCommand(idTabPlaceLeft), static_cast<CCoWnd*>(&tab));
}

} // namespace

TEST_F(TabFormViewTest, ALinkWithARequesterOpensThePageInSelectMode) {
    // A second template with the same resource id, told apart by its view class, so links that
    // name CTabSelView find their own documents.
    m_app->RegisterDocTemplate(kTabFormRes, RUNTIME_CLASS(CTabSelView), RUNTIME_CLASS(CxTabFormDoc),
                               RUNTIME_CLASS(CxMDIChildWnd));
    CPickField field;
    CString link;
    // After the view and the page come the requester's object id and the value to start from, here
    // 31.
    link.Format(u"opendoc:CTabSelView:CTabFormSelPage:%d:31", field.GetObjectID());
    EXPECT_TRUE(m_app->ProcessURL(link));
    CxMultiDocTemplate* tmpl = m_app->FindTemplate(RUNTIME_CLASS(CTabSelView));
    POSITION pos = tmpl->GetFirstDocPosition();
    CTabTestView* view = View(pos != nullptr ? tmpl->GetNextDoc(pos) : nullptr);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetTabCtrl().GetCurSel(), 2);
    auto* page = dynamic_cast<CTabFormSelPage*>(view->GetCurrentTab());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetSelectRequester(), &field);
    EXPECT_EQ(page->GetSelectValue(), 31);
    EXPECT_TRUE(m_app->GetErrorMessage(TRUE).IsEmpty());

    // The view's own select mode names the page by its class.
    page->ClearSelectRequester();
    view->GetTabCtrl().SetCurSel(0);
    view->StartSelectMode(&field, u"CTabFormSelPage", 5);
    EXPECT_EQ(view->IsSelectMode(), 1);
    EXPECT_EQ(view->GetTabCtrl().GetCurSel(), 2);
    EXPECT_EQ(page->GetSelectValue(), 5);
    EXPECT_EQ(page->IsSelectMode(), 1);
    EXPECT_EQ(view->GetBaseClass(idSelWindow), static_cast<void*>(static_cast<CxSelWindow*>(view)));

    LONG gone = 0;
    {
        // The block ends the requester's life before its id is used, which leaves a number that no
        // living object answers to.
        CPickField dead;
        gone = dead.GetObjectID();
    }
    // Select mode is ended first, so the 0 below shows that the dead id did not start it again.
    // The link still counts as processed; the missing requester is reported only through the
    // collected errors.
    page->ClearSelectRequester();
    link.Format(u"opendoc:CTabSelView:CTabFormSelPage:%d:31", gone);
    EXPECT_TRUE(m_app->ProcessURL(link));
    EXPECT_EQ(page->IsSelectMode(), 0);
    const CString errors = m_app->GetErrorMessage(TRUE);
    EXPECT_GE(errors.Find(u"17297: Запрашиваемый объект не найден"), 0) << errors;
}
