/*
 * Checks which folder each CSIDL value leads to and when that folder is created. Each test lays
 * out files in its temporary folder, installs an environment or a root that points there, and then
 * queries through the shell functions. Installing the environment a second time within a test
 * plays the part of a later program run. What survives between such runs is the record file below
 * the home folder.
 */
#include "platform/base/fs/ShellFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/fs/PathMap.h"
#include "tests/platform/base/fs/TempFolder.h"
#include "tests/support/TestFolders.h"

namespace {

class ShellFolders : public TempFolderTest {
protected:
    // The installed environment is not bound to the fixture. It is replaced first, so that the
    // table no longer points into the folder the base class then removes.
    void TearDown() override {
        testsupport::UseTestShellFolders();
        TempFolderTest::TearDown();
    }

    // The temporary folder takes the place of the file system root, so /var/lib/prog becomes
    // var/lib/prog below it. The program name becomes part of the machine-wide folder and of the
    // record file's path.
    platform::ShellFolderEnvironment Env() const {
        platform::ShellFolderEnvironment e;
        e.home = Native("home");
        e.systemRoot = root;
        e.program = "prog";
        return e;
    }

    // S_OK means that the folder exists, perhaps because the call made it. S_FALSE means that it
    // is only named and is not on disk. The path is returned in both cases.
    std::u16string Query(int csidl, HRESULT expected = S_OK) {
        TCHAR path[MAX_PATH];
        EXPECT_EQ(SHGetFolderPath(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path), expected) << csidl;
        return path;
    }
};

} // namespace

TEST_F(ShellFolders, TableMapsToXdgFoldersAndCreatesUserRoots) {
    // These entries replace the usual names of the desktop and documents folders, with $HOME
    // standing for the home folder of Env(). That is why the Russian names are expected below and
    // the English ones must not appear.
    MakeFile("home/.config/user-dirs.dirs", "# made by xdg-user-dirs-update\n"
                                            "XDG_DESKTOP_DIR=\"$HOME/Рабочий стол\"\n"
                                            "XDG_DOCUMENTS_DIR=\"$HOME/Документы\"\n");
    platform::UseShellFolderEnvironment(Env());

    // The per-user data roots exist from the first use; the others, the user's documents too, are
    // only named.
    EXPECT_EQ(Query(CSIDL_APPDATA), Win("home\\.local\\share"));
    EXPECT_EQ(Query(CSIDL_LOCAL_APPDATA), Win("home\\.local\\state"));
    EXPECT_EQ(Query(CSIDL_PERSONAL, S_FALSE), Win("home\\Документы"));
    EXPECT_EQ(Query(CSIDL_DESKTOPDIRECTORY, S_FALSE), Win("home\\Рабочий стол"));
    EXPECT_EQ(Query(CSIDL_ALTSTARTUP, S_FALSE), Win("home\\.config\\autostart"));
    EXPECT_EQ(Query(CSIDL_PROGRAM_FILES, S_FALSE), Win("opt"));
    EXPECT_FALSE(Exists("home/Desktop"));
    EXPECT_FALSE(Exists("home/Documents"));
    EXPECT_FALSE(Exists("home/Документы"));

    TCHAR path[MAX_PATH] = u"x";
    EXPECT_EQ(SHGetFolderPath(nullptr, 0x7f, nullptr, 0, path), E_INVALIDARG);

    // The special-folder form succeeds only for an existing folder, or one it may create.
    EXPECT_FALSE(SHGetSpecialFolderPath(nullptr, path, CSIDL_DESKTOPDIRECTORY, FALSE));
    // The failed call leaves an empty text in the buffer and not an earlier path.
    EXPECT_EQ(path[0], 0);
    EXPECT_TRUE(SHGetSpecialFolderPath(nullptr, path, CSIDL_DESKTOPDIRECTORY, TRUE));
    EXPECT_EQ(std::u16string(path), Win("home\\Рабочий стол"));
    EXPECT_TRUE(Exists("home/Рабочий стол"));
    EXPECT_EQ(Query(CSIDL_DESKTOPDIRECTORY | CSIDL_FLAG_CREATE), Win("home\\Рабочий стол"));
}

