// The flat edit in a real form: saving and loading its value by the exchange flags, the colour of
// each state, its keys, its context menu, the word look-up and completion, focus notices, the bound
// value and the application font.

#include "pelmarlib/controls/CFlatEdit.h"

#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

#include "pelmarlib/app/CXMenu.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/config/CAutoCompleteManager.h"
#include "pelmarlib/controls/CConnectedField.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/html/CPPToolTip.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/menu/MenuScript.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/pelmarlib/forms/CoWndTestSupport.h"
#include "tests/platform/afx/AfxTestFixture.h"
#include "tests/support/ControlLayout.h"

namespace {

using platform::test::AdvanceClock;
using platform::test::RunUntilIdle;

// SISGetLastError is compared with these texts letter for letter, so a new wording in the control
// has to be repeated here. They also show which check refused a value, since result 4 looks the
// same for all of them.
constexpr const char16_t* kInteger = u"Это поле может содержать только целое число.";
constexpr const char16_t* kNegative = u"Поле не может быть отрицательным.";
constexpr const char16_t* kFuture = u"Год не может быть в будущем";
constexpr const char16_t* kRequired = u"Это поле обязательное для заполнения";

// Records what the edit asks of the dictionary side, so the look-up's word finding is seen alone.
class TestEdit : public CFlatEdit {
public:
    // The lists and counters below keep growing through a test. A step that wants to see only its
    // own calls clears the list first or compares with a count taken before.
    std::vector<CString> offered;
    std::vector<CString> saved;
    int hides = 0;
    int cancels = 0;
    // This returns TRUE without calling the base, so no list window opens. The real list is
    // exercised with a plain CFlatEdit in the dictionary test further down.
    BOOL ACCOnEditBoxChange(LPCWSTR pszText, CPoint) override {
        offered.emplace_back(pszText);
        return TRUE;
    }
    void ACCOnHideAutoCompleteList() override { ++hides; }
    BOOL ACCSaveAutoCompleteString(LPCWSTR pszText) override {
        saved.emplace_back(pszText);
        return TRUE;
    }
    void OnCancelAutoComplete() override { ++cancels; }
};

class RecordingForm : public cowndtest::CCoTestForm {
public:
    // Holds the wParam window and the lParam of WM_CHILDFOCUS in order of arrival. The focus test
    // expects lParam 1 when the edit gains the focus and 0 when it loses it.
    std::vector<std::pair<HWND, LPARAM>> childFocus;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // The notice is recorded and then still passed on, so the form's own handling of it stays
        // as it is without the recording.
        if (message == WM_CHILDFOCUS)
            childFocus.emplace_back(reinterpret_cast<HWND>(wParam), lParam);
        return CCoTestForm::WindowProc(message, wParam, lParam);
    }
};

// Answers the tip of single-language fields.
class TipApp : public CPelmarApp {
public:
    CString tip;
    // Just the key "singlelangfield" is answered from tip. Other keys go to the application, so
    // the remaining tips keep their usual texts.
    CString GetToolTipText(LPCTSTR pszFirst, LPCTSTR pszSecond) override {
        return CString(pszFirst) == u"singlelangfield" ? tip
                                                       : CPelmarApp::GetToolTipText(pszFirst, pszSecond);
    }
};

class FlatEditTest : public afxtest::AfxTest {
protected:
    void SetUp() override {
        AfxTest::SetUp();
        ASSERT_NE(MakePopup(form, {100, 100, 500, 400}), nullptr);
        form.ShowWindow(SW_SHOW);
        ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(10, 10, 210, 34), &form, 100));
        // The client edge is added after creation, and SWP_FRAMECHANGED makes the window work out
        // its frame again. The frame test at the end relies on this edge and later takes it off.
        edit.ModifyStyleEx(0, WS_EX_CLIENTEDGE, SWP_FRAMECHANGED);
        edit.SetCoParent(&form);
        // Blank, comma and full stop end a word for the look-up. The completion row with "a,Co"
        // needs the comma here, or the whole text would count as one word.
        edit.ACCSetDelimiter(u" ,.");
        ASSERT_NE(MakeChild(other, form, 101, {10, 50, 210, 74}), nullptr);
        // Creation leaves posted messages behind, among them the one that sets the font. They are
        // run first, and the form's mark and focus notices are cleared afterwards, so a test
        // starts with neither.
        RunUntilIdle();
        form.SetModify(0);
        form.childFocus.clear();
    }
    void TearDown() override {
        edit.DestroyWindow();
        form.DestroyWindow();
        AfxTest::TearDown();
    }

    // Sets the text as a program would and handles what follows from it. Tests that watch look-ups
    // or the form's mark clear them after this call, so that the set-up text is not taken for the
    // step under test.
    void Show(LPCWSTR pszText) {
        edit.SetWindowText(pszText);
        RunUntilIdle();
    }
    std::pair<int, int> Sel() {
        int nStart = 0;
        int nEnd = 0;
        edit.GetSel(nStart, nEnd);
        return {nStart, nEnd};
    }
    // The colour of the brush the form's painting gets for the edit.
    COLORREF BrushColor() {
        // WM_CTLCOLOREDIT is what an edit sends its parent before it paints. Sending it to the
        // form therefore covers the whole way from the form back to the edit, and not just the
        // edit's own choice of colour.
        CClientDC dc(&edit);
        const auto hBrush = reinterpret_cast<HBRUSH>(form.SendMessage(
            WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc.m_hDC), reinterpret_cast<LPARAM>(edit.m_hWnd)));
        LOGBRUSH lb{};
        EXPECT_NE(::GetObject(hBrush, sizeof lb, &lb), 0);
        return lb.lbColor;
    }
    void Ctrl(int vk) {
        // The key goes down and up while Control is still held, and the queue is run at the end,
        // so the edit meets the press as a combination.
        platform::test::KeyDown(VK_CONTROL);
        platform::test::PressKey(vk);
        platform::test::KeyUp(VK_CONTROL);
        RunUntilIdle();
    }

    // Members are destroyed in reverse order, so the application is made first and goes last. The
    // windows themselves are destroyed earlier, in TearDown, while all of these objects still
    // exist.
    TipApp app;
    RecordingForm form;
    TestEdit edit;
    CWnd other;
};

// ---- saving and loading

struct SaveCase {
    DWORD flags;
    const char16_t* text;
    // In the table below 4 goes with a refused value, 2 with an empty one that is accepted, and 1
    // with a value that is stored.
    DX_RESULT result;
    const char16_t* value; // also what the field shows afterwards
    const char16_t* error; // null: not looked at
};

