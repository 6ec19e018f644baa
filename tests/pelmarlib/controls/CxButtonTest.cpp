// The library button: dependent windows following its check and enabled state, the modified mark of
// clicks, the kept check state, the parent's background, and the icon holder.

#include "pelmarlib/controls/CxButton.h"

#include "pelmarlib/app/PelmarApp.h"
#include "platform/base/crt/Locale.h"
#include "platform/win/gdi/Bitmap.h"
#include "platform/win/gdi/Dc.h"
#include "platform/win/gdi/GdiObject.h"
#include "tests/pelmarlib/controls/StaticTestSupport.h"
#include "tests/pelmarlib/forms/CoWndTestSupport.h"
#include "tests/platform/afx/AfxTestFixture.h"

#include <memory>
#include <set>
#include <vector>

namespace {

// Puts library buttons and plain windows on one form. The lists hold them through pointers, so the
// references given out by Button and Window stay valid while the lists grow during a test.
class CxButtonTest : public afxtest::AfxTest {
protected:
    void SetUp() override {
        AfxTest::SetUp();
        ASSERT_TRUE(
            form.CreateEx(0, kClass, u"form", WS_POPUP | WS_VISIBLE, CRect(0, 0, 600, 400), nullptr, 0));
    }
    // The children go before the form that is their parent. The handle is tested first because
    // some tests destroy a control themselves. Resetting the compatibility flags keeps a switch
    // set by one test from reaching the next.
    void TearDown() override {
        for (auto& w : windows)
            if (w->m_hWnd != nullptr)
                w->DestroyWindow();
        for (auto& b : buttons)
            if (b->m_hWnd != nullptr)
                b->DestroyWindow();
        form.DestroyWindow();
        ResetCompatibilityFlags();
        AfxTest::TearDown();
        platform::ResetCrtLocale();
    }
    // Makes a button and ties it to the form as its co-parent, the link by which a click can mark
    // the form modified. Repeated calls with the default id and place put several buttons over
    // each other, which the table-driven tests accept.
    CxButton& Button(DWORD type, RECT r = {10, 10, 110, 30}, UINT id = 100) {
        buttons.push_back(std::make_unique<CxButton>());
        CxButton& b = *buttons.back();
        EXPECT_TRUE(b.Create(u"button", WS_CHILD | WS_VISIBLE | WS_TABSTOP | type, r, &form, id));
        b.SetCoParent(&form);
        return b;
    }
    // Makes a plain child window to serve as a dependent, a frame or a bystander. It lives until
    // TearDown unless the test destroys it.
    CWnd& Window(RECT r = {200, 10, 300, 30}, UINT id = 200) {
        windows.push_back(std::make_unique<CWnd>());
        MakeChild(*windows.back(), form, id, r);
        return *windows.back();
    }
    static bool Enabled(CWnd& w) { return ::IsWindowEnabled(w.m_hWnd) != FALSE; }

