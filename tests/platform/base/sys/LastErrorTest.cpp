/*
 * Exercises the last-error slot, the errno translation and the system message texts. A code goes
 * in through SetLastError or SetLastErrorFromErrno and is read back with GetLastError, which each
 * thread sees for itself. The message tests turn such codes into English or Russian text and check
 * both the text and the returned length. The failure cases read GetLastError straight after the
 * failing call, before another call can replace the code.
 */
#include "platform/base/sys/LastError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include "platform/base/string/CString.h"

using namespace platform;

namespace {

// Puts the default message language back after a test changes it.
class MessageLanguage : public ::testing::Test {
protected:
    // gtest runs TearDown even after a failed assertion, so a broken test cannot leave its Russian
    // default to later ones.
    void SetUp() override { saved = GetDefaultMessageLanguage(); }
    void TearDown() override { SetDefaultMessageLanguage(saved); }
    LANGID saved = 0;
};

const LANGID kEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
const LANGID kRussian = MAKELANGID(LANG_RUSSIAN, SUBLANG_RUSSIAN_RUSSIA);

} // namespace

TEST(LastError, IsPerThread) {
    SetLastError(ERROR_ACCESS_DENIED);
    // A start value that is not ERROR_SUCCESS, so the check below fails if the thread never stores
    // its own reading.
    DWORD seenByOther = 12345;
    std::thread other([&] {
        seenByOther = GetLastError();
        SetLastError(ERROR_DISK_FULL);
    });
    // Joining first makes seenByOther readable here and ensures that ERROR_DISK_FULL was already
    // set when this thread checks its own code.
    other.join();
    EXPECT_EQ(seenByOther, ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(LastError, MapsErrnoToWin32Codes) {
    struct Case {
        int err;
        DWORD code;
    } cases[] = {
        {0, ERROR_SUCCESS},
        {ENOENT, ERROR_FILE_NOT_FOUND},
        {ENOTDIR, ERROR_PATH_NOT_FOUND},
        {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
        {EACCES, ERROR_ACCESS_DENIED},
        {EPERM, ERROR_ACCESS_DENIED},
        {EBADF, ERROR_INVALID_HANDLE},
        {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
        {EROFS, ERROR_WRITE_PROTECT},
        {EEXIST, ERROR_ALREADY_EXISTS},
        {EINVAL, ERROR_INVALID_PARAMETER},
        {ENOSPC, ERROR_DISK_FULL},
        {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
        {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
        {EXDEV, ERROR_NOT_SAME_DEVICE},
        {EAGAIN, ERROR_LOCK_VIOLATION},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorFromErrno(c.err), c.code) << c.err;
    }
    // The mapped code is both returned and stored as the thread's last error.
    EXPECT_EQ(SetLastErrorFromErrno(ENOENT), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(MessageLanguage, FormatsSystemTextsInBothLanguages) {
    TCHAR buf[256];
    const DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    DWORD n = FormatMessage(flags, nullptr, ERROR_FILE_NOT_FOUND, kEnglish, buf, 256, nullptr);
    EXPECT_EQ(CString(buf), CString(u"The system cannot find the file specified.\r\n"));
    // The returned length counts the closing line break but not the terminating null.
    EXPECT_EQ(n, static_cast<DWORD>(CString(buf).GetLength()));
    n = FormatMessage(flags, nullptr, ERROR_ACCESS_DENIED, kRussian, buf, 256, nullptr);
    EXPECT_EQ(CString(buf), CString(u"Отказано в доступе.\r\n"));
    // 19 characters of text plus the two of the line break, counted in UTF-16 units and not in
    // bytes.
    EXPECT_EQ(n, 21u);

    // A neutral language id is the user's language.
    SetDefaultMessageLanguage(kEnglish);
    FormatMessage(flags, nullptr, ERROR_PATH_NOT_FOUND, 0, buf, 256, nullptr);
    EXPECT_EQ(CString(buf), CString(u"The system cannot find the path specified.\r\n"));
    SetDefaultMessageLanguage(kRussian);
    // This id is not zero, but its primary language is neutral, so it must follow the default just
    // as 0 does.
    FormatMessage(flags, nullptr, ERROR_PATH_NOT_FOUND, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buf, 256,
                  nullptr);
    EXPECT_EQ(CString(buf), CString(u"Системе не удается найти указанный путь.\r\n"));
    // Unlike FormatMessage, this helper drops the trailing line break. Without a language it uses
    // the default, Russian at this point.
    EXPECT_EQ(FormatSystemMessage(ERROR_DIR_NOT_EMPTY), CString(u"Папка не пуста."));
    EXPECT_EQ(FormatSystemMessage(ERROR_DIR_NOT_EMPTY, kEnglish), CString(u"The directory is not empty."));
    EXPECT_TRUE(FormatSystemMessage(0xDEADu).IsEmpty());
}

TEST(LastError, FormatMessageAllocatesAndReportsFailures) {
    LPTSTR text = nullptr;
    // With the allocate flag the buffer argument is really the address of a pointer, hence the
    // cast. The caller owns the result and frees it with LocalFree, which returns null on success.
    DWORD n = FormatMessage(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        ERROR_SHARING_VIOLATION, kEnglish, reinterpret_cast<LPTSTR>(&text), 0, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(
        CString(text),
        CString(u"The process cannot access the file because it is being used by another process.\r\n"));
    EXPECT_EQ(n, static_cast<DWORD>(CString(text).GetLength()));
    EXPECT_EQ(LocalFree(text), nullptr);

    // Known contents show that a failing call leaves a too small buffer untouched.
    TCHAR small[8] = u"keep";
    const DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    EXPECT_EQ(FormatMessage(flags, nullptr, ERROR_FILE_NOT_FOUND, kEnglish, small, 8, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(CString(small), CString(u"keep"));

    TCHAR buf[64];
    EXPECT_EQ(FormatMessage(flags, nullptr, 0xDEADu, kEnglish, buf, 64, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
    // A known code in a language that has no texts fails differently from an unknown code in a
    // known language.
    EXPECT_EQ(FormatMessage(flags, nullptr, ERROR_FILE_NOT_FOUND, MAKELANGID(0x07, 1), buf, 64, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_LANG_NOT_FOUND);
    EXPECT_EQ(FormatMessage(FORMAT_MESSAGE_FROM_STRING, u"x", 0, 0, buf, 64, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}
