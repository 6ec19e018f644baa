// The date field in a real form: its mask and shown form from the short date format, the layout of
// its parts, reading and writing dates (the picker's messages, data exchange, the state text),
// typing and leaving the field, the Up/Down keys on a date part, read-only against non-editable, the
// calendar under the field and the period menu that fills a from-to pair. The test clock stands at
// 2024-01-15 (a Monday, the first quarter); the locale is Russian ("dd.MM.yyyy").

#include "pelmarlib/controls/CDateTimeEditCtrl.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <vector>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/controls/CExtButton.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/forms/CxDialog.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/dialog/Dialog.h"
#include "platform/win/menu/MenuScript.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/pelmarlib/forms/CoWndTestSupport.h"
#include "tests/platform/afx/AfxTestFixture.h"
#include "tests/support/ControlLayout.h"

namespace {

using platform::test::RunUntilIdle;

// One WM_NOTIFY as it reached the form. The flags and the date are filled only for
// DTN_DATETIMECHANGE and stay zero for other codes.
struct Notice {
    UINT code;
    DWORD flags;
    SYSTEMTIME st;
};

// Records the notifications and commands of its children and then passes each message on, so the
// form's normal handling, such as marking itself modified, still takes place.
class RecordingForm : public cowndtest::CCoTestForm {
public:
    std::vector<Notice> notices;
    std::vector<WORD> commands;
    std::vector<UINT> Codes() const {
        std::vector<UINT> codes;
        for (const Notice& n : notices)
            codes.push_back(n.code);
        return codes;
    }
    bool Has(UINT code) const {
        for (const Notice& n : notices)
            if (n.code == code)
                return true;
        return false;
    }
    // Searches from the newest notice back and gives null if there is none. The pointer leads into
    // the vector, so it must be fetched again after more input or after a clear.
    const Notice* Last(UINT code) const {
        for (auto it = notices.rbegin(); it != notices.rend(); ++it)
            if (it->code == code)
                return &*it;
        return nullptr;
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_NOTIFY) {
            const auto* h = reinterpret_cast<const NMHDR*>(lParam);
            Notice n{h->code, 0, {}};
            // Only with this code does lParam point to the larger structure, so the cast waits for
            // the check. The data is copied because the sender's structure need not outlive the
            // message.
            if (h->code == DTN_DATETIMECHANGE) {
                const auto* c = reinterpret_cast<const NMDATETIMECHANGE*>(lParam);
                n.flags = c->dwFlags;
                n.st = c->st;
            }
            notices.push_back(n);
        }
        // Control notifications carry the control's window in lParam; menu and accelerator
        // commands carry zero and are left out.
        if (message == WM_COMMAND && lParam != 0)
            commands.push_back(HIWORD(wParam));
        return CCoTestForm::WindowProc(message, wParam, lParam);
    }
};

std::string U8(const char16_t* p) {
    return p != nullptr ? CString(p).ToUtf8() : std::string("null");
}

CString Text(CWnd& w) {
    CString s;
    w.GetWindowText(s);
    return s;
}

// Holds the form, the field under test, a second date field for the from-to pairs and a plain
// window that can take the focus. Only the form's window is made in SetUp, so a test can set
// options on the field before calling Make.
class DateEditTest : public afxtest::AfxTest {
protected:
    void SetUp() override {
        AfxTest::SetUp();
        ASSERT_NE(MakePopup(form, {100, 100, 500, 400}), nullptr);
        form.ShowWindow(SW_SHOW);
    }
    void TearDown() override {
        // The children go before the form. A test may not have created all of them; destroying a
        // wrapper that has no window does nothing.
        date.DestroyWindow();
        partner.DestroyWindow();
        other.DestroyWindow();
        form.DestroyWindow();
        AfxTest::TearDown();
    }
    // The field (and a plain window to move the focus to), created in the form.
    void Make(DWORD dwStyle = 0, CRect rect = CRect(10, 10, 110, 30)) {
        // Options such as EnablePeriod or SetReadOnly that are to shape the parts at creation must
        // be set before this call.
        ASSERT_TRUE(date.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | dwStyle, rect, &form, 100));
        date.SetCoParent(&form);
        ASSERT_NE(MakeChild(other, form, 101, {10, 200, 110, 220}), nullptr);
        RunUntilIdle();
        // Creating the controls and settling the message queue may leave traces, so the records
        // are cleared and the test counts only its own actions.
        form.SetModify(0);
        form.notices.clear();
        form.commands.clear();
    }
    CFlatEdit& Edit() { return *date.GetEditControl(); }
    // Puts the caret at the index of the edit part and presses the key there.
    void KeyAt(int nCaret, int vk) {
        // The focus comes first because gaining it can select the whole text; the caret is then
        // set, and the key acts on the part around it.
        Edit().SetFocus();
        Edit().SetSel(nCaret, nCaret);
        platform::test::PressKey(vk);
        RunUntilIdle();
    }
    // The child's rectangle in the field's own client coordinates, so the expected values do not
    // depend on where the form stands.
    CRect ChildRect(CWnd* pChild) {
        CRect rc;
        pChild->GetWindowRect(&rc);
        date.ScreenToClient(&rc);
        return rc;
    }

    CPelmarApp app;
    RecordingForm form;
    CDateTimeEditCtrl date;
    CDateTimeEditCtrl partner;
    CWnd other;
};

// ---- the format

struct FormatCase {
    // The short date format goes in; the input mask, the number of year digits and the
    // strftime-like display form are expected out.
    const char16_t* shortDate;
    const char16_t* mask;
    int yearDigits;
    const char16_t* shown;
};

TEST(DateEditFormat, TheMaskAndTheShownFormFollowTheShortDateFormat) {
    // A single "d" or "M" still gets two places, and a month name such as "MMM" becomes a
    // two-digit number. The year has four places for "yyyy" and two for "yy" or "y". Dots and
    // slashes are escaped in the mask, a dash is not.
    const FormatCase cases[] = {
        {u"dd.MM.yyyy", u"##\\.##\\.####", 4, u"%d.%m.%Y"}, {u"d/M/yy", u"##\\/##\\/##", 2, u"%d/%m/%y"},
        {u"M/d/yyyy", u"##\\/##\\/####", 4, u"%m/%d/%Y"},   {u"yyyy-MM-dd", u"####-##-##", 4, u"%Y-%m-%d"},
        {u"dd.MMM.y", u"##\\.##\\.##", 2, u"%d.%m.%y"},
    };
    for (const FormatCase& c : cases) {
        int nYearDigits = 0;
        EXPECT_EQ(DateEditMaskFromFormat(c.shortDate, &nYearDigits), CString(c.mask)) << U8(c.shortDate);
        EXPECT_EQ(nYearDigits, c.yearDigits) << U8(c.shortDate);
        EXPECT_EQ(DateEditDisplayFormat(c.shortDate, c.yearDigits), CString(c.shown)) << U8(c.shortDate);
    }
}

// ---- layout

TEST_F(DateEditTest, TheButtonsShowTheCalendarPicturesEnabledAndDisabled) {
    // Called before the window is made, so that the period button is created with it. No control
    // 102 exists in this test; the button appears all the same.
    date.EnablePeriod(102);
    Make();
    for (UINT id : {kDateEditDropButtonID, kDateEditPeriodButtonID}) {
        SCOPED_TRACE(id);
        auto* button = dynamic_cast<CExtButton*>(date.GetDlgItem(static_cast<int>(id)));
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->HasIcon());
        EXPECT_TRUE(button->HasDisabledIcon());
        EXPECT_TRUE(Text(*button).IsEmpty());
    }
}

