// The wizard's pages list: pages after the header row, their states, moves offered to the wizard
// and refused by it, clicks and keys, the selection the list box itself makes, row heights, what a
// row shows, and the named parameters.

#include "pelmarlib/controls/CPagesList.h"

#include <filesystem>
#include <vector>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/controls/CDrawer.h"
#include "platform/win/test/TestDriver.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/pelmarlib/controls/StaticTestSupport.h"
#include "tests/platform/afx/AfxTestFixture.h"
#include "tests/support/ControlLayout.h"

namespace {

constexpr UINT kListID = 77;

// The wizard: answers the question whether a page may become current and notes the changes.
class WizardHost : public CWnd {
public:
    LRESULT allow = 1;
    std::vector<int> asked;
    std::vector<int> changed; // the current page each selection change found
    CPagesList* list = nullptr;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_XCOMMAND && LOWORD(wParam) == kListID && HIWORD(wParam) == 1) {
            asked.push_back(static_cast<int>(lParam));
            return allow;
        }
        if (message == WM_COMMAND && LOWORD(wParam) == kListID && HIWORD(wParam) == 1 && list != nullptr &&
            reinterpret_cast<HWND>(lParam) == list->m_hWnd) {
            changed.push_back(list->GetCurPage());
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class CPagesListTest : public afxtest::AfxTest {
protected:
    void SetUp() override {
        AfxTest::SetUp();
        ASSERT_TRUE(
            host.CreateEx(0, kClass, u"wizard", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 420), nullptr, 0));
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWVARIABLE, CRect(10, 10, 210, 410), &host,
                                kListID));
        list.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(*app.GetFont(0))), 0);
        host.list = &list;
    }
    void TearDown() override {
        list.DestroyWindow();
        host.DestroyWindow();
        AfxTest::TearDown();
    }

    // Pages "Шаг 0" .. with the given states.
    void AddPages(const std::vector<int>& states) {
        for (size_t i = 0; i < states.size(); ++i) {
            CString sTitle;
            sTitle.Format(u"Шаг %d", static_cast<int>(i));
            ASSERT_EQ(list.AddPage(sTitle.GetString()), static_cast<int>(i));
            list.SetPageState(static_cast<int>(i), states[i]);
        }
    }
    // A page whose title takes more lines than a row holds, drawn at once.
    void AddLongPage() {
        list.AddPage(u"Очень длинное название шага мастера, которое не помещается в одну строку и "
                     u"продолжается дальше, чем позволяет высота строки списка");
        list.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        platform::test::RunUntilIdle();
    }
    // Makes a page current with the wizard's consent, then forgets what the wizard heard.
    void StartAt(int nPage) {
        host.allow = 1;
        list.SetCurPage(nPage);
        host.asked.clear();
        host.changed.clear();
    }
    CPoint RowCentre(int nRow) {
        CRect rc;
        list.GetItemRect(nRow, &rc);
        return rc.CenterPoint();
    }
    void Click(CPoint pt) { list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y)); }
    int TextHeight() {
        HDC dc = ::CreateCompatibleDC(nullptr);
        HFONT hOld = ::SelectObject(dc, static_cast<HFONT>(*app.GetFont(0)));
        SIZE size{};
        ::GetTextExtentPoint32(dc, u"Ay", 2, &size);
        ::SelectObject(dc, hOld);
        ::DeleteDC(dc);
        return size.cy;
    }

    CPelmarApp app;
    WizardHost host;
    CPagesList list;
};

TEST_F(CPagesListTest, PagesFollowTheHeaderRow) {
    EXPECT_EQ(list.GetCurPage(), -1);
    EXPECT_EQ(list.AddPage(u"Клиент"), 0);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetPageCount(), 1);
    EXPECT_EQ(list.AddPage(u"Договор"), 1);
    EXPECT_EQ(list.GetPageCount(), 2);
    // A new page can be entered; the header row cannot.
    EXPECT_EQ(list.GetPageState(0), 1);
    EXPECT_EQ(list.GetPageState(-1), 0);
    // Pages that are not there have no state and take none.
    list.SetPageState(5, 1);
    EXPECT_EQ(list.GetPageState(5), 0);
    list.SetPageState(1, 0);
    EXPECT_EQ(list.GetPageState(1), 0);
    EXPECT_EQ(list.GetPageState(0), 1);
}

