// Dialogs inside other windows: a run inside its parent that disables the parent's co-windows and
// gives back each one's state, a placeholder recreated from the dialog's template at its place, a
// run over an owner that the owner ends by deleting the dialog, and the record editor built on it.

#include "pelmarlib/forms/CxDialogControl.h"

#include <iterator>
#include <memory>

#include "pelmarlib/forms/CDXX.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/test/TestDriver.h"
#include "tests/pelmarlib/forms/CoWndTestSupport.h"
#include "tests/pelmarlib/forms/FormDialogFixture.h"

namespace {

using cowndtest::CCoTestForm;
using cowndtest::CCoTestWnd;
using platform::test::kModalDialog;
using platform::test::kModalMessageBox;
using platform::test::ModalContext;
using platform::test::RunUntilIdle;
using platform::test::ScriptModal;

// Both ids reach their templates through the registrations below. The child one is for runs inside
// a parent window, the popup one for runs over an owner.
constexpr UINT kChildDlg = 9494;
constexpr UINT kPopupDlg = 9495;
constexpr int kName = 101;

// Both templates share these controls and differ in window style alone, so OK, Cancel and the edit
// behave alike whichever way the dialog is hosted.
const DLGITEMTEMPLATE kItems[] = {
    {u"EDIT", u"", kName, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 10, 10, 100, 12},
    {u"BUTTON", u"ОК", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 10, 40, 50, 14},
    {u"BUTTON", u"Отмена", IDCANCEL, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 70, 40, 50, 14},
};
// The result refers to kItems, which has static storage and so outlives it. The item count travels
// separately because the array's length is lost once it is passed as a pointer.
DLGTEMPLATE Template(DWORD style) {
    return DLGTEMPLATE{.style = style,
                       .exStyle = 0,
                       .x = 0,
                       .y = 0,
                       .cx = 140,
                       .cy = 60,
                       .caption = u"Клиент",
                       .fontName = u"MS Shell Dlg",
                       .pointSize = 8,
                       .items = kItems,
                       .itemCount = std::size(kItems)};
}
const DLGTEMPLATE kChild = Template(WS_CHILD);
const DLGTEMPLATE kPopup = Template(WS_POPUP | WS_CAPTION);
// Objects at namespace scope are initialised from top to bottom within a file. The registration
// therefore has to stay below kChild, whose value comes from a function call.
const platform::DialogRegistration s_child(u"pelmarlib_tests", platform::ResourceModuleKind::Program,
                                           kChildDlg, kChild);
const platform::DialogRegistration s_popup(u"pelmarlib_tests", platform::ResourceModuleKind::Program,
                                           kPopupDlg, kPopup);

} // namespace

namespace dialogcontroltest {

// Counts the living CTestControl objects. A test can see from it that a dialog has deleted itself,
// without touching a pointer that may already be dead.
int s_alive = 0;

// The runtime class lets a test look the dialog up from its owner with FindWindowAttachedObject,
// and serves as the wrong class when a record editor is asked for.
class CTestControl : public CxDialogControl {
    DECLARE_DYNAMIC(CTestControl)
public:
    explicit CTestControl(UINT nID = kChildDlg, CWnd* pParent = nullptr) : CxDialogControl(nID, pParent) {
        ++s_alive;
    }
    ~CTestControl() override { --s_alive; }
};
IMPLEMENT_DYNAMIC(CTestControl, CxDialogControl)

class CTestControlEdit : public CxDialogControlEdit {
    DECLARE_DYNAMIC(CTestControlEdit)
public:
    explicit CTestControlEdit(CWnd* pParent) : CxDialogControlEdit(kChildDlg, pParent) {}
    // Ties the edit to the field cName, so the text typed in the test ends up in the record, where
    // SFieldValue(u"cName") reads it back.
    void DoDataExchange(CDataExchange* pDX) override {
        CDXX dx(pDX, this);
        dx.DX(kName, u"cName", dxRequired, u"Имя");
    }
    int loadResult = 1;

protected:
    // Replaces the base loading step with a fixed answer, so no stored data is needed to open the
    // editor.
    int OnLoad() override { return loadResult; }
};
IMPLEMENT_DYNAMIC(CTestControlEdit, CxDialogControlEdit)

} // namespace dialogcontroltest

