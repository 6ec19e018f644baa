// The docking bar with a caption: its geometry, the gradient or solid fill in the caption colours,
// and the active look while the focus is inside the bar.

#include "pelmarlib/app/CXControlBar.h"

#include "platform/win/WinApi.h"
#include "platform/win/sys/SystemParameters.h"
#include "tests/pelmarlib/app/MDIFrameFixture.h"

namespace {

using mditest::MDIFrameTest;

class ControlBarTest : public MDIFrameTest {
protected:
    void SetUp() override {
        MDIFrameTest::SetUp();
        ASSERT_NE(MakeMain(), nullptr);
        main->ShowWindow(SW_SHOW);
        ASSERT_TRUE(bar.Create(u"Tools", main, 0xE820));
        bar.MoveWindow(0, 0, 200, 120);
    }
    void TearDown() override {
        if (::IsWindow(bar.m_hWnd))
            bar.DestroyWindow();
        platform::ResetSystemParameters();
        MDIFrameTest::TearDown();
    }
    // The caption painted into a memory bitmap of the bar's window size.
    struct Picture {
        HDC dc = nullptr;
        HBITMAP bmp = nullptr;
        HGDIOBJ old = nullptr;
        ~Picture() {
            ::SelectObject(dc, old);
            ::DeleteObject(reinterpret_cast<HGDIOBJ>(bmp));
            ::DeleteDC(dc);
        }
        COLORREF At(CPoint p) const { return ::GetPixel(dc, p.x, p.y); }
    };
    std::unique_ptr<Picture> Paint(const CRect& rcClient) {
        auto pic = std::make_unique<Picture>();
        HDC screen = ::GetDC(nullptr);
        pic->dc = ::CreateCompatibleDC(screen);
        pic->bmp = ::CreateCompatibleBitmap(screen, 200, 120);
        ::ReleaseDC(nullptr, screen);
        pic->old = ::SelectObject(pic->dc, reinterpret_cast<HGDIOBJ>(pic->bmp));
        CDC* dc = CDC::FromHandle(pic->dc);
        bar.NcPaintGripper(dc, rcClient);
        return pic;
    }
    // Docks the bar, paints its frame (which places the close button) and gives its client area
    // in window coordinates.
    CRect Dock(BOOL bHorz) {
        bar.SetHorzDocked(bHorz);
        bar.SendMessage(WM_NCPAINT, 1);
        CRect window;
        bar.GetWindowRect(&window);
        CRect client;
        bar.GetClientRect(&client);
        bar.ClientToScreen(&client);
        client.OffsetRect(-window.left, -window.top);
        return client;
    }
    CXControlBar bar;
};

TEST_F(ControlBarTest, TheCaptionLiesBesideTheClientAreaNextToTheCloseButton) {
    const CRect client = Dock(FALSE);
    EXPECT_EQ(client, CRect(0, 14, 200, 120));
    const CRect button = bar.GetCloseButtonRect();
    EXPECT_EQ(button, CRect(189, 1, 200, 12));
    EXPECT_EQ(bar.CaptionRect(client), CRect(0, 0, button.left - 3, 13));

    const CRect side = Dock(TRUE);
    EXPECT_EQ(side, CRect(14, 0, 200, 120));
    const CRect vbutton = bar.GetCloseButtonRect();
    EXPECT_EQ(vbutton, CRect(1, 0, 12, 11));
    EXPECT_EQ(bar.CaptionRect(side), CRect(0, vbutton.bottom + 3, 13, 120));
}

TEST_F(ControlBarTest, TheFillRunsFromTheBaseToTheGradientColourOrIsSolid) {
    const COLORREF active = ::GetSysColor(COLOR_INACTIVECAPTION);
    const COLORREF end = ::GetSysColor(COLOR_GRADIENTINACTIVECAPTION);
    ASSERT_NE(active, end);
    struct Case {
        UINT gradient;
        BOOL horz;
        COLORREF first; // where the fill starts
        COLORREF last;  // where it ends
    } cases[] = {
        {1, FALSE, active, end},
        {1, TRUE, active, end},
        {0, FALSE, active, active},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gradient << c.horz);
        platform::SetSystemParameter(SPI_GETGRADIENTCAPTIONS, c.gradient);
        const CRect client = Dock(c.horz);
        auto pic = Paint(client);
        const CRect cap = bar.CaptionRect(client);
        // Start: left end, or the bottom of a turned caption; the last step is near the end colour.
        const CPoint start = c.horz ? CPoint(cap.left + 1, cap.bottom - 1) : CPoint(cap.left, cap.top + 1);
        const CPoint stop = c.horz ? CPoint(cap.left + 1, cap.top) : CPoint(cap.right - 1, cap.top + 1);
        EXPECT_EQ(pic->At(start), c.first);
        const COLORREF got = pic->At(stop);
        EXPECT_NEAR(GetRValue(got), GetRValue(c.last), 4);
        EXPECT_NEAR(GetGValue(got), GetGValue(c.last), 4);
        EXPECT_NEAR(GetBValue(got), GetBValue(c.last), 4);
    }
}

TEST_F(ControlBarTest, FocusInsideTheBarMakesTheCaptionActiveAtTheNextUpdate) {
    CWnd edit;
    ASSERT_TRUE(edit.Create(u"EDIT", u"", WS_CHILD | WS_VISIBLE, CRect(5, 20, 100, 40), &bar, 1));
    EXPECT_EQ(bar.IsActive(), 0);
    edit.SetFocus();
    EXPECT_EQ(bar.IsActive(), 0); // only at the update
    bar.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    EXPECT_EQ(bar.IsActive(), 1);
    main->SetFocus();
    bar.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    EXPECT_EQ(bar.IsActive(), 0);
    // Without a gripper nothing is tracked.
    bar.SetGripper(FALSE);
    edit.SetFocus();
    bar.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    EXPECT_EQ(bar.IsActive(), 0);
}

TEST_F(ControlBarTest, TheFaceIsTahomaOnlyWhenInstalledAndTheBarIsACoWindow) {
    EXPECT_TRUE(bar.GetFontFace() == u"Tahoma" || bar.GetFontFace() == u"Arial");
    EXPECT_NE(bar.GetBaseClass(idCoWnd), nullptr);
    EXPECT_EQ(bar.GetCoWndFlags(), 0U);
    CString title;
    bar.SetWindowText(u"Palette");
    bar.GetWindowText(title);
    EXPECT_EQ(title, CString(u"Palette"));
}

} // namespace