TEST_F(CPagesListTest, AnEmptyFirstTitleBringsNoHeaderRow) {
    EXPECT_EQ(list.AddPage(u""), -1);
    EXPECT_EQ(list.GetPageCount(), 0);
    EXPECT_EQ(list.AddPage(u"Клиент"), 0);
    EXPECT_EQ(list.GetCount(), 2);
}

TEST_F(CPagesListTest, RowHeightsFollowTheTextHeight) {
    AddPages({1, 1});
    const int th = TextHeight();
    ASSERT_GT(th, 0);
    EXPECT_EQ(list.GetTextHeight(), th);
    EXPECT_EQ(list.GetItemHeight(0), static_cast<int>(th * 0.9));
    EXPECT_EQ(list.GetItemHeight(1), static_cast<int>(th * 2.5));
    EXPECT_EQ(list.GetItemHeight(2), static_cast<int>(th * 2.5));
}

TEST_F(CPagesListTest, EveryMoveIsOfferedToTheWizard) {
    AddPages({1, 1, 1});
    EXPECT_EQ(list.SetCurPage(1), 2); // the list box's answer: row 2
    EXPECT_EQ(host.asked, std::vector<int>{1});
    EXPECT_EQ(host.changed, std::vector<int>{1});
    EXPECT_EQ(list.GetCurSel(), 2);

    // Refused: nothing changes and nothing is announced.
    host.allow = 0;
    EXPECT_EQ(list.SetCurPage(2), 0);
    EXPECT_EQ(list.GetCurPage(), 1);
    EXPECT_EQ(list.GetCurSel(), 2);
    EXPECT_EQ(host.asked, (std::vector<int>{1, 2}));
    EXPECT_EQ(host.changed, std::vector<int>{1});

    // The current page again is not a move: the wizard is not asked, the row is selected again.
    list.SetCurSel(-1);
    EXPECT_EQ(list.SetCurPage(1), 2);
    EXPECT_EQ(list.GetCurSel(), 2);
    EXPECT_EQ(host.asked.size(), 2u);
}

TEST_F(CPagesListTest, KeysMoveBetweenEnterablePages) {
    struct Case {
        UINT key;
        int from;
        int to; // -1: not asked
    };
    // Pages 1 and 4 cannot be entered.
    const Case cases[] = {
        {VK_DOWN, 0, 2}, {VK_UP, 2, 0},    {VK_DOWN, 3, -1},  {VK_UP, 0, -1},
        {VK_HOME, 3, 0}, {VK_PRIOR, 2, 0}, {VK_END, 0, 3},    {VK_NEXT, 2, 3},
        {VK_END, 3, -1}, {'A', 0, -1},     {VK_RIGHT, 0, -1},
    };
    AddPages({1, 0, 1, 1, 0});
    for (const Case& c : cases) {
        StartAt(c.from);
        list.SendMessage(WM_KEYDOWN, c.key, 0);
        list.SendMessage(WM_KEYUP, c.key, 0);
        const int nExpected = c.to >= 0 ? c.to : c.from;
        EXPECT_EQ(list.GetCurPage(), nExpected) << "key " << c.key << " from " << c.from;
        EXPECT_EQ(list.GetCurSel(), nExpected + 1) << "key " << c.key << " from " << c.from;
        EXPECT_EQ(host.asked, c.to >= 0 ? std::vector<int>{c.to} : std::vector<int>{}) << "key " << c.key;
    }
}

