// Documents and form views inside the application's MDI frame: opening and reusing documents by
// their string, direct queries and link parts taken over by the view, the close confirmation of the
// frame, OK and Cancel, command routing with Enter selecting in list forms, read-only forms, the
// frame's title and the first tips a second after the form opened.

#include "pelmarlib/forms/CxFormView.h"

#include <iterator>
#include <string>
#include <vector>

#include "pelmarlib/app/CxMDIChildWnd.h"
#include "pelmarlib/app/CxMultiDocTemplate.h"
#include "pelmarlib/controls/CDlgInfoBar.h"
#include "pelmarlib/core/CStringArrayX.h"
#include "pelmarlib/forms/CxDocument.h"
#include "platform/afx/CFrameWnd.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/base/res/StringTable.h"
#include "platform/win/menu/Menu.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/test/TestDriver.h"
#include "tests/pelmarlib/app/PelmarAppWindowFixture.h"
#include "tests/pelmarlib/forms/CoWndTestSupport.h"

namespace {

using platform::test::kModalMessageBox;
using platform::test::ModalContext;
using platform::test::ScriptModal;

// The dialog template has its own id, which goes to the view's constructor. The menu and the
// strings share kFormRes, which goes to RegisterDocTemplate.
constexpr UINT kFormDlg = 9475;
constexpr UINT kFormRes = 9476;
constexpr int kEdit = 102;

// The edit comes first and has WS_TABSTOP, so it is the control that should have the focus when
// the form opens. The static at kIdInfoBar is the one the view is expected to turn into a
// CDlgInfoBar.
const DLGITEMTEMPLATE kFormItems[] = {
    {u"EDIT", u"", kEdit, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 10, 10, 100, 12},
    {u"BUTTON", u"ОК", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 10, 60, 50, 14},
    {u"BUTTON", u"Отмена", IDCANCEL, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 70, 60, 50, 14},
    {u"STATIC", u"", kIdInfoBar, WS_VISIBLE | SS_LEFT, 0, 125, 0, 30, 80},
};
// The template is a plain child without border or caption, because the view lives inside its frame
// window.
const DLGTEMPLATE kForm{.style = WS_CHILD,
                        .exStyle = 0,
                        .x = 0,
                        .y = 0,
                        .cx = 160,
                        .cy = 90,
                        .caption = u"",
                        .fontName = u"MS Shell Dlg",
                        .pointSize = 8,
                        .items = kFormItems,
                        .itemCount = std::size(kFormItems)};
const platform::DialogRegistration s_form(u"pelmarlib_tests", platform::ResourceModuleKind::Program, kFormDlg,
                                          kForm);
// The popups are written flat: a popup's items follow it directly, and MF_END marks the last item
// of a level. So &Close ends &File, and &Window ends the bar itself.
const MENUTABLEITEM kFormMenu[] = {
    {MF_POPUP, 0, u"&File"},
    {MF_END, ID_FILE_CLOSE, u"&Close"},
    {MF_POPUP | MF_END, 0, u"&Window"},
    {MF_END, ID_WINDOW_CASCADE, u"&Cascade"},
};
// These are the fields of a document template string, separated by line feeds: the window title is
// empty, and the document name and the File New name are both "Form".
const StringResource kFormStrings[] = {{kFormRes, u"\nForm\nForm\n\n\n"}};
platform::MenuRegistration s_formMenu(u"pelmarformview", platform::ResourceModuleKind::Library, kFormRes,
                                      kFormMenu);
platform::StringTableRegistration s_formStrings(u"pelmarformview", platform::ResourceModuleKind::Library,
                                                kFormStrings);

// What the framework-made objects of one test did.
struct Log {
    // One entry per OnNewUse call, in order: 1 when the document was just created, 0 when it was
    // reused.
    std::vector<int> uses;
    std::vector<std::u16string> queries; // verb:arguments of the direct queries
    std::vector<std::vector<std::u16string>> links;
    int activations = 0;
    int tips = 0;
    int restores = 0;
    int stores = 0;
    int settings = 0;
    // How the view answers: OK means select, link parts it takes, its link result, its title format.
    int okToSelect = 0;
    // How many leading parts the view removes from a link's array.
    int take = 0;
    // The return value of both OnProcessURL overloads, so one setting drives whole strings as well
    // as link parts.
    int linkResult = 1;
    bool requireText = false;
    std::vector<std::u16string> urls;
    // Read each time the view is asked for its format. Only the pointer is kept, so assign string
    // literals.
    const char16_t* format = u"%s";
};
// The framework creates documents and views through their runtime classes, so a test cannot hand
// them a log. This one static object is shared instead, and SetUp has to reset it for each test.
Log& TheLog() {
    static Log log;
    return log;
}

} // namespace

