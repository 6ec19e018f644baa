/*
 * Exercises a rich edit control through its wrapper: selection, text ranges and limits in the
 * first test, formatting, RTF streaming and searching in the second. Positions are character
 * indexes in which a line break counts as two, and nearly all expected numbers follow from that.
 * In the streaming part the formatted text leaves one control through a callback into a string,
 * and a second callback feeds that string to another control.
 */
#include "platform/afx/controls/CRichEditCtrl.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/platform/afx/controls/AfxControlTest.h"

namespace {

class CRichEditCtrlTest : public afxtest::AfxControlTest {};

TEST_F(CRichEditCtrlTest, SelectionRangesAndLimitRoundTrip) {
    CWnd parent;
    MakeParent(parent);
    CRichEditCtrl edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE, CRect(10, 10, 250, 120), &parent, 13));
    edit.SetWindowText(u"Привет\r\nмир");
    // Six letters, two for the break and three letters make 11, so the second line starts at index
    // 8.
    EXPECT_EQ(edit.GetTextLength(), 11);
    EXPECT_EQ(edit.GetLineCount(), 2);
    edit.SetSel(8, 11);
    long from = 0;
    long to = 0;
    edit.GetSel(from, to);
    EXPECT_EQ(from, 8);
    EXPECT_EQ(to, 11);
    EXPECT_EQ(edit.GetSelText(), CString(u"мир"));
    EXPECT_EQ(edit.LineFromChar(9), 1);
    CString range;
    EXPECT_EQ(edit.GetTextRange(0, 6, range), 6);
    EXPECT_EQ(range, CString(u"Привет"));
    EXPECT_EQ(edit.GetTextRange(8, -1, range), 3); // -1: to the end
    EXPECT_EQ(range, CString(u"мир"));
    // An empty range must also clear the string, which still holds the result of the previous
    // call.
    EXPECT_EQ(edit.GetTextRange(5, 5, range), 0);
    EXPECT_TRUE(range.IsEmpty());
    // The selection is still 8 to 11, so the second word is replaced; TRUE makes the replacement
    // undoable.
    edit.ReplaceSel(u"всем", TRUE);
    EXPECT_TRUE(edit.CanUndo());
    edit.LimitText(64);
    EXPECT_EQ(edit.GetLimitText(), 64);
    edit.SetEventMask(ENM_CHANGE | ENM_SELCHANGE);
    EXPECT_EQ(edit.GetEventMask(), ENM_CHANGE | ENM_SELCHANGE);
    EXPECT_TRUE(edit.IsKindOf(RUNTIME_CLASS(CRichEditCtrl)));
}

