// The toolkit's button: clicks mark the form modified only for checkable kinds, a menu button hands
// the chosen command to its parent as its own click, and the icon is drawn alone or beside the
// caption, grey while the button is disabled.

#include "pelmarlib/controls/CExtButton.h"

#include "pelmarlib/app/PelmarApp.h"
#include "platform/win/menu/MenuScript.h"
#include "tests/pelmarlib/controls/StaticTestSupport.h"
#include "tests/pelmarlib/forms/CoWndTestSupport.h"
#include "tests/platform/afx/AfxTestFixture.h"
#include "tests/support/ControlLayout.h"

#include <memory>
#include <utility>
#include <vector>

namespace {

using platform::test::kModalPopupMenu;
using platform::test::ScriptModal;

// Ids under which SetUp registers two 16 pixel icons, one red and one green. The tests use 65000
// as an id with no picture behind it.
constexpr UINT kRedIcon = 39111;
constexpr UINT kGreenIcon = 39112;

// Fixture with one visible popup form that receives the buttons' commands. Members are destroyed
// in reverse order, so the form and the pictures go before the application object declared first.
class CExtButtonTest : public afxtest::AfxTest {
protected:
    void SetUp() override {
        AfxTest::SetUp();
        ASSERT_TRUE(
            form.CreateEx(0, kClass, u"form", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 200), nullptr, 0));
        pictures.Icon(kRedIcon, 16, RGB(220, 0, 0));
        pictures.Icon(kGreenIcon, 16, RGB(0, 160, 0));
        // The hook listens without giving a result: it stores wParam and lParam of each WM_COMMAND
        // and returns an empty optional. It captures the fixture, so TearDown has to remove it.
        handlers[form.m_hWnd] = [this](HWND, UINT m, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
            if (m == WM_COMMAND)
                commands.emplace_back(w, l);
            return std::nullopt;
        };
    }
    void TearDown() override {
        // The entry is keyed by the window handle, so it is erased while form.m_hWnd still holds
        // that handle; DestroyWindow resets the member.
        handlers.erase(form.m_hWnd);
        // Some tests destroy their buttons themselves, which leaves a null handle here. The
        // objects stay in the vector until the fixture goes.
        for (auto& b : buttons)
            if (b->m_hWnd != nullptr)
                b->DestroyWindow();
        form.DestroyWindow();
        AfxTest::TearDown();
    }
    CExtButton& Button(DWORD type, LPCTSTR text = u"button", RECT r = {10, 10, 110, 34}, UINT id = 100) {
        // The vector holds pointers, so the returned reference stays valid when a later call makes
        // the vector grow.
        buttons.push_back(std::make_unique<CExtButton>());
        CExtButton& b = *buttons.back();
        // An ASSERT macro returns without a value and would not compile in a function returning a
        // reference, so a failed Create is reported with EXPECT.
        EXPECT_TRUE(b.Create(text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | type, r, &form, id));
        b.SetCoParent(&form);
        return b;
    }
    COLORREF PixelOf(CWnd& w, int x, int y) {
        // Pending paint messages are handled first, otherwise the pixel would show the state
        // before the last change. Coordinates are relative to the button's client area.
        platform::test::RunUntilIdle();
        CClientDC dc(&w);
        return ::GetPixel(dc.GetSafeHdc(), x, y);
    }

    CPelmarApp app;
    statictest::PictureModule pictures;
    cowndtest::CCoTestForm form;
    std::vector<std::unique_ptr<CExtButton>> buttons;
    std::vector<std::pair<WPARAM, LPARAM>> commands;
};

