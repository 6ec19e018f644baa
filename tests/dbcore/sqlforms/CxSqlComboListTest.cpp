// The directory combo over a small folder table: finding the row of a typed title, showing a row,
// its list and tree drop-downs, the directory button and its answers, data exchange, the cached
// variant and the information combo.
#include "dbcore/sqlforms/CxSqlComboList.h"

#include <gtest/gtest.h>

#include "dbcore/sqlaccess/CxSQLBg.h"
#include "dbcore/sqlforms/CxSqlComboListPopups.h"
#include "dbcore/sqlforms/vdbRecord.h"
#include "pelmarlib/core/BuiltinEnums.h"
#include "pelmarlib/core/CxStringString.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "pelmarlib/forms/CDXX.h"
#include "pelmarlib/forms/CxDialog.h"
#include "pelmarlib/forms/CxDialogControl.h"
#include "pelmarlib/forms/DXForm.h"
#include "platform/win/sys/Monitors.h"
#include "tests/dbcore/SQLFixture.h"
#include "tests/pelmarlib/controls/ComboTestSupport.h"
#include "tests/pelmarlib/dbmodel/SchemaFixture.h"

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;

// One id serves both kinds of control: the combos that MakeCombo creates and the plain EDIT item
// that the exchange tests put on the form. ComboForm filters WM_COMMAND by it, so a control made
// under another id would leave no trace in codes.
constexpr UINT kComboID = 300;

// Rows of the directory (ROWID, title, folder, parent, hidden).
//   1 Склад (folder)        2 Аптека (in 1)         9 Вокзал (in 1)
//   3 Больница              4 Иванов                5 Иванов
//   6 O'Brien               7 C:\dir                8 Скрытый (hidden)
//   10.. Запись 01..Запись 20
class DirTable : public CxTable {
public:
    using CxTable::CxTable;
    TableTypes GetTableType() override { return type; }
    // The tests set the link before they make the combo, because they look for the directory
    // button straight after creation.
    void SetOpenURL(LPCTSTR pszURL) { m_sOpenURL = pszURL; }
    TableTypes type = ttList;
};

// The condition is a public member, so a test can change the answer while the filter is already
// attached. The tests keep filters on their stack, so a filter has to be removed, or the combo
// destroyed, before the test function returns.
class TextFilter : public CxSQLFilter {
public:
    explicit TextFilter(LPCTSTR pszCondition) : condition(pszCondition) {}
    CString OnApplyFilter(CxExecuter*, int) override { return condition; }
    CString condition;
};

// A form that keeps what its combo tells it.
class ComboForm : public cowndtest::CCoTestForm {
public:
    std::vector<UINT> codes;
    std::vector<WPARAM> xcommands;

protected:
    // Both records are taken before the base class handles the message, and the base result is
    // returned unchanged. A nonzero lParam separates a control's notification from a menu or
    // accelerator command; the notification code is the high word of wParam.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COMMAND && LOWORD(wParam) == kComboID && lParam != 0)
            codes.push_back(HIWORD(wParam));
        if (message == WM_XCOMMAND)
            xcommands.push_back(wParam);
        return cowndtest::CCoTestForm::WindowProc(message, wParam, lParam);
    }
};

// Containers for the directory button: a modal library dialog and an embedded form.
class ModalDialog : public CxDialog {
public:
    // Made without a template id and then created as an ordinary child window by CreateEx. Only
    // the answer of IsModal makes it count as modal; no modal loop runs in these tests.
    ModalDialog() : CxDialog(0u) {}
    int IsModal() override { return 1; }
};
class EmbeddedForm : public CxDialogControl {
public:
    // Made by code here, not over a template placeholder: it keeps its window.
    EmbeddedForm() : CxDialogControl(0u) { m_bCreatedByCode = 1; }
};

// A thin adapter that gives CDXX the form to exchange with. It keeps a plain pointer and does not
// own the form, so the form must outlive it.
class CRecordForm : public CDXForm {
public:
    explicit CRecordForm(CCoWndEx* pCo) : m_pCo(pCo) {}
    CCoWndEx* GetDXCoWndEx() override { return m_pCo; }
    int DoDXForm() override { return 0; }
    void ReleaseDXForm() override {}

private:
    CCoWndEx* m_pCo;
};

// A journal standing in select mode for a requester.
class Journal : public CxSelWindow {
public:
    using CxSelWindow::ReturnSelect;
};

// Receives the queries of the directory's open link.
class LinkCatcher : public CxAppQuery {
public:
    explicit LinkCatcher(UINT nToken) : CxAppQuery(nToken, 1) {}
    // The argument text is copied before the pointer moves, then the pointer is advanced over the
    // whole rest, so the query counts as fully consumed. For the link testdir:%d:%d and row 4 the
    // stored text is the combo's handle, a colon and 4.
    AQR ProcessAppQuery(UINT, LPCWSTR, LPCWSTR& pszArguments, AQED*) override {
        args.push_back(CString(pszArguments).ToUtf8());
        pszArguments += CString(pszArguments).GetLength();
        return aqrStop;
    }
    std::vector<std::string> args;
};