TEST_F(DateEditTest, TheButtonsTakeSquaresAtTheRightAndTheEditTheRest) {
    // Here the partner is the field with the period button and the date field is the one without,
    // so both layouts are compared at the same size of 100 by 20.
    partner.EnablePeriod(100);
    ASSERT_TRUE(partner.Create(WS_CHILD | WS_VISIBLE, CRect(10, 50, 110, 70), &form, 102));
    Make();
    // The height of 20 gives the button its width: it takes 80 to 100, one pixel stays free, and
    // the edit ends at 79.
    EXPECT_EQ(ChildRect(date.GetEditControl()), CRect(0, 0, 79, 20));
    EXPECT_EQ(ChildRect(date.GetDlgItem(kDateEditDropButtonID)), CRect(80, 0, 100, 20));
    EXPECT_EQ(date.GetDlgItem(kDateEditPeriodButtonID), nullptr);

    CRect rc;
    partner.GetEditControl()->GetWindowRect(&rc);
    partner.ScreenToClient(&rc);
    // With two buttons the squares take 80 to 100 and 59 to 79, each with a one-pixel gap before
    // it, which leaves the edit 0 to 58.
    EXPECT_EQ(rc, CRect(0, 0, 58, 20));
    partner.GetDlgItem(kDateEditDropButtonID)->GetWindowRect(&rc);
    partner.ScreenToClient(&rc);
    EXPECT_EQ(rc, CRect(59, 0, 79, 20));
    partner.GetDlgItem(kDateEditPeriodButtonID)->GetWindowRect(&rc);
    partner.ScreenToClient(&rc);
    EXPECT_EQ(rc, CRect(80, 0, 100, 20));
}

// ---- reading and writing dates

TEST_F(DateEditTest, AnEmptyFieldHoldsNoDate) {
    Make();
    SYSTEMTIME st{};
    EXPECT_EQ(date.SendMessage(DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st)), GDT_NONE);
    EXPECT_EQ(date.GetDate().GetStatus(), COleDateTime::null);
    CxString sValue;
    // The save result is 1 for a date, 2 for an empty field and 4 for an error.
    EXPECT_EQ(date.SISSaveState(sValue), 2);
    EXPECT_TRUE(sValue.IsEmpty());

    // Flag 0x1 makes the field required, so the same empty text that gave 2 now gives 4 with an
    // error message.
    date.SetDXFlags(0x1);
    EXPECT_EQ(date.SISSaveState(sValue), 4);
    EXPECT_EQ(CString(date.SISGetLastError()), CString(u"Это поле обязательное для заполнения"));
    // GetDrawFlags answers TRUE when at least one of the asked bits is set, so this holds with
    // either flag.
    EXPECT_TRUE(date.GetDrawFlags(kDrawRequired | kDrawError));
}

TEST_F(DateEditTest, ADateIsShownInTheShortFormatAndReadBack) {
    Make();
    // The time of day is given on purpose: the field keeps only the day, and reading back gives
    // midnight.
    date.SetDate(CxOleDateTime(2024, 3, 5, 14, 30, 0), 0);
    EXPECT_EQ(Text(date), CString(u"05.03.2024"));
    EXPECT_EQ(Text(Edit()), CString(u"05.03.2024"));
    const CxOleDateTime read = date.GetDate();
    ASSERT_EQ(read.GetStatus(), COleDateTime::valid);
    EXPECT_EQ(read, CxOleDateTime(2024, 3, 5, 0, 0, 0));
    // Every change of the edit part reaches the parent as the control's own notification.
    const auto changes = [&] {
        return std::count(form.commands.begin(), form.commands.end(), static_cast<WORD>(EN_CHANGE));
    };
    // With 0 as the second argument, the one notification comes from the edit part's own change of
    // text.
    EXPECT_EQ(changes(), 1);

    // The framework's picker wrapper reads the same.
    COleDateTime viaPicker;
    EXPECT_TRUE(static_cast<CDateTimeCtrl&>(date).GetTime(viaPicker));
    EXPECT_EQ(viaPicker, COleDateTime(2024, 3, 5, 0, 0, 0));

    date.SetDate(CxOleDateTime(), 1);
    EXPECT_TRUE(Text(date).IsEmpty());
    // One from before, one from the edit being emptied and one more because the second argument is
    // 1: three in all.
    EXPECT_EQ(changes(), 3) << "the edit's own and the one asked for";

    // An invalid date empties the field too; the picker refuses one through its own message.
    date.SetDate(CxOleDateTime(2024, 3, 5, 0, 0, 0), 0);
    CxOleDateTime invalid;
    invalid.SetStatus(COleDateTime::invalid);
    date.SetDate(invalid, 0);
    EXPECT_TRUE(Text(date).IsEmpty());
    // The third member is the day of the week, so this is 31 February 2024. The message returns 0
    // for it.
    SYSTEMTIME bad{2024, 2, 0, 31, 0, 0, 0, 0};
    EXPECT_EQ(date.SendMessage(DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&bad)), 0);
}

TEST_F(DateEditTest, AnUnreadableTextIsNeverADate) {
    Make();
    // A month past 12, a day or a month of 00, a day past the month's end: typed whole, each is
    // refused alike.
    for (const char16_t* typed : {u"15132024", u"00052024", u"15002024", u"31022024"}) {
        SCOPED_TRACE(U8(typed));
        // Emptying the field first lets each text be typed into a blank mask.
        date.SetDate(CxOleDateTime(), 0);
        Edit().SetFocus();
        platform::test::TypeText(typed);
        RunUntilIdle();
        // Leaving the field runs the completion of typed dates, which must not turn an unreadable
        // text into another date.
        other.SetFocus();
        RunUntilIdle();
        // Compares day and month as typed with the separator between them: "15132024" has to begin
        // with "15.13".
        EXPECT_EQ(Text(date).Left(5), CString(typed).Left(2) + u"." + CString(typed).Mid(2, 2));
        SYSTEMTIME st{};
        EXPECT_EQ(date.SendMessage(DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st)), GDT_ERROR);
        EXPECT_EQ(date.GetDate().GetStatus(), COleDateTime::invalid);
        EXPECT_FALSE(date.IsValidDate(nullptr));
        CxString sValue;
        EXPECT_EQ(date.SISSaveState(sValue), 4);
    }
    EXPECT_TRUE(date.IsValidDate(u"01.02.2003"));
    EXPECT_FALSE(date.IsValidDate(u"01.02.1850")); // before 1900

    // Sets the text directly, past the typing, so the error is found by the save and not by the
    // input.
    Edit().SetWindowText(u"15.13.2024");
    CxString sValue;
    EXPECT_EQ(date.SISSaveState(sValue), 4);
    EXPECT_EQ(CString(date.SISGetLastError()), CString(u"Ошибка в дате"));
    EXPECT_TRUE(date.GetDrawFlags(kDrawError));
    // The edit part carries the error flag as well as the control, so both have to be checked.
    EXPECT_TRUE(static_cast<CxEditControl&>(Edit()).GetDrawFlags(kDrawError));

    // The next change of the text takes the error colour away.
    Edit().SetFocus();
    Edit().SetSel(0, 2);
    platform::test::TypeText(u"1");
    RunUntilIdle();
    EXPECT_FALSE(static_cast<CxEditControl&>(Edit()).GetDrawFlags(kDrawError));
}

struct LoadCase {
    // The result tells whether the text was accepted, which is not the same as whether the field
    // changed.
    const char16_t* text;
    BOOL result;
    const char16_t* shown; // starting from "01.01.2000"
};

