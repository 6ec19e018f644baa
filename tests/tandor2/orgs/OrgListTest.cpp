// The organisations list and the own organisation's information page in the program's main frame:
// the look for the own organisation, which commands each row offers, what they start, the context
// menu, and the page that shows and stores the orginf row 0.

#include "tandor2/orgs/CClosePeriodWizard.h"
#include "tandor2/orgs/CJOrgListView.h"
#include "tandor2/orgs/CMergeOrgsWizard.h"
#include "tandor2/orgs/COrgInfoView.h"
#include "tandor2/orgs/CRemoveOrgWizard.h"

#include "pelmarlib/config/CSettingsDialog.h"
#include "pelmarlib/controls/CDateTimeEditCtrl.h"
#include "platform/afx/CMenu.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/tandor2/journals/JournalsFixture.h"
#include "tests/support/ControlLayout.h"

namespace {

using namespace journalstest;
using platform::test::kModalDialog;
using platform::test::ModalContext;
using platform::test::ScriptModal;

class OrgListTest : public JournalsFixture {
protected:
    CJOrgListView* List() { return ViewOf<CJOrgListView>(RUNTIME_CLASS(CJOrgListView)); }
    // The list opened through its command, with its rows loaded.
    CJOrgListView* Open(int nRows) {
        Command(6711);
        CJOrgListView* view = List();
        EXPECT_NE(view, nullptr);
        if (view != nullptr) {
            EXPECT_TRUE(Settle([&] { return view->GetList().IMGetItemCount() == nRows; }));
        }
        return view;
    }
    // The information page of the settings dialog that a modal loop shows.
    static COrgInfoView* PageOf(ModalContext& ctx) {
        platform::test::RunUntilIdle();
        auto* dialog = dynamic_cast<CSettingsDialog*>(CWnd::FromHandlePermanent(ctx.hwnd));
        if (dialog == nullptr || dialog->GetTabCtrl().GetItemCount() != 1)
            return nullptr;
        const TAB_WINDOWS* tab = dialog->GetTabCtrl().GetTabData(0);
        return tab != nullptr && tab->m_pCoWnd != nullptr
                   ? dynamic_cast<COrgInfoView*>(tab->m_pCoWnd->GetWnd())
                   : nullptr;
    }
    std::string Column(const CString& sql) {
        std::string out;
        for (const auto& row : Run(sql))
            out += (out.empty() ? "" : ",") + row[0].value_or("NULL");
        return out;
    }
    static std::string Cell(CGridCtrl& grid, int nRow, int nColumn) {
        CxString text;
        grid.IMGetItemText(nRow, nColumn, text);
        return text.ToUtf8();
    }
    void AddOrgs() {
        Run(u"INSERT INTO orginf (ROWID,cOrgID,cOrgName,cCity) VALUES (0,'OWN','Своя организация','Город'),"
            u"(3,'SUB-3','Третья','Село'),(4,'SUB-4','Четвёртая','')");
    }
};

TEST_F(OrgListTest, WithoutTheOwnRowTheInformationOpensOnceAndItsApplyCreatesRowZero) {
    if (!IsOpen())
        GTEST_SKIP();
    int shown = 0;
    std::vector<std::string> titles, values;
    ScriptModal(kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
        ++shown;
        if (COrgInfoView* page = PageOf(ctx)) {
            CGridCtrl& grid = page->GetGrid();
            for (int i = 0; i < grid.IMGetItemCount(); ++i) {
                titles.push_back(Cell(grid, i, 0));
                values.push_back(Cell(grid, i, 1));
            }
            EXPECT_TRUE(page->IsRowMissing());
        }
        // Closed without saving.
        ::SendMessage(ctx.hwnd, WM_COMMAND, IDCANCEL, 0);
        return 0;
    });
    CJOrgListView* view = Open(0);
    ASSERT_NE(view, nullptr);
    // The add command is never offered; asking again does not look again.
    EXPECT_EQ(view->CanProcessCommand(eaAddRecord), nullptr);
    Settle();
    EXPECT_EQ(view->CanProcessCommand(eaAddRecord), nullptr);
    Settle();
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(titles.size(), 16u);
    EXPECT_EQ(titles.front(), "Идентификатор организации.");
    EXPECT_EQ(titles.back(), "Дата начала и окончания проекта");
    EXPECT_EQ(values, std::vector<std::string>(16, ""));
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM orginf"), "0");

