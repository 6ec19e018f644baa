/*
 * Checks the translation between storage status codes and Win32 error codes, in both directions,
 * with one table of pairs for each. The first test also covers the function that sets the thread's
 * last error from a status and hands the status back.
 */
#include "platform/base/storage/StorageError.h"

#include <gtest/gtest.h>

#include "platform/base/storage/StructuredStorage.h"
#include "platform/base/sys/LastError.h"

TEST(StorageErrorTest, StorageCodesMapToWin32Codes) {
    // Several codes may share one result, as the two kinds of damaged file do, so the translation
    // cannot be undone. S_FALSE counts as success. A status that wraps a Win32 code gives that
    // code back.
    const struct {
        HRESULT hr;
        DWORD win32;
    } cases[] = {
        {S_OK, ERROR_SUCCESS},
        {S_FALSE, ERROR_SUCCESS},
        {STG_E_FILENOTFOUND, ERROR_FILE_NOT_FOUND},
        {STG_E_PATHNOTFOUND, ERROR_PATH_NOT_FOUND},
        {STG_E_ACCESSDENIED, ERROR_ACCESS_DENIED},
        {STG_E_SHAREVIOLATION, ERROR_SHARING_VIOLATION},
        {STG_E_LOCKVIOLATION, ERROR_LOCK_VIOLATION},
        {STG_E_FILEALREADYEXISTS, ERROR_FILE_EXISTS},
        {STG_E_INVALIDPARAMETER, ERROR_INVALID_PARAMETER},
        {STG_E_MEDIUMFULL, ERROR_DISK_FULL},
        {STG_E_WRITEFAULT, ERROR_WRITE_FAULT},
        {STG_E_READFAULT, ERROR_READ_FAULT},
        {STG_E_INSUFFICIENTMEMORY, ERROR_NOT_ENOUGH_MEMORY},
        {STG_E_INVALIDFUNCTION, ERROR_INVALID_FUNCTION},
        {STG_E_INVALIDHEADER, ERROR_FILE_CORRUPT},
        {STG_E_DOCFILECORRUPT, ERROR_FILE_CORRUPT},
        {STG_E_INVALIDNAME, ERROR_INVALID_NAME},
        {STG_E_INVALIDFLAG, ERROR_INVALID_FLAGS},
        {STG_E_REVERTED, ERROR_INVALID_HANDLE},
        {STG_E_DOCFILETOOLARGE, ERROR_FILE_TOO_LARGE},
        {HRESULT_FROM_WIN32(ERROR_DISK_FULL), ERROR_DISK_FULL},
        {E_OUTOFMEMORY, ERROR_OUTOFMEMORY},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::Win32ErrorFromStorageError(c.hr), c.win32) << std::hex << c.hr;

    // A value that no call here would set, to show that success leaves the last error as it was.
    // The failure after it must overwrite the value and still return its own status.
    SetLastError(ERROR_BUSY);
    EXPECT_EQ(platform::SetLastErrorFromStorageError(S_OK), S_OK);
    EXPECT_EQ(GetLastError(), ERROR_BUSY);
    EXPECT_EQ(platform::SetLastErrorFromStorageError(STG_E_SHAREVIOLATION), STG_E_SHAREVIOLATION);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
}

TEST(StorageErrorTest, FileErrorsMapToStorageCodes) {
    using platform::FileOperation;
    // The operation decides where the Win32 code alone is not enough: ERROR_IO_DEVICE becomes a
    // read or a write fault. The last row has no named counterpart, so its number, 21 or 0x15, is
    // placed in the storage facility as 0x80030015.
    const struct {
        DWORD win32;
        FileOperation operation;
        HRESULT hr;
    } cases[] = {
        {ERROR_FILE_NOT_FOUND, FileOperation::Open, STG_E_FILENOTFOUND},
        {ERROR_PATH_NOT_FOUND, FileOperation::Open, STG_E_PATHNOTFOUND},
        {ERROR_ACCESS_DENIED, FileOperation::Write, STG_E_ACCESSDENIED},
        {ERROR_SHARING_VIOLATION, FileOperation::Open, STG_E_SHAREVIOLATION},
        {ERROR_DISK_FULL, FileOperation::Write, STG_E_MEDIUMFULL},
        {ERROR_HANDLE_DISK_FULL, FileOperation::Write, STG_E_MEDIUMFULL},
        {ERROR_INVALID_NAME, FileOperation::Open, STG_E_INVALIDNAME},
        {ERROR_IO_DEVICE, FileOperation::Read, STG_E_READFAULT},
        {ERROR_IO_DEVICE, FileOperation::Write, STG_E_WRITEFAULT},
        {ERROR_NOT_READY, FileOperation::Open, HRESULT(0x80030015)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::StorageErrorFromWin32(c.win32, c.operation), c.hr) << c.win32;
}