TEST_F(DateEditTest, TheStateTextIsYearMonthDay) {
    Make();
    date.SetDate(CxOleDateTime(2024, 3, 15, 0, 0, 0), 0);
    CxString sValue;
    EXPECT_EQ(date.SISSaveState(sValue), 1);
    EXPECT_EQ(CString(sValue), CString(u"2024-03-15"));
    EXPECT_FALSE(date.GetDrawFlags(kDrawError));

    // A zero date, an empty text and null are accepted with 1 and still leave the old date
    // standing. Only a text that is no date gives 0.
    const LoadCase cases[] = {
        {u"2023-12-31", 1, u"31.12.2023"}, {u"0000-00-00", 1, u"01.01.2000"}, {u"", 1, u"01.01.2000"},
        {nullptr, 1, u"01.01.2000"},       {u"no date", 0, u"01.01.2000"},
    };
    for (const LoadCase& c : cases) {
        // A known date before each load makes "left unchanged" visible as 01.01.2000.
        date.SetDate(CxOleDateTime(2000, 1, 1, 0, 0, 0), 0);
        form.SetModify(0);
        EXPECT_EQ(date.SISLoadState(c.text), c.result) << U8(c.text);
        EXPECT_EQ(Text(date), CString(c.shown)) << U8(c.text);
        EXPECT_FALSE(form.IsModified()) << "loading is not an edit";
    }

    // The control's own state keeps the same text.
    date.SetStateVariableName(u"DateEditTestState", 1);
    // This date is stored and then overwritten with another, so the last check can pass only if
    // the restore brings it back.
    date.SetDate(CxOleDateTime(2022, 6, 1, 0, 0, 0), 0);
    EXPECT_EQ(date.StoreState(), 1);
    date.SetDate(CxOleDateTime(2000, 1, 1, 0, 0, 0), 0);
    EXPECT_EQ(date.RestoreState(), 1);
    EXPECT_EQ(Text(date), CString(u"01.06.2022"));
}

// ---- typing and leaving the field

TEST_F(DateEditTest, TypingReportsEachChangeAndMarksTheForm) {
    Make();
    // The control hands the focus on to its edit part, so keys typed afterwards arrive there.
    date.SetFocus();
    RunUntilIdle();
    EXPECT_EQ(::GetFocus(), Edit().m_hWnd);
    // Only digits are typed; the mask puts the dots in.
    platform::test::TypeText(u"05032024");
    RunUntilIdle();
    EXPECT_EQ(Text(date), CString(u"05.03.2024"));
    const Notice* last = form.Last(DTN_DATETIMECHANGE);
    ASSERT_NE(last, nullptr);
    // Zero is GDT_VALID: the notice carries a date.
    EXPECT_EQ(last->flags, 0u);
    EXPECT_EQ(last->st.wYear, 2024);
    EXPECT_EQ(last->st.wMonth, 3);
    EXPECT_EQ(last->st.wDay, 5);
    EXPECT_TRUE(form.IsModified());
    EXPECT_NE(std::find(form.commands.begin(), form.commands.end(), static_cast<WORD>(EN_CHANGE)),
              form.commands.end());

    // Delete is reported too; an emptied field reads as no date, so the record holds none.
    form.notices.clear();
    // Selects the whole text, so that one Delete empties the field.
    Edit().SetSel(0, -1);
    platform::test::PressKey(VK_DELETE);
    RunUntilIdle();
    EXPECT_TRUE(Text(date).IsEmpty());
    // Fetched again because clearing the notices made the earlier pointer useless.
    last = form.Last(DTN_DATETIMECHANGE);
    ASSERT_NE(last, nullptr);
    // An emptied field reports a zeroed date structure, which the year shows.
    EXPECT_EQ(last->st.wYear, 0);
}

TEST_F(DateEditTest, AClickRightOfAnEmptyFieldsTextTakesAWholeTypedDate) {
    // Wider than usual, so there is plenty of blank room to the right of where the text begins.
    Make(0, CRect(10, 10, 210, 30));
    other.SetFocus();
    RunUntilIdle();
    CRect rc;
    Edit().GetClientRect(&rc);
    // Three pixels from the right edge. The click must not leave the caret in the last place of
    // the mask, or the digits typed next would not fill it from the start.
    CPoint pt(rc.right - 3, rc.CenterPoint().y);
    Edit().ClientToScreen(&pt);
    platform::test::Click(pt);
    RunUntilIdle();
    ASSERT_EQ(::GetFocus(), Edit().m_hWnd);
    platform::test::TypeText(u"05032024");
    RunUntilIdle();
    EXPECT_EQ(Text(date), CString(u"05.03.2024"));
    const Notice* last = form.Last(DTN_DATETIMECHANGE);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->st.wYear, 2024);
    EXPECT_EQ(last->st.wMonth, 3);
    EXPECT_EQ(last->st.wDay, 5);
}

struct LeaveCase {
    const char16_t* typed;
    const char16_t* shown;
};

TEST_F(DateEditTest, LeavingTheFieldCompletesWhatWasTyped) {
    Make();
    // Missing parts come from the test clock at 2024-01-15: "15" gains month 01 and year 2024,
    // "0703" gains only the year.
    const LeaveCase cases[] = {
        {u"15", u"15.01.2024"},       // a bare day: this month and year
        {u"0703", u"07.03.2024"},     // day and month: this year
        {u"07031999", u"07.03.1999"}, // a whole date is only reformatted
        {u"", u""},                   // nothing typed, nothing done
    };
    for (const LeaveCase& c : cases) {
        date.SetDate(CxOleDateTime(), 0);
        Edit().SetFocus();
        RunUntilIdle();
        platform::test::TypeText(c.typed);
        RunUntilIdle();
        other.SetFocus();
        RunUntilIdle();
        EXPECT_EQ(Text(date), CString(c.shown)) << U8(c.typed);
        EXPECT_TRUE(form.Has(NM_KILLFOCUS)) << U8(c.typed);
    }

    // What reads as no date stays as typed, for the error to be seen.
    date.SetDate(CxOleDateTime(), 0);
    Edit().SetFocus();
    platform::test::TypeText(u"1513");
    RunUntilIdle();
    other.SetFocus();
    RunUntilIdle();
    // Only the typed day and month are compared, as the year was not entered. Month 13 keeps the
    // completion from making a date of it.
    EXPECT_EQ(Text(date).Left(5), CString(u"15.13"));
    EXPECT_EQ(date.GetDate().GetStatus(), COleDateTime::invalid);
}

TEST_F(DateEditTest, OnlyValidCharactersAreTakenWhenAsked) {
    Make();
    date.SetValidCharsOnly(TRUE);
    date.SetValidChars(u"0123");
    std::vector<UINT> beeps;
    // The sink is shared by the whole process and this one refers to a local vector. The previous
    // one is kept and put back before the checks, so no later sound can reach the vector after the
    // test.
    platform::SoundSink before = platform::SetSoundSink([&](const platform::SoundEvent& e) {
        if (e.kind == platform::SoundEvent::Kind::Beep)
            beeps.push_back(e.beepType);
    });
    Edit().SetFocus();
    platform::test::TypeText(u"1425");
    RunUntilIdle();
    platform::SetSoundSink(before);
    // Of "1425" the 1 and the 2 are taken while the 4 and the 5 are refused, which leaves "12" and
    // two beeps.
    EXPECT_EQ(Edit().GetInputData().Left(2), CString(u"12"));
    EXPECT_EQ(beeps, (std::vector<UINT>{MB_ICONEXCLAMATION, MB_ICONEXCLAMATION}));
    EXPECT_EQ(date.GetValidChars(), CString(u"0123"));
}

