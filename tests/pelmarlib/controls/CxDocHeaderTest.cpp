// The document header: the summary filled from the named controls it covers, the controls' own
// visibility given back, the template from a resource through the data exchange, and its height in
// the floating layout.

#include "pelmarlib/controls/CxDocHeader.h"

#include <memory>
#include <string>
#include <vector>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/controls/CFlatEdit.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/test/TestDriver.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/pelmarlib/controls/StaticTestSupport.h"
#include "tests/pelmarlib/forms/CoWndTestSupport.h"
#include "tests/platform/afx/AfxTestFixture.h"
#include "tests/support/ControlLayout.h"

namespace {

using platform::test::RunUntilIdle;

// Puts a header over named edit controls on a form and checks how the summary text and the
// visibility of the controls change together. The fixture lays out four edits, of which three lie
// under the header, and keeps both the form and the header as shared state. A test makes the
// header, gives it a template and calls Show, which fills the placeholders from the current
// control texts and hides what is covered; Hide or Show(FALSE) gives the earlier visibility back.
// Further tests cover the exchange, the layout height and the interface lookup.
constexpr UINT kHeaderID = 400;
// The id under which one test registers a template resource; another asks for this id plus 99 to
// get a miss.
constexpr UINT kTemplateID = 7450;

class DocHeaderTest : public afxtest::AfxTest {
protected:
    void SetUp() override {
        AfxTest::SetUp();
        ASSERT_NE(MakePopup(form, {50, 50, 450, 300}), nullptr);
        // The form itself has to be visible, since IsWindowVisible also looks at the parents and
        // Visible() would otherwise be false throughout.
        form.ShowWindow(SW_SHOW);
        // Inside the header's rectangle: code, name and a hidden note; outside: the date.
        Edit(u"code", u"K-0042", {10, 10, 110, 30}, 401);
        Edit(u"name", u"Иванов <И.>", {120, 10, 300, 30}, 402);
        // Hidden before a header exists, which gives the tests a control that must stay hidden
        // after the header goes.
        Edit(u"note", u"скрытое", {10, 40, 300, 60}, 403).ShowWindow(SW_HIDE);
        Edit(u"date", u"2026-12-17", {10, 150, 110, 170}, 404);
        RunUntilIdle();
    }
    // The header and the edits are children of the form, so they go before it, and the base
    // fixture comes last.
    void TearDown() override {
        header.DestroyWindow();
        for (auto& e : edits)
            e->DestroyWindow();
        form.DestroyWindow();
        AfxTest::TearDown();
    }
    // The name given here is what a %name% placeholder refers to, and the window text is its
    // value. The controls are held by pointer, so the returned reference stays valid when the
    // vector grows.
    CFlatEdit& Edit(LPCWSTR name, LPCWSTR text, CRect rc, UINT id) {
        edits.push_back(std::make_unique<CFlatEdit>());
        CFlatEdit& e = *edits.back();
        EXPECT_TRUE(e.Create(WS_CHILD | WS_VISIBLE, rc, &form, id));
        e.SetCoWndName(name);
        e.SetWindowText(text);
        return e;
    }
    // The header as a form's template holds it: a hidden static over the controls, re-created by the
    // control in its own class.
    void MakeHeader(CRect rc = CRect(5, 5, 310, 70)) {
        // Created without WS_VISIBLE, so the header is not seen until Show(TRUE).
        HWND h = ::CreateWindowEx(0, u"STATIC", u"", WS_CHILD, rc.left, rc.top, rc.Width(), rc.Height(),
                                  form.m_hWnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kHeaderID)),
                                  nullptr, nullptr);
        ASSERT_TRUE(header.SubclassWindow(h));
        RunUntilIdle();
    }
    bool Visible(UINT id) {
        return ::IsWindowVisible(::GetDlgItem(form.m_hWnd, static_cast<int>(id))) != FALSE;
    }
    CString Text() {
        CString s;
        header.GetWindowText(s);
        return s;
    }

    CPelmarApp app;
    cowndtest::CCoTestForm form;
    std::vector<std::unique_ptr<CFlatEdit>> edits;
    CxDocHeader header;
};

TEST_F(DocHeaderTest, ShowFillsEveryPlaceholderAndHidesTheCoveredControls) {
    MakeHeader();
    // Code, name and the hidden note lie inside; the date starts at 150, below the header's bottom
    // edge at 70. A hidden control counts as covered too.
    EXPECT_EQ(header.GetInsideWindowsMap().GetCount(), 3);
    header.GetTemplate().LoadFromString(u"[BODY]<b>%code%</b> %name% (%code%) %date% %missing%[]");
    header.Show(TRUE);
    EXPECT_TRUE(header.IsWindowVisible());
    // Twice the same value; a control outside the header and an unknown name stay as written; a
    // value's markup is shown as text.
    EXPECT_EQ(Text(), CString(u"<b>K-0042</b> Иванов &lt;И.&gt; (K-0042) %date% %missing%"));
    for (UINT id : {401u, 402u, 403u})
        EXPECT_FALSE(Visible(id)) << id;
    EXPECT_TRUE(Visible(404));

    // Gives back what was remembered and doesn't simply show everything, which is why the note is
    // checked along with the others.
    header.Hide();
    EXPECT_FALSE(header.IsWindowVisible());
    EXPECT_TRUE(Visible(401));
    EXPECT_TRUE(Visible(402));
    EXPECT_FALSE(Visible(403)); // hidden before, hidden after
}

