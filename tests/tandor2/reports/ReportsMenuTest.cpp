// The reports half of the main-menu extension and the menu merge it uses.

#include "tandor2/app/CTandorRepMenu.h"

#include "pelmarlib/app/CXMenu.h"
#include "platform/afx/CMenu.h"
#include "tests/pelmarlib/app/MenuTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

// Menus written as text: items separated by ",", "-" a separator, "id:text" a command (a leading
// "~" greys it), "text[...]" a pop-up.
void Build(CMenu* pMenu, std::string_view& in) {
    // The view is shared by all levels of the recursion and is eaten from the front. A level stops
    // at "]" without taking it, and the caller that opened the bracket removes it.
    while (!in.empty() && in.front() != ']') {
        if (in.front() == ',') {
            in.remove_prefix(1);
            continue;
        }
        // An item runs up to the next comma or bracket, or to the end of the text when there is
        // none, so a title cannot contain these characters.
        const size_t end = in.find_first_of(",[]");
        std::string item(in.substr(0, end));
        in.remove_prefix(end == std::string_view::npos ? in.size() : end);
        // A "[" right after the text makes the item a pop-up: in "File[1:a],Help[9:h]" the inner
        // call consumes "1:a" and this level goes on at the comma.
        if (!in.empty() && in.front() == '[') {
            in.remove_prefix(1);
            CMenu popup;
            popup.CreatePopupMenu();
            Build(&popup, in);
            in.remove_prefix(1); // ']'
            // Detach hands the handle over to the parent menu. If the local object kept it, its
            // destructor would destroy the pop-up just appended.
            pMenu->AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(popup.Detach()),
                              CString::FromUtf8(item).GetString());
        } else if (item == "-") {
            pMenu->AppendMenu(MF_SEPARATOR);
        } else {
            const bool bGrey = item.front() == '~';
            if (bGrey)
                item.erase(0, 1);
            // For "~3:c" the tilde is already gone, so 3 becomes the id and "c" the title.
            // std::stoul throws if no number stands before the colon.
            const size_t colon = item.find(':');
            pMenu->AppendMenu(MF_STRING | (bGrey ? MF_GRAYED : 0), std::stoul(item.substr(0, colon)),
                              CString::FromUtf8(item.substr(colon + 1)).GetString());
        }
    }
}

