#include "pelmarlib/html/CPPToolTip.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "platform/base/crt/Locale.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/platform/afx/AfxTestFixture.h"

namespace {

using platform::test::AdvanceClock;
using platform::test::ClientCenter;
using platform::test::RunUntilIdle;

// An owner that passes its messages to the tip, as forms and dialogs do from their pre-translation.
class RelayingWnd : public CWnd {
public:
    CPPToolTip* m_pTip = nullptr;
    BOOL PreTranslateMessage(MSG* pMsg) override {
        if (m_pTip != nullptr) {
            m_pTip->RelayEvent(pMsg);
        }
        return CWnd::PreTranslateMessage(pMsg);
    }
};

class CPPToolTipTest : public afxtest::AfxTest {
protected:
    void SetUp() override {
        AfxTest::SetUp();
        m_pApp = std::make_unique<CWinApp>();
        ASSERT_TRUE(
            m_owner.CreateEx(0, kClass, u"owner", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
        m_pApp->m_pMainWnd = &m_owner;
        ASSERT_TRUE(
            m_child.Create(kClass, u"child", WS_CHILD | WS_VISIBLE, CRect(20, 20, 120, 60), &m_owner, 7));
        ASSERT_TRUE(m_tip.Create(&m_owner));
        m_owner.m_pTip = &m_tip;
        m_owner.SetActiveWindow();
        m_owner.SetFocus();
        RunUntilIdle();
    }
    void TearDown() override {
        m_owner.m_pTip = nullptr;
        m_tip.DestroyWindow();
        m_child.DestroyWindow();
        m_owner.DestroyWindow();
        m_pApp->m_pMainWnd = nullptr;
        m_pApp.reset();
        AfxTest::TearDown();
    }

    RECT TipRect() const {
        RECT r{};
        ::GetWindowRect(m_tip.m_hWnd, &r);
        return r;
    }
    // The mouse move is handled before the clock moves on.
    static void Move(POINT pt) {
        platform::test::MouseMove(pt);
        RunUntilIdle();
    }
    bool Visible() const { return ::IsWindowVisible(m_tip.m_hWnd) != FALSE; }

    std::unique_ptr<CWinApp> m_pApp;
    RelayingWnd m_owner;
    CWnd m_child;
    CPPToolTip m_tip;
};

TEST_F(CPPToolTipTest, CreateNeedsAParentAndMakesANonActivatingPopup) {
    CPPToolTip orphan;
    EXPECT_FALSE(orphan.Create(nullptr));
    EXPECT_EQ(orphan.GetSafeHwnd(), nullptr);
    HWND h = m_tip.m_hWnd;
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(::GetWindow(h, GW_OWNER), m_owner.m_hWnd);
    EXPECT_NE(::GetWindowLong(h, GWL_STYLE) & WS_POPUP, 0);
    EXPECT_NE(::GetWindowLong(h, GWL_EXSTYLE) & WS_EX_NOACTIVATE, 0);
    EXPECT_NE(::GetWindowLong(h, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    EXPECT_EQ(::SendMessage(h, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(m_owner.m_hWnd), 0), MA_NOACTIVATE);
}

TEST_F(CPPToolTipTest, HelpTipStaysUntilAClickOrAKeyAnywhere) {
    CWnd other; // a window that relays nothing
    ASSERT_TRUE(
        other.CreateEx(0, kClass, u"other", WS_POPUP | WS_VISIBLE, CRect(500, 0, 700, 200), nullptr, 0));
    struct Case {
        const char* what;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"click on the owner",
         [&] {
             platform::test::Click(POINT{300, 250});
         }},
        {"click in a window that does not relay", [&] { platform::test::Click(ClientCenter(other.m_hWnd)); }},
        {"click on the tip", [&] { platform::test::Click(ClientCenter(m_tip.m_hWnd)); }},
        {"right click",
         [&] {
             platform::test::Click(POINT{300, 250}, 1);
         }},
        {"key", [&] { platform::test::PressKey(VK_ESCAPE); }},
        {"the program loses activation", [&] { ::SendMessage(m_tip.m_hWnd, WM_ACTIVATEAPP, FALSE, 0); }},
        {"key with the focus elsewhere",
         [&] {
             other.SetFocus();
             platform::test::PressKey(u'A', u"a");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_owner.SetFocus();
        POINT at{200, 150};
        HWND focus = ::GetFocus();
        m_tip.ShowHelpTooltip(&at, u"Поле <b>обязательно</b>");
        ASSERT_TRUE(Visible());
        EXPECT_TRUE(m_tip.IsShown());
        EXPECT_EQ(CString(m_tip.GetShownText()), CString(u"Поле <b>обязательно</b>"));
        EXPECT_EQ(::GetFocus(), focus);
        EXPECT_EQ(::GetActiveWindow(), m_owner.m_hWnd);
        // Mouse moves and time do not take it away.
        platform::test::MouseMove(POINT{60, 40});
        platform::test::MouseMove(POINT{250, 200});
        AdvanceClock(60000);
        ASSERT_TRUE(Visible());
        c.act();
        RunUntilIdle();
        EXPECT_FALSE(Visible());
        EXPECT_FALSE(m_tip.IsShown());
        EXPECT_TRUE(m_tip.GetShownText().IsEmpty());
    }
    // Without a help tip on the screen the pump is the framework's alone again.
    EXPECT_NE(platform::GetPumpFilter(), nullptr);
    m_tip.ShowHelpTooltip(&m_child, u"x");
    const platform::PumpFilter watching = platform::GetPumpFilter();
    m_tip.HideTooltip();
    EXPECT_NE(platform::GetPumpFilter(), watching);
    other.DestroyWindow();
}

TEST_F(CPPToolTipTest, TipIsPlacedNearThePointInsideTheWorkArea) {
    const RECT work = GetNearestMonitorRect(RECT{0, 0, 1, 1});
    m_tip.SetMaxTipWidth(150);
    const char16_t* text = u"Подсказка у края экрана, в несколько строк текста";
    struct Case {
        const char* where;
        POINT pt;
        bool bAbove; // the tip's bottom at the point, else its top
        bool bRight; // the tip's left at the point, else its right
    };
    const Case cases[] = {
        {"middle", {work.left + 400, work.top + 300}, true, true},
        {"top left", {work.left + 2, work.top + 2}, false, true},
        {"top right", {work.right - 2, work.top + 2}, false, false},
        {"bottom left", {work.left + 2, work.bottom - 2}, true, true},
        {"bottom right", {work.right - 2, work.bottom - 2}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        POINT pt = c.pt;
        m_tip.ShowHelpTooltip(&pt, text);
        const RECT r = TipRect();
        EXPECT_GE(r.left, work.left);
        EXPECT_GE(r.top, work.top);
        EXPECT_LE(r.right, work.right);
        EXPECT_LE(r.bottom, work.bottom);
        EXPECT_LE(r.right - r.left, 150 + 2 * 6);
        EXPECT_EQ(c.bAbove ? r.bottom : r.top, pt.y);
        EXPECT_EQ(c.bRight ? r.left : r.right, pt.x);
        m_tip.HideTooltip();
    }
    // Outside every monitor the tip is still brought onto the nearest work area.
    POINT far{work.right + 500, work.bottom + 500};
    m_tip.ShowHelpTooltip(&far, text);
    const RECT r = TipRect();
    EXPECT_LE(r.right, work.right);
    EXPECT_LE(r.bottom, work.bottom);
}

TEST_F(CPPToolTipTest, ToolTipShowsAfterTheDelayAndGoesOnLeaveAndClick) {
    m_tip.AddTool(&m_child, u"Кнопка <b>выбора</b>");
    const POINT over = ClientCenter(m_child.m_hWnd);
    HWND focus = ::GetFocus();

    Move(over);
    AdvanceClock(400);
    EXPECT_FALSE(Visible());
    AdvanceClock(150);
    ASSERT_TRUE(Visible());
    EXPECT_EQ(CString(m_tip.GetShownText()), CString(u"Кнопка <b>выбора</b>"));
    EXPECT_EQ(::GetFocus(), focus);
    const RECT r = TipRect();
    EXPECT_EQ(r.left, over.x);
    EXPECT_EQ(r.bottom, over.y);

    // Moving inside the tool hides it, and it stays hidden there.
    Move(POINT{over.x + 3, over.y});
    RunUntilIdle();
    EXPECT_FALSE(Visible());
    AdvanceClock(1000);
    EXPECT_FALSE(Visible());

    // Out of the tool and back: shown again after the delay; leaving hides it.
    Move(POINT{300, 250});
    Move(over);
    AdvanceClock(600);
    ASSERT_TRUE(Visible());
    Move(POINT{300, 250});
    RunUntilIdle();
    EXPECT_FALSE(Visible());

    // A click hides it; a leave message too; a rest that is cut short shows nothing.
    Move(over);
    AdvanceClock(600);
    ASSERT_TRUE(Visible());
    platform::test::Click(over);
    RunUntilIdle();
    EXPECT_FALSE(Visible());
    Move(POINT{300, 250});
    Move(over);
    AdvanceClock(600);
    ASSERT_TRUE(Visible());
    MSG leave{};
    leave.hwnd = m_child.m_hWnd;
    leave.message = WM_MOUSELEAVE;
    m_tip.RelayEvent(&leave);
    EXPECT_FALSE(Visible());
    Move(over);
    AdvanceClock(300);
    Move(POINT{300, 250});
    AdvanceClock(600);
    EXPECT_FALSE(Visible());

    // The automatic pop.
    Move(over);
    AdvanceClock(600);
    ASSERT_TRUE(Visible());
    AdvanceClock(50000);
    EXPECT_FALSE(Visible());

    // A removed tool shows nothing.
    m_tip.RemoveTool(&m_child);
    Move(POINT{300, 250});
    Move(over);
    AdvanceClock(600);
    EXPECT_FALSE(Visible());
}

TEST_F(CPPToolTipTest, ToolsByRectangle) {
    const RECT left{0, 0, 100, 100};
    const RECT right{200, 0, 300, 100};
    m_tip.AddTool(&m_owner, u"first", &left);
    m_tip.AddTool(&m_owner, u"right", &right, 5);
    m_tip.AddTool(&m_owner, u"left", &left); // the same rectangle: replaces the text
    struct Case {
        POINT pt;
        const char16_t* shown; // null: nothing
    };
    const Case cases[] = {
        {{50, 90}, u"left"}, {{250, 50}, u"right"}, {{150, 50}, nullptr}, {{250, 200}, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pt.x * 1000 + c.pt.y);
        Move(POINT{390, 290});
        Move(c.pt);
        AdvanceClock(600);
        EXPECT_EQ(Visible(), c.shown != nullptr);
        EXPECT_EQ(CString(m_tip.GetShownText()), CString(c.shown != nullptr ? c.shown : u""));
    }
    m_tip.DelTool(&m_owner, 5);
    Move(POINT{390, 290});
    Move(POINT{250, 50});
    AdvanceClock(600);
    EXPECT_FALSE(Visible());
}

TEST_F(CPPToolTipTest, WrapsAtTheMaximumWidthAndLeavesAPicture) {
    CString sText = PrepareToolTipText(
        u"Ошибка\nПоле «Дата рождения» должно быть заполнено: укажите хотя бы год рождения клиента", FALSE);
    POINT at{60, 200};
    m_tip.ShowHelpTooltip(&at, sText.GetString());
    const RECT wide = TipRect();
    m_tip.SetMaxTipWidth(200);
    m_tip.ShowHelpTooltip(&at, sText.GetString());
    const RECT narrow = TipRect();
    EXPECT_GT(wide.right - wide.left, 200 + 12);
    EXPECT_LE(narrow.right - narrow.left, 200 + 12);
    EXPECT_GT(narrow.bottom - narrow.top, wide.bottom - wide.top);
    RunUntilIdle();

    const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
    const std::filesystem::path out = std::filesystem::path(dir != nullptr ? dir : "test-output");
    std::filesystem::create_directories(out);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(m_tip.m_hWnd, (out / "HelpTooltip.png").string().c_str()));
}

TEST(PrepareToolTipTextTest, TitleRuleAndBody) {
    struct Case {
        const char16_t* text;
        BOOL bHeader;
        const char16_t* html;
    };
    const Case cases[] = {
        {u"Одна строка", FALSE, u"Одна строка"},
        {u"Одна строка", TRUE, u"Одна строка"},
        {u"Заголовок\n", FALSE, u"<b>Заголовок</b>"},
        {u"Заголовок\n", TRUE, u"<b>Заголовок</b>"},
        {u"Ошибка\nТекст\nещё", FALSE, u"Ошибка<br><hr color=blue><br>Текст\nещё</b></center><br><br>"},
        {u"Ошибка\nТекст", TRUE,
         u"Ошибка<br><hr color=blue><br>Во время выполнения программы произошла ошибка:\n\n<center><b>Текст"
         u"</b></center><br><br>"},
        {u"\nТекст", FALSE, u"<br><hr color=blue><br>Текст</b></center><br><br>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.text).ToUtf8());
        EXPECT_EQ(PrepareToolTipText(c.text, c.bHeader), CString(c.html));
    }

    // With the application object the header is its translation.
    auto pApp = std::make_unique<CPelmarApp>();
    pApp->MapString(u"Во время выполнения программы произошла ошибка:", u"An error occurred:");
    EXPECT_EQ(
        PrepareToolTipText(u"Error\nText", TRUE),
        CString(u"Error<br><hr color=blue><br>An error occurred:\n\n<center><b>Text</b></center><br><br>"));
    pApp.reset();
    platform::ResetCrtLocale();
}

} // namespace
