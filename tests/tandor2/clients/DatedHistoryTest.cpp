// A dated tab of the client card over socialstatus: stored entries open read-only with the newest
// selected; the save rewrites only opened entries (byte for byte), removes removed ones and marks
// exactly one newest row; closed-period dates cannot be set, edited or removed; an entry without a
// date and a second entry of one day are refused; a failing DELETE rolls the whole card back.

#include "tandor2/clients/CDClientTabDyn.h"

#include <iterator>

#include "pelmarlib/forms/CDXX.h"
#include "pelmarlib/html/CPPToolTip.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/test/TestDriver.h"
#include "tandor2/database/DataDictionary.h"
#include "tests/tandor2/clients/ClientCardFixture.h"

namespace {

constexpr UINT kSocialPageDlg = 9741;
constexpr UINT kChildren = 9801;
constexpr UINT kOther = 9802;
const DLGITEMTEMPLATE kSocialItems[] = {
    {u"EDIT", u"", kChildren, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 10, 10, 40, 14},
    {u"EDIT", u"", kOther, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 60, 10, 100, 14},
};
const DLGTEMPLATE kSocialPage{.style = WS_CHILD | DS_CONTROL | DS_SETFONT,
                              .exStyle = 0,
                              .x = 0,
                              .y = 0,
                              .cx = 300,
                              .cy = 80,
                              .caption = u"",
                              .fontName = u"MS Shell Dlg",
                              .pointSize = 8,
                              .items = kSocialItems,
                              .itemCount = std::size(kSocialItems)};
// Registers the template during static initialization, before a test can create the page by its
// number. Statics of one file are built in order of declaration, so this must stay below the items
// and the template it refers to.
const platform::DialogRegistration s_socialPage(u"tandor2_tests", platform::ResourceModuleKind::Program,
                                                kSocialPageDlg, kSocialPage);

} // namespace

namespace datedtest {

// A section entry as the history tabs build theirs: the dated page's exchange, then its own fields.
class CTestSocialPage : public CDClientTabDynDyn {
    // The tab names its entry class by CRuntimeClass, so the class needs dynamic creation and a
    // constructor without arguments.
    DECLARE_DYNCREATE(CTestSocialPage)
public:
    CTestSocialPage() : CDClientTabDynDyn(kSocialPageDlg) {}
    CxTable* GetTable() override { return g_pTableSocialStatus; }

protected:
    void DoDataExchange(CDataExchange* pDX) override {
        CDClientTabDynDyn::DoDataExchange(pDX);
        CDXX dx(pDX, this);
        SubDoDataExchange(dx);
        // An empty number box is saved as 0 and an empty text box as an empty string, not as NULL.
        // The tests use this to tell a rewritten row from an untouched one.
        dx.DX(kChildren, u"nChildCount", dxInteger);
        dx.DX(kOther, u"cOtherEployment", dxTrim);
    }
};
IMPLEMENT_DYNCREATE(CTestSocialPage, CDClientTabDynDyn)

class CTestSocialTab : public CDClientTabDyn {
    DECLARE_DYNCREATE(CTestSocialTab)
public:
    CxTable* GetTable() override { return g_pTableSocialStatus; }
    CRuntimeClass* GetSubFormClass() override { return RUNTIME_CLASS(CTestSocialPage); }
};
IMPLEMENT_DYNCREATE(CTestSocialTab, CDClientTabDyn)

// The base tab out of the way: the card's own row is all these tests need of it.
class CQuietBaseTab : public CDClientsPendingTab {
    DECLARE_DYNCREATE(CQuietBaseTab)
};
IMPLEMENT_DYNCREATE(CQuietBaseTab, CDClientsPendingTab)

} // namespace datedtest

