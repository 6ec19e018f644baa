// Converting a form's template controls into the library's by their class, translating captions,
// filling %name% fields and leaving children out of the form's background.

#include "pelmarlib/forms/CSubclassWnd.h"

#include <iterator>

#include "pelmarlib/controls/CFlatEdit.h"
#include "pelmarlib/controls/CHTMLStatic.h"
#include "pelmarlib/controls/CExtButton.h"
#include "pelmarlib/controls/CxButton.h"
#include "pelmarlib/core/CxString.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/forms/CxDialog.h"
#include "platform/afx/controls/CEdit.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/controls/ControlStyles.h"
#include "platform/win/gdi/Dc.h"
#include "platform/win/gdi/Region.h"
#include "platform/win/test/TestDriver.h"
#include "tests/pelmarlib/forms/CoWndTestSupport.h"
#include "tests/pelmarlib/forms/FormDialogFixture.h"

namespace {

// The number ties a registered template to the dialogs that use it: s_card registers it and each
// card dialog passes it both to its constructor and to Create. It has to differ from kDateDlg,
// since both templates are registered under the same module name and kind.
constexpr UINT kCardDlg = 9460;

// One row for each conversion case, and the tests find the controls by these ids. The check box
// and the edit share a caption on purpose, so that the translation test can tell that the kind of
// control decides and not the text. Item 105 needs free space on its right, because a test doubles
// its width.
const DLGITEMTEMPLATE kCardItems[] = {
    {u"BUTTON", u"ОК", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 10, 90, 50, 14},
    {u"BUTTON", u"Флажок", 101, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 10, 10, 80, 10},
    {u"EDIT", u"Флажок", 102, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 10, 25, 80, 12},
    {u"STATIC", u"", 103, WS_VISIBLE | SS_ETCHEDHORZ, 0, 10, 45, 150, 2},
    {u"STATIC", u"  Имя  ", 104, WS_VISIBLE | SS_LEFT, 0, 10, 50, 60, 10},
    {u"STATIC", u"Static", 105, WS_VISIBLE | SS_LEFT, 0, 80, 50, 60, 10},
    {u"BUTTON", u"Группа", 106, WS_VISIBLE | BS_GROUPBOX, 0, 100, 5, 90, 40},
    {u"STATIC", u"<b>Итого</b>", 107, WS_VISIBLE | SS_SIMPLE, 0, 10, 64, 80, 10},
};
const DLGTEMPLATE kCard{.style = WS_POPUP | WS_CAPTION | WS_VISIBLE,
                        .exStyle = 0,
                        .x = 10,
                        .y = 10,
                        .cx = 200,
                        .cy = 120,
                        .caption = u"Карточка",
                        .fontName = u"MS Shell Dlg",
                        .pointSize = 8,
                        .items = kCardItems,
                        .itemCount = std::size(kCardItems)};
// Being an object at namespace scope, it registers the template before any test body runs, so
// Create can find kCardDlg without further set-up.
const platform::DialogRegistration s_card(u"pelmarlib_tests", platform::ResourceModuleKind::Program, kCardDlg,
                                          kCard);

// A dialog that binds the edit itself before its controls are converted.
class CBoundEditDialog : public CxDialog {
public:
    CBoundEditDialog() : CxDialog(kCardDlg) {}
    CEdit edit;
    // DDX_Control attaches the member to item 102 during the dialog's first data exchange. From
    // then on the handle has a permanent window object, which is what makes the conversion pass it
    // by.
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, 102, edit); }
};

// A static the test installs as the maker of plain statics.
class CTestStatic : public CWnd, public CCoWnd {
public:
    CTestStatic() { InitCoWnd(this, kCoWndControl); }
};
// The caller takes over the new object: no test deletes what the maker returns.
CWnd* MakeTestStatic() {
    return new CTestStatic;
}

// A child whose co-window decides whether the form paints over it.
class CEraseChild : public CWnd, public CCoWnd {
public:
    explicit CEraseChild(int bCut) : m_bCut(bCut) { InitCoWnd(this, kCoWndControl); }
    // The answer is the constructor's argument: with 0 the form paints across the child, with 1
    // the child's rectangle is taken out of the form's clip region.
    int OnParentEraseBG(CDC*, CWnd*) override { return m_bCut; }
    int m_bCut;
};

