// The control binder over a library dialog: every conversion both ways with its refusals and
// balloons, disabled and hidden controls, the form's hooks, date fields, check boxes, statics by id,
// state-text controls, and radio and check-box groups.

#include "pelmarlib/forms/CDXX.h"

#include <functional>
#include <iterator>
#include <memory>

#include "pelmarlib/controls/CCheckBoxDate.h"
#include "pelmarlib/controls/CDateTimeEditCtrl.h"
#include "pelmarlib/controls/CFlatEdit.h"
#include "pelmarlib/controls/CxButton.h"
#include "pelmarlib/controls/CxStatic.h"
#include "pelmarlib/core/CStringReformater.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/core/FolderMacros.h"
#include "pelmarlib/forms/CSubclassWnd.h"
#include "pelmarlib/forms/CxDialog.h"
#include "pelmarlib/forms/DXForm.h"
#include "platform/afx/controls/CRichEditCtrl.h"
#include "platform/base/crt/WideNumber.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/base/fs/ShellFolders.h"
#include "platform/win/controls/ControlStyles.h"
#include "tests/pelmarlib/forms/FormDialogFixture.h"
#include "tests/support/TempFolder.h"
#include "tests/pelmarlib/html/ToolTipTestSupport.h"

namespace {

using platform::test::RunUntilIdle;

constexpr UINT kBindDlg = 9471;
constexpr int kEdit = 101;
constexpr int kEdit2 = 102;
constexpr int kCheck = 103;
constexpr int kRadio1 = 111;
constexpr int kRadio2 = 112;
constexpr int kRadio99 = 113;
constexpr int kBox2 = 121;
constexpr int kBox4 = 122;
constexpr int kBox8 = 123;
constexpr int kDate = 130;
constexpr int kLabel = 140;
constexpr int kNotEmpty = 150;

// Template order matters to the buttons. WS_GROUP on kRadio1 opens the radio group and WS_GROUP on
// kBox2 closes it, so the three radio buttons exclude each other and the boxes stay outside. A
// control put between them would join the group before it.
const DLGITEMTEMPLATE kItems[] = {
    {u"EDIT", u"", kEdit, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 10, 10, 100, 12},
    {u"EDIT", u"", kEdit2, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 10, 26, 100, 12},
    {u"BUTTON", u"Флажок", kCheck, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 120, 10, 60, 10},
    {u"BUTTON", u"Один", kRadio1, WS_VISIBLE | BS_AUTORADIOBUTTON | WS_GROUP, 0, 10, 44, 40, 10},
    {u"BUTTON", u"Два", kRadio2, WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 55, 44, 40, 10},
    {u"BUTTON", u"Нет данных", kRadio99, WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 100, 44, 60, 10},
    {u"BUTTON", u"2", kBox2, WS_VISIBLE | BS_AUTOCHECKBOX | WS_GROUP, 0, 10, 58, 30, 10},
    {u"BUTTON", u"4", kBox4, WS_VISIBLE | BS_AUTOCHECKBOX, 0, 45, 58, 30, 10},
    {u"BUTTON", u"8", kBox8, WS_VISIBLE | BS_AUTOCHECKBOX, 0, 80, 58, 30, 10},
    {u"SysDateTimePick32", u"", kDate, WS_VISIBLE | WS_TABSTOP, 0, 10, 72, 80, 12},
    {u"STATIC", u"Метка", kLabel, WS_VISIBLE | SS_LEFT, 0, 120, 26, 60, 10},
    {u"BUTTON", u"Есть", kNotEmpty, WS_VISIBLE | BS_AUTOCHECKBOX, 0, 120, 72, 60, 10},
    {u"BUTTON", u"ОК", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 10, 90, 50, 14},
};
const DLGTEMPLATE kTemplate{.style = WS_POPUP | WS_CAPTION | WS_VISIBLE,
                            .exStyle = 0,
                            .x = 10,
                            .y = 10,
                            .cx = 200,
                            .cy = 110,
                            .caption = u"Карточка",
                            .fontName = u"MS Shell Dlg",
                            .pointSize = 8,
                            .items = kItems,
                            .itemCount = std::size(kItems)};
// Registered during static initialisation, so the template is known by kBindDlg before a test
// creates the dialog. It has to stay below kItems and kTemplate, since objects of one source file
// are initialised in the order they are written.
const platform::DialogRegistration s_bind(u"pelmarlib_tests", platform::ResourceModuleKind::Program, kBindDlg,
                                          kTemplate);

// A record with no storage behind it: actions report success, the index is empty, and the fields
// are left to CDXRecord. Tests put values in through SetFieldValue and read back both the text and
// the type that an exchange left.
class MemRecord : public CDXRecord {
public:
    BOOL ApplyDXRecordAction(EditActions, CDXList*) override { return TRUE; }
    CString GetDXIndex() override { return CString(); }
    void SetDXIndex(LPCWSTR) override {}
    // Just the text overload can be made to refuse. The using declaration below brings back the
    // other overloads, which this override would otherwise hide from callers of MemRecord.
    BOOL SetFieldValue(LPCWSTR pszName, LPCWSTR pszValue) override {
        return refuseText ? FALSE : CDXRecord::SetFieldValue(pszName, pszValue);
    }
    using CDXRecord::SetFieldValue;
    bool refuseText = false;
};

// A dialog that is its own editing form; the test gives the bindings.
class CBindDialog : public CxDialog, public CDXForm {
public:
    CBindDialog() : CxDialog(kBindDlg) {}
    CCoWndEx* GetDXCoWndEx() override { return this; }
    // Both bases answer this call, so the override settles which one is asked first: the dialog,
    // then the form if the dialog has no such part.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override {
        if (void* pPart = CxDialog::GetBaseClass(nID, pszName))
            return pPart;
        return CDXForm::GetBaseClass(nID, pszName);
    }
    int DoDXForm() override { return 0; }
    void ReleaseDXForm() override {}
    // A refusal goes by field name and is given in both directions; the binder heeds it on saving
    // and ignores it on loading. The unit is cut from "hours" on saving alone, so "10ч" goes on as
    // "10" while a loaded value passes through unchanged.
    BOOL PreExchange(BOOL bSave, LPCWSTR pszField, CString& sValue) override {
        if (CString(pszField) == refuseField)
            return FALSE;
        if (bSave && CString(pszField) == u"hours")
            sValue.Replace(u"ч", u"");
        return TRUE;
    }
    // UpdateData ends up here for loading and for saving, with pDX carrying the direction. Each
    // exchange gets its own CDXX, so a setting made on one binder does not reach the next
    // exchange. With no bind set it must leave early, because calling an empty std::function
    // throws.
    void DoDataExchange(CDataExchange* pDX) override {
        if (!bind)
            return;
        CDXX dx(pDX, this);
        bind(dx);
    }
    std::function<void(CDXX&)> bind;
    CString refuseField;
};

