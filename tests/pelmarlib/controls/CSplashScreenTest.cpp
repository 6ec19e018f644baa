// The splash window: its place and size from the picture, the picture and the progress line over
// it, texts set before and after it exists and through WM_SETTEXT, the terminal-session picture and
// title, and what the progress line shows.

#include "pelmarlib/controls/CSplashScreen.h"

#include <filesystem>
#include <map>

#include "pelmarlib/app/PelmarApp.h"
#include "platform/win/test/TestDriver.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/pelmarlib/controls/StaticTestSupport.h"
#include "tests/platform/afx/AfxTestFixture.h"
#include "tests/support/ControlLayout.h"

namespace {

using statictest::ClientPicture;

// A picture of 240 by 160 and a terminal picture of 511 by 385 differ in size and colour, so the
// splash's client size, or one pixel of it, tells which of the two was used.
constexpr UINT kPicture = 7601;
constexpr int kWidth = 240;
constexpr int kHeight = 160;
const COLORREF kPictureColor = RGB(40, 160, 90);
const COLORREF kTerminalColor = RGB(220, 220, 220);

// Serves program strings from a map that a test fills. An id that is not in the map gives an empty
// string, which lets a test steer the choice of the terminal title.
class StringsApp : public CPelmarApp {
public:
    std::map<UINT, CString> strings;
    CString GetAppString(UINT nIndex) override {
        auto it = strings.find(nIndex);
        return it != strings.end() ? it->second : CString();
    }
};

// A splash as it comes up through a terminal-server connection.
class RemoteSplash : public CSplashScreen {
protected:
    // Takes Create down its terminal path without a real remote connection, as the tests of the
    // terminal picture need.
    BOOL IsRemoteSession() const override { return TRUE; }
};

class CSplashScreenTest : public afxtest::AfxTest {
protected:
    // Both bitmaps are registered here, before a test body creates a splash, because Create takes
    // its size from the picture it finds.
    void SetUp() override {
        AfxTest::SetUp();
        pictures.Bitmap(kPicture, kWidth, kHeight, [](int, int) { return kPictureColor; });
        pictures.Bitmap(CSplashScreen::kTerminalBitmap, 511, 385, [](int, int) { return kTerminalColor; });
    }

    StringsApp app;
    statictest::PictureModule pictures;
};

// Covers Create in a normal session: window class, placement, picture and progress line. The
// terminal title must not exist in this mode.
TEST_F(CSplashScreenTest, TheWindowIsThePictureCentredOnTheWorkArea) {
    CSplashScreen splash;
    splash.SetText(u"До окна"); // no window yet: nothing happens
    EXPECT_EQ(splash.m_hWnd, nullptr);

    // The rectangle is in the picture's client coordinates, 190 wide and 20 high. It lies wholly
    // inside the 240 by 160 picture.
    const CRect rcText(10, 100, 200, 120);
    ASSERT_TRUE(splash.Create(AfxGetInstanceHandle(), kPicture, rcText));
    EXPECT_FALSE(splash.IsTerminalMode());
    char16_t name[32] = {};
    ::GetClassName(splash.m_hWnd, name, 32);
    EXPECT_EQ(CString(name), CString(u"SPLASHWINDOW"));
    EXPECT_EQ(::GetParent(splash.m_hWnd), nullptr);
    EXPECT_TRUE(splash.IsWindowVisible());

    CRect rcWork;
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &rcWork, 0);
    CRect rcWindow;
    splash.GetWindowRect(&rcWindow);
    // The corner is half of what the picture leaves free of the work area's width and height. In a
    // work area of 1024 by 768 that is (1024 - 240) / 2 = 392 and (768 - 160) / 2 = 304.
    EXPECT_EQ(rcWindow, CRect(CPoint((rcWork.Width() - kWidth) / 2, (rcWork.Height() - kHeight) / 2),
                              CSize(kWidth, kHeight)));
    // No caption or border: the client area is the whole window.
    CRect rcClient;
    splash.GetClientRect(&rcClient);
    EXPECT_EQ(rcClient.Size(), CSize(kWidth, kHeight));

    const CStatic& picture = splash.GetPictureWnd();
    CRect rcPicture;
    picture.GetClientRect(&rcPicture);
    EXPECT_EQ(rcPicture.Size(), CSize(kWidth, kHeight));
    EXPECT_NE(picture.GetBitmap(), nullptr);

