/*
 * Checks the library's two option pages, Interface and Debug, against a hand-written table of
 * options. The fixture's start-up pass makes the groups anew for each fixture test, so the table
 * holds functions that read the global group pointers when called. ReadValue and WriteValue turn
 * both option types into an int, which lets one loop test storage in the profile for the whole
 * table. Further tests compare page order, translated texts, the state before start-up and after
 * the exit pass, and the XML description kept as a resource.
 */
#include "pelmarlib/config/LibraryOptionPages.h"

#include "pelmarlib/config/CAccess_Enum.h"

#include "platform/base/res/Resource.h"
#include "platform/base/string/CodePage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "tests/pelmarlib/config/OptionsFixture.h"

namespace {

using LibraryOptionPagesTest = OptionsFixture;

// One expected option. The group is a function and not a pointer because the globals are still
// null when the table is initialised.
struct OptionRow {
    COptionsGroup* (*pGroup)();
    int nIndex; // in the group
    const char16_t* pszSection;
    const char16_t* pszEntry;
    COption::OT type;
    int nDefault;
    const char16_t* pszTitle;
};

// Turns a global group pointer into a plain function that reads it later. A lambda without
// captures converts to a function pointer, and it can use s_p because that is static. There is one
// s_p for each type G, set by the first call, so two globals of the same group type would both
// yield the first one.
template <class G> COptionsGroup* (*GroupOf(G*& rGlobal))() {
    static G** s_p = &rGlobal;
    return [] { return static_cast<COptionsGroup*>(*s_p); };
}

// Rows follow the order of the options in their groups, since nIndex is passed to GetOption. A new
// option needs a row here: the tests compare the number of rows with the options declared in the
// pages and with those in the description.
const OptionRow kOptions[] = {
    {GroupOf(cfgAutoCompleteParam), 0, u"Interface\\AutoCompleteParam", u"EnablePopupMenu", COption::otBool,
     1, u"Включить всплывающее окно автозавершения для ускорения ввода"},
    {GroupOf(cfgAutoCompleteParam), 1, u"Interface\\AutoCompleteParam", u"IgnoreCase", COption::otBool, 1,
     u"Игнорировать различия заглавные/прописные буквы"},
    {GroupOf(cfgPopupLists), 0, u"Interface\\PopupLists", u"ShowCode", COption::otBool, 0,
     u"Показывать код перед названием"},
    {GroupOf(cfgDocumentsPanel), 0, u"Interface\\DocumentsPanel", u"AutoHide", COption::otBool, 1,
     u"Автоматически прятать панель документов"},
    {GroupOf(cfgDocumentsPanel), 1, u"Interface\\DocumentsPanel", u"CloseTabOnDblClick", COption::otBool, 1,
     u"Закрывать документ при двойном клике на закладке документа"},
    {GroupOf(cfgDocumentsPanel), 2, u"Interface\\DocumentsPanel", u"MaxWidth", COption::otInt, 100,
     u"Максимальная ширина закладки"},
    {GroupOf(cfgDocumentsPanel), 3, u"Interface\\DocumentsPanel", u"PlaceBottom", COption::otBool, 1,
     u"Панель документов внизу окна"},
    {GroupOf(cfgFontSize), 0, u"Interface\\FontSize", u"BigEditFont", COption::otBool, 1,
     u"Использовать увеличенный шрифт в полях ввода"},
    {GroupOf(cfgFontSize), 1, u"Interface\\FontSize", u"BigListFont", COption::otBool, 1,
     u"Использовать увеличенный шрифт в списках и таблицах ввода"},
    {GroupOf(cfgGrid), 0, u"Interface\\Grid", u"EnterMoveDown", COption::otBool, 0,
     u"При нажатии клавиши Enter перемещать курсор вниз (иначе вправо)"},
    {GroupOf(cfgGrid), 1, u"Interface\\Grid", u"HookTab", COption::otBool, 0,
     u"Если выбрано, клавиша Tab будет перемещать курсор внутри таблицы вправо, иначе переход на следующее "
     u"поля ввода формы"},
    {GroupOf(cfgLists), 0, u"Interface\\Lists", u"DrawGrid", COption::otBool, 1, u"Рисовать сетку"},
    {GroupOf(cfgLists), 1, u"Interface\\Lists", u"DisableReverseSort", COption::otBool, 1,
     u"Отключить обратную сортировку для больших списков"},
    {GroupOf(cfgDebug), 0, u"Debug\\Debug", u"Enabled", COption::otBool, 0, u"Разрешить отладку"},
    {GroupOf(cfgDebug), 1, u"Debug\\Debug", u"ROWID", COption::otBool, 0, u"Отображать код записи"},
    {GroupOf(cfgExportImport), 0, u"Debug\\ExportImport", u"DebugFull", COption::otBool, 0,
     u"Выгрузка всей базы для объединения"},
};

// Finds the option's real type by dynamic_cast, so a yes/no value comes back as 0 or 1. Another
// type records a failure and gives -1, and the calling test goes on.
int ReadValue(COption* pOption) {
    if (auto* p = dynamic_cast<CBoolOption*>(pOption))
        return p->Get();
    if (auto* p = dynamic_cast<CIntOption*>(pOption))
        return p->Get();
    ADD_FAILURE() << "not a yes/no or integer option";
    return -1;
}

// Gives back what Set answers, which the test expects to be the value now stored. The -1 needs no
// failure of its own, as the test calls ReadValue on the same option first and that reports it.
int WriteValue(COption* pOption, int nValue) {
    if (auto* p = dynamic_cast<CBoolOption*>(pOption))
        return p->Set(nValue);
    if (auto* p = dynamic_cast<CIntOption*>(pOption))
        return p->Set(nValue);
    return -1;
}

TEST_F(LibraryOptionPagesTest, EveryOptionHasItsPlaceTypeAndDefaultInTheProfile) {
    int nTotal = 0;
    for (const OptionRow& row : kOptions) {
        // The rows share the same checks, so the entry name is what tells which row failed.
        SCOPED_TRACE(testing::Message() << CString(row.pszEntry).ToUtf8());
        COptionsGroup* pGroup = row.pGroup();
        ASSERT_NE(pGroup, nullptr);
        // The null checks are ASSERTs because the lines after them dereference the pointers.
        COption* pOption = pGroup->GetOption(row.nIndex);
        ASSERT_NE(pOption, nullptr);
        EXPECT_EQ(pOption->GetPath(), row.pszSection);
        EXPECT_EQ(pOption->GetName(), row.pszEntry);
        EXPECT_EQ(pOption->GetOptionType(), row.type);
        EXPECT_EQ(pOption->GetTitle(), row.pszTitle);
        EXPECT_EQ(pOption->GetGroup(), pGroup);

        // A fresh profile gives the default; a write lands under the section and entry.
        EXPECT_EQ(ReadValue(pOption), row.nDefault);
        // Picks a value that differs from the default, so the write can be told from no write: a
        // yes/no default of 1 gives 0, a default of 0 gives 1, and MaxWidth goes from 100 to 250.
        const int nOther = row.type == COption::otInt ? 250 : 1 - row.nDefault;
        EXPECT_EQ(WriteValue(pOption, nOther), nOther);
        // Reads past the option, straight from the profile. The fallback -7 equals none of the
        // values written, so an entry stored under another section or name fails here.
        EXPECT_EQ(static_cast<int>(App().GetProfileInt(row.pszSection, row.pszEntry, -7)), nOther);
        EXPECT_EQ(ReadValue(pOption), nOther);
        // ...and one written to the profile is what the option reads next.
        App().WriteProfileInt(row.pszSection, row.pszEntry, row.nDefault);
        EXPECT_EQ(ReadValue(pOption), row.nDefault);
        ++nTotal;
    }
    // No option beyond the table.
    int nDeclared = 0;
    // The casts give both elements one type, which a braced list in a range-based for must have.
    for (COptionsPage* pPage : {static_cast<COptionsPage*>(&cfgpelmarlibSettings_Interface),
                                static_cast<COptionsPage*>(&cfgpelmarlibSettings_Debug)})
        for (int g = 0; g < pPage->GetGroupsCount(); ++g)
            nDeclared += pPage->GetGroup(g)->GetOptionsCount();
    // The rows name 16 different places and each was found, so an equal count means that the pages
    // hold nothing else.
    EXPECT_EQ(nDeclared, nTotal);
}

// Compares by position, so swapping two groups fails even when all names are still there.
TEST_F(LibraryOptionPagesTest, PagesAndGroupsInTheirOrderWithTheirTitles) {
    struct PageRow {
        COptionsPage* pPage;
        const char16_t* pszName;
        const char16_t* pszTitle;
        std::vector<std::pair<const char16_t*, const char16_t*>> groups;
    };
    const PageRow pages[] = {
        {&cfgpelmarlibSettings_Interface,
         u"Interface",
         u"Общие настройки",
         {{u"AutoCompleteParam", u"Параметры автозавершения"},
          {u"PopupLists", u"Выпадающие списки"},
          {u"DocumentsPanel", u"Параметры панели документов"},
          {u"FontSize", u"Размер шрифта"},
          {u"Grid", u"Таблицы ввода"},
          {u"Lists", u"Параметры списков"}}},
        {&cfgpelmarlibSettings_Debug,
         u"Debug",
         u"Отладка",
         {{u"Debug", u"Отладка (только для разработчиков)"},
          {u"ExportImport", u"Если не уверены, то лучше не менять!"}}},
    };
    for (const PageRow& page : pages) {
        EXPECT_EQ(CString(page.pPage->GetName()), page.pszName);
        EXPECT_EQ(page.pPage->GetTitle(), page.pszTitle);
        // Stops the test when the counts differ, because the loop would otherwise index
        // page.groups beyond its end.
        ASSERT_EQ(page.pPage->GetGroupsCount(), static_cast<int>(page.groups.size()));
        for (int g = 0; g < page.pPage->GetGroupsCount(); ++g) {
            EXPECT_EQ(CString(page.pPage->GetGroup(g)->GetName()), page.groups[g].first);
            EXPECT_EQ(page.pPage->GetGroup(g)->GetTitle(), page.groups[g].second);
            // The link back from the group must lead to the page that lists it.
            EXPECT_EQ(page.pPage->GetGroup(g)->GetPage(), page.pPage);
        }
    }
    // The settings dialog finds "Interface" before "Debug".
    std::vector<CSelfRegisterObjectBase*> order;
    // Walks the registered objects of the option page kind in scan order. Comparing the whole
    // vector checks the order and also that no third page is registered.
    POSITION pos = App().StaticObjects_InitScan();
    while (App().StaticObjects_ScanNext(pos, srgOptionPages))
        order.push_back(App().StaticObjects_GetObject(pos));
    EXPECT_EQ(order, (std::vector<CSelfRegisterObjectBase*>{&cfgpelmarlibSettings_Interface,
                                                            &cfgpelmarlibSettings_Debug}));
}

// The groups were titled during start-up, before these dictionary entries existed. The new texts
// can therefore show up only if the titles and comments are looked up again.
TEST_F(LibraryOptionPagesTest, ALanguageReloadTranslatesPagesGroupsAndOptionsAgain) {
    App().MapString(u"Общие настройки", u"General");
    App().MapString(u"Таблицы ввода", u"Grids");
    App().MapString(u"Рисовать сетку", u"Draw grid lines");
    App().MapString(
        u"Если количество одновременно открытых документов меньше 2, панель документов будет скрыта",
        u"Hidden below 2 documents");
    // Counted before the reload: describing the options a second time must renew their texts and
    // not add them to the group again.
    const int nGridOptions = cfgGrid->GetOptionsCount();
    // The results are checked directly after this call, so the handlers must have finished by the
    // time it returns.
    g_MQ.vSendMessage(mqConfigLoaded, nullptr);
    EXPECT_EQ(cfgpelmarlibSettings_Interface.GetTitle(), u"General");
    EXPECT_EQ(cfgGrid->GetTitle(), u"Grids");
    EXPECT_EQ(cfgLists->DrawGrid.GetTitle(), u"Draw grid lines");
    // Comments go through the dictionary as well as titles.
    EXPECT_EQ(cfgDocumentsPanel->AutoHide.GetComment(), u"Hidden below 2 documents");
    EXPECT_EQ(cfgGrid->GetOptionsCount(), nGridOptions);
    // A text without a dictionary entry stays as written in the source.
    EXPECT_EQ(cfgpelmarlibSettings_Debug.GetTitle(), u"Отладка"); // not in the dictionary
}

// The exit pass must set the global pointers back to null, not just delete the groups, or later
// readers would follow dangling pointers.
TEST_F(LibraryOptionPagesTest, TheExitPassLeavesNoGroupToRead) {
    App().PreDestroyStaticObjects();
    for (const OptionRow& row : kOptions)
        EXPECT_EQ(row.pGroup(), nullptr) << CString(row.pszEntry).ToUtf8();
    // Readers then get the defaults, e.g. the fonts.
    App().WriteProfileInt(u"Interface\\FontSize", u"BigListFont", 0);
    // With the group gone, the 0 just written to the profile must have no effect. The default of 1
    // applies, and both numbers give the same font.
    EXPECT_EQ(App().GetFont(11), App().GetFont(1));
}

// True while no group and no access enumeration exists. It looks at globals of the whole process,
// so the answer depends on what ran before it.
bool NothingStarted() {
    for (const OptionRow& row : kOptions)
        if (row.pGroup() != nullptr)
            return false;
    return g_pAccess == nullptr;
}

// The child runs this test alone in a fresh process, before any start-up pass.
TEST(LibraryOptionPagesBeforeStartUp, NoGroupAndNoAccessEnumerationIsReachable) {
    // In this style the child runs the test program again from its start, so it does not inherit
    // globals set by tests that ran earlier in the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child can report only through its exit code: 0 when nothing was started, 1 otherwise,
    // which fails the expectation.
    EXPECT_EXIT(std::exit(NothingStarted() ? 0 : 1), testing::ExitedWithCode(0), "");
}

// The library carries the description its pages were written from; it must say what they hold.
TEST_F(LibraryOptionPagesTest, DescriptionResourceMatchesThePages) {
    // The resource is looked up by number and type, and the ASSERT below stops the test before a
    // null handle is loaded.
    HRSRC hInfo = FindResource(nullptr, MAKEINTRESOURCE(6490), RT_HTML);
    ASSERT_NE(hInfo, nullptr);
    // Resource bytes carry no terminating zero, so SizeofResource gives the length of the view.
    // The text is in code page 1251 and is brought to UTF-8, the form in which the titles are
    // compared below.
    const auto* bytes = static_cast<const char*>(LockResource(LoadResource(nullptr, hInfo)));
    const std::string xml =
        Utf16ToUtf8(DecodeCodePage(1251, std::string_view(bytes, SizeofResource(nullptr, hInfo))));
    ASSERT_NE(xml.find("<Options Name=\"pelmarlibSettings\">"), std::string::npos);

    // The class [^] matches line breaks too, which a dot would not. The lazy *? ends the body at
    // the first closing tag, so one match cannot swallow the next page.
    const std::regex pageRe("<Page Name=\"(\\w+)\" Title=\"([^\"]*)\">([^]*?)</Page>");
    const std::regex groupRe("<Group Name=\"(\\w+)\" Title=\"([^\"]*)\">([^]*?)</Group>");
    // An option is either closed at once or holds a comment and ends with its own tag name,
    // checked by \1. In the first form group 5 takes no part and reads as empty, so the option
    // must have no comment.
    const std::regex optionRe(
        "<(Check|Integer) Name=\"(\\w+)\" Default=\"(\\w+)\" Title=\"([^\"]*)\"(?:/>|>([^<]*)</\\1>)");
    int nPages = 0, nOptions = 0;
    const std::sregex_iterator end;
    for (std::sregex_iterator p(xml.begin(), xml.end(), pageRe); p != end; ++p, ++nPages) {
        // Pages are paired by position, the first match with Interface and later ones with Debug.
        // The ASSERT below ends the test at a third match.
        COptionsPage* pPage = nPages == 0 ? static_cast<COptionsPage*>(&cfgpelmarlibSettings_Interface)
                                          : static_cast<COptionsPage*>(&cfgpelmarlibSettings_Debug);
        ASSERT_LT(nPages, 2);
        EXPECT_EQ(CString(pPage->GetName()).ToUtf8(), (*p)[1].str());
        EXPECT_EQ(pPage->GetTitle().ToUtf8(), (*p)[2].str());
        // Kept in a named string because the regex iterators point into it throughout the inner
        // loop; a temporary would be gone by then.
        const std::string pageBody = (*p)[3];
        int nGroups = 0;
        for (std::sregex_iterator g(pageBody.begin(), pageBody.end(), groupRe); g != end; ++g, ++nGroups) {
            COptionsGroup* pGroup = pPage->GetGroup(nGroups);
            // Stops when the description has more groups than the page. The opposite case is
            // caught by the count after the loop.
            ASSERT_NE(pGroup, nullptr) << (*g)[1].str();
            EXPECT_EQ(CString(pGroup->GetName()).ToUtf8(), (*g)[1].str());
            EXPECT_EQ(pGroup->GetTitle().ToUtf8(), (*g)[2].str());
            const std::string groupBody = (*g)[3];
            int nIndex = 0;
            for (std::sregex_iterator o(groupBody.begin(), groupBody.end(), optionRe); o != end;
                 ++o, ++nIndex, ++nOptions) {
                COption* pOption = pGroup->GetOption(nIndex);
                ASSERT_NE(pOption, nullptr) << (*o)[2].str();
                SCOPED_TRACE((*o)[2].str());
                EXPECT_EQ(pOption->GetName().ToUtf8(), (*o)[2].str());
                EXPECT_EQ(pOption->GetTitle().ToUtf8(), (*o)[4].str());
                EXPECT_EQ(pOption->GetComment().ToUtf8(), (*o)[5].str());
                // The tag name decides which option class is expected. The pattern lets through no
                // tag but Check and Integer.
                if ((*o)[1] == "Check") {
                    auto* pBool = dynamic_cast<CBoolOption*>(pOption);
                    ASSERT_NE(pBool, nullptr);
                    EXPECT_EQ(pBool->GetDefault() ? "Yes" : "No", (*o)[3].str());
                } else {
                    auto* pInt = dynamic_cast<CIntOption*>(pOption);
                    ASSERT_NE(pInt, nullptr);
                    EXPECT_EQ(std::to_string(pInt->GetDefault()), (*o)[3].str());
                }
            }
            // Catches options that the description lacks, and also those whose markup the pattern
            // failed to match, since they are not counted.
            EXPECT_EQ(nIndex, pGroup->GetOptionsCount()) << (*g)[1].str();
        }
        EXPECT_EQ(nGroups, pPage->GetGroupsCount());
    }
    EXPECT_EQ(nPages, 2);
    // Ties the description to the table above, so that pages, table and resource agree on the
    // number of options.
    EXPECT_EQ(nOptions, static_cast<int>(std::size(kOptions)));
}

} // namespace