    CPelmarApp app;
    cowndtest::CCoTestForm form;
    std::vector<std::unique_ptr<CxButton>> buttons;
    std::vector<std::unique_ptr<CWnd>> windows;
};

TEST_F(CxButtonTest, DependentsFollowTheCheckAndTheButtonsOwnState) {
    struct Case {
        int inverse;
        UINT check;
        bool buttonEnabled;
        bool dependentEnabled;
    };
    // A dependent is enabled when the button itself is enabled and its check agrees with the
    // entry. Indeterminate counts as checked: with inverse 0 it enables the dependent, with
    // inverse 1 it disables it. A disabled button disables the dependent in both directions, as
    // the last two cases show.
    const Case cases[] = {
        {0, BST_CHECKED, true, true},   {0, BST_UNCHECKED, true, false},  {0, BST_INDETERMINATE, true, true},
        {1, BST_CHECKED, true, false},  {1, BST_UNCHECKED, true, true},   {1, BST_INDETERMINATE, true, false},
        {0, BST_CHECKED, false, false}, {1, BST_UNCHECKED, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inverse << " " << c.check << " " << c.buttonEnabled);
        CxButton& b = Button(BS_AUTO3STATE);
        CWnd& dep = Window();
        // Adding sets the state at once.
        b.SetCheck(static_cast<int>(c.check));
        b.EnableWindow(c.buttonEnabled);
        b.AddDependetWindow(dep.m_hWnd, c.inverse);
        EXPECT_EQ(Enabled(dep), c.dependentEnabled);
        // Setting the check by program or re-enabling re-evaluates it.
        dep.EnableWindow(!c.dependentEnabled);
        // The dependent was just put into the wrong state, so the right one can only come from
        // this call. The check value is the same as before, which shows that setting it again is
        // enough to re-evaluate.
        b.SetCheck(static_cast<int>(c.check));
        EXPECT_EQ(Enabled(dep), c.dependentEnabled);
        // An enable change that really changes the state (Windows sends none otherwise).
        b.EnableWindow(!c.buttonEnabled);
        // Made wrong between the two enable changes, so that the second one has to put it right.
        dep.EnableWindow(!c.dependentEnabled);
        b.EnableWindow(c.buttonEnabled);
        EXPECT_EQ(Enabled(dep), c.dependentEnabled);
    }
}

TEST_F(CxButtonTest, ClicksAndEnablingMoveTheDependents) {
    CxButton& b = Button(BS_AUTOCHECKBOX);
    CWnd& on = Window({200, 10, 300, 30}, 201);
    CWnd& off = Window({200, 40, 300, 60}, 202);
    b.AddDependetWindow(on.m_hWnd, 0);
    b.AddDependetWindow(off.m_hWnd, 1);
    // A new check box is unchecked: the plain entry disables its window, the inverse one leaves
    // its window enabled.
    EXPECT_FALSE(Enabled(on));
    EXPECT_TRUE(Enabled(off));
    b.Click();
    EXPECT_EQ(b.GetCheck(), BST_CHECKED);
    EXPECT_TRUE(Enabled(on));
    EXPECT_FALSE(Enabled(off));
    // Disabling the button overrides the inverse flag, so both dependents go grey whatever the
    // check says.
    b.EnableWindow(FALSE);
    EXPECT_FALSE(Enabled(on));
    EXPECT_FALSE(Enabled(off));

    // An entry for the same handle is replaced; a removed window keeps its state.
    b.EnableWindow(TRUE);
    // The entry changes from plain to inverse. The count stays at 2, and since the box is still
    // checked the window is now disabled.
    b.AddDependetWindow(on.m_hWnd, 1);
    EXPECT_EQ(b.GetDependetWindows().GetCount(), 2);
    EXPECT_FALSE(Enabled(on));
    b.RemoveDependetWindow(on.m_hWnd);
    // Were the removed window still listed, its inverse entry would enable it now. It stays
    // disabled, while the window that is still listed follows the check.
    b.SetCheck(BST_UNCHECKED);
    EXPECT_FALSE(Enabled(on));
    EXPECT_TRUE(Enabled(off));

    // A dependent that is gone is skipped and stays listed.
    off.DestroyWindow();
    // Both calls go through the dependents while the listed handle no longer names a window;
    // neither may fail on it or drop the entry.
    b.SetCheck(BST_CHECKED);
    b.EnableWindow(FALSE);
    EXPECT_EQ(b.GetDependetWindows().GetCount(), 1);
}

TEST_F(CxButtonTest, AButtonWithoutDependentsLeavesOtherWindowsAlone) {
    CxButton& b = Button(BS_AUTOCHECKBOX);
    CWnd& disabled = Window({200, 10, 300, 30}, 201);
    CWnd& enabled = Window({200, 40, 300, 60}, 202);
    // The two windows start in opposite states, so a stray enable or a stray disable would both be
    // noticed.
    disabled.EnableWindow(FALSE);
    b.Click();
    b.SetFocus();
    b.EnableWindow(FALSE);
    b.EnableWindow(TRUE);
    EXPECT_FALSE(Enabled(disabled));
    EXPECT_TRUE(Enabled(enabled));
}

TEST_F(CxButtonTest, OnlyValueButtonClicksMarkTheFormModified) {
    struct Case {
        DWORD type;
        bool marks;
    };
    // Push, default push and owner-drawn buttons trigger actions and hold no value. BS_CHECKBOX
    // marks the form although Windows does not toggle that type by itself, so it is the click that
    // counts and not a changed check.
    const Case cases[] = {
        {BS_PUSHBUTTON, false},     {BS_DEFPUSHBUTTON, false}, {BS_OWNERDRAW, false}, {BS_AUTOCHECKBOX, true},
        {BS_AUTORADIOBUTTON, true}, {BS_CHECKBOX, true},       {BS_AUTO3STATE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The mark on the form outlasts the button, so it is cleared for each case. This happens
        // before the button is made, so creating one must not set the mark either.
        form.SetModify(0);
        CxButton& b = Button(c.type);
        b.Click();
        EXPECT_EQ(b.IsModified(), c.marks ? 1 : 0);
        EXPECT_EQ(form.IsModified(), c.marks ? 1 : 0);
        b.DestroyWindow();
    }
}

TEST_F(CxButtonTest, FocusAloneNeverMarksTheForm) {
    // An auto radio button is the critical type here: Windows can send a click notification for
    // one that merely gains the focus, and that must not count as a change by the user.
    CxButton& radio = Button(BS_AUTORADIOBUTTON | WS_GROUP, {10, 10, 110, 30}, 101);
    CxButton& other = Button(BS_AUTOCHECKBOX, {10, 40, 110, 60}, 102);
    CWnd& dep = Window();
    radio.AddDependetWindow(dep.m_hWnd, 0);
    form.SetModify(0);
    std::vector<LPARAM> focusNotes;
    // Records the focus messages that name the radio button; those of the other button are passed
    // over. Returning nullopt means the handler gives no answer of its own.
    handlers[form.m_hWnd] = [&](HWND, UINT m, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
        if (m == WM_CHILDFOCUS && reinterpret_cast<HWND>(w) == radio.m_hWnd)
            focusNotes.push_back(l);
        return std::nullopt;
    };
    radio.SetFocus();
    other.SetFocus();
    EXPECT_EQ(form.IsModified(), 0);
    EXPECT_EQ(radio.IsModified(), 0);
    // The form is told 1 when the focus arrives at the radio button and 0 when it moves on to the
    // other button.
    EXPECT_EQ(focusNotes, (std::vector<LPARAM>{1, 0}));
    // The handler refers to the local list, which is gone by the time TearDown destroys the
    // controls. It must be removed before the test ends.
    handlers.erase(form.m_hWnd);
}

TEST_F(CxButtonTest, TheCheckStateIsKeptAsOneOrZero) {
    CxButton& b = Button(BS_AUTO3STATE);
    b.SetStateVariableName(u"Cx_Check", 1);
    // The third state is not preserved: indeterminate is stored as 1 and therefore comes back as
    // checked.
    b.SetCheck(BST_INDETERMINATE);
    EXPECT_EQ(b.StoreState(), 1);
    b.SetCheck(BST_UNCHECKED);
    EXPECT_EQ(b.RestoreState(), 1);
    EXPECT_EQ(b.GetCheck(), BST_CHECKED);

    b.SetCheck(BST_UNCHECKED);
    b.StoreState();
    // The check is turned round between storing and restoring, so the unchecked result can only
    // come from the stored value.
    b.SetCheck(BST_CHECKED);
    b.RestoreState();
    EXPECT_EQ(b.GetCheck(), BST_UNCHECKED);

    // Nothing stored: unchecked.
    CxButton& fresh = Button(BS_AUTOCHECKBOX, {10, 40, 110, 60}, 102);
    fresh.SetStateVariableName(u"Cx_Never_Stored", 1);
    fresh.SetCheck(BST_CHECKED);
    // With no stored value RestoreState does not leave the button alone: it clears the check that
    // was set just before.
    fresh.RestoreState();
    EXPECT_EQ(fresh.GetCheck(), BST_UNCHECKED);
}

// The buttons form a chain: the outer one lists the inner button and one window, the inner button
// lists another window. This separates a plain copy from a recursive one.
TEST_F(CxButtonTest, ExportingCopiesTheMapAndWithRecursionTheNestedButtons) {
    CxButton& outer = Button(BS_AUTOCHECKBOX, {10, 10, 110, 30}, 101);
    CxButton& inner = Button(BS_AUTOCHECKBOX, {10, 40, 110, 60}, 102);
    CWnd& a = Window({200, 10, 300, 30}, 201);
    CWnd& b = Window({200, 40, 300, 60}, 202);
    CWnd& stale = Window({200, 70, 300, 90}, 203);
    outer.AddDependetWindow(inner.m_hWnd, 0);
    outer.AddDependetWindow(a.m_hWnd, 1);
    inner.AddDependetWindow(b.m_hWnd, 0);

    // Turns the map into an ordered set of handle and flag pairs, since a map's own order is not
    // something to compare against.
    auto keys = [](DependentWindowsMap& m) {
        std::set<std::pair<HWND, char>> out;
        for (POSITION pos = m.GetStartPosition(); pos != nullptr;) {
            HWND h = nullptr;
            char v = 0;
            m.GetNextAssoc(pos, h, v);
            out.insert({h, v});
        }
        return out;
    };
    DependentWindowsMap target;
    char one = 1;
    // An entry that belongs to neither button shows whether an export empties the target first.
    target.SetAt(stale.m_hWnd, one);
    // With 0 as the second argument the target is emptied first, so the stale entry disappears.
    // With 0 as the third only the outer button's own two entries are copied.
    outer.ExportDependetWindows(target, 0, 0);
    EXPECT_EQ(keys(target), (std::set<std::pair<HWND, char>>{{inner.m_hWnd, 0}, {a.m_hWnd, 1}}));
    // Recursion follows the inner button and adds its window under the flag from the inner
    // button's own entry, which gives three entries.
    outer.ExportDependetWindows(target, 0, 1);
    EXPECT_EQ(keys(target),
              (std::set<std::pair<HWND, char>>{{inner.m_hWnd, 0}, {a.m_hWnd, 1}, {b.m_hWnd, 0}}));
    target.SetAt(stale.m_hWnd, one);
    // With 1 as the second argument the target is kept. It holds three entries plus the stale one,
    // and the inner button's single entry is already among them, so the count stays at 4.
    inner.ExportDependetWindows(target, 1, 0);
    EXPECT_EQ(target.GetCount(), 4);

    // Buttons that depend on each other still end.
    inner.AddDependetWindow(outer.m_hWnd, 1);
    // The walk goes from the outer button to the inner one and meets the outer one again. It must
    // stop there, and the outer button then stands in its own export with the flag the inner
    // button gave it.
    outer.ExportDependetWindows(target, 0, 1);
    EXPECT_EQ(keys(target), (std::set<std::pair<HWND, char>>{
                                {inner.m_hWnd, 0}, {a.m_hWnd, 1}, {b.m_hWnd, 0}, {outer.m_hWnd, 1}}));
}

// The frame holds a plain field, a nested button and that button's own field; one more window lies
// outside. The caption button sits across the frame's top edge and must not list itself.
TEST_F(CxButtonTest, InsideWindowsOfAFrameBecomeDependentsExceptThoseOfNestedButtons) {
    CWnd& frame = Window({10, 10, 300, 200}, 300);
    CxButton& caption = Button(BS_AUTOCHECKBOX, {20, 5, 120, 20}, 101);
    CWnd& field = Window({20, 40, 100, 60}, 301);
    CxButton& nested = Button(BS_AUTOCHECKBOX, {20, 80, 120, 100}, 102);
    CWnd& nestedField = Window({20, 120, 100, 140}, 302);
    CWnd& outside = Window({400, 40, 480, 60}, 303);
    // The nested button has to list its field before the caption collects the windows, because
    // that list is what keeps the field out of the caption's dependents.
    nested.AddDependetWindow(nestedField.m_hWnd, 0);
    // Checked, so the nested field is enabled at first and its later disabling can be traced to
    // the caption.
    nested.SetCheck(BST_CHECKED);
    caption.AddInsideWindows(frame.m_hWnd, 0);
    std::set<HWND> got;
    for (POSITION pos = caption.GetDependetWindows().GetStartPosition(); pos != nullptr;) {
        HWND h = nullptr;
        // Starts at 1 so that the expected 0 has to come from the map.
        char v = 1;
        caption.GetDependetWindows().GetNextAssoc(pos, h, v);
        EXPECT_EQ(v, 0);
        got.insert(h);
    }
    EXPECT_EQ(got, (std::set<HWND>{field.m_hWnd, nested.m_hWnd}));
    EXPECT_FALSE(Enabled(field));
    EXPECT_FALSE(Enabled(nested));
    EXPECT_TRUE(Enabled(outside));
    // Disabling the nested button through the caption takes its own dependents along.
    EXPECT_FALSE(Enabled(nestedField));
    caption.SetCheck(BST_CHECKED);
    EXPECT_TRUE(Enabled(field));
    // The effect passes down two levels: the caption enables the nested button, which is still
    // checked and so enables its own field.
    EXPECT_TRUE(Enabled(nestedField));
}

TEST_F(CxButtonTest, TheParentsBackgroundLeavesOutButtonsButNotGroupBoxes) {
    HDC hdc = ::CreateCompatibleDC(nullptr);
    // A new memory context has a bitmap of one pixel, in which neither test point would be
    // visible. This one is as large as the form.
    HBITMAP bmp = ::CreateBitmap(600, 400, 1, 32, nullptr);
    HGDIOBJ old = ::SelectObject(hdc, reinterpret_cast<HGDIOBJ>(bmp));
    struct Case {
        DWORD type;
        RECT rect;
        bool fix;
        bool excluded;
    };
    // A group box and a button of zero width take nothing out of the background. With the
    // compatibility switch on, check boxes and radio buttons are painted over as well, while
    // three-state and push buttons are still left out.
    const Case cases[] = {
        {BS_PUSHBUTTON, {10, 10, 110, 30}, false, true},   {BS_AUTOCHECKBOX, {10, 10, 110, 30}, false, true},
        {BS_GROUPBOX, {10, 10, 110, 30}, false, false},    {BS_PUSHBUTTON, {10, 10, 10, 30}, false, false},
        {BS_AUTOCHECKBOX, {10, 10, 110, 30}, true, false}, {BS_RADIOBUTTON, {10, 10, 110, 30}, true, false},
        {BS_AUTO3STATE, {10, 10, 110, 30}, true, true},    {BS_PUSHBUTTON, {10, 10, 110, 30}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.fix);
        ResetCompatibilityFlags();
        if (c.fix)
            FIX_MEKT41_PROBLEMS(0x1);
        ::SelectClipRgn(hdc, nullptr);
        CxButton& b = Button(c.type, c.rect);
        CDC* dc = CDC::FromHandle(hdc);
        // The button works on the clip region of the context it is given, and returns 0.
        EXPECT_EQ(b.OnParentEraseBG(dc, &form), 0);
        // The point (50, 20) is inside the button, which spans 10 to 110 across and 10 to 30 down.
        // The far point checked next must stay visible, so no more than the button is cut out.
        EXPECT_EQ(::PtVisible(hdc, 50, 20) == FALSE, c.excluded);
        EXPECT_TRUE(::PtVisible(hdc, 300, 300));
        b.DestroyWindow();
    }
    ::SelectObject(hdc, old);
    ::DeleteObject(bmp);
    ::DeleteDC(hdc);
}

TEST_F(CxButtonTest, InterfaceQueriesDoNotGoBeyondTheButton) {
    CxButton& b = Button(BS_PUSHBUTTON);
    for (UINT id : {19184u, 19185u, 19230u})
        EXPECT_EQ(b.GetBaseClass(id), static_cast<CWnd*>(&b));
    // The parts of an object with several bases can lie at different addresses, so each answer is
    // compared with the pointer cast to the base asked for.
    EXPECT_EQ(b.GetBaseClass(idCoWnd), static_cast<CCoWnd*>(&b));
    EXPECT_EQ(b.GetBaseClass(idBaseClass), static_cast<CBaseClass*>(&b));
    // An id the button does not answer for gives null.
    EXPECT_EQ(b.GetBaseClass(20821), nullptr);
    EXPECT_EQ(b.GetCoWndFlags(), kCoWndButtonFlags);
    // Button() does not ask for this style, so the library button adds it itself.
    EXPECT_NE(b.GetStyle() & WS_CLIPSIBLINGS, 0u);
    // Filled beforehand, so an empty result proves that the call wrote to the rectangle.
    CRect r(1, 2, 3, 4);
    b.IOGetNowRect(r);
    EXPECT_TRUE(r.IsRectEmpty());
}

TEST_F(CxButtonTest, AMissingIconLoadsNothingAndDrawsNothing) {
    CxIcon icon;
    EXPECT_FALSE(icon.LoadFromResource(65000, 16, 16));
    EXPECT_EQ(icon.GetIcon(), nullptr);
    // A non-zero start shows that the size is really set to zero when there is no icon.
    CSize size(5, 5);
    icon.GetSize(size);
    EXPECT_EQ(size, CSize(0, 0));
    HDC hdc = ::CreateCompatibleDC(nullptr);
    HBITMAP bmp = ::CreateBitmap(20, 20, 1, 32, nullptr);
    HGDIOBJ old = ::SelectObject(hdc, reinterpret_cast<HGDIOBJ>(bmp));
    ::SetPixel(hdc, 5, 5, RGB(1, 2, 3));
    // The marked pixel at (5, 5) lies inside the drawing rectangle, so a trace left there by one
    // of the looks would change its colour.
    for (int type = 0; type <= 3; ++type)
        icon.DrawIcon(CDC::FromHandle(hdc), CRect(0, 0, 16, 16), type);
    EXPECT_EQ(::GetPixel(hdc, 5, 5), RGB(1, 2, 3));
    // An empty holder must also accept a null context.
    icon.DrawIcon(nullptr, CRect(0, 0, 16, 16), 1);
    ::SelectObject(hdc, old);
    ::DeleteObject(bmp);
    ::DeleteDC(hdc);
}

TEST_F(CxButtonTest, TheRaisedAndTheGreyLookComeFromTheDrawingKit) {
    statictest::PictureModule pictures;
    pictures.Icon(39101, 16, RGB(220, 0, 0));
    CxIcon icon;
    ASSERT_TRUE(icon.LoadFromResource(39101, 16, 16));
    HDC screen = ::GetDC(nullptr);
    HDC hdc = ::CreateCompatibleDC(screen);
    // Made from the screen's context, since a bitmap compatible with a fresh memory context would
    // be monochrome and lose the colours checked below.
    HBITMAP bmp = ::CreateCompatibleBitmap(screen, 40, 40);
    ::ReleaseDC(nullptr, screen);
    HGDIOBJ old = ::SelectObject(hdc, reinterpret_cast<HGDIOBJ>(bmp));
    auto clear = [&] {
        RECT all{0, 0, 40, 40};
        ::FillRect(hdc, &all, reinterpret_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    };
    // The icon fills this 16 by 16 rectangle exactly, from pixel 10 up to and including pixel 25.
    const CRect at(10, 10, 26, 26);
    clear();
    icon.DrawIcon(CDC::FromHandle(hdc), at, 0);
    EXPECT_EQ(::GetPixel(hdc, 10, 10), RGB(220, 0, 0));
    EXPECT_EQ(::GetPixel(hdc, 27, 27), RGB(255, 255, 255));

    clear();
    // Type 3 is the grey look: the red icon must come out with three equal channels, and clearly
    // darker than the white ground.
    icon.DrawIcon(CDC::FromHandle(hdc), at, 3);
    const COLORREF grey = ::GetPixel(hdc, 15, 15);
    EXPECT_EQ(GetRValue(grey), GetGValue(grey));
    EXPECT_EQ(GetGValue(grey), GetBValue(grey));
    EXPECT_LT(GetRValue(grey), 200);

    clear();
    // Type 1 is the raised look. The icon moves one pixel up and left to cover 9 to 24, so the
    // grey at pixel 26 can only be its shadow.
    icon.DrawIcon(CDC::FromHandle(hdc), at, 1);
    EXPECT_EQ(::GetPixel(hdc, 9, 9), RGB(220, 0, 0)); // raised by a pixel
    const COLORREF shadow = ::GetPixel(hdc, 26, 26);  // below and right of the raised icon
    EXPECT_LT(GetRValue(shadow), 250);
    EXPECT_EQ(GetRValue(shadow), GetBValue(shadow));
    ::SelectObject(hdc, old);
    ::DeleteObject(reinterpret_cast<HGDIOBJ>(bmp));
    ::DeleteDC(hdc);
}

} // namespace
