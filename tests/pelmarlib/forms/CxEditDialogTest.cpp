// Record editors: OK captions and titles by action, read-only states of view and remove, OK and
// Cancel-with-save applying once, refused stores keeping the dialog open, the factories, and the
// tool dialog that follows its host's focus.

#include "pelmarlib/forms/CxEditDialog.h"

#include <functional>
#include <iterator>
#include <memory>

#include "pelmarlib/controls/CFlatEdit.h"
#include "pelmarlib/forms/CDXX.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/controls/ControlStyles.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/test/TestDriver.h"
#include "tests/pelmarlib/forms/CoWndTestSupport.h"
#include "tests/pelmarlib/forms/FormDialogFixture.h"
#include "tests/pelmarlib/html/ToolTipTestSupport.h"

namespace {

using platform::test::kModalDialog;
using platform::test::kModalMessageBox;
using platform::test::ModalContext;
using platform::test::RunUntilIdle;
using platform::test::ScriptModal;

// Both editor classes below are built on this one template id, so a different caption or button
// state between them comes from the class, not from the resource.
constexpr UINT kEditDlg = 9481;
constexpr UINT kToolDlg = 9482;
constexpr int kName = 101;

const DLGITEMTEMPLATE kItems[] = {
    {u"EDIT", u"", kName, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 10, 10, 100, 12},
    {u"BUTTON", u"ОК", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 10, 40, 50, 14},
    {u"BUTTON", u"Отмена", IDCANCEL, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 70, 40, 50, 14},
};
const DLGTEMPLATE kTemplate{.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME,
                            .exStyle = 0,
                            .x = 20,
                            .y = 20,
                            .cx = 140,
                            .cy = 60,
                            .caption = u"Клиент",
                            .fontName = u"MS Shell Dlg",
                            .pointSize = 8,
                            .items = kItems,
                            .itemCount = std::size(kItems)};
const DLGITEMTEMPLATE kToolItems[] = {
    {u"BUTTON", u"ОК", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 10, 10, 50, 14},
};
const DLGTEMPLATE kToolTemplate{.style = WS_POPUP | WS_CAPTION,
                                .exStyle = 0,
                                .x = 0,
                                .y = 0,
                                .cx = 80,
                                .cy = 40,
                                .caption = u"Инструмент",
                                .fontName = u"MS Shell Dlg",
                                .pointSize = 8,
                                .items = kToolItems,
                                .itemCount = std::size(kToolItems)};
// These objects register at static initialisation, after the templates above them in this file, so
// both ids resolve before a test body constructs a dialog.
const platform::DialogRegistration s_edit(u"pelmarlib_tests", platform::ResourceModuleKind::Program, kEditDlg,
                                          kTemplate);
const platform::DialogRegistration s_tool(u"pelmarlib_tests", platform::ResourceModuleKind::Program, kToolDlg,
                                          kToolTemplate);

class CountRecord : public CDXRecord {
public:
    BOOL ApplyDXRecordAction(EditActions action, CDXList*) override {
        // Counted before the refusal is decided, so a refused attempt counts too: with refuse set,
        // one press of OK leaves applies at 1.
        ++applies;
        last = action;
        // The reason goes to the application's message list rather than to the return value; the
        // refusal test later looks for this text in the tooltip.
        if (refuse)
            g_pThisAPP->AddErrorMessage(u"Запись занята другим пользователем");
        return refuse ? FALSE : TRUE;
    }
    CString GetDXIndex() override { return u"12"; }
    void SetDXIndex(LPCWSTR) override {}
    int applies = 0;
    EditActions last = eaNoAction;
    bool refuse = false;
};

// What a run saw before it ended.
struct Seen {
    CString okCaption;
    CString title;
    // The three flags start as TRUE, so a test expecting a disabled control can pass only if Look
    // really ran and read the window.
    BOOL editEnabled = TRUE;
    BOOL okEnabled = TRUE;
    BOOL cancelEnabled = TRUE;
    // Filled by Run after the scripted action, from ContinueModal: true means the action did not
    // end the modal run.
    bool openAfterOk = false;
};

// Reads the state from the live window, so it has to run inside the modal script and before an
// action that may close the dialog. The one buffer serves both texts because each is copied out
// before the next read.
void Look(HWND hDlg, Seen& seen) {
    TCHAR buf[128] = {};
    ::GetWindowText(::GetDlgItem(hDlg, IDOK), buf, 128);
    seen.okCaption = buf;
    ::GetWindowText(hDlg, buf, 128);
    seen.title = buf;
    seen.editEnabled = ::IsWindowEnabled(::GetDlgItem(hDlg, kName));
    seen.okEnabled = ::IsWindowEnabled(::GetDlgItem(hDlg, IDOK));
    seen.cancelEnabled = ::IsWindowEnabled(::GetDlgItem(hDlg, IDCANCEL));
}

class CTestEditDialog : public CxEditDialog {
public:
    CTestEditDialog() : CxEditDialog(kEditDlg) {}
    void DoDataExchange(CDataExchange* pDX) override {
        CDXX dx(pDX, this);
        // Ties the edit control to the record field cName. dxRequired makes an empty box fail the
        // exchange, so the store is not reached.
        dx.DX(kName, u"cName", dxRequired, u"Имя");
    }
};

// Same template and same exchange as CTestEditDialog on the other base class, so each test can run
// both and compare how they behave.
class CTestDialogEdit : public CxDialogEdit {
public:
    CTestDialogEdit() : CxDialogEdit(kEditDlg) {}
    void DoDataExchange(CDataExchange* pDX) override {
        CDXX dx(pDX, this);
        dx.DX(kName, u"cName", dxRequired, u"Имя");
    }
    // Handed back by OnLoad. 1 lets the dialog run; a test sets 0 before DoDXForm to act out a
    // record that could not be loaded.
    int loadResult = 1;

protected:
    int OnLoad() override { return loadResult; }
};

} // namespace

