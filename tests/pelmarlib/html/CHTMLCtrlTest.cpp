/*
 * Drives the HTML view against a fake browser engine that records what is written, clicked and
 * printed. A page given to the view is kept at once but reaches the engine only after the start
 * page has completed, so tests call CompleteDocument before they look at the output. Clicked links
 * are followed in the view, used by the view itself to change parts, or handed to the application,
 * where a recording parser and a shell handler catch them. Path cutting and link building are
 * checked here as well.
 */
#include "pelmarlib/html/CHTMLCtrl.h"

#include "pelmarlib/core/CSelfRegisterObject.h"
#include "pelmarlib/core/CStringArrayX.h"
#include "platform/web/FakeEngine.h"
#include "platform/win/shell/Shell.h"
#include "tests/pelmarlib/forms/FormDialogFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::web::FakeEngine;

// Global because the parser that fills it is reached through the application's group, not through
// the fixture; SetUp empties it for each test.
std::vector<CString> g_links;

// Takes every link that reaches the application's parsers.
class CRecordingParser : public CURLParserSelfRegister {
public:
    // Joins the group on construction, so a test that wants to see links declares a parser before
    // it clicks.
    CRecordingParser() { Init(1); }
    BOOL ParseURL(CString& sLink) override {
        g_links.push_back(sLink);
        return TRUE;
    }
    BOOL ParseURLEx(CStringArrayX&) override { return FALSE; }
    void Init(int bFirstPass) override {
        if (bFirstPass)
            JoinGroup(srgURLParsers);
    }
};

class CHTMLCtrlTest : public formtest::FormDialogTest {
protected:
    void SetUp() override {
        FormDialogTest::SetUp();
        // Must come before the view is created, since the view then takes its engine from the
        // fakes.
        platform::web::UseFakeEngines();
        g_links.clear();
        // Records what would be started on the desktop, so a web link clicked in a test opens no
        // real browser.
        platform::SetShellHandler([this](const CString& verb, const CString& file, const CString& params) {
            shell.push_back(verb + u" " + file + u" " + params);
            return true;
        });
    }
    void TearDown() override {
        // A test may have destroyed the view already. Otherwise it goes first, while its owner
        // window and the fake engines still exist.
        if (view.m_hWnd != nullptr)
            view.DestroyWindow();
        platform::SetShellHandler(nullptr);
        platform::web::StopFakeEngines();
        FormDialogTest::TearDown();
    }
    // Gives the engine created last, so it is of use only after the view has been made.
    FakeEngine& Engine() {
        FakeEngine* engine = platform::web::LastFakeEngine();
        EXPECT_NE(engine, nullptr);
        return *engine;
    }
    // A view whose start page has loaded.
    void CreateReady() {
        ASSERT_EQ(view.Create(&owner), 1);
        Engine().CompleteDocument();
        // Loading the start page may itself cause writes; they are dropped so that a test counts
        // only its own.
        Engine().writes.clear();
    }

    CHTMLCtrl view;
    std::vector<CString> shell;
};

TEST_F(CHTMLCtrlTest, TextSetBeforeTheStartPageLoadedIsShownOnceItHas) {
    ASSERT_EQ(view.Create(&owner), 1);
    EXPECT_GE(CString(Engine().startPage).Find(u"%BODY%"), 0); // the library's page 5558
    view.SetHTML(u"<p>early</p>");
    // Before the start page is complete the text is only kept by the view; nothing may reach the
    // engine.
    EXPECT_TRUE(Engine().writes.empty());
    Engine().CompleteDocument();
    EXPECT_EQ(Engine().page, u"<p>early</p>");
    EXPECT_EQ(Engine().closes, 1);
    // Once loaded, every page is written at once and replaces the last.
    view.SetHTML(u"<p>next</p>");
    EXPECT_EQ(Engine().page, u"<p>next</p>");
    EXPECT_EQ(view.GetLastHTML(), u"<p>next</p>");
}

