// Labelled tests of the real engine (Qt WebEngine, offscreen): a page written into it reads back,
// a click on a link reaches the application with its raw href, and a report page is drawn as a
// person sees it (a PNG in the test output folder).
#include "pelmarlib/html/CHTMLCtrl.h"

#include "pelmarlib/core/CSelfRegisterObject.h"
#include "pelmarlib/core/CStringArrayX.h"
#include "pelmarlib/html/CHTMLTemplate.h"
#include "platform/web/WebEngine.h"
#include "tests/pelmarlib/forms/FormDialogFixture.h"
#include "tests/pelmarlib/html/RealEnginePump.h"
#include "tests/support/ControlLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::vector<CString> g_links;

class CLinkRecorder : public CURLParserSelfRegister {
public:
    CLinkRecorder() { Init(1); }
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

using realengine::PumpUntil;

class RealEngineTest : public formtest::FormDialogTest {
protected:
    void SetUp() override {
        FormDialogTest::SetUp();
        g_links.clear();
        ASSERT_EQ(view.Create(&owner), 1);
        view.MoveWindow(0, 0, 620, 440);
        ASSERT_TRUE(PumpUntil([this] { return view.HasDocument() != FALSE; }));
    }
    void TearDown() override {
        if (view.m_hWnd != nullptr)
            view.DestroyWindow();
        FormDialogTest::TearDown();
    }
    CString Body() {
        CString body;
        view.GetBrowserHTML(body);
        return body;
    }

    CHTMLCtrl view;
};

TEST_F(RealEngineTest, APageReadsBackAndALinkClickArrivesRaw) {
    CLinkRecorder recorder;
    view.SetHTML(
        u"<html><body><p>Привет, мир</p><a id='l' href='local://17?a=b&amp;c'>карта</a></body></html>");
    ASSERT_TRUE(PumpUntil([this] { return Body().Find(u"Привет, мир") >= 0; }));
    EXPECT_GE(Body().Find(u"карта"), 0);

    ASSERT_TRUE(platform::web::ClickEngineElement(*view.GetEngine(), "l"));
    ASSERT_TRUE(PumpUntil([] { return !g_links.empty(); }));
    EXPECT_EQ(g_links.front(), u"local://17?a=b&c"); // as the page wrote it, not normalised
    // The view stays on its page.
    EXPECT_GE(Body().Find(u"Привет, мир"), 0);
}

// A page written while the one before is still loading (a progress page, then the result) is the
// page shown at the end, however far the first load had come. The first page is long, so that it
// loads for a while after the engine has begun to show it.
// Every 40 ms of the first load's time (PELMAR_ENGINE_LOAD_STEP_MS; scripts/soak-engine steps by 10).
TEST_F(RealEngineTest, ThePageWrittenLastIsShownWhateverTheFirstLoadReached) {
    CString rows;
    for (int i = 0; i < 20000; ++i)
        rows += u"<div>строка</div>";
    const char* pszStep = std::getenv("PELMAR_ENGINE_LOAD_STEP_MS");
    const int nStep = std::max(1, pszStep != nullptr ? std::atoi(pszStep) : 40);
    for (int ms = 200; ms <= 400; ms += nStep) {
        SCOPED_TRACE(ms);
        const CString n = CString(std::to_string(ms).c_str());
        view.SetHTML(u"<html><body><p>progress " + n + u"</p>" + rows + u"</body></html>");
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until)
            platform::wnd::QtWaitForEvents(1);
        view.SetHTML(u"<html><body><p>result " + n + u"</p></body></html>");
        ASSERT_TRUE(PumpUntil([&] { return Body().Find(u"result " + n + u"<") >= 0; }, 30)) << ms;
    }
}

TEST_F(RealEngineTest, PagesLargerThanOnePieceAndScriptsOff) {
    std::u16string rows;
    for (int i = 0; i < 3000; ++i) {
        const std::string n = std::to_string(i);
        rows += u"<tr><td>строка</td><td>" + std::u16string(n.begin(), n.end()) + u"</td></tr>";
    }
    view.SetHTML(
        CString(u"<html><body><table>" + rows +
                u"</table><p id='s'>before</p>"
                u"<script>document.getElementById('s').textContent='after';</script></body></html>"));
    ASSERT_TRUE(PumpUntil([this] { return Body().Find(u"2999") >= 0; }));
    EXPECT_GE(Body().Find(u">before<"), 0); // the page's own script never ran
}