// ---- Up and Down

struct SpinCase {
    // The caret is an index into the shown text and picks the part that the key turns.
    const char16_t* text;
    int caret;
    int vk;
    const char16_t* after;
};

TEST_F(DateEditTest, UpAndDownTurnThePartUnderTheCaretRound) {
    Make();
    // In "dd.MM.yyyy" carets 0 and 1 fall in the day, 3 and 4 in the month, 8 and 10 in the year.
    // Only that part changes: Up on December gives January of the same year, with no carry.
    const SpinCase cases[] = {
        {u"31.01.2024", 1, VK_UP, u"01.01.2024"},   // the day wraps to its first value
        {u"01.01.2024", 0, VK_DOWN, u"31.01.2024"}, // and back
        {u"15.12.2024", 4, VK_UP, u"15.01.2024"},   // a month
        {u"15.06.2024", 3, VK_DOWN, u"15.05.2024"},
        {u"15.06.0000", 8, VK_DOWN, u"15.06.9999"}, // four-digit years
        {u"15.06.2024", 10, VK_UP, u"15.06.2025"},
    };
    for (const SpinCase& c : cases) {
        Edit().SetWindowText(c.text);
        KeyAt(c.caret, c.vk);
        EXPECT_EQ(Text(date), CString(c.after)) << U8(c.text) << " at " << c.caret;
    }
    EXPECT_TRUE(form.Has(DTN_DATETIMECHANGE));

    // Leaving the range snaps to its bound.
    const COleDateTime low(2024, 1, 10, 0, 0, 0);
    // A null upper bound leaves the range open at that end.
    date.SetRange(&low, nullptr);
    Edit().SetWindowText(u"10.01.2024");
    // Down would give 09.01.2024, below the lower bound, so the field goes back to the 10th.
    KeyAt(1, VK_DOWN);
    EXPECT_EQ(Text(date), CString(u"10.01.2024"));
    COleDateTime readLow;
    COleDateTime readHigh;
    // Only the lower bound is reported as set, and the upper one reads as a null date.
    EXPECT_EQ(date.GetRange(&readLow, &readHigh), GDTR_MIN);
    EXPECT_EQ(readLow, low);
    EXPECT_EQ(readHigh.GetStatus(), COleDateTime::null);
}

TEST_F(DateEditTest, ReadOnlyStopsTheKeysNonEditableOnlyTheTyping) {
    Make();
    date.SetDate(CxOleDateTime(2024, 3, 15, 0, 0, 0), 0);

    date.SetReadOnly(TRUE);
    EXPECT_TRUE(date.GetReadOnly());
    // Read-only and non-editable both put ES_READONLY on the edit part. They differ in the button
    // and in the keys, which the rest of the test compares.
    EXPECT_NE(Edit().GetStyle() & ES_READONLY, 0u);
    EXPECT_FALSE(date.GetDlgItem(kDateEditDropButtonID)->IsWindowEnabled());
    KeyAt(1, VK_UP);
    EXPECT_EQ(Text(date), CString(u"15.03.2024"));
    KeyAt(1, VK_F4);
    EXPECT_FALSE(date.IsCalendarOpen());

    date.SetReadOnly(FALSE);
    EXPECT_EQ(Edit().GetStyle() & ES_READONLY, 0u);
    EXPECT_TRUE(date.GetDlgItem(kDateEditDropButtonID)->IsWindowEnabled());
    date.SetNonEditable(TRUE);
    EXPECT_TRUE(date.GetNonEditable());
    EXPECT_NE(Edit().GetStyle() & ES_READONLY, 0u);
    // The edit refuses typing, yet Up still turns the day from 15 to 16, since the field handles
    // that key itself.
    KeyAt(1, VK_UP);
    EXPECT_EQ(Text(date), CString(u"16.03.2024"));
    Edit().SetFocus();
    platform::test::TypeText(u"9");
    RunUntilIdle();
    EXPECT_EQ(Text(date), CString(u"16.03.2024"));
    // F4 still opens the calendar here, while in the read-only state above it did nothing.
    KeyAt(1, VK_F4);
    EXPECT_TRUE(date.IsCalendarOpen());
    date.DestroyCalendar(FALSE);

    // The picker style's read-only bit does the same.
    date.SetNonEditable(FALSE);
    date.ModifyStyle(0, 0x800);
    EXPECT_TRUE(date.GetReadOnly());
    date.ModifyStyle(0x800, 0);
    EXPECT_FALSE(date.GetReadOnly());
}

// ---- the calendar

class CalendarTest : public DateEditTest {
protected:
    // The calendar is a window of its own that exists only while it is open, so it is asked for
    // anew each time; the message gives 0 when it is closed.
    CMonthCalCtrl* MonthCal() {
        const HWND h = reinterpret_cast<HWND>(date.SendMessage(DTM_GETMONTHCAL));
        return h != nullptr ? static_cast<CMonthCalCtrl*>(CWnd::FromHandle(h)) : nullptr;
    }
    // Needs an open calendar, because MonthCal gives null otherwise.
    COleDateTime Selection() {
        COleDateTime sel;
        EXPECT_TRUE(MonthCal()->GetCurSel(sel));
        return sel;
    }
    // A screen point in the calendar's client area.
    POINT InCalendar(int x, int y) {
        POINT p{x, y};
        ::ClientToScreen(MonthCal()->m_hWnd, &p);
        return p;
    }
    // Opens the calendar from the keyboard and makes sure that MonthCal can be used afterwards.
    void OpenWithF4() {
        KeyAt(0, VK_F4);
        ASSERT_TRUE(date.IsCalendarOpen());
        ASSERT_NE(MonthCal(), nullptr);
    }
};

TEST_F(CalendarTest, ItOpensOnTodayOrOnTheFieldsDateKeptInTheRange) {
    Make();
    OpenWithF4();
    // The field is empty, so the selection falls on the day of the test clock.
    EXPECT_EQ(Selection(), COleDateTime(2024, 1, 15, 0, 0, 0));
    EXPECT_TRUE(form.Has(DTN_DROPDOWN));
    // The calendar holds the mouse capture, which is how it learns of clicks outside its window.
    EXPECT_EQ(::GetCapture(), MonthCal()->m_hWnd);
    KeyAt(0, VK_F4); // F4 again closes it
    EXPECT_FALSE(date.IsCalendarOpen());
    EXPECT_TRUE(form.Has(DTN_CLOSEUP));

    const COleDateTime low(2024, 2, 1, 0, 0, 0);
    date.SetRange(&low, nullptr);
    // May 2023 lies before the lower bound, so the calendar has to open on 1 February 2024
    // instead.
    date.SetDate(CxOleDateTime(2023, 5, 5, 0, 0, 0), 0);
    OpenWithF4();
    EXPECT_EQ(Selection(), low);
    // Sent to the field while the calendar is open, the colour reaches it at once. The field also
    // remembers it, as the query after closing shows.
    date.SendMessage(DTM_SETMCCOLOR, MCSC_TITLEBK, RGB(1, 2, 3));
    EXPECT_EQ(MonthCal()->GetColor(MCSC_TITLEBK), RGB(1, 2, 3));
    date.DestroyCalendar(FALSE);
    EXPECT_EQ(date.SendMessage(DTM_GETMCCOLOR, MCSC_TITLEBK), static_cast<LRESULT>(RGB(1, 2, 3)));
    EXPECT_EQ(date.SendMessage(DTM_GETMONTHCAL), 0);
}

