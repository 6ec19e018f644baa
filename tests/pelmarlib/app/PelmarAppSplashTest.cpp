// The start-up's splash window: made from what the program's hook gives, showing the progress
// texts while the start-up runs, hidden once however often it is asked to hide, and gone when the
// start-up returns; a program can do without it.

#include <functional>
#include <vector>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/controls/CSplashScreen.h"
#include "pelmarlib/core/CxAppQuery.h"
#include "platform/base/crt/Locale.h"
#include "tests/pelmarlib/controls/StaticTestSupport.h"
#include "tests/platform/afx/AfxTestFixture.h"

namespace {

// The hook hands out this id and the test's picture module holds a bitmap under it; the two have
// to agree.
constexpr UINT kSplashPicture = 7611;

// What the application showed while its own start-up hook ran.
struct Seen {
    // Copied inside the start-up hook because the splash window no longer exists once InitInstance
    // returns.
    bool splash = false;
    bool visible = false;
    CString text;
    COLORREF color = CLR_INVALID;
    HWND hWnd = nullptr;
};

class SplashApp : public CPelmarApp {
public:
    HINSTANCE GetSplashScreenInfo(UINT& nBitmapID, CRect& rcText, LOGFONTW& lf, CRect& rcMargins,
                                  DWORD& crText) override {
        // The arguments work in both directions. They arrive with the start-up's defaults, which
        // are kept here before being overwritten; the font and margins go back as they came.
        givenID = nBitmapID;
        givenRect = rcText;
        givenMargins = rcMargins;
        (void)lf;
        nBitmapID = kSplashPicture;
        rcText = CRect(5, 5, 100, 25);
        crText = RGB(10, 20, 30);
        return AfxGetInstanceHandle();
    }
    BOOL OnLoadLanguage() override { return TRUE; }
    BOOL OnApplicationInit() override {
        // The hides come first, then the test's own steps, and the state is read last, so seen
        // holds the combined result.
        for (int i = 0; i < hides; ++i)
            HideSplashScreen();
        if (onInit)
            onInit(*this);
        // Null when the splash is turned off; seen then keeps its initial values, with splash and
        // visible both false.
        if (CSplashScreen* p = GetSplashScreen()) {
            seen.splash = true;
            seen.visible = p->IsWindowVisible() != FALSE;
            p->GetTextWnd().GetWindowText(seen.text);
            seen.color = p->GetTextWnd().m_crText;
            seen.hWnd = p->m_hWnd;
        }
        return TRUE;
    }
    BOOL CreateMainWindow() override { return TRUE; }
    CString GetAppString(UINT nIndex) override { return nIndex == 0 ? CString(u"Pelmar") : CString(); }