TEST_F(FlatEditTest, SavingChecksAndNormalisesTheValueByTheExchangeFlags) {
    // With 0x8 leading blanks and zeros go, so " 042" becomes 42, but a trailing blank is refused.
    // With 0x1 added, 0 counts as not filled in; 0x200 moves that role to -1, so 0 is then stored.
    // With 0x20000 a short year below 30 gets 2000 added and 30 gets 1900: 29 gives 2029, 30 gives
    // 1930.
    const SaveCase cases[] = {
        {0x8, u"12abc", 4, u"12abc", kInteger},
        {0x8, u" 042", 1, u"42", nullptr},
        {0x8, u"42 ", 4, u"42 ", kInteger},
        {0x8, u"", 1, u"0", nullptr},
        {0x8 | 0x4, u"", 2, u"", nullptr},
        {0x8 | 0x4 | 0x1, u"", 4, u"", kRequired},
        {0x8 | 0x1 | 0x200, u"-1", 4, u"-1", kRequired},
        {0x8 | 0x1 | 0x200, u"0", 1, u"0", nullptr},
        {0x8 | 0x1, u"0", 4, u"0", kRequired},
        {0x8 | 0x10, u"-5", 4, u"-5", kNegative},
        {0x8, u"-5", 1, u"-5", nullptr},
        {0x20000, u"5", 1, u"2005", nullptr},
        {0x20000, u"29", 1, u"2029", nullptr},
        {0x20000, u"30", 1, u"1930", nullptr},
        {0x20000, u"0", 1, u"2000", nullptr},
        {0x20000, u"1987", 1, u"1987", nullptr},
        {0x20000, u"", 2, u"", nullptr},
        {0x20000 | 0x1, u"", 4, u"", kRequired},
        {0x20000, u"-3", 4, u"-3", kNegative},
        {0x20000 | 0x400, u"2025", 4, u"2025", kFuture}, // the test clock stands in 2024
        {0x20000 | 0x400, u"2024", 1, u"2024", nullptr},
        {0x20000 | 0x400, u"25", 4, u"2025", kFuture}, // expanded first, then too late
        {0x4, u"  ab ", 1, u"ab", nullptr},
        {0x1, u"", 4, u"", kRequired},
        {0x1 | 0x4, u"   ", 4, u"", kRequired},
        {0x20, u" x ", 1, u" x ", nullptr},
        {0, u"", 2, u"", nullptr},
    };
    // The rows share one edit, so a row that succeeds after a refused one also shows that the old
    // error mark is gone.
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "flags " << std::hex << c.flags << " text '" << CString(c.text) << "'");
        edit.SetDXFlags(c.flags);
        Show(c.text);
        CxString value;
        EXPECT_EQ(edit.SISSaveState(value), c.result);
        // The value is handed back after a refusal too, in the form it had reached by then: "25"
        // comes back as "2025" and three blanks come back as an empty text.
        EXPECT_EQ(value, CString(c.value));
        EXPECT_EQ(edit.GetText(), CString(c.value));
        if (c.error != nullptr) {
            EXPECT_EQ(CString(edit.SISGetLastError()), CString(c.error));
        }
        EXPECT_EQ(edit.GetDrawFlags(kDrawError), c.result == 4 ? 1 : 0);
    }
}

