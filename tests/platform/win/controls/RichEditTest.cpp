/*
 * Drives the RichEdit control through its window messages and checks text, formats, streams,
 * notifications and drawing. The fixture wraps the messages that need a filled-in structure. Tests
 * create a control under the shared parent, set a selection, send a message and read the result
 * back. Character positions run through the whole text and count a paragraph break as two, which
 * is what the literal indices in the tests rest on. Simulated typing and clicks go through the
 * message queue, so RunUntilIdle has to run before their effect is checked. Notifications are seen
 * either in the fixture's log or by a handler installed for the parent.
 */
#include "platform/win/controls/RichEdit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/string/CodePage.h"
#include "tests/platform/win/controls/ControlTestSupport.h"
#include "tests/support/ControlLayout.h"

namespace {

using platform::test::RunUntilIdle;

class RichEditTest : public wintest::ControlTest {
protected:
    // The default rectangle is 280 pixels wide; tests that measure alignment and wrapping depend
    // on that width. A caller passing its own style replaces the whole default, so ES_MULTILINE
    // has to be repeated there if it is wanted.
    HWND MakeRich(const char16_t* text, DWORD style = ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
                  RECT r = {10, 10, 290, 150}) {
        HWND h = Make(RICHEDIT_CLASS, style, text, 3, r);
        EXPECT_NE(h, nullptr);
        return h;
    }

    // Takes a half-open range: from 2 to 7 selects five characters. Equal ends place the caret,
    // and 0 with -1 selects the whole text.
    static void Sel(HWND h, LONG from, LONG to) {
        CHARRANGE cr{from, to};
        SendMessage(h, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr));
    }

    // In the returned record dwMask tells which attributes are uniform over the scope. A field or
    // effect bit means something only when its mask bit is set, so a test for "not bold" on mixed
    // text has to look at dwMask, not at dwEffects.
    static CHARFORMAT2W Format(HWND h, WPARAM scope = SCF_SELECTION) {
        CHARFORMAT2W cf{};
        cf.cbSize = sizeof cf;
        SendMessage(h, EM_GETCHARFORMAT, scope, reinterpret_cast<LPARAM>(&cf));
        return cf;
    }

    // Only attributes named in mask are applied: a bit in the mask but not in effects switches
    // that effect off, and color, face and height are ignored without CFM_COLOR, CFM_FACE and
    // CFM_SIZE. Height is in twips, so 280 is 14 points.
    static BOOL SetFormat(HWND h, WPARAM scope, DWORD mask, DWORD effects, COLORREF color = 0,
                          const char16_t* face = nullptr, LONG height = 0) {
        CHARFORMAT2W cf{};
        cf.cbSize = sizeof cf;
        cf.dwMask = mask;
        cf.dwEffects = effects;
        cf.crTextColor = color;
        cf.yHeight = height;
        if (face != nullptr) {
            // The copy leaves out the terminator, which is already there because cf was zeroed.
            // The name therefore has to be shorter than szFaceName, at most 31 units.
            std::memcpy(cf.szFaceName, face, std::char_traits<char16_t>::length(face) * sizeof(char16_t));
        }
        return static_cast<BOOL>(SendMessage(h, EM_SETCHARFORMAT, scope, reinterpret_cast<LPARAM>(&cf)));
    }

    // As with character formats, dwMask comes back with a bit cleared when the selected paragraphs
    // differ in that attribute.
    static PARAFORMAT Para(HWND h) {
        PARAFORMAT pf{};
        pf.cbSize = sizeof pf;
        SendMessage(h, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));
        return pf;
    }

    // Applies to the paragraphs the selection touches, so a bare caret inside a paragraph is
    // enough to align it.
    static void SetAlign(HWND h, WORD align) {
        PARAFORMAT pf{};
        pf.cbSize = sizeof pf;
        pf.dwMask = PFM_ALIGNMENT;
        pf.wAlignment = align;
        EXPECT_TRUE(SendMessage(h, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf)));
    }

    // Uses the rich edit form of the message, where wParam points to the result and lParam is the
    // index. The point is in client coordinates and needs ClientToScreen before it can be clicked.
    // It starts at -1, -1 so that an answer the control did not write stands out.
    static POINT PosOf(HWND h, LONG index) {
        POINT pt{-1, -1};
        SendMessage(h, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&pt), index);
        return pt;
    }

    // The stream a callback writes to or reads from, failing on the given call (0: never).
    struct Stream {
        // For writing, this collects what the control sends; for reading, it is the source and
        // readAt marks how much has been handed over. The callbacks count calls from 1, so failOn
        // 2 lets one call through. A small chunk forces the control to assemble its input from
        // several reads.
        std::string bytes;
        size_t readAt = 0;
        int calls = 0;
        int failOn = 0;
        LONG chunk = 0x7FFFFFFF;
    };

    static DWORD CALLBACK Out(DWORD_PTR cookie, LPBYTE buf, LONG cb, LONG* pcb) {
        auto* s = reinterpret_cast<Stream*>(cookie);
        // The count is raised before the comparison, so it is at least 1 here and a failOn of 0
        // cannot match. The code returned, 5, differs from the 7 used for reading, so a test can
        // tell which callback the error came from.
        if (++s->calls == s->failOn) {
            return 5;
        }
        s->bytes.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(cb));
        *pcb = cb;
        return 0;
    }

    static DWORD CALLBACK In(DWORD_PTR cookie, LPBYTE buf, LONG cb, LONG* pcb) {
        auto* s = reinterpret_cast<Stream*>(cookie);
        if (++s->calls == s->failOn) {
            return 7;
        }
        // Takes the smallest of the control's buffer, the chunk limit and what is left. Since
        // readAt advances only by this amount, it cannot pass the end and the subtraction cannot
        // wrap. Once all bytes are handed over n is 0, and zero bytes with a zero return is how
        // the control learns the stream has ended.
        const size_t n =
            std::min({static_cast<size_t>(cb), static_cast<size_t>(s->chunk), s->bytes.size() - s->readAt});
        std::memcpy(buf, s->bytes.data() + s->readAt, n);
        s->readAt += n;
        *pcb = static_cast<LONG>(n);
        return 0;
    }

    static std::string StreamOutOf(HWND h, WPARAM format, DWORD* error = nullptr, int failOn = 0) {
        Stream s;
        s.failOn = failOn;
        // The cookie is the address of a local, which is fine because the control calls back only
        // while SendMessage is running. The callback's nonzero return comes back in dwError, which
        // starts at 0.
        EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&s), 0, &Out};
        SendMessage(h, EM_STREAMOUT, format, reinterpret_cast<LPARAM>(&es));
        if (error != nullptr) {
            *error = es.dwError;
        }
        return s.bytes;
    }

    // Returns the control's own result for EM_STREAMIN, which the tests expect to be above 0 on
    // success and 0 when a read fails. Bytes are taken by value so they can be moved into the
    // stream.
    static LRESULT StreamInto(HWND h, WPARAM format, std::string bytes, DWORD* error = nullptr,
                              int failOn = 0, LONG chunk = 0x7FFFFFFF) {
        Stream s;
        s.bytes = std::move(bytes);
        s.failOn = failOn;
        s.chunk = chunk;
        EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&s), 0, &In};
        const LRESULT r = SendMessage(h, EM_STREAMIN, format, reinterpret_cast<LPARAM>(&es));
        if (error != nullptr) {
            *error = es.dwError;
        }
        return r;
    }

    // Holds copies, because the structure behind lParam belongs to the sender and is good only
    // while the notification is being handled.
    std::vector<SELCHANGE> selChanges;
};