TEST_F(CalendarTest, ADayClickedFillsTheFieldAndClosesIt) {
    Make();
    OpenWithF4();
    form.notices.clear();
    // January 2024 starts on a Monday, the first column: the 24th is in the fourth row, third column.
    RECT r{};
    MonthCal()->GetClientRect(&r);
    // The 1st is at index 0, so the 24th is at 23 = 3 * 7 + 2. Two columns of 24 and half a column
    // after the margin give x = 64; the two header bands, three rows of 16 and half a row give y =
    // 92.
    const int x = 4 + 2 * 24 + 12;
    const int y = 20 + 16 + 3 * 16 + 8;
    platform::test::Click(InCalendar(x, y));
    RunUntilIdle();
    EXPECT_FALSE(date.IsCalendarOpen());
    EXPECT_EQ(Text(date), CString(u"24.01.2024"));
    const Notice* change = form.Last(DTN_DATETIMECHANGE);
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->st.wDay, 24);
    EXPECT_TRUE(form.Has(DTN_CLOSEUP));
    EXPECT_TRUE(form.IsModified());
    // The focus goes back to the edit part, so the user can go on typing.
    EXPECT_EQ(::GetFocus(), Edit().m_hWnd);
}

TEST_F(CalendarTest, AnotherMonthKeepsItOpenAndEscapeRestoresTheText) {
    Make();
    OpenWithF4();
    RECT r{};
    MonthCal()->GetClientRect(&r);
    platform::test::Click(InCalendar(r.right - 5, 10)); // the next month's arrow
    RunUntilIdle();
    EXPECT_TRUE(date.IsCalendarOpen());
    // Changing the month writes to the field at once: the day stays 15 and the month moves from
    // January to February.
    EXPECT_EQ(Text(date), CString(u"15.02.2024"));

    form.notices.clear();
    platform::test::PressKey(VK_ESCAPE);
    RunUntilIdle();
    EXPECT_FALSE(date.IsCalendarOpen());
    // Escape brings back the text from before the opening. That was empty, so the notice below
    // carries GDT_NONE.
    EXPECT_TRUE(Text(date).IsEmpty());
    const Notice* change = form.Last(DTN_DATETIMECHANGE);
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->flags, static_cast<DWORD>(GDT_NONE));
}

TEST_F(CalendarTest, AClickOutsideClosesItKeepingTheChoice) {
    Make();
    date.SetDate(CxOleDateTime(2024, 1, 3, 0, 0, 0), 0);
    OpenWithF4();
    // A point away from both the form and the calendar; the click is seen only through the
    // capture.
    platform::test::Click(POINT{700, 700});
    RunUntilIdle();
    EXPECT_FALSE(date.IsCalendarOpen());
    EXPECT_EQ(Text(date), CString(u"03.01.2024"));
    // The capture must be given up on closing, or later clicks would still go to the calendar.
    EXPECT_EQ(::GetCapture(), nullptr);
}

TEST_F(CalendarTest, ARightAlignedFieldEndsItAtTheEditsRightEdge) {
    Make(DTS_RIGHTALIGN, CRect(200, 10, 300, 30));
    OpenWithF4();
    CRect rcPopup;
    ::GetWindowRect(::GetParent(MonthCal()->m_hWnd), &rcPopup);
    CRect rcEdit;
    Edit().GetWindowRect(&rcEdit);
    // The right edge follows the edit part and not the whole field, which reaches further by the
    // gap and the button.
    EXPECT_EQ(rcPopup.right, rcEdit.right);
    CRect rcField;
    date.GetWindowRect(&rcField);
    EXPECT_EQ(rcPopup.top, rcField.bottom);
    date.DestroyCalendar(FALSE);
}

TEST_F(CalendarTest, NearTheBottomItOpensAboveTheField) {
    // The form is moved far down the screen before the field is made, so that the room under the
    // field is too small for the calendar.
    form.MoveWindow(100, 900, 400, 120);
    Make();
    OpenWithF4();
    CRect rcCalendar;
    MonthCal()->GetWindowRect(&rcCalendar);
    CRect rcField;
    date.GetWindowRect(&rcField);
    // Allows the two frames to overlap by up to two pixels.
    EXPECT_LE(rcCalendar.bottom, rcField.top + 2);
    date.DestroyCalendar(FALSE);
}

// ---- the period menu

struct PeriodCase {
    // The menu item is picked by its text; "from" is expected in the partner and "to" in the field
    // itself.
    const char16_t* item;
    COleDateTime from;
    COleDateTime to;
};

TEST_F(DateEditTest, ThePeriodMenuFillsThePartnerAndTheField) {
    ASSERT_TRUE(partner.Create(WS_CHILD | WS_VISIBLE, CRect(10, 50, 110, 70), &form, 102));
    // The partner is named by its control ID and receives the start of the chosen period.
    date.EnablePeriod(102);
    Make(0, CRect(120, 50, 220, 70));
    // Measured from 15 January 2024, this quarter ends on 31 March, and the previous one lies
    // wholly in 2023, so the year has to step back too.
    const PeriodCase cases[] = {
        {u"За этот год", {2024, 1, 1, 0, 0, 0}, {2024, 12, 31, 0, 0, 0}},
        {u"2022", {2022, 1, 1, 0, 0, 0}, {2022, 12, 31, 0, 0, 0}},
        {u"За этот квартал", {2024, 1, 1, 0, 0, 0}, {2024, 3, 31, 0, 0, 0}},
        {u"Предыдущий квартал", {2023, 10, 1, 0, 0, 0}, {2023, 12, 31, 0, 0, 0}},
        {u"2-й квартал", {2024, 4, 1, 0, 0, 0}, {2024, 6, 30, 0, 0, 0}},
    };
    for (const PeriodCase& c : cases) {
        // The choice is scripted first because the menu runs its own loop: the message sent next
        // returns only after an item has been chosen.
        platform::test::ScriptModal(platform::test::kModalPopupMenu,
                                    platform::test::ChooseMenuItemByText(c.item));
        date.SendMessage(WM_COMMAND, MAKEWPARAM(kDateEditPeriodButtonID, BN_CLICKED),
                         reinterpret_cast<LPARAM>(date.GetDlgItem(kDateEditPeriodButtonID)->m_hWnd));
        RunUntilIdle();
        EXPECT_EQ(partner.GetDate(), CxOleDateTime(c.from)) << U8(c.item);
        EXPECT_EQ(date.GetDate(), CxOleDateTime(c.to)) << U8(c.item);
    }
}

TEST(DateEditPeriodMenu, ItsCommandsRunUpFromTheFirstOneOnePerItem) {
    CDateTimeEditCtrl_CMenu menu;
    menu.Build(COleDateTime(2024, 2, 20, 0, 0, 0), TRUE);
    std::set<UINT> ids;
    // Walks the menu and its submenus with a list of handles still to visit, so the depth of the
    // nesting does not matter.
    std::vector<HMENU> pending{menu.GetSafeHmenu()};
    while (!pending.empty()) {
        const HMENU h = pending.back();
        pending.pop_back();
        for (int i = 0; i < ::GetMenuItemCount(h); ++i) {
            // An item with a submenu is visited later and has no command of its own. In the other
            // branch ID 0 is skipped, as separators have no command.
            if (HMENU sub = ::GetSubMenu(h, i)) {
                pending.push_back(sub);
            } else if (const UINT id = ::GetMenuItemID(h, i); id != 0 && id != static_cast<UINT>(-1)) {
                // The insert reports false for an ID that is already there, so a repeated command
                // fails here.
                EXPECT_TRUE(ids.insert(id).second) << id;
            }
        }
    }
    // A year, four years, a quarter, the previous quarter and four quarters.
    ASSERT_EQ(ids.size(), 11u);
    EXPECT_EQ(*ids.begin(), kDateEditFirstPeriodCommand);
    // Eleven different IDs whose lowest is the first command and whose highest is ten above it
    // leave no gaps between them.
    EXPECT_EQ(*ids.rbegin(), kDateEditFirstPeriodCommand + 10);
    // Offset 0 is the year, 1 to 4 the four years, 5 the quarter, 6 the previous quarter and 7 to
    // 10 the four quarters. For 20 February 2024 the previous quarter is October to December 2023.
    const CDateTimeEditCtrl_CMenu::ODA* previous = menu.Find(kDateEditFirstPeriodCommand + 6);
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(previous->start, CxOleDateTime(2023, 10, 1, 0, 0, 0));
    EXPECT_EQ(previous->end, CxOleDateTime(2023, 12, 31, 0, 0, 0));

    CDateTimeEditCtrl_CMenu lonely;
    // With FALSE the menu gets no items at all, the state of a field that has no partner.
    lonely.Build(COleDateTime(2024, 2, 20, 0, 0, 0), FALSE);
    EXPECT_EQ(::GetMenuItemCount(lonely.GetSafeHmenu()), 0);
}

