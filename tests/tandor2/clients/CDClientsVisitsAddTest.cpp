// Add-visit pages of the client card's visits tab: what a page writes into the day's statement on
// the card's save, what it refuses, that each page is written once, and the layout of its head.

#include "tandor2/clients/CDClientsVisitsAdd.h"

#include "pelmarlib/core/PopupMenus.h"
#include "platform/win/window/WindowSurface.h"
#include "tandor2/clients/CDClientsVisits.h"
#include "tandor2/shell/ProgramOptions.h"
#include "tandor2/statements/CDDiary.h"
#include "tests/support/ControlLayout.h"
#include "tests/tandor2/clients/ClientCardFixture.h"

namespace visitsaddtest {

// The base tab out of the way: the card's own row, set by the test, is all these tests need of it.
// While s_bRefuseCommit is set it refuses the save's last step, after every tab took its values.
class CVisitsQuietBase : public CDClientsPendingTab {
    DECLARE_DYNCREATE(CVisitsQuietBase)
public:
    static inline int s_bRefuseCommit = 0;

protected:
    int OnPreCommit() override { return s_bRefuseCommit ? 0 : 1; }
};
IMPLEMENT_DYNCREATE(CVisitsQuietBase, CDClientsPendingTab)

} // namespace visitsaddtest

