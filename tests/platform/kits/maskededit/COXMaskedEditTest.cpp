/*
 * Drives a masked edit field with simulated keys, clicks, clipboard traffic and messages, then
 * compares its shown text, caret, data and notifications. A mask mixes fixed literals with places
 * for input; an empty place shows the prompt symbol, and a field with no filled place reads as an
 * empty text. The fixture owns the parent window, and its helpers send input to whichever field
 * has the focus, so a field has to be made or focused before anything is typed. Most tests are
 * tables whose rows each build a new field and destroy it again.
 */
#include "platform/kits/maskededit/COXMaskedEdit.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/win/sys/Clipboard.h"
#include "platform/win/sys/GlobalMemory.h"
#include "tests/platform/afx/controls/AfxControlTest.h"

namespace {

using platform::test::RunUntilIdle;

// The escaped dots are literals at positions 2 and 5. The eight places are 0, 1, 3, 4 and 6 to 9,
// so a full text has ten characters and its data eight.
constexpr const char16_t* kDateMask = u"##\\.##\\.####";

class MaskedEditTest : public afxtest::AfxControlTest {
protected:
    CWnd parent;

    void SetUp() override {
        AfxControlTest::SetUp();
        platform::SetClipboardMirroring(false);
        MakeParent(parent);
    }
    // Undoes SetUp in reverse: the parent goes while the base fixture still stands, and the
    // clipboard is reset so that no text reaches the next test.
    void TearDown() override {
        parent.DestroyWindow();
        platform::ResetClipboard();
        AfxControlTest::TearDown();
    }

    // Takes the focus because Type and Press name no target window. Fields that live at the same
    // time get different ids. A failed assertion leaves only this helper, not the test that called
    // it.
    void Make(CEdit& e, DWORD style = ES_AUTOHSCROLL, UINT id = 7) {
        ASSERT_TRUE(e.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | style, CRect(10, 10, 250, 34), &parent, id));
        e.SetFocus();
    }
    static std::u16string Text(const CWnd& e) {
        CString s;
        e.GetWindowText(s);
        return s.Str();
    }
    // Equal numbers mean a bare caret; otherwise they are the start and the end of the selection,
    // with the end excluded.
    static std::pair<int, int> Sel(const CEdit& e) {
        int s = 0;
        int t = 0;
        e.GetSel(s, t);
        return {s, t};
    }
    // Modifiers are held down around the key and released after it. The queue is then drained, so
    // the field has handled everything when the test reads it.
    static void Press(int vk, const std::vector<int>& mods = {}) {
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
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        // The size includes the terminating null, which readers of this clipboard format rely on.
        const size_t bytes = (std::char_traits<char16_t>::length(text) + 1) * sizeof(char16_t);
        // The clipboard owns the memory once it has been handed over, so it is not freed here.
        SetClipboardData(CF_UNICODETEXT, platform::GlobalAllocCopy(text, bytes));
        CloseClipboard();
    }
    // Gives an empty string both when there is no text and when the clipboard cannot be opened.
    // The handle stays the clipboard's property: it is locked, copied before the clipboard closes,
    // and not freed.
    static std::u16string ClipboardText() {
        std::u16string out;
        if (OpenClipboard(nullptr)) {
            if (HANDLE d = GetClipboardData(CF_UNICODETEXT)) {
                out = static_cast<const char16_t*>(GlobalLock(d));
                GlobalUnlock(d);
            }
            CloseClipboard();
        }
        return out;
    }
    // Counts the change notifications that reached the parent; the notification code is the high
    // word of wParam. The control's id is not checked, so another field under the same parent
    // would be counted as well. Clear the log first to count from a given point.
    int Changes() const {
        int n = 0;
        for (const wintest::Logged& l : log) {
            n += l.hwnd == parent.m_hWnd && l.msg == WM_COMMAND && HIWORD(l.wParam) == EN_CHANGE ? 1 : 0;
        }
        return n;
    }
};

// --- the empty mask ------------------------------------------------------------------------------

