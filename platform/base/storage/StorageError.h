#pragma once
// The compound-file error codes and the Win32 last error: a failed storage call sets the last error
// to the Win32 code of its HRESULT, and failures of the file underneath become STG_E_ codes.

#include "platform/base/Types.h"

namespace platform {

// The Win32 code of a storage HRESULT: the low word of the STG_E_ codes that carry one
// (STG_E_FILENOTFOUND is ERROR_FILE_NOT_FOUND), a close Win32 code for the others
// (STG_E_DOCFILECORRUPT and STG_E_INVALIDHEADER are ERROR_FILE_CORRUPT), the low word of a
// facility-7 HRESULT; 0 for success codes.
DWORD Win32ErrorFromStorageError(HRESULT hr);
// Sets the calling thread's last error from a failed HRESULT and returns hr; leaves it alone on success.
HRESULT SetLastErrorFromStorageError(HRESULT hr);

// The STG_E_ code for a Win32 error of the underlying file. Read and write failures without a more
// precise code become STG_E_READFAULT or STG_E_WRITEFAULT.
enum class FileOperation { Open, Read, Write };
HRESULT StorageErrorFromWin32(DWORD error, FileOperation operation);

} // namespace platform
