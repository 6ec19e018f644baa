// The check box group over a dialog's group box: the fields inside follow the caption check box,
// the check and the focus go to the caption, clicks mark the form modified; the dated group shows
// its date only while checked and exchanges it with one record field.

#include "pelmarlib/controls/CCheckBox.h"
#include "pelmarlib/controls/CCheckBoxDate.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CxStringString.h"
#include "pelmarlib/forms/CDXX.h"
#include "pelmarlib/forms/DXForm.h"
#include "platform/afx/AfxGdi.h"
#include "platform/afx/CDialog.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/pelmarlib/forms/CoWndTestSupport.h"
#include "tests/platform/afx/AfxTestFixture.h"

#include <memory>
#include <vector>

namespace {

using platform::test::RunUntilIdle;

// The template's group box, the subclassing and the record exchange must all use this one id to
// meet the same window.
constexpr UINT kGroupID = 300;

// Counts the change callbacks and still runs the base handler, so the control behaves as usual.
// Attaching counts once, a click adds one, and BM_SETCHECK adds none.
template <class Base> class Counting : public Base {
public:
    int changes = 0;
    void OnCheckChange() override {
        ++changes;
        Base::OnCheckChange();
    }
};

// Provides a visible form holding a real group box that no control object is attached to yet, so
// that a test can place its fields first and then choose the plain or the dated control.
class CheckBoxTest : public afxtest::AfxTest {
protected:
    void SetUp() override {
        AfxTest::SetUp();
        ASSERT_NE(MakePopup(form, {100, 100, 500, 400}), nullptr);
        form.ShowWindow(SW_SHOW);
        // The group box of the template: 20,20 .. 220,160 in the form.
        ASSERT_NE(::CreateWindowEx(0, u"BUTTON", u"Period", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 20, 20, 200,
                                   140, form.m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kGroupID)),
                                   nullptr, nullptr),
                  nullptr);
    }
    // Child windows go before the form that holds them. A test normally attaches just one of box
    // and dated, hence the handle checks.
    void TearDown() override {
        for (auto& w : windows)
            if (w->m_hWnd != nullptr)
                w->DestroyWindow();
        if (box.m_hWnd != nullptr)
            box.DestroyWindow();
        if (dated.m_hWnd != nullptr)
            dated.DestroyWindow();
        form.DestroyWindow();
        AfxTest::TearDown();
    }
    // The rectangle is in form coordinates, like the group box's frame. The returned reference
    // stays valid when more fields are added, because the vector stores pointers and the CWnd
    // objects do not move.
    CWnd& Field(RECT r, UINT id) {
        windows.push_back(std::make_unique<CWnd>());
        MakeChild(*windows.back(), form, id, r);
        return *windows.back();
    }
    // Takes over the existing group box window and lets the pending messages run. The modified
    // flag is cleared last, so a later IsModified answers for the test's own action and not for
    // the setup.
    template <class T> void Attach(T& control) {
        ASSERT_TRUE(control.SubclassDlgItem(kGroupID, &form));
        control.SetCoParent(&form);
        RunUntilIdle();
        form.SetModify(0);
    }
    static bool Enabled(CWnd& w) { return ::IsWindowEnabled(w.m_hWnd) != FALSE; }
    static bool Visible(CWnd& w) { return ::IsWindowVisible(w.m_hWnd) != FALSE; }

    // Declared first, so the application object is built before the form and controls and
    // destroyed after them.
    CPelmarApp app;
    cowndtest::CCoTestForm form;
    Counting<CCheckBox> box;
    Counting<CCheckBoxDate> dated;
    std::vector<std::unique_ptr<CWnd>> windows;
};

// ---- the plain group

