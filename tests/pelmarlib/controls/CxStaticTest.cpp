// The library's static: fitting the text with "..." and the tip, the order of picture, icon and text,
// the separator, alignment, colours, fonts, the link and the parent's background.

#include "pelmarlib/controls/CxStatic.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/controls/CDrawer.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "platform/win/gdi/Dc.h"
#include "platform/win/res/Icons.h"
#include "tests/pelmarlib/controls/StaticTestSupport.h"
#include "tests/pelmarlib/forms/CoWndTestSupport.h"
#include "tests/support/ControlLayout.h"
#include "tests/platform/afx/AfxTestFixture.h"

namespace {

using statictest::ClientPicture;
using statictest::Dark;

// SetUp registers a picture under each of these ids. The tests use 65001 to 65003 for resources
// that do not exist, so keep those ids unregistered.
constexpr UINT kRedIcon = 7401;
constexpr UINT kBlueBitmap = 7402;
constexpr UINT kBrokenBitmap = 7403;
constexpr UINT kGreenImage = 7404;

// Each test picture is one flat colour, so the number of pixels of that colour tells which picture
// was drawn and how large it came out.
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kBlue = RGB(0, 0, 255);
const COLORREF kGreen = RGB(0, 160, 0);

// An application that records the links it is asked to process.
class LinkApp : public CPelmarApp {
public:
    std::vector<CString> links;
    // The link is not passed on to the base class, so a click in a test leaves nothing behind but
    // an entry in the list.
    BOOL OnProcessURL(LPCWSTR pszLink) override {
        links.emplace_back(pszLink);
        return TRUE;
    }
};

// Puts statics on a visible form, lets them paint and then checks both their state and the pixels
// in the form's picture. Members are destroyed in reverse order of declaration, so the application
// outlives the form and the controls.
class CxStaticTest : public afxtest::AfxTest {
protected:
    void SetUp() override {
        AfxTest::SetUp();
        ASSERT_TRUE(
            form.CreateEx(0, kClass, u"form", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
        pictures.Icon(kRedIcon, 16, kRed);
        pictures.Bitmap(kBlueBitmap, 4, 4, [](int, int) { return kBlue; });
        // This resource is found but cannot be decoded, which LoadBitmap treats differently from a
        // missing one. The size includes the terminating zero.
        static const char junk[] = "not a bitmap at all, not even close";
        pictures.Add(RT_BITMAP, kBrokenBitmap, std::vector<char>(junk, junk + sizeof junk));
        // The same green picture is stored under a number and under a name, one for each way of
        // calling LoadImage.
        pictures.Add(RT_PELMAR_IMAGE, kGreenImage, statictest::Dib(4, 4, [](int, int) { return kGreen; }));
        pictures.Add(RT_PELMAR_IMAGE, u"GREEN", statictest::Dib(4, 4, [](int, int) { return kGreen; }));
    }
    // The controls go first, while their parent windows still exist. Only one test creates the
    // plain window; in the others there is nothing to destroy.
    void TearDown() override {
        statics.clear();
        plain.DestroyWindow();
        form.DestroyWindow();
        AfxTest::TearDown();
    }

    // A static as a dialog template makes it, taken over by the control object.
    CxStatic& Static(LPCWSTR text, DWORD style, RECT r, CWnd& parent, DWORD exStyle = 0, UINT id = 100) {
        // Style, extended style and text are all set before the control object is attached, so
        // what a test sees afterwards shows what attaching made of them. For a child window the
        // menu argument carries the control id.
        HWND h = ::CreateWindowEx(exStyle, u"STATIC", text, WS_CHILD | WS_VISIBLE | style, r.left, r.top,
                                  r.right - r.left, r.bottom - r.top, parent.m_hWnd,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        // The vector holds pointers, so a reference returned here stays valid when later statics
        // make the vector grow.
        statics.push_back(std::make_unique<CxStatic>());
        CxStatic& s = *statics.back();
        EXPECT_TRUE(s.SubclassWindow(h));
        return s;
    }
    CxStatic& Static(LPCWSTR text, DWORD style = 0, RECT r = {10, 10, 110, 30}) {
        return Static(text, style, r, form);
    }
    // Pending paints have to run before the pixels are read. Painting is also what fits the text:
    // GetDisplayText is null until then, so some tests call this only for that effect and ignore
    // the result.
    ClientPicture Picture(CWnd& w) {
        platform::test::RunUntilIdle();
        return ClientPicture(form.m_hWnd, w.m_hWnd);
    }
    CString Tip(CWnd& w) { return form.GetToolTip()->GetToolText(&w); }
    COLORREF DialogColor() { return app.GetColor(clrDialog); }

    LinkApp app;
    cowndtest::CCoTestForm form;
    CWnd plain;
    statictest::PictureModule pictures;
    std::vector<std::unique_ptr<CxStatic>> statics;
};

TEST_F(CxStaticTest, TextThatDoesNotFitEndsWithDotsAndBecomesTheTip) {
    const CString longText = u"Дата последнего визита клиента в учреждение и его результат";
    struct Case {
        const char16_t* text;
        RECT rect;
        bool cut;
    };
    // The last two rectangles are 2 by 2 pixels, too small for any letter, and show the limit
    // between one character and two.
    const Case cases[] = {
        {u"", {10, 10, 110, 30}, false},
        {u"Клиент", {10, 10, 110, 30}, false},
        {longText.GetString(), {10, 10, 110, 30}, true},
        {longText.GetString(), {10, 10, 390, 200}, false},
        {u"Ж", {10, 10, 12, 12}, false}, // one character is shown even when it does not fit
        {u"ЖЖ", {10, 10, 12, 12}, true}, // nothing fits: only the dots
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << CString(c.text).GetLength() << " characters in " << c.rect.right - c.rect.left);
        CxStatic& s = Static(c.text, 0, c.rect);
        Picture(s);
        ASSERT_NE(s.GetDisplayText(), nullptr);
        const CString shown = *s.GetDisplayText();
        const CString full(c.text);
        if (!c.cut) {
            EXPECT_EQ(shown, full);
            EXPECT_TRUE(Tip(s).IsEmpty());
            s.DestroyWindow();
            continue;
        }
        ASSERT_GE(shown.GetLength(), 3);
        EXPECT_EQ(shown.Right(3), CString(u"..."));
        // For the two-letter case the shown text is just the dots, so nothing is kept and the
        // comparison below is between two empty strings.
        const int kept = shown.GetLength() - 3;
        EXPECT_EQ(shown.Left(kept), full.Left(kept));
        EXPECT_EQ(Tip(s), full);
        // The prefix that fits is four characters longer than what is kept; one more does not fit.
        CClientDC dc(&s);
        ::SelectObject(dc.m_hDC, s.GetFontCopy());
        CRect rc;
        s.GetClientRect(&rc);
        // Measures the wrapped height of the first n characters at the control's width. It works
        // on a copy of the client rectangle because DT_CALCRECT writes its result into the
        // rectangle it is given.
        auto height = [&](int n) {
            CRect m = rc;
            ::DrawText(dc.m_hDC, full.GetString(), n, &m, DT_CALCRECT | DT_WORDBREAK);
            return m.Height();
        };
        // With 20 characters kept, the first 24 must fit and the first 25 must not. When nothing
        // is kept this check cannot be used: the text has only two characters, so a count of 4
        // would run past its end. There it is enough that both letters together are too high.
        if (kept > 0) {
            EXPECT_LE(height(kept + 4), rc.Height());
            EXPECT_GT(height(kept + 5), rc.Height());
        } else {
            EXPECT_GT(height(2), rc.Height());
        }
        // The next case puts its static at the same place with the same id, so this one has to be
        // gone first.
        s.DestroyWindow();
    }
}

TEST_F(CxStaticTest, GrowingTheControlShowsTheWholeTextAndDropsTheTip) {
    const CString text = u"Дата последнего визита клиента в учреждение и его результат";
    CxStatic& s = Static(text, 0, {10, 10, 110, 30});
    Picture(s);
    EXPECT_NE(*s.GetDisplayText(), text);
    EXPECT_EQ(Tip(s), text);
    s.MoveWindow(10, 10, 380, 120);
    // Null means that the old fitting was dropped and no paint has made a new one yet. The tip is
    // checked only after the next Picture call, since it is brought up to date with the fitting.
    EXPECT_EQ(s.GetDisplayText(), nullptr);
    Picture(s);
    EXPECT_EQ(*s.GetDisplayText(), text);
    EXPECT_TRUE(Tip(s).IsEmpty());

    // A new text is fitted again; escaped for the tip's markup.
    s.MoveWindow(10, 10, 100, 20);
    s.SetWindowText(u"Врач <главный> & заведующий отделением поликлиники");
    EXPECT_EQ(s.GetDisplayText(), nullptr);
    Picture(s);
    EXPECT_EQ(Tip(s), CString(u"Врач &lt;главный&gt; &amp; заведующий отделением поликлиники"));
}

TEST_F(CxStaticTest, OnlyFormsWithTipsGetTheFullText) {
    // A window without a co-window, and one whose co-window has no tips.
    ASSERT_TRUE(
        plain.CreateEx(0, kClass, u"plain", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
    cowndtest::CCoTestWnd noTips(kCoWndControl);
    ASSERT_TRUE(
        noTips.CreateEx(0, kClass, u"no tips", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
    for (CWnd* parent : {&plain, static_cast<CWnd*>(&noTips)}) {
        CxStatic& s = Static(u"Дата последнего визита клиента в учреждение", 0, {10, 10, 80, 24}, *parent);
        // Picture reads from the fixture's form, which is not the parent here, so the test only
        // lets the paint run.
        platform::test::RunUntilIdle();
        ASSERT_NE(s.GetDisplayText(), nullptr);
        // The text is still cut without a tip to hold the rest; only the tip depends on the
        // parent.
        EXPECT_EQ(s.GetDisplayText()->Right(3), CString(u"..."));
        EXPECT_TRUE(form.GetToolTip()->GetToolText(&s).IsEmpty());
        // The static must be destroyed before its parent: noTips is local to this test and goes
        // away before TearDown runs.
        s.DestroyWindow();
    }
    noTips.DestroyWindow();
}

TEST_F(CxStaticTest, APictureWinsOverAnIconAndAnIconOverTheText) {
    CxStatic& s = Static(u"Текст", 0, {10, 10, 50, 50});
    // Names what the 40 by 40 control shows. A picture is stretched over all 1600 pixels, whatever
    // its own size. An icon keeps its 16 by 16 and is centred: (40 - 16) / 2 = 12, so it covers 12
    // to 27 and the pixel at 11 must not be red. Anything else gives "other", which matches no
    // expectation.
    auto shows = [&]() -> std::string {
        const ClientPicture p = Picture(s);
        if (p.Count(kBlue) == 40 * 40)
            return "bitmap";
        if (p.Count(kGreen) == 40 * 40)
            return "image";
        if (p.Count(kRed) == 16 * 16 && p.At(12, 12) == kRed && p.At(27, 27) == kRed && p.At(11, 11) != kRed)
            return "icon";
        if (p.Count(Dark) > 0 && p.Count(kRed) == 0)
            return "text";
        return "other";
    };
    EXPECT_EQ(shows(), "text");
    EXPECT_TRUE(s.LoadIcon(kRedIcon, 16, 16));
    EXPECT_EQ(s.GetImageSize(), CSize(16, 16));
    EXPECT_EQ(shows(), "icon");
    // A bitmap keeps the icon, but hides it.
    EXPECT_TRUE(s.LoadBitmap(kBlueBitmap));
    // The size is still that of the hidden icon. That icon is what comes back below, when the
    // broken bitmap takes the picture away.
    EXPECT_EQ(s.GetImageSize(), CSize(16, 16));
    EXPECT_EQ(shows(), "bitmap");
    // A missing bitmap changes nothing; one that does not decode takes the picture away.
    EXPECT_FALSE(s.LoadBitmap(65001));
    EXPECT_EQ(shows(), "bitmap");
    EXPECT_FALSE(s.LoadBitmap(kBrokenBitmap));
    EXPECT_EQ(shows(), "icon");
    // A picture resource drops the icon; an icon drops the picture.
    EXPECT_TRUE(s.LoadImage(kGreenImage, CXIMAGE_FORMAT_BMP));
    // This is the picture's own size, not the 40 by 40 it is stretched to.
    EXPECT_EQ(s.GetImageSize(), CSize(4, 4));
    EXPECT_EQ(shows(), "image");
    EXPECT_TRUE(s.LoadIcon(kRedIcon, 16, 16));
    EXPECT_EQ(shows(), "icon");
    EXPECT_TRUE(s.LoadImage(u"GREEN", CXIMAGE_FORMAT_BMP));
    EXPECT_EQ(shows(), "image");
    // An icon is loaded first so that the failing LoadImage has something to remove. Unlike
    // LoadBitmap with a missing id, a failing LoadImage or LoadIcon clears what was shown before.
    EXPECT_TRUE(s.LoadIcon(kRedIcon, 16, 16));
    // Failed loads leave neither behind: the text shows.
    EXPECT_FALSE(s.LoadImage(65002, CXIMAGE_FORMAT_PNG));
    EXPECT_EQ(shows(), "text");
    EXPECT_TRUE(s.LoadBitmap(kBlueBitmap));
    EXPECT_FALSE(s.LoadIcon(65003, 16, 16));
    EXPECT_EQ(shows(), "text");
    EXPECT_EQ(s.GetImageSize(), CSize(0, 0));
}

TEST_F(CxStaticTest, AnIconSizeOfMinusOneTakesTheClientSize) {
    CxStatic& s = Static(u"", 0, {10, 10, 50, 34});
    ASSERT_TRUE(s.LoadIcon(kRedIcon, -1, -1));
    // The rectangle from (10,10) to (50,34) gives 40 by 24, and the icon is stretched to fill all
    // of it.
    EXPECT_EQ(s.GetImageSize(), CSize(40, 24));
    EXPECT_EQ(Picture(s).Count(kRed), 40 * 24);
}

TEST_F(CxStaticTest, ASunkenTemplateStaticIsADottedSeparatorHitAsClientArea) {
    CxStatic& line = Static(u"", SS_SUNKEN, {10, 10, 110, 21}, form, WS_EX_STATICEDGE | WS_EX_RIGHT);
    CxStatic& text = Static(u"Текст", 0, {10, 40, 110, 60}, form, 0, 101);
    EXPECT_EQ(line.IsSeparator(), 1);
    EXPECT_EQ(text.IsSeparator(), 0);
    // The mask is WS_EX_STATICEDGE (0x20000) together with WS_EX_RIGHT (0x1000), the two styles
    // the line was created with; attaching the control removes both.
    EXPECT_EQ(line.GetExStyle() & 0x21000u, 0u);
    EXPECT_EQ(line.GetStyle() & SS_TYPEMASK, SS_OWNERDRAW);
    // The static was created without WS_CLIPSIBLINGS, so attaching the control must have added it.
    EXPECT_EQ(text.GetStyle() & (WS_CLIPSIBLINGS | SS_TYPEMASK), WS_CLIPSIBLINGS | SS_OWNERDRAW);

    const ClientPicture p = Picture(line);
    const COLORREF lineColor = app.GetColor(clrWindowText | clrmeLight);
    // For a height of 11 this is row 5. The line has to cover more than a third of that row but
    // not all of it, which makes it dotted, and its colour may appear in no other row.
    const int middle = p.Height() / 2;
    EXPECT_GT(p.Count(lineColor, {0, middle, p.Width(), middle + 1}), p.Width() / 3);
    EXPECT_LT(p.Count(lineColor, {0, middle, p.Width(), middle + 1}), p.Width());
    EXPECT_EQ(p.Count(lineColor), p.Count(lineColor, {0, middle, p.Width(), middle + 1}));
    // The gaps between the dots are the background.
    EXPECT_EQ(p.Count(DialogColor()) + p.Count(lineColor), p.Width() * p.Height());

    // The message takes screen coordinates. The form is a borderless popup at (0,0), so they equal
    // its client coordinates here. HTTRANSPARENT hands the mouse on to the window underneath.
    EXPECT_EQ(line.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(20, 15)), HTCLIENT);
    EXPECT_EQ(text.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(20, 45)), HTTRANSPARENT);
}

TEST_F(CxStaticTest, RightStyleAlignsRightAndCentreStaysLeft) {
    struct Case {
        DWORD style;
        bool right;
    };
    const Case cases[] = {{SS_LEFT, false}, {SS_CENTER, false}, {SS_RIGHT, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        CxStatic& s = Static(u"Да", c.style, {10, 10, 210, 30});
        // The first pass checks the text given at creation, the second the one set at the end of
        // the first, so alignment must survive a change of text.
        for (int pass = 0; pass < 2; ++pass) {
            const RECT box = Picture(s).Bounds(Dark);
            ASSERT_GT(box.right, box.left);
            if (c.right) {
                // The client area is 200 wide: right-aligned text has to end within 5 pixels of
                // the right edge, and its short word has to start beyond 150.
                EXPECT_GE(box.right, 195);
                EXPECT_GT(box.left, 150);
            } else {
                EXPECT_LT(box.left, 5);
                EXPECT_LT(box.right, 60);
            }
            // Setting a text keeps the alignment bits.
            s.SetWindowText(u"Нет");
            // 0xF is SS_OWNERDRAW (0xD) with the SS_RIGHT bit (0x2) added. SS_CENTER (0x1) is
            // already one of the bits of 0xD, so it leaves no trace in the style, and centred text
            // is drawn at the left.
            EXPECT_EQ(s.GetStyle() & SS_TYPEMASK, c.right ? 0xFu : SS_OWNERDRAW);
            CString now;
            s.GetWindowText(now);
            EXPECT_EQ(now, CString(u"Нет"));
        }
        s.DestroyWindow();
    }
}

TEST_F(CxStaticTest, ColoursComeFromTheTheme) {
    CxStatic& s = Static(u"ЖЖЖЖЖЖ", 0, {10, 10, 110, 30});
    ClientPicture p = Picture(s);
    const COLORREF text = ::GetSysColor(COLOR_WINDOWTEXT);
    EXPECT_GT(p.Count(text), 0);
    // The text cells leave the dialog colour around the letters.
    EXPECT_EQ(p.Count(RGB(255, 255, 255)), 0);
    // This is the last pixel of the 100 by 20 client area, well away from the letters.
    EXPECT_EQ(p.At(99, 19), DialogColor());
    EXPECT_GT(p.Count(DialogColor()), 100 * 20 / 2);

    s.EnableWindow(FALSE);
    p = Picture(s);
    const COLORREF grey = app.GetColor(clrWindowText | clrmGrayed);
    // If the theme gave both states the same colour, the two counts below could not tell them
    // apart.
    ASSERT_NE(grey, text);
    EXPECT_EQ(p.Count(text), 0);
    EXPECT_GT(p.Count(grey), 0);
}

TEST_F(CxStaticTest, TheFontIsACopyOfTheParentsOrOfTheApplications) {
    LOGFONT big{};
    app.GetFont(0)->GetLogFont(&big);
    big.lfHeight = -30;
    CFont bigFont;
    bigFont.CreateFontIndirect(&big);
    // Font handles differ between copies, so the tests compare the height to see that a copy has
    // the same font, and the handles to see that it is a copy.
    auto heightOf = [](HFONT h) {
        LOGFONT lf{};
        ::GetObject(h, sizeof lf, &lf);
        return lf.lfHeight;
    };

    // Without a font from the parent: font 0.
    CxStatic& plainFont = Static(u"Ж", 0, {10, 10, 110, 50});
    EXPECT_EQ(heightOf(plainFont.GetFontCopy()), heightOf(*app.GetFont(0)));
    EXPECT_NE(plainFont.GetFontCopy(), static_cast<HFONT>(*app.GetFont(0)));
    const int smallInk = Picture(plainFont).Count(Dark);

    // The form answers with the big font only while the next static is made, which shows that the
    // control asks its parent at that time. The handler refers to a local font, so it is removed
    // right after.
    handlers[form.m_hWnd] = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_GETFONT)
            return reinterpret_cast<LRESULT>(static_cast<HFONT>(bigFont));
        return std::nullopt;
    };
    CxStatic& parentFont = Static(u"Ж", 0, {10, 60, 110, 100}, form, 0, 101);
    handlers.erase(form.m_hWnd);
    EXPECT_EQ(heightOf(parentFont.GetFontCopy()), -30);
    EXPECT_NE(parentFont.GetFontCopy(), static_cast<HFONT>(bigFont));

    // A new font is copied, fitted again and shown at once.
    Picture(plainFont);
    // Makes sure there is a fitted text to lose; otherwise the null after SetFont would prove
    // nothing.
    ASSERT_NE(plainFont.GetDisplayText(), nullptr);
    plainFont.SetFont(&bigFont);
    EXPECT_EQ(plainFont.GetDisplayText(), nullptr);
    EXPECT_EQ(heightOf(plainFont.GetFontCopy()), -30);
    EXPECT_GT(Picture(plainFont).Count(Dark), smallInk * 2);
}

TEST_F(CxStaticTest, ALinkGivesTheHandAndRunsOnAClick) {
    struct Case {
        DWORD style;
        const char16_t* link;
        bool hand;
        bool runs;
    };
    const Case cases[] = {
        {SS_NOTIFY, u"clientcard:42", true, true},
        {SS_NOTIFY, u"", false, false},
        {0, u"clientcard:42", true, false}, // without SS_NOTIFY no click arrives
    };
    // The system cursor is shared, so loading it again gives the same handle and comparing handles
    // is enough.
    const HCURSOR hand = ::LoadCursor(nullptr, IDC_HAND);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.style << " " << c.runs);
        app.links.clear();
        CxStatic& s = Static(u"Ссылка", c.style);
        s.SetLink(c.link);
        ::SetCursor(nullptr);
        // The low word of the last argument is the hit-test code and the high word the mouse
        // message that led to it. The cursor was cleared before, so a hand can only come from this
        // message.
        s.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(s.m_hWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        EXPECT_EQ(::GetCursor() == hand, c.hand);
        s.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        s.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        // Lets anything the click has posted run before the links are counted; without it, an
        // empty list would not prove that no link ran.
        platform::test::RunUntilIdle();
        if (c.runs) {
            EXPECT_EQ(app.links, std::vector<CString>{CString(c.link)});
        } else {
            EXPECT_TRUE(app.links.empty());
        }
        s.DestroyWindow();
    }
}

TEST_F(CxStaticTest, ATextStaticLeavesItsRectangleOutOfTheParentsBackground) {
    statictest::Canvas canvas(400, 300);
    struct Case {
        RECT rect;
        int picture; // 0 none, 1 icon, 2 bitmap
        int answer;
        bool excluded;
    };
    // An answer of 0 with the rectangle excluded means the static paints its own background there.
    // With an icon or a bitmap the answer is 1 and the parent's background is left to cover the
    // whole area.
    const Case cases[] = {
        {{10, 10, 110, 30}, 0, 0, true},
        {{10, 10, 110, 10}, 0, 0, false}, // no height
        {{10, 10, 110, 30}, 1, 1, false},
        {{10, 10, 110, 30}, 2, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        ::SelectClipRgn(canvas.dc(), nullptr);
        CxStatic& s = Static(u"Текст", 0, c.rect);
        if (c.picture == 1) {
            ASSERT_TRUE(s.LoadIcon(kRedIcon, 16, 16));
        } else if (c.picture == 2) {
            ASSERT_TRUE(s.LoadBitmap(kBlueBitmap));
        }
        EXPECT_EQ(s.OnParentEraseBG(CDC::FromHandle(canvas.dc()), &form), c.answer);
        // The point (50,20) lies inside the 10 to 110 by 10 to 30 rectangle. The one at (300,200)
        // lies outside every case and shows that only the static's own area was cut out.
        EXPECT_EQ(::PtVisible(canvas.dc(), 50, 20) == FALSE, c.excluded);
        EXPECT_TRUE(::PtVisible(canvas.dc(), 300, 200));
        s.DestroyWindow();
    }
}

TEST_F(CxStaticTest, InterfaceQueriesAndTheCoWindow) {
    CxStatic& s = Static(u"x");
    // The casts matter: a class with several bases can keep them at different addresses, and each
    // id must give the address of the base it stands for. An id that is not known gives null.
    for (UINT id : {20956u, 20957u, 19230u})
        EXPECT_EQ(s.GetBaseClass(id), static_cast<CWnd*>(&s));
    EXPECT_EQ(s.GetBaseClass(idCoWnd), static_cast<CCoWnd*>(&s));
    EXPECT_EQ(s.GetBaseClass(idBaseClass), static_cast<CBaseClass*>(&s));
    EXPECT_EQ(s.GetBaseClass(19184), nullptr);
    EXPECT_EQ(s.GetCoWndFlags(), kCoWndStaticFlags);
    EXPECT_EQ(CoWndOf(&s), static_cast<CCoWnd*>(&s));
    EXPECT_EQ(s.CreateInplaceWindow(&form, &form), 0);
    s.SetExtendedStyle(0x55);
    EXPECT_EQ(s.GetExtendedStyle(), 0x55u);
}

TEST_F(CxStaticTest, PictureOfTheKindsOfStatics) {
    // The form is made just large enough for the controls below, which keeps the saved picture
    // small.
    form.MoveWindow(0, 0, 320, 200);
    CxStatic& title = Static(u"Клиент", 0, {10, 10, 150, 28});
    CxStatic& cut = Static(u"Очень длинное пояснение, которое не помещается в поле целиком", 0,
                           {10, 34, 150, 66}, form, 0, 101);
    CxStatic& right = Static(u"Сумма", SS_RIGHT, {160, 10, 310, 28}, form, 0, 102);
    Static(u"", SS_SUNKEN, {10, 76, 310, 84}, form, WS_EX_STATICEDGE, 103);
    CxStatic& icon = Static(u"", 0, {10, 94, 42, 126}, form, 0, 104);
    icon.LoadIcon(kRedIcon, 16, 16);
    CxStatic& picture = Static(u"", 0, {52, 94, 84, 126}, form, 0, 105);
    picture.LoadBitmap(kBlueBitmap);
    CxStatic& disabled = Static(u"Недоступно", 0, {160, 94, 310, 112}, form, 0, 106);
    disabled.EnableWindow(FALSE);
    (void)title;
    (void)cut;
    (void)right;
    platform::test::RunUntilIdle();
    ExpectDrawnWindowSound(form.m_hWnd);
    // Each kind shows what it holds: the texts, the icon and the picture, the disabled one greyed.
    CString text;
    // The window text stays whole although the control draws it cut: the shortened version is kept
    // apart, in the display text.
    cut.GetWindowText(text);
    EXPECT_EQ(text, u"Очень длинное пояснение, которое не помещается в поле целиком");
    // SS_OWNERDRAW does not contain the SS_RIGHT bit, so finding it here means that the alignment
    // survived the change to owner drawing.
    EXPECT_NE(right.GetStyle() & SS_RIGHT, 0u);
    EXPECT_FALSE(disabled.IsWindowEnabled());
    const std::filesystem::path out = statictest::PictureFolder();
    // Only the saving is checked here. The file is meant to be looked at, and no stored picture is
    // compared with it.
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(form.m_hWnd, (out / "CxStatic.png").string().c_str()));
}

} // namespace
