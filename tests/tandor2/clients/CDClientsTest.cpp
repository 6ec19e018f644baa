// The client card in the main frame with recording tabs in place of its pending ones: the card's
// row is written first and its new ROWID reaches the tabs, every apply comes before every pre-commit
// step, a failing tab rolls the whole save back, unopened tabs write nothing and the force flag is
// set only while a forced save runs.

#include "tandor2/clients/CDClients.h"
#include "tandor2/clients/CDClientsBase.h"

#include "dbcore/sqlforms/CDXFormSelfReg.h"
#include <algorithm>
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/pelmarlib/controls/StaticTestSupport.h"
#include "tests/tandor2/journals/JournalsFixture.h"
#include "tests/support/ControlLayout.h"

namespace {

using namespace journalstest;

// Both the registration below and CRecordingTab's constructor use this id, so every recording tab
// opens on the one template registered here.
constexpr UINT kRecordingTabDlg = 9731;
const DLGITEMTEMPLATE kRecordingItems[] = {
    {u"STATIC", u"Закладка для проверки", 0xFFFF, WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 10, 10, 150, 10},
};
const DLGTEMPLATE kRecordingTab{.style = WS_CHILD | DS_CONTROL,
                                .exStyle = 0,
                                .x = 0,
                                .y = 0,
                                .cx = 300,
                                .cy = 90,
                                .caption = u"",
                                .fontName = u"MS Shell Dlg",
                                .pointSize = 8,
                                .items = kRecordingItems,
                                .itemCount = std::size(kRecordingItems)};
// A namespace-scope object: its constructor registers the template during static initialization,
// before a test can create a tab.
const platform::DialogRegistration s_recordingTab(u"tandor2_tests", platform::ResourceModuleKind::Program,
                                                  kRecordingTabDlg, kRecordingTab);

// The card creates its tabs itself from a runtime class, so a test has no way to hand them
// anything. What they report and what they are told goes through this shared object instead.
struct Journal {
    std::vector<std::string> events;
    // Compared with a tab's number; -1 matches neither tab 0 nor tab 1, so by default both
    // succeed.
    int failingTab = -1;
    // Borrowed from the fixture in SetUp, not owned. The tabs write over it so that their rows
    // fall under the save's own transaction.
    CxMySQL* sql = nullptr;
};
// One instance lives for the whole test run, so SetUp has to reset it or events of an earlier test
// would be counted in the next.
Journal& TheJournal() {
    static Journal journal;
    return journal;
}

} // namespace

namespace clienttabstest {

// A tab that writes one row of its own with the client id it sees.
class CRecordingTab : public CDClientsTabBase {
public:
    explicit CRecordingTab(int nTab) : CDClientsTabBase(kRecordingTabDlg), m_nTab(nTab) {}
    CxTable* GetTable() override { return nullptr; }

protected:
    // Logs first, then fails or writes, so even a refusing tab leaves proof that it was asked. For
    // client 12 tab 0 logs "apply 0 client 12 force 0" and inserts (12,0). A result of 0 refuses
    // the save.
    int OnApply() override {
        CDClients* card = GetClientCard();
        // Client id and force flag are read at this moment, not at construction, which is how a
        // test sees their values during the save. A force of -1 would mean the tab found no card.
        TheJournal().events.push_back("apply " + std::to_string(m_nTab) + " client " +
                                      std::to_string(GetClientID()) + " force " +
                                      std::to_string(card != nullptr ? card->IsForceApply() : -1));
        if (TheJournal().failingTab == m_nTab)
            return 0;
        CString sql;
        sql.Format(u"INSERT INTO tabwrites (nClientID,nTab) VALUES (%d,%d)", GetClientID(), m_nTab);
        LONGLONG nInsert = 0;
        TheJournal().sql->Query(sql, &nInsert);
        // Only -1 counts as a failed insert. The table has no auto-increment column, so a check
        // for a positive id would be wrong here.
        return nInsert != -1 ? 1 : 0;
    }
    // Logs each link before deciding, so a declined one shows up too. Only "tab:take" is accepted;
    // a null link is handled as an empty one.
    int OnProcessURL(LPCWSTR pszURL) override {
        const CString url(pszURL != nullptr ? pszURL : u"");
        TheJournal().events.push_back("link " + std::to_string(m_nTab) + " " + url.ToUtf8());
        return url == u"tab:take" ? 1 : 0;
    }
    int OnPreCommit() override {
        TheJournal().events.push_back("precommit " + std::to_string(m_nTab));
        return 1;
    }
    // The tab's index in the card, also written to tabwrites.nTab and compared with failingTab.
    int m_nTab;
};
// Dynamic creation calls a default constructor, so each tab number needs a class of its own that
// fixes it.
class CRecordingBaseTab : public CRecordingTab {
    DECLARE_DYNCREATE(CRecordingBaseTab)
public:
    CRecordingBaseTab() : CRecordingTab(0) {}
};
// Names CDClientsTabBase as the base because CRecordingTab declares no runtime class that the
// macro could refer to.
IMPLEMENT_DYNCREATE(CRecordingBaseTab, CDClientsTabBase)
class CRecordingDrugsTab : public CRecordingTab {
    DECLARE_DYNCREATE(CRecordingDrugsTab)
public:
    CRecordingDrugsTab() : CRecordingTab(1) {}
};
IMPLEMENT_DYNCREATE(CRecordingDrugsTab, CDClientsTabBase)

} // namespace clienttabstest