namespace editdialogtest {

class CTestTool : public CxDialogTool {
    DECLARE_DYNCREATE(CTestTool)
public:
    CTestTool() : CxDialogTool(kToolDlg) {}
};
// Supplies the runtime class from which CreateTool makes the object, given nothing but
// RUNTIME_CLASS; this relies on the default constructor above.
IMPLEMENT_DYNCREATE(CTestTool, CxDialogTool)

} // namespace editdialogtest

namespace {

using editdialogtest::CTestTool;

class EditDialogTest : public formtest::FormDialogTest {
protected:
    // Runs the editor with the script; returns the run's result.
    template <class D>
    int Run(D& dlg, CountRecord& record, EditActions action, Seen& seen,
            const std::function<void(HWND)>& act) {
        // The dialog is given the record's address, so the record must outlive it. Callers declare
        // the record first, which destroys the dialog before it.
        dlg.SetDXRecord(&record, action, nullptr, TRUE);
        // Queued before DoDXForm, because that call blocks until the dialog ends. Capturing by
        // reference works since Run's frame stays alive for the whole modal loop.
        ScriptModal(kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
            Look(ctx.hwnd, seen);
            act(ctx.hwnd);
            seen.openAfterOk = dlg.ContinueModal() != FALSE;
            // An action that left the dialog open, such as a refused store, would keep DoDXForm
            // from returning, so the script cancels it here.
            if (seen.openAfterOk) {
                // Cancelling a modified form asks whether to save. The No answer is queued only
                // when that question will come, so no unused script is left behind, and No keeps
                // the cancel from storing again.
                if (dlg.IsModified())
                    ScriptModal(kModalMessageBox, [](ModalContext&) -> INT_PTR { return IDNO; });
                ::SendMessage(ctx.hwnd, WM_COMMAND, IDCANCEL, 0);
            }
            return 0;
        });
        return dlg.DoDXForm();
    }
};

void TypeAndOk(HWND hDlg) {
    ::SetDlgItemText(hDlg, kName, u"Иван");
    ::SendMessage(hDlg, WM_COMMAND, IDOK, 0);
}

} // namespace