TEST_F(FlatEditTest, AnInactiveFieldStoresNothingWithFlag0x100AndSkipsTheRequiredCheck) {
    struct Case {
        bool disable;
        bool hide;
        DWORD flags;
        DX_RESULT result;
        const char16_t* value;
    } cases[] = {
        {true, false, 0x100, 2, u""},       {false, true, 0x100, 2, u""},  {true, false, 0x1, 2, u""},
        {true, false, 0x1 | 0x100, 2, u""}, {true, false, 0x4, 1, u"abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << std::hex << c.flags << " disabled " << c.disable);
        // Both states are set again for each row, so a field disabled or hidden by one row does
        // not stay so in the next.
        edit.EnableWindow(c.disable ? FALSE : TRUE);
        edit.ShowWindow(c.hide ? SW_HIDE : SW_SHOW);
        edit.SetDXFlags(c.flags);
        // Rows with 0x1 start empty, because a required check that still ran would give 4 there.
        // The others start with blanks around the text, so the last row shows that a disabled
        // field without 0x100 is still trimmed and stored as "abc".
        Show(c.flags & 0x1 ? u"" : u" abc ");
        CxString value;
        EXPECT_EQ(edit.SISSaveState(value), c.result);
        EXPECT_EQ(value, CString(c.value));
    }
}

TEST_F(FlatEditTest, AFieldOnAHiddenFormKeepsItsValueAndItsRequiredCheck) {
    // Hiding the form leaves the edit's own visible style set. A test with IsWindowVisible would
    // also look at the parents and take the field for inactive, so the value of a hidden page
    // would be lost.
    form.ShowWindow(SW_HIDE);
    edit.SetDXFlags(0x100 | 0x1);
    Show(u"abc");
    CxString value;
    EXPECT_EQ(edit.SISSaveState(value), 1);
    EXPECT_EQ(value, CString(u"abc"));
    Show(u"");
    // The same flags on an empty text now give 4, where the disabled field above gave 2.
    EXPECT_EQ(edit.SISSaveState(value), 4);
}

class RefusingValidator : public CxStateInString_Validator {
public:
    UINT id = 0;
    CString seen;
    // Notes what it was asked and then refuses through the control itself. What SISSetLastError
    // returns is handed on as the result, and the test expects the save to end with that 4.
    DX_RESULT ValidateStateInString(CxStateInString* pControl, UINT nDlgID, LPCWSTR pszValue) override {
        id = nDlgID;
        seen = pszValue;
        return pControl->SISSetLastError(u"no");
    }
};

TEST_F(FlatEditTest, TheValidatorIsAskedFirstAndItsFailureFailsTheSave) {
    RefusingValidator validator;
    edit.SISSetValidator(&validator);
    edit.SetDXFlags(0x8);
    // With 0x8 alone this text would be saved as "7". That the validator sees the blank, and that
    // the field still shows it afterwards, proves that it is asked before the number is
    // normalised.
    Show(u" 7");
    CxString value;
    EXPECT_EQ(edit.SISSaveState(value), 4);
    EXPECT_EQ(validator.id, 100u);
    EXPECT_EQ(validator.seen, CString(u" 7"));
    EXPECT_EQ(CString(edit.SISGetLastError()), CString(u"no"));
    EXPECT_EQ(edit.GetText(), CString(u" 7")); // a failed value is not reformatted
    // The validator lives in this function and the edit lives on in the fixture, so the edit must
    // let go of it before the function ends.
    edit.SISSetValidator(nullptr);
}

TEST_F(FlatEditTest, LoadingShowsTheTextWithoutMarkingTheFormAndAYearOfZeroIsEmpty) {
    // A null text loads as an empty one. Under 0x20000 both "0" and "x" show nothing, while under
    // 0x8 a zero is an ordinary number and stays visible.
    struct Case {
        DWORD flags;
        const char16_t* text;
        const char16_t* shown;
    } cases[] = {
        {0, u"abc", u"abc"},     {0, nullptr, u""},    {0x8, u"0", u"0"},           {0x20000, u"0", u""},
        {0x20000, nullptr, u""}, {0x20000, u"x", u""}, {0x20000, u"1999", u"1999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << std::hex << c.flags);
        edit.SetDXFlags(c.flags);
        EXPECT_EQ(edit.SISLoadState(c.text), 1);
        EXPECT_EQ(edit.GetText(), CString(c.shown));
        EXPECT_FALSE(form.IsModified());
    }
    platform::test::TypeText(u"1");
    RunUntilIdle();
    EXPECT_FALSE(form.IsModified()); // the edit has no focus: nothing typed
    // Once the edit has the focus, the same key marks the form. This shows that the loads above
    // left the mark alone by design and that the form does notice changes.
    edit.SetFocus();
    platform::test::TypeText(u"1");
    RunUntilIdle();
    EXPECT_TRUE(form.IsModified());
}

TEST_F(FlatEditTest, ExchangeFlagsSetDrawFlagsAndRightAlignNumbers) {
    // The field starts centred so that the number flag can be seen replacing the alignment. Both
    // bits are masked below, and a result with ES_CENTER still set beside ES_RIGHT would fail.
    edit.ModifyStyle(0, ES_CENTER);
    edit.SetDXFlags(0x1);
    EXPECT_EQ(edit.GetDrawFlags(kDrawRequired), 1);
    EXPECT_EQ(edit.GetStyle() & (ES_CENTER | ES_RIGHT), static_cast<DWORD>(ES_CENTER));
    // These flags no longer contain 0x1, yet the required mark set before stays. Passing 0
    // afterwards does not clear the marks either.
    edit.SetDXFlags(0x2 | 0x8);
    EXPECT_EQ(edit.GetDrawFlags(kDrawReadOnly), 1);
    EXPECT_NE(edit.GetStyle() & ES_READONLY, 0u);
    EXPECT_EQ(edit.GetStyle() & (ES_CENTER | ES_RIGHT), static_cast<DWORD>(ES_RIGHT));
    edit.SetDXFlags(0);
    EXPECT_EQ(edit.GetDrawFlags(kDrawRequired | kDrawReadOnly), 1); // only ever set here
    EXPECT_EQ(edit.GetDXFlags(), 0u);
    // The first argument holds the new bits and the second the bits to change, so this clears the
    // read-only mark. The window's ES_READONLY style has to go with it.
    edit.SetDrawFlags(0, kDrawReadOnly);
    EXPECT_EQ(edit.GetStyle() & ES_READONLY, 0u);
}

// ---- colours

TEST_F(FlatEditTest, TheBackgroundTellsTheFieldsState) {
    // The states are piled up from weakest to strongest and none is cleared in between. Each new
    // colour therefore proves its rank: disabled over read-only, over error, over required, over
    // plain.
    EXPECT_EQ(edit.GetBackgroundColorID(), 0x10000u);
    EXPECT_EQ(BrushColor(), app.GetColor(0x10000));
    edit.SetDrawFlags(kDrawRequired, kDrawRequired);
    EXPECT_EQ(edit.GetBackgroundColorID(), 0x10004u);
    EXPECT_EQ(BrushColor(), app.GetColor(0x10004));
    edit.SetDrawFlags(kDrawError, kDrawError);
    EXPECT_EQ(edit.GetBackgroundColorID(), 0x10003u); // an error outranks required
    EXPECT_EQ(BrushColor(), app.GetColor(0x10003));
    edit.SetReadOnly(TRUE);
    EXPECT_EQ(edit.GetBackgroundColorID(), 0x10001u);
    edit.EnableWindow(FALSE);
    EXPECT_EQ(edit.GetBackgroundColorID(), 0x10002u);
    EXPECT_EQ(BrushColor(), app.GetColor(0x10002)); // WM_ENABLE dropped the brush
    CClientDC dc(&edit);
    // The device context needs the same colour as the brush, because the edit paints the cells
    // behind its letters with it. Otherwise the text would stand on strips of another colour.
    edit.CtlColor(&dc, 1);
    EXPECT_EQ(::GetBkColor(dc.m_hDC), app.GetColor(0x10002));
}

TEST_F(FlatEditTest, AFailedSaveShowsTheErrorColourUntilTheUserTypes) {
    edit.SetDXFlags(0x8 | 0x1);
    Show(u"x");
    CxString value;
    ASSERT_EQ(edit.SISSaveState(value), 4);
    EXPECT_EQ(edit.GetBackgroundColorID(), 0x10003u);
    // The brush is asked for here and again after typing, so a brush kept from the error state
    // would show up below.
    EXPECT_EQ(BrushColor(), app.GetColor(0x10003));
    edit.SetFocus();
    // The text now holds a "1" beside the "x" and is still no number. The error mark goes because
    // the user typed, not because the value was checked again, and the required colour from flag
    // 0x1 comes back.
    platform::test::TypeText(u"1");
    RunUntilIdle();
    EXPECT_EQ(edit.GetDrawFlags(kDrawError), 0);
    EXPECT_EQ(edit.GetBackgroundColorID(), 0x10004u);
    EXPECT_EQ(BrushColor(), app.GetColor(0x10004));
    Show(u"12");
    EXPECT_EQ(edit.SISSaveState(value), 1);
    EXPECT_EQ(edit.GetDrawFlags(kDrawError), 0);
}

// ---- keys

TEST_F(FlatEditTest, CtrlKeysSelectAllAndInsertADashOrAnApostrophe) {
    struct Case {
        int vk;
        const char16_t* text;
        std::pair<int, int> before;
        const char16_t* after;
        std::pair<int, int> sel;
    } cases[] = {
        {'A', u"abc def", {2, 2}, u"abc def", {0, 7}},
        {VK_OEM_MINUS, u"ab", {1, 1}, u"a\u2014b", {2, 2}},
        {VK_OEM_MINUS, u"abcd", {1, 3}, u"a\u2014d", {2, 2}},
        {VK_OEM_7, u"ab", {2, 2}, u"ab'", {3, 3}},
    };
    edit.SetFocus();
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.text));
        Show(c.text);
        edit.SetSel(c.before.first, c.before.second);
        Ctrl(c.vk);
        EXPECT_EQ(edit.GetText(), CString(c.after));
        EXPECT_EQ(Sel(), c.sel);
    }
    EXPECT_TRUE(edit.CanUndo()); // the insertion can be undone
}

