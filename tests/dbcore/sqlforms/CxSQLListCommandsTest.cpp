// The SQL list's commands over a generated folder table: the open command on path, folder and
// ordinary rows, answers to a pending request and to select mode, the context menu, the key table
// and a "direct" query that opens the folder of its row.

#include "dbcore/sqlforms/CxSQLListCtrl.h"

#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/forms/CxSelWindow.h"
#include "platform/afx/CMenu.h"
#include "platform/win/test/TestDriver.h"
#include "tests/dbcore/sqlforms/SQLListFixture.h"

#include <string>
#include <vector>

namespace {

using namespace sqllisttest;

// Gets the row the user chose in select mode.
class Requester : public CxSelRequester {
public:
    std::vector<LONG> chosen;
    void OnSelect(LONG nID, LPCWSTR) override { chosen.push_back(nID); }
};

// Gets what is answered to its handle.
class AnswerReceiver : public CxAppQuery {
public:
    AnswerReceiver() : CxAppQuery(tokenAnyEvent, 10) {}
    std::vector<std::string> answers;
    AQR ProcessAppQuery(UINT nToken, LPCWSTR, LPCWSTR& pszArguments, AQED*) override {
        // Takes only direct answers and leaves other tokens to other receivers, although it is
        // registered for any event.
        if (nToken != tokenDirect)
            return aqrNotHandled;
        answers.push_back(CString(pszArguments != nullptr ? pszArguments : u"").ToUtf8());
        return aqrStop;
    }
};

// A list whose subclass runs change and copy, recording what it ran.
class ChangingList : public CxSQLListCtrl {
public:
    std::vector<UINT> ran;
    // Claiming both commands is what makes the list offer them: the copy command appears in the
    // context menu only because of this answer.
    CCoWnd* CanProcessCommand(UINT nID) override {
        if (nID == eaChangeRecord || nID == eaCopyRecord)
            return this;
        return CxSQLListCtrl::CanProcessCommand(nID);
    }
    void ProcessCommand(UINT nID) override {
        // Change and copy are only recorded, so no form opens; the other commands run as in the
        // base list.
        if (nID == eaChangeRecord || nID == eaCopyRecord)
            ran.push_back(nID);
        else
            CxSQLListCtrl::ProcessCommand(nID);
    }
};

// Builds the context menu in the steps a host would use and returns its command IDs in order, with
// 0 for a separator. The items of the second step are added only when bAfter is set.
std::vector<UINT> MenuIDs(CxSQLListCtrl& l, bool bAfter) {
    CMenu menu;
    menu.CreatePopupMenu();
    int nCount = 0;
    // The last argument names the window the menu is built for. The list adds its items only when
    // that window is itself.
    l.OnCreateContextMenuBefore(&menu, nCount, &l);
    if (bAfter)
        l.OnCreateContextMenuAfter(&menu, nCount, &l);
    std::vector<UINT> ids;
    for (int i = 0; i < menu.GetMenuItemCount(); ++i)
        ids.push_back(menu.GetMenuItemID(i));
    return ids;
}

class SQLListCommandsTest : public SQLListTest {
protected:
    // Shows the folder and waits until its rows are in.
    bool ShowFolder(CxSQLListCtrl& l, long nFolder, size_t nPath) {
        // nPath is the number of path rows expected above the folder's content: 0 at the top and 3
        // for folder 17, which lies at 1 > 5 > 17.
        l.SetFolderID(nFolder);
        return Settle([&] { return l.GetPathRows().size() == nPath && Ready(l); });
    }
    void Enter(CxSQLListCtrl& l) {
        // The key comes back to the host as a command, and the host passes it on to the router.
        // Without this the command would be recorded but not run.
        host.router = &l;
        l.SetFocus();
        platform::test::PressKey(VK_RETURN);
        platform::test::RunUntilIdle();
    }
};

TEST_F(SQLListCommandsTest, EnterGoesUpThePathOrIntoAFolder) {
    Generate(2000);
    TestList& l = MakeList(true);
    ASSERT_TRUE(Loaded());
    struct Case {
        const char* title;
        long shown;
        size_t path;
        int row; // the list position Enter is pressed on
        long folderAfter;
        size_t pathAfter;
        // The row selected after the move. Going up selects the folder just left, so the user
        // keeps their place in the parent.
        long selectedAfter;
    };
    const Case cases[] = {
        // 1 > 5 > 17: the first path row goes to the top and selects folder 1 there.
        {"first path row", 17, 3, 0, 0, 0, 1},
        {"third path row", 17, 3, 2, 5, 2, 17},
        // Folders come first at the top: position 0 is folder 1.
        {"folder row", 0, 0, 0, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        ASSERT_TRUE(ShowFolder(l, c.shown, c.path));
        ASSERT_TRUE(l.IMSelectItem(c.row));
        Enter(l);
        ASSERT_TRUE(Settle([&] {
            return l.GetFolderID() == c.folderAfter && l.GetPathRows().size() == c.pathAfter && Ready(l);
        }));
        EXPECT_EQ(l.IMGetSelectedID(), c.selectedAfter);
    }
    // One command for each case: Enter reaches the list as ID_LIST_SELECT through the host and is
    // not sent twice.
    EXPECT_EQ(std::count(host.commands.begin(), host.commands.end(), ID_LIST_SELECT), 3);
}

// In select mode the same command has two outcomes: on a folder it opens the folder and the
// requester hears nothing, on an ordinary row it passes the row's ROWID to the requester.
TEST_F(SQLListCommandsTest, SelectModeGetsOrdinaryRowsAndFoldersStillOpen) {
    Generate(500);
    TestList& l = MakeList(true);
    ASSERT_TRUE(Loaded());
    Requester requester;
    l.StartSelectMode(&requester, u"", -1);
    ASSERT_TRUE(l.IsSelectMode());
    EXPECT_EQ(l.IsTrackMode(), 1);
    ASSERT_TRUE(l.IMSelectItem(0)); // folder 1
    ASSERT_NE(l.CanProcessCommand(ID_LIST_SELECT), nullptr);
    l.ProcessCommand(ID_LIST_SELECT);
    ASSERT_TRUE(Settle([&] { return l.GetFolderID() == 1 && Ready(l); }));
    // Opening folder 1 must not count as a choice.
    EXPECT_TRUE(requester.chosen.empty());
    // Below the path row and folders 5..7 lies the first row of folder 1.
    const auto first =
        Run(u"SELECT ROWID FROM items WHERE nParent=1 AND bFolder=0 ORDER BY cName, ROWID LIMIT 1");
    ASSERT_FALSE(first.empty());
    const long nRow = std::stol(first[0][0].value_or("0"));
    // The position is looked up from the ROWID because path and folder rows come before the
    // ordinary ones.
    ASSERT_TRUE(l.IMSelectItem(l.IMGetItemPos(nRow)));
    l.ProcessCommand(ID_LIST_SELECT);
    EXPECT_EQ(requester.chosen, std::vector<LONG>{static_cast<LONG>(nRow)});
}

TEST_F(SQLListCommandsTest, APendingAnswerKeyIsAnsweredOnceWithTheOpenedRow) {
    Generate(2000);
    ChangingList& l = MakeOther<ChangingList>(false);
    ASSERT_TRUE(Settle([&] { return Ready(l); }));
    AnswerReceiver receiver;
    // The receiver's handle, written as text, serves as the answer key; the list uses it to
    // address the answer to this receiver.
    const CString key(std::to_string(receiver.GetAppQueryHandle()).c_str());
    LPCWSTR args = nullptr;
    // The query has the form key:ROWID. The string must outlive the call, since args points into
    // its buffer.
    const CString query = key + u":1500";
    args = query.GetString();
    EXPECT_EQ(l.ProcessAppQuery(tokenDirect, u"", args, nullptr), CxAppQuery::aqrStop);
    // Track mode is on for as long as an answer is owed and goes off once it has been given.
    EXPECT_EQ(l.IsTrackMode(), 1);
    ASSERT_TRUE(Settle([&] { return l.IMGetSelectedID() == 1500; }));
    // With an answer pending, Enter sends the selected ROWID to the receiver in place of running
    // the change command, so ran stays empty.
    Enter(l);
    platform::test::RunUntilIdle();
    EXPECT_EQ(receiver.answers, std::vector<std::string>{"1500"});
    EXPECT_TRUE(l.GetAnswerKey().IsEmpty());
    EXPECT_EQ(l.IsTrackMode(), 0);
    EXPECT_TRUE(l.ran.empty());
    // Once answered, Enter is a change again.
    Enter(l);
    // The count stays at one, because the key was cleared with the first answer and the second
    // Enter finds nothing to reply to.
    EXPECT_EQ(receiver.answers.size(), 1u);
    EXPECT_EQ(l.ran, std::vector<UINT>{eaChangeRecord});
}

TEST_F(SQLListCommandsTest, ADirectQuerySelectsItsRowInTheFolderThatHoldsIt) {
    Generate(500);
    TestList& l = MakeList(true);
    ASSERT_TRUE(Loaded());
    // The row lies three folders deep while the list stands at the top, so the list has to find
    // and open folder 17 before it can select the row.
    const auto row = Run(u"SELECT ROWID FROM items WHERE nParent=17 AND bFolder=0 LIMIT 1");
    ASSERT_FALSE(row.empty());
    const long nRow = std::stol(row[0][0].value_or("0"));
    const CString query = u"key:" + CString(std::to_string(nRow).c_str());
    LPCWSTR args = query.GetString();
    EXPECT_EQ(l.ProcessAppQuery(tokenDirect, u"", args, nullptr), CxAppQuery::aqrStop);
    ASSERT_TRUE(Settle([&] { return l.GetFolderID() == 17 && l.GetPathRows().size() == 3 && Ready(l); }));
    EXPECT_EQ(l.IMGetSelectedID(), nRow);
    // The key is kept because no row has been opened yet to answer it.
    EXPECT_EQ(l.GetAnswerKey(), u"key");
    // Positions 0 to 2 belong to the path rows 1, 5 and 17, so an ordinary row cannot stand above
    // position 3.
    EXPECT_GE(l.IMGetItemPos(nRow), 3);
}

TEST_F(SQLListCommandsTest, TheMenuOffersWhatTheListAndItsSubclassCanRun) {
    Generate(50);
    constexpr UINT kSep = 0;
    TestList& plain = MakeList(false);
    // The plain list offers no copy, since nothing in it runs that command, and no folder
    // commands, since it has no folders. Search comes from the second step of the menu.
    EXPECT_EQ(MenuIDs(plain, true),
              (std::vector<UINT>{eaAddRecord, eaChangeRecord, kSep, eaRemoveRecord, ID_SQLLIST_SEARCH}));
    EXPECT_EQ(plain.CanProcessCommand(ID_SQLLIST_GROUPING), nullptr);
    EXPECT_EQ(plain.CanProcessCommand(ID_SQLLIST_SEARCH), &plain);

    TestList& folders = MakeList(true);
    EXPECT_EQ(MenuIDs(folders, false),
              (std::vector<UINT>{eaAddRecord, ID_CREATE_FOLDER, eaChangeRecord, kSep, eaRemoveRecord, kSep,
                                 ID_SQLLIST_GROUPING, ID_SQLLIST_MOVE}));
    ChangingList& copying = MakeOther<ChangingList>(false);
    EXPECT_EQ(MenuIDs(copying, false),
              (std::vector<UINT>{eaAddRecord, eaCopyRecord, eaChangeRecord, kSep, eaRemoveRecord}));
    // A menu built for another window gets nothing of the list.
    CMenu menu;
    menu.CreatePopupMenu();
    int nCount = 0;
    folders.OnCreateContextMenuBefore(&menu, nCount, &host);
    EXPECT_EQ(menu.GetMenuItemCount(), 0);
}

TEST_F(SQLListCommandsTest, CtrlGSwitchesGroupingThroughTheKeyTable) {
    Generate(300);
    TestList& l = MakeList(true);
    ASSERT_TRUE(Loaded());
    // The state is 2 while the list is grouped by folders and 0 once it is flat.
    EXPECT_EQ(l.GetCoCommandState(ID_SQLLIST_GROUPING), 2u);
    struct Key {
        int vk;
        UINT command;
    };
    // Only grouping is run: the host hands on the last command.
    for (const Key& key :
         {Key{'M', ID_SQLLIST_MOVE}, Key{'F', ID_SQLLIST_SEARCH}, Key{'G', ID_SQLLIST_GROUPING}}) {
        SCOPED_TRACE(key.vk);
        // For the other two keys the router is null, so the host only records the command and
        // neither the move nor the search starts. Grouping comes last because it reloads the list.
        host.router = key.command == ID_SQLLIST_GROUPING ? &l : nullptr;
        // WM_KEYDOWN carries only the key itself, so Ctrl has to be held down in the keyboard
        // state when the accelerator is looked up.
        platform::test::KeyDown(VK_CONTROL);
        platform::test::RunUntilIdle();
        MSG msg{};
        msg.hwnd = l.m_hWnd;
        msg.message = WM_KEYDOWN;
        msg.wParam = static_cast<WPARAM>(key.vk);
        // Empties the record, so that the comparison below sees just the command of this key.
        host.commands.clear();
        // A result of 1 means that the key was taken; the command itself is then checked in the
        // host's record.
        EXPECT_EQ(l.CoTranslateAccelerator(host.m_hWnd, &msg), 1);
        platform::test::KeyUp(VK_CONTROL);
        platform::test::RunUntilIdle();
        EXPECT_EQ(host.commands, std::vector<UINT>{key.command});
    }
    host.router = nullptr;
    // Flat: no folder rows, and the command shows unticked.
    ASSERT_TRUE(Settle([&] { return l.GetGroupingMode() == 0 && Ready(l); }));
    EXPECT_EQ(l.GetCoCommandState(ID_SQLLIST_GROUPING), 0u);
    // Flat mode counts the 300 ordinary rows alone, with neither folders nor path rows.
    EXPECT_EQ(l.IMGetItemCount(), 300);
    EXPECT_FALSE(l.IsFolderItem(0));
    MSG insert{};
    insert.hwnd = l.m_hWnd;
    insert.message = WM_KEYDOWN;
    // Insert works without Ctrl. The router is null by now, so the add command is recorded and no
    // record is added.
    insert.wParam = VK_INSERT;
    host.commands.clear();
    EXPECT_EQ(l.CoTranslateAccelerator(host.m_hWnd, &insert), 1);
    EXPECT_EQ(host.commands, std::vector<UINT>{eaAddRecord});
}

} // namespace