    // The progress line is a child of the picture at the given rectangle, empty at first.
    const CSplashScreen::CStaticText& line = splash.GetTextWnd();
    EXPECT_EQ(::GetParent(line.m_hWnd), picture.m_hWnd);
    EXPECT_TRUE(line.IsWindowVisible());
    CRect rcLine;
    line.GetWindowRect(&rcLine);
    // GetWindowRect answers in screen coordinates, so the rectangle is moved into the picture's
    // coordinates before it is compared with the one passed to Create.
    picture.ScreenToClient(&rcLine);
    EXPECT_EQ(rcLine, rcText);
    CString sText;
    line.GetWindowText(sText);
    EXPECT_TRUE(sText.IsEmpty());
    // The title window belongs to terminal mode; in a normal session its object stays without a
    // handle.
    EXPECT_EQ(splash.GetTerminalTextWnd().m_hWnd, nullptr);
}

TEST_F(CSplashScreenTest, TextsGoToTheProgressLine) {
    CSplashScreen splash;
    ASSERT_TRUE(splash.Create(AfxGetInstanceHandle(), kPicture, CRect(10, 100, 200, 120)));
    struct Case {
        bool bySetText;
        LPCWSTR text;
    };
    // The cases share one splash and run in order. The empty text comes last, so it has to replace
    // the text before it, and the line must stay visible even with nothing to show.
    const Case cases[] = {{true, u"Загрузка настроек"}, {false, u"Подключение к базе"}, {true, u""}};
    for (const Case& c : cases) {
        if (c.bySetText)
            splash.SetText(c.text);
        else
            splash.SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.text));
        CString sLine;
        splash.GetTextWnd().GetWindowText(sLine);
        EXPECT_EQ(sLine, CString(c.text));
        EXPECT_TRUE(splash.GetTextWnd().IsWindowVisible());
    }
    // WM_SETTEXT gives the splash window no caption.
    CString sCaption;
    splash.GetWindowText(sCaption);
    EXPECT_TRUE(sCaption.IsEmpty());
}

TEST_F(CSplashScreenTest, TheProgressLineIsCutToItsRectangle) {
    CSplashScreen splash;
    const CRect rcText(10, 100, 200, 120);
    ASSERT_TRUE(splash.Create(AfxGetInstanceHandle(), kPicture, rcText));
    // A colour that differs from the picture's, so that an exact comparison finds the text's own
    // pixels.
    const COLORREF crText = RGB(200, 0, 0);
    splash.SetTextColor(crText);
    // The long path presses against the rectangle's width, and the line break against its height.
    splash.SetText(u"C:\\Программа\\Настройки\\очень\\длинный\\путь\\к\\файлу\\настроек.xml\nвторая строка");
    // Lets pending messages run, painting among them, before the pixels are read.
    platform::test::RunUntilIdle();
    const ClientPicture p(splash.m_hWnd, splash.GetPictureWnd().m_hWnd);

    // The picture around the line; the line's text in its colour, cut with the path ellipsis to the
    // rectangle's width and not wrapped onto more lines than the rectangle holds.
    EXPECT_EQ(p.At(2, 2), kPictureColor);
    // The point (220, 20) lies right of the line's edge at 200 and above its top at 100, so text
    // that spilled out of the rectangle does not belong here.
    EXPECT_EQ(p.At(kWidth - 20, 20), kPictureColor);
    const RECT box = p.Bounds([crText](COLORREF c) { return c == crText; });
    // Without this check the two limits below would also pass when no text was drawn at all.
    EXPECT_GT(box.right, box.left);
    EXPECT_LE(box.right - box.left, rcText.Width());
    EXPECT_LE(box.bottom - box.top, rcText.Height());

    const std::filesystem::path out = statictest::PictureFolder();
    ExpectDrawnWindowSound(splash.m_hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(splash.m_hWnd, (out / "CSplashScreen.png").string().c_str()));
}

