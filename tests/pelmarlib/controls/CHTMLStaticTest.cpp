// The HTML static: its text drawn as HTML over the control's width, and a vertical bar that appears
// only while the text is taller than the control.

#include "pelmarlib/controls/CHTMLStatic.h"

#include "pelmarlib/app/PelmarApp.h"
#include "tests/pelmarlib/controls/StaticTestSupport.h"
#include "tests/pelmarlib/forms/CoWndTestSupport.h"
#include "tests/platform/afx/AfxTestFixture.h"

namespace {

using statictest::ClientPicture;

class CHTMLStaticTest : public afxtest::AfxTest {
protected:
    void SetUp() override {
        AfxTest::SetUp();
        ASSERT_TRUE(
            form.CreateEx(0, kClass, u"form", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
        HWND h = ::CreateWindowEx(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 10, 10, 200, 120, form.m_hWnd,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(100)), nullptr, nullptr);
        ASSERT_TRUE(html.SubclassWindow(h));
    }
    void TearDown() override {
        html.DestroyWindow();
        form.DestroyWindow();
        AfxTest::TearDown();
    }
    bool HasBar() { return (html.GetStyle() & WS_VSCROLL) != 0; }
    int RedPixels() {
        platform::test::RunUntilIdle();
        const ClientPicture p(form.m_hWnd, html.m_hWnd);
        return p.Count(
            [](COLORREF c) { return GetRValue(c) > 180 && GetGValue(c) < 80 && GetBValue(c) < 80; });
    }

    CPelmarApp app;
    cowndtest::CCoTestForm form;
    CHTMLStatic html;
};

TEST_F(CHTMLStaticTest, TheMarkupIsDrawnAndALongTextScrollsVerticallyOnly) {
    html.SetWindowText(u"<h1>Итог</h1><font color=#FF0000>Сделайте резервную копию!</font>");
    EXPECT_FALSE(HasBar());
    EXPECT_GT(RedPixels(), 20); // the font colour of the markup, not the plain static's text
    EXPECT_LT(html.GetItemHeight(-1), 120);

    CString sLong;
    for (int i = 0; i < 40; ++i)
        sLong += u"Строка сводки<br>";
    html.SetWindowText(sLong + u"<font color=#FF0000>Конец</font>");
    EXPECT_TRUE(HasBar());
    EXPECT_EQ(RedPixels(), 0); // the end lies below
    html.SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_GT(html.GetScrollOffset(), 0);
    EXPECT_GT(RedPixels(), 0);
    html.SendMessage(WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(html.GetScrollOffset(), 0);

    // Scrolling switched off, and a short text again, both take the bar away.
    html.DisableScroll(1);
    EXPECT_FALSE(HasBar());
    html.DisableScroll(2);
    EXPECT_TRUE(HasBar());
    html.SetWindowText(u"коротко");
    EXPECT_FALSE(HasBar());
    EXPECT_EQ(html.GetBaseClass(idHTMLStatic), &html);
}

} // namespace