// Internal errors are logged under %AppData%, which points into a fresh folder here.
class LogFolders : public CFolderMacroSource {
public:
    CString appData;
    // Folders other than %AppData% come back empty, so a path built from one of them does not lead
    // to a real folder of the machine.
    CString GetShellFolder(int nFolder) override { return nFolder == CSIDL_APPDATA ? appData : CString(); }
    CString GetAppString(UINT nIndex) override {
        return nIndex == 0 ? u"Pelmar" : (nIndex == 2 ? u"Tandor2" : u"");
    }
};

// Each test sets dlg->bind to a function that states its bindings, then calls UpdateData(FALSE) to
// fill the controls from the record or UpdateData(TRUE) to read them back. The helpers play the
// user by setting texts and ticks, and look at the outcome through the record, the tip and the
// focus.
class BinderTest : public formtest::FormDialogTest {
protected:
    // The order counts: the base fixture comes first because the dialog needs the application, and
    // the log folder must be in place before anything can log an error. The record is handed over
    // before the window is created, in change mode, where a save does store values.
    void SetUp() override {
        FormDialogTest::SetUp();
        ASSERT_TRUE(logs.Make());
        folders.appData = logs.Dir();
        pelmar_detail::SetFolderMacroSource(&folders);
        dlg = std::make_unique<CBindDialog>();
        dlg->SetDXRecord(&record, eaChangeRecord, nullptr, TRUE);
        // The binder's tests bind the template's static themselves, as a form's first exchange
        // does before the form converts what is left.
        SubclassControlMaker before = SetSubclassControlMaker(SubclassKind::Static, nullptr);
        // The result is kept instead of asserted at once, so that the static maker is put back
        // first. A failed ASSERT returns from SetUp, and the null maker would then stay set for
        // later tests.
        const BOOL created = dlg->Create(kBindDlg, &owner);
        SetSubclassControlMaker(SubclassKind::Static, before);
        ASSERT_TRUE(created);
        RunUntilIdle();
        dlg->SetModify(0); // creation's own notifications are not the binder's
    }
    // The dialog goes while the application still exists. The folder source is then reset, because
    // it points at a member of this fixture that is about to be destroyed.
    void TearDown() override {
        dlg->DestroyWindow();
        dlg.reset();
        pelmar_detail::SetFolderMacroSource(nullptr);
        FormDialogTest::TearDown();
    }
    CWnd* Item(int id) { return dlg->GetDlgItem(id); }
    CString Text(int id) {
        CString s;
        Item(id)->GetWindowText(s);
        return s;
    }
    // A tip asked for while the last one fades out follows the fade.
    CString Tip() {
        tooltiptest::FinishFades();
        return dlg->GetToolTip()->IsShown() ? dlg->GetToolTip()->GetShownText() : CString();
    }
    void HideTip() { dlg->GetToolTip()->HideTooltip(); }
    // FromHandlePermanent finds just those windows that already have a library object attached,
    // and the cast result is dereferenced unchecked. Call it only for an item that has become a
    // CFlatEdit.
    CFlatEdit& Edit(int id) { return *dynamic_cast<CFlatEdit*>(CWnd::FromHandlePermanent(Item(id)->m_hWnd)); }
    // Saves with the edit bound to the field with the flags.
    BOOL SaveEdit(LPCWSTR text, DWORD flags, LPCWSTR caption = u"Возраст") {
        // An old balloon is taken down first, so what Tip finds afterwards comes from this save.
        // The binding copies its arguments, because it stays in dlg->bind after this function has
        // returned.
        HideTip();
        dlg->bind = [=](CDXX& dx) { dx.DX(kEdit, u"field", flags, caption); };
        Item(kEdit)->SetWindowText(text);
        return dlg->UpdateData(TRUE);
    }
    BOOL Check(int id) { return static_cast<BOOL>(Item(id)->SendMessage(BM_GETCHECK)); }
    void SetCheck(int id, int state) { Item(id)->SendMessage(BM_SETCHECK, state); }

    // Declared before dlg and therefore destroyed after it: the dialog keeps using this record for
    // as long as it lives.
    MemRecord record;
    // Made after the application, which its co-window registers with.
    std::unique_ptr<CBindDialog> dlg;
    testsupport::TempFolder logs;
    LogFolders folders;
};

} // namespace

