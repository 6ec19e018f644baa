// The directories window: its tabs, their lists and folders, the link into a tab, the rebuild on a
// settings change, and the directories menu of the main window.

#include "tandor2/directories/CJDirectories.h"

#include "dbcore/resources/DbcoreDialogs.h"
#include "pelmarlib/core/DataExchange.h"
#include "platform/afx/CMenu.h"
#include "platform/win/menu/Menu.h"
#include "platform/win/window/WindowSurface.h"
#include "tandor2/app/CTandorRepMenu.h"
#include "tandor2/directories/CDDirForms.h"
#include "tandor2/shell/CJFrame.h"
#include "tests/tandor2/directories/DirectoriesFixture.h"
#include "tests/support/ControlLayout.h"

namespace {

using namespace directoriestest;

// The captions of a list's declared columns, less the folder mark and parent of the folder tree.
std::vector<std::string> Captions(CxColumns& columns) {
    std::vector<std::string> out;
    for (int i = 0; i < columns.GetDeclaredCount(); ++i) {
        const CxColumns::SColumnData* pColumn = columns.GetColumnData(i);
        // A column without a field gets an empty name here, which matches neither test below, so
        // its caption stays in the result.
        const CString column = pColumn->pField != nullptr ? CString(pColumn->pField->GetColumn()) : CString();
        if (column.Find(u"bIsFolder") < 0 && column.Find(u"nGroupID") < 0)
            out.push_back(pColumn->sCaption.ToUtf8());
    }
    return out;
}

// Reads a menu into "id text" lines, so that a test can compare it whole. A separator has the id 0
// and no text and comes out as "0 ".
std::vector<std::string> MenuItems(CMenu* pMenu) {
    std::vector<std::string> out;
    for (int i = 0; i < pMenu->GetMenuItemCount(); ++i) {
        CString text;
        pMenu->GetMenuString(static_cast<UINT>(i), text, MF_BYPOSITION);
        out.push_back(std::to_string(pMenu->GetMenuItemID(i)) + " " + text.ToUtf8());
    }
    return out;
}

class CJDirectoriesTest : public DirectoriesFixture {};

TEST_F(CJDirectoriesTest, TheTabsComeInOrderWithTitlesIconsColumnsAndDirectoryCodes) {
    Command(5093);
    CJDirectories* view = Window();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->GetParentFrame()->IsKindOf(RUNTIME_CLASS(CJFrame)));
    EXPECT_EQ(CString(view->GetStateVariableName()).ToUtf8(), "Directories");
    struct Case {
        const char* title;
        CRuntimeClass* pClass;
        UINT nIcon;
        LONG nDirType;
        std::vector<std::string> captions;
    };
    const std::vector<std::string> org{"Название организации", "Код организации"};
    const Case cases[] = {
        {"Раздаточные материалы и услуги",
         RUNTIME_CLASS(CJDirectoriesTab_Mat),
         6993,
         3,
         {"Внутренний код", "Название материала или услуги", "Описание материала", "Тип материала или услуги",
          "Группа материалов", "Донор", "Тип публикации", "Целевая аудитория", "Название организации",
          "Код организации"}},
        {"Пункты предоставления услуг",
         RUNTIME_CLASS(CJDirectoriesTab_Posh),
         7020,
         1,
         {"Внутренний код", "Название", "Описание", "Тип пункта", "Название организации", "Город",
          "Код организации"}},
        {"Наркотические вещества",
         RUNTIME_CLASS(CJDirectoriesTab_Drug),
         7022,
         4,
         {"Внутренний код", "Название наркотика", "Описание наркотика", "Тип наркотика",
          "Способ употребления", "Способ производства", "Название организации", "Код организации"}},
        {"Пакет услуг",
         RUNTIME_CLASS(CJDirectoriesTab_MatPack),
         6993,
         11,
         {"Внутренний код", "Название пакета материалов или услуг", "Описание пакета", "Название организации",
          "Код организации"}},
        {"Персонал проекта",
         RUNTIME_CLASS(CJDirectoriesTab_Soc),
         7024,
         2,
         {"Внутренний код", "ФИО", "Образование, контакты", "Специализация", "Название организации",
          "Код организации"}},
        {"Источники финансирования",
         RUNTIME_CLASS(CJDirectoriesTab_Donors),
         7036,
         12,
         {"Внутренний код", "Источник финансирования", "Проект", "Название организации", "Код организации"}},
        {"Группы материалов",
         RUNTIME_CLASS(CJDirectoriesTab_MatGroup),
         7019,
         10,
         {"Внутренний код", "Название группы материалов", "Описание группы", "Название организации",
          "Код организации"}},
    };
    CxTab& tabs = view->GetTabCtrl();
    // Stops here on a wrong count, as the loop takes its case by the tab's position and would
    // otherwise read past the array.
    ASSERT_EQ(tabs.GetItemCount(), static_cast<int>(std::size(cases)));
    for (int i = 0; i < tabs.GetItemCount(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.title);
        EXPECT_EQ(CString(tabs.GetItemText(i)).ToUtf8(), c.title);
        EXPECT_EQ(tabs.GetItemIcon(i), c.nIcon);
        // The selection comes before the page and the title are read: the title names the current
        // tab, and the page is taken once the messages of the switch have run.
        tabs.SetCurSel(i);
        Settle();
        auto* page = dynamic_cast<CJDirectoriesTab*>(tabs.GetTab(i));
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->IsKindOf(c.pClass));
        EXPECT_EQ(page->GetDirType(), c.nDirType);
        // The captions are compared as one list, so a column too many, a missing one and a changed
        // order all fail.
        EXPECT_EQ(Captions(*page), c.captions);
        EXPECT_TRUE(page->IsFoldersEnabled());
        EXPECT_EQ(view->GetTitle().ToUtf8(), std::string("Справочники: ") + c.title);
    }
}