TEST_F(CheckBoxTest, TheCaptionCheckBoxIsMadeOverTheGroupBoxsCaption) {
    Attach(box);
    CxButton& check = box.GetCaptionCheckBox();
    ASSERT_NE(check.m_hWnd, nullptr);
    EXPECT_EQ(::GetParent(check.m_hWnd), box.m_hWnd);
    EXPECT_EQ(check.GetDlgCtrlID(), 5484);
    // The low four bits of a button's style hold its type; the mask drops the other style flags.
    EXPECT_EQ(check.GetStyle() & 0x0F, static_cast<DWORD>(BS_AUTOCHECKBOX));
    EXPECT_TRUE(Visible(check));
    CString text;
    check.GetWindowText(text);
    EXPECT_EQ(text, CString(u"Period"));
    CRect rc;
    check.GetWindowRect(&rc);
    box.ScreenToClient(&rc);
    EXPECT_EQ(rc.TopLeft(), CPoint(9, 1));
    EXPECT_NE(box.GetStyle() & WS_TABSTOP, 0u);
    EXPECT_NE(box.GetStyle() & WS_CLIPSIBLINGS, 0u);
    // Attaching itself reports one change, which is the baseline for the counts in the other
    // tests.
    EXPECT_EQ(box.changes, 1);
    // The group box's font is the caption's.
    EXPECT_EQ(check.SendMessage(WM_GETFONT), ::SendMessage(box.m_hWnd, WM_GETFONT, 0, 0));
}

TEST_F(CheckBoxTest, FieldsWithACornerInsideTheFrameFollowTheCaption) {
    struct Case {
        RECT rect;
        bool governed;
    };
    // The frame is 20,20 to 220,160. The second field starts at 200,140, which lies inside, so it
    // is governed even though it ends at 300,180; the third is governed through its end at 60,40.
    const Case cases[] = {
        {{40, 50, 140, 70}, true},    // wholly inside
        {{200, 140, 300, 180}, true}, // the top-left corner inside
        {{5, 5, 60, 40}, true},       // the bottom-right corner inside
        {{300, 50, 380, 70}, false},  // wholly outside
    };
    std::vector<CWnd*> fields;
    UINT id = 400;
    for (const Case& c : cases)
        fields.push_back(&Field(c.rect, id++));
    Attach(box);
    DependentWindowsMap deps;
    box.ExportDependetWindows(deps, 0, 0);
    for (size_t i = 0; i < fields.size(); ++i) {
        SCOPED_TRACE(i);
        char inverse = 9;
        // Being in the map is what marks a field as governed; the value read into inverse is not
        // checked.
        EXPECT_EQ(deps.Lookup(fields[i]->m_hWnd, inverse) != FALSE, cases[i].governed);
        EXPECT_EQ(Enabled(*fields[i]), !cases[i].governed); // unchecked at first
    }
    // The message goes to the group box, yet the caption must take the check and the fields must
    // follow at once.
    box.SendMessage(BM_SETCHECK, BST_CHECKED);
    EXPECT_EQ(box.SendMessage(BM_GETCHECK), BST_CHECKED);
    EXPECT_EQ(box.GetCaptionCheckBox().GetCheck(), BST_CHECKED);
    for (CWnd* f : fields)
        EXPECT_TRUE(Enabled(*f));
    // Setting the check by message is not a change the group reacts to.
    EXPECT_EQ(box.changes, 1);
    EXPECT_FALSE(form.IsModified());

    box.SendMessage(BM_SETCHECK, BST_UNCHECKED);
    for (size_t i = 0; i < fields.size(); ++i)
        EXPECT_EQ(Enabled(*fields[i]), !cases[i].governed) << i;
}

TEST_F(CheckBoxTest, AClickOnTheCaptionModifiesTheFormAndReportsTheChange) {
    CWnd& inside = Field({40, 50, 140, 70}, 400);
    Attach(box);
    // Unlike BM_SETCHECK, a click counts as the user's change: it marks the form modified and
    // raises the count from 1 to 2.
    box.GetCaptionCheckBox().Click();
    RunUntilIdle();
    EXPECT_EQ(box.SendMessage(BM_GETCHECK), BST_CHECKED);
    EXPECT_TRUE(Enabled(inside));
    EXPECT_TRUE(form.IsModified());
    EXPECT_EQ(box.changes, 2);
}

TEST_F(CheckBoxTest, TheFocusGoesToTheCaption) {
    Attach(box);
    box.SetFocus();
    EXPECT_EQ(::GetFocus(), box.GetCaptionCheckBox().m_hWnd);
}