namespace {

using namespace clienttabstest;

// Swaps the card's first two tab classes for recording ones. The replacement outlives a card, so
// it must happen before the card is created and be undone after each test.
class CDClientsTest : public JournalsFixture {
protected:
    void SetUp() override {
        JournalsFixture::SetUp();
        // Leaving early keeps both saved entries null, which TearDown takes as nothing to restore.
        if (HasFatalFailure() || !IsOpen())
            return;
        // InnoDB matters: on an engine without transactions the rows would survive a rollback and
        // the failing-tab test could not hold.
        Run(u"CREATE TABLE tabwrites (nClientID INT NOT NULL, nTab INT NOT NULL) ENGINE=InnoDB");
        TheJournal() = Journal{};
        TheJournal().sql = &SQL();
        saved[0] = CDClients::ReplaceTabClass(0, RUNTIME_CLASS(CRecordingBaseTab));
        saved[1] = CDClients::ReplaceTabClass(1, RUNTIME_CLASS(CRecordingDrugsTab));
    }
    void TearDown() override {
        for (int i = 0; i < 2; ++i)
            if (saved[i] != nullptr)
                CDClients::ReplaceTabClass(i, saved[i]);
        // A refused save or a test that never saves leaves the card open. Its modified marks are
        // cleared so that closing it does not stop to ask about saving.
        if (CDClients* card = Card()) {
            card->GetDocument()->SetModifiedFlag(FALSE);
            card->SetModify(0);
        }
        JournalsFixture::TearDown();
    }
    CDClients* Card() { return ViewOf<CDClients>(RUNTIME_CLASS(CDClients)); }
    // A new card with the client code typed into its record.
    CDClients* NewCard() {
        CDXFormSelfReg* reg = CDXFormSelfReg::Find(u"CDClients");
        // EXPECT with a plain return, since gtest's ASSERT macros only work in functions returning
        // void.
        EXPECT_NE(reg, nullptr);
        if (reg == nullptr)
            return nullptr;
        reg->Create(eaAddRecord, -1, nullptr);
        Settle();
        CDClients* card = Card();
        EXPECT_NE(card, nullptr);
        if (card != nullptr && card->GetDXRecord() != nullptr) {
            card->GetDXRecord()->SetFieldValue(u"cClientCode", u"AAB0190M");
            card->GetDXRecord()->SetFieldValue(u"bIsFolder", u"0");
        }
        return card;
    }
    // Flattens a result into one comparable string: rows (12,0) and (12,1) give "12,0;12,1;". A
    // database null reads "NULL" and no rows give an empty string.
    std::string Rows(const CString& statement) {
        std::string out;
        for (const auto& row : Run(statement)) {
            for (size_t i = 0; i < row.size(); ++i)
                out += (i ? "," : "") + row[i].value_or("NULL");
            out += ";";
        }
        return out;
    }
    CRuntimeClass* saved[2] = {nullptr, nullptr};
};

TEST_F(CDClientsTest, TheCardWritesItsRowFirstAndTheTabsSeeItsNewRowid) {
    CDClients* card = NewCard();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->GetEditAction(), eaAddRecord);
    // No row exists yet, so there is no id; the save below must replace the -1 before the tabs
    // run.
    EXPECT_EQ(card->GetClientID(), -1);
    ASSERT_EQ(card->GetTabCtrl().GetItemCount(), CDClients::kTabCount);
    EXPECT_EQ(CString(card->GetTabCtrl().GetItemText(0)).ToUtf8(), "Базовая информация");
    EXPECT_EQ(CString(card->GetTabCtrl().GetItemText(5)).ToUtf8(), "Визиты клиента");
    EXPECT_EQ(card->GetTabCtrl().GetItemIcon(3), 7012u);
    // Only the base tab has a window.
    EXPECT_NE(card->GetTabCtrl().GetTab(0), nullptr);
    EXPECT_EQ(card->GetTabCtrl().GetCurrentIndex(), 0);