namespace {

using namespace datedtest;

constexpr int kSocialTab = 2;

// Opens the client card with two of its tabs replaced by the test classes above, over five stored
// entries: rows 1 to 3 belong to client a, rows 4 and 5 to client b. The helpers drive the tab as
// a user would and return dates and rows as text, so that a whole state can be compared at once.
class DatedHistoryTest : public clientcardtest::ClientCardFixture {
protected:
    void SetUp() override {
        ClientCardFixture::SetUp();
        if (!IsOpen() || HasFatalFailure())
            return;
        // The replacement outlives the test, so the class that was there before is kept for
        // TearDown to put back. Both swaps have to be made before a card is opened, since
        // OpenSocial expects to find the test tab in it.
        saved[0] = CDClients::ReplaceTabClass(0, RUNTIME_CLASS(CQuietBaseTab));
        saved[1] = CDClients::ReplaceTabClass(kSocialTab, RUNTIME_CLASS(CTestSocialTab));
        a = AddClient(u"AAB0190M");
        b = AddClient(u"BBC0291F", 2, 1991);
        CString sql;
        // nLastLinkID marks the newest entry of a client: it holds the client's own id there (rows
        // 3 and 5) and NULL in the older entries. Row 4 of client b has the date 2024-04-20, to
        // which a later test moves an entry of client a.
        sql.Format(
            u"INSERT INTO socialstatus (ROWID,nClientID,dDate,nChildCount,cOtherEployment,nRegionDataID,"
            u"bRegPolice,nLastLinkID) VALUES (1,%d,'2024-03-01',1,'старое',5,'Y',NULL),"
            u"(2,%d,'2024-04-10',2,NULL,0,NULL,NULL),(3,%d,'2024-05-01',3,'x',0,NULL,%d),"
            u"(4,%d,'2024-04-20',7,NULL,0,NULL,NULL),(5,%d,'2024-05-02',8,NULL,0,NULL,%d)",
            a, a, a, a, b, b, b);
        Run(sql);
        // A value no control of the test page shows, and NULLs the controls would write as empty.
        Run(u"UPDATE socialstatus SET nOtherReg=44, bVolonter=NULL WHERE ROWID=3");
    }
    void TearDown() override {
        // Null when SetUp returned before the swap; then there is nothing to put back.
        if (saved[0] != nullptr)
            CDClients::ReplaceTabClass(0, saved[0]);
        if (saved[1] != nullptr)
            CDClients::ReplaceTabClass(kSocialTab, saved[1]);
        ClientCardFixture::TearDown();
    }
    // Gives null when the card does not open or the tab in that place is not the test tab, so
    // callers assert on the result before using it. A client of -1 opens the card for a new
    // record.
    CTestSocialTab* OpenSocial(int nClient) {
        CDClients* card = Open(nClient == -1 ? eaAddRecord : eaChangeRecord, nClient);
        if (card == nullptr)
            return nullptr;
        card->GetTabCtrl().SetCurSel(kSocialTab);
        Settle();
        return dynamic_cast<CTestSocialTab*>(card->GetTabCtrl().GetTab(kSocialTab));
    }
    // Finds an entry by its date in the form 2024-05-01. Entries still without a date are passed
    // over, and null means that no entry has that day.
    CDClientTabDynDyn* EntryOn(CTestSocialTab* tab, const char* date) {
        for (CDClientTabDynDyn* page : tab->GetDatedPages())
            if (page->GetRowDate().GetStatus() == COleDateTime::valid &&
                page->GetRowDate().SQLDate().ToUtf8() == date)
                return page;
        return nullptr;
    }
    std::string Date(CDClientTabDynDyn* page) {
        return page->GetRowDate().GetStatus() == COleDateTime::valid ? page->GetRowDate().SQLDate().ToUtf8()
                                                                     : "none";
    }
    // Reads the date box, while Date reads the entry itself. A refused date must leave the two in
    // agreement, so the tests check both.
    std::string Shown(CTestSocialTab* tab) {
        const CxOleDateTime date = tab->GetDateCtrl().GetDate();
        return date.GetStatus() == COleDateTime::valid ? date.SQLDate().ToUtf8() : "none";
    }
    // Key by key, as a user types it (the partial texts on the way must not count as dates),
    void TypeDate(CTestSocialTab* tab, int y, int m, int d) {
        CFlatEdit* edit = tab->GetDateCtrl().GetEditControl();
        ASSERT_NE(edit, nullptr);
        edit->SetFocus();
        Settle();
        // With the whole text selected, the first digit typed replaces the old date. The digits go
        // in as day, month, year: 2024-04-20 is typed as 20042024.
        edit->SetSel(0, -1);
        CString digits;
        digits.Format(u"%02d%02d%04d", d, m, y);
        platform::test::TypeText(digits.GetString());
        Settle();
        // and leaves the field.
        tab->GetSelector().SetFocus();
        Settle();
    }
    long NewEntry(CTestSocialTab* tab) {
        tab->GetSelector().ProcessCommand(ID_MULTIPAGE_NEWDATA);
        Settle();
        return tab->GetPageID(tab->GetCurrentPage());
    }
    // The default condition 1 is true for each row, so a call without arguments takes in the
    // entries of both clients.
    std::string Social(const CString& where = u"1") {
        return Rows(
            u"SELECT ROWID,nClientID,dDate,nChildCount,cOtherEployment,nLastLinkID FROM socialstatus WHERE " +
            where + u" ORDER BY ROWID");
    }
    void Save(bool expectClosed) {
        CDClients* card = Card();
        ASSERT_NE(card, nullptr);
        card->OnOK();
        Settle();
        // A card that is gone means the save was accepted. The text after << is evaluated only
        // when the check fails, so after an expected refusal Errors() has not been called here and
        // the messages are left for Told().
        EXPECT_EQ(Card() == nullptr, expectClosed) << Errors();
    }