TEST_F(CheckBoxTest, TabbingIntoTheGroupLandsOnTheCaption) {
    CWnd& before = Field({300, 50, 380, 70}, 400);
    before.ModifyStyle(0, WS_TABSTOP);
    Attach(box);
    const HWND next = ::GetNextDlgTabItem(form.m_hWnd, before.m_hWnd, FALSE);
    // The dialog's tab search stops at the group box and not at the check box inside it, so the
    // group has to pass the focus on when it receives it.
    ASSERT_EQ(next, box.m_hWnd);
    ::SetFocus(next);
    EXPECT_EQ(::GetFocus(), box.GetCaptionCheckBox().m_hWnd);
}

TEST_F(CheckBoxTest, TheKeptStateIsTheCaptionsCheck) {
    CWnd& inside = Field({40, 50, 140, 70}, 400);
    Attach(box);
    box.SetStateVariableName(u"Cx_CheckBoxGroup", 1);
    box.SendMessage(BM_SETCHECK, BST_CHECKED);
    EXPECT_EQ(box.StoreState(), 1);
    // Cleared between storing and restoring, so the check found afterwards can come from the kept
    // state alone.
    box.SendMessage(BM_SETCHECK, BST_UNCHECKED);
    EXPECT_EQ(box.RestoreState(), 1);
    EXPECT_EQ(box.GetCaptionCheckBox().GetCheck(), BST_CHECKED);
    EXPECT_TRUE(Enabled(inside));
}

TEST_F(CheckBoxTest, DisablingTheGroupDisablesItsCaptionAndFields) {
    CWnd& inside = Field({40, 50, 140, 70}, 400);
    Attach(box);
    // Checked first, because an unchecked group already has its fields disabled and the next step
    // would prove nothing.
    box.SendMessage(BM_SETCHECK, BST_CHECKED);
    box.EnableWindow(FALSE);
    EXPECT_FALSE(Enabled(box.GetCaptionCheckBox()));
    EXPECT_FALSE(Enabled(inside));
    box.EnableWindow(TRUE);
    EXPECT_TRUE(Enabled(box.GetCaptionCheckBox()));
    EXPECT_TRUE(Enabled(inside));
}

TEST_F(CheckBoxTest, PaintingFitsTheCaptionToItsText) {
    Attach(box);
    box.Invalidate();
    box.UpdateWindow();
    RunUntilIdle();
    SIZE size{};
    {
        CWindowDC dc(&box);
        // The text is measured in the group's own font, since another font would give a different
        // extent. The old font is put back before the device context is released at the end of the
        // block.
        HGDIOBJ old = ::SelectObject(dc.m_hDC, reinterpret_cast<HGDIOBJ>(box.SendMessage(WM_GETFONT)));
        ::GetTextExtentPoint32(dc.m_hDC, u"Period", 6, &size);
        ::SelectObject(dc.m_hDC, old);
    }
    ASSERT_GT(size.cy, 0);
    CRect rc;
    box.GetCaptionCheckBox().GetWindowRect(&rc);
    box.ScreenToClient(&rc);
    // The width is the text plus twice its height. A text of 40 by 16 would give 40 + 32 = 72, so
    // the rectangle would be 9,1 to 81,17.
    EXPECT_EQ(rc, CRect(9, 1, 9 + size.cx + 2 * size.cy, 1 + size.cy));
}

// ---- the dated group

CxOleDateTime Today() {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    // Midnight of the current local day, to compare with a date passed through DayOf.
    return CxOleDateTime(now.wYear, now.wMonth, now.wDay, 0, 0, 0);
}

// Drops the time of day so that dates compare by calendar day: 2013-05-07 14:30 becomes 2013-05-07
// 00:00.
CxOleDateTime DayOf(const CxOleDateTime& d) {
    return CxOleDateTime(d.GetYear(), d.GetMonth(), d.GetDay(), 0, 0, 0);
}

