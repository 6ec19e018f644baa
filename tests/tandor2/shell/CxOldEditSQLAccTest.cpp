/*
 * Drives the client code edit against a MySQL table and a live parent window, checking how text
 * becomes a row key on save, how a key becomes text on load, and which completions are offered.
 * SetUp builds connection, schema, table, frame, settings and edit in that order, and TearDown
 * takes them down. A test adds rows, sets text or loads a key, then compares the return code and
 * value. Keys come from the table's auto-increment, so expected results are built from what
 * AddClient returned.
 */
#include "tandor2/shell/CxOldEditSQLAcc.h"

#include "dbcore/sqlaccess/CEnumSQL.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/config/LibraryOptionPages.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "platform/afx/CFrameWnd.h"
#include "platform/win/test/TestDriver.h"
#include "tandor2/database/DataDictionary.h"
#include "tests/pelmarlib/config/AutoCompleteTestSupport.h"
#include "tests/support/mysql/TestConnection.h"
#include "tests/tandor2/database/DictionaryFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The edit on a pop-up frame over a clients table that holds only the codes and the folder mark.
class CxOldEditSQLAccTest : public TestConnection {
protected:
    void SetUp() override {
        platform::test::BeginTest(&Fail);
        TestConnection::SetUp();
        // Everything below needs an open database. GoogleTest runs TearDown even after this early
        // return, which is why TearDown checks edit and host for null.
        if (HasFatalFailure() || !IsOpen())
            return;
        CxSQL::SetAppConnection(&SQL());
        dictionary = std::make_unique<DictionarySchema>();
        // cClientCode has no unique key, so a test can insert the same code twice.
        Run(u"CREATE TABLE clientdata (ROWID INT NOT NULL AUTO_INCREMENT PRIMARY KEY, cClientCode "
            u"VARCHAR(64) NULL, bIsFolder TINYINT NOT NULL DEFAULT 0, nGroupID INT NOT NULL DEFAULT 0) "
            u"ENGINE=InnoDB");
        host = new CFrameWnd;
        ASSERT_TRUE(
            host->Create(nullptr, u"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, nullptr));
        cfgpelmarlibSettings_Interface.Init(1);
        edit = new CxOldEditSQLAcc;
        ASSERT_TRUE(edit->Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(0, 0, 200, 20), host, 100));
        edit->SetAutoCompleteTable(g_pTableClientData);
    }
    void TearDown() override {
        // The child window goes before its parent, and the edit is deleted by hand. The frame gets
        // only DestroyWindow, because an MFC frame deletes itself once its window is gone.
        if (edit != nullptr) {
            if (edit->GetSafeHwnd() != nullptr)
                edit->DestroyWindow();
            delete edit;
        }
        cfgpelmarlibSettings_Interface.PreDestroy();
        if (host != nullptr && host->GetSafeHwnd() != nullptr)
            host->DestroyWindow();
        dictionary.reset();
        CxSQL::SetAppConnection(nullptr);
        TestConnection::TearDown();
        platform::test::EndTest();
    }
    static void Fail(const char* message) { ADD_FAILURE() << "window system: " << message; }

    int AddClient(const char16_t* code, int bFolder = 0) {
        CString sql;
        sql.Format(u"INSERT INTO clientdata (cClientCode,bIsFolder) VALUES ('%s',%d)", code, bFolder);
        Run(sql);
        // LAST_INSERT_ID belongs to the connection, so it must be asked on the one that ran the
        // insert, before another insert.
        return std::stoi(Run(u"SELECT LAST_INSERT_ID()").at(0).at(0).value_or("0"));
    }
    // Gives the return code and the value as one string, such as "1:5" for a found row 5. The
    // value starts as "unchanged", so "4:unchanged" also proves that a failed lookup left the
    // output alone.
    std::string Save(const char16_t* text) {
        edit->SetWindowText(text);
        CxString value = u"unchanged";
        const int r = edit->SISSaveState(value);
        return std::to_string(r) + ":" + value.ToUtf8();
    }
    // Declared first, so it is destroyed last, after the dictionary.
    CPelmarApp app;
    std::unique_ptr<DictionarySchema> dictionary;
    CFrameWnd* host = nullptr;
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
        // A plain lookup of the shown code would give the own client on both passes. The second
        // pass therefore proves that the loaded key wins over the lookup.
        EXPECT_EQ(Save(shown.GetString()), "1:" + std::to_string(client));
    }
    // Typed, a code finds the own client first, else the received one.
    EXPECT_FALSE(edit->SISLoadState(u"99999"));
    // The loop ended with the received client loaded and the same text shown, so the own client
    // can come back only if the failed load dropped the remembered one.
    EXPECT_EQ(Save(u"АЛАН80"), "1:" + std::to_string(own));
    EXPECT_EQ(Save(u"БОРИС81"), "1:" + std::to_string(onlyReceived));
    // The beginning of a stored code is not a match.
    EXPECT_EQ(Save(u"БОРИС8"), "4:unchanged");
}

TEST_F(CxOldEditSQLAccTest, CompletionsAreTenCodesInOrderWithoutFolders) {
    // Rows go in from ab112 down to ab101, so the ascending result cannot come from insertion
    // order. Twelve codes against a limit of ten drop ab111 and ab112, and the folder ab000 would
    // come first if folders were let in.
    for (int i = 12; i >= 1; --i)
        AddClient(CString::FromUtf8("ab" + std::to_string(100 + i)));
    AddClient(u"ab000", 1);
    ASSERT_NE(edit->ACCGetAutoCompleteManager(), nullptr);
    actest::RecordingControl control;
    edit->ACCGetAutoCompleteManager()->OnEditBoxChange(&control, u"ab", CPoint(1, 1));
    EXPECT_EQ(control.words, (std::vector<std::string>{"ab101", "ab102", "ab103", "ab104", "ab105", "ab106",
                                                       "ab107", "ab108", "ab109", "ab110"}));
}

} // namespace