    // The page stores what was typed, empty values too, in a new row 0.
    ScriptModal(kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
        if (COrgInfoView* page = PageOf(ctx)) {
            page->GetGrid().SetItemText(0, 1, u"OWN-1");
            page->GetGrid().SetItemText(1, 1, u"Фонд «Ромашка» 'н'");
            page->GetGrid().SetItemText(4, 1, u"Город");
            page->GetGrid().Invalidate();
            platform::test::RunUntilIdle();
            ExpectDrawnWindowSound(ctx.hwnd);
            EXPECT_TRUE(platform::SaveTopLevelWindowPng(
                ctx.hwnd, (OutputFolder() / "tandor2-orginfo-page.png").string().c_str()));
        }
        ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
        return 0;
    });
    view->ProcessCommand(eaChangeRecord);
    Settle();
    EXPECT_EQ(Run(u"SELECT ROWID,cOrgID,cOrgName,cCity,cRegion,cProjectDate FROM orginf"),
              (std::vector<Row>{{"0", "OWN-1", "Фонд «Ромашка» 'н'", "Город", "", ""}}));

    // Loaded again, the page shows the row; a change is written over it.
    std::string shownName;
    ScriptModal(kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
        if (COrgInfoView* page = PageOf(ctx)) {
            EXPECT_FALSE(page->IsRowMissing());
            shownName = Cell(page->GetGrid(), 1, 1);
            page->GetGrid().SetItemText(4, 1, u"");
            page->GetGrid().SetItemText(15, 1, u"2024-2025");
        }
        ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
        return 0;
    });
    Command(7215);
    EXPECT_EQ(shownName, "Фонд «Ромашка» 'н'");
    EXPECT_EQ(Run(u"SELECT ROWID,cOrgID,cCity,cProjectDate FROM orginf"),
              (std::vector<Row>{{"0", "OWN-1", "", "2024-2025"}}));
    EXPECT_EQ(platform::test::PendingModalScripts(), 0);
}

// A new database holds the own row with an empty code: the information is missing all the same, and
// the page opens once; a row with its code opens nothing.
TEST_F(OrgListTest, AnOwnRowWithoutACodeOpensTheInformation) {
    if (!IsOpen())
        GTEST_SKIP();
    for (const char16_t* code : {u"", u"OWN"}) {
        SCOPED_TRACE(CString(code).ToUtf8());
        Run(u"DELETE FROM orginf");
        Run(u"INSERT INTO orginf (ROWID,cOrgID) VALUES (0,'" + CString(code) + u"')");
        int shown = 0;
        if (*code == 0) {
            ScriptModal(kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
                ++shown;
                ::SendMessage(ctx.hwnd, WM_COMMAND, IDCANCEL, 0);
                return 0;
            });
        }
        CJOrgListView* view = Open(1);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->CanProcessCommand(eaAddRecord), nullptr);
        Settle();
        EXPECT_EQ(shown, *code == 0 ? 1 : 0);
        view->GetParentFrame()->DestroyWindow();
        Settle();
    }
    EXPECT_EQ(platform::test::PendingModalScripts(), 0);
}

// Add, change and select all open the own organisation's information page, whichever row is
// selected.
TEST_F(OrgListTest, AddChangeAndSelectOpenTheInformationPage) {
    if (!IsOpen())
        GTEST_SKIP();
    AddOrgs();
    CJOrgListView* view = Open(3);
    ASSERT_NE(view, nullptr);
    for (long key : {0L, 3L}) {
        view->GetList().IMSelectItemID(key);
        Settle();
        for (UINT command : {UINT(eaAddRecord), UINT(eaChangeRecord), UINT(eaSelectRecord)}) {
            SCOPED_TRACE(testing::Message() << "row " << key << ", command " << command);
            bool bPage = false;
            ScriptModal(kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
                if (COrgInfoView* page = PageOf(ctx))
                    bPage = !page->IsRowMissing() && Cell(page->GetGrid(), 0, 1) == "OWN";
                ::SendMessage(ctx.hwnd, WM_COMMAND, IDCANCEL, 0);
                return 0;
            });
            view->ProcessCommand(command);
            Settle();
            EXPECT_TRUE(bPage);
            EXPECT_EQ(platform::test::PendingModalScripts(), 0);
        }
    }
}