TEST_F(RichEditTest, TextSelectionsAndRanges) {
    // The first line is 13 characters and its break takes positions 13 and 14, so the second line
    // starts at 15. That gives the total of 13 + 2 + 6 = 21 expected below.
    HWND h = Make(RICHEDIT_CLASS, ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, u"Первая строка\r\nвторая",
                  3, {10, 10, 210, 110});
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(SendMessage(h, EM_GETLINECOUNT, 0, 0), 2);
    CHARRANGE cr{2, 7};
    // The message returns the end of the selection it set. Positions 2 to 7 cover four letters and
    // the space, hence the five characters read back next.
    EXPECT_EQ(SendMessage(h, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr)), 7);
    CHARRANGE got{};
    SendMessage(h, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&got));
    EXPECT_EQ(got.cpMin, 2);
    EXPECT_EQ(got.cpMax, 7);
    char16_t buffer[64] = {};
    EXPECT_EQ(SendMessage(h, EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(buffer)), 5);
    EXPECT_EQ(std::u16string(buffer), u"рвая ");
    // An end of -1 means up to the end of the text, so the range from 15 yields the six letters of
    // the second line.
    TEXTRANGE tr{{15, -1}, buffer};
    EXPECT_EQ(SendMessage(h, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&tr)), 6);
    EXPECT_EQ(std::u16string(buffer), u"вторая");
    EXPECT_EQ(SendMessage(h, EM_EXLINEFROMCHAR, 0, 16), 1);
    EXPECT_EQ(SendMessage(h, EM_GETTEXTLENGTHEX, 0, 0), 21);

    // Replaces the selected five characters with one, leaving 21 - 5 + 1 = 17. The limit check
    // further down counts on this length.
    SendMessage(h, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"X"));
    EXPECT_EQ(TextOf(h), u"ПеXстрока\r\nвторая");
    // Read-only stops typed input, so the text has to come through unchanged although the control
    // has the focus.
    SendMessage(h, EM_SETREADONLY, TRUE, 0);
    SetFocus(h);
    platform::test::TypeText(u"zz");
    RunUntilIdle();
    EXPECT_EQ(TextOf(h), u"ПеXстрока\r\nвторая");

    SendMessage(h, EM_SETREADONLY, FALSE, 0);
    // With 17 characters present and a limit of 20, only three of the six typed letters fit. The
    // selection at 100 lies past the end and is brought back to it, so typing appends.
    SendMessage(h, EM_EXLIMITTEXT, 0, 20);
    SendMessage(h, EM_SETSEL, 100, 100);
    platform::test::TypeText(u"abcdef");
    RunUntilIdle();
    EXPECT_EQ(TextOf(h).size(), 20u);
    // Setting the mask returns the previous one, which shows that a new control starts with no
    // events enabled.
    EXPECT_EQ(SendMessage(h, EM_SETEVENTMASK, 0, ENM_CHANGE), static_cast<LRESULT>(ENM_NONE));
    EXPECT_EQ(SendMessage(h, EM_GETEVENTMASK, 0, 0), static_cast<LRESULT>(ENM_CHANGE));
}

TEST_F(RichEditTest, LineBreaksOfAnyKindBecomeParagraphs) {
    HWND h = MakeRich(u"a\nb\rc\r\nd");
    EXPECT_EQ(TextOf(h), u"a\r\nb\r\nc\r\nd");
    EXPECT_EQ(SendMessage(h, EM_GETLINECOUNT, 0, 0), 4);
    EXPECT_EQ(SendMessage(h, EM_LINEINDEX, 2, 0), 6);
    EXPECT_EQ(SendMessage(h, EM_LINELENGTH, 6, 0), 1);
    // A position inside a break snaps to the end of its paragraph.
    SendMessage(h, EM_SETSEL, 2, 2);
    DWORD from = 0;
    // Position 2 lies between the CR at 1 and the LF at 2, so the caret is moved back to 1.
    // Without this an edit there could split the pair.
    SendMessage(h, EM_GETSEL, reinterpret_cast<WPARAM>(&from), 0);
    EXPECT_EQ(from, 1u);
    // EM_GETLINE reads the buffer's capacity in characters from its first WORD, so that has to be
    // written before the call. The control overwrites it with text and need not add a terminator;
    // the test looks only at the count and the first character.
    char16_t line[8] = {};
    *reinterpret_cast<WORD*>(line) = 7;
    EXPECT_EQ(SendMessage(h, EM_GETLINE, 3, reinterpret_cast<LPARAM>(line)), 1);
    EXPECT_EQ(line[0], u'd');
}