TEST_F(CPagesListTest, ClicksReachOnlyEnterablePages) {
    AddPages({1, 0, 1});
    StartAt(0);
    struct Case {
        int row;
        int current;
    };
    // The header row and the grey page stay as they are; an enterable page becomes current.
    const Case cases[] = {{0, 0}, {2, 0}, {3, 2}, {1, 0}};
    for (const Case& c : cases) {
        Click(RowCentre(c.row));
        EXPECT_EQ(list.GetCurPage(), c.current) << "row " << c.row;
        EXPECT_EQ(list.GetCurSel(), c.current + 1) << "row " << c.row;
    }
    EXPECT_EQ(host.asked, (std::vector<int>{2, 0}));
    EXPECT_EQ(::GetFocus(), list.m_hWnd);

    // Below the last row nothing is hit.
    CRect rcLast;
    list.GetItemRect(3, &rcLast);
    Click(CPoint(rcLast.CenterPoint().x, rcLast.bottom + 10));
    EXPECT_EQ(list.GetCurPage(), 0);

    // A refused click keeps the highlighted row.
    host.allow = 0;
    Click(RowCentre(3));
    EXPECT_EQ(list.GetCurPage(), 0);
    EXPECT_EQ(list.GetCurSel(), 1);
}

TEST_F(CPagesListTest, ARowTheListBoxChoseThatCannotBeCurrentGivesWay) {
    struct Case {
        std::vector<int> states;
        int current;
        int selectedRow;
        int expected;
    };
    const Case cases[] = {
        // The header above the current page: the nearest enterable page before it.
        {{1, 1, 1}, 2, 0, 1},
        // A grey page after the current one: the nearest enterable page after it.
        {{1, 1, 0, 1}, 1, 3, 3},
        // A grey page before it with nothing enterable on that side: the current page stays.
        {{0, 1, 1}, 1, 1, 1},
        // An enterable page the list box selected simply becomes current.
        {{1, 1, 1}, 0, 3, 2},
    };
    for (const Case& c : cases) {
        list.ResetContent();
        AddPages(c.states);
        StartAt(c.current);
        list.SetCurSel(c.selectedRow);
        list.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        platform::test::RunUntilIdle();
        EXPECT_EQ(list.GetCurPage(), c.expected) << "row " << c.selectedRow;
        EXPECT_EQ(list.GetCurSel(), c.expected + 1) << "row " << c.selectedRow;
    }
}

TEST_F(CPagesListTest, BeforeAnyPageIsCurrentTheHeaderRowIsNotKeptSelected) {
    AddPages({0, 1});
    // Nothing enterable before "no page": the selection goes instead of bouncing onto the header.
    list.SetCurSel(0);
    list.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    platform::test::RunUntilIdle();
    EXPECT_EQ(list.GetCurPage(), -1);
    EXPECT_EQ(list.GetCurSel(), -1);
    EXPECT_TRUE(host.asked.empty());
    // A grey page below: the first enterable page after it, offered to the wizard.
    list.SetCurSel(1);
    list.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    platform::test::RunUntilIdle();
    EXPECT_EQ(list.GetCurPage(), 1);
    EXPECT_EQ(list.GetCurSel(), 2);
    EXPECT_EQ(host.asked, std::vector<int>{1});
}

