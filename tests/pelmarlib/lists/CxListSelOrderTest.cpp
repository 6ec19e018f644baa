// The selection-order list: filling from the form's array and applying back, moves between and
// within the lists under the behaviour flags, separators, the buttons' states, the keys, and the
// saved choice as XML id items and as XML text.

#include "pelmarlib/lists/CxListSelOrder.h"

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

// Records the list's change notices.
class HostForm : public cowndtest::CCoTestForm {
public:
    // Only ever counts up; a test notes the value before an action and compares afterwards.
    int changes = 0;

protected:
    // The notice is counted and still passed on, so the form handles it as usual.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_SELORDER_CHANGED)
            ++changes;
        return CCoTestForm::WindowProc(message, wParam, lParam);
    }
};

// Holds a visible host form, an array of four items on offer and the control under test. Tests
// call Make, pick rows by position and compare the titles in the left (free) and right (chosen)
// lists.
class ListSelOrderTest : public formtest::FormDialogTest {
protected:
    void SetUp() override {
        FormDialogTest::SetUp();
        host = std::make_unique<HostForm>();
        ASSERT_TRUE(
            host->CreateEx(0, kClass, u"host", WS_POPUP | WS_VISIBLE, CRect(50, 50, 550, 500), nullptr, 0));
        // The ids 7, 3, 9, 5 do not follow the array order, so sorting by id would show. The pair
        // type is deduced from the first element, which is why only that one names it.
        for (auto [title, id] : {std::pair{u"Код", 7u}, {u"Возраст", 3u}, {u"Пол", 9u}, {u"Район", 5u}})
            items.Add(new CxListSelOrder_Struct(title, id));
    }
    void TearDown() override {
        // The control was built on the host's pointer, so it goes before the host window and the
        // host object.
        list.reset();
        host->DestroyWindow();
        host.reset();
        FormDialogTest::TearDown();
    }
    // The control on the host, filled from the items, with the flags.
    CxListSelOrder& Make(UINT flags = 0) {
        // A second Make in one test replaces the control with a fresh one, while the items array
        // is shared and keeps its order and chosen marks.
        list = std::make_unique<CxListSelOrder>(host.get());
        list->SetFlags(flags);
        // The array is given once before the window exists and once after. The second call must
        // refill and not append, or the entries would stand twice.
        list->SetListArray(&items);
        EXPECT_TRUE(list->Create(IDD_LISTSELORDER, host.get()));
        list->SetCoParent(host.get());
        list->SetListArray(&items);
        // Clears whatever mark the setup left, so a later IsModified speaks of the test's own
        // action.
        host->SetModify(0);
        return *list;
    }
    // Reads the rows in display order, so comparing the result checks content and order together.
    static Texts TextsOf(CListBox& lb) {
        Texts out;
        for (int i = 0; i < lb.GetCount(); ++i) {
            CString s;
            lb.GetText(i, s);
            out.push_back(s);
        }
        return out;
    }
    static void Select(CListBox& lb, std::initializer_list<int> rows) {
        // Index -1 with FALSE clears the whole multiple selection first. Selecting from code sends
        // no LBN_SELCHANGE, so tests about button states send that notice themselves.
        lb.SetSel(-1, FALSE);
        for (int r : rows)
            lb.SetSel(r, TRUE);
    }
    Texts Free() { return TextsOf(list->GetFreeList()); }
    Texts Chosen() { return TextsOf(list->GetChosenList()); }
    bool Enabled(UINT id) { return list->GetDlgItem(static_cast<int>(id))->IsWindowEnabled() != FALSE; }
    // The rows count in the left list as it stands now. Without the multiple flag chosen entries
    // leave it, so Choose({0}) twice takes first "Код", then "Возраст".
    void Choose(std::initializer_list<int> freeRows) {
        Select(list->GetFreeList(), freeRows);
        list->AddSelected();
    }

    std::unique_ptr<HostForm> host;
    CxListSelOrderArray items;
    std::unique_ptr<CxListSelOrder> list;
};

const CString kSep = kSelOrderSeparatorText;

