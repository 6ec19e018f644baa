/*
 * Checks the Win32 file calls on top of a native, case-sensitive file system: attributes, folders,
 * deleting, moving, copying, full paths, temporary names and the module path. Files are made by
 * native name, and the calls get a Windows path built by Win, often in another case on purpose.
 * Results are then checked both through the call and in the native folder. Much of the testing is
 * about the exact last error, so ErrorOf and the loops clear it before a call. The working
 * directory, TMPDIR and the clock are shared by the whole process.
 */
#include "platform/base/fs/FileApi.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/string/CString.h"
#include "platform/base/sys/Clock.h"
#include "platform/base/sys/LastError.h"
#include "tests/platform/base/fs/TempFolder.h"

using platform::FromNativeText;

namespace {

using FileApi = TempFolderTest;

// Runs a call that must fail and returns the last error it left.
template <typename F> DWORD ErrorOf(F call) {
    // Cleared first, so an error left by an earlier call cannot pass for this one's.
    SetLastError(0);
    EXPECT_FALSE(call());
    return GetLastError();
}

LPCTSTR P(const std::u16string& s) {
    // Points into the string it was given. With a temporary, as in P(Win(...)), it is valid only
    // until the end of that full expression, which covers the call but no later use.
    return s.c_str();
}

} // namespace

