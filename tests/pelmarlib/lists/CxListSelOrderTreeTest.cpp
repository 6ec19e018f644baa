// The tree variant of the selection-order list: the offered tree built from parent ids, headings
// that are never chosen, single and multiple choice, moves of the ticked block, the buttons, the
// saved choice, and what the form's saving leaves alone.

#include "pelmarlib/lists/CxListSelOrderTree.h"

#include <initializer_list>
#include <vector>

#include "pelmarlib/core/CAccStringT.h"
#include "platform/win/test/TestDriver.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/pelmarlib/controls/StaticTestSupport.h"
#include "tests/pelmarlib/forms/CoWndTestSupport.h"
#include "tests/pelmarlib/forms/FormDialogFixture.h"
#include "tests/pelmarlib/lists/SelOrderTestSupport.h"
#include "tests/support/ControlLayout.h"

namespace {

using platform::test::RunUntilIdle;
using Texts = std::vector<CString>;

// Both ids lie outside the field ids 3, 7, 11 and 12, so a parent id can't be mistaken for a
// field.
constexpr UINT kClientGroup = 100;
constexpr UINT kVisitGroup = 200;

// Each test fills or alters items, calls Make to build the dialog from them, then drives it by
// method calls or messages and reads back the two trees. Host stands in as the parent form, and
// its modified mark tells whether a change in the dialog was reported upwards.
class ListSelOrderTreeTest : public formtest::FormDialogTest {
protected:
    void SetUp() override {
        FormDialogTest::SetUp();
        host = std::make_unique<cowndtest::CCoTestForm>();
        ASSERT_TRUE(
            host->CreateEx(0, kClass, u"host", WS_POPUP | WS_VISIBLE, CRect(50, 50, 550, 500), nullptr, 0));
        // Report fields under their sections; the sections are headings.
        items.Add(new CxListSelOrder_Struct(u"Клиент", kClientGroup, 0, 0, 1));
        // The fourth argument is the parent's id. The ids run 7, 3, 11, 12 on purpose out of
        // numeric order: a result of "Код" before "Возраст" can only come from the display order,
        // not from sorting by id.
        items.Add(new CxListSelOrder_Struct(u"Код", 7, 0, kClientGroup));
        items.Add(new CxListSelOrder_Struct(u"Возраст", 3, 0, kClientGroup));
        items.Add(new CxListSelOrder_Struct(u"Визит", kVisitGroup, 0, 0, 1));
        items.Add(new CxListSelOrder_Struct(u"Дата", 11, 0, kVisitGroup));
        items.Add(new CxListSelOrder_Struct(u"Шприцы", 12, 0, kVisitGroup));
    }
    // The tree's window is a child of host, so the tree goes first. Both must be gone before the
    // base TearDown runs, which is earlier than the members' own destructors.
    void TearDown() override {
        tree.reset();
        host->DestroyWindow();
        host.reset();
        FormDialogTest::TearDown();
    }
    // Flags and array are handed over before Create, because the trees are filled from them. A
    // second call replaces the dialog with one built afresh from items, which is how the loops
    // below start each round without an earlier choice.
    CxListSelOrderTree& Make(UINT flags = 0) {
        tree = std::make_unique<CxListSelOrderTree>(host.get());
        tree->SetFlags(flags);
        tree->SetListArray(&items);
        // EXPECT rather than ASSERT, since ASSERT can't be used in a function that returns a
        // value.
        EXPECT_TRUE(tree->Create(IDD_LISTSELORDERTREE, host.get()));
        tree->SetCoParent(host.get());
        // Clears whatever building the dialog may have marked, so a later IsModified answers only
        // for the test's own steps.
        host->SetModify(0);
        return *tree;
    }
    // Returns the first item in pre-order with exactly this text, or nullptr. Where an item was
    // chosen several times, only its first occurrence can be reached this way.
    static HTREEITEM Find(CxTreeCtrl& t, LPCWSTR text) {
        for (HTREEITEM h = t.FlatGetNextItem(nullptr); h != nullptr; h = t.FlatGetNextItem(h))
            if (t.GetItemText(h) == text)
                return h;
        return nullptr;
    }
    static Texts TextsOf(CxTreeCtrl& t) {
        Texts out;
        for (HTREEITEM h = t.FlatGetNextItem(nullptr); h != nullptr; h = t.FlatGetNextItem(h))
            out.push_back(t.GetItemText(h));
        return out;
    }
    // Sets the ticks from code. A missing text ends only this helper, not the calling test. The
    // button test sends WM_TREE_CHECKCHANGE itself afterwards.
    void Tick(CxTreeCtrl& t, std::initializer_list<LPCWSTR> texts) {
        for (LPCWSTR text : texts) {
            HTREEITEM h = Find(t, text);
            ASSERT_NE(h, nullptr) << CStringA(CString(text)).GetString();
            t.SetCheck(h, 1);
        }
    }
    Texts Chosen() { return TextsOf(tree->GetChosenTree()); }
    bool Enabled(UINT id) { return tree->GetDlgItem(static_cast<int>(id))->IsWindowEnabled() != FALSE; }

