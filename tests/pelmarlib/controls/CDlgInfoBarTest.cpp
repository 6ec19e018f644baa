// The information bar: splitting its text, the background picture copied or stretched, the frame,
// the icon, the two upward texts, the remote-session colour, and re-creating a template bar in its
// own window class.

#include "pelmarlib/controls/CDlgInfoBar.h"

#include <memory>
#include <vector>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/controls/CDrawer.h"
#include "tests/pelmarlib/controls/StaticTestSupport.h"
#include "tests/pelmarlib/forms/CoWndTestSupport.h"
#include "tests/platform/afx/AfxTestFixture.h"
#include "tests/support/ControlLayout.h"

namespace {

using statictest::ClientPicture;
using statictest::Light;

// Resource and control numbers private to this test. Tests put their own pictures and icons under
// the first two; numbers such as 65010 and 65011 are used below because nothing is stored under
// them.
constexpr UINT kRedIcon = 7501;
constexpr UINT kPicture = 7502;
constexpr UINT kBarID = 5117;

const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kGreen = RGB(0, 160, 0);
const COLORREF kNavy = RGB(0, 0, 128);

// A bar as it would run in a remote desktop session.
class RemoteInfoBar : public CDlgInfoBar {
public:
    // Runs after the base constructor, so it replaces whatever the base put in the flag, and it is
    // in place before the window exists and paints for the first time.
    RemoteInfoBar() { m_bRemoteSession = 1; }
};

class CDlgInfoBarTest : public afxtest::AfxTest {
protected:
    void SetUp() override {
        AfxTest::SetUp();
        // The style fonts have to be in the application object before a bar paints, and the
        // measuring helpers below fetch the same fonts back by index.
        MakeStartupFonts();
        ASSERT_TRUE(
            form.CreateEx(0, kClass, u"form", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
        // A solid 32 x 32 block, so a fully drawn icon gives exactly 1024 red pixels.
        pictures.Icon(kRedIcon, 32, kRed);
        // The bar's picture is taken from the current resource module.
        ::AfxSetResourceHandle(pictures.Module());
    }
    void TearDown() override {
        ::AfxSetResourceHandle(nullptr);
        // The bar objects go while their parent window still exists; destroying the form first
        // would take their windows away from under them.
        bars.clear();
        form.DestroyWindow();
        AfxTest::TearDown();
    }

    // The fonts and colours the application's start-up makes for the bar.
    void MakeStartupFonts() {
        // A scale of 0 marks a font of fixed height; any other value multiplies the height of the
        // application's font zero.
        struct Font {
            int index;
            LPCWSTR face;
            double scale;
        } const fonts[] = {{asoInfobarBigFont, u"Arial black", 1.6},
                           {asoInfobarSmallFont, u"Arial narrow", 0}};
        for (const Font& f : fonts) {
            LOGFONT lf{};
            // Read afresh on each pass, so the 1.6 applied for the big font does not carry over
            // into the small one.
            app.GetFont(0)->GetLogFont(&lf);
            std::char_traits<char16_t>::copy(lf.lfFaceName, f.face,
                                             std::char_traits<char16_t>::length(f.face) + 1);
            // The cast cuts toward zero: a base height of -12 gives -19.2 and so -19. The fixed
            // -10 is negative as well, which asks GDI for a character height rather than a cell
            // height.
            lf.lfHeight = f.scale != 0 ? static_cast<LONG>(lf.lfHeight * f.scale) : -10;
            // Width 0 lets GDI choose the width that suits the new height; keeping the old one
            // would distort the scaled face.
            lf.lfWidth = 0;
            // Tenths of a degree, counterclockwise: 900 turns the line by 90 degrees, so the text
            // reads upward.
            lf.lfEscapement = 900;
            // Handed over to the application's style table below; the fixture keeps no pointer and
            // does not delete it.
            auto* font = new CFont;
            font->CreateFontIndirect(&lf);
            app.SetAppStyleObject(f.index, font, TRUE);
        }
        // White for both texts, so that their pixels can be counted against the navy pictures of
        // the text tests.
        app.SetAppStyleObject(asoInfobarBigFontColor, static_cast<DWORD>(0xFFFFFF));
        app.SetAppStyleObject(asoInfobarSmallFontColor, static_cast<DWORD>(0xFFFFFF));
    }

    // The default rectangle gives a bar of 50 x 280, the size the expected numbers in most tests
    // are worked out from. The returned reference stays good when the vector grows, because the
    // vector moves the pointers and not the bars.
    template <class Bar = CDlgInfoBar> Bar& MakeBar(CRect rect = CRect(10, 10, 60, 290)) {
        bars.push_back(std::make_unique<Bar>());
        auto& bar = static_cast<Bar&>(*bars.back());
        // EXPECT and not ASSERT, since an ASSERT can't be used in a function that returns a value.
        EXPECT_TRUE(bar.Create(&form, u"", rect, kBarID));
        return bar;
    }
    ClientPicture Picture(CWnd& w) {
        // Painting waits in the message queue, so the queue is run dry before the pixels are read.
        platform::test::RunUntilIdle();
        return ClientPicture(form.m_hWnd, w.m_hWnd);
    }
    // The screen height of a turned font's lines: how wide its text stands on the screen.
    int LineWidthOnScreen(int nFontIndex) {
        HDC dc = ::CreateCompatibleDC(nullptr);
        ::SelectObject(dc, static_cast<CFont*>(app.GetAppStyleObject(nFontIndex))->m_hObject);
        TEXTMETRIC tm{};
        ::GetTextMetrics(dc, &tm);
        ::DeleteDC(dc);
        // Line height is measured across the writing direction, and after the quarter turn that
        // direction is horizontal on the screen.
        return tm.tmHeight;
    }
    // The text extent is measured along the baseline without regard to the font's turn, so cx is
    // the number of screen rows the turned text covers.
    int LengthOnScreen(int nFontIndex, const CString& text) {
        HDC dc = ::CreateCompatibleDC(nullptr);
        ::SelectObject(dc, static_cast<CFont*>(app.GetAppStyleObject(nFontIndex))->m_hObject);
        SIZE size{};
        ::GetTextExtentPoint32(dc, text.GetString(), text.GetLength(), &size);
        ::DeleteDC(dc);
        return size.cx;
    }

    // Members are destroyed in reverse order: the bars first, then the pictures and the form, and
    // the application object last, as it holds the fonts and colours the others draw with.
    CPelmarApp app;
    cowndtest::CCoTestForm form;
    statictest::PictureModule pictures;
    std::vector<std::unique_ptr<CDlgInfoBar>> bars;
};

TEST_F(CDlgInfoBarTest, TheTextSplitsAtTheFirstLineFeed) {
    struct Case {
        const char16_t* text;
        const char16_t* title;
        const char16_t* details;
    };
    // The rules in the table: a second line feed stays in the details, a text without a line feed
    // serves as both title and details, and a leading line feed leaves the title empty.
    const Case cases[] = {
        {u"Тренинг\nРедактирование отчета по тренингу", u"Тренинг", u"Редактирование отчета по тренингу"},
        {u"Клиент\nКарта\nклиента", u"Клиент", u"Карта\nклиента"},
        {u"Справочник", u"Справочник", u"Справочник"},
        {u"\nТолько пояснение", u"", u"Только пояснение"},
        {u"", u"", u""},
    };
    // One bar takes all the texts in turn, so the empty text at the end also shows that both parts
    // of the previous text are cleared.
    CDlgInfoBar& bar = MakeBar();
    for (const Case& c : cases) {
        bar.SetString(c.text);
        EXPECT_EQ(bar.GetTitle(), CString(c.title));
        EXPECT_EQ(bar.GetDetails(), CString(c.details));
    }
    // A bar without a window still splits its text; nothing here may depend on a window handle.
    CDlgInfoBar unshown;
    unshown.SetString(u"Без окна\nничего не рисуется");
    EXPECT_EQ(unshown.GetTitle(), CString(u"Без окна"));
    // SetIcon was not called, so this is the icon number a new bar starts with.
    EXPECT_EQ(unshown.GetIconID(), 128u);
}

TEST_F(CDlgInfoBarTest, WithoutAPictureTheBarStaysWhite) {
    CDlgInfoBar& bar = MakeBar();
    bar.SetString(u"Тренинг\nРедактирование отчета");
    bar.SetIcon(kRedIcon);
    ClientPicture p = Picture(bar);
    // All 14000 pixels of the client area are white, so without a picture the frame, the icon and
    // the texts stay away too, although a text and an icon are set.
    EXPECT_EQ(p.Count(RGB(255, 255, 255)), 50 * 280);
    // A picture that is not there is a failed load.
    EXPECT_EQ(bar.LoadImageW(65010), 0);
    p = Picture(bar);
    EXPECT_EQ(p.Count(RGB(255, 255, 255)), 50 * 280);
}

TEST_F(CDlgInfoBarTest, ThePictureIsCopiedOrStretchedWhenItIsNarrowerOrLower) {
    // A red 10 x 10 square at the top left of a green picture, on a 50 x 280 bar.
    auto square = [](int x, int y) { return x < 10 && y < 10 ? kRed : kGreen; };
    // The two points are probes on the bar: one that must fall inside the red square after copying
    // or stretching, and one just outside it.
    struct Case {
        int width;
        int height;
        POINT red;
        POINT green;
    };
    // A 25 x 140 picture doubles both ways, so the square becomes 20 x 20: (15, 15) is red and
    // (25, 25) green. At 25 x 400 it becomes 20 wide and 10 high, at 100 x 140 it is 10 wide and
    // 20 high, which is why the probes swap sides.
    const Case cases[] = {
        {100, 400, {5, 5}, {15, 5}},   // larger: copied at its size
        {25, 140, {15, 15}, {25, 25}}, // smaller: stretched twice in both directions
        {25, 400, {15, 5}, {5, 15}},   // narrower only: 25 x 280 of it stretched across
        {100, 140, {5, 15}, {15, 5}},  // lower only: 50 x 140 of it stretched down
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        // The same number is filled again with the next size, so the bar has to be made and loaded
        // after this line.
        pictures.Bitmap(kPicture, c.width, c.height, square);
        CDlgInfoBar& bar = MakeBar();
        // Without text and icon no other drawing can cover the probes.
        bar.SetString(u"");
        bar.SetIcon(0);
        ASSERT_EQ(bar.LoadImageW(kPicture), 1);
        const ClientPicture p = Picture(bar);
        EXPECT_EQ(p.At(c.red.x, c.red.y), kRed);
        EXPECT_EQ(p.At(c.green.x, c.green.y), kGreen);
        // Lies outside an unstretched 25 x 140 picture, so green here shows that the picture
        // covers the bar and is not merely placed at the top left.
        EXPECT_EQ(p.At(30, 200), kGreen);
        // The bars of all passes share one place on the form, so the old window goes before the
        // next is photographed. Its object stays in the vector until TearDown.
        bar.DestroyWindow();
    }
}

TEST_F(CDlgInfoBarTest, TheFrameIsLightAtTheTopLeftAndDarkAtTheBottomRight) {
    // Larger than the bar in both directions and of one colour, so it is copied unstretched and
    // anything that isn't navy belongs to the frame.
    pictures.Bitmap(kPicture, 60, 300, [](int, int) { return kNavy; });
    CDlgInfoBar& bar = MakeBar();
    bar.SetString(u"");
    bar.SetIcon(0);
    ASSERT_EQ(bar.LoadImageW(kPicture), 1);
    const ClientPicture p = Picture(bar);
    const COLORREF white = RGB(255, 255, 255);
    const COLORREF black = RGB(0, 0, 0);
    const COLORREF dialog = app.GetColor(clrDialog);
    const int w = 50;
    const int h = 280;
    struct Case {
        int x;
        int y;
        COLORREF color;
    };
    // On the 50 x 280 bar the outermost right column (49) and bottom row (279) are black, except
    // that their first two pixels have the dialog colour. The white line runs along the top and
    // left edges and also just inside the black one, at column 48 and row 278, so navy begins
    // again at (47, 277).
    const Case cases[] = {
        {0, 0, white},      {0, 100, white},    {20, 0, white},      {w - 2, 100, white},
        {20, h - 2, white}, {w - 1, 0, dialog}, {w - 1, 1, dialog},  {0, h - 1, dialog},
        {1, h - 1, dialog}, {w - 1, 2, black},  {w - 1, 100, black}, {w - 1, h - 1, black},
        {2, h - 1, black},  {20, h - 1, black}, {20, 100, kNavy},    {w - 3, h - 3, kNavy},
    };
    for (const Case& c : cases)
        EXPECT_EQ(p.At(c.x, c.y), c.color) << c.x << ", " << c.y;
}

TEST_F(CDlgInfoBarTest, TheIconStandsCentredTenPixelsAboveTheBottom) {
    pictures.Bitmap(kPicture, 60, 300, [](int, int) { return kNavy; });
    struct Case {
        UINT icon;
        bool shown;
    };
    // An icon number without a resource and the number 0 both have to leave the picture untouched,
    // without failing the paint.
    const Case cases[] = {{kRedIcon, true}, {65011, false}, {0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.icon);
        CDlgInfoBar& bar = MakeBar();
        bar.SetString(u"");
        bar.SetIcon(c.icon);
        ASSERT_EQ(bar.LoadImageW(kPicture), 1);
        const ClientPicture p = Picture(bar);
        // Works out to columns 9 to 41 and rows 238 to 270, right and bottom exclusive.
        const RECT box{(50 - 32) / 2, 280 - 10 - 32, (50 - 32) / 2 + 32, 280 - 10};
        EXPECT_EQ(p.Count(kRed, box), c.shown ? 32 * 32 : 0);
        // The total equals the count in the box, so no part of the icon is drawn elsewhere.
        EXPECT_EQ(p.Count(kRed), p.Count(kRed, box));
        bar.DestroyWindow();
    }
}

TEST_F(CDlgInfoBarTest, TheDetailsStandAtTheRightEdgeAndTheTitleLeftOfThem) {
    pictures.Bitmap(kPicture, 60, 300, [](int, int) { return kNavy; });
    const CString title = u"Тренинг";
    const CString details = u"Редактирование";
    // The flag marks a text without a line feed, which is drawn in both places: small as the
    // details and big as the title.
    struct Case {
        CString text;
        bool twice;
    };
    const Case cases[] = {{title + u"\n" + details, false}, {title, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.twice);
        CDlgInfoBar& bar = MakeBar();
        bar.SetIcon(0);
        bar.SetString(c.text);
        ASSERT_EQ(bar.LoadImageW(kPicture), 1);
        const ClientPicture p = Picture(bar);
        // Inside the frame: the right edge is the last column before the dark line.
        const int right = 50 - 1;
        // Counted from the right edge inward. With a small line of 12 and a big one of 20, the
        // details would start at 49 - 12 - 5 = 32 and the title at 32 - 20 = 12.
        const int detailsX = right - LineWidthOnScreen(asoInfobarSmallFont) - 5;
        const int titleX = detailsX - LineWidthOnScreen(asoInfobarBigFont);
        // Leaves out the white frame lines at columns 0 and 48 and rows 0 and 278, which would
        // otherwise be counted as text.
        const RECT inside{1, 1, 50 - 2, 280 - 2};
        const RECT detailsBand{detailsX, 1, right - 1, 280 - 2};
        const RECT titleBand{titleX, 1, detailsX, 280 - 2};
        // A low bar, enough to tell text from a few stray pixels without depending on the exact
        // glyph shapes.
        EXPECT_GT(p.Count(Light, detailsBand), 20);
        EXPECT_GT(p.Count(Light, titleBand), 20);
        // With no light pixel left over, nothing is drawn to the left of the title or in the five
        // pixel gap beside the details' line.
        EXPECT_EQ(p.Count(Light, inside), p.Count(Light, detailsBand) + p.Count(Light, titleBand));
        // Both read upward from five pixels below the top edge.
        const CString shownDetails = c.twice ? title : details;
        const int detailsLength = LengthOnScreen(asoInfobarSmallFont, shownDetails);
        const int titleLength = LengthOnScreen(asoInfobarBigFont, title);
        // A text that fits takes the rows from 5 to 5 plus its length; below that the band must be
        // empty, with two rows of slack for glyph edges.
        EXPECT_EQ(p.Count(Light, {detailsX, 5 + detailsLength + 2, right - 1, 280 - 2}), 0);
        EXPECT_EQ(p.Count(Light, {titleX, 5 + titleLength + 2, detailsX, 280 - 2}), 0);
        EXPECT_EQ(p.Count(Light, {1, 1, 50 - 2, 4}), 0);
        bar.DestroyWindow();
    }
}

TEST_F(CDlgInfoBarTest, ATextLongerThanTheBarStartsAtTheBottomAndIsCutAtTheTop) {
    pictures.Bitmap(kPicture, 60, 300, [](int, int) { return kNavy; });
    // A bar of only 50 x 100, too low for the details text below.
    CDlgInfoBar& bar = MakeBar(CRect(10, 10, 60, 110));
    bar.SetIcon(0);
    bar.SetString(u"Заголовок\nОчень длинное пояснение, которое не помещается в полосу");
    ASSERT_EQ(bar.LoadImageW(kPicture), 1);
    const ClientPicture p = Picture(bar);
    const int right = 50 - 1;
    const int detailsX = right - LineWidthOnScreen(asoInfobarSmallFont) - 5;
    const RECT band{detailsX, 1, right - 1, 100 - 2};
    // Finds the smallest box around the light pixels of the details band. With no light pixel at
    // all it stays all zeros, and the check of its bottom edge then fails.
    const RECT ink = [&] {
        RECT box{0, 0, 0, 0};
        bool any = false;
        for (int y = band.top; y < band.bottom; ++y)
            for (int x = band.left; x < band.right; ++x)
                if (Light(p.At(x, y))) {
                    // The first pixel has to replace the zero box; taking the minimum with it
                    // would hold left and top at 0.
                    box = any ? RECT{std::min(box.left, static_cast<LONG>(x)),
                                     std::min(box.top, static_cast<LONG>(y)),
                                     std::max(box.right, static_cast<LONG>(x + 1)),
                                     std::max(box.bottom, static_cast<LONG>(y + 1))}
                              : RECT{x, y, x + 1, y + 1};
                    any = true;
                }
        return box;
    }();
    EXPECT_LE(ink.top, 3);     // runs on past the top
    EXPECT_GE(ink.bottom, 85); // begins near the bottom edge of the client area
}

TEST_F(CDlgInfoBarTest, InARemoteSessionTheDarkDialogColourReplacesThePicture) {
    pictures.Bitmap(kPicture, 60, 300, [](int, int) { return kGreen; });
    // The picture is there and loads with success, so its absence on the screen comes from the
    // remote flag alone.
    auto& bar = MakeBar<RemoteInfoBar>();
    bar.SetString(u"");
    bar.SetIcon(0);
    ASSERT_EQ(bar.LoadImageW(kPicture), 1);
    const ClientPicture p = Picture(bar);
    EXPECT_EQ(p.Count(kGreen), 0);
    EXPECT_EQ(p.At(20, 100), app.GetColor(clrDialog | clrmeDark));
}

TEST_F(CDlgInfoBarTest, CreatingMakesAVisibleChildOfItsOwnClassWithFontZero) {
    CDlgInfoBar& bar = MakeBar();
    EXPECT_EQ(bar.IsCreated(), 1);
    EXPECT_NE(bar.GetStyle() & WS_VISIBLE, 0u);
    EXPECT_NE(bar.GetStyle() & WS_CHILD, 0u);
    char16_t name[64] = {};
    ::GetClassName(bar.m_hWnd, name, 64);
    EXPECT_EQ(CString(name), CString(u"CDlgInfoBar"));
    EXPECT_NE(::GetClassLong(bar.m_hWnd, GCL_STYLE) & CS_DBLCLKS, 0u);
    // The fonts are compared by their description, as the bar is asked for a copy and the handles
    // need not be equal.
    LOGFONT got{};
    LOGFONT zero{};
    ::GetObject(bar.GetFontCopy(), sizeof got, &got);
    app.GetFont(0)->GetLogFont(&zero);
    EXPECT_EQ(got.lfHeight, zero.lfHeight);
    EXPECT_EQ(CString(got.lfFaceName), CString(zero.lfFaceName));
    EXPECT_EQ(bar.GetBaseClass(20956), static_cast<CWnd*>(&bar));
    EXPECT_TRUE(RUNTIME_CLASS(CDlgInfoBar)->IsDerivedFrom(RUNTIME_CLASS(CxStatic)));
    // Creation by run-time class, the way the framework makes objects dynamically; the caller owns
    // the result.
    std::unique_ptr<CObject> made(RUNTIME_CLASS(CDlgInfoBar)->CreateObject());
    EXPECT_NE(dynamic_cast<CDlgInfoBar*>(made.get()), nullptr);
}

TEST_F(CDlgInfoBarTest, ATemplateBarIsRecreatedInItsOwnClassInItsPlace) {
    struct Case {
        bool first; // the bar is the first child of the form
    };
    for (const Case& c : {Case{false}, Case{true}}) {
        SCOPED_TRACE(c.first);
        // Makes raw child windows like those a dialog template yields, turning the rectangle's
        // edges into position and size.
        auto make = [&](LPCWSTR cls, LPCWSTR text, RECT r, UINT id) {
            return ::CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE, r.left, r.top, r.right - r.left,
                                    r.bottom - r.top, form.m_hWnd,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        };
        // When the bar comes first this stays null, which is also what GetWindow returns for a
        // window with no sibling before it, so one check serves both cases.
        HWND before = c.first ? nullptr : make(u"STATIC", u"before", {100, 10, 200, 30}, 101);
        HWND old = make(u"STATIC", u"Тренинг", {5, 6, 45, 206}, kBarID);
        HWND after = make(u"STATIC", u"after", {100, 40, 200, 60}, 102);
        bars.push_back(std::make_unique<CDlgInfoBar>());
        CDlgInfoBar& bar = *bars.back();
        // Subclassing just hides the template window; the replacement is made later, when the
        // message queue runs.
        ASSERT_TRUE(bar.SubclassWindow(old));
        EXPECT_FALSE(::IsWindowVisible(old));
        EXPECT_EQ(bar.IsCreated(), 0);

        platform::test::RunUntilIdle();
        // The same object now holds a different window: the old handle is dead, while number,
        // text, place and visibility have been carried over.
        ASSERT_NE(bar.m_hWnd, nullptr);
        EXPECT_NE(bar.m_hWnd, old);
        EXPECT_FALSE(::IsWindow(old));
        EXPECT_EQ(bar.IsCreated(), 1);
        char16_t name[64] = {};
        ::GetClassName(bar.m_hWnd, name, 64);
        EXPECT_EQ(CString(name), CString(u"CDlgInfoBar"));
        EXPECT_EQ(bar.GetDlgCtrlID(), static_cast<int>(kBarID));
        CString text;
        bar.GetWindowText(text);
        EXPECT_EQ(text, CString(u"Тренинг"));
        CRect rect;
        bar.GetWindowRect(&rect);
        // The form's client coordinates are the ones the template window was created with.
        form.ScreenToClient(&rect);
        EXPECT_EQ(rect, CRect(5, 6, 45, 206));
        EXPECT_TRUE(::IsWindowVisible(bar.m_hWnd));
        // The neighbours on both sides stay the same, so the bar keeps its place in the sibling
        // order, which is also the tab order.
        EXPECT_EQ(::GetWindow(bar.m_hWnd, GW_HWNDPREV), before);
        EXPECT_EQ(::GetWindow(bar.m_hWnd, GW_HWNDNEXT), after);

        // Once in its own class a second request keeps the window.
        const HWND now = bar.m_hWnd;
        bar.SendMessage(WM_INFOBAR_RECREATE, 0, 0);
        EXPECT_EQ(bar.m_hWnd, now);

        // The next pass expects no sibling before the bar, so no child may be left on the form.
        bar.DestroyWindow();
        if (before != nullptr)
            ::DestroyWindow(before);
        ::DestroyWindow(after);
    }
}

TEST_F(CDlgInfoBarTest, PictureOfABarBesideAForm) {
    form.MoveWindow(0, 0, 360, 240);
    // A soft gradient that stays within a byte: the last pixel (79, 399) gives 10 + 19, 40 + 49
    // and 120 + 99.
    pictures.Bitmap(kPicture, 80, 400, [](int x, int y) { return RGB(10 + x / 4, 40 + y / 8, 120 + y / 4); });
    pictures.Icon(kRedIcon, 32, RGB(230, 120, 30));
    CDlgInfoBar& bar = MakeBar(CRect(0, 0, 64, 240));
    bar.SetString(u"Тренинг\nРедактирование отчета по тренингу");
    bar.SetIcon(kRedIcon);
    ASSERT_EQ(bar.LoadImageW(kPicture), 1);
    CxStatic label;
    ASSERT_TRUE(label.Create(u"Тема тренинга", WS_CHILD | WS_VISIBLE, CRect(80, 20, 340, 40), &form, 200));
    platform::test::RunUntilIdle();
    ExpectDrawnWindowSound(form.m_hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(
        form.m_hWnd, (statictest::PictureFolder() / "CDlgInfoBar.png").string().c_str()));
    // The label is a local object whose parent is the form, so its window goes here, before the
    // object does and before TearDown destroys the form.
    label.DestroyWindow();
}

} // namespace