TEST_F(OrgListTest, EachRowOffersItsCommandsAndTheyStartTheirWizards) {
    if (!IsOpen())
        GTEST_SKIP();
    AddOrgs();
    // A subordinate with the code its last period closing gave: the list shows the code whole.
    Run(u"UPDATE orginf SET cCloseCode='A-2026-1001-3735928559' WHERE ROWID=3");
    CJOrgListView* view = Open(3);
    ASSERT_NE(view, nullptr);
    FillClient(view->GetParentFrame());
    Settle();
    EXPECT_EQ(view->GetList().IMGetItemCount(), 3);
    {
        auto& list = view->GetList();
        int shown = -1;
        for (int i = 0; i < list.GetVisibleCount(); ++i)
            if (list.GetVisibleColumn(i)->sCaption == CString(u"Код закрытия периода"))
                shown = i;
        ASSERT_GE(shown, 0);
        CClientDC dc(&list);
        CFont* old = dc.SelectObject(list.GetFont());
        EXPECT_GE(list.GetVisibleColumn(shown)->nWidth,
                  dc.GetTextExtent(CString(u"A-2026-1001-3735928559")).cx + 4);
        dc.SelectObject(old);
    }
    ExpectDrawnWindowSound(main->m_hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(main->m_hWnd,
                                                (OutputFolder() / "tandor2-org-list.png").string().c_str()));
    const struct {
        long key; // -1: no selection
        bool change, remove;
    } cases[] = {{-1, false, false}, {0, true, false}, {3, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        if (c.key >= 0)
            view->GetList().IMSelectItemID(c.key);
        Settle();
        // Asked of the list, as the frame does when the list has the focus.
        CCoWnd& list = view->GetList();
        EXPECT_EQ(list.CanProcessCommand(eaChangeRecord) != nullptr, c.change);
        EXPECT_EQ(list.CanProcessCommand(eaSelectRecord) != nullptr, c.change);
        EXPECT_EQ(list.CanProcessCommand(eaRemoveRecord) != nullptr, c.remove);
        EXPECT_EQ(list.CanProcessCommand(eaAddRecord), nullptr);
        EXPECT_NE(list.CanProcessCommand(ID_ORGLIST_CLOSEPERIOD), nullptr);
        EXPECT_NE(view->CanProcessCommand(5606), nullptr);
        // The closing wizard gets the key as the list reports it.
        long closingKey = -2;
        ScriptModal(kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
            if (auto* wizard = dynamic_cast<CClosePeriodWizard*>(CWnd::FromHandlePermanent(ctx.hwnd)))
                closingKey = wizard->GetOrgID();
            ::SendMessage(ctx.hwnd, WM_COMMAND, IDCANCEL, 0);
            return 0;
        });
        view->ProcessCommand(ID_ORGLIST_CLOSEPERIOD);
        EXPECT_EQ(closingKey, view->GetList().IMGetSelectedID());
    }

    // Forced on the own row, remove does nothing (an unscripted dialog would fail the test).
    view->GetList().IMSelectItemID(0);
    view->ProcessCommand(eaRemoveRecord);
    Settle();
    // On another organisation it starts the removal with the row's id and code.
    view->GetList().IMSelectItemID(4);
    long removeKey = -1;
    CString removeSummary;
    ScriptModal(kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
        if (auto* wizard = dynamic_cast<CRemoveOrgWizard*>(CWnd::FromHandlePermanent(ctx.hwnd))) {
            removeKey = wizard->GetOrgID();
            removeSummary = wizard->GetSummary(nullptr);
        }
        ::SendMessage(ctx.hwnd, WM_COMMAND, IDCANCEL, 0);
        return 0;
    });
    view->GetList().ProcessCommand(eaRemoveRecord);
    EXPECT_EQ(removeKey, 4);
    EXPECT_NE(removeSummary.Find(u"«SUB-4»"), -1) << removeSummary.ToUtf8();
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM orginf"), "3");

    // The context menu starts with the closing of a period.
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    int nCount = 0;
    view->GetList().OnCreateContextMenuBefore(&menu, nCount, &view->GetList());
    ASSERT_GT(menu.GetMenuItemCount(), 1);
    EXPECT_EQ(menu.GetMenuItemID(0), static_cast<UINT>(ID_ORGLIST_CLOSEPERIOD));
    CString text;
    menu.GetMenuString(0, text, MF_BYPOSITION);
    EXPECT_EQ(text, CString(u"Закрыть период"));
    EXPECT_EQ(nCount, 1);
    EXPECT_EQ(platform::test::PendingModalScripts(), 0);
}

} // namespace