namespace {

using namespace clientcardtest;
using visitsaddtest::CVisitsQuietBase;

constexpr int kVisitsTab = 5;

TEST(CDClientsVisitsAddRows, ARepeatedItemStartsTheNextRowAndZeroCountsAreLeftOut) {
    using II = CDClientsVisitsAdd::II;
    const struct {
        std::vector<II> pairs;
        std::vector<int> numbers;
    } cases[] = {
        {{{7, 1}, {7, 2}}, {0, 1}},
        {{{7, 1}, {7, 2}, {8, 1}, {8, 3}}, {0, 1, 1, 2}},
        {{{7, 1}, {8, 1}, {9, 1}}, {0, 0, 0}},
        // A zero count writes no line and does not count as an occurrence.
        {{{7, 0}, {7, 4}, {8, 0}}, {0}},
        {{{7, 0}}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CDClientsVisitsAdd::RowNumbers(c.pairs), c.numbers) << ::testing::PrintToString(c.numbers);
}

class CDClientsVisitsAddTest : public ClientCardFixture {
protected:
    void SetUp() override {
        ClientCardFixture::SetUp();
        if (!IsOpen() || HasFatalFailure())
            return;
        CreateDeclared("dailyvisitssubhdr");
        savedBase = CDClients::ReplaceTabClass(0, RUNTIME_CLASS(CVisitsQuietBase));
        CDDiary::SetWorkPeriodCheck(&IsDateInWorkPeriod);
        place = Insert(u"INSERT INTO dir (cString,nDirType,nGroupID) VALUES ('Пункт на вокзале',1,0)");
        worker = Insert(u"INSERT INTO dir (cString,nDirType,nGroupID) VALUES ('Иванова А.',2,0)");
        syringe =
            Insert(u"INSERT INTO dir (cString,nDirType,nType,nGroupID) VALUES ('Шприц 2 мл',3,65537,0)");
        wipe = Insert(u"INSERT INTO dir (cString,nDirType,nType,nGroupID) VALUES ('Салфетка',3,65538,0)");
        service =
            Insert(u"INSERT INTO dir (cString,nDirType,nType,nGroupID) VALUES ('Обмен игл',3,262145,0)");
        // Counted per client (1), counselling (4) its only kind.
        consult = Insert(u"INSERT INTO dir (cString,nDirType,nType,nSpecFlags,nGroupID) VALUES "
                         u"('Консультация',3,458753,5,0)");
        anna = AddClient(u"AAB0190F", 2);
        SetLastProject(3);
    }
    void TearDown() override {
        CVisitsQuietBase::s_bRefuseCommit = 0;
        CDDiary::SetWorkPeriodCheck(nullptr);
        if (savedBase != nullptr)
            CDClients::ReplaceTabClass(0, savedBase);
        ClientCardFixture::TearDown();
    }
    CRuntimeClass* savedBase = nullptr;
    CDClientsVisits* OpenVisits(int nClient) {
        CDClients* card = Open(nClient == -1 ? eaAddRecord : eaChangeRecord, nClient);
        if (card == nullptr)
            return nullptr;
        card->GetTabCtrl().SetCurSel(kVisitsTab);
        Settle();
        return dynamic_cast<CDClientsVisits*>(card->GetTabCtrl().GetTab(kVisitsTab));
    }
    CDClientsVisitsAdd* AddPage(CDClientsVisits* tab) {
        tab->ProcessCommand(5171);
        Settle();
        CxTab& strip = tab->GetTabStrip();
        return strip.GetItemCount() > 0
                   ? dynamic_cast<CDClientsVisitsAdd*>(strip.GetTab(strip.GetItemCount() - 1))
                   : nullptr;
    }
    // Rows of (item, column 1 value); an item of 0 leaves the row empty.
    void Fill(CDClientsVisitsAdd* page, std::initializer_list<std::pair<int, const char16_t*>> rows,
              bool bHeader = true) {
        if (bHeader) {
            page->GetPlaceCombo().Select(static_cast<long>(place));
            page->GetWorkerCombo().Select(static_cast<long>(worker));
        }
        auto& grid = page->GetGrid();
        grid.SetItemCount(static_cast<int>(rows.size()));
        int n = 0;
        for (const auto& [item, count] : rows) {
            if (item != 0) {
                grid.LoadCell(n, 0, CString::FromUtf8(std::to_string(item)), nullptr);
                if (count != nullptr)
                    grid.LoadCell(n, 1, count, nullptr);
            }
            ++n;
        }
    }
    void SetDate(CDClientsVisitsAdd* page, int y, int m, int d) {
        page->GetDateCtrl().SetDate(CxOleDateTime(COleDateTime(y, m, d, 0, 0, 0)));
    }
    bool Save(CDClients* card) {
        const int nResult = card->Apply();
        Settle();
        return nResult != 0;
    }
    int Statement(const char16_t* date, int bFolder = 0, int nRegion = 0) {
        CString sql;
        sql.Format(
            u"INSERT INTO dailyreport (dDate,nWorkPlace,nWorker1,nProject,bIsFolder,nGroupID,nRegionDataID) "
            u"VALUES ('%s',%d,%d,1,%d,0,%d)",
            date, place, worker, bFolder, nRegion);
        return Insert(sql);
    }

    int place = 0, worker = 0, syringe = 0, wipe = 0, service = 0, consult = 0, anna = 0;
};

TEST_F(CDClientsVisitsAddTest, TheContextItemAddsATodaysPageAndShowsTheStrip) {
    CDClientsVisits* tab = OpenVisits(anna);
    ASSERT_NE(tab, nullptr);
    EXPECT_FALSE(tab->GetTabStrip().IsWindowVisible());
    CMenu menu;
    menu.CreatePopupMenu();
    int bHasItems = 0;
    tab->GetList().OnCreateContextMenuBefore(&menu, bHasItems, &tab->GetList());
    CString text;
    menu.GetMenuString(5171, text, MF_BYCOMMAND);
    EXPECT_EQ(text.ToUtf8(), "Добавить визит");
    // Offered, as the menu shown over the list sets its items.
    UpdateMenuItemStates(&menu, &tab->GetList(), FALSE);
    EXPECT_EQ(menu.GetMenuState(5171, MF_BYCOMMAND) & MF_GRAYED, 0u);
    ASSERT_EQ(tab->GetList().OnProcessContextMenuCommand(5171, &tab->GetList()), 1);
    Settle();
    ASSERT_EQ(tab->GetTabStrip().GetItemCount(), 1);
    auto* page = dynamic_cast<CDClientsVisitsAdd*>(tab->GetTabStrip().GetTab(0));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(tab->GetTabStrip().IsWindowVisible());
    const CString today = page->GetDateCtrl().FormatDate(COleDateTime(2024, 5, 15, 0, 0, 0));
    EXPECT_EQ(CString(tab->GetTabStrip().GetItemText(0)).ToUtf8(), today.ToUtf8());
    // Another date retitles the page's tab.
    page->GetDateCtrl().SetDate(CxOleDateTime(COleDateTime(2024, 5, 14, 0, 0, 0)), 1);
    EXPECT_EQ(CString(tab->GetTabStrip().GetItemText(0)).ToUtf8(),
              page->GetDateCtrl().FormatDate(COleDateTime(2024, 5, 14, 0, 0, 0)).ToUtf8());
}

TEST_F(CDClientsVisitsAddTest, ANewStatementGetsTheLinesTheProjectTheChecksumAndTheLastVisit) {
    CDClientsVisits* tab = OpenVisits(anna);
    ASSERT_NE(tab, nullptr);
    CDClientsVisitsAdd* page = AddPage(tab);
    ASSERT_NE(page, nullptr);
    // A folder and another organisation's statement of that day, point and worker are not it.
    const int folder = Statement(u"2024-05-15", 1);
    const int loaded = Statement(u"2024-05-15", 0, 4);
    Fill(page,
         {{syringe, u"10"}, {0, nullptr}, {syringe, u"2"}, {wipe, u"5"}, {wipe, u"1"}, {service, u"1"}});
    ASSERT_TRUE(Save(tab->GetClientCard())) << Errors();
    const std::string report =
        Value(u"SELECT ROWID FROM dailyreport WHERE bIsFolder=0 AND nRegionDataID=0 AND dDate='2024-05-15'");
    ASSERT_NE(report, "<none>");
    EXPECT_NE(report, std::to_string(folder));
    EXPECT_NE(report, std::to_string(loaded));
    EXPECT_EQ(
        Rows(u"SELECT nWorkPlace,nWorker1,nProject,nGroupID,nCrc IS NOT NULL FROM dailyreport WHERE ROWID=" +
             CString::FromUtf8(report)),
        std::to_string(place) + "," + std::to_string(worker) + ",3,0,1;");
    const std::string a = std::to_string(anna), r = report;
    EXPECT_EQ(Rows(u"SELECT nClientID,nItem,nCount,nReportID,NPP,nVedID FROM dailyvisits ORDER BY nItem,NPP"),
              a + "," + std::to_string(syringe) + ",10," + r + ",0,0;" + a + "," + std::to_string(syringe) +
                  ",2," + r + ",1,0;" + a + "," + std::to_string(wipe) + ",5," + r + ",1,0;" + a + "," +
                  std::to_string(wipe) + ",1," + r + ",2,0;" + a + "," + std::to_string(service) + ",1," + r +
                  ",2,0;");
    EXPECT_EQ(
        Value(u"SELECT dLastVisitDate FROM clientdata WHERE ROWID=" + CString::FromUtf8(a)).substr(0, 10),
        "2024-05-15");
    // Saved once: the page went with the save, and a second save of the card writes no more lines.
    EXPECT_EQ(tab->GetTabStrip().GetItemCount(), 0);
    ASSERT_TRUE(Save(tab->GetClientCard())) << Errors();
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM dailyvisits"), "5");
}

TEST_F(CDClientsVisitsAddTest, AnExistingStatementTakesTheLinesAfterItsOwnRows) {
    const int report = Statement(u"2024-05-15");
    const int boris = AddClient(u"BBC0291M");
    Run(CString::FromUtf8(
        "INSERT INTO dailyvisits (nReportID,nVedID,NPP,nItem,nClientID,nCount,nRegionDataID) "
        "VALUES (" +
        std::to_string(report) + ",0,0," + std::to_string(syringe) + "," + std::to_string(boris) + ",3,0)"));
    Run(u"UPDATE dailyreport SET nCrc=12345");
    CDClientsVisits* tab = OpenVisits(anna);
    ASSERT_NE(tab, nullptr);
    CDClientsVisitsAdd* page = AddPage(tab);
    ASSERT_NE(page, nullptr);
    Fill(page, {{syringe, u"4"}});
    ASSERT_TRUE(Save(tab->GetClientCard())) << Errors();
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM dailyreport"), "1");
    EXPECT_EQ(Rows(u"SELECT nClientID,NPP FROM dailyvisits ORDER BY ROWID"),
              std::to_string(boris) + ",0;" + std::to_string(anna) + ",1;");
    // The stored checksum no longer describes the rows: it was computed again.
    EXPECT_NE(Value(u"SELECT nCrc FROM dailyreport"), "12345");
    EXPECT_NE(Value(u"SELECT nCrc FROM dailyreport"), "NULL");
    // No row number holds two clients, which the database check would take for a fault and renumber.
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM (SELECT COUNT(DISTINCT nClientID) AS n FROM dailyvisits GROUP BY "
                    u"nReportID,nVedID,NPP HAVING n>1) AS f"),
              "0");
}

// The counter starts after the rows the statement already holds, not at 0: a second visit of the
// same client on the same day, point and worker would otherwise take the rows of the first, and
// the statement form, which reads one row per client and row number, would keep only one count.
TEST_F(CDClientsVisitsAddTest, ASecondVisitOfTheDayKeepsItsOwnRowsInTheStatement) {
    CDClientsVisits* tab = OpenVisits(anna);
    ASSERT_NE(tab, nullptr);
    for (const char16_t* count : {u"4", u"2"}) {
        CDClientsVisitsAdd* page = AddPage(tab);
        ASSERT_NE(page, nullptr);
        Fill(page, {{syringe, count}, {syringe, u"1"}});
        ASSERT_TRUE(Save(tab->GetClientCard())) << Errors();
    }
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM dailyreport"), "1");
    EXPECT_EQ(Rows(u"SELECT NPP,nCount FROM dailyvisits ORDER BY NPP"), "0,4;1,1;2,2;3,1;");
}

TEST_F(CDClientsVisitsAddTest, NothingToWriteNeedsNoServicePoint) {
    CDClientsVisits* tab = OpenVisits(anna);
    ASSERT_NE(tab, nullptr);
    CDClientsVisitsAdd* page = AddPage(tab);
    ASSERT_NE(page, nullptr);
    // A service is marked given as soon as it is chosen; cleared, it is not written.
    Fill(page, {{0, nullptr}, {syringe, u"0"}, {wipe, nullptr}, {service, u""}}, false);
    ASSERT_TRUE(Save(tab->GetClientCard())) << Errors();
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM dailyreport"), "0");
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM dailyvisits"), "0");
}

TEST_F(CDClientsVisitsAddTest, RefusalsWriteNothing) {
    // One page, changed between the cases: the first has no service point and worker yet.
    const struct {
        const char* name;
        int y, m, d;
        bool bHeader;
        int nProject;
    } cases[] = {
        {"no service point or worker", 2024, 5, 15, false, 3},
        {"a date in the closed period", 2024, 3, 20, true, 3},
        {"a date in the future", 2024, 5, 16, true, 3},
        {"no last-used project for a new statement", 2024, 5, 15, true, -1},
    };
    CDClientsVisits* tab = OpenVisits(anna);
    ASSERT_NE(tab, nullptr);
    CDClientsVisitsAdd* page = AddPage(tab);
    ASSERT_NE(page, nullptr);
    for (const auto& c : cases) {
        SetLastProject(c.nProject);
        SetDate(page, c.y, c.m, c.d);
        Fill(page, {{syringe, u"4"}}, c.bHeader);
        EXPECT_FALSE(Save(tab->GetClientCard())) << c.name;
        EXPECT_EQ(Value(u"SELECT COUNT(*) FROM dailyreport"), "0") << c.name;
        EXPECT_EQ(Value(u"SELECT COUNT(*) FROM dailyvisits"), "0") << c.name;
        Errors();
    }
    // With a project the same page goes through.
    SetLastProject(3);
    SetDate(page, 2024, 5, 15);
    ASSERT_TRUE(Save(tab->GetClientCard())) << Errors();
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM dailyvisits"), "1");
}

TEST_F(CDClientsVisitsAddTest, AFailedSaveRollsTheCreatedStatementBackAndWritesThePageAgainLater) {
    CDClientsVisits* tab = OpenVisits(anna);
    ASSERT_NE(tab, nullptr);
    CDClientsVisitsAdd* first = AddPage(tab);
    ASSERT_NE(first, nullptr);
    Fill(first, {{syringe, u"4"}});
    CDClientsVisitsAdd* second = AddPage(tab);
    ASSERT_NE(second, nullptr);
    Fill(second, {{wipe, u"2"}}, false);
    // The first page created its statement; the second refuses, and the card's save with it.
    EXPECT_FALSE(Save(tab->GetClientCard()));
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM dailyreport"), "0");
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM dailyvisits"), "0");
    second->GetPlaceCombo().Select(static_cast<long>(place));
    second->GetWorkerCombo().Select(static_cast<long>(worker));
    ASSERT_TRUE(Save(tab->GetClientCard())) << Errors();
    // Both pages once, into one statement of the day.
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM dailyreport"), "1");
    EXPECT_EQ(Rows(u"SELECT nItem,nCount,NPP FROM dailyvisits ORDER BY ROWID"),
              std::to_string(syringe) + ",4,0;" + std::to_string(wipe) + ",2,1;");
}

TEST_F(CDClientsVisitsAddTest, ASaveRefusedAfterThePagesWroteWritesThemAgainNextTime) {
    CDClientsVisits* tab = OpenVisits(anna);
    ASSERT_NE(tab, nullptr);
    CDClientsVisitsAdd* page = AddPage(tab);
    ASSERT_NE(page, nullptr);
    Fill(page, {{syringe, u"4"}});
    // The page wrote its lines; the card's last step refuses and the transaction goes back.
    CVisitsQuietBase::s_bRefuseCommit = 1;
    EXPECT_FALSE(Save(tab->GetClientCard()));
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM dailyvisits"), "0");
    EXPECT_EQ(tab->GetTabStrip().GetItemCount(), 1);
    CVisitsQuietBase::s_bRefuseCommit = 0;
    ASSERT_TRUE(Save(tab->GetClientCard())) << Errors();
    EXPECT_EQ(Rows(u"SELECT nItem,nCount FROM dailyvisits"), std::to_string(syringe) + ",4;");
}

TEST_F(CDClientsVisitsAddTest, CommittedPagesLeaveTheStripAndTheirLinesAreListed) {
    CDClientsVisits* tab = OpenVisits(anna);
    ASSERT_NE(tab, nullptr);
    auto& list = tab->GetList();
    ASSERT_TRUE(Settle([&] { return list.IsSortTableReady(); }));
    EXPECT_EQ(list.IMGetItemCount(), 0);
    CDClientsVisitsAdd* first = AddPage(tab);
    ASSERT_NE(first, nullptr);
    Fill(first, {{syringe, u"4"}});
    CDClientsVisitsAdd* second = AddPage(tab);
    ASSERT_NE(second, nullptr);
    Fill(second, {{wipe, u"2"}});
    // A page left empty was applied too: it writes nothing and goes with the others.
    ASSERT_NE(AddPage(tab), nullptr);
    ASSERT_EQ(tab->GetTabStrip().GetItemCount(), 3);
    ASSERT_TRUE(Save(tab->GetClientCard())) << Errors();
    EXPECT_EQ(tab->GetTabStrip().GetItemCount(), 0);
    // The list has the place to itself again, under its own id.
    EXPECT_EQ(tab->GetSplitter(), nullptr);
    EXPECT_FALSE(tab->GetTabStrip().IsWindowVisible());
    EXPECT_EQ(list.GetParent(), static_cast<CWnd*>(tab));
    EXPECT_EQ(tab->GetDlgItem(IDC_CLIENT_VISITS_LIST), static_cast<CWnd*>(&list));
    // One statement holds both lines: one line in the statement view.
    EXPECT_TRUE(Settle([&] { return list.IsSortTableReady() && list.IMGetItemCount() == 1; }))
        << list.IMGetItemCount();
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM dailyvisits"), "2");
    // A page added afterwards splits the place again.
    ASSERT_NE(AddPage(tab), nullptr);
    EXPECT_NE(tab->GetSplitter(), nullptr);
    EXPECT_TRUE(tab->GetTabStrip().IsWindowVisible());
}

TEST_F(CDClientsVisitsAddTest, ThePlaceSizesTheListOrTheSplitWhoseSizeIsKept) {
    const auto rectOf = [](CWnd& wnd, CWnd* pIn) {
        CRect rc;
        wnd.GetWindowRect(&rc);
        pIn->ScreenToClient(&rc);
        return rc;
    };
    const auto margins = [](const CRect& inner, const CRect& outer) {
        return std::vector<LONG>{inner.left - outer.left, inner.top - outer.top, outer.right - inner.right,
                                 outer.bottom - inner.bottom};
    };
    CDClientsVisits* tab = OpenVisits(anna);
    ASSERT_NE(tab, nullptr);
    CFrameWnd* frame = tab->GetClientCard()->GetParentFrame();
    // The place lies under the label and follows the tab on all four sides; the list covers it.
    FillClient(frame);
    CRect client;
    tab->GetClientRect(&client);
    const CRect place = rectOf(tab->GetPlace(), tab);
    const std::vector<LONG> kept = margins(place, client);
    EXPECT_GT(kept[1], 10) << "below the label";
    EXPECT_EQ(rectOf(tab->GetList(), tab), place);
    CRect frameRect;
    frame->GetWindowRect(&frameRect);
    frame->MoveWindow(0, 0, frameRect.Width() - 80, frameRect.Height() - 50);
    Settle();
    tab->GetClientRect(&client);
    const CRect grown = rectOf(tab->GetPlace(), tab);
    EXPECT_LT(grown.Width(), place.Width());
    EXPECT_EQ(margins(grown, client), kept);
    EXPECT_EQ(rectOf(tab->GetList(), tab), grown);

    // A page: the splitter covers the place, the list a third of it above the pages.
    ASSERT_NE(AddPage(tab), nullptr);
    CxSplitterWnd* splitter = tab->GetSplitter();
    ASSERT_NE(splitter, nullptr);
    EXPECT_EQ(rectOf(*splitter, tab), grown);
    EXPECT_EQ(splitter->GetPane(0, 0), static_cast<CWnd*>(&tab->GetList()));
    EXPECT_EQ(splitter->GetPane(1, 0), static_cast<CWnd*>(&tab->GetTabStrip()));
    EXPECT_TRUE(tab->GetTabStrip().IsWindowVisible());
    int nCur = 0, nMin = 0;
    splitter->GetRowInfo(0, nCur, nMin);
    EXPECT_NEAR(nCur, grown.Height() / 3, 2);
    // The user moves the split; the card closes and the next card's split is where it was left.
    splitter->SetRowInfo(0, 150, 0);
    splitter->RecalcLayout();
    tab->GetClientCard()->GetDocument()->SetModifiedFlag(FALSE);
    tab->GetClientCard()->SetModify(0);
    frame->DestroyWindow();
    Settle();
    tab = OpenVisits(AddClient(u"BBC0291M"));
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->GetSplitter(), nullptr);
    ASSERT_NE(AddPage(tab), nullptr);
    ASSERT_NE(tab->GetSplitter(), nullptr);
    tab->GetSplitter()->GetRowInfo(0, nCur, nMin);
    EXPECT_EQ(nCur, 150);
    EXPECT_EQ(rectOf(tab->GetList(), tab->GetSplitter()).Height(), 150);
}

