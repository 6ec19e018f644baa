// The client card's drug use, risk behaviour, social status and health tabs: what each control
// stores (a table per tab, the numbers not following the buttons' order), the defaults of a new
// entry, the refusals of missing answers, the job name kept while disabled, and the health rows
// rewritten as a whole (one row per disease), their checks and the checked DELETE.

#include <functional>
#include <vector>

#include "pelmarlib/core/Tips.h"
#include "pelmarlib/html/CPPToolTip.h"
#include "platform/win/window/WindowSurface.h"
#include "tandor2/clients/CDClientsHealth.h"
#include "tandor2/clients/CDClientsSections.h"
#include "tandor2/database/DataDictionary.h"
#include "tests/tandor2/clients/ClientCardFixture.h"
#include "tests/support/ControlLayout.h"

namespace sectionstest {

// The base tab out of the way: the card's own row is all these tests need of it.
class CSectionsQuietBase : public CDClientsPendingTab {
    // Gives the class the runtime information that RUNTIME_CLASS needs, with creation by a default
    // constructor, so that it can be handed to ReplaceTabClass.
    DECLARE_DYNCREATE(CSectionsQuietBase)
};
IMPLEMENT_DYNCREATE(CSectionsQuietBase, CDClientsPendingTab)

} // namespace sectionstest

