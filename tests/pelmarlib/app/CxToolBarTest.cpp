// The grouped tool bar: the layouts a group precomputes, how the bar shares its width among the
// groups, command updates that reshape groups, and the buttons' hover tips and clicks.

#include "pelmarlib/app/CxToolBar.h"

#include "pelmarlib/controls/CDrawer.h"
#include "platform/win/menu/MenuScript.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/test/TestDriver.h"
#include "tests/pelmarlib/app/MDIFrameFixture.h"

#include <tuple>
#include <vector>

namespace {

using mditest::MDIFrameTest;

// A button of fixed sizes (large 60 x 70, medium 100 x 24, small 24 x 24) limited to its style's
// sizes, so that layouts do not depend on the font.
class FixedItem : public CxToolBarItem {
public:
    FixedItem(UINT nID, DWORD dwStyle, LPCWSTR pszText = u"B") : CxToolBarItem(nID, pszText, 0, 0, dwStyle) {}
    void InitBaseSizes(CDC*) override {
        m_szLarge = CSize(60, 70);
        m_szMedium = CSize(100, 24);
        m_szSmall = CSize(24, 24);
    }
};

std::vector<int> VariantWidths(const CxToolBarGroup& group) {
    std::vector<int> widths;
    for (int i = 0; i < group.GetVariantCount(); ++i)
        widths.push_back(group.GetVariantWidth(i));
    return widths;
}

CxToolBarGroup* MakeGroup(std::initializer_list<std::pair<UINT, DWORD>> buttons, DWORD dwStyle = 0) {
    auto* pGroup = new CxToolBarGroup(u"G");
    pGroup->SetStyle(dwStyle);
    for (const auto& [id, style] : buttons)
        pGroup->AddItem(new FixedItem(id, style));
    return pGroup;
}

TEST(CxToolBarGroup, VariantsRunFromTheNarrowestToAllButtonsAtTheirLargest) {
    ASSERT_GE(GetMetrics(gmToolGroupHeight), 72) << "three medium buttons fit one column";
    std::unique_ptr<CxToolBarGroup> group(MakeGroup({{1, 7}, {2, 7}, {3, 7}}));
    group->InitBaseSizes(nullptr, nullptr);
    // All large: 3 columns; the last two medium in one column beside a large one; all medium in one
    // column; all small in one column. Layouts no narrower than the one before are dropped.
    EXPECT_EQ(VariantWidths(*group), (std::vector<int>{24, 100, 160, 180}));

    struct Case {
        int width, typeIn, widthOut, typeOut;
    };
    const Case cases[] = {
        {200, 0, 180, 4}, {180, 0, 180, 4}, {170, 0, 160, 3},
        {99, 0, 24, 1},   {20, 0, 50, 1}, // nothing fits: the narrowest with a nominal width
        {0, 2, 100, 2},   {0, -1, 0, 2},
    };
    for (const Case& c : cases) {
        int t = c.typeIn;
        EXPECT_EQ(group->GetSize(c.width, t), c.widthOut) << c.width << "/" << c.typeIn;
        EXPECT_EQ(t, c.typeIn == -1 ? -1 : c.typeOut) << c.width << "/" << c.typeIn;
        EXPECT_EQ(group->GetSizeType(), c.typeOut) << c.width << "/" << c.typeIn;
    }

    // Placing the group moves each button's variant rectangle by the group's corner.
    int t = 3;
    group->GetSize(0, t);
    group->SetGroupRect(CRect(10, 4, 170, 96));
    EXPECT_EQ(group->GetItemRect(0), CRect(10, 4, 70, 74));
    EXPECT_EQ(group->GetItemRect(1), CRect(70, 4, 170, 28));
    EXPECT_EQ(group->GetItemRect(2), CRect(70, 28, 170, 52));
    EXPECT_EQ(group->GetItem(0)->GetSizeType(), tbsLarge);
    EXPECT_EQ(group->GetItem(2)->GetSizeType(), tbsMedium);
}

TEST(CxToolBarGroup, ButtonStylesLimitTheSizesAndSkippedButtonsTakeNoPlace) {
    std::unique_ptr<CxToolBarGroup> largeOnly(MakeGroup({{1, 1}, {2, 1}}));
    largeOnly->InitBaseSizes(nullptr, nullptr);
    EXPECT_EQ(VariantWidths(*largeOnly), (std::vector<int>{120}));

    std::unique_ptr<CxToolBarGroup> neverLarge(MakeGroup({{1, 6}}));
    neverLarge->InitBaseSizes(nullptr, nullptr);
    EXPECT_EQ(VariantWidths(*neverLarge), (std::vector<int>{24, 100}));

    std::unique_ptr<CxToolBarGroup> sparse(MakeGroup({{1, 1}, {2, 1}}, tbgHideDisabled | tbgSkipDisabled));
    EXPECT_EQ(sparse->EnableItem(1, FALSE), 1);
    EXPECT_EQ(sparse->EnableItem(1, FALSE), 0);
    sparse->InitBaseSizes(nullptr, nullptr);
    EXPECT_EQ(VariantWidths(*sparse), (std::vector<int>{60}));
    EXPECT_FALSE(sparse->GetItem(1)->IsVisible());
    EXPECT_TRUE(sparse->IsVisible());
    sparse->EnableItem(0, FALSE);
    EXPECT_FALSE(sparse->IsVisible());
}

TEST(CxToolBarItem, CaptionTipStyleAndSizes) {
    struct Case {
        LPCWSTR text;
        DWORD style;
        LPCWSTR caption, tip;
        int maxType, belowLarge, belowMedium;
    };
    const Case cases[] = {
        {u"Печать", 7, u"Печать", u"", tbsLarge, tbsMedium, tbsSmall},
        {u"Печать\nПечать документа", 1, u"Печать", u"Печать документа", tbsLarge, -1, -1},
        {u"A\nB\nC", 6, u"A", u"B\nC", tbsMedium, tbsMedium, tbsSmall},
        {u"", 4, u"", u"", tbsSmall, tbsSmall, tbsSmall},
        {u"x", 0, u"x", u"", -1, -1, -1},
    };
    for (const Case& c : cases) {
        FixedItem item(1, c.style, c.text);
        item.InitBaseSizes(nullptr);
        EXPECT_EQ(item.GetCaption(), CString(c.caption)) << CString(c.text).ToUtf8();
        EXPECT_EQ(item.GetToolTipText(), CString(c.tip)) << CString(c.text).ToUtf8();
        EXPECT_EQ(item.GetMaxSizeType(), c.maxType) << CString(c.text).ToUtf8();
        EXPECT_EQ(item.GetPrevSizeType(tbsLarge), c.belowLarge) << CString(c.text).ToUtf8();
        EXPECT_EQ(item.GetPrevSizeType(tbsMedium), c.belowMedium) << CString(c.text).ToUtf8();
    }
    // Measured sizes: small fixed, medium beside its caption (20 less without an image), large at
    // least 56 wide with one text line below the icon.
    CxToolBarItem plain(1, u"Word longerword", 0, 0, 7);
    CxToolBarItem imaged(2, u"Word longerword", 5535, 0, 7);
    CClientDC dc(nullptr);
    plain.InitBaseSizes(&dc);
    imaged.InitBaseSizes(&dc);
    const int caption = dc.GetTextExtent(CString(u"Word longerword")).cx;
    const int word = dc.GetTextExtent(CString(u"longerword")).cx;
    EXPECT_EQ(plain.GetItemSize(tbsSmall), CSize(24, 24));
    EXPECT_EQ(imaged.GetItemSize(tbsMedium), CSize(24 + caption + 8, 24));
    EXPECT_EQ(plain.GetItemSize(tbsMedium), CSize(24 + caption + 8 - 20, 24));
    EXPECT_EQ(imaged.GetItemSize(tbsLarge), CSize(std::max(56, word + 8), 56 + GetMetrics(gmItemTextHeight)));
}

class ToolBarTest : public MDIFrameTest {
protected:
    void SetUp() override {
        MDIFrameTest::SetUp();
        ASSERT_NE(MakeMain(), nullptr);
        main->ShowWindow(SW_SHOW);
        ASSERT_TRUE(bar.Create(main, 59392, 0x50002812));
    }
    void TearDown() override {
        if (::IsWindow(bar.m_hWnd))
            bar.DestroyWindow();
        MDIFrameTest::TearDown();
    }
    void Width(int cx) { bar.MoveWindow(0, 0, cx, 100); }
    std::vector<int> Widths() const {
        std::vector<int> widths;
        for (int i = 0; i < bar.GetGroupCount(); ++i)
            widths.push_back(bar.GetGroup(i)->GetGroupRect().Width());
        return widths;
    }
    CxToolBar bar;
};

TEST_F(ToolBarTest, TheGroupWithTheLargestButtonsShrinksFirstUntilAllFit) {
    bar.AddToolGroup(MakeGroup({{1, 7}, {2, 7}, {3, 7}}));  // 24, 100, 160, 180
    bar.AddToolGroup(MakeGroup({{4, 7}}));                  // 24, 60
    bar.AddToolGroup(MakeGroup({{5, 1}}, tbgHideDisabled)); // 60
    struct Case {
        int barWidth;
        std::vector<int> widths;
    };
    const Case cases[] = {
        {1000, {180, 60, 60}}, {312, {180, 60, 60}}, // 180 + 4 + 60 + 4 + 60 + 4
        {311, {160, 60, 60}},  {232, {100, 60, 60}},
        {231, {100, 24, 60}}, // on equal types the later group gives way first
        {100, {24, 24, 60}},  // all at their narrowest, even when that does not fit
    };
    for (const Case& c : cases) {
        Width(c.barWidth);
        EXPECT_EQ(Widths(), c.widths) << c.barWidth;
    }
    Width(1000);
    EXPECT_EQ(bar.GetGroup(0)->GetGroupRect(), CRect(4, 4, 184, 96));
    EXPECT_EQ(bar.GetGroup(1)->GetGroupRect().left, 188);
}

TEST_F(ToolBarTest, CommandUpdatesHideAndNarrowSparseGroups) {
    main->handles = {1, 3};
    bar.AddToolGroup(MakeGroup({{1, 1}, {2, 1}, {3, 1}}, tbgHideDisabled | tbgSkipDisabled));
    bar.AddToolGroup(MakeGroup({{7, 1}}, tbgHideDisabled | tbgSkipDisabled));
    bar.AddToolGroup(MakeGroup({{1, 1}}));
    Width(1000);
    EXPECT_EQ(Widths(), (std::vector<int>{180, 60, 60}));

    bar.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    EXPECT_FALSE(bar.NeedsLayout());
    // Command 2 and the whole second group are unhandled: the first group drops one button, the
    // second takes no width but keeps its gap.
    EXPECT_EQ(Widths(), (std::vector<int>{120, 0, 60}));
    EXPECT_EQ(bar.GetGroup(2)->GetGroupRect().left, 4 + 120 + 4 + 0 + 4);
    EXPECT_TRUE(bar.GetGroup(0)->GetItem(0)->IsItemEnabled());
    EXPECT_FALSE(bar.GetGroup(0)->GetItem(1)->IsItemEnabled());

    main->handles = {1, 2, 3};
    bar.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    EXPECT_EQ(Widths(), (std::vector<int>{180, 0, 60}));
}

TEST_F(ToolBarTest, AZeroWidthBarDoesNotLayOut) {
    bar.AddToolGroup(MakeGroup({{1, 7}}));
    Width(0);
    EXPECT_EQ(bar.GetGroup(0)->GetGroupRect(), CRect(0, 0, 0, 0));
    EXPECT_EQ(bar.GetGroup(0)->GetSizeType(), 0);
}

TEST_F(ToolBarTest, HoverRegistersTheTipAndAClickPostsTheCommandToTheFrame) {
    main->handles = {1, 2};
    auto* pGroup = new CxToolBarGroup(u"G");
    pGroup->AddItem(new FixedItem(1, 1, u"Печать\nПечать документа"));
    pGroup->AddItem(new FixedItem(2, 1, u"Без подсказки"));
    bar.AddToolGroup(pGroup);
    Width(1000);
    const CRect first = pGroup->GetItemRect(0);
    const CRect second = pGroup->GetItemRect(1);

    PPTOOLTIP_INFO ti;
    pGroup->OnMouseMove(first.CenterPoint());
    EXPECT_TRUE(pGroup->IsHover());
    EXPECT_EQ(pGroup->GetHotIndex(), 0);
    EXPECT_TRUE(pGroup->GetItem(0)->IsHover());
    ASSERT_TRUE(bar.GetToolTip().GetToolInfo(ti, &bar, &first));
    EXPECT_EQ(ti.sTooltip, CString(u"Печать документа"));

    // Moving to a button without a tip drops the first tip and adds none.
    pGroup->OnMouseMove(second.CenterPoint());
    EXPECT_FALSE(pGroup->GetItem(0)->IsHover());
    EXPECT_TRUE(pGroup->GetItem(1)->IsHover());
    EXPECT_FALSE(bar.GetToolTip().GetToolInfo(ti, &bar, &first));
    EXPECT_FALSE(bar.GetToolTip().GetToolInfo(ti, &bar, &second));

    // Pressing and releasing inside clicks; releasing outside after leaving does not.
    pGroup->OnMouseDown(second.CenterPoint());
    EXPECT_TRUE(pGroup->GetItem(1)->IsPressed());
    pGroup->OnMouseUp(second.CenterPoint());
    EXPECT_FALSE(pGroup->GetItem(1)->IsPressed());
    pGroup->OnMouseMove(first.CenterPoint());
    pGroup->OnMouseDown(first.CenterPoint());
    pGroup->OnMouseMove(CPoint(-5, -5));
    EXPECT_EQ(pGroup->GetHotIndex(), -1);
    EXPECT_FALSE(pGroup->GetItem(0)->IsPressed());
    pGroup->OnMouseUp(first.CenterPoint());
    Pump();
    EXPECT_EQ(main->processed, (std::vector<UINT>{2}));

    // A disabled button does not click.
    pGroup->EnableItem(1, FALSE);
    pGroup->OnMouseMove(second.CenterPoint());
    pGroup->OnMouseDown(second.CenterPoint());
    pGroup->OnMouseUp(second.CenterPoint());
    Pump();
    EXPECT_EQ(main->processed, (std::vector<UINT>{2}));
}

TEST_F(ToolBarTest, TheBarTakesTheTopOfItsFrameAndPassesStatusTextsOn) {
    bar.AddToolGroup(MakeGroup({{1, 7}}));
    main->RecalcLayout();
    CRect frameClient, barRect;
    main->GetClientRect(&frameClient);
    bar.GetWindowRect(&barRect);
    main->ScreenToClient(&barRect);
    EXPECT_EQ(barRect, CRect(0, 0, frameClient.Width(), GetMetrics(gmToolFixedSize)));
    EXPECT_EQ(bar.CalcFixedLayout(TRUE, TRUE), CSize(frameClient.Width(), GetMetrics(gmToolFixedSize)));
    EXPECT_EQ(bar.SendMessage(WM_NCHITTEST, 0, 0), HTCLIENT);

    bar.SendMessage(WM_SETMESSAGESTRING, mditest::kCmdWithPrompt);
    EXPECT_FALSE(main->GetLastMessageText().IsEmpty());

    bar.ShowWindow(SW_HIDE);
    main->RecalcLayout();
    AFX_SIZEPARENTPARAMS layout;
    layout.rect = CRect(0, 0, 300, 300);
    bar.SendMessage(WM_SIZEPARENT, 0, reinterpret_cast<LPARAM>(&layout));
    EXPECT_EQ(CRect(layout.rect), CRect(0, 0, 300, 300));
}

TEST_F(ToolBarTest, DockedAtTheTopItSpansTheFrameAndStillFollowsItsCommands) {
    ASSERT_TRUE(CExtControlBar::FrameEnableDocking(main, CBRS_ALIGN_ANY));
    EXPECT_FALSE(CExtControlBar::FrameEnableDocking(nullptr));
    bar.AddToolGroup(MakeGroup({{1, 7}, {2, 7}}));
    bar.EnableDocking(CBRS_ALIGN_TOP);
    ASSERT_TRUE(main->DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP));
    EXPECT_EQ(bar.GetParent(), main->GetDockBar(AFX_IDW_DOCKBAR_TOP));
    EXPECT_EQ(bar.GetDockingFrame(), main);
    CRect frameClient, barRect, pane;
    main->GetClientRect(&frameClient);
    bar.GetWindowRect(&barRect);
    main->ScreenToClient(&barRect);
    EXPECT_EQ(barRect, CRect(0, 0, frameClient.Width(), GetMetrics(gmToolFixedSize)));
    ::GetWindowRect(main->m_hWndMDIClient, &pane);
    main->ScreenToClient(&pane);
    EXPECT_EQ(pane.top, GetMetrics(gmToolFixedSize));