TEST_F(ShellFolders, MachineFolderIsChosenOnceAndRemembered) {
    // /var/lib/prog can be made: it is the machine-wide folder, also for later runs.
    platform::UseShellFolderEnvironment(Env());
    EXPECT_EQ(Query(CSIDL_COMMON_APPDATA), Win("var\\lib\\prog"));
    EXPECT_EQ(Query(CSIDL_COMMON_DOCUMENTS, S_FALSE), Win("var\\lib\\prog\\Documents"));
    // The choice is stored as a native path followed by a line end, and later runs read it from
    // here.
    EXPECT_EQ(Read("home/.config/prog/common-appdata"), Native("var/lib/prog") + "\n");

    // A later run keeps the remembered folder even when /var/lib/prog is gone and cannot be made.
    std::filesystem::remove_all(Native("var"));
    // A plain file named var blocks the creation of anything below it, so the query can only name
    // the remembered folder and returns S_FALSE.
    MakeFile("var", "not a folder");
    platform::UseShellFolderEnvironment(Env());
    EXPECT_EQ(Query(CSIDL_COMMON_APPDATA, S_FALSE), Win("var\\lib\\prog"));
}

TEST_F(ShellFolders, MachineFolderFallsBackBesideTheUserData) {
    MakeFile("var", "not a folder"); // /var/lib/prog cannot be made, even by root
    platform::UseShellFolderEnvironment(Env());
    EXPECT_EQ(Query(CSIDL_COMMON_APPDATA), Win("home\\.local\\share\\prog-common"));
    EXPECT_EQ(Read("home/.config/prog/common-appdata"), Native("home/.local/share/prog-common") + "\n");

    // Once chosen, a writable /var/lib/prog later on does not move the data.
    std::filesystem::remove(Native("var"));
    MakeDir("var/lib/prog");
    platform::UseShellFolderEnvironment(Env());
    EXPECT_EQ(Query(CSIDL_COMMON_APPDATA), Win("home\\.local\\share\\prog-common"));
}

TEST_F(ShellFolders, RootOverridePointsTheWholeTableBelowOneFolder) {
    platform::UseShellFolderRoot(root);
    for (int csidl : {CSIDL_APPDATA, CSIDL_LOCAL_APPDATA, CSIDL_PERSONAL, CSIDL_DESKTOPDIRECTORY,
                      CSIDL_STARTMENU, CSIDL_COMMON_APPDATA, CSIDL_COMMON_DOCUMENTS, CSIDL_COMMON_PROGRAMS,
                      CSIDL_WINDOWS, CSIDL_SYSTEM, CSIDL_PROGRAM_FILES}) {
        std::string native;
        ASSERT_TRUE(platform::GetShellFolderNative(csidl, native)) << csidl;
        // The slash is part of the comparison. Without it a root /tmp/a would also accept
        // /tmp/ab/x, which lies outside.
        EXPECT_EQ(native.compare(0, root.size() + 1, root + "/"), 0) << native;
    }
}

TEST_F(ShellFolders, CreateFailsWhenAFileIsInTheWay) {
    // There is no user-dirs.dirs in this test, so the desktop is home/Desktop, exactly where the
    // file stands.
    MakeFile("home/Desktop", "a file");
    platform::UseShellFolderEnvironment(Env());
    TCHAR path[MAX_PATH];
    EXPECT_EQ(SHGetFolderPath(nullptr, CSIDL_DESKTOPDIRECTORY | CSIDL_FLAG_CREATE, nullptr, 0, path), E_FAIL);
    EXPECT_FALSE(SHGetSpecialFolderPath(nullptr, path, CSIDL_DESKTOPDIRECTORY, TRUE));
}
