/*
 * Drives the auto-complete mix-in through an edit window: building and placing the suggestion
 * list, its keys, mouse and focus handling, the link to the word manager, and copying. TestEdit
 * passes each message to the mix-in first, so the list can take keys before the edit does. Offer
 * plays the typing: it sets the text and has the control ask its manager for words, which builds,
 * moves or removes the list. Managers are attached by pointer and not owned, so a test with a
 * local manager reattaches the fixture's words or destroys the edit before that manager goes away.
 */
#include "pelmarlib/config/CAutoCompleteControl.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/config/CAutoCompleteManager.h"
#include "pelmarlib/forms/CCoWnd.h"
#include "platform/afx/controls/CEdit.h"
#include "platform/base/crt/Locale.h"
#include "platform/base/sys/Clock.h"
#include "platform/win/input/Keyboard.h"
#include "platform/win/sys/SystemMetrics.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/pelmarlib/config/AutoCompleteTestSupport.h"
#include "tests/platform/afx/controls/AfxControlTest.h"

namespace {

using actest::Teach;
using actest::U8;
namespace drv = platform::test;

// An edit that works its list through the mix-in the way the library's edit controls do.
class TestEdit : public CEdit, public CAutoCompleteControl {
public:
    // The copy constructor below suppresses the implicit default constructor, so it is asked for
    // here.
    TestEdit() = default;
    // Copies the mix-in only; the window is made separately.
    TestEdit(const TestEdit& src) : CBaseClass(src), CEdit(), CAutoCompleteControl(src) {}

    std::vector<std::string> completed;
    int nUpdates = 0; // texts the dictionary took
    int nHookCalls = 0;

    CWnd* ACCGetWnd() override { return this; }
    // Counts calls and accepted texts separately: nHookCalls rises on each call, nUpdates just
    // when the manager took the text.
    void ACCOnUpdateAutoCompleteList() override {
        ++nHookCalls;
        CString text;
        GetWindowText(text);
        if (ACCSaveAutoCompleteString(text))
            ++nUpdates;
    }
    void ACCOnCompleteWord(LPCWSTR pszWord) override {
        completed.push_back(U8(pszWord));
        SetWindowText(pszWord);
        // An empty selection at the end puts the caret behind the completed word and its added
        // text, where typing goes on.
        const int n = GetWindowTextLength();
        SetSel(n, n);
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        LRESULT result = 0;
        // A message the mix-in claims stops here with its result and does not reach the edit. This
        // is what keeps Enter from breaking the line while a list is open.
        if (ACCOnWndMsg(message, wParam, lParam, &result))
            return result;
        return CEdit::WindowProc(message, wParam, lParam);
    }
};

// Completes chosen words itself when asked.
class SelfCompletingManager : public CInMemoryAutoCompleteManager {
public:
    std::vector<std::string> asked;
    BOOL ACCManagerCompleteWord(CAutoCompleteControl*, LPCWSTR pszWord) override {
        asked.push_back(U8(pszWord));
        // TRUE reports the word as handled, and on Enter the control then skips its own
        // ACCOnCompleteWord.
        return TRUE;
    }
};

// Refuses to let a control go a number of times.
class ReluctantManager : public CInMemoryAutoCompleteManager {
public:
    int nRefusals = 0;
    int nAsked = 0;
    BOOL OnCloseAutoCompleControl(CAutoCompleteControl*) override {
        ++nAsked;
        // The old value is tested before it is lowered: with 3 refusals the calls see 3, 2 and 1
        // and refuse, and the fourth sees 0 and agrees. Later calls see negative values and agree
        // at once.
        return nRefusals-- <= 0;
    }
};

class AutoCompleteControlTest : public afxtest::AfxControlTest {
protected:
    void SetUp() override {
        AfxControlTest::SetUp();
        m_app = std::make_unique<CPelmarApp>();
        MakeParent(parent);
        // The use counts decide the order in the list: for "ab" it is abd (1), abx (2), abc (3),
        // while zzz does not match.
        Teach(words, {{u"abc", 3}, {u"abd", 1}, {u"abx", 2}, {u"zzz", 1}});
        words.SetAutoAddString(u", ");
        // Made after the parent and the word list, since MakeEdit uses both.
        edit = MakeEdit();
        other.Create(WS_CHILD | WS_VISIBLE, CRect(10, 100, 200, 130), &parent, 2);
        // The simulated keys go to the focused window, so the edit needs the focus before a test
        // presses any.
        edit->SetFocus();
    }
    void TearDown() override {
        // The edits go first: they are children of the parent window and, when destroyed, detach
        // from their manager.
        edit.reset();
        copy.reset();
        other.DestroyWindow();
        parent.DestroyWindow();
        m_app.reset();
        platform::ResetCrtLocale();
        AfxControlTest::TearDown();
    }

