#pragma once
// Report window tests: the application with its MDI main frame, fake HTML engines, the shell's
// requests recorded, and %AppData% in a fresh folder (where report exports go).

#include "pelmarlib/app/CxMultiDocTemplate.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/FolderMacros.h"
#include "pelmarlib/forms/CxDocument.h"
#include "pelmarlib/html/CHTMLCtrl.h"
#include "platform/base/fs/PathMap.h"
#include "platform/base/fs/ShellFolders.h"
#include "platform/web/FakeEngine.h"
#include "platform/win/shell/Shell.h"
#include "platform/win/test/TestDriver.h"
#include "tests/pelmarlib/app/PelmarAppWindowFixture.h"
#include "tests/support/TempFolder.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace reporttest {

class ReportFolders : public CFolderMacroSource {
public:
    CString root;
    CString GetShellFolder(int nFolder) override {
        return nFolder == CSIDL_APPDATA ? root + u"\\appdata" : root + u"\\other";
    }
    CString GetAppString(UINT nIndex) override {
        return nIndex == 0 ? u"Pelmar" : (nIndex == 2 ? u"Tandor2" : u"");
    }
    CString GetTempFolder() override { return root + u"\\temp\\"; }
    CString GetModuleFileName() override { return root + u"\\module\\tandor2.exe"; }
};

class ReportWindowTest : public appwin::PelmarAppWindowTest {
protected:
    void SetUp() override {
        PelmarAppWindowTest::SetUp();
        platform::web::UseFakeEngines();
        // Without a made folder the root is empty and exports land in the current folder.
        ASSERT_TRUE(m_folder.Make());
        folders.root = m_folder.Dir();
        pelmar_detail::SetFolderMacroSource(&folders);
        platform::SetShellHandler([this](const CString& verb, const CString& file, const CString& params) {
            shell.push_back({verb, file, params});
            return true;
        });
    }
    void TearDown() override {
        platform::SetShellHandler(nullptr);
        pelmar_detail::SetFolderMacroSource(nullptr);
        platform::web::StopFakeEngines();
        PelmarAppWindowTest::TearDown();
    }

    // Every engine made so far has its start page loaded (pending pages get written).
    static void CompleteEngines() {
        const std::vector<platform::web::FakeEngine*> engines = platform::web::FakeEngines();
        for (platform::web::FakeEngine* engine : engines)
            if (!engine->HasDocument())
                engine->CompleteDocument();
    }
    static platform::web::FakeEngine* EngineOf(CHTMLCtrl& view) {
        return static_cast<platform::web::FakeEngine*>(view.GetEngine());
    }
    static CString PageOf(CHTMLCtrl& view) {
        CompleteEngines();
        platform::web::FakeEngine* engine = EngineOf(view);
        return engine != nullptr ? CString(engine->page) : CString(u"<no engine>");
    }
    template <class View> static View* ViewOf(CDocument* doc) {
        POSITION pos = doc != nullptr ? doc->GetFirstViewPosition() : nullptr;
        return pos != nullptr ? dynamic_cast<View*>(doc->GetNextView(pos)) : nullptr;
    }
    static CString WindowText(CWnd* pWnd) {
        CString text;
        if (pWnd != nullptr)
            pWnd->GetWindowText(text);
        return text;
    }
    // The bytes of a file given by its Windows path.
    static std::string FileBytes(const CString& path) {
        std::string native;
        if (!platform::ToNativePath(path.GetString(), native))
            return std::string();
        std::ifstream in(native, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    // The file the last "open" request handed to the spreadsheet program.
    CString LastExport() const {
        if (shell.empty())
            return CString();
        CString params = shell.back().params;
        params.Trim(u'"');
        return params;
    }

    struct ShellRequest {
        CString verb, file, params;
    };
    testsupport::TempFolder m_folder;
    ReportFolders folders;
    std::vector<ShellRequest> shell;
};

} // namespace reporttest