// ---- the form's date exchange

TEST_F(DateEditTest, TheFormsDateExchangeReplacesItsItemWithTheDateField) {
    CWnd item;
    ASSERT_NE(::CreateWindowEx(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE | WS_BORDER, 30, 40, 120, 22,
                               form.m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(300)), nullptr,
                               nullptr),
              nullptr);
    CxOleDateTime value;
    // The last argument is the ID of a period partner; 0 asks for a plain date field.
    form.exchange = [&](CDataExchange* pDX) { DDX(pDX, 300, value, nullptr, 0); };
    form.UpdateData(FALSE);
    RunUntilIdle();
    // Looks only among lasting wrapper objects, so a temporary CWnd made for a foreign handle
    // cannot pass for the date field.
    auto* field = dynamic_cast<CDateTimeEditCtrl*>(CWnd::FromHandlePermanent(form.GetDlgItem(300)->m_hWnd));
    ASSERT_NE(field, nullptr);
    char16_t cls[32]{};
    ::GetClassName(field->m_hWnd, cls, 32);
    EXPECT_EQ(CString(cls), CString(kDateEditClassName));
    CRect rc;
    field->GetWindowRect(&rc);
    form.ScreenToClient(&rc);
    // The new control covers the old item exactly: 30 + 120 = 150 and 40 + 22 = 62.
    EXPECT_EQ(rc, CRect(30, 40, 150, 62));
    ASSERT_NE(field->GetEditControl(), nullptr);

    field->SetDate(CxOleDateTime(2021, 7, 9, 0, 0, 0), 0);
    // The second pass works with the control that the first pass put in, and reads its date into
    // the variable.
    EXPECT_TRUE(form.UpdateData(TRUE));
    EXPECT_EQ(value, CxOleDateTime(2021, 7, 9, 0, 0, 0));
}

} // namespace