TEST_F(ListSelOrderTest, FillsFromTheArrayAndAppliesTheChosenFirst) {
    // Marked before the fill, so "Возраст" starts on the right and the other three keep their
    // array order on the left.
    items[1]->m_bChosen = 1;
    Make();
    EXPECT_EQ(Chosen(), (Texts{u"Возраст"}));
    EXPECT_EQ(Free(), (Texts{u"Код", u"Пол", u"Район"}));
    // Applying rewrites the array itself: chosen entries first, then the free ones in list order,
    // each with its id and mark. Index 0 therefore changes from "Код" to "Возраст".
    EXPECT_EQ(list->OnApplySelOrder(), 1);
    ASSERT_EQ(items.GetSize(), 4);
    const struct {
        const char16_t* title;
        UINT id;
        int chosen;
    } expected[] = {{u"Возраст", 3, 1}, {u"Код", 7, 0}, {u"Пол", 9, 0}, {u"Район", 5, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(items[i]->m_sTitle, CString(expected[i].title)) << i;
        EXPECT_EQ(items[i]->m_nID, expected[i].id) << i;
        EXPECT_EQ(items[i]->m_bChosen, expected[i].chosen) << i;
    }
    // True although the test has highlighted no row: what counts is an entry in the chosen list.
    EXPECT_TRUE(list->HasSelected());
}

TEST_F(ListSelOrderTest, MovesFollowTheMultipleChoiceFlag) {
    // Both cases choose "Код" and "Пол" and then remove "Код". In the single case it returns to
    // the end of the left list, not to its old first place; in the multiple case the left list
    // never changes.
    struct Case {
        const char* name;
        UINT flags;
        Texts free;
        Texts chosen;
    } cases[] = {
        // Add rows 0 and 2, then remove the first chosen entry.
        {"single", 0, {u"Возраст", u"Район", u"Код"}, {u"Пол"}},
        // Adding copies, removing only deletes on the right.
        {"multiple", kSelOrderMultiple, {u"Код", u"Возраст", u"Пол", u"Район"}, {u"Пол"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(c.flags);
        Choose({0, 2});
        EXPECT_EQ(Chosen(), (Texts{u"Код", u"Пол"}));
        EXPECT_NE(host->IsModified(), 0);
        Select(list->GetChosenList(), {0});
        list->RemoveSelected();
        EXPECT_EQ(Free(), c.free);
        EXPECT_EQ(Chosen(), c.chosen);
    }
}

TEST_F(ListSelOrderTest, WithMultipleChoiceAnItemCanBeChosenTwiceAndDuplicated) {
    Make(kSelOrderMultiple);
    Choose({1});
    // The same row number hits the same item again, because with this flag the left list keeps its
    // entries.
    Choose({1});
    EXPECT_EQ(Chosen(), (Texts{u"Возраст", u"Возраст"}));
    EXPECT_EQ(Free().size(), 4u);
    list->AddSeparator();
    // Row 0 is an item and row 2 the separator; one copy results, put at the end and not beside
    // its original.
    Select(list->GetChosenList(), {0, 2});
    list->Duplicate(); // the separator is not copied
    EXPECT_EQ(Chosen(), (Texts{u"Возраст", u"Возраст", kSep, u"Возраст"}));
}

TEST_F(ListSelOrderTest, SeparatorsNeverGoToTheLeft) {
    Make(kSelOrderSeparator);
    Choose({0});
    list->AddSeparator();
    // "Код" has left the left list, so row 0 is now "Возраст".
    Choose({0});
    EXPECT_EQ(Chosen(), (Texts{u"Код", kSep, u"Возраст"}));
    Select(list->GetChosenList(), {1});
    list->RemoveSelected();
    EXPECT_EQ(Chosen(), (Texts{u"Код", u"Возраст"}));
    // Still the two entries from before: the removed separator was dropped and not moved over.
    EXPECT_EQ(Free().size(), 2u);
    list->AddSeparator();
    list->RemoveAll();
    EXPECT_TRUE(Chosen().empty());
    // The returning items are appended behind "Пол" and "Район" in their chosen order, and the
    // separator is gone.
    EXPECT_EQ(Free(), (Texts{u"Пол", u"Район", u"Код", u"Возраст"}));
    // With the right list empty there is nothing to remove, so both buttons are off.
    EXPECT_FALSE(Enabled(IDC_SELORDER_REMOVE));
    EXPECT_FALSE(Enabled(IDC_SELORDER_REMOVEALL));
    list->AddAll();
    EXPECT_EQ(Chosen().size(), 4u);
    EXPECT_TRUE(Free().empty());
}

TEST_F(ListSelOrderTest, OrderMovesKeepTheSelectedAsOneBlock) {
    // Each case starts from "Код", "Возраст", "Пол", "Район" on the right. Selected rows with gaps
    // between them are drawn together: moving {0, 2} up leaves row 0 where it is and brings row 2
    // to row 1; moving {1, 3} down leaves row 3 and brings row 1 to row 2.
    struct Case {
        const char* name;
        std::initializer_list<int> selected;
        void (CxListSelOrder::*move)();
        Texts order;
    } cases[] = {
        {"up", {2, 3}, &CxListSelOrder::MoveUpOne, {u"Код", u"Пол", u"Район", u"Возраст"}},
        {"up from the top", {0, 2}, &CxListSelOrder::MoveUpOne, {u"Код", u"Пол", u"Возраст", u"Район"}},
        {"top", {1, 3}, &CxListSelOrder::MoveTop, {u"Возраст", u"Район", u"Код", u"Пол"}},
        {"down", {0, 1}, &CxListSelOrder::MoveDownOne, {u"Пол", u"Код", u"Возраст", u"Район"}},
        {"down to the end", {1, 3}, &CxListSelOrder::MoveDownOne, {u"Код", u"Пол", u"Возраст", u"Район"}},
        {"bottom", {0, 2}, &CxListSelOrder::MoveBottom, {u"Возраст", u"Район", u"Код", u"Пол"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make();
        list->AddAll();
        Select(list->GetChosenList(), c.selected);
        (list.get()->*c.move)();
        EXPECT_EQ(Chosen(), c.order);
        // The moved entries stay selected, so the same move can be repeated on them.
        EXPECT_EQ(list->GetChosenList().GetSelCount(), static_cast<int>(c.selected.size()));
    }
}

TEST_F(ListSelOrderTest, ButtonsFollowTheSelectionAndTheFlags) {
    Make();
    // Nothing is highlighted on the left, so a single add is off, while adding everything needs
    // only a filled left list. Separator and duplicate are off because their flags are not set.
    EXPECT_FALSE(Enabled(IDC_SELORDER_ADD));
    EXPECT_TRUE(Enabled(IDC_SELORDER_ADDALL));
    EXPECT_FALSE(Enabled(IDC_SELORDER_SEPARATOR));
    EXPECT_FALSE(Enabled(IDC_SELORDER_DUPLICATE));
    Select(list->GetFreeList(), {1});
    // Stands in for the notice a user's click would send; the button states are worked out from
    // it.
    list->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SELORDER_FREE, LBN_SELCHANGE),
                      reinterpret_cast<LPARAM>(list->GetFreeList().m_hWnd));
    EXPECT_TRUE(Enabled(IDC_SELORDER_ADD));
    // Compared with "greater than" below, as the number of notices per action is not fixed.
    const int noticesBefore = host->changes;
    list->AddAll();
    EXPECT_GT(host->changes, noticesBefore);

    // Run with four chosen entries, rows 0 to 3. Top and Up share one state, Down and Bottom the
    // other. For {0, 2} upward stays possible, since row 2 can still close up to row 1.
    struct Case {
        std::initializer_list<int> selected;
        bool upward;
        bool downward;
    } cases[] = {// exactly the first or the last entries cannot move further that way
                 {{0, 1}, false, true},
                 {{3}, true, false},
                 {{2, 3}, true, false},
                 // a gap can still close
                 {{0, 2}, true, true},
                 {{1, 3}, true, true},
                 {{1}, true, true}};
    for (const Case& c : cases) {
        Select(list->GetChosenList(), c.selected);
        list->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SELORDER_CHOSEN, LBN_SELCHANGE),
                          reinterpret_cast<LPARAM>(list->GetChosenList().m_hWnd));
        EXPECT_EQ(Enabled(IDC_SELORDER_TOP), c.upward);
        EXPECT_EQ(Enabled(IDC_SELORDER_UP), c.upward);
        EXPECT_EQ(Enabled(IDC_SELORDER_DOWN), c.downward);
        EXPECT_EQ(Enabled(IDC_SELORDER_BOTTOM), c.downward);
        EXPECT_TRUE(Enabled(IDC_SELORDER_REMOVE));
    }

    // A fixed order keeps the four disabled, but Ctrl+Up still moves.
    list->SetFlags(kSelOrderFixedOrder | kSelOrderSeparator | kSelOrderMultiple);
    for (UINT id : {IDC_SELORDER_TOP, IDC_SELORDER_UP, IDC_SELORDER_DOWN, IDC_SELORDER_BOTTOM})
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_TRUE(Enabled(IDC_SELORDER_SEPARATOR));
    EXPECT_TRUE(Enabled(IDC_SELORDER_DUPLICATE));
    // Keys go to the focused window, so the chosen list needs the focus before Ctrl+Up.
    list->GetChosenList().SetFocus();
    platform::test::KeyDown(VK_CONTROL);
    platform::test::PressKey(VK_UP);
    platform::test::KeyUp(VK_CONTROL);
    // Lets the pending key messages be handled before the order is read.
    RunUntilIdle();
    EXPECT_EQ(Chosen(), (Texts{u"Возраст", u"Код", u"Пол", u"Район"}));

    // A disabled control disables everything.
    list->EnableWindow(FALSE);
    // IsWindowEnabled reports a window's own state, not its parent's, so these checks show that
    // the children themselves were disabled.
    EXPECT_FALSE(Enabled(IDC_SELORDER_REMOVEALL));
    EXPECT_FALSE(list->GetChosenList().IsWindowEnabled());
}

TEST_F(ListSelOrderTest, ButtonsAndDoubleClicksRunTheirActions) {
    Make(kSelOrderSeparator);
    Select(list->GetFreeList(), {2});
    // The notices carry no window handle, so the control has to act on the id and notification
    // code alone.
    list->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SELORDER_ADD, BN_CLICKED), 0);
    list->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SELORDER_SEPARATOR, BN_CLICKED), 0);
    EXPECT_EQ(Chosen(), (Texts{u"Пол", kSep}));
    Select(list->GetFreeList(), {0});
    list->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SELORDER_FREE, LBN_DBLCLK), 0);
    EXPECT_EQ(Chosen(), (Texts{u"Пол", kSep, u"Код"}));
    Select(list->GetChosenList(), {0});
    // A double click on the right removes: "Пол" goes back and the separator moves up to row 0.
    list->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SELORDER_CHOSEN, LBN_DBLCLK), 0);
    EXPECT_EQ(Chosen(), (Texts{kSep, u"Код"}));
    list->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SELORDER_REMOVEALL, BN_CLICKED), 0);
    EXPECT_TRUE(Chosen().empty());
    EXPECT_EQ(Free().size(), 4u);
}

