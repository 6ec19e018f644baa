/*
 * Exercises the edit control from outside, by window messages, queued keys, the mouse and the
 * clipboard, and reads back text, selection, caret, lines and notifications. Keys and typed text
 * go through the input queue and are followed by a run until idle, while sent messages act at
 * once, so the tests mix both on purpose. The clipboard, the caret and the sound sink are shared
 * beyond a single control, which is why tests fill or restore them explicitly. Several tests are
 * tables whose rows make a fresh edit each.
 */
#include "platform/win/controls/Edit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/win/controls/Caret.h"
#include "tests/platform/win/controls/ControlTestSupport.h"

namespace {

using platform::test::RunUntilIdle;

// Helpers for the edit tests. Edits made through Edit carry the id 100, which is the first half of
// the pairs that Notes returns.
class EditTest : public wintest::ControlTest {
protected:
    HWND Edit(DWORD style = ES_AUTOHSCROLL, const char16_t* text = u"", RECT r = {10, 10, 210, 34}) {
        return Make(u"EDIT", style | WS_BORDER, text, 100, r);
    }
    static std::pair<int, int> Sel(HWND h) {
        DWORD s = 0;
        DWORD e = 0;
        // The positions come back through the pointers, which are full 32-bit values, unlike the
        // packed return value. They are ordered low to high, so they do not tell which end holds
        // the caret.
        SendMessage(h, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
        return {static_cast<int>(s), static_cast<int>(e)};
    }
    // A key with modifiers held, through the queue as the keyboard gives it.
    static void Press(int vk, const std::vector<int>& mods = {}) {
        // Modifiers go down before the key and come up after it. With an empty list this is a
        // plain key press.
        for (int m : mods) {
            platform::test::KeyDown(m);
        }
        platform::test::PressKey(vk);
        for (int m : mods) {
            platform::test::KeyUp(m);
        }
        RunUntilIdle();
    }
    static void Type(const char16_t* text) {
        platform::test::TypeText(text);
        RunUntilIdle();
    }
    static void SetClipboardText(const char16_t* text) {
        // A failed ASSERT returns from this helper only; the calling test carries on.
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        // The terminating zero is counted too: "kept" takes (4 + 1) * 2 = 10 bytes. Without it a
        // reader of CF_UNICODETEXT would run past the end.
        const size_t bytes = (std::char_traits<char16_t>::length(text) + 1) * sizeof(char16_t);
        SetClipboardData(CF_UNICODETEXT, platform::GlobalAllocCopy(text, bytes));
        CloseClipboard();
    }
    static std::u16string ClipboardText() {
        std::u16string out;
        // Gives an empty string both when the clipboard cannot be opened and when it holds no
        // text. The text is copied before the memory is unlocked.
        if (OpenClipboard(nullptr)) {
            if (HANDLE d = GetClipboardData(CF_UNICODETEXT)) {
                out = static_cast<const char16_t*>(GlobalLock(d));
                GlobalUnlock(d);
            }
            CloseClipboard();
        }
        return out;
    }
    static POINT ScreenPosOf(HWND h, int index) {
        const LRESULT r = SendMessage(h, EM_POSFROMCHAR, static_cast<WPARAM>(index), 0);
        // Both coordinates are signed 16-bit halves of the result; the casts keep a position
        // scrolled out to the left negative. The added 5 moves the point from the line's top edge
        // into the line.
        POINT pt{static_cast<short>(LOWORD(r)), static_cast<short>(HIWORD(r)) + 5};
        ClientToScreen(h, &pt);
        return pt;
    }
};

TEST_F(EditTest, TypedCyrillicTextArrivesAsCharsAndNotifiesEachChange) {
    HWND e = Edit();
    SetFocus(e);
    // Cleared after the focus is set, so that EN_SETFOCUS does not count among the notes below.
    log.clear();
    Type(u"Привет, мир");
    EXPECT_EQ(TextOf(e), u"Привет, мир");
    EXPECT_EQ(Sel(e), std::make_pair(11, 11));
    EXPECT_EQ(SendMessage(e, EM_GETMODIFY, 0, 0), TRUE);
    const auto notes = Notes();
    // Eleven characters, each with an EN_UPDATE and an EN_CHANGE, make 22.
    ASSERT_EQ(notes.size(), 22u);
    EXPECT_EQ(notes[0], std::make_pair(100, static_cast<int>(EN_UPDATE))); // before the change shows
    EXPECT_EQ(notes[1], std::make_pair(100, static_cast<int>(EN_CHANGE)));
}

TEST_F(EditTest, FakedCharMessagesEditLikeTypedOnes) {
    HWND e = Edit(ES_AUTOHSCROLL, u"ac");
    SendMessage(e, EM_SETSEL, 1, 1);
    // The sent 'b' is inserted before the call returns; the posted '!' waits for the queue to run
    // and so lands behind it, giving "ab!c". The backspace then takes the '!' away again.
    SendMessage(e, WM_CHAR, u'b', 0);
    PostMessage(e, WM_CHAR, u'!', 0);
    RunUntilIdle();
    EXPECT_EQ(TextOf(e), u"ab!c");
    SendMessage(e, WM_CHAR, VK_BACK, 0);
    EXPECT_EQ(TextOf(e), u"abc");
}

// A subclass that swallows digits in WM_CHAR and Delete in WM_KEYDOWN refuses exactly those keys.
TEST_F(EditTest, SubclassThatDropsKeys) {
    // A window procedure is a plain function and can capture nothing, so the procedure to pass
    // messages on to has to be static.
    static WNDPROC s_old = nullptr;
    struct Sub {
        static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
            if (m == WM_CHAR && w >= u'0' && w <= u'9') {
                return 0;
            }
            if (m == WM_KEYDOWN && w == VK_DELETE) {
                return 0;
            }
            return CallWindowProc(s_old, h, m, w, l);
        }
    };
    HWND e = Edit();
    s_old =
        reinterpret_cast<WNDPROC>(SetWindowLongPtr(e, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Sub::Proc)));
    SetFocus(e);
    Type(u"a1b2c3");
    EXPECT_EQ(TextOf(e), u"abc");
    // Home puts the caret in front of 'a', where a Delete that got through would leave "bc".
    Press(VK_HOME);
    Press(VK_DELETE);
    EXPECT_EQ(TextOf(e), u"abc");
    Press(VK_END);
    Press(VK_BACK); // backspace comes as a WM_CHAR the subclass lets through
    EXPECT_EQ(TextOf(e), u"ab");
}