// A date control as the date edit's factory would make it; it counts its set-up messages.
class CTestDate : public CWnd, public CCoWnd {
public:
    // The date test compares for exactly these two flags, so a flag added here or by the
    // conversion makes it fail.
    CTestDate() { InitCoWnd(this, kCoWndEditControl | kCoWndControl); }
    int setups = 0;
    // Counts the message and still passes it on, so the base class handles it as usual. A counter
    // instead of a flag lets the test tell one set-up from two.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_PELMAR_SETUP_CONTROL)
            ++setups;
        return CWnd::WindowProc(message, wParam, lParam);
    }
};
// The parameter is there to fit DateEditFactory; the test control has no use for it. As with
// MakeTestStatic, the caller owns the result.
CWnd* MakeTestDate(UINT) {
    return new CTestDate;
}

constexpr UINT kDateDlg = 9465;
// A single picker and nothing else, so the date test depends on no other conversion.
const DLGITEMTEMPLATE kDateItems[] = {
    {u"SysDateTimePick32", u"", 110, WS_VISIBLE | WS_TABSTOP, 0, 10, 10, 80, 12},
};
const DLGTEMPLATE kDate{.style = WS_POPUP | WS_VISIBLE,
                        .exStyle = 0,
                        .x = 0,
                        .y = 0,
                        .cx = 100,
                        .cy = 40,
                        .caption = u"",
                        .fontName = u"MS Shell Dlg",
                        .pointSize = 8,
                        .items = kDateItems,
                        .itemCount = std::size(kDateItems)};
const platform::DialogRegistration s_date(u"pelmarlib_tests", platform::ResourceModuleKind::Program, kDateDlg,
                                          kDate);

class SubclassWndTest : public formtest::FormDialogTest {
protected:
    // Gives 0 for a window without a co-window, which can't be told from a co-window with no
    // flags. The tests therefore check for a window object before they compare flags.
    static DWORD FlagsOf(CWnd* w) {
        CCoWnd* co = CoWndOf(w);
        return co != nullptr ? co->GetCoWndFlags() : 0;
    }
    // Walks the list to count it: a null position starts the scan, ScanNext moves it on, and the
    // loop ends when ScanNext reports no further child.
    static int ChildCount(CCoWnd& co) {
        int n = 0;
        for (POSITION pos = nullptr; co.GetCoChildren().ScanNext(pos);)
            ++n;
        return n;
    }
};

TEST_F(SubclassWndTest, TemplateControlsBecomeLibraryControlsByClassAndStyle) {
    CxDialog dlg(kCardDlg, &owner);
    ASSERT_TRUE(dlg.Create(kCardDlg, &owner));
    struct Case {
        int id;
        CRuntimeClass* cls; // null: left as the template made it
        DWORD flags;
    };
    // The flags are compared whole, not bit by bit, so an extra flag fails a case as surely as a
    // lost one.
    const Case cases[] = {
        {IDOK, RUNTIME_CLASS(CExtButton), kCoWndButtonFlags | kCoWndEditControl},
        {101, RUNTIME_CLASS(CxButton), kCoWndButtonFlags | kCoWndEditControl},
        {102, RUNTIME_CLASS(CFlatEdit), 0x10000002},
        {103, nullptr, 0}, // etched line
        {104, RUNTIME_CLASS(CxStatic), kCoWndStaticFlags},
        {105, RUNTIME_CLASS(CxStatic), kCoWndStaticFlags},
        {106, RUNTIME_CLASS(CxButton), kCoWndButtonFlags | kCoWndEditControl},
        {107, RUNTIME_CLASS(CxStatic), kCoWndStaticFlags}, // an HTML static, checked below
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // FromHandlePermanent looks up existing window objects and never makes a temporary one, so
        // null really means that the control was not converted. CWnd::FromHandle would return an
        // object for any window and hide the difference.
        CWnd* w = CWnd::FromHandlePermanent(::GetDlgItem(dlg.m_hWnd, c.id));
        if (c.cls == nullptr) {
            EXPECT_EQ(w, nullptr);
            continue;
        }
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->IsKindOf(c.cls));
        // Only push buttons become the toolkit's button.
        EXPECT_EQ(w->IsKindOf(RUNTIME_CLASS(CExtButton)) != FALSE, c.cls == RUNTIME_CLASS(CExtButton));
        EXPECT_EQ(FlagsOf(w), c.flags);
        // The cast matters: the dialog has several base classes, and its CCoWnd part need not lie
        // at the address of the dialog itself.
        EXPECT_EQ(CoWndOf(w)->GetCoParent(), static_cast<CCoWnd*>(&dlg));
    }
    EXPECT_EQ(ChildCount(dlg), 7);
    // Item 104 passes the same IsKindOf check as item 107, so the dynamic_cast is what separates a
    // plain static from an HTML one.
    EXPECT_EQ(dynamic_cast<CHTMLStatic*>(CWnd::FromHandlePermanent(::GetDlgItem(dlg.m_hWnd, 104))), nullptr);
    dlg.DestroyWindow();
}