TEST_F(ListSelOrderTest, SavedIdsComeBackInTheirOrderAndUnknownOnesAreSkipped) {
    Make(kSelOrderSeparator);
    // Row 2 is "Пол" (9) and row 0 afterwards "Код" (7), so the saved ids are 9, -1, 7, with -1
    // standing for the separator.
    Choose({2});
    list->AddSeparator();
    Choose({0});
    CxXMLIDArray ids;
    EXPECT_EQ(list->SaveToXMLIDArray(ids), 1);
    ASSERT_EQ(ids.GetSize(), 3);
    EXPECT_EQ(ids[1]->m_nID, -1);

    // A fresh control with everything free again, so the chosen list can only come from the saved
    // ids.
    Make(kSelOrderSeparator);
    EXPECT_EQ(list->LoadFromXMLIDArray(ids), 1);
    EXPECT_EQ(Chosen(), (Texts{u"Пол", kSep, u"Код"}));

    // 3 is offered, 11 is not.
    CxXMLIDArray saved;
    for (int id : {7, -1, 11}) {
        saved.Add(new _xmlIDItem);
        saved[saved.GetSize() - 1]->m_nID = id;
    }
    items.RemoveAt(1); // "Возраст" (3) leaves the offer
    // Refills the control that still shows the previous choice. The load then replaces that
    // choice: "Пол" is gone, 7 and the separator arrive, and 11 is passed over without failing the
    // rest.
    list->SetListArray(&items);
    list->LoadFromXMLIDArray(saved);
    EXPECT_EQ(Chosen(), (Texts{u"Код", kSep}));
}

