// The client card's visits tab over the statement tables: a line per statement or per visit line,
// only the card's client, the statement form opened from a line with the client selected, and the
// commands the read-only list offers.

#include "tandor2/clients/CDClientsVisits.h"

#include "platform/win/window/WindowSurface.h"
#include "tandor2/statements/CDDiary.h"
#include "tandor2/statements/CDDiaryVisits.h"
#include "tests/tandor2/clients/ClientCardFixture.h"
#include "tests/support/ControlLayout.h"

namespace {

using namespace clientcardtest;

// Position of the visits tab in the card. OpenVisits both selects the tab and fetches it by this
// number, and the cast there gives null if a tab of another class stands at it.
constexpr int kVisitsTab = 5;

// Every test starts from the same directory entries and two clients, adds its own statements and
// lines through the helpers, and opens a card with OpenVisits. Insert returns the id of the new
// row, and those ids are what ties the tables together, so a statement has to be inserted before
// its lines.
class CDClientsVisitsTest : public ClientCardFixture {
protected:
    void SetUp() override {
        ClientCardFixture::SetUp();
        // A failed ASSERT in the base SetUp leaves only that function, so the outcome is tested
        // again here before rows are inserted.
        if (!IsOpen() || HasFatalFailure())
            return;
        CreateDeclared("dailyvisitssubhdr");
        place = Insert(u"INSERT INTO dir (cString,nDirType,nGroupID) VALUES ('Пункт на вокзале',1,0)");
        worker = Insert(u"INSERT INTO dir (cString,nDirType,nGroupID) VALUES ('Иванова А.',2,0)");
        syringe =
            Insert(u"INSERT INTO dir (cString,nDirType,nType,nGroupID) VALUES ('Шприц 2 мл',3,65537,0)");
        // A consultation counted per client, recording counselling.
        consult = Insert(u"INSERT INTO dir (cString,nDirType,nType,nSpecFlags,nGroupID) VALUES "
                         u"('Консультация',3,458753,5,0)");
        anna = AddClient(u"AAB0190F", 2);
        boris = AddClient(u"BBC0291M");
    }
    // Returns the statement's id, which Line and Sheet take as nReport. It reads place and worker,
    // so it works only after SetUp has filled them.
    int Statement(const char16_t* date) {
        CString sql;
        sql.Format(
            u"INSERT INTO dailyreport (dDate,nWorkPlace,nWorker1,nProject,bIsFolder,nGroupID,nRegionDataID) "
            u"VALUES ('%s',%d,%d,1,0,0,0)",
            date, place, worker);
        return Insert(sql);
    }
    // The client comes before the item in the parameters but after it in the column list. Both are
    // plain ints, so a swapped call compiles and files the line under a wrong client.
    int Line(int nReport, int nNPP, int nClient, int nItem, int nCount) {
        CString sql;
        sql.Format(
            u"INSERT INTO dailyvisits (nReportID,nVedID,NPP,nItem,nClientID,nCount,nRegionDataID) VALUES "
            u"(%d,0,%d,%d,%d,%d,0)",
            nReport, nNPP, nItem, nClient, nCount);
        return Insert(sql);
    }
    // Describes two columns of the statement's sheet: the syringe at position 1 with second key
    // -1, and the consultation at position 2 with second key 4. The consultation lines in these
    // tests carry that same 4 in nCount.
    void Sheet(int nReport) {
        CString sql;
        sql.Format(
            u"INSERT INTO dailyvisitssubhdr (nReportID,nVedID,nKeyFirst,nKeySecond,nWidth,nPos) VALUES "
            u"(%d,0,%d,-1,80,1),(%d,0,%d,4,80,2)",
            nReport, syringe, nReport, consult);
        Run(sql);
    }
    // Passing -1 opens a card for a new client, any other number that client's card. The result is
    // null when no card opened or the tab is of another class, so callers assert it before use.
    CDClientsVisits* OpenVisits(int nClient) {
        CDClients* card = Open(nClient == -1 ? eaAddRecord : eaChangeRecord, nClient);
        if (card == nullptr)
            return nullptr;
        card->GetTabCtrl().SetCurSel(kVisitsTab);
        Settle();
        return dynamic_cast<CDClientsVisits*>(card->GetTabCtrl().GetTab(kVisitsTab));
    }
    // Waits for both conditions. A list that has not loaded yet may also count zero rows, so with
    // nRows of 0 only the ready flag tells an empty result from an unfinished load.
    bool Loaded(CxSQLListCtrl& list, int nRows) {
        return Settle([&] { return list.IsSortTableReady() && list.IMGetItemCount() == nRows; });
    }
    static std::vector<std::string> Captions(CxColumns& columns) {
        std::vector<std::string> out;
        for (int i = 0; i < columns.GetDeclaredCount(); ++i)
            out.push_back(columns.GetColumnData(i)->sCaption.ToUtf8());
        return out;
    }