TEST_F(SubclassWndTest, ASimpleStaticBecomesAnHTMLStaticThatNeverScrolls) {
    CxDialog dlg(kCardDlg, &owner);
    ASSERT_TRUE(dlg.Create(kCardDlg, &owner));
    // Kept for later, because the control's window is replaced while its object stays. Right after
    // Create the object is still attached to this handle.
    HWND before = ::GetDlgItem(dlg.m_hWnd, 107);
    auto* html = dynamic_cast<CHTMLStatic*>(CWnd::FromHandlePermanent(before));
    ASSERT_NE(html, nullptr);
    // The window is re-created while pending messages are handled, so the new handle can be
    // checked after this call and not before.
    platform::test::RunUntilIdle();
    // Re-created in its own class under the same id, with its text; too much text shows no bar.
    EXPECT_EQ(CWnd::FromHandlePermanent(::GetDlgItem(dlg.m_hWnd, 107)), html);
    EXPECT_NE(html->m_hWnd, before);
    // Twenty lines need more than 100 pixels, far above the ten dialog units the template gives
    // the control. The text therefore overflows, and a control that could scroll would have a
    // reason to show a bar.
    CString sLong;
    for (int i = 0; i < 20; ++i)
        sLong += u"строка<br>";
    html->SetWindowText(sLong);
    EXPECT_GT(html->GetMinHeight(), 100);
    EXPECT_EQ(html->GetShownScrollBars(), 0u);
    EXPECT_EQ(html->GetStyle() & (WS_VSCROLL | WS_HSCROLL), 0u);
    dlg.DestroyWindow();
}

TEST_F(SubclassWndTest, ControlsWithAWindowObjectAndGrandchildrenAreLeftAlone) {
    CBoundEditDialog dlg;
    ASSERT_TRUE(dlg.Create(kCardDlg, &owner));
    EXPECT_EQ(CWnd::FromHandlePermanent(::GetDlgItem(dlg.m_hWnd, 102)), &dlg.edit);

    // A panel of the form's own with a check box inside, and a new check box directly on the form.
    CWnd panel;
    // The panel has a window object already, so the conversion has nothing to do for it. Its own
    // child tests whether the search goes deeper than the form's direct children.
    ASSERT_NE(MakeChild(panel, dlg, 200, {10, 150, 200, 200}), nullptr);
    // Both check boxes are created through the bare API, so neither has a window object before
    // SubclassCtrls runs. Their parent is the one difference that matters: the panel here, the
    // form for the next one.
    HWND nested = ::CreateWindowEx(0, u"BUTTON", u"вложенный", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 5, 5,
                                   80, 20, panel.m_hWnd, reinterpret_cast<HMENU>(201), nullptr, nullptr);
    HWND direct = ::CreateWindowEx(0, u"BUTTON", u"прямой", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 5, 210,
                                   80, 20, dlg.m_hWnd, reinterpret_cast<HMENU>(202), nullptr, nullptr);
    // Create has already converted the template's controls. This second call has to pick up the
    // newly added check box and leave alone whatever has a window object by now.
    dlg.SubclassCtrls();
    EXPECT_EQ(CWnd::FromHandlePermanent(nested), nullptr);
    CWnd* converted = CWnd::FromHandlePermanent(direct);
    ASSERT_NE(converted, nullptr);
    EXPECT_TRUE(converted->IsKindOf(RUNTIME_CLASS(CxButton)));
    EXPECT_EQ(CWnd::FromHandlePermanent(::GetDlgItem(dlg.m_hWnd, 102)), &dlg.edit);
    dlg.DestroyWindow();
}