TEST_F(FileApi, Attributes) {
    MakeFile("Отчёт.txt");
    MakeFile(".hidden");
    MakeFile("ro.txt");
    ::chmod(Native("ro.txt").c_str(), 0444);
    MakeDir("Папка");

    // The lookup ignores case and allows a trailing backslash after a folder. A leading dot gives
    // the hidden attribute, mode 0444 gives read-only, and a plain file has the archive attribute.
    struct Case {
        std::string rel;
        DWORD attributes;
    } cases[] = {
        {"ОТЧЁТ.TXT", FILE_ATTRIBUTE_ARCHIVE},
        {"папка", FILE_ATTRIBUTE_DIRECTORY},
        {"папка\\", FILE_ATTRIBUTE_DIRECTORY},
        {".HIDDEN", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN},
        {"ro.txt", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetFileAttributes(P(Win(c.rel))), c.attributes) << c.rel;
    }
    EXPECT_EQ(GetFileAttributes(u"Z:\\"), FILE_ATTRIBUTE_DIRECTORY);

    // The error tells where the lookup stopped. A missing last name is "file not found", while a
    // missing folder, or a file used as a folder, is "path not found". A file name with a trailing
    // backslash is an invalid name, and a path on C: leads nowhere.
    struct Failure {
        std::u16string path;
        DWORD error;
    } failures[] = {
        {Win("missing.txt"), ERROR_FILE_NOT_FOUND},  {Win("missing\\x.txt"), ERROR_PATH_NOT_FOUND},
        {Win("Отчёт.txt\\x"), ERROR_PATH_NOT_FOUND}, {Win("Отчёт.txt\\"), ERROR_INVALID_NAME},
        {u"C:\\Windows", ERROR_PATH_NOT_FOUND},
    };
    for (const Failure& f : failures) {
        SetLastError(0);
        EXPECT_EQ(GetFileAttributes(P(f.path)), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(GetLastError(), f.error) << platform::ToNativeText(f.path);
    }
}

TEST_F(FileApi, CreateAndRemoveDirectories) {
    EXPECT_TRUE(CreateDirectory(P(Win("Новая")), nullptr));
    EXPECT_TRUE(std::filesystem::is_directory(Native("Новая")));
    // A name that differs only in case counts as taken, though the native file system would accept
    // it as a second folder.
    EXPECT_EQ(ErrorOf([&] { return CreateDirectory(P(Win("НОВАЯ")), nullptr); }), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(ErrorOf([&] { return CreateDirectory(P(Win("missing\\x")), nullptr); }), ERROR_PATH_NOT_FOUND);
    // The parent is found under its own spelling, so Sub ends up in the existing folder, and the
    // trailing backslash is ignored.
    EXPECT_TRUE(CreateDirectory(P(Win("новая\\Sub\\")), nullptr));
    EXPECT_TRUE(std::filesystem::is_directory(Native("Новая/Sub")));

    MakeFile("file.txt");
    // Sub is still inside, so the folder cannot go yet; it is removed further down, after Sub.
    EXPECT_EQ(ErrorOf([&] { return RemoveDirectory(P(Win("НОВАЯ"))); }), ERROR_DIR_NOT_EMPTY);
    // A file in place of a folder has an error of its own, different from the one for a missing
    // name.
    EXPECT_EQ(ErrorOf([&] { return RemoveDirectory(P(Win("file.txt"))); }), ERROR_DIRECTORY);
    EXPECT_EQ(ErrorOf([&] { return RemoveDirectory(P(Win("missing"))); }), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(RemoveDirectory(P(Win("новая\\sub"))));
    EXPECT_TRUE(RemoveDirectory(P(Win("НОВАЯ"))));
    EXPECT_FALSE(Exists("Новая"));
}

TEST_F(FileApi, DeleteFile) {
    MakeFile("Data.bin");
    MakeFile("ro.txt");
    ::chmod(Native("ro.txt").c_str(), 0444);
    MakeDir("dir");
    EXPECT_TRUE(DeleteFile(P(Win("DATA.BIN"))));
    EXPECT_FALSE(Exists("Data.bin"));
    EXPECT_EQ(ErrorOf([&] { return DeleteFile(P(Win("Data.bin"))); }), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(ErrorOf([&] { return DeleteFile(P(Win("nodir\\Data.bin"))); }), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(ErrorOf([&] { return DeleteFile(P(Win("dir"))); }), ERROR_ACCESS_DENIED);
    // The file's own mode decides here. A native unlink goes by the rights on the folder and would
    // remove the file, so the read-only state has to be checked beforehand.
    EXPECT_EQ(ErrorOf([&] { return DeleteFile(P(Win("ro.txt"))); }), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(Exists("ro.txt"));
}

TEST_F(FileApi, MoveFiles) {
    MakeFile("a.txt", "A");
    MakeFile("b.txt", "B");
    EXPECT_TRUE(MoveFile(P(Win("A.TXT")), P(Win("c.txt"))));
    EXPECT_EQ(Read("c.txt"), "A");
    EXPECT_FALSE(Exists("a.txt"));

    // The target is never replaced by MoveFile, only by MoveFileEx when asked.
    EXPECT_EQ(ErrorOf([&] { return MoveFile(P(Win("c.txt")), P(Win("B.txt"))); }), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(Read("b.txt"), "B");
    EXPECT_TRUE(MoveFileEx(P(Win("c.txt")), P(Win("B.txt")), MOVEFILE_REPLACE_EXISTING));
    // B.txt was matched to the existing b.txt, so the replaced file keeps that spelling.
    EXPECT_EQ(Read("b.txt"), "A");
    EXPECT_FALSE(Exists("c.txt"));

    // A new spelling of the same name renames it.
    EXPECT_TRUE(MoveFile(P(Win("b.txt")), P(Win("Б-New.TXT"))));
    // The target name finds the source file itself. That must count as a rename and not as
    // "already exists".
    EXPECT_TRUE(MoveFile(P(Win("б-new.txt")), P(Win("Б-NEW.txt"))));
    EXPECT_TRUE(Exists("Б-NEW.txt"));
    EXPECT_FALSE(Exists("Б-New.TXT"));
    // Moving a file to exactly its own name succeeds and changes nothing.
    EXPECT_TRUE(MoveFile(P(Win("Б-NEW.txt")), P(Win("Б-NEW.txt"))));

    MakeFile("dir/inner.txt");
    EXPECT_TRUE(MoveFile(P(Win("DIR")), P(Win("Moved"))));
    EXPECT_TRUE(Exists("Moved/inner.txt"));

    EXPECT_EQ(ErrorOf([&] { return MoveFile(P(Win("none")), P(Win("x"))); }), ERROR_FILE_NOT_FOUND);
    // A missing target folder is "path not found", while a missing source in the line above is
    // "file not found".
    EXPECT_EQ(ErrorOf([&] { return MoveFile(P(Win("Б-NEW.txt")), P(Win("no\\x"))); }), ERROR_PATH_NOT_FOUND);
    // A null target goes with the delayed move, which is reported as not supported.
    EXPECT_EQ(ErrorOf([&] { return MoveFileEx(P(Win("Б-NEW.txt")), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT); }),
              ERROR_NOT_SUPPORTED);
}

TEST_F(FileApi, MoveFileAcrossFileSystemsCopies) {
    struct stat tmp, shm;
    // A native rename cannot cross file systems, so the test needs a second one it can write to.
    // Different st_dev values prove that the two folders lie apart; otherwise the test is skipped.
    if (::stat(root.c_str(), &tmp) != 0 || ::stat("/dev/shm", &shm) != 0 || tmp.st_dev == shm.st_dev ||
        ::access("/dev/shm", W_OK) != 0) {
        GTEST_SKIP() << "no second file system to move to";
    }
    MakeFile("far.txt", "payload");
    // The process id keeps test runs at the same time from using the same target.
    const std::string target = "/dev/shm/fstest-move-" + std::to_string(::getpid());
    const std::u16string winTarget = platform::FromNativePath(target);
    // Without a flag that allows copying, MoveFileEx refuses to cross over. The source stays in
    // place, and the next call needs it.
    EXPECT_EQ(ErrorOf([&] { return MoveFileEx(P(Win("far.txt")), P(winTarget), 0); }), ERROR_NOT_SAME_DEVICE);
    // MoveFile does allow the copy, so the contents must arrive and the source must be gone.
    EXPECT_TRUE(MoveFile(P(Win("far.txt")), P(winTarget)));
    EXPECT_FALSE(Exists("far.txt"));
    std::ifstream in(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "payload");
    ::unlink(target.c_str());
}

TEST_F(FileApi, CopyFiles) {
    // The length is given explicitly because the contents hold a null byte, at which a plain
    // literal would end.
    MakeFile("src.bin", std::string("a\0b", 3));
    ::chmod(Native("src.bin").c_str(), 0640);
    // The first entry is the access time and the second the modification time, which the copy has
    // to carry over.
    const timespec times[2] = {{1000000000, 0}, {1200000000, 0}};
    ::utimensat(AT_FDCWD, Native("src.bin").c_str(), times, 0);

    EXPECT_TRUE(CopyFile(P(Win("SRC.BIN")), P(Win("copy.bin")), TRUE));
    EXPECT_EQ(Read("copy.bin"), std::string("a\0b", 3));
    struct stat st;
    ASSERT_EQ(::stat(Native("copy.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1200000000);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    MakeFile("other.bin", "other");
    // TRUE means fail if the target exists, and the match ignores case, so OTHER.bin runs into
    // other.bin and leaves it unchanged.
    EXPECT_EQ(ErrorOf([&] { return CopyFile(P(Win("src.bin")), P(Win("OTHER.bin")), TRUE); }),
              ERROR_FILE_EXISTS);
    EXPECT_EQ(Read("other.bin"), "other");
    // With FALSE the same call overwrites the target.
    EXPECT_TRUE(CopyFile(P(Win("src.bin")), P(Win("OTHER.bin")), FALSE));
    EXPECT_EQ(Read("other.bin"), std::string("a\0b", 3));

    // Copying a file onto itself must not empty it.
    EXPECT_EQ(ErrorOf([&] { return CopyFile(P(Win("src.bin")), P(Win("Src.Bin")), FALSE); }),
              ERROR_SHARING_VIOLATION);
    EXPECT_EQ(Read("src.bin"), std::string("a\0b", 3));

    MakeDir("dir");
    EXPECT_EQ(ErrorOf([&] { return CopyFile(P(Win("none")), P(Win("x")), FALSE); }), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(ErrorOf([&] { return CopyFile(P(Win("dir")), P(Win("x")), FALSE); }), ERROR_ACCESS_DENIED);
    // A folder is denied as source and as target alike.
    EXPECT_EQ(ErrorOf([&] { return CopyFile(P(Win("src.bin")), P(Win("dir")), FALSE); }),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(ErrorOf([&] { return CopyFile(P(Win("src.bin")), P(Win("no\\x")), FALSE); }),
              ERROR_PATH_NOT_FOUND);
}

TEST_F(FileApi, CurrentDirectoryAndFullPathNames) {
    MakeDir("Work");
    ASSERT_TRUE(SetCurrentDirectory(P(Win("work"))));
    // The folder was made as Work but entered as work; the current directory keeps the spelling it
    // was set with.
    const std::u16string current = Win("work");

    TCHAR small[4] = u"abc";
    // Too small a buffer is left untouched, and the result is the size needed with the terminator.
    // On success the result is the length without it, so callers tell the two apart by comparing
    // with their buffer size.
    EXPECT_EQ(GetCurrentDirectory(4, small), current.size() + 1);
    EXPECT_EQ(std::u16string(small), u"abc");
    TCHAR buf[MAX_PATH];
    EXPECT_EQ(GetCurrentDirectory(MAX_PATH, buf), current.size());
    EXPECT_EQ(std::u16string(buf), current);

    LPTSTR filePart = nullptr;
    DWORD n = GetFullPathName(u"..\\Work\\Файл.txt", MAX_PATH, buf, &filePart);
    // The ".." climbs out of work, so the Work in the result is the argument's own spelling.
    const std::u16string expected = winRoot + u"\\Work\\Файл.txt";
    EXPECT_EQ(n, expected.size());
    EXPECT_EQ(std::u16string(buf), expected);
    ASSERT_NE(filePart, nullptr);
    EXPECT_EQ(std::u16string(filePart), u"Файл.txt");
    EXPECT_EQ(GetFullPathName(u"sub\\", MAX_PATH, buf, &filePart), current.size() + 5);
    EXPECT_EQ(filePart, nullptr);
    // \x adds two characters and the terminator a third; with room for only 2, the needed size is
    // returned.
    EXPECT_EQ(GetFullPathName(u"x", 2, buf, nullptr), current.size() + 3);

    // Other drives and shares have full paths by their text, as in Win32; their files stay out of reach.
    struct Case {
        const char16_t* path;
        const char16_t* full;
        // Null where the path ends in a backslash.
        const char16_t* filePart;
    } const cases[] = {
        {u"D:\\x", u"D:\\x", u"x"},
        {u"c:\\Program Files\\..\\Data\\.\\a.txt", u"c:\\Data\\a.txt", u"a.txt"},
        {u"D:rel\\y", u"D:\\rel\\y", u"y"},
        {u"\\\\srv\\share\\dir\\", u"\\\\srv\\share\\dir\\", nullptr},
    };
    // In the second row ".." takes out Program Files and "." disappears, while the drive letter
    // keeps its case. D:rel\y names no starting folder, so it is placed at the root of D: as
    // D:\rel\y.
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.path).ToUtf8());
        // Set to something other than null, so that a null afterwards must have been written by
        // the call.
        filePart = reinterpret_cast<LPTSTR>(buf);
        n = GetFullPathName(c.path, MAX_PATH, buf, &filePart);
        EXPECT_EQ(n, std::char_traits<char16_t>::length(c.full));
        EXPECT_EQ(std::u16string(buf), std::u16string(c.full));
        if (c.filePart == nullptr)
            EXPECT_EQ(filePart, nullptr);
        else if (filePart != nullptr)
            EXPECT_EQ(std::u16string(filePart), std::u16string(c.filePart));
        else
            ADD_FAILURE() << "no file part";
    }
    SetLastError(0);
    EXPECT_EQ(GetFileAttributes(u"D:\\x"), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetLastError(), 0u);
    // A full path for D: is only text; reading or creating anything there still fails.
    EXPECT_FALSE(CreateDirectory(u"D:\\made", nullptr));
    EXPECT_EQ(ErrorOf([&] { return SetCurrentDirectory(P(Win("nothing"))); }), ERROR_FILE_NOT_FOUND);
}

TEST_F(FileApi, TempPathAndNames) {
    const char* saved = std::getenv("TMPDIR");
    // Copied because setenv below may invalidate the pointer getenv returned.
    const std::string savedValue = saved != nullptr ? saved : "";
    ::setenv("TMPDIR", root.c_str(), 1);
    TCHAR buf[MAX_PATH];
    const std::u16string expected = winRoot + u"\\";
    // TMPDIR has no trailing separator, so the call has to add the backslash.
    EXPECT_EQ(GetTempPath(MAX_PATH, buf), expected.size());
    EXPECT_EQ(std::u16string(buf), expected);
    EXPECT_EQ(GetTempPath(3, buf), expected.size() + 1);
    // A variable that was not set is removed again, which is different from leaving it empty.
    if (saved != nullptr) {
        ::setenv("TMPDIR", savedValue.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }

    // The numbers start at the clock, so a manual clock makes them known.
    SYSTEMTIME start{2024, 1, 1, 1, 0, 0, 0, 0};
    platform::UseManualClock(start, 0x12340);
    TCHAR name[MAX_PATH];
    // The number is the low 16 bits of the clock value, 0x12340 giving 0x2340, and only the first
    // three letters of the prefix are used. Passing 0 as the number also creates the file.
    EXPECT_EQ(GetTempFileName(P(winRoot), u"report", 0, name), 0x2340u);
    EXPECT_EQ(std::u16string(name), winRoot + u"\\rep2340.TMP");
    EXPECT_TRUE(Exists("rep2340.TMP"));
    // The clock has not moved and 2340 is taken, so the next number follows. A backslash after the
    // folder is not doubled.
    EXPECT_EQ(GetTempFileName(P(winRoot + u"\\"), u"report", 0, name), 0x2341u);
    EXPECT_EQ(std::u16string(name), winRoot + u"\\rep2341.TMP");
    // The clock is shared by the process, so the real one is put back for whatever runs next.
    platform::UseSystemClock();

    // A number chosen by the caller is returned whole, but the name uses its low 16 bits, ABCD,
    // and no file is created.
    EXPECT_EQ(GetTempFileName(P(winRoot), u"", 0x1ABCD, name), 0x1ABCDu);
    EXPECT_EQ(std::u16string(name), winRoot + u"\\ABCD.TMP");
    EXPECT_FALSE(Exists("ABCD.TMP"));

    SetLastError(0);
    EXPECT_EQ(GetTempFileName(P(Win("missing")), u"x", 0, name), 0u);
    // A missing folder is reported as "not a directory", unlike the "path not found" of the other
    // calls.
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
}

TEST(FileApiModule, ModuleFileNameIsTheExecutableOnZ) {
    TCHAR buf[4096];
    DWORD n = GetModuleFileName(nullptr, buf, 4096);
    ASSERT_GT(n, 3u);
    std::u16string path(buf, n);
    EXPECT_EQ(path.substr(0, 3), u"Z:\\");
    std::string native;
    ASSERT_TRUE(platform::ToNativePath(path, native));
    // Compares the files themselves and not the path text, so links in the path do not matter.
    EXPECT_TRUE(std::filesystem::equivalent(native, "/proc/self/exe"));

    TCHAR small[5];
    SetLastError(0);
    // Unlike GetCurrentDirectory, a buffer that is too small is filled with a cut path, here four
    // characters and the terminator. The result is the buffer size, so the needed size is not
    // known from it.
    EXPECT_EQ(GetModuleFileName(nullptr, small, 5), 5u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::u16string(small), path.substr(0, 4));
}