// Each tab lists the rows of its own directory only.
TEST_F(CJDirectoriesTest, ATabListsOnlyTheRowsOfItsDirectory) {
    // Both rows go in before the window is opened, so its first load finds them. The point has
    // type 2 and town 1, the drug type 1 with use and production type 1.
    const int point = AddDir(u"1,'Пункт',2,0,0,0,NULL,0,0,0,1,0,'',0");
    const int drug = AddDir(u"4,'Героин',1,0,0,0,NULL,0,1,1,0,0,'',0");
    CJDirectoriesTab* posh = Tab(RUNTIME_CLASS(CJDirectoriesTab_Posh));
    ASSERT_NE(posh, nullptr);
    // Waits for the sorted table as well as the one row, as the position lookups below need the
    // loaded list.
    ASSERT_TRUE(Settle([&] { return posh->IsSortTableReady() && posh->IMGetItemCount() == 1; }))
        << posh->IMGetItemCount();
    // IMGetItemPos takes a row id and gives its place in the list, below 0 for a row that is not
    // listed.
    EXPECT_EQ(posh->IMGetItemPos(point), 0);
    EXPECT_LT(posh->IMGetItemPos(drug), 0);
}

TEST_F(CJDirectoriesTest, AFolderBelongsToTheDirectoryOfItsTabAndARenameKeepsIt) {
    // The script is set before the command that opens the dialog, since a modal dialog would hold
    // the test until it is answered. The name is captured by value because the script runs after
    // this lambda has returned.
    auto answer = [](const char16_t* name) {
        platform::test::ScriptModal(platform::test::kModalDialog,
                                    [name](platform::test::ModalContext& ctx) -> INT_PTR {
                                        ::SetDlgItemText(ctx.hwnd, IDC_EDITFOLDER_NAME, name);
                                        ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
                                        return 0;
                                    });
    };
    // The directory code is kept as text, as it is compared with a part of the joined text that
    // Row returns.
    struct Case {
        CRuntimeClass* pTab;
        const char16_t* name;
        const char* type;
    };
    for (const Case& c : {Case{RUNTIME_CLASS(CJDirectoriesTab_Posh), u"Район север", "1"},
                          Case{RUNTIME_CLASS(CJDirectoriesTab_Donors), u"Фонды", "12"},
                          Case{RUNTIME_CLASS(CJDirectoriesTab_MatGroup), u"Группы", "10"}}) {
        SCOPED_TRACE(CString(c.name).ToUtf8());
        CJDirectoriesTab* tab = Tab(c.pTab);
        ASSERT_NE(tab, nullptr);
        answer(c.name);
        tab->ProcessCommand(ID_CREATE_FOLDER);
        Settle();
        const std::string id = Value(u"SELECT ROWID FROM dir WHERE cString='" + CString(c.name) + u"'");
        ASSERT_NE(id, "<none>");
        EXPECT_EQ(Row(std::stoi(id), "nDirType,bIsFolder"), std::string(c.type) + "|1");
        // The pages made anew read the new folder.
        Window()->SendMessage(WM_SETTINGSCHANGED, 0, 0);
        Settle();
        // The settings change has replaced the pages, so the old pointer must not be used any
        // more; Tab finds the new page of the same class.
        tab = Tab(c.pTab);
        ASSERT_NE(tab, nullptr);
        ASSERT_TRUE(Settle([&] { return tab->IsSortTableReady() && tab->IMGetItemPos(std::stoi(id)) >= 0; }));
        // Moves the list to the new folder first, as OnFolderEdit is given no id and has to work
        // on the current row.
        tab->LocateDXRecord(CString::FromUtf8(id).GetString());
        Settle();
        answer(u"Переименованная");
        tab->OnFolderEdit(eaChangeRecord);
        Settle();
        // Only the name may differ from the row created above; the directory code and the folder
        // mark must come through the rename.
        EXPECT_EQ(Row(std::stoi(id), "cString,nDirType,bIsFolder"),
                  "Переименованная|" + std::string(c.type) + "|1");
        // The rounds share the new folder name, so this row gives it up before the next round uses
        // it.
        Run(u"UPDATE dir SET cString='done' WHERE ROWID=" + CString::FromUtf8(id));
    }
}