TEST_F(SubclassWndTest, AnInstalledStaticMakerConvertsStaticsAndShapesThemToTheirRectangle) {
    // The maker is shared by all dialogs, so the previous one is kept and put back. That can
    // happen right after Create, because the conversion is finished by then.
    SubclassControlMaker before = SetSubclassControlMaker(SubclassKind::Static, &MakeTestStatic);
    CxDialog dlg(kCardDlg, &owner);
    ASSERT_TRUE(dlg.Create(kCardDlg, &owner));
    SetSubclassControlMaker(SubclassKind::Static, before);
    for (int id : {104, 105}) {
        SCOPED_TRACE(id);
        HWND h = ::GetDlgItem(dlg.m_hWnd, id);
        CWnd* w = CWnd::FromHandlePermanent(h);
        ASSERT_NE(w, nullptr);
        EXPECT_NE(dynamic_cast<CTestStatic*>(w), nullptr);
        RECT window{};
        ::GetWindowRect(h, &window);
        // GetWindowRgn copies into a region that must already exist, hence the empty one. It
        // returns ERROR for a window with no region set, which here would mean that the static was
        // not shaped.
        HRGN rgn = ::CreateRectRgn(0, 0, 0, 0);
        ASSERT_NE(::GetWindowRgn(h, rgn), ERROR);
        RECT box{};
        ::GetRgnBox(rgn, &box);
        // A window region is measured from the window's own top left corner, while GetWindowRect
        // gives screen coordinates. The box must therefore start at 0, 0 and end at the window's
        // width and height.
        EXPECT_EQ(box.left, 0);
        EXPECT_EQ(box.top, 0);
        EXPECT_EQ(box.right, window.right - window.left);
        EXPECT_EQ(box.bottom, window.bottom - window.top);
        ::DeleteObject(rgn);
    }
    EXPECT_EQ(CWnd::FromHandlePermanent(::GetDlgItem(dlg.m_hWnd, 103)), nullptr); // lines stay
    dlg.DestroyWindow();
}

TEST_F(SubclassWndTest, ADatePickerBecomesTheDateEditOfTheFactoryAndIsSetUp) {
    // The template's picker is the layer's "SysDateTimePick32".
    {
        // Without a factory the picker stays.
        DateEditFactory before = SetDateEditFactory(nullptr);
        // The inner block destroys this dialog and restores the factory before the second half
        // installs its own.
        CxDialog dlg(kDateDlg, &owner);
        ASSERT_TRUE(dlg.Create(kDateDlg, &owner));
        EXPECT_EQ(CWnd::FromHandlePermanent(::GetDlgItem(dlg.m_hWnd, 110)), nullptr);
        SetDateEditFactory(before);
    }
    DateEditFactory before = SetDateEditFactory(&MakeTestDate);
    CxDialog dlg(kDateDlg, &owner);
    ASSERT_TRUE(dlg.Create(kDateDlg, &owner));
    SetDateEditFactory(before);
    auto* date = dynamic_cast<CTestDate*>(CWnd::FromHandlePermanent(::GetDlgItem(dlg.m_hWnd, 110)));
    ASSERT_NE(date, nullptr);
    // Exactly one set-up message: none would leave the new control unprepared, and two would mean
    // it was set up twice.
    EXPECT_EQ(date->setups, 1);
    EXPECT_EQ(date->GetCoParent(), static_cast<CCoWnd*>(&dlg));
    EXPECT_EQ(date->GetCoWndFlags(), kCoWndEditControl | kCoWndControl); // no button bit for dates
}

TEST_F(SubclassWndTest, CaptionsOfStaticsButtonsAndTheTitleAreTrimmedAndTranslated) {
    // The translations have to be in place before Create, which is when captions are looked up.
    // The keys have no blanks around them, so item 104 with its padded caption matches only after
    // trimming.
    app->MapString(u"Флажок", u"Check");
    app->MapString(u"Имя", u"Name");
    app->MapString(u"Карточка", u"Card");
    CxDialog dlg(kCardDlg, &owner);
    ASSERT_TRUE(dlg.Create(kCardDlg, &owner));
    struct Case {
        int id;
        const char16_t* text;
    };
    const Case cases[] = {
        {101, u"Check"},  // a button
        {102, u"Флажок"}, // an edit keeps its text
        {104, u"Name"},   // blanks around the word are lost
        {105, u"Static"}, // the placeholder caption stays
        {106, u"Группа"}, // no translation: the text itself
    };
    for (const Case& c : cases) {
        CString text;
        dlg.GetDlgItemText(c.id, text);
        EXPECT_EQ(text, c.text) << c.id;
    }
    CString title;
    dlg.GetWindowText(title);
    EXPECT_EQ(title, u"Card");
    // The dialog keeps its title apart from the window text, and both must hold the translation.
    EXPECT_EQ(dlg.GetTitle(), u"Card");
    // Texts the dictionary lacked were added to it.
    CString added;
    EXPECT_TRUE(app->GetDictionary()->Lookup(u"Группа", added));
    dlg.DestroyWindow();
}