// The title is the template caption, a colon and the action text: "Клиент" with eaChangeRecord
// gives "Клиент: Изменить запись". Copying reads the same as adding in both the button and the
// title.
TEST_F(EditDialogTest, TheOkButtonAndTitleNameTheAction) {
    struct Case {
        EditActions action;
        const char16_t* editCaption;
        const char16_t* title;
    };
    const Case cases[] = {
        {eaAddRecord, u"Добавить", u"Клиент: Добавить запись"},
        {eaCopyRecord, u"Добавить", u"Клиент: Добавить запись"},
        {eaChangeRecord, u"Изменить", u"Клиент: Изменить запись"},
        {eaReplaceRecord, u"Заменить", u"Клиент: Заменить запись"},
        {eaRemoveRecord, u"Удалить", u"Клиент: Удалить запись"},
        {eaViewRecord, u"ОК", u"Клиент: Просмотреть запись"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        CountRecord record;
        Seen edit;
        CTestEditDialog editDialog;
        Run(editDialog, record, c.action, edit, [](HWND h) { ::SendMessage(h, WM_COMMAND, IDCANCEL, 0); });
        EXPECT_EQ(edit.okCaption, c.editCaption);

        Seen dialogEdit;
        CTestDialogEdit dialog;
        Run(dialog, record, c.action, dialogEdit, [](HWND h) { ::SendMessage(h, WM_COMMAND, IDCANCEL, 0); });
        // CxDialogEdit keeps one caption for every action and names the action in the title
        // instead. These letters are Latin while the template's are Cyrillic, so the text compared
        // here is not the template's own.
        EXPECT_EQ(dialogEdit.okCaption, u"OK");
        EXPECT_EQ(dialogEdit.title, c.title);
    }
}

TEST_F(EditDialogTest, ViewAndRemoveDisableTheInputs) {
    struct Case {
        EditActions action;
        // Expected state of the OK button in CxDialogEdit: off for viewing, on for removing, where
        // OK is still needed to confirm.
        BOOL dialogEditOk;
    };
    for (const Case c : {Case{eaViewRecord, FALSE}, Case{eaRemoveRecord, TRUE}}) {
        SCOPED_TRACE(c.action);
        CountRecord record;
        Seen edit;
        CTestEditDialog editDialog;
        Run(editDialog, record, c.action, edit, [](HWND h) { ::SendMessage(h, WM_COMMAND, IDCANCEL, 0); });
        EXPECT_FALSE(edit.editEnabled);
        EXPECT_TRUE(edit.okEnabled); // the edit dialog leaves OK and Cancel as they are
        EXPECT_TRUE(edit.cancelEnabled);

        Seen dialogEdit;
        CTestDialogEdit dialog;
        Run(dialog, record, c.action, dialogEdit, [](HWND h) { ::SendMessage(h, WM_COMMAND, IDCANCEL, 0); });
        EXPECT_FALSE(dialogEdit.editEnabled);
        EXPECT_EQ(dialogEdit.okEnabled, c.dialogEditOk);
        EXPECT_TRUE(dialogEdit.cancelEnabled);
    }
}

TEST_F(EditDialogTest, OkStoresTheRecordOnceAndTheResultTellsHowTheRunEnded) {
    CountRecord record;
    Seen seen;
    CTestEditDialog editDialog;
    // The result is 0 although the record was stored, so for this class the result does not tell
    // whether a store happened; the counter does.
    EXPECT_EQ(Run(editDialog, record, eaAddRecord, seen, &TypeAndOk), 0); // stored while it ran
    EXPECT_FALSE(seen.openAfterOk);
    EXPECT_EQ(record.applies, 1);
    EXPECT_EQ(record.last, eaAddRecord);
    EXPECT_EQ(record.SFieldValue(u"cName"), u"Иван");

    CountRecord second;
    CTestDialogEdit dialog;
    EXPECT_EQ(Run(dialog, second, eaCopyRecord, seen, &TypeAndOk), 1);
    EXPECT_EQ(second.applies, 1);
    // The run was started with eaCopyRecord, yet the record receives eaAddRecord: a copy is stored
    // as a new record.
    EXPECT_EQ(second.last, eaAddRecord);
    CTestDialogEdit cancelled;
    EXPECT_EQ(Run(cancelled, second, eaChangeRecord, seen,
                  [](HWND h) { ::SendMessage(h, WM_COMMAND, IDCANCEL, 0); }),
              0);
    // The same record went through the cancelled run, so a count still at 1 shows that cancelling
    // added no store.
    EXPECT_EQ(second.applies, 1);
}

TEST_F(EditDialogTest, CancelWithSaveStoresOnceThenCloses) {
    auto cancelAndSave = [this](HWND h) {
        ::SetDlgItemText(h, kName, u"Пётр");
        // Sets the modified state explicitly, so that the cancel below raises the save question.
        CoWndOf(CWnd::FromHandle(h))->SetModify(1);
        // Must be queued before WM_COMMAND is sent, since SendMessage does not return until the
        // message box has been answered.
        ScriptModal(kModalMessageBox, [](ModalContext&) -> INT_PTR { return IDYES; });
        ::SendMessage(h, WM_COMMAND, IDCANCEL, 0);
    };
    CountRecord record;
    Seen seen;
    CTestEditDialog editDialog;
    Run(editDialog, record, eaChangeRecord, seen, cancelAndSave);
    EXPECT_FALSE(seen.openAfterOk);
    EXPECT_EQ(record.applies, 1);
    EXPECT_EQ(record.SFieldValue(u"cName"), u"Пётр");

    CountRecord second;
    CTestDialogEdit dialog;
    // Saving on the way out gives the same result as OK, 1, while a plain cancel gives 0.
    EXPECT_EQ(Run(dialog, second, eaChangeRecord, seen, cancelAndSave), 1);
    EXPECT_EQ(second.applies, 1);
}

TEST_F(EditDialogTest, ARefusedStoreKeepsTheDialogOpenWithTheMessagesAtOk) {
    // Kind 0 runs CTestEditDialog and kind 1 CTestDialogEdit, with the same refusing record and
    // the same script.
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind);
        CountRecord record;
        record.refuse = true;
        Seen seen;
        CString shown;
        auto act = [&](HWND h) {
            TypeAndOk(h);
            // The tooltip text is read inside the script, once the fades are finished, while the
            // dialog is still open; Run cancels it right afterwards.
            tooltiptest::FinishFades();
            shown = app->GetToolTip()->GetShownText();
        };
        if (kind == 0) {
            CTestEditDialog dlg;
            Run(dlg, record, eaChangeRecord, seen, act);
        } else {
            CTestDialogEdit dlg;
            EXPECT_EQ(Run(dlg, record, eaChangeRecord, seen, act), 0);
        }
        EXPECT_TRUE(seen.openAfterOk);
        EXPECT_NE(shown.Find(u"Запись занята другим пользователем"), -1);
        // One attempt from OK and none from Run's closing cancel, which answers No to the save
        // question.
        EXPECT_EQ(record.applies, 1);
    }
    // An empty required name never reaches the record.
    CountRecord record;
    Seen seen;
    CTestEditDialog dlg;
    // Nothing is typed, so the required cName is empty when OK arrives; the exchange fails and the
    // dialog stays open.
    Run(dlg, record, eaAddRecord, seen, [](HWND h) { ::SendMessage(h, WM_COMMAND, IDOK, 0); });
    EXPECT_TRUE(seen.openAfterOk);
    EXPECT_EQ(record.applies, 0);
}