TEST_F(EditTest, CaretAndSelectionByKeys) {
    struct Step {
        int vk;
        std::vector<int> mods;
    };
    // A start selection, the keys to press and the result. The text "one two three" has 13
    // characters, with words starting at 0, 4 and 8, which is where the expected numbers come
    // from.
    struct Case {
        const char* name;
        int startAnchor;
        int startCaret;
        std::vector<Step> steps;
        std::pair<int, int> sel; // min, max
        int caretIndex;
    };
    const std::vector<Case> cases = {
        {"End", 0, 0, {{VK_END, {}}}, {13, 13}, 13},
        {"Home", 5, 5, {{VK_HOME, {}}}, {0, 0}, 0},
        {"Ctrl+Right to the next word", 0, 0, {{VK_RIGHT, {VK_CONTROL}}}, {4, 4}, 4},
        {"Ctrl+Right twice", 0, 0, {{VK_RIGHT, {VK_CONTROL}}, {VK_RIGHT, {VK_CONTROL}}}, {8, 8}, 8},
        {"Ctrl+Left from the end", 13, 13, {{VK_LEFT, {VK_CONTROL}}}, {8, 8}, 8},
        {"Ctrl+Left inside a word", 6, 6, {{VK_LEFT, {VK_CONTROL}}}, {4, 4}, 4},
        {"Shift+End", 0, 0, {{VK_END, {VK_SHIFT}}}, {0, 13}, 13},
        {"Shift+Ctrl+Right", 0, 0, {{VK_RIGHT, {VK_SHIFT, VK_CONTROL}}}, {0, 4}, 4},
        {"Shift+Left from the end", 13, 13, {{VK_LEFT, {VK_SHIFT}}, {VK_LEFT, {VK_SHIFT}}}, {11, 13}, 11},
        {"Shift+Home keeps the anchor", 4, 6, {{VK_HOME, {VK_SHIFT}}}, {0, 4}, 0},
        {"Left collapses a selection", 4, 7, {{VK_LEFT, {}}}, {4, 4}, 4},
        {"Right collapses a selection", 4, 7, {{VK_RIGHT, {}}}, {7, 7}, 7},
        {"Ctrl+A selects everything", 3, 3, {{'A', {VK_CONTROL}}}, {0, 13}, 13},
    };
    for (const Case& c : cases) {
        HWND e = Edit(ES_AUTOHSCROLL, u"one two three");
        SetFocus(e);
        // The second position is the end that moves. With anchor 4 and caret 6, Shift+Home takes
        // the caret to 0 and keeps 4, so the selection reads 0 to 4.
        SendMessage(e, EM_SETSEL, static_cast<WPARAM>(c.startAnchor), c.startCaret);
        for (const Step& s : c.steps) {
            Press(s.vk, s.mods);
        }
        EXPECT_EQ(Sel(e), c.sel) << c.name;
        // The caret shows where the selection's moving end is.
        POINT caret{};
        GetCaretPos(&caret);
        // Sel cannot show which end moves, so the caret's place on the screen is turned back into
        // a character index. Two pixels down is inside the line.
        const LRESULT pos = SendMessage(e, EM_CHARFROMPOS, 0, MAKELPARAM(caret.x, caret.y + 2));
        EXPECT_EQ(LOWORD(pos), c.caretIndex) << c.name;
        // The next row makes its edit at the same place, so this one has to go first.
        DestroyWindow(e);
    }
}

