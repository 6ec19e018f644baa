/*
 * Runs one multiline edit control through a single long sequence in which later checks depend on
 * the text and selection left by earlier ones. Undo restores the original text before the limit,
 * margin and position checks.
 */
#include "platform/afx/controls/CEdit.h"

#include <gtest/gtest.h>

#include "tests/platform/afx/controls/AfxControlTest.h"

namespace {

class CEditTest : public afxtest::AfxControlTest {};

TEST_F(CEditTest, MembersReachTheControl) {
    CWnd parent;
    MakeParent(parent);
    CEdit e;
    ASSERT_TRUE(
        e.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL, CRect(10, 10, 200, 100), &parent, 5));
    e.SetWindowText(u"first\r\nвторая");
    EXPECT_EQ(e.GetLineCount(), 2);
    // "first" has five characters and the line break two, so the second line starts at 7.
    EXPECT_EQ(e.LineIndex(1), 7);
    EXPECT_EQ(e.LineLength(7), 6);
    char16_t buf[16]{};
    EXPECT_EQ(e.GetLine(1, buf, 3), 3); // cut to the buffer, no terminating zero
    EXPECT_EQ(std::u16string(buf, 3), u"вто");
    e.SetSel(7, 13);
    int start = 0;
    int end = 0;
    e.GetSel(start, end);
    EXPECT_EQ(start, 7);
    EXPECT_EQ(end, 13);
    EXPECT_EQ(e.GetSel(), static_cast<DWORD>(MAKELONG(7, 13)));
    // TRUE makes the replacement undoable, which the Undo below needs.
    e.ReplaceSel(u"2", TRUE);
    EXPECT_TRUE(e.CanUndo());
    EXPECT_EQ(e.LineFromChar(), 1);
    e.Undo();
    CString text;
    e.GetWindowText(text);
    EXPECT_EQ(text, CString(u"first\r\nвторая"));
    // The limit applies to later typing; the longer text already present stays.
    e.SetLimitText(3);
    EXPECT_EQ(e.GetLimitText(), 3u);
    e.SetMargins(4, 2);
    EXPECT_EQ(e.GetMargins(), static_cast<DWORD>(MAKELONG(4, 2)));
    // The left margin set above is 4, so the first character starts there.
    EXPECT_EQ(e.PosFromChar(0).x, 4);
    // The point lies just inside character 3, and the low word of the result is the character
    // index.
    EXPECT_EQ(LOWORD(e.CharFromPos(e.PosFromChar(3) + CSize(1, 2))), 3);
    EXPECT_TRUE(e.SetReadOnly());
    EXPECT_NE(e.GetStyle() & ES_READONLY, 0u);
    EXPECT_TRUE(e.IsKindOf(RUNTIME_CLASS(CEdit)));
}

} // namespace