    int place = 0, worker = 0, syringe = 0, consult = 0, anna = 0, boris = 0;
};

TEST_F(CDClientsVisitsTest, AStatementGivesOneLineAndItsItemsOneLineEach) {
    const int first = Statement(u"2024-05-10");
    const int second = Statement(u"2024-05-12");
    // Anna has three of the five lines, spread over both statements. The item view must therefore
    // show 3 rows, where a missing client filter would give 5, and the statement view must fold
    // her two lines of the first statement into one, giving 2.
    Line(first, 0, anna, syringe, 10);
    Line(first, 1, anna, consult, 4);
    Line(first, 2, boris, syringe, 3);
    Line(second, 0, anna, syringe, 2);
    Line(second, 0, boris, consult, 4);
    CDClientsVisits* tab = OpenVisits(anna);
    ASSERT_NE(tab, nullptr);
    auto& list = tab->GetList();
    EXPECT_EQ(list.IsStatementView(), 1);
    ASSERT_TRUE(Loaded(list, 2)) << list.IMGetItemCount();
    EXPECT_EQ(Captions(list),
              (std::vector<std::string>{"Внутренний код", "Место предоставления услуг",
                                        "Основной социальный работник", "Второй социальный работник",
                                        "Третий социальный работник", "Дата визита"}));
    // Ctrl-G: a line per visit line of the client, and back.
    ASSERT_NE(list.CanProcessCommand(ID_SQLLIST_GROUPING), nullptr);
    // The view flag must change at once, while the rows arrive later and are waited for.
    list.ProcessCommand(ID_SQLLIST_GROUPING);
    EXPECT_EQ(list.IsStatementView(), 0);
    ASSERT_TRUE(Loaded(list, 3)) << list.IMGetItemCount();
    EXPECT_EQ(Captions(list),
              (std::vector<std::string>{"Дата визита", "Материал или услуга", "Количество/услуги"}));
    list.ProcessCommand(ID_SQLLIST_GROUPING);
    EXPECT_TRUE(Loaded(list, 2));
    EXPECT_EQ(CString(static_cast<CBaseClass*>(tab)->GetStateVariableName()).ToUtf8(), "Visits");
}

TEST_F(CDClientsVisitsTest, ALineOpensItsStatementWithTheClientSelected) {
    const int report = Statement(u"2024-05-10");
    Sheet(report);
    Line(report, 0, anna, syringe, 10);
    Line(report, 1, boris, syringe, 3);
    const int consultation = Line(report, 2, boris, consult, 4);
    CDClientsVisits* tab = OpenVisits(boris);
    ASSERT_NE(tab, nullptr);
    auto& list = tab->GetList();
    // Boris has two lines in one statement, so the item view shows 2 rows and the statement view,
    // checked further down, shows 1.
    list.ProcessCommand(ID_SQLLIST_GROUPING);
    ASSERT_TRUE(Loaded(list, 2));
    // Nothing selected: opening is not offered.
    EXPECT_EQ(list.CanProcessCommand(eaChangeRecord), nullptr);
    ASSERT_TRUE(list.IMSelectItemID(consultation));
    ASSERT_NE(list.CanProcessCommand(5619), nullptr);
    list.ProcessCommand(5619);
    Settle();
    auto* diary = ViewOf<CDDiary>(RUNTIME_CLASS(CDDiary));
    ASSERT_NE(diary, nullptr);
    // The selected row has the id of a visit line, yet the form must open on the statement that
    // the line belongs to.
    EXPECT_EQ(diary->GetStatementID().ToUtf8(), std::to_string(report));
    auto* page = dynamic_cast<CDDiaryVisits*>(diary->GetTabs().GetTab(diary->GetTabs().GetCurrentIndex()));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetGrid().IMGetSelectedID(), 1) << "the second row holds the client";
    // Another line of the same statement brings the same form forward.
    list.ProcessCommand(ID_SQLLIST_GROUPING);
    ASSERT_TRUE(Loaded(list, 1));
    list.IMSelectItemID(list.IMGetItemID(0));
    list.ProcessCommand(eaChangeRecord);
    Settle();
    EXPECT_EQ(Documents(RUNTIME_CLASS(CDDiary)).size(), 1u);
    // The fixture's TearDown clears the changed state of the client card only, so the statement
    // form has to be cleared here.
    diary->GetDocument()->SetModifiedFlag(FALSE);
    diary->SetModify(0);
}