    std::unique_ptr<TestEdit> MakeEdit(const TestEdit* pFrom = nullptr) {
        auto p = pFrom != nullptr ? std::make_unique<TestEdit>(*pFrom) : std::make_unique<TestEdit>();
        // With ES_MULTILINE and ES_WANTRETURN an Enter that gets through adds a line break, which
        // makes a swallowed one visible in the text.
        EXPECT_TRUE(p->Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_WANTRETURN, CRect(10, 50, 200, 80),
                              &parent, 1));
        // A copy is left alone here because it has to bring the manager along from its source.
        if (pFrom == nullptr)
            p->ACCSetAutoCompleteManager(&words);
        return p;
    }

    // Types the text and asks for suggestions at the point, as the edit controls do.
    void Offer(const char16_t* text, CPoint pt) {
        edit->SetWindowText(text);
        edit->SetSel(-1, -1);
        edit->ACCOnEditBoxChange(text, pt);
    }

    static std::vector<std::string> Rows(CListBox* pList) {
        std::vector<std::string> rows;
        for (int i = 0; i < pList->GetCount(); ++i) {
            CString s;
            pList->GetText(i, s);
            rows.push_back(U8(s));
        }
        return rows;
    }
    std::string EditText() const {
        CString s;
        edit->GetWindowText(s);
        return U8(s);
    }
    static CRect ScreenRect(CWnd* pWnd) {
        CRect r;
        pWnd->GetWindowRect(&r);
        return r;
    }
    // Offer takes its point in the edit's client coordinates, whereas window rectangles are in
    // screen coordinates; this brings the two together for comparison.
    CPoint ToScreen(CPoint pt) const {
        edit->ClientToScreen(&pt);
        return pt;
    }

    std::unique_ptr<CPelmarApp> m_app;
    CWnd parent;
    CEdit other;
    // Declared before the edits and so destroyed after them, as they still ask their manager to
    // let go when they are destroyed.
    CInMemoryAutoCompleteManager words;
    std::unique_ptr<TestEdit> edit;
    std::unique_ptr<TestEdit> copy;
};

// ---- building and placing the list

TEST_F(AutoCompleteControlTest, TheListStandsOnThePointWithTheMostUsedWordSelectedLast) {
    Offer(u"ab", CPoint(30, 20));
    CListBox* pList = edit->ACCGetListBox();
    ASSERT_NE(pList, nullptr);
    EXPECT_TRUE(edit->ACCIsListShown());
    EXPECT_TRUE(pList->IsWindowVisible());
    EXPECT_EQ(Rows(pList), (std::vector<std::string>{"abd", "abx", "abc"}));
    // The selection starts on the bottom row, the one nearest the point, because the list stands
    // above it.
    EXPECT_EQ(pList->GetCurSel(), 2);

    const CRect r = ScreenRect(pList);
    const CPoint at = ToScreen(CPoint(30, 20));
    // The list's lower left corner is the point itself, so the list grows upwards with more rows.
    EXPECT_EQ(r.bottom, at.y);
    EXPECT_EQ(r.left, at.x);
    // Three rows, plus one border line above and one below.
    EXPECT_EQ(r.Height(), pList->GetItemHeight(0) * 3 + 2 * ::GetSystemMetrics(SM_CYBORDER));
    EXPECT_GE(r.Width(), 20 + ::GetSystemMetrics(SM_CXVSCROLL));
    // Showing the list does not take the focus from the edit, nor does it count as leaving it.
    EXPECT_EQ(::GetFocus(), edit->GetSafeHwnd());
    EXPECT_EQ(edit->nHookCalls, 0);
}

