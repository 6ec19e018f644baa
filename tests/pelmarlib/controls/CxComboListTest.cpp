// The data-bound combo: its elements and their orders, unique texts, removing and renaming, the
// value by text, stepping, searching the typed text, filling from an enumeration and the exchange
// of the id with a record field through the binder.
#include "pelmarlib/controls/CxComboList.h"

#include <gtest/gtest.h>

#include "pelmarlib/config/LibraryOptionPages.h"
#include "pelmarlib/core/CEnum2.h"
#include "pelmarlib/core/CSelfRegisterObject.h"
#include "pelmarlib/core/CxStringString.h"
#include "pelmarlib/forms/CDXX.h"
#include "pelmarlib/forms/DXForm.h"
#include "platform/afx/CDialog.h"
#include "tests/pelmarlib/controls/ComboTestSupport.h"
#include "platform/win/window/WindowSurfaceInternal.h"

#include <QCoreApplication>
#include <QWheelEvent>
#include <QWidget>

namespace {

using combotest::ComboTest;
using combotest::kComboID;
using combotest::U8;
using platform::test::RunUntilIdle;

// Exercises the combo through the ComboTest fixture, first by direct calls and then by typed text,
// keys, wheel and window messages. Elements are pairs of id and text, and the visible text is what
// ties the control to its value: stepping and selecting write a text, and reading the value looks
// that text up again. Tests that open the drop-down cast it to the list or the tree class
// according to the popup mode set before. The closing group binds the combo to an enumeration and
// a record, so that an id travels from record to text and back through UpdateData.
std::vector<long> IDs(std::initializer_list<long> ids) {
    return std::vector<long>(ids);
}

// Both orders stay available at the same time: sorting is on at first, and DisableSort later
// brings back the order of the calls without a new fill.
TEST_F(ComboTest, ElementsGoInTextOrderOrInTheOrderAdded) {
    MakeCombo();
    // The ids are chosen so that the three possible orders differ: added 3, 1, 2; by text 1, 3, 2;
    // by id 1, 2, 3. A mix-up of orders therefore can't pass.
    Fill({{3, u"b"}, {1, u"a"}, {2, u"c"}});
    EXPECT_EQ(combo.GetOrderedIDs(), IDs({1, 3, 2}));
    EXPECT_EQ(combo.GetFirst(), 1);
    EXPECT_EQ(combo.GetLast(), 2);
    // Stepping from no value: the first element counts as the current one.
    combo.OnNext();
    EXPECT_EQ(Text(), "b");
    EXPECT_TRUE(form.IsModified());
    combo.OnNext();
    EXPECT_EQ(Text(), "c");
    combo.OnNext(); // at the end nothing happens
    EXPECT_EQ(Text(), "c");

    // Switched off after the fill, so the elements must have kept the order in which they were
    // added.
    combo.DisableSort();
    EXPECT_EQ(combo.GetOrderedIDs(), IDs({3, 1, 2}));
    EXPECT_EQ(combo.GetFirst(), 3);
    // Back to no value: the first element, now id 3 with text b, counts as current again, so a
    // step back has nowhere to go and the text stays empty.
    combo.SetWindowText(u"");
    combo.OnPrev(); // nothing before the first
    EXPECT_EQ(Text(), "");
    combo.OnLast();
    EXPECT_EQ(Text(), "c");
    // In the order 3, 1, 2 the element before id 2 is id 1, hence a. In text order it would have
    // been b.
    combo.OnPrev();
    EXPECT_EQ(Text(), "a");
}

// The commands and the wheel share one running position, so every expectation builds on the step
// before it.
TEST_F(ComboTest, TheRecordButtonsAndTheWheelStep) {
    MakeCombo();
    Fill({{1, u"a"}, {2, u"b"}, {3, u"c"}});
    struct Case {
        UINT command;
        const char* text;
    };
    // The run starts without a value and jumps to the end first; from c it goes back to b, to the
    // start at a, and forward to b, which is where the wheel part begins.
    const Case cases[] = {
        {ID_COMBO_LAST, "c"}, {ID_COMBO_PREV, "b"}, {ID_COMBO_FIRST, "a"}, {ID_COMBO_NEXT, "b"}};
    for (const Case& c : cases) {
        // Sent as a message and not called as a method, so the command routing of the combo is
        // covered too.
        combo.SendMessage(WM_COMMAND, c.command, 0);
        EXPECT_EQ(Text(), c.text) << c.command;
    }
    // Towards the user (negative) is the next element.
    combo.GetEditCtrl()->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    EXPECT_EQ(Text(), "c");
    // A positive delta goes the other way, from c back to b.
    combo.GetEditCtrl()->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    EXPECT_EQ(Text(), "b");
}

// Without a format argument equal texts are allowed. Two lookups then disagree on purpose: from id
// to text both elements answer, from text to id the later one wins.
TEST_F(ComboTest, ASecondElementWithATextTakesItsId) {
    MakeCombo();
    combo.AddElement(7, u"x");
    combo.AddElement(8, u"x");
    EXPECT_EQ(combo.GetItemCount(), 2);
    EXPECT_EQ(combo.String2ID(u"x"), 8);
    EXPECT_EQ(combo.String2ID(u"X"), -1); // exact text
    EXPECT_EQ(U8(combo.ID2String(7)), "x");
    EXPECT_EQ(U8(combo.ID2String(9)), "");
}

// With a format the text is made unique by a counter: the second x becomes "x (1)", and for the
// third both x and "x (1)" are taken, so the counter goes on to 2. The result of AddElement is 1
// for an added element and 0 for an id that exists.
TEST_F(ComboTest, TheFormatMakesTextsUnique) {
    MakeCombo();
    combo.AddElement(1, u"x");
    EXPECT_EQ(combo.AddElement(2, u"x", u"%s (%d)"), 1);
    EXPECT_EQ(combo.AddElement(3, u"x", u"%s (%d)"), 1);
    EXPECT_EQ(combo.AddElement(3, u"y", u"%s (%d)"), 0); // a known id adds nothing
    EXPECT_EQ(U8(combo.ID2String(2)), "x (1)");
    EXPECT_EQ(U8(combo.ID2String(3)), "x (2)");
    EXPECT_EQ(combo.GetItemCount(), 3);
    // Renaming keeps the element's place in the order added and selects it.
    combo.DisableSort();
    // The wanted text belongs to id 3 already, so the format is applied to the whole new text and
    // gives "x (2) (1)". The method returns the text really used, which a caller has to take in
    // place of the one it passed.
    EXPECT_EQ(U8(combo.SetItemText(1, u"x (2)", u"%s (%d)", 0)), "x (2) (1)");
    EXPECT_EQ(combo.GetOrderedIDs(), IDs({1, 2, 3}));
    EXPECT_EQ(Text(), "x (2) (1)");
    // Id 9 is unknown, so this call adds it at the end of the order. With 1 as the last argument
    // the shown value stays on the element renamed before.
    EXPECT_EQ(U8(combo.SetItemText(9, u"new", u"%s (%d)", 1)), "new");
    EXPECT_EQ(combo.GetOrderedIDs(), IDs({1, 2, 3, 9}));
    EXPECT_EQ(Text(), "x (2) (1)");
}

// With 1 as the second argument the value moves to a neighbour and the last remaining element is
// refused; with 0 that element goes as well and the text is emptied. The result tells whether
// something was removed, so the unknown id 42 gives 0.
TEST_F(ComboTest, RemovingTheCurrentElementMovesTheValue) {
    MakeCombo();
    Fill({{1, u"a"}, {2, u"b"}, {3, u"c"}});
    combo.Select(2L);
    EXPECT_EQ(combo.RemoveElement(2, 1), 1);
    EXPECT_EQ(Text(), "c");
    EXPECT_EQ(combo.RemoveElement(3, 1), 1); // the last: the value moves back
    EXPECT_EQ(Text(), "a");
    EXPECT_EQ(combo.RemoveElement(1, 1), 0); // the last one is kept
    EXPECT_EQ(combo.RemoveElement(42, 0), 0);
    EXPECT_EQ(combo.RemoveElement(1, 0), 1);
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(combo.GetItemCount(), 0);
}

// Ids 7 and 8 share the text x, and removing 8 takes 7 along. The order list and the rows of the
// drop-down are checked separately, since a leftover entry in the order would come back as a row.
TEST_F(ComboTest, RemovingATextThatStandsTwiceLeavesNothingBehind) {
    MakeCombo();
    combo.DisableSort();
    combo.AddElement(7, u"x");
    combo.AddElement(8, u"x");
    combo.AddElement(9, u"y");
    EXPECT_EQ(combo.RemoveElement(8, 0), 1);
    EXPECT_EQ(combo.GetOrderedIDs(), IDs({9}));
    combo.OnComboPressed(); // fills the drop-down from the order added
    ASSERT_NE(combo.GetList(), nullptr);
    // The cast holds because no popup mode was set here, so the drop-down is the plain list and
    // not the tree.
    EXPECT_EQ(static_cast<CxComboListList*>(combo.GetList())->GetItemCount(), 1);
    combo.HideList();
}

// The combo owns the pointers handed to it and deletes them on replacement, on removal of their
// element and on Reset. A caller must not delete them or use them after that.
TEST_F(ComboTest, PointerDataIsOwnedPerId) {
    MakeCombo();
    // Counts its own deletions through a counter outside the object, which can still be read when
    // the object is gone.
    struct Counted : CxPointer {
        int* pDeleted;
        explicit Counted(int* p) : pDeleted(p) {}
        ~Counted() override { ++*pDeleted; }
    };
    int nDeleted = 0;
    Fill({{1, u"a"}, {2, u"b"}});
    auto* pFirst = new Counted(&nDeleted);
    combo.SetItemPointerData(1, pFirst);
    EXPECT_EQ(combo.GetItemPointerData(1), pFirst);
    // Setting new data for the same id deletes the old object at once, so pFirst is dangling from
    // here on.
    combo.SetItemPointerData(1, new Counted(&nDeleted));
    EXPECT_EQ(nDeleted, 1);
    combo.RemoveElement(1, 0);
    EXPECT_EQ(nDeleted, 2);
    EXPECT_EQ(combo.GetItemPointerData(1), nullptr);
    combo.SetItemPointerData(2, new Counted(&nDeleted));
    // Deletes the third object while nDeleted still exists. The combo belongs to the fixture and
    // outlives this local counter, so no Counted may be left in it when the test ends.
    combo.Reset(31);
    EXPECT_EQ(nDeleted, 3);
    EXPECT_EQ(combo.GetItemCount(), 0);
}

// The id is looked up from the current text each time it is asked for, so a text that matches no
// element gives -1 even after a successful Select.
TEST_F(ComboTest, TheValueIsFoundByTheText) {
    MakeCombo();
    Fill({{5, u"Аптека"}});
    // Starts at -1, which is neither of the two answers, so an output that was never written would
    // be noticed.
    int bNotFound = -1;
    EXPECT_EQ(combo.GetRowID(&bNotFound), -1);
    EXPECT_EQ(bNotFound, 1); // an empty text is no element either
    EXPECT_EQ(combo.Select(5L), 1);
    EXPECT_EQ(combo.GetRowID(&bNotFound), 5);
    EXPECT_EQ(bNotFound, 0);
    // The id -1 stands for no value: the result is 0 and the text is cleared.
    EXPECT_EQ(combo.Select(-1L), 0);
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(combo.GetList(), nullptr); // clearing from code opens nothing
    // Select by text reports success for the lower-case spelling, yet GetRowID below compares
    // exactly with "Аптека" and finds nothing.
    EXPECT_EQ(combo.Select(u"аптека", 0), 1);
    EXPECT_EQ(combo.GetRowID(&bNotFound), -1);
    // The output argument is optional; null is accepted.
    EXPECT_EQ(combo.GetRowID(nullptr), -1);
}

// ---- searching the typed text

TEST_F(ComboTest, TheListDropDownPrefersAnEqualRow) {
    // Tests the search of the list drop-down itself. An equal row wins over one that merely begins
    // with or contains the text, and case is ignored: "ab" marks AB, not abc or Xab.
    MakeCombo();
    Fill({{1, u"Xab"}, {2, u"AB"}, {3, u"abc"}});
    Type(u"ab");
    ASSERT_NE(combo.GetList(), nullptr);
    EXPECT_EQ(combo.GetList()->GetSelectedID(), 2);
    auto* pList = static_cast<CxComboListList*>(combo.GetList());
    struct Case {
        const char16_t* text;
        int flag;
        long id; // -1: no row found, the selection stays
        int found;
    };
    // With flag 0 only an equal row counts, so "xa" misses Xab; with flag 1 it is found by its
    // beginning, and "bc" is found inside abc. The cases run on one list, and a miss leaves the
    // row of the case before: "xa" keeps 3 from "abc", and "zz" keeps 3 from "bc". Reordering them
    // changes the expected ids.
    const Case cases[] = {
        {u"abc", 0, 3, 1}, {u"xa", 0, 3, 0}, {u"xa", 1, 1, 1}, {u"bc", 1, 3, 1}, {u"zz", 1, 3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(U8(c.text) + std::to_string(c.flag));
        EXPECT_EQ(pList->Select(c.text, c.flag), c.found);
        EXPECT_EQ(pList->GetSelectedID(), c.id);
    }
    EXPECT_EQ(Text(), "ab"); // the typed text stays
    Type(u"");               // an empty text begins every row: the first one is marked
    ASSERT_NE(combo.GetList(), nullptr);
    EXPECT_EQ(combo.GetList()->GetSelectedID(), 2);
}

// Typing marks a row and leaves the edit alone; Enter is the step that copies the marked row's
// text into the edit and closes the drop-down.
TEST_F(ComboTest, TypingFindsARowInAnyCaseAndEnterCompletesTheText) {
    MakeCombo();
    Fill({{1, u"Аптека"}, {2, u"Больница"}, {3, u"Вокзал"}});
    struct Case {
        const char16_t* typed;
        const char* completed;
    };
    // One case for each kind of match: "бол" is a beginning, "КЗА" lies inside Вокзал, and
    // "аптека" is the whole text in another case.
    const Case cases[] = {{u"бол", "Больница"}, {u"КЗА", "Вокзал"}, {u"аптека", "Аптека"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.completed);
        // Clears the text completed by the previous case, so that the new typing doesn't join it.
        combo.SetWindowText(u"");
        Type(c.typed);
        ASSERT_NE(combo.GetList(), nullptr);
        EXPECT_EQ(Text(), U8(c.typed)); // typing alone leaves the text as typed
        Key(VK_RETURN);
        EXPECT_EQ(combo.GetList(), nullptr);
        EXPECT_EQ(Text(), c.completed);
    }
}

// Here the combo has to choose the row, since the tree leaves the search to it.
TEST_F(ComboTest, WithoutTheDropDownsOwnSearchAPrefixBeatsAnInnerMatch) {
    struct Case {
        std::vector<std::pair<long, const char16_t*>> elements;
        long chosen;
    };
    // In the first set abz is the one text beginning with ab and wins over the two that contain
    // it. In the second nothing begins with ab, and of the two inner matches the answer is xab,
    // although it was added after yyab.
    const Case cases[] = {{{{1, u"xab"}, {2, u"abz"}, {3, u"yyab"}}, 2}, {{{1, u"yyab"}, {3, u"xab"}}, 3}};
    MakeCombo();
    combo.SetPopupMode(1); // the tree drop-down searches nothing itself
    for (const Case& c : cases) {
        // Drops the elements of the previous case, whose ids are used again with other texts.
        combo.Reset(17);
        for (const auto& [id, text] : c.elements)
            combo.AddElement(id, text);
        Type(u"ab");
        ASSERT_NE(combo.GetList(), nullptr);
        EXPECT_EQ(combo.GetList()->GetSelectedID(), c.chosen);
        // Closes the list and empties the edit, so the next case opens its own drop-down from a
        // fresh state.
        combo.HideList();
        combo.SetWindowText(u"");
    }
}

// ---- enumerations

TEST_F(ComboTest, AnEnumerationFillsTheElementsAndDuplicatesAreReported) {
    MakeCombo();
    CEnum2Tpl<sEnum2> places;
    places.AddElement(10, u"north", u"Север");
    places.AddElement(20, u"south", u"Юг");
    // The last argument names the parent, so this item belongs to the group with id 10.
    places.AddElement(11, u"north2", u"Север-2", u"", 10);
    places.AddElement(30, u"dup", u"Юг");
    combo.AddElement(99, u"old");
    combo.SetEnum(&places);
    // Four items were offered and "old" was there before; three are left, because "old" went and
    // id 30 repeats the text of id 20. The first owner keeps the text, so "Юг" still leads to 20.
    EXPECT_EQ(combo.GetItemCount(), 3);
    EXPECT_EQ(combo.String2ID(u"old"), -1);
    EXPECT_EQ(combo.String2ID(u"Юг"), 20);
    // The rejected duplicate doesn't stop the fill; it is reported through the application's error
    // message.
    CString sErrors = app.GetErrorMessage(TRUE);
    EXPECT_NE(U8(sErrors).find("Данные для поля содержат ошибку"), std::string::npos);
    // In the tree drop-down the grouped item stands under its group.
    combo.SetPopupMode(1);
    combo.OnComboPressed();
    // Popup mode 1 makes the drop-down a tree, which is what this cast relies on.
    auto* pTree = static_cast<CxComboListTree*>(combo.GetList());
    ASSERT_NE(pTree, nullptr);
    HTREEITEM hChild = pTree->GetItemByID(11);
    ASSERT_NE(hChild, nullptr);
    EXPECT_EQ(pTree->GetParentItem(hChild), pTree->GetItemByID(10));
    EXPECT_EQ(U8(pTree->GetStringByID(11, nullptr)), "Север-2");
    combo.HideList();
}

// Items 1 and 2 name each other as parent, so a fill that places a child only after its parent
// would place neither of them. Item 3 names a parent that doesn't exist and has to end up at the
// top level.
TEST_F(ComboTest, ElementsWhoseParentsWaitForEachOtherStillAppearInTheTree) {
    MakeCombo();
    CEnum2Tpl<sEnum2> places;
    places.AddElement(1, u"a", u"Первый", u"", 2);
    places.AddElement(2, u"b", u"Второй", u"", 1);
    places.AddElement(3, u"c", u"Третий", u"", 77); // a parent that is no element
    combo.SetEnum(&places);
    combo.SetPopupMode(1);
    combo.OnComboPressed();
    auto* pTree = static_cast<CxComboListTree*>(combo.GetList());
    ASSERT_NE(pTree, nullptr);
    // All three rows must be there, which shows that the circle was broken up and not skipped.
    EXPECT_EQ(pTree->GetCount(), 3u);
    EXPECT_EQ(pTree->GetParentItem(pTree->GetItemByID(3)), nullptr);
    combo.HideList();
}

TEST_F(ComboTest, WithShowCodeTheCodeStandsBeforeTheTitle) {
    // The option object tested on the next line is there once the static objects are initialised,
    // so this comes before any use of the setting.
    app.InitStaticObjects(srgAll);
    ASSERT_NE(cfgPopupLists, nullptr);
    // Switched on before SetEnum, so that the text of id 12 becomes "12. T", the code in front of
    // the title.
    cfgPopupLists->ShowCode.Set(1);
    MakeCombo();
    CEnum2Tpl<sEnum2> places;
    places.AddElement(12, u"t", u"T");
    combo.SetEnum(&places);
    EXPECT_EQ(combo.String2ID(u"12. T"), 12);
    Type(u"12");
    ASSERT_NE(combo.GetList(), nullptr);
    EXPECT_EQ(combo.GetList()->GetSelectedID(), 12); // typing the code finds the item
    combo.HideList();
    // The option is global, so it is set back before the test ends; otherwise the texts in later
    // tests could carry codes too.
    cfgPopupLists->ShowCode.Set(0);
    cfgpelmarlibSettings_Interface.PreDestroy();
    cfgpelmarlibSettings_Debug.PreDestroy();
}

// The tip is attached to the combo's window in the dialog's tooltip and follows the selected id.
// How an id is matched depends on the mode of the enumeration.
TEST_F(ComboTest, OnADialogTheChosenItemsDescriptionBecomesTheTip) {
    cowndtest::CCoTestDialog dialog;
    ASSERT_NE(MakePopup(dialog, {150, 150, 450, 400}), nullptr);
    CEnum2Tpl<sEnum2> kinds;
    kinds.AddElement(1, u"", u"Один", u"Первый вид");
    kinds.AddElement(2, u"", u"Два", u"Второй вид");
    kinds.AddElement(3, u"", u"Три", u"Третий вид");
    CxComboList onDialog;
    ASSERT_TRUE(onDialog.Create(&dialog, CRect(10, 10, 200, 30), 301));
    onDialog.SetEnum(&kinds);
    struct Case {
        ENUMMODE mode;
        long id;
        const char* tip;
    };
    // In flag mode an odd id above 1 is no single flag: it gets no tip of its own.
    const Case cases[] = {{emNumber, 1, "Первый вид"},
                          {emNumber, 3, "Третий вид"},
                          {emBit, 2, "Второй вид"},
                          {emBit, 3, "Второй вид"},
                          {emBit, 1, "Первый вид"}};
    for (const Case& c : cases) {
        // Changed on the enumeration while the combo is already filled from it; the next Select
        // has to go by the new mode.
        kinds.SetEnumMode(c.mode);
        onDialog.Select(c.id);
        EXPECT_EQ(U8(dialog.GetToolTip()->GetToolText(&onDialog)), c.tip) << c.id;
    }
    // Not on a dialog or a form view: no tip.
    combo.SetEnum(&kinds);
    // The enumeration was set before the window exists, and selecting id 1 afterwards must still
    // work.
    MakeCombo();
    combo.Select(1L);
    EXPECT_EQ(U8(form.GetToolTip()->GetToolText(&combo)), "");
    // The child window goes before its parent, while both objects are still alive.
    onDialog.DestroyWindow();
    dialog.DestroyWindow();
}

// The id decides. The text passed along is not used: the value becomes the text stored for id 4.
TEST_F(ComboTest, ASelectionWindowsChoiceBecomesTheValue) {
    MakeCombo();
    Fill({{4, u"Клиника"}});
    combo.OnSelect(4, u"ignored");
    EXPECT_EQ(Text(), "Клиника");
}

// With the drop-down closed the wheel steps the value, as tested above; with it open the same
// message to the edit has to move the rows and leave the value.
TEST_F(ComboTest, TheWheelScrollsAnOpenListInsteadOfStepping) {
    MakeCombo();
    for (long i = 1; i <= 40; ++i) {
        CString s;
        // The two digits make text order equal to number order. Without the zero "Пункт 10" would
        // sort before "Пункт 2".
        s.Format(u"Пункт %02ld", i);
        combo.AddElement(i, s);
    }
    combo.Select(1L);
    combo.OnComboPressed();
    Settle();
    auto* pList = static_cast<CxComboListList*>(combo.GetList());
    ASSERT_NE(pList, nullptr);
    const int nBefore = pList->GetFirstVisibleItem();
    // Goes to the edit and not to the list, so the combo has to pass the movement on.
    combo.GetEditCtrl()->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    Settle();
    EXPECT_GT(pList->GetFirstVisibleItem(), nBefore);
    EXPECT_EQ(Text(), "Пункт 01");
    combo.HideList();
}

// The wheel over the open drop-down, as the pointer and the wheel give it: the list scrolls by the
// delta, the value stays. The drop-down keeps its height and width; the horizontal bar shows only
// when a row is wider than the list.
TEST_F(ComboTest, TheWheelOverTheOpenListScrollsItAndNoBarScrollsNothing) {
    // Forty rows are far more than the drop-down shows, so there is always room to scroll down
    // from the top.
    MakeCombo();
    for (long i = 1; i <= 40; ++i) {
        CString s;
        s.Format(u"Пункт %02ld", i);
        combo.AddElement(i, s);
    }
    combo.Select(1L);
    // Opened by a click on its button, as the user opens it.
    CRect rcCombo;
    combo.GetWindowRect(&rcCombo);
    platform::test::Click(platform::test::ClientCenter(combo.GetButton(kComboDropButtonID)->m_hWnd));
    Settle();
    auto* pList = static_cast<CxComboListList*>(combo.GetList());
    ASSERT_NE(pList, nullptr);
    CRect rcDrop = DropRect();
    // Read again after opening, since the expected size of the drop-down is derived from the
    // combo's present rectangle: its height plus 100, and its width but at least 250.
    combo.GetWindowRect(&rcCombo);
    EXPECT_EQ(rcDrop.Height(), rcCombo.Height() + 100);
    EXPECT_EQ(rcDrop.Width(), std::max(rcCombo.Width(), 250));
    EXPECT_EQ(pList->GetStyle() & WS_HSCROLL, 0u) << "short rows need no horizontal bar";
    EXPECT_NE(pList->GetStyle() & WS_VSCROLL, 0u);
    const int nBefore = pList->GetFirstVisibleItem();
    // One notch towards the user moves three rows, and one notch back must return to exactly the
    // same first row.
    platform::test::Wheel(rcDrop.CenterPoint(), -WHEEL_DELTA);
    Settle();
    const int nAfter = pList->GetFirstVisibleItem();
    EXPECT_EQ(nAfter, nBefore + 3);
    platform::test::Wheel(rcDrop.CenterPoint(), WHEEL_DELTA);
    Settle();
    EXPECT_EQ(pList->GetFirstVisibleItem(), nBefore);
    // As the desktop gives it: the wheel arrives at the drop-down's own surface, under the pointer,
    // while the focus stays in the combo's edit.
    QWidget* pSurface = platform::wnd::TopLevelSurfaceWidget(DropWnd()->m_hWnd);
    ASSERT_NE(pSurface, nullptr);
    // The drop-down has a surface apart from the combo's, so an event sent there doesn't pass
    // through the combo's window first.
    ASSERT_NE(pSurface, platform::wnd::TopLevelSurfaceWidget(combo.m_hWnd));
    CRect rcTop;
    ::GetWindowRect(::GetAncestor(DropWnd()->m_hWnd, GA_ROOT), &rcTop);
    // The event wants a position relative to the surface, so the screen position of the top-level
    // window is subtracted from the centre of the drop-down.
    const QPointF local(rcDrop.CenterPoint().x - rcTop.left, rcDrop.CenterPoint().y - rcTop.top);
    // Down first and then up, so the second pass expects the starting row again. The list must
    // stay visible after both, as a wheel event is no reason to close it.
    for (const int nDelta : {-WHEEL_DELTA, WHEEL_DELTA}) {
        QWheelEvent wheel(local, pSurface->mapToGlobal(local), QPoint(), QPoint(0, nDelta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(pSurface, &wheel);
        Settle();
        EXPECT_EQ(pList->GetFirstVisibleItem(), nDelta < 0 ? nBefore + 3 : nBefore);
        EXPECT_TRUE(DropWnd() != nullptr && DropWnd()->IsWindowVisible());
    }
    EXPECT_EQ(Text(), "Пункт 01");
    combo.HideList();
    // A row wider than the list: the bar comes, and it scrolls.
    combo.AddElement(41, u"Очень длинное название пункта, которое не помещается в ширину выпадающего списка");
    // Reopened after the long row was added, so the list is filled and measured anew. The
    // drop-down keeps its rectangle; the width of the row shows in the scroll bar alone.
    combo.OnComboPressed();
    Settle();
    pList = static_cast<CxComboListList*>(combo.GetList());
    ASSERT_NE(pList, nullptr);
    EXPECT_EQ(DropRect(), rcDrop);
    EXPECT_NE(pList->GetStyle() & WS_HSCROLL, 0u);
    combo.HideList();
}

// ---- the binder

class CRecordForm : public CDXForm {
public:
    // Just enough of a form for the binder: it hands out the window given here, and its own run
    // and release do nothing. The window is not owned and must outlive this object.
    explicit CRecordForm(CCoWndEx* pCo) : m_pCo(pCo) {}
    CCoWndEx* GetDXCoWndEx() override { return m_pCo; }
    int DoDXForm() override { return 0; }
    void ReleaseDXForm() override {}

private:
    CCoWndEx* m_pCo;
};

// Adds an enumeration, a record and a form adapter to the fixture, so that UpdateData moves the
// field PLACE in both directions.
class ComboExchangeTest : public ComboTest {
protected:
    // Creates a plain edit with the combo's id in place of calling MakeCombo. The exchange finds
    // that control by id and binds the combo to it.
    void SetUp() override {
        ComboTest::SetUp();
        places.AddElement(1, u"a", u"Аптека");
        places.AddElement(2, u"b", u"Больница");
        ASSERT_NE(::CreateWindowEx(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 10, 200, 21,
                                   form.m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kComboID)),
                                   nullptr, nullptr),
                  nullptr);
        // Ties the adapter to the record before an exchange can run, because the lambda below
        // reaches the field through it.
        dxForm.SetDXRecord(&record, eaChangeRecord, nullptr, TRUE);
        // Runs on every UpdateData, for loading as well as for saving; the direction travels
        // inside pDX.
        form.exchange = [this](CDataExchange* pDX) {
            CDXX dx(pDX, &dxForm);
            combo.DX(dx, kComboID, u"PLACE", &places, 0);
        };
    }
    CEnum2Tpl<sEnum2> places;
    // Declared before the adapter that points to it, so it is destroyed after the adapter.
    CDXRecordStringString record;
    CRecordForm dxForm{&form};
};

// Loading turns the id "2" into a text without marking the form as changed, a choice by keyboard
// marks it, and saving turns the text back into an id.
TEST_F(ComboExchangeTest, TheIdGoesBothWaysThroughTheBinder) {
    record.SetFieldValue(u"PLACE", u"2");
    ASSERT_TRUE(form.UpdateData(FALSE));
    RunUntilIdle();
    EXPECT_EQ(Text(), "Больница");
    EXPECT_FALSE(form.IsModified());

    combo.OnComboPressed();
    // The open list starts on the current element, so one step up goes from id 2 to id 1.
    Key(VK_UP);
    Key(VK_RETURN);
    EXPECT_EQ(Text(), "Аптека");
    EXPECT_TRUE(form.IsModified());
    ASSERT_TRUE(form.UpdateData(TRUE));
    EXPECT_EQ(U8(record.SFieldValue(u"PLACE")), "1");
}

// Replaces the exchange of the fixture with the overload that needs no record and passes 1 as the
// flag for a required value.
TEST_F(ComboExchangeTest, ARequiredComboWithoutAnElementFailsTheExchange) {
    form.exchange = [this](CDataExchange* pDX) { combo.DX(pDX, kComboID, &places, 1, nullptr); };
    // Loading has to come first: it binds the control, fills the two elements and stores the flag
    // that the later saves depend on.
    ASSERT_TRUE(form.UpdateData(FALSE));
    EXPECT_EQ(combo.GetItemCount(), 2);
    EXPECT_EQ(combo.GetDXFlags() & 1, 1u);
    // Being required is judged by the element and not by the text, so even a filled edit makes
    // saving fail until its text belongs to an element.
    combo.SetWindowText(u"Поликлиника"); // not empty, but no element
    EXPECT_FALSE(form.UpdateData(TRUE));
    combo.SetWindowText(u"Аптека");
    EXPECT_TRUE(form.UpdateData(TRUE));
}

} // namespace