// Shared ground for the combo tests: a schema table described in code, the matching database
// table, a visible form and at most one combo at a time. The helpers work on whatever combo holds
// now, so MakeCombo, or an own creation as in the exchange tests, must come before Type, Text,
// List or the click helpers.
class SqlComboTest : public SQLFixture {
protected:
    void SetUp() override {
        SQLFixture::SetUp();
        table = std::make_unique<DirTable>(u"dirs", u"Справочник", u"Dirs");
        rowid = table->RegisterField(1, u"ROWID", u"Код", ftROWID);
        name = table->RegisterField(2, u"cName", u"Название", ftString | ftSelect);
        folder = table->RegisterField(3, u"bFolder", u"Папка", ftFolder);
        parent = table->RegisterField(4, u"nParent", u"Родитель", ftGroup);
        hidden = table->RegisterField(5, u"bHidden", u"Скрыт", ftHidden);
        Run(u"CREATE TABLE dirs (ROWID INT AUTO_INCREMENT PRIMARY KEY, cName VARCHAR(60), bFolder INT "
            u"DEFAULT 0,"
            u" nParent INT, bHidden INT DEFAULT 0)");
        // Explicit ROWIDs let the tests name rows by number. Two values test quoting: the doubled
        // quote is stored as O'Brien, and the four backslashes of the literal reach the server as
        // two and are stored as the single one of C:\dir.
        Run(u"INSERT INTO dirs (ROWID, cName, bFolder, nParent, bHidden) VALUES (1,'Склад',1,0,0),"
            u"(2,'Аптека',0,1,0),(3,'Больница',0,0,0),(4,'Иванов',0,0,0),(5,'Иванов',0,0,0),"
            u"(6,'O''Brien',0,0,0),(7,'C:\\\\dir',0,0,0),(8,'Скрытый',0,0,1),(9,'Вокзал',0,1,0)");
        // These rows take the next free numbers, 10 to 29, so row 27 is 'Запись 18'. The two-digit
        // format makes alphabetical order equal numeric order, and the number of rows makes the
        // drop-downs long enough to scroll.
        for (int i = 1; i <= 20; ++i) {
            CString s;
            s.Format(u"INSERT INTO dirs (cName, nParent) VALUES ('Запись %02d', 0)", i);
            Run(s);
        }
        // A second connection for the background queries. SetBackgroundSQL gets a bare pointer
        // while the fixture keeps ownership, which is why TearDown withdraws the pointer before it
        // releases the connection.
        background = Connect();
        SetBackgroundSQL(background.get());
        const LPCWSTR cls = PelmarRegisterWndClass(u"SqlComboTestForm", 0, nullptr,
                                                   reinterpret_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        ASSERT_TRUE(
            form.CreateEx(0, cls, u"form", WS_POPUP | WS_VISIBLE, CRect(100, 100, 500, 400), nullptr, 0));
    }
    // The order follows who points to whom: the combo goes before the form and the table it was
    // given, and the background pointer is cleared before its connection dies. The handle is
    // checked because some tests destroy the combo's window, or the whole combo, themselves.
    // ResetMonitors undoes the screen layout one test sets.
    void TearDown() override {
        if (combo != nullptr && combo->GetSafeHwnd() != nullptr)
            combo->DestroyWindow();
        combo.reset();
        form.DestroyWindow();
        SetBackgroundSQL(nullptr);
        background.reset();
        table.reset();
        platform::ResetMonitors();
        SQLFixture::TearDown();
    }

    // Creates a combo of the wanted class and hands it to the fixture, which drops the previous
    // one. The typed reference is for members of the derived class; the other helpers reach the
    // same object through combo. It stays valid only until the next MakeCombo or reset.
    template <class C = CxSqlComboList>
    C& MakeCombo(CWnd* pParent = nullptr, CRect rect = CRect(10, 10, 210, 31)) {
        auto* p = new C;
        combo.reset(p);
        EXPECT_TRUE(p->Create(pParent != nullptr ? pParent : &form, rect, kComboID));
        p->SetCoParent(&form);
        p->SetControlInfo(table.get());
        // Setting up may touch the modified flag; clearing it last means a later IsModified speaks
        // only of what the test did.
        form.SetModify(0);
        return *p;
    }
    // Writes into the edit part, as a user's typing would, and not through the combo's own
    // SetWindowText. Typing can open the drop-down, so tests that only want the row of a text call
    // HideList afterwards.
    void Type(LPCWSTR pszText) { combo->GetEditPart()->SetWindowText(pszText); }
    std::string Text() {
        CString s;
        combo->GetWindowText(s);
        return s.ToUtf8();
    }
    // Two clocks are at work: the test clock is moved on by 60 each round so that timers fire,
    // while the limit of 20 seconds is real time, because database answers come from a real
    // server. The short sleep leaves time for that work. The condition is called many times, so it
    // must have no side effects; false means the time ran out.
    bool Settle(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < until) {
            platform::test::AdvanceClock(60);
            platform::test::RunUntilIdle();
            if (done())
                return true;
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }
    // Lets the deferred reloads (sizes, scroll bars) run.
    static void Pump(int nRounds) {
        // A fixed number of rounds with no condition and no sleep. It suits work that waits only
        // for timers and messages; for a database answer use Settle.
        for (int i = 0; i < nRounds; ++i) {
            platform::test::AdvanceClock(60);
            platform::test::RunUntilIdle();
        }
    }
    // Null both when no drop-down is open and when the open one is a tree. Closing the drop-down
    // can end the object, so callers ask again after each step and do not keep the pointer.
    CxSqlComboListList* List() { return dynamic_cast<CxSqlComboListList*>(combo->GetList()); }
    CxSqlComboListTree* Tree() { return dynamic_cast<CxSqlComboListTree*>(combo->GetList()); }
    // Asks for at least one row as well as a ready sort table, because the count may arrive later.
    // A list that is rightly empty would therefore run into the time limit and give false.
    bool ListLoaded() {
        return Settle([this] {
            return List() != nullptr && List()->IsSortTableReady() && List()->IMGetItemCount() > 0;
        });
    }
    // The ids the open list drop-down shows, in order.
    std::vector<long> ListIDs() {
        std::vector<long> ids;
        for (int i = 0; List() != nullptr && i < List()->IMGetItemCount(); ++i)
            ids.push_back(List()->IMGetItemID(i));
        return ids;
    }
    // Scrolls the row into view before its rectangle is read, since the click is sent in client
    // coordinates. A failed ASSERT here leaves only this helper, not the calling test, so the
    // caller still has to check what the click achieved.
    void ClickListRow(long nID) {
        CxSqlComboListList* pList = List();
        ASSERT_NE(pList, nullptr);
        const int nPos = pList->IMGetItemPos(nID);
        ASSERT_GE(nPos, 0);
        pList->EnsureVisible(nPos);
        const CRect r = pList->GetItemRect(nPos, 0, gorItem);
        pList->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.left + 20, r.CenterPoint().y));
        pList->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(r.left + 20, r.CenterPoint().y));
    }
    // The last argument of GetItemRect asks for the label's rectangle alone, so the centre lies on
    // the text and not on the expand button. The item must already be loaded; callers wait for
    // FindByROWID first.
    void ClickTreeRow(long nID) {
        CxSqlComboListTree* pTree = Tree();
        ASSERT_NE(pTree, nullptr);
        HTREEITEM h = pTree->FindByROWID(nID);
        ASSERT_NE(h, nullptr);
        pTree->EnsureVisible(h);
        CRect r;
        ASSERT_TRUE(pTree->GetItemRect(h, &r, TRUE));
        pTree->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.CenterPoint().x, r.CenterPoint().y));
        pTree->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(r.CenterPoint().x, r.CenterPoint().y));
    }

    SchemaFixture schema;
    std::unique_ptr<DirTable> table;
    CxField* rowid = nullptr;
    CxField* name = nullptr;
    CxField* folder = nullptr;
    CxField* parent = nullptr;
    CxField* hidden = nullptr;
    std::unique_ptr<CxMySQL> background;
    ComboForm form;
    // Declared after the form and the table, so even without TearDown the combo would be destroyed
    // before the objects it points to.
    std::unique_ptr<CxSqlComboList> combo;
};