    card->OnOK();
    Settle();
    const std::string id = Value(u"SELECT ROWID FROM clientdata WHERE cClientCode='AAB0190M'");
    ASSERT_NE(id, "<none>");
    // The exact list also proves that the unopened drugs tab was not called.
    EXPECT_EQ(TheJournal().events,
              (std::vector<std::string>{"apply 0 client " + id + " force 0", "precommit 0"}));
    // The drugs tab was never opened: it wrote nothing.
    EXPECT_EQ(Rows(u"SELECT nClientID,nTab FROM tabwrites"), id + ",0;");
    EXPECT_EQ(Card(), nullptr);
}

TEST_F(CDClientsTest, AFailingTabRollsTheWholeSaveBack) {
    CDClients* card = NewCard();
    ASSERT_NE(card, nullptr);
    // Selecting the tab once creates its window; without that it would take no part in the save
    // and could not fail it.
    card->GetTabCtrl().SetCurSel(1);
    Settle();
    card->GetTabCtrl().SetCurSel(0);
    TheJournal().failingTab = 1;
    card->OnOK();
    Settle();
    // The failing tab was asked; nothing of the save is left.
    EXPECT_NE(std::find_if(TheJournal().events.begin(), TheJournal().events.end(),
                           [](const std::string& e) { return e.rfind("apply 1 client ", 0) == 0; }),
              TheJournal().events.end())
        << ::testing::PrintToString(TheJournal().events);
    // The card's row goes in before the tabs are asked, so zero here means it was rolled back, not
    // that it was never written.
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM clientdata"), "0");
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM tabwrites"), "0");
    // Unlike a successful OK, a refused one keeps the same card open.
    ASSERT_EQ(Card(), card);
}

TEST_F(CDClientsTest, EveryOpenedTabAppliesBeforeAnyPreCommitStep) {
    CDClients* card = NewCard();
    ASSERT_NE(card, nullptr);
    card->GetTabCtrl().SetCurSel(1);
    Settle();
    card->OnOK();
    Settle();
    const std::string id = Value(u"SELECT ROWID FROM clientdata WHERE cClientCode='AAB0190M'");
    ASSERT_NE(id, "<none>") << app.GetErrorMessage(TRUE).ToUtf8();
    // Must stop the test on a mismatch: the ranges below step two entries into the list.
    ASSERT_EQ(TheJournal().events.size(), 4u) << ::testing::PrintToString(TheJournal().events);
    // The tabs among themselves come in the order their co-forms are collected.
    std::vector<std::string> applies(TheJournal().events.begin(), TheJournal().events.begin() + 2);
    std::vector<std::string> commits(TheJournal().events.begin() + 2, TheJournal().events.end());
    // Sorted within each half only, so the order between tabs is left free while an apply after a
    // pre-commit still fails the test.
    std::sort(applies.begin(), applies.end());
    std::sort(commits.begin(), commits.end());
    EXPECT_EQ(applies, (std::vector<std::string>{"apply 0 client " + id + " force 0",
                                                 "apply 1 client " + id + " force 0"}));
    EXPECT_EQ(commits, (std::vector<std::string>{"precommit 0", "precommit 1"}));
    EXPECT_EQ(Rows(u"SELECT nClientID,nTab FROM tabwrites ORDER BY nTab"), id + ",0;" + id + ",1;");
}