TEST_F(MaskedEditTest, EmptyMaskBehavesAsThePlainEdit) {
    // The same input on a plain edit and on the kit with no mask leaves the same text and selection.
    struct Step {
        const char* name;
        std::function<void(CEdit&)> act;
    };
    // The steps form one script: each starts from the text, caret and clipboard left by the one
    // before. The paste step, for example, needs what the cut step put on the clipboard, so steps
    // cannot be moved or dropped freely.
    const std::vector<Step> steps = {
        {"typing", [](CEdit&) { Type(u"ab1.2 c"); }},
        {"backspace", [](CEdit&) { Press(VK_BACK); }},
        {"home and delete",
         [](CEdit&) {
             Press(VK_HOME);
             Press(VK_DELETE);
         }},
        {"arrows",
         [](CEdit&) {
             Press(VK_RIGHT);
             Press(VK_RIGHT);
             Press(VK_LEFT);
         }},
        {"insert key types nothing",
         [](CEdit&) {
             Press(VK_INSERT);
             Type(u"x");
         }},
        {"select and cut",
         [](CEdit& e) {
             e.SetSel(0, 2);
             Press('X', {VK_CONTROL});
         }},
        {"paste",
         [](CEdit&) {
             Press(VK_END);
             Press('V', {VK_CONTROL});
         }},
        {"paste message",
         [](CEdit& e) {
             // A line break in the pasted text: whatever the plain single-line field makes of it,
             // the kit must do the same.
             SetClipboardText(u"Q\r\nR");
             e.SetSel(1, 1);
             e.Paste();
         }},
        {"replace selection",
         [](CEdit& e) {
             e.SetSel(0, 1);
             e.ReplaceSel(u"##", TRUE);
         }},
        {"undo", [](CEdit& e) { e.Undo(); }},
        {"clear",
         [](CEdit& e) {
             e.SetSel(2, 4);
             e.Clear();
         }},
        {"set text", [](CEdit& e) { e.SetWindowText(u"12.34"); }},
        {"shift+delete cuts",
         [](CEdit& e) {
             e.SetSel(0, 3);
             Press(VK_DELETE, {VK_SHIFT});
         }},
        {"shift+insert pastes", [](CEdit&) { Press(VK_INSERT, {VK_SHIFT}); }},
        {"empty text",
         [](CEdit& e) {
             e.SetWindowText(u"");
             Type(u"   ");
         }},
    };
    CEdit plain;
    COXMaskedEdit kit;
    Make(plain, ES_AUTOHSCROLL, 7);
    Make(kit, ES_AUTOHSCROLL, 8);
    SetClipboardText(u"");
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        plain.SetFocus();
        s.act(plain);
        // Read before the kit's turn, as the same step on the kit may overwrite the clipboard.
        const std::u16string clip = ClipboardText();
        kit.SetFocus();
        s.act(kit);
        EXPECT_EQ(ClipboardText(), clip);
        EXPECT_EQ(Text(kit), Text(plain));
        EXPECT_EQ(Sel(kit), Sel(plain));
        EXPECT_EQ(kit.GetModify(), plain.GetModify());
        // Without a mask the data is simply the whole text.
        EXPECT_EQ(kit.GetInputData().Str(), Text(plain));
    }
    EXPECT_TRUE(kit.IsKindOf(RUNTIME_CLASS(CEdit)));
    char16_t cls[16]{};
    ::GetClassName(kit.m_hWnd, cls, 16);
    // The window class stays the standard one, so code that looks for edit controls by class name
    // still finds this field.
    EXPECT_EQ(std::u16string(cls), u"EDIT");
}

// --- typing --------------------------------------------------------------------------------------

