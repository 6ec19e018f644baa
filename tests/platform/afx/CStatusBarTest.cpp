/*
 * Checks a status bar created in the main frame, first its panes and texts, then its place in the
 * layout. SetIndicators turns an id list into panes by position, and their texts come from the
 * strings registered here. Both tests destroy the bar's window before the local bar object goes
 * out of scope, since the frame lives longer.
 */
#include "platform/afx/CStatusBar.h"

#include "platform/base/res/ResourceRegistry.h"
#include "platform/base/res/StringTable.h"
#include "tests/platform/afx/DocViewFixture.h"

using namespace docviewtest;

namespace {

constexpr UINT kIndCaps = 9611;
constexpr UINT kIndNum = 9612;
const StringResource kStrings[] = {{kIndCaps, u"CAPS"}, {kIndNum, u"NUM"}};
platform::StringTableRegistration s_strings(u"statusbartest", platform::ResourceModuleKind::Library,
                                            kStrings);

class CStatusBarTest : public DocViewTest {};

TEST_F(CStatusBarTest, IndicatorsNameThePanesAndTakeTheirTexts) {
    CStatusBar bar;
    ASSERT_TRUE(bar.Create(main));
    EXPECT_EQ(bar.GetDlgCtrlID(), static_cast<int>(AFX_IDW_STATUS_BAR));
    const UINT ids[] = {ID_SEPARATOR, kIndCaps, kIndNum};
    EXPECT_FALSE(bar.SetIndicators(nullptr, 3));
    ASSERT_TRUE(bar.SetIndicators(ids, 3));
    EXPECT_EQ(bar.GetCount(), 3);
    EXPECT_EQ(bar.GetItemID(2), kIndNum);
    // Looks up the position of an id in the list; an unknown id gives -1.
    EXPECT_EQ(bar.CommandToIndex(kIndCaps), 1);
    EXPECT_EQ(bar.CommandToIndex(4242), -1);
    EXPECT_EQ(bar.GetPaneText(1), CString(u"CAPS"));
    EXPECT_TRUE(bar.SetPaneText(0, u"Working"));
    EXPECT_EQ(bar.GetPaneText(0), CString(u"Working"));
    // With three panes the last index is 2, so 3 is refused.
    EXPECT_FALSE(bar.SetPaneText(3, u"none"));
    // The frame's prompts land in the first pane.
    main->SetMessageText(AFX_IDS_IDLEMESSAGE);
    EXPECT_EQ(bar.GetPaneText(0), CString(u"Готово"));
    bar.DestroyWindow();
}

TEST_F(CStatusBarTest, TheBarTakesTheBottomOfTheFrameAndThePanesTheRightEnd) {
    CStatusBar bar;
    ASSERT_TRUE(bar.Create(main));
    const UINT ids[] = {ID_SEPARATOR, kIndCaps, kIndNum};
    bar.SetIndicators(ids, 3);
    main->RecalcLayout();
    CRect client;
    main->GetClientRect(&client);
    CRect rBar;
    bar.GetWindowRect(&rBar);
    main->ScreenToClient(&rBar);
    CRect mdi;
    ::GetWindowRect(main->m_hWndMDIClient, &mdi);
    main->ScreenToClient(&mdi);
    EXPECT_EQ(rBar.bottom, client.bottom);
    EXPECT_EQ(rBar.Width(), client.Width());
    EXPECT_GT(rBar.Height(), 10);
    // The layout gives the MDI client the room above the bar, with no gap or overlap.
    EXPECT_EQ(mdi.bottom, rBar.top);

    int edges[3] = {};
    // Returns the number of parts and fills in their right edges; an edge of -1 means the part
    // runs to the bar's right end.
    ASSERT_EQ(bar.SendMessage(SB_GETPARTS, 3, reinterpret_cast<LPARAM>(edges)), 3);
    EXPECT_EQ(edges[2], -1);
    EXPECT_GT(edges[0], client.Width() / 2); // the first pane stretches
    EXPECT_LT(edges[0], edges[1]);
    EXPECT_LT(edges[1], client.Width());
    bar.DestroyWindow();
}

} // namespace
