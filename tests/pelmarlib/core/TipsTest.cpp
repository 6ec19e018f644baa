// Error and information tips: the tooltip of the nearest form with tips above the control, the
// title and the filled format, activation through the co-windows, and the exchange's failure.

#include "pelmarlib/core/Tips.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/html/CPPToolTip.h"
#include "platform/base/crt/Locale.h"
#include "tests/pelmarlib/html/ToolTipTestSupport.h"
#include "tests/pelmarlib/forms/CoWndTestSupport.h"
#include "tests/platform/afx/AfxTestFixture.h"

namespace {

using cowndtest::CCoTestForm;
using cowndtest::CCoTestWnd;

class TipsTest : public afxtest::AfxTest {
protected:
    // Two routes are built: control and other are plain windows directly on the form, while edit
    // reaches the form through page. The focus is put on other, so a tip that moves it can be told
    // from one that does not.
    void SetUp() override {
        AfxTest::SetUp();
        ASSERT_NE(MakePopup(form), nullptr);
        form.ShowWindow(SW_SHOW);
        ASSERT_NE(MakeChild(control, form, 10, {10, 10, 100, 30}), nullptr);
        ASSERT_NE(MakeChild(other, form, 11, {10, 40, 100, 60}), nullptr);
        // A page without tips of its own between the form and an edit.
        ASSERT_NE(MakeChild(page, form, 12, {110, 10, 290, 190}), nullptr);
        ASSERT_NE(MakeChild(edit, page, 13), nullptr);
        // The co-window chain is linked by hand, edit to page to form, and the search for a
        // tooltip climbs these links.
        page.SetCoParent(&form);
        edit.SetCoParent(&page);
        other.SetFocus();
    }
    void TearDown() override {
        form.DestroyWindow();
        AfxTest::TearDown();
        platform::ResetCrtLocale();
    }
    CString Shown() {
        // The fades are run to their end first, so the text is read from a tip in its settled
        // state.
        tooltiptest::FinishFades();
        return form.GetToolTip()->GetShownText();
    }

