/*
 * Runs a list control through its wrapper class and compares what the getters answer with what was
 * set. Each test makes its own parent window, then the list as a child in report view; the list is
 * declared after the parent, so it is destroyed first. Label editing needs LVS_EDITLABELS in the
 * style, and the tests follow the editor from its creation by EditLabel to its removal by
 * CancelEditLabel.
 */
#include "platform/afx/controls/CListCtrl.h"

#include <gtest/gtest.h>

#include "platform/afx/controls/CEdit.h"

#include "tests/platform/afx/controls/AfxControlTest.h"

namespace {

class CListCtrlTest : public afxtest::AfxControlTest {};

TEST_F(CListCtrlTest, CountColoursAndExtendedStyleGoThroughTheControl) {
    CWnd parent;
    MakeParent(parent);
    CListCtrl list;
    ASSERT_TRUE(
        list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT, CRect(10, 10, 200, 150), &parent, 9));
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_TRUE(list.SetItemCount(5));
    EXPECT_EQ(list.GetItemCount(), 5);
    EXPECT_TRUE(list.DeleteAllItems());
    EXPECT_EQ(list.GetItemCount(), 0);
    list.SetBkColor(RGB(9, 8, 7));
    list.SetTextColor(RGB(1, 1, 1));
    list.SetTextBkColor(RGB(2, 2, 2));
    EXPECT_EQ(list.GetBkColor(), RGB(9, 8, 7));
    EXPECT_EQ(list.GetTextColor(), RGB(1, 1, 1));
    EXPECT_EQ(list.GetTextBkColor(), RGB(2, 2, 2));
    EXPECT_EQ(list.SetExtendedStyle(LVS_EX_FULLROWSELECT), 0u);
    // Setting the extended style answers the previous one and replaces the whole value: the
    // full-row bit set before is returned here and is gone afterwards.
    EXPECT_EQ(list.SetExtendedStyle(LVS_EX_GRIDLINES), static_cast<DWORD>(LVS_EX_FULLROWSELECT));
    EXPECT_EQ(list.GetExtendedStyle(), static_cast<DWORD>(LVS_EX_GRIDLINES));
}

TEST_F(CListCtrlTest, ScrollsEditsAndSortsThroughTheControl) {
    CWnd parent;
    MakeParent(parent);
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_EDITLABELS,
                            CRect(10, 10, 200, 150), &parent, 9));
    list.InsertColumn(0, u"Имя", LVCFMT_LEFT, 120);
    // Rows go in backwards: row 0 is "29" and row 29 is "00". The item data carries the same
    // number, since that is what the sort callback receives.
    for (int i = 0; i < 30; ++i) {
        CString text;
        text.Format(u"%02d", 29 - i);
        list.InsertItem(i, text);
        list.SetItemData(i, static_cast<DWORD_PTR>(29 - i));
    }
    const int page = list.GetCountPerPage();
    ASSERT_GT(page, 0);
    // Fewer than 30 rows must fit, or there would be nothing to scroll and the top index checks
    // below would mean nothing.
    ASSERT_LT(page, 30);
    EXPECT_TRUE(list.EnsureVisible(29, FALSE));
    // With row 29 as the last full row, the first visible one is 30 - page; a page of 7 gives 23.
    EXPECT_EQ(list.GetTopIndex(), 30 - page);
    CRect first;
    list.GetItemRect(0, &first, LVIR_BOUNDS);
    // The distance is in pixels and negative means up, so two row heights take the top index from
    // 30 - page to 28 - page.
    EXPECT_TRUE(list.Scroll(CSize(0, -first.Height() * 2)));
    EXPECT_EQ(list.GetTopIndex(), 28 - page);

    EXPECT_TRUE(list.SortItems([](LPARAM a, LPARAM b, LPARAM) { return static_cast<int>(a - b); }, 0));
    EXPECT_EQ(list.GetItemText(0, 0), CString(u"00"));
    EXPECT_EQ(list.GetItemText(29, 0), CString(u"29"));
    // After the ascending sort, row i holds the number i, so the descending comparison gives the
    // same order whether it is handed item data or row indexes.
    EXPECT_TRUE(list.SortItemsEx([](LPARAM a, LPARAM b, LPARAM) { return static_cast<int>(b - a); }, 0));
    EXPECT_EQ(list.GetItemText(0, 0), CString(u"29"));

    // The rows now run downwards from 29, so row 3 is 29 - 3 = 26, the text expected in the
    // editor.
    CEdit* edit = list.EditLabel(3);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(list.GetEditControl(), edit);
    CString text;
    edit->GetWindowText(text);
    EXPECT_EQ(text, CString(u"26"));
    list.CancelEditLabel();
    EXPECT_EQ(list.GetEditControl(), nullptr);
    EXPECT_TRUE(list.RedrawItems(0, 5));
}

// The label editor handed out is a real CEdit (a temporary wrapper would be a plain CWnd), and an
// editor the application subclassed with an edit class of its own is answered as that object.
TEST_F(CListCtrlTest, TheLabelEditorIsAnEditObject) {
    CWnd parent;
    MakeParent(parent);
    CListCtrl list;
    ASSERT_TRUE(
        list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_EDITLABELS, CRect(0, 0, 200, 150), &parent, 9));
    list.InsertColumn(0, u"Имя", LVCFMT_LEFT, 120);
    list.InsertItem(0, u"Северный");
    EXPECT_EQ(list.GetEditControl(), nullptr);

    CEdit* edit = list.EditLabel(0);
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->IsKindOf(RUNTIME_CLASS(CEdit)));
    // The bare handle is kept because it is tested again after the editor window has been
    // destroyed.
    const HWND editor = edit->GetSafeHwnd();
    EXPECT_EQ(editor, reinterpret_cast<HWND>(list.SendMessage(LVM_GETEDITCONTROL)));
    int start = -1;
    int end = -1;
    edit->GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 8);

    class COwnEdit : public CEdit {};
    COwnEdit own;
    ASSERT_TRUE(own.SubclassWindow(editor));
    EXPECT_EQ(list.GetEditControl(), &own);
    // The object must let go of the window before the edit is cancelled; the lookup then falls
    // back to the wrapper handed out first.
    own.UnsubclassWindow();
    EXPECT_EQ(list.GetEditControl(), edit);

    list.CancelEditLabel();
    EXPECT_FALSE(::IsWindow(editor));
    EXPECT_EQ(list.GetEditControl(), nullptr);
    EXPECT_EQ(list.GetItemText(0, 0), CString(u"Северный"));
}

} // namespace
