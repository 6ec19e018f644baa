// The HTML drawer in a window: hyperlinks with hover and click, the owner's callbacks and the URL
// processor; icons, strips, images and strings from the resources with shadows and animation;
// sources markup must not reach; embedded controls made once with stable ids.

#include "pelmarlib/html/CPPHtmlDrawer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/controls/CDrawer.h"
#include "pelmarlib/html/CPPToolTip.h"
#include "platform/base/crt/Locale.h"
#include "platform/base/res/StringTable.h"
#include "platform/win/gdi/ObjectTable.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/pelmarlib/controls/StaticTestSupport.h"
#include "tests/pelmarlib/forms/CoWndTestSupport.h"
#include "tests/pelmarlib/html/HtmlDrawerTestSupport.h"
#include "tests/platform/afx/AfxTestFixture.h"
#include "tests/support/ControlLayout.h"

namespace {

constexpr UINT kRepaintMsg = WM_APP + 1;
constexpr UINT kLinkMsg = WM_APP + 2;

// The drawer's owner: paints the prepared text and records the drawer's messages.
class HtmlPanel : public CWnd {
public:
    // Not owned. While it is null, WM_PAINT goes to the base class, so the panel can exist before
    // its drawer is attached and after it is detached.
    CPPHtmlDrawer* m_pDrawer = nullptr;
    std::vector<std::pair<UINT, std::string>> m_messages;

protected:
    // Both recorded messages carry their data in wParam: a link number for the repaint message and
    // a string pointer for the link message. They are stored as text so that one list can hold
    // both kinds in order of arrival.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_PAINT && m_pDrawer != nullptr) {
            PAINTSTRUCT ps{};
            HDC dc = ::BeginPaint(m_hWnd, &ps);
            RECT rc{};
            ::GetClientRect(m_hWnd, &rc);
            ::FillRect(dc, &rc, ::GetSysColorBrush(COLOR_INFOBK));
            ::InflateRect(&rc, -4, -4);
            // The rectangle was shrunk by 4 on each side, which leaves a margin of plain
            // background that the pixel checks use as a reference.
            m_pDrawer->DrawPreparedOutput(dc, &rc, &ps);
            ::EndPaint(m_hWnd, &ps);
            return 0;
        }
        if (message == kRepaintMsg) {
            // The casts restore the sign of a negative number passed through the unsigned wParam,
            // so -2 is recorded as "-2".
            m_messages.emplace_back(message, std::to_string(static_cast<int>(static_cast<INT_PTR>(wParam))));
            return 0;
        }
        if (message == kLinkMsg) {
            // Copies the string while the message is being handled, so the record does not depend
            // on the sender's buffer.
            m_messages.emplace_back(message, CString(reinterpret_cast<LPCTSTR>(wParam)).ToUtf8());
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Logs the addresses passed to it and answers with m_bHandle, which is TRUE unless a test changes
// it.
class RecordingProcessor : public CPPHtmlDrawer_UrlProcessor {
public:
    BOOL m_bHandle = TRUE;
    std::vector<std::string> m_urls;
    BOOL ProcessUrl(LPCTSTR pszUrl) override {
        m_urls.push_back(CString(pszUrl).ToUtf8());
        return m_bHandle;
    }
};

class HtmlDrawerWindowTest : public afxtest::AfxTest {
protected:
    void SetUp() override {
        AfxTest::SetUp();
        ASSERT_TRUE(
            panel.CreateEx(0, kClass, u"panel", WS_POPUP | WS_VISIBLE, CRect(0, 0, 360, 200), nullptr, 0));
        panel.m_pDrawer = &drawer;
    }
    void TearDown() override {
        // Detached before the window is destroyed, so a paint arriving during destruction does not
        // reach the drawer.
        panel.m_pDrawer = nullptr;
        panel.DestroyWindow();
        AfxTest::TearDown();
        platform::ResetCrtLocale();
    }
    // Prepares in the panel's DC and paints the panel; the drawer's origin is (4, 4).
    SIZE Show(const char16_t* html) {
        HDC dc = ::GetDC(panel.m_hWnd);
        SIZE size{};
        drawer.PrepareOutput(dc, html, &size);
        ::ReleaseDC(panel.m_hWnd, dc);
        // PrepareOutput only lays the text out; the pixels and the embedded controls are checked
        // after this paint.
        Repaint();
        return size;
    }
    // UpdateWindow delivers WM_PAINT before it returns, so callers can read pixels straight away.
    void Repaint() {
        ::InvalidateRect(panel.m_hWnd, nullptr, TRUE);
        ::UpdateWindow(panel.m_hWnd);
    }
    // Lays out with the fixture's own drawer, so settings such as the image shadow, the image list
    // or a loaded module affect the size. The canvas is just a device context: sizes larger than
    // its 10 x 10 pixels are still reported in full.
    SIZE Measure(const CString& html) {
        htmltest::Canvas c(10, 10);
        SIZE size{};
        drawer.PrepareOutput(c.dc(), html.GetString(), &size);
        return size;
    }
    // The rectangle is in the panel's client coordinates, the same ones that OnSetCursor and
    // OnLButtonDown take.
    POINT CentreOfLink(int i) const {
        RECT r{};
        drawer.GetHyperlinkRect(i, &r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    // Members are built in this order and destroyed in reverse, so the application object exists
    // before the window and the drawer and outlives both.
    CPelmarApp app;
    HtmlPanel panel;
    CPPHtmlDrawer drawer;
};

TEST_F(HtmlDrawerWindowTest, HoverRepaintsOnceAndClicksReachTheOwnerThenTheProcessor) {
    drawer.SetCallbackRepaint(panel.m_hWnd, kRepaintMsg);
    drawer.SetCallbackHyperlink(panel.m_hWnd, kLinkMsg);
    RecordingProcessor processor;
    drawer.SetUrlProcessor(&processor);
    Show(u"<a msg=one>first link</a> and <a href=two>second link</a> <a>none</a>");
    POINT a = CentreOfLink(0);
    POINT b = CentreOfLink(1);
    POINT none = CentreOfLink(2);
    // Inside the 360 x 200 panel but well away from the single line of text.
    POINT outside{300, 150};

    EXPECT_TRUE(drawer.OnSetCursor(&a)); // a target and a hand cursor
    drawer.OnSetCursor(&a);              // moving within one link sends nothing more
    drawer.OnSetCursor(&b);              // straight onto another: once, with its number
    drawer.OnSetCursor(&outside);
    drawer.OnSetCursor(&outside);
    EXPECT_FALSE(drawer.OnSetCursor(&none)); // an empty target sets no cursor, but is hovered
    // Six cursor moves give four messages, since repeats within a link or outside the links are
    // silent. Leaving all links is reported as -2, whereas PtInHyperlink answers -1 for a point on
    // no link.
    const std::vector<std::pair<UINT, std::string>> hovers = {
        {kRepaintMsg, "0"}, {kRepaintMsg, "1"}, {kRepaintMsg, "-2"}, {kRepaintMsg, "2"}};
    EXPECT_EQ(panel.m_messages, hovers);
    EXPECT_EQ(drawer.PtInHyperlink(&outside), -1);

    // Drops the hover records so that the clicks can be compared on their own.
    panel.m_messages.clear();
    drawer.OnLButtonDown(&a); // a message link: the owner's message, then the processor
    drawer.OnLButtonDown(&b); // an address: the processor only
    drawer.OnLButtonDown(&none);
    drawer.OnLButtonDown(&outside);
    // Four clicks leave one owner message and two processor calls: the empty link and the point
    // outside reach neither.
    const std::vector<std::pair<UINT, std::string>> clicks = {{kLinkMsg, "one"}};
    EXPECT_EQ(panel.m_messages, clicks);
    EXPECT_EQ(processor.m_urls, (std::vector<std::string>{"one", "two"}));

    // The hovered link is drawn with "a:hover": underlined, so its area's lowest rows get ink.
    drawer.SetCallbackRepaint(nullptr, kRepaintMsg);
    // Counts the pixels in the lowest four rows of a link that differ from the background. The
    // reference pixel (1, 1) lies in the panel's 4-pixel margin, which the text does not touch.
    auto inkBelow = [&](int link) {
        RECT r{};
        drawer.GetHyperlinkRect(link, &r);
        HDC dc = ::GetDC(panel.m_hWnd);
        const COLORREF bk = ::GetPixel(dc, 1, 1);
        int n = 0;
        for (int y = r.bottom - 4; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                n += ::GetPixel(dc, x, y) != bk ? 1 : 0;
            }
        }
        ::ReleaseDC(panel.m_hWnd, dc);
        return n;
    };
    // Moves off the links first, so that the count for link 0 is taken in its normal style.
    drawer.OnSetCursor(&outside);
    Repaint();
    const int plain = inkBelow(0);
    drawer.OnSetCursor(&a);
    Repaint();
    // The underline runs along the whole link, so it must add clearly more than a few stray
    // pixels.
    EXPECT_GT(inkBelow(0), plain + 20);
    // With the repaint callback detached, the hover moves above sent nothing, and the one entry
    // left is the click on "one".
    EXPECT_EQ(panel.m_messages.size(), 1u);
}

TEST_F(HtmlDrawerWindowTest, EmbeddedControlsAreMadeOnceWithStableIds) {
    drawer.SetWindow(&panel);
    // Controls without an id of their own are numbered from 100 in the order of the markup: the
    // check boxes get 100 and 101, the input 102. The radio buttons keep their explicit 5 and 6.
    drawer.SetStartID(100);
    Show(u"<radio id=5 title=A checked> <radio id=6 title=B><br><check title=C><check title=D><br>"
         u"<input name=code size=10 value=abc>");
    CWnd* a = drawer.GetControl(5u);
    CWnd* b = drawer.GetControl(6u);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(::SendMessage(a->m_hWnd, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(::SendMessage(b->m_hWnd, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // The low four bits of a button's style hold its type; the other bits are masked off.
    EXPECT_EQ(a->GetStyle() & 0xF, static_cast<DWORD>(BS_AUTORADIOBUTTON));
    EXPECT_EQ(::GetParent(a->m_hWnd), panel.m_hWnd);
    CWnd* c = drawer.GetControl(100u);
    CWnd* d = drawer.GetControl(101u);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(c->GetStyle() & 0xF, static_cast<DWORD>(BS_AUTOCHECKBOX));
    CWnd* edit = drawer.GetControl(u"code");
    ASSERT_NE(edit, nullptr);
    // A name and a number lead to the same control object.
    EXPECT_EQ(edit, drawer.GetControl(102u));
    CString text;
    edit->GetWindowText(text);
    EXPECT_EQ(text, CString(u"abc"));
    CRect r;
    edit->GetWindowRect(&r);
    // The size attribute counts characters, so ten of them give ten times the per-character step.
    EXPECT_EQ(r.Width(), 10 * (GetMetrics(7) + 1));
    EXPECT_EQ(r.Height(), GetMetrics(6));
    // The window handle is kept because it shows whether the control was made again: a rebuilt one
    // would have a different handle.
    const HWND hA = a->m_hWnd;

    // Repaints and a new preparation find the same controls.
    Repaint();
    Show(u"<radio id=5 title=A checked> <radio id=6 title=B><br><check title=C><check title=D><br>"
         u"<input name=code size=10 value=abc>");
    EXPECT_EQ(drawer.GetControl(5u)->m_hWnd, hA);
    // Had the second preparation continued the numbering instead of reusing it, 103 would now
    // exist.
    EXPECT_EQ(drawer.GetControl(103u), nullptr);
    platform::test::RunUntilIdle();
    const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
    // Pictures go to the folder named by the environment variable, or to "test-output" under the
    // current directory if it is not set. An existing folder is fine for create_directories.
    const std::filesystem::path out = std::filesystem::path(dir != nullptr ? dir : "test-output");
    std::filesystem::create_directories(out);
    ExpectDrawnWindowSound(panel.m_hWnd);
    EXPECT_TRUE(
        platform::SaveTopLevelWindowPng(panel.m_hWnd, (out / "HtmlDrawerControls.png").string().c_str()));
}

TEST_F(HtmlDrawerWindowTest, ACheckBoxWithALongCaptionWrapsInsideItsCell) {
    drawer.SetWindow(&panel);
    // The panel's 360 pixels less the 4-pixel margin on both sides.
    drawer.SetMaxWidth(352);
    const SIZE size =
        Show(u"<table><tr><td width=150><check id=9 title='Move the cursor to the right inside the "
             u"table when Tab is pressed'></td></tr><tr><td><check id=10 title=Short></td></tr>"
             u"</table>");
    CWnd* wrapped = drawer.GetControl(9u);
    CWnd* shortOne = drawer.GetControl(10u);
    ASSERT_NE(wrapped, nullptr);
    ASSERT_NE(shortOne, nullptr);
    CRect cell;
    wrapped->GetWindowRect(&cell);
    // GetWindowRect gives screen coordinates; they are converted so that they compare with
    // positions inside the panel.
    panel.ScreenToClient(&cell);
    // Inside the cell's 150 pixels of content (the drawer's origin is 4, padding 2), on several lines.
    EXPECT_LE(cell.right, 4 + 2 + 150);
    // GetMetrics(5) is the height of a one-line check box, as the short caption confirms below, so
    // twice that means the caption has wrapped.
    EXPECT_GE(cell.Height(), 2 * GetMetrics(5));
    EXPECT_NE(wrapped->GetStyle() & BS_MULTILINE, 0u);
    // The measured height must include the wrapped control, or the rows below it would be placed
    // too high.
    EXPECT_GE(size.cy, cell.Height());
    // The short caption keeps one line; its row comes below the wrapped one.
    CRect below;
    shortOne->GetWindowRect(&below);
    panel.ScreenToClient(&below);
    EXPECT_EQ(below.Height(), GetMetrics(5));
    EXPECT_GE(below.top, cell.bottom);
    platform::test::RunUntilIdle();
    const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
    const std::filesystem::path out = std::filesystem::path(dir != nullptr ? dir : "test-output");
    std::filesystem::create_directories(out);
    ExpectDrawnWindowSound(panel.m_hWnd);
    EXPECT_TRUE(
        platform::SaveTopLevelWindowPng(panel.m_hWnd, (out / "HtmlDrawerLongCheck.png").string().c_str()));
}

TEST_F(HtmlDrawerWindowTest, AControlsCommentBecomesItsTipInTheDialog) {
    // Three levels of windows: the dialog holds the text panel, and the panel is the parent of the
    // controls. The tip has to end up in the dialog's tooltip object, not in the panel that owns
    // the drawer.
    cowndtest::CCoTestDialog dialog;
    ASSERT_TRUE(
        dialog.CreateEx(0, kClass, u"dialog", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
    HtmlPanel text;
    ASSERT_TRUE(text.Create(kClass, u"text", WS_CHILD | WS_VISIBLE, CRect(10, 10, 290, 90), &dialog, 50));
    CPPHtmlDrawer inner;
    text.m_pDrawer = &inner;
    inner.SetWindow(&text);
    HDC dc = ::GetDC(text.m_hWnd);
    SIZE size{};
    inner.PrepareOutput(dc, u"<check id=7 title=Remember comment=\"Keeps the name\"><input id=8 comment=x>",
                        &size);
    ::ReleaseDC(text.m_hWnd, dc);
    CWnd* check = inner.GetControl(7u);
    ASSERT_NE(check, nullptr);
    // The title forms the first line of the tip and the comment the second.
    EXPECT_EQ(dialog.GetToolTip()->GetToolText(check), CString(u"Remember\nKeeps the name"));
    // This input has a comment but no title, and must still get a tip.
    EXPECT_FALSE(dialog.GetToolTip()->GetToolText(inner.GetControl(8u)).IsEmpty());
    // The drawer is a local declared after the panel and so is destroyed first; the panel must let
    // go of it before that. The child window is then closed ahead of its parent.
    text.m_pDrawer = nullptr;
    text.DestroyWindow();
    dialog.DestroyWindow();
}

TEST_F(HtmlDrawerWindowTest, ControlsNeedAnOwningWindowAndAreBounded) {
    // With no owning window set, the tag creates nothing and takes no room, so the text measures
    // the same as "xy".
    const SIZE without = Show(u"x<check title=C>y");
    EXPECT_EQ(drawer.GetControl(0u), nullptr);
    EXPECT_EQ(without.cx, Measure(u"xy").cx);

    drawer.SetWindow(&panel);
    CString many;
    // More tags than the drawer accepts. Numbering starts at 0 here, so an existing 255 and a
    // missing 256 mean that it stops after 256 controls.
    for (int i = 0; i < 400; ++i) {
        many += u"<check>";
    }
    Show(many.GetString());
    EXPECT_NE(drawer.GetControl(255u), nullptr);
    EXPECT_EQ(drawer.GetControl(256u), nullptr);
}

// Adds a resource module with an icon, a bitmap strip, an image file and a string, so that markup
// can refer to pictures of known size and colour.
class HtmlDrawerPicturesTest : public HtmlDrawerWindowTest {
protected:
    void SetUp() override {
        HtmlDrawerWindowTest::SetUp();
        pictures.Icon(kIcon, 32, RGB(200, 0, 0));
        // A strip of four 16 x 16 pictures: red, green, blue, black.
        pictures.Bitmap(kStrip, 64, 16, [](int x, int) {
            // x runs from 0 to 63, so x / 16 picks one of the four entries; pixel 40, for example,
            // falls in the third picture and is blue.
            static const COLORREF colours[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(0, 0, 0)};
            return colours[x / 16];
        });
        // Builds a complete BMP file in memory, because the DIB helper leaves out the 14-byte file
        // header: two letters, the total size, four reserved bytes and the offset of the pixels.
        // That offset is 54, the file header plus the 40-byte info header.
        std::vector<char> bmp = {'B', 'M'};
        const std::vector<char> dib = statictest::Dib(40, 20, [](int, int) { return RGB(0, 128, 255); });
        statictest::PutDword(bmp, static_cast<uint32_t>(14 + dib.size()));
        statictest::PutDword(bmp, 0);
        statictest::PutDword(bmp, 14 + 40);
        bmp.insert(bmp.end(), dib.begin(), dib.end());
        pictures.Add(MAKEINTRESOURCE(2110), kImage, bmp);
        // The line break separates the two parts that GetResCommandPrompt returns by index. The
        // table is static, so it stays in memory after SetUp returns.
        static const StringResource strings[] = {{kString, u"Open a file\nOpen"}};
        platform::RegisterStringTable(pictures.Module(), strings, 1);
    }
    static constexpr UINT kIcon = 39001;
    static constexpr UINT kStrip = 39002;
    static constexpr UINT kImage = 39003;
    static constexpr UINT kString = 39004;
    statictest::PictureModule pictures;
};

TEST_F(HtmlDrawerPicturesTest, IconsWithSizesShadowsAndSourcesMarkupMayNotReach) {
    // The width of the text alone. The checks below put this letter before a picture, so whatever
    // exceeds it is the room the picture takes, and an equal width means that nothing was drawn.
    const int x = Measure(u"x").cx;
    CString html;
    html.Format(u"x<icon idres=%u width=16 height=16>", kIcon);
    EXPECT_EQ(Measure(html).cx, x + 16);
    // Without a size in the markup the icon takes the system's icon width, not the size it was
    // stored in.
    html.Format(u"x<icon idres=%u>", kIcon);
    EXPECT_EQ(Measure(html).cx, x + ::GetSystemMetrics(SM_CXICON));
    // Style "s" adds a shadow, which widens the picture by the horizontal offset of 4; with the
    // offset set to 0 the extra width goes away.
    html.Format(u"x<icon idres=%u width=16 height=16 style=s>", kIcon);
    EXPECT_EQ(Measure(html).cx, x + 16 + 4);
    drawer.SetImageShadow(0, 0);
    EXPECT_EQ(Measure(html).cx, x + 16);
    // Puts the offsets back to the 4 that the earlier measurement showed.
    drawer.SetImageShadow(4, 4);

    // A module by name only among the registered ones; unknown modules and handles draw nothing.
    html.Format(u"x<icon iddll=%u srcdll=statictest.dll width=16 height=16>", kIcon);
    EXPECT_EQ(Measure(html).cx, x + 16);
    EXPECT_EQ(Measure(u"x<icon iddll=1 srcdll=../../evil.so width=16 height=16>").cx, x);
    EXPECT_EQ(Measure(u"x<icon handle=0x7FFFFF00>").cx, x);
    EXPECT_EQ(Measure(u"x<ilst handle=123456 cx=16>").cx, x);
    EXPECT_EQ(Measure(u"x<icon file=/nonexistent/icon.ico>").cx, x);
    // A real icon handle, to contrast with the made-up numbers above, which draw nothing.
    HICON live =
        static_cast<HICON>(::LoadImage(pictures.Module(), MAKEINTRESOURCE(kIcon), IMAGE_ICON, 16, 16, 0));
    ASSERT_NE(live, nullptr);
    html.Format(u"x<icon handle=0x%X>", HandleValue(live));
    EXPECT_EQ(Measure(html).cx, x + 16);
    ICONINFO info{};
    // Succeeds for an existing icon only, so it proves that the handle survived. It also creates
    // two bitmaps that the caller has to delete.
    EXPECT_TRUE(::GetIconInfo(live, &info)); // the drawer leaves a given handle alive
    ::DeleteObject(reinterpret_cast<HGDIOBJ>(info.hbmColor));
    ::DeleteObject(reinterpret_cast<HGDIOBJ>(info.hbmMask));
    ::DestroyIcon(live);
    EXPECT_FALSE(drawer.LoadResourceDll(u"nosuch.dll"));
    // The module is found without its ".dll" ending. Once loaded it serves tags that name no
    // module, which the next measurement checks by leaving out srcdll.
    EXPECT_TRUE(drawer.LoadResourceDll(u"statictest"));
    html.Format(u"x<icon iddll=%u width=16 height=16>", kIcon);
    EXPECT_EQ(Measure(html).cx, x + 16);
}

TEST_F(HtmlDrawerPicturesTest, StripsAnimateAndImageListsKeepToTheirCount) {
    CString html;
    // The index counts from 0, so 2 starts at blue, and speed=5 means that the picture changes on
    // every fifth timer tick.
    html.Format(u"<ilst idres=%u cx=16 speed=5 index=2>", kStrip);
    Show(html.GetString());
    auto colourAt = [&] {
        Repaint();
        HDC dc = ::GetDC(panel.m_hWnd);
        // The drawer's origin is 4 and half of a 16-pixel picture is 8, so this reads the middle
        // of the picture.
        const COLORREF c = ::GetPixel(dc, 4 + 8, 4 + 8);
        ::ReleaseDC(panel.m_hWnd, dc);
        return c;
    };
    EXPECT_EQ(colourAt(), RGB(0, 0, 255)); // the third picture
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(drawer.OnTimer());
    }
    // The fifth tick moves to the next picture, and TRUE reports that there is something to
    // repaint.
    EXPECT_TRUE(drawer.OnTimer());
    EXPECT_EQ(colourAt(), RGB(0, 0, 0));
    for (int i = 0; i < 5; ++i) {
        drawer.OnTimer();
    }
    EXPECT_EQ(colourAt(), RGB(255, 0, 0)); // back to the first after the last

    // Tags without an idres now take their pictures from this list of four.
    drawer.SetImageList(kStrip, 16, 16, 4, RGB(255, 0, 255));
    const int x = Measure(u"x").cx;
    // Index 9 lies beyond the four pictures and takes no room, while 3 is the last valid one. At
    // 50% the 16 pixels become 8.
    EXPECT_EQ(Measure(u"x<ilst index=9>").cx, x);
    EXPECT_EQ(Measure(u"x<ilst index=3>").cx, x + 16);
    EXPECT_EQ(Measure(u"x<ilst index=3 width=50%>").cx, x + 8);
}

TEST_F(HtmlDrawerPicturesTest, ImagesAreLoadedOnceAndStringsComeFromTheTables) {
    const int x = Measure(u"x").cx;
    CString html;
    // The image is 40 pixels wide, so half of it is 20. The percent sign is doubled because the
    // text passes through Format.
    html.Format(u"x<img idres=%u width=50%%>", kImage);
    EXPECT_EQ(Measure(html).cx, x + 20);
    // Both tags accept the same image resource, giving 40 + 40 pixels.
    html.Format(u"x<img idres=%u><bmp idres=%u>", kImage, kImage);
    EXPECT_EQ(Measure(html).cx, x + 80);
    EXPECT_EQ(Measure(u"x<img idres=1>").cx, x);

    html.Format(u"<string idres=%u>", kString);
    // A lower bound, with two pixels of slack, that shows the text was fetched and laid out.
    EXPECT_GT(Measure(html).cx, Measure(u"Open a file").cx - 2);
    EXPECT_EQ(Measure(u"x<string>").cx, x);
    EXPECT_EQ(drawer.GetResCommandPrompt(kString, 0), CString(u"Open a file"));
    EXPECT_EQ(drawer.GetResCommandPrompt(kString, 1), CString(u"Open"));
    // The string has two parts, so index 2 is past the end and gives an empty string.
    EXPECT_EQ(drawer.GetResCommandPrompt(kString, 2), CString());
    EXPECT_EQ(drawer.GetStringFromResource(0), CString());
}

TEST_F(HtmlDrawerPicturesTest, RepeatedPassesLeaveNoDrawingObjectsBehind) {
    CString html;
    // Mixes fonts, an icon with a shadow, a strip, an image, a table background and a string, so
    // that many kinds of drawing objects are created in a single pass.
    html.Format(u"<b>a</b><i>b</i><font size=6>c</font><icon idres=%u width=16 height=16 style=s>"
                u"<ilst idres=%u cx=16 index=1><img idres=%u><table border=1 background=\"idres:%u\">"
                u"<tr><td bgcolor=red><u>x</u></td></tr></table><string idres=%u>",
                kIcon, kStrip, kImage, kStrip, kString);
    Show(html.GetString()); // the image cache and the application's fonts fill once
    const size_t before = platform::gdi::ObjectTable::Instance().Count();
    for (int i = 0; i < 20; ++i) {
        Show(html.GetString());
    }
    // Equality after twenty more passes means that each one frees what it creates; a single object
    // left per pass would raise the count by 20.
    EXPECT_EQ(platform::gdi::ObjectTable::Instance().Count(), before);
}

TEST_F(HtmlDrawerPicturesTest, PictureOfATooltipLikeTextWithImages) {
    CString html;
    html.Format(u"<b>Ошибка</b><br><hr color=blue><br>"
                u"<icon idres=%u width=16 height=16 style=s> Поле <font color=red>«Дата рождения»</font> "
                u"должно быть <u>заполнено</u>.<br><center><i>укажите хотя бы год</i></center><br>"
                u"<ilst idres=%u cx=16 index=1> <ilst idres=%u cx=16 index=2 style=g> "
                u"<a msg=help>Справка</a> &copy; 2026",
                kIcon, kStrip, kStrip);
    // Narrower than the panel's drawing area, so long lines have to wrap.
    drawer.SetMaxWidth(340);
    Show(html.GetString());
    platform::test::RunUntilIdle();
    const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
    const std::filesystem::path out = std::filesystem::path(dir != nullptr ? dir : "test-output");
    std::filesystem::create_directories(out);
    // No sizes or colours are compared here: the test checks the window as a whole and saves a
    // picture for viewing.
    ExpectDrawnWindowSound(panel.m_hWnd);
    EXPECT_TRUE(
        platform::SaveTopLevelWindowPng(panel.m_hWnd, (out / "HtmlDrawerTooltip.png").string().c_str()));
}

} // namespace