TEST_F(CJDirectoriesTest, ALinkSelectsItsTabAndAnUnknownClassIsReported) {
    // The link names the window's class and then the tab's. No window is open yet, so the link has
    // to open it as well as choose the tab.
    ASSERT_TRUE(app.ProcessURL(u"opendoc:CJDirectories:CJDirectoriesTab_Donors"));
    Settle();
    CJDirectories* view = Window();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->GetCurrentTab() != nullptr &&
                dynamic_cast<CJDirectoriesTab_Donors*>(view->GetCurrentTab()) != nullptr);
    app.ClearErrors();
    LPCWSTR args = u"CNoSuchDirectoryTab";
    // The query goes straight to the open view with a class name that does not exist. It must come
    // back as not handled and also leave a report that holds the name.
    EXPECT_EQ(view->ProcessAppQuery(tokenDirect, u"direct", args, nullptr), CxAppQuery::aqrNotHandled);
    const std::string errors = Errors();
    EXPECT_NE(errors.find("Класс CNoSuchDirectoryTab не найден"), std::string::npos) << errors;
}

// Keeps the answer of a command's update instead of changing a menu item. The -1 remains when
// nothing has called Enable, and it equals neither the 0 nor the 1 that the tests ask for.
class RecordingCmdUI : public CCmdUI {
public:
    int enabled = -1;
    void Enable(BOOL bOn) override { enabled = bOn ? 1 : 0; }
};