TEST_F(EditTest, UpAndDownMoveBetweenLinesOfAMultiLineEdit) {
    // The lines start at 0, 8 and 12, and the text is 18 characters long with its two breaks.
    HWND e = Edit(ES_MULTILINE | ES_AUTOVSCROLL, u"abcdef\r\nab\r\nabcdef", {10, 10, 210, 110});
    SetFocus(e);
    SendMessage(e, EM_SETSEL, 4, 4);
    Press(VK_DOWN); // the short line: its end
    // The second line has no column 4, so the caret stops at its end: 8 + 2 = 10.
    EXPECT_EQ(Sel(e), std::make_pair(10, 10));
    Press(VK_DOWN);
    EXPECT_EQ(SendMessage(e, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0), 2);
    Press(VK_END, {VK_CONTROL});
    EXPECT_EQ(Sel(e), std::make_pair(18, 18));
    Press(VK_HOME);
    EXPECT_EQ(Sel(e), std::make_pair(12, 12)); // the start of this line
    Press(VK_HOME, {VK_CONTROL});
    EXPECT_EQ(Sel(e), std::make_pair(0, 0));
    Press(VK_RIGHT, {VK_SHIFT});
    Press(VK_DOWN, {VK_SHIFT});
    // The caret went from column 1 of the first line to column 1 of the second, 8 + 1 = 9, while
    // the anchor stayed at 0.
    EXPECT_EQ(Sel(e), std::make_pair(0, 9));
}

TEST_F(EditTest, ClipboardRoundTrip) {
    HWND e = Edit(ES_AUTOHSCROLL, u"one two three");
    SetFocus(e);
    SendMessage(e, EM_SETSEL, 4, 7);
    Press('C', {VK_CONTROL});
    EXPECT_EQ(ClipboardText(), u"two");
    // End also drops the selection; without it the paste would replace "two" instead of adding to
    // the end.
    Press(VK_END);
    Press('V', {VK_CONTROL});
    EXPECT_EQ(TextOf(e), u"one two threetwo");
    // Four characters take the space along, so the clipboard gets "one " and the later paste
    // leaves two spaces before "threetwo".
    SendMessage(e, EM_SETSEL, 0, 4);
    Press('X', {VK_CONTROL});
    EXPECT_EQ(TextOf(e), u"two threetwo");
    EXPECT_EQ(ClipboardText(), u"one ");
    SendMessage(e, EM_SETSEL, 0, 3);
    SendMessage(e, WM_CLEAR, 0, 0);
    EXPECT_EQ(TextOf(e), u" threetwo");
    EXPECT_EQ(ClipboardText(), u"one "); // clearing does not touch the clipboard
    SendMessage(e, EM_SETSEL, 0, 0);
    SendMessage(e, WM_PASTE, 0, 0);
    EXPECT_EQ(TextOf(e), u"one  threetwo");
    // The keyboard's other forms: Ctrl+Insert copies, Shift+Insert pastes, Shift+Delete cuts.
    SendMessage(e, EM_SETSEL, 0, 3);
    // "one" is copied and then cut, so the clipboard holds it either way; pasting at the end moves
    // the word behind "threetwo".
    Press(VK_INSERT, {VK_CONTROL});
    Press(VK_DELETE, {VK_SHIFT});
    Press(VK_END);
    Press(VK_INSERT, {VK_SHIFT});
    EXPECT_EQ(TextOf(e), u"  threetwoone");
}

TEST_F(EditTest, PasteIntoOneLineTakesTheFirstLine) {
    SetClipboardText(u"first\r\nsecond");
    HWND single = Edit();
    HWND multi = Edit(ES_MULTILINE | ES_AUTOVSCROLL, u"", {10, 40, 210, 140});
    // Neither edit has the focus; WM_PASTE works on the window it is sent to.
    SendMessage(single, WM_PASTE, 0, 0);
    SendMessage(multi, WM_PASTE, 0, 0);
    EXPECT_EQ(TextOf(single), u"first");
    EXPECT_EQ(TextOf(multi), u"first\r\nsecond");
    EXPECT_EQ(SendMessage(multi, EM_GETLINECOUNT, 0, 0), 2);
}