// Records the keys its children hand up.
class CKeyParent : public CWnd {
public:
    BOOL PreTranslateMessage(MSG* pMsg) override {
        if (pMsg->message != WM_KEYDOWN && pMsg->message != WM_KEYUP)
            return FALSE;
        if (pMsg->message == WM_KEYDOWN)
            keys.push_back(static_cast<UINT>(pMsg->wParam));
        return TRUE;
    }
    std::vector<UINT> keys;
};

TEST_F(RealEngineTest, FrameKeysPressedInThePageReachTheParent) {
    CKeyParent parent;
    ASSERT_TRUE(
        parent.CreateEx(0, kClass, u"parent", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &owner, 1));
    CHTMLCtrl inner;
    ASSERT_EQ(inner.Create(&parent), 1);
    inner.MoveWindow(0, 0, 300, 200);
    ASSERT_TRUE(PumpUntil([&] { return inner.HasDocument() != FALSE; }));
    for (UINT vk : {UINT(VK_F5), UINT('A'), UINT(VK_F4)})
        ASSERT_TRUE(platform::web::SendEngineKey(*inner.GetEngine(), static_cast<int>(vk), false));
    ASSERT_TRUE(platform::web::SendEngineKey(*inner.GetEngine(), VK_TAB, true));
    ASSERT_TRUE(PumpUntil([&] { return parent.keys.size() >= 3; }));
    EXPECT_EQ(parent.keys, (std::vector<UINT>{VK_F5, VK_F4, VK_TAB})); // the letter stays in the page
    inner.DestroyWindow();
    parent.DestroyWindow();
}

// The page's own widget takes the pointer's moves from the layer, and GetCursorPos still follows
// them: a hover the layer's windows track (a tool bar's button) ends when the pointer goes into it.
TEST_F(RealEngineTest, ThePointerInsideThePageIsWhereTheLayerSaysItIs) {
    ASSERT_TRUE(PumpUntil([this] { return platform::web::IsEngineShown(*view.GetEngine()); }));
    for (POINT at : {POINT{200, 150}, POINT{10, 400}}) {
        ASSERT_TRUE(platform::web::MoveEnginePointer(*view.GetEngine(), at));
        POINT expected = at;
        ::ClientToScreen(view.m_hWnd, &expected);
        POINT cursor{};
        ::GetCursorPos(&cursor);
        EXPECT_EQ(cursor.x, expected.x);
        EXPECT_EQ(cursor.y, expected.y);
    }
}

TEST_F(RealEngineTest, TheEngineFollowsHiddenParentsAndWindowsAboveIt) {
    view.DestroyWindow(); // it would lie above the page
    CWnd page;
    ASSERT_TRUE(page.CreateEx(0, kClass, u"page", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 100), &owner, 2));
    CHTMLCtrl inner;
    ASSERT_EQ(inner.Create(&page), 1);
    inner.MoveWindow(0, 0, 200, 100);
    ASSERT_TRUE(PumpUntil([&] { return inner.HasDocument() != FALSE; }));
    int pixels = 0;
    ASSERT_TRUE(PumpUntil([&] { return platform::web::IsEngineShown(*inner.GetEngine(), &pixels); }));
    EXPECT_EQ(pixels, 200 * 100);

    // A sibling of the page above it covers a quarter.
    CWnd cover;
    ASSERT_TRUE(
        cover.CreateEx(0, kClass, u"cover", WS_CHILD | WS_VISIBLE, CRect(100, 50, 300, 150), &owner, 3));
    ::SetWindowPos(cover.m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ASSERT_TRUE(PumpUntil([&] {
        platform::web::IsEngineShown(*inner.GetEngine(), &pixels);
        return pixels == 200 * 100 - 100 * 50;
    }));
    cover.DestroyWindow();

    // Only the part inside the page is seen: the host lies half outside it on either side.
    inner.MoveWindow(100, 50, 200, 100);
    ASSERT_TRUE(PumpUntil([&] {
        platform::web::IsEngineShown(*inner.GetEngine(), &pixels);
        return pixels == 100 * 50;
    })) << pixels;
    inner.MoveWindow(0, 0, 200, 100);

    // The page is switched away: its child gets no message, the engine still hides.
    page.ShowWindow(SW_HIDE);
    ASSERT_TRUE(PumpUntil([&] { return !platform::web::IsEngineShown(*inner.GetEngine()); }));
    page.ShowWindow(SW_SHOW);
    ASSERT_TRUE(PumpUntil([&] { return platform::web::IsEngineShown(*inner.GetEngine()); }));
    inner.DestroyWindow();
    page.DestroyWindow();
}