namespace {

using dialogcontroltest::CTestControl;
using dialogcontroltest::CTestControlEdit;
using dialogcontroltest::s_alive;

// A record without storage: it reports each action as successful and counts it, which shows how
// often the editor applied.
class CountRecord : public CDXRecord {
public:
    BOOL ApplyDXRecordAction(EditActions, CDXList*) override {
        ++applies;
        return TRUE;
    }
    CString GetDXIndex() override { return u"3"; }
    void SetDXIndex(LPCWSTR) override {}
    int applies = 0;
};

// The co-windows register with the application, so they are made after it.
class DialogControlTest : public formtest::FormDialogTest {
protected:
    void SetUp() override {
        FormDialogTest::SetUp();
        host = std::make_unique<CCoTestForm>();
        a = std::make_unique<CCoTestWnd>();
        b = std::make_unique<CCoTestWnd>();
        // The host needs its window first, because the two children are created inside it.
        ASSERT_TRUE(
            host->CreateEx(0, kClass, u"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
        ASSERT_TRUE(a->CreateEx(0, kClass, u"a", WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 50, 20),
                                host.get(), 1));
        ASSERT_TRUE(b->CreateEx(0, kClass, u"b", WS_CHILD | WS_VISIBLE, CRect(0, 30, 50, 50), host.get(), 2));
        // The co-window tree is linked separately from the window tree. Being a child window of
        // the host is not what the test relies on to make it the co-parent.
        a->SetCoParent(host.get());
        b->SetCoParent(host.get());
    }
    void TearDown() override {
        // Destroying the host's window takes the child windows with it. The objects follow,
        // children before the host they name as co-parent, and the base fixture comes last, in the
        // reverse of SetUp.
        host->DestroyWindow();
        a.reset();
        b.reset();
        host.reset();
        FormDialogTest::TearDown();
    }
    std::unique_ptr<CCoTestForm> host;
    std::unique_ptr<CCoTestWnd> a;
    std::unique_ptr<CCoTestWnd> b;
};

} // namespace

TEST_F(DialogControlTest, ARunInsideTheParentDisablesItsCoWindowsAndGivesEachItsStateBack) {
    struct Case {
        UINT command;
        INT_PTR result;
    };
    // The host and its children are reused by both rounds, so the second one also starts from
    // whatever the first gave back.
    for (const Case c : {Case{IDOK, IDOK}, Case{IDCANCEL, IDCANCEL}}) {
        SCOPED_TRACE(c.command);
        // One child is disabled beforehand. A dialog that simply enabled everything at the end
        // would fail the check on b below.
        b->EnableWindow(FALSE);
        a->SetFocus();
        CTestControl dlg(kChildDlg, host.get());
        bool parentOff = false;
        bool aOff = false;
        bool inside = false;
        // The script runs inside DoModal, while the parent is disabled. These states are gone once
        // the run returns, so they are stored here and checked afterwards.
        ScriptModal(kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
            parentOff = !host->IsWindowEnabled();
            aOff = !a->IsWindowEnabled();
            inside = ::GetParent(ctx.hwnd) == host->m_hWnd && ::IsWindowVisible(ctx.hwnd);
            dlg.ProcessCommand(c.command); // the parent's OK and Cancel reach the dialog
            return 0;
        });
        EXPECT_EQ(dlg.DoModal(), c.result);
        EXPECT_TRUE(parentOff);
        EXPECT_TRUE(aOff);
        EXPECT_TRUE(inside);
        EXPECT_TRUE(host->IsWindowEnabled());
        EXPECT_TRUE(a->IsWindowEnabled());
        EXPECT_FALSE(b->IsWindowEnabled()); // disabled before the run
        EXPECT_EQ(::GetFocus(), a->m_hWnd);
        EXPECT_EQ(dlg.m_hWnd, nullptr);
    }
    // This id has no template registered above, so the run fails with -1. The parent must not be
    // left disabled by a run that never started.
    CTestControl missing(9999, host.get());
    EXPECT_EQ(missing.DoModal(), -1);
    EXPECT_TRUE(host->IsWindowEnabled());
}