TEST_F(CDClientsVisitsAddTest, ANewClientsVisitGoesUnderTheRowTheCardInserts) {
    CDClientsVisits* tab = OpenVisits(-1);
    ASSERT_NE(tab, nullptr);
    CDClients* card = tab->GetClientCard();
    card->GetDXRecord()->SetFieldValue(u"cClientCode", u"CCD0385M");
    card->GetDXRecord()->SetFieldValue(u"bIsFolder", u"0");
    CDClientsVisitsAdd* page = AddPage(tab);
    ASSERT_NE(page, nullptr);
    Fill(page, {{syringe, u"3"}});
    ASSERT_TRUE(Save(card)) << Errors();
    const std::string id = Value(u"SELECT ROWID FROM clientdata WHERE cClientCode='CCD0385M'");
    ASSERT_NE(id, "<none>");
    EXPECT_EQ(Rows(u"SELECT nClientID,nCount FROM dailyvisits"), id + ",3;");
    EXPECT_EQ(
        Value(u"SELECT dLastVisitDate FROM clientdata WHERE ROWID=" + CString::FromUtf8(id)).substr(0, 10),
        "2024-05-15");
}

TEST_F(CDClientsVisitsAddTest, AConsultationWithOneAllowedKindGetsItAtOnce) {
    CDClientsVisits* tab = OpenVisits(anna);
    ASSERT_NE(tab, nullptr);
    CDClientsVisitsAdd* page = AddPage(tab);
    ASSERT_NE(page, nullptr);
    Fill(page, {{consult, nullptr}});
    CxString value;
    EXPECT_EQ(page->GetGrid().SaveCell(0, 1, value, nullptr), 1);
    EXPECT_EQ(value.ToUtf8(), "4");
    ASSERT_TRUE(Save(tab->GetClientCard())) << Errors();
    EXPECT_EQ(Rows(u"SELECT nItem,nCount FROM dailyvisits"), std::to_string(consult) + ",4;");
}