TEST_F(AutoCompleteControlTest, AnUnchangedSetMovesTheListAndANewSetRebuildsIt) {
    Offer(u"ab", CPoint(30, 20));
    CListBox* pList = edit->ACCGetListBox();
    ASSERT_NE(pList, nullptr);
    // Moves the selection off the last row, so that the check for row 2 below proves that offering
    // the same words selects the last row again.
    pList->SetCurSel(0);
    // "ab" typed again at another point: the same candidates, so the same list moves.
    Offer(u"ab", CPoint(60, 25));
    // The same pointer shows that the window was kept, and the count of 3 below shows that the
    // words were not added a second time.
    ASSERT_EQ(edit->ACCGetListBox(), pList);
    EXPECT_EQ(ScreenRect(pList).bottom, ToScreen(CPoint(60, 25)).y);
    EXPECT_EQ(ScreenRect(pList).left, ToScreen(CPoint(60, 25)).x);
    EXPECT_EQ(pList->GetCount(), 3);
    EXPECT_EQ(pList->GetCurSel(), 2);

    // A word typed in full is still offered, here as the single candidate.
    Offer(u"abx", CPoint(70, 25));
    ASSERT_NE(edit->ACCGetListBox(), nullptr);
    EXPECT_EQ(Rows(edit->ACCGetListBox()), (std::vector<std::string>{"abx"}));

    // No candidate: no list.
    Offer(u"qq", CPoint(70, 25));
    EXPECT_EQ(edit->ACCGetListBox(), nullptr);
    EXPECT_FALSE(edit->ACCIsListShown());
}

TEST_F(AutoCompleteControlTest, AtMostTwentyRowsAreVisible) {
    CInMemoryAutoCompleteManager many;
    // Raises the manager's own limit above the 25 words, so that all of them arrive and it is the
    // list's visible height that gets measured.
    many.SetMaxShown(30);
    for (int i = 0; i < 25; ++i) {
        CString w;
        w.Format(u"many%02d", i);
        many.OnAddAutoCompleteWord(w);
    }
    edit->ACCSetAutoCompleteManager(&many);
    Offer(u"many", CPoint(0, 0));
    CListBox* pList = edit->ACCGetListBox();
    ASSERT_NE(pList, nullptr);
    EXPECT_EQ(pList->GetCount(), 25);
    // All 25 words are in the list, but it is just 20 rows high; the selected last row, index 24,
    // lies beyond the first 20.
    EXPECT_EQ(ScreenRect(pList).Height(), pList->GetItemHeight(0) * 20 + 2 * ::GetSystemMetrics(SM_CYBORDER));
    EXPECT_EQ(pList->GetCurSel(), 24);
    edit->ACCSetAutoCompleteManager(&words);
}

// ---- keys

TEST_F(AutoCompleteControlTest, EnterCompletesTheSelectedWordAndItsCharacterIsSwallowed) {
    Offer(u"ab", CPoint(30, 20));
    ASSERT_EQ(::GetFocus(), edit->GetSafeHwnd());
    // One key press brings a key-down and a character. The key-down completes the word and removes
    // the list, so the character arrives with no list open and still has to be swallowed, or a
    // line break would follow "abc, ".
    drv::PressKey(VK_RETURN, u"\r");
    drv::RunUntilIdle();
    EXPECT_EQ(edit->completed, (std::vector<std::string>{"abc, "}));
    EXPECT_EQ(EditText(), "abc, ");
    EXPECT_EQ(edit->ACCGetListBox(), nullptr);
    // Without the list Enter reaches the edit again.
    drv::PressKey(VK_RETURN, u"\r");
    drv::RunUntilIdle();
    EXPECT_EQ(EditText(), "abc, \r\n");
}

TEST_F(AutoCompleteControlTest, AManagerThatCompletesItselfIsAskedFirstOnEnter) {
    SelfCompletingManager self;
    Teach(self, {{u"abc", 1}});
    self.SetAutoAddString(u"!");
    edit->ACCSetAutoCompleteManager(&self);
    Offer(u"ab", CPoint(30, 20));
    LRESULT result = 0;
    EXPECT_TRUE(edit->ACCOnWndMsg(WM_KEYDOWN, VK_RETURN, 0, &result));
    EXPECT_EQ(result, 1);
    // The manager is asked with the bare word: the auto-add text "!" is not appended for it.
    EXPECT_EQ(self.asked, (std::vector<std::string>{"abc"}));
    EXPECT_TRUE(edit->completed.empty());
    EXPECT_EQ(edit->ACCGetListBox(), nullptr);
    // The Enter character is swallowed once.
    EXPECT_TRUE(edit->ACCOnWndMsg(WM_CHAR, u'\r', 0, &result));
    EXPECT_FALSE(edit->ACCOnWndMsg(WM_CHAR, u'\r', 0, &result));
    edit->ACCSetAutoCompleteManager(&words);
}

