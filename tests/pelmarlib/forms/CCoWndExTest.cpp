// The form's tooltip and control tips, the close confirmation and the anchored layout.

#include "pelmarlib/forms/CCoWndEx.h"

#include "pelmarlib/app/PelmarApp.h"
#include "platform/afx/controls/CButton.h"
#include "platform/base/crt/Locale.h"
#include "platform/win/test/ModalScript.h"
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
    // The width is raised to 200 before it is divided by 1.5, and the fraction is dropped: 150
    // counts as 200 and gives 133, while 600 gives 400.
    const Case cases[] = {{150, 133}, {600, 400}, {200, 133}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        cowndtest::CCoTestForm form;
        // Without a window nothing is made yet.
        EXPECT_EQ(form.GetToolTip()->GetMaxTipWidth(), 0);
        // A popup without a border has a client area as wide as the window, which the check below
        // confirms; with a frame the expected tip widths would be off.
        ASSERT_TRUE(form.CreateEx(0, kClass, u"form", WS_POPUP, CRect(0, 0, c.width, 100), nullptr, 0));
        CRect client;
        form.GetClientRect(&client);
        ASSERT_EQ(client.Width(), c.width);
        EXPECT_EQ(form.GetToolTip()->GetMaxTipWidth(), c.maxTipWidth);
        form.DestroyWindow();
    }
}

using CFloatingCtrl = CCoWndEx::CFloatingCtrl;

// A 400 x 300 form at (100, 100) without borders, so client and window coordinates agree.
class LayoutTest : public CoWndExTest {
protected:
    void SetUp() override {
        CoWndExTest::SetUp();
        ASSERT_NE(MakePopup(form, {100, 100, 500, 400}), nullptr);
    }
    void TearDown() override {
        // The children go while their parent still exists. A test may have destroyed one of them
        // already, as the one with the missing control does.
        for (auto& c : controls)
            c->DestroyWindow();
        form.DestroyWindow();
        CoWndExTest::TearDown();
    }
    // Each control lives in its own allocation, so a returned reference stays valid when the
    // vector grows for the next one.
    CWnd& Control(UINT id, RECT r) {
        controls.push_back(std::make_unique<CWnd>());
        MakeChild(*controls.back(), form, id, r);
        return *controls.back();
    }
    // Window rectangles are in screen coordinates; converted to the form's client area they
    // compare directly with the rectangles given to Control.
    CRect ClientRect(CWnd& w) {
        CRect r;
        w.GetWindowRect(&r);
        form.ScreenToClient(&r);
        return r;
    }
    // The top left corner stays at (100, 100), so only the right and bottom edges move.
    // OnFloatingSaveStart must have run before, since the layout works from the positions measured
    // there.
    void Resize(int width, int height) {
        form.MoveWindow(100, 100, width, height);
        form.OnFloatingSize(nullptr);
    }
    cowndtest::CCoTestForm form;
    std::vector<std::unique_ptr<CWnd>> controls;
};