TEST_F(EditTest, PasswordHidesTheTextAndKeepsItOffTheClipboard) {
    // An 'i' is much narrower than a 'W' in a proportional font, so equal pictures show that
    // neither the letters nor their widths leak into the drawing.
    HWND narrow = Edit(ES_AUTOHSCROLL | ES_PASSWORD, u"iiii");
    HWND wide = Edit(ES_AUTOHSCROLL | ES_PASSWORD, u"WWWW", {10, 40, 210, 64});
    EXPECT_EQ(SendMessage(narrow, EM_GETPASSWORDCHAR, 0, 0), u'*');
    EXPECT_EQ(TextOf(narrow), u"iiii");
    EXPECT_EQ(ClientPixels(narrow), ClientPixels(wide)); // both show four stars
    // Filled beforehand, so that a refused copy or cut can be seen by the old text still being
    // there.
    SetClipboardText(u"kept");
    SendMessage(wide, EM_SETSEL, 0, -1);
    SendMessage(wide, WM_COPY, 0, 0);
    SendMessage(wide, WM_CUT, 0, 0);
    EXPECT_EQ(ClipboardText(), u"kept");
    EXPECT_EQ(TextOf(wide), u"WWWW");

    SendMessage(narrow, EM_SETPASSWORDCHAR, u'#', 0);
    SendMessage(wide, EM_SETPASSWORDCHAR, u'#', 0);
    EXPECT_EQ(ClientPixels(narrow), ClientPixels(wide));
    // A zero character ends the hiding and takes ES_PASSWORD off the window. Only the wide edit
    // changes, so the two pictures must now differ.
    SendMessage(wide, EM_SETPASSWORDCHAR, 0, 0);
    EXPECT_EQ(GetWindowLong(wide, GWL_STYLE) & ES_PASSWORD, 0);
    EXPECT_NE(ClientPixels(narrow), ClientPixels(wide));
}

TEST_F(EditTest, UndoIsOneLevelAndUndoingTwiceRedoes) {
    HWND e = Edit(ES_AUTOHSCROLL, u"x");
    EXPECT_EQ(SendMessage(e, EM_CANUNDO, 0, 0), FALSE); // set text cannot be undone
    SetFocus(e);
    Press(VK_END);
    Type(u"abc"); // one typing run, one undo step
    EXPECT_EQ(SendMessage(e, EM_CANUNDO, 0, 0), TRUE);
    Press('Z', {VK_CONTROL});
    EXPECT_EQ(TextOf(e), u"x");
    // The undo is itself the step that can be undone, so the text swings between "x" and "xabc".
    SendMessage(e, EM_UNDO, 0, 0);
    EXPECT_EQ(TextOf(e), u"xabc");
    SendMessage(e, WM_UNDO, 0, 0);
    EXPECT_EQ(TextOf(e), u"x");

    Type(u"12");
    Press(VK_HOME); // moving the caret ends the typing run
    Type(u"3");
    // Only the "3" typed after Home goes: "3x12" turns back into "x12", not into "x".
    SendMessage(e, EM_UNDO, 0, 0);
    EXPECT_EQ(TextOf(e), u"x12");
    SendMessage(e, EM_SETSEL, 0, -1);
    // FALSE makes the replacement one that cannot be undone, and it drops the earlier undo step as
    // well.
    SendMessage(e, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(u"new"));
    EXPECT_EQ(SendMessage(e, EM_CANUNDO, 0, 0), FALSE);
    SendMessage(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"!"));
    SendMessage(e, EM_UNDO, 0, 0);
    EXPECT_EQ(TextOf(e), u"new");
    SetWindowText(e, u"reset");
    EXPECT_EQ(SendMessage(e, EM_CANUNDO, 0, 0), FALSE);
}

TEST_F(EditTest, LimitCutsUserInputAndSendsMaxText) {
    HWND e = Edit();
    EXPECT_EQ(SendMessage(e, EM_GETLIMITTEXT, 0, 0), platform::controls::kDefaultEditLimit);
    SendMessage(e, EM_SETLIMITTEXT, 5, 0);
    SetFocus(e);
    log.clear();
    // Each refused character beeps, as Win32's edit does.
    int beeps = 0;
    // The sink is global and its function holds a reference to a local counter, so the previous
    // one is kept and put back before the test ends.
    const platform::SoundSink before = platform::SetSoundSink([&beeps](const platform::SoundEvent& event) {
        beeps += event.kind == platform::SoundEvent::Kind::Beep ? 1 : 0;
    });
    Type(u"abcdefg");
    EXPECT_EQ(TextOf(e), u"abcde");
    // Seven characters against a limit of five: five changes, and one EN_MAXTEXT with one beep for
    // each of the two refused.
    EXPECT_EQ(CountNotes(EN_MAXTEXT), 2);
    EXPECT_EQ(CountNotes(EN_CHANGE), 5);
    EXPECT_EQ(beeps, 2);
    SendMessage(e, EM_SETSEL, 1, 2);
    SendMessage(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"XYZ"));
    // Taking out the selected 'b' leaves four characters and room for one, so of "XYZ" only the
    // 'X' goes in. The cut text is reported once, not per lost character.
    EXPECT_EQ(TextOf(e), u"aXcde"); // only what fits
    EXPECT_EQ(CountNotes(EN_MAXTEXT), 3);
    EXPECT_EQ(beeps, 3);
    platform::SetSoundSink(before);
    SetWindowText(e, u"longer than five"); // the program's own text is not limited
    EXPECT_EQ(TextOf(e), u"longer than five");
    // Zero asks for the largest limit; it does not forbid text.
    SendMessage(e, EM_SETLIMITTEXT, 0, 0);
    EXPECT_GT(SendMessage(e, EM_GETLIMITTEXT, 0, 0), 0x7FFF0000);
}

