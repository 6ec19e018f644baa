// "Файл → Передать в MS Excel" and the tool bar's "Передать в Excel" in every window that offers the
// export: the menu item, updated as the menu opens, and the button, updated as the bar idles, are
// enabled together and reach the same handler.

#include "tandor2/app/MainFrame.h"

#include "platform/afx/CMenu.h"
#include "platform/win/shell/Shell.h"
#include "tandor2/journals/CJDiaryMain.h"
#include "tests/tandor2/directories/DirectoriesFixture.h"

#include <string>

namespace {

constexpr UINT kMenuExport = 6692, kButtonExport = 5620;

class ExportCommandTest : public directoriestest::DirectoriesFixture {
protected:
    void SetUp() override {
        DirectoriesFixture::SetUp();
        if (!IsOpen() || HasFatalFailure())
            return;
        for (const char* table : {"traininglist", "trainingssubdata", "strtoid"})
            CreateDeclared(table);
    }
    CMainFrame* Frame() { return dynamic_cast<CMainFrame*>(main); }
    // The menu item as the framework updates it when its pop-up opens: 1 enabled, 0 greyed.
    int MenuState() {
        CMenu* pBar = main->GetMenu();
        if (pBar == nullptr)
            return -1;
        for (int i = 0; i < pBar->GetMenuItemCount(); ++i) {
            CMenu* pPopup = pBar->GetSubMenu(i);
            if (pPopup == nullptr || pPopup->GetMenuState(kMenuExport, MF_BYCOMMAND) == 0xFFFFFFFF)
                continue;
            main->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(pPopup->m_hMenu), i);
            return (pPopup->GetMenuState(kMenuExport, MF_BYCOMMAND) & MF_GRAYED) != 0 ? 0 : 1;
        }
        return -1;
    }
    // The button as the bar updates it.
    int ButtonState() {
        CxToolBar& bar = Frame()->ToolBar();
        bar.OnUpdateCmdUI(main, TRUE);
        for (int g = 0; g < bar.GetGroupCount(); ++g) {
            CxToolBarGroup* pGroup = bar.GetGroup(g);
            for (int i = 0; i < pGroup->GetItemCount(); ++i)
                if (pGroup->GetItem(i)->GetID() == kButtonExport)
                    return pGroup->GetItem(i)->IsItemEnabled() ? 1 : 0;
        }
        return -1;
    }
    // The workbooks handed to the desktop when the command runs.
    int Exported(UINT nID) {
        int nOpened = 0;
        const platform::ShellHandler before =
            platform::SetShellHandler([&nOpened](const CString& verb, const CString& file, const CString&) {
                nOpened += verb == u"open" && file.Right(4) == u".xml";
                return true;
            });
        main->SendMessage(WM_COMMAND, nID, 0);
        Settle();
        platform::SetShellHandler(before);
        return nOpened;
    }
    void ExpectTogether(const std::string& where, bool bExports) {
        SCOPED_TRACE(where);
        const int nMenu = MenuState();
        EXPECT_EQ(nMenu, ButtonState());
        EXPECT_EQ(nMenu, bExports ? 1 : 0);
        if (bExports) {
            EXPECT_EQ(Exported(kMenuExport), 1);
            EXPECT_EQ(Exported(kButtonExport), 1);
        }
    }
    void EveryTab(const std::string& where, CxTab& tabs) {
        for (int i = 0; i < tabs.GetItemCount(); ++i) {
            tabs.SetCurSel(i);
            Settle();
            ExpectTogether(where + ": " + CString(tabs.GetItemText(i)).ToUtf8(), true);
        }
    }
};

TEST_F(ExportCommandTest, TheMenuItemAndTheButtonAreEnabledTogetherInEveryWindow) {
    ASSERT_NE(Frame(), nullptr);
    // The organisations list asks for the own organisation while it is missing.
    Run(u"INSERT INTO orginf (ROWID,cOrgID,cOrgName) VALUES (0,'ORG1','Фонд Пример')");
    EXPECT_EQ(CMainFrame::ToolBarCommandOf(kMenuExport), kButtonExport);
    ExpectTogether("the welcome view", false);
    Command(5180);
    ExpectTogether("the client journal", true);
    Command(5179);
    auto* diary = ViewOf<CJDiaryMain>(RUNTIME_CLASS(CJDiaryMain));
    ASSERT_NE(diary, nullptr);
    EveryTab("the statement journal", diary->GetTabCtrl());
    Command(6693);
    ExpectTogether("the trainings journal", true);
    Command(5093);
    ASSERT_NE(Window(), nullptr);
    EveryTab("the directories", Window()->GetTabCtrl());
    Command(6711);
    ExpectTogether("the organisations list", true);
}

} // namespace