TEST_F(AutoCompleteControlTest, EscapeOnlyHidesTheList) {
    Offer(u"ab", CPoint(30, 20));
    drv::PressKey(VK_ESCAPE);
    drv::RunUntilIdle();
    EXPECT_EQ(edit->ACCGetListBox(), nullptr);
    EXPECT_TRUE(edit->completed.empty());
    EXPECT_EQ(EditText(), "ab");
    EXPECT_EQ(::GetFocus(), edit->GetSafeHwnd());
}

TEST_F(AutoCompleteControlTest, UpAndDownMoveTheSelectionWhileTheFocusStaysInTheEdit) {
    Offer(u"ab", CPoint(30, 20));
    CListBox* pList = edit->ACCGetListBox();
    ASSERT_NE(pList, nullptr);
    drv::PressKey(VK_UP);
    drv::RunUntilIdle();
    EXPECT_EQ(pList->GetCurSel(), 1);
    // The selection goes from row 1 up to row 0 and back down to row 1, which holds "abx", the
    // word that Enter completes below.
    drv::PressKey(VK_UP);
    drv::PressKey(VK_DOWN);
    drv::RunUntilIdle();
    EXPECT_EQ(pList->GetCurSel(), 1);
    EXPECT_EQ(::GetFocus(), edit->GetSafeHwnd());
    EXPECT_EQ(edit->ACCGetListBox(), pList);
    drv::PressKey(VK_RETURN, u"\r");
    drv::RunUntilIdle();
    EXPECT_EQ(edit->completed, (std::vector<std::string>{"abx, "}));
}

TEST_F(AutoCompleteControlTest, TheListClaimsItsKeysOnlyWhileItExists) {
    struct Case {
        int vk;
        bool claimed;
    } const cases[] = {{0, true},       {VK_RETURN, true}, {VK_ESCAPE, true}, {VK_PRIOR, true},
                       {VK_NEXT, true}, {VK_UP, true},     {VK_DOWN, true},   {VK_LEFT, false},
                       {'A', false},    {VK_TAB, false}};
    LRESULT result = 0;
    // First pass with no list open: even the keys the list would claim are left to the edit.
    for (const Case& c : cases)
        EXPECT_FALSE(edit->ACCOnWndMsg(WM_WANTKEY, c.vk, 0, &result)) << c.vk;
    Offer(u"ab", CPoint(30, 20));
    for (const Case& c : cases) {
        // Reset for each case, because an unclaimed key must leave the result at 0 and a 1 left
        // from the case before would hide that.
        result = 0;
        EXPECT_EQ(edit->ACCOnWndMsg(WM_WANTKEY, c.vk, 0, &result) != FALSE, c.claimed) << c.vk;
        EXPECT_EQ(result, c.claimed ? 1 : 0) << c.vk;
    }
    // Other keys go to the edit.
    EXPECT_FALSE(edit->ACCOnWndMsg(WM_KEYDOWN, 'A', 0, &result));
    EXPECT_FALSE(edit->ACCOnWndMsg(WM_CHAR, 'a', 0, &result));
}

// ---- mouse and focus

TEST_F(AutoCompleteControlTest, ClickingARowCompletesItWithTheAutoAddTextWithoutAskingTheManager) {
    SelfCompletingManager self;
    Teach(self, {{u"abc", 2}, {u"abd", 1}});
    self.SetAutoAddString(u"; ");
    edit->ACCSetAutoCompleteManager(&self);
    Offer(u"ab", CPoint(30, 20));
    CListBox* pList = edit->ACCGetListBox();
    ASSERT_NE(pList, nullptr);
    CRect row;
    // Row 0 is "abd", the less used word, so the click completes a row other than the one selected
    // at first.
    pList->GetItemRect(0, &row);
    // Item rectangles are in the list's client coordinates, and the click is given a screen point.
    pList->ClientToScreen(&row);
    drv::Click(row.CenterPoint());
    drv::RunUntilIdle();
    EXPECT_EQ(edit->completed, (std::vector<std::string>{"abd; "}));
    // A click differs from Enter here: the control completes the word itself although this manager
    // would have taken it over.
    EXPECT_TRUE(self.asked.empty());
    EXPECT_EQ(edit->ACCGetListBox(), nullptr);
    EXPECT_EQ(::GetFocus(), edit->GetSafeHwnd());
    edit->ACCSetAutoCompleteManager(&words);
}