TEST_F(CSplashScreenTest, ATerminalSessionShowsTheLibraryPictureAndTheTitle) {
    struct Case {
        LPCWSTR string4;
        LPCWSTR string2;
        LPCWSTR title;
    };
    // String 4 is the title when it is not empty; otherwise string 2 takes its place, as the
    // second case shows. The line "Terminal mode" follows either of them.
    const Case cases[] = {{u"Пелмар клиника", u"Пелмар", u"Пелмар клиника"}, {u"", u"Пелмар", u"Пелмар"}};
    for (const Case& c : cases) {
        // The strings must be in place before Create, since the title is already complete when it
        // returns.
        app.strings = {{4, c.string4}, {2, c.string2}};
        RemoteSplash splash;
        ASSERT_TRUE(splash.Create(AfxGetInstanceHandle(), kPicture, CRect(10, 100, 200, 120)));
        EXPECT_TRUE(splash.IsTerminalMode());
        CRect rcClient;
        splash.GetClientRect(&rcClient);
        // The program's 240 by 160 picture was passed to Create, yet the window has the terminal
        // picture's size.
        EXPECT_EQ(rcClient.Size(), CSize(511, 385));

        const CSplashScreen::CStaticText& title = splash.GetTerminalTextWnd();
        ASSERT_NE(title.m_hWnd, nullptr);
        CString sTitle;
        title.GetWindowText(sTitle);
        EXPECT_EQ(sTitle, CString(c.title) + u"\nTerminal mode");
        EXPECT_EQ(title.m_nFontSize, 200);
        EXPECT_EQ(title.m_crText, RGB(0, 0, 204));
        CRect rcTitle;
        title.GetWindowRect(&rcTitle);
        splash.GetPictureWnd().ScreenToClient(&rcTitle);
        EXPECT_EQ(rcTitle, CRect(10, 10, 400, 100));

        platform::test::RunUntilIdle();
        const ClientPicture p(splash.m_hWnd, splash.GetPictureWnd().m_hWnd);
        // This point is right of the title's edge at 400 and below its bottom at 100, so it shows
        // the bare picture.
        EXPECT_EQ(p.At(450, 300), kTerminalColor);
        EXPECT_GT(p.Count(RGB(0, 0, 204), CRect(10, 10, 400, 100)), 0);
    }
}

// The library's own terminal picture, with no test picture in front of it.
class CSplashScreenLibraryTest : public afxtest::AfxTest {
protected:
    StringsApp app;
};

TEST_F(CSplashScreenLibraryTest, ATerminalSessionGetsTheLibrarysPictureWhateverTheProgramGives) {
    app.strings = {{4, u"Пелмар клиника"}};
    RemoteSplash splash;
    // Picture id 0 stands for a program that gives no picture. Create still succeeds, because a
    // terminal session does not depend on the program's own.
    ASSERT_TRUE(splash.Create(AfxGetInstanceHandle(), 0, CRect(10, 120, 400, 140)));
    CRect rcClient;
    splash.GetClientRect(&rcClient);
    EXPECT_EQ(rcClient.Size(), CSize(511, 385));
    splash.SetText(u"Подключение к базе данных");
    platform::test::RunUntilIdle();
    const ClientPicture p(splash.m_hWnd, splash.GetPictureWnd().m_hWnd);
    // The title stands out on the picture's light ground.
    EXPECT_GT(p.Count(RGB(0, 0, 204), CRect(10, 10, 400, 100)), 0);
    const COLORREF ground = p.At(450, 200);
    // The three channels together must exceed 600, an average above 200. A ground of RGB(220, 220,
    // 220) would pass with 660.
    EXPECT_GT(GetRValue(ground) + GetGValue(ground) + GetBValue(ground), 3 * 200);
    ExpectDrawnWindowSound(splash.m_hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(
        splash.m_hWnd, (statictest::PictureFolder() / "CSplashScreenTerminal.png").string().c_str()));
}

TEST_F(CSplashScreenTest, ToFrontPutsTheSplashAboveOtherWindows) {
    CSplashScreen splash;
    ASSERT_TRUE(splash.Create(AfxGetInstanceHandle(), kPicture, CRect(10, 100, 200, 120)));
    CWnd other;
    // Created after the splash, this visible popup starts above it in the window order, so ToFront
    // has something to change.
    ASSERT_TRUE(
        other.CreateEx(0, kClass, u"other", WS_POPUP | WS_VISIBLE, CRect(0, 0, 100, 100), nullptr, 0));
    CRect rcBefore;
    splash.GetWindowRect(&rcBefore);
    splash.ToFront();
    // GW_HWNDFIRST gives the highest window of the same kind as the one asked about, so the splash
    // must now be on top.
    EXPECT_EQ(::GetWindow(other.m_hWnd, GW_HWNDFIRST), splash.m_hWnd);
    CRect rcAfter;
    splash.GetWindowRect(&rcAfter);
    // Coming to the front changes the order alone; position and size stay as they were.
    EXPECT_EQ(rcAfter, rcBefore);
    other.DestroyWindow();
}

TEST_F(CSplashScreenTest, AMissingWindowClassInstanceFallsBackToTheApplication) {
    // The class is registered for the instance given; without one for the application's.
    CSplashScreen splash;
    // With a null instance Create must still register the class and make the window.
    EXPECT_TRUE(splash.Create(nullptr, kPicture, CRect(0, 0, 10, 10)));
    EXPECT_NE(splash.m_hWnd, nullptr);
}

} // namespace