// ---- the row of a typed title

TEST_F(SqlComboTest, ATypedTitleFindsItsRow) {
    MakeCombo();
    // An id of -1 has two meanings, told apart by the flag: blank text is no row and no error (0),
    // unknown text is an error (1). Trailing spaces are ignored, but a leading space makes a
    // different title.
    struct Case {
        const char16_t* text;
        long id;
        int notFound;
    } const cases[] = {
        {u"Больница", 3, 0}, {u"Больница   ", 3, 0}, {u" Больница", -1, 1},
        {u"O'Brien", 6, 0},  {u"C:\\dir", 7, 0},     {u"", -1, 0},
        {u"   ", -1, 0},     {u"Нет такого", -1, 1}, {u"Иванов", 4, 0}, // two rows carry it: the lower ROWID
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.text).ToUtf8());
        Type(c.text);
        combo->HideList();
        // Starts at a value that GetRowID does not give, so the cases expecting 0 also prove that
        // the flag was written.
        int bNotFound = -1;
        EXPECT_EQ(combo->GetRowID(&bNotFound), c.id);
        EXPECT_EQ(bNotFound, c.notFound);
    }
    // The text of the last case is still in the edit part; the flag's pointer may be null.
    EXPECT_EQ(combo->GetRowID(nullptr), 4);
}

// Names imported from another organisation carry a suffix after a backquote: shown without it,
// found by what is shown, the own row first.
TEST_F(SqlComboTest, ImportedNamesAreShownAndFoundWithoutTheirSuffix) {
    name->SetFlag(xtfFolderName);
    // Rows 41 and 42 look the same once the suffix is hidden, and 41 has the lower ROWID, so
    // finding 42 shows that the row without a suffix wins over the order of ids. The underscore in
    // row 43 is a wildcard in SQL patterns.
    Run(u"INSERT INTO dirs (ROWID, cName) VALUES (40,'Презерватив`1.2'),(41,'Шприц`3.7'),(42,'Шприц'),"
        u"(43,'a_b`1.1')");
    MakeCombo();
    // The full stored text still finds the suffixed row, while a mere beginning such as 'Презерв'
    // finds nothing. The last two cases guard against pattern matching: 'a%b' would hit row 43 if
    // the typed text were a pattern, 'aXb' if the stored name were one.
    struct Case {
        const char16_t* text;
        long id;
    } const cases[] = {
        {u"Презерватив", 40}, {u"Шприц", 42}, {u"Шприц`3.7", 41}, {u"Презерв", -1},
        {u"a_b", 43},         {u"a%b", -1},   {u"aXb", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.text).ToUtf8());
        Type(c.text);
        combo->HideList();
        EXPECT_EQ(combo->GetRowID(nullptr), c.id);
    }
    EXPECT_EQ(combo->Select(40L), 1);
    EXPECT_EQ(Text(), "Презерватив");
    EXPECT_EQ(combo->GetRowID(nullptr), 40);
    // The text shown is now the same as that of row 42, and typing it gives 42 as in the table
    // above. Getting 41 back therefore proves that the combo remembers the chosen id and does not
    // look the text up again.
    EXPECT_EQ(combo->Select(41L), 1);
    EXPECT_EQ(Text(), "Шприц");
    EXPECT_EQ(combo->GetRowID(nullptr), 41) << "the chosen imported row stays while its text is unchanged";
    combo->ShowList(0);
    ASSERT_TRUE(ListLoaded());
    for (long nID : {40L, 41L}) {
        const int nPos = List()->IMGetItemPos(nID);
        ASSERT_GE(nPos, 0);
        CxString text;
        List()->IMGetItemText(nPos, 0, text);
        EXPECT_EQ(CString(text).Find(u'`'), -1) << CString(text).ToUtf8();
    }
}

TEST_F(SqlComboTest, AFilterThatExcludesARowMakesItsTitleUnknown) {
    MakeCombo();
    TextFilter notThree(u"{TABLE}.ROWID<>3");
    combo->AddFilter(&notThree, 0);
    Type(u"Больница");
    combo->HideList();
    int bNotFound = 0;
    EXPECT_EQ(combo->GetRowID(&bNotFound), -1);
    EXPECT_EQ(bNotFound, 1);
    // The text is not typed again, so the next answer shows that a failed lookup is not kept once
    // the filters change. The removal is needed anyway: the filter is a local object and the combo
    // lives until TearDown.
    combo->RemoveFilter(&notThree);
    EXPECT_EQ(combo->GetRowID(&bNotFound), 3);
}

TEST_F(SqlComboTest, TheChosenOfTwoEqualTitlesStaysUntilTheTextChanges) {
    MakeCombo();
    // Chosen in the drop-down: the second of the two.
    combo->ShowList(0);
    ASSERT_TRUE(ListLoaded());
    // Sent directly in place of a click, with the ROWID in wParam. Row 5 is the useful choice,
    // since looking up its title would give 4.
    combo->SendMessage(WM_COMBOSELECT, 5, 0);
    EXPECT_EQ(combo->GetList(), nullptr);
    EXPECT_EQ(Text(), "Иванов");
    EXPECT_EQ(combo->GetRowID(nullptr), 5);
    // A changed text is looked up again.
    Type(u"Иванов ");
    combo->HideList();
    EXPECT_EQ(combo->GetRowID(nullptr), 4);
}

// ---- showing a row

TEST_F(SqlComboTest, SelectShowsRowsRefusesFoldersAndClearsForMissingOnes) {
    MakeCombo();
    EXPECT_EQ(combo->Select(3L), 1);
    EXPECT_EQ(Text(), "Больница");
    EXPECT_TRUE(form.IsModified());
    form.SetModify(0);
    EXPECT_EQ(combo->Select(3L), 1);
    EXPECT_FALSE(form.IsModified()) << "the same row again is no change";
    // A refused folder leaves the old row and text in place. A missing id, in the loop below, also
    // answers 0 but empties the combo.
    EXPECT_EQ(combo->Select(1L), 0) << "a folder";
    EXPECT_EQ(Text(), "Больница");
    EXPECT_EQ(combo->GetRowID(nullptr), 3);
    EXPECT_EQ(combo->Select(2L), 1);
    EXPECT_TRUE(form.IsModified());
    for (long nID : {999L, 0L, -4L}) {
        SCOPED_TRACE(nID);
        // Fills the combo again on each round; otherwise only the first id would show that the
        // text is cleared.
        combo->Select(3L);
        EXPECT_EQ(combo->Select(nID), 0);
        EXPECT_EQ(Text(), "");
        EXPECT_EQ(combo->GetRowID(nullptr), -1);
    }
}

