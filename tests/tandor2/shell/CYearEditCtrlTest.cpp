/*
 * Tests a field that takes either a year or an age and shows both. The reading rule is tried first
 * as a table with a fixed current year, then the live control on a form, then its binding to a
 * record. In the live tests text goes in through the edit part, and the outcome is read from the
 * year, the static text and the mode button. Expected ages and years there are computed from
 * today's date. Several tests also watch the form's modified flag, because text the control writes
 * itself must not count as an edit.
 */
#include "tandor2/shell/CYearEditCtrl.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/controls/CHTMLStatic.h"
#include "pelmarlib/core/CxStringString.h"
#include "pelmarlib/forms/CDXX.h"
#include "pelmarlib/forms/DXForm.h"
#include "platform/win/test/ModalScript.h"
#include "tests/pelmarlib/forms/CoWndTestSupport.h"
#include "tests/platform/afx/AfxTestFixture.h"

#include <gtest/gtest.h>

namespace {

constexpr UINT kYearID = 310;

// The current year is passed in as 2026, so the clock plays no part. In mode 2 a plain 35 is an
// age, 2026 - 35 = 1991, while 1985 stays a year. In mode 1 it is a two-digit year: 36 gives 2036,
// as 36 + 1990 does not exceed 2026, but 37 gives 1937. A leading plus, comma or dot makes the
// number an age in mode 1 as well.
TEST(CYearEditCtrlReadingTest, TextsReadAsYearsOrAgesByMode) {
    const struct {
        const char16_t* text;
        int mode;
        int year; // in 2026
    } cases[] = {
        {u"35", 2, 1991},  {u"1985", 2, 1985}, {u"35", 1, 2035},    {u"36", 1, 2036},   {u"37", 1, 1937},
        {u"+35", 1, 1991}, {u",35", 2, 1991},  {u".35", 1, 1991},   {u"+ 35", 1, 1991}, {u"+", 2, 0},
        {u"", 2, 0},       {u"", 1, 0},        {u"1985x", 1, 1985}, {u"abc", 1, 2000},  {u"99", 7, 1999},
        {u"+35", 7, 1991}, {u"0", 2, 2026},
    };
    // Only leading digits count, so 1985x is 1985 and abc is 0, which mode 1 turns into 2000. Mode
    // 7 reads like mode 1, so 99 gives 1999. An empty text or a lone plus gives 0, meaning no
    // year.
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.text).ToUtf8() + " mode " + std::to_string(c.mode));
        EXPECT_EQ(c.year, CYearEditCtrl::YearFromText(c.text, c.mode, 2026));
    }
}

// The control on a form, as the client card has it.
class CYearEditCtrlTest : public afxtest::AfxTest {
protected:
    void SetUp() override {
        AfxTest::SetUp();
        m_app = std::make_unique<CPelmarApp>();
        ASSERT_NE(MakePopup(form, {100, 100, 500, 300}), nullptr);
        form.ShowWindow(SW_SHOW);
        ASSERT_TRUE(year.Create(&form, CRect(10, 10, 250, 32), kYearID));
        year.SetCoParent(&form);
        // Creating the field may have marked the form, so the flag is cleared to show only what
        // the test does.
        form.SetModify(0);
    }
    void TearDown() override {
        if (year.GetSafeHwnd() != nullptr)
            year.DestroyWindow();
        form.DestroyWindow();
        platform::test::ClearModalScripts();
        m_app.reset();
        AfxTest::TearDown();
    }
    // Setting the text of an edit control sends EN_CHANGE to its parent, so the field rereads it
    // as if it had been typed.
    void Type(LPCWSTR pszText) { year.GetEditPart()->SetWindowText(pszText); }
    CString Shown() {
        CString text;
        if (CWnd* pStatic = year.GetDlgItem(IDC_YEAREDIT_TEXT))
            pStatic->GetWindowText(text);
        return text;
    }
    CString Button() {
        CString text;
        if (CWnd* pButton = year.GetDlgItem(IDC_YEAREDIT_MODE))
            pButton->GetWindowText(text);
        return text;
    }
    static int Now() { return COleDateTime::GetCurrentTime().GetYear(); }

    std::unique_ptr<CPelmarApp> m_app;
    cowndtest::CCoTestForm form;
    CYearEditCtrl year;
};

TEST_F(CYearEditCtrlTest, TypingShowsTheYearAndTheAge) {
    EXPECT_EQ(CYearEditCtrl::kModeLess100Age, year.GetMode());
    EXPECT_EQ(CString(u"-"), Button());
    Type(u"35");
    EXPECT_EQ(Now() - 35, year.GetYear());
    CString expected;
    expected.Format(u"%d/<b>35</b>", Now() - 35);
    EXPECT_EQ(expected, Shown());
    // Drawn as HTML: the age in bold, not its markup.
    EXPECT_NE(dynamic_cast<CHTMLStatic*>(year.GetDlgItem(IDC_YEAREDIT_TEXT)), nullptr);
    EXPECT_EQ(35, year.GetAge());
    const COleDateTime then(2000, 6, 1, 0, 0, 0);
    // Only the years are subtracted, not the months: in 2026 the text 35 means 1991, so the age in
    // June 2000 is 2000 - 1991 = 9.
    EXPECT_EQ(2000 - (Now() - 35), year.GetAge(&then));

    Type(u"");
    EXPECT_EQ(0, year.GetYear());
    // An age of 0 would be valid for someone born this year, so no year has a value of its own.
    EXPECT_EQ(CYearEditCtrl::kNoAge, year.GetAge());
    EXPECT_EQ(CString(), Shown());
}