TEST_F(CPagesListTest, RowsShowTheCurrentAndTheGreyPages) {
    AddPages({1, 0, 1});
    list.SetPageState(2, 1);
    StartAt(0);
    AddLongPage();
    const statictest::ClientPicture p(host.m_hWnd, list.m_hWnd);

    const COLORREF crBack = app.GetColor(static_cast<DWORD>(clrMenuBG));
    const COLORREF crCurBack = app.GetColor(static_cast<DWORD>(clrMenuBG) | static_cast<DWORD>(clrmeLight));
    const COLORREF crText = app.GetColor(static_cast<DWORD>(clrMenuText));
    const COLORREF crCurText = app.GetColor(static_cast<DWORD>(clrMenuText) | static_cast<DWORD>(clrmeLight));
    const COLORREF crGray = app.GetColor(static_cast<DWORD>(clrMenuText) | static_cast<DWORD>(clrmGrayed));
    ASSERT_NE(crBack, crCurBack);
    const int th = list.GetTextHeight();
    auto rowRect = [this](int nRow) {
        CRect rc;
        list.GetItemRect(nRow, &rc);
        return rc;
    };

    // The header row and the strip left of every row stay in the list's background.
    const CRect rcHeader = rowRect(0);
    EXPECT_EQ(p.Count(crBack, rcHeader), rcHeader.Width() * rcHeader.Height());
    const CRect rcCur = rowRect(1);
    EXPECT_EQ(p.Count(crBack, CRect(0, rcCur.top, th, rcCur.bottom)), th * rcCur.Height());
    // The current page: its light background right of the strip and its text colour.
    EXPECT_EQ(p.At(th + 1, rcCur.top + 1), crCurBack);
    EXPECT_GT(p.Count(crCurText, rcCur), 0);
    // The grey page and an enterable one in their text colours on the list's background.
    const CRect rcGrey = rowRect(2);
    EXPECT_GT(p.Count(crGray, rcGrey), 0);
    EXPECT_EQ(p.Count(crCurBack, rcGrey), 0);
    EXPECT_GT(p.Count(crText, rowRect(3)), 0);
    // A long title stays inside its row and ends before the row's right gap.
    const CRect rcLong = rowRect(4);
    const int nTextRight = p.Bounds([&](COLORREF c) { return c == crText; }).right;
    EXPECT_LE(nTextRight, rcLong.right - 5);
    EXPECT_EQ(p.Count(crText, CRect(0, rcLong.bottom, p.Width(), p.Height())), 0);

    const std::filesystem::path out = statictest::PictureFolder();
    ExpectDrawnWindowSound(host.m_hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(host.m_hWnd, (out / "CPagesList.png").string().c_str()));
}

// A title of more lines than its row holds ends on the last whole line (with "..."), instead of
// showing the top half of the next line at the row's bottom.
TEST_F(CPagesListTest, ALongTitleShowsNoHalfLine) {
    AddPages({1});
    StartAt(0);
    AddLongPage();
    const statictest::ClientPicture p(host.m_hWnd, list.m_hWnd);
    const COLORREF crBack = app.GetColor(static_cast<DWORD>(clrMenuBG));
    const int th = list.GetTextHeight();
    CRect rc;
    list.GetItemRect(2, &rc);
    ASSERT_GT(rc.Height(), 2 * th);
    ASSERT_LT(rc.Height(), 3 * th);
    auto ink = [&](int top, int bottom) {
        return p.Count([&](COLORREF c) { return c != crBack; }, CRect(th, top, rc.right, bottom));
    };
    EXPECT_GT(ink(rc.top, rc.top + th), 0);
    EXPECT_GT(ink(rc.top + th, rc.top + 2 * th), 0);
    EXPECT_EQ(ink(rc.top + 2 * th, rc.bottom), 0);
}

TEST(CParametersContainerTest, ParametersFallBackToTheirDefaults) {
    CParametersContainer params;
    params.m_map.SetAt(u"Mode", u"edit");
    params.m_map.SetAt(u"Count", u"42");
    params.m_map.SetAt(u"Bad", u"x1");
    struct Case {
        LPCWSTR name;
        LPCWSTR text;
        long number;
    };
    const Case cases[] = {
        {u"Mode", u"edit", 0},    {u"Count", u"42", 42}, {u"Bad", u"x1", 0},
        {u"Missing", u"def", -7}, {u"mode", u"def", -7}, // names are compared exactly
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CString(params.GetParameter(c.name, u"def")), CString(c.text))
            << CString(c.name).GetLength();
        EXPECT_EQ(params.GetParameterLong(c.name, -7), c.number);
    }
    EXPECT_EQ(params.GetParameter(u"Missing", nullptr), nullptr);
}

} // namespace