TEST_F(SqlComboTest, HiddenRowsAreListedOnlyAfterTheComboShowedOne) {
    Run(u"UPDATE dirs SET bHidden=NULL WHERE ROWID=3"); // no flag is no hiding
    MakeCombo();
    combo->ShowList(0);
    ASSERT_TRUE(ListLoaded());
    std::vector<long> ids = ListIDs();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 8L), 0);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 3L), 1);
    combo->HideList();
    EXPECT_EQ(combo->GetShowHidden(), 0);
    // Showing one hidden row switches hidden rows on for the combo's drop-downs, and choosing an
    // ordinary row afterwards does not switch them off. The loop opens the list twice to show that
    // closing it does not either.
    combo->Select(8L);
    EXPECT_EQ(combo->GetShowHidden(), 1);
    combo->Select(3L);
    for (int i = 0; i < 2; ++i) {
        combo->ShowList(0);
        ASSERT_TRUE(ListLoaded());
        ids = ListIDs();
        EXPECT_EQ(std::count(ids.begin(), ids.end(), 8L), 1) << "drop-down " << i;
        combo->HideList();
    }
}

// ---- drop-downs

TEST_F(SqlComboTest, TheDropDownOpensBelowAtLeast250WideAndInsideTheWorkArea) {
    // The work area ends at 560, above the screen's bottom of 600, so the last case shows that the
    // drop-down keeps to the work area and not to the whole screen.
    const platform::MonitorSpec monitor{{0, 0, 800, 600}, {0, 0, 800, 560}};
    platform::SetMonitors(&monitor, 1);
    // The width is the larger of 250 and the combo's own: 120 gives 250, 300 stays 300. The height
    // is 121, so below a combo ending at 21 the list reaches 142. Below one ending at 560 there is
    // no room, so the list is moved up to end at 560 and starts at 560 - 121 = 439.
    struct Case {
        const char* name;
        int popupMode;
        CRect combo; // in the form, which stands at the screen's top left
        CRect expected;
    } const cases[] = {
        {"list, room below", 0, CRect(0, 0, 120, 21), CRect(0, 21, 250, 142)},
        {"tree, room below", 1, CRect(0, 0, 120, 21), CRect(0, 21, 250, 142)},
        {"wider than 250", 0, CRect(0, 0, 300, 21), CRect(0, 21, 300, 142)},
        {"at the bottom", 0, CRect(0, 539, 120, 560), CRect(0, 439, 250, 560)},
    };
    // At the screen's origin, and without a border, form coordinates equal screen coordinates, so
    // the combo and the expected rectangles can be compared directly. The height of 600 leaves
    // room for the combo at 539.
    form.MoveWindow(0, 0, 400, 600);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeCombo(&form, c.combo);
        combo->SetPopupMode(c.popupMode, 0);
        combo->ShowList(0);
        ASSERT_NE(combo->GetList(), nullptr);
        CRect r;
        combo->GetList()->GetCtrlWnd()->GetWindowRect(&r);
        EXPECT_EQ(r, c.expected);
        combo->HideList();
    }
}

TEST_F(SqlComboTest, TheListDropDownHasOneColumnFillingItsWidthAndNoHeader) {
    MakeCombo();
    combo->ShowList(0);
    ASSERT_TRUE(ListLoaded());
    CxSqlComboListList* pList = List();
    EXPECT_EQ(pList->GetVisibleCount(), 1);
    // Measured when the window was made, before its vertical scroll bar came (the bar follows the
    // count, which may still be on its way).
    ASSERT_TRUE(Settle([pList] { return (pList->GetStyle() & WS_VSCROLL) != 0; }));
    // The vertical bar has narrowed the client area; these rounds let the delayed resizing finish
    // before the widths are compared.
    Pump(3);
    CRect rcClient;
    pList->GetClientRect(&rcClient);
    // The horizontal range (two pixels past the column) fits the page: rows that fit show no bar.
    EXPECT_EQ(pList->GetVisibleColumn(0)->nWidth, rcClient.Width() - 2 * ::GetSystemMetrics(SM_CXBORDER) - 1);
    // With a border of 1, a client width of 200 gives a column of 197, and 197 + 2 = 199 still
    // fits.
    EXPECT_EQ(pList->GetStyle() & WS_HSCROLL, 0u);
    ASSERT_EQ(pList->GetHeaderCtrl()->GetItemCount(), 1);
    CRect rcItem;
    pList->GetHeaderCtrl()->GetItemRect(0, &rcItem);
    EXPECT_EQ(rcItem.Width(), pList->GetVisibleColumn(0)->nWidth);
    EXPECT_FALSE(pList->GetHeaderCtrl() != nullptr && pList->GetHeaderCtrl()->IsWindowVisible());
    EXPECT_EQ(pList->IsTrackMode(), 1);
}

TEST_F(SqlComboTest, AClickOnAListFolderOpensItAndOnARowChoosesIt) {
    MakeCombo();
    combo->ShowList(0);
    ASSERT_TRUE(ListLoaded());
    ClickListRow(1);
    // Opening a folder reloads the list, so the wait covers both the new folder id and the arrival
    // of its row 2. List() is asked anew on each round.
    ASSERT_TRUE(Settle(
        [this] { return List() != nullptr && List()->GetFolderID() == 1 && List()->IMGetItemPos(2) >= 0; }));
    EXPECT_EQ(Text(), "");
    ASSERT_NE(combo->GetList(), nullptr) << "a folder is opened, not chosen";
    ClickListRow(2);
    ASSERT_TRUE(Settle([this] { return combo->GetList() == nullptr; }));
    EXPECT_EQ(Text(), "Аптека");
    EXPECT_EQ(combo->GetRowID(nullptr), 2);
    // The form noted the message in its WindowProc; it has to be the last one sent, after the row
    // is in place.
    ASSERT_FALSE(form.xcommands.empty());
    EXPECT_EQ(form.xcommands.back(), kComboChoiceDone);
}

TEST_F(SqlComboTest, AClickOnATreeFolderClosesWithoutAChangeAndOnARowChoosesIt) {
    MakeCombo();
    combo->Select(3L);
    // Selecting row 3 marked the form as changed; the flag is cleared so that the check after the
    // folder click means something.
    form.SetModify(0);
    combo->SetPopupMode(1, 0);
    combo->ShowList(0);
    ASSERT_NE(Tree(), nullptr);
    ASSERT_TRUE(Settle([this] { return Tree() != nullptr && Tree()->FindByROWID(1) != nullptr; }));
    ClickTreeRow(1);
    ASSERT_TRUE(Settle([this] { return combo->GetList() == nullptr; }));
    EXPECT_EQ(Text(), "Больница");
    EXPECT_EQ(combo->GetRowID(nullptr), 3);
    EXPECT_FALSE(form.IsModified());

    combo->ShowList(0);
    ASSERT_TRUE(Settle([this] { return Tree() != nullptr && Tree()->FindByROWID(6) != nullptr; }));
    ClickTreeRow(6);
    ASSERT_TRUE(Settle([this] { return combo->GetList() == nullptr; }));
    EXPECT_EQ(Text(), "O'Brien");
    EXPECT_TRUE(form.IsModified());
}