TEST_F(EditTest, FieldWithoutAutoScrollTakesOnlyWhatItShows) {
    // Without ES_AUTOHSCROLL the field cannot scroll sideways, so its 40 pixels of width limit the
    // text. Wide letters make sure that 16 of them do not fit.
    HWND e = Edit(0, u"", {10, 10, 50, 34});
    SetFocus(e);
    log.clear();
    Type(u"WWWWWWWWWWWWWWWW");
    const std::u16string shown = TextOf(e);
    EXPECT_GT(shown.size(), 0u);
    EXPECT_LT(shown.size(), 16u);
    EXPECT_GT(CountNotes(EN_MAXTEXT), 0);

    // A long paste is cut to what fits, in one step, in a line and in a box without scrolling.
    HWND box = Edit(ES_MULTILINE, u"", {10, 40, 110, 80});
    const std::u16string longText(20000, u'x');
    SetClipboardText(longText.c_str());
    // The whole text is selected, so the paste replaces the earlier letters and has the full width
    // to fill.
    SendMessage(e, EM_SETSEL, 0, -1);
    SendMessage(e, WM_PASTE, 0, 0);
    SendMessage(box, WM_PASTE, 0, 0);
    const size_t inLine = TextOf(e).size();
    EXPECT_GT(inLine, 0u);
    EXPECT_GE(inLine, shown.size()); // at least as many x as W fit
    EXPECT_GT(TextOf(box).size(), 0u);
    EXPECT_LT(TextOf(box).size(), 200u);
    EXPECT_GT(SendMessage(box, EM_GETLINECOUNT, 0, 0), 0);
}