TEST_F(DialogControlTest, APlaceholderIsRecreatedFromTheTemplateAtItsPlace) {
    CWnd placeholder;
    ASSERT_TRUE(
        placeholder.CreateEx(0, kClass, u"", WS_CHILD | WS_VISIBLE, CRect(20, 60, 220, 160), host.get(), 77));
    // Detaching frees the handle from the first object, so the dialog can attach to it and the
    // placeholder's destructor no longer owns a window.
    const HWND hOld = placeholder.Detach();
    CTestControl dlg(kChildDlg, host.get());
    ASSERT_TRUE(dlg.SubclassWindow(hOld));
    EXPECT_EQ(dlg.IsSafeDoDataExchange(), 0); // must not exchange until recreated
    // Subclassing does not recreate the window at once; that happens when the message loop runs.
    // Until then the dialog still sits on the old handle.
    RunUntilIdle();
    ASSERT_NE(dlg.m_hWnd, nullptr);
    EXPECT_EQ(dlg.IsSafeDoDataExchange(), 1);
    EXPECT_FALSE(::IsWindow(hOld));
    // The new window takes over the control id 77, so code that looks the placeholder up by id
    // finds the dialog.
    EXPECT_EQ(::GetDlgItem(host->m_hWnd, 77), dlg.m_hWnd);
    EXPECT_NE(::GetDlgItem(dlg.m_hWnd, kName), nullptr);
    CRect r;
    dlg.GetWindowRect(&r);
    // The window rectangle is in screen coordinates, while the placeholder was created in the
    // host's client coordinates, so it is converted before comparing.
    host->ScreenToClient(&r);
    EXPECT_EQ(r, CRect(20, 60, 220, 160));
    dlg.DestroyWindow();
}

TEST_F(DialogControlTest, ARunOverAnOwnerDisablesItUntilTheDialogClosesAndIsDeleted) {
    // The dialog must be on the heap, because it deletes itself when it closes. DoModal2 returns
    // while it is still open.
    auto* dlg = new CTestControl(kPopupDlg);
    dlg->DoModal2(host.get());
    ASSERT_NE(dlg->m_hWnd, nullptr);
    EXPECT_TRUE(dlg->IsWindowVisible());
    EXPECT_FALSE(host->IsWindowEnabled());
    EXPECT_EQ(host->FindWindowAttachedObject(RUNTIME_CLASS(CTestControl), 1), dlg);
    EXPECT_EQ(dlg->GetCoParent(), static_cast<CCoWnd*>(host.get()));
    // The command is sent, so the dialog is closed and deleted by the time this returns. The
    // pointer must not be used after this line.
    dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(host->IsWindowEnabled());
    EXPECT_EQ(host->FindWindowAttachedObject(RUNTIME_CLASS(CTestControl), 1), nullptr);
    EXPECT_EQ(s_alive, 0);

    // Closing the tab closes it the same way, on the next turn of the loop.
    dlg = new CTestControl(kPopupDlg);
    dlg->DoModal2(host.get());
    dlg->ProcessCommand(ID_CLOSE_TAB);
    // Unlike the sent Cancel above, this close is deferred: the object is still alive here and
    // goes when the loop runs.
    EXPECT_EQ(s_alive, 1);
    RunUntilIdle();
    EXPECT_EQ(s_alive, 0);
    EXPECT_TRUE(host->IsWindowEnabled());
}

TEST_F(DialogControlTest, TheRecordEditorStoresOnceAndNamesTheAction) {
    struct Case {
        bool cancelWithSave;
        int result;
    };
    // One round saves with OK. The other cancels a modified form and answers Yes to the question,
    // which must save just the same and return the same result.
    for (const Case c : {Case{false, 1}, Case{true, 1}}) {
        SCOPED_TRACE(c.cancelWithSave);
        CountRecord record;
        CTestControlEdit dlg(host.get());
        dlg.SetTitle(u"Клиент");
        dlg.SetDXRecord(&record, eaChangeRecord, nullptr, TRUE);
        CString title;
        ScriptModal(kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
            TCHAR buf[128] = {};
            ::GetWindowText(ctx.hwnd, buf, 128);
            title = buf;
            ::SetDlgItemText(ctx.hwnd, kName, u"Анна");
            if (c.cancelWithSave) {
                dlg.SetModify(1);
                // The answer is scripted before Cancel is sent, because the message box runs
                // inside that SendMessage call.
                ScriptModal(kModalMessageBox, [](ModalContext&) -> INT_PTR { return IDYES; });
                ::SendMessage(ctx.hwnd, WM_COMMAND, IDCANCEL, 0);
            } else {
                ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
            }
            return 0;
        });
        EXPECT_EQ(dlg.DoDXForm(), c.result);
        EXPECT_EQ(title, u"Клиент: Изменить запись");
        // One store on either path: the save through the question must not apply a second time as
        // the dialog closes.
        EXPECT_EQ(record.applies, 1);
        EXPECT_EQ(record.SFieldValue(u"cName"), u"Анна");
    }
    // CTestControl is a dialog control but no record editor, so the factory refuses it with null,
    // as it does a missing class.
    EXPECT_EQ(
        CxDialogControlEdit::CreateDXForm_CxDialogControlEdit(nullptr, u"", RUNTIME_CLASS(CTestControl)),
        nullptr);
    EXPECT_EQ(CxDialogControlEdit::CreateDXForm_CxDialogControlEdit(nullptr, u"", nullptr), nullptr);
}