TEST_F(CDClientsTest, TheForceFlagIsSetOnlyWhileAForcedSaveRuns) {
    CDClients* card = NewCard();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->IsForceApply(), 0);
    EXPECT_EQ(card->OnProcessURL(u"command:forceapply"), 1);
    // Checked before Settle, because the successful save closes the card and the pointer is not
    // usable afterwards.
    EXPECT_EQ(card->IsForceApply(), 0);
    ASSERT_EQ(TheJournal().events.size(), 2u);
    // The flag is back to 0 by now, so the entry logged during the apply is the only evidence that
    // it was set.
    EXPECT_NE(TheJournal().events[0].find(" force 1"), std::string::npos) << TheJournal().events[0];
    Settle();
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM clientdata"), "1");
    EXPECT_EQ(Card(), nullptr);
}

// A link other than the forced save is offered to the current tab first; the card saves nothing.
TEST_F(CDClientsTest, OtherLinksGoToTheCurrentTabFirst) {
    CDClients* card = NewCard();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->OnProcessURL(u"tab:take"), 1);
    card->GetTabCtrl().SetCurSel(1);
    Settle();
    // Tab 1 declines this link, so the result is left unchecked; only the offer to the new current
    // tab matters.
    card->OnProcessURL(u"tab:other");
    EXPECT_EQ(TheJournal().events, (std::vector<std::string>{"link 0 tab:take", "link 1 tab:other"}));
    EXPECT_EQ(card->IsForceApply(), 0);
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM clientdata"), "0");
}

// The card in its frame. The code label and the warning bar beside the code draw their text over
// the page: what shows around the text is the page's own colour.
TEST_F(CDClientsTest, PictureOfTheCardFrame) {
    // The real tabs go back in before the card is created, as the picture and the cast to
    // CDClientsBase need the real page.
    CDClients::ReplaceTabClass(0, saved[0]);
    CDClients::ReplaceTabClass(1, saved[1]);
    CDClients* card = NewCard();
    ASSERT_NE(card, nullptr);
    Settle();
    ExpectDrawnWindowSound(main->m_hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(
        main->m_hWnd, (OutputFolder() / "tandor2-client-card.png").string().c_str()));
    auto* base = dynamic_cast<CDClientsBase*>(card->GetTabCtrl().GetTab(0));
    ASSERT_NE(base, nullptr);
    const statictest::ClientPicture page(main->m_hWnd, base->m_hWnd);
    for (UINT id : {IDC_BASE_CODE_LABEL, IDC_BASE_WARNING}) {
        SCOPED_TRACE(id);
        CWnd* label = base->GetDlgItem(id);
        ASSERT_NE(label, nullptr);
        CRect rc;
        label->GetWindowRect(&rc);
        base->ScreenToClient(&rc);
        // The reference colour is taken two pixels left of the control, at half its height, where
        // only the page shows.
        const COLORREF around = page.At(rc.left - 2, rc.CenterPoint().y);
        // The corners in sight (the warning bar runs on past the page's right edge).
        rc.right = std::min(rc.right, static_cast<LONG>(page.Width()));
        // Right and bottom edges lie outside a rectangle, hence the -1. With a page 300 wide and a
        // bar reaching 340, the edge is cut to 300 and column 299 is sampled.
        for (const CPoint& p : {rc.TopLeft(), CPoint(rc.right - 1, rc.top), CPoint(rc.left, rc.bottom - 1),
                                CPoint(rc.right - 1, rc.bottom - 1)})
            EXPECT_EQ(page.At(p.x, p.y), around) << p.x << ", " << p.y;
    }
}

} // namespace