TEST_F(CYearEditCtrlTest, LeavingTheFieldTurnsAnAgeIntoItsYearWithoutMarkingTheForm) {
    Type(u"+35");
    form.SetModify(0);
    // The handler is called directly in place of a real focus change. It writes the year over the
    // age, 1991 for +35 in 2026, and that write must not mark the form.
    year.OnKillChildFocus(nullptr);
    CString text;
    year.GetEditPart()->GetWindowText(text);
    CString expected;
    expected.Format(u"%d", Now() - 35);
    EXPECT_EQ(expected, text);
    EXPECT_EQ(0, form.IsModified());

    Type(u"+");
    year.OnKillChildFocus(nullptr);
    year.GetEditPart()->GetWindowText(text);
    // A lone plus has no year, and leaving the field writes that out as the digit 0, whereas
    // SetYear(0) empties the field.
    EXPECT_EQ(CString(u"0"), text);
}

TEST_F(CYearEditCtrlTest, SetYearShowsItAndLeavesTheFormUnmodified) {
    year.SetYear(1980);
    CString text;
    year.GetEditPart()->GetWindowText(text);
    EXPECT_EQ(CString(u"1980"), text);
    EXPECT_EQ(1980, year.GetYear());
    EXPECT_EQ(0, form.IsModified());
    year.SetYear(0);
    year.GetEditPart()->GetWindowText(text);
    EXPECT_EQ(CString(), text);
    EXPECT_EQ(CString(), Shown());
}

TEST_F(CYearEditCtrlTest, TheModeButtonRereadsTheSameText) {
    Type(u"35");
    EXPECT_EQ(Now() - 35, year.GetYear());
    int menus = 0;
    // The menu opens inside the click and blocks it, so its script is registered first. The
    // script's result stands for the chosen command, which is the mode itself.
    platform::test::ScriptModal(platform::test::kModalPopupMenu,
                                [&](platform::test::ModalContext&) -> INT_PTR {
                                    ++menus;
                                    return CYearEditCtrl::kModeStartComaAge;
                                });
    year.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_YEAREDIT_MODE, BN_CLICKED),
                     reinterpret_cast<LPARAM>(year.GetDlgItem(IDC_YEAREDIT_MODE)->m_hWnd));
    EXPECT_EQ(1, menus);
    EXPECT_EQ(CYearEditCtrl::kModeStartComaAge, year.GetMode());
    EXPECT_EQ(CString(u"+"), Button());
    // The text 35 is now a two-digit year. As 35 + 1990 = 2025, it reads as 2035 from 2025 on, and
    // the age shown is then negative, -9 in 2026.
    const int expected = 35 + 1990 > Now() ? 1935 : 2035;
    EXPECT_EQ(expected, year.GetYear());
    CString shown;
    shown.Format(u"%d/<b>%d</b>", expected, Now() - expected);
    EXPECT_EQ(shown, Shown());

    // A dismissed menu changes nothing; a mode outside the list shows the error text.
    platform::test::ScriptModal(platform::test::kModalPopupMenu,
                                [](platform::test::ModalContext&) -> INT_PTR { return 0; });
    year.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_YEAREDIT_MODE, BN_CLICKED),
                     reinterpret_cast<LPARAM>(year.GetDlgItem(IDC_YEAREDIT_MODE)->m_hWnd));
    EXPECT_EQ(CYearEditCtrl::kModeStartComaAge, year.GetMode());
    year.SetMode(9);
    EXPECT_EQ(CString(u"Ошибка"), Button());
}

// Saving returns 1 with a value, 2 for an empty field and 4 for text that is not a number. Spaces
// and the plus are dropped, so +35 is saved as 35 and not as a year. Unlike the year reading, 3x
// is refused rather than cut to 3.
TEST_F(CYearEditCtrlTest, TheStateInATextIsTheTypedNumber) {
    const struct {
        const char16_t* typed;
        int result;
        const char* value;
    } cases[] = {{u" 35 ", 1, "35"}, {u"", 2, ""}, {u"+35", 1, "35"}, {u"3x", 4, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.typed).ToUtf8());
        Type(c.typed);
        CxString value;
        EXPECT_EQ(c.result, year.SISSaveState(value));
        if (c.result == 1) {
            EXPECT_EQ(c.value, value.ToUtf8());
        }
    }
    EXPECT_TRUE(year.SISLoadState(u"1977"));
    EXPECT_EQ(1977, year.GetYear());
    EXPECT_FALSE(year.SISLoadState(u"19x"));
}

