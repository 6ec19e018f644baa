#pragma once
// The set-up tool's tests: the window system in test mode, the shell folders below a temporary
// folder, a working folder holding the shipped template, and a stand-in for the server tool that
// records its calls.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "dbinstall/DbinstallDlg.h"
#include "dbinstall/DbinstallResources.h"
#include "platform/base/fs/PathMap.h"
#include "platform/base/fs/ShellFolders.h"
#include "platform/win/test/ModalScript.h"
#include "tests/platform/afx/AfxTestFixture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestPaths.h"
#include "tests/support/TestFolders.h"

namespace dbinstalltest {

inline std::string Shipped(const std::string& name) {
    return testsupport::SourceDir() + "/../dbinstall/resources/" + name;
}

inline std::string ReadNative(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline int ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

class DbinstallTest : public testsupport::TempFolderFixture<afxtest::AfxTest> {
protected:
    void SetUp() override {
        TempFolderFixture::SetUp();
        dbinstall::SetDialogLanguageForTests(0);
        platform::UseShellFolderRoot(m_native + "/root");
        m_oldFolder = platform::GetCurrentFolder();
        std::filesystem::create_directories(Work());
        ASSERT_TRUE(platform::SetCurrentFolder(platform::FromNativePath(Work())));
        std::filesystem::copy_file(Shipped("my.tpl"), Work() + "/my.tpl");
        StubTool(0);
    }
    void TearDown() override {
        platform::test::ClearModalScripts();
        platform::SetCurrentFolder(m_oldFolder);
        testsupport::UseTestShellFolders();
        dbinstall::SetDialogLanguageForTests(-1);
        TempFolderFixture::TearDown();
    }

    std::string Work() const { return m_native + "/work"; }
    std::string Home() const { return m_native + "/root/home"; }
    CString Win(const std::string& native) const { return CString(platform::FromNativePath(native).c_str()); }

    // The stand-in for the server tool: records "command option-file" lines, writes a line to its
    // output and one to its errors, and exits with the code.
    void StubTool(int exitCode) {
        Write("tool.sh", "#!/bin/sh\necho \"$1 $2\" >>\"" + m_native +
                             "/calls\"\necho \"out $1\"\necho \"err $1\" >&2\nexit " +
                             std::to_string(exitCode) + "\n");
        std::filesystem::permissions(m_native + "/tool.sh", std::filesystem::perms::owner_all);
    }
    std::string Calls() const { return Read("calls"); }

    // What one run of the dialog showed and how it ended.
    struct Run {
        std::vector<std::u16string> boxes;
        bool stayedOpen = false;
        CDbinstallDlg::Outcome outcome = CDbinstallDlg::Outcome::None;
        std::u16string installText;
    };

    // Runs the main dialog modally: prepare (on the shown dialog), then Install is pressed; every
    // message box is answered OK and recorded. A dialog still open afterwards is cancelled.
    Run Install(const std::function<void(CDbinstallDlg&)>& prepare = {},
                const std::function<void(CDbinstallDlg&)>& adjust = {}) {
        Run run;
        CDbinstallDlg dlg;
        dlg.m_strServerTool = Win(m_native + "/tool.sh");
        if (adjust) {
            adjust(dlg);
        }
        for (int i = 0; i < 3; ++i) {
            platform::test::ScriptModal(platform::test::kModalMessageBox,
                                        [&run](platform::test::ModalContext& ctx) -> INT_PTR {
                                            run.boxes.emplace_back(ctx.text != nullptr ? ctx.text : u"");
                                            return IDOK;
                                        });
        }
        platform::test::ScriptModal(platform::test::kModalDialog,
                                    [&](platform::test::ModalContext&) -> INT_PTR {
                                        if (prepare) {
                                            prepare(dlg);
                                        }
                                        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                                        CString text;
                                        dlg.GetDlgItemText(IDOK, text);
                                        run.installText = text.GetString();
                                        run.stayedOpen = dlg.ContinueModal() != FALSE;
                                        if (run.stayedOpen) {
                                            dlg.EndDialog(IDCANCEL);
                                        }
                                        return 0;
                                    });
        dlg.DoModal();
        run.outcome = dlg.m_outcome;
        platform::test::ClearModalScripts();
        return run;
    }

    std::u16string m_oldFolder;
};

// Presses a button of the dialog as a click does.
inline void Click(CWnd& dlg, int id) {
    dlg.SendMessage(
        WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
        reinterpret_cast<LPARAM>(dlg.GetDlgItem(id) != nullptr ? dlg.GetDlgItem(id)->m_hWnd : nullptr));
}

} // namespace dbinstalltest