namespace {

using Page = CDClientTabDynDyn;
using sectionstest::CSectionsQuietBase;

// The smallest configuration these tests need: one programme with ID 3. The drug use case that
// selects programme 3 expects the same 3 in nParticipation, so the two must change together.
constexpr const char16_t* kConfig =
    u"<Configuration AppName='Tandor2' Version='100'><Language Name='ru' Codepage='1049'>"
    u"<PARTICIPANTPROGRAM><Item ID='3' Title='Метадон'/></PARTICIPANTPROGRAM>"
    u"</Language></Configuration>";

// Positions in the card's tab control, as OpenTab takes them. Position 0 is the base tab, which
// SetUp replaces with the quiet one.
enum Tab { kDrugs = 1, kSocial = 2, kRisc = 3, kHealth = 4 };

// One entry filled on a new client: the buttons clicked in order, anything else, and the stored
// columns ("" when the save must be refused).
struct BindingCase {
    // Shown through SCOPED_TRACE, so a failure inside the shared loop tells which case it belongs
    // to.
    const char* name;
    // Control ids, clicked one at a time. The order matters where a later click undoes or disables
    // what an earlier one set.
    std::vector<UINT> clicks;
    // Runs after all the clicks and may be empty. It covers what a click cannot do, such as
    // picking from a list or typing text.
    std::function<void(Page*)> fill;
    // The expected row as Rows prints it, with commas between the columns and NULL spelled out,
    // but without the closing semicolon, which RunBindings adds. It must not be a null pointer,
    // because its first character is read to recognise a refusal.
    const char* stored;
};

// Shared ground for the dated tabs and, through a derived class, for the health tab. A test opens
// a stored client's card on one tab, works its controls as a user would, presses OK and reads the
// table back by SQL. A card that stays open after OK means a refused save, and Discard must then
// remove it before the next client is opened.
class ClientSectionsTest : public clientcardtest::ClientCardFixture {
protected:
    void SetUp() override {
        ClientCardFixture::SetUp();
        if (!IsOpen() || HasFatalFailure())
            return;
        LoadConfig(kConfig);
        // The replacement is made on the class and not on one card, so it would outlive the test.
        // The previous class is kept for TearDown to put back.
        savedBase = CDClients::ReplaceTabClass(0, RUNTIME_CLASS(CSectionsQuietBase));
        // Only the first drug's id is kept. With a second one in the directory, a stored id that
        // equals it shows that the selection was followed.
        drug = Insert(u"INSERT INTO dir (nDirType,cString,bIsFolder) VALUES (4,'Героин',0)");
        Insert(u"INSERT INTO dir (nDirType,cString,bIsFolder) VALUES (4,'Метадон уличный',0)");
    }
    void TearDown() override {
        // Null when SetUp stopped before the replacement, in which case there is nothing to
        // restore.
        if (savedBase != nullptr)
            CDClients::ReplaceTabClass(0, savedBase);
        ClientCardFixture::TearDown();
    }
    // Null means that no card opened or that the tab at this position is not a T. The client must
    // already be stored, because the card is opened for changing and not for adding.
    template <class T> T* OpenTab(int nClient, int nTab) {
        CDClients* card = Open(eaChangeRecord, nClient);
        if (card == nullptr)
            return nullptr;
        card->GetTabCtrl().SetCurSel(nTab);
        Settle();
        return dynamic_cast<T*>(card->GetTabCtrl().GetTab(nTab));
    }
    // Adds a dated entry through the page selector's own command and returns the page that is
    // current afterwards, which is expected to be the new one.
    Page* NewEntry(CDClientTabDyn* tab) {
        tab->GetSelector().ProcessCommand(ID_MULTIPAGE_NEWDATA);
        Settle();
        return tab->GetCurrentDatedPage();
    }
    // Sends a real click, so the form's handlers run as they do for a user. On a check box a
    // second click takes the mark away again. A missing control ends only this function, and the
    // calling test goes on with a recorded failure.
    void Click(CWnd* form, UINT nID) {
        CWnd* button = form->GetDlgItem(nID);
        ASSERT_NE(button, nullptr) << nID;
        button->SendMessage(BM_CLICK, 0, 0);
        Settle();
    }
    bool Checked(CWnd* form, UINT nID) { return form->IsDlgButtonChecked(nID) == BST_CHECKED; }
    // OK on the card; true when it closed (saved).
    bool Save() {
        // Needs an open card. Success is read from the card being gone, so after a refusal the tab
        // and its pages are still there to be examined.
        Card()->OnOK();
        Settle();
        return Card() == nullptr;
    }
    // The card rewrites its row as read, so each client needs a global code of its own.
    int AddClient(LPCWSTR pszCode) {
        // The qualified name is needed: this method hides the fixture's one, and a plain call
        // would not reach it. Sex and birth year keep the fixture's defaults, 1 and 1990.
        const int client = ClientCardFixture::AddClient(pszCode);
        CString sql;
        sql.Format(u"UPDATE clientdata SET cGlobalCode=cClientCode WHERE ROWID=%d", client);
        Run(sql);
        return client;
    }
    // Closes the card without saving. Both changed marks are cleared before the window is
    // destroyed. With no card open it does nothing, so it can also follow a successful save.
    void Discard() {
        if (CDClients* card = Card()) {
            card->GetDocument()->SetModifiedFlag(FALSE);
            card->SetModify(0);
            card->GetParentFrame()->DestroyWindow();
            Settle();
        }
    }
    // Runs each case on a client and card of its own: new entry, clicks, fill, OK, then a
    // comparison of the named columns. As the client is new, the query can find only the row that
    // this case wrote.
    void RunBindings(int nTab, const char* table, const char* columns,
                     const std::vector<BindingCase>& cases) {
        int n = 0;
        for (const BindingCase& c : cases) {
            SCOPED_TRACE(c.name);
            CString code;
            // Numbers the clients TST01X0M, TST02X0M and so on, so no two cases of a run share a
            // code.
            code.Format(u"TST%02dX0M", ++n);
            const int client = AddClient(code);
            auto* tab = OpenTab<CDClientTabDyn>(client, nTab);
            ASSERT_NE(tab, nullptr);
            Page* page = NewEntry(tab);
            ASSERT_NE(page, nullptr);
            for (UINT nID : c.clicks)
                Click(page, nID);
            if (c.fill)
                c.fill(page);
            const bool saved = Save();
            CString sql;
            // The converted strings are temporaries, which live until the end of this statement.
            // Their pointers may be used inside the call but not kept for later.
            sql.Format(u"SELECT %s FROM %s WHERE nClientID=%d", CString::FromUtf8(columns).GetString(),
                       CString::FromUtf8(table).GetString(), client);
            // A refused save must leave the card open and the table without a row for this client.
            // The open card is then dropped so that the next case can start.
            if (*c.stored == 0) {
                EXPECT_FALSE(saved);
                EXPECT_EQ(Rows(sql), "");
                Discard();
                continue;
            }
            EXPECT_TRUE(saved) << Errors();
            // Rows ends every row with a semicolon, so the comparison also fails if the save wrote
            // two rows or none.
            EXPECT_EQ(Rows(sql), std::string(c.stored) + ";");
            Discard();
        }
    }
    void Picture(const char* name) {
        CDClients* card = Card();
        ASSERT_NE(card, nullptr);
        FillClient(card->GetParentFrame());
        ExpectDrawnWindowSound(main->m_hWnd);
        EXPECT_TRUE(platform::SaveTopLevelWindowPng(main->m_hWnd,
                                                    (journalstest::OutputFolder() / name).string().c_str()));
    }
    // A stored entry opens read-only; then a new entry is added.
    void PicturesOf(int nTab, const CString& row, const char* name) {
        // Builds the client code from the first three letters of the name: "drugs" gives PICDRU0M
        // and "risc" gives PICRIS0M. Names used within one test must differ in those letters.
        const int client = AddClient(CString(u"PIC") + CString::FromUtf8(name).Left(3).MakeUpper() + u"0M");
        CString sql = row;
        // The client exists only now, so the caller's INSERT carries {C} where the id belongs.
        sql.Replace(u"{C}", CString::FromUtf8(std::to_string(client)));
        Run(sql);
        auto* tab = OpenTab<CDClientTabDyn>(client, nTab);
        ASSERT_NE(tab, nullptr);
        ASSERT_EQ(tab->GetPageCount(), 1);
        EXPECT_FALSE(tab->GetCurrentDatedPage()->IsWindowEnabled());
        Picture((std::string("tandor2-client-") + name + "-loaded.png").c_str());
        NewEntry(tab);
        Picture((std::string("tandor2-client-") + name + "-new.png").c_str());
        Discard();
    }