TEST_F(AutoCompleteControlTest, FocusToTheListKeepsItAndElsewhereHidesItAndSavesTheText) {
    Offer(u"ab", CPoint(30, 20));
    CListBox* pList = edit->ACCGetListBox();
    ASSERT_NE(pList, nullptr);
    // Focus moving from the edit to its own list is not a departure: the list stays and no text is
    // saved.
    pList->SetFocus();
    EXPECT_EQ(edit->ACCGetListBox(), pList);
    EXPECT_EQ(edit->nUpdates, 0);
    // Hiding gives the focus back to the edit when the list had it.
    edit->ACCOnHideAutoCompleteList();
    EXPECT_EQ(edit->ACCGetListBox(), nullptr);
    EXPECT_EQ(::GetFocus(), edit->GetSafeHwnd());

    Offer(u"ab", CPoint(30, 20));
    ASSERT_NE(edit->ACCGetListBox(), nullptr);
    other.SetFocus();
    EXPECT_EQ(edit->ACCGetListBox(), nullptr);
    EXPECT_EQ(edit->nUpdates, 1);
    // The list did not hold the focus this time, so hiding it must not pull the focus back from
    // the other edit.
    EXPECT_EQ(::GetFocus(), other.GetSafeHwnd());

    // Focus leaving without a list saves the text as well; the edit itself is no leaving.
    edit->SetFocus();
    other.SetFocus();
    EXPECT_EQ(edit->nUpdates, 2);
    LRESULT result = 0;
    // The message names the edit itself as the window gaining the focus. It is claimed with result
    // 1, but no text is saved.
    EXPECT_TRUE(edit->ACCOnWndMsg(WM_KILLFOCUS, reinterpret_cast<WPARAM>(edit->GetSafeHwnd()), 0, &result));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(edit->nUpdates, 2);
}

// ---- the manager link, delimiters and copies

TEST_F(AutoCompleteControlTest, DetachingWaitsUntilTheManagerLetsGo) {
    ReluctantManager m;
    m.nRefusals = 3;
    edit->ACCSetAutoCompleteManager(&m);
    const ULONGLONG before = ::GetTickCount64();
    edit->ACCSetAutoCompleteManager(&words);
    // Three refusals and then the agreement. The control asks again until it is let go.
    EXPECT_EQ(m.nAsked, 4);
    // One tick of waiting for each of the three refusals and none after the agreement.
    EXPECT_EQ(::GetTickCount64() - before, 3u);
    EXPECT_EQ(edit->ACCGetAutoCompleteManager(), &words);

    // Destroying the control detaches it too.
    m.nAsked = 0;
    // The refusals are used up by now, so the manager agrees at the first call and one question is
    // expected.
    edit->ACCSetAutoCompleteManager(&m);
    edit.reset();
    EXPECT_EQ(m.nAsked, 1);
}

TEST_F(AutoCompleteControlTest, TextsReachTheManagerWithTheControlsDelimiters) {
    // Neither a window nor a manager: both calls have to cope with that and return FALSE.
    TestEdit bare;
    EXPECT_FALSE(bare.ACCSaveAutoCompleteString(u"word"));
    EXPECT_FALSE(bare.ACCOnEditBoxChange(u"wo", CPoint()));

    CInMemoryAutoCompleteManager m;
    edit->ACCSetAutoCompleteManager(&m);
    EXPECT_TRUE(edit->ACCSaveAutoCompleteString(u"one two,three"));
    // The default delimiters include the space and the comma, which makes three words. The dump
    // lists them in key order, not in the order they were typed.
    EXPECT_EQ(actest::Dump(m), "one:1 three:1 two:1");
    edit->ACCSetDelimiter(u";");
    EXPECT_EQ(U8(edit->ACCGetDelimiterString()), ";");
    // With the semicolon as the sole delimiter, "one two" is now a single word. Words learned
    // earlier keep their count of 1.
    EXPECT_TRUE(edit->ACCSaveAutoCompleteString(u"one two;four"));
    EXPECT_EQ(actest::Dump(m), "four:1 one:1 one two:1 three:1 two:1");
    edit->ACCSetAutoCompleteManager(&words);
}

