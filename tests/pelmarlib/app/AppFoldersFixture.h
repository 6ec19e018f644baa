/*
 * Redirects the folder macros to a temporary folder for the life of one application object. SetUp
 * makes the folder, installs the macro source and only then creates the application; TearDown
 * undoes this in reverse.
 */
#pragma once
// An application object whose folder macros all lie in a fresh folder: %AppData% is
// root\appdata\Pelmar\Tandor2, %CommonAppData% root\common\Pelmar\Tandor2, %ModulePath% root\module,
// %temp% root\temp\.

#include "pelmarlib/core/FolderMacros.h"
#include "platform/base/fs/FileApi.h"
#include "platform/base/fs/ShellFolders.h"
#include "tests/pelmarlib/app/PelmarAppFixture.h"
#include "tests/platform/base/fs/TempFolder.h"

class AppFolders : public CFolderMacroSource {
public:
    CString root;
    CString GetShellFolder(int nFolder) override {
        if (nFolder == CSIDL_APPDATA)
            return root + u"\\appdata";
        if (nFolder == CSIDL_COMMON_APPDATA)
            return root + u"\\common";
        return CString();
    }
    CString GetAppString(UINT nIndex) override {
        // Index 0 is the first folder level below the shell folder and index 2 the second; other
        // indexes give an empty string.
        return nIndex == 0 ? u"Pelmar" : (nIndex == 2 ? u"Tandor2" : u"");
    }
    CString GetTempFolder() override { return root + u"\\temp\\"; }
    CString GetModuleFileName() override { return root + u"\\module\\tandor2.exe"; }
};

class AppFoldersFixture : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        folders.root = CString(winRoot);
        // The address of a member is handed over, so TearDown has to clear it before the fixture
        // is destroyed.
        pelmar_detail::SetFolderMacroSource(&folders);
        for (const char* dir : {"appdata", "common", "module", "temp"})
            MakeDir(dir);
        m_app = std::make_unique<CPelmarApp>();
    }
    void TearDown() override {
        // The application goes first, while the macro source is still installed.
        m_app.reset();
        pelmar_detail::SetFolderMacroSource(nullptr);
        platform::ResetCrtLocale();
        TempFolderTest::TearDown();
    }

    CPelmarApp& App() { return *m_app; }

    AppFolders folders;
    std::unique_ptr<CPelmarApp> m_app;
};