TEST_F(FlatEditTest, CutTakesTheSelectionOnceAndCanBeUndone) {
    edit.SetFocus();
    Show(u"abc def");
    edit.SetSel(0, 4);
    // The selection covers "abc " with its blank, so "def" remains. A single undo must bring back
    // the whole text, which fails if the cut is carried out twice or in two undo steps.
    EXPECT_EQ(edit.SendMessage(WM_CUT), 1);
    EXPECT_EQ(edit.GetText(), CString(u"def"));
    edit.SendMessage(EM_UNDO);
    EXPECT_EQ(edit.GetText(), CString(u"abc def"));
}

TEST_F(FlatEditTest, TheContextMenuCommandsReachTheEdit) {
    edit.SetFocus();
    Show(u"abc def");
    edit.SendMessage(EM_SETSEL, 0, 3);
    // The choice is laid down before the menu opens, because the menu runs its own message loop
    // inside the call below. The menu ids are the edit messages' own numbers, so choosing WM_CUT
    // stands for cutting.
    platform::test::ScriptModal(platform::test::kModalPopupMenu, platform::test::ChooseMenuCommand(WM_CUT));
    edit.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(edit.m_hWnd), MAKELPARAM(150, 120));
    RunUntilIdle();
    EXPECT_EQ(edit.GetText(), CString(u" def"));
    platform::test::ScriptModal(platform::test::kModalPopupMenu,
                                platform::test::ChooseMenuCommand(ID_FLATEDIT_SELECTALL));
    edit.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(edit.m_hWnd), MAKELPARAM(150, 120));
    RunUntilIdle();
    EXPECT_EQ(Sel(), std::make_pair(0, 4));
    // The steps build on each other. The cut left "abc" on the clipboard and Select all covered "
    // def", so pasting leaves just "abc", and the undo that follows brings " def" back.
    platform::test::ScriptModal(platform::test::kModalPopupMenu, platform::test::ChooseMenuCommand(WM_PASTE));
    edit.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(edit.m_hWnd), MAKELPARAM(150, 120));
    RunUntilIdle();
    EXPECT_EQ(edit.GetText(), CString(u"abc"));
    platform::test::ScriptModal(platform::test::kModalPopupMenu, platform::test::ChooseMenuCommand(EM_UNDO));
    edit.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(edit.m_hWnd), MAKELPARAM(150, 120));
    RunUntilIdle();
    EXPECT_EQ(edit.GetText(), CString(u" def"));
}

TEST_F(FlatEditTest, TheContextMenuIsTranslatedAndDrawnInTheLibrarysLook) {
    // The captions are static and outlive a test. They are cleared at both ends so that neither
    // earlier menus nor this translation reach another test.
    CXMenu::ResetRegistries();
    app.MapString(u"Выделить все~Редактор,контекстное меню", u"Select all");
    edit.SetFocus();
    BOOL bOwnerDrawn = FALSE;
    // The script looks at the menu while it is open and returns 0, which chooses no command. The
    // captions can still be read afterwards because they are kept outside the menu.
    platform::test::ScriptModal(platform::test::kModalPopupMenu, [&](platform::test::ModalContext& ctx) {
        bOwnerDrawn = CXMenu::IsOwnerDrawn(platform::test::MenuDetails(ctx)->menu);
        return INT_PTR(0);
    });
    edit.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(edit.m_hWnd), MAKELPARAM(150, 120));
    RunUntilIdle();
    EXPECT_TRUE(bOwnerDrawn);
    EXPECT_EQ(CXMenu::ms_sCaptions[ID_FLATEDIT_SELECTALL], CString(u"Select all"));
    EXPECT_EQ(CXMenu::ms_sCaptions[WM_COPY], CString(u"Копировать")); // the context is not shown
    EXPECT_EQ(CXMenu::ms_sCaptions[EM_UNDO], CString(u"Отменить"));
    CXMenu::ResetRegistries();
}

TEST_F(FlatEditTest, TheContextMenuEnablesWhatTheFieldAllows) {
    // The enabled commands are collected in this order and compared as a list, so each row below
    // has to name its commands in the same order.
    const UINT ids[] = {EM_UNDO, WM_CUT, WM_COPY, WM_PASTE, WM_CLEAR, ID_FLATEDIT_SELECTALL};
    // Select all is offered only when there is text left to select, so it is missing both for an
    // empty field and for one that is fully selected. Read-only rows lose undo, cut, paste and
    // clear, even with text on the clipboard or something to undo.
    struct Case {
        const char16_t* name;
        const char16_t* text;
        std::pair<int, int> sel;
        bool readOnly;
        const char16_t* clipboard; // null: an empty clipboard
        const char16_t* typed;     // typed by the user first, so that it can be undone
        std::vector<UINT> enabled;
    } cases[] = {
        {u"read-only with a selection",
         u"abc",
         {0, 2},
         true,
         u"x",
         nullptr,
         {WM_COPY, ID_FLATEDIT_SELECTALL}},
        {u"empty and editable", u"", {0, 0}, false, u"x", nullptr, {WM_PASTE}},
        {u"empty clipboard", u"", {0, 0}, false, nullptr, nullptr, {}},
        {u"all selected", u"abc", {0, 3}, false, nullptr, nullptr, {WM_CUT, WM_COPY, WM_CLEAR}},
        {u"caret only", u"abc", {1, 1}, false, u"x", nullptr, {WM_PASTE, ID_FLATEDIT_SELECTALL}},
        {u"after typing", u"", {2, 2}, false, nullptr, u"ab", {EM_UNDO, ID_FLATEDIT_SELECTALL}},
        {u"read-only after typing", u"", {2, 2}, true, nullptr, u"ab", {ID_FLATEDIT_SELECTALL}},
    };
    edit.SetFocus();
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.name));
        ASSERT_TRUE(::OpenClipboard(nullptr));
        ::EmptyClipboard();
        if (c.clipboard != nullptr) {
            // The length leaves out the closing zero, which CF_UNICODETEXT requires, hence the +
            // 1. Once the clipboard has accepted the memory block it belongs to the system, so it
            // is not freed here.
            const size_t bytes = (std::char_traits<char16_t>::length(c.clipboard) + 1) * sizeof(char16_t);
            ::SetClipboardData(CF_UNICODETEXT, platform::GlobalAllocCopy(c.clipboard, bytes));
        }
        ::CloseClipboard();
        // Read-only is taken off first, or the typed rows could not type. The undo buffer is
        // emptied after the text is set, so that undo is offered for the user's typing alone.
        edit.SetReadOnly(FALSE);
        Show(c.text);
        edit.SendMessage(EM_EMPTYUNDOBUFFER);
        if (c.typed != nullptr) {
            platform::test::TypeText(c.typed);
            RunUntilIdle();
        }
        edit.SetReadOnly(c.readOnly ? TRUE : FALSE);
        edit.SetSel(c.sel.first, c.sel.second);
        std::vector<UINT> enabled;
        int items = 0;
        platform::test::ScriptModal(platform::test::kModalPopupMenu, [&](platform::test::ModalContext& ctx) {
            const HMENU menu = platform::test::MenuDetails(ctx)->menu;
            items = ::GetMenuItemCount(menu);
            for (UINT id : ids) {
                // GetMenuState gives -1 for an id that is not in the menu, which also has the grey
                // bit set. A missing command would thus pass for a disabled one, and the item
                // count below catches that.
                if ((::GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) == 0)
                    enabled.push_back(id);
            }
            return INT_PTR(0);
        });
        edit.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(edit.m_hWnd), MAKELPARAM(150, 120));
        RunUntilIdle();
        EXPECT_EQ(items, 8); // six commands and two separators
        EXPECT_EQ(enabled, c.enabled);
        EXPECT_EQ(::GetFocus(), edit.m_hWnd);
    }
}