TEST_F(SubclassWndTest, FieldsTakeTheValuesOfNamedControls) {
    CxDialog dlg(kCardDlg, &owner);
    ASSERT_TRUE(dlg.Create(kCardDlg, &owner));
    CWnd* edit = dlg.GetDlgItem(102);
    // A field is matched by the control's co-window name, not by its id or caption, so the edit
    // has to be named first.
    CoWndOf(edit)->SetCoWndName(u"code");
    edit->SetWindowText(u"42");
    // The repeated field shows that every occurrence is replaced. No control is called name, so
    // %name% has to come through unchanged instead of turning into an empty text.
    CxString text(u"Код %code%, снова %code%, %name%");
    dlg.ReplaceFields(text);
    EXPECT_EQ(CString(text), u"Код 42, снова 42, %name%");
    dlg.DestroyWindow();
}

TEST_F(SubclassWndTest, ChildrenAreCutOutOfTheBackgroundUnlessTheyLetTheFormPaint) {
    CxDialog dlg(kCardDlg, &owner);
    ASSERT_TRUE(dlg.Create(kCardDlg, &owner));
    // These window objects are locals, and dlg.DestroyWindow at the end of the test destroys their
    // windows before the objects go out of scope.
    CEraseChild paintedOver(0);
    CEraseChild cut(1);
    CWnd plainObject; // a window object without a co-window, not a static
    CWnd hidden;
    ASSERT_NE(MakeChild(paintedOver, dlg, 301, {200, 10, 240, 30}), nullptr);
    ASSERT_NE(MakeChild(cut, dlg, 302, {200, 40, 240, 60}), nullptr);
    ASSERT_NE(MakeChild(plainObject, dlg, 303, {200, 70, 240, 90}), nullptr);
    ASSERT_NE(MakeChild(hidden, dlg, 304, {200, 100, 240, 120}), nullptr);
    // Hidden children take nothing from the background. Otherwise the form would leave an
    // unpainted hole where nothing is shown.
    hidden.ShowWindow(SW_HIDE);
    // A window made by the bare API with no window object. It is cut out, unlike plainObject,
    // which has an object but no co-window and is painted over.
    HWND bare = ::CreateWindowEx(0, kClass, u"", WS_CHILD | WS_VISIBLE, 250, 10, 40, 20, dlg.m_hWnd,
                                 reinterpret_cast<HMENU>(305), nullptr, nullptr);
    ASSERT_NE(bare, nullptr);

    HDC hdc = ::GetDC(dlg.m_hWnd);
    CDC* dc = CDC::FromHandle(hdc);
    // The call narrows the clip region of this device context. Asking PtVisible about a child's
    // centre then tells whether the form would still paint there.
    dlg.ExcludeClipCtrls(dc, &dlg);
    struct Case {
        int id;
        bool painted;
    };
    const Case cases[] = {{301, true}, {302, false}, {303, true}, {304, true}, {305, false}, {105, false}};
    for (const Case& c : cases) {
        RECT r{};
        ::GetWindowRect(::GetDlgItem(dlg.m_hWnd, c.id), &r);
        // The centre keeps clear of edges and borders. It is worked out in screen coordinates and
        // must be converted, since PtVisible expects the dialog's client coordinates.
        POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ::ScreenToClient(dlg.m_hWnd, &centre);
        EXPECT_EQ(::PtVisible(hdc, centre.x, centre.y) != FALSE, c.painted) << c.id;
    }
    ::ReleaseDC(dlg.m_hWnd, hdc);
    dlg.DestroyWindow();
}