TEST_F(EditTest, MultiLineWrapsAndCountsLines) {
    const std::u16string text = u"the quick brown fox jumps over the lazy dog again and again";
    // Without ES_AUTOHSCROLL a multi-line edit wraps at its width; with it, as in the second edit,
    // lines break only at line breaks.
    HWND wrapped = Edit(ES_MULTILINE | ES_AUTOVSCROLL, text.c_str(), {10, 10, 110, 200});
    HWND unwrapped = Edit(ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL, text.c_str(), {120, 10, 220, 200});
    const int lines = static_cast<int>(SendMessage(wrapped, EM_GETLINECOUNT, 0, 0));
    EXPECT_GT(lines, 2);
    EXPECT_EQ(SendMessage(unwrapped, EM_GETLINECOUNT, 0, 0), 1);
    // The lines cover the text in order, without gaps, and each line fits the width.
    std::u16string joined;
    for (int i = 0; i < lines; ++i) {
        const int start = static_cast<int>(SendMessage(wrapped, EM_LINEINDEX, static_cast<WPARAM>(i), 0));
        // EM_LINELENGTH takes a character index, not a line number, so the line's start is passed.
        const int len = static_cast<int>(SendMessage(wrapped, EM_LINELENGTH, static_cast<WPARAM>(start), 0));
        // A line must begin where the ones before it ended. This holds for wrapped lines alone,
        // since a hard break would add two characters that belong to no line.
        EXPECT_EQ(start, static_cast<int>(joined.size())) << "line " << i;
        char16_t buf[128]{};
        // EM_GETLINE reads the room in the buffer from its first element and writes no terminating
        // zero, so only the returned count is used below.
        buf[0] = 127;
        const LRESULT got =
            SendMessage(wrapped, EM_GETLINE, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
        EXPECT_EQ(got, len);
        joined.append(buf, static_cast<size_t>(got));
        EXPECT_EQ(SendMessage(wrapped, EM_LINEFROMCHAR, static_cast<WPARAM>(start), 0), i);
    }
    EXPECT_EQ(joined, text);
    // One past the last line is no line, and the answer is -1.
    EXPECT_EQ(SendMessage(wrapped, EM_LINEINDEX, static_cast<WPARAM>(lines), 0), -1);

    // Resizing wider re-wraps into fewer lines.
    SetWindowPos(wrapped, nullptr, 0, 0, 400, 190, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_LT(SendMessage(wrapped, EM_GETLINECOUNT, 0, 0), lines);
}

// Edits lay out again only the paragraphs they touch; the lines must come out as a fresh edit
// with the same text has them, also where line breaks are cut, joined or made.
TEST_F(EditTest, LinesAfterAnEditMatchAFreshLayout) {
    // A range to replace and the text to put there. An end of -1 reaches to the end of the text,
    // so the last row empties the edit.
    struct Case {
        int start;
        int end;
        const char16_t* insert;
    } cases[] = {
        {5, 5, u"\r\n"},             // a break in the middle of a paragraph
        {9, 11, u""},                // a break removed: two paragraphs join
        {9, 10, u""},                // only the "\r" of a break
        {10, 10, u"x"},              // between "\r" and "\n"
        {2, 30, u"new\r\ntext\r\n"}, // across several paragraphs
        {0, 0, u"\n"},               // a bare line feed at the start
        {40, 40, u"wrapping words go on and on past the edge"},
        {0, -1, u""}, // everything
    };
    const char16_t* text = u"first line\r\nsecond\r\n\r\nfourth paragraph here\r\nlast";
    // Gives start and length for each line; with both, a line that kept its length but was shifted
    // is found too.
    auto lines = [](HWND h) {
        std::vector<std::pair<LRESULT, LRESULT>> out;
        const LRESULT n = SendMessage(h, EM_GETLINECOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i) {
            const LRESULT start = SendMessage(h, EM_LINEINDEX, static_cast<WPARAM>(i), 0);
            out.emplace_back(start, SendMessage(h, EM_LINELENGTH, static_cast<WPARAM>(start), 0));
        }
        return out;
    };
    for (const Case& c : cases) {
        HWND e = Edit(ES_MULTILINE | ES_AUTOVSCROLL, text, {10, 10, 160, 200});
        SendMessage(e, EM_SETSEL, static_cast<WPARAM>(c.start), c.end);
        SendMessage(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(c.insert));
        const std::u16string result = TextOf(e);
        // Same styles and the same width of 150 pixels as the edited one, or the wrapping could
        // differ for reasons that have nothing to do with the edit.
        HWND fresh = Edit(ES_MULTILINE | ES_AUTOVSCROLL, result.c_str(), {170, 10, 320, 200});
        EXPECT_EQ(lines(e), lines(fresh)) << c.start << ".." << c.end;
        DestroyWindow(e);
        DestroyWindow(fresh);
    }
}

TEST_F(EditTest, HardLineBreaksAndEnter) {
    // The lines start at 0, 4 and 6; the middle one is empty, and the text is 8 long.
    HWND e = Edit(ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, u"ab\r\n\r\ncd", {10, 10, 210, 110});
    EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessage(e, EM_LINEINDEX, 2, 0), 6);
    // The 4 is a character index that falls on the empty line, hence the length 0.
    EXPECT_EQ(SendMessage(e, EM_LINELENGTH, 4, 0), 0);
    EXPECT_EQ(SendMessage(e, EM_LINEFROMCHAR, 7, 0), 2);
    SetFocus(e);
    Press(VK_END, {VK_CONTROL});
    Press(VK_RETURN);
    EXPECT_EQ(TextOf(e), u"ab\r\n\r\ncd\r\n");
    EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), 4);
    Press(VK_BACK); // removes the whole line break
    EXPECT_EQ(TextOf(e), u"ab\r\n\r\ncd");
    Press(VK_LEFT);
    Press(VK_LEFT);
    Press(VK_LEFT); // over "\r\n" in one step
    // Three steps from the end: 8 to 7, to 6, and then over both characters of the break to 4.
    EXPECT_EQ(Sel(e), std::make_pair(4, 4));

    HWND single = Edit(ES_AUTOHSCROLL, u"ab", {10, 120, 210, 144});
    SetFocus(single);
    Press(VK_RETURN);
    Press(VK_TAB);
    // Enter and Tab leave no character in a one-line edit.
    EXPECT_EQ(TextOf(single), u"ab");
}

TEST_F(EditTest, DialogCodes) {
    HWND single = Edit(ES_AUTOHSCROLL);
    HWND multi = Edit(ES_MULTILINE, u"", {10, 40, 210, 100});
    HWND wantReturn = Edit(ES_MULTILINE | ES_WANTRETURN, u"", {10, 110, 210, 170});
    const LRESULT base = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    // Asks the way a dialog does: with the key and its message when there is a key, and with a
    // null lParam for the general question.
    auto code = [](HWND h, int vk) {
        MSG m{};
        m.hwnd = h;
        m.message = WM_KEYDOWN;
        m.wParam = static_cast<WPARAM>(vk);
        return SendMessage(h, WM_GETDLGCODE, static_cast<WPARAM>(vk),
                           vk != 0 ? reinterpret_cast<LPARAM>(&m) : 0);
    };
    struct Case {
        HWND h;
        int vk;
        LRESULT expected;
    } cases[] = {
        {single, 0, base},
        {single, VK_RETURN, base},
        {multi, 0, base | DLGC_WANTALLKEYS},
        {multi, 'A', base | DLGC_WANTALLKEYS},
        {multi, VK_RETURN, base}, // Enter goes to the default button
        {multi, VK_ESCAPE, base},
        {multi, VK_TAB, base},
        {wantReturn, VK_RETURN, base | DLGC_WANTALLKEYS},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(code(c.h, c.vk), c.expected) << "key " << c.vk;
    }
}