TEST_F(BinderTest, SavingConvertsValidatesAndStoresEachKindOfValue) {
    CString thisYear, nextYear;
    // Years that depend on the clock are worked out at run time, so the "not in the future" cases
    // hold whenever the tests are run.
    thisYear.Format(u"%d", COleDateTime::GetCurrentTime().GetYear());
    nextYear.Format(u"%d", COleDateTime::GetCurrentTime().GetYear() + 1);
    struct Case {
        const char16_t* text;
        DWORD flags;
        bool ok;
        const char16_t* stored;
        ValuesType type;
        const char16_t* balloon; // a part of the message, or null for none
    };
    // Two-digit years split at 30: "29" gives 2029 and "30" gives 1930. "0" gives 2000, yet an
    // empty text stores 0, and dxRequired refuses both. For integers dxMinusOneEmpty moves the
    // empty value from 0 to -1, so a required "0" is stored and "-1" refused. Reals take a comma
    // or a point and are stored with a point and six decimals.
    const Case cases[] = {
        {u"  анна  ", dxTrim | dxUCFirst, true, u"Анна", vtString, nullptr},
        {u"ab", dxUpper, true, u"AB", vtString, nullptr},
        {u"AB", dxLower, true, u"ab", vtString, nullptr},
        {u"   ", dxRequired, false, nullptr, vtUndef, u"Обязательное поле <b>'Возраст'</b>"},
        {u"12,5", dxReal, true, u"12.500000", vtDouble, nullptr},
        {u"12.5", dxReal, true, u"12.500000", vtDouble, nullptr},
        {u"12a", dxReal, false, nullptr, vtUndef, u"может содержать только число"},
        {u"0", dxReal | dxRequired, false, nullptr, vtUndef, u"Обязательное поле"},
        {u"-1", dxReal | dxNotNegative, false, nullptr, vtUndef,
         u"<b>'Возраст'</b> нет может быть отрицательным"},
        {u"", dxInteger | dxRequired, false, nullptr, vtUndef, u"Обязательное поле"},
        {u"0", dxInteger | dxRequired, false, nullptr, vtUndef, u"Обязательное поле"},
        {u"0", dxInteger | dxRequired | dxMinusOneEmpty, true, u"0", vtLong, nullptr},
        {u"-1", dxInteger | dxRequired | dxMinusOneEmpty, false, nullptr, vtUndef, u"Обязательное поле"},
        {u"-3", dxInteger | dxNotNegative, false, nullptr, vtUndef, u"нет может быть отрицательным"},
        {u"7x", dxInteger, false, nullptr, vtUndef, u"<b>'Возраст'</b> может содержать только целое число"},
        {u"-3", dxYear, false, nullptr, vtUndef, u"нет может быть отрицательным"},
        {u"5", dxYear, true, u"2005", vtLong, nullptr},
        {u"29", dxYear, true, u"2029", vtLong, nullptr},
        {u"30", dxYear, true, u"1930", vtLong, nullptr},
        {u"99", dxYear, true, u"1999", vtLong, nullptr},
        {u"0", dxYear, true, u"2000", vtLong, nullptr},
        {u"", dxYear, true, u"0", vtLong, nullptr},
        {u"2012", dxYear, true, u"2012", vtLong, nullptr},
        {u"0", dxYear | dxRequired, false, nullptr, vtUndef, u"Обязательное поле"},
        {u"", dxYear | dxRequired | dxMinusOneEmpty, false, nullptr, vtUndef, u"Обязательное поле"},
        {nextYear.GetString(), dxYear | dxYearNotInFuture, false, nullptr, vtUndef,
         u"Год не может быть в будущем"},
        {thisYear.GetString(), dxYear | dxYearNotInFuture, true, thisYear.GetString(), vtLong, nullptr},
        {nextYear.GetString(), dxYear, true, nextYear.GetString(), vtLong, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.text).ToUtf8() + " flags " + std::to_string(c.flags));
        EXPECT_EQ(SaveEdit(c.text, c.flags), c.ok ? TRUE : FALSE);
        if (c.ok) {
            EXPECT_EQ(record.SFieldValue(u"field", u"?"), c.stored);
            EXPECT_EQ(record.FieldType(u"field"), c.type);
        } else {
            // A save empties the record before it converts anything, so a refused value leaves the
            // field undefined; the value stored by an earlier case does not survive either.
            EXPECT_EQ(record.FieldType(u"field"), vtUndef); // nothing stored
        }
        const CString tip = Tip();
        if (c.balloon != nullptr) {
            EXPECT_NE(tip.Find(c.balloon), -1) << tip.ToUtf8();
            // A refusal also moves the focus to the control at fault, so the user can correct it
            // at once.
            EXPECT_EQ(::GetFocus(), Item(kEdit)->m_hWnd);
        } else {
            EXPECT_TRUE(tip.IsEmpty()) << tip.ToUtf8();
        }
    }
}

TEST_F(BinderTest, LoadingFormatsTheStoredValueForTheControl) {
    struct Case {
        const char16_t* stored;
        DWORD flags;
        const char16_t* shown;
    };
    // Loading is more lenient than saving: "17abc" is shown as 17, where a save would refuse such
    // a text. Reals get three decimals, or two with dxTwoDecimals. A stored year 0 is shown as
    // blank, the counterpart of saving, where a blank year stores 0.
    const Case cases[] = {
        {u"Текст", 0, u"Текст"},      {u"12.5", dxReal, u"12.500"}, {u"12,5", dxTwoDecimals, u"12.50"},
        {u"17abc", dxInteger, u"17"}, {u"", dxInteger, u"0"},       {u"0", dxYear, u""},
        {u"1987", dxYear, u"1987"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.stored).ToUtf8());
        record.SetFieldValue(u"field", c.stored);
        dlg->bind = [=](CDXX& dx) { dx.DX(kEdit, u"field", c.flags); };
        ASSERT_TRUE(dlg->UpdateData(FALSE));
        EXPECT_EQ(Text(kEdit), c.shown);
    }
    EXPECT_EQ(dlg->IsModified(), 0); // filling the form marks nothing
    EXPECT_TRUE(Edit(kEdit).GetDrawFlags(kDrawRequired) == FALSE);
    // None of the cases above carries dxRequired, so the mark was still off. With dxDrawStyle
    // added, the same load gives the edit both the required mark and the read-only look.
    dlg->bind = [](CDXX& dx) { dx.DX(kEdit, u"field", dxRequired | dxDrawStyle); };
    ASSERT_TRUE(dlg->UpdateData(FALSE));
    EXPECT_TRUE(Edit(kEdit).GetDrawFlags(kDrawRequired));
    EXPECT_TRUE(Edit(kEdit).GetDrawFlags(kDrawReadOnly));
}

TEST_F(BinderTest, DisabledAndHiddenControlsAreSkippedAsTheFlagsSay) {
    struct Case {
        DWORD flags;
        bool hidden; // else disabled
        bool ok;
        ValuesType type;
    };
    // The text is "0" in each case, which a required real or integer counts as empty. The first
    // and last rows show the difference: disabling the control lifts the requirement from the real
    // but not from the integer.
    const Case cases[] = {
        {dxReal | dxRequired, false, true, vtDouble},         // a required real in a disabled control
        {dxRequired | dxNullIfDisabled, false, true, vtNULL}, // not read at all: NULL
        {dxRequired | dxNullIfDisabled | dxEmptyNotNull, true, true, vtString},
        {dxRequired, true, true, vtString},              // text: required only when reachable
        {dxInteger | dxRequired, false, false, vtUndef}, // integers stay required
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        // Each case blocks the control in one way alone: a hidden one is enabled and a disabled
        // one is visible. That way a result can be put down to one of the two states.
        Item(kEdit)->EnableWindow(c.hidden ? TRUE : FALSE);
        Item(kEdit)->ShowWindow(c.hidden ? SW_HIDE : SW_SHOW);
        EXPECT_EQ(SaveEdit(u"0", c.flags) != FALSE, c.ok);
        // A skipped control normally stores NULL. With dxEmptyNotNull it stores an empty text
        // instead, so the typed "0" must not turn up there; without dxNullIfDisabled the control
        // is still read and "0" is stored.
        if (c.ok && c.type == vtString) {
            EXPECT_EQ(record.SFieldValue(u"field"), (c.flags & dxNullIfDisabled) ? u"" : u"0");
        }
        EXPECT_EQ(record.FieldType(u"field"), c.type);
    }
}