// A form's placeholder becomes the view after the form has loaded; the page the form wrote in the
// meantime (its prompt) is the first page shown, not an empty one.
TEST_F(CHTMLCtrlTest, APageWrittenIntoAPlaceholderIsShownByTheViewItBecomes) {
    ASSERT_NE(::CreateWindowEx(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 10, 10, 200, 100, owner.m_hWnd,
                               reinterpret_cast<HMENU>(4242), nullptr, nullptr),
              nullptr);
    view.Subclass(&owner, 4242);
    view.SetHTML(u"<p>prompt</p>");
    // The view takes the placeholder's place while messages are pumped, so there is no engine to
    // ask for before this.
    platform::test::RunUntilIdle();
    ASSERT_NE(view.GetEngine(), nullptr);
    // The view keeps the placeholder's control id, so the form can still find it by that number.
    EXPECT_EQ(view.GetDlgCtrlID(), 4242);
    Engine().CompleteDocument();
    EXPECT_EQ(Engine().page, u"<p>prompt</p>");
    EXPECT_EQ(view.GetLastHTML(), u"<p>prompt</p>");
}

// The same when the placeholder is attached without a pump, so that the page comes before the view
// is made in the placeholder's place: the view's own empty first page does not replace it.
TEST_F(CHTMLCtrlTest, APageWrittenBeforeThePlaceholderIsReplacedStaysThePageToShow) {
    HWND hPlace = ::CreateWindowEx(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 10, 10, 200, 100, owner.m_hWnd,
                                   reinterpret_cast<HMENU>(4243), nullptr, nullptr);
    ASSERT_NE(hPlace, nullptr);
    ASSERT_TRUE(view.SubclassWindow(hPlace));
    view.SetHTML(u"<p>prompt</p>");
    // Attaching to the window does not make the engine yet; the page has to wait in the view until
    // messages run.
    EXPECT_EQ(view.GetEngine(), nullptr);
    platform::test::RunUntilIdle();
    ASSERT_NE(view.GetEngine(), nullptr);
    Engine().CompleteDocument();
    EXPECT_EQ(Engine().page, u"<p>prompt</p>");
}

TEST_F(CHTMLCtrlTest, PagesAreWrittenInPiecesOf16000Characters) {
    CreateReady();
    // A page ends with the first piece shorter than 16000 characters. Exactly 16000 therefore
    // gives a full piece and an empty one, 40000 gives 16000, 16000 and 8000, and an empty page is
    // still written as one empty piece.
    struct Case {
        int length;
        std::vector<size_t> pieces;
    } cases[] = {
        {0, {0}},
        {15999, {15999}},
        {16000, {16000, 0}},
        {40000, {16000, 16000, 8000}},
    };
    for (const Case& c : cases) {
        Engine().writes.clear();
        std::u16string text(static_cast<size_t>(c.length), u'x');
        // Cyrillic letters are strewn through the text so that the sizes must be counted in
        // characters and no letter may be lost at a cut.
        for (size_t i = 0; i < text.size(); i += 997)
            text[i] = u'я';
        view.SetHTML(CString(text));
        std::vector<size_t> sizes;
        for (const auto& piece : Engine().writes)
            sizes.push_back(piece.size());
        EXPECT_EQ(sizes, c.pieces) << c.length;
        EXPECT_EQ(Engine().page, text) << c.length; // shown once, whole
    }
}

