// The combo base through the data-bound combo: the layout of the edit part and the buttons, the keys
// of the edit part, closing and what the parent is told, the saved state, and the recreation over a
// placeholder of a template.
#include "pelmarlib/controls/CxComboBase.h"

#include <gtest/gtest.h>

#include "tests/pelmarlib/controls/ComboTestSupport.h"
#include "tests/pelmarlib/lists/ListTestSupport.h"

namespace {

using combotest::ComboTest;
using combotest::U8;
using platform::test::RunUntilIdle;

// A child's rectangle in the combo's client coordinates.
CRect InCombo(CWnd& combo, CWnd* pChild) {
    CRect r;
    pChild->GetWindowRect(&r);
    combo.ScreenToClient(&r);
    return r;
}

// The widths add up to the whole combo. With both buttons it is 160 + 1 + 21 + 1 + 17 = 200,
// without the clear button 178 + 1 + 21 = 200, so the edit part takes what the buttons and their
// gaps leave.
TEST_F(ComboTest, TheButtonsShrinkToTheirShareOfTheWidth) {
    struct Case {
        DWORD dwEditFlags;
        int nClear; // width of the clear button, 0 for none
        int nDrop;  // width of the drop button
        int nEditWidth;
    };
    // 200 by 20, gap 1: unit 21; with both buttons the clear button gives up 30 per cent of its flex.
    const Case cases[] = {{0, 17, 21, 160}, {kComboNoClearButton, 0, 21, 178}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dwEditFlags);
        // The flags are set while no window exists, because MakeCombo creates the buttons
        // according to them.
        combo.SetEdit(1, c.dwEditFlags);
        MakeCombo(CRect(10, 10, 210, 30));
        CComboButton* pClear = combo.GetButton(kComboClearButtonID);
        CComboButton* pDrop = combo.GetButton(kComboDropButtonID);
        ASSERT_NE(pDrop, nullptr);
        EXPECT_EQ(pClear != nullptr, c.nClear != 0);
        int nRight = 200;
        if (pClear != nullptr) {
            // The layout runs from the right edge inwards. The clear button takes 183 to 200,
            // nRight drops by 17 + 1 to 182, and the drop button then takes 161 to 182.
            EXPECT_EQ(InCombo(combo, pClear), CRect(nRight - c.nClear, 0, nRight, 20));
            nRight -= c.nClear + 1;
        }
        EXPECT_EQ(InCombo(combo, pDrop), CRect(nRight - c.nDrop, 0, nRight, 20));
        EXPECT_EQ(InCombo(combo, combo.GetEditCtrl()).Width(), c.nEditWidth);
        EXPECT_EQ(combo.GetButton(kComboEditID), nullptr);
        // The next case makes the same combo object again with other flags, so its window has to
        // go first.
        combo.DestroyWindow();
    }
}

TEST_F(ComboTest, AStaticTextStandsBesideTheButtonsAndGoesWithTheCombo) {
    MakeCombo(CRect(10, 10, 410, 30));
    CComboStatic* pStatic = combo.CreateStatic(u"<b>12</b> шт.", 5999, 0);
    ASSERT_NE(pStatic, nullptr);
    combo.UpdateButtonSizes();
    // Two buttons come with the default flags, and the static is the third extension control.
    EXPECT_EQ(combo.GetExtCount(), 3);
    EXPECT_TRUE(pStatic->IsWindowVisible());
    // Each id has to yield the pointer to that very base. In a class with several bases the two
    // addresses can differ, so a plain pointer to the object would not do for both.
    EXPECT_EQ(pStatic->GetBaseClass(idComboStatic), static_cast<CWnd*>(pStatic));
    EXPECT_EQ(pStatic->GetBaseClass(idComboCtrlExt), static_cast<CComboCtrlExt*>(pStatic));
    EXPECT_EQ(combo.GetButton(5999), nullptr); // a static is no button
    // Appended: the leftmost of the extension controls, right of the edit part.
    const CRect rcStatic = InCombo(combo, pStatic);
    EXPECT_GT(rcStatic.Width(), 0);
    EXPECT_LE(InCombo(combo, combo.GetEditCtrl()).right, rcStatic.left);
    EXPECT_LE(rcStatic.right, InCombo(combo, combo.GetButton(kComboDropButtonID)).left);
    // The handle is kept beforehand, so the check after the destruction needs nothing from the
    // object, which may be gone with its window.
    const HWND hStatic = pStatic->m_hWnd;
    combo.DestroyWindow();
    EXPECT_FALSE(::IsWindow(hStatic));
    EXPECT_EQ(combo.GetExtCount(), 0);
}