TEST_F(BinderTest, ViewAndRemoveStoreNothingButTheFormsRefusalStillStops) {
    for (EditActions action : {eaViewRecord, eaRemoveRecord}) {
        SCOPED_TRACE(action);
        dlg->SetDXEditMode(action);
        // An empty required integer would be refused in change mode. Here the save succeeds and
        // the record stays empty, so neither the check nor the store applied.
        EXPECT_TRUE(SaveEdit(u"", dxInteger | dxRequired));
        EXPECT_FALSE(record.HasData());
    }
    dlg->SetDXEditMode(eaChangeRecord);
    dlg->refuseField = u"field";
    // The caption ends in a colon, as labels do, and the message below expects it without one:
    // "Рост:" is quoted as 'Рост'.
    EXPECT_FALSE(SaveEdit(u"5", 0, u"Рост:"));
    EXPECT_NE(Tip().Find(u"Ошибка при подготовке поля <b>'Рост'</b>"), -1);
    // Loading ignores the refusal.
    record.SetFieldValue(u"field", u"9");
    EXPECT_TRUE(dlg->UpdateData(FALSE));
    EXPECT_EQ(Text(kEdit), u"9");
}

TEST_F(BinderTest, HooksRewriteValuesAndARefusingRecordShowsTheStoreMessage) {
    // The form's PreExchange drops the unit; a preprocessor doubles what is shown and halves what is saved.
    struct Halves : CDXX_Preprocessor {
        // Returning FALSE stops the save, here for "нет". Halving is whole-number division, so an
        // odd number loses its remainder: 11 would be saved as 5 and shown again as 10.
        BOOL OnSaveValue(CString& s, UINT nID) override {
            id = nID;
            if (s == u"нет")
                return FALSE;
            s.Format(u"%d", _wtoi(s.GetString()) / 2);
            return TRUE;
        }
        void OnLoadValue(CString& s, UINT) override { s.Format(u"%d", _wtoi(s.GetString()) * 2); }
        UINT id = 0;
    } halves;
    record.SetFieldValue(u"hours", u"3");
    // SetPreProcessor returns the binder, so the field can be chained on. The binding holds halves
    // by reference, which is why halves must outlive the exchanges that use it.
    dlg->bind = [&](CDXX& dx) { dx.SetPreProcessor(&halves)->DX(kEdit, u"hours", dxInteger); };
    ASSERT_TRUE(dlg->UpdateData(FALSE));
    EXPECT_EQ(Text(kEdit), u"6");
    // The stored 3 was shown as 6; now "10ч" loses its unit and is halved to 5. The rewriting has
    // to come before the integer check, which refuses digits followed by a letter, as "7x" in the
    // first test.
    Item(kEdit)->SetWindowText(u"10ч");
    ASSERT_TRUE(dlg->UpdateData(TRUE));
    EXPECT_EQ(record.SFieldValue(u"hours"), u"5");
    EXPECT_EQ(halves.id, static_cast<UINT>(kEdit));
    Item(kEdit)->SetWindowText(u"нет");
    EXPECT_FALSE(dlg->UpdateData(TRUE));

    // A reformater for one exchange only: the second field is plain text.
    CDateReformater dates;
    // PreSetReformater holds for the next DX alone. Both edits get the same digits: the first is
    // read as day, month, year and stored as 2012-05-17, while the second is stored as typed,
    // which shows that the reformater did not carry over.
    dlg->bind = [&](CDXX& dx) {
        dx.PreSetReformater(&dates)->DX(kEdit, u"d", dxReformat);
        dx.DX(kEdit2, u"t", 0);
    };
    Item(kEdit)->SetWindowText(u"17052012");
    Item(kEdit2)->SetWindowText(u"17052012");
    ASSERT_TRUE(dlg->UpdateData(TRUE));
    EXPECT_EQ(record.SFieldValue(u"d"), u"2012-05-17");
    EXPECT_EQ(record.SFieldValue(u"t"), u"17052012");

    // The value itself is fine here and it is the record that turns it down, so the balloon speaks
    // of a failed write and not of a wrong entry.
    record.refuseText = true;
    EXPECT_FALSE(SaveEdit(u"x", 0, u"Имя"));
    EXPECT_NE(Tip().Find(u"Не удалось записать значение поля <b>'Имя'</b>"), -1);
}

TEST_F(BinderTest, FieldOperationsGoToTheFormsRecordAndAFailureAbortsTheExchange) {
    MemRecord other;
    other.SetFieldValue(u"keep", u"1");
    bool after = false;
    dlg->bind = [&](CDXX& dx) {
        dx.SetField(u"a", u"текст");
        dx.SetField(u"n", static_cast<LONG>(4));
        dx.SetField(u"z", static_cast<LPCWSTR>(nullptr));
        EXPECT_EQ(dx.SFieldValue(u"a"), u"текст");
        EXPECT_EQ(dx.SFieldValue(u"none", u"д"), u"д");
    };
    ASSERT_TRUE(dlg->UpdateData(TRUE));
    // The number 4 passed as a LONG is kept as text: SetField does not keep the type, unlike an
    // integer bound with DX. A null pointer is stored as NULL.
    EXPECT_EQ(record.FieldType(u"n"), vtString);
    EXPECT_EQ(record.FieldType(u"z"), vtNULL);
    // An explicit record is emptied, while SetField still writes to the form's record.
    dlg->bind = nullptr;
    // The exchange is built by hand because DoDataExchange has no way to pass a second record.
    // Constructing a saving binder is enough to empty that record: "keep" is gone before any field
    // is bound.
    CDataExchange save(dlg.get(), TRUE);
    {
        CDXX dx(&save, dlg.get(), &other);
        EXPECT_FALSE(other.HasData());
        dx.SetField(u"b", u"2");
    }
    EXPECT_EQ(record.SFieldValue(u"b"), u"2");
    EXPECT_FALSE(other.HasData());

    // Fail does not return to the binding: it leaves the whole exchange, and UpdateData gives
    // FALSE. The flag after would be set if the lines below Fail still ran.
    dlg->bind = [&](CDXX& dx) {
        dx.Fail(Item(kEdit2), u"Своя ошибка");
        after = true;
    };
    HideTip();
    EXPECT_FALSE(dlg->UpdateData(TRUE));
    EXPECT_FALSE(after);
    EXPECT_NE(Tip().Find(u"Своя ошибка"), -1);
    EXPECT_EQ(::GetFocus(), Item(kEdit2)->m_hWnd);
}

