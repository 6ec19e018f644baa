// The client card's base tab: the code rules (a table), the forced save and its explanation in the
// sample deployment's Russian, the age limits, the duplicate-code warning and refusal, the first
// dated entry of a new client, the risk-group bit set of the dated client data and the relatives
// written in the card's save.

#include "tandor2/clients/CDClientsBase.h"

#include "platform/win/window/WindowSurface.h"
#include "tandor2/clients/CDClientBaseChangesSub.h"
#include "tandor2/journals/CJClients.h"
#include "tandor2/database/DataDictionary.h"
#include "tests/tandor2/clients/ClientCardFixture.h"
#include "tests/support/ControlLayout.h"
#include "tests/support/TestPaths.h"
#include "pelmarlib/core/TextFile.h"
#include "platform/base/fs/PathMap.h"
#include "tandor2/shell/TNConfiguration.h"

namespace {

constexpr const char16_t* kConfig =
    u"<Configuration AppName='Tandor2' Version='100'><Language Name='ru' Codepage='1049'>"
    u"<RiskGroup><Item ID='1' Title='Потребители' Main='1' Second='1'/>"
    u"<Item ID='2' Title='Партнёры' Main='1' Second='1'/><Item ID='4' Title='Семьи' Second='1'/>"
    u"<Item ID='8' Title='Дети' Main='1'/></RiskGroup>"
    u"<Marital><Item ID='1' Title='Женат'/><Item ID='2' Title='Холост'/></Marital>"
    u"<Ethnicity><Item ID='1' Title='Русские'/></Ethnicity><Religion><Item ID='1' Title='Нет'/></Religion>"
    u"</Language></Configuration>";

struct CodeCase {
    const char16_t* code;
    int sex;
    int year;
    const char* error; // "" when the code passes
};

TEST(ClientCodeRules, TheFirstBrokenRuleNamesTheFault) {
    const CodeCase cases[] = {
        {u"abc0195m", 1, 1995, ""},
        {u"ABC0195F", 2, 1995, ""},
        {u"ABC0195T", 3, 1995, ""},
        {u"ABC0195M", 2, 1995, "Ошибка в коде пола"},
        {u"ABC0195F", 3, 1995, "Ошибка в коде пола"},
        {u"ABC0195T", 1, 1995, "Ошибка в коде пола"},
        {u"ABC0195X", 1, 1995, "Ошибка в коде пола"},
        {u"АBC0195M", 1, 1995, "Ошибка в буквах имени"}, // Cyrillic А
        {u"A1C0195M", 1, 1995, "Ошибка в буквах имени"},
        {u"ABC1395M", 1, 1995, "Ошибка в месяце рождения"},
        {u"ABC0095M", 1, 1995, "Ошибка в месяце рождения"},
        {u"ABCx195M", 1, 1995, "Ошибка в месяце рождения"},
        // A pair reads by its leading digits: "1a" is month 1, "0a" month 0, "9x" the year 9.
        {u"ABC1a95M", 1, 1995, ""},
        {u"ABC0a95M", 1, 1995, "Ошибка в месяце рождения"},
        {u"ABC019xM", 1, 2009, ""},
        {u"ABC019xM", 1, 1990, "Ошибка в годе рождения"},
        {u"ABC01x9M", 1, 2009, "Ошибка в годе рождения"},
        {u"ABC0195M", 1, 1994, "Ошибка в годе рождения"},
        {u"ABC0100M", 1, 0, ""},
        {u"ABC0195M", 1, 0, "Ошибка в годе рождения"},
        {u"ABC0195", 1, 1995, "Длина кода клиента должна быть равна 8 символам."},
        {u"ABC0195MM", 1, 1995, "Длина кода клиента должна быть равна 8 символам."},
        {u"", 1, 1995, "Длина кода клиента должна быть равна 8 символам."},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(CString(c.code).ToUtf8());
        LPCWSTR error = CDClientsBase::CheckCode(c.code, c.sex, c.year);
        EXPECT_EQ(error != nullptr ? CString(error).ToUtf8() : std::string(), c.error);
    }
}

class CDClientsBaseTest : public clientcardtest::ClientCardFixture {
protected:
    void SetUp() override {
        ClientCardFixture::SetUp();
        if (!IsOpen() || HasFatalFailure())
            return;
        LoadConfig(kConfig);
    }
    CDClientsBase* Base() {
        CDClients* card = Card();
        return card != nullptr ? dynamic_cast<CDClientsBase*>(card->GetTabCtrl().GetTab(0)) : nullptr;
    }
    CDClientBaseChangesSub* Entry() {
        CDClientsBase* base = Base();
        return base != nullptr ? dynamic_cast<CDClientBaseChangesSub*>(base->GetCurrentPage()) : nullptr;
    }
    // Fills a new card: the code as typed, the sex, the year and the current entry's main group.
    void Fill(LPCWSTR pszCode, UINT nSexButton, int nYear) {
        CDClientsBase* base = Base();
        ASSERT_NE(base, nullptr);
        base->SetDlgItemText(IDC_BASE_CODE, pszCode);
        base->SendDlgItemMessage(nSexButton, BM_SETCHECK, BST_CHECKED, 0);
        base->GetYearCtrl().SetYear(nYear);
        if (CDClientBaseChangesSub* entry = Entry())
            entry->GetMainGroup().Select(1L);
    }
    bool Saved() {
        Card()->OnOK();
        Settle();
        return Card() == nullptr;
    }
    void Answer(int nButton) { ClientCardFixture::Answer(nButton); }
    std::string Warning() {
        CString s;
        Base()->GetWarning().GetWindowText(s);
        return s.ToUtf8();
    }
    void Picture(const char* name) {
        CDClients* card = Card();
        ASSERT_NE(card, nullptr);
        FillClient(card->GetParentFrame());
        ExpectDrawnWindowSound(main->m_hWnd);
        EXPECT_TRUE(platform::SaveTopLevelWindowPng(main->m_hWnd,
                                                    (journalstest::OutputFolder() / name).string().c_str()));
    }
};

TEST_F(CDClientsBaseTest, ANewClientSavedAtOnceWritesItsRowAndOneEntryDatedToday) {
    ASSERT_NE(Open(eaAddRecord, -1), nullptr);
    CDClientsBase* base = Base();
    ASSERT_NE(base, nullptr);
    ASSERT_EQ(base->GetPageCount(), 1);
    ASSERT_NE(Entry(), nullptr);
    EXPECT_EQ(Entry()->GetRowDate().SQLDate().ToUtf8(), "2024-05-15");
    CString caption;
    base->GetDlgItemText(IDC_BASE_CAPTION, caption);
    EXPECT_EQ(caption.ToUtf8(), "Динамические параметры");
    Fill(u"  abc0190m ", IDC_BASE_MALE, 1990);
    Picture("tandor2-client-base-new.png");
    ASSERT_TRUE(Saved()) << Errors();
    EXPECT_EQ(Rows(u"SELECT cClientCode,nSex,nBirthYear,dBirthDate,dEnterDate FROM clientdata"),
              "abc0190m,1,1990,1990-01-01,2024-05-15;");
    const std::string id = Value(u"SELECT ROWID FROM clientdata");
    EXPECT_EQ(Rows(u"SELECT nClientID,dDate,nClientType,nClientType2,nChildCount,nLastLinkID FROM "
                   u"clientdatachanges"),
              id + ",2024-05-15,1,0,0," + id + ";");
}

// The card's own buttons, clicked as a user clicks them.
TEST_F(CDClientsBaseTest, CancelOnAChangedCardAsksAndOKOnAnIncompleteOneNamesTheField) {
    ASSERT_NE(Open(eaAddRecord, -1), nullptr);
    const auto click = [this](UINT nID) {
        CWnd* pButton = Card()->GetDlgItem(nID);
        ASSERT_NE(pButton, nullptr);
        CRect r;
        pButton->GetClientRect(&r);
        const LPARAM at = MAKELPARAM(r.CenterPoint().x, r.CenterPoint().y);
        pButton->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
        pButton->SendMessage(WM_LBUTTONUP, 0, at);
        Settle();
    };
    Fill(u"ABC0190M", IDC_BASE_MALE, 1990);
    CString question;
    ClientCardFixture::Answer(IDCANCEL, &question);
    click(IDCANCEL);
    EXPECT_FALSE(question.IsEmpty()) << "Cancel on a changed card asks as Escape does";
    ASSERT_NE(Card(), nullptr) << "answered Cancel: the card stays";
    platform::test::ClearModalScripts();

    // An empty code: OK keeps the card and the balloon names the field.
    Base()->SetDlgItemText(IDC_BASE_CODE, u"");
    Errors();
    click(IDOK);
    ASSERT_NE(Card(), nullptr);
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM clientdata"), "0");
    const std::string tip = app.GetToolTip()->GetShownText().ToUtf8();
    EXPECT_NE(tip.find("Длина кода клиента"), std::string::npos) << tip << " / " << Errors();
}

TEST_F(CDClientsBaseTest, AWrongCodeIsRefusedWithTheFormatOrSavedAsItIsAfterYes) {
    ASSERT_NE(Open(eaAddRecord, -1), nullptr);
    Fill(u"ABC0190F", IDC_BASE_MALE, 1990);
    Errors();
    EXPECT_FALSE(Saved());
    // Shown at the card's OK button at once.
    const std::string errors = app.GetToolTip()->GetShownText().ToUtf8() + Errors();
    EXPECT_NE(errors.find("<h3>Ошибка в коде пола</h3>"), std::string::npos) << errors;
    EXPECT_NE(errors.find("command:forceapply"), std::string::npos);
    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer);
        CString question;
        ClientCardFixture::Answer(answer, &question);
        Card()->OnProcessURL(u"command:forceapply");
        Settle();
        EXPECT_NE(question.ToUtf8().find("не соответствует установленной кодировке"), std::string::npos);
        EXPECT_EQ(Value(u"SELECT COUNT(*) FROM clientdata"), answer == IDYES ? "1" : "0");
        EXPECT_EQ(Card() == nullptr, answer == IDYES);
    }
    EXPECT_EQ(Value(u"SELECT cClientCode FROM clientdata"), "ABC0190F");
}