TEST_F(RichEditTest, CharFormatsOverTheSelectionAndTheUniformMask) {
    // The words take positions 0 to 6, 7 to 8, 9 to 16 and 17 to 22, which is where the ranges
    // below come from. Later steps build on earlier ones: the first word stays bold through the
    // test, so boldness is still mixed when the whole text is read.
    HWND h = MakeRich(u"Жирный и обычный текст");
    Sel(h, 0, 6);
    ASSERT_TRUE(SetFormat(h, SCF_SELECTION, CFM_BOLD | CFM_COLOR, CFE_BOLD, RGB(200, 0, 0)));
    CHARFORMAT2W bold = Format(h);
    EXPECT_NE(bold.dwMask & CFM_BOLD, 0u);
    EXPECT_NE(bold.dwEffects & CFE_BOLD, 0u);
    EXPECT_NE(bold.dwMask & CFM_COLOR, 0u);
    EXPECT_EQ(bold.dwEffects & CFE_AUTOCOLOR, 0u);
    EXPECT_EQ(bold.crTextColor, RGB(200, 0, 0));

    // Across the edge of the bold part neither bold nor colour is uniform; italic and face are.
    Sel(h, 3, 10);
    const CHARFORMAT2W mixed = Format(h);
    EXPECT_EQ(mixed.dwMask & CFM_BOLD, 0u);
    EXPECT_EQ(mixed.dwMask & CFM_COLOR, 0u);
    EXPECT_NE(mixed.dwMask & CFM_ITALIC, 0u);
    EXPECT_NE(mixed.dwMask & CFM_FACE, 0u);
    // The message's return value has to be the same mask it writes into the record. Reusing bold
    // works because its cbSize is still set.
    EXPECT_EQ(
        static_cast<DWORD>(SendMessage(h, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&bold))),
        mixed.dwMask);

    // SCF_WORD with a caret inside a word formats that word.
    Sel(h, 12, 12);
    ASSERT_TRUE(SetFormat(h, SCF_SELECTION | SCF_WORD, CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT,
                          CFE_ITALIC | CFE_UNDERLINE | CFE_STRIKEOUT));
    // The caret at 12 was inside the third word, so the format should cover exactly 9 to 16. The
    // next range starts at 16, the space after it, and shows that the format did not spill over.
    Sel(h, 9, 16);
    const CHARFORMAT2W word = Format(h);
    EXPECT_NE(word.dwMask & CFM_ITALIC, 0u);
    EXPECT_EQ(word.dwEffects & (CFE_ITALIC | CFE_UNDERLINE | CFE_STRIKEOUT),
              CFE_ITALIC | CFE_UNDERLINE | CFE_STRIKEOUT);
    Sel(h, 16, 22);
    EXPECT_EQ(Format(h).dwEffects & CFE_ITALIC, 0u);

    // SCF_ALL with a face and size: uniform over everything, read back as given.
    ASSERT_TRUE(SetFormat(h, SCF_ALL, CFM_FACE | CFM_SIZE, 0, 0, u"Arial", 280));
    Sel(h, 0, -1);
    const CHARFORMAT2W all = Format(h);
    EXPECT_NE(all.dwMask & CFM_FACE, 0u);
    EXPECT_NE(all.dwMask & CFM_SIZE, 0u);
    EXPECT_EQ(std::u16string(all.szFaceName), u"Arial");
    EXPECT_EQ(all.yHeight, 280);
    EXPECT_EQ(all.dwMask & CFM_BOLD, 0u);

    // Back colour and automatic colour come back too.
    Sel(h, 0, 3);
    // Filled by hand because SetFormat has no back colour parameter. CFE_AUTOBACKCOLOR is left out
    // of the effects so that the given back colour counts, while CFE_AUTOCOLOR drops the red set
    // at the start.
    CHARFORMAT2W back{};
    back.cbSize = sizeof back;
    back.dwMask = CFM_BACKCOLOR | CFM_COLOR;
    back.dwEffects = CFE_AUTOCOLOR;
    back.crBackColor = RGB(255, 255, 0);
    ASSERT_TRUE(SendMessage(h, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&back)));
    const CHARFORMAT2W backRead = Format(h);
    EXPECT_EQ(backRead.dwEffects & CFE_AUTOBACKCOLOR, 0u);
    EXPECT_EQ(backRead.crBackColor, RGB(255, 255, 0));
    EXPECT_NE(backRead.dwEffects & CFE_AUTOCOLOR, 0u);

    // A record of the wrong size is refused.
    CHARFORMAT2W wrong{};
    // The size field is how the control tells which version of the record it was given, and 12
    // fits none of them. Both setting and getting have to return 0 for it.
    wrong.cbSize = 12;
    wrong.dwMask = CFM_BOLD;
    EXPECT_FALSE(SendMessage(h, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&wrong)));
    EXPECT_EQ(SendMessage(h, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&wrong)), 0);
}

TEST_F(RichEditTest, InsertionAndDefaultFormats) {
    HWND h = MakeRich(u"ab");
    SetFocus(h);
    // With an empty selection the format has no text to apply to. It is kept for the caret and
    // given to what is typed next, so X and Y come out bold while the letter after them does not.
    Sel(h, 1, 1);
    ASSERT_TRUE(SetFormat(h, SCF_SELECTION, CFM_BOLD, CFE_BOLD));
    platform::test::TypeText(u"XY");
    RunUntilIdle();
    EXPECT_EQ(TextOf(h), u"aXYb");
    Sel(h, 1, 3);
    EXPECT_NE(Format(h).dwEffects & CFE_BOLD, 0u);
    Sel(h, 3, 4);
    EXPECT_EQ(Format(h).dwEffects & CFE_BOLD, 0u);

    // The default format follows the font set and changes text without a format of its own.
    ASSERT_TRUE(SetFormat(h, SCF_DEFAULT, CFM_FACE | CFM_ITALIC, CFE_ITALIC, 0, u"Times New Roman"));
    const CHARFORMAT2W def = Format(h, SCF_DEFAULT);
    EXPECT_EQ(std::u16string(def.szFaceName), u"Times New Roman");
    // The letter at 3 was never formatted, so it has to pick up the new default face and italic.
    Sel(h, 3, 4);
    const CHARFORMAT2W plain = Format(h);
    EXPECT_NE(plain.dwEffects & CFE_ITALIC, 0u);
    EXPECT_EQ(std::u16string(plain.szFaceName), u"Times New Roman");
}

TEST_F(RichEditTest, ParagraphAlignmentAndIndents) {
    // The paragraphs start at 0, 7 and 18, with breaks at 5 and 16. Carets at 9 and 20 therefore
    // fall inside the second and third.
    HWND h = MakeRich(u"Слева\r\nПо центру\r\nСправа");
    Sel(h, 9, 9);
    SetAlign(h, PFA_CENTER);
    Sel(h, 20, 20);
    SetAlign(h, PFA_RIGHT);
    Sel(h, 0, 0);
    EXPECT_EQ(Para(h).wAlignment, PFA_LEFT);
    Sel(h, 10, 12);
    const PARAFORMAT center = Para(h);
    EXPECT_EQ(center.wAlignment, PFA_CENTER);
    EXPECT_NE(center.dwMask & PFM_ALIGNMENT, 0u);
    // From 0 to 12 the selection spans a left-aligned and a centred paragraph, so the alignment
    // bit has to be missing from the mask.
    Sel(h, 0, 12);
    EXPECT_EQ(Para(h).dwMask & PFM_ALIGNMENT, 0u);

    // Measures the first character of each paragraph to show that alignment changes the layout and
    // not just the stored value. The left value is reused below as the base for the indent.
    const LONG left = PosOf(h, 0).x;
    const LONG middle = PosOf(h, 7).x;
    const LONG right = PosOf(h, 18).x;
    EXPECT_GT(middle, left + 40);
    EXPECT_GT(right, middle);

    // An inch of start indent moves the first line by 96 pixels.
    Sel(h, 0, 0);
    PARAFORMAT indent{};
    indent.cbSize = sizeof indent;
    indent.dwMask = PFM_STARTINDENT | PFM_RIGHTINDENT | PFM_OFFSET;
    // Paragraph measures are in twips, 1440 to the inch, so this equals 96 pixels at 96 DPI; the
    // check allows one pixel for rounding. The offset concerns lines after the first and so does
    // not move the character measured.
    indent.dxStartIndent = 1440;
    indent.dxRightIndent = 720;
    indent.dxOffset = 360;
    ASSERT_TRUE(SendMessage(h, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&indent)));
    EXPECT_NEAR(PosOf(h, 0).x - left, 96, 1);
    const PARAFORMAT read = Para(h);
    EXPECT_EQ(read.dxStartIndent, 1440);
    EXPECT_EQ(read.dxRightIndent, 720);
    EXPECT_EQ(read.dxOffset, 360);

    PARAFORMAT bad{};
    bad.cbSize = sizeof bad;
    bad.dwMask = PFM_ALIGNMENT;
    // This is outside the PFA values, and the message has to report failure.
    bad.wAlignment = 9;
    EXPECT_FALSE(SendMessage(h, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&bad)));
}