TEST_F(FlatEditTest, AFixedLanguageTipsOnceAndTheFirstKeyUnderAnotherLayoutOnlySwitches) {
    std::vector<platform::SoundEvent> sounds;
    platform::SetSoundSink([&](const platform::SoundEvent& e) { sounds.push_back(e); });
    // The user's layout starts as 0x409, so a later reading of 0x419 must come from the field
    // switching it on focus.
    ASSERT_NE(::LoadKeyboardLayoutW(u"00000409", KLF_ACTIVATE), nullptr);
    app.tip = u"Только по-русски";
    edit.SetLangID(0x419);
    edit.SetFocus();
    RunUntilIdle();
    EXPECT_EQ(LOWORD(reinterpret_cast<UINT_PTR>(::GetKeyboardLayout(0))), 0x419);
    ASSERT_NE(form.GetToolTip(), nullptr);
    EXPECT_EQ(form.GetToolTip()->GetShownText(), PrepareToolTipText(u"Только по-русски", FALSE));
    form.GetToolTip()->HideTooltip();
    other.SetFocus();
    edit.SetFocus();
    RunUntilIdle();
    EXPECT_FALSE(form.GetToolTip()->IsShown()); // the tip comes on the first focus only

    platform::test::PressKey('A', u"a");
    RunUntilIdle();
    EXPECT_EQ(edit.GetText(), CString(u"a")); // the field's layout is the current one
    EXPECT_TRUE(sounds.empty());
    ::LoadKeyboardLayoutW(u"00000409", KLF_ACTIVATE); // the user switches
    // This key arrives under the wrong layout and would give a letter of the wrong language. The
    // field swallows it, beeps once and switches back, so the next key is typed normally and the
    // text goes from "a" to "ac".
    platform::test::PressKey('B', u"b");
    RunUntilIdle();
    EXPECT_EQ(edit.GetText(), CString(u"a"));
    EXPECT_EQ(LOWORD(reinterpret_cast<UINT_PTR>(::GetKeyboardLayout(0))), 0x419);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].kind, platform::SoundEvent::Kind::Beep);
    EXPECT_EQ(sounds[0].beepType, 0xFFFFFFFFu);
    platform::test::PressKey('C', u"c");
    RunUntilIdle();
    EXPECT_EQ(edit.GetText(), CString(u"ac"));

    // A language the system has no layout for leaves the field typeable.
    edit.SetLangID(0x7F7F);
    // The letter must come through and the number of beeps must stay at one. If the field
    // swallowed keys whenever the layouts differed, nobody could type here, since this layout
    // can't be reached.
    platform::test::PressKey('E', u"e");
    RunUntilIdle();
    EXPECT_EQ(edit.GetText(), CString(u"ace"));
    EXPECT_EQ(sounds.size(), 1u);

    // Without a fixed language the layout stays the user's.
    edit.SetLangID(kFlatEditNoLanguage);
    ::LoadKeyboardLayoutW(u"00000409", KLF_ACTIVATE);
    platform::test::PressKey('D', u"d");
    RunUntilIdle();
    EXPECT_EQ(edit.GetText(), CString(u"aced"));
    EXPECT_EQ(LOWORD(reinterpret_cast<UINT_PTR>(::GetKeyboardLayout(0))), 0x409);
    // The sink refers to the local list of sounds, so it is removed before that list goes.
    platform::SetSoundSink(nullptr);
}

// ---- the word look-up and completion

TEST_F(FlatEditTest, APauseAfterTypingOffersTheWordBeforeTheCaret) {
    edit.SetFocus();
    platform::test::TypeText(u"big co");
    RunUntilIdle();
    // The clock stops one tick short of the delay and then takes that last tick, which pins the
    // moment of the look-up exactly.
    AdvanceClock(kFlatEditLookupDelay - 1);
    EXPECT_TRUE(edit.offered.empty());
    AdvanceClock(1);
    EXPECT_EQ(edit.offered, std::vector<CString>{u"co"});

    // Inside a word (a letter follows the caret) nothing is offered.
    edit.offered.clear();
    // The look-up that the new text may start is run out and forgotten first. The typed "o" then
    // makes "coat" with the caret at 2, in front of the "a".
    Show(u"cat");
    AdvanceClock(kFlatEditLookupDelay);
    edit.offered.clear();
    edit.SetSel(1, 1);
    platform::test::TypeText(u"o");
    RunUntilIdle();
    AdvanceClock(kFlatEditLookupDelay);
    EXPECT_TRUE(edit.offered.empty());

    // After a delimiter the list goes away.
    Show(u"");
    platform::test::TypeText(u"co ");
    RunUntilIdle();
    edit.offered.clear();
    // The list may have been told to hide before, so the test asks for a further call after the
    // pause instead of a fixed count.
    const int hides = edit.hides;
    AdvanceClock(kFlatEditLookupDelay);
    EXPECT_TRUE(edit.offered.empty());
    EXPECT_GT(edit.hides, hides);
}