TEST_F(CHTMLCtrlTest, TheLinkRuleFollowsOnlyOwnPagesAndAllowedWebLinks) {
    CRecordingParser parser;
    CreateReady();
    struct Case {
        const char16_t* url;
        DWORD flags;
        bool followed;
        bool toParsers;
    } cases[] = {
        {u"res:/page/1/2", 0, true, false},
        {u"RES:/x", 0, true, false},
        {u"http://example.org/", 0, false, false}, // the application opens it in the desktop's browser
        {u"http://example.org/", HTMLCTRL_ALLOW_HTTP, true, false},
        {u"https://example.org/", HTMLCTRL_ALLOW_HTTP, true, false},
        {u"local://17", HTMLCTRL_ALLOW_HTTP, false, true},
        {u"local://x?u=res://y", 0, false, true},
        {u"note:a?next=http://b", HTMLCTRL_ALLOW_HTTP, false, true},
        {u"about:blank#res://z", 0, false, true},
        {u"sqledit:res:", 0, false, true},
    };
    for (const Case& c : cases) {
        // Both records are emptied so that each case sees its own click alone.
        g_links.clear();
        Engine().navigations.clear();
        view.SetFlags(c.flags, HTMLCTRL_ALLOW_HTTP);
        EXPECT_EQ(Engine().Click(c.url), c.followed) << CString(c.url);
        EXPECT_EQ(!Engine().navigations.empty(), c.followed) << CString(c.url);
        EXPECT_EQ(g_links.size(), c.toParsers ? 1u : 0u) << CString(c.url);
        if (c.toParsers && !g_links.empty()) {
            EXPECT_EQ(g_links.front(), CString(c.url)); // the raw href, unchanged
        }
    }
}

// A page marked in parts is shown a part at a time; the bar's links move between the parts in the
// view, and the page kept for export stays whole.
TEST_F(CHTMLCtrlTest, APageInPartsShowsOnePartAndItsBarLinksMoveBetweenThem) {
    // Present to prove a negative: the bar's links must not arrive here.
    CRecordingParser parser;
    CreateReady();
    CAccStringT acc;
    acc.Append(u"<html><body>");
    acc.Append(reportparts::kTableBefore);
    acc.Append(u"<table><tr><td>head</td></tr>");
    // The 1 is the number of rows in a part, so three rows make three parts.
    CReportPartMarks marks(acc, 1);
    marks.BeginRows();
    for (const char16_t* row : {u"<tr><td>r1</td></tr>", u"<tr><td>r2</td></tr>", u"<tr><td>r3</td></tr>"}) {
        acc.Append(row);
        marks.RowDone();
    }
    // Rows end before the table is closed, so the closing tag and the total lie outside the parts
    // and can go with each of them.
    marks.EndRows();
    acc.Append(u"</table>");
    acc.Append(reportparts::kTableAfter);
    acc.Append(u"<p>total</p></body></html>");
    const CString page = acc.GetString();
    view.SetHTML(page);
    EXPECT_EQ(view.GetLastHTML(), page);
    ASSERT_EQ(view.GetParts().GetPartCount(), 3);
    // True when exactly one of the three rows is on the page, it is the given one, and the table's
    // head and the total are there with it.
    const auto shows = [this](const char16_t* row) {
        const CString shown(Engine().page);
        int rows = 0;
        for (const char16_t* r : {u"r1<", u"r2<", u"r3<"})
            rows += shown.Find(r) >= 0 ? 1 : 0;
        return rows == 1 && shown.Find(row) >= 0 && shown.Find(u"<p>total</p>") >= 0 &&
               shown.Find(u"<td>head</td>") >= 0;
    };
    EXPECT_TRUE(shows(u"r1<"));
    EXPECT_EQ(view.GetShownPart(), 0);
    // Links count parts from one, GetShownPart from zero. part:4 lies past the last part: the page
    // stays at r2, and the link is still kept from the application.
    struct Step {
        const char16_t* link;
        const char16_t* row;
    } steps[] = {{u"part:3", u"r3<"}, {u"part:2", u"r2<"}, {u"part:4", u"r2<"}, {u"part:1", u"r1<"}};
    for (const Step& s : steps) {
        EXPECT_FALSE(Engine().Click(s.link)) << CString(s.link);
        EXPECT_TRUE(shows(s.row)) << CString(s.link) << CString(Engine().page);
    }
    EXPECT_TRUE(g_links.empty()) << "the bar's links are the view's own";
    EXPECT_EQ(view.GetLastHTML(), page);
    // The next page replaces the parts; its "part:" links are the application's again.
    view.SetHTML(u"<p>plain</p>");
    EXPECT_EQ(Engine().page, u"<p>plain</p>");
    EXPECT_EQ(view.GetParts().GetPartCount(), 1);
    Engine().Click(u"part:2");
    EXPECT_EQ(g_links.size(), 1u);
}