// Each directory item of the menu is enabled and brings the one window forward at its tab.
TEST_F(CJDirectoriesTest, EachMenuItemOpensTheOneWindowAtItsTab) {
    struct Case {
        UINT nID;
        CRuntimeClass* pTab;
    };
    // The first item asks for a tab other than the one the window opens with, so even the round
    // that creates the window proves the choice of the tab.
    const Case cases[] = {
        {6723, RUNTIME_CLASS(CJDirectoriesTab_Donors)},  {6740, RUNTIME_CLASS(CJDirectoriesTab_Mat)},
        {6720, RUNTIME_CLASS(CJDirectoriesTab_Soc)},     {6717, RUNTIME_CLASS(CJDirectoriesTab_Posh)},
        {6719, RUNTIME_CLASS(CJDirectoriesTab_MatPack)}, {6718, RUNTIME_CLASS(CJDirectoriesTab_Drug)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nID);
        RecordingCmdUI ui;
        ui.m_nID = c.nID;
        // TRUE has DoUpdate disable a command that no handler claims, so a 1 shows that the
        // command has a taker.
        ui.DoUpdate(main, TRUE);
        EXPECT_EQ(ui.enabled, 1);
        Command(c.nID);
        CJDirectories* view = Window();
        ASSERT_NE(view, nullptr);
        // The first round opens the window; the later ones must find it and change its tab, which
        // keeps the count at 1.
        EXPECT_EQ(Documents(RUNTIME_CLASS(CJDirectories)).size(), 1u);
        auto* tab = dynamic_cast<CJDirectoriesTab*>(view->GetCurrentTab());
        ASSERT_NE(tab, nullptr);
        // Compares the class names and not the kind, as IsKindOf would accept a derived class too.
        EXPECT_STREQ(tab->GetRuntimeClass()->m_lpszClassName, c.pTab->m_lpszClassName);
    }
    // The organisations' item opens the organisations list.
    RecordingCmdUI orgs;
    orgs.m_nID = 6711;
    orgs.DoUpdate(main, TRUE);
    EXPECT_EQ(orgs.enabled, 1);
}

// Another directory chosen from the menu while the window is open: its page takes the focus, and the
// commands act on it, not on the page left behind (an empty staff list changes and removes nothing).
TEST_F(CJDirectoriesTest, AnotherDirectoryFromTheMenuTakesTheFocusAndTheCommands) {
    constexpr UINT kEditChange = 5615, kEditAdd = 5616, kEditRemove = 5617;
    const int drug = AddDir(u"4,'ЙВА',1,0,0,0,NULL,0,1,1,0,0,'',0");
    CJDirectoriesTab* drugs = Tab(RUNTIME_CLASS(CJDirectoriesTab_Drug));
    ASSERT_NE(drugs, nullptr);
    ASSERT_TRUE(Settle([&] { return drugs->IsSortTableReady() && drugs->IMGetItemCount() == 1; }));
    // The selected row and the focus together make the drugs page the target of the edit commands,
    // which is the state the switch has to end.
    drugs->SelectItemByID(drug);
    drugs->SetFocus();
    Settle();
    // Uses a new object for each question, so no answer is left over from the one before.
    const auto enabled = [&](UINT nID) {
        RecordingCmdUI ui;
        ui.m_nID = nID;
        ui.DoUpdate(main, TRUE);
        return ui.enabled;
    };
    // Without this 1 before the switch, the 0 after it would prove nothing.
    EXPECT_EQ(enabled(kEditChange), 1) << "the drug's row can be changed";
    Command(6720);
    CJDirectories* view = Window();
    ASSERT_NE(view, nullptr);
    auto* staff = dynamic_cast<CJDirectoriesTab*>(view->GetCurrentTab());
    ASSERT_NE(staff, nullptr);
    ASSERT_TRUE(staff->IsKindOf(RUNTIME_CLASS(CJDirectoriesTab_Soc)));
    EXPECT_FALSE(drugs->IsWindowVisible());
    // The focus may be on the page itself or on a window inside it; both count as the page having
    // it.
    const HWND hFocus = ::GetFocus();
    EXPECT_TRUE(hFocus == staff->m_hWnd || ::IsChild(staff->m_hWnd, hFocus));
    ASSERT_TRUE(Settle([&] { return staff->IsSortTableReady(); }));
    // The staff list has no row, so change and remove have nothing to work on, while add needs
    // none. An answer still coming from the drugs page, with its selected row, would be 1 here.
    EXPECT_EQ(enabled(kEditChange), 0);
    EXPECT_EQ(enabled(kEditRemove), 0);
    EXPECT_EQ(enabled(kEditAdd), 1);
    // Run all the same: the hidden drug is neither opened nor removed.
    const size_t nDocuments = AllDocuments().size();
    // An edit form opens as a document of its own, so an unchanged number of documents means that
    // no form came up.
    Command(kEditChange);
    EXPECT_EQ(AllDocuments().size(), nDocuments);
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM dir WHERE nDirType=4"), "1");
}