TEST_F(ListSelOrderTest, TheChoiceTravelsAsXmlText) {
    Make(kSelOrderSeparator);
    Choose({3});
    list->AddSeparator();
    Choose({0});
    CAccStringT acc;
    EXPECT_TRUE(list->BuildXML(acc));
    // Compared character by character, including the two spaces after ITEM and the explicit
    // closing tags.
    EXPECT_EQ(CString(acc.GetString()), CString(u"<cfgCxListSelOrder><Items><ITEM  ID='5'></ITEM>"
                                                u"<ITEM  ID='-1'></ITEM><ITEM  ID='7'></ITEM></Items>"
                                                u"</cfgCxListSelOrder>"));
    const CString whole(acc.GetString());
    // The parser takes the full text with its root element as well as a bare Items element, and
    // self-closed entries as well as separately closed ones.
    for (const CString& text :
         {whole, CString(u"<Items><ITEM ID='5'/><ITEM ID='-1'/><ITEM ID='7'/></Items>")}) {
        Make(kSelOrderSeparator);
        EXPECT_EQ(list->ParseXML(text.GetString()), 1);
        EXPECT_EQ(Chosen(), (Texts{u"Район", kSep, u"Код"}));
    }
    // Not item XML: refused, the lists stay.
    EXPECT_EQ(list->ParseXML(u"<Items><Column ID='1'/></Items>"), 0);
    EXPECT_EQ(list->ParseXML(u"<Items>"), 0);
    EXPECT_EQ(Chosen(), (Texts{u"Район", kSep, u"Код"}));
}

