/*
 * Tests an edit box that turns a typed client code into the key of a client row, a key back into a
 * code, and a partly typed code into completions. Each test gets its own control, bound to the
 * client table, and adds the rows it needs. SISSaveState leads from text to key and SISLoadState
 * back; the control remembers the client it loaded, so the order of loads and saves matters.
 */
#include "tandor2/clients/CxOldEditSQLAcc.h"

#include "dbcore/sqlaccess/CEnumSQL.h"
#include "pelmarlib/config/LibraryOptionPages.h"
#include "tandor2/database/DataDictionary.h"
#include "tests/pelmarlib/config/AutoCompleteTestSupport.h"
#include "tests/tandor2/statements/StatementPagesFixture.h"

namespace {

using namespace pagestest;

class CxOldEditSQLAccTest : public PagesFixture {
protected:
    void SetUp() override {
        PagesFixture::SetUp();
        // A fatal failure in the base SetUp ends that function alone, so it is checked again here.
        // After this return edit is still null, which TearDown allows for.
        if (HasFatalFailure() || !IsOpen())
            return;
        cfgpelmarlibSettings_Interface.Init(1);
        edit = new CxOldEditSQLAcc;
        ASSERT_TRUE(edit->Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(0, 0, 200, 20), host, 100));
        edit->SetAutoCompleteTable(g_pTableClientData);
    }
    void TearDown() override {
        if (edit != nullptr) {
            if (edit->GetSafeHwnd() != nullptr)
                edit->DestroyWindow();
            delete edit;
        }
        cfgpelmarlibSettings_Interface.PreDestroy();
        PagesFixture::TearDown();
    }
    std::string Save(const char16_t* text) {
        edit->SetWindowText(text);
        // A marker value: "2:unchanged" and "4:unchanged" show that the output is left alone when
        // no client is found.
        CxString value = u"unchanged";
        const int r = edit->SISSaveState(value);
        return std::to_string(r) + ":" + value.ToUtf8();
    }
    CxOldEditSQLAcc* edit = nullptr;
};

TEST_F(CxOldEditSQLAccTest, TheCodeGivesTheRowsKeyAndTheKeyShowsTheCode) {
    const int anna = AddClient(u"abc0195m");
    AddClient(u"abc0195m");
    AddClient(u"Папка", 1);
    const std::string id = std::to_string(anna);
    const struct {
        const char16_t* text;
        std::string result;
    } cases[] = {
        {u"  abc0195m ", "1:" + id}, // trimmed; of two equal codes the first row
        {u"", "2:unchanged"},
        {u"   ", "2:unchanged"},
        {u"zzz0000m", "4:unchanged"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Save(c.text), c.result) << CString(c.text).ToUtf8();

    edit->SetWindowText(u"before");
    EXPECT_TRUE(edit->SISLoadState(CString::FromUtf8(id)));
    EXPECT_EQ(edit->GetText().ToUtf8(), "abc0195m");
    // A deleted client leaves the text as it was.
    EXPECT_FALSE(edit->SISLoadState(u"99999"));
    EXPECT_EQ(edit->GetText().ToUtf8(), "abc0195m");
}

TEST_F(CxOldEditSQLAccTest, AReceivedClientShowsItsCodeWithoutTheSuffixAndTheCellKeepsThatClient) {
    // The own client and one received from organisation 1 with the same code before the suffix:
    // both show the code alone; the cell keeps the client it loaded while its text is unchanged.
    const int own = AddClient(u"АЛАН80");
    const int received = AddClient(u"АЛАН80`1.197");
    const int onlyReceived = AddClient(u"БОРИС81`1.198");
    for (const int client : {own, received}) {
        SCOPED_TRACE(client);
        ASSERT_TRUE(edit->SISLoadState(CString::FromUtf8(std::to_string(client))));
        const CString shown = edit->GetText();
        EXPECT_EQ(shown.ToUtf8(), "АЛАН80");
        // Both clients show АЛАН80, so the text cannot tell them apart; the right key comes from
        // the client the control remembers.
        EXPECT_EQ(Save(shown.GetString()), "1:" + std::to_string(client));
    }
    // Typed, a code finds the own client first, else the received one.
    EXPECT_FALSE(edit->SISLoadState(u"99999"));
    // The received client was loaded last and the text is still АЛАН80, so the own key proves that
    // the failed load made the control forget it.
    EXPECT_EQ(Save(u"АЛАН80"), "1:" + std::to_string(own));
    EXPECT_EQ(Save(u"БОРИС81"), "1:" + std::to_string(onlyReceived));
    EXPECT_EQ(Save(u"БОРИС8"), "4:unchanged");
}

TEST_F(CxOldEditSQLAccTest, CompletionsAreTenCodesInOrderWithoutFolders) {
    // Added from ab112 down to ab101, so the ascending result cannot come from insertion order;
    // ab111 and ab112 fall beyond the ten.
    for (int i = 12; i >= 1; --i)
        AddClient(CString::FromUtf8("ab" + std::to_string(100 + i)));
    // Sorts before the other codes, so a folder let through would come first and push ab110 out.
    AddClient(u"ab000", 1);
    ASSERT_NE(edit->ACCGetAutoCompleteManager(), nullptr);
    actest::RecordingControl control;
    edit->ACCGetAutoCompleteManager()->OnEditBoxChange(&control, u"ab", CPoint(1, 1));
    EXPECT_EQ(control.words, (std::vector<std::string>{"ab101", "ab102", "ab103", "ab104", "ab105", "ab106", "ab107",
                                                       "ab108", "ab109", "ab110"}));
}

} // namespace