TEST_F(EditTest, CharacterFilters) {
    struct Case {
        DWORD style;
        const char16_t* typed;
        const char16_t* result;
    } cases[] = {
        {ES_NUMBER, u"1a2-3", u"123"},
        {ES_UPPERCASE, u"привет, World", u"ПРИВЕТ, WORLD"},
        {ES_LOWERCASE, u"ПРИВЕТ, World", u"привет, world"},
        {ES_READONLY, u"abc", u""},
    };
    for (const Case& c : cases) {
        HWND e = Edit(ES_AUTOHSCROLL | c.style);
        SetFocus(e);
        Type(c.typed);
        EXPECT_EQ(TextOf(e), c.result) << "style " << c.style;
        DestroyWindow(e);
    }
}

TEST_F(EditTest, ReadOnlyRefusesEditingButNotCopying) {
    HWND e = Edit(ES_AUTOHSCROLL | ES_READONLY, u"fixed");
    std::vector<UINT> asked;
    handlers[parent] = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_CTLCOLOREDIT || m == WM_CTLCOLORSTATIC) {
            asked.push_back(m);
        }
        return std::nullopt;
    };
    SetFocus(e);
    SendMessage(e, EM_SETSEL, 0, -1);
    Press(VK_DELETE);
    Press(VK_BACK);
    SendMessage(e, WM_CUT, 0, 0);
    SendMessage(e, WM_COPY, 0, 0);
    EXPECT_EQ(TextOf(e), u"fixed");
    EXPECT_EQ(ClipboardText(), u"fixed");
    RunUntilIdle();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), WM_CTLCOLORSTATIC);

    EXPECT_EQ(SendMessage(e, EM_SETREADONLY, FALSE, 0), TRUE);
    Press(VK_END);
    Type(u"!");
    EXPECT_EQ(TextOf(e), u"fixed!");
    RunUntilIdle();
    EXPECT_EQ(asked.back(), WM_CTLCOLOREDIT);
}

TEST_F(EditTest, MouseClickDragAndDoubleClick) {
    HWND e = Edit(ES_AUTOHSCROLL, u"alpha beta gamma");
    platform::test::Click(ScreenPosOf(e, 6));
    RunUntilIdle();
    EXPECT_EQ(GetFocus(), e);
    EXPECT_EQ(Sel(e), std::make_pair(6, 6));

    platform::test::MouseDown(ScreenPosOf(e, 2));
    platform::test::MouseMove(ScreenPosOf(e, 8));
    platform::test::MouseUp(ScreenPosOf(e, 8));
    RunUntilIdle();
    EXPECT_EQ(Sel(e), std::make_pair(2, 8));
    EXPECT_EQ(GetCapture(), nullptr);

    SendMessage(e, WM_LBUTTONDBLCLK, MK_LBUTTON,
                SendMessage(e, EM_POSFROMCHAR, 12, 0) + MAKELPARAM(1, 3)); // inside "gamma"
    EXPECT_EQ(Sel(e), std::make_pair(11, 16));
}

TEST_F(EditTest, PositionsAndMarginsRoundTrip) {
    HWND e = Edit(ES_AUTOHSCROLL, u"Съешь ещё этих мягких");
    SendMessage(e, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(7, 3));
    EXPECT_EQ(SendMessage(e, EM_GETMARGINS, 0, 0), MAKELONG(7, 3));
    EXPECT_EQ(static_cast<short>(LOWORD(SendMessage(e, EM_POSFROMCHAR, 0, 0))), 7);
    int lastX = -1;
    for (int i = 0; i < 21; ++i) {
        const LRESULT pos = SendMessage(e, EM_POSFROMCHAR, static_cast<WPARAM>(i), 0);
        const int x = static_cast<short>(LOWORD(pos));
        EXPECT_GT(x, lastX) << i;
        lastX = x;
        EXPECT_EQ(LOWORD(SendMessage(e, EM_CHARFROMPOS, 0, MAKELPARAM(x + 1, HIWORD(pos) + 3))), i) << i;
    }
    EXPECT_EQ(SendMessage(e, EM_POSFROMCHAR, 21, 0), -1); // past the last character
}