TEST_F(ListSelOrderTest, TheFormsExchangeReplacesAPlaceholderAndSavesIntoTheArray) {
    CWnd placeholder;
    ASSERT_TRUE(
        placeholder.CreateEx(0, kClass, u"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 400, 400), host.get(), 88));
    // Lets go of the window so that the CWnd destructor does not destroy it; from here it is found
    // only by its id 88.
    placeholder.Detach();
    list = std::make_unique<CxListSelOrder>(host.get());
    items[0]->m_bChosen = 1;
    CDataExchange load(host.get(), FALSE);
    // FALSE means loading: the control, not yet created here, gets its window, takes over the
    // placeholder's id and is filled from the array.
    EXPECT_NE(list->DX(&load, 88, &items), 0);
    RunUntilIdle();
    ASSERT_EQ(::GetDlgItem(host->m_hWnd, 88), list->m_hWnd);
    EXPECT_EQ(Chosen(), (Texts{u"Код"}));
    // "Код" is already chosen, so the left list is "Возраст", "Пол", "Район" and row 1 is "Пол".
    Choose({1});
    CDataExchange save(host.get(), TRUE);
    // TRUE means saving: the array is reordered to "Код", "Пол", "Возраст", "Район", with the
    // first two marked.
    list->DX(&save, 88, &items);
    ASSERT_EQ(items.GetSize(), 4);
    EXPECT_EQ(items[0]->m_sTitle, CString(u"Код"));
    EXPECT_EQ(items[1]->m_sTitle, CString(u"Пол"));
    EXPECT_EQ(items[1]->m_bChosen, 1);
    EXPECT_EQ(items[2]->m_bChosen, 0);
}

TEST_F(ListSelOrderTest, TheListsShareTheWidthAndTheButtonsKeepToTheMiddle) {
    Make();
    RunUntilIdle();
    // Gives a child's rectangle in the control's client coordinates, so before and after can be
    // compared directly.
    auto rectOf = [&](UINT id) {
        CRect r;
        list->GetDlgItem(static_cast<int>(id))->GetWindowRect(&r);
        list->ScreenToClient(&r);
        return r;
    };
    const CRect freeBefore = rectOf(IDC_SELORDER_FREE);
    const CRect addBefore = rectOf(IDC_SELORDER_ADD);
    CRect rc;
    list->GetWindowRect(&rc);
    // SWP_NOMOVE makes the two zeros meaningless; only the size changes.
    list->SetWindowPos(nullptr, 0, 0, rc.Width() + 200, rc.Height() + 100, SWP_NOMOVE | SWP_NOZORDER);
    RunUntilIdle();
    const CRect freeAfter = rectOf(IDC_SELORDER_FREE);
    const CRect chosenAfter = rectOf(IDC_SELORDER_CHOSEN);
    const CRect addAfter = rectOf(IDC_SELORDER_ADD);
    // The 200 extra pixels of width are split evenly, 100 for each list, while the extra height
    // goes to the lists in full. The buttons between them shift by the left list's 100 and keep
    // their size.
    EXPECT_EQ(freeAfter.Width(), freeBefore.Width() + 100);
    EXPECT_EQ(freeAfter.Height(), freeBefore.Height() + 100);
    EXPECT_EQ(chosenAfter.Width(), freeAfter.Width());
    EXPECT_EQ(addAfter.left, addBefore.left + 100);
    EXPECT_EQ(addAfter.Size(), addBefore.Size());
}

TEST_F(ListSelOrderTest, PictureOfTheList) {
    host->MoveWindow(0, 0, 420, 420);
    Make(kSelOrderSeparator);
    list->MoveWindow(10, 10, 390, 380);
    Choose({1});
    list->AddSeparator();
    // After "Возраст" has left, row 2 on the left is "Район"; the right list then shows an item, a
    // separator and an item.
    Choose({2});
    Select(list->GetChosenList(), {2});
    Select(list->GetFreeList(), {0});
    // Brings the buttons in line with the selections made from code, so the picture shows matching
    // states.
    list->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SELORDER_CHOSEN, LBN_SELCHANGE), 0);
    RunUntilIdle();
    ExpectDrawnWindowSound(host->m_hWnd);
    // Only the writing of the file is checked; the picture is not compared with a stored one.
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(
        host->m_hWnd, (statictest::PictureFolder() / "CxListSelOrder.png").string().c_str()));
}

