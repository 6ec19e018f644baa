#pragma once
// The translation editor opened as the program opens it: an application whose main program strings
// name the translation server and the application ("Tandor2"), folder macros under a temporary
// folder (%ModulePath% its root, %temp% its "tmp"), message text files written by the test, and
// helpers for the grid and for waiting on the editor's worker.

#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "pelmarlib/config/CTrForm.h"
#include "pelmarlib/core/FolderMacros.h"
#include "tests/pelmarlib/app/PelmarAppWindowFixture.h"
#include "tests/support/TempFolder.h"

namespace trformtest {

class ModuleFolder : public CFolderMacroSource {
public:
    CString root;
    CString GetModuleFileName() override { return root + u"\\prog.exe"; }
    CString GetTempFolder() override { return root + u"\\tmp\\"; }
};

class TrApp : public CPelmarApp {
public:
    CString GetAppString(UINT nIndex) override {
        switch (nIndex) {
        case 1:
            return u"http://127.0.0.1:1/tr?p=1";
        case 2:
            return u"Tandor2";
        default:
            return CPelmarApp::GetAppString(nIndex);
        }
    }
};

class TrFormTest : public appwin::PelmarAppWindowTest {
protected:
    std::unique_ptr<CPelmarApp> MakeApp() override { return std::make_unique<TrApp>(); }
    void SetUp() override;
    void TearDown() override;
    void WriteMessages(const std::string& text);
    void Open();
    // The grid row whose source is the text; -1 when none.
    int RowOf(LPCWSTR source);
    COLORREF CellColor(int nRow, int nColumn);
    // A translation file as another editor would have saved it.
    CString WriteTranslation(LPCTSTR name, LPCWSTR language,
                             std::initializer_list<std::pair<LPCWSTR, LPCWSTR>> dict);
    // The files left in %temp%.
    int TempFiles();
    // Runs the user-interface thread's queue until done answers true; false after the time (real
    // time: the worker runs on the system's clock).
    bool WaitFor(const std::function<bool()>& done,
                 std::chrono::milliseconds limit = std::chrono::seconds(20));

    testsupport::TempFolder dir;
    ModuleFolder folders;
    CTrForm* view = nullptr;
};

} // namespace trformtest