// Streaming out of one control and into another keeps the text (Cyrillic too) and, for RTF, the
// formats; SFF_SELECTION streams only the selection out and replaces only the selection in.
TEST_F(RichEditTest, StreamOutThenInRoundTrips) {
    struct Case {
        WPARAM format;
        bool selectionOnly;
        bool keepsFormats;
    };
    // The plain text formats carry no formatting, so bold is expected to be lost there. For
    // SF_USECODEPAGE the code page travels in the high word of the format. The same value goes to
    // both directions, so SFF_SELECTION limits the output and also makes the input replace a
    // selection.
    const Case cases[] = {
        {SF_TEXT, false, false},
        {SF_TEXT | SF_UNICODE, false, false},
        {SF_TEXT | SF_USECODEPAGE | (CP_UTF8 << 16), false, false},
        {SF_RTF, false, true},
        {SF_RTF | SFF_SELECTION, true, true},
        {SF_TEXT | SF_UNICODE | SFF_SELECTION, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.format));
        // Braces and the backslash have meaning in RTF and must be escaped on the way out and
        // restored on the way in. The tab, the break and the euro sign test further special cases.
        // The second paragraph starts at 19, and its first word ends at 25.
        HWND from = MakeRich(u"Привет, {мир}\\ ёж\r\nВторая\tстрока €");
        Sel(from, 0, 6);
        ASSERT_TRUE(SetFormat(from, SCF_SELECTION, CFM_BOLD | CFM_COLOR, CFE_BOLD, RGB(0, 128, 0)));
        Sel(from, 19, 25);
        SetAlign(from, PFA_CENTER);
        ASSERT_TRUE(
            SetFormat(from, SCF_SELECTION, CFM_FACE | CFM_SIZE | CFM_ITALIC, CFE_ITALIC, 0, u"Arial", 300));
        if (c.selectionOnly) {
            Sel(from, 0, 10);
        }
        // For the selection cases this covers the ten characters from 0 to 10, ending inside the
        // braces, so the expected result holds an unmatched brace as ordinary text.
        const std::string bytes = StreamOutOf(from, c.format);
        ASSERT_FALSE(bytes.empty());

        HWND to = MakeRich(u"[]");
        if (c.selectionOnly) {
            Sel(to, 1, 1);
        }
        // Seven bytes per read is an odd number on purpose of the check: it cuts UTF-16 units in
        // half and can split UTF-8 sequences and RTF control words, so the control has to carry
        // the remainder over to the next read.
        EXPECT_GT(StreamInto(to, c.format, bytes, nullptr, 0, 7), 0);
        if (c.selectionOnly) {
            EXPECT_EQ(TextOf(to), u"[Привет, {м]");
            // The text went in after the opening bracket, so everything is shifted by one and the
            // bold word is at 1 to 7 instead of 0 to 6.
            Sel(to, 1, 7);
        } else {
            EXPECT_EQ(TextOf(to), TextOf(from));
            Sel(to, 0, 6);
        }
        const CHARFORMAT2W f = Format(to);
        EXPECT_EQ((f.dwEffects & CFE_BOLD) != 0, c.keepsFormats);
        if (c.keepsFormats) {
            EXPECT_EQ(f.crTextColor, RGB(0, 128, 0));
        }
        // The selection ended in the first paragraph, so the second paragraph's font and alignment
        // can be checked only when the whole text was streamed.
        if (c.keepsFormats && !c.selectionOnly) {
            Sel(to, 19, 25);
            const CHARFORMAT2W arial = Format(to);
            EXPECT_EQ(std::u16string(arial.szFaceName), u"Arial");
            EXPECT_EQ(arial.yHeight, 300);
            EXPECT_NE(arial.dwEffects & CFE_ITALIC, 0u);
            EXPECT_EQ(Para(to).wAlignment, PFA_CENTER);
            Sel(to, 0, 0);
            EXPECT_EQ(Para(to).wAlignment, PFA_LEFT);
        }
        DestroyWindow(from);
        DestroyWindow(to);
    }
}

TEST_F(RichEditTest, RtfOutIsOursAndCyrillicUsesTheCodePage) {
    // The first character exists in code page 1251 as byte C6; the second, U+4E2D, does not. RTF
    // writes the latter as its decimal value 20013 followed by a question mark for readers without
    // Unicode, while plain ANSI text keeps only the question mark.
    HWND h = MakeRich(u"Ж\u4E2D");
    const std::string rtf = StreamOutOf(h, SF_RTF);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // check.
    EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
    EXPECT_NE(rtf.find("\\'c6"), std::string::npos);     // Ж in 1251
    EXPECT_NE(rtf.find("\\u20013?"), std::string::npos); // outside 1251
    const std::string ansi = StreamOutOf(h, SF_TEXT);
    EXPECT_EQ(ansi, std::string("\xC6?"));
}

TEST_F(RichEditTest, FailingStreamCallbackSetsTheErrorAndStops) {
    // The first read delivers 8 bytes and the second fails. Those 8 bytes must not reach the text,
    // so the control has to hold the input back until the whole stream has been read.
    HWND h = MakeRich(u"Исходный текст");
    DWORD error = 0;
    // The second read fails: nothing is taken in and the text stays.
    EXPECT_EQ(StreamInto(h, SF_TEXT | SF_UNICODE, std::string(64, 'a'), &error, 2, 8), 0);
    EXPECT_EQ(error, 7u);
    EXPECT_EQ(TextOf(h), u"Исходный текст");
    // The first write fails: the stream stops there.
    const std::string part = StreamOutOf(h, SF_RTF, &error, 1);
    EXPECT_EQ(error, 5u);
    EXPECT_TRUE(part.empty());
    // A callback that succeeds throughout has to leave the error at 0.
    StreamOutOf(h, SF_RTF, &error, 0);
    EXPECT_EQ(error, 0u);
}