// Centred and right-aligned text: positions and hits agree wherever the line is placed.
TEST_F(EditTest, AlignedTextPositionsAndHitsAgree) {
    struct Case {
        DWORD style;
        int minX; // where the first character may start, in a 200-pixel field
        int maxX;
    } cases[] = {{ES_LEFT, 0, 5}, {ES_CENTER, 60, 100}, {ES_RIGHT, 120, 200}};
    for (const Case& c : cases) {
        HWND e = Edit(c.style | ES_AUTOHSCROLL, u"abc абв");
        const int x0 = static_cast<short>(LOWORD(SendMessage(e, EM_POSFROMCHAR, 0, 0)));
        EXPECT_GE(x0, c.minX) << c.style;
        EXPECT_LE(x0, c.maxX) << c.style;
        for (int i = 0; i < 7; ++i) {
            const LRESULT pos = SendMessage(e, EM_POSFROMCHAR, static_cast<WPARAM>(i), 0);
            const int x = static_cast<short>(LOWORD(pos));
            EXPECT_EQ(LOWORD(SendMessage(e, EM_CHARFROMPOS, 0, MAKELPARAM(x + 1, 5))), i)
                << c.style << " " << i;
        }
        DestroyWindow(e);
    }
}

TEST_F(EditTest, FocusCreatesTheCaretAndNotifies) {
    HWND a = Edit(ES_AUTOHSCROLL, u"a");
    HWND b = Edit(ES_AUTOHSCROLL, u"b", {10, 40, 210, 64});
    SetFocus(a);
    EXPECT_EQ(platform::CaretOwner(), a);
    EXPECT_TRUE(platform::CaretVisible());
    SetFocus(b);
    EXPECT_EQ(platform::CaretOwner(), b);
    EXPECT_EQ(Notes(), (std::vector<std::pair<int, int>>{
                           {100, EN_SETFOCUS}, {100, EN_KILLFOCUS}, {100, EN_SETFOCUS}}));
    DestroyWindow(b);
    EXPECT_EQ(platform::CaretOwner(), nullptr);
}

TEST_F(EditTest, ScrollBarFollowsTheFirstVisibleLine) {
    std::u16string text;
    for (int i = 0; i < 30; ++i) {
        text += u"line\r\n";
    }
    HWND e = Edit(ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, text.c_str(), {10, 10, 210, 110});
    SetFocus(e);
    Press(VK_END, {VK_CONTROL});
    const int first = static_cast<int>(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0));
    EXPECT_GT(first, 20);
    EXPECT_EQ(GetScrollPos(e, SB_VERT), first);
    log.clear();
    SendMessage(e, WM_VSCROLL, SB_LINEUP, 0);
    EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), first - 1);
    EXPECT_EQ(GetScrollPos(e, SB_VERT), first - 1);
    EXPECT_EQ(CountNotes(EN_VSCROLL), 1);
    SendMessage(e, WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    SendMessage(e, EM_SCROLLCARET, 0, 0);
    EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), first);
}

TEST_F(EditTest, SetTextNotifiesAndClearsTheModifiedFlag) {
    HWND single = Edit();
    HWND multi = Edit(ES_MULTILINE, u"", {10, 40, 210, 100});
    SendMessage(single, WM_CHAR, u'x', 0);
    EXPECT_EQ(SendMessage(single, EM_GETMODIFY, 0, 0), TRUE);
    log.clear();
    SetWindowText(single, u"one");
    SetWindowText(multi, u"two");
    EXPECT_EQ(SendMessage(single, EM_GETMODIFY, 0, 0), FALSE);
    // A multi-line edit does not send EN_CHANGE for text set by the program.
    EXPECT_EQ(Notes(),
              (std::vector<std::pair<int, int>>{{100, EN_UPDATE}, {100, EN_CHANGE}, {100, EN_UPDATE}}));
    EXPECT_EQ(Sel(single), std::make_pair(0, 0));
    EXPECT_EQ(GetWindowTextLength(multi), 3);
}

TEST_F(EditTest, SetSelForms) {
    HWND e = Edit(ES_AUTOHSCROLL, u"0123456789");
    struct Case {
        WPARAM start;
        LPARAM end;
        std::pair<int, int> sel;
    } cases[] = {
        {0, -1, {0, 10}},
        {2, 100, {2, 10}},
        {7, 3, {3, 7}},                       // the caret goes to the second position, 3
        {static_cast<WPARAM>(-1), 0, {3, 3}}, // deselects, the caret stays where it was
    };
    for (const Case& c : cases) {
        SendMessage(e, EM_SETSEL, c.start, c.end);
        EXPECT_EQ(Sel(e), c.sel) << c.start << "," << c.end;
    }
}

} // namespace