TEST_F(EditDialogTest, ARecordThatCannotBeLoadedClosesTheDialog) {
    CountRecord record;
    CTestDialogEdit dlg;
    dlg.loadResult = 0;
    dlg.SetDXRecord(&record, eaChangeRecord, nullptr, TRUE);
    // Tells whether the modal loop started and used up the script, as the dialog may also end
    // before that.
    bool scripted = false;
    ScriptModal(kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
        scripted = true;
        // Lets pending messages run first, so a close that was only posted can take effect before
        // the check below.
        RunUntilIdle();
        // If the dialog were still running, this OK would try to end it; the zero count expected
        // below also covers that path.
        if (dlg.ContinueModal())
            ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
        return 0;
    });
    EXPECT_EQ(dlg.DoDXForm(), 0);
    EXPECT_EQ(record.applies, 0);
    // An unused script would otherwise stay queued and be taken by the next modal dialog, possibly
    // in another test.
    if (!scripted)
        platform::test::ClearModalScripts(); // closed before its modal loop ran
}

TEST_F(EditDialogTest, TheFactoriesMakeTheirClassAndTheParentKeyIsFound) {
    std::unique_ptr<CDXForm> none(CxEditDialog::CreateDXForm_CxEditDialog(nullptr, u"", nullptr));
    EXPECT_EQ(none, nullptr);
    // CTestTool has a valid runtime class but is not a CxEditDialog, so the factory returns null
    // instead of a form of the wrong type.
    std::unique_ptr<CDXForm> notADialog(
        CxEditDialog::CreateDXForm_CxEditDialog(nullptr, u"", RUNTIME_CLASS(CTestTool)));
    EXPECT_EQ(notADialog, nullptr);
    CDXForm* made = CxEditDialogControl::CreateDXForm_CxEditDialogControl(CoWndOf(&owner), u"5",
                                                                          RUNTIME_CLASS(CxEditDialogControl));
    ASSERT_NE(made, nullptr);
    auto* control = dynamic_cast<CxEditDialogControl*>(made);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetBaseClass(19218), control);
    EXPECT_EQ(control->GetBaseClass(19164), made);
    EXPECT_EQ(control->GetParentDXIndex(), u"");
    // The form is given up through its own release call, not by delete, which is why it is held as
    // a raw pointer here.
    made->ReleaseDXForm();
}