// With the sample deployment's dictionary the refusal of a code typed in Cyrillic explains the rule
// in Russian and still offers the forced save, the only way to keep such a card.
TEST_F(CDClientsBaseTest, TheSampleDeploymentExplainsTheCodeRuleInRussian) {
    CString sample;
    ASSERT_TRUE(LoadXML(
        CString(platform::FromNativePath(testsupport::SourceDir() + "/../deploy/sample-config.xml").c_str()),
        sample));
    xTNConfiguration deployment;
    ASSERT_TRUE(deployment.GetParser()->ParseXML(sample, nullptr, FALSE))
        << deployment.GetErrorString().ToUtf8();
    ASSERT_NE(deployment.GetCurrentConfigLanguage(), nullptr);
    app.SetDictionary(&deployment.GetCurrentConfigLanguage()->GetDictionary());
    ASSERT_NE(Open(eaAddRecord, -1), nullptr);
    Fill(u"АБВ0190M", IDC_BASE_MALE, 1990); // the initials in Cyrillic
    Errors();
    EXPECT_FALSE(Saved());
    const std::string errors = app.GetToolTip()->GetShownText().ToUtf8() + Errors();
    EXPECT_NE(errors.find("<h3>Ошибка в буквах имени</h3>"), std::string::npos) << errors;
    EXPECT_NE(errors.find("Код клиента составляется так: <b>CSMmmyys</b>"), std::string::npos) << errors;
    EXPECT_NE(errors.find("<a href='command:forceapply'>"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("should"), std::string::npos) << errors;
    Card()->GetDocument()->SetModifiedFlag(FALSE);
    Card()->SetModify(0);
    Card()->GetParentFrame()->SendMessage(WM_CLOSE);
    Settle();
}

TEST_F(CDClientsBaseTest, TheAgeLimitsHoldAtTheirEnds) {
    struct Case {
        const char16_t* code;
        int year;
        bool saved;
    };
    for (const Case& c : {Case{u"ABC0123M", 1923, false}, Case{u"ABC0124M", 1924, true}}) {
        SCOPED_TRACE(c.year);
        ASSERT_NE(Open(eaAddRecord, -1), nullptr);
        Fill(c.code, IDC_BASE_MALE, c.year);
        EXPECT_EQ(Saved(), c.saved) << Errors();
        if (Card() != nullptr) {
            Card()->GetDocument()->SetModifiedFlag(FALSE);
            Card()->SetModify(0);
            Card()->GetParentFrame()->SendMessage(WM_CLOSE);
            Settle();
        }
    }
    EXPECT_EQ(Rows(u"SELECT nBirthYear FROM clientdata"), "1924;");
}

TEST_F(CDClientsBaseTest, AnotherClientsCodeBlinksAsAWarningAndIsRefusedOnSave) {
    const int other = AddClient(u"AAB0190M");
    ASSERT_NE(Open(eaAddRecord, -1), nullptr);
    CDClientsBase* base = Base();
    // A new card compares with every row, the trimmed code as it will be stored.
    base->SetDlgItemText(IDC_BASE_CODE, u" AAB0190M ");
    base->CheckCodeUnique();
    EXPECT_NE(Warning().find("Клиент уже есть в базе данных"), std::string::npos);
    Picture("tandor2-client-base-duplicate.png");
    // The warning shows whole: inside the page, its words in the lines it has.
    CHTMLStatic& warning = base->GetWarning();
    CRect page, bar, both;
    base->GetClientRect(&page);
    warning.GetWindowRect(&bar);
    base->ScreenToClient(&bar);
    EXPECT_TRUE(both.IntersectRect(&page, &bar) && both == bar)
        << bar.left << ", " << bar.top << ", " << bar.right << ", " << bar.bottom << " in a page "
        << page.Width();
    CRect client;
    warning.GetClientRect(&client);
    EXPECT_LE(warning.GetMinHeight(), client.Height());
    Fill(u"AAB0190M", IDC_BASE_MALE, 1990);
    EXPECT_FALSE(Saved());
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM clientdata"), "1");
    base->SetDlgItemText(IDC_BASE_CODE, u"AAC0190M");
    base->SendMessage(WM_CHILDFOCUS, 0, 0);
    EXPECT_EQ(Warning(), "");
    Card()->GetDocument()->SetModifiedFlag(FALSE);
    Card()->SetModify(0);
    Card()->GetParentFrame()->SendMessage(WM_CLOSE);
    Settle();
    // A changed card leaves itself out.
    ASSERT_NE(Open(eaChangeRecord, other), nullptr);
    EXPECT_EQ(Warning(), "");
}

TEST_F(CDClientsBaseTest, RiskGroupsAreBitsAndBitsNoRowShowsSurviveTheSave) {
    const int id = AddClient(u"ABC0190M");
    CString sql;
    sql.Format(
        u"INSERT INTO clientdatachanges (ROWID,nClientID,dDate,nClientType,nClientType2,nChildCount,nMarital,"
        u"bOnART,nRelC_Male,nRelC_Female,nRelC_Trans,cAddress,nLastLinkID) VALUES "
        u"(1,%d,'2024-04-02',1,67,0,0,0,0,0,0,'Дом',NULL),(2,%d,'2024-05-01',2,2,0,0,0,0,0,0,NULL,%d)",
        id, id, id);
    Run(sql);
    ASSERT_NE(Open(eaChangeRecord, id), nullptr);
    CDClientsBase* base = Base();
    ASSERT_EQ(base->GetPageCount(), 2);
    // The newest entry is shown read-only.
    CString caption;
    base->GetDlgItemText(IDC_BASE_CAPTION, caption);
    EXPECT_NE(caption.ToUtf8().find("только просмотр"), std::string::npos);
    Picture("tandor2-client-base-entries.png");
    struct Case {
        const char* date;
        std::vector<int> checked; // rows of ids 1, 2, 4
        int uncheckRow;           // -1: none
        const char* stored;
    };
    // 67 = 1 + 2 + 64: the group with id 3 would show as rows 1 and 2; 64 is no group's bit.
    const Case cases[] = {{"2024-04-02", {0, 1}, 1, "65"}, {"2024-05-01", {1}, 1, "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        for (CDClientTabDynDyn* page : base->GetDatedPages())
            if (page->GetRowDate().SQLDate().ToUtf8() == c.date)
                base->SelectPage(page);
        Settle();
        CDClientBaseChangesSub* entry = Entry();
        ASSERT_NE(entry, nullptr);
        CCheckBoxList& list = entry->GetSecondGroups();
        ASSERT_EQ(list.GetItemCount(), 3);
        std::vector<int> checked;
        for (int row = 0; row < list.GetItemCount(); ++row)
            if (list.IsChecked(row))
                checked.push_back(row);
        EXPECT_EQ(checked, c.checked);
        base->EnableEdit();
        EXPECT_TRUE(entry->IsWindowEnabled());
        list.SetCheck(c.uncheckRow, FALSE);
    }
    ASSERT_TRUE(Saved()) << Errors();
    EXPECT_EQ(Rows(u"SELECT ROWID,nClientType2,cAddress,nLastLinkID FROM clientdatachanges ORDER BY ROWID"),
              "1,65,Дом,NULL;2,0,NULL," + std::to_string(id) + ";");
}

TEST_F(CDClientsBaseTest, RelativesAreLinkedOnceBothWaysAndKeepTheirOrganisation) {
    Run(u"INSERT INTO clientdata (ROWID,cClientCode,nSex,nBirthYear,bIsFolder) VALUES "
        u"(7,'ABB0190M',1,1990,0),"
        u"(12,'ABC0291F',2,1991,0),(30,'X<&0390M',1,1990,0)");
    // A link received from organisation 5.
    Run(u"INSERT INTO relat (nMainID,nSubID,nRegionDataID) VALUES (12,30,5)");
    ASSERT_NE(Open(eaChangeRecord, 12), nullptr);
    CDClientsBase* base = Base();
    ASSERT_EQ(base->GetRelList().GetItemCount(), 2);
    CString answer;
    answer.Format(u"reqAnswer:%d:7", static_cast<int>(base->GetAppQueryHandle()));
    Errors();
    app.AddAppQuery(answer, 0);
    ASSERT_EQ(base->GetRelatives().count(7), 1u);
    ASSERT_EQ(base->GetRelList().GetItemCount(), 3);
    // Ordered by code; the add link comes last.
    EXPECT_EQ(base->GetRelList().GetItemText(0).ToUtf8(),
              "<b>ABB0190M</b>\n<a href='command:removerel:7'>Удалить</a>");
    EXPECT_EQ(base->GetRelList().GetItemText(2).ToUtf8(),
              "<a href='command:addrel'>Добавить члена семьи или партнера</a>");
    for (int chosen : {7, 12}) {
        app.AddAppQuery(chosen == 7 ? answer : CString(answer).Left(answer.GetLength() - 1) + u"12", 0);
        EXPECT_NE(Errors().find("Этот клиент уже есть в списке"), std::string::npos) << chosen;
    }
    Picture("tandor2-client-base-relatives.png");
    ASSERT_TRUE(Saved()) << Errors();
    EXPECT_EQ(Rows(u"SELECT nMainID,nSubID,nRegionDataID FROM relat ORDER BY nMainID,nSubID"),
              "7,12,0;12,30,5;");

    // The other side lists the link; an emptied set deletes every link of the client.
    ASSERT_NE(Open(eaChangeRecord, 7), nullptr);
    base = Base();
    EXPECT_EQ(base->GetRelatives().size(), 1u);
    EXPECT_EQ(base->GetRelatives().count(12), 1u);
    ClientCardFixture::Answer(IDYES);
    base->OnProcessURL(u"command:removerel:12");
    EXPECT_TRUE(base->GetRelatives().empty());
    ASSERT_TRUE(Saved()) << Errors();
    EXPECT_EQ(Rows(u"SELECT nMainID,nSubID,nRegionDataID FROM relat"), "12,30,5;");

    // A new client linked before its first save gets the links with its new ROWID.
    ASSERT_NE(Open(eaAddRecord, -1), nullptr);
    base = Base();
    answer.Format(u"reqAnswer:%d:30", static_cast<int>(base->GetAppQueryHandle()));
    app.AddAppQuery(answer, 0);
    // A code with markup characters shows as text.
    EXPECT_EQ(base->GetRelList().GetItemText(0).ToUtf8(),
              "<b>X&lt;&amp;0390M</b>\n<a href='command:removerel:30'>Удалить</a>");
    // So does it in the question (an HTML box) before the link is removed.
    CString asked;
    ClientCardFixture::Answer(IDNO, &asked);
    base->OnProcessURL(u"command:removerel:30");
    EXPECT_NE(asked.Find(u"X&lt;&amp;0390M"), -1) << asked.ToUtf8();
    EXPECT_EQ(base->GetRelatives().count(30), 1u);
    Fill(u"DEF0490M", IDC_BASE_MALE, 1990);
    ASSERT_TRUE(Saved()) << Errors();
    const std::string id = Value(u"SELECT ROWID FROM clientdata WHERE cClientCode='DEF0490M'");
    EXPECT_EQ(Rows(u"SELECT nMainID,nSubID,nRegionDataID FROM relat ORDER BY nMainID,nSubID"),
              "12,30,5;30," + id + ",0;");
}

TEST_F(CDClientsBaseTest, AnAddLinkOpensTheClientJournalForChoosing) {
    ASSERT_NE(Open(eaAddRecord, -1), nullptr);
    CDClientsBase* base = Base();
    recorder->answers.clear();
    EXPECT_EQ(base->OnProcessURL(u"command:addrel"), 1);
    Settle();
    EXPECT_FALSE(Documents(RUNTIME_CLASS(CJClients)).empty());
}

// The card appears on the screen only once it is painted whole: no picture Qt is given of the main
// frame while the card opens holds a control that has not painted yet (they start in a colour no
// control draws), so nobody sees blank rectangles where the dated page's controls are coming.
TEST_F(CDClientsBaseTest, TheCardAppearsOnlyOncePaintedWhole) {
    // The welcome page's links are an HTML view, which the tests' engine does not draw.
    while (CMDIChildWnd* open = main->MDIGetActive()) {
        open->SendMessage(WM_CLOSE);
        Settle();
        ASSERT_NE(main->MDIGetActive(), open);
    }
    platform::WatchShownPictures(main->m_hWnd, RGB(255, 0, 255));
    CDClients* card = Open(eaAddRecord, -1);
    int pictures = 0, halfDrawn = 0;
    platform::StopWatchingShownPictures(&pictures, &halfDrawn);
    ASSERT_NE(card, nullptr);
    ASSERT_NE(Entry(), nullptr);
    EXPECT_GT(pictures, 0);
    EXPECT_EQ(halfDrawn, 0) << halfDrawn << " of " << pictures << " pictures held controls not yet painted";
}

// On a short screen the tab is shorter than its template: it scrolls, so the comment at its foot
// can be brought into view whole instead of lying cut off below the card.
TEST_F(CDClientsBaseTest, OnAShortScreenTheTabScrollsToTheWholeComment) {
    CDClients* card = Open(eaAddRecord, -1);
    ASSERT_NE(card, nullptr);
    main->ShowWindow(SW_RESTORE);
    main->MoveWindow(0, 0, 1280, 640);
    main->MDIMaximize(card->GetParentFrame());
    Settle();
    CDClientsBase* base = Base();
    ASSERT_NE(base, nullptr);
    auto commentRect = [&] {
        CRect r;
        base->GetDlgItem(IDC_BASE_COMMENT)->GetWindowRect(&r);
        base->ScreenToClient(&r);
        return r;
    };
    CRect client;
    base->GetClientRect(&client);
    const CRect before = commentRect();
    ASSERT_GT(before.bottom, client.bottom) << "the tab is not shorter than its content";
    for (int i = 0; i < 100 && commentRect().bottom > client.bottom; ++i) {
        const int pos = base->GetScrollPos(SB_VERT);
        base->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
        if (base->GetScrollPos(SB_VERT) == pos)
            break;
    }
    const CRect after = commentRect();
    EXPECT_LE(after.bottom, client.bottom);
    EXPECT_GE(after.top, client.top);
    EXPECT_EQ(after.Height(), before.Height());
    EXPECT_GT(after.Height(), 30);
}

} // namespace

namespace {

// A code received from another organisation is shown and edited without its suffix: saved unchanged
// it keeps the suffix and warns of no other client; changed, it is stored as typed and the check
// against the other codes still holds.
TEST_F(CDClientsBaseTest, AReceivedCodeIsEditedWithoutItsSuffixAndKeepsItUnlessChanged) {
    AddClient(u"AAC0190M");
    const int id = AddClient(u"AAB0190M`3.12");
    CString sql;
    sql.Format(
        u"INSERT INTO clientdatachanges (nClientID,dDate,nClientType,nClientType2,nChildCount,nMarital,"
        u"bOnART,nRelC_Male,nRelC_Female,nRelC_Trans,nLastLinkID) VALUES "
        u"(%d,'2024-05-01',1,0,0,0,0,0,0,0,%d)",
        id, id);
    Run(sql);
    CString stored;
    stored.Format(u"SELECT cClientCode FROM clientdata WHERE ROWID=%d", id);
    const struct {
        const char16_t* typed; // null: left as shown
        bool saved;
        const char* after;
    } cases[] = {
        {nullptr, true, "AAB0190M`3.12"},
        {u"AAC0190M", false, "AAB0190M`3.12"},
        {u"AAD0190M", true, "AAD0190M"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed != nullptr ? CString(c.typed).ToUtf8() : "unchanged");
        ASSERT_NE(Open(eaChangeRecord, id), nullptr) << Errors();
        CDClientsBase* base = Base();
        CString shown;
        base->GetDlgItemText(IDC_BASE_CODE, shown);
        EXPECT_EQ(shown.ToUtf8(), "AAB0190M");
        EXPECT_EQ(Card()->GetDocument()->GetTitle().Find(u'`'), -1)
            << Card()->GetDocument()->GetTitle().ToUtf8();
        EXPECT_EQ(Warning(), "");
        if (c.typed != nullptr) {
            base->SetDlgItemText(IDC_BASE_CODE, c.typed);
            base->CheckCodeUnique();
            EXPECT_EQ(Warning().find("Клиент уже есть в базе данных") != std::string::npos, !c.saved)
                << Warning();
        }
        // A change elsewhere on the card, so that the row is written in every case.
        base->SetDlgItemText(IDC_BASE_COMMENT, CString(u"заметка ") + (c.typed != nullptr ? c.typed : u"-"));
        Card()->SetModify(1);
        EXPECT_EQ(Saved(), c.saved) << Errors();
        EXPECT_EQ(Value(stored), c.after);
        if (c.saved) {
            CString comment;
            comment.Format(u"SELECT cComment FROM clientdata WHERE ROWID=%d", id);
            EXPECT_EQ(Value(comment),
                      (CString(u"заметка ") + (c.typed != nullptr ? c.typed : u"-")).ToUtf8());
        }
        if (!c.saved) {
            Card()->GetDocument()->SetModifiedFlag(FALSE);
            Card()->SetModify(0);
            Card()->GetParentFrame()->SendMessage(WM_CLOSE);
            Settle();
        }
    }
}

} // namespace