// The head's fields write with the big edit font: lower than its line, they cut the descenders.
TEST_F(CDClientsVisitsAddTest, TheHeadFieldsHoldTheirFontsLineAndNoControlLiesOverAnother) {
    CDClientsVisits* tab = OpenVisits(anna);
    ASSERT_NE(tab, nullptr);
    FillClient(tab->GetClientCard()->GetParentFrame());
    CDClientsVisitsAdd* page = AddPage(tab);
    ASSERT_NE(page, nullptr);
    Fill(page, {{syringe, u"10"}});
    Settle();
    EXPECT_TRUE(testsupport::HoldsItsFontsLine(page->GetDateCtrl().GetEditControl())) << "date";
    EXPECT_TRUE(testsupport::HoldsItsFontsLine(page->GetPlaceCombo().GetEditCtrl())) << "place";
    EXPECT_TRUE(testsupport::HoldsItsFontsLine(page->GetWorkerCombo().GetEditCtrl())) << "worker";
    EXPECT_EQ(testsupport::OverlappingControls(page), (std::vector<std::pair<int, int>>{}));
}

TEST_F(CDClientsVisitsAddTest, PictureOfAnAddVisitPage) {
    CDClientsVisits* tab = OpenVisits(anna);
    ASSERT_NE(tab, nullptr);
    CFrameWnd* frame = tab->GetClientCard()->GetParentFrame();
    FillClient(frame);
    CDClientsVisitsAdd* page = AddPage(tab);
    ASSERT_NE(page, nullptr);
    Fill(page, {{syringe, u"10"}, {service, u"1"}, {consult, nullptr}});
    Settle();
    ExpectDrawnWindowSound(main->m_hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(
        main->m_hWnd, (journalstest::OutputFolder() / "tandor2-client-visit-add.png").string().c_str()));
}

} // namespace