TEST_F(EditDialogTest, AToolIsMadeOncePerHostAndFollowsItsFocus) {
    cowndtest::CCoTestForm host;
    ASSERT_TRUE(host.CreateEx(0, kClass, u"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
    cowndtest::CCoTestForm other;
    ASSERT_TRUE(
        other.CreateEx(0, kClass, u"other", WS_POPUP | WS_VISIBLE, CRect(400, 0, 600, 200), nullptr, 0));
    // The host takes the focus before the tool is made, because the tool's visibility follows it.
    host.SetFocus();
    ASSERT_EQ(CxDialogTool::CreateTool(&host, RUNTIME_CLASS(CTestTool)), 1);
    auto* tool = dynamic_cast<CTestTool*>(host.FindWindowAttachedObject(RUNTIME_CLASS(CTestTool), 1));
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(tool->IsWindowVisible());
    EXPECT_EQ(tool->IsModifyEnabled(), 0);
    // The return value is 1 both when a tool is made and when one already exists, so only the
    // pointer comparison below proves that no second tool was created.
    ASSERT_EQ(CxDialogTool::CreateTool(&host, RUNTIME_CLASS(CTestTool)), 1);
    EXPECT_EQ(host.FindWindowAttachedObject(RUNTIME_CLASS(CTestTool), 1), tool); // the same tool

    other.SetFocus();
    // The clock is moved and the queue drained before each visibility check, as the tool need not
    // react within SetFocus itself.
    platform::test::AdvanceClock(150);
    RunUntilIdle();
    EXPECT_FALSE(tool->IsWindowVisible());
    host.SetFocus();
    platform::test::AdvanceClock(150);
    RunUntilIdle();
    EXPECT_TRUE(tool->IsWindowVisible());

    // Cancelling detaches the tool from its host, so the tool pointer is not used after this line.
    tool->SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(host.FindWindowAttachedObject(RUNTIME_CLASS(CTestTool), 1), nullptr);
    EXPECT_EQ(CxDialogTool::CreateTool(&owner, RUNTIME_CLASS(CTestTool)), 0); // a window without a co-window
    other.DestroyWindow();
    host.DestroyWindow();
}
