/*
 * Runs the dialog for the download address with scripted input and checks which address is stored
 * after each way of closing it. Run queues a script that reads the edit, types or restores the
 * default and presses a button; DoModal then plays it. The fixture supplies the application, its
 * main window and the folder source, which must be in place before a dialog is made. The three
 * dialogs of the test share one stored address, so each starts from what the one before left.
 */
#include "pelmarlib/config/CTrLoadFromServerDlg.h"

#include "platform/base/crt/Locale.h"
#include "platform/win/test/ModalScript.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/pelmarlib/config/ConfigTestSupport.h"
#include "tests/platform/afx/AfxTestFixture.h"
#include "tests/support/TempFolder.h"

namespace {

using platform::test::kModalDialog;
using platform::test::kModalMessageBox;
using platform::test::ModalContext;
using platform::test::ScriptModal;

// Index 1 is the default address: GetStoredAddress returns it until another one is confirmed. The
// other indexes keep the answers of TestApp.
class WebApp : public cfgtest::TestApp {
public:
    CString GetAppString(UINT nIndex) override {
        return nIndex == 1 ? CString(u"https://tr.example.org/?p=1") : TestApp::GetAppString(nIndex);
    }
};

class TrLoadFromServerDlgTest : public testsupport::TempFolderFixture<afxtest::AfxTest> {
protected:
    void SetUp() override {
        TempFolderFixture::SetUp();
        folders.appData = m_dir + u"\\appdata";
        folders.module = m_dir + u"\\prog\\tandor2.exe";
        CreatePath(folders.appData);
        // This passes a pointer to a member of the fixture, so TearDown has to set it back to null
        // before the fixture goes away.
        pelmar_detail::SetFolderMacroSource(&folders);
        app = std::make_unique<WebApp>();
        ASSERT_NE(MakePopup(mainWnd, {0, 0, 800, 600}), nullptr);
        app->m_pMainWnd = &mainWnd;
    }
    void TearDown() override {
        // The window is unhooked before it is destroyed, so the application never points to a dead
        // window.
        app->m_pMainWnd = nullptr;
        mainWnd.DestroyWindow();
        app.reset();
        pelmar_detail::SetFolderMacroSource(nullptr);
        platform::ResetCrtLocale();
        TempFolderFixture::TearDown();
    }
    // Runs the dialog: shows what the edit holds, then types (unless null), maybe restores the
    // default, and ends with the button.
    INT_PTR Run(CTrLoadFromServerDlg& dlg, CString& shown, LPCTSTR pszType, bool bDefault, UINT nButton) {
        // The script is queued before DoModal, which does not return until the dialog is closed.
        // The captured references therefore outlive their use.
        ScriptModal(kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
            TCHAR text[256] = {};
            ::GetDlgItemText(ctx.hwnd, IDC_TRLOAD_ADDRESS, text, 256);
            shown = text;
            if (pszType != nullptr)
                ::SetDlgItemText(ctx.hwnd, IDC_TRLOAD_ADDRESS, pszType);
            if (bDefault)
                ::SendMessage(ctx.hwnd, WM_COMMAND, MAKEWPARAM(IDC_TRLOAD_DEFAULT, BN_CLICKED), 0);
            // Cancel after typing asks whether to keep the change: no.
            if (nButton == IDCANCEL)
                ScriptModal(kModalMessageBox, [](ModalContext&) -> INT_PTR { return IDNO; });
            ::SendMessage(ctx.hwnd, WM_COMMAND, nButton, 0);
            // This 0 is not what Run returns: the button's command ends the dialog and sets the
            // result, IDOK or IDCANCEL.
            return 0;
        });
        return dlg.DoModal();
    }

    cfgtest::Folders folders;
    std::unique_ptr<WebApp> app;
    CWnd mainWnd;
};

TEST_F(TrLoadFromServerDlgTest, TheConfirmedAddressIsKeptAndCancelKeepsTheOldOne) {
    EXPECT_EQ(CTrLoadFromServerDlg::GetStoredAddress(), CString(u"https://tr.example.org/?p=1"));
    CString shown;
    {
        CTrLoadFromServerDlg dlg(&mainWnd);
        EXPECT_EQ(Run(dlg, shown, u"http://127.0.0.1:8080/tr?x=1", false, IDOK), IDOK);
        EXPECT_EQ(shown, CString(u"https://tr.example.org/?p=1"));
        EXPECT_EQ(dlg.m_sAddress, CString(u"http://127.0.0.1:8080/tr?x=1"));
    }
    EXPECT_EQ(CTrLoadFromServerDlg::GetStoredAddress(), CString(u"http://127.0.0.1:8080/tr?x=1"));
    {
        CTrLoadFromServerDlg dlg(&mainWnd);
        EXPECT_EQ(Run(dlg, shown, u"http://other/?a=1", false, IDCANCEL), IDCANCEL);
        EXPECT_EQ(shown, CString(u"http://127.0.0.1:8080/tr?x=1"));
    }
    EXPECT_EQ(CTrLoadFromServerDlg::GetStoredAddress(), CString(u"http://127.0.0.1:8080/tr?x=1"));
    {
        CTrLoadFromServerDlg dlg(&mainWnd);
        // Nothing is typed here. The default button alone replaces the edited address, and OK
        // stores it over the one confirmed in the first dialog.
        EXPECT_EQ(Run(dlg, shown, nullptr, true, IDOK), IDOK);
    }
    EXPECT_EQ(CTrLoadFromServerDlg::GetStoredAddress(), CString(u"https://tr.example.org/?p=1"));
}

} // namespace