TEST_F(SqlComboTest, TypingOpensTheListDropDownInTreeModeToo) {
    MakeCombo();
    combo->SetPopupMode(1, 1);
    Type(u"Бол");
    ASSERT_NE(combo->GetList(), nullptr);
    EXPECT_NE(List(), nullptr);
    ASSERT_TRUE(ListLoaded());
    // The beginning of a title is enough to move the list's selection, whereas GetRowID wants the
    // whole title.
    ASSERT_TRUE(Settle([this] { return List()->GetSelectedID() == 3; }));
    combo->HideList();
    combo->ShowList(0);
    EXPECT_NE(Tree(), nullptr) << "the drop button opens the tree";
}

TEST_F(SqlComboTest, CtrlGInTheEditPartSwitchesTheListsGrouping) {
    MakeCombo();
    combo->ShowList(0);
    ASSERT_TRUE(ListLoaded());
    ASSERT_EQ(List()->GetGroupingMode(), 1);
    CWnd* pEdit = combo->GetEditPart();
    BYTE keys[256] = {};
    ::GetKeyboardState(keys);
    // Messages sent directly do not change the key state, so Ctrl is set in the thread's table by
    // hand; the high bit means pressed. It is cleared again before the checks, or the later plain
    // G would still count as Ctrl-G.
    keys[VK_CONTROL] = 0x80;
    ::SetKeyboardState(keys);
    pEdit->SendMessage(WM_KEYDOWN, 'G', 0);
    pEdit->SendMessage(WM_KEYUP, 'G', 0);
    keys[VK_CONTROL] = 0;
    ::SetKeyboardState(keys);
    EXPECT_EQ(List()->GetGroupingMode(), 0);
    // Switching the grouping loads the rows again, so the ids may be read only after a new wait.
    ASSERT_TRUE(ListLoaded());
    const std::vector<long> ids = ListIDs();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 1L), 0) << "flat: no folders";
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 2L), 1);
    // G without Ctrl is swallowed but changes nothing.
    pEdit->SendMessage(WM_KEYUP, 'G', 0);
    EXPECT_EQ(List()->GetGroupingMode(), 0);
}

TEST_F(SqlComboTest, TheWheelScrollsTheListAndLeavesTheTree) {
    MakeCombo();
    combo->ShowList(0);
    ASSERT_TRUE(ListLoaded());
    Pump(3);
    const int nBefore = List()->GetFirstVisibleItem();
    // One notch downwards: the movement is the signed high word of wParam. The message goes to the
    // edit part, which has to pass it on to the open list.
    combo->GetEditPart()->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    EXPECT_GT(List()->GetFirstVisibleItem(), nBefore);
    combo->HideList();

    combo->SetPopupMode(1, 0);
    combo->ShowList(0);
    // Waits for one of the last rows, so that an unmoved position later on is not merely that of a
    // tree still waiting for its rows.
    ASSERT_TRUE(Settle([this] { return Tree() != nullptr && Tree()->FindByROWID(27) != nullptr; }));
    const int nTreeBefore = Tree()->GetScrollPos(SB_VERT);
    combo->GetEditPart()->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    EXPECT_EQ(Tree()->GetScrollPos(SB_VERT), nTreeBefore);
}

TEST_F(SqlComboTest, OpeningTheDropDownLeavesTheTablesListStateAlone) {
    // Declares a list with the same table, section name and fields both times, so that the second
    // one reads the state the first one stored. Between the two the combo's drop-down is opened
    // and closed; the width of 333 would be lost if the drop-down stored its own single column
    // there.
    auto declare = [this](CxSQLListCtrl& l) {
        EXPECT_TRUE(l.Create(&form, CRect(0, 100, 300, 250), 0, WS_CHILD | WS_VISIBLE));
        l.Begin(table.get(), u"Dirs");
        l.RegisterField(name);
        l.RegisterField(rowid);
        l.End();
    };
    {
        CxSQLListCtrl journal;
        declare(journal);
        journal.GetColumnData(0)->nWidth = 333;
        journal.StoreState();
        journal.DestroyWindow();
    }
    MakeCombo();
    combo->ShowList(0);
    ASSERT_TRUE(ListLoaded());
    combo->HideList();
    CxSQLListCtrl again;
    declare(again);
    again.RestoreState();
    EXPECT_EQ(again.GetColumnData(0)->nWidth, 333);
    again.DestroyWindow();
}