    // What the user was told: a balloon shown at once, or messages still collected.
    std::string Told() {
        std::string text = Errors();
        if (CPPToolTip* tip = app.GetToolTip(); tip != nullptr && tip->IsShown()) {
            text += tip->GetShownText().ToUtf8();
            // Hidden once read, so that the next call does not report the same balloon again.
            tip->HideTooltip();
        }
        return text;
    }

    CRuntimeClass* saved[2] = {nullptr, nullptr};
    int a = 0;
    int b = 0;
};

TEST_F(DatedHistoryTest, StoredEntriesOpenReadOnlyAndTheSaveRewritesOnlyOpenedOnes) {
    CTestSocialTab* tab = OpenSocial(a);
    ASSERT_NE(tab, nullptr);
    // The two entries of client b must not appear here.
    ASSERT_EQ(tab->GetPageCount(), 3);
    CDClientTabDynDyn* newest = EntryOn(tab, "2024-05-01");
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(tab->GetCurrentPage(), newest);
    EXPECT_FALSE(newest->IsWindowEnabled());
    EXPECT_FALSE(tab->GetDateCtrl().IsWindowEnabled());
    EXPECT_EQ(Shown(tab), "2024-05-01");
    // Entries never selected have no window.
    EXPECT_EQ(EntryOn(tab, "2024-03-01")->GetSafeHwnd(), nullptr);
    // Looking at another entry and back changes nothing: closing would not ask to save.
    tab->SelectPage(EntryOn(tab, "2024-04-10"));
    Settle();
    tab->GetSelector().OnPrev();
    Settle();
    tab->GetSelector().OnFirst();
    Settle();
    tab->SelectPage(newest);
    Settle();
    EXPECT_FALSE(Card()->IsModified());
    // The fill button is hidden while the client has entries; the last test sees it appear once
    // they are all removed.
    EXPECT_FALSE(::IsWindowVisible(tab->GetDlgItem(IDC_DATED_FILL)->m_hWnd));

    // All columns are compared, so a save that rewrote a row with what the controls show would be
    // noticed. Rows 1 and 2 belong to this card but were not made editable; rows 4 and 5 belong to
    // the other client.
    const std::string untouched = Rows(u"SELECT * FROM socialstatus WHERE ROWID IN (1,2,4,5) ORDER BY ROWID");
    // Kept apart from the others because the save does change this row: it stops being the newest
    // and loses its marker.
    const std::string shownBefore = Rows(u"SELECT * FROM socialstatus WHERE ROWID=3");
    NewEntry(tab);
    EXPECT_TRUE(Card()->IsModified());
    CDClientTabDynDyn* fresh = tab->GetCurrentDatedPage();
    ASSERT_NE(fresh, newest);
    EXPECT_EQ(Date(fresh), "2024-05-15");
    EXPECT_TRUE(fresh->IsWindowEnabled());
    fresh->GetDlgItem(kChildren)->SetWindowText(u"4");
    Save(true);

    EXPECT_EQ(Rows(u"SELECT * FROM socialstatus WHERE ROWID IN (1,2,4,5) ORDER BY ROWID"), untouched);
    // The shown entry stayed as stored but for the marker, which moved to the new one.
    std::string shownNow = shownBefore;
    // The client's id also stands in nClientID, near the start of the row, but there the date
    // follows it. The trailing ",0" makes the search skip that place and stop at nLastLinkID.
    const std::string marker = "," + std::to_string(a) + ",0";
    ASSERT_NE(shownNow.find(marker), std::string::npos) << shownNow;
    shownNow.replace(shownNow.find(marker), marker.size(), ",NULL,0");
    EXPECT_EQ(Rows(u"SELECT * FROM socialstatus WHERE ROWID=3"), shownNow);
    CString where;
    where.Format(u"nClientID=%d AND ROWID>5", a);
    // The stored rows end at 5, so the new entry is row 6. It has the 4 typed above, an empty text
    // from the box left blank, and the marker.
    EXPECT_EQ(Social(where), "6," + std::to_string(a) + ",2024-05-15,4,," + std::to_string(a) + ";");
    // One marker for each client: row 6 for a and row 5 for b.
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM socialstatus WHERE nLastLinkID IS NOT NULL"), "2");
}

TEST_F(DatedHistoryTest, ClosedPeriodEntriesCannotBeEditedRemovedOrRedated) {
    CTestSocialTab* tab = OpenSocial(a);
    ASSERT_NE(tab, nullptr);
    CDClientTabDynDyn* closed = EntryOn(tab, "2024-03-01");
    ASSERT_NE(closed, nullptr);
    tab->SelectPage(closed);
    Settle();
    // Discards what has been collected so far, so that the search below finds the message of
    // EnableEdit and no earlier one.
    Errors();
    tab->EnableEdit();
    EXPECT_FALSE(closed->IsWindowEnabled());
    EXPECT_NE(Errors().find("Нельзя редактировать запись из закрытого периода"), std::string::npos);
    EXPECT_EQ(tab->RemovePage(), 0);
    EXPECT_EQ(platform::test::PendingModalScripts(), 0);
    EXPECT_EQ(tab->GetPageCount(), 3);
    EXPECT_NE(Errors().find("Нельзя удалить запись из закрытого периода"), std::string::npos);

    // An open entry made editable: a closed date and a date another entry has are refused, and the
    // box shows the entry's date again.
    CDClientTabDynDyn* open = EntryOn(tab, "2024-04-10");
    tab->SelectPage(open);
    tab->EnableEdit();
    EXPECT_TRUE(open->IsWindowEnabled());
    EXPECT_TRUE(tab->GetDateCtrl().IsWindowEnabled());
    struct Case {
        int y, m, d;
        const char* kept;
        const char* error;
    };
    // The cases run in sequence on one entry, so each starts from the date the last one left. The
    // first three are refused and keep 2024-04-10: two are outside the open period, and 2024-05-01
    // is the day of row 3. The last is accepted although client b has an entry on that day, since
    // only entries of the same client collide. An empty error means that no message text is
    // checked.
    const Case cases[] = {{2024, 3, 20, "2024-04-10", "Нельзя редактировать запись из закрытого периода"},
                          {2024, 5, 1, "2024-04-10", ""},
                          {2024, 5, 20, "2024-04-10", "Нельзя редактировать запись из закрытого периода"},
                          {2024, 4, 20, "2024-04-20", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        TypeDate(tab, c.y, c.m, c.d);
        EXPECT_EQ(Date(open), c.kept);
        EXPECT_EQ(Shown(tab), c.kept);
        // Read in each round, even when no message is checked, so that a balloon from one case
        // does not count for the next.
        const std::string errors = Told();
        if (*c.error != 0) {
            EXPECT_NE(errors.find(c.error), std::string::npos) << errors;
        }
    }
    // The selector's label for the entry must follow the new date too.
    EXPECT_EQ(CString(tab->GetSelector().ID2String(tab->GetPageID(open))).ToUtf8(),
              open->GetRowDate().Str().ToUtf8());

    // A fresh entry removed leaves nothing behind.
    NewEntry(tab);
    EXPECT_EQ(tab->GetPageCount(), 4);
    // The question is asked inside RemovePage, so the answer has to be ready before the call.
    Answer(IDYES);
    EXPECT_EQ(tab->RemovePage(), 1);
    EXPECT_EQ(tab->GetPageCount(), 3);
    // The fresh entry was never stored, so there is no row for the save to delete.
    EXPECT_TRUE(tab->GetRemovedRows().empty());
    Save(true);
    CString where;
    where.Format(u"nClientID=%d", a);
    const std::string c = std::to_string(a);
    // Row 2 was opened, so it is rewritten: it has the new date, and its NULL text has become
    // empty. Row 1 was only looked at and stays as stored. Row 3 keeps the marker because
    // 2024-05-01 is still later than 2024-04-20.
    EXPECT_EQ(Social(where), "1," + c + ",2024-03-01,1,старое,NULL;2," + c + ",2024-04-20,2,,NULL;3," + c +
                                 ",2024-05-01,3,x," + c + ";");
}

TEST_F(DatedHistoryTest, AnEntryWithoutADateOrASecondEntryOfADayIsRefusedOnSave) {
    CTestSocialTab* tab = OpenSocial(a);
    ASSERT_NE(tab, nullptr);
    NewEntry(tab);
    EXPECT_EQ(Date(tab->GetCurrentDatedPage()), "2024-05-15");
    // Today is taken now: the second new entry waits for a date.
    NewEntry(tab);
    CDClientTabDynDyn* second = tab->GetCurrentDatedPage();
    EXPECT_EQ(Date(second), "none");
    EXPECT_EQ(Shown(tab), "none");
    // Taken before the refused save, to show that not even the first new entry, which has a valid
    // date, gets stored.
    const std::string before = Social();
    Save(false);
    EXPECT_NE(Told().find("У записи не указана дата"), std::string::npos);
    EXPECT_EQ(Social(), before);
    EXPECT_EQ(tab->GetCurrentPage(), second);
    // The day is taken by the first new entry, which is not in the table yet, so the check has to
    // look at the entries on the card and not just at stored rows.
    TypeDate(tab, 2024, 5, 15);
    EXPECT_EQ(Date(second), "none");
    EXPECT_NE(Told().find("На эту дату у клиента уже есть запись"), std::string::npos);
    TypeDate(tab, 2024, 5, 14);
    EXPECT_EQ(Date(second), "2024-05-14");
    // Both new entries are stored now. 2024-05-15 is the newest and gets the marker, while
    // 2024-05-14 gets NULL although it was added last: the date decides, not the order of adding.
    Save(true);
    CString where;
    where.Format(u"nClientID=%d AND ROWID>5", a);
    const std::string c = std::to_string(a);
    // Empty controls of an opened entry write their empty values.
    EXPECT_EQ(
        Rows(u"SELECT nClientID,dDate,nChildCount,cOtherEployment,nLastLinkID FROM socialstatus WHERE " +
             where + u" ORDER BY dDate"),
        c + ",2024-05-14,0,,NULL;" + c + ",2024-05-15,0,," + c + ";");
}

TEST_F(DatedHistoryTest, RemovingEveryEntryLeavesNoMarkerAndAFailingDeleteRollsTheCardBack) {
    CTestSocialTab* tab = OpenSocial(b);
    ASSERT_NE(tab, nullptr);
    ASSERT_EQ(tab->GetPageCount(), 2);
    for (CDClientTabDynDyn* page : tab->GetDatedPages()) {
        tab->SelectPage(page);
        Answer(IDYES);
        EXPECT_EQ(tab->RemovePage(), 1);
        EXPECT_TRUE(Card()->IsModified());
    }
    EXPECT_TRUE(::IsWindowVisible(tab->GetDlgItem(IDC_DATED_FILL)->m_hWnd));
    Save(true);
    CString where;
    where.Format(u"nClientID=%d", b);
    EXPECT_EQ(Social(where), "");

    // Makes the database refuse to delete an entry with two children. Client b's rows are gone by
    // now, so of the remaining rows this holds for row 2 alone; row 3 can still be deleted.
    Run(u"CREATE TRIGGER keep_social BEFORE DELETE ON socialstatus FOR EACH ROW BEGIN IF OLD.nChildCount=2 "
        u"THEN "
        u"SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='kept'; END IF; END");
    const std::string before = Social();
    tab = OpenSocial(a);
    ASSERT_NE(tab, nullptr);
    tab->SelectPage(EntryOn(tab, "2024-04-10"));
    Answer(IDYES);
    EXPECT_EQ(tab->RemovePage(), 1);
    // This row's DELETE is not blocked by the trigger. If it has already run when the one for row
    // 2 fails, only a rollback can bring the row back.
    tab->SelectPage(EntryOn(tab, "2024-05-01"));
    Answer(IDYES);
    EXPECT_EQ(tab->RemovePage(), 1);
    Save(false);
    // The whole table is compared, so a lost row 3 or a moved marker would show up as well.
    EXPECT_EQ(Social(), before);
}

} // namespace