// The visibility must be remembered once, at the change from hidden to shown, and given back once.
TEST_F(DocHeaderTest, RepeatedOrEarlyCallsNeverLoseTheControlsVisibility) {
    MakeHeader();
    header.GetTemplate().LoadFromString(u"[BODY]%code%[]");
    // Hiding a header that never showed leaves the controls alone.
    header.Hide();
    EXPECT_TRUE(Visible(401));
    EXPECT_FALSE(Visible(403));
    // A second Show(TRUE) refreshes the values but keeps what the controls were.
    header.Show(TRUE);
    edits[0]->SetWindowText(u"K-0043");
    // At this moment the header itself has hidden the edits. Remembering their state again would
    // store 401 and 402 as hidden, and Show(FALSE) would then leave them out of sight.
    header.Show(TRUE);
    EXPECT_EQ(Text(), CString(u"K-0043"));
    header.Show(FALSE);
    EXPECT_TRUE(Visible(401));
    EXPECT_TRUE(Visible(402));
    EXPECT_FALSE(Visible(403));
}

// A failed load leaves no template, and Show then writes an empty text over the old one, so stale
// content doesn't stay in view.
TEST_F(DocHeaderTest, WithoutATemplateTheSummaryIsEmpty) {
    MakeHeader();
    EXPECT_FALSE(header.LoadTemplate(kTemplateID + 99));
    header.SetWindowText(u"прежний");
    header.Show(TRUE);
    EXPECT_EQ(Text(), CString(u""));
}

TEST_F(DocHeaderTest, DataExchangeLoadsTheTemplateOnlyWhenLoading) {
    const std::string page = "[BODY]Client %code%[]";
    HINSTANCE module =
        platform::RegisterResourceModule(u"docheader-test", platform::ResourceModuleKind::Program);
    ASSERT_TRUE(platform::RegisterResourceCopy(module, RT_HTML, MAKEINTRESOURCE(kTemplateID), page.data(),
                                               static_cast<DWORD>(page.size()), false));
    HWND h = ::CreateWindowEx(0, u"STATIC", u"", WS_CHILD, 5, 5, 305, 65, form.m_hWnd,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(kHeaderID)), nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    // TRUE is the saving direction: DX returns 0 and doesn't bind the control, so the header still
    // has no window.
    CDataExchange save(&form, TRUE);
    EXPECT_EQ(header.DX(&save, kHeaderID, kTemplateID), 0);
    EXPECT_EQ(header.m_hWnd, nullptr);
    CDataExchange load(&form, FALSE);
    EXPECT_NE(header.DX(&load, kHeaderID, kTemplateID), 0);
    RunUntilIdle();
    // Bound, then re-created in its own class at once.
    ASSERT_NE(header.m_hWnd, nullptr);
    // The dialog id must survive the re-creation, or lookups by id on the form would stop finding
    // the header.
    EXPECT_EQ(::GetDlgItem(form.m_hWnd, static_cast<int>(kHeaderID)), header.m_hWnd);
    header.Show(TRUE);
    EXPECT_EQ(Text(), CString(u"Client K-0042"));
    platform::UnregisterResourceModule(module);
}

// The layout asks the header for its height, which depends on the filled text, so Show has to run
// before each measurement.
TEST_F(DocHeaderTest, TheLayoutGivesItTheHeightOfItsFilledText) {
    MakeHeader();
    header.GetTemplate().LoadFromString(u"[BODY]%name%<br>%code%<br>%code%<br>%code%[]");
    header.Show(TRUE);
    auto* layout = static_cast<CFloatCtrlEX*>(header.GetBaseClass(idFloatCtrlEX));
    ASSERT_NE(layout, nullptr);
    CRect rc(5, 5, 310, 70);
    // The rectangle is changed in place and takes the header's minimum height; four lines need
    // more than 40.
    layout->RecalcItemRect(rc);
    const int tall = rc.Height();
    EXPECT_EQ(tall, header.GetMinHeight());
    EXPECT_GT(tall, 40);
    // One line in place of four. The second Show fills the new body, and the same rectangle must
    // then shrink, with its top edge still at 5.
    header.GetTemplate().SetTemplate(u"BODY", u"%code%");
    header.Show(TRUE);
    layout->RecalcItemRect(rc);
    EXPECT_LT(rc.Height(), tall);
    EXPECT_EQ(rc.top, 5);
}

TEST_F(DocHeaderTest, AnswersItsInterfaces) {
    // The lookup returns an untyped pointer, so the address must be that of the very base asked
    // for. With several bases these addresses can differ within one object, hence the casts in the
    // table. The base class is reached through CCoWnd, and an unknown id gives null.
    struct Case {
        UINT id;
        void* expected;
    } cases[] = {
        {idDocHeader, &header},
        {idHTMLStatic, &header},
        {idCxStatic, static_cast<CWnd*>(&header)},
        {idCoWnd, static_cast<CCoWnd*>(&header)},
        {idFloatCtrlEX, static_cast<CFloatCtrlEX*>(&header)},
        {idBaseClass, static_cast<CBaseClass*>(static_cast<CCoWnd*>(&header))},
        {4242, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(header.GetBaseClass(c.id), c.expected) << c.id;
    EXPECT_TRUE(header.IsKindOf(RUNTIME_CLASS(CxStatic)));
}

TEST_F(DocHeaderTest, PictureOfAHeaderOverItsControls) {
    form.MoveWindow(0, 0, 340, 200);
    MakeHeader(CRect(5, 5, 310, 70));
    header.GetTemplate().LoadFromString(
        u"[BODY]<table><tr><td><b>Код клиента:</b></td><td>%code%</td></tr>"
        u"<tr><td><b>Имя:</b></td><td><font color=blue>%name%</font></td></tr></table>[]");
    header.Show(TRUE);
    // Lets the pending painting finish before the window is checked and saved as a picture.
    RunUntilIdle();
    ExpectDrawnWindowSound(form.m_hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(
        form.m_hWnd, (statictest::PictureFolder() / "CxDocHeader.png").string().c_str()));
}

} // namespace