namespace {

// ---- the control's other faces

TEST_F(DateEditTest, ItAnswersItsInterfaceIds) {
    Make();
    // The answers are raw pointers that callers cast back to the asked type. With several base
    // classes these can have different addresses, so each one is compared after a cast to its own
    // base.
    EXPECT_EQ(date.GetBaseClass(19160), static_cast<void*>(&date));
    EXPECT_EQ(date.GetBaseClass(19161), static_cast<void*>(&date));
    EXPECT_EQ(date.GetBaseClass(19230), static_cast<void*>(static_cast<CWnd*>(&date)));
    EXPECT_EQ(date.GetBaseClass(19151), static_cast<void*>(static_cast<CCoWnd*>(&date)));
    EXPECT_EQ(date.GetBaseClass(19166), static_cast<void*>(static_cast<CxStateInString*>(&date)));
    EXPECT_EQ(date.GetBaseClass(19187), static_cast<void*>(static_cast<CxEditControl*>(&date)));
    EXPECT_EQ(date.GetBaseClass(19186), static_cast<void*>(static_cast<CxControl*>(&date)));
    EXPECT_NE(date.GetBaseClass(19147), nullptr);
    EXPECT_EQ(date.GetBaseClass(12345), nullptr);
    // A bound value is given the edit part as its window, not the control around it.
    EXPECT_EQ(date.ConnectedItem_GetWnd(), static_cast<CWnd*>(date.GetEditControl()));
}

TEST_F(DateEditTest, ABoundValueShowsItsDateInTheField) {
    Make();
    // Bound values use the same year-month-day text as the saved state, whatever form the field
    // shows.
    EXPECT_EQ(date.ConnectedItem_OnFieldChanged(u"2024-03-15", nullptr), 1);
    EXPECT_EQ(Text(date), CString(u"15.03.2024"));
    // The 0 is a refusal, and a refusal stops a field from telling the items after this one.
    EXPECT_EQ(date.ConnectedItem_OnFieldChanged(u"no date", nullptr), 0);
    // An emptied value empties the field and lets the value go on to its other controls.
    EXPECT_EQ(date.ConnectedItem_OnFieldChanged(nullptr, nullptr), 1);
    EXPECT_TRUE(Text(date).IsEmpty());
}

TEST_F(DateEditTest, DisablingTakesTheWholeFieldAndEnablingKeepsReadOnly) {
    Make();
    date.EnableWindow(FALSE);
    EXPECT_FALSE(Edit().IsWindowEnabled());
    EXPECT_FALSE(date.GetDlgItem(kDateEditDropButtonID)->IsWindowEnabled());
    date.EnableWindow(TRUE);
    EXPECT_TRUE(Edit().IsWindowEnabled());
    EXPECT_TRUE(date.GetDlgItem(kDateEditDropButtonID)->IsWindowEnabled());

    // Disabling and enabling must not undo read-only: afterwards the edit is enabled but still has
    // ES_READONLY, and the button stays disabled.
    date.SetReadOnly(TRUE);
    date.EnableWindow(FALSE);
    date.EnableWindow(TRUE);
    EXPECT_TRUE(Edit().IsWindowEnabled());
    EXPECT_NE(Edit().GetStyle() & ES_READONLY, 0u);
    EXPECT_FALSE(date.GetDlgItem(kDateEditDropButtonID)->IsWindowEnabled());
}

TEST_F(DateEditTest, TheFocusGoesToTheEditOrToTheButtonWhenNonEditable) {
    Make();
    date.SetDate(CxOleDateTime(2024, 3, 15, 0, 0, 0), 0);
    date.SetFocus();
    RunUntilIdle();
    EXPECT_EQ(::GetFocus(), Edit().m_hWnd);
    int nStart = -1;
    int nEnd = -1;
    Edit().GetSel(nStart, nEnd);
    EXPECT_EQ(nStart, 0);
    // Gaining the focus selects all ten characters of "15.03.2024", so typing replaces the old
    // date.
    EXPECT_EQ(nEnd, 10);

    // Takes the focus away first, so that the next SetFocus is a real change and chooses its
    // target again.
    other.SetFocus();
    date.SetNonEditable(TRUE);
    date.SetFocus();
    RunUntilIdle();
    EXPECT_EQ(::GetFocus(), date.GetDlgItem(kDateEditDropButtonID)->m_hWnd);
    // The edit part describes itself as static, so a dialog does not treat it as a place for
    // input.
    EXPECT_EQ(Edit().SendMessage(WM_GETDLGCODE), static_cast<LRESULT>(DLGC_STATIC));
}

TEST_F(DateEditTest, InACellItIsMadeForItsOwnerAndGivesTheDateAsText) {
    CDateTimeEditCtrl cell;
    // Containers reach it through the in-place interface.
    EXPECT_EQ(cell.GetBaseClass(19196), static_cast<void*>(static_cast<CxInplaceObject*>(&cell)));
    // The in-place form of creation: the owner becomes both the parent and the co-parent, and the
    // control gets -1 as its ID because the owner does not address it by one.
    EXPECT_EQ(cell.IOCreate(&form), 1);
    ASSERT_NE(cell.m_hWnd, nullptr);
    EXPECT_EQ(cell.GetDlgCtrlID(), -1);
    EXPECT_EQ(cell.GetCoParent(), static_cast<CCoWnd*>(&form));
    CRect place(20, 30, 140, 50);
    // The place is given in the owner's client coordinates, and IOGetNowRect reports it in the
    // same ones.
    cell.IOSetObjectRect(place);
    CRect rc;
    cell.IOGetNowRect(rc);
    EXPECT_EQ(rc, CRect(20, 30, 140, 50));
    cell.SetDate(CxOleDateTime(2024, 3, 15, 0, 0, 0), 0);
    CString sText;
    cell.IOGetText(sText);
    EXPECT_EQ(sText, CString(u"15.03.2024"));
    // The cell is local to this test and not known to TearDown, so its window is destroyed here
    // while the form still exists.
    cell.IODestroy();
    EXPECT_EQ(cell.m_hWnd, nullptr);
}

TEST_F(CalendarTest, TheDropButtonOpensItAndEnterClosesItKeepingTheChoice) {
    Make();
    EXPECT_TRUE(date.GetDlgItem(kDateEditDropButtonID)->IsWindowVisible());
    EXPECT_TRUE(Edit().IsWindowVisible());
    platform::test::Click(platform::test::ClientCenter(date.GetDlgItem(kDateEditDropButtonID)->m_hWnd));
    RunUntilIdle();
    ASSERT_TRUE(date.IsCalendarOpen());
    // The click landed on the button, yet the focus must be on the edit part, where the keys are
    // handled while the calendar is open.
    EXPECT_EQ(::GetFocus(), Edit().m_hWnd);
    // Page Down must not change the month: the end result 16.01.2024 is the 15th plus the one day
    // from the Right key.
    platform::test::PressKey(VK_NEXT); // the calendar keeps the keys it is given
    MonthCal()->SendMessage(WM_KEYDOWN, VK_RIGHT);
    RunUntilIdle();
    EXPECT_EQ(Text(date), CString(u"16.01.2024"));
    platform::test::PressKey(VK_RETURN);
    RunUntilIdle();
    EXPECT_FALSE(date.IsCalendarOpen());
    EXPECT_EQ(Text(date), CString(u"16.01.2024"));
}

TEST_F(CalendarTest, LosingTheApplicationOrModeClosesIt) {
    Make();
    date.SetDate(CxOleDateTime(2024, 1, 3, 0, 0, 0), 0);
    OpenWithF4();
    // Moves the selection from the 3rd to the 4th, which shows in the field at once and gives the
    // deactivation something to take back.
    MonthCal()->SendMessage(WM_KEYDOWN, VK_RIGHT);
    EXPECT_EQ(Text(date), CString(u"04.01.2024"));
    ::SendMessage(::GetParent(MonthCal()->m_hWnd), WM_ACTIVATEAPP, FALSE, 0);
    RunUntilIdle();
    EXPECT_FALSE(date.IsCalendarOpen());
    EXPECT_EQ(Text(date), CString(u"03.01.2024")) << "deactivation restores the text";

    OpenWithF4();
    // Closes the calendar within the call itself, so the check needs no idle run.
    date.SendMessage(WM_CANCELMODE);
    EXPECT_FALSE(date.IsCalendarOpen());

    // A field that goes while its calendar is open takes the calendar along.
    OpenWithF4();
    // The handle is taken while the calendar is open, because the field cannot be asked for it
    // once its window is gone.
    const HWND popup = ::GetParent(MonthCal()->m_hWnd);
    date.DestroyWindow();
    RunUntilIdle();
    EXPECT_FALSE(::IsWindow(popup));
    EXPECT_FALSE(date.IsCalendarOpen());
}

TEST_F(DateEditTest, ReadOnlyAskedBeforeTheWindowIsMadeHolds) {
    // There is no window yet, so the wish has to be kept in the object and applied when the parts
    // are created.
    date.SetReadOnly(TRUE);
    Make();
    EXPECT_NE(Edit().GetStyle() & ES_READONLY, 0u);
    EXPECT_FALSE(date.GetDlgItem(kDateEditDropButtonID)->IsWindowEnabled());
}

TEST_F(DateEditTest, ThePeriodButtonRunsTheMenu) {
    ASSERT_TRUE(partner.Create(WS_CHILD | WS_VISIBLE, CRect(10, 50, 110, 70), &form, 102));
    date.EnablePeriod(102);
    Make(0, CRect(120, 50, 220, 70));
    platform::test::ScriptModal(platform::test::kModalPopupMenu,
                                platform::test::ChooseMenuItemByText(u"За этот квартал"));
    // A real click on the button, where the earlier period test sends the command message itself.
    platform::test::Click(platform::test::ClientCenter(date.GetDlgItem(kDateEditPeriodButtonID)->m_hWnd));
    RunUntilIdle();
    EXPECT_EQ(partner.GetDate(), CxOleDateTime(2024, 1, 1, 0, 0, 0));
    EXPECT_EQ(date.GetDate(), CxOleDateTime(2024, 3, 31, 0, 0, 0));

    // Without a partner there is nothing to choose: no menu opens (an unscripted one fails the test)
    // and the field stays as it is.
    CDateTimeEditCtrl lonely;
    // Partner 0 still gives the field a period button but nothing to fill, which is the case
    // tested here.
    lonely.EnablePeriod(0);
    ASSERT_TRUE(lonely.Create(WS_CHILD | WS_VISIBLE, CRect(10, 90, 110, 110), &form, 104));
    lonely.SetDate(CxOleDateTime(2020, 2, 2, 0, 0, 0), 0);
    platform::test::Click(platform::test::ClientCenter(lonely.GetDlgItem(kDateEditPeriodButtonID)->m_hWnd));
    RunUntilIdle();
    EXPECT_EQ(lonely.GetDate(), CxOleDateTime(2020, 2, 2, 0, 0, 0));
}

} // namespace

namespace {

// Reads one pixel of a top-level window. The pixels lie row by row, so the index is y * width + x;
// x and y must not be negative. A failed grab or a point beyond the size gives CLR_INVALID.
COLORREF SurfacePixel(HWND top, int x, int y) {
    std::vector<COLORREF> pixels;
    SIZE size{};
    if (!platform::GrabTopLevelWindowPixels(top, pixels, size) || x >= size.cx || y >= size.cy)
        return CLR_INVALID;
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(size.cx) + static_cast<size_t>(x)];
}

// The environment variable chooses the folder; without it "test-output" under the working
// directory is used. The folder is created if needed, so the pictures can be written straight
// away.
std::filesystem::path OutputFolder() {
    const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
    const std::filesystem::path out = std::filesystem::path(dir != nullptr ? dir : "test-output");
    std::filesystem::create_directories(out);
    return out;
}

