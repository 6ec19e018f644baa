// The recent-choice button: its menu of recent and other rows, the full-list entry, the "Last" value
// in the framework's array archive, and the choice posted to the parent.
#include "dbcore/sqlforms/CxSQLSelButton.h"

#include <gtest/gtest.h>

#include "pelmarlib/controls/CxComboBase.h"
#include "pelmarlib/core/BuiltinEnums.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "platform/win/menu/MenuScript.h"
#include "tests/dbcore/SQLFixture.h"
#include "tests/pelmarlib/controls/ComboTestSupport.h"
#include "tests/pelmarlib/dbmodel/SchemaFixture.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using platform::test::kModalPopupMenu;
using platform::test::ModalContext;
using platform::test::ScriptModal;

constexpr UINT kButtonID = 77;

// Exposes the click handler so that the tests can call it directly, without sending a click
// through the parent.
class TestSelButton : public CxSQLSelButton {
public:
    using CxSQLSelButton::OnBnClicked;
};

// The parent keeps the choices posted to it.
class ChoiceHost : public CWnd {
public:
    // Each pair is the wParam and lParam of one WM_COMBOSELECT: the chosen row's ID, then the
    // control ID of the button that sent it.
    std::vector<std::pair<WPARAM, LPARAM>> choices;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // The message is recorded and still passed on to CWnd, so the host otherwise behaves as a
        // plain window.
        if (message == WM_COMBOSELECT)
            choices.emplace_back(wParam, lParam);
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// The two vectors run in parallel: index i in both is the menu position i, separators included.
struct MenuSeen {
    std::vector<std::string> items; // "-" for a separator
    std::vector<UINT> commands;
};

class SelButtonTest : public SQLFixture {
protected:
    // The model gets only ROWID and cName, although the SQL table also has bFolder. The button
    // therefore knows of no folders until a test registers that field.
    void SetUp() override {
        SQLFixture::SetUp();
        table = schema.Table(u"picks", u"Выбор", u"Picks");
        table->RegisterField(1, u"ROWID", u"Код", ftROWID);
        table->RegisterField(2, u"cName", u"Название", ftString | ftSelect);
        Run(u"CREATE TABLE picks (ROWID INT AUTO_INCREMENT PRIMARY KEY, cName VARCHAR(40), bFolder INT "
            u"DEFAULT 0)");
        const LPCWSTR cls = PelmarRegisterWndClass(u"SelButtonTestHost", 0, nullptr,
                                                   reinterpret_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        // The host comes first because the button is created as its child.
        ASSERT_TRUE(
            host.CreateEx(0, cls, u"host", WS_POPUP | WS_VISIBLE, CRect(100, 100, 400, 300), nullptr, 0));
        ASSERT_TRUE(button.Create(u"Выбрать", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(10, 10, 110, 35),
                                  &host, kButtonID));
        button.Init(table, nullptr);
    }
    // The windows go, child before parent, while the SQL fixture beneath them is still set up.
    void TearDown() override {
        button.DestroyWindow();
        host.DestroyWindow();
        SQLFixture::TearDown();
    }
    // The IDs are written explicitly so that a row's number, its ROWID and its caption agree: row
    // 6 is 'Строка 6'.
    void Rows(int n) {
        for (int i = 1; i <= n; ++i) {
            CString s;
            s.Format(u"INSERT INTO picks (ROWID, cName) VALUES (%d, 'Строка %d')", i, i);
            Run(s);
        }
    }
    // Clicks the button and chooses the menu item with the caption (none: dismisses); returns the menu.
    // `open` sees the menu while it is open.
    MenuSeen Click(const char16_t* choose = nullptr,
                   const std::function<void(const platform::test::MenuLoopDetails&)>& open = {}) {
        MenuSeen seen;
        // The script has to be in place before OnBnClicked below, since the menu is answered from
        // inside that call. Capturing the locals by reference works because they outlive it.
        ScriptModal(kModalPopupMenu, [&seen, choose, &open](ModalContext& context) -> INT_PTR {
            const auto* details = platform::test::MenuDetails(context);
            if (details != nullptr && open)
                open(*details);
            UINT chosen = 0;
            // Without menu details the count is 0, so the loop is skipped and the result stays
            // empty.
            const int n = details != nullptr ? ::GetMenuItemCount(details->menu) : 0;
            for (int i = 0; i < n; ++i) {
                // GetMenuItemID gives 0 for a separator, which is how the next lines tell it from
                // a row.
                const UINT id = ::GetMenuItemID(details->menu, i);
                WCHAR text[100] = {};
                ::GetMenuString(details->menu, static_cast<UINT>(i), text, 100, MF_BYPOSITION);
                seen.items.push_back(id == 0 ? std::string("-") : CString(text).ToUtf8());
                seen.commands.push_back(id);
                if (choose != nullptr && CString(text) == CString(choose))
                    chosen = id;
            }
            // 0 means no command: the menu is dismissed when no caption was asked for or none
            // matched.
            return static_cast<INT_PTR>(chosen);
        });
        button.OnBnClicked();
        // The choice is posted, not sent, so the queue must run before a test reads host.choices.
        platform::test::RunUntilIdle();
        return seen;
    }

    SchemaFixture schema;
    TestTable* table = nullptr;
    ChoiceHost host;
    TestSelButton button;
};

TEST_F(SelButtonTest, LastIsTheFrameworksArrayArchiveInBase64) {
    // Values stored by earlier installations read back, and one choice stores them the same way.
    const char16_t* golden = u"BgAqAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";
    EXPECT_EQ(CxSQLSelButton::UnpackRecent(golden), (std::vector<long>{42, 0, 0, 0, 0, 0}));
    // One choice fills the first of six slots and the other five stay 0, so the list has the same
    // length as a full one.
    button.AddStateItem(42);
    EXPECT_EQ(CxSQLSelButton::PackRecent(button.GetRecentIDs()), CString(golden));
    EXPECT_EQ(button.GetRecentIDs(), (std::vector<long>{42, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(CxSQLSelButton::UnpackRecent(u"").empty());
    EXPECT_TRUE(CxSQLSelButton::UnpackRecent(u"Bg==").empty()) << "a cut value is an empty list";
}

TEST_F(SelButtonTest, RecentIdsKeepTheirPlaceAndTheSeventhDropsTheOldest) {
    // Each new ID goes in front, so adding 1 to 6 leaves 6 first and 1 last.
    for (long nID : {1, 2, 3, 4, 5, 6})
        button.AddStateItem(nID);
    EXPECT_EQ(button.GetRecentIDs(), (std::vector<long>{6, 5, 4, 3, 2, 1}));
    button.AddStateItem(3);
    EXPECT_EQ(button.GetRecentIDs(), (std::vector<long>{6, 5, 4, 3, 2, 1}))
        << "a repeated choice does not move";
    // A seventh ID takes the front and pushes out the last one, here 1.
    button.AddStateItem(7);
    EXPECT_EQ(button.GetRecentIDs(), (std::vector<long>{7, 6, 5, 4, 3, 2}));
    // Remembered per table: another button of the table sees them.
    TestSelButton other;
    // A second button with its own control ID, never shown. It shares only the table with the
    // first, so the IDs it reports after Init can't come from its own choices.
    ASSERT_TRUE(other.Create(u"", WS_CHILD, CRect(0, 0, 10, 10), &host, kButtonID + 1));
    other.Init(table, u"Все");
    EXPECT_EQ(other.GetRecentIDs(), (std::vector<long>{7, 6, 5, 4, 3, 2}));
    other.DestroyWindow();
}

TEST_F(SelButtonTest, SixRowsGiveNoFullListItemSevenAddIt) {
    Rows(6);
    MenuSeen six = Click();
    EXPECT_EQ(six.items.size(), 6u);
    EXPECT_EQ(std::count(six.items.begin(), six.items.end(), "Больше >>"), 0);
    Run(u"INSERT INTO picks (ROWID, cName) VALUES (7, 'Строка 7')");
    MenuSeen seven = Click();
    // Seven rows give eight items: six rows, a separator and the full-list entry.
    ASSERT_EQ(seven.items.size(), 8u);
    EXPECT_EQ(seven.items[6], "-");
    EXPECT_EQ(seven.items[7], "Больше >>");
    // The six rows take the commands from kFirstCommand to kFirstCommand + 5, and the full-list
    // entry takes the next one.
    EXPECT_EQ(seven.commands[7], CxSQLSelButton::kFirstCommand + 6);
    EXPECT_TRUE(host.choices.empty()) << "a dismissed menu chooses nothing";
}

TEST_F(SelButtonTest, AChoiceGoesToTheParentAndComesFirstNextTime) {
    Rows(9);
    MenuSeen first = Click(u"Строка 6");
    ASSERT_EQ(first.items.size(), 8u);
    ASSERT_EQ(host.choices.size(), 1u);
    EXPECT_EQ(host.choices[0].first, 6u);
    EXPECT_EQ(host.choices[0].second, static_cast<LPARAM>(kButtonID));
    EXPECT_EQ(button.GetRecentIDs()[0], 6);
    // Row 9 is past the first seven in the server's order: chosen through the full list, it is shown.
    button.OnSelect(9, u"");
    platform::test::RunUntilIdle();
    ASSERT_EQ(host.choices.size(), 2u);
    EXPECT_EQ(host.choices[1].first, 9u);
    MenuSeen again = Click();
    ASSERT_GE(again.items.size(), 2u);
    // Only the first six positions are searched, those before the separator; reaching begin() + 6
    // means the caption wasn't found.
    EXPECT_NE(std::find(again.items.begin(), again.items.begin() + 6, "Строка 9"), again.items.begin() + 6);
    EXPECT_NE(std::find(again.items.begin(), again.items.begin() + 6, "Строка 6"), again.items.begin() + 6);
}

TEST_F(SelButtonTest, FoldersNeverAppear) {
    table->RegisterField(3, u"bFolder", u"Папка", ftFolder);
    Rows(4);
    Run(u"UPDATE picks SET bFolder=1 WHERE ROWID IN (1,3)");
    // Row 3 is made recent as well as a folder, to show that a remembered choice is filtered too.
    // Of rows 1 to 4 only 2 and 4 remain, too few for a full-list entry.
    button.AddStateItem(3);
    MenuSeen seen = Click();
    EXPECT_EQ(seen.items, (std::vector<std::string>{"Строка 2", "Строка 4"}));
}

TEST_F(SelButtonTest, TheButtonsOwnClickShowsTheMenu) {
    Rows(2);
    bool shown = false;
    ScriptModal(kModalPopupMenu, [&shown](ModalContext&) -> INT_PTR {
        shown = true;
        return 0;
    });
    // Unlike Click(), this takes the whole route: BM_CLICK makes the button notify its parent, and
    // the handler has to be reached from there.
    button.SendMessage(BM_CLICK);
    platform::test::RunUntilIdle();
    EXPECT_TRUE(shown);
    EXPECT_EQ(button.GetBaseClass(CxSQLSelButton::classID), static_cast<CxSQLSelButton*>(&button));
}

// The button with its open menu: the recent choice first, the other rows in the server's order, and
// the full-list entry under a separator, dropped from the button's lower left corner.
TEST_F(SelButtonTest, ThePicture) {
    Rows(8);
    button.AddStateItem(5);
    CRect menu;
    // The rectangle and the picture are taken inside the callback because the popup exists only
    // while the menu is open.
    const MenuSeen seen = Click(nullptr, [&](const platform::test::MenuLoopDetails& details) {
        ASSERT_NE(details.popup, nullptr);
        ::GetWindowRect(details.popup, &menu);
        combotest::SaveWindowsPicture({host.m_hWnd, details.popup}, "sqlselbutton-menu.png");
    });
    // Row 5 moves to the front and isn't repeated among the others, so 1, 2, 3, 4 and 6 fill the
    // remaining five places; 7 and 8 are left to the full list.
    EXPECT_EQ(seen.items, (std::vector<std::string>{"Строка 5", "Строка 1", "Строка 2", "Строка 3",
                                                    "Строка 4", "Строка 6", "-", "Больше >>"}));
    CRect rc;
    button.GetWindowRect(&rc);
    EXPECT_EQ(menu.left, rc.left);
    // The top edge may lie from one pixel above the button's bottom to two below it, while the
    // left edges must match exactly.
    EXPECT_GE(menu.top, rc.bottom - 1);
    EXPECT_LE(menu.top, rc.bottom + 2);
}

} // namespace
