// The lock that tells other processes its holder runs: one holder at a time, across processes, let
// go when the holder ends however it ends.

#include "platform/base/fs/FileLock.h"

#include "platform/base/sys/LastError.h"
#include "tests/platform/base/fs/TempFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using FileLockTest = TempFolderTest;

// Whether a new process could take the lock on the file; the child makes only system calls.
bool OtherProcessTakes(const std::string& native) {
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(native.c_str(), O_RDWR | O_CREAT, 0600);
        ::_exit(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(FileLockTest, OneHolderAtATimeHereAndInOtherProcesses) {
    const CString path(Win("run.lock"));
    platform::FileLock first;
    ASSERT_TRUE(first.TryAcquire(path));
    EXPECT_TRUE(first.IsHeld());
    EXPECT_TRUE(Exists("run.lock"));

    platform::FileLock second;
    EXPECT_FALSE(second.TryAcquire(path));
    EXPECT_EQ(::GetLastError(), ERROR_LOCK_VIOLATION);
    EXPECT_FALSE(second.IsHeld());
    EXPECT_FALSE(OtherProcessTakes(Native("run.lock")));

    first.Release();
    EXPECT_TRUE(OtherProcessTakes(Native("run.lock"))); // the child's lock went with it
    EXPECT_TRUE(second.TryAcquire(path));
    EXPECT_FALSE(first.TryAcquire(path));
}

TEST_F(FileLockTest, ALockFileRemovedByItsLastHolderIsMadeAgain) {
    const CString path(Win("run.lock"));
    {
        platform::FileLock ended;
        ASSERT_TRUE(ended.TryAcquire(path));
        ASSERT_EQ(::unlink(Native("run.lock").c_str()), 0);
        // A lock on the removed file would guard nothing another holder can find.
        platform::FileLock next;
        ASSERT_TRUE(next.TryAcquire(path));
        EXPECT_TRUE(Exists("run.lock"));
        EXPECT_FALSE(OtherProcessTakes(Native("run.lock")));
    }
    EXPECT_FALSE(platform::FileLock().TryAcquire(CString(Win("missing\\run.lock"))));
}

} // namespace