TEST_F(CheckBoxTest, TheDateSitsAtTheTopRightOfTheFrame) {
    Attach(dated);
    CDateTimeEditCtrl& date = dated.GetDateField();
    ASSERT_NE(date.m_hWnd, nullptr);
    EXPECT_EQ(::GetParent(date.m_hWnd), dated.m_hWnd);
    CRect rc;
    date.GetWindowRect(&rc);
    dated.ScreenToClient(&rc);
    // The date ends 9 pixels before the right edge of the frame: at 191 for a width of 200, and at
    // 251 once the width is 260.
    EXPECT_EQ(rc.right, 200 - 9);
    EXPECT_EQ(rc.top, 0);
    EXPECT_GT(rc.Width(), 0);
    EXPECT_GT(rc.Height(), 0);
    // It follows a new size.
    dated.SetWindowPos(nullptr, 0, 0, 260, 140, SWP_NOMOVE | SWP_NOZORDER);
    date.GetWindowRect(&rc);
    dated.ScreenToClient(&rc);
    EXPECT_EQ(rc.right, 260 - 9);
}

TEST_F(CheckBoxTest, TheDateIsShownOnlyWhileCheckedAndEnabled) {
    CWnd& inside = Field({40, 50, 140, 70}, 400);
    Attach(dated);
    CDateTimeEditCtrl& date = dated.GetDateField();
    EXPECT_FALSE(Visible(date));
    // By message the fields follow but the date waits for a change.
    dated.SendMessage(BM_SETCHECK, BST_CHECKED);
    EXPECT_TRUE(Enabled(inside));
    EXPECT_FALSE(Visible(date));
    // Disabling and enabling again makes the group decide anew about the date: checked and enabled
    // shows it, although the check came by message.
    dated.EnableWindow(FALSE);
    EXPECT_FALSE(Visible(date));
    dated.EnableWindow(TRUE);
    EXPECT_TRUE(Visible(date));
    dated.EnableWindow(FALSE);
    EXPECT_FALSE(Visible(date));
}

TEST_F(CheckBoxTest, CheckingByClickFillsAnEmptyDateWithToday) {
    Attach(dated);
    CDateTimeEditCtrl& date = dated.GetDateField();
    dated.GetCaptionCheckBox().Click();
    RunUntilIdle();
    EXPECT_TRUE(Visible(date));
    EXPECT_TRUE(form.IsModified());
    ASSERT_EQ(dated.GetDate().GetStatus(), COleDateTime::valid);
    EXPECT_EQ(DayOf(dated.GetDate()), Today());

    // A date already there is kept.
    dated.GetCaptionCheckBox().Click();
    EXPECT_FALSE(Visible(date));
    // The date is set while the box is unchecked and the field hidden, so the next click finds a
    // value and must not replace it with today.
    dated.SetDate(CxOleDateTime(2013, 5, 7, 0, 0, 0));
    dated.GetCaptionCheckBox().Click();
    EXPECT_TRUE(Visible(date));
    EXPECT_EQ(DayOf(dated.GetDate()), CxOleDateTime(2013, 5, 7, 0, 0, 0));
}

// The test form as the form side of the exchange, editing a record it does not own.
class CRecordForm : public CDXForm {
public:
    // Keeps a plain pointer to the test form, which must outlive this object; there is nothing to
    // free in ReleaseDXForm.
    explicit CRecordForm(CCoWndEx* pCo) : m_pCo(pCo) {}
    CCoWndEx* GetDXCoWndEx() override { return m_pCo; }
    int DoDXForm() override { return 0; }
    void ReleaseDXForm() override {}

private:
    CCoWndEx* m_pCo;
};

// Connects the dated group to a record field: UpdateData on the form runs the exchange lambda,
// which calls DX and keeps its result. Attach is not used here; the first exchange hooks the
// control to the group box.
class CheckBoxDateExchangeTest : public CheckBoxTest {
protected:
    void SetUp() override {
        CheckBoxTest::SetUp();
        dxForm.SetDXRecord(&record, eaChangeRecord, nullptr, TRUE);
        form.exchange = [this](CDataExchange* pDX) {
            CDXX dx(pDX, &dxForm);
            lastResult = dated.DX(&dx, kGroupID, u"DATE_END");
        };
    }
    // Moves a value from the record into the control. Null leaves the field as it is, which means
    // absent on a fresh record. DX answers TRUE when loading and FALSE when saving.
    void Load(LPCWSTR value) {
        if (value != nullptr)
            record.SetFieldValue(u"DATE_END", value);
        ASSERT_TRUE(form.UpdateData(FALSE));
        EXPECT_EQ(lastResult, TRUE);
        RunUntilIdle();
    }
    CDXRecordStringString record;
    CRecordForm dxForm{&form};
    // Neither TRUE nor FALSE, so an exchange that never ran cannot pass for either result.
    BOOL lastResult = -1;
};