// ---- the binding

class CRecordForm : public CDXForm {
public:
    // Gives CDXX a form that names its window and otherwise does nothing. The pointer is borrowed,
    // so the window must outlive this object.
    explicit CRecordForm(CCoWndEx* pCo) : m_pCo(pCo) {}
    CCoWndEx* GetDXCoWndEx() override { return m_pCo; }
    int DoDXForm() override { return 0; }
    void ReleaseDXForm() override {}

private:
    CCoWndEx* m_pCo;
};

// The field bound over a placeholder of the form, as a dialog template has it.
class CYearEditBindingTest : public afxtest::AfxTest {
protected:
    void SetUp() override {
        AfxTest::SetUp();
        m_app = std::make_unique<CPelmarApp>();
        ASSERT_NE(MakePopup(form, {100, 100, 500, 300}), nullptr);
        form.ShowWindow(SW_SHOW);
        // This plain edit only holds the place and the ID. The field itself has no window until
        // the first UpdateData runs DDX.
        ASSERT_NE(::CreateWindowEx(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 10, 240, 21,
                                   form.m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kYearID)),
                                   nullptr, nullptr),
                  nullptr);
        dxForm.SetDXRecord(&record, eaChangeRecord, nullptr, TRUE);
        // UpdateData runs this in both directions. It reads flags anew each time, so a test can
        // set them before its first exchange.
        form.exchange = [this](CDataExchange* pDX) {
            CDXX dx(pDX, &dxForm);
            year.DDX(&dx, kYearID, u"BirthYear", u"nBirthYear", flags);
        };
    }
    void TearDown() override {
        if (year.GetSafeHwnd() != nullptr)
            year.DestroyWindow();
        form.DestroyWindow();
        m_app.reset();
        AfxTest::TearDown();
    }

    std::unique_ptr<CPelmarApp> m_app;
    cowndtest::CCoTestForm form;
    CYearEditCtrl year;
    CDXRecordStringString record;
    CRecordForm dxForm{&form};
    // Handed to DDX: with 0 an empty field is accepted, with 1 it makes the exchange fail.
    DWORD flags = 0;
};

TEST_F(CYearEditBindingTest, TheYearGoesBothWaysAndAnEmptyFieldIsNull) {
    record.SetFieldValue(u"nBirthYear", u"1984");
    ASSERT_TRUE(form.UpdateData(FALSE));
    EXPECT_EQ(1984, year.GetYear());
    EXPECT_EQ(0, form.IsModified());
    // The edit part is three times as wide as high.
    CRect edit;
    year.GetEditPart()->GetWindowRect(&edit);
    EXPECT_EQ(3 * edit.Height(), edit.Width());

    // A typed age is stored as its year, so +30 in 2026 becomes 1996 in the record.
    year.GetEditPart()->SetWindowText(u"+30");
    ASSERT_TRUE(form.UpdateData(TRUE));
    EXPECT_EQ(std::to_string(COleDateTime::GetCurrentTime().GetYear() - 30),
              record.SFieldValue(u"nBirthYear").ToUtf8());

    year.GetEditPart()->SetWindowText(u"");
    ASSERT_TRUE(form.UpdateData(TRUE));
    // A null field gives back the default passed in, so either that marker or an empty text counts
    // as no value.
    EXPECT_TRUE(record.SFieldValue(u"nBirthYear", u"<null>").IsEmpty() ||
                record.SFieldValue(u"nBirthYear", u"<null>") == u"<null>");
}

TEST_F(CYearEditBindingTest, ARequiredEmptyFieldFailsTheExchange) {
    flags = 1;
    record.SetFieldValue(u"nBirthYear", u"1990");
    ASSERT_TRUE(form.UpdateData(FALSE));
    year.GetEditPart()->SetWindowText(u"");
    EXPECT_FALSE(form.UpdateData(TRUE));
    // No year is stored in its place.
    EXPECT_NE(CString(u"0"), record.SFieldValue(u"nBirthYear"));
    // The refusal does not last: the same field passes once it holds a year again.
    year.GetEditPart()->SetWindowText(u"1991");
    ASSERT_TRUE(form.UpdateData(TRUE));
    EXPECT_EQ(CString(u"1991"), record.SFieldValue(u"nBirthYear"));
}

TEST_F(CYearEditCtrlTest, TheModeIsKeptAsTheControlsState) {
    year.SetStateVariableName(u"YearEditTestMode", 1);
    year.SetMode(CYearEditCtrl::kModeStartComaAge);
    EXPECT_EQ(1, year.StoreState());
    // Another mode is set between storing and restoring, so the mode found afterwards can only
    // come from the saved state.
    year.SetMode(CYearEditCtrl::kModeLess100Age);
    EXPECT_EQ(1, year.RestoreState());
    EXPECT_EQ(CYearEditCtrl::kModeStartComaAge, year.GetMode());
    EXPECT_EQ(CString(u"+"), Button());
}

} // namespace
