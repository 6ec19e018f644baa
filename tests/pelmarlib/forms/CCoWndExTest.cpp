// The form's tooltip: made over the form's window on first use and wrapping at its width.

#include "pelmarlib/forms/CCoWndEx.h"

#include "pelmarlib/app/PelmarApp.h"
#include "platform/base/crt/Locale.h"
#include "tests/pelmarlib/forms/CoWndTestSupport.h"
#include "tests/platform/afx/AfxTestFixture.h"

namespace {

class CoWndExTest : public afxtest::AfxTest {
protected:
    void TearDown() override {
        AfxTest::TearDown();
        platform::ResetCrtLocale();
    }
    CPelmarApp app;
};

TEST_F(CoWndExTest, TheTooltipWrapsAtTheFormsWidthOverOneAndAHalfAtLeast200) {
    struct Case {
        int width;
        int maxTipWidth;
    };
    const Case cases[] = {{150, 133}, {600, 400}, {200, 133}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        cowndtest::CCoTestForm form;
        // Without a window nothing is made yet.
        EXPECT_EQ(form.GetToolTip()->GetMaxTipWidth(), 0);
        ASSERT_TRUE(form.CreateEx(0, kClass, u"form", WS_POPUP, CRect(0, 0, c.width, 100), nullptr, 0));
        CRect client;
        form.GetClientRect(&client);
        ASSERT_EQ(client.Width(), c.width);
        EXPECT_EQ(form.GetToolTip()->GetMaxTipWidth(), c.maxTipWidth);
        form.DestroyWindow();
    }
}

} // namespace