// The table's commands whose tab or document the program lacks are claimed all the same: 6940
// opens the directories window at no tab of its own choosing and reports the tab's class, 6941
// opens nothing.
TEST_F(CJDirectoriesTest, TheCommandsOfMissingWindowsAreClaimedAndReportTheirClass) {
    // Both commands are enabled although neither can show what it names: the class is reported
    // when the command runs, not when its state is asked.
    for (UINT nID : {6940u, 6941u}) {
        SCOPED_TRACE(nID);
        RecordingCmdUI ui;
        ui.m_nID = nID;
        ui.DoUpdate(main, TRUE);
        EXPECT_EQ(ui.enabled, 1);
    }
    app.ClearErrors();
    Command(6940);
    CJDirectories* view = Window();
    ASSERT_NE(view, nullptr);
    EXPECT_NE(Errors().find("Класс CJDirectoriesTab_Training не найден"), std::string::npos) << Errors();
    // The window shows the tab it opens with, as the plain directories command does.
    EXPECT_NE(dynamic_cast<CJDirectoriesTab_Mat*>(view->GetCurrentTab()), nullptr);
    app.ClearErrors();
    // Counted before the command, so that the check asks for no additional window, however many
    // are open by now.
    const size_t before = Documents(RUNTIME_CLASS(CJDirectories)).size();
    Command(6941);
    EXPECT_EQ(Documents(RUNTIME_CLASS(CJDirectories)).size(), before);
    EXPECT_NE(Errors().find("CRep_SvodnyeDannyDlyaKvart"), std::string::npos) << Errors();
}

TEST_F(CJDirectoriesTest, ASettingsChangeMakesTheTabsAnew) {
    Command(5093);
    CJDirectories* view = Window();
    ASSERT_NE(view, nullptr);
    CxTab& tabs = view->GetTabCtrl();
    // Moves off the first tab, so that the first tab's title at the end can only come from the
    // rebuild.
    tabs.SetCurSel(3);
    Settle();
    view->SendMessage(WM_SETTINGSCHANGED, 0, 0);
    Settle();
    // 7 and not 14: the old tabs are removed before or while the new ones are added. The reference
    // to the tab control is used across the rebuild, which replaces the tabs and not the control.
    ASSERT_EQ(tabs.GetItemCount(), 7);
    EXPECT_EQ(CString(tabs.GetItemText(0)).ToUtf8(), "Раздаточные материалы и услуги");
    EXPECT_EQ(CString(tabs.GetItemText(6)).ToUtf8(), "Группы материалов");
    EXPECT_EQ(view->GetTitle().ToUtf8(), "Справочники: Раздаточные материалы и услуги");
}