namespace {

// What a head organisation does through the main frame's commands: closes a period for a
// subordinate from the list, removes another one's data, then merges the rest.
TEST_F(OrgListTest, AHeadOrganisationClosesAPeriodRemovesAnOrganisationAndMerges) {
    if (!IsOpen())
        GTEST_SKIP();
    AddOrgs();
    Run(u"INSERT INTO clientdata (ROWID,cClientCode,nRegionDataID,bIsFolder,nGroupID) VALUES "
        u"(1,'A',0,0,0),(2,'B`3',3,0,0),(3,'C`4',4,0,0)");
    Run(u"INSERT INTO dailyreport (ROWID,dDate,bIsFolder,nRegionDataID,nCrc) VALUES (1,'2024-01-10',0,0,0),"
        u"(2,'2024-01-11',0,3,77),(3,'2024-01-12',0,4,88)");
    app.WriteAllUsersString(u"Backup", u"dLastBackup", u"2026-12-01");
    app.WriteAllUsersString(u"Backup", u"nLastFromBackup", u"0");
    CJOrgListView* view = Open(3);
    ASSERT_NE(view, nullptr);

    // Close a period for SUB-3: the wizard's page, then its run.
    view->GetList().IMSelectItemID(3);
    int closingResult = -1;
    std::string closingLog;
    ScriptModal(kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
        platform::test::RunUntilIdle();
        auto* wizard = dynamic_cast<CClosePeriodWizard*>(CWnd::FromHandlePermanent(ctx.hwnd));
        if (wizard != nullptr && wizard->GetCurrentPage() != nullptr) {
            auto* day =
                dynamic_cast<CDateTimeEditCtrl*>(wizard->GetCurrentPage()->GetDlgItem(IDC_CLOSEPERIOD_DATE));
            if (day != nullptr)
                day->SetDate(CxOleDateTime(2024, 4, 1, 0, 0, 0));
            wizard->SendMessage(WM_COMMAND, IDOK, 0);
            platform::test::RunUntilIdle();
            closingResult = wizard->GetResult();
            if (wizard->GetProcessor() != nullptr)
                closingLog = wizard->GetProcessor()->GetHistory().ToUtf8();
        }
        ::SendMessage(ctx.hwnd, WM_COMMAND, IDCANCEL, 0);
        return 0;
    });
    view->GetList().ProcessCommand(ID_ORGLIST_CLOSEPERIOD);
    EXPECT_EQ(closingResult, 1) << closingLog;
    EXPECT_NE(Value(u"SELECT cCloseCode FROM orginf WHERE ROWID=3"), "");
    EXPECT_EQ(Value(u"SELECT cCloseCode FROM orginf WHERE ROWID=4"), "");