TEST_F(SqlComboTest, AClosedListIsShownAgainUntilItsRowsMayHaveChanged) {
    // Has neither a folder nor a parent field, because a list with folders is not kept between
    // openings. The combo is built by hand below, since MakeCombo would bind it to the fixture's
    // own table.
    DirTable plain(u"plain", u"Список", u"Plain");
    plain.RegisterField(11, u"ROWID", u"Код", ftROWID);
    plain.RegisterField(12, u"cName", u"Название", ftString | ftSelect);
    plain.RegisterField(13, u"bHidden", u"Скрыт", ftHidden);
    Run(u"CREATE TABLE plain (ROWID INT AUTO_INCREMENT PRIMARY KEY, cName VARCHAR(60), bHidden INT DEFAULT "
        u"0)");
    Run(u"INSERT INTO plain (ROWID, cName, bHidden) VALUES (1,'Дельта',0),(2,'Альфа',0),(3,'Гамма',0),"
        u"(4,'Бета',0),(5,'Скрытый',1)");
    auto* p = new CxSqlComboList;
    combo.reset(p);
    ASSERT_TRUE(p->Create(&form, CRect(10, 10, 210, 31), kComboID));
    p->SetCoParent(&form);
    p->SetControlInfo(&plain);
    TextFilter all(u"");
    p->AddFilter(&all, 0);
    auto open = [&] {
        combo->ShowList(0);
        return ListLoaded();
    };
    combo->Select(3L);
    ASSERT_TRUE(open());
    // The order is by title: Альфа, Бета, Гамма, Дельта. Row 5 is hidden and missing.
    EXPECT_EQ(ListIDs(), (std::vector<long>{2, 4, 3, 1}));
    // The sort table's name serves as the identity of a loaded list: the same name means the kept
    // rows are shown again, a new name means they were queried anew.
    CString kept = List()->GetSortTableName();
    combo->HideList();
    EXPECT_EQ(combo->IsListShown(), 0);

    // Nothing changed: the same numbered rows, the combo's current row selected.
    combo->Select(4L);
    // There is deliberately no wait here: a kept list has to be ready, filled and on the right row
    // as soon as it is shown.
    combo->ShowList(0);
    ASSERT_NE(List(), nullptr);
    EXPECT_EQ(List()->GetSortTableName(), kept);
    EXPECT_EQ(List()->IsSortTableReady(), 1);
    EXPECT_EQ(List()->GetSelectedID(), 4);
    EXPECT_EQ(ListIDs(), (std::vector<long>{2, 4, 3, 1}));
    EXPECT_TRUE(List()->IsWindowVisible());
    combo->HideList();

    // The cases build on each other and must stay in this order. Row 6, 'Ахтунг', sorts after
    // 'Альфа' and stays in the later results; the filter then takes out row 4; the hidden row 5,
    // 'Скрытый', comes last in the alphabet and so at the end.
    struct Case {
        const char* what;
        std::function<void()> change;
        std::vector<long> ids;
    } const cases[] = {
        {"a row added and announced",
         [&] {
             Run(u"INSERT INTO plain (ROWID, cName) VALUES (6,'Ахтунг')");
             app.SendForNotify(u"SQL", u"plain");
             Pump(3);
         },
         {2, 6, 4, 3, 1}},
        {"the filter answers otherwise", [&] { all.condition = u"{TABLE}.ROWID<>4"; }, {2, 6, 3, 1}},
        {"the combo showed a hidden row", [&] { combo->Select(5L); }, {2, 6, 3, 1, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        ASSERT_TRUE(open());
        EXPECT_NE(List()->GetSortTableName(), kept);
        EXPECT_EQ(ListIDs(), c.ids);
        // Each case is compared with the list just before it, so each change has to cause a reload
        // of its own.
        kept = List()->GetSortTableName();
        combo->HideList();
    }
    // This combo points to the local table and the local filter, so it must go before they do,
    // without waiting for TearDown.
    combo->DestroyWindow();
    combo.reset();
}

TEST_F(SqlComboTest, AListWithFoldersIsMadeAnewOnEachOpening) {
    MakeCombo();
    combo->ShowList(0);
    ASSERT_TRUE(ListLoaded());
    const CString first = List()->GetSortTableName();
    combo->HideList();
    combo->ShowList(0);
    ASSERT_TRUE(ListLoaded());
    EXPECT_NE(List()->GetSortTableName(), first);
}

// The combo with its drop, directory and clear buttons in a row; its list and its tree hanging under
// it, each showing the chosen row.
TEST_F(SqlComboTest, ThePictures) {
    table->SetOpenURL(u"opendoc:CJDirectories:%d:%d");
    EmbeddedForm host;
    const LPCWSTR cls = PelmarRegisterWndClass(u"SqlComboTestForm", 0, nullptr,
                                               reinterpret_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ASSERT_TRUE(host.CreateEx(0, cls, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 60), &form, 1));
    MakeCombo(&host);
    combo->Select(3L);
    ASSERT_NE(combo->GetButton(kComboDirectoryButtonID), nullptr);
    form.UpdateWindow();
    combotest::SaveWindowsPicture({form.m_hWnd}, "sqlcombo-buttons.png");
    EXPECT_TRUE(combotest::LeftToRight({combo->GetEditPart(), combo->GetButton(kComboDropButtonID),
                                        combo->GetButton(kComboDirectoryButtonID),
                                        combo->GetButton(kComboClearButtonID)}));
    EXPECT_EQ(Text(), "Больница");
    combo->ShowList(0);
    ASSERT_TRUE(ListLoaded());
    // The selection and the row's text may come after the count, and a picture taken earlier could
    // show empty rows.
    ASSERT_TRUE(Settle([this] {
        CxString text;
        List()->IMGetItemText(0, 0, text);
        return List()->GetSelectedID() == 3 && !text.IsEmpty();
    }));
    Pump(3);
    List()->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_FRAME);
    combotest::SaveWindowsPicture({form.m_hWnd, List()->m_hWnd}, "sqlcombo-list.png");
    EXPECT_TRUE(combotest::HangsUnder(List()->m_hWnd, combo->m_hWnd));
    CRect client;
    List()->GetClientRect(&client);
    const CRect chosen = List()->GetItemRect(List()->IMGetSelectedItem(), 0, gorItem);
    // PtInRect leaves out the right and bottom edges, hence the step back by one pixel to test the
    // row's last line.
    EXPECT_TRUE(client.PtInRect(chosen.TopLeft()) && client.PtInRect(CPoint(chosen.left, chosen.bottom - 1)))
        << "the chosen row is in sight";
    combo->HideList();
    combo->SetPopupMode(1, 0);
    // Row 2 lies inside folder 1, so the tree has to load and open that folder before it can show
    // the row as selected.
    combo->Select(2L);
    combo->ShowList(0);
    ASSERT_TRUE(Settle([this] { return Tree() != nullptr && Tree()->GetSelectedID() == 2; }));
    Tree()->UpdateWindow();
    combotest::SaveWindowsPicture({form.m_hWnd, Tree()->m_hWnd}, "sqlcombo-tree.png");
    EXPECT_TRUE(combotest::HangsUnder(Tree()->m_hWnd, combo->m_hWnd));
    CRect item;
    ASSERT_TRUE(Tree()->GetItemRect(Tree()->GetSelectedItem(), &item, TRUE));
    Tree()->GetClientRect(&client);
    EXPECT_TRUE(client.PtInRect(item.TopLeft()) && client.PtInRect(CPoint(item.right - 1, item.bottom - 1)))
        << "the chosen row is in sight";
    EXPECT_EQ(Text(), "Аптека");
    combo->HideList();
    // The host is a local window and the combo is its child, so the combo's window is destroyed
    // first. TearDown then finds a null handle and only deletes the object.
    combo->DestroyWindow();
    host.DestroyWindow();
}

// ---- the directory button

TEST_F(SqlComboTest, TheDirectoryButtonStandsOnlyInFormsAndWithALink) {
    const LPCWSTR cls = PelmarRegisterWndClass(u"SqlComboTestForm", 0, nullptr,
                                               reinterpret_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ModalDialog modal;
    ASSERT_TRUE(modal.CreateEx(0, cls, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 50), &form, 1));
    EmbeddedForm embedded;
    ASSERT_TRUE(embedded.CreateEx(0, cls, u"", WS_CHILD | WS_VISIBLE, CRect(0, 60, 300, 110), &form, 2));
    // The button needs both a suitable container and a link: each refused case lacks just one of
    // them. The drop button is there in all four.
    struct Case {
        const char* name;
        CWnd* parent;
        const char16_t* link;
        bool button;
    } const cases[] = {
        {"modal dialog", &modal, u"open:%d:%d", false},
        {"form", &embedded, u"open:%d:%d", true},
        {"form without a link", &embedded, u"", false},
        {"bare window", &form, u"open:%d:%d", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        table->SetOpenURL(c.link);
        MakeCombo(c.parent);
        EXPECT_EQ(combo->GetButton(kComboDirectoryButtonID) != nullptr, c.button);
        EXPECT_NE(combo->GetButton(kComboDropButtonID), nullptr);
        combo->DestroyWindow();
    }
    modal.DestroyWindow();
    embedded.DestroyWindow();
}

TEST_F(SqlComboTest, TheDirectoryAnswersThroughReqAnswerAndThroughSelectMode) {
    // The catcher has to be registered for the link's token before the button is pressed, as the
    // query is handed out while the messages run.
    LinkCatcher catcher(app.RegisterToken(u"testdir"));
    table->SetOpenURL(u"testdir:%d:%d");
    MakeCombo();
    combo->Select(4L);
    combo->SendMessage(WM_COMMAND, MAKEWPARAM(kComboDirectoryButtonID, BN_CLICKED), 0);
    platform::test::RunUntilIdle();
    ASSERT_EQ(catcher.args.size(), 1u);
    CString expected;
    // The link's first number is the combo's own query handle and the second the current row. The
    // handle comes back in reqAnswer below, and that is how the answer finds this combo.
    expected.Format(u"%d:4", static_cast<int>(combo->GetAppQueryHandle()));
    EXPECT_EQ(catcher.args[0], expected.ToUtf8());

    // The journal's list answers the request.
    CString answer;
    answer.Format(u"reqAnswer:%d:6", static_cast<int>(combo->GetAppQueryHandle()));
    // Earlier selections may have left codes behind; after clearing, a CBN_SELCHANGE can only come
    // from the answer.
    form.codes.clear();
    app.AddAppQuery(answer);
    platform::test::RunUntilIdle();
    EXPECT_EQ(Text(), "O'Brien");
    EXPECT_EQ(combo->GetRowID(nullptr), 6);
    EXPECT_NE(std::find(form.codes.begin(), form.codes.end(), static_cast<UINT>(CBN_SELCHANGE)),
              form.codes.end());

    // A journal in select mode returns the row.
    Journal journal;
    // The cast goes by way of CxSelRequester, so the journal gets the CBaseClass part that belongs
    // to the requester side of the combo.
    journal.StartSelectMode(static_cast<CBaseClass*>(static_cast<CxSelRequester*>(combo.get())), u"", 6);
    journal.ReturnSelect(9);
    EXPECT_EQ(Text(), "Вокзал");
    EXPECT_EQ(combo->GetRowID(nullptr), 9);
}

// ---- data exchange

class SqlComboExchangeTest : public SqlComboTest {
protected:
    void SetUp() override {
        SqlComboTest::SetUp();
        ASSERT_NE(::CreateWindowEx(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 10, 200, 21,
                                   form.m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kComboID)),
                                   nullptr, nullptr),
                  nullptr);
        combo = std::make_unique<CxSqlComboList>();
        combo->SetCoParent(&form);
        dxForm.SetDXRecord(&record, eaChangeRecord, nullptr, TRUE);
    }
    void TearDown() override {
        // The combo owns nothing of the form's item any more; the window goes with the form.
        SqlComboTest::TearDown();
    }
    CDXRecordStringString record;
    // Holds pointers to the form and, after SetUp, to the record, so it is declared after the
    // record and destroyed before it.
    CRecordForm dxForm{&form};
};

