/*
 * Translates error codes in both directions between storage HRESULTs and Win32 errors. A failure
 * from the file layer passes through StorageErrorFromWin32 to become a storage result, and
 * SetLastErrorFromStorageError turns a failed result back into a Win32 code for the calling
 * thread. Several codes share one answer in each direction, so a round trip need not give back the
 * starting value. The functions keep no state of their own.
 */
#include "platform/base/storage/StorageError.h"

#include "platform/base/storage/StructuredStorage.h"
#include "platform/base/sys/LastError.h"

namespace platform {

DWORD Win32ErrorFromStorageError(HRESULT hr) {
    if (SUCCEEDED(hr))
        return ERROR_SUCCESS;
    const DWORD code = DWORD(hr) & 0xFFFF;
    // The mask drops the severity and reserved bits above the facility: 0x80030002 gives facility
    // 3 and code 2.
    const DWORD facility = (DWORD(hr) >> 16) & 0x1FFF;
    if (facility == FACILITY_WIN32)
        return code;
    if (facility != FACILITY_STORAGE) {
        switch (hr) {
        case E_OUTOFMEMORY:
            return ERROR_OUTOFMEMORY;
        case E_INVALIDARG:
            return ERROR_INVALID_PARAMETER;
        case E_NOTIMPL:
            return ERROR_CALL_NOT_IMPLEMENTED;
        case E_POINTER:
            return ERROR_INVALID_PARAMETER;
        default:
            return ERROR_GEN_FAILURE;
        }
    }
    switch (hr) {
    case STG_E_INVALIDHEADER:
    case STG_E_DOCFILECORRUPT:
        return ERROR_FILE_CORRUPT;
    case STG_E_INVALIDNAME:
        return ERROR_INVALID_NAME;
    case STG_E_INVALIDFLAG:
        return ERROR_INVALID_FLAGS;
    case STG_E_UNIMPLEMENTEDFUNCTION:
        return ERROR_CALL_NOT_IMPLEMENTED;
    case STG_E_INUSE:
    case STG_E_SHAREREQUIRED:
        return ERROR_SHARING_VIOLATION;
    case STG_E_REVERTED:
    case STG_E_NOTCURRENT:
        return ERROR_INVALID_HANDLE;
    case STG_E_DOCFILETOOLARGE:
        return ERROR_FILE_TOO_LARGE;
    case STG_E_OLDFORMAT:
    case STG_E_OLDDLL:
        return ERROR_INVALID_DATA;
    case STG_E_NOTFILEBASEDSTORAGE:
        return ERROR_NOT_SUPPORTED;
    // Codes below 0xF0 pass through, so STG_E_SHAREVIOLATION (0x80030020) gives 32,
    // ERROR_SHARING_VIOLATION. STG_E_UNKNOWN (0x800300FD) lies above that limit and gives
    // ERROR_GEN_FAILURE.
    default:
        // The first group of storage codes is the Win32 code in facility 3.
        return code < 0xF0 ? code : ERROR_GEN_FAILURE;
    }
}

HRESULT SetLastErrorFromStorageError(HRESULT hr) {
    if (FAILED(hr))
        SetLastError(Win32ErrorFromStorageError(hr));
    // Handing hr back lets a caller record the error and return it in one expression.
    return hr;
}

HRESULT StorageErrorFromWin32(DWORD error, FileOperation operation) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
        return STG_E_FILENOTFOUND;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_DRIVE:
        return STG_E_PATHNOTFOUND;
    case ERROR_TOO_MANY_OPEN_FILES:
        return STG_E_TOOMANYOPENFILES;
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_ACCESS:
        return STG_E_ACCESSDENIED;
    case ERROR_WRITE_PROTECT:
        return STG_E_DISKISWRITEPROTECTED;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return STG_E_INSUFFICIENTMEMORY;
    case ERROR_SHARING_VIOLATION:
        return STG_E_SHAREVIOLATION;
    case ERROR_LOCK_VIOLATION:
        return STG_E_LOCKVIOLATION;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return STG_E_FILEALREADYEXISTS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return STG_E_MEDIUMFULL;
    case ERROR_FILE_TOO_LARGE:
        return STG_E_DOCFILETOOLARGE;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
        return STG_E_INVALIDNAME;
    case ERROR_INVALID_PARAMETER:
        return STG_E_INVALIDPARAMETER;
    case ERROR_NEGATIVE_SEEK:
    case ERROR_SEEK:
        return STG_E_SEEKERROR;
    default:
        break;
    }
    // The operation counts only when the switch above found no precise code, so a full disk during
    // a write is still STG_E_MEDIUMFULL.
    switch (operation) {
    case FileOperation::Read:
        return STG_E_READFAULT;
    case FileOperation::Write:
        return STG_E_WRITEFAULT;
    default:
        // For an open, an error from 1 to 0xFF is placed in the storage facility:
        // ERROR_GEN_FAILURE (31) becomes 0x8003001F. Zero and larger values become STG_E_UNKNOWN.
        return error != 0 && error < 0x100 ? HRESULT(0x80030000 | error) : STG_E_UNKNOWN;
    }
}

} // namespace platform