// A static keeps the shape of its first size; stretched later (as a form's layout does) it shows only
// that much, and the form's background covers the rest of its rectangle.
TEST_F(SubclassWndTest, ChildrenShapedSmallerThanTheirRectangleLetTheFormPaintTheRest) {
    CxDialog dlg(kCardDlg, &owner);
    ASSERT_TRUE(dlg.Create(kCardDlg, &owner));
    CWnd* converted = dlg.GetDlgItem(105); // nothing lies right of it
    ASSERT_NE(CWnd::FromHandlePermanent(converted->m_hWnd), nullptr);
    // A shaped child without a window object.
    HWND bare = ::CreateWindowEx(0, u"STATIC", u"x", WS_CHILD | WS_VISIBLE, 200, 10, 40, 20, dlg.m_hWnd,
                                 reinterpret_cast<HMENU>(306), nullptr, nullptr);
    ASSERT_NE(bare, nullptr);
    ::SetWindowRgn(bare, ::CreateRectRgn(0, 0, 40, 20), FALSE);
    // Both children keep the region of their first size while the loop doubles their width. The
    // system owns the region given to the bare static once SetWindowRgn has taken it, so the test
    // doesn't delete it.
    for (HWND h : {converted->m_hWnd, bare}) {
        CRect r;
        ::GetWindowRect(h, &r);
        dlg.ScreenToClient(&r);
        ::MoveWindow(h, r.left, r.top, r.Width() * 2, r.Height(), TRUE);
    }
    platform::test::RunUntilIdle();

    HDC hdc = ::GetDC(dlg.m_hWnd);
    dlg.ExcludeClipCtrls(CDC::FromHandle(hdc), &dlg);
    for (HWND h : {converted->m_hWnd, bare}) {
        CRect r;
        ::GetWindowRect(h, &r);
        dlg.ScreenToClient(&r);
        const int y = r.CenterPoint().y;
        // With the bare static as example: it now spans 200 to 280, but its region ends at 240.
        // The point at a quarter, 220, lies in its shape and is cut out; the one at three
        // quarters, 260, is left for the form to paint.
        EXPECT_FALSE(::PtVisible(hdc, r.left + r.Width() / 4, y)) << ::GetDlgCtrlID(h); // its shape
        EXPECT_TRUE(::PtVisible(hdc, r.left + r.Width() * 3 / 4, y)) << ::GetDlgCtrlID(h);
    }
    ::ReleaseDC(dlg.m_hWnd, hdc);

    // Painted: the stretched part of the converted static shows the form's background.
    dlg.Invalidate(TRUE);
    platform::test::RunUntilIdle();
    CRect r;
    converted->GetWindowRect(&r);
    dlg.ScreenToClient(&r);
    // A fresh device context is needed, because the earlier one was narrowed by ExcludeClipCtrls
    // and GetPixel gives CLR_INVALID outside the clip region. The reference pixel two below the
    // static belongs to the bare form.
    hdc = ::GetDC(dlg.m_hWnd);
    EXPECT_EQ(::GetPixel(hdc, r.left + r.Width() * 3 / 4, r.CenterPoint().y),
              ::GetPixel(hdc, r.left, r.bottom + 2));
    ::ReleaseDC(dlg.m_hWnd, hdc);
    ::DestroyWindow(bare);
    dlg.DestroyWindow();
}

TEST_F(SubclassWndTest, TheMixInAnswersItsOwnIdAndTheRoot) {
    CxDialog dlg(kCardDlg, &owner);
    CSubclassWnd& mixIn = dlg;
    // No window is needed here, since GetBaseClass works on the object alone. The pointers are
    // compared as void*, so the answer must be the address of the exact base part and not merely
    // of the same dialog.
    EXPECT_EQ(mixIn.GetBaseClass(idSubclassWnd), static_cast<void*>(&mixIn));
    // The qualified name bypasses any override in the dialog, so these two checks see the mix-in's
    // own answers. It knows the root but not idCoWnd, although the dialog has a CCoWnd part as
    // well.
    EXPECT_EQ(mixIn.CSubclassWnd::GetBaseClass(idBaseClass),
              static_cast<void*>(static_cast<CBaseClass*>(&dlg)));
    EXPECT_EQ(mixIn.CSubclassWnd::GetBaseClass(idCoWnd), nullptr);
}

} // namespace