TEST_F(CHTMLCtrlTest, MakeIDLinkEscapesTextAndTitle) {
    // An empty title and a null one both leave the attribute out. The attributes stand in single
    // quotes, so a quote inside the title has to become &#39; or it would end the attribute early.
    struct Case {
        const char16_t* text;
        LONG id;
        const char16_t* title;
        const char16_t* link;
    } cases[] = {
        {u"Клиент", 17, u"", u"<a href='local://17'>Клиент</a>"},
        {u"Клиент", 17, nullptr, u"<a href='local://17'>Клиент</a>"},
        {u"Клиент", 17, u"карта", u"<a href='local://17' title='карта'>Клиент</a>"},
        {u"<b>A&B</b>", 3, u"x' onmouseover='y\"",
         u"<a href='local://3' title='x&#39; onmouseover=&#39;y&quot;'>"
         u"&lt;b&gt;A&amp;B&lt;/b&gt;</a>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeIDLink(c.text, c.id, c.title), c.link) << CString(c.text);
}

TEST_F(CHTMLCtrlTest, PrintCommandsGoToTheEngine) {
    CreateReady();
    // The answer is the object that will carry out the command, or null when the view does not
    // know it. The engine's record below shows what the three numbers do: print, preview and page
    // setup.
    EXPECT_EQ(view.CanProcessCommand(57607), &view);
    EXPECT_EQ(view.CanProcessCommand(57609), &view);
    EXPECT_EQ(view.CanProcessCommand(57605), &view);
    EXPECT_EQ(view.CanProcessCommand(57600), nullptr);
    view.ProcessCommand(57607);
    view.ProcessCommand(57609);
    view.ProcessCommand(57605);
    // The unknown command is ignored and leaves no entry in the engine's record.
    view.ProcessCommand(57600);
    using platform::web::Command;
    EXPECT_EQ(Engine().commands,
              (std::vector<Command>{Command::Print, Command::PrintPreview, Command::PageSetup}));
    // A page without parts is printed as it stands in the engine, so no separate pages are handed
    // over.
    EXPECT_TRUE(Engine().printed.empty());

    // A page in parts prints its parts one after another: the whole page, the table's head on each.
    CAccStringT acc;
    acc.Append(u"<html><head><style>td{}</style></head><body><h1>title</h1>");
    acc.Append(reportparts::kTableBefore);
    acc.Append(u"<table><tr><td>head</td></tr>");
    CReportPartMarks marks(acc, 1);
    marks.BeginRows();
    for (const char16_t* row : {u"<tr><td>r1</td></tr>", u"<tr><td>r2</td></tr>"}) {
        acc.Append(row);
        marks.RowDone();
    }
    marks.EndRows();
    acc.Append(u"</table>");
    acc.Append(reportparts::kTableAfter);
    acc.Append(u"<p>total</p></body></html>");
    view.SetHTML(acc.GetString());
    Engine().commands.clear();
    view.ProcessCommand(57607);
    view.ProcessCommand(57605);
    view.ProcessCommand(57609);
    EXPECT_EQ(Engine().commands,
              (std::vector<Command>{Command::Print, Command::PageSetup, Command::PrintPreview}));
    // There is one entry for each part, two here, though both printing and the preview have run.
    ASSERT_EQ(Engine().printed.size(), 2u);
    // The styles and the table's head go on both pages, the title only on the first and the total
    // only on the last.
    EXPECT_EQ(Engine().printed[0],
              u"<html><head><style>td{}</style></head><body><h1>title</h1><table><tr><td>head</td>"
              u"</tr><tr><td>r1</td></tr></table>");
    EXPECT_EQ(Engine().printed[1],
              u"<html><head><style>td{}</style></head><body><table><tr><td>head</td></tr><tr>"
              u"<td>r2</td></tr></table><p>total</p></body></html>");
}

TEST_F(CHTMLCtrlTest, BodyHTMLComesFromTheLoadedDocument) {
    ASSERT_EQ(view.Create(&owner), 1);
    // Any text would do: it shows that the argument is left alone while no document is loaded.
    CString text = u"unchanged";
    view.GetBrowserHTML(text);
    EXPECT_EQ(text, u"unchanged");
    Engine().CompleteDocument();
    view.SetHTML(u"<html><body><p>a</p></body></html>");
    view.GetBrowserHTML(text);
    // Only the inside of the body is returned, without the tags around it.
    EXPECT_EQ(text, u"<p>a</p>");
}

// Records the keys its children hand up.
class CKeyParent : public CWnd {
public:
    // Swallows key messages after noting them and lets all others pass, so a recorded key is one
    // that the view offered to its parent.
    BOOL PreTranslateMessage(MSG* pMsg) override {
        if (pMsg->message != WM_KEYDOWN && pMsg->message != WM_KEYUP)
            return FALSE;
        keys.push_back(static_cast<UINT>(pMsg->wParam));
        return TRUE;
    }
    std::vector<UINT> keys;
};

TEST_F(CHTMLCtrlTest, FrameKeysGoToTheParent) {
    CKeyParent parent;
    ASSERT_TRUE(
        parent.CreateEx(0, kClass, u"parent", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &owner, 1));
    ASSERT_EQ(view.Create(&parent), 1);
    // F4, F5 and Ctrl+Tab belong to the frame; a plain Tab and ordinary letters must stay with the
    // page.
    struct Case {
        UINT key;
        bool ctrl;
        bool toParent;
    } cases[] = {
        {VK_F4, false, true},   {VK_F5, false, true}, {VK_TAB, true, true},
        {VK_TAB, false, false}, {'A', false, false},
    };
    for (const Case& c : cases) {
        parent.keys.clear();
        BYTE state[256] = {};
        ::GetKeyboardState(state);
        // The message does not say whether Ctrl is held, so the thread's key state is set instead;
        // the high bit means down.
        state[VK_CONTROL] = c.ctrl ? 0x80 : 0;
        ::SetKeyboardState(state);
        MSG msg{view.m_hWnd, WM_KEYDOWN, c.key, 0, 0, {}, 0};
        const BOOL bTaken = view.PreTranslateMessage(&msg);
        EXPECT_EQ(bTaken != FALSE && !parent.keys.empty(), c.toParent) << c.key;
        EXPECT_EQ(parent.keys.size(), c.toParent ? 1u : 0u) << c.key;
    }
    // Releases every key, so that a held Ctrl does not reach later tests.
    BYTE state[256] = {};
    ::SetKeyboardState(state);
    // The parent is local to this test, so its child has to go before it; TearDown then finds no
    // window and skips the view.
    view.DestroyWindow();
    parent.DestroyWindow();
}

TEST(CxPathTest, CutsPaths) {
    // The name starts after the last backslash or colon, and the folder keeps that separator.
    // Without a dot in the name the bare name is empty, not the name itself, and a dot in a
    // folder, as in d.x, does not count.
    struct Case {
        const char16_t* path;
        const char16_t* name;
        const char16_t* bare;
        const char16_t* folder;
    } cases[] = {
        {u"C:\\dir\\name.ext", u"name.ext", u"name", u"C:\\dir\\"},
        {u"name", u"name", u"", u""},
        {u"C:\\dir\\", u"", u"", u""},
        {u"C:\\d.x\\name", u"name", u"", u"C:\\d.x\\"},
        {u"C:a.b", u"a.b", u"a", u"C:"},
    };
    for (const Case& c : cases) {
        const CxPath path(c.path);
        EXPECT_EQ(path.GetFileName(), c.name) << CString(c.path);
        EXPECT_EQ(path.GetFileNameWithoutExt(), c.bare) << CString(c.path);
        EXPECT_EQ(path.GetPath(), c.folder) << CString(c.path);
    }
}

} // namespace