TEST_F(RichEditTest, EventMaskDecidesWhatTheParentHears) {
    HWND h = MakeRich(u"abc");
    // Records selection notifications and returns no value, so it only observes and does not
    // answer the message.
    handlers[parent] = [&](HWND, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (msg == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == EN_SELCHANGE) {
            selChanges.push_back(*reinterpret_cast<const SELCHANGE*>(lParam));
        }
        return std::nullopt;
    };
    SetFocus(h);
    SendMessage(h, EM_SETSEL, 3, 3);
    // Cleared after the focus and caret are set, so that only notifications caused by the typing
    // are counted.
    log.clear();
    platform::test::TypeText(u"d");
    RunUntilIdle();
    EXPECT_EQ(CountNotes(EN_CHANGE), 0);
    EXPECT_EQ(CountNotes(EN_UPDATE), 0);
    EXPECT_TRUE(selChanges.empty());

    SendMessage(h, EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_UPDATE | ENM_SELCHANGE);
    log.clear();
    platform::test::TypeText(u"e");
    RunUntilIdle();
    EXPECT_EQ(CountNotes(EN_CHANGE), 1);
    EXPECT_EQ(CountNotes(EN_UPDATE), 1);
    ASSERT_EQ(selChanges.size(), 1u);
    // The first typed letter made the text four characters long, though nobody was told, so the
    // second leaves the caret at 5.
    EXPECT_EQ(selChanges[0].chrg.cpMin, 5);
    EXPECT_EQ(selChanges[0].seltyp, SEL_EMPTY);
    EXPECT_EQ(selChanges[0].nmhdr.hwndFrom, h);

    selChanges.clear();
    SendMessage(h, EM_SETSEL, 1, 4);
    SendMessage(h, EM_SETSEL, 1, 4); // unchanged: no second notification
    ASSERT_EQ(selChanges.size(), 1u);
    EXPECT_EQ(selChanges[0].chrg.cpMax, 4);
    // Three characters are selected, so the multiple character flag is expected along with the
    // text flag.
    EXPECT_EQ(selChanges[0].seltyp, SEL_TEXT | SEL_MULTICHAR);

    SendMessage(h, EM_SETEVENTMASK, 0, ENM_NONE);
    selChanges.clear();
    log.clear();
    SendMessage(h, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"Z"));
    EXPECT_EQ(CountNotes(EN_CHANGE), 0);
    EXPECT_TRUE(selChanges.empty());
}

TEST_F(RichEditTest, MessageFilterCanDropAKey) {
    HWND h = MakeRich(u"");
    int filtered = 0;
    // A nonzero answer to EN_MSGFILTER makes the control drop the message, so here the character x
    // is swallowed and others pass. The handler is in place from the start, so the zero count in
    // the first half comes from the event mask alone.
    handlers[parent] = [&](HWND, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (msg == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == EN_MSGFILTER) {
            const auto* mf = reinterpret_cast<const MSGFILTER*>(lParam);
            ++filtered;
            return mf->msg == WM_CHAR && mf->wParam == u'x' ? 1 : 0;
        }
        return std::nullopt;
    };
    SetFocus(h);
    platform::test::TypeText(u"axb");
    RunUntilIdle();
    EXPECT_EQ(TextOf(h), u"axb"); // no ENM_KEYEVENTS: the parent is not asked
    EXPECT_EQ(filtered, 0);
    SetWindowText(h, u"");
    SendMessage(h, EM_SETEVENTMASK, 0, ENM_KEYEVENTS);
    platform::test::TypeText(u"axb");
    RunUntilIdle();
    EXPECT_EQ(TextOf(h), u"ab");
    EXPECT_GT(filtered, 0);

    // Mouse messages are asked about only under ENM_MOUSEEVENTS; a dropped click moves nothing.
    filtered = 0;
    SendMessage(h, EM_SETSEL, 0, 0);
    handlers[parent] = [&](HWND, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (msg == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == EN_MSGFILTER) {
            ++filtered;
            return reinterpret_cast<const MSGFILTER*>(lParam)->msg == WM_LBUTTONDOWN ? 1 : 0;
        }
        return std::nullopt;
    };
    // Position 2 is the end of the remaining two letters. A click just right of it puts the caret
    // at 2, well apart from the 0 it is reset to, so a dropped click can be told from one that
    // worked.
    const POINT end = PosOf(h, 2);
    POINT screen{end.x + 1, end.y + 3};
    ClientToScreen(h, &screen);
    platform::test::Click(screen);
    RunUntilIdle();
    // The mask still holds only ENM_KEYEVENTS here, so the click is not offered to the parent and
    // moves the caret as usual.
    EXPECT_EQ(filtered, 0);
    DWORD from = 0;
    SendMessage(h, EM_GETSEL, reinterpret_cast<WPARAM>(&from), 0);
    EXPECT_EQ(from, 2u);
    SendMessage(h, EM_SETSEL, 0, 0);
    SendMessage(h, EM_SETEVENTMASK, 0, ENM_MOUSEEVENTS);
    platform::test::Click(screen);
    RunUntilIdle();
    EXPECT_GT(filtered, 0);
    SendMessage(h, EM_GETSEL, reinterpret_cast<WPARAM>(&from), 0);
    EXPECT_EQ(from, 0u);
}