TEST_F(AutoCompleteControlTest, DefaultDelimiters) {
    for (char16_t c : std::u16string(u" .,=+*()!@#$%^&\"'\n\r"))
        EXPECT_TRUE(edit->ACCIsCharDelimiter(c)) << static_cast<int>(c);
    for (char16_t c : std::u16string(u"aZ9-_/\\;:я"))
        EXPECT_FALSE(edit->ACCIsCharDelimiter(c)) << static_cast<int>(c);
    // Zero needs a check of its own: a plain search of the delimiter string could match its
    // terminating zero.
    EXPECT_FALSE(edit->ACCIsCharDelimiter(0));
}

TEST_F(AutoCompleteControlTest, TheAutoAddTextEndingBeforeAPosition) {
    // The position counts the characters before the caret, and the auto-add text ", " is two long.
    // In "abc, x" position 5 has ", " just before it, while position 4 has "c,". Position 1 in ",
    // x" leaves too little room, and 9 lies past the end of "abc, "; both give FALSE.
    struct Case {
        const char16_t* text;
        int pos;
        bool expected;
    } const cases[] = {
        {u"abc, x", 5, true}, {u"abc, x", 4, false}, {u"abc, x", 6, false}, {u", x", 2, true},
        {u", x", 1, false},   {u", x", 0, false},    {u"abc, ", 9, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(edit->ACCIsEndOfAutoADD(c.text, c.pos) != FALSE, c.expected) << U8(c.text) << " " << c.pos;

    // No auto-add text has been set on this manager, and an empty one must not count as ending at
    // every position.
    CInMemoryAutoCompleteManager plain;
    edit->ACCSetAutoCompleteManager(&plain);
    EXPECT_FALSE(edit->ACCIsEndOfAutoADD(u"abc", 3));
    edit->ACCSetAutoCompleteManager(nullptr);
    EXPECT_FALSE(edit->ACCIsEndOfAutoADD(u"abc, ", 5));
    edit->ACCSetAutoCompleteManager(&words);
}

TEST_F(AutoCompleteControlTest, InterfaceQueries) {
    // The base classes are separate parts of one object and can have different addresses, so each
    // answer is compared with the matching cast and not with the plain edit pointer. An interface
    // the edit does not offer gives null.
    EXPECT_EQ(edit->GetBaseClass(idAutoCompleteControl), static_cast<CAutoCompleteControl*>(edit.get()));
    EXPECT_EQ(edit->GetBaseClass(idBaseClass), static_cast<CBaseClass*>(edit.get()));
    EXPECT_EQ(edit->GetBaseClass(idAutoCompleteEditWnd), static_cast<CWnd*>(edit.get()));
    EXPECT_EQ(edit->GetBaseClass(idStateInString), nullptr);
}

TEST_F(AutoCompleteControlTest, ACopyTakesTheSettingsButNeverTheList) {
    // Delimiters and row limit are set to values of the test's own, so a copy that merely started
    // with the defaults would fail below.
    edit->ACCSetDelimiter(u" ;");
    edit->ACCSetMaxVisibleRows(5);
    Offer(u"ab", CPoint(30, 20));
    ASSERT_NE(edit->ACCGetListBox(), nullptr);

    copy = MakeEdit(edit.get());
    EXPECT_EQ(copy->ACCGetAutoCompleteManager(), &words);
    EXPECT_EQ(U8(copy->ACCGetDelimiterString()), " ;");
    EXPECT_EQ(copy->ACCGetMaxVisibleRows(), 5);
    EXPECT_EQ(copy->ACCGetListBox(), nullptr);
    EXPECT_FALSE(copy->ACCIsListShown());
    // Destroying the copy leaves the original's list alone.
    copy.reset();
    ASSERT_NE(edit->ACCGetListBox(), nullptr);
    EXPECT_TRUE(edit->ACCGetListBox()->IsWindowVisible());

    // A copy builds a list of its own for the same candidates.
    copy = MakeEdit(edit.get());
    // The copy has its own window and takes the focus before it is asked for suggestions, as the
    // fixture's edit does.
    copy->SetFocus();
    copy->ACCOnEditBoxChange(u"ab", CPoint(30, 20));
    ASSERT_NE(copy->ACCGetListBox(), nullptr);
    EXPECT_NE(copy->ACCGetListBox(), edit->ACCGetListBox());
    EXPECT_EQ(copy->ACCGetListBox()->GetCount(), 3);
}

} // namespace