// As the cases show, bit 1 ties the control to the top, 2 to the bottom, 4 to the left and 8 to
// the right. Two opposite bits stretch it, which is why 0xD (8 + 4 + 1) keeps to the top and grows
// in width.
TEST_F(LayoutTest, AnchorBitsMoveOrStretchTheControlWithTheFormsEdges) {
    struct Case {
        DWORD flags;
        // A multiple of the starting width; 0 sets no limit, so in the first case the width
        // doubles from 100 to 200.
        double maxWidth;
        int width, height; // the form's new size
        CRect expected;
    };
    // The control starts at (10, 10, 110, 60), and most cases grow the form from 400 x 300 to 500
    // x 350. With 0xF and 1.5 the width would become 200 but is held at 100 * 1.5 = 150, so the
    // right edge ends at 160, while the height goes from 50 to 100. With the form at 350 the width
    // would shrink to 50 but stays 100. Without any bits the control stays put, as with 0x5.
    const Case cases[] = {
        {0xD, 0, 500, 350, {10, 10, 210, 60}},    // top, stretched across
        {0xE, 0, 500, 350, {10, 60, 210, 110}},   // bottom, stretched across
        {0xF, 1.5, 500, 350, {10, 10, 160, 110}}, // never wider than 1.5 times
        {0xF, 1.5, 350, 300, {10, 10, 110, 60}},  // never narrower than at start
        {0x5, 0, 500, 350, {10, 10, 110, 60}},    // top-left: stays
        {0xA, 0, 500, 350, {110, 60, 210, 110}},  // bottom-right: moves with both
        {0x10, 0, 500, 350, {10, 60, 110, 110}},  // keeps its height and follows the bottom
        {0x1A, 0, 500, 350, {110, 60, 210, 110}}, // the same with the bottom bit: as bottom-right
        {0x1E, 0, 500, 350, {10, 60, 210, 110}},  // ... and stretched across
        {0x0, 0, 500, 350, {10, 10, 110, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.flags << " " << std::dec << c.width);
        // A form for each case, since entries and measured positions stay with the form they were
        // given to.
        cowndtest::CCoTestForm one;
        ASSERT_NE(MakePopup(one, {100, 100, 500, 400}), nullptr);
        CWnd ctl;
        MakeChild(ctl, one, 1001, {10, 10, 110, 60});
        one.RegisterFloatCtrl(new CFloatingCtrl(1001, c.flags, c.maxWidth, 0, 0));
        // The order matters: entries are registered first, then measured here at the starting
        // size, and only then may the form be resized and the layout run.
        one.OnFloatingSaveStart(nullptr);
        one.MoveWindow(100, 100, c.width, c.height);
        one.OnFloatingSize(nullptr);
        CRect r;
        ctl.GetWindowRect(&r);
        one.ScreenToClient(&r);
        EXPECT_EQ(r, c.expected);
        ctl.DestroyWindow();
        one.DestroyWindow();
    }
}

// The form's middle moves from 200 to 300 as the width goes from 400 to 600. The left control's
// right edge moves with it from 190 to 290 and the right control's left edge from 210 to 310, so
// the gap of 20 stays. The right control's other edge follows the form, from 390 to 590.
TEST_F(LayoutTest, AGuidePointAtTheMiddleSplitsTheWidthBetweenTwoControls) {
    CWnd& left = Control(1001, {10, 10, 190, 60});
    CWnd& right = Control(1002, {210, 10, 390, 60});
    // An entry without a control: a point at half the width and half the height of the form, to
    // which other entries can tie an edge.
    CFloatingCtrl* middle = form.RegisterFloatCtrl(new CFloatingCtrl(0.5, 0.5, 0, 0, 0, 0));
    // Of the four pointers the first is the neighbour for the left edge and the third the one for
    // the right edge; with null the edge follows the form according to the flags.
    form.RegisterFloatCtrl(new CFloatingCtrl(1001, 0xD, nullptr, nullptr, middle, nullptr));
    form.RegisterFloatCtrl(new CFloatingCtrl(1002, 0xD, middle, nullptr, nullptr, nullptr));
    form.OnFloatingSaveStart(nullptr);
    Resize(600, 300);
    EXPECT_EQ(ClientRect(left), CRect(10, 10, 290, 60));
    EXPECT_EQ(ClientRect(right), CRect(310, 10, 590, 60));
}

// The test registers nothing for these three controls: OnFloatingSaveStart brings entries for
// certain ids and keeps those whose control exists. The form grows by 50 x 20, so the header gets
// wider only (110 to 160), the body also higher (200 to 220), and the info bar higher only (300 to
// 320).
TEST_F(LayoutTest, StandardEntriesStayOnlyForControlsTheFormHas) {
    CWnd& header = Control(5167, {10, 10, 110, 30});
    CWnd& body = Control(5505, {10, 40, 110, 200});
    CWnd& info = Control(kIdInfoBar, {0, 0, 8, 300});
    form.OnFloatingSaveStart(nullptr);
    ASSERT_EQ(form.GetFloatingEntries().GetSize(), 3);
    Resize(450, 320);
    EXPECT_EQ(ClientRect(header), CRect(10, 10, 160, 30));
    EXPECT_EQ(ClientRect(body), CRect(10, 40, 160, 220));
    EXPECT_EQ(ClientRect(info), CRect(0, 0, 8, 320));

    cowndtest::CCoTestForm bare;
    MakePopup(bare);
    bare.RegisterFloatCtrl(new CFloatingCtrl(0.5, 0.5, 0, 0, 0, 0));
    bare.OnFloatingSaveStart(nullptr);
    // The guide point has no control to look for and is kept; the standard entries are gone, as
    // this form has none of their controls.
    EXPECT_EQ(bare.GetFloatingEntries().GetSize(), 1);
    bare.DestroyWindow();
}

// The starting 400 x 300 is the smallest size, and a smaller proposal is corrected at the edge
// being dragged. Dragging the left edge to a width of 150 keeps the right edge at 350 and puts the
// left one at 350 - 400 = -50; dragging the right edge keeps 200 and gives 600. Heights work alike
// with 300, and a corner corrects both directions. The last case, 600 x 400, is large enough and
// stays as proposed.
TEST_F(LayoutTest, SizingBelowTheInitialSizeKeepsTheOppositeEdge) {
    struct Case {
        UINT edge;
        RECT proposed;
        RECT expected;
    };
    // The form starts 400 x 300.
    const Case cases[] = {
        {WMSZ_LEFT, {200, 100, 350, 400}, {-50, 100, 350, 400}},
        {WMSZ_BOTTOMLEFT, {200, 100, 350, 400}, {-50, 100, 350, 400}},
        {WMSZ_RIGHT, {200, 100, 350, 400}, {200, 100, 600, 400}},
        {WMSZ_TOP, {100, 300, 500, 400}, {100, 100, 500, 400}},
        {WMSZ_BOTTOM, {100, 300, 500, 400}, {100, 300, 500, 600}},
        {WMSZ_TOPLEFT, {300, 300, 500, 400}, {100, 100, 500, 400}},
        {WMSZ_RIGHT, {100, 100, 700, 500}, {100, 100, 700, 500}},
    };
    RECT before = {0, 0, 10, 10};
    form.OnFloatingSizing(WMSZ_LEFT, &before);
    EXPECT_EQ(CRect(before), CRect(0, 0, 10, 10)) << "nothing before the layout started";
    form.OnFloatingSaveStart(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        RECT r = c.proposed;
        form.OnFloatingSizing(c.edge, &r);
        EXPECT_EQ(CRect(r), CRect(c.expected));
    }
}

TEST_F(LayoutTest, AMovedControlIsMeasuredAgainAndAMissingOneIsSkipped) {
    CWnd& ctl = Control(1001, {10, 10, 110, 60});
    CWnd& gone = Control(1002, {10, 100, 110, 160});
    form.RegisterFloatCtrl(new CFloatingCtrl(1001, 0xD));
    form.RegisterFloatCtrl(new CFloatingCtrl(1002, 0xF));
    form.OnFloatingSaveStart(nullptr);
    // The new place becomes the starting position: the form then grows by 50, and the right edge
    // goes from 220 to 270, not from the old 110.
    form.FloatingControlMove(1001, CRect(20, 20, 220, 40));
    // Destroyed after it was measured, so its entry is still there when the layout runs; the other
    // control must be placed all the same.
    gone.DestroyWindow();
    Resize(450, 300);
    EXPECT_EQ(ClientRect(ctl), CRect(20, 20, 270, 40));
}

TEST_F(LayoutTest, AStretchedControlGrowsOnlyUpToTheSiblingBeyondItsEdge) {
    struct Case {
        const char* what;
        DWORD flags;        // the stretched control at (10, 10, 110, 30)
        RECT sibling;       // a plain window beside or below it
        DWORD siblingFlags; // 0: the sibling does not float
        CRect expected;     // the stretched control after the form grew by 200 x 100
    };
    // A sibling stops the growth only if it lies beyond the moving edge, overlaps the control in
    // the other direction and stays where it is. Unhindered, the right edge goes from 110 to 310
    // and the bottom from 30 to 130. The fixed button at 150 keeps the right edge at 110, not at
    // 150, so the old gap remains. Each direction is judged by itself: the fixed button under the
    // list holds back the height but not the width.
    const Case cases[] = {
        {"a fixed button on its row", 0xD, {150, 12, 170, 28}, 0, {10, 10, 110, 30}},
        {"a button on its row that follows the right edge", 0xD, {150, 12, 170, 28}, 0x9, {10, 10, 310, 30}},
        {"a button on the next row", 0xD, {150, 40, 170, 60}, 0, {10, 10, 310, 30}},
        {"a button on its row at the left", 0xD, {0, 12, 8, 28}, 0, {10, 10, 310, 30}},
        {"a child it already frames", 0xD, {50, 12, 70, 28}, 0, {10, 10, 310, 30}},
        {"a fixed button under a stretched list", 0xF, {20, 120, 60, 140}, 0, {10, 10, 310, 30}},
        {"a bar under a list that follows the bottom", 0xF, {20, 120, 60, 140}, 0x2, {10, 10, 310, 130}},
        {"a bar under a list that moves with the bottom", 0xF, {20, 120, 60, 140}, 0x10, {10, 10, 310, 130}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cowndtest::CCoTestForm one;
        ASSERT_NE(MakePopup(one, {100, 100, 500, 400}), nullptr);
        CWnd stretched, sibling;
        MakeChild(stretched, one, 1001, {10, 10, 110, 30});
        MakeChild(sibling, one, 1002, c.sibling);
        one.RegisterFloatCtrl(new CFloatingCtrl(1001, c.flags));
        // Without flags the sibling gets no entry, yet it still counts as an obstacle, because it
        // is a child window of the form.
        if (c.siblingFlags != 0)
            one.RegisterFloatCtrl(new CFloatingCtrl(1002, c.siblingFlags));
        one.OnFloatingSaveStart(nullptr);
        one.MoveWindow(100, 100, 600, 400);
        one.OnFloatingSize(nullptr);
        CRect r;
        stretched.GetWindowRect(&r);
        one.ScreenToClient(&r);
        EXPECT_EQ(r, c.expected);
        sibling.DestroyWindow();
        stretched.DestroyWindow();
        one.DestroyWindow();
    }
}

TEST_F(LayoutTest, ANeighbourPlacedFromTheStretchedControlItselfEndsTheQuestion) {
    // The button beside the label takes its left edge from the label, the label its right edge
    // from the button: each is asked once, then taken where it stands.
    CWnd& label = Control(1001, {10, 10, 110, 30});
    CWnd& button = Control(1002, {150, 12, 170, 28});
    CFloatingCtrl* pLabel = form.RegisterFloatCtrl(new CFloatingCtrl(1001, 0xD));
    // The first pointer takes the button's left edge from the label, which closes the circle.
    form.RegisterFloatCtrl(new CFloatingCtrl(1002, 0x5, pLabel, nullptr, nullptr, nullptr));
    form.OnFloatingSaveStart(nullptr);
    Resize(600, 300);
    // The form grew by 200, so without the button the label's right edge would have gone to 310.
    EXPECT_EQ(ClientRect(label), CRect(10, 10, 110, 30));
    EXPECT_EQ(ClientRect(button), CRect(150, 12, 170, 28));
}

// A form whose apply and cancel answers are set by the test.
class CCloseForm : public cowndtest::CCoTestForm {
public:
    int applyResult = 1;
    int canCancel = 1;
    int applied = 0;
    // With 1 the base class is still asked, so nested forms can refuse; with 0 the form refuses by
    // itself.
    int CanCancel() override { return canCancel != 0 ? CCoTestForm::CanCancel() : 0; }

protected:
    int OnApply() override {
        // Counted before the answer, so a failed apply counts as well.
        ++applied;
        return applyResult;
    }
};

class CloseTest : public CoWndExTest {
protected:
    void TearDown() override {
        // A question that never came leaves its script queued, where it would answer a message box
        // of the next test.
        platform::test::ClearModalScripts();
        CoWndExTest::TearDown();
    }
};

TEST_F(CloseTest, AModifiedFormAsksToSaveDiscardOrStay) {
    struct Case {
        const char* name;
        int modified;
        INT_PTR answer; // 0: no question expected
        int applyResult;
        int canCancel;
        int expected;
        int applied;
    };
    // Yes applies the form and closes it only if that succeeds; a failed apply keeps it open. No
    // drops the changes but, like an unchanged form, still needs CanCancel to agree. Cancel stays
    // in the form without applying.
    const Case cases[] = {
        {"unchanged", 0, 0, 1, 1, cdaDiscardChanges, 0},
        {"unchanged, refuses to cancel", 0, 0, 1, 0, cdaContinueEdit, 0},
        {"yes", 1, IDYES, 1, 1, cdaSaveDocument, 1},
        {"yes, apply fails", 1, IDYES, 0, 1, cdaContinueEdit, 1},
        {"no", 1, IDNO, 1, 1, cdaDiscardChanges, 0},
        {"no, refuses to cancel", 1, IDNO, 1, 0, cdaContinueEdit, 0},
        {"cancel", 1, IDCANCEL, 1, 1, cdaContinueEdit, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCloseForm form;
        ASSERT_NE(MakePopup(form), nullptr);
        form.SetWindowText(u"");
        form.applyResult = c.applyResult;
        form.canCancel = c.canCancel;
        form.SetModify(c.modified);
        CString caption, text;
        // Queued before the close, since the script answers while OnCoBeforeClose is waiting in
        // the message box; caption and text are copied there because the box is gone afterwards.
        if (c.answer != 0) {
            platform::test::ScriptModal(platform::test::kModalMessageBox,
                                        [&](platform::test::ModalContext& ctx) -> INT_PTR {
                                            caption = ctx.caption;
                                            text = ctx.text;
                                            return c.answer;
                                        });
        }
        EXPECT_EQ(form.OnCoBeforeClose(), c.expected);
        EXPECT_EQ(form.applied, c.applied);
        // Nothing left in the queue shows that the expected question was really asked.
        EXPECT_EQ(platform::test::PendingModalScripts(), 0);
        if (c.answer != 0) {
            EXPECT_EQ(text, CString(u"Данные были изменены, желаете ли Вы сохранить их?"));
            // An empty caption becomes the word for changes.
            EXPECT_EQ(caption, CString(u"Изменения"));
        }
        form.DestroyWindow();
    }
}

TEST_F(CloseTest, ANestedFormThatRefusesToCancelKeepsAnUnchangedFormOpen) {
    cowndtest::CCoTestForm outer;
    ASSERT_NE(MakePopup(outer), nullptr);
    CCloseForm inner;
    inner.canCancel = 0;
    MakeChild(inner, outer, 1001);
    // The window parent alone is not enough: the cancel question goes along the co-parent links,
    // so the outer form reaches the inner one only through this.
    inner.SetCoParent(&outer);
    EXPECT_EQ(outer.OnCoBeforeClose(), cdaContinueEdit);

    // The nested form itself hands the close to its container.
    EXPECT_EQ(inner.OnCoBeforeClose(), cdaContinueEdit);
    MSG m{};
    // The inner form posts the close, so it is found in the outer form's queue. Removing it keeps
    // it from closing the outer form later.
    EXPECT_TRUE(::PeekMessage(&m, outer.m_hWnd, WM_CLOSE, WM_CLOSE, PM_REMOVE));
    inner.DestroyWindow();
    outer.DestroyWindow();
}

TEST_F(CoWndExTest, ControlTipsByTypeAndTheirRemoval) {
    // Replaces the words put before an edit field's tip, so "name" must come out as "Edit field:
    // name". The static type puts nothing in front, as "plain" shows.
    app.MapString(u"Поле редактирования", u"Edit field: ");
    cowndtest::CCoTestForm form;
    ASSERT_NE(MakePopup(form), nullptr);
    CWnd ok;
    // Created with a caption, because a tip of the button type starts with it on a line of its
    // own.
    ok.Create(kClass, u"ОК", WS_CHILD | WS_VISIBLE, CRect(10, 10, 80, 30), &form, IDOK);
    CWnd edit;
    MakeChild(edit, form, 1002);
    CPPToolTip* tip = form.GetToolTip();

    form.AddControlTip(&ok, u"Saves", ctButton);
    EXPECT_EQ(tip->GetToolText(&ok), CString(u"ОК\nSaves"));
    // The button's caption is text; the description stays the caller's markup.
    ok.SetWindowText(u"<Сохранить & закрыть>");
    // Adding a tip again replaces the earlier text, now with the current caption.
    form.AddControlTip(&ok, u"<b>Saves</b>", ctButton);
    EXPECT_EQ(tip->GetToolText(&ok), CString(u"&lt;Сохранить &amp; закрыть&gt;\n<b>Saves</b>"));
    ok.SetWindowText(u"ОК");
    form.AddControlTip(1002, u"name", ctEdit);
    EXPECT_EQ(tip->GetToolText(&edit), CString(u"Edit field: name"));
    form.AddControlTip(1002, u"plain", ctStatic);
    EXPECT_EQ(tip->GetToolText(&edit), CString(u"plain"));
    // An empty text takes the tip away.
    form.AddControlTip(&edit, u"", ctNone);
    EXPECT_TRUE(tip->GetToolText(&edit).IsEmpty());
    // Neither this null window nor the unknown id below has a control to attach to; both calls
    // must simply return.
    form.AddControlTip(static_cast<CWnd*>(nullptr), u"x", ctNone);
    form.AddControlTip(4711, u"x", ctNone); // no such control

    // The default tips of OK and Cancel.
    form.OnCoWndCreate();
    EXPECT_EQ(tip->GetToolText(&ok), CString(u"Применить изменения и закрыть окно"));
    edit.DestroyWindow();
    ok.DestroyWindow();
    form.DestroyWindow();
}

// A lookup tries the form's own map and then the co-parent's: 100 is unknown to the child and
// gives the parent's 7. A second registration of 200 replaces the first, so it gives 9. After the
// reset neither form knows 200, and 0 means no icon.
TEST_F(CoWndExTest, CommandIconsOfTheFormComeBeforeTheCoParents) {
    cowndtest::CCoTestForm parent;
    cowndtest::CCoTestForm child;
    child.SetCoParent(&parent);
    parent.RegisterCommandIcon(100, 7);
    child.RegisterCommandIcon(200, 8);
    child.RegisterCommandIcon(200, 9);
    EXPECT_EQ(child.GetCommandIcon(200), 9u);
    EXPECT_EQ(child.GetCommandIcon(100), 7u);
    child.ResetIconMap();
    EXPECT_EQ(child.GetCommandIcon(200), 0u);
    EXPECT_EQ(child.GetBaseClass(idCoWndEx), static_cast<void*>(static_cast<CCoWndEx*>(&child)));
}

} // namespace