TEST_F(RichEditTest, ScrollNotificationsAndVerticalKeys) {
    // Each line is six letters and a break, so thirty of them make 240 characters, far more than
    // the window shows.
    std::u16string text;
    for (int i = 0; i < 30; ++i) {
        text += u"строка\r\n";
    }
    HWND h = MakeRich(text.c_str(), ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL | ES_CENTER);
    // Scrolls one line while the mask is empty, and so without a notification. The page scroll
    // after it has to bring the first visible line beyond 1.
    SendMessage(h, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(CountNotes(EN_VSCROLL), 0);
    SendMessage(h, EM_SETEVENTMASK, 0, ENM_SCROLL);
    SendMessage(h, WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(CountNotes(EN_VSCROLL), 1);
    EXPECT_GT(SendMessage(h, EM_GETFIRSTVISIBLELINE, 0, 0), 1);
    // ES_CENTER is the paragraphs' alignment until they get their own.
    EXPECT_EQ(Para(h).wAlignment, PFA_CENTER);

    SetFocus(h);
    SendMessage(h, EM_SETSEL, 0, 0);
    platform::test::PressKey(VK_DOWN);
    platform::test::PressKey(VK_DOWN);
    RunUntilIdle();
    EXPECT_EQ(SendMessage(h, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0), 2);
    platform::test::PressKey(VK_NEXT);
    RunUntilIdle();
    const LRESULT paged = SendMessage(h, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0);
    EXPECT_GT(paged, 6);
    const LRESULT first = SendMessage(h, EM_GETFIRSTVISIBLELINE, 0, 0);
    // After paging, the caret may not lie above the visible part. This checks only the upper edge.
    EXPECT_LE(first, paged);
    platform::test::PressKey(VK_UP);
    RunUntilIdle();
    EXPECT_EQ(SendMessage(h, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0), paged - 1);
    platform::test::KeyDown(VK_CONTROL);
    platform::test::PressKey(VK_END);
    platform::test::KeyUp(VK_CONTROL);
    RunUntilIdle();
    DWORD at = 0;
    SendMessage(h, EM_GETSEL, reinterpret_cast<WPARAM>(&at), 0);
    // Positions and the window text length both count a break as two, so the caret at the end has
    // to equal the length.
    EXPECT_EQ(static_cast<int>(at), GetWindowTextLength(h));
}

TEST_F(RichEditTest, FindTextForwardBackwardAndWholeWord) {
    // The word occurs at 0, as the start of a longer word at 4, capitalised at 10, and at 15 after
    // the break at 13 and 14. These four places explain the expected results.
    HWND h = MakeRich(u"кот котёл Кот\r\nкот");
    struct Case {
        WPARAM flags;
        CHARRANGE range;
        const char16_t* what;
        LONG expected;
    };
    // Without FR_DOWN the search runs backwards from the first number to the second, and -1 there
    // stands for the end of the text. A match has to fit inside the range: the capitalised word
    // ends at 13, so a limit of 12 gives -1. From 9 backwards, the whole word rule skips the match
    // at 4 and finds 0. Empty text is not found.
    const Case cases[] = {
        {FR_DOWN, {0, -1}, u"кот", 0},
        {FR_DOWN, {1, -1}, u"кот", 4},
        {FR_DOWN | FR_WHOLEWORD, {1, -1}, u"кот", 10},
        {FR_DOWN | FR_WHOLEWORD | FR_MATCHCASE, {1, -1}, u"кот", 15},
        {FR_DOWN | FR_MATCHCASE, {1, 12}, u"Кот", -1},
        {0, {-1, 0}, u"кот", 15},
        {0, {14, 0}, u"кот", 10},
        {FR_WHOLEWORD, {9, 0}, u"кот", 0},
        {FR_DOWN, {0, -1}, u"\r\nк", 13},
        {FR_DOWN, {0, -1}, u"", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        FINDTEXTEXW ft{c.range, c.what, {0, 0}};
        EXPECT_EQ(SendMessage(h, EM_FINDTEXTEXW, c.flags, reinterpret_cast<LPARAM>(&ft)), c.expected);
        // The found range is looked at only after a hit. Its end is the start plus the length of
        // the searched text.
        if (c.expected >= 0) {
            EXPECT_EQ(ft.chrgText.cpMin, c.expected);
            EXPECT_EQ(ft.chrgText.cpMax,
                      c.expected + static_cast<LONG>(std::char_traits<char16_t>::length(c.what)));
        }
    }
}

TEST_F(RichEditTest, UndoOfFormatChangesAndTyping) {
    HWND h = MakeRich(u"текст");
    SetFocus(h);
    SendMessage(h, EM_SETSEL, 5, 5);
    platform::test::TypeText(u" ещё");
    RunUntilIdle();
    EXPECT_EQ(TextOf(h), u"текст ещё");
    ASSERT_TRUE(SendMessage(h, EM_CANUNDO, 0, 0));
    // The typing is one step.
    EXPECT_TRUE(SendMessage(h, EM_UNDO, 0, 0));
    EXPECT_EQ(TextOf(h), u"текст");
    EXPECT_TRUE(SendMessage(h, EM_CANREDO, 0, 0));
    EXPECT_TRUE(SendMessage(h, EM_REDO, 0, 0));
    EXPECT_EQ(TextOf(h), u"текст ещё");

    Sel(h, 0, 5);
    ASSERT_TRUE(SetFormat(h, SCF_SELECTION, CFM_BOLD, CFE_BOLD));
    EXPECT_NE(Format(h).dwEffects & CFE_BOLD, 0u);
    EXPECT_TRUE(SendMessage(h, EM_UNDO, 0, 0));
    // The selection is set again so that the check does not depend on where undo left it. The text
    // comparison that follows shows that only the format was undone and the typing stayed.
    Sel(h, 0, 5);
    EXPECT_EQ(Format(h).dwEffects & CFE_BOLD, 0u);
    EXPECT_EQ(TextOf(h), u"текст ещё");

    // A replacement that cannot be undone empties the undo history.
    SendMessage(h, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(u"слово"));
    EXPECT_FALSE(SendMessage(h, EM_CANUNDO, 0, 0));
}

TEST_F(RichEditTest, KeysSelectAndTheClipboardRoundTrips) {
    // With Shift held, Ctrl+Right extends the selection to 5, the start of the second word, and
    // Right adds one character. Cutting 0 to 6 therefore takes the first word, the space and one
    // letter.
    HWND h = MakeRich(u"один два три");
    SetFocus(h);
    SendMessage(h, EM_SETSEL, 0, 0);
    platform::test::KeyDown(VK_SHIFT);
    platform::test::KeyDown(VK_CONTROL);
    platform::test::PressKey(VK_RIGHT);
    // Ctrl is released before Shift so that the second press of Right moves by a character, not by
    // a word, and still extends the selection.
    platform::test::KeyUp(VK_CONTROL);
    platform::test::PressKey(VK_RIGHT);
    platform::test::KeyUp(VK_SHIFT);
    RunUntilIdle();
    DWORD from = 0;
    DWORD to = 0;
    SendMessage(h, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(from, 0u);
    EXPECT_EQ(to, 6u);
    SendMessage(h, WM_CUT, 0, 0);
    EXPECT_EQ(TextOf(h), u"ва три");
    platform::test::PressKey(VK_END);
    RunUntilIdle();
    SendMessage(h, WM_PASTE, 0, 0);
    EXPECT_EQ(TextOf(h), u"ва триодин д");
    platform::test::PressKey(VK_HOME);
    platform::test::PressKey(VK_DELETE);
    RunUntilIdle();
    EXPECT_EQ(TextOf(h), u"а триодин д");
    // This answer tells a dialog to leave keys such as Tab and Enter to the control.
    EXPECT_EQ(SendMessage(h, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS, DLGC_WANTALLKEYS);
}

TEST_F(RichEditTest, WrappingScrollingAndLines) {
    // Forty short lines and one long one make 41 paragraphs. Only the last is too long for the
    // window, so any count above 41 is due to wrapping.
    std::u16string text;
    for (int i = 0; i < 40; ++i) {
        text += u"Строка номер " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) + u"\r\n";
    }
    text += u"последняя очень длинная строка, которая не помещается в ширину окна и переносится";
    HWND h = MakeRich(text.c_str(), ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL);
    const LRESULT wrapped = SendMessage(h, EM_GETLINECOUNT, 0, 0);
    EXPECT_GT(wrapped, 41);
    EXPECT_EQ(SendMessage(h, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    EXPECT_TRUE(SendMessage(h, EM_LINESCROLL, 0, 10));
    EXPECT_EQ(SendMessage(h, EM_GETFIRSTVISIBLELINE, 0, 0), 10);
    SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
    GetScrollInfo(h, SB_VERT, &si);
    EXPECT_GT(si.nPos, 0);
    const LRESULT down = SendMessage(h, EM_SCROLL, SB_LINEDOWN, 0);
    // The high word says that scrolling took place and the low word gives the number of lines
    // scrolled.
    EXPECT_EQ(HIWORD(down), TRUE);
    EXPECT_EQ(LOWORD(down), 1);
    SendMessage(h, EM_SETSEL, 0, 0);
    SendMessage(h, EM_SCROLLCARET, 0, 0);
    EXPECT_EQ(SendMessage(h, EM_GETFIRSTVISIBLELINE, 0, 0), 0);

    // No wrapping at all, then wrapping at a width of an inch.
    SendMessage(h, EM_SETTARGETDEVICE, 0, 1);
    EXPECT_EQ(SendMessage(h, EM_GETLINECOUNT, 0, 0), 41);
    SendMessage(h, EM_SETTARGETDEVICE, 0, 1440);
    EXPECT_GT(SendMessage(h, EM_GETLINECOUNT, 0, 0), wrapped);
    // A width of 0 returns to wrapping at the window's edge, so the count must match the one taken
    // before the width was changed.
    SendMessage(h, EM_SETTARGETDEVICE, 0, 0);
    EXPECT_EQ(SendMessage(h, EM_GETLINECOUNT, 0, 0), wrapped);
}

TEST_F(RichEditTest, OptionsTextExAndBackground) {
    HWND h = MakeRich(u"abc");
    // The message returns the options as they are after the change. Read-only is also mirrored in
    // the window style, which the following lines check in both directions.
    EXPECT_EQ(SendMessage(h, EM_SETOPTIONS, ECOOP_OR, ECO_READONLY | ECO_SELECTIONBAR) & ECO_READONLY,
              static_cast<LRESULT>(ECO_READONLY));
    EXPECT_NE(GetWindowLong(h, GWL_STYLE) & ES_READONLY, 0);
    SetFocus(h);
    platform::test::TypeText(u"z");
    RunUntilIdle();
    EXPECT_EQ(TextOf(h), u"abc");
    // XOR flips only the bit given, so read-only goes off while the selection bar set earlier
    // stays on.
    SendMessage(h, EM_SETOPTIONS, ECOOP_XOR, ECO_READONLY);
    EXPECT_EQ(GetWindowLong(h, GWL_STYLE) & ES_READONLY, 0);
    EXPECT_NE(SendMessage(h, EM_GETOPTIONS, 0, 0) & ECO_SELECTIONBAR, 0);

    // RTF given to EM_SETTEXTEX in the ANSI code page, read back as 1251 bytes and as UTF-16.
    SETTEXTEX st{ST_DEFAULT, CP_ACP};
    EXPECT_EQ(SendMessage(h, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&st),
                          reinterpret_cast<LPARAM>("{\\rtf1\\ansi {\\b \\'cf\\'f0\\'e8}\\par x}")),
              1);
    EXPECT_EQ(TextOf(h), u"При\r\nx");
    Sel(h, 0, 3);
    EXPECT_NE(Format(h).dwEffects & CFE_BOLD, 0u);
    char narrow[16] = {};
    // The buffer size is in bytes. In 1251 each character takes one, so three letters, a break of
    // two and the last letter give 6.
    GETTEXTEX gt{sizeof narrow, GT_DEFAULT, CP_WIN1251, nullptr, nullptr};
    EXPECT_EQ(SendMessage(h, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&gt), reinterpret_cast<LPARAM>(narrow)),
              6);
    EXPECT_EQ(std::string(narrow), "\xCF\xF0\xE8\r\nx");
    // Six bytes hold two UTF-16 units and a terminator, so the three selected letters are cut to
    // two and the result is still terminated.
    char16_t wide[3] = {};
    GETTEXTEX gw{sizeof wide, GT_SELECTION, CP_UTF16LE, nullptr, nullptr};
    EXPECT_EQ(SendMessage(h, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&gw), reinterpret_cast<LPARAM>(wide)), 2);
    EXPECT_EQ(std::u16string(wide), u"Пр");
    // Counts bytes instead of characters: 6 units of two bytes make 12. The terminator is not
    // included.
    GETTEXTLENGTHEX bytes{GTL_NUMBYTES, CP_UTF16LE};
    EXPECT_EQ(SendMessage(h, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&bytes), 0), 12);

    EXPECT_EQ(static_cast<COLORREF>(SendMessage(h, EM_SETBKGNDCOLOR, 0, RGB(255, 240, 200))),
              GetSysColor(COLOR_WINDOW));
    EXPECT_GT(CountColor(h, RGB(255, 240, 200)), 100);
    // The message returns the previous colour. A nonzero wParam selects the system window colour
    // and ignores the colour passed.
    EXPECT_EQ(static_cast<COLORREF>(SendMessage(h, EM_SETBKGNDCOLOR, 1, 0)), RGB(255, 240, 200));
}

TEST_F(RichEditTest, LinksAreToldUnderTheLinkMask) {
    // The address covers 4 to 28, ending before the space, and its last letters are Cyrillic, so
    // detection must not stop at the end of the ASCII part. Position 10 lies inside it and 31 in
    // the word after it.
    HWND h = MakeRich(u"см. https://example.org/путь сейчас");
    SendMessage(h, EM_AUTOURLDETECT, TRUE, 0);
    SendMessage(h, EM_SETEVENTMASK, 0, ENM_LINK);
    std::vector<ENLINK> links;
    handlers[parent] = [&](HWND, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (msg == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == EN_LINK) {
            links.push_back(*reinterpret_cast<const ENLINK*>(lParam));
            return 1; // taken: the control does not move the caret
        }
        return std::nullopt;
    };
    const POINT at = PosOf(h, 10);
    POINT screen{at.x + 2, at.y + 4};
    ClientToScreen(h, &screen);
    platform::test::Click(screen);
    RunUntilIdle();
    // One click brings several notifications, including WM_SETCURSOR for the pointer as well as
    // the button press. They are gathered without relying on their order or number, while the
    // range has to be the same in every one.
    bool down = false;
    bool cursor = false;
    for (const ENLINK& l : links) {
        down = down || l.msg == WM_LBUTTONDOWN;
        cursor = cursor || l.msg == WM_SETCURSOR;
        EXPECT_EQ(l.chrg.cpMin, 4);
        EXPECT_EQ(l.chrg.cpMax, 28);
    }
    EXPECT_TRUE(down);
    EXPECT_TRUE(cursor);
    // Starts at a value the caret cannot have here, so that the 0 read back is known to come from
    // the control.
    DWORD from = 99;
    SendMessage(h, EM_GETSEL, reinterpret_cast<WPARAM>(&from), 0);
    EXPECT_EQ(from, 0u);
    // Away from the address nothing is told.
    links.clear();
    const POINT plain = PosOf(h, 31);
    screen = POINT{plain.x + 2, plain.y + 4};
    ClientToScreen(h, &screen);
    platform::test::Click(screen);
    RunUntilIdle();
    EXPECT_TRUE(links.empty());
}

TEST_F(RichEditTest, SelectionShowsAsFocusAndOptionsAsk) {
    HWND h = MakeRich(u"выделенный текст");
    // Exists only to take the focus away from the rich edit.
    HWND other = Make(u"EDIT", 0, u"", 4, {10, 200, 100, 220});
    const COLORREF hl = GetSysColor(COLOR_HIGHLIGHT);
    SetFocus(h);
    SendMessage(h, EM_SETSEL, 0, 10);
    EXPECT_GT(CountColor(h, hl), 20);
    SendMessage(h, EM_HIDESELECTION, TRUE, 0);
    EXPECT_EQ(CountColor(h, hl), 0);
    SendMessage(h, EM_HIDESELECTION, FALSE, 0);
    EXPECT_GT(CountColor(h, hl), 20);
    SetFocus(other);
    // Losing the focus hides the selection by default; ECO_NOHIDESEL then has to bring it back
    // without the focus returning.
    EXPECT_EQ(CountColor(h, hl), 0);
    SendMessage(h, EM_SETOPTIONS, ECOOP_OR, ECO_NOHIDESEL);
    EXPECT_GT(CountColor(h, hl), 20);
}

TEST_F(RichEditTest, PasswordFieldShowsTheMaskAndKeepsTheClipboard) {
    HWND h = MakeRich(u"iiii", ES_PASSWORD | ES_AUTOHSCROLL, {10, 10, 200, 34});
    EXPECT_EQ(SendMessage(h, EM_GETPASSWORDCHAR, 0, 0), u'*');
    // Position 4 is the end of the text, so its x shows the laid-out width. The text consists of
    // narrow letters, and changing the mask to a wide one must move the end although the text
    // stays the same.
    const LONG star = PosOf(h, 4).x;
    SendMessage(h, EM_SETPASSWORDCHAR, u'W', 0);
    EXPECT_GT(PosOf(h, 4).x, star); // laid out as the mask, not the text
    EXPECT_EQ(TextOf(h), u"iiii");
    // Everything is selected so that a copy would have something to take. The check that follows
    // needs a clipboard without text beforehand.
    SendMessage(h, EM_SETSEL, 0, -1);
    SendMessage(h, WM_COPY, 0, 0);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    // A mask of 0 turns the field into an ordinary one and clears the style bit, after which the
    // same selection can be copied.
    SendMessage(h, EM_SETPASSWORDCHAR, 0, 0);
    EXPECT_EQ(GetWindowLong(h, GWL_STYLE) & ES_PASSWORD, 0);
    SendMessage(h, WM_COPY, 0, 0);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
}

// A picture of formatted text for a person to look at.
TEST_F(RichEditTest, Screenshot) {
    HWND h = Make(RICHEDIT_CLASS, ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, u"", 3, {10, 10, 390, 290},
                  WS_EX_CLIENTEDGE);
    SETTEXTEX st{ST_DEFAULT, CP_UTF16LE};
    // The string is UTF-16, so Cyrillic stands in it directly without escapes. Font sizes are in
    // half points, which makes 28 the 14 points named in the sample. The third colour, a light
    // yellow, is the background that is counted in the picture at the end.
    const char16_t* rtf =
        u"{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 Tahoma;}{\\f1 Times New Roman;}{\\f2 Courier New;}}"
        u"{\\colortbl ;\\red192\\green0\\blue0;\\red0\\green96\\blue0;\\red255\\green255\\blue160;}"
        u"\\pard\\qc{\\b\\fs32 Журнал посещений}\\par"
        u"\\pard{\\fs20 Обычный текст, }{\\b\\fs20 жирный, }{\\i\\fs20 курсив, }{\\ul\\fs20 подчёркнутый, }"
        u"{\\strike\\fs20 зачёркнутый.}\\par"
        u"{\\cf1\\fs20 Красный} {\\cf2\\fs20 зелёный} {\\highlight3\\fs20 с фоном}\\par"
        u"{\\f1\\fs28 Times New Roman 14}\\par{\\f2\\fs20 Courier New 10}\\par"
        u"\\pard\\qr{\\fs20 По правому краю}\\par"
        u"\\pard\\li720\\fi-360{\\fs20 Отступ слева с выступом первой строки, длинный абзац, который "
        u"переносится "
        u"по словам на следующую строку.}\\par"
        u"\\pard{\\fs20 Адрес: https://example.org}}";
    SendMessage(h, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&st), reinterpret_cast<LPARAM>(rtf));
    SendMessage(h, EM_AUTOURLDETECT, TRUE, 0);
    SetFocus(h);
    // The heading has 16 characters and a break of two, so 18 is the start of the second
    // paragraph. The range to 32 covers its first two words and the comma.
    SendMessage(h, EM_SETSEL, 18, 32);
    RunUntilIdle();

    // The environment variable chooses the output directory; without it the picture goes to a
    // directory under the current one.
    const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
    const std::filesystem::path out = std::filesystem::path(dir != nullptr ? dir : "test-output");
    std::filesystem::create_directories(out);
    ExpectDrawnWindowSound(parent);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(parent, (out / "RichEdit.png").string().c_str()));
    EXPECT_GT(CountColor(h, RGB(255, 255, 160)), 30);
    EXPECT_GT(CountColor(h, GetSysColor(COLOR_HIGHLIGHT)), 30);
}

} // namespace
