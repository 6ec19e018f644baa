// The start page's base: headings and links accumulated as escaped HTML, and no pictures when the
// background resource is missing.

#include "pelmarlib/forms/CxWelcomeForm.h"

#include "pelmarlib/app/PelmarApp.h"
#include "tests/platform/afx/AfxTestFixture.h"

namespace {

class CPlainWelcome : public CxWelcomeForm {
public:
    CPlainWelcome() : CxWelcomeForm(9561u, 9562u, 9563u) {}
    void PostNcDestroy() override {}
};

class CxWelcomeFormTest : public afxtest::AfxTest {
protected:
    CPelmarApp app;
};

TEST_F(CxWelcomeFormTest, HeadingsAndLinksAccumulateEscapedUntilTheListHasAWindow) {
    CPlainWelcome form;
    EXPECT_FALSE(form.HasBackground()); // resources 9562/9563 do not exist
    // The separator has the library's line whatever the form's own pictures are.
    EXPECT_EQ(form.GetSeparatorCtrl().GetImageSize(), CSize(1, 64));
    form.AddTitle(u"Недавние <документы>");
    form.AddRecentLink(u"Клиенты & визиты", u"opendoc:CJClients");
    form.AddRecentBR();
    form.AddTitle(u"");
    EXPECT_EQ(form.GetLinksText(), CString(u"<br><b><u>Недавние &lt;документы&gt;</u></b><br>"
                                           u"<br><a href='opendoc:CJClients'>- Клиенты &amp; визиты</a>"
                                           u"<br>"
                                           u"<br><b><u>&nbsp;</u></b><br>"));
}

} // namespace
