/*
 * Checks two things a tree control hands out: the edit control for a label and the image used to
 * drag an item. The editor belongs to the tree and goes away when editing ends, whereas the caller
 * owns the image list. The drag calls work on one shared drag operation and run from BeginDrag to
 * EndDrag.
 */
#include "platform/afx/controls/CTreeCtrl.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/afx/CImageList.h"
#include "tests/platform/afx/controls/AfxControlTest.h"

namespace {

class CTreeCtrlTest : public afxtest::AfxControlTest {};

TEST_F(CTreeCtrlTest, EditorAndDragImageComeFromTheControl) {
    CWnd parent;
    MakeParent(parent);
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_EDITLABELS, CRect(0, 0, 200, 150), &parent, 9));
    HTREEITEM item = tree.InsertItem(u"Северный");
    EXPECT_EQ(tree.GetEditControl(), nullptr);
    CEdit* edit = tree.EditLabel(item);
    ASSERT_NE(edit, nullptr);
    const HWND editor = edit->GetSafeHwnd();
    EXPECT_EQ(editor, reinterpret_cast<HWND>(tree.SendMessage(TVM_GETEDITCONTROL)));
    EXPECT_EQ(tree.GetEditControl(), edit);
    // The wrapper drives the editor: its selection covers the whole label.
    int start = -1;
    int end = -1;
    edit->GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 8);
    // TRUE cancels the edit, so the editor window is destroyed and the label keeps its text.
    EXPECT_TRUE(tree.EndEditLabelNow(TRUE));
    EXPECT_FALSE(IsWindow(editor));
    EXPECT_EQ(tree.GetEditControl(), nullptr);
    EXPECT_EQ(tree.GetItemText(item), u"Северный");

    // The image list is a new object that the caller must delete, hence the unique_ptr.
    std::unique_ptr<CImageList> image(tree.CreateDragImage(item));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetImageCount(), 1);
    EXPECT_EQ(tree.CreateDragImage(nullptr), nullptr);
    EXPECT_TRUE(image->BeginDrag(0, CPoint(2, 2)));
    EXPECT_TRUE(CImageList::DragEnter(&tree, CPoint(10, 10)));
    EXPECT_TRUE(CImageList::DragMove(CPoint(20, 20)));
    EXPECT_TRUE(CImageList::DragShowNolock(FALSE));
    EXPECT_TRUE(CImageList::DragLeave(&tree));
    CImageList::EndDrag();
    // After EndDrag there is no drag left to move, so the call must fail.
    EXPECT_FALSE(CImageList::DragMove(CPoint(0, 0)));
}

} // namespace