// Writes a menu back in the notation Build reads, so a test can compare whole menus as strings and
// an untouched menu gives its own source text again.
std::string Dump(CMenu* pMenu) {
    std::string out;
    for (int i = 0; i < pMenu->GetMenuItemCount(); ++i) {
        if (i > 0)
            out += ',';
        CString text;
        pMenu->GetMenuString(static_cast<UINT>(i), text, MF_BYPOSITION);
        // Pop-ups are dealt with before the state is asked. For them GetMenuState puts the item
        // count in the high byte, where eight items would look like MF_SEPARATOR (0x0800).
        if (CMenu* pPopup = pMenu->GetSubMenu(i)) {
            out += text.ToUtf8() + "[" + Dump(pPopup) + "]";
            continue;
        }
        const UINT nID = pMenu->GetMenuItemID(i);
        if (pMenu->GetMenuState(static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR) {
            out += '-';
            continue;
        }
        if (pMenu->GetMenuState(static_cast<UINT>(i), MF_BYPOSITION) & MF_GRAYED)
            out += '~';
        out += std::to_string(nID) + ":" + text.ToUtf8();
    }
    return out;
}

// Ties a menu's life to a scope. Destroying a menu destroys its attached pop-ups too, so the merge
// tests, which let target and source both die here, depend on pop-ups being copied and not shared.
struct OwnedMenu {
    explicit OwnedMenu(std::string_view text, bool bPopup = false) {
        bPopup ? menu.CreatePopupMenu() : menu.CreateMenu();
        Build(&menu, text);
    }
    ~OwnedMenu() { menu.DestroyMenu(); }
    CMenu menu;
};

// An ampersand only marks the keyboard letter, so "&File" and "Fi&le" count as the same pop-up.
// The target keeps its own spelling, and the items of both are parted by a separator:
// "&File[1:a,-,3:c]".
TEST(MergeMenuTest, CasesOfTheMerge) {
    struct Case {
        const char* name;
        const char* target;
        const char* source;
        // TRUE treats the target as a menu bar, where pop-ups are merged by title or placed before
        // Window, ? or Help. FALSE appends everything after a separator.
        BOOL bTopLevel;
        const char* expected;
    } cases[] = {
        {"an empty source changes nothing", "1:a", "", FALSE, "1:a"},
        {"below top level a separator parts old and new", "1:a", "2:b,-,~3:c", FALSE, "1:a,-,2:b,-,~3:c"},
        {"into an empty menu no separator", "", "2:b", FALSE, "2:b"},
        {"top level plain items are appended as they are", "1:a", "2:b", TRUE, "1:a,2:b"},
        {"a pop-up of the same text without & is merged", "&File[1:a],Edit[2:e]", "Fi&le[3:c]", TRUE,
         "&File[1:a,-,3:c],Edit[2:e]"},
        {"a same text that is no pop-up is not merged", "5:File,Help[9:h]", "File[3:c]", TRUE,
         "5:File,File[3:c],Help[9:h]"},
        {"a new pop-up goes before Window", "File[1:a],&Window[2:w],Help[3:h]", "Tools[4:t]", TRUE,
         "File[1:a],Tools[4:t],&Window[2:w],Help[3:h]"},
        {"a new pop-up goes before ?", "File[1:a],?[2:q]", "Tools[4:t]", TRUE, "File[1:a],Tools[4:t],?[2:q]"},
        {"a new pop-up goes before Help", "File[1:a],&Help[2:h]", "Tools[4:t]", TRUE,
         "File[1:a],Tools[4:t],&Help[2:h]"},
        {"without such an item at the end", "File[1:a]", "Tools[4:t]", TRUE, "File[1:a],Tools[4:t]"},
        {"below top level pop-ups are copied, not merged", "Sub[1:a]", "Sub[2:b]", FALSE,
         "Sub[1:a],-,Sub[2:b]"},
        {"nested pop-ups are copied whole", "", "Tools[4:t,More[5:m]]", TRUE, "Tools[4:t,More[5:m]]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both menus are built afresh for each case, so no case sees what an earlier merge left
        // behind.
        OwnedMenu target(c.target), source(c.source);
        EXPECT_TRUE(MergeMenu(&target.menu, &source.menu, c.bTopLevel));
        EXPECT_EQ(Dump(&target.menu), c.expected);
    }
}

TEST(MergeMenuTest, AFailedAppendOrInsertIsReported) {
    CMenu broken; // never created: every append fails
    OwnedMenu plain("2:b"), popup("Tools[4:t]");
    // A command and a pop-up are tried one after the other, because the merge treats them
    // differently and each has to report its own failure.
    EXPECT_FALSE(MergeMenu(&broken, &plain.menu, TRUE));
    EXPECT_FALSE(MergeMenu(&broken, &popup.menu, TRUE));
}

constexpr const char* kDirectories = "6740:Раздаточные материалы и услуги,6717:Пункты предоставления услуг,"
                                     "6718:Наркотические вещества,6719:Пакет услуг,6720:Персонал проекта,"
                                     "6723:Источники финансирования,-,6711:Организации";
// The three separators here are the ones the drawing test below counts, so a change to the groups
// has to be made there too.
constexpr const char* kReports = "6714:Отчет за период по материалам,"
                                 "6715:Отчет за период по консультациям и перенаправлениям,-,"
                                 "6648:Отчет по проведенным тренингам,-,6691:Охват за период,"
                                 "6896:Расширенный отчет по консультациям,6878:Сводный отчет по годам,"
                                 "6938:Итоги по визитам за период,-,"
                                 "6709:Распределение визитов,7956:Отчет для QOLT";

TEST(ReportsMenuTest, ThePlaceholderIsReplacedOnceAndTheDirectoriesFilled) {
    OwnedMenu main(
        "Файл[57665:Выход],Вид[59392:Панель],Справочники[6722:<DIR>],Отчеты[6712:<<REPORT_ITEMS>>],"
        "Обмен данными[5191:Передача]");
    CTandorRepMenu ext;
    // The result is 1 when the placeholder was found and replaced, and 0 when the menu was left
    // alone.
    EXPECT_EQ(ext.ExtendMainMenu(&main.menu), 1);
    const std::string filled = std::string("Файл[57665:Выход],Вид[59392:Панель],Справочники[") +
                               kDirectories + "],Отчеты[" + kReports + "],Обмен данными[5191:Передача]";
    EXPECT_EQ(Dump(&main.menu), filled);
    // The placeholder is gone: a second pass changes nothing.
    EXPECT_EQ(ext.ExtendMainMenu(&main.menu), 0);
    EXPECT_EQ(Dump(&main.menu), filled);
}

// The reports pop-up in the main frame's owner-drawn look: a separator is measured at separator
// height and drawn as a line across its middle, not as an empty row.
TEST(ReportsMenuTest, TheReportsSeparatorsDrawAsLinesOfSeparatorHeight) {
    OwnedMenu main(
        "Файл[57665:Выход],Вид[59392:Панель],Справочники[6722:<DIR>],Отчеты[6712:<<REPORT_ITEMS>>]");
    CTandorRepMenu ext;
    ASSERT_EQ(ext.ExtendMainMenu(&main.menu), 1);
    // Positions count from zero, so 3 is the fourth pop-up, "Отчеты".
    HMENU popup = main.menu.GetSubMenu(3)->GetSafeHmenu();
    CXMenu::SetXPLookNFeel(nullptr, popup, TRUE);
    const int nWidth = 300;
    // This canvas is never looked at. It only supplies a device context whose font gives the text
    // height.
    menutest::Canvas font(1, 1);
    TEXTMETRICW tm{};
    GetTextMetricsW(font.dc(), &tm);
    const int nSeparator = CXMenu::SeparatorHeight(tm.tmHeight);
    const COLORREF line = menutest::Hls(COLOR_BTNFACE, -0.18, 0);
    int nSeparators = 0;
    // Each item goes through the two steps Windows uses for owner-drawn menus: it is measured
    // first, and the height it asks for sets the canvas it is then drawn on.
    for (int pos = 0; pos < GetMenuItemCount(popup); ++pos) {
        SCOPED_TRACE(pos);
        MENUITEMINFO mii{};
        mii.cbSize = sizeof mii;
        mii.fMask = MIIM_FTYPE | MIIM_ID | MIIM_DATA;
        ASSERT_TRUE(GetMenuItemInfo(popup, static_cast<UINT>(pos), TRUE, &mii));
        MEASUREITEMSTRUCT mis{};
        mis.CtlType = ODT_MENU;
        mis.itemID = mii.wID;
        mis.itemData = mii.dwItemData;
        ASSERT_TRUE(CXMenu::OnMeasureItem(&mis));
        const int nHeight = static_cast<int>(mis.itemHeight);
        menutest::Canvas c(nWidth, nHeight);
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_MENU;
        dis.itemID = mii.wID;
        // For menus this field carries the menu's handle, not a window's.
        dis.hwndItem = reinterpret_cast<HWND>(popup);
        dis.hDC = c.dc();
        dis.rcItem = RECT{0, 0, nWidth, nHeight};
        dis.itemData = mii.dwItemData;
        ASSERT_TRUE(CXMenu::OnDrawItem(&dis, nullptr));
        // Looks at one row of pixels at half height, from x = 30 to the right edge. That is 270
        // pixels, of which a separator must colour 269 (nWidth - 31).
        const int nLine = c.Count(line, 30, nHeight / 2, nWidth, nHeight / 2 + 1);
        // Separators have id 0 in this menu and every command has an id of its own, so the id
        // tells them apart.
        if (mii.wID == 0) {
            ++nSeparators;
            EXPECT_NE(mii.fType & MFT_SEPARATOR, 0u);
            EXPECT_EQ(nHeight, nSeparator);
            EXPECT_EQ(nLine, nWidth - 31);
        } else {
            EXPECT_GT(nHeight, nSeparator);
            // No pixel of a command's middle row has the line's colour, so the count above cannot
            // come from ordinary text or background.
            EXPECT_EQ(nLine, 0);
        }
    }
    EXPECT_EQ(nSeparators, 3);
    // The look was set through static functions of CXMenu, so it is reset here and not left for
    // the next test.
    CXMenu::ResetRegistries();
}

TEST(ReportsMenuTest, WithoutThePlaceholderNothingChanges) {
    // The <DIR> entry is present but <<REPORT_ITEMS>> is not, and the expected result is the same
    // text: without the reports placeholder the directories are not filled either.
    const char* text = "Файл[57665:Выход],Вид[59392:Панель],Справочники[6722:<DIR>],Отчеты[6714:Уже]";
    OwnedMenu main(text);
    CTandorRepMenu ext;
    EXPECT_EQ(ext.ExtendMainMenu(&main.menu), 0);
    EXPECT_EQ(Dump(&main.menu), text);
}

} // namespace
