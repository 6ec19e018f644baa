// The selection button: a click opens its menu under the button and sends the chosen command to the
// parent; the form selects an item by id or by text to show it on the button; the button deletes
// only a menu it owns.

#include "pelmarlib/controls/CxSelButton.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/controls/CClientRect.h"
#include "platform/win/menu/MenuScript.h"
#include "tests/pelmarlib/forms/CoWndTestSupport.h"
#include "tests/platform/afx/AfxTestFixture.h"

#include <memory>
#include <vector>

namespace {

using platform::test::kModalPopupMenu;
using platform::test::ModalContext;
using platform::test::ScriptModal;

constexpr UINT kButtonID = 100;

// Records the commands it receives and the clicks of the button that reach it.
class CSelForm : public cowndtest::CCoTestForm {
public:
    std::vector<UINT> commands;
    int clicks = 0;
    void OnCommandRange(UINT id) { commands.push_back(id); }
    void OnButtonClicked() { ++clicks; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSelForm, CWnd)
ON_BN_CLICKED(kButtonID, &CSelForm::OnButtonClicked)
ON_COMMAND_RANGE(1000, 1999, &CSelForm::OnCommandRange)
END_MESSAGE_MAP()

// Counts its deletions.
class CCountedMenu : public CMenu {
public:
    explicit CCountedMenu(int* deleted) : m_deleted(deleted) {}
    ~CCountedMenu() override { ++*m_deleted; }

private:
    int* m_deleted;
};

class CxSelButtonTest : public afxtest::AfxTest {
protected:
    void SetUp() override {
        AfxTest::SetUp();
        ASSERT_TRUE(
            form.CreateEx(0, kClass, u"form", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
        button = std::make_unique<CxSelButton>();
        ASSERT_TRUE(button->Create(u"Выбор", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                                   CRect(20, 30, 140, 54), &form, kButtonID));
        button->SetCoParent(&form);
    }
    void TearDown() override {
        if (button && button->m_hWnd != nullptr)
            button->DestroyWindow();
        button.reset();
        form.DestroyWindow();
        AfxTest::TearDown();
    }
    // Items 1001 "Первый", 1002 "Второй", a separator, 1003 "Third".
    CMenu* MakeMenu(CMenu* menu = nullptr) {
        if (menu == nullptr)
            menu = new CMenu();
        EXPECT_TRUE(menu->CreatePopupMenu());
        menu->AppendMenu(MF_STRING, 1001, u"Первый");
        menu->AppendMenu(MF_STRING, 1002, u"Второй");
        menu->AppendMenu(MF_SEPARATOR, 0, nullptr);
        menu->AppendMenu(MF_STRING, 1003, u"Third");
        return menu;
    }
    CString Text() const {
        CString s;
        button->GetWindowText(s);
        return s;
    }

    CPelmarApp app;
    CSelForm form;
    std::unique_ptr<CxSelButton> button;
};

TEST_F(CxSelButtonTest, SelectingShowsTheItemAndNotifiesOnlyWhenAsked) {
    button->SetPopupMenu(MakeMenu(), 1);
    struct Case {
        bool byName;
        UINT id;
        const char16_t* name;
        int notify;
        UINT result; // SelectByID: 1 found, 0 not
        const char16_t* text;
        std::vector<UINT> sent;
    };
    const Case cases[] = {
        {false, 1002, nullptr, 1, 1, u"Второй", {1002}},
        {false, 1003, nullptr, 0, 1, u"Third", {}},
        {false, 1005, nullptr, 1, 0, u"Third", {}},
        {false, 0, nullptr, 1, 0, u"Third", {}}, // a separator is no choice
        {true, 0, u"пеРВЫЙ", 1, 1001, u"Первый", {1001}},
        {true, 0, u"THIRD", 0, 1003, u"Third", {}},
        {true, 0, u"Четвёртый", 1, 0xFFFFFFFF, u"Third", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.byName ? CStringA(c.name).GetString() : std::to_string(c.id).c_str());
        form.commands.clear();
        const UINT result = c.byName ? button->SelectByName(c.name, c.notify)
                                     : static_cast<UINT>(button->SelectByID(c.id, c.notify));
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(Text(), CString(c.text));
        EXPECT_EQ(form.commands, c.sent);
    }
}

TEST_F(CxSelButtonTest, AClickSendsTheChosenCommandButLeavesTheTextToTheForm) {
    button->SetPopupMenu(MakeMenu(), 1);
    CRect opened;
    ScriptModal(kModalPopupMenu, [&](ModalContext& ctx) -> INT_PTR {
        const auto* details = platform::test::MenuDetails(ctx);
        if (details != nullptr && details->popup != nullptr)
            opened = CWindowRect(details->popup);
        return 1002;
    });
    button->Click();
    EXPECT_EQ(platform::test::PendingModalScripts(kModalPopupMenu), 0);
    EXPECT_EQ(form.commands, std::vector<UINT>{1002});
    EXPECT_EQ(form.clicks, 0); // the click itself stays with the button
    EXPECT_EQ(Text(), CString(u"Выбор"));
    // Under the button, at its bottom-left corner.
    const CWindowRect rb(button.get());
    EXPECT_EQ(opened.TopLeft(), CPoint(rb.left, rb.bottom));
    // The button's co-window was activated through the form.
    EXPECT_FALSE(form.activatedWith.empty());

    form.commands.clear();
    ScriptModal(kModalPopupMenu, platform::test::DismissMenu());
    button->Click();
    EXPECT_TRUE(form.commands.empty());
    EXPECT_EQ(form.clicks, 0);
}

TEST_F(CxSelButtonTest, WithoutAMenuNothingHappens) {
    button->Click(); // no menu loop runs: it would fail the test without a script
    EXPECT_TRUE(form.commands.empty());
    EXPECT_FALSE(button->SelectByID(1001, 1));
    EXPECT_EQ(button->SelectByName(u"Первый", 1), 0xFFFFFFFFu);
    EXPECT_EQ(Text(), CString(u"Выбор"));
}

TEST_F(CxSelButtonTest, OnlyAnOwnedMenuIsDeleted) {
    struct Case {
        int owns;
        int deletedWithButton;
    };
    for (const Case& c : {Case{1, 1}, Case{0, 0}}) {
        SCOPED_TRACE(c.owns);
        int deleted = 0;
        auto* menu = new CCountedMenu(&deleted);
        MakeMenu(menu);
        {
            CxSelButton b;
            b.SetPopupMenu(menu, c.owns);
            EXPECT_EQ(b.GetPopupMenu(), menu);
        }
        EXPECT_EQ(deleted, c.deletedWithButton);
        if (deleted == 0)
            delete menu;
    }
    // Replacing an owned menu deletes it; a menu not owned survives its replacement.
    int first = 0;
    int second = 0;
    auto* kept = new CCountedMenu(&first);
    button->SetPopupMenu(kept, 0);
    button->SetPopupMenu(new CCountedMenu(&second), 1);
    EXPECT_EQ(first, 0);
    button->SetPopupMenu(nullptr, 1);
    EXPECT_EQ(second, 1);
    delete kept;
}

TEST_F(CxSelButtonTest, AnswersItsOwnIdAndTheButtonsOthers) {
    EXPECT_EQ(button->GetBaseClass(idCxSelButton), static_cast<void*>(button.get()));
    EXPECT_EQ(button->GetBaseClass(idCxButton), static_cast<void*>(static_cast<CWnd*>(button.get())));
    EXPECT_EQ(button->GetBaseClass(idCoWnd), static_cast<void*>(static_cast<CCoWnd*>(button.get())));
    EXPECT_EQ(button->GetBaseClass(12345), nullptr);
    EXPECT_TRUE(button->IsKindOf(RUNTIME_CLASS(CxButton)));
}

} // namespace