namespace formviewtest {

class CTestFormDoc : public CxFormDocument {
    DECLARE_DYNCREATE(CTestFormDoc)
public:
    int OnNewActivate() override {
        ++TheLog().activations;
        return CxFormDocument::OnNewActivate();
    }
    // Sets the inherited flag that decides whether ID_FILE_SAVE gets as far as OnSaveDocument.
    void AllowSave() { m_bSaveEnabled = 1; }
    // Reports success without calling the base, so no file is written and the count alone shows
    // that a save was asked for.
    BOOL OnSaveDocument(LPCTSTR) override {
        ++saves;
        return TRUE;
    }
    int saves = 0;

protected:
    void OnShowInitTips() override { ++TheLog().tips; }
};
IMPLEMENT_DYNCREATE(CTestFormDoc, CxFormDocument)

class CTestFormView : public CxFormView {
    DECLARE_DYNCREATE(CTestFormView)
public:
    CTestFormView() : CxFormView(kFormDlg) {}
    CString text;
    using CxFormView::OnProcessURL;

    // The transfer has to run before the check, which looks at the member just filled from the
    // edit. The check applies only when saving, so a form may open with an empty edit even if
    // requireText is set.
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Text(pDX, kEdit, text);
        if (pDX->m_bSaveAndValidate && TheLog().requireText && text.IsEmpty())
            Fail(pDX, kEdit, u"Заполните фамилию");
    }
    int OnProcessURL(LPCWSTR pszURL) override {
        TheLog().urls.emplace_back(pszURL);
        return TheLog().linkResult;
    }
    // Returns the incremented count, so the result is nonzero from the first call on. StoreState
    // does the same.
    int RestoreState() override { return ++TheLog().restores; }
    int StoreState() override { return ++TheLog().stores; }
    // The use is logged before the base class runs, so a direct query that the base passes on
    // finds the use already recorded.
    void OnNewUse(int bCreated) override {
        TheLog().uses.push_back(bCreated);
        CxFormView::OnNewUse(bCreated);
    }
    // Takes direct queries only and stops them here; other tokens are left to other handlers. The
    // verb "direct" with the arguments "17:name" is logged as "direct:17:name".
    AQR ProcessAppQuery(UINT nToken, LPCWSTR pszVerb, LPCWSTR& pszArguments, AQED*) override {
        if (nToken != tokenDirect)
            return aqrNotHandled;
        TheLog().queries.push_back(std::u16string(pszVerb) + u":" + pszArguments);
        return aqrStop;
    }
    // The parts are copied before any is removed, so the log shows what arrived. With {a, b} and
    // take = 1 it records both and leaves {b} for the caller to find. The size check covers a take
    // larger than the array.
    int OnProcessURL(CStringArrayX& parts) override {
        std::vector<std::u16string> seen;
        for (int i = 0; i < parts.GetSize(); ++i)
            seen.emplace_back(parts[i].GetString());
        TheLog().links.push_back(seen);
        for (int i = 0; i < TheLog().take && parts.GetSize() > 0; ++i)
            parts.RemoveAt(0);
        return TheLog().linkResult;
    }

protected:
    int IsUseOkToSelect() override { return TheLog().okToSelect; }
    CString GetTitleFormatString() override { return TheLog().format; }
    void OnInitSettings() override { ++TheLog().settings; }
};
IMPLEMENT_DYNCREATE(CTestFormView, CxFormView)

} // namespace formviewtest

