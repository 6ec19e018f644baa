// The tool bar's and the menu's commands reach the active document window and the chain above it,
// never a window behind it, wherever the keyboard focus was left.

#include "tandor2/app/MainFrame.h"

#include "tandor2/journals/CJClients.h"
#include "tests/tandor2/directories/DirectoriesFixture.h"

namespace {

constexpr UINT kNewRecord = 5616, kChange = 5615, kRemove = 5617, kGrouping = 5595;
constexpr UINT kClientJournal = 5180, kMaterialsReport = 6714, kCoverageReport = 6691;

class CommandRoutingTest : public directoriestest::DirectoriesFixture {
protected:
    CMainFrame* Frame() { return dynamic_cast<CMainFrame*>(main); }
    // The button as the bar updates it: 1 enabled, 0 greyed.
    int ButtonState(UINT nID) {
        CxToolBar& bar = Frame()->ToolBar();
        bar.OnUpdateCmdUI(main, TRUE);
        for (int g = 0; g < bar.GetGroupCount(); ++g) {
            CxToolBarGroup* pGroup = bar.GetGroup(g);
            for (int i = 0; i < pGroup->GetItemCount(); ++i)
                if (pGroup->GetItem(i)->GetID(TRUE) == nID)
                    return pGroup->GetItem(i)->IsItemEnabled() ? 1 : 0;
        }
        return -1;
    }
    // The client journal's list, with the focus, behind the report the command opens.
    CWnd* ListBehind(UINT nReport) {
        Command(kClientJournal);
        auto* journal = ViewOf<CJClients>(RUNTIME_CLASS(CJClients));
        if (journal == nullptr)
            return nullptr;
        CWnd* list = &journal->GetList();
        list->SetFocus();
        Settle();
        EXPECT_EQ(ButtonState(kNewRecord), 1) << "the client list takes a new record";
        Command(nReport);
        CMDIChildWnd* active = main->MDIGetActive();
        EXPECT_TRUE(active != nullptr && active != journal->GetParentFrame());
        // Code may leave the focus in a window behind the active one.
        list->SetFocus();
        Settle();
        EXPECT_EQ(CWnd::GetFocus(), list);
        EXPECT_EQ(main->MDIGetActive(), active);
        return list;
    }
};

TEST_F(CommandRoutingTest, AReportInFrontOfAListTakesNoneOfTheListsCommands) {
    ASSERT_NE(Frame(), nullptr);
    ASSERT_NE(ListBehind(kMaterialsReport), nullptr);
    for (UINT nID : {kNewRecord, kChange, kRemove, kGrouping}) {
        SCOPED_TRACE(nID);
        EXPECT_EQ(ButtonState(nID), 0);
        EXPECT_EQ(Frame()->CanProcessCommand(nID), nullptr);
    }
    // Clicked all the same (a stale button): nothing opens behind the report.
    const size_t nDocuments = AllDocuments().size();
    Command(kNewRecord);
    EXPECT_EQ(AllDocuments().size(), nDocuments);
}

TEST_F(CommandRoutingTest, TheCoverageReportAnswersANewRecordWithItsOwnPresets) {
    ASSERT_NE(Frame(), nullptr);
    ASSERT_NE(ListBehind(kCoverageReport), nullptr);
    // Its view handles "new" itself (a new report preset); the list's other commands stay greyed.
    EXPECT_EQ(ButtonState(kNewRecord), 1);
    for (UINT nID : {kChange, kRemove, kGrouping})
        EXPECT_EQ(ButtonState(nID), 0) << nID;
}

} // namespace