TEST_F(BinderTest, CheckBoxesHoldOneOrZeroWhateverTheNumberFlags) {
    record.SetFieldValue(u"flag", u"1");
    // dxReal would give a text field a double with decimals. A check box ignores it and stores a
    // plain long, 0 or 1.
    dlg->bind = [](CDXX& dx) { dx.DX(kCheck, u"flag", dxReal, nullptr, u"Подсказка"); };
    ASSERT_TRUE(dlg->UpdateData(FALSE));
    EXPECT_EQ(Check(kCheck), BST_CHECKED);
    EXPECT_EQ(dlg->IsModified(), 0);
    SetCheck(kCheck, BST_UNCHECKED);
    Item(kCheck)->EnableWindow(FALSE); // read whether or not it is enabled
    ASSERT_TRUE(dlg->UpdateData(TRUE));
    EXPECT_EQ(record.SFieldValue(u"flag"), u"0");
    EXPECT_EQ(record.FieldType(u"flag"), vtLong);
    // The third state counts as ticked: BM_GETCHECK gives 2 for it, yet 1 is stored. The box is
    // still disabled here and is read all the same.
    SetCheck(kCheck, BST_INDETERMINATE);
    ASSERT_TRUE(dlg->UpdateData(TRUE));
    EXPECT_EQ(record.SFieldValue(u"flag"), u"1");
}