TEST(ListSelOrderHelpers, RemapTurnsAMapAround) {
    CxMap<int, CString> source;
    source.AddElement(1)->value = u"один";
    source.AddElement(2)->value = u"два";
    CxMap<CString, int> target;
    // An entry from before the call, which must be gone afterwards: the target is replaced and not
    // added to.
    target.AddElement(CString(u"старое"))->value = 9;
    RemapIntString2StringInt(source, target);
    EXPECT_EQ(target.GetCount(), 2);
    ASSERT_NE(target.FindStruct(CString(u"два")), nullptr);
    EXPECT_EQ(target.FindStruct(CString(u"два"))->value, 2);
    EXPECT_EQ(target.FindStruct(CString(u"старое")), nullptr);
    // The arguments are title, id, chosen mark, parent id and the not-choosable mark.
    const CxListSelOrder_Struct item(u"Код", 7, 1, 4, 1);
    // Clone hands over a new object, which the unique_ptr deletes. It keeps the id and chosen mark
    // but resets the parent id to 0, whereas the copy constructor carries 4 over.
    std::unique_ptr<CxListSelOrder_Struct> clone(item.Clone());
    EXPECT_EQ(clone->m_nID, 7u);
    EXPECT_EQ(clone->m_bChosen, 1);
    EXPECT_EQ(clone->m_nParentID, 0u);
    const CxListSelOrder_Struct copy(item);
    EXPECT_EQ(copy.m_nParentID, 4u);
    EXPECT_EQ(copy.m_bNotChoosable, 1);
}

} // namespace

namespace {

TEST_F(ListSelOrderTest, EveryButtonShowsItsIconInPlaceOfItsMark) {
    // With no flags several buttons are disabled, so the icons are checked on disabled buttons as
    // well.
    Make();
    selordertest::ExpectEveryButtonShowsItsIcon(*list);
}

} // namespace