    // The frame's idle update reaches the docked bar and its handlers decide the buttons.
    main->handles = {1};
    main->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
    EXPECT_TRUE(bar.GetGroup(0)->GetItem(0)->IsItemEnabled());
    EXPECT_FALSE(bar.GetGroup(0)->GetItem(1)->IsItemEnabled());

    bar.SendMessage(WM_SETMESSAGESTRING, mditest::kCmdWithPrompt);
    EXPECT_FALSE(main->GetLastMessageText().IsEmpty());

    bar.ShowWindow(SW_HIDE);
    main->RecalcLayout();
    ::GetWindowRect(main->m_hWndMDIClient, &pane);
    main->ScreenToClient(&pane);
    EXPECT_EQ(pane.top, 0);
}

// A button's click works whatever came before it: no move at all, or a menu closed with Escape
// (a menu bar's menu leaves the bar in menu mode, which takes the move and ends on the click).
TEST_F(ToolBarTest, AClickReachesItsButtonWhateverCameBeforeIt) {
    namespace pt = platform::test;
    constexpr UINT kSettings = 5172;
    main->handles = {kSettings};
    auto* pGroup = new CxToolBarGroup(u"Сервис");
    pGroup->AddItem(new FixedItem(kSettings, 1, u"Настройки"));
    bar.AddToolGroup(pGroup);
    main->RecalcLayout();
    Pump();
    CPoint centre = pGroup->GetItemRect(0).CenterPoint();
    bar.ClientToScreen(&centre);
    const POINT button{centre.x, centre.y};
    RECT file{};
    ASSERT_TRUE(::GetMenuItemRect(main->m_hWnd, ::GetMenu(main->m_hWnd), 0, &file));
    HMENU popup = ::CreatePopupMenu();
    ::AppendMenu(popup, MF_STRING, 77, u"Копировать");

    enum class Before { Nothing, BarMenuEscaped, PopupEscaped };
    struct Case {
        const char* name;
        Before before;
        bool move; // one move onto the button before the click
    };
    const Case cases[] = {
        {"a move, then the click", Before::Nothing, true},
        {"a click with no move before it", Before::Nothing, false},
        {"the bar's menu closed with Escape", Before::BarMenuEscaped, true},
        {"the bar's menu closed with Escape, no move", Before::BarMenuEscaped, false},
        {"a pop-up menu closed with Escape", Before::PopupEscaped, true},
    };
    for (const Case& c : cases) {
        main->processed.clear();
        // The mouse leaves the bar and the bar's hover check notices; no double click follows.
        pt::MouseMove(POINT{button.x + 200, button.y + 150});
        pt::AdvanceClock(1000);
        ASSERT_EQ(bar.GetHotGroup(), -1) << c.name;
        auto moveAndClick = [&] {
            if (c.move)
                pt::MouseMove(button);
            pt::Click(button);
        };
        switch (c.before) {
        case Before::Nothing:
            moveAndClick();
            break;
        case Before::BarMenuEscaped:
            // The user's move and click come while the bar is still in menu mode.
            pt::ScriptModal(pt::kModalPopupMenu, [&](pt::ModalContext&) -> INT_PTR {
                pt::PressKey(VK_ESCAPE);
                moveAndClick();
                return 0;
            });
            pt::Click(POINT{(file.left + file.right) / 2, (file.top + file.bottom) / 2});
            break;
        case Before::PopupEscaped:
            pt::ScriptModal(pt::kModalPopupMenu, pt::PressMenuKeys({VK_ESCAPE}));
            ::TrackPopupMenu(popup, 0, button.x, button.y + 60, 0, main->m_hWnd, nullptr);
            moveAndClick();
            break;
        }
        Pump();
        EXPECT_EQ(main->processed, std::vector<UINT>{kSettings}) << c.name;
        EXPECT_EQ(pt::PendingModalScripts(), 0) << c.name;
    }
    ::DestroyMenu(popup);
}

} // namespace