TEST_F(CDClientsVisitsTest, ANewCardListsNothingAndTheListOffersNoEditing) {
    const int report = Statement(u"2024-05-10");
    // Anna's line makes the table non-empty, so the zero rows below show that a new card does not
    // list other clients' visits.
    Line(report, 0, anna, syringe, 10);
    CDClientsVisits* tab = OpenVisits(-1);
    ASSERT_NE(tab, nullptr);
    auto& list = tab->GetList();
    EXPECT_TRUE(Loaded(list, 0)) << list.IMGetItemCount();
    for (UINT command : {5616u, 5617u, 5970u, 5592u, 5597u})
        EXPECT_EQ(list.CanProcessCommand(command), nullptr) << command;
    EXPECT_NE(list.CanProcessCommand(5620), nullptr);
    // The call returns the object that takes the command, here the tab itself and not its list.
    EXPECT_EQ(tab->CanProcessCommand(5171), tab);
    // The tab writes nothing: the card saves as before.
    tab->GetClientCard()->GetDXRecord()->SetFieldValue(u"cClientCode", u"CCD0385M");
}

TEST_F(CDClientsVisitsTest, PicturesOfBothViews) {
    const int report = Statement(u"2024-05-10");
    // Three lines in two statements give 2 rows in the first picture and 3 in the second.
    Line(report, 0, anna, syringe, 10);
    Line(report, 1, anna, consult, 4);
    Line(Statement(u"2024-05-12"), 0, anna, syringe, 5);
    CDClientsVisits* tab = OpenVisits(anna);
    ASSERT_NE(tab, nullptr);
    CFrameWnd* frame = tab->GetClientCard()->GetParentFrame();
    FillClient(frame);
    ASSERT_TRUE(Loaded(tab->GetList(), 2));
    Settle();
    ExpectDrawnWindowSound(main->m_hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(
        main->m_hWnd,
        (journalstest::OutputFolder() / "tandor2-client-visits-statements.png").string().c_str()));
    tab->GetList().ProcessCommand(ID_SQLLIST_GROUPING);
    ASSERT_TRUE(Loaded(tab->GetList(), 3));
    Settle();
    ExpectDrawnWindowSound(main->m_hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(
        main->m_hWnd, (journalstest::OutputFolder() / "tandor2-client-visits-items.png").string().c_str()));
}

} // namespace