TEST_F(SqlComboExchangeTest, ARecordFieldLoadsSavesAndMarksAnUnknownText) {
    TestTable* refs = schema.Table(u"refs", u"Ссылки", u"Refs");
    const CxField* pDir = refs->RegisterField(1, u"nDir", u"Справочник", ftInteger);
    // Row 5 is the second 'Иванов'. A save that looked the title up would write 4, so the 5 read
    // back below proves that the loaded id is kept.
    record.SetFieldValue(u"nDir", u"5");
    form.exchange = [this, pDir](CDataExchange* pDX) {
        CDXX dx(pDX, &dxForm);
        combo->DX(dx, kComboID, pDir, table.get(), 0);
    };
    ASSERT_TRUE(form.UpdateData(FALSE));
    platform::test::RunUntilIdle();
    EXPECT_EQ(Text(), "Иванов");
    EXPECT_FALSE(form.IsModified());
    EXPECT_EQ(combo->GetFolderField(), folder);
    ASSERT_TRUE(form.UpdateData(TRUE));
    EXPECT_EQ(record.SFieldValue(u"nDir", u"", 0).ToUtf8(), "5") << "the row loaded is the row saved";
    combo->SetWindowText(u"Больница");
    ASSERT_TRUE(form.UpdateData(TRUE));
    EXPECT_EQ(record.SFieldValue(u"nDir", u"", 0).ToUtf8(), "3");
    // No row has this title: the save has to fail and mark the combo, in contrast to the empty
    // text after it, which is saved as an empty value.
    combo->SetWindowText(u"Поликлиника");
    EXPECT_FALSE(form.UpdateData(TRUE));
    EXPECT_TRUE(combo->GetDrawFlags(kDrawError));
    combo->SetWindowText(u"");
    ASSERT_TRUE(form.UpdateData(TRUE));
    EXPECT_EQ(record.SFieldValue(u"nDir", u"-", 0).ToUtf8(), "");
}