namespace {

using formviewtest::CTestFormDoc;
using formviewtest::CTestFormView;

// A nested page that takes its values or refuses them.
class CPage : public CWnd, public CCoWndEx {
public:
    // The page gets no window of its own in these tests; SetCoParent is enough to make it take
    // part in the view's OK.
    CPage() { InitCoWnd(this, kCoWndDialog); }
    int refuse = 0;

protected:
    // Returning 0 refuses the values. The message goes to the application's error list, so a test
    // that provokes a refusal has to clear that list afterwards.
    int OnApply() override {
        if (refuse == 0)
            return 1;
        g_pThisAPP->AddErrorMessage(u"Поле «Код» не заполнено", 0);
        return 0;
    }
};

CString TextOf(CWnd* w) {
    CString s;
    w->GetWindowText(s);
    return s;
}

class FormViewTest : public appwin::PelmarAppWindowTest {
protected:
    // The base runs first because it provides m_app. The log is reset before any document can be
    // opened, so counts and answers of the previous test do not leak in.
    void SetUp() override {
        PelmarAppWindowTest::SetUp();
        TheLog() = Log{};
        m_app->RegisterDocTemplate(kFormRes, RUNTIME_CLASS(CTestFormView), RUNTIME_CLASS(CTestFormDoc),
                                   RUNTIME_CLASS(CxMDIChildWnd));
    }
    // Has to run before the base teardown, since a form still marked as modified would ask its
    // question there with no scripted answer waiting.
    void TearDown() override {
        // Nothing modified is left to ask about.
        CxMultiDocTemplate* tmpl = m_app->FindTemplate(RUNTIME_CLASS(CTestFormView));
        for (POSITION pos = tmpl->GetFirstDocPosition(); pos != nullptr;) {
            // GetNextDoc moves pos on before the document is touched. The view and the document
            // are cleared separately, and the view may be absent.
            CDocument* doc = tmpl->GetNextDoc(pos);
            if (CTestFormView* view = View(doc))
                view->SetModify(0);
            doc->SetModifiedFlag(FALSE);
        }
        PelmarAppWindowTest::TearDown();
    }

    // Documents of the program name themselves; the framework's default title is not given here.
    CTestFormDoc* Open(LPCWSTR pszString, int* pCreated = nullptr) {
        // The cast holds because the template registered in SetUp pairs CTestFormView with
        // CTestFormDoc. pCreated receives 1 for a new document and 0 for a reused one.
        auto* doc = static_cast<CTestFormDoc*>(
            m_app->OpenDocument(pszString, RUNTIME_CLASS(CTestFormView), pCreated));
        // Only an empty title is filled, so a reused document keeps the one it has. The tests on
        // captions rely on "Form1".
        if (doc != nullptr && doc->GetTitle().IsEmpty())
            doc->SetTitle(u"Form1");
        return doc;
    }
    // Returns null for a null document or one without views, so calls can be nested. The first
    // view is enough, as each form document here has one.
    static CTestFormView* View(CDocument* doc) {
        POSITION pos = doc != nullptr ? doc->GetFirstViewPosition() : nullptr;
        return pos != nullptr ? static_cast<CTestFormView*>(doc->GetNextView(pos)) : nullptr;
    }
    static CFrameWnd* Frame(CDocument* doc) {
        CTestFormView* view = View(doc);
        return view != nullptr ? view->GetParentFrame() : nullptr;
    }
    // Counts by walking the template's list; GetNextDoc is called only to move pos on.
    int FormDocuments() {
        CxMultiDocTemplate* tmpl = m_app->FindTemplate(RUNTIME_CLASS(CTestFormView));
        int n = 0;
        for (POSITION pos = tmpl->GetFirstDocPosition(); pos != nullptr; tmpl->GetNextDoc(pos))
            ++n;
        return n;
    }
};

// The first opening creates the document and uses the view with 1. The second finds it by its
// string, activates it and uses the same view with 0.
TEST_F(FormViewTest, OpeningByStringReusesTheDocumentAndUsesItsViewEachTime) {
    int created = -1;
    CTestFormDoc* doc = Open(u"Card$1", &created);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(created, 1);
    CTestFormView* view = View(doc);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->IsInited(), 1);
    EXPECT_EQ(doc->GetDocumentString(), u"Card$1");
    EXPECT_EQ(TheLog().uses, (std::vector<int>{1}));
    // Creation does not count as an activation; OnNewActivate belongs to reuse alone.
    EXPECT_EQ(TheLog().activations, 0);

    EXPECT_EQ(Open(u"Card$1", &created), doc);
    EXPECT_EQ(created, 0);
    EXPECT_EQ(TheLog().activations, 1);
    EXPECT_EQ(TheLog().uses, (std::vector<int>{1, 0}));

    // Another string, or the same in other case, is another document.
    EXPECT_NE(Open(u"Card$2"), doc);
    EXPECT_NE(Open(u"card$1"), doc);
    // Card$1, Card$2 and card$1; the repeated opening of Card$1 added none.
    EXPECT_EQ(FormDocuments(), 3);
    EXPECT_FALSE(m_app->HasErrors());
}