TEST_F(FlatEditTest, BackspaceDoesNotOfferButTheNextLetterDoes) {
    edit.SetFocus();
    platform::test::TypeText(u"cot");
    RunUntilIdle();
    AdvanceClock(kFlatEditLookupDelay);
    edit.offered.clear();
    platform::test::PressKey(VK_BACK);
    RunUntilIdle();
    EXPECT_EQ(edit.GetText(), CString(u"co"));
    EXPECT_EQ(edit.cancels, 1);
    // Three delays are waited out, so a look-up that was merely postponed by the Backspace would
    // still be caught.
    AdvanceClock(kFlatEditLookupDelay * 3);
    EXPECT_TRUE(edit.offered.empty());
    platform::test::PressKey('T', u"t");
    RunUntilIdle();
    AdvanceClock(kFlatEditLookupDelay);
    EXPECT_EQ(edit.offered, std::vector<CString>{u"cot"});
}

TEST_F(FlatEditTest, TheLookUpWaitsForTheFocusAndDisablingStopsIt) {
    edit.SetFocus();
    platform::test::TypeText(u"co");
    RunUntilIdle();
    // The focus leaves while the delay is still running. Nothing may be offered when it ends, or a
    // list would open for a field the user has already left.
    other.SetFocus();
    AdvanceClock(kFlatEditLookupDelay);
    EXPECT_TRUE(edit.offered.empty());

    edit.SetFocus();
    edit.DisableAutoComplete(TRUE);
    platform::test::TypeText(u"t");
    RunUntilIdle();
    AdvanceClock(kFlatEditLookupDelay);
    EXPECT_TRUE(edit.offered.empty());
    edit.DisableAutoComplete(FALSE);
    // The letter typed while completion was off was not offered, but it is part of the text, so
    // the word now offered is "cott".
    platform::test::TypeText(u"t");
    RunUntilIdle();
    AdvanceClock(kFlatEditLookupDelay);
    EXPECT_EQ(edit.offered, std::vector<CString>{u"cott"});
}

TEST_F(FlatEditTest, CompletingReplacesTheFragmentBeforeTheCaret) {
    // In "big co" the fragment starts at 4, after the blank, and the six letters of "cotton" put
    // the caret at 10. The comparison ignores case, and the word's own spelling wins: "a,Co" turns
    // into "a,cotton". A word that doesn't begin with the fragment changes nothing.
    struct Case {
        const char16_t* text;
        int caret;
        const char16_t* word;
        const char16_t* after;
        int caretAfter;
    } cases[] = {
        {u"co more", 2, u"Cotton", u"Cotton more", 6},
        {u"big co", 6, u"cotton", u"big cotton", 10},
        {u"a,Co", 4, u"cotton", u"a,cotton", 8},
        {u"co", 2, u"Tea", u"co", 2},        // another word
        {u"coat", 2, u"Cotton", u"coat", 2}, // inside a word
        {u"co ", 3, u"Cotton", u"co ", 3},   // after a delimiter
        {u"", 0, u"Cotton", u"", 0},
    };
    edit.SetFocus();
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.text));
        Show(c.text);
        // The look-up that setting the text may start has to pass before the list is cleared, or
        // it would be taken for one caused by the completion.
        AdvanceClock(kFlatEditLookupDelay);
        edit.offered.clear();
        edit.SetSel(c.caret, c.caret);
        edit.ACCOnCompleteWord(c.word);
        EXPECT_EQ(edit.GetText(), CString(c.after));
        EXPECT_EQ(Sel(), std::make_pair(c.caretAfter, c.caretAfter));
        AdvanceClock(kFlatEditLookupDelay);
        EXPECT_TRUE(edit.offered.empty()); // its own rewrite starts no look-up
    }
}

TEST_F(FlatEditTest, AutoCompleteSelectsWhatWasAddedAndStartsNoLookUp) {
    edit.SetFocus();
    Show(u"co");
    AdvanceClock(kFlatEditLookupDelay);
    edit.offered.clear();
    edit.SetSel(2, 2);
    // The typed "co" stays unselected and the added "tton" from 2 to 6 is selected, so the user's
    // next letter simply replaces the proposal.
    edit.AutoComplete(u"cotton");
    EXPECT_EQ(edit.GetText(), CString(u"cotton"));
    EXPECT_EQ(Sel(), std::make_pair(2, 6));
    AdvanceClock(kFlatEditLookupDelay);
    EXPECT_TRUE(edit.offered.empty());
}

TEST_F(FlatEditTest, TheDictionaryGetsEachChangedTextOnce) {
    Show(u"red cotton");
    edit.ACCOnUpdateAutoCompleteList();
    // The second call finds the same text and must save nothing. Otherwise a dictionary that
    // weighs its words by use would count one entry twice.
    edit.ACCOnUpdateAutoCompleteList();
    Show(u"blue");
    edit.ACCOnUpdateAutoCompleteList();
    EXPECT_EQ(edit.saved, (std::vector<CString>{u"red cotton", u"blue"}));
}

TEST_F(FlatEditTest, WithADictionaryTypingShowsItsWordsAndEnterTakesOne) {
    CInMemoryAutoCompleteManager dictionary;
    // The blank splits this into two words. Just "cotton" starts with "co", which is why the list
    // is expected to hold a single entry.
    dictionary.SaveAutoCompleteString(u"cotton tea", u" ");
    // A plain CFlatEdit is used because TestEdit swallows the calls that open the list. No
    // delimiters are set on it either, so its default must already end a word at a blank.
    CFlatEdit field;
    ASSERT_TRUE(field.Create(WS_CHILD | WS_VISIBLE, CRect(10, 100, 210, 124), &form, 102));
    field.SetFocus();
    platform::test::TypeText(u"big co"); // no dictionary yet: nothing to offer
    RunUntilIdle();
    AdvanceClock(kFlatEditLookupDelay);
    EXPECT_FALSE(field.ACCIsListShown());
    other.SetFocus();
    field.SetWindowText(u"");
    field.ACCSetAutoCompleteManager(&dictionary);
    field.SetFocus();
    platform::test::TypeText(u"big co");
    RunUntilIdle();
    AdvanceClock(kFlatEditLookupDelay);
    ASSERT_TRUE(field.ACCIsListShown());
    ASSERT_NE(field.ACCGetListBox(), nullptr);
    EXPECT_EQ(field.ACCGetListBox()->GetCount(), 1);
    // Enter goes to the open list although the focus never left the field. Just the fragment "co"
    // is replaced, and "big" in front of it stays.
    platform::test::PressKey(VK_RETURN);
    RunUntilIdle();
    EXPECT_EQ(field.GetText(), CString(u"big cotton"));
    EXPECT_FALSE(field.ACCIsListShown());
    EXPECT_EQ(::GetFocus(), field.m_hWnd);

    // Leaving the field teaches the dictionary its words.
    other.SetFocus();
    RunUntilIdle();
    CString words;
    dictionary.LoadToString(words);
    // The dictionary was filled with "cotton tea" alone, so "big" can only have come from the
    // field's text.
    EXPECT_GE(words.Find(u"big"), 0);
    field.ACCSetAutoCompleteManager(nullptr);
}

