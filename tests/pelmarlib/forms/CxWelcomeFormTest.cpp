// The start page's base: headings and links accumulated as escaped HTML, no pictures when the
// background resource is missing, and the list and its separator in a derived form that binds them.

#include "pelmarlib/forms/CxWelcomeForm.h"

#include "pelmarlib/app/PelmarApp.h"
#include "platform/afx/CDialog.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/dialog/Dialog.h"
#include "tests/pelmarlib/app/PelmarAppWindowFixture.h"
#include "tests/platform/afx/AfxTestFixture.h"

#include <iterator>

namespace {

// A start page collects headings and links as HTML text and passes them to a list control once one
// is bound. The first test uses a form without a window and compares the accumulated text. The
// second creates a derived form in a real main window, where the data exchange binds the list and
// separator, and checks that added links reach the list and stretch the separator.
constexpr UINT kLinkedDlg = 9564;
constexpr int kLinks = 101;
constexpr int kSeparator = 102;

// 0x0082 is the predefined window class atom for static controls. The list comes to life as a
// plain static that the exchange then attaches to m_wndLinks.
const DLGITEMTEMPLATE kLinkedItems[] = {
    {MAKEINTATOM(0x0082), u"", kSeparator, WS_CHILD | WS_VISIBLE, 0, 4, 10, 1, 20},
    {MAKEINTATOM(0x0082), u"", kLinks, WS_CHILD | WS_VISIBLE, 0, 10, 8, 140, 100},
};
const DLGTEMPLATE kLinked{.style = WS_CHILD,
                          .exStyle = 0,
                          .x = 0,
                          .y = 0,
                          .cx = 200,
                          .cy = 120,
                          .caption = u"",
                          .fontName = u"MS Shell Dlg",
                          .pointSize = 8,
                          .items = kLinkedItems,
                          .itemCount = std::size(kLinkedItems)};
const platform::DialogRegistration s_linked(u"pelmarlib_tests", platform::ResourceModuleKind::Program,
                                            kLinkedDlg, kLinked);

// A form whose template has the list and the separator; it deletes itself with its window.
class CLinkedWelcome : public CxWelcomeForm {
public:
    CLinkedWelcome() : CxWelcomeForm(kLinkedDlg, 9562u, 9563u) {}

protected:
    void DoDataExchange(CDataExchange* pDX) override {
        CxWelcomeForm::DoDataExchange(pDX);
        DDX_Control(pDX, kLinks, m_wndLinks);
        DDX_Control(pDX, kSeparator, m_wndSeparator);
    }
};

class CPlainWelcome : public CxWelcomeForm {
public:
    CPlainWelcome() : CxWelcomeForm(9561u, 9562u, 9563u) {}
    // The object lives on the stack, so nothing may delete it when a window is destroyed.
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
    // A title gives a break, the bold underlined text and another break; a link gives a break and
    // an anchor whose text starts with a dash. AddRecentBR adds the lone break between them. The
    // empty title becomes a non-breaking space, so the line keeps its height.
    EXPECT_EQ(form.GetLinksText(), CString(u"<br><b><u>Недавние &lt;документы&gt;</u></b><br>"
                                           u"<br><a href='opendoc:CJClients'>- Клиенты &amp; визиты</a>"
                                           u"<br>"
                                           u"<br><b><u>&nbsp;</u></b><br>"));
}

class CxWelcomeFormWindowTest : public appwin::PelmarAppWindowTest {};

TEST_F(CxWelcomeFormWindowTest, ABoundListShowsItsLinksWithTheSeparatorAsTallAsThem) {
    // No delete follows, because the form deletes itself when its window is destroyed at the end
    // of the test.
    auto* form = new CLinkedWelcome;
    ASSERT_TRUE(
        form->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), m_main, 1, nullptr));
    form->OnInitialUpdate();
    CHTMLStatic& links = form->GetLinksCtrl();
    CxStatic& separator = form->GetSeparatorCtrl();
    ASSERT_NE(links.GetSafeHwnd(), nullptr);
    ASSERT_NE(separator.GetSafeHwnd(), nullptr);
    EXPECT_EQ(separator.GetImageSize(), CSize(1, 64));
    auto heightOf = [](CWnd& w) {
        CRect rc;
        w.GetWindowRect(&rc);
        return rc.Height();
    };
    // Taken before any text is added, so the final comparison shows growth caused by the links and
    // not by the template's size.
    const int before = heightOf(separator);
    form->AddTitle(u"Недавние документы");
    form->AddRecentLink(u"Клиенты", u"opendoc:CJClients");
    form->AddRecentLink(u"Ежедневные формы", u"opendoc:CDailyForms");
    CString shown;
    links.GetWindowText(shown);
    EXPECT_EQ(shown, form->GetLinksText());
    CRect line;
    separator.GetWindowRect(&line);
    EXPECT_EQ(line.Width(), 1);
    // The separator follows the height of the list's content plus 20 pixels: content 60 high would
    // give a line of 80. Its width stays at the image's single pixel.
    EXPECT_EQ(line.Height(), links.GetItemHeight(-1) + 20);
    EXPECT_GT(line.Height(), before);
    // After this call form, links and separator all refer to a deleted object.
    form->DestroyWindow();
}

} // namespace