TEST_F(FormViewTest, ADirectQueryWaitsForTheViewAndRunsOnce) {
    // The class name selects the form and also becomes the document's string, which is why the
    // Open below finds this same document. The rest, "17:name", reaches the view as the arguments
    // of a direct query.
    EXPECT_EQ(m_app->AddAppQuery(u"opendoc:CTestFormView:17:name"), 1);
    EXPECT_EQ(TheLog().queries, (std::vector<std::u16string>{u"direct:17:name"}));
    CDocument* doc = Open(u"CTestFormView");
    // The 1 comes from the query that created the document, the 0 from the Open just above.
    EXPECT_EQ(TheLog().uses, (std::vector<int>{1, 0}));
    EXPECT_EQ(TheLog().queries.size(), 1u); // the reuse did not run it again
    EXPECT_EQ(m_app->AddAppQuery(u"opendoc:CTestFormView:18"), 1);
    EXPECT_EQ(TheLog().queries, (std::vector<std::u16string>{u"direct:17:name", u"direct:18"}));
    EXPECT_EQ(FormDocuments(), 1);
    // Nothing stays stored once the view has had the query; a verb left behind would run again at
    // the next use.
    EXPECT_EQ(static_cast<CxDocument*>(doc)->GetStoredQueryVerb(), u"");
}

TEST_F(FormViewTest, ADocumentKeepsOnlyDirectQueriesUntilItHasAView) {
    struct Case {
        bool direct;
        CxAppQuery::AQR result;
        const char16_t* stored;
    };
    // Both cases pass the verb text "direct", so it is the token alone that decides whether the
    // query is kept.
    const Case cases[] = {{true, CxAppQuery::aqrStop, u"direct"}, {false, CxAppQuery::aqrNotHandled, u""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direct);
        // Built directly rather than through the template, so it has no view.
        CTestFormDoc doc;
        // A named variable is needed, because the arguments are passed by reference to the
        // pointer.
        LPCWSTR args = u"a:b";
        EXPECT_EQ(doc.ProcessAppQuery(c.direct ? tokenDirect : tokenOpendoc, u"direct", args, nullptr),
                  c.result);
        EXPECT_EQ(doc.GetStoredQueryVerb(), c.stored);
        EXPECT_EQ(doc.OnProcessURL(u"x:1"), 0); // no view to hand the link to
    }

    // With a view the query goes to the view at once.
    CTestFormDoc* doc = Open(u"Card");
    LPCWSTR args = u"5";
    EXPECT_EQ(doc->ProcessAppQuery(tokenDirect, u"direct", args, nullptr), CxAppQuery::aqrStop);
    EXPECT_EQ(TheLog().queries, (std::vector<std::u16string>{u"direct:5"}));
    EXPECT_EQ(doc->GetStoredQueryVerb(), u"");
}