TEST_F(CheckBoxDateExchangeTest, OnlyAValidDateChecksTheBoxOnLoad) {
    struct Case {
        LPCWSTR value;
        bool checked;
    };
    // The absent case has to come first: all cases share one record and nothing removes the field
    // once it has been set.
    const Case cases[] = {{nullptr, false}, {u"", false}, {u"not a date", false}, {u"2013-05-07", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value != nullptr ? CString(c.value).ToUtf8() : std::string("absent"));
        Load(c.value);
        EXPECT_EQ(dated.SendMessage(BM_GETCHECK), c.checked ? BST_CHECKED : BST_UNCHECKED);
        EXPECT_EQ(Visible(dated.GetDateField()), c.checked);
        EXPECT_TRUE(dated.GetDateField().GetDrawFlags(8));
        if (c.checked) {
            EXPECT_EQ(DayOf(dated.GetDate()), CxOleDateTime(2013, 5, 7, 0, 0, 0));
        }
        // Releases the group box and destroys the two child windows, so the next load hooks up and
        // builds the group from the start instead of meeting the previous children.
        dated.UnsubclassWindow();
        dated.GetCaptionCheckBox().DestroyWindow();
        dated.GetDateField().DestroyWindow();
    }
}

TEST_F(CheckBoxDateExchangeTest, SavingWritesTheDateOrNull) {
    Load(u"2013-05-07");
    ASSERT_TRUE(form.UpdateData(TRUE));
    EXPECT_EQ(lastResult, FALSE);
    EXPECT_EQ(record.SFieldValue(u"DATE_END"), CString(u"2013-05-07"));

    // The load had checked the box, so this click unchecks it and the save must clear the field.
    dated.GetCaptionCheckBox().Click();
    ASSERT_TRUE(form.UpdateData(TRUE));
    EXPECT_EQ(record.SFieldValue(u"DATE_END"), CString());
    // An empty text would also pass the check above. Comparing the type with a field explicitly
    // set to null tells the two apart.
    record.SetFieldNull(u"OTHER");
    EXPECT_EQ(record.FieldType(u"DATE_END"), record.FieldType(u"OTHER"));
}

TEST_F(CheckBoxDateExchangeTest, SavingACheckedBoxWithoutADateFailsAtTheDate) {
    Load(nullptr);
    dated.SendMessage(BM_SETCHECK, BST_CHECKED);
    dated.SendMessage(WM_ENABLE, TRUE); // shows the date without filling it
    ASSERT_TRUE(Visible(dated.GetDateField()));
    // An old value is planted so that the HasData check below can show that the failed save did
    // not leave it in the record.
    record.SetFieldValue(u"DATE_END", u"2000-01-01");
    // A field exchanged before the group is not where the user is sent.
    CWnd& before = Field({300, 50, 380, 70}, 400);
    form.exchange = [&](CDataExchange* pDX) {
        CDXX dx(pDX, &dxForm);
        // Makes the other field the last control prepared before the group, so the focus would go
        // there if DX did not name the date itself.
        pDX->PrepareCtrl(400);
        lastResult = dated.DX(&dx, kGroupID, u"DATE_END");
    };
    EXPECT_FALSE(form.UpdateData(TRUE));
    EXPECT_NE(::GetFocus(), before.m_hWnd);
    // The save started from an empty record and stored nothing; the user is sent to the date.
    EXPECT_FALSE(record.HasData());
    // The focus may rest on the date control or on a window inside it; both count as being sent to
    // the date.
    const HWND focus = ::GetFocus();
    EXPECT_TRUE(focus == dated.GetDateField().m_hWnd || ::IsChild(dated.GetDateField().m_hWnd, focus));
}

} // namespace
