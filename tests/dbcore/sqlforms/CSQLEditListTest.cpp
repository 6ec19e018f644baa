// The list edit over a small directory and its link table in an offscreen form: the check of typed
// names (delimiters, repeats, folders, groups, letter case), the added names, the load of the linked
// names and the save that replaces the links in one transaction.

#include "dbcore/sqlforms/CSQLEditList.h"

#include "pelmarlib/config/CAutoCompleteManager.h"
#include "pelmarlib/core/NumberFormat.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/dbcore/SQLFixture.h"
#include "tests/pelmarlib/dbmodel/SchemaFixture.h"
#include "tests/pelmarlib/forms/CoWndTestSupport.h"
#include "tests/support/ControlLayout.h"

#include <cstdlib>
#include <filesystem>

namespace {

// Counts the check notifications.
class ListForm : public cowndtest::CCoTestForm {
public:
    // Tests set it to zero right before the step they measure, so notifications from the
    // preparation do not count.
    int checked = 0;

protected:
    // The message is counted and still passed on, so the base form handles it as before.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_LISTCHECKED)
            ++checked;
        return CCoTestForm::WindowProc(message, wParam, lParam);
    }
};

// dir: 1 A (group 1), 2 B (group 1), 3 Alpha (group 1), 4 Folder (a folder), 5 C (group 2).
class SQLEditListTest : public SQLFixture {
protected:
    // The tables and fields are ready before the windows, and Init comes last, when the edit
    // already has its window, co-parent, delimiters and dictionary.
    void SetUp() override {
        SQLFixture::SetUp();
        dir->RegisterField(1, u"ROWID", u"Код", ftROWID);
        name = dir->RegisterField(2, u"cName", u"Название", ftString | ftSelect);
        dir->RegisterField(3, u"bFolder", u"Папка", ftFolder);
        dir->RegisterField(4, u"nGroupID", u"Группа", ftInteger);
        owner = links->RegisterField(20, u"nOwner", u"Владелец", ftInteger);
        item = links->RegisterField(21, u"nItem", u"Элемент", ftInteger);
        // The general_ci collation compares names without regard to letter case; the case
        // "Alpha;alpha" relies on it to make one row of both.
        Run(u"CREATE TABLE dir (ROWID INT AUTO_INCREMENT PRIMARY KEY, cName VARCHAR(40) COLLATE "
            u"utf8mb4_general_ci, bFolder INT DEFAULT 0, nGroupID INT) ENGINE=InnoDB DEFAULT "
            u"CHARSET=utf8mb4");
        Run(u"INSERT INTO dir VALUES (1,'A',0,1),(2,'B',0,1),(3,'Alpha',0,1),(4,'Folder',1,1),(5,'C',0,2)");
        // Both tables are InnoDB because the rollback tests need an engine with transactions.
        Run(u"CREATE TABLE dirlinks (nOwner INT, nItem INT) ENGINE=InnoDB");
        // Owner 10 is linked to row 99, which dir does not have: a load must skip it and a failed
        // save must leave it in place. Owner 11 is there to show that saving owner 10 touches no
        // one else's links.
        Run(u"INSERT INTO dirlinks VALUES (10,1),(10,2),(10,99),(11,5)");
        const LPCWSTR cls = PelmarRegisterWndClass(u"SQLEditListTestHost", 0, nullptr,
                                                   reinterpret_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        ASSERT_TRUE(form.CreateEx(0, cls, u"form", WS_POPUP | WS_VISIBLE, CRect(0, 0, 360, 90), nullptr, 0));
        ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(10, 30, 350, 54), &form, 100));
        edit.SetCoParent(&form);
        edit.ACCSetDelimiter(u";\t\n");
        dictionary.SetAutoAddString(u"; ");
        edit.ACCSetAutoCompleteManager(&dictionary);
        edit.Init(owner, item, name);
    }
    // The child edit goes before its form, and both go before the database fixture.
    void TearDown() override {
        edit.DestroyWindow();
        form.DestroyWindow();
        SQLFixture::TearDown();
    }
    // Gives the linked ids in ascending order, such as "1,2,99". GROUP_CONCAT over no rows is
    // NULL, which IFNULL turns into an empty string.
    std::string Links(int nOwner) {
        return Value(u"SELECT IFNULL(GROUP_CONCAT(nItem ORDER BY nItem),'') FROM dirlinks WHERE nOwner=" +
                     LongToString(static_cast<LONG>(nOwner)));
    }
    std::string Error() { return edit.GetError().ToUtf8(); }

    // Declared ahead of dir and links, whose initializers call it; members are built in the order
    // of declaration.
    SchemaFixture schema;
    TestTable* dir = schema.Table(u"dir", u"Справочник");
    TestTable* links = schema.Table(u"dirlinks", u"Связи");
    CxField* name = nullptr;
    CxField* owner = nullptr;
    CxField* item = nullptr;
    // Stands before the edit that is given its address, so it is destroyed after the edit.
    CInMemoryAutoCompleteManager dictionary;
    ListForm form;
    CSQLEditList edit;
};