    // Declared first, so the application is built before the windows and destroyed after them.
    CPelmarApp app;
    CCoTestForm form;
    CWnd control; // no co-window of its own
    CWnd other;
    CCoTestWnd page{kCoWndDialog};
    CCoTestWnd edit;
};

TEST_F(TipsTest, TheErrorTipFillsTheFormatUnderTheTitleAndFocusesTheControl) {
    // The spaces and the colon around the name are trimmed before it fills the format, so "  Name:
    // " shows as "Name".
    ShowErrorTip(&control, u"Field %s is wrong", u"  Name: ");
    EXPECT_EQ(Shown(), PrepareToolTipText(u"Ошибка\nField Name is wrong", FALSE));
    // A name filling the format is text; a bare "%s" passes the caller's markup as it is.
    ShowErrorTip(&control, u"Field <b>%s</b> is wrong", u"<i>Name");
    EXPECT_EQ(Shown(), PrepareToolTipText(u"Ошибка\nField <b>&lt;i&gt;Name</b> is wrong", FALSE));
    ShowErrorTip(&control, u"%s", u"Value <b>wrong</b>");
    EXPECT_EQ(Shown(), PrepareToolTipText(u"Ошибка\nValue <b>wrong</b>", FALSE));
    EXPECT_EQ(form.GetToolTip()->GetMaxTipWidth(), 300);
    EXPECT_EQ(::GetFocus(), control.m_hWnd);
}

TEST_F(TipsTest, TheTitleIsTranslated) {
    app.MapString(u"Ошибка", u"Error");
    ShowErrorTip(&control, u"%s", u"Bad");
    EXPECT_EQ(Shown(), PrepareToolTipText(u"Error\nBad", FALSE));
}

TEST_F(TipsTest, TheTooltipIsFoundUpTheCoParentsAndTheControlActivatedThroughThem) {
    ShowErrorTip(&edit, u"%s", u"Date");
    EXPECT_EQ(Shown(), PrepareToolTipText(u"Ошибка\nDate", FALSE));
    // Each co-window records the child that the activation came through: edit has none, page gets
    // edit, and form gets page.
    EXPECT_EQ(edit.activatedWith, std::vector<CCoWnd*>{nullptr});
    EXPECT_EQ(page.activatedWith, std::vector<CCoWnd*>{&edit});
    EXPECT_EQ(form.activatedWith, std::vector<CCoWnd*>{&page});
    EXPECT_EQ(::GetFocus(), edit.m_hWnd);
}

TEST_F(TipsTest, WithoutAFormWithTipsNothingIsShownAndTheFocusStays) {
    CCoTestWnd box(kCoWndDialog); // a co-window without tips, not under the form
    ASSERT_NE(MakePopup(box, {400, 100, 600, 300}), nullptr);
    CCoTestWnd inside;
    ASSERT_NE(MakeChild(inside, box, 20), nullptr);
    inside.SetCoParent(&box);
    CWnd bare; // a window with no co-window anywhere above
    ASSERT_NE(MakePopup(bare, {400, 400, 600, 500}), nullptr);
    CWnd bareChild;
    ASSERT_NE(MakeChild(bareChild, bare, 21), nullptr);
    // The focus is set again after the new windows are made, so the checks in the loop start from
    // a known place.
    other.SetFocus();
    // The cast gives both list entries the same pointer type, which the initializer list needs.
    for (CWnd* w : {static_cast<CWnd*>(&inside), &bareChild}) {
        ShowErrorTip(w, u"%s", u"Name");
        ShowTip(w, u"Hint");
        EXPECT_FALSE(form.GetToolTip()->IsShown());
        EXPECT_EQ(::GetFocus(), other.m_hWnd);
    }
    // Without a tip the co-window must not be activated either, just as the focus must not move.
    EXPECT_TRUE(inside.activatedWith.empty());
    box.DestroyWindow();
    bare.DestroyWindow();
}

TEST_F(TipsTest, APlainTipHasNoTitleAndLeavesTheFocus) {
    ShowTip(&control, u"Hint\nmore");
    EXPECT_EQ(Shown(), PrepareToolTipText(u"Hint\nmore", FALSE));
    EXPECT_EQ(::GetFocus(), other.m_hWnd);
}

TEST_F(TipsTest, TheRequiredTipNamesTheFieldAsItIs) {
    struct Case {
        const char16_t* title;
        const char16_t* shown; // the title as text in the tip's HTML
    };
    // The title is put in as plain text: its colon is kept, unlike the name given to ShowErrorTip,
    // "%s" is not taken as a format, and markup characters are escaped.
    const Case cases[] = {{u"Фамилия", u"Фамилия"},
                          {u"Доля 100%s:", u"Доля 100%s:"},
                          {u"<Код> & имя", u"&lt;Код&gt; &amp; имя"}};
    for (const Case& c : cases) {
        const char16_t* title = c.title;
        SCOPED_TRACE(CString(title));
        // Put back in each round, so the focus check at the end proves that this call moved it.
        other.SetFocus();
        ShowRequiredTip(&control, title);
        CString expected(u"Ошибка\nОбязательное поле <b>'");
        expected += c.shown;
        // Joined piece by piece rather than formatted, because a title may itself contain "%s".
        expected += u"'</b> не заполнено или содержит ошибочное значение.\nПроверьте его значение и "
                    u"попробуйте сохранить данные еще раз.";
        EXPECT_EQ(Shown(), PrepareToolTipText(expected, FALSE));
        EXPECT_EQ(::GetFocus(), control.m_hWnd);
    }
}

TEST_F(TipsTest, SetCtrlFocusGoesThroughTheCoWindowWhenThereIsOne) {
    SetCtrlFocus(&edit);
    EXPECT_EQ(page.activatedWith, std::vector<CCoWnd*>{&edit});
    EXPECT_EQ(::GetFocus(), edit.m_hWnd);
    SetCtrlFocus(&control);
    EXPECT_EQ(::GetFocus(), control.m_hWnd);
    SetCtrlFocus(nullptr);
    // A null control leaves the focus where the previous call put it.
    EXPECT_EQ(::GetFocus(), control.m_hWnd);
}

TEST_F(TipsTest, DXFailEndsTheExchangeAfterTheTip) {
    bool after = false;
    // UpdateData runs this callback, so DXFail is called in the middle of a real exchange.
    form.exchange = [&](CDataExchange* pDX) {
        if (pDX->m_bSaveAndValidate) {
            DXFail(pDX, &edit, u"Wrong value");
            // Not reached: DXFail leaves the exchange by an exception, which UpdateData turns into
            // a FALSE result. Code after DXFail can therefore rely on the value being valid.
            after = true;
        }
    };
    EXPECT_FALSE(form.UpdateData(TRUE));
    EXPECT_FALSE(after);
    EXPECT_EQ(Shown(), PrepareToolTipText(u"Ошибка\nWrong value", FALSE));
    EXPECT_EQ(::GetFocus(), edit.m_hWnd);
}

} // namespace