// ---- focus, the bound value, the co-window

class RecordingField : public CConnectedField {
public:
    std::vector<CConnectedItem*> changed;
    void ConnectedField_OnItemChanged(CConnectedItem* pItem) override { changed.push_back(pItem); }
};

TEST_F(FlatEditTest, FocusChangesAreToldToTheParentAndTheBoundValue) {
    RecordingField field;
    field.ConnectedField_ConnectCtrl(&edit);
    edit.SetFocus();
    other.SetFocus();
    RunUntilIdle();
    using Notice = std::pair<HWND, LPARAM>;
    EXPECT_EQ(form.childFocus, (std::vector<Notice>{{edit.m_hWnd, 1}, {edit.m_hWnd, 0}}));
    // The two focus changes together give the bound value one notice, even though the text was
    // never edited.
    EXPECT_EQ(field.changed, std::vector<CConnectedItem*>{&edit});
    // The bound value is a local object and the edit outlives it, so the two are separated before
    // it is destroyed.
    field.ConnectedField_DisconnectCtrl(&edit);
}

TEST_F(FlatEditTest, TheBoundValueLoadsTheFieldWithoutMarkingTheForm) {
    CConnectedField field;
    field.ConnectedField_ConnectCtrl(&edit);
    edit.SetDXFlags(0x20000);
    // Setting the bound value reaches the edit by itself, with the same year rule as loading: 1999
    // is shown, and 0 leaves the field empty.
    field.Set(u"1999", nullptr, 0, 1);
    EXPECT_EQ(edit.GetText(), CString(u"1999"));
    field.Set(u"0", nullptr, 0, 1);
    EXPECT_EQ(edit.GetText(), CString(u""));
    EXPECT_FALSE(form.IsModified());
    // The cast picks the overload for an item, and a null item is accepted. This way shows the
    // text as it is: "shown" appears under 0x20000, where SISLoadState would have turned a text
    // that is no year into nothing.
    EXPECT_EQ(edit.ConnectedItem_OnFieldChanged(static_cast<CConnectedItem*>(nullptr), u"shown"), 1);
    EXPECT_EQ(edit.GetText(), CString(u"shown"));
    field.ConnectedField_DisconnectCtrl(&edit);
}

TEST_F(FlatEditTest, SetTextChangesOnlyADifferentText) {
    Show(u"abc");
    // The mark is cleared because the text set above may have left one. Unlike a load, SetText
    // marks the form, but only if the text really differs.
    form.SetModify(0);
    edit.SetText(u"abc");
    EXPECT_FALSE(form.IsModified());
    edit.SetText(u"abd");
    EXPECT_TRUE(form.IsModified());
    EXPECT_EQ(edit.GetText(), CString(u"abd"));
}

TEST_F(FlatEditTest, InterfaceQueriesGiveTheParts) {
    CBaseClass* base = static_cast<CBaseClass*>(&edit);
    EXPECT_EQ(app.GetBaseClass(&edit), base);
    // The answer is an untyped pointer, and the base parts of one object lie at different
    // addresses. Each id must therefore give exactly the part its caller will cast to; these four
    // share the CWnd part.
    for (UINT id : {19170u, 19171u, 19172u, 19230u})
        EXPECT_EQ(base->GetBaseClass(id), static_cast<void*>(static_cast<CWnd*>(&edit)));
    EXPECT_EQ(base->GetBaseClass(19151), static_cast<void*>(static_cast<CCoWnd*>(&edit)));
    EXPECT_EQ(base->GetBaseClass(19145), static_cast<void*>(static_cast<CAutoCompleteControl*>(&edit)));
    EXPECT_EQ(base->GetBaseClass(19187), static_cast<void*>(static_cast<CxEditControl*>(&edit)));
    EXPECT_EQ(base->GetBaseClass(19186), static_cast<void*>(static_cast<CxControl*>(&edit)));
    EXPECT_EQ(base->GetBaseClass(20821), static_cast<void*>(static_cast<CConnectedItem*>(&edit)));
    EXPECT_EQ(base->GetBaseClass(19166), static_cast<void*>(static_cast<CxStateInString*>(&edit)));
    EXPECT_EQ(base->GetBaseClass(19147), static_cast<void*>(base));
    // An id the edit has no part for gives null, not some default part, so a caller can use the
    // query as a test.
    EXPECT_EQ(base->GetBaseClass(19188), nullptr);
    EXPECT_EQ(app.GetCoWnd(&edit), static_cast<CCoWnd*>(&edit));
    EXPECT_EQ(CString(edit.GetStateVariableName()), CString(u"Edit"));
    EXPECT_EQ(edit.GetCoWndFlags(), kCoWndControl | kCoWndEditControl);
}

TEST_F(FlatEditTest, TheApplicationFontIsUsedUnlessTheFieldWasGivenOne) {
    EXPECT_EQ(edit.GetFont(), app.GetFont(12)); // posted to itself when created
    CFont own;
    LOGFONTW lf{};
    lf.lfHeight = -20;
    own.CreateFontIndirect(&lf);
    edit.SetFont(&own);
    // Repeating the message by hand after a font was given must leave that font alone, or a form's
    // own choice would be lost when the posted message arrives late.
    edit.SendMessage(32773);
    EXPECT_EQ(edit.GetFont()->m_hObject, own.m_hObject);
    // The edit lets go of the font before the local CFont is destroyed and its handle with it.
    edit.SetFont(nullptr);
}

TEST_F(FlatEditTest, AFormsEditBoundThroughTheExchangeJoinsTheFormWithTheLibrarysLook) {
    // The window is a plain system edit, made without the library as a dialog template would make
    // it. The exchange then attaches the field to it, so its style, co-parent and font must be
    // supplied at that point and not at creation.
    const HWND hItem =
        ::CreateWindowEx(0, u"EDIT", u"x", WS_CHILD | WS_VISIBLE, 10, 140, 200, 24, form.m_hWnd,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(103)), nullptr, nullptr);
    ASSERT_NE(hItem, nullptr);
    CFlatEdit field;
    form.exchange = [&](CDataExchange* pDX) { DDX(pDX, 103, field); };
    ASSERT_TRUE(form.UpdateData(FALSE));
    // The exchange function refers to the local field, so it is removed as soon as it has run.
    form.exchange = nullptr;
    EXPECT_EQ(field.m_hWnd, hItem);
    EXPECT_EQ(field.GetCoParent(), static_cast<CCoWnd*>(&form));
    EXPECT_NE(field.GetStyle() & WS_CLIPSIBLINGS, 0u);
    EXPECT_TRUE(CXMenu::GetXPLookNFeel(&field));
    RunUntilIdle();
    EXPECT_EQ(field.GetFont(), app.GetFont(12));
    // The text given at creation survives, so binding the field does not load a value into it.
    EXPECT_EQ(field.GetText(), CString(u"x"));
}