// The wrappers fill in the record sizes and pass the rich edit's own records through.
TEST_F(CRichEditCtrlTest, FormatsStreamsAndFindThroughTheWrappers) {
    CWnd parent;
    MakeParent(parent);
    CRichEditCtrl edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE, CRect(10, 10, 280, 180), &parent, 14));
    edit.SetWindowText(u"Заголовок\r\nтекст и ещё текст");
    edit.SetSel(0, 9);
    CHARFORMAT2 cf{};
    // The mask names what is to change and the effects give the new state. Underline is in the
    // mask without its effect bit, so it is switched off.
    cf.dwMask = CFM_BOLD | CFM_UNDERLINE;
    cf.dwEffects = CFE_BOLD;
    EXPECT_TRUE(edit.SetSelectionCharFormat(cf));
    CHARFORMAT got{};
    EXPECT_NE(edit.GetSelectionCharFormat(got) & CFM_BOLD, 0u);
    EXPECT_EQ(got.cbSize, sizeof(CHARFORMAT));
    EXPECT_EQ(got.dwEffects & (CFE_BOLD | CFE_UNDERLINE), CFE_BOLD);
    PARAFORMAT pf{};
    pf.dwMask = PFM_ALIGNMENT;
    pf.wAlignment = PFA_CENTER;
    EXPECT_TRUE(edit.SetParaFormat(pf));
    // Alignment is set with the short record and read back with the longer one, so both record
    // sizes are used.
    PARAFORMAT2 pf2{};
    EXPECT_NE(edit.GetParaFormat(pf2) & PFM_ALIGNMENT, 0u);
    EXPECT_EQ(pf2.wAlignment, PFA_CENTER);

    std::string rtf;
    EDITSTREAM out{reinterpret_cast<DWORD_PTR>(&rtf), 0,
                   [](DWORD_PTR cookie, LPBYTE buf, LONG cb, LONG* pcb) -> DWORD {
                       // The cookie is the address of the string. Each call appends its block and
                       // reports the full count as taken; returning 0 lets the stream go on.
                       reinterpret_cast<std::string*>(cookie)->append(reinterpret_cast<const char*>(buf),
                                                                      static_cast<size_t>(cb));
                       *pcb = cb;
                       return 0;
                   }};
    EXPECT_GT(edit.StreamOut(SF_RTF, out), 0);
    CRichEditCtrl copy;
    ASSERT_TRUE(copy.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE, CRect(10, 10, 280, 180), &parent, 15));
    // Cursor over the RTF bytes. It borrows the string, so both must stay alive until StreamIn
    // returns.
    struct Reader {
        const std::string* bytes;
        size_t at;
    } reader{&rtf, 0};
    EDITSTREAM in{reinterpret_cast<DWORD_PTR>(&reader), 0,
                  [](DWORD_PTR cookie, LPBYTE buf, LONG cb, LONG* pcb) -> DWORD {
                      auto* r = reinterpret_cast<Reader*>(cookie);
                      // Never hands out more than is left, so the position cannot pass the end.
                      // Once everything has been read the count is 0, which ends the stream.
                      const size_t n = std::min(static_cast<size_t>(cb), r->bytes->size() - r->at);
                      std::copy_n(r->bytes->data() + r->at, n, buf);
                      r->at += n;
                      *pcb = static_cast<LONG>(n);
                      return 0;
                  }};
    EXPECT_EQ(copy.StreamIn(SF_RTF, in), 28); // the break counts two
    CString text;
    copy.GetWindowText(text);
    EXPECT_EQ(text, CString(u"Заголовок\r\nтекст и ещё текст"));
    // Three letters from the heading are enough to show that bold travelled through the RTF.
    copy.SetSel(0, 3);
    CHARFORMAT2 copied{};
    copy.GetSelectionCharFormat(copied);
    EXPECT_NE(copied.dwEffects & CFE_BOLD, 0u);

    // The range from 0 to -1 covers the whole text. The heading has 9 letters and the break counts
    // two, so the first match is at 11.
    FINDTEXTEX ft{{0, -1}, u"текст", {0, 0}};
    EXPECT_EQ(edit.FindText(FR_DOWN | FR_WHOLEWORD, &ft), 11);
    // Without FR_DOWN the search runs backwards, from the end towards 0. It meets the second
    // occurrence first, 12 characters after the other: 11 + 12 = 23, ending at 28.
    ft.chrg = CHARRANGE{-1, 0};
    EXPECT_EQ(edit.FindText(0, &ft), 23);
    EXPECT_EQ(ft.chrgText.cpMax, 28);

    char16_t line[32] = {};
    // Asking for 31 characters leaves the last of the 32 zeroed elements as a terminator.
    EXPECT_EQ(edit.GetLine(1, line, 31), 17);
    EXPECT_EQ(std::u16string(line, 5), u"текст");
    const CPoint pos = edit.GetCharPos(11);
    // The point is moved slightly inside the character, so that the hit test does not depend on
    // its exact edge.
    EXPECT_EQ(edit.CharFromPos(CPoint(pos.x + 1, pos.y + 2)), 11);
    edit.SetOptions(ECOOP_OR, ECO_READONLY);
    EXPECT_NE(edit.GetOptions() & ECO_READONLY, 0u);
    EXPECT_EQ(edit.SetBackgroundColor(FALSE, RGB(1, 2, 3)), GetSysColor(COLOR_WINDOW));
    EXPECT_TRUE(edit.SetTargetDevice(nullptr, 1));
    // Searching and reading lines did not move the selection, which is still the nine-letter
    // heading.
    EXPECT_EQ(edit.GetSelectionType(), SEL_TEXT | SEL_MULTICHAR);
}

} // namespace
