// The multi-line fields a container creates in place: where the window goes, its style and frame,
// Enter as a new line, and the interfaces the rich edit offers.

#include "pelmarlib/controls/CInplacedMultiLineEdit.h"

#include "pelmarlib/app/PelmarApp.h"
#include "platform/win/test/TestDriver.h"
#include "tests/pelmarlib/forms/CoWndTestSupport.h"
#include "tests/platform/afx/AfxTestFixture.h"

namespace {

using platform::test::RunUntilIdle;

// A visible form with one child page gives the fields two possible parents, so a test can tell
// which one was chosen.
class InplacedMultiLineTest : public afxtest::AfxTest {
protected:
    void SetUp() override {
        AfxTest::SetUp();
        ASSERT_NE(MakePopup(form, {100, 100, 500, 400}), nullptr);
        form.ShowWindow(SW_SHOW);
        ASSERT_NE(MakeChild(page, form, 7, {0, 0, 300, 200}), nullptr);
    }
    void TearDown() override {
        // page is a child window of form, so it is destroyed while its parent still exists.
        page.DestroyWindow();
        form.DestroyWindow();
        AfxTest::TearDown();
    }

    // What a container checks once the field exists.
    static void ExpectCreatedIn(CWnd& field, CWnd& parent, UINT id, DWORD style) {
        ASSERT_TRUE(::IsWindow(field.m_hWnd));
        EXPECT_EQ(::GetParent(field.m_hWnd), parent.m_hWnd);
        EXPECT_EQ(static_cast<UINT>(::GetDlgCtrlID(field.m_hWnd)), id);
        // Only the requested bits are compared, so extra styles on the window pass; a test that
        // needs a bit to be absent must check that itself.
        EXPECT_EQ(field.GetStyle() & style, style);
        EXPECT_NE(field.GetExStyle() & WS_EX_CLIENTEDGE, 0u);
        CRect rc;
        field.GetWindowRect(&rc);
        parent.ScreenToClient(&rc);
        // The field starts as a single pixel at the parent's client origin, so whoever creates it
        // must size it before use.
        EXPECT_EQ(rc, CRect(0, 0, 1, 1));
    }

    CPelmarApp app;
    cowndtest::CCoTestForm form;
    cowndtest::CCoTestWnd page{kCoWndDialog};
};

TEST_F(InplacedMultiLineTest, FlatEditGoesIntoTheGivenWindowElseTheCoParentsWithBothBars) {
    CInplacedMultiLineEdit inPage;
    ASSERT_EQ(inPage.CreateInplaceWindow(&form, &page), 1);
    ExpectCreatedIn(inPage, page, kInplacedMultiLineNoID, kInplacedMultiLineStyle);

    CInplacedMultiLineEdit inForm(42, WS_CHILD | ES_MULTILINE);
    ASSERT_EQ(inForm.CreateInplaceWindow(&form, nullptr), 1);
    ExpectCreatedIn(inForm, form, 42, WS_CHILD | ES_MULTILINE);
    // The constructor was given no WS_VISIBLE, so the field must stay hidden; ExpectCreatedIn
    // would not notice an added bit.
    EXPECT_EQ(inForm.GetStyle() & WS_VISIBLE, 0u);

    // Nowhere to go: no window is made.
    CInplacedMultiLineEdit nowhere;
    EXPECT_EQ(nowhere.CreateInplaceWindow(nullptr, nullptr), 0);
    EXPECT_EQ(nowhere.m_hWnd, nullptr);
}

TEST_F(InplacedMultiLineTest, EnterInTheFlatEditStartsANewLine) {
    CInplacedMultiLineEdit edit;
    ASSERT_EQ(edit.CreateInplaceWindow(&form, &page), 1);
    // Gives the one-pixel field room for two lines; the focus set next decides where the simulated
    // keys go.
    edit.MoveWindow(10, 10, 200, 100);
    edit.SetFocus();
    platform::test::TypeText(u"one");
    platform::test::PressKey(VK_RETURN);
    platform::test::TypeText(u"two");
    RunUntilIdle();
    CString text;
    edit.GetWindowText(text);
    // Enter is stored as a carriage return and a line feed, so the text is 8 characters long while
    // the control counts two lines.
    EXPECT_EQ(text, CString(u"one\r\ntwo"));
    EXPECT_EQ(edit.GetLineCount(), 2);
    // Still the flat edit underneath.
    EXPECT_EQ(edit.GetBaseClass(idFlatEdit), static_cast<CWnd*>(&edit));
}

TEST_F(InplacedMultiLineTest, RichEditVariantTakesNewCreateDataAndAnswersItsIds) {
    CInplacedMultiLineEditRE rich;
    // Replaces the id and style while there is no window yet; CreateInplaceWindow then builds the
    // field from these values.
    rich.SetInplaceCreateData(55, WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_WANTRETURN);
    ASSERT_EQ(rich.CreateInplaceWindow(&form, nullptr), 1);
    ExpectCreatedIn(rich, form, 55, WS_CHILD | WS_VISIBLE | ES_MULTILINE);

    struct Case {
        UINT id;
        // Compared as a raw address: a cast to a base class can shift the pointer, so each
        // expected value is first cast to the exact base its id must return. Using the CWnd
        // address for idCoWnd could fail although the object is the same.
        void* expected;
    } cases[] = {
        {idInplacedMultiLineEditRE, &rich},
        {idRichEditCtrl, static_cast<CWnd*>(&rich)},
        {idRichEditCtrl2, static_cast<CWnd*>(&rich)},
        {idCoWnd, static_cast<CCoWnd*>(&rich)},
        {idBaseClass, static_cast<CBaseClass*>(&rich)},
        {idCxEditControl, nullptr},
        {idConnectedItem, nullptr},
        {idFlatEdit, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rich.GetBaseClass(c.id), c.expected) << c.id;

    // The plain rich edit does not answer the in-place id.
    CxRichEditCtrl plain;
    EXPECT_EQ(plain.GetBaseClass(idInplacedMultiLineEditRE), nullptr);
    EXPECT_EQ(plain.GetBaseClass(idRichEditCtrl), static_cast<CWnd*>(&plain));
    // Tests for equality rather than masking, so any further flag would fail here.
    EXPECT_EQ(plain.GetCoWndFlags(), kCoWndControl | kCoWndEditControl);
}

} // namespace