TEST_F(SQLEditListTest, TheCheckReportsNamesNotFoundAndRepeated) {
    struct Case {
        const char16_t* text;
        long group;
        int result;
        const char* error;
        int items;
    };
    // The error text holds two lists parted by a newline: names not found, then repeats.
    // "Nope;A;Nix;A;A" gives "Nope, Nix" before it, the two extra A after it, and one item, as A
    // counts once. A folder is reported as not found. Group -1 finds A although its group is 1,
    // while group 2 rejects it. An empty text is a valid list of no items.
    const Case cases[] = {
        {u"A;B\tA", -1, 0, "\nA", 2},
        {u"A\n\n; B ;", -1, 1, "", 2},
        {u"Alpha;alpha", -1, 0, "\nalpha", 1}, // one row under a case-insensitive collation
        {u"Folder", -1, 0, "Folder\n", 0},
        {u"Nope;A;Nix;A;A", -1, 0, "Nope, Nix\nA,  A", 1},
        {u"C;A", 2, 0, "A\n", 1},
        {u"", -1, 1, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.text).ToUtf8());
        edit.SetGroupID(c.group);
        edit.SetWindowText(c.text);
        // Zeroed after the text is set, so the count shows that CheckList notifies exactly once,
        // whether the names are good or not.
        form.checked = 0;
        EXPECT_EQ(edit.CheckList(1, 0), c.result);
        EXPECT_EQ(Error(), c.error);
        EXPECT_EQ(edit.GetList().GetCount(), c.items);
        EXPECT_EQ(form.checked, 1);
        // The check clears the dirty mark even when it has found errors.
        EXPECT_EQ(edit.IsEditDirty(), 0);
    }
}

TEST_F(SQLEditListTest, TypingChecksAfterASecondAndSetsTheErrorLook) {
    edit.SetWindowText(u"A;Nope");
    EXPECT_EQ(edit.IsEditDirty(), 1);
    form.checked = 0;
    // 999 ms stay just short of the delay and 2 more make 1001, just past it. RunUntilIdle after
    // each step lets a timer that is due be handled.
    platform::test::AdvanceClock(999);
    platform::test::RunUntilIdle();
    EXPECT_EQ(form.checked, 0);
    platform::test::AdvanceClock(2);
    platform::test::RunUntilIdle();
    EXPECT_EQ(form.checked, 1);
    EXPECT_EQ(Error(), "Nope\n");
    EXPECT_NE(edit.GetDrawFlags(2), 0);
    edit.SetWindowText(u"A");
    EXPECT_EQ(edit.GetCount(), 1); // a dirty edit checks first
    EXPECT_EQ(edit.GetDrawFlags(2), 0);
}

TEST_F(SQLEditListTest, LoadJoinsTheLinkedNamesByNameAndSkipsMissingRows) {
    EXPECT_EQ(edit.Load(u"10"), 1);
    CString text;
    edit.GetWindowText(text);
    EXPECT_EQ(text, CString(u"A; B"));
    // Loading leaves the edit dirty: the text it put in has still to pass a check.
    EXPECT_EQ(edit.IsEditDirty(), 1);
}