    CRuntimeClass* savedBase = nullptr;
    int drug = 0;
};

TEST_F(ClientSectionsTest, DrugUseControlsStoreTheirValuesAndRequireDrugAndFrequency) {
    auto* tab = OpenTab<CDClientTabDyn>(AddClient(u"NEW0190M"), kDrugs);
    ASSERT_NE(tab, nullptr);
    Page* page = NewEntry(tab);
    ASSERT_NE(page, nullptr);
    // A new entry starts with treatment unknown but with no frequency chosen. That is why the case
    // without a frequency below is refused, while one without a treatment answer is saved.
    EXPECT_TRUE(Checked(page, IDC_DRUGS_TR_UNKNOWN));
    for (UINT nID = IDC_DRUGS_FREQ_FIRST; nID < IDC_DRUGS_FREQ_FIRST + 5; ++nID)
        EXPECT_FALSE(Checked(page, nID)) << nID;
    Discard();

    auto basic = [this](Page* p) {
        static_cast<CDClientsDrugsSub*>(p)->GetBasicDrug().Select(static_cast<long>(drug));
    };
    const std::string d = std::to_string(drug);
    // The frequency is stored as the button's offset plus one, so FIRST + 2 gives 3. Routes are
    // combined into one number: injection with smoking gives 9, oral with nasal 6, none 0. An
    // untouched treatment answer is stored as 999999 and an untouched year as NULL. The last
    // column is the fixture's fixed day.
    const std::vector<BindingCase> cases = {
        {"injection and smoking",
         {IDC_DRUGS_INJECTION, IDC_DRUGS_SMOKING, IDC_DRUGS_FREQ_FIRST + 2},
         basic,
         "3,9,999999,NULL,0,0,2024-05-15"},
        {"oral and nasal, inpatient, reintegration, a year",
         {IDC_DRUGS_ORAL, IDC_DRUGS_NASAL, IDC_DRUGS_FREQ_FIRST + 4, IDC_DRUGS_TR_INPATIENT,
          IDC_DRUGS_REINTEGRATION},
         [&](Page* p) {
             // The main drug is required, so it is chosen here too; without it the save would be
             // refused before the year could be checked.
             basic(p);
             static_cast<CDClientsDrugsSub*>(p)->GetStartYear().SetYear(2005);
         },
         "5,6,1,2005,1,0,2024-05-15"},
        {"no route, outpatient, a programme",
         {IDC_DRUGS_FREQ_FIRST, IDC_DRUGS_TR_OUTPATIENT},
         [&](Page* p) {
             basic(p);
             static_cast<CDClientsDrugsSub*>(p)->GetParticipation().Select(3L);
         },
         "1,0,2,NULL,0,3,2024-05-15"},
        {"no frequency", {IDC_DRUGS_INJECTION}, basic, ""},
        {"no main drug", {IDC_DRUGS_FREQ_FIRST}, nullptr, ""},
    };
    RunBindings(
        kDrugs, "drugusedata",
        "nUseFrequency,nMainRoute,nDrugDepTr,nDrugStartDate,bReintegration,nParticipation,dUpdateDate",
        cases);
    // Covers the three saved cases at once: DISTINCT folds their rows into one id only if all of
    // them stored the chosen drug.
    const std::string basicStored = Value(u"SELECT GROUP_CONCAT(DISTINCT nBasicDrug) FROM drugusedata");
    EXPECT_EQ(basicStored, d);
}

TEST_F(ClientSectionsTest, RiskBehaviourStoresNoDataAs99AndNotInjectingAs100) {
    auto* tab = OpenTab<CDClientTabDyn>(AddClient(u"NEW0190M"), kRisc);
    ASSERT_NE(tab, nullptr);
    Page* page = NewEntry(tab);
    ASSERT_NE(page, nullptr);
    // These four answers are preset on a new entry. The buttons in the next list start unmarked,
    // so disinfection and last injection have to be answered by the user.
    for (UINT nID : {6767u, 6746u, 6759u, 6762u})
        EXPECT_TRUE(Checked(page, nID)) << nID;
    for (UINT nID :
         {6770u, 6749u, 6771u, 6772u, 6773u, 6751u, 6789u, 6753u, 6756u, 6757u, 6774u, 6775u, 6790u})
        EXPECT_FALSE(Checked(page, nID)) << nID;
    Discard();

    const char* columns =
        "nUseDirtySyr,nGivingUsed,nDesinfectionWay,nLastInjectWith,nUsingCondom,nLastSexualPart";
    // The first case clicks only the two questions without a preset and gets 100 for each, while
    // the four untouched ones store 99. The last two cases answer just one of the two required
    // questions, and each must be refused.
    const std::vector<BindingCase> cases = {
        {"defaults with not injecting", {6773, 6775}, nullptr, "99,99,100,100,99,99"},
        {"sex worker partner", {6765, 6769, 6751, 6753, 6776, 6819}, nullptr, "1,0,5,1,1,3"},
        {"no sexual life", {6766, 6768, 6772, 6757, 6763, 6764}, nullptr, "0,1,4,3,2,2"},
        {"boiling, bought, casual partner", {6749, 6774, 6758, 6761}, nullptr, "99,99,2,4,0,0"},
        {"no disinfection answer", {6753}, nullptr, ""},
        {"no last injection answer", {6770}, nullptr, ""},
    };
    RunBindings(kRisc, "riskbehavior", columns, cases);
}

TEST_F(ClientSectionsTest, SocialStatusValuesDoNotFollowTheButtonsAndAHiddenJobNameIsNotStored) {
    auto* tab = OpenTab<CDClientTabDyn>(AddClient(u"NEW0190M"), kSocial);
    ASSERT_NE(tab, nullptr);
    Page* page = NewEntry(tab);
    ASSERT_NE(page, nullptr);
    // All four questions have a preset answer, so an entry with no clicks can be saved and stores
    // 99 for each of them.
    for (UINT nID : {6673u, 6659u, 6674u, 6666u})
        EXPECT_TRUE(Checked(page, nID)) << nID;
    // The job name can be typed only while other work is chosen.
    EXPECT_FALSE(page->GetDlgItem(IDC_SOCIAL_OTHER_TEXT)->IsWindowEnabled());
    Click(page, IDC_SOCIAL_OTHER);
    EXPECT_TRUE(page->GetDlgItem(IDC_SOCIAL_OTHER_TEXT)->IsWindowEnabled());
    Discard();

    // Goes with a click on the other-work button, which enables the field first. The text is set
    // directly on the control, then pending messages are allowed to run.
    auto typeJob = [this](Page* p) {
        p->GetDlgItem(IDC_SOCIAL_OTHER_TEXT)->SetWindowText(u"Сторож");
        Settle();
    };
    const char* columns =
        "nEploymentStatus,cOtherEployment,nEducationLevel,nPlaceOfLiving,nLegalProblem,bRegPolice,"
        "bNarcoDisp";
    // The numbers must be checked button by button, since neighbouring ids do not give
    // neighbouring values: 6662 stores 1 for the place of living and 6663 stores 3.
    const std::vector<BindingCase> cases = {
        {"defaults", {}, nullptr, "99,NULL,99,99,99,0,0"},
        {"primary education, small town", {6736, 6727, 6663}, nullptr, "99,NULL,6,3,1,0,0"},
        {"city, higher education, registered",
         {6660, 6658, 6665, IDC_SOCIAL_POLICE, IDC_SOCIAL_NARCO},
         nullptr,
         "99,NULL,5,2,3,1,1"},
        {"no home, unfinished", {6662, 6655, 6664}, nullptr, "99,NULL,1,1,2,0,0"},
        {"other work named", {IDC_SOCIAL_OTHER}, typeJob, "6,Сторож,99,99,99,0,0"},
        {"a job named, then permanent work",
         {IDC_SOCIAL_OTHER},
         [&](Page* p) {
             // The name is typed first and the field is disabled afterwards by choosing permanent
             // work. The text is still in the control at that point, yet the new row must hold
             // NULL.
             typeJob(p);
             Click(p, 6668);
         },
         "1,NULL,99,99,99,0,0"},
    };
    RunBindings(kSocial, "socialstatus", columns, cases);

    // A stored entry made editable keeps its job name when the work is changed.
    const int client = AddClient(u"OLD0190M");
    CString sql;
    sql.Format(u"INSERT INTO socialstatus (nClientID,dDate,nEploymentStatus,cOtherEployment,nEducationLevel,"
               u"nPlaceOfLiving,nLegalProblem,nLastLinkID) VALUES (%d,'2024-05-01',6,'Сторож',2,2,1,%d)",
               client, client);
    Run(sql);
    tab = OpenTab<CDClientTabDyn>(client, kSocial);
    ASSERT_NE(tab, nullptr);
    page = tab->GetCurrentDatedPage();
    ASSERT_NE(page, nullptr);
    CString shown;
    page->GetDlgItemText(IDC_SOCIAL_OTHER_TEXT, shown);
    EXPECT_EQ(shown.ToUtf8(), "Сторож");
    // A stored entry opens disabled, so it has to be released for editing before its buttons can
    // be clicked.
    tab->EnableEdit();
    Settle();
    ASSERT_TRUE(page->IsWindowEnabled());
    Click(page, 6668);
    EXPECT_FALSE(page->GetDlgItem(IDC_SOCIAL_OTHER_TEXT)->IsWindowEnabled());
    ASSERT_TRUE(Save()) << Errors();
    // Unlike the new entry above, which got NULL, a row that already had a job name keeps it when
    // the field is disabled at saving. The update date must move to the fixed day.
    sql.Format(u"SELECT nEploymentStatus,cOtherEployment,dUpdateDate FROM socialstatus WHERE nClientID=%d",
               client);
    EXPECT_EQ(Rows(sql), "1,Сторож,2024-05-15;");
}

TEST_F(ClientSectionsTest, PicturesOfEachDatedTabWithALoadedAndANewEntry) {
    // The drug's id is known only at run time, so it is joined into the text here, while {C} is
    // left for PicturesOf to fill.
    PicturesOf(kDrugs,
               u"INSERT INTO drugusedata (nClientID,dDate,nBasicDrug,nMainRoute,nUseFrequency,nDrugDepTr,"
               u"bReintegration,nDrugStartDate) VALUES ({C},'2024-04-20'," +
                   CString::FromUtf8(std::to_string(drug)) + u",9,3,1,1,2005)",
               "drugs");
    PicturesOf(kRisc,
               u"INSERT INTO riskbehavior (nClientID,dDate,nUseDirtySyr,nGivingUsed,nDesinfectionWay,"
               u"nLastInjectWith,nUsingCondom,nLastSexualPart) VALUES ({C},'2024-04-20',1,0,100,2,2,3)",
               "risc");
    PicturesOf(
        kSocial,
        u"INSERT INTO socialstatus (nClientID,dDate,nEploymentStatus,cOtherEployment,nEducationLevel,"
        u"nPlaceOfLiving,nLegalProblem,bRegPolice,bNarcoDisp) VALUES ({C},'2024-04-20',6,'Сторож',6,3,2,"
        u"'1','0')",
        "social");
}

// ---- health

struct HealthCase {
    const char* name;
    // Rows count from zero and stand for diseases numbered from one, so row 0 is written as
    // nDisease 1.
    std::vector<std::pair<int, int>> checks; // (row, column) checked
    // Text exactly as typed into the cell, which lets a case try an empty or a non-numeric year.
    const char16_t* year;                    // the HIV row's year cell
    // Holds the full output of Rows, including the semicolon after the last row, and so is
    // compared without adding one, unlike the field of the same name in BindingCase.
    const char* stored;                      // nDisease:nStatus:year rows, "" when refused
    // Part of the message expected in the grid's tooltip. It is read only for refused cases.
    const char* tip;
};

// Adds to the shared steps the opening of the health tab and the reading of its rows and its error
// tooltip. The tab has no dated entries, so NewEntry and RunBindings are not used with it.
class ClientHealthTest : public ClientSectionsTest {
protected:
    CDClientsHealth* OpenHealth(int nClient) { return OpenTab<CDClientsHealth>(nClient, kHealth); }
    // Sorted by disease, so that the text can be compared whatever order the rows were written in.
    std::string Stored(int nClient) {
        CString sql;
        sql.Format(
            u"SELECT nDisease,nStatus,nTreatmentStartDate FROM healthstatus WHERE nClientID=%d ORDER BY "
            u"nDisease",
            nClient);
        return Rows(sql);
    }
    // The substitute text makes a missing tooltip show up as an ordinary mismatch with a readable
    // message.
    std::string Tip(CDClientsHealth* health) {
        CPPToolTip* tip = FindFormToolTip(&health->GetGrid());
        return tip != nullptr ? CString(tip->GetShownText()).ToUtf8() : std::string("<no tooltip>");
    }
};

TEST_F(ClientHealthTest, TheRowsAreWrittenPerDiseaseWithTheirChecks) {
    const int client = AddClient(u"HLT0190M");
    CDClientsHealth* health = OpenHealth(client);
    ASSERT_NE(health, nullptr);
    // With nothing stored the section is switched off and its grid disabled, and saving in that
    // state must not create rows.
    EXPECT_FALSE(Checked(health, IDC_SECTION_FILL_CHECK));
    EXPECT_FALSE(health->GetGrid().IsWindowEnabled());
    ASSERT_EQ(health->GetGrid().GetItemCount(), 5);
    EXPECT_EQ(CString(health->GetGrid().GetItemText(1, 0)).ToUtf8(), "Туберкулёз");
    // Only the HIV row takes a treatment year.
    EXPECT_FALSE(health->GetGrid().IsCellReadonly(0, CDClientsHealth::colTreatmentYear, nullptr, 0));
    for (int row = 1; row < 5; ++row)
        EXPECT_TRUE(health->GetGrid().IsCellReadonly(row, CDClientsHealth::colTreatmentYear, nullptr, 0))
            << row;
    EXPECT_TRUE(Save());
    EXPECT_EQ(Stored(client), "");

    using H = CDClientsHealth;
    // Once the section is on, all five diseases are written, with 0 for those left unmarked. A
    // positive result alone gives status 5, and a mark in the last six months adds 2, giving 7.
    // For a positive result an empty year and "0" both store 0, and 2010 is kept; 1899 and "20x0"
    // are refused, as is any year beside a negative result.
    const HealthCase cases[] = {
        {"tuberculosis known negative",
         {{1, H::colKnowsNegative}},
         u"",
         "1,0,0;2,9,0;3,0,0;4,0,0;5,0,0;",
         ""},
        {"both results",
         {{2, H::colKnowsNegative}, {2, H::colKnowsPositive}},
         u"",
         "",
         "Нельзя отмечать оба статуса"},
        {"year 1899 for a positive", {{0, H::colKnowsPositive}}, u"1899", "", "Ошибка в значении"},
        {"year 0 for a positive", {{0, H::colKnowsPositive}}, u"0", "1,5,0;2,0,0;3,0,0;4,0,0;5,0,0;", ""},
        {"no year for a positive",
         {{0, H::colKnowsPositive}, {0, H::colLast6Months}},
         u"",
         "1,7,0;2,0,0;3,0,0;4,0,0;5,0,0;",
         ""},
        {"a year for a positive",
         {{0, H::colKnowsPositive}, {4, H::colEver}},
         u"2010",
         "1,5,2010;2,0,0;3,0,0;4,0,0;5,1,0;",
         ""},
        {"a year without a positive",
         {{0, H::colKnowsNegative}},
         u"2010",
         "",
         "Это поле заполняется, только для клиентов, которые имеют позитивный статус"},
        {"a year that is no number", {{0, H::colKnowsPositive}}, u"20x0", "", "Ошибка в значении"},
    };
    // What the table should hold now. All cases work on the same client, so a refused save must
    // leave the rows of the latest successful one.
    std::string last = "";
    for (const HealthCase& c : cases) {
        SCOPED_TRACE(c.name);
        health = OpenHealth(client);
        ASSERT_NE(health, nullptr);
        // The section opens switched on once rows are stored. An unconditional click would switch
        // it off again from the second case on.
        if (!Checked(health, IDC_SECTION_FILL_CHECK))
            Click(health, IDC_SECTION_FILL_CHECK);
        EXPECT_TRUE(health->GetGrid().IsWindowEnabled());
        // The card has loaded the rows of an earlier case, so every mark is cleared before this
        // case sets its own. The loop relies on the mark columns lying side by side from colEver
        // to colKnowsPositive.
        for (int row = 0; row < 5; ++row)
            for (int column = H::colEver; column <= H::colKnowsPositive; ++column)
                health->SetCheck(row, column, FALSE);
        for (const auto& [row, column] : c.checks)
            health->SetCheck(row, column, TRUE);
        // Written even when empty, otherwise a year loaded from an earlier case would remain in
        // the cell.
        health->GetGrid().SetItemText(0, H::colTreatmentYear, c.year);
        const bool saved = Save();
        if (*c.stored == 0) {
            EXPECT_FALSE(saved);
            // The tooltip belongs to the open form, so it has to be read before Discard destroys
            // the card.
            EXPECT_NE(Tip(health).find(c.tip), std::string::npos) << Tip(health);
            EXPECT_EQ(Stored(client), last);
            Discard();
            continue;
        }
        EXPECT_TRUE(saved) << Errors();
        last = c.stored;
        EXPECT_EQ(Stored(client), last);
    }

    // Stored rows open checked; clearing the section removes them.
    health = OpenHealth(client);
    ASSERT_NE(health, nullptr);
    EXPECT_TRUE(Checked(health, IDC_SECTION_FILL_CHECK));
    // The last two cases were refused, so the stored rows are still those of "a year for a
    // positive": HIV positive since 2010 and a mark in the last row.
    EXPECT_EQ(CString(health->GetGrid().GetItemText(0, H::colTreatmentYear)).ToUtf8(), "2010");
    EXPECT_TRUE(health->GetCheck(0, H::colKnowsPositive));
    EXPECT_TRUE(health->GetCheck(4, H::colEver));
    FillClient(Card()->GetParentFrame());
    ExpectDrawnWindowSound(main->m_hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(
        main->m_hWnd, (journalstest::OutputFolder() / "tandor2-client-health.png").string().c_str()));
    Click(health, IDC_SECTION_FILL_CHECK);
    EXPECT_FALSE(health->GetGrid().IsWindowEnabled());
    EXPECT_TRUE(Save());
    EXPECT_EQ(Stored(client), "");
}

TEST_F(ClientHealthTest, AFailingDeleteFailsTheSaveAndKeepsTheRows) {
    const int client = AddClient(u"HLT0190M");
    CString sql;
    sql.Format(
        u"INSERT INTO healthstatus (nClientID,nDisease,nStatus,nTreatmentStartDate) VALUES (%d,1,5,2010),"
        u"(%d,2,9,0)",
        client, client);
    Run(sql);
    // The trigger makes every DELETE on the table fail with an error, while reading and inserting
    // still work.
    Run(u"CREATE TRIGGER keep_health BEFORE DELETE ON healthstatus FOR EACH ROW SIGNAL SQLSTATE '45000' SET "
        u"MESSAGE_TEXT='kept'");
    const std::string before = Stored(client);
    // Clearing the section only deletes rows, while keeping it deletes them and writes them anew,
    // so both ways of saving must stop at the failed DELETE. The second pass needs the rows that
    // the first one failed to remove, as the check on the section's box shows.
    for (bool clear : {true, false}) {
        SCOPED_TRACE(clear ? "section cleared" : "section kept");
        CDClientsHealth* health = OpenHealth(client);
        ASSERT_NE(health, nullptr);
        ASSERT_TRUE(Checked(health, IDC_SECTION_FILL_CHECK));
        if (clear)
            Click(health, IDC_SECTION_FILL_CHECK);
        EXPECT_FALSE(Save());
        // The number of rows alone would not be enough here: the comparison with the earlier text
        // also catches changed values and added rows.
        EXPECT_EQ(Stored(client), before);
        Discard();
    }
}

} // namespace