TEST_F(FormViewTest, ALinksPartsGoToTheViewAndWhatIsLeftIsReported) {
    struct Case {
        int take;
        int result;
        const char16_t* message; // empty: none
    };
    // Taking both parts leaves no message. Taking one of two with result 1 leaves "b" over and
    // reports an incomplete link. Result 0 reports a failure.
    const Case cases[] = {
        {2, 1, u""},
        {1, 1, u"Ссылка обработа не полностью"},
        {0, 0, u"Произошла ошибка при обработке ссылки"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.take);
        // Links and errors are cleared for each case, since the document and the application live
        // on through the loop.
        TheLog().links.clear();
        TheLog().take = c.take;
        TheLog().linkResult = c.result;
        m_app->ClearErrors();
        CStringArrayX parts;
        parts.Add(u"opendoc=CTestFormView");
        parts.Add(u"a");
        parts.Add(u"b");
        // The call returns TRUE in all three cases, even when the view fails, so the outcome has
        // to be read from the error messages.
        EXPECT_TRUE(m_app->OnProcessURLEx(parts));
        ASSERT_EQ(TheLog().links.size(), 1u);
        // The leading opendoc part has been used up in finding the form, so the view sees only
        // what follows it.
        EXPECT_EQ(TheLog().links[0], (std::vector<std::u16string>{u"a", u"b"}));
        const CString errors = m_app->GetErrorMessage(TRUE);
        if (*c.message == 0) {
            EXPECT_TRUE(errors.IsEmpty()) << errors;
        } else {
            EXPECT_GE(errors.Find(c.message), 0) << errors;
        }
        // The parts lived only as long as the link; the document no longer points at them.
        auto* doc = static_cast<CxDocument*>(
            m_app->FindTemplate(RUNTIME_CLASS(CTestFormView))->FindDocument(u"CTestFormView"));
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->GetURLArray(), nullptr);
    }
    // The same document was reused with the new parts each time.
    EXPECT_EQ(TheLog().uses, (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(FormDocuments(), 1);
}

TEST_F(FormViewTest, ClosingAModifiedFormAsksAndContinuingKeepsTheFrame) {
    struct Case {
        bool modified;
        int answer; // 0: no question expected
        bool closes;
    };
    // An unmodified form closes without a question. On a modified one Cancel keeps the frame,
    // while No drops the changes and closes it.
    const Case cases[] = {{false, 0, true}, {true, IDCANCEL, false}, {true, IDNO, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        CTestFormDoc* doc = Open(u"Card");
        CTestFormView* view = View(doc);
        CFrameWnd* frame = Frame(doc);
        ASSERT_NE(frame, nullptr);
        // The handle is kept because the frame object deletes itself when its window is destroyed,
        // so only the handle can be tested afterwards.
        const HWND hFrame = frame->m_hWnd;
        if (c.modified) {
            view->SetModify(1);
            EXPECT_TRUE(doc->IsModified());
            EXPECT_EQ(TextOf(frame), u"Form1*");
        }
        CString caption;
        if (c.answer != 0) {
            // The answer has to be scripted before WM_CLOSE is sent, because the message box runs
            // inside that SendMessage. The lambda writes to caption by reference, which therefore
            // has to outlive the close.
            ScriptModal(kModalMessageBox, [&](ModalContext& box) -> INT_PTR {
                caption = box.caption;
                return c.answer;
            });
        }
        // The count runs on across the cases, so each one compares with its own starting value.
        const int storesBefore = TheLog().stores;
        ::SendMessage(hFrame, WM_CLOSE, 0, 0);
        platform::test::RunUntilIdle();
        EXPECT_EQ(::IsWindow(hFrame) == FALSE, c.closes);
        EXPECT_EQ(TheLog().stores, storesBefore + 1); // the view keeps its state when asked to close
        if (c.answer != 0) {
            // The question shows the plain title, without the asterisk that the frame's caption
            // carries.
            EXPECT_EQ(caption, u"Form1");
        }
        if (!c.closes) {
            // After Cancel the frame is still there. Clearing the flag lets it close without a
            // question, so that the next case starts with a new document.
            view->SetModify(0);
            ::SendMessage(hFrame, WM_CLOSE, 0, 0);
            EXPECT_FALSE(::IsWindow(hFrame));
        }
    }
}

TEST_F(FormViewTest, APageThatClosesFirstKeepsTheFrameOpenWithoutAQuestion) {
    // A page that closes its tab, or a dialog over the form that takes Cancel, decides instead.
    for (UINT command : {5668u, static_cast<UINT>(IDCANCEL)}) {
        SCOPED_TRACE(command);
        CTestFormDoc* doc = Open(u"Card");
        CTestFormView* view = View(doc);
        cowndtest::CCoTestWnd page;
        page.SetCoParent(view);
        // The page both accepts the command and is registered for it with the view. It is a local,
        // so each round starts with an empty processed list.
        page.handles.insert(command);
        page.RegisterCommandCtrl(command);
        view->SetModify(1);
        // No message box is scripted: the page takes the command first, and that alone refuses the
        // close. The document stays open, so the second round gets the same one.
        EXPECT_FALSE(doc->CanCloseFrame(Frame(doc)));
        EXPECT_EQ(page.processed, (std::vector<UINT>{command}));
        view->SetModify(0);
    }
}

TEST_F(FormViewTest, SaveRunsOnlyForDocumentsThatAllowIt) {
    for (bool allowed : {false, true}) {
        SCOPED_TRACE(allowed);
        CTestFormDoc doc;
        // With a path set, the framework has a name to save under and need not ask for one. FALSE
        // keeps the path out of the recent files list.
        doc.SetPathName(u"/tmp/card.form", FALSE);
        if (allowed)
            doc.AllowSave();
        doc.OnCmdMsg(ID_FILE_SAVE, CN_COMMAND, nullptr, nullptr);
        EXPECT_EQ(doc.saves, allowed ? 1 : 0);
    }
    Open(u"Card");
    // The two documents above have no view, so the single restore comes from this opening.
    EXPECT_EQ(TheLog().restores, 1); // the view restored its state once, when it opened
}

TEST_F(FormViewTest, OkAppliesAndClosesTheFrameButARefusalKeepsItOpenAndModified) {
    for (int refuse : {0, 1}) {
        SCOPED_TRACE(refuse);
        CTestFormDoc* doc = Open(refuse != 0 ? u"Refusing" : u"Card");
        CTestFormView* view = View(doc);
        const HWND hFrame = Frame(doc)->m_hWnd;
        CPage page;
        page.SetCoParent(view);
        page.refuse = refuse;
        // Only the control is filled here; the text member gets the value when OK runs the data
        // exchange.
        view->SetDlgItemText(kEdit, u"Иванов");
        view->SetModify(1);
        view->SendMessage(WM_COMMAND, IDOK, 0);
        // Read before RunUntilIdle, because on the accepting round the frame and its view are gone
        // after it.
        EXPECT_EQ(view->text, u"Иванов"); // the view applied before its page
        platform::test::RunUntilIdle();
        if (refuse == 0) {
            EXPECT_FALSE(::IsWindow(hFrame));
            // The view no longer exists at this point, so the page must not be detached from it as
            // below.
            continue;
        }
        EXPECT_TRUE(::IsWindow(hFrame));
        EXPECT_TRUE(doc->IsModified());
        EXPECT_EQ(view->IsModified(), 1);
        // The view outlives the page on this path, so the page is detached before it goes out of
        // scope.
        page.SetCoParent(nullptr);
    }
    // The refusal left its message in the application's list.
    m_app->ClearErrors();

    // Cancel of a form without changes closes its frame.
    CTestFormDoc* doc = Open(u"Other");
    const HWND hFrame = Frame(doc)->m_hWnd;
    View(doc)->SendMessage(WM_COMMAND, IDCANCEL, 0);
    platform::test::RunUntilIdle();
    EXPECT_FALSE(::IsWindow(hFrame));
}

TEST_F(FormViewTest, EnterSelectsInAListFormAndCtrlEnterChanges) {
    struct Case {
        int okToSelect;
        bool ctrl;
        std::vector<UINT> processors;
        UINT sent;
        std::vector<UINT> processed;
        BOOL result;
    };
    // When OK means select, IDOK becomes 5619, or 5615 with Ctrl held. If nobody processes 5619,
    // it falls back to 5615. If neither has a processor, the result is still TRUE, so Enter does
    // not close the list. Without that setting a command goes out under its own id: 5619 stays
    // unhandled although 5615 and 5616 have processors.
    const Case cases[] = {
        {1, false, {5619, 5615}, IDOK, {5619}, TRUE}, {1, true, {5619, 5615}, IDOK, {5615}, TRUE},
        {1, false, {5615}, IDOK, {5615}, TRUE},       {1, false, {}, IDOK, {}, TRUE}, // swallowed
        {0, false, {5615, 5616}, 5619, {}, FALSE}, // no falling back as dialogs do
        {0, false, {700}, 700, {700}, TRUE},
    };
    CTestFormView* view = View(Open(u"List"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        TheLog().okToSelect = c.okToSelect;
        BYTE keys[256] = {};
        // The high bit of a key's byte means that the key is down.
        keys[VK_CONTROL] = c.ctrl ? 0x80 : 0;
        ::SetKeyboardState(keys);
        // A new processor for each case, so processed holds only what this case delivered.
        cowndtest::CCoTestWnd processor;
        processor.SetCoParent(view);
        for (UINT id : c.processors) {
            processor.handles.insert(id);
            processor.RegisterCommandCtrl(id);
        }
        EXPECT_EQ(view->OnCmdMsg(c.sent, CN_COMMAND, nullptr, nullptr), c.result);
        EXPECT_EQ(processor.processed, c.processed);
    }
    // The keyboard state belongs to the thread and would otherwise keep Ctrl down for later tests.
    BYTE keys[256] = {};
    ::SetKeyboardState(keys);
}

TEST_F(FormViewTest, CommandsReachTheCoWindowsInsideTheView) {
    CTestFormView* view = View(Open(u"Card"));
    // A control of the view that nobody registered: found among the children.
    cowndtest::CCoTestWnd control;
    ASSERT_NE(afxtest::AfxTest::MakeChild(control, *view, 300), nullptr);
    // Only handles is set, without RegisterCommandCtrl, so the view has to find the control by
    // searching its child windows.
    control.handles.insert(701);
    ::SetFocus(nullptr);
    EXPECT_EQ(view->CanProcessCommand(701), static_cast<CCoWnd*>(&control));
    view->ProcessCommand(701);
    EXPECT_EQ(control.processed, (std::vector<UINT>{701}));

    // The control that has the focus answers for the view, even with nothing.
    control.SetFocus();
    EXPECT_EQ(view->CanProcessCommand(701), static_cast<CCoWnd*>(&control));
    // 702 is not among the ids the control handles.
    EXPECT_EQ(view->CanProcessCommand(702), nullptr);

    // A disabled view routes nothing.
    view->EnableWindow(FALSE);
    EXPECT_EQ(view->CanProcessCommand(701), nullptr);
    view->EnableWindow(TRUE);
    control.DestroyWindow();
}

TEST_F(FormViewTest, ReadOnlySuspendsTheModifiedFlagAndDisablesOk) {
    CTestFormView* view = View(Open(u"Card"));
    view->SetReadOnly(1);
    EXPECT_EQ(view->isReadOnly(), 1);
    EXPECT_FALSE(view->GetDlgItem(IDOK)->IsWindowEnabled());
    view->SetModify(1);
    // While the form is read-only, setting the flag has no visible effect, so it cannot lead to a
    // close question.
    EXPECT_EQ(view->IsModified(), 0);
    view->SetReadOnly(0);
    EXPECT_TRUE(view->GetDlgItem(IDOK)->IsWindowEnabled());
    view->SetModify(1);
    EXPECT_EQ(view->IsModified(), 1);
}

TEST_F(FormViewTest, TheFrameShowsTheViewsTitleAndAViewWithoutDocumentIsNoname) {
    // Set before opening, because the frame's caption is built from the format while the document
    // opens and gets its title.
    TheLog().format = u"Карточка: %s";
    CTestFormDoc* doc = Open(u"Card");
    EXPECT_EQ(View(doc)->GetTitle(), u"Карточка: Form1");
    EXPECT_EQ(TextOf(Frame(doc)), u"Карточка: Form1");
    View(doc)->SetModify(1);
    // The asterisk is added to the frame's caption after the formatted title; it is not part of
    // the view's format.
    EXPECT_EQ(TextOf(Frame(doc)), u"Карточка: Form1*");
    View(doc)->SetModify(0);
    EXPECT_EQ(TextOf(Frame(doc)), u"Карточка: Form1");

    TheLog().format = u"%s";
    auto* lone = new CTestFormView; // deletes itself with its window
    // The last argument is the create context. Without it the view is attached to no document, and
    // its title has no name to take.
    ASSERT_TRUE(
        lone->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 100), m_main, 1, nullptr));
    EXPECT_EQ(lone->GetTitle(), u"Noname");
    lone->DestroyWindow();
}

TEST_F(FormViewTest, FirstTipsComeOnceASecondAfterTheFormOpened) {
    Open(u"Card");
    EXPECT_EQ(TheLog().tips, 0);
    // One tick short of the delay, so this step and the next pin down the exact moment.
    platform::test::AdvanceClock(kInitTipsDelay - 1);
    EXPECT_EQ(TheLog().tips, 0);
    platform::test::AdvanceClock(1);
    EXPECT_EQ(TheLog().tips, 1);
    // Five more delays would show a timer that keeps repeating.
    platform::test::AdvanceClock(5 * kInitTipsDelay);
    EXPECT_EQ(TheLog().tips, 1);
}

TEST_F(FormViewTest, TheFormOpensWithItsSizeItsFirstTabStopFocusedAndItsInfoBar) {
    CTestFormView* view = View(Open(u"Card"));
    const CRect content = view->GetContentRect();
    EXPECT_GT(content.Width(), 0);
    EXPECT_GT(content.Height(), 0);
    EXPECT_EQ(view->GetTotalSize(), content.Size()); // what scrolls is the template's content
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(view->m_hWnd, kEdit));

    // FromHandlePermanent finds only objects already attached to a window, so a result proves that
    // the view itself put a CDlgInfoBar on the static control.
    auto* bar = dynamic_cast<CDlgInfoBar*>(CWnd::FromHandlePermanent(::GetDlgItem(view->m_hWnd, kIdInfoBar)));
    ASSERT_NE(bar, nullptr);
    // The second call passes no icon and must leave 131 in place. The text is split at the line
    // feed into title and details.
    view->SetInfobarStringIcon(u"Карточка\nНовая запись", 131);
    view->SetInfobarString(u"Карточка\nНовая запись");
    EXPECT_EQ(bar->GetTitle(), u"Карточка");
    EXPECT_EQ(bar->GetDetails(), u"Новая запись");
    EXPECT_EQ(bar->GetIconID(), 131u);
}