TEST_F(BinderTest, DateFieldsExchangeIsoDatesWithTodayAndSkipRules) {
    // Looks the control up anew on each call and dereferences the cast unchecked, so the test
    // first asserts that the item is a CDateTimeEditCtrl before using it.
    auto date = [&]() -> CDateTimeEditCtrl& {
        return *dynamic_cast<CDateTimeEditCtrl*>(CWnd::FromHandlePermanent(Item(kDate)->m_hWnd));
    };
    record.SetFieldValue(u"d", u"2012-05-17");
    dlg->bind = [](CDXX& dx) { dx.DX(kDate, u"d", dxRequired); };
    ASSERT_TRUE(dlg->UpdateData(FALSE));
    ASSERT_NE(dynamic_cast<CDateTimeEditCtrl*>(CWnd::FromHandlePermanent(Item(kDate)->m_hWnd)), nullptr);
    EXPECT_EQ(date().GetDate().Format(u"%Y-%m-%d"), u"2012-05-17");
    EXPECT_TRUE(date().GetDrawFlags(kDrawRequired));
    ASSERT_TRUE(dlg->UpdateData(TRUE));
    EXPECT_EQ(record.SFieldValue(u"d"), u"2012-05-17");

    // Empty: invalid without 0x4, today with it.
    record.SetFieldValue(u"d", u"");
    ASSERT_TRUE(dlg->UpdateData(FALSE));
    EXPECT_FALSE(date().IsValidDate(nullptr));
    // For a date field the dxTrim bit does not mean trimming: it fills an empty value with today's
    // date on loading.
    dlg->bind = [](CDXX& dx) { dx.DX(kDate, u"d", dxTrim); };
    ASSERT_TRUE(dlg->UpdateData(FALSE));
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    EXPECT_EQ(date().GetDate().GetYear(), now.wYear);

    struct Case {
        DWORD flags;
        bool enabled;
        bool ok;
        const char16_t* stored; // null: the field is untouched
    };
    // All four cases start from an empty date. Required refuses it in an enabled control but
    // stores an empty text from a disabled one. dxRequiredAlways refuses even then, and
    // dxSkipIfDisabled passes the field over, so it stays undefined in the emptied record.
    const Case cases[] = {
        {dxRequired, true, false, nullptr},
        {dxRequired, false, true, u""},
        {dxRequired | dxRequiredAlways, false, false, nullptr},
        {dxSkipIfDisabled, false, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        // The load above left today's date in the control, so each case puts an invalid date there
        // first; otherwise the required checks would find a value.
        CxOleDateTime none;
        none.SetStatus(COleDateTime::invalid);
        date().SetDate(none, 0);
        date().EnableWindow(c.enabled ? TRUE : FALSE);
        dlg->bind = [&](CDXX& dx) { dx.DX(kDate, u"d", c.flags); };
        EXPECT_EQ(dlg->UpdateData(TRUE) != FALSE, c.ok);
        if (c.stored != nullptr)
            EXPECT_EQ(record.SFieldValue(u"d", u"?"), c.stored);
        else
            EXPECT_EQ(record.FieldType(u"d"), vtUndef);
    }
}

TEST_F(BinderTest, AStaticGivesAHandleAndAMissingIdGivesNone) {
    CxStatic label; // attached by the binder on the first load
    CDXXExt* handle = nullptr;
    // Starts as a non-null value that is never dereferenced, so the null seen later must have come
    // from the binder and not from a binding that did not run.
    CDXXExt* missing = reinterpret_cast<CDXXExt*>(1);
    dlg->bind = [&](CDXX& dx) {
        handle = dx.DX(label, kLabel, u"ignored");
        // A static has no value to exchange, and its handle is there to act on the control. The
        // text is changed on loading alone, so the save further down can show that it leaves the
        // label as it was.
        if (handle != nullptr && dx.IsLoad())
            handle->SetWindowTextW(u"Новая метка");
        missing = dx.DX(9999, u"x");
    };
    ASSERT_TRUE(dlg->UpdateData(FALSE));
    EXPECT_NE(handle, nullptr);
    EXPECT_EQ(label.m_hWnd, Item(kLabel)->m_hWnd);
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(Text(kLabel), u"Новая метка");
    dlg->bind = [&](CDXX& dx) { handle = dx.DX(kLabel, u"ignored"); };
    ASSERT_TRUE(dlg->UpdateData(TRUE)); // saving leaves the text alone and stores nothing for it
    EXPECT_NE(handle, nullptr);         // by id once it is a library static
    EXPECT_EQ(Text(kLabel), u"Новая метка");
    EXPECT_EQ(record.FieldType(u"ignored"), vtUndef);
    // The label is a local object while its window lives on until TearDown. It must let go of the
    // window first, or later messages would reach a destroyed object.
    label.UnsubclassWindow();
}

// The rich edit: text both ways through the conversions, the application's font on loading, NULL for
// a skipped one whatever the flags, and no handle by object or by id.
TEST_F(BinderTest, RichEditsExchangeTextAndGiveNoHandle) {
    constexpr UINT kRich = 160;
    CRichEditCtrl rich;
    ASSERT_TRUE(
        rich.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE, CRect(10, 100, 200, 140), dlg.get(), kRich));
    record.SetFieldValue(u"note", u"Заметка\r\nвторая строка");
    CDXXExt* byId = reinterpret_cast<CDXXExt*>(1);
    dlg->bind = [&](CDXX& dx) {
        dx.DX(rich, u"note");
        // The same field is bound twice, by object and by id, and the id form finds the control
        // through its attached object. The null result is normal for a rich edit, so calls such as
        // SetHelpID cannot be chained onto it.
        byId = dx.DX(kRich, u"note");
    };
    ASSERT_TRUE(dlg->UpdateData(FALSE));
    EXPECT_EQ(byId, nullptr);
    CString shown;
    rich.GetWindowText(shown);
    EXPECT_NE(shown.Find(u"вторая строка"), -1);
    CFont* pFont = app->GetFont(0);
    ASSERT_NE(pFont, nullptr);
    EXPECT_EQ(reinterpret_cast<HGDIOBJ>(rich.SendMessage(WM_GETFONT)), pFont->GetSafeHandle());
    EXPECT_EQ(dlg->IsModified(), 0);

    struct Case {
        const char16_t* text;
        DWORD flags;
        bool disabled;
        bool ok;
        ValuesType type;
        const char16_t* stored;
    };
    // The third row differs from the flat edit: a skipped rich edit stores NULL even with
    // dxEmptyNotNull, where the edit stored an empty text. The last row is disabled but not
    // skipped, as dxNullIfDisabled is absent, so its text is read as usual.
    const Case cases[] = {
        {u"  заметка  ", dxTrim | dxUCFirst, false, true, vtString, u"Заметка"},
        {u"   ", dxRequired, false, false, vtUndef, nullptr},
        {u"текст", dxRequired | dxNullIfDisabled | dxEmptyNotNull, true, true, vtNULL, nullptr},
        {u"текст", dxRequired, true, true, vtString, u"текст"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        HideTip();
        rich.EnableWindow(c.disabled ? FALSE : TRUE);
        rich.SetWindowText(c.text);
        dlg->bind = [&](CDXX& dx) { dx.DX(rich, u"note", c.flags, u"Заметка"); };
        EXPECT_EQ(dlg->UpdateData(TRUE) != FALSE, c.ok);
        EXPECT_EQ(record.FieldType(u"note"), c.type);
        if (c.stored != nullptr) {
            EXPECT_EQ(record.SFieldValue(u"note"), c.stored);
        }
        if (!c.ok) {
            EXPECT_NE(Tip().Find(u"Обязательное поле <b>'Заметка'</b>"), -1);
        }
    }
    // Destroyed by hand while rich is still in scope, since the dialog would otherwise take the
    // window down after the object is gone.
    rich.DestroyWindow();
}

// A help key puts the application's tip of that key on the control; an unknown key adds nothing.
TEST_F(BinderTest, HelpKeysAttachTheApplicationsTips) {
    app->SetTip(u"DirDeleted", u"Запись скрыта из списков");
    CxStatic label;
    dlg->bind = [&](CDXX& dx) {
        // DX comes first because it attaches label to its window and returns the handle that
        // SetHelpID works on. The tip text is then looked up by control object, not by id.
        dx.DX(label, kLabel, u"ignored")->SetHelpID(u"DirDeleted");
        dx.DX(kEdit, u"field")->SetHelpID(u"NoSuchKey");
    };
    ASSERT_TRUE(dlg->UpdateData(FALSE));
    EXPECT_NE(dlg->GetToolTip()->GetToolText(&label).Find(u"Запись скрыта из списков"), -1);
    EXPECT_TRUE(dlg->GetToolTip()->GetToolText(&Edit(kEdit)).IsEmpty());
    EXPECT_EQ(app->GetTip(u"NoSuchKey", u"по умолчанию"), u"по умолчанию");
    label.UnsubclassWindow();
}

TEST_F(BinderTest, StateTextControlsReportEmptinessAndTheirOwnRefusals) {
    // The flat edit as a state-text control; CheckNotEmpty ticks a box only after a value.
    record.SetFieldValue(u"s", u"значение");
    dlg->bind = [&](CDXX& dx) {
        // The cast picks the DX overload for state-text controls; passing the edit as a CFlatEdit
        // would bind it as an ordinary text field. CheckNotEmpty acts on the exchange just made,
        // so it has to follow DX.
        dx.DX(static_cast<CxStateInString*>(&Edit(kEdit)), u"s", dxRequired)->CheckNotEmpty(kNotEmpty);
    };
    ASSERT_TRUE(dlg->UpdateData(FALSE));
    EXPECT_EQ(Text(kEdit), u"значение");
    EXPECT_EQ(Check(kNotEmpty), BST_CHECKED);
    // The load before left this box ticked. Clearing it first is what gives the next check its
    // meaning: a static's handle must not tick it.
    SetCheck(kNotEmpty, BST_UNCHECKED);
    CxStatic label;
    dlg->bind = [&](CDXX& dx) { dx.DX(label, kLabel, u"x")->CheckNotEmpty(kNotEmpty); };
    ASSERT_TRUE(dlg->UpdateData(FALSE));
    EXPECT_EQ(Check(kNotEmpty), BST_UNCHECKED); // no state-text exchange ran
    label.UnsubclassWindow();

    dlg->bind = [&](CDXX& dx) {
        dx.DX(static_cast<CxStateInString*>(&Edit(kEdit)), u"s", dxRequired, u"Код");
    };
    Item(kEdit)->SetWindowText(u"");
    HideTip();
    EXPECT_FALSE(dlg->UpdateData(TRUE));
    EXPECT_NE(Tip().Find(u"Обязательное поле <b>'Код'</b>"), -1);
    // In this kind of binding the control judges its own content, so besides the balloon it also
    // takes on the error look.
    EXPECT_TRUE(Edit(kEdit).GetDrawFlags(kDrawError));
    Item(kEdit)->SetWindowText(u"новое");
    ASSERT_TRUE(dlg->UpdateData(TRUE));
    EXPECT_EQ(record.SFieldValue(u"s"), u"новое");
    Item(kEdit)->EnableWindow(FALSE);
    dlg->bind = [&](CDXX& dx) {
        dx.DX(static_cast<CxStateInString*>(&Edit(kEdit)), u"s", dxRequired | dxNullIfDisabled);
    };
    ASSERT_TRUE(dlg->UpdateData(TRUE));
    EXPECT_EQ(record.FieldType(u"s"), vtNULL);
}

// One flag word for the binder and the controls: 0x400 upper-cases a text the binder converts, the
// flat edit reads it only with a year (no year in the future), and 0x2 is the read-only look of both.
TEST_F(BinderTest, TheFlagWordMeansCaseForTextsAndTheFutureForYears) {
    // Next year is the nearest value that the future check has to refuse; the last case stores the
    // same year once that flag is left out.
    const int nextYear = COleDateTime::GetCurrentTime().GetYear() + 1;
    CString future;
    future.Format(u"%d", nextYear);
    struct Case {
        bool stateText; // bound as a state-text control, else as a flat edit
        const char16_t* text;
        DWORD flags;
        bool ok;
        const char16_t* stored;
    };
    const Case cases[] = {
        {false, u"ab", dxUpper, true, u"AB"},
        {true, u"ab", dxUpper, true, u"ab"}, // the control leaves case to the binder
        {true, future.GetString(), dxYear | dxYearNotInFuture, false, nullptr},
        {true, u"1999", dxYear | dxYearNotInFuture, true, u"1999"},
        {true, future.GetString(), dxYear, true, future.GetString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        HideTip();
        record.SetFieldNull(u"v");
        Item(kEdit)->SetWindowText(c.text);
        dlg->bind = [&](CDXX& dx) {
            if (c.stateText)
                dx.DX(static_cast<CxStateInString*>(&Edit(kEdit)), u"v", c.flags, u"Год");
            else
                dx.DX(Edit(kEdit), u"v", c.flags, u"Год");
        };
        EXPECT_EQ(dlg->UpdateData(TRUE) != FALSE, c.ok);
        if (c.ok) {
            EXPECT_EQ(record.SFieldValue(u"v"), c.stored);
        } else {
            EXPECT_TRUE(Edit(kEdit).GetDrawFlags(kDrawError));
        }
    }
    Edit(kEdit).SetDXFlags(dxDrawStyle);
    EXPECT_TRUE(Edit(kEdit).GetDrawFlags(kDrawReadOnly));
}

TEST_F(BinderTest, RadioGroupsStoreTheChosenValueOrTheDefault) {
    // The inner lambda copies flags and withDefault: they are parameters of a call that has
    // already returned when UpdateData runs the binding.
    auto bind = [&](DWORD flags, bool withDefault) {
        dlg->bind = [=](CDXX& dx) {
            auto* group = dx.DXRadioGroup(u"sex", flags, u"Пол");
            if (withDefault)
                group->SetDefaultValue(99);
            // End closes the group once its buttons are listed, and the count of open groups is
            // back to zero. A default has to be given before that, as the line above does.
            group->DXButton(kRadio1, 1)->DXButton(kRadio2, 2)->DXButton(kRadio99, 99)->End();
            EXPECT_EQ(dx.GetOpenGroups(), 0);
        };
    };
    bind(0, true);
    ASSERT_TRUE(dlg->UpdateData(FALSE)); // no field: the default
    EXPECT_EQ(Check(kRadio99), BST_CHECKED);
    EXPECT_EQ(Check(kRadio1), BST_UNCHECKED);
    // BM_SETCHECK sets one button and does not clear its neighbours, unlike a click. Tests that
    // change the choice must therefore untick the old button themselves.
    SetCheck(kRadio99, BST_UNCHECKED);
    ASSERT_TRUE(dlg->UpdateData(TRUE)); // nothing ticked: the default
    EXPECT_EQ(record.SFieldValue(u"sex"), u"99");

    record.SetFieldValue(u"sex", u"2");
    bind(0, false);
    ASSERT_TRUE(dlg->UpdateData(FALSE));
    EXPECT_EQ(Check(kRadio2), BST_CHECKED);
    SetCheck(kRadio2, BST_UNCHECKED);
    SetCheck(kRadio1, BST_CHECKED);
    ASSERT_TRUE(dlg->UpdateData(TRUE));
    EXPECT_EQ(record.SFieldValue(u"sex"), u"1");
    EXPECT_EQ(record.FieldType(u"sex"), vtLong);

    // A stored value no button stands for: nothing ticked, the first button takes the tab stop.
    record.SetFieldValue(u"sex", u"5");
    ::SetWindowLong(Item(kRadio1)->m_hWnd, GWL_STYLE,
                    ::GetWindowLong(Item(kRadio1)->m_hWnd, GWL_STYLE) & ~WS_TABSTOP);
    ASSERT_TRUE(dlg->UpdateData(FALSE));
    // The states are joined with OR, so the result is BST_UNCHECKED only if all three buttons are
    // clear.
    EXPECT_EQ(Check(kRadio1) | Check(kRadio2) | Check(kRadio99), BST_UNCHECKED);
    EXPECT_NE(Item(kRadio1)->GetStyle() & WS_TABSTOP, 0u);

    // Required: refused with nothing ticked; with 0x200 it stores 0.
    SetCheck(kRadio1, BST_UNCHECKED);
    bind(dxRequired, false);
    HideTip();
    EXPECT_FALSE(dlg->UpdateData(TRUE));
    EXPECT_NE(Tip().Find(u"<b>'Пол'</b>"), -1);
    // With nothing ticked there are three outcomes: dxRequired alone refuses, dxRequired with
    // dxMinusOneEmpty stores 0, and no flags at all store -1.
    bind(dxRequired | dxMinusOneEmpty, false);
    ASSERT_TRUE(dlg->UpdateData(TRUE));
    EXPECT_EQ(record.SFieldValue(u"sex"), u"0");
    SetCheck(kRadio1, BST_UNCHECKED); // nothing ticked
    bind(0, false);
    ASSERT_TRUE(dlg->UpdateData(TRUE));
    EXPECT_EQ(record.SFieldValue(u"sex"), u"-1");
}

TEST_F(BinderTest, AGroupOfDisabledButtonsIsAcceptedUnlessAlwaysRequired) {
    struct Case {
        bool check;
        DWORD flags;
        bool ok;
        const char16_t* stored;
    };
    // With nothing ticked a radio group gives -1 and a check group gives 0, the sum of no bits.
    // dxNullIfDisabled turns the radio result into 0. dxRequiredAlways refuses both kinds even
    // though their buttons are disabled.
    const Case cases[] = {
        {false, dxRequired, true, u"-1"},
        {true, dxRequired, true, u"0"},
        {false, dxRequired | dxNullIfDisabled, true, u"0"},
        {false, dxRequired | dxRequiredAlways, false, nullptr},
        {true, dxRequired | dxRequiredAlways, false, nullptr},
    };
    for (int id : {kRadio1, kRadio2, kBox2, kBox4})
        Item(id)->EnableWindow(FALSE);
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        dlg->bind = [&](CDXX& dx) {
            auto* group = c.check ? dx.DXCheckGroup(u"g", c.flags) : dx.DXRadioGroup(u"g", c.flags);
            // The second button is taken as first + 1, so kRadio1 and kRadio2, and likewise kBox2
            // and kBox4, must keep consecutive ids.
            const int first = c.check ? kBox2 : kRadio1;
            group->DXButton(first, c.check ? 2 : 1)->DXButton(first + 1, c.check ? 4 : 2)->End();
        };
        EXPECT_EQ(dlg->UpdateData(TRUE) != FALSE, c.ok);
        if (c.stored != nullptr) {
            EXPECT_EQ(record.SFieldValue(u"g"), c.stored);
        }
    }
}

TEST_F(BinderTest, CheckGroupsStoreTheSumOfTheirBitsAndTargetsKeepTheirOtherBits) {
    // 10 is 2 + 8, so the first and third boxes are ticked on loading and the middle one is not.
    record.SetFieldValue(u"risk", u"10");
    // The binding copies the target's pointer and not its value, so the LONG must still exist when
    // UpdateData runs.
    auto bind = [&](DWORD flags, LONG* target, LONG mask, BOOL alsoStore) {
        dlg->bind = [=](CDXX& dx) {
            auto* group = dx.DXCheckGroup(u"risk", flags, u"Риски");
            group->DXButton(kBox2, 2)->DXButton(kBox4, 4)->DXButton(kBox8, 8);
            if (target != nullptr)
                group->Group(target, mask, alsoStore);
            group->End();
        };
    };
    bind(0, nullptr, 0, FALSE);
    ASSERT_TRUE(dlg->UpdateData(FALSE));
    EXPECT_EQ(Check(kBox2), BST_CHECKED);
    EXPECT_EQ(Check(kBox4), BST_UNCHECKED);
    EXPECT_EQ(Check(kBox8), BST_CHECKED);
    EXPECT_EQ(dlg->IsModified(), 0);
    // 1034 is 1024 + 8 + 2. No load follows, so the boxes still stand for 10, and the save builds
    // its sum from them alone: a bit without a box is lost unless a target holds it.
    record.SetFieldValue(u"risk", u"1034"); // bit 1024 has no box
    ASSERT_TRUE(dlg->UpdateData(TRUE));
    EXPECT_EQ(record.SFieldValue(u"risk"), u"10");

    for (int id : {kBox2, kBox8})
        SetCheck(id, BST_UNCHECKED);
    bind(dxRequired, nullptr, 0, FALSE);
    EXPECT_FALSE(dlg->UpdateData(TRUE));

    // A target keeps the bits outside the mask; without also-store the field is left alone.
    LONG target = 0x100 | 2;
    SetCheck(kBox4, BST_CHECKED);
    record.SetFieldValue(u"risk", u"7");
    // The mask 0xE covers 2, 4 and 8. The target 0x102 loses its 2, keeps 0x100 and gains the
    // ticked 4, which makes 0x104.
    bind(0, &target, 0xE, FALSE);
    ASSERT_TRUE(dlg->UpdateData(TRUE));
    EXPECT_EQ(target, 0x100 | 4);
    EXPECT_EQ(record.FieldType(u"risk"), vtUndef); // the save emptied the record and stored nothing here
    bind(0, &target, 0xE, TRUE);
    ASSERT_TRUE(dlg->UpdateData(TRUE));
    // What is stored is the whole target, 0x104 or 260, including the bit outside the mask, and
    // not just the 4 of the ticked box.
    EXPECT_EQ(record.SFieldValue(u"risk"), u"260");
    SetCheck(kBox4, BST_UNCHECKED);
    // The target is not zero here, yet the required group is refused: the check looks at the
    // boxes, not at bits outside the mask. The refusal comes before the target is written.
    target = 0x100;
    bind(dxRequired, &target, 0xE, TRUE);
    EXPECT_FALSE(dlg->UpdateData(TRUE));
    EXPECT_EQ(target, 0x100); // not changed
}

TEST_F(BinderTest, DXCheckIsAOneBoxGroupAndTheDatedCheckBoxUsesTheBinder) {
    CCoWnd* co = nullptr;
    record.SetFieldValue(u"done", u"1");
    dlg->bind = [&](CDXX& dx) { co = dx.DXCheck(kCheck, u"done"); };
    ASSERT_TRUE(dlg->UpdateData(FALSE));
    EXPECT_EQ(Check(kCheck), BST_CHECKED);
    ASSERT_NE(co, nullptr);
    // The returned co-window leads to the same window as the item, so a caller can go on working
    // with the check box through it.
    EXPECT_EQ(co->GetWnd()->m_hWnd, Item(kCheck)->m_hWnd);
    SetCheck(kCheck, BST_UNCHECKED);
    ASSERT_TRUE(dlg->UpdateData(TRUE));
    EXPECT_EQ(record.SFieldValue(u"done"), u"0");
}

TEST_F(BinderTest, AnItemAddedLaterBecomesALibraryControlWhenExchangedWithoutAClass) {
    // Created with the plain Win32 call after the dialog's own items were handled, so no library
    // object is attached to it yet. For a child window the menu argument carries the control id,
    // here 160.
    const HWND hLate =
        ::CreateWindowEx(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 120, 100, 12, dlg->m_hWnd,
                         reinterpret_cast<HMENU>(static_cast<UINT_PTR>(160)), nullptr, nullptr);
    ASSERT_NE(hLate, nullptr);
    ASSERT_EQ(CWnd::FromHandlePermanent(hLate), nullptr);
    CWnd* made = nullptr;
    // Starts at -1, so the 1 expected below must have been written by DDX: it reports that this
    // call made the object.
    int created = -1;
    dlg->bind = [&](CDXX& dx) { made = DDX(dx.GetDataExchange(), 160, &created, nullptr); };
    ASSERT_TRUE(dlg->UpdateData(FALSE));
    EXPECT_EQ(created, 1);
    ASSERT_NE(made, nullptr);
    // With no class given, the library object follows from the window's own class: an EDIT becomes
    // a CFlatEdit. DDX returns that attached object and not a temporary wrapper.
    EXPECT_NE(dynamic_cast<CFlatEdit*>(CWnd::FromHandlePermanent(hLate)), nullptr);
    EXPECT_EQ(made, CWnd::FromHandlePermanent(hLate));
}