    std::unique_ptr<cowndtest::CCoTestForm> host;
    // The dialog gets the address of this array, so it is declared before tree and outlives it.
    // Tests that need a starting choice set m_bChosen here before calling Make.
    CxListSelOrderArray items;
    std::unique_ptr<CxListSelOrderTree> tree;
};

// A separator is an ordinary row with this text in the chosen tree, so it can be compared in the
// same lists as the titles.
const CString kSep = kSelOrderSeparatorText;

TEST_F(ListSelOrderTreeTest, TheOfferedTreeFollowsTheParentIds) {
    items[4]->m_bChosen = 1; // "Дата" starts chosen
    Make();
    CxTreeCtrl& free = tree->GetFreeTree();
    HTREEITEM client = Find(free, u"Клиент");
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(free.GetParentItem(Find(free, u"Возраст")), client);
    EXPECT_EQ(free.GetParentItem(Find(free, u"Шприцы")), Find(free, u"Визит"));
    // An item chosen from the start is left out of the offered tree when it is built. Items added
    // later stay there, as the count of 6 in the next test shows.
    EXPECT_EQ(Find(free, u"Дата"), nullptr);
    EXPECT_EQ(Chosen(), (Texts{u"Дата"}));
    // No tick has been set by the test at this point; the starting choice alone is enough.
    EXPECT_TRUE(tree->HasSelected());
}

TEST_F(ListSelOrderTreeTest, HeadingsNeverReachTheChosenTree) {
    items[0]->m_bChosen = 1; // even when the array says so
    Make();
    EXPECT_TRUE(Chosen().empty());
    // "Возраст" must not turn up in the result: ticking its heading from code doesn't bring the
    // fields below it along.
    Tick(tree->GetFreeTree(), {u"Клиент", u"Код"});
    tree->AddSelected();
    EXPECT_EQ(Chosen(), (Texts{u"Код"}));
    // Unticked where they stay: the offered tree keeps every item.
    EXPECT_EQ(tree->GetFreeTree().GetCheck(Find(tree->GetFreeTree(), u"Клиент")), 0);
    EXPECT_EQ(tree->GetFreeTree().GetCount(), 6u);
    EXPECT_NE(host->IsModified(), 0);

    // Starts again from an empty choice, so that the next order comes from AddAll alone and not
    // from "Код" having been added earlier.
    tree->RemoveAll();
    tree->AddAll();
    EXPECT_EQ(Chosen(), (Texts{u"Код", u"Возраст", u"Дата", u"Шприцы"}));

    CxXMLIDArray saved;
    // A saved list may name a heading. Id 200 is skipped without spoiling the load, 12 is taken,
    // and the four items chosen before are replaced rather than added to.
    for (int id : {static_cast<int>(kVisitGroup), 12}) {
        saved.Add(new _xmlIDItem);
        saved[saved.GetSize() - 1]->m_nID = id;
    }
    tree->LoadFromXMLIDArray(saved);
    EXPECT_EQ(Chosen(), (Texts{u"Шприцы"}));
}

TEST_F(ListSelOrderTreeTest, AnItemIsChosenOnceUnlessMultipleChoiceIsOn) {
    // Code twice by its tick, then everything by add all.
    struct Case {
        UINT flags;
        // With flags 0 the second "Код" is ignored and AddAll brings only the three missing
        // fields. With multiple choice both ticks count and AddAll adds all four again: 1 + 1 + 4
        // = 6 rows, three of them "Код".
        Texts chosen;
    } cases[] = {
        {0, {u"Код", u"Возраст", u"Дата", u"Шприцы"}},
        {kSelOrderMultiple, {u"Код", u"Код", u"Код", u"Возраст", u"Дата", u"Шприцы"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        Make(c.flags);
        Tick(tree->GetFreeTree(), {u"Код"});
        tree->AddSelected();
        Tick(tree->GetFreeTree(), {u"Код"});
        tree->AddSelected();
        // The tick is cleared even in the round where the item was already chosen and nothing was
        // added.
        EXPECT_EQ(tree->GetFreeTree().GetCheck(Find(tree->GetFreeTree(), u"Код")), 0);
        tree->AddAll();
        EXPECT_EQ(Chosen(), c.chosen);
    }
}

TEST_F(ListSelOrderTreeTest, RemovingDeletesFromTheChosenTreeOnly) {
    Make();
    tree->AddAll();
    Tick(tree->GetChosenTree(), {u"Возраст", u"Шприцы"});
    tree->RemoveSelected();
    EXPECT_EQ(Chosen(), (Texts{u"Код", u"Дата"}));
    EXPECT_EQ(tree->GetFreeTree().GetCount(), 6u);
    // Removed ids can be chosen again.
    Tick(tree->GetFreeTree(), {u"Возраст"});
    // A field chosen again goes to the end, not back to its former place between "Код" and "Дата".
    tree->AddSelected();
    EXPECT_EQ(Chosen(), (Texts{u"Код", u"Дата", u"Возраст"}));
    tree->RemoveAll();
    // No message is sent here: RemoveAll has to refresh the buttons itself once the chosen tree is
    // empty.
    EXPECT_FALSE(Enabled(IDC_SELORDER_REMOVE));
    EXPECT_FALSE(Enabled(IDC_SELORDER_REMOVEALL));
    EXPECT_NE(host->IsModified(), 0);
}

TEST_F(ListSelOrderTreeTest, OrderMovesTakeTheTickedBlock) {
    // Every case starts from "Код", "Возраст", "Дата", "Шприцы". Ticked rows keep their order
    // among themselves, and "bottom" gathers rows that were apart. In "up at the top" the first
    // row can't move, so the whole block stays, although "Дата" alone would have room to rise.
    struct Case {
        const char* name;
        std::initializer_list<LPCWSTR> ticked;
        void (CxListSelOrderTree::*move)();
        Texts order;
    } cases[] = {
        {"top", {u"Дата", u"Шприцы"}, &CxListSelOrderTree::MoveTop, {u"Дата", u"Шприцы", u"Код", u"Возраст"}},
        {"bottom",
         {u"Код", u"Дата"},
         &CxListSelOrderTree::MoveBottom,
         {u"Возраст", u"Шприцы", u"Код", u"Дата"}},
        {"up", {u"Дата"}, &CxListSelOrderTree::MoveUpOne, {u"Код", u"Дата", u"Возраст", u"Шприцы"}},
        {"up at the top",
         {u"Код", u"Дата"},
         &CxListSelOrderTree::MoveUpOne,
         {u"Код", u"Дата", u"Возраст", u"Шприцы"}},
        {"down",
         {u"Код", u"Возраст"},
         &CxListSelOrderTree::MoveDownOne,
         {u"Дата", u"Код", u"Возраст", u"Шприцы"}},
        {"down at the end",
         {u"Шприцы"},
         &CxListSelOrderTree::MoveDownOne,
         {u"Код", u"Возраст", u"Дата", u"Шприцы"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make();
        tree->AddAll();
        Tick(tree->GetChosenTree(), c.ticked);
        (tree.get()->*c.move)();
        EXPECT_EQ(Chosen(), c.order);
        // The ticks must survive the move, so that the same block can be moved again with the next
        // press.
        for (LPCWSTR text : c.ticked)
            EXPECT_EQ(tree->GetChosenTree().GetCheck(Find(tree->GetChosenTree(), text)), 1);
    }
}

TEST_F(ListSelOrderTreeTest, ButtonsFollowTheTicksAndTheFlags) {
    Make(kSelOrderSeparator);
    EXPECT_FALSE(Enabled(IDC_SELORDER_ADD));
    EXPECT_TRUE(Enabled(IDC_SELORDER_ADDALL));
    EXPECT_TRUE(Enabled(IDC_SELORDER_SEPARATOR));
    // Duplicating depends on the multiple choice flag, which isn't set yet.
    EXPECT_FALSE(Enabled(IDC_SELORDER_DUPLICATE));
    Tick(tree->GetFreeTree(), {u"Код"});
    // The message carries the id of the tree in lParam. It is what makes the dialog look at the
    // ticks again and enable the add button.
    tree->SendMessage(WM_TREE_CHECKCHANGE, 0, IDC_SELORDER_FREE);
    EXPECT_TRUE(Enabled(IDC_SELORDER_ADD));
    // Goes through WM_COMMAND instead of calling AddSelected, so the link from button to action is
    // tested too.
    tree->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SELORDER_ADD, BN_CLICKED), 0);
    tree->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SELORDER_SEPARATOR, BN_CLICKED), 0);
    EXPECT_EQ(Chosen(), (Texts{u"Код", kSep}));
    EXPECT_FALSE(Enabled(IDC_SELORDER_UP));
    Tick(tree->GetChosenTree(), {u"Код"});
    tree->SendMessage(WM_TREE_CHECKCHANGE, 0, IDC_SELORDER_CHOSEN);
    // "Код" is already the first row, yet up and top are enabled: the buttons follow the ticks,
    // not whether a move would change anything.
    for (UINT id :
         {IDC_SELORDER_TOP, IDC_SELORDER_UP, IDC_SELORDER_DOWN, IDC_SELORDER_BOTTOM, IDC_SELORDER_REMOVE})
        EXPECT_TRUE(Enabled(id)) << id;
    // The new flags replace the old ones on the live dialog and the buttons follow at once. The
    // separator row stays although its flag is gone.
    tree->SetFlags(kSelOrderFixedOrder | kSelOrderMultiple);
    EXPECT_FALSE(Enabled(IDC_SELORDER_TOP));
    EXPECT_TRUE(Enabled(IDC_SELORDER_DUPLICATE));
    // "Код" is still ticked. Its copy lands at the end, behind the separator, not next to the
    // original.
    tree->Duplicate();
    EXPECT_EQ(Chosen(), (Texts{u"Код", kSep, u"Код"}));
}

TEST_F(ListSelOrderTreeTest, TheChoiceIsSavedAndLoadedButTheFormsSavingLeavesTheArray) {
    Make(kSelOrderSeparator);
    // Ticked in the reverse of the display order, to show that the order of ticking doesn't
    // matter: the ids come out as 7, 12, -1.
    Tick(tree->GetFreeTree(), {u"Шприцы", u"Код"});
    tree->AddSelected();
    tree->AddSeparator();
    CxXMLIDArray ids;
    EXPECT_EQ(tree->SaveToXMLIDArray(ids), 1);
    ASSERT_EQ(ids.GetSize(), 3);
    EXPECT_EQ(ids[0]->m_nID, 7); // display order of the offered tree
    // A separator has no item behind it and is saved as -1.
    EXPECT_EQ(ids[2]->m_nID, -1);
    CAccStringT acc;
    EXPECT_TRUE(tree->BuildXML(acc));
    const CString xml(acc.GetString());

    // TRUE selects the saving direction. After it items must still hold all six entries with "Код"
    // unmarked, although "Код" is chosen in the dialog.
    CDataExchange save(host.get(), TRUE);
    tree->DX(&save, IDD_LISTSELORDERTREE, &items);
    ASSERT_EQ(items.GetSize(), 6);
    EXPECT_EQ(items[0]->m_sTitle, CString(u"Клиент"));
    EXPECT_EQ(items[1]->m_bChosen, 0);

    // Because the array was left alone, the new dialog starts with nothing chosen, and what
    // appears next comes from the loaded ids only.
    Make(kSelOrderSeparator);
    EXPECT_EQ(tree->LoadFromXMLIDArray(ids), 1);
    EXPECT_EQ(Chosen(), (Texts{u"Код", u"Шприцы", kSep}));
    Make(kSelOrderSeparator);
    EXPECT_EQ(tree->ParseXML(xml.GetString()), 1);
    EXPECT_EQ(Chosen(), (Texts{u"Код", u"Шприцы", kSep}));
    // XML without usable items is refused with 0 and must not clear the choice already loaded.
    EXPECT_EQ(tree->ParseXML(u"<Items><Other/></Items>"), 0);
    EXPECT_EQ(Chosen(), (Texts{u"Код", u"Шприцы", kSep}));
    CxListSelOrderArray chosen;
    tree->GetSelectedArray(chosen);
    // The separator counts as an entry here, hence 3. Unlike items, these entries are marked as
    // chosen.
    ASSERT_EQ(chosen.GetSize(), 3);
    EXPECT_EQ(chosen[1]->m_nID, 12u);
    EXPECT_EQ(chosen[1]->m_bChosen, 1);
}

TEST_F(ListSelOrderTreeTest, EveryButtonShowsItsIconInPlaceOfItsMark) {
    Make();
    selordertest::ExpectEveryButtonShowsItsIcon(*tree);
}

TEST_F(ListSelOrderTreeTest, PictureOfTheTreeDialog) {
    // Sized before the dialog is made, so the 390 by 380 dialog fits inside with a margin and the
    // picture has the same size each run.
    host->MoveWindow(0, 0, 420, 420);
    Make(kSelOrderSeparator);
    tree->MoveWindow(10, 10, 390, 380);
    tree->GetFreeTree().ExpandAll(TVE_EXPAND);
    Tick(tree->GetFreeTree(), {u"Возраст", u"Шприцы"});
    tree->AddSelected();
    tree->AddSeparator();
    // Left ticked but not added, with the message sent after it, so that the picture shows a
    // pending tick and an enabled add button.
    Tick(tree->GetFreeTree(), {u"Дата"});
    tree->SendMessage(WM_TREE_CHECKCHANGE, 0, IDC_SELORDER_FREE);
    // Lets outstanding painting finish before the window is inspected and saved.
    RunUntilIdle();
    ExpectDrawnWindowSound(host->m_hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(
        host->m_hWnd, (statictest::PictureFolder() / "CxListSelOrderTree.png").string().c_str()));
}

} // namespace