TEST_F(FlatEditTest, SoundsAreLookedUpInTheSoundModule) {
    // This is the smallest RIFF header: the size 4, low byte first, covers just the letters WAVE.
    // No samples are needed, since the sink is asked for the names and not for the sound.
    static const char kWave[] = "RIFF\x04\0\0\0WAVE";
    const HINSTANCE module =
        platform::RegisterResourceModule(u"flatedit_sounds", platform::ResourceModuleKind::Library);
    platform::RegisterResource(module, u"WAVE", u"TICK", kWave, sizeof kWave);
    platform::RegisterResource(module, u"WAVE", u"TOCK", kWave, sizeof kWave);
    EXPECT_TRUE(edit.SetResourceHandle(module));
    // The first name is required and the two scroll sounds may be left out as null. A name that is
    // given must exist in the module, and one unknown name makes the call return FALSE.
    struct Case {
        const char16_t* first;
        const char16_t* vertical;
        const char16_t* horizontal;
        BOOL result;
    } cases[] = {
        {u"TICK", u"TOCK", u"TICK", TRUE},  {u"TICK", nullptr, nullptr, TRUE},
        {nullptr, u"TOCK", u"TICK", FALSE}, {u"TICK", u"NONE", nullptr, FALSE},
        {u"TICK", u"TOCK", u"NONE", FALSE}, {u"NONE", nullptr, nullptr, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << CString(c.first) << " " << CString(c.vertical) << " " << CString(c.horizontal));
        EXPECT_EQ(edit.SetSounds(c.first, c.vertical, c.horizontal), c.result);
    }

    // The scroll sounds play on every other scroll message.
    ASSERT_TRUE(edit.SetSounds(u"TICK", u"TOCK", u"TICK"));
    std::vector<platform::SoundEvent> sounds;
    platform::SetSoundSink([&](const platform::SoundEvent& e) { sounds.push_back(e); });
    // The first and third vertical messages play TOCK and the second is silent. The single
    // horizontal one plays at once, so each direction keeps its own count; with a shared one it
    // would be the fourth message and silent.
    for (int i = 0; i < 3; ++i)
        edit.SendMessage(WM_VSCROLL, SB_LINEDOWN);
    edit.SendMessage(WM_HSCROLL, SB_LINERIGHT);
    platform::SetSoundSink(nullptr);
    std::vector<CString> names;
    for (const platform::SoundEvent& e : sounds) {
        EXPECT_TRUE(e.async);
        names.emplace_back(e.name.c_str());
    }
    EXPECT_EQ(names, (std::vector<CString>{u"TOCK", u"TOCK", u"TICK"}));
    // The edit is pointed back at the program's own module first, so that it doesn't keep a handle
    // to the one being removed.
    edit.SetResourceHandle(AfxGetInstanceHandle());
    platform::UnregisterResourceModule(module);
}

TEST_F(FlatEditTest, TheParentsBackgroundLeavesTheFieldOut) {
    CClientDC dc(&form);
    // The field's rectangle is cut out of the form's clip region, which leaves a region with a
    // hole in it. The form can then erase its background without wiping over the field, which
    // would flicker.
    EXPECT_EQ(edit.OnParentEraseBG(&dc, &form), 0);
    CRect box;
    EXPECT_EQ(::GetClipBox(dc.m_hDC, box), COMPLEXREGION);
    EXPECT_FALSE(::PtVisible(dc.m_hDC, 20, 20));
    EXPECT_TRUE(::PtVisible(dc.m_hDC, 300, 200));
}

} // namespace

namespace {

COLORREF SurfacePixel(HWND top, int x, int y) {
    std::vector<COLORREF> pixels;
    SIZE size{};
    if (!platform::GrabTopLevelWindowPixels(top, pixels, size) || x >= size.cx || y >= size.cy)
        return CLR_INVALID;
    // The pixels are stored row by row from the top, so the index is y times the width plus x.
    // Callers pass coordinates that are not negative; a point beyond the right or lower edge gives
    // CLR_INVALID, which matches no expected colour.
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(size.cx) + static_cast<size_t>(x)];
}

TEST_F(FlatEditTest, TheFrameIsOneLineInTheFrameColourAroundTheBackground) {
    // The field lies at (10, 10)-(210, 34) of the pop-up, which has no frame of its own.
    Show(u"Flat");
    // The error colour differs from the plain background, so a field that was not repainted can't
    // pass by accident.
    edit.SetDrawFlags(kDrawError, kDrawError);
    // RDW_FRAME is needed because the line lies outside the client area, and RDW_UPDATENOW paints
    // before the call returns.
    edit.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_UPDATENOW);
    RunUntilIdle();
    const COLORREF frame = app.GetColor(0xB0000);
    const COLORREF back = app.GetColor(0x10003);
    ASSERT_NE(frame, back);
    ASSERT_NE(back, app.GetColor(0x10000)); // the error is seen
    const HWND top = form.m_hWnd;
    // The right and bottom edges do not belong to the rectangle, so its last pixels are 209 and
    // 33.
    for (POINT pt : {POINT{10, 10}, POINT{110, 10}, POINT{209, 33}, POINT{10, 20}, POINT{209, 20}})
        EXPECT_EQ(SurfacePixel(top, pt.x, pt.y), frame) << pt.x << "," << pt.y;
    // The system's own client edge is two pixels wide and would show at (11, 11). Finding the
    // background there proves that the line is a single pixel.
    for (POINT pt : {POINT{11, 11}, POINT{12, 12}, POINT{110, 11}, POINT{11, 32}, POINT{150, 25}})
        EXPECT_EQ(SurfacePixel(top, pt.x, pt.y), back) << pt.x << "," << pt.y;
    const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
    const std::filesystem::path out = std::filesystem::path(dir != nullptr ? dir : "test-output");
    std::filesystem::create_directories(out);
    ExpectDrawnWindowSound(top);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(top, (out / "FlatEdit.png").string().c_str()));

    // Without the client edge the line takes the background's colour.
    edit.ModifyStyleEx(WS_EX_CLIENTEDGE, 0, SWP_FRAMECHANGED);
    edit.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_UPDATENOW);
    RunUntilIdle();
    EXPECT_EQ(SurfacePixel(top, 10, 10), back);
    EXPECT_EQ(SurfacePixel(top, 110, 33), back);
}

} // namespace