TEST_F(CExtButtonTest, OnlyCheckableKindsMarkTheFormAndAllReachTheParent) {
    struct Case {
        DWORD type;
        bool checkable;
    };
    const Case cases[] = {
        {BS_PUSHBUTTON, false},     {BS_DEFPUSHBUTTON, false}, {BS_AUTOCHECKBOX, true},
        {BS_AUTORADIOBUTTON, true}, {BS_AUTO3STATE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The form and the command list serve all five kinds, so both are reset before each click;
        // a mark left by a checkbox would otherwise spoil the next case.
        form.SetModify(0);
        commands.clear();
        CExtButton& b = Button(c.type);
        EXPECT_EQ(b.SupportsCheck() != FALSE, c.checkable);
        b.Click();
        EXPECT_EQ(form.IsModified(), c.checkable ? 1 : 0);
        EXPECT_EQ(commands, (std::vector<std::pair<WPARAM, LPARAM>>{
                                {MAKEWPARAM(100, BN_CLICKED), reinterpret_cast<LPARAM>(b.m_hWnd)}}));
        // Every case uses the default id 100, so the window goes before the next button with that
        // id is created.
        b.DestroyWindow();
    }
}

TEST_F(CExtButtonTest, AMenuButtonSendsItsClickOnlyWhenACommandIsChosen) {
    CExtButton& b = Button(BS_PUSHBUTTON);
    auto* menu = new CMenu;
    ASSERT_TRUE(menu->CreatePopupMenu());
    menu->AppendMenu(MF_STRING, 1001, u"Первый");
    menu->AppendMenu(MF_STRING, 1002, u"Второй");
    b.SetButtonMenu(menu, 1);

    // The script stands in for the user and answers 1002, the second item. That no script is
    // pending afterwards shows that the click did open the menu.
    ScriptModal(kModalPopupMenu, [](platform::test::ModalContext&) -> INT_PTR { return 1002; });
    b.Click();
    EXPECT_EQ(platform::test::PendingModalScripts(kModalPopupMenu), 0);
    EXPECT_EQ(b.GetMenuResult(), 1002u);
    // The command itself goes nowhere: the parent hears the button, which keeps the choice.
    EXPECT_EQ(commands, (std::vector<std::pair<WPARAM, LPARAM>>{
                            {MAKEWPARAM(100, 0), reinterpret_cast<LPARAM>(b.m_hWnd)}}));
    EXPECT_EQ(form.IsModified(), 0);

    // Dismissing the menu sends nothing to the parent and leaves the earlier result, 1002, in
    // place.
    commands.clear();
    ScriptModal(kModalPopupMenu, platform::test::DismissMenu());
    b.Click();
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ(b.GetMenuResult(), 1002u);
}

TEST_F(CExtButtonTest, TheIconIsCentredAloneBesideACaptionAndGreyWhenDisabled) {
    CExtButton& alone = Button(BS_PUSHBUTTON, u"", {10, 10, 40, 38}, 101);
    CExtButton& captioned = Button(BS_PUSHBUTTON, u"Далее", {60, 10, 160, 38}, 102);
    // An id without a picture is refused and the button stays without an icon.
    EXPECT_FALSE(alone.SetIcon(65000));
    EXPECT_FALSE(alone.HasIcon());
    ASSERT_TRUE(alone.SetIcon(kRedIcon));
    ASSERT_TRUE(captioned.SetIcon(kRedIcon));
    alone.Invalidate();
    captioned.Invalidate();
    // 30 x 28: the icon from (7, 6); 100 x 28 with a caption: from (4, 6).
    EXPECT_EQ(PixelOf(alone, 15, 14), RGB(220, 0, 0));
    // The 16 pixel icon covers x 4 to 19 and y 6 to 21 here, so (8, 14) lies inside it and (50, 8)
    // outside. In the button without a caption it covers x 7 to 22, which holds (15, 14).
    EXPECT_EQ(PixelOf(captioned, 8, 14), RGB(220, 0, 0));
    EXPECT_NE(PixelOf(captioned, 50, 8), RGB(220, 0, 0));

    captioned.EnableWindow(FALSE);
    const COLORREF grey = PixelOf(captioned, 8, 14);
    // Equal red, green and blue mean a grey pixel; the icon's own colour (220, 0, 0) would fail
    // the first comparison.
    EXPECT_EQ(GetRValue(grey), GetGValue(grey));
    EXPECT_EQ(GetGValue(grey), GetBValue(grey));

    // Removing the icon leaves the plain face.
    alone.SetIcon(0U);
    EXPECT_FALSE(alone.HasIcon());
    EXPECT_NE(PixelOf(alone, 15, 14), RGB(220, 0, 0));
}

TEST_F(CExtButtonTest, ADisabledPictureOfItsOwnTakesThePlaceOfTheGreyLook) {
    CExtButton& b = Button(BS_PUSHBUTTON, u"", {10, 10, 40, 38}, 101);
    ASSERT_TRUE(b.SetIcon(kRedIcon, kGreenIcon));
    EXPECT_TRUE(b.HasDisabledIcon());
    b.Invalidate();
    EXPECT_EQ(PixelOf(b, 15, 14), RGB(220, 0, 0));
    b.EnableWindow(FALSE);
    // With a disabled picture given, the pixel turns green rather than grey, and enabling the
    // button brings the red one back.
    EXPECT_EQ(PixelOf(b, 15, 14), RGB(0, 160, 0));
    b.EnableWindow(TRUE);
    EXPECT_EQ(PixelOf(b, 15, 14), RGB(220, 0, 0));

    // A disabled picture that is not among the resources leaves the grey look; a new icon alone
    // drops the old disabled picture.
    ASSERT_TRUE(b.SetIcon(kRedIcon, 65000));
    EXPECT_FALSE(b.HasDisabledIcon());
    ASSERT_TRUE(b.SetIcon(kRedIcon, kGreenIcon));
    ASSERT_TRUE(b.SetIcon(kRedIcon));
    EXPECT_FALSE(b.HasDisabledIcon());
    b.EnableWindow(FALSE);
    const COLORREF grey = PixelOf(b, 15, 14);
    EXPECT_EQ(GetRValue(grey), GetGValue(grey));
    EXPECT_EQ(GetGValue(grey), GetBValue(grey));
}

TEST_F(CExtButtonTest, TheToolTipFollowsItsText) {
    CExtButton& b = Button(BS_PUSHBUTTON);
    // The tip control is made on demand: there is none until a text is set.
    EXPECT_EQ(b.GetToolTipCtrl(), nullptr);
    b.SetTooltipText(u"Следующая страница");
    ASSERT_NE(b.GetToolTipCtrl(), nullptr);
    EXPECT_EQ(b.GetToolTipCtrl()->GetToolCount(), 1);
    CString text;
    b.GetToolTipCtrl()->GetText(text, &b);
    EXPECT_EQ(text, CString(u"Следующая страница"));
    b.SetTooltipText(u"Назад");
    b.GetToolTipCtrl()->GetText(text, &b);
    EXPECT_EQ(text, CString(u"Назад"));
    // A new text replaces the old one in the same tool. Emptying the text then removes the tool,
    // while the tip control itself remains.
    EXPECT_EQ(b.GetToolTipCtrl()->GetToolCount(), 1);
    b.SetTooltipText(u"");
    EXPECT_EQ(b.GetToolTipCtrl()->GetToolCount(), 0);

    // Given before the window exists, the text gets its tip with the first mouse message.
    CExtButton early;
    // This button is not in the fixture's vector, so the test destroys its window itself.
    early.SetTooltipText(u"Добавить");
    ASSERT_TRUE(early.Create(u"", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(10, 50, 40, 78), &form, 104));
    EXPECT_EQ(early.GetToolTipCtrl(), nullptr);
    early.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    ASSERT_NE(early.GetToolTipCtrl(), nullptr);
    early.GetToolTipCtrl()->GetText(text, &early);
    EXPECT_EQ(text, CString(u"Добавить"));
    early.DestroyWindow();
    EXPECT_EQ(early.GetToolTipCtrl(), nullptr);
}

TEST_F(CExtButtonTest, PictureOfIconButtons) {
    form.MoveWindow(0, 0, 260, 60);
    CExtButton& back = Button(BS_PUSHBUTTON, u"Назад", {10, 14, 100, 40}, 101);
    CExtButton& next = Button(BS_DEFPUSHBUTTON, u"Далее", {110, 14, 200, 40}, 102);
    CExtButton& add = Button(BS_PUSHBUTTON, u"", {210, 12, 240, 40}, 103);
    back.SetIcon(5580);
    next.SetIcon(6144);
    add.SetIcon(6144);
    back.EnableWindow(FALSE);
    // The buttons have to be painted before the form is checked and saved; the picture shows a
    // disabled, a default and a caption-less button side by side.
    platform::test::RunUntilIdle();
    ExpectDrawnWindowSound(form.m_hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(
        form.m_hWnd, (statictest::PictureFolder() / "CExtButton.png").string().c_str()));
}

} // namespace