TEST_F(ComboTest, TheWindowTextIsTheEditPartsAndSettingItMarksNothing) {
    MakeCombo();
    Fill({{1, u"Аптека"}});
    combo.SetWindowText(u"Аптека");
    EXPECT_EQ(Text(), "Аптека");
    EXPECT_EQ(combo.GetList(), nullptr); // no drop-down opened for it
    EXPECT_FALSE(form.IsModified());
    // Windows does not mark the children of a disabled window as disabled, and IsWindowEnabled
    // looks at the window's own state. The combo therefore has to pass the change on to the edit
    // part and the buttons itself.
    combo.EnableWindow(FALSE);
    EXPECT_FALSE(combo.GetEditCtrl()->IsWindowEnabled());
    EXPECT_FALSE(combo.GetButton(kComboDropButtonID)->IsWindowEnabled());
}

TEST_F(ComboTest, EveryClosingTellsTheParentSelChangeThenCloseUp) {
    MakeCombo();
    Fill({{1, u"a"}, {2, u"b"}});
    // The two notifications are the same for each case, so the table holds only what differs: the
    // key and the values expected in xcommands. Escape leaves that list empty, while Enter adds
    // one value with or without Ctrl.
    struct Case {
        const char* name;
        UINT key;
        bool ctrl;
        std::vector<UINT> xcommands;
    };
    const Case cases[] = {{"escape", VK_ESCAPE, false, {}},
                          {"enter", VK_RETURN, false, {0x10000}},
                          {"ctrl+enter", VK_RETURN, true, {0x10000}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        combo.SetWindowText(u"");
        combo.OnComboPressed();
        ASSERT_NE(combo.GetList(), nullptr);
        Key(VK_DOWN); // the first row
        // Opening the list and moving in it come before this point. Clearing both records here
        // leaves only what the closing sends, so the vectors below can be compared exactly, in
        // order and in number.
        notes.clear();
        xcommands.clear();
        if (c.ctrl) {
            // Ctrl goes down before the key and comes up after it, with the queue drained each
            // time, so Enter is handled while Ctrl counts as held and the state does not leak into
            // later input.
            platform::test::KeyDown(VK_CONTROL);
            RunUntilIdle();
        }
        Key(c.key);
        if (c.ctrl) {
            platform::test::KeyUp(VK_CONTROL);
            RunUntilIdle();
        }
        EXPECT_EQ(combo.GetList(), nullptr);
        EXPECT_EQ(notes, (std::vector<UINT>{CBN_SELCHANGE, CBN_CLOSEUP}));
        EXPECT_EQ(xcommands, c.xcommands);
    }
}

TEST_F(ComboTest, EnterTakesTheSelectionUnlessCtrlIsHeldAndDoesNothingWhileClosed) {
    MakeCombo();
    Fill({{1, u"a"}, {2, u"b"}});
    combo.OnComboPressed();
    Key(VK_DOWN);
    // With two rows, two presses end on the last one, "b".
    Key(VK_DOWN);
    EXPECT_EQ(Text(), "b"); // the text follows the selection
    // The arrows have already put "b" into the edit part. Emptying it while the list stays open
    // makes the next check prove that Enter itself takes the text from the selected row.
    combo.SetWindowText(u"");
    Key(VK_RETURN);
    EXPECT_EQ(Text(), "b");

    notes.clear();
    xcommands.clear();
    Key(VK_RETURN); // closed: consumed, nothing happens
    EXPECT_TRUE(notes.empty());
    EXPECT_TRUE(xcommands.empty());
    EXPECT_EQ(combo.GetList(), nullptr);
}

TEST_F(ComboTest, OpenDropDownClaimsTheKeysItWorksWith) {
    MakeCombo();
    Fill({{1, u"a"}});
    // The question goes to the edit part because that is the window with the focus while the
    // drop-down is open. Its answer depends on the state of the combo, so the combo is opened
    // before asking.
    CWnd* pEdit = combo.GetEditCtrl();
    combo.OnComboPressed();
    for (UINT vk :
         {0u, static_cast<UINT>(VK_RETURN), static_cast<UINT>(VK_ESCAPE), static_cast<UINT>(VK_PRIOR),
          static_cast<UINT>(VK_NEXT), static_cast<UINT>(VK_UP), static_cast<UINT>(VK_DOWN)})
        EXPECT_NE(pEdit->SendMessage(WM_WANTKEY, vk, 0), 0) << vk;
    // Tab and letters are not claimed even while the list is open, so the answer has to be exactly
    // 0 for them.
    EXPECT_EQ(pEdit->SendMessage(WM_WANTKEY, VK_TAB, 0), 0);
    EXPECT_EQ(pEdit->SendMessage(WM_WANTKEY, 'A', 0), 0);
}

TEST_F(ComboTest, TheDropButtonClosesAnOpenDropDownExactlyOnce) {
    MakeCombo();
    Fill({{1, u"a"}});
    CComboButton* pDrop = combo.GetButton(kComboDropButtonID);
    platform::test::Click(platform::test::ClientCenter(pDrop->m_hWnd));
    RunUntilIdle();
    ASSERT_NE(combo.GetList(), nullptr);
    notes.clear();
    // This click lands outside the drop-down and is also the button's own command. If one closed
    // the list and the other opened it again, GetList would not be null; if both closed it, notes
    // would hold the pair of notifications twice.
    platform::test::Click(platform::test::ClientCenter(pDrop->m_hWnd));
    RunUntilIdle();
    EXPECT_EQ(combo.GetList(), nullptr);
    EXPECT_EQ(notes, (std::vector<UINT>{CBN_SELCHANGE, CBN_CLOSEUP}));
}

TEST_F(ComboTest, FocusMovingToAnotherControlClosesTheDropDown) {
    MakeCombo();
    Fill({{1, u"a"}});
    CWnd other;
    MakeChild(other, form, 301, {10, 100, 100, 120});
    combo.OnComboPressed();
    ASSERT_NE(combo.GetList(), nullptr);
    // The focus must really be in the edit part first, otherwise moving it to the other control
    // would take nothing away from the combo.
    ASSERT_EQ(::GetFocus(), combo.GetEditCtrl()->m_hWnd);
    other.SetFocus();
    // No messages are pumped after SetFocus, so the drop-down has to be closed by the time that
    // call returns; a closing that was merely posted would fail here.
    EXPECT_EQ(combo.GetList(), nullptr);
    other.DestroyWindow();
}

TEST_F(ComboTest, AClickOutsideThatTakesTheFocusClosesTheDropDown) {
    MakeCombo();
    Fill({{1, u"a"}});
    // Beside the drop-down, which opens below the combo.
    HWND hField =
        ::CreateWindowEx(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 250, 250, 100, 21, form.m_hWnd,
                         reinterpret_cast<HMENU>(static_cast<UINT_PTR>(301)), nullptr, nullptr);
    CWnd other; // a window with a frame: a click activates it
    ASSERT_TRUE(other.CreateEx(0, kClass, u"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               CRect(600, 100, 800, 300), nullptr, 0));
    // The two targets take the focus in different ways: the field gets it inside the same form,
    // while the framed window takes the activation away from the form as a whole.
    struct Case {
        const char* name;
        HWND hTarget;
    };
    const Case cases[] = {{"a field of the form", hField}, {"another window", other.m_hWnd}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Creating the visible frame window, or the click of the previous case, can leave the
        // focus elsewhere. Activating the form again gives each case the same start, which the
        // assertion on the focus below confirms.
        form.SetActiveWindow();
        combo.OnComboPressed();
        ASSERT_NE(combo.GetList(), nullptr);
        ASSERT_EQ(::GetFocus(), combo.GetEditCtrl()->m_hWnd);
        notes.clear();
        platform::test::Click(platform::test::ClientCenter(c.hTarget));
        RunUntilIdle();
        EXPECT_EQ(combo.GetList(), nullptr);
        EXPECT_EQ(notes, (std::vector<UINT>{CBN_SELCHANGE, CBN_CLOSEUP}));
    }
    other.DestroyWindow();
    ::DestroyWindow(hField);
}

TEST_F(ComboTest, DestroyingAnOpenComboTakesItsDropDownAndButtonsWithIt) {
    MakeCombo();
    Fill({{1, u"a"}});
    combo.OnComboPressed();
    // Both handles are read while the combo lives, because after DestroyWindow neither the
    // drop-down nor the button can be asked for them.
    const HWND hDrop = DropWnd()->m_hWnd;
    const HWND hButton = combo.GetButton(kComboDropButtonID)->m_hWnd;
    combo.DestroyWindow();
    EXPECT_FALSE(::IsWindow(hDrop));
    EXPECT_FALSE(::IsWindow(hButton));
    // The combo object outlives its window, so it must also forget the list and the buttons. A
    // pointer or a count left over would refer to windows that no longer exist.
    EXPECT_EQ(combo.GetList(), nullptr);
    EXPECT_EQ(combo.GetExtCount(), 0);
    RunUntilIdle(); // nothing posted to the dead combo goes astray
    MakeCombo();    // and it can be made again
    // Two again, not four: the new window starts with its own pair of buttons and keeps none of
    // the earlier ones.
    EXPECT_EQ(combo.GetExtCount(), 2);
}

TEST_F(ComboTest, TheClearButtonEmptiesTheTextAndMarksTheForm) {
    MakeCombo();
    Fill({{1, u"a"}});
    combo.Select(1L);
    // Whatever the selection did to the form is wiped, so the modified state checked below can
    // come only from the clear button.
    form.SetModify(0);
    // The message has the form a real button gives it: the id in the low word, BN_CLICKED in the
    // high word and the button's window in the second parameter.
    combo.SendMessage(WM_COMMAND, MAKEWPARAM(kComboClearButtonID, BN_CLICKED),
                      reinterpret_cast<LPARAM>(combo.GetButton(kComboClearButtonID)->m_hWnd));
    EXPECT_EQ(Text(), "");
    EXPECT_TRUE(form.IsModified());
    // The record was not cleared after Select, so this also shows that a selection made by the
    // program sends no notification. There is no CBN_CLOSEUP because no list was open.
    EXPECT_EQ(notes, (std::vector<UINT>{CBN_SELCHANGE}));
    EXPECT_EQ(combo.GetList(), nullptr);
}

// ---- saved state

TEST_F(ComboTest, SavingTheStateGivesTheIdOrTellsWhatIsWrong) {
    MakeCombo();
    Fill({{12, u"Клиника"}});
    struct Case {
        const char16_t* text;
        DWORD dxFlags;
        DX_RESULT result;
        const char* state; // null: left as it was
        bool error;
    };
    // Blank text counts as empty, so three spaces and "" give the same result. The two failures
    // differ in the state: an unknown text leaves it untouched, while an empty text with flag 1
    // clears it and still reports 4.
    const Case cases[] = {{u"Клиника", 0, 1, "12", false},
                          {u"Больница", 0, 4, nullptr, true},
                          {u"   ", 0, 2, "", false},
                          {u"", 0, 2, "", false},
                          {u"", 1, 4, "", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(U8(c.text) + "/" + std::to_string(c.dxFlags));
        combo.SetDXFlags(c.dxFlags);
        combo.SetWindowText(c.text);
        // A starting value that no case produces tells a state left alone from one set to empty.
        CxString sState(u"kept");
        EXPECT_EQ(combo.SISSaveState(sState), c.result);
        EXPECT_EQ(U8(sState), c.state != nullptr ? std::string(c.state) : std::string("kept"));
        // The flag is compared in both directions. The case after "Больница" expects no error, so
        // the mark set by the unknown text must be gone by then.
        EXPECT_EQ(combo.GetDrawFlags(kDrawError) != 0, c.error);
    }
    combo.SetDXFlags(1);
    combo.SetWindowText(u"");
    CxString sState;
    combo.SISSaveState(sState);
    EXPECT_EQ(U8(combo.SISGetLastError()), "Это поле обязательное для заполнения");
}

TEST_F(ComboTest, LoadingTheStateShowsTheElementWithoutMarkingTheForm) {
    MakeCombo();
    // The element with id 0 is there for the null state below. Without it, a null read as 0 would
    // look the same as an id that is not found.
    Fill({{12, u"Клиника"}, {0, u"нет"}});
    EXPECT_TRUE(combo.SISLoadState(u"12"));
    EXPECT_EQ(Text(), "Клиника");
    EXPECT_FALSE(form.IsModified());
    EXPECT_EQ(combo.GetList(), nullptr);
    combo.SISLoadState(nullptr); // id 0
    EXPECT_EQ(Text(), "нет");
    combo.SISLoadState(u"99"); // no element: an empty text
    EXPECT_EQ(Text(), "");
    EXPECT_FALSE(form.IsModified());
}

// ---- recreation over a template's placeholder

TEST_F(ComboTest, APlaceholderIsReplacedOnceInItsTabOrderPlace) {
    struct Case {
        int nPlace; // which of three edits becomes the combo
        DWORD dwStyle;
    };
    const Case cases[] = {{0, ES_READONLY}, {1, 0}, {2, ES_READONLY}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nPlace);
        HWND edits[3];
        for (int i = 0; i < 3; ++i) {
            // Only the edit that is to be replaced gets the style of the case. That makes the
            // read-only check further down speak for the placeholder's style and not for its
            // neighbours'.
            const DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == c.nPlace ? c.dwStyle : 0);
            edits[i] =
                ::CreateWindowEx(0, u"EDIT", u"", dwStyle, 10, 10 + 30 * i, 150, 21, form.m_hWnd,
                                 reinterpret_cast<HMENU>(static_cast<UINT_PTR>(400 + i)), nullptr, nullptr);
            ASSERT_NE(edits[i], nullptr);
        }
        CxComboList placed;
        ASSERT_TRUE(placed.SubclassWindow(edits[c.nPlace]));
        // The replacement is checked once the queue has been drained, so it need not be finished
        // when SubclassWindow returns.
        RunUntilIdle();
        ASSERT_NE(placed.m_hWnd, nullptr);
        // A different handle shows that the combo has a window of its own and has not merely taken
        // over the placeholder's.
        EXPECT_NE(placed.m_hWnd, edits[c.nPlace]);
        WCHAR cls[32] = {};
        ::GetClassName(placed.m_hWnd, cls, 32);
        EXPECT_EQ(CString(cls), CString(u"CxComboBase"));
        EXPECT_EQ(placed.GetDlgCtrlID(), 400 + c.nPlace);
        CRect r;
        placed.GetWindowRect(&r);
        form.ScreenToClient(&r);
        // For place 1 this is (10, 40, 160, 61): the placeholder's 150 by 21 at its own position.
        EXPECT_EQ(r, CRect(10, 10 + 30 * c.nPlace, 160, 31 + 30 * c.nPlace));
        // The children in z-order are still the three places in their order.
        int nOrder = 0;
        // Tab order follows the z-order of the children, so the ids must come out as 400, 401,
        // 402. The final count of 3 also shows that the placeholder is gone and nothing was added
        // beside the combo.
        for (HWND h = ::GetWindow(form.m_hWnd, GW_CHILD); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT))
            EXPECT_EQ(::GetDlgCtrlID(h), 400 + nOrder++);
        EXPECT_EQ(nOrder, 3);
        EXPECT_EQ((placed.GetEditCtrl()->GetStyle() & ES_READONLY) != 0, c.dwStyle == ES_READONLY);
        // Only once.
        const HWND hNow = placed.m_hWnd;
        // The finished combo gets this message by hand and must keep its window; a second
        // recreation would show as a new handle.
        placed.SendMessage(32769);
        EXPECT_EQ(placed.m_hWnd, hNow);
        placed.DestroyWindow();
        // The next case counts the children of the form again, so the two remaining edits have to
        // go. The third was destroyed when it was replaced.
        for (int i = 0; i < 3; ++i)
            if (i != c.nPlace)
                ::DestroyWindow(edits[i]);
    }
}

TEST_F(ComboTest, AsAnInPlaceEditorItHasNoBorderAndJoinsTheHost) {
    cowndtest::CCoTestWnd host;
    MakeChild(host, form, 302, {10, 60, 300, 200});
    // The smallest container an in-place object can be given: it answers the two ids for its
    // window and its CCoWnd, and null for anything else. One test window serves as both, hence the
    // same address twice in the constructor call.
    struct Host : CxInplaceObject {
        CWnd* pWnd;
        CCoWnd* pCo;
        Host(CWnd* w, CCoWnd* c) : pWnd(w), pCo(c) {}
        void* GetBaseClass(UINT nID, LPCWSTR) override {
            if (nID == idOwnWindow)
                return pWnd;
            if (nID == idCoWnd)
                return pCo;
            return nullptr;
        }
        int IOGetObjectHeight(int, int, CDC*) override { return 0; }
        void IOSetObjectRect(CRect&) override {}
        int IOCreate(CxInplaceObject*) override { return 0; }
        void IODestroy() override {}
        void IOGetNowRect(CRect&) override {}
        CWnd* IOGetWnd() override { return pWnd; }
        void IOGetText(CString&) override {}
        void IOSetFocus() override {}
    } container(&host, &host);
    ASSERT_EQ(combo.IOCreate(&container), 1);
    EXPECT_EQ(combo.GetParent(), &host);
    EXPECT_EQ(combo.GetDlgCtrlID(), 0xFFFF);
    // Without this style the dialog manager does not step into the combo's children when it looks
    // for the next tab stop.
    EXPECT_EQ(combo.GetExStyle() & WS_EX_CONTROLPARENT, 0u);
    EXPECT_EQ(combo.GetEditCtrl()->GetExStyle() & WS_EX_CLIENTEDGE, 0u);
    CRect r(5, 6, 105, 26);
    // The rectangle comes back exactly as it was set, so both calls use the same coordinates and
    // no border is added on the way.
    combo.IOSetObjectRect(r);
    CRect now;
    combo.IOGetNowRect(now);
    EXPECT_EQ(now, r);
    combo.SetWindowText(u"текст");
    CString s;
    combo.IOGetText(s);
    EXPECT_EQ(U8(s), "текст");
    // The combo is a child of the host, so it is taken down through its own interface before the
    // host's window goes.
    combo.IODestroy();
    EXPECT_EQ(combo.m_hWnd, nullptr);
    host.DestroyWindow();
}

// The list creates the combo here, so the fixture is the list's and has no combo of its own.
class ComboInListTest : public listtest::ListFixture {};

TEST_F(ComboInListTest, AnExpandedRowMakesTheComboAsItsInPlaceEditor) {
    // The list gets the runtime class and not an object, which lets it create the editor itself
    // when a row needs one.
    list.AddInplaceObject(-1, u"Пункт", RUNTIME_CLASS(CxComboList));
    Declare();
    Fill(3);
    ASSERT_TRUE(list.ExpandItem(1, 1));
    Settle();
    Click(list.GetItemRect(1, 0, gorObjectTitle).CenterPoint());
    Settle();
    CxInplaceObject* pObject = list.GetInplaceObject(1, 0);
    ASSERT_NE(pObject, nullptr);
    auto* pCombo = dynamic_cast<CxComboList*>(pObject);
    ASSERT_NE(pCombo, nullptr);
    EXPECT_EQ(pCombo->GetParent(), &list);
    EXPECT_EQ(pCombo->GetDlgCtrlID(), 0xFFFF);
    pCombo->AddElement(1, u"Аптека");
    pCombo->Select(1L);
    CString sText;
    // The text is read through the CxInplaceObject interface, the way a container sees the editor,
    // although it was chosen through the combo.
    pObject->IOGetText(sText);
    EXPECT_EQ(U8(sText), "Аптека");
    // Collapsing deletes it.
    list.ExpandItem(1, 0);
    Settle();
    // After the collapse pObject and pCombo point to a deleted object, so only the list is asked.
    EXPECT_EQ(list.GetInplaceObject(1, 0), nullptr);
}

} // namespace