    int hides = 0;
    // Runs within InitInstance, the only time these tests have a splash to work on.
    std::function<void(SplashApp&)> onInit;
    Seen seen;
    UINT givenID = 0;
    CRect givenRect;
    CRect givenMargins;
};

class PelmarAppSplashTest : public afxtest::AfxTest {
protected:
    void SetUp() override {
        AfxTest::SetUp();
        pictures.Bitmap(kSplashPicture, 120, 60, [](int, int) { return RGB(0, 128, 0); });
    }
    void TearDown() override {
        AfxTest::TearDown();
        // Constructing the application changes the locale of the whole process, so it is put back
        // for the tests that follow.
        platform::ResetCrtLocale();
    }
    statictest::PictureModule pictures;
};

TEST_F(PelmarAppSplashTest, TheSplashShowsTheStartUpAndGoesWithIt) {
    SplashApp app;
    ASSERT_TRUE(app.InitInstance());
    // These are the defaults passed to the hook, not the values it answers with. The colour
    // checked further down is the hook's answer.
    EXPECT_EQ(app.givenID, CSplashScreen::kTerminalBitmap);
    EXPECT_EQ(app.givenRect, CRect(10, 100, 200, 120));
    EXPECT_EQ(app.givenMargins, CRect(1, 1, 1, 1));
    ASSERT_TRUE(app.seen.splash);
    EXPECT_TRUE(app.seen.visible);
    EXPECT_EQ(app.seen.text, CString(u"Инициализация программы"));
    EXPECT_EQ(app.seen.color, RGB(10, 20, 30));
    EXPECT_EQ(app.GetSplashScreen(), nullptr);
    // The window is checked through the saved handle, because the application no longer gives out
    // a splash object to ask.
    EXPECT_FALSE(::IsWindow(app.seen.hWnd));
    // Progress messages after the start-up have no window to go to.
    app.DisplaySplashScreenMessage(u"Позже");
}

TEST_F(PelmarAppSplashTest, HidingIsCountedAndTurnedOffSplashIsNotMade) {
    struct Case {
        BOOL enabled;
        int hides;
        bool splash;
        bool visible;
    };
    // Three hides without a show in between look the same as one. With the splash disabled there
    // is no window at all, which differs from a hidden one.
    const Case cases[] = {{TRUE, 1, true, false}, {TRUE, 3, true, false}, {FALSE, 0, false, false}};
    for (const Case& c : cases) {
        SplashApp app;
        app.EnableSpashScreen(c.enabled);
        app.hides = c.hides;
        ASSERT_TRUE(app.InitInstance());
        EXPECT_EQ(app.seen.splash, c.splash) << c.hides;
        EXPECT_EQ(app.seen.visible, c.visible) << c.hides;
        EXPECT_EQ(app.GetSplashScreen(), nullptr);
    }
}

TEST_F(PelmarAppSplashTest, ShowingUndoesTheHidesOneByOne) {
    SplashApp app;
    std::vector<bool> visible;
    app.onInit = [&visible](SplashApp& a) {
        // Uses the splash pointer without a check, so it may be called only during the start-up
        // and with the splash enabled.
        auto shown = [&a] { return a.GetSplashScreen()->IsWindowVisible() != FALSE; };
        for (int i = 0; i < 3; ++i)
            a.HideSplashScreen();
        // The three hides bring the counter to 3. The shows take it to 2 and 1, still hidden, then
        // to 0, visible; the fourth leaves it at 0. If it went below 0, the single hide afterwards
        // would not be enough to hide the window.
        for (int i = 0; i < 4; ++i) {
            a.ShowSplashScreen();
            visible.push_back(shown());
        }
        // One hide after the counter went back to 0 hides again.
        a.HideSplashScreen();
        visible.push_back(shown());
    };
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(visible, (std::vector<bool>{false, false, true, true, false}));
}

// Asked after the application's own processor, for every verb.
class CLateListener : public CxAppQuery {
public:
    CLateListener() { RegisterAppQueryProcessor(tokenAnyEvent, 5); }
    AQR ProcessAppQuery(UINT nToken, LPCWSTR, LPCWSTR&, AQED*) override {
        if (nToken == tokenInfoMessage)
            ++heard;
        return aqrNotHandled;
    }
    int heard = 0;
};

TEST_F(PelmarAppSplashTest, AProgressMessageIsTheSplashsAloneWhileItExists) {
    SplashApp app;
    CLateListener listener;
    // Starts at a value the listener cannot reach, so a hook that never ran fails the test instead
    // of passing as 0.
    int heardDuring = -1;
    app.onInit = [&](SplashApp& a) {
        listener.heard = 0;
        EXPECT_EQ(a.AddAppQuery(u"infomessage:Загрузка", 0), 1);
        heardDuring = listener.heard;
    };
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(heardDuring, 0);
    // Without the splash the message is accepted and goes on to the others.
    listener.heard = 0;
    // The result is 1 with or without the splash, so the return value does not tell who took the
    // message; only the listener's count does.
    EXPECT_EQ(app.AddAppQuery(u"infomessage:Позже", 0), 1);
    EXPECT_EQ(listener.heard, 1);
}

} // namespace