// The engine starts on the library's start page, a sectioned template ("[HTML] %BODY% [STYLE] ..."),
// only so that there is a document to write into: a report view's prompt written before the engine
// was ready is the first page anyone sees, never the template's text.
TEST_F(RealEngineTest, TheStartPageIsNeverShownWhenAPageIsWrittenOverIt) {
    view.DestroyWindow();
    CHTMLCtrl inner;
    ASSERT_EQ(inner.Create(&owner), 1);
    inner.MoveWindow(0, 0, 300, 200);
    inner.SetHTML(u"<html><body><p>Задайте параметры отчета</p></body></html>");
    int shownEarly = 0;
    ASSERT_TRUE(PumpUntil([&] {
        if (platform::web::IsEngineShown(*inner.GetEngine()) && inner.HasDocument() == FALSE)
            ++shownEarly;
        return inner.HasDocument() != FALSE;
    }));
    EXPECT_FALSE(platform::web::IsEngineShown(*inner.GetEngine())) << "the start page shows";
    EXPECT_EQ(shownEarly, 0);
    ASSERT_TRUE(PumpUntil([&] { return platform::web::IsEngineShown(*inner.GetEngine()); }));
    CString body;
    inner.GetBrowserHTML(body);
    EXPECT_GE(body.Find(u"Задайте параметры отчета"), 0) << body.ToUtf8();
    EXPECT_LT(body.Find(u"%BODY%"), 0);
    inner.DestroyWindow();
}

TEST_F(RealEngineTest, AReportPageAsAPersonSeesIt) {
    CHTMLTemplate frame(5558);
    CxString page = frame.GetTemplate(u"HTML");
    const CString body =
        u"<h1>Отчет по посещениям</h1><table><tr><td><b>Пункт</b></td><td><b>Визиты</b></td></tr>"
        u"<tr><td>Центр</td><td>12</td></tr><tr><td>" +
        MakeIDLink(u"Выезд <ночной>", 5, u"карта") + u"</td><td>7</td></tr></table>";
    page.StrTr(u"%BODY%", body.GetString(), u"%TITLE%", u"Отчет", u"%STYLE%",
               frame.GetTemplate(u"STYLE").GetString(), nullptr);
    view.SetHTML(page);
    ASSERT_TRUE(PumpUntil([this] { return Body().Find(u"Центр") >= 0; }));
    ExpectDrawnWindowSound(owner.m_hWnd);
    // The table's rows with the link's text escaped, and no placeholder of the frame left.
    const CString shown = Body();
    for (const char16_t* text : {u"Отчет по посещениям", u"Выезд &lt;ночной&gt;", u"12", u"7"})
        EXPECT_GE(shown.Find(text), 0) << CString(text).ToUtf8();
    EXPECT_LT(shown.Find(u"%BODY%"), 0);
    EXPECT_LT(shown.Find(u"%STYLE%"), 0);
    const char* out = std::getenv("PELMAR_TEST_OUTPUT");
    ASSERT_NE(out, nullptr);
    std::filesystem::create_directories(out);
    const std::string path = std::string(out) + "/html-report-view.png";
    EXPECT_TRUE(platform::web::SaveEnginePicture(*view.GetEngine(), path.c_str()));
}

// A page in parts prints whole: the parts one after another in one PDF, each on sheets of its own.
TEST_F(RealEngineTest, PagesPrintOneAfterAnotherIntoOneDocument) {
    std::vector<std::u16string> pages;
    for (const char16_t* text : {u"первая", u"вторая", u"третья"})
        pages.push_back(u"<html><body><p>" + std::u16string(text) + u"</p></body></html>");
    const char* out = std::getenv("PELMAR_TEST_OUTPUT");
    const std::filesystem::path folder =
        out != nullptr ? std::filesystem::path(out) : std::filesystem::temp_directory_path();
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "html-pages-print.pdf").string();
    std::filesystem::remove(path);
    EXPECT_EQ(platform::web::PrintEnginePagesToPdf(*view.GetEngine(), pages, path.c_str()), 3);
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_GT(std::filesystem::file_size(path), 1000u);
    // The shown page stays.
    view.SetHTML(u"<p>shown</p>");
    EXPECT_TRUE(PumpUntil([this] { return Body().Find(u"shown") >= 0; }));
}

} // namespace