// A nested record's field over a plain dialog item: the first load puts a directory combo on it,
// later loads reuse it, the loaded row survives the placeholder's recreation, and the field holds
// the chosen row's id.
TEST_F(SqlComboExchangeTest, ANestedRecordFieldPutsAComboOnTheItemAndExchangesTheRowID) {
    TestTable* refs = schema.Table(u"refs", u"Ссылки", u"Refs");
    vdbField field(refs->RegisterField(1, u"nDir", u"Справочник", ftInteger));
    field = 5L;
    form.exchange = [&](CDataExchange* pDX) { field.DX(pDX, kComboID, name, 0, u"справочник"); };
    ASSERT_TRUE(form.UpdateData(FALSE));
    platform::test::RunUntilIdle();
    // FromHandlePermanent returns only an object already attached to the window and makes no
    // temporary wrapper, so a plain EDIT would give null here. The combo found was made by the
    // field's exchange; the fixture's own combo plays no part in this test.
    auto* made =
        dynamic_cast<CxSqlComboList*>(CWnd::FromHandlePermanent(form.GetDlgItem(kComboID)->GetSafeHwnd()));
    ASSERT_NE(made, nullptr);
    CString text;
    made->GetWindowText(text);
    EXPECT_EQ(text.ToUtf8(), "Иванов") << "the value loaded before the item became a combo";

    made->SetWindowText(u"Больница");
    ASSERT_TRUE(form.UpdateData(TRUE));
    EXPECT_EQ(field.GetLong(), 3);
    ASSERT_TRUE(form.UpdateData(FALSE));
    EXPECT_EQ(CWnd::FromHandlePermanent(form.GetDlgItem(kComboID)->GetSafeHwnd()), made)
        << "one combo per item";
    made->GetWindowText(text);
    EXPECT_EQ(text.ToUtf8(), "Больница");

    made->SetWindowText(u"");
    ASSERT_TRUE(form.UpdateData(TRUE));
    EXPECT_EQ(field.Get(), nullptr) << "no row is NULL";
}

TEST_F(SqlComboExchangeTest, AProfileValueIsReadAndWrittenUnderItsSectionAndEntry) {
    // Either kind of slash splits the name into section and entry. Without one, the whole name is
    // used for both: 'Alone' is read from section Alone, entry Alone. With a null name nothing is
    // read, and the combo starts empty.
    struct Case {
        const char16_t* valueName;
        const char16_t* section;
        const char16_t* entry;
    } const cases[] = {
        {u"Combo/Last", u"Combo", u"Last"},
        {u"Combo\\Last", u"Combo", u"Last"},
        {u"Alone", u"Alone", u"Alone"},
        {nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.valueName != nullptr ? CString(c.valueName).ToUtf8() : "null");
        if (c.section != nullptr)
            app.WriteProfileInt(c.section, c.entry, 6);
        combo = std::make_unique<CxSqlComboList>();
        combo->SetCoParent(&form);
        // Destroying the combo at the end of a round also removes the form's item, so from the
        // second round on a new EDIT must be made for the exchange to take over.
        if (::GetDlgItem(form.m_hWnd, kComboID) == nullptr)
            ::CreateWindowEx(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE, 10, 10, 200, 21, form.m_hWnd,
                             reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kComboID)), nullptr, nullptr);
        form.exchange = [this, &c](CDataExchange* pDX) {
            combo->DX(pDX, kComboID, table.get(), 0, c.valueName, u"Пункт");
        };
        ASSERT_TRUE(form.UpdateData(FALSE));
        platform::test::RunUntilIdle();
        EXPECT_EQ(Text(), c.section != nullptr ? "O'Brien" : "");
        combo->Select(9L);
        ASSERT_TRUE(form.UpdateData(TRUE));
        if (c.section != nullptr) {
            EXPECT_EQ(app.GetProfileInt(c.section, c.entry, -1), 9u);
        }
        combo->DestroyWindow();
    }
}

TEST_F(SqlComboExchangeTest, ARequiredComboWithoutTitleNamesTheFieldWithoutName) {
    form.exchange = [this](CDataExchange* pDX) {
        combo->DX(pDX, kComboID, table.get(), 1, nullptr, nullptr);
    };
    ASSERT_TRUE(form.UpdateData(FALSE));
    platform::test::RunUntilIdle();
    EXPECT_TRUE(combo->GetDrawFlags(kDrawRequired));
    // The required combo is still empty, so the save is refused even though no title was given for
    // the message; choosing a row below lets it pass.
    EXPECT_FALSE(form.UpdateData(TRUE));
    // The tip's text goes through the dictionary under the combo's key.
    EXPECT_EQ(CString(app.TranslateString(u"без имени", u"CxSqlComboList::DX")), CString(u"без имени"));
    combo->Select(3L);
    EXPECT_TRUE(form.UpdateData(TRUE));
}

// ---- the cached variant and the information combo

TEST_F(SqlComboTest, TheCachedComboKeepsItsIdWhileTheUserTypes) {
    table->SetOpenURL(u"open:%d:%d");
    auto& c1 = MakeCombo<CxSqlComboList1C>();
    EXPECT_EQ(c1.GetButton(kComboDropButtonID), nullptr);
    EXPECT_EQ(c1.GetButton(kComboClearButtonID), nullptr);
    EXPECT_EQ(c1.GetBaseClass(CxSqlComboList1C::classID1C), &c1);
    c1.Select(3L);
    EXPECT_EQ(c1.GetRowID(nullptr), 3);
    // 'Иван' is no row's title, so the ordinary combo would answer -1 with the flag at 1. The
    // cached one keeps answering 3 and sets the flag to 0, which is why the flag starts at 1.
    c1.GetEditPart()->SetWindowText(u"Иван");
    c1.HideList();
    int bNotFound = 1;
    EXPECT_EQ(c1.GetRowID(&bNotFound), 3);
    EXPECT_EQ(bNotFound, 0);
}

TEST_F(SqlComboTest, AnEmptyTextOnTheCachedComboOpensTheDirectory) {
    LinkCatcher catcher(app.RegisterToken(u"testdir"));
    table->SetOpenURL(u"testdir:%d:%d");
    auto& c1 = MakeCombo<CxSqlComboList1C>();
    c1.Select(3L);
    // Text set through the combo itself is looked up and replaces the cached id, unlike text put
    // into the edit part in the test above.
    c1.SetWindowText(u"Вокзал");
    EXPECT_EQ(c1.GetCachedID(), 9) << "the cache follows the set text";
    platform::test::RunUntilIdle();
    EXPECT_TRUE(catcher.args.empty());
    // Spaces alone count as empty: the cached id is dropped and the directory is asked for once.
    // The check before this line shows that a known title sends no query.
    c1.SetWindowText(u"  ");
    platform::test::RunUntilIdle();
    ASSERT_EQ(catcher.args.size(), 1u);
    EXPECT_EQ(c1.GetCachedID(), -1);
}

TEST_F(SqlComboTest, TheInformationComboIsReadOnlyAndNoTabStop) {
    auto& info = MakeCombo<CxSqlInfoCombo>();
    EXPECT_NE(info.GetEditPart()->GetStyle() & ES_READONLY, 0u);
    EXPECT_EQ(info.GetEditPart()->GetStyle() & WS_TABSTOP, 0u);
    // Read-only binds the user, not the program: a row can still be shown from code.
    info.Select(3L);
    EXPECT_EQ(Text(), "Больница");
}

} // namespace