TEST_F(CJDirectoriesTest, TheDirectoriesMenuHoldsTheItemsOfItsMenuOnce) {
    // The window has seven tabs but the menu six directory items, as the material groups have none
    // here. The separator before the organisations reads as "0 ".
    const std::vector<std::string> expected{"6740 Раздаточные материалы и услуги",
                                            "6717 Пункты предоставления услуг",
                                            "6718 Наркотические вещества",
                                            "6719 Пакет услуг",
                                            "6720 Персонал проекта",
                                            "6723 Источники финансирования",
                                            "0 ",
                                            "6711 Организации"};
    // The main window's own menu, once a child window has shown it maximised: the pop-ups by their
    // titles, "Вид" keeping its own items.
    Command(5093);
    CMenu* pMain = CMenu::FromHandle(::GetMenu(main->m_hWnd));
    ASSERT_NE(pMain, nullptr);
    // Looks a pop-up up by its title, as its position moves by one when a maximised child window
    // puts its system menu first on the bar. Gives null for a title that is not there.
    auto popup = [pMain](const char* title) -> CMenu* {
        for (int i = 0; i < pMain->GetMenuItemCount(); ++i) {
            CString text;
            pMain->GetMenuString(static_cast<UINT>(i), text, MF_BYPOSITION);
            if (text.ToUtf8() == title)
                return pMain->GetSubMenu(i);
        }
        return nullptr;
    };
    ASSERT_NE(popup("Справочники"), nullptr);
    EXPECT_EQ(MenuItems(popup("Справочники")), expected);
    ASSERT_NE(popup("Вид"), nullptr);
    EXPECT_EQ(MenuItems(popup("Вид")),
              (std::vector<std::string>{"59392 Панель инструментов", "59393 Строка состояния"}));
    // A menu of three pop-ups, the placeholder in the last; a maximised document window's system
    // menu comes first on the bar.
    auto make = [](bool bPlaceholder, bool bSystemMenu = false) {
        auto menu = std::make_unique<CMenu>();
        menu->CreateMenu();
        if (bSystemMenu) {
            CMenu system;
            system.CreatePopupMenu();
            system.AppendMenu(MF_STRING, SC_CLOSE, u"Закрыть");
            // Detach leaves the handle to the bar; without it the local CMenu would destroy the
            // pop-up at the end of its scope.
            menu->AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(system.Detach()), u"");
        }
        for (int i = 0; i < 3; ++i) {
            CMenu popup;
            popup.CreatePopupMenu();
            popup.AppendMenu(MF_STRING, i == 2 ? 6722 : 100 + i, u"x");
            if (i == 2 && bPlaceholder)
                popup.AppendMenu(MF_STRING, ID_REPORT_ITEMS, u"<<REPORT_ITEMS>>");
            menu->AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(popup.Detach()), u"p");
        }
        return menu;
    };
    CTandorRepMenu ext;
    auto with = make(true);
    EXPECT_EQ(ext.ExtendMainMenu(with.get()), 1);
    std::vector<std::string> filled = expected;
    // The pop-up must equal the expected list exactly, so the item 6722 and the placeholder are
    // both gone from it.
    EXPECT_EQ(MenuItems(with->GetSubMenu(2)), filled);
    // Without the reports placeholder nothing changes, not even the directories.
    auto without = make(false);
    EXPECT_EQ(ext.ExtendMainMenu(without.get()), 0);
    EXPECT_EQ(MenuItems(without->GetSubMenu(2)), std::vector<std::string>{"6722 x"});
    // Behind a system menu the placeholder's pop-up is filled, the one at position 2 kept.
    auto behind = make(true, true);
    EXPECT_EQ(ext.ExtendMainMenu(behind.get()), 1);
    // The system menu takes position 0, so the pop-up with the placeholder is at 3, and position 2
    // holds the one with the item 101.
    EXPECT_EQ(MenuItems(behind->GetSubMenu(3)), filled);
    EXPECT_EQ(MenuItems(behind->GetSubMenu(2)), std::vector<std::string>{"101 x"});
    with->DestroyMenu();
    without->DestroyMenu();
    behind->DestroyMenu();
}

