#include "platform/afx/controls/CStatic.h"

#include <gtest/gtest.h>

#include "tests/platform/afx/AfxTestFixture.h"

namespace {

class CStaticTest : public afxtest::AfxTest {};

TEST_F(CStaticTest, IconsGoThroughTheControl) {
    CWnd parent;
    MakePopup(parent);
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
