/*
 * Checks that a static control made for icons keeps the one it is given: setting answers the
 * previous icon, here none, and asking for a bitmap gives null. Created without an id, it reports
 * 0xFFFF.
 */
#include "platform/afx/controls/CStatic.h"

#include <gtest/gtest.h>

#include "tests/platform/afx/controls/AfxControlTest.h"

namespace {

class CStaticTest : public afxtest::AfxControlTest {};

TEST_F(CStaticTest, IconsGoThroughTheControl) {
    CWnd parent;
    MakeParent(parent);
    CStatic s;
    ASSERT_TRUE(s.Create(u"", WS_CHILD | WS_VISIBLE | SS_ICON, CRect(10, 10, 50, 50), &parent));
    HICON icon = LoadIcon(nullptr, IDI_APPLICATION);
    EXPECT_EQ(s.SetIcon(icon), nullptr);
    EXPECT_EQ(s.GetIcon(), icon);
    EXPECT_EQ(s.GetBitmap(), nullptr);
    EXPECT_EQ(s.GetDlgCtrlID(), 0xFFFF);
    EXPECT_TRUE(s.IsKindOf(RUNTIME_CLASS(CStatic)));
}

} // namespace