// A control that claims Enter and Escape for itself, with an inner window that has the focus.
class CClaimer : public CWnd {
public:
    HWND seen = nullptr;
    // Keeps the window the message was addressed to when it arrived, and reports it as handled.
    BOOL PreTranslateMessage(MSG* pMsg) override {
        seen = pMsg->hwnd;
        return TRUE;
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // The claim is made by answering WM_WANTKEY with 1. Tab is not claimed, so it goes the
        // ordinary way.
        if (message == WM_WANTKEY)
            return wParam == VK_RETURN || wParam == VK_ESCAPE ? 1 : 0;
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

TEST_F(FormViewTest, AControlThatClaimsAKeyGetsTheMessageAsItsOwn) {
    CTestFormView* view = View(Open(u"Card"));
    CClaimer claimer;
    ASSERT_NE(afxtest::AfxTest::MakeChild(claimer, *view, 310), nullptr);
    CWnd inner;
    ASSERT_NE(afxtest::AfxTest::MakeChild(inner, claimer, 311), nullptr);
    struct Case {
        WPARAM key;
        bool claimed;
    };
    for (const Case& c : {Case{VK_RETURN, true}, Case{VK_ESCAPE, true}, Case{VK_TAB, false}}) {
        SCOPED_TRACE(c.key);
        claimer.seen = nullptr;
        // The message is addressed to the inner window, as it would be with the focus there.
        MSG m{inner.m_hWnd, WM_KEYDOWN, c.key, 0, 0, {}, 0};
        const BOOL result = view->PreTranslateMessage(&m);
        // A claimed key arrives with the claimer's own handle in place of the inner window's. For
        // Tab the claimer's PreTranslateMessage is not reached at all.
        EXPECT_EQ(claimer.seen, c.claimed ? claimer.m_hWnd : nullptr);
        if (c.claimed) {
            EXPECT_TRUE(result);
        }
    }
    inner.DestroyWindow();
    claimer.DestroyWindow();
}

TEST_F(FormViewTest, AFailedExchangeKeepsTheFormOpen) {
    TheLog().requireText = true;
    CTestFormDoc* doc = Open(u"Card");
    const HWND hFrame = Frame(doc)->m_hWnd;
    // The edit is still empty, so the exchange fails and OK stops before closing. With text
    // entered, the same command goes through.
    View(doc)->SendMessage(WM_COMMAND, IDOK, 0);
    platform::test::RunUntilIdle();
    EXPECT_TRUE(::IsWindow(hFrame));
    View(doc)->SetDlgItemText(kEdit, u"Петров");
    View(doc)->SendMessage(WM_COMMAND, IDOK, 0);
    platform::test::RunUntilIdle();
    EXPECT_FALSE(::IsWindow(hFrame));
}

TEST_F(FormViewTest, ALinkNobodyParsedGoesToTheActiveDocument) {
    // The link below names no form, so it needs an active document to go to.
    Open(u"Card");
    for (int answer : {1, 0}) {
        SCOPED_TRACE(answer);
        TheLog().linkResult = answer;
        m_app->ClearErrors();
        EXPECT_EQ(m_app->OnProcessURL(u"card:5"), answer != 0 ? TRUE : FALSE);
        // A link that the document also declines leaves an error; an accepted one leaves none.
        EXPECT_EQ(m_app->HasErrors(), answer == 0 ? TRUE : FALSE);
    }
    EXPECT_EQ(TheLog().urls, (std::vector<std::u16string>{u"card:5", u"card:5"}));
}

TEST_F(FormViewTest, SettingsReachTheViewBeforeCreationAndOnEveryChange) {
    CTestFormView* view = View(Open(u"Card"));
    // The one call so far was made while the form was being opened.
    EXPECT_EQ(TheLog().settings, 1);
    view->SendMessage(WM_SETTINGSCHANGED, 0, 0);
    EXPECT_EQ(TheLog().settings, 2);
}

TEST_F(FormViewTest, DocumentsAndViewsAnswerTheirClassIds) {
    CTestFormDoc* doc = Open(u"Card");
    CTestFormView* view = View(doc);
    // The pointers are compared as void*, and with several base classes each part of an object can
    // have its own address. The expected values are therefore cast to the exact base that the id
    // stands for. Null means that the object does not answer the id.
    struct Case {
        UINT id;
        void* doc;
        void* view;
    };
    const Case cases[] = {
        {idCxDocument, doc, nullptr},
        {idCxDocument2, doc, nullptr},
        {idAppQuery, static_cast<CxAppQuery*>(doc), static_cast<CxAppQuery*>(view)},
        {idCxFormView, nullptr, view},
        {idCxFormView2, nullptr, view},
        {idCxFormView3, nullptr, view},
        {idWindowObject, nullptr, view},
        {idCoWndEx, nullptr, static_cast<CCoWndEx*>(view)},
        {idSubclassWnd, nullptr, static_cast<CSubclassWnd*>(view)},
        {idBaseClass, nullptr, static_cast<CBaseClass*>(view)},
        {12345, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(doc->GetBaseClass(c.id), c.doc);
        EXPECT_EQ(view->GetBaseClass(c.id), c.view);
    }
    EXPECT_EQ(view->OnGetApplyPosition(), -100);
}

} // namespace
