// The HTML static: creation and the re-creation of template statics, the scroll bars the text needs,
// scrolling steps, links through the URL processor with their hover, the heights it reports, its
// looks (bordered, transparent) and what the form's subclassing makes of template statics.

#include "pelmarlib/controls/CHTMLStatic.h"

#include <vector>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/controls/CDrawer.h"
#include "pelmarlib/forms/CSubclassWnd.h"
#include "platform/win/test/TestDriver.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/pelmarlib/controls/StaticTestSupport.h"
#include "tests/pelmarlib/forms/CoWndTestSupport.h"
#include "tests/platform/afx/AfxTestFixture.h"
#include "tests/support/ControlLayout.h"

namespace {

using platform::test::AdvanceClock;
using platform::test::RunUntilIdle;
using statictest::ClientPicture;

// Stands in for the application's URL handler. Each address is copied into a CString, so the tests
// can read it after the call that delivered the pointer has returned; the TRUE result tells the
// caller that the address was dealt with.
class RecordingProcessor : public CPPHtmlDrawer_UrlProcessor {
public:
    std::vector<CString> urls;
    BOOL ProcessUrl(LPCTSTR pszUrl) override {
        urls.emplace_back(pszUrl);
        return TRUE;
    }
};

// Lines enough to need about n * 16 pixels.
CString Lines(int n) {
    // Each piece ends in its own break, so the height grows with n whatever the control's width,
    // as long as one piece fits on a line. With n = 0 the result is an empty string.
    CString s;
    for (int i = 0; i < n; ++i)
        s += u"Строка текста<br>";
    return s;
}

class HTMLStaticTest : public afxtest::AfxTest {
protected:
    // Builds the visible parent form and no control: each test makes its own through Make,
    // Template or Create, because the options under test often have to be set first.
    void SetUp() override {
        AfxTest::SetUp();
        ASSERT_NE(MakePopup(form, {50, 50, 450, 350}), nullptr);
        form.ShowWindow(SW_SHOW);
    }
    void TearDown() override {
        // The child goes before its parent. Some tests have already destroyed the control by this
        // point, so this call must also cope with an object that has no window.
        html.DestroyWindow();
        form.DestroyWindow();
        AfxTest::TearDown();
    }
    // The default rectangle is 200 by 100 pixels, which the scroll and colour tests rely on.
    // Create leaves the window hidden, hence the separate ShowWindow, and the message queue is
    // drained so that the caller sees the settled layout and scroll bars.
    void Make(LPCWSTR text, CRect rc = CRect(10, 10, 210, 110)) {
        ASSERT_TRUE(html.Create(&form, text, rc, 300));
        html.ShowWindow(SW_SHOW);
        RunUntilIdle();
    }
    SCROLLINFO Bar(int nBar) {
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        html.GetScrollInfo(nBar, &si, SIF_ALL);
        return si;
    }
    // A template static as a dialog makes it, taken over by the control; it re-creates itself.
    HWND Template(LPCWSTR text, DWORD exStyle, CRect rc, UINT id) {
        HWND h = ::CreateWindowEx(exStyle, u"STATIC", text, WS_CHILD | WS_VISIBLE, rc.left, rc.top,
                                  rc.Width(), rc.Height(), form.m_hWnd,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        // Messages are deliberately not run here. The returned handle is still the template's
        // window, so a test can reorder, disable or hide it first and then let RunUntilIdle bring
        // on the re-creation.
        EXPECT_TRUE(html.SubclassWindow(h));
        return h;
    }

    // Members are destroyed in reverse order, so the application object outlives both the form and
    // the control.
    CPelmarApp app;
    cowndtest::CCoTestForm form;
    CHTMLStatic html;
};

TEST_F(HTMLStaticTest, CreateMakesAHiddenChildOfItsOwnClassJoinedToTheForm) {
    ASSERT_TRUE(html.Create(&form, u"<b>Клиент</b>", CRect(10, 10, 210, 60), 300));
    EXPECT_FALSE(html.IsWindowVisible());
    EXPECT_NE(html.GetExStyle() & WS_EX_CONTROLPARENT, 0u);
    TCHAR cls[64] = {};
    ::GetClassName(html.m_hWnd, cls, 64);
    WNDCLASS wc{};
    // The class is looked up under the name the window itself reports, so the test needs no fixed
    // class name to check its double-click style.
    ASSERT_TRUE(::GetClassInfo(nullptr, cls, &wc));
    EXPECT_NE(wc.style & CS_DBLCLKS, 0u);
    EXPECT_EQ(html.GetCoParent(), static_cast<CCoWnd*>(&form));
    // The lookup by identifier must give back this same object for each class it knows, and null
    // for a number it does not know, such as 12345.
    EXPECT_EQ(html.GetBaseClass(idHTMLStatic), &html);
    EXPECT_EQ(html.GetBaseClass(idCxStatic), static_cast<CWnd*>(&html));
    EXPECT_EQ(html.GetBaseClass(12345), nullptr);
    // The text was laid out: it needs some height at the control's width.
    EXPECT_GT(html.GetMinHeight(), 0);
}

TEST_F(HTMLStaticTest, ScrollBarsFollowWhatTheTextNeeds) {
    // Each row pairs the bars forbidden beforehand with the bars expected afterwards. Thirty lines
    // overflow a 100 pixel control, so the vertical bar appears unless its flag is among the
    // disabled ones.
    struct Case {
        const char* name;
        int lines;
        DWORD disabled;
        DWORD shown;
    } cases[] = {
        {"fits", 2, 0, 0},
        {"too tall", 30, 0, kHTMLScrollVert},
        {"too tall, vertical disabled", 30, kHTMLScrollVert, 0},
        {"too tall, both disabled", 30, kHTMLScrollVert | kHTMLScrollHorz, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the window exists, so that the first layout already obeys it. The one control
        // object serves all rows, which is why the loop ends by destroying the window and clearing
        // the flags.
        html.DisableScroll(c.disabled);
        Make(Lines(c.lines));
        EXPECT_EQ(html.GetShownScrollBars(), c.shown);
        EXPECT_EQ((html.GetStyle() & WS_VSCROLL) != 0, (c.shown & kHTMLScrollVert) != 0);
        if ((c.shown & kHTMLScrollVert) != 0) {
            CRect client;
            html.GetClientRect(&client);
            const SCROLLINFO si = Bar(SB_VERT);
            EXPECT_EQ(si.nMin, 0);
            // The range is the full text height and the page is the visible height, so Windows
            // sizes the thumb by the share of text in view.
            EXPECT_EQ(si.nMax, html.GetMinHeight());
            EXPECT_EQ(static_cast<int>(si.nPage), client.Height());
        }
        html.DestroyWindow();
        html.DisableScroll(0);
    }
}

TEST_F(HTMLStaticTest, ABarGoesAgainWhenTheTextComesToFit) {
    Make(Lines(30));
    ASSERT_EQ(html.GetShownScrollBars(), kHTMLScrollVert);
    html.SetWindowText(u"коротко");
    RunUntilIdle();
    EXPECT_EQ(html.GetShownScrollBars(), 0u);
    EXPECT_EQ(html.GetStyle() & WS_VSCROLL, 0u);
}

TEST_F(HTMLStaticTest, ScrollStepsStopAtTheEndsAndTheWheelMovesForty) {
    Make(Lines(30));
    // The limit is the range less the page, plus one: a text of 480 pixels in a client area of 100
    // would give 480 - 100 + 1 = 381.
    const int limit = html.GetScrollLimit(SB_VERT);
    // Leaves room for the positions 50 and 100 below, so that those steps are not cut short by the
    // end of the text.
    ASSERT_GT(limit, 120);
    auto line = [&](UINT code) {
        html.SendMessage(WM_VSCROLL, MAKEWPARAM(code, 0), 0);
        return html.GetScrollPos(SB_VERT);
    };
    EXPECT_EQ(line(SB_LINEUP), 0); // nothing above the top
    EXPECT_EQ(line(SB_LINEDOWN), 50);
    // The page step starts from the 50 left by the line step and ends at 100, so in this control
    // it also moves by 50.
    EXPECT_EQ(line(SB_PAGEDOWN), 100);
    html.SetScrollPos(SB_VERT, limit - 20);
    EXPECT_EQ(line(SB_LINEDOWN), limit); // only the remaining distance
    EXPECT_EQ(line(SB_LINEDOWN), limit);

    // The wheel goes to the window under the pointer.
    const POINT centre = platform::test::ClientCenter(html.m_hWnd);
    html.SetFocus();
    // From 60 one notch down gives 100. The three notches up then give 60, 20 and 0, the last one
    // cut from 40 to the 20 that remain.
    html.SetScrollPos(SB_VERT, 60);
    platform::test::Wheel(centre, -WHEEL_DELTA);
    RunUntilIdle();
    EXPECT_EQ(html.GetScrollPos(SB_VERT), 100);
    platform::test::Wheel(centre, WHEEL_DELTA);
    platform::test::Wheel(centre, WHEEL_DELTA);
    platform::test::Wheel(centre, WHEEL_DELTA);
    RunUntilIdle();
    EXPECT_EQ(html.GetScrollPos(SB_VERT), 0);
    // The shortened last notch still counts as used by the control, so the form must have seen no
    // wheel message so far. This also makes the count of one below exact.
    EXPECT_TRUE(Find(WM_MOUSEWHEEL, form.m_hWnd).empty());
    // At its top the text has nowhere to go: the wheel goes on to the form under it.
    platform::test::Wheel(centre, WHEEL_DELTA);
    RunUntilIdle();
    EXPECT_EQ(html.GetScrollPos(SB_VERT), 0);
    EXPECT_EQ(Find(WM_MOUSEWHEEL, form.m_hWnd).size(), 1u);
}

TEST_F(HTMLStaticTest, ALinkClickReachesTheUrlProcessorAndItsHoverGoesWhenTheMouseLeaves) {
    RecordingProcessor processor;
    html.SetUrlProcessor(&processor);
    Make(u"Открыть <a href=\"opendoc:Client:7\">карточку</a> клиента");
    CRect link;
    // The rectangle of the first link is in client coordinates, while the mouse helpers are given
    // screen points, hence the conversion below.
    html.GetDrawer().GetHyperlinkRect(0, &link);
    ASSERT_FALSE(link.IsRectEmpty());
    CPoint onLink = link.CenterPoint();
    html.ClientToScreen(&onLink);

    platform::test::MouseMove(onLink);
    RunUntilIdle();
    EXPECT_EQ(html.GetHotRect(), link);

    platform::test::Click(onLink);
    RunUntilIdle();
    ASSERT_EQ(processor.urls.size(), 1u);
    EXPECT_EQ(processor.urls[0], CString(u"opendoc:Client:7"));

    // Off the link but still over the control, then away: the highlight goes within the timer's step.
    CPoint away(5, 80);
    html.ClientToScreen(&away);
    platform::test::MouseMove(away);
    RunUntilIdle();
    // The queue is drained between the two clock steps so that a timer falling due in the first is
    // handled before time moves on again.
    AdvanceClock(kHTMLStaticHoverDelay);
    RunUntilIdle();
    AdvanceClock(kHTMLStaticHoverDelay);
    RunUntilIdle();
    EXPECT_TRUE(html.GetHotRect().IsRectEmpty());

    // A click beside the link does nothing; a negative repaint request is ignored.
    platform::test::Click(away);
    RunUntilIdle();
    EXPECT_EQ(processor.urls.size(), 1u);
    EXPECT_EQ(html.SendMessage(WM_HTMLSTATIC_REPAINT, static_cast<WPARAM>(-1), 0), 1);
    EXPECT_TRUE(html.GetHotRect().IsRectEmpty());
}

// Records the focus notices the control passes on.
class FocusForm : public cowndtest::CCoTestForm {
public:
    std::vector<LPARAM> notices;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // Only the notice's lParam is kept, and the message still goes to the base class, so
        // recording does not replace the form's own handling.
        if (message == WM_CHILDFOCUS)
            notices.push_back(lParam);
        return CCoTestForm::WindowProc(message, wParam, lParam);
    }
};

TEST_F(HTMLStaticTest, EmbeddedControlsAreFoundAndTheirFocusNoticesGoToTheForm) {
    FocusForm host;
    ASSERT_NE(MakePopup(host, {500, 50, 800, 250}), nullptr);
    host.ShowWindow(SW_SHOW);
    ASSERT_TRUE(html.Create(&host, u"<check id=7 title=Анонимно><br><input name=code size=10 value=K-1>",
                            CRect(10, 10, 250, 150), 300));
    html.ShowWindow(SW_SHOW);
    RunUntilIdle();
    // Embedded controls can be found by number or by name. The unsigned suffix picks the numeric
    // lookup, and an unknown number gives null.
    CWnd* check = html.GetHTMLCtrl(7u);
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(::GetParent(check->m_hWnd), html.m_hWnd);
    CWnd* edit = html.GetHTMLCtrl(u"code");
    ASSERT_NE(edit, nullptr);
    CString text;
    edit->GetWindowText(text);
    EXPECT_EQ(text, CString(u"K-1"));
    EXPECT_EQ(html.GetHTMLCtrl(99u), nullptr);
    EXPECT_TRUE(html.GetDrawer().HasControls());

    // A click on the embedded check box is the box's.
    platform::test::Click(platform::test::ClientCenter(check->m_hWnd));
    RunUntilIdle();
    EXPECT_EQ(::SendMessage(check->m_hWnd, BM_GETCHECK, 0, 0), BST_CHECKED);

    // The box took the focus: its notice reached the form through the control.
    ASSERT_FALSE(host.notices.empty());
    EXPECT_EQ(host.notices.back(), 1);
    // The click may have caused more than one notice, so the next check counts from here and
    // expects exactly one more, with its lParam of 0 passed on unchanged.
    const size_t before = host.notices.size();
    html.SendMessage(WM_CHILDFOCUS, reinterpret_cast<WPARAM>(edit->m_hWnd), 0);
    ASSERT_EQ(host.notices.size(), before + 1);
    EXPECT_EQ(host.notices.back(), 0);
    // The host is local to this test, so the control inside it has to go now, before the host and
    // ahead of TearDown.
    html.DestroyWindow();
    host.DestroyWindow();
}

TEST_F(HTMLStaticTest, HeightsFollowTheWidthAndTheLayoutComesBack) {
    Make(u"Анонимная карточка клиента с длинным описанием, которое переносится на несколько строк");
    const int atClient = html.GetMinHeight();
    // Measuring at 60 pixels wraps the text into more lines than the control's own width does. A
    // width of -1 asks for the current client width, so it must agree with the first height.
    const int narrow = html.GetItemHeight(60);
    EXPECT_GT(narrow, atClient);
    EXPECT_EQ(html.GetItemHeight(-1), atClient);
    // Back at the client width after the narrow measure.
    EXPECT_EQ(html.GetMinHeight(), atClient);
    html.SetWindowText(Lines(4));
    EXPECT_GT(html.GetMinHeight(), atClient);
}

TEST_F(HTMLStaticTest, ATemplateStaticIsRecreatedInPlaceAndItsClientEdgeBecomesTheBorderedLook) {
    CWnd before;
    ASSERT_NE(MakeChild(before, form, 50, {300, 200, 320, 220}), nullptr);
    HWND old = Template(u"Информация", WS_EX_CLIENTEDGE, CRect(20, 30, 220, 90), 77);
    CWnd after;
    ASSERT_NE(MakeChild(after, form, 51, {330, 200, 350, 220}), nullptr);
    ::SetWindowPos(after.m_hWnd, old, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::SetWindowPos(old, before.m_hWnd, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // The calls above put the old static directly behind the first sibling. The re-created window
    // must take over that place in the order, which is the tab order in a dialog.
    RunUntilIdle();

    ASSERT_NE(html.m_hWnd, old);
    EXPECT_FALSE(::IsWindow(old));
    EXPECT_EQ(html.IsBordered(), 1);
    EXPECT_EQ(html.GetDlgCtrlID(), 77);
    CRect rc;
    html.GetWindowRect(&rc);
    // The static was created in the form's client coordinates, so the screen rectangle is
    // converted back before the comparison.
    form.ScreenToClient(&rc);
    EXPECT_EQ(rc, CRect(20, 30, 220, 90));
    CString text;
    html.GetWindowText(text);
    EXPECT_EQ(text, CString(u"Информация"));
    EXPECT_TRUE(html.IsWindowVisible());
    EXPECT_EQ(::GetWindow(before.m_hWnd, GW_HWNDNEXT), html.m_hWnd);

    const ClientPicture pic(form.m_hWnd, html.m_hWnd);
    const COLORREF grey = RGB(170, 170, 170);
    EXPECT_EQ(pic.At(0, 0), grey);
    EXPECT_EQ(pic.At(pic.Width() - 1, pic.Height() / 2), grey);
    // Two pixels in from the edge the border has ended and the white interior shows; the dark
    // pixels counted next show that the text was drawn too.
    EXPECT_EQ(pic.At(2, pic.Height() - 2), RGB(255, 255, 255));
    EXPECT_GT(pic.Count(statictest::Dark), 0);
    after.DestroyWindow();
    before.DestroyWindow();
}

TEST_F(HTMLStaticTest, AHiddenDisabledTemplateStaysSoAfterItsRecreation) {
    HWND old = Template(u"скрыто", 0, CRect(20, 30, 220, 90), 78);
    ::EnableWindow(old, FALSE);
    ::ShowWindow(old, SW_HIDE);
    // The old window was disabled and hidden after the control took it over, so its state must be
    // read at the re-creation. Without a client edge, the bordered look stays off.
    RunUntilIdle();
    ASSERT_NE(html.m_hWnd, old);
    EXPECT_FALSE(html.IsWindowVisible());
    EXPECT_FALSE(html.IsWindowEnabled());
    EXPECT_EQ(html.IsBordered(), 0);
}

TEST_F(HTMLStaticTest, PlainPaintsTheThemeBackgroundAndTransparentShowsTheParent) {
    Make(u"текст");
    const COLORREF dialog = html.GetColor(kHTMLStaticBackground);
    {
        const ClientPicture pic(form.m_hWnd, html.m_hWnd);
        // The sample lies two pixels in from the bottom right corner, well away from the short
        // text at the top.
        EXPECT_EQ(pic.At(pic.Width() - 2, pic.Height() - 2), dialog);
    }
    html.SetTransparent(TRUE, kHTMLStaticBackground);
    EXPECT_EQ(html.IsTransparent(), 1);
    RunUntilIdle();
    // The parent (the layer's logging class, never painted) shows: no theme colour where no text is.
    const ClientPicture pic(form.m_hWnd, html.m_hWnd);
    CRect client;
    form.GetClientRect(&client);
    const ClientPicture formPic(form.m_hWnd, form.m_hWnd);
    // Make places the control at (10, 10) in the form, so the same point is 10 further each way
    // there: (198, 98) in a 200 by 100 control is (208, 108) in the form.
    EXPECT_EQ(pic.At(pic.Width() - 2, pic.Height() - 2),
              formPic.At(10 + pic.Width() - 2, 10 + pic.Height() - 2));
}

TEST_F(HTMLStaticTest, PictureOfAnInformationText) {
    form.MoveWindow(0, 0, 360, 200);
    Make(u"<b>Пункт обслуживания</b> №3<br>Выдано шприцев: <font color=red>120</font><br>"
         u"<a href=\"opendoc:Client:12\">Открыть карточку</a><br>" +
             Lines(8),
         CRect(10, 10, 330, 150));
    // Three lines of text and eight more come to roughly 11 * 16 = 176 pixels, more than the 140
    // pixel height, so the vertical bar belongs in the picture.
    EXPECT_EQ(html.GetShownScrollBars(), kHTMLScrollVert);
    ExpectDrawnWindowSound(form.m_hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(
        form.m_hWnd, (statictest::PictureFolder() / "CHTMLStatic.png").string().c_str()));
}

} // namespace