TEST_F(CalendarTest, TheFieldShowsItsPartsAndTheGapInTheDialogColour) {
    ASSERT_TRUE(partner.Create(WS_CHILD | WS_VISIBLE, CRect(10, 50, 110, 70), &form, 102));
    date.EnablePeriod(102);
    Make();
    date.SetDate(CxOleDateTime(2024, 3, 15, 0, 0, 0), 0);
    // Draws at once and with all children, so that the pixels read below show the present state.
    date.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    RunUntilIdle();
    // The field lies at (10, 10) of the pop-up: the edit up to x 58, the drop button from 59, and the
    // one-pixel gap between them is the control's own background.
    EXPECT_EQ(SurfacePixel(form.m_hWnd, 10 + 58, 20), app.GetColor(0x40000));
    // The second gap: the drop button ends before x 79 and the period button begins at 80. Row 20
    // is the middle of a field that lies from 10 to 30.
    EXPECT_EQ(SurfacePixel(form.m_hWnd, 10 + 79, 20), app.GetColor(0x40000));
    ExpectDrawnWindowSound(form.m_hWnd);
    EXPECT_TRUE(
        platform::SaveTopLevelWindowPng(form.m_hWnd, (OutputFolder() / "DateEdit.png").string().c_str()));

    OpenWithF4();
    const HWND popup = ::GetParent(MonthCal()->m_hWnd);
    RunUntilIdle();
    ExpectDrawnWindowSound(popup);
    EXPECT_TRUE(
        platform::SaveTopLevelWindowPng(popup, (OutputFolder() / "DateEditCalendar.png").string().c_str()));
    date.DestroyCalendar(FALSE);
}

// The program's forms give a date picker 105 x 14 dialog units of "MS Shell Dlg" 8; a period end
// takes the same place with its second button.
constexpr UINT kPickerDialog = 9477;
// Also serves as the partner ID for the period end that is placed under the picker; that one takes
// the next ID.
constexpr UINT kPickerID = 110;
// The template names the system's picker class; the test below expects the library's date field in
// its place once the dialog has been created.
const DLGITEMTEMPLATE kPickerItems[] = {
    {u"SysDateTimePick32", u"", kPickerID, WS_VISIBLE | WS_TABSTOP, 0, 10, 10, 105, 14},
};
const DLGTEMPLATE kPicker{.style = WS_POPUP | WS_VISIBLE,
                          .exStyle = 0,
                          .x = 0,
                          .y = 0,
                          .cx = 130,
                          .cy = 56,
                          .caption = u"",
                          .fontName = u"MS Shell Dlg",
                          .pointSize = 8,
                          .items = kPickerItems,
                          .itemCount = std::size(kPickerItems)};
// Registered by a static object before the tests run, so that the dialog can be created by its
// number.
const platform::DialogRegistration s_picker(u"pelmarlib_tests", platform::ResourceModuleKind::Library,
                                            kPickerDialog, kPicker);

// The shown text's width in the edit part's font, against the room the edit part gives it.
void ExpectWholeTextShown(CDateTimeEditCtrl& field, LPCWSTR pszText) {
    // Measures with the edit part's own font, since a fresh device context would use its default
    // font and give a different width. The old font is selected back before the context is
    // released.
    CFlatEdit& edit = *field.GetEditControl();
    EXPECT_EQ(Text(edit), CString(pszText));
    CClientDC dc(&edit);
    const HGDIOBJ old = ::SelectObject(dc.GetSafeHdc(), edit.GetFont()->GetSafeHandle());
    SIZE text{};
    ::GetTextExtentPoint32W(dc.GetSafeHdc(), pszText, CString(pszText).GetLength(), &text);
    ::SelectObject(dc.GetSafeHdc(), old);
    CRect room;
    edit.GetClientRect(&room);
    // The left margin is in the low word and the right one in the high word; both reduce the room
    // that the text has.
    const LRESULT margins = edit.SendMessage(EM_GETMARGINS, 0, 0);
    EXPECT_LE(text.cx, room.Width() - LOWORD(margins) - HIWORD(margins)) << CString(pszText).ToUtf8();
}

TEST_F(DateEditTest, AWholeDateShowsAtTheWidthTheFormsGiveADatePicker) {
    CxDialog dlg(kPickerDialog, &form);
    ASSERT_TRUE(dlg.Create(kPickerDialog, &form));
    RunUntilIdle();
    auto* field =
        dynamic_cast<CDateTimeEditCtrl*>(CWnd::FromHandlePermanent(::GetDlgItem(dlg.m_hWnd, kPickerID)));
    ASSERT_NE(field, nullptr);
    field->SetDate(CxOleDateTime(2024, 3, 15, 0, 0, 0), 0);
    ExpectWholeTextShown(*field, u"15.03.2024");

    // The period end below it, in a place of the same size.
    CRect place;
    field->GetWindowRect(&place);
    dlg.ScreenToClient(&place);
    // Moves the rectangle down by its own height plus 8 pixels, so the second field has the same
    // size and does not overlap the first.
    place.OffsetRect(0, place.Height() + 8);
    CDateTimeEditCtrl end;
    // Set before creation so that the second button takes its share of the width; this is the
    // narrower case for the text.
    end.EnablePeriod(kPickerID);
    ASSERT_TRUE(end.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, place, &dlg, kPickerID + 1));
    end.SetDate(CxOleDateTime(2024, 12, 31, 0, 0, 0), 0);
    ExpectWholeTextShown(end, u"31.12.2024");
    RunUntilIdle();
    ExpectDrawnWindowSound(dlg.m_hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(dlg.m_hWnd,
                                                (OutputFolder() / "DateEditInForm.png").string().c_str()));
    // The field goes before the dialog that is its parent.
    end.DestroyWindow();
    dlg.DestroyWindow();
}

} // namespace

namespace {

// A plain edit control that stands for an item of the dialog template. Only the ID and the height
// on the form vary.
HWND MakeItem(CWnd& form, UINT nID, int y) {
    return ::CreateWindowEx(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 30, y, 120, 22, form.m_hWnd,
                            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), nullptr, nullptr);
}

// Follows the window order from the first child on. Dialogs use the same order for the Tab key, so
// the list shows the tab order.
std::vector<int> ChildIds(CWnd& form) {
    std::vector<int> ids;
    for (HWND h = ::GetWindow(form.m_hWnd, GW_CHILD); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT))
        ids.push_back(::GetDlgCtrlID(h));
    return ids;
}

TEST_F(DateEditTest, TheReplacedItemKeepsItsPlaceInTheTabOrder) {
    ASSERT_NE(MakeItem(form, 301, 10), nullptr);
    ASSERT_NE(MakeItem(form, 302, 40), nullptr);
    ASSERT_NE(MakeItem(form, 303, 70), nullptr);
    CxOleDateTime first;
    CxOleDateTime middle;
    // Two of the three items are replaced; 303 stays a plain edit and serves as the period partner
    // of 302.
    form.exchange = [&](CDataExchange* pDX) {
        DDX(pDX, 301, first, nullptr, 0);
        DDX(pDX, 302, middle, nullptr, 303);
    };
    form.UpdateData(FALSE);
    RunUntilIdle();
    // New children join at the end, as the three items did. Without being moved to the old places,
    // the replaced ones would come last: 303, 301, 302.
    EXPECT_EQ(ChildIds(form), (std::vector<int>{301, 302, 303}));
    auto* withPeriod =
        dynamic_cast<CDateTimeEditCtrl*>(CWnd::FromHandlePermanent(form.GetDlgItem(302)->m_hWnd));
    ASSERT_NE(withPeriod, nullptr);
    // The partner ID given to the exchange reaches the new field before its window is made, as the
    // period button checked next shows.
    EXPECT_EQ(withPeriod->GetPartnerID(), 303u);
    EXPECT_NE(withPeriod->GetDlgItem(kDateEditPeriodButtonID), nullptr);
}

} // namespace