TEST_F(MaskedEditTest, TypingFillsInputPositionsAndSkipsLiterals) {
    // Each row gives the field's state before typing, the keys typed, and the text and caret
    // expected afterwards.
    struct Case {
        const char* name;
        const char16_t* mask;
        const char16_t* start; // window text before typing
        int caret;
        BOOL insert;
        const char16_t* typed;
        const char16_t* text; // as the field reads afterwards
        int caretAfter;
    };
    // For "5.3.2024", 5 fills place 0 and the dot skips place 1 and the literal, leaving a blank;
    // 3 and its dot do the same. After the full group "15" the caret has already crossed the
    // literal, so the dot must not skip another group. In insert mode characters are pushed only
    // as far as the first empty place: 9 typed before "12 4" gives "9124" and leaves the 4 where
    // it was. With no empty place to the right, or when a pushed character would not fit its new
    // place, the new one types over.
    const Case cases[] = {
        {"date", kDateMask, u"", 0, TRUE, u"15032024", u"15.03.2024", 10},
        {"typed separator moves past the literal", kDateMask, u"", 0, TRUE, u"5.3.2024", u"5 .3 .2024", 10},
        {"separator after a full group is taken as the skipped literal", kDateMask, u"", 0, TRUE,
         u"15.03.2024", u"15.03.2024", 10},
        {"separators after full and short groups", kDateMask, u"", 0, TRUE, u"15.3.24", u"15.3 .24  ", 8},
        {"separator before a filled place moves on", kDateMask, u"15.03.2024", 3, TRUE, u".", u"15.03.2024",
         6},
        {"phone", u"(###) ###-####", u"", 0, TRUE, u"5551234567", u"(555) 123-4567", 14},
        {"refused letter in a digit place", u"###", u"", 0, TRUE, u"1a2", u"12 ", 2},
        {"refused digit in a letter place", u"LL-##", u"", 0, TRUE, u"a1b12", u"ab-12", 5},
        {"nothing fits reads as empty", u"LL", u"", 0, TRUE, u"12", u"", 0},
        {"blank in an optional place", u"99-99", u"", 0, TRUE, u"1 2", u"1 -2 ", 4},
        {"blank refused in a required place", u"##", u"", 0, TRUE, u" 1", u"1 ", 1},
        {"any character", u"&&&", u"", 0, TRUE, u"a.%", u"a.%", 3},
        {"alphanumeric", u"AAa", u"", 0, TRUE, u"x-9 ", u"x9 ", 3},
        {"escaped mask character is a literal", u"\\#-##", u"", 0, TRUE, u"#12", u"#-12", 4},
        {"caret on a literal types into the next place", u"##\\.##", u"12.  ", 2, TRUE, u"3", u"12.3 ", 4},
        {"beyond the last place refused", u"##", u"12", 2, TRUE, u"3", u"12", 2},
        {"insert pushes on", u"###", u"12", 0, TRUE, u"9", u"912", 1},
        {"insert pushes only up to the first empty place", u"####", u"12 4", 0, TRUE, u"9", u"9124", 1},
        {"insert with no empty place types over", u"###", u"123", 0, TRUE, u"9", u"923", 1},
        {"insert does not push a letter into a digit place", u"?#", u"a ", 0, TRUE, u"b", u"b ", 1},
        {"overwrite types over", u"###", u"12", 0, FALSE, u"9", u"92 ", 1},
        {"pushing crosses literals", u"#-##", u"1-2 ", 0, TRUE, u"9", u"9-12", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COXMaskedEdit e(c.mask);
        Make(e);
        e.SetWindowText(c.start);
        e.SetInsertMode(c.insert);
        // The caret is set last, because setting the text resets the selection.
        e.SetSel(c.caret, c.caret);
        Type(c.typed);
        EXPECT_EQ(Text(e), c.text);
        EXPECT_EQ(Sel(e), std::make_pair(c.caretAfter, c.caretAfter));
        e.DestroyWindow();
    }
}

TEST_F(MaskedEditTest, TypingReplacesTheSelectionAndNotifiesOnce) {
    COXMaskedEdit e(kDateMask);
    Make(e);
    e.SetWindowText(u"15.03.2024");
    e.SetModify(FALSE);
    // Setting the text may notify too, so the log is emptied just before the input under test.
    log.clear();
    e.SetSel(0, 5); // "15.03"
    Type(u"7");
    // The selection covers places 0, 1, 3 and 4 and the literal between them. All four places are
    // cleared, 7 goes into the first, and the literal stays.
    EXPECT_EQ(Text(e), u"7 .  .2024");
    EXPECT_EQ(Sel(e), std::make_pair(1, 1));
    // Clearing the selection and storing the character must reach the parent as a single change.
    EXPECT_EQ(Changes(), 1);
    EXPECT_TRUE(e.GetModify());
    Type(u"x"); // refused: no change at all
    EXPECT_EQ(Changes(), 1);
    EXPECT_EQ(Text(e), u"7 .  .2024");
    // Undo brings back the whole earlier text, literals in place.
    e.Undo();
    // Pins only the length and the first literal, not the digits that undo brings back.
    EXPECT_EQ(Text(e).size(), 10u);
    EXPECT_EQ(Text(e).substr(2, 1), u".");
}

TEST_F(MaskedEditTest, UpperCaseStyleAppliesToTypedLetters) {
    COXMaskedEdit e(u"LL");
    // The style is the edit control's own, so the mask code has to honour it when it stores a
    // typed letter.
    Make(e, ES_AUTOHSCROLL | ES_UPPERCASE);
    Type(u"ab");
    EXPECT_EQ(Text(e), u"AB");
}

TEST_F(MaskedEditTest, InputMethodCharactersGoThroughTheMask) {
    COXMaskedEdit e(u"#-#");
    Make(e);
    // SendMessage returns after the field has handled the message, so the queue needs no draining.
    // The x and the carriage return are refused, while 4 and 2 fill positions 0 and 2 on either
    // side of the literal.
    e.SendMessage(WM_IME_CHAR, u'x');
    e.SendMessage(WM_IME_CHAR, u'4');
    e.SendMessage(WM_IME_CHAR, u'\r');
    e.SendMessage(WM_IME_CHAR, u'2');
    EXPECT_EQ(Text(e), u"4-2");
}

TEST_F(MaskedEditTest, InsertKeyTogglesInsertMode) {
    COXMaskedEdit e(u"###");
    Make(e);
    EXPECT_TRUE(e.GetInsertMode());
    Press(VK_INSERT);
    EXPECT_FALSE(e.GetInsertMode());
    e.SetWindowText(u"12");
    e.SetSel(0, 0);
    Type(u"9");
    // Insert mode would have given "912"; typing over replaces the 1 and leaves the third place
    // empty.
    EXPECT_EQ(Text(e), u"92 ");
}

// --- erasing -------------------------------------------------------------------------------------

TEST_F(MaskedEditTest, BackspaceAndDeletePutThePromptBack) {
    struct Case {
        const char* name;
        int selStart;
        int selEnd;
        int vk;
        const char16_t* text;
        int caretAfter;
    };
    // Erasing blanks places and does not pull later characters left: Delete at 0 gives "_2.34",
    // not "2.34_". Backspace at 3 stands behind the literal, so it clears place 1 and lands there.
    // Delete at 1 clears the same place but moves on to 3, past the literal. A selection that
    // starts on the literal at 2 leaves the caret on the next place, 3.
    const Case cases[] = {
        {"backspace over a literal clears the place before it", 3, 3, VK_BACK, u"1_.34", 1},
        {"backspace at the end", 5, 5, VK_BACK, u"12.3_", 4},
        {"backspace at the start does nothing", 0, 0, VK_BACK, u"12.34", 0},
        {"delete at the start", 0, 0, VK_DELETE, u"_2.34", 1},
        {"delete moves past the literal", 1, 1, VK_DELETE, u"1_.34", 3},
        {"delete at the end does nothing", 5, 5, VK_DELETE, u"12.34", 5},
        {"backspace on a selection clears it", 1, 4, VK_BACK, u"1_._4", 1},
        {"delete on a selection clears it", 2, 5, VK_DELETE, u"12.__", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COXMaskedEdit e(u"##\\.##");
        Make(e);
        // A visible prompt tells a cleared place from a blank at a glance.
        ASSERT_TRUE(e.SetPromptSymbol(u'_'));
        e.SetWindowText(u"12.34");
        e.SetSel(c.selStart, c.selEnd);
        Press(c.vk);
        EXPECT_EQ(Text(e), c.text);
        EXPECT_EQ(Sel(e), std::make_pair(c.caretAfter, c.caretAfter));
        e.DestroyWindow();
    }
}

TEST_F(MaskedEditTest, ErasingEverythingReadsAsAnEmptyText) {
    COXMaskedEdit e(u"##");
    Make(e);
    Type(u"12");
    Press(VK_BACK);
    Press(VK_BACK);
    EXPECT_EQ(Text(e), u"");
    EXPECT_EQ(e.GetWindowTextLength(), 0);
    EXPECT_TRUE(e.IsInputEmpty());
    // The data keeps one character for each place even when the window text reads as empty, so its
    // length does not shrink.
    EXPECT_EQ(e.GetInputData(), CString(u"  "));
}

// --- the caret -----------------------------------------------------------------------------------

TEST_F(MaskedEditTest, CaretNeverRestsOnALiteral) {
    // The places are 1 to 3 and 6 to 8. Position 9 is allowed although no place starts there,
    // because it is where the caret stands after the last digit.
    struct Case {
        const char* name;
        int caret;
        int vk;
        int after;
    };
    // "(123) 456": literals at 0, 4 and 5.
    const Case cases[] = {
        {"home goes to the first place", 3, VK_HOME, 1},
        {"right over the closing bracket and blank", 3, VK_RIGHT, 6},
        {"left over the blank and bracket", 6, VK_LEFT, 3},
        {"left from the first place stays on it", 1, VK_LEFT, 1},
        {"end goes after the last place", 2, VK_END, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COXMaskedEdit e(u"(###) ###");
        Make(e);
        e.SetWindowText(u"(123) 456");
        e.SetSel(c.caret, c.caret);
        Press(c.vk);
        EXPECT_EQ(Sel(e), std::make_pair(c.after, c.after));
        e.DestroyWindow();
    }
}

TEST_F(MaskedEditTest, ShiftArrowsStillSelectLiterals) {
    COXMaskedEdit e(u"(###) ###");
    Make(e);
    e.SetWindowText(u"(123) 456");
    e.SetSel(3, 3);
    Press(VK_RIGHT, {VK_SHIFT});
    // The moving end stops at 4, in front of the bracket, where a plain right arrow would have
    // jumped to 6. Literals have to be selectable so that they can be copied.
    EXPECT_EQ(Sel(e), std::make_pair(3, 4));
}

TEST_F(MaskedEditTest, ClickOnALiteralPutsTheCaretOnTheNextPlace) {
    COXMaskedEdit e(u"(###) ###");
    Make(e);
    e.SetWindowText(u"(123) 456");
    CPoint pt = e.PosFromChar(4); // the closing bracket
    // PosFromChar gives the character's top left corner; the shift moves the point inside the
    // glyph. The click takes screen coordinates, hence the conversion that follows.
    pt.Offset(1, 4);
    e.ClientToScreen(&pt);
    platform::test::Click(pt);
    RunUntilIdle();
    EXPECT_EQ(Sel(e), std::make_pair(6, 6));
    // A new window starts with the caret on its first place.
    COXMaskedEdit f(u"-##");
    Make(f, ES_AUTOHSCROLL, 9);
    // Position 0 holds the literal, so the first place is 1.
    EXPECT_EQ(Sel(f), std::make_pair(1, 1));
}

TEST_F(MaskedEditTest, ClickPastTheTypedTextGoesToTheFirstEmptyPlace) {
    // Negative, so it cannot be mistaken for a character index.
    constexpr int kRightEnd = -1;
    struct Case {
        const char* name;
        const char16_t* start;
        int at; // the character clicked, or the field's right end
        int caret;
        const char16_t* typed;
        const char16_t* text;
    };
    // A click beyond the filled part goes to the first empty place, even when that lies to the
    // left of filled ones: "  .03.2024" clicked at its right end gives 0. A click inside the
    // filled part stays there, or moves to the next place if it hits a literal. In "15.03" a 1
    // typed at 3 pushes 0 to position 4 and 3 across the literal to 6, giving "15.10.3   ".
    const Case cases[] = {
        {"empty field, right end", u"", kRightEnd, 0, u"15032024", u"15.03.2024"},
        {"empty field, on a literal", u"", 5, 0, u"1503", u"15.03.    "},
        {"partly filled, right end", u"15.0", kRightEnd, 4, u"32024", u"15.03.2024"},
        {"partly filled, on the literal after it", u"15.", 2, 3, u"03", u"15.03.    "},
        {"partly filled, inside the filled part", u"15.03", 3, 3, u"1", u"15.10.3   "},
        {"empty places before the filled ones, right end", u"  .03.2024", kRightEnd, 0, u"15", u"15.03.2024"},
        {"empty places before the filled ones, inside", u"  .03.2024", 4, 4, u"1", u"  .01.2024"},
        {"fully filled, right end", u"15.03.2024", kRightEnd, 10, u"1", u"15.03.2024"},
        {"fully filled, inside", u"15.03.2024", 1, 1, u"6", u"16.03.2024"},
        {"fully filled, on a literal", u"15.03.2024", 5, 6, u"1", u"15.03.1024"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COXMaskedEdit e(kDateMask);
        Make(e);
        e.SetWindowText(c.start);
        CPoint pt;
        if (c.at == kRightEnd) {
            CRect r;
            e.GetClientRect(&r);
            // Three pixels in from the right edge and halfway down, which is still inside the
            // client area.
            pt = CPoint(r.right - 3, r.CenterPoint().y);
        } else {
            pt = e.PosFromChar(static_cast<UINT>(c.at));
            pt.Offset(1, 4);
        }
        e.ClientToScreen(&pt);
        platform::test::Click(pt);
        RunUntilIdle();
        EXPECT_EQ(Sel(e), std::make_pair(c.caret, c.caret));
        // Typing shows that the caret is not merely displayed there: input really starts at that
        // place.
        Type(c.typed);
        EXPECT_EQ(Text(e), c.text);
        e.DestroyWindow();
    }
}

TEST_F(MaskedEditTest, EndPastTheTypedTextGoesToTheFirstEmptyPlace) {
    struct Case {
        const char* name;
        const char16_t* start;
        int caret;
        const char16_t* typed;
        const char16_t* text;
    };
    // The End key follows the same rule as a click at the right end: the first empty place if
    // there is one, otherwise the position after the last place.
    const Case cases[] = {
        {"empty field", u"", 0, u"15032024", u"15.03.2024"},
        {"partly filled", u"15.0", 4, u"32024", u"15.03.2024"},
        {"empty places before the filled ones", u"  .03.2024", 0, u"15", u"15.03.2024"},
        {"fully filled", u"15.03.2024", 10, u"1", u"15.03.2024"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COXMaskedEdit e(kDateMask);
        Make(e);
        e.SetWindowText(c.start);
        // No row expects 1, so the key has to move the caret each time, in two of them to the
        // left.
        e.SetSel(1, 1);
        Press(VK_END);
        EXPECT_EQ(Sel(e), std::make_pair(c.caret, c.caret));
        Type(c.typed);
        EXPECT_EQ(Text(e), c.text);
        e.DestroyWindow();
    }
}

// --- clipboard -----------------------------------------------------------------------------------

TEST_F(MaskedEditTest, PasteGoesThroughTheMask) {
    struct Case {
        const char* name;
        const char16_t* mask;
        const char16_t* start;
        int selStart;
        int selEnd;
        const char16_t* clip;
        const char16_t* text;
        int caretAfter;
    };
    // A character that does not fit is dropped without using up a place: from "a1b2c3" the digits
    // 1, 2 and 3 fill places 0, 1 and 3. Pasting types over instead of pushing, so "99" at 1 turns
    // "1234" into "1994". If nothing fits, the old text stays.
    const Case cases[] = {
        {"formatted text", u"##\\.##", u"", 0, 0, u"12.34", u"12.34", 5},
        {"other separators are dropped", u"##\\.##", u"", 0, 0, u"12/34", u"12.34", 5},
        {"characters that do not fit are dropped", u"##-##", u"", 0, 0, u"a1b2c3", u"12-3 ", 4},
        {"from the caret on, typing over", u"####", u"1234", 1, 1, u"99", u"1994", 3},
        {"the selection is cleared first", u"##\\.##", u"12.34", 0, 2, u"9", u"9 .34", 1},
        {"only the first line", u"&&&&", u"", 0, 0, u"ab\r\ncd", u"ab  ", 2},
        {"nothing fitting changes nothing", u"##", u"12", 0, 0, u"xy", u"12", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both keyboard shortcuts and the paste call must filter alike. Each way gets a new field,
        // since the one before has already been changed by its paste.
        for (int how = 0; how < 3; ++how) {
            COXMaskedEdit e(c.mask);
            Make(e);
            e.SetWindowText(c.start);
            e.SetSel(c.selStart, c.selEnd);
            SetClipboardText(c.clip);
            if (how == 0) {
                Press('V', {VK_CONTROL});
            } else if (how == 1) {
                Press(VK_INSERT, {VK_SHIFT});
            } else {
                e.Paste();
            }
            EXPECT_EQ(Text(e), c.text) << "way " << how;
            EXPECT_EQ(Sel(e), std::make_pair(c.caretAfter, c.caretAfter)) << "way " << how;
            e.DestroyWindow();
        }
    }
}

TEST_F(MaskedEditTest, ReplaceSelIsFilteredToo) {
    COXMaskedEdit e(u"##\\.##");
    Make(e);
    e.SetWindowText(u"12.34");
    e.SetSel(3, 5);
    e.ReplaceSel(u"x5");
    // The selected 3 and 4 are cleared first; x is dropped and 5 takes the first freed place.
    EXPECT_EQ(Text(e), u"12.5 ");
    e.SetSel(0, 5);
    // Replacing with nothing just clears the selection, and a field with no filled place reads as
    // empty.
    e.ReplaceSel(u"");
    EXPECT_EQ(Text(e), u"");
}

TEST_F(MaskedEditTest, CutCopiesTheShownTextAndClearsThePlaces) {
    COXMaskedEdit e(u"##\\.##");
    Make(e);
    e.SetWindowText(u"12.34");
    e.SetSel(1, 4);
    Press('X', {VK_CONTROL});
    // The copy takes the text as shown, literal included, while clearing touches only the places
    // at 1 and 3.
    EXPECT_EQ(ClipboardText(), u"2.3");
    EXPECT_EQ(Text(e), u"1 . 4");
    e.SetSel(0, 5);
    Press(VK_DELETE, {VK_SHIFT});
    EXPECT_EQ(ClipboardText(), u"1 . 4");
    EXPECT_EQ(Text(e), u"");
    e.SetWindowText(u"12.34");
    e.SetSel(0, 2);
    e.Clear();
    EXPECT_EQ(Text(e), u"  .34");
    EXPECT_EQ(ClipboardText(), u"1 . 4"); // clearing leaves the clipboard
}

TEST_F(MaskedEditTest, ReadOnlyFieldTakesNoInputButCopies) {
    COXMaskedEdit e(u"##\\.##");
    Make(e, ES_AUTOHSCROLL | ES_READONLY);
    // The style stops user input only; the program can still set the text.
    e.SetWindowText(u"12.34");
    e.SetSel(0, 0);
    Type(u"9");
    Press(VK_DELETE);
    e.SetSel(0, 2);
    Press(VK_BACK);
    // A different text goes onto the clipboard first, so finding "12" afterwards proves that the
    // cut key still copied.
    SetClipboardText(u"77");
    e.SetSel(0, 2);
    Press('X', {VK_CONTROL});
    EXPECT_EQ(ClipboardText(), u"12");
    e.Paste();
    EXPECT_EQ(Text(e), u"12.34");
}

// --- the data ------------------------------------------------------------------------------------

TEST_F(MaskedEditTest, SettingTheTextFitsItToTheMask) {
    struct Case {
        const char* name;
        const char16_t* mask;
        const char16_t* set;
        const char16_t* text;
        const char16_t* data;
    };
    // The data is the text without its literals, one character for each place: "5.3.2024" shows as
    // "5 .3 .2024" and gives "5 3 2024". Characters beyond the last place are lost. An empty date
    // has no text, but its data is eight blanks.
    const Case cases[] = {
        {"formatted date", kDateMask, u"05.03.2024", u"05.03.2024", u"05032024"},
        {"bare digits", kDateMask, u"05032024", u"05.03.2024", u"05032024"},
        {"short groups", kDateMask, u"5.3.2024", u"5 .3 .2024", u"5 3 2024"},
        {"empty", kDateMask, u"", u"", u"        "},
        {"too long", u"##", u"1234", u"12", u"12"},
        {"prompt and blanks leave places empty", u"###", u"1 3", u"1 3", u"1 3"},
        {"letters dropped", u"##-##", u"1a2b3", u"12-3 ", u"123 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COXMaskedEdit e(c.mask);
        Make(e);
        e.SetWindowText(c.set);
        EXPECT_EQ(Text(e), c.text);
        EXPECT_EQ(e.GetInputData().Str(), c.data);
        e.DestroyWindow();
    }
}

TEST_F(MaskedEditTest, InputDataRoundTripsAndReportsCompleteness) {
    // Two required places and two optional ones, so four characters of data; the literal is not
    // counted.
    COXMaskedEdit e(u"##-99");
    Make(e);
    EXPECT_TRUE(e.IsInputEmpty());
    EXPECT_FALSE(e.IsInputComplete());
    EXPECT_EQ(e.GetInputLength(), 4);
    EXPECT_TRUE(e.SetInputData(u"12"));
    EXPECT_EQ(Text(e), u"12-  ");
    EXPECT_FALSE(e.IsInputEmpty());
    EXPECT_TRUE(e.IsInputComplete()); // the optional places may stay blank
    // Data read from the field must be accepted again unchanged, blanks in the optional places
    // included.
    EXPECT_TRUE(e.SetInputData(e.GetInputData()));
    EXPECT_EQ(Text(e), u"12-  ");
    // Data is matched place by place, so a refused character leaves a gap. In a pasted or set text
    // it would be dropped and the next one would move up.
    EXPECT_FALSE(e.SetInputData(u"1x34")); // x is not taken, its place stays empty
    EXPECT_EQ(e.GetInputData(), CString(u"1 34"));
    EXPECT_FALSE(e.IsInputComplete());
    // FALSE does not mean that nothing was stored: the first four characters are in the field and
    // the fifth is lost.
    EXPECT_FALSE(e.SetInputData(u"12345"));
    EXPECT_EQ(e.GetInputData(), CString(u"1234"));
    e.EmptyData();
    EXPECT_TRUE(e.IsInputEmpty());
}

TEST_F(MaskedEditTest, PromptSymbolShowsInEmptyPlaces) {
    COXMaskedEdit e(kDateMask);
    Make(e);
    EXPECT_EQ(e.GetPromptSymbol(), u' ');
    e.SetInputData(u"0503");
    EXPECT_EQ(Text(e), u"05.03.    ");
    // A selection is set beforehand to show that redrawing with the new symbol keeps it.
    e.SetSel(1, 4);
    EXPECT_TRUE(e.SetPromptSymbol(u'_'));
    EXPECT_EQ(Text(e), u"05.03.____");
    EXPECT_EQ(Sel(e), std::make_pair(1, 4));
    // The prompt is only how empty places look, so changing it is not an edit, and the data below
    // still has blanks.
    EXPECT_FALSE(e.GetModify());
    EXPECT_EQ(e.GetInputData(), CString(u"0503    "));
    // A control character is refused and the earlier symbol stays in use.
    EXPECT_FALSE(e.SetPromptSymbol(u'\n'));
    EXPECT_EQ(e.GetPromptSymbol(), u'_');
    e.SetWindowText(u"01.__.1999"); // the prompt symbol in a text leaves its place empty
    EXPECT_EQ(e.GetInputData(), CString(u"01  1999"));
}

TEST_F(MaskedEditTest, ChangingTheMaskRefitsTheText) {
    COXMaskedEdit e;
    Make(e);
    e.SetWindowText(u"12345");
    // The text typed without a mask is spread over the new places, skipping the literal.
    e.SetMask(u"###-##");
    EXPECT_EQ(e.GetMask(), CString(u"###-##"));
    EXPECT_EQ(Text(e), u"123-45");
    e.SetMask(u"");
    // Removing the mask does not take the literal out again; from here on it is an ordinary
    // character of the text.
    EXPECT_EQ(Text(e), u"123-45");
    e.SetSel(0, 0);
    Type(u"x");
    EXPECT_EQ(Text(e), u"x123-45"); // a plain edit again
    // A mask given before the window exists applies when it is made or attached.
    COXMaskedEdit early(u"##\\.##");
    Make(early, ES_AUTOHSCROLL, 9);
    // Four blanks show that the mask given to the constructor is already active. Make also gave
    // this field the focus, so the typing below reaches it.
    EXPECT_EQ(early.GetInputData(), CString(u"    "));
    Type(u"1234");
    EXPECT_EQ(Text(early), u"12.34");
    // A plain control that already holds text; attaching the kit has to fit "9876" to the mask at
    // once.
    const HWND h = ::CreateWindowEx(0, u"EDIT", u"9876", WS_CHILD | WS_VISIBLE, 10, 40, 100, 20,
                                    parent.m_hWnd, nullptr, nullptr, nullptr);
    COXMaskedEdit attached(u"##-##");
    ASSERT_TRUE(attached.SubclassWindow(h));
    EXPECT_EQ(Text(attached), u"98-76");
}

// --- for derived classes -------------------------------------------------------------------------

class ChainedEdit : public COXMaskedEdit {
public:
    explicit ChainedEdit(LPCTSTR mask) : COXMaskedEdit(mask) {}
    // Counters let the tests see which handlers ran and how often.
    int keys = 0;
    int chars = 0;
    int refused = 0;
    BOOL valid = TRUE;
    // The test sets the answer, so it can make validation fail at will.
    BOOL OnValidate() override { return valid; }
    // Counts two kinds of call: a typed character that the mask refuses, and a failed validation
    // when the focus leaves.
    void ValidationError() override { ++refused; }

protected:
    // Not a virtual override: the message map below routes the key here first. The explicit call
    // to the base is what lets the mask see it; without that call the key would be lost.
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
        ++keys;
        COXMaskedEdit::OnKeyDown(nChar, nRepCnt, nFlags);
    }
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
        ++chars;
        // Typing '+' means a zero here.
        COXMaskedEdit::OnChar(nChar == u'+' ? u'0' : nChar, nRepCnt, nFlags);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ChainedEdit, COXMaskedEdit)
ON_WM_KEYDOWN()
ON_WM_CHAR()
END_MESSAGE_MAP()

TEST_F(MaskedEditTest, DerivedHandlersChainToTheKit) {
    // The chain has to work the same in plain and in masked mode.
    for (const char16_t* mask : {u"", u"###"}) {
        SCOPED_TRACE(*mask == 0 ? "empty mask" : "mask ###");
        ChainedEdit e(mask);
        Make(e);
        Type(u"1+2");
        EXPECT_EQ(Text(e), u"102");
        // The replaced plus sign still arrives as one character message, so three keys give three
        // calls.
        EXPECT_EQ(e.chars, 3);
        e.SetSel(0, 0);
        Press(VK_DELETE);
        // Without a mask the text closes up after the deletion; with one the place is left blank
        // and the digits keep their positions.
        EXPECT_EQ(Text(e), *mask == 0 ? u"02" : u" 02");
        // Only a lower bound, so the test does not depend on whether typed text also brings
        // key-down messages.
        EXPECT_GE(e.keys, 1);
        e.DestroyWindow();
    }
}

TEST_F(MaskedEditTest, RefusedInputAndFailedValidationCallTheVirtuals) {
    ChainedEdit e(u"##");
    Make(e);
    // A second field is needed to take the focus away, which is what triggers validation.
    CEdit other;
    Make(other, ES_AUTOHSCROLL, 9);
    // Making the other field moved the focus to it, so it has to come back before typing.
    e.SetFocus();
    Type(u"a");
    EXPECT_EQ(e.refused, 1);
    other.SetFocus(); // validation passes
    EXPECT_EQ(e.refused, 1);
    e.SetFocus();
    e.valid = FALSE;
    other.SetFocus();
    // One call came from the refused letter and one from the failed validation on leaving.
    EXPECT_EQ(e.refused, 2);
    // A plain field validates nothing.
    ChainedEdit plain(u"");
    // Make moves the focus to this field, so that the next focus change leaves it while its answer
    // is FALSE.
    Make(plain, ES_AUTOHSCROLL, 10);
    plain.valid = FALSE;
    other.SetFocus();
    EXPECT_EQ(plain.refused, 0);
}

} // namespace