    // Remove SUB-4 after the question; the list follows the table.
    view->GetList().IMSelectItemID(4);
    int removeResult = -1;
    ScriptModal(platform::test::kModalMessageBox, [](ModalContext&) -> INT_PTR { return IDYES; });
    ScriptModal(kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
        platform::test::RunUntilIdle();
        auto* wizard = dynamic_cast<CRemoveOrgWizard*>(CWnd::FromHandlePermanent(ctx.hwnd));
        if (wizard != nullptr) {
            wizard->SendMessage(WM_COMMAND, IDOK, 0);
            platform::test::RunUntilIdle();
            removeResult = wizard->GetResult();
        }
        ::SendMessage(ctx.hwnd, WM_COMMAND, IDCANCEL, 0);
        return 0;
    });
    view->GetList().ProcessCommand(eaRemoveRecord);
    EXPECT_EQ(removeResult, 1);
    // As the change watch announces the table.
    app.SendForNotify(u"SQL", u"ORGINF");
    EXPECT_TRUE(Settle([&] { return view->GetList().IMGetItemCount() == 2; }));
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM clientdata WHERE nRegionDataID=4"), "0");
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM dailyreport"), "2");

    // The merge from the main menu closes every window first.
    int mergeResult = -1;
    ScriptModal(platform::test::kModalMessageBox, [](ModalContext&) -> INT_PTR { return IDYES; });
    ScriptModal(kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
        platform::test::RunUntilIdle();
        auto* wizard = dynamic_cast<CMergeOrgsWizard*>(CWnd::FromHandlePermanent(ctx.hwnd));
        if (wizard != nullptr) {
            wizard->SendMessage(WM_COMMAND, IDOK, 0);
            platform::test::RunUntilIdle();
            mergeResult = wizard->GetResult();
        }
        ::SendMessage(ctx.hwnd, WM_COMMAND, IDCANCEL, 0);
        return 0;
    });
    Command(6741);
    EXPECT_EQ(mergeResult, 1);
    EXPECT_EQ(List(), nullptr);
    EXPECT_EQ(Column(u"SELECT cClientCode FROM clientdata ORDER BY ROWID"), "A,B");
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM dailyreport WHERE nRegionDataID<>0"), "0");
    EXPECT_EQ(platform::test::PendingModalScripts(), 0);
}

} // namespace

#include "tandor2/database/CxMySQLWatch.h"

namespace {

// The closing wizard's write reaches the change watch: the open list shows the code it stored once
// the watch has written, with no window closed and opened again.
TEST_F(OrgListTest, TheOpenListShowsTheClosingCodeAfterTheWatchHasWritten) {
    if (!IsOpen())
        GTEST_SKIP();
    AddOrgs();
    CxMySQLWatch watch;
    SQL().SetWatch(&watch);
    SQL().WatchTable(u"orginf");
    ASSERT_EQ(SQL().StartWatch(), 1);
    for (int i = 0; i < CxMySQLWatch::kPollTicks; ++i)
        watch.Tick();
    CJOrgListView* view = Open(3);
    ASSERT_NE(view, nullptr);
    view->GetList().IMSelectItemID(3);
    int closingResult = -1;
    ScriptModal(kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
        platform::test::RunUntilIdle();
        auto* wizard = dynamic_cast<CClosePeriodWizard*>(CWnd::FromHandlePermanent(ctx.hwnd));
        if (wizard != nullptr && wizard->GetCurrentPage() != nullptr) {
            wizard->SendMessage(WM_COMMAND, IDOK, 0);
            platform::test::RunUntilIdle();
            closingResult = wizard->GetResult();
        }
        ::SendMessage(ctx.hwnd, WM_COMMAND, IDCANCEL, 0);
        return 0;
    });
    view->GetList().ProcessCommand(ID_ORGLIST_CLOSEPERIOD);
    ASSERT_EQ(closingResult, 1);
    const std::string code = Value(u"SELECT cCloseCode FROM orginf WHERE ROWID=3");
    ASSERT_NE(code, "");
    for (int i = 0; i < CxMySQLWatch::kWriteTicks; ++i)
        watch.Tick();
    const auto shown = [&] {
        const int row = view->GetList().IMGetItemPos(3);
        for (int column = 0; row >= 0 && column < 12; ++column) {
            CxString text;
            view->GetList().IMGetItemText(row, column, text);
            if (text.ToUtf8() == code)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(Settle(shown)) << code;
    SQL().SetWatch(nullptr);
}

} // namespace