// Group 2 holds only C, which is row 5. New and A are therefore added to that group as rows 6 and
// 7, although group 1 has an A already, and 5,6,7 replace the old links 1,2,99.
TEST_F(SQLEditListTest, SaveReplacesTheLinksAndAutoAddCreatesTheRowsInTheGroup) {
    edit.SetGroupID(2);
    edit.EnableAutoAdd(1);
    edit.SetWindowText(u"C;New;A");
    EXPECT_EQ(edit.GetCount(), 3) << "names to add count as places";
    EXPECT_EQ(edit.CheckList(1, 0), 1);
    ASSERT_EQ(edit.Save(u"10", 1), 1) << Errors();
    EXPECT_EQ(Value(u"SELECT GROUP_CONCAT(CONCAT(cName,':',nGroupID) ORDER BY ROWID) FROM dir WHERE ROWID>5"),
              "New:2,A:2");
    EXPECT_EQ(Links(10), "5,6,7");
    EXPECT_EQ(Links(11), "5");

    // An empty list is valid, so this save deletes the links and inserts none.
    edit.SetWindowText(u"");
    ASSERT_EQ(edit.Save(u"10", 1), 1);
    EXPECT_EQ(Links(10), "");
}

TEST_F(SQLEditListTest, AnInvalidTextOrAFailedAddKeepsTheOldLinks) {
    // The trigger refuses only the name Bad, so New is inserted first and the save fails midway,
    // with a row already added that has to be undone.
    Run(u"CREATE TRIGGER dir_refuse BEFORE INSERT ON dir FOR EACH ROW "
        u"BEGIN IF NEW.cName = 'Bad' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'; END IF; END");
    // Auto-add is still off here, so the unknown name makes the text invalid and the save stops
    // with the links untouched.
    edit.SetWindowText(u"A;Nope");
    EXPECT_EQ(edit.Save(u"10", 1), 0);
    EXPECT_EQ(Links(10), "1,2,99");

    edit.EnableAutoAdd(1);
    edit.SetWindowText(u"New;Bad");
    EXPECT_EQ(edit.Save(u"10", 1), 0);
    EXPECT_EQ(Error(), "Bad\n");
    EXPECT_EQ(Links(10), "1,2,99");
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM dir"), "5") << "the added name goes with the failed save";
    // The refused insert was expected, so the error it left is dropped.
    app.ClearErrors();

    platform::test::RunUntilIdle();
    // From here to the end of the test this name hides the fixture's table pointer dir.
    const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
    const std::filesystem::path out = std::filesystem::path(dir != nullptr ? dir : "test-output");
    std::filesystem::create_directories(out);
    ExpectDrawnWindowSound(form.GetSafeHwnd());
    EXPECT_TRUE(
        platform::SaveTopLevelWindowPng(form.GetSafeHwnd(), (out / "SQLEditListError.png").string().c_str()));
}

// With the flag 1 a disabled edit is taken as empty: its unknown name passes the check, and the
// save leaves no links.
TEST_F(SQLEditListTest, ADisabledEditWithTheCheckFlagOnlyClearsTheLinks) {
    edit.SetWindowText(u"Nope");
    edit.EnableWindow(FALSE);
    EXPECT_EQ(edit.CheckList(1, 0), 1);
    EXPECT_EQ(edit.Save(u"10", 0), 1) << "without the flag a disabled edit saves what it has";
    EXPECT_EQ(Links(10), "");
    // Puts a link back so that the next save has something to delete; without it the empty result
    // would prove nothing.
    Run(u"INSERT INTO dirlinks VALUES (10,1)");
    EXPECT_EQ(edit.Save(u"10", 1), 1);
    EXPECT_EQ(Links(10), "");
}

// The save runs inside the transaction opened here. Its links, 5 for C and 6 for the new row, can
// be read on the same connection until Rollback takes both the links and the row away.
TEST_F(SQLEditListTest, TheEnclosingTransactionUndoesTheLinksAndTheAddedRows) {
    edit.EnableAutoAdd(1);
    edit.SetWindowText(u"C;New");
    ASSERT_TRUE(SQL().StartTransaction());
    ASSERT_EQ(edit.Save(u"10", 1), 1) << Errors();
    EXPECT_EQ(Links(10), "5,6");
    ASSERT_TRUE(SQL().Rollback());
    EXPECT_EQ(Links(10), "1,2,99");
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM dir"), "5");
}

} // namespace