// The window as a person sees it: down the side the directories' names, each whole (a name of more
// than 25 characters shows its first 23 and "..."), as the strip is as wide as the widest; in the
// list the names whole in their column, which widens for a longer name that comes later and keeps
// that width when the row goes.
TEST_F(CJDirectoriesTest, ThePictureOfTheWindow) {
    Run(u"INSERT INTO orginf (ROWID,cOrgID,cOrgName) VALUES (0,'ORG1','Фонд Пример')");
    AddDir(u"3,'Расходники',0,0,1,0,NULL,0,0,0,0,0,'',0");
    AddDir(u"3,'Шприц 2 мл',65538,0,0,0,NULL,0,0,0,0,0,'',0");
    AddDir(u"3,'Буклет «Профилактика»',327685,0,0,0,NULL,0,0,0,0,0,'',0");
    CJDirectoriesTab* tab = Tab(RUNTIME_CLASS(CJDirectoriesTab_Mat));
    ASSERT_NE(tab, nullptr);
    FillClient(Window()->GetParentFrame());
    // The count of 3 is made up of the folder and the two materials, as the list shows folders as
    // rows.
    ASSERT_TRUE(Settle([&] { return tab->IsSortTableReady() && tab->IMGetItemCount() == 3; }));
    Settle();
    ExpectDrawnWindowSound(main->m_hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(
        main->m_hWnd, (journalstest::OutputFolder() / "tandor2-directories.png").string().c_str()));

    CxTab& strip = Window()->GetTabCtrl();
    const CxTab::DATA* layout = strip.GetLayout();
    ASSERT_NE(layout, nullptr);
    // The loop below takes the layout's items by tab position, so the two counts must agree first.
    ASSERT_EQ(layout->m_items.GetSize(), strip.GetItemCount());
    CClientDC dc(&strip);
    for (int i = 0; i < strip.GetItemCount(); ++i) {
        const CString caption(strip.GetItemText(i));
        SCOPED_TRACE(caption.ToUtf8());
        const CxTab::DATA::ITEMDATA& item = layout->m_items[i];
        CString shown = caption;
        // "Раздаточные материалы и услуги" has 30 characters and is cut to "Раздаточные материалы
        // и..."; "Источники финансирования" has 24 and stays whole. The trim matters when the cut
        // falls just after a space, which would otherwise stand before the dots.
        if (caption.GetLength() > 25) {
            shown = caption.Left(23);
            shown.TrimRight();
            shown += u"...";
        }
        EXPECT_EQ(item.sText, shown);
        // The text's room: the tab less the margin before the 32-pixel icon and the icon's own.
        const CFont& font = i == strip.GetCurSel() ? layout->m_fontBold : layout->m_fontNormal;
        const HGDIOBJ old = ::SelectObject(dc.m_hDC, font.m_hObject);
        EXPECT_LE(dc.GetTextExtent(item.sText).cx, item.rect.Width() - 3 - 32 - 6);
        ::SelectObject(dc.m_hDC, old);
    }

    // Gives the width of a text in the list's own font plus 4 pixels. The old font is selected
    // back before the device context goes.
    auto widthFor = [&](const CString& text) {
        CClientDC list(tab);
        CFont* old = list.SelectObject(tab->GetFont());
        const int width = list.GetTextExtent(text).cx + 4;
        list.SelectObject(old);
        return width;
    };
    // Visible column 0 is the one with the names, although the column of the internal code is
    // declared first.
    EXPECT_GE(tab->GetVisibleColumn(0)->nWidth, widthFor(u"Буклет «Профилактика»"));
    const CString longer = u"Набор «Профилактика передозировки»";
    const int longerID = AddDir(u"3,'" + longer + u"',65538,0,0,0,NULL,0,0,0,0,0,'',0");
    // The row was written straight to the database, so the list has to be told to read again
    // before the wait for four rows can succeed.
    tab->UpdateFilter();
    ASSERT_TRUE(Settle([&] { return tab->IsSortTableReady() && tab->IMGetItemCount() == 4; }));
    Settle();
    EXPECT_GE(tab->GetVisibleColumn(0)->nWidth, widthFor(longer)) << "widened for the row that came";
    // Taken while the long name is still listed. The check after the removal asks for equality, so
    // a column that shrinks back to the shorter names fails it.
    const int widened = tab->GetVisibleColumn(0)->nWidth;
    ExpectDrawnWindowSound(main->m_hWnd);
    CString remove;
    remove.Format(u"DELETE FROM dir WHERE ROWID=%d", longerID);
    Run(remove);
    tab->UpdateFilter();
    ASSERT_TRUE(Settle([&] { return tab->IsSortTableReady() && tab->IMGetItemCount() == 3; }));
    Settle();
    EXPECT_EQ(tab->GetVisibleColumn(0)->nWidth, widened) << "kept when the row went";
}

} // namespace
