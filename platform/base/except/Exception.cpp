/*
 * Implements the exception objects that are thrown as pointers, and the text each one gives for an
 * error. A throw helper builds the object, a handler asks it for text through GetErrorMessage and
 * then releases it with Delete. Simple exceptions return a fixed sentence, while file and archive
 * exceptions use their cause as an index into a table of templates and put the file name in.
 * Operating system and errno codes are first reduced to a file cause, so the message depends on
 * the cause and not on the original number.
 */
#include "platform/base/except/Exception.h"

#include <cerrno>

// The second argument must name the real direct base, because run-time class checks climb this
// chain. File and archive exceptions hang directly below CException, so they supply their own
// GetErrorMessage instead of a GetMessageText.
IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CSimpleException, CException)
IMPLEMENT_DYNAMIC(CUserException, CSimpleException)
IMPLEMENT_DYNAMIC(CMemoryException, CSimpleException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CSimpleException)
IMPLEMENT_DYNAMIC(CInvalidArgException, CSimpleException)
IMPLEMENT_DYNAMIC(CResourceException, CSimpleException)
IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)

CException::~CException() = default;

// Handlers call this instead of using delete, since the object may be the static one from
// AfxThrowMemoryException. The pointer must not be used afterwards, as the object may be gone.
void CException::Delete() {
    if (m_bAutoDelete > 0)
        delete this;
}

// Copies as much text as fits and always terminates it. With nMaxError 5, "Out of memory." becomes
// "Out " plus the terminator. A cut text still returns TRUE; FALSE means there was no buffer to
// write to.
BOOL CException::CopyMessage(const CString& text, LPTSTR lpszError, UINT nMaxError) {
    if (lpszError == nullptr || nMaxError == 0)
        return FALSE;
    UINT count = UINT(text.GetLength());
    // The subtraction cannot wrap around, because a size of 0 has already returned above.
    if (count > nMaxError - 1)
        count = nMaxError - 1;
    for (UINT i = 0; i < count; ++i)
        lpszError[i] = text.GetString()[i];
    lpszError[count] = 0;
    return TRUE;
}

// The base class has no text, so it returns FALSE but still empties the buffer; a caller that
// ignores the result then reads an empty string instead of old contents.
BOOL CException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
    if (pnHelpContext != nullptr)
        *pnHelpContext = 0;
    if (lpszError != nullptr && nMaxError > 0)
        *lpszError = 0;
    return FALSE;
}

BOOL CSimpleException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
    if (pnHelpContext != nullptr)
        *pnHelpContext = 0;
    LPCTSTR text = GetMessageText();
    // A null text means the exception has no message, and the outcome is the same as in the base
    // class.
    if (text == nullptr) {
        if (lpszError != nullptr && nMaxError > 0)
            *lpszError = 0;
        return FALSE;
    }
    return CopyMessage(CString(text), lpszError, nMaxError);
}

LPCTSTR CMemoryException::GetMessageText() const {
    return _T("Out of memory.");
}

LPCTSTR CNotSupportedException::GetMessageText() const {
    return _T("An unsupported operation was attempted.");
}

LPCTSTR CResourceException::GetMessageText() const {
    return _T("A required resource was unavailable.");
}

LPCTSTR CInvalidArgException::GetMessageText() const {
    return _T("Encountered an improper argument.");
}

// ---- file exceptions

namespace {

// Replaces each "%1" in a non-null template: "%1 was not found." with a.txt gives "a.txt was not
// found." The name is appended whole and not scanned again, so a "%1" inside a file name stays as
// it is.
CString WithFileName(LPCTSTR text, const CString& fileName) {
    const CString name = fileName.IsEmpty() ? CString(_T("an unnamed file")) : fileName;
    CString result;
    for (int i = 0; text[i] != 0; ++i) {
        // Looking one character ahead stays inside the string, since a "%" at i means the
        // terminator is at i + 1 at the earliest.
        if (text[i] == u'%' && text[i + 1] == u'1') {
            result += name;
            ++i;
        } else {
            result += text[i];
        }
    }
    return result;
}

} // namespace

CFileException::CFileException(int cause, LONG lOsError, LPCTSTR lpszArchiveName)
    : m_cause(cause), m_lOsError(lOsError) {
    // A null name leaves the member empty, which the message later shows as "an unnamed file".
    if (lpszArchiveName != nullptr)
        m_strFileName = lpszArchiveName;
}

// Several codes share one cause, so the mapping cannot be reversed; ThrowOsError passes the
// original code along for that reason. Codes not listed become genericException.
int CFileException::OsErrorToException(LONG lOsError) {
    // Win32 error codes by number (the names are in the comments).
    switch (lOsError) {
    case 0: // ERROR_SUCCESS
        return none;
    case 2:   // ERROR_FILE_NOT_FOUND
    // A file search that finds nothing ends with this code, so it counts as not found.
    case 18:  // ERROR_NO_MORE_FILES
    case 107: // ERROR_DISK_CHANGE
        return fileNotFound;
    case 3:   // ERROR_PATH_NOT_FOUND
    case 15:  // ERROR_INVALID_DRIVE
    case 17:  // ERROR_NOT_SAME_DEVICE
    case 34:  // ERROR_WRONG_DISK
    case 53:  // ERROR_BAD_NETPATH
    case 55:  // ERROR_DEV_NOT_EXIST
    case 67:  // ERROR_BAD_NET_NAME
    case 111: // ERROR_BUFFER_OVERFLOW
    case 123: // ERROR_INVALID_NAME
    case 161: // ERROR_BAD_PATHNAME
    case 206: // ERROR_FILENAME_EXCED_RANGE
    case 267: // ERROR_DIRECTORY
        return badPath;
    case 4:   // ERROR_TOO_MANY_OPEN_FILES
    case 36:  // ERROR_SHARING_BUFFER_EXCEEDED
    case 113: // ERROR_NO_MORE_SEARCH_HANDLES
        return tooManyOpenFiles;
    case 5:   // ERROR_ACCESS_DENIED
    case 12:  // ERROR_INVALID_ACCESS
    case 19:  // ERROR_WRITE_PROTECT
    case 65:  // ERROR_NETWORK_ACCESS_DENIED
    case 80:  // ERROR_FILE_EXISTS
    case 82:  // ERROR_CANNOT_MAKE
    case 170: // ERROR_BUSY
    case 183: // ERROR_ALREADY_EXISTS
        return accessDenied;
    case 6:   // ERROR_INVALID_HANDLE
    case 11:  // ERROR_BAD_FORMAT
    case 114: // ERROR_INVALID_TARGET_HANDLE
    case 193: // ERROR_BAD_EXE_FORMAT
        return invalidFile;
    case 16:  // ERROR_CURRENT_DIRECTORY
    case 145: // ERROR_DIR_NOT_EMPTY
        return removeCurrentDir;
    case 62: // ERROR_NO_SPOOL_SPACE
        return directoryFull;
    case 24:  // ERROR_BAD_LENGTH
    case 25:  // ERROR_SEEK
    case 27:  // ERROR_SECTOR_NOT_FOUND
    case 131: // ERROR_NEGATIVE_SEEK
    case 132: // ERROR_SEEK_ON_DEVICE
        return badSeek;
    case 20:  // ERROR_BAD_UNIT
    case 21:  // ERROR_NOT_READY
    case 22:  // ERROR_BAD_COMMAND
    case 23:  // ERROR_CRC
    case 29:  // ERROR_WRITE_FAULT
    case 30:  // ERROR_READ_FAULT
    case 31:  // ERROR_GEN_FAILURE
    case 88:  // ERROR_NET_WRITE_FAULT
    case 995: // ERROR_OPERATION_ABORTED
        return hardIO;
    case 32: // ERROR_SHARING_VIOLATION
        return sharingViolation;
    case 33:  // ERROR_LOCK_VIOLATION
    case 108: // ERROR_DRIVE_LOCKED
    case 167: // ERROR_LOCK_FAILED
        return lockViolation;
    case 39:  // ERROR_HANDLE_DISK_FULL
    case 112: // ERROR_DISK_FULL
        return diskFull;
    case 38: // ERROR_HANDLE_EOF
        return endOfFile;
    default:
        return genericException;
    }
}

// The errno counterpart of OsErrorToException, giving the same set of causes. An existing file
// counts as accessDenied in both.
int CFileException::ErrnoToException(int nErrno) {
    switch (nErrno) {
    case 0:
        return none;
    case EPERM:
    case EACCES:
    case EROFS:
    case EEXIST:
        return accessDenied;
    case EBADF:
        return invalidFile;
    case EDEADLK:
        return sharingViolation;
    case EMFILE:
    case ENFILE:
        return tooManyOpenFiles;
    case ENOENT:
        return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return badPath;
    case ENOSPC:
    // A file beyond the size limit is reported as diskFull even if the disk has room.
    case EFBIG:
        return diskFull;
    case ESPIPE:
        return badSeek;
    case EINVAL:
    case EIO:
        return hardIO;
    default:
        return genericException;
    }
}

// Throws even for code 0, with the cause none, so call it only after a failure.
void CFileException::ThrowOsError(LONG lOsError, LPCTSTR lpszFileName) {
    AfxThrowFileException(OsErrorToException(lOsError), lOsError, lpszFileName);
}

void CFileException::ThrowErrno(int nErrno, LPCTSTR lpszFileName) {
    // The errno value is not a Win32 code, so -1 is stored in its place and only the derived cause
    // survives.
    AfxThrowFileException(ErrnoToException(nErrno), -1, lpszFileName);
}

BOOL CFileException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
    if (pnHelpContext != nullptr)
        *pnHelpContext = 0;
    // Indexed by m_cause, so the order must follow the numeric values of the causes; a new cause
    // needs its text at the matching position.
    static const LPCTSTR texts[] = {
        _T("No error occurred."),
        _T("An unknown error occurred while accessing %1."),
        _T("%1 was not found."),
        _T("%1 contains an incorrect path."),
        _T("%1 could not be opened because there are too many open files."),
        _T("Access to %1 was denied."),
        _T("An incorrect file handle was associated with %1."),
        _T("%1 could not be removed because it is the current directory."),
        _T("%1 could not be created because the directory is full."),
        _T("Seek failed on %1."),
        _T("A hardware I/O error was reported while accessing %1."),
        _T("A sharing violation occurred while accessing %1."),
        _T("A locking violation occurred while accessing %1."),
        _T("Disk full while accessing %1."),
        _T("An attempt was made to access %1 past its end."),
    };
    // The cause comes unchecked from whoever threw. With 15 texts, -1 or 15 would read outside the
    // table, so both fall back to the generic text.
    const int cause = (m_cause >= 0 && m_cause < int(_countof(texts))) ? m_cause : genericException;
    return CopyMessage(WithFileName(texts[cause], m_strFileName), lpszError, nMaxError);
}

// ---- archive exceptions

CArchiveException::CArchiveException(int cause, LPCTSTR lpszArchiveName) : m_cause(cause) {
    if (lpszArchiveName != nullptr)
        m_strFileName = lpszArchiveName;
}

BOOL CArchiveException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
    if (pnHelpContext != nullptr)
        *pnHelpContext = 0;
    // This table follows the archive causes, whose numbering differs from the file causes: index 3
    // is reading past the end here but an incorrect path there.
    static const LPCTSTR texts[] = {
        _T("No error occurred."),
        _T("An unknown error occurred while accessing %1."),
        _T("An attempt was made to write to the reading %1."),
        _T("An attempt was made to access %1 past its end."),
        _T("An attempt was made to read from the writing %1."),
        _T("%1 has a bad format."),
        _T("%1 contained an unexpected object."),
        _T("%1 contains an incorrect schema."),
        _T("The buffer of %1 is full."),
    };
    const int cause = (m_cause >= 0 && m_cause < int(_countof(texts))) ? m_cause : genericException;
    return CopyMessage(WithFileName(texts[cause], m_strFileName), lpszError, nMaxError);
}

// ---- throwing

void AfxThrowUserException() {
    throw new CUserException;
}

void AfxThrowMemoryException() {
    // One static object serves every throw, so reporting exhausted memory needs no new allocation
    // for it. FALSE turns off automatic deletion, so Delete leaves the object in place for the
    // next throw.
    static CMemoryException shared(FALSE);
    throw &shared;
}

void AfxThrowNotSupportedException() {
    throw new CNotSupportedException;
}

void AfxThrowInvalidArgException() {
    throw new CInvalidArgException;
}

void AfxThrowResourceException() {
    throw new CResourceException;
}

void AfxThrowFileException(int cause, LONG lOsError, LPCTSTR lpszFileName) {
    // The object is on the heap and thrown by pointer, so the handler that finishes with it must
    // call Delete.
    throw new CFileException(cause, lOsError, lpszFileName);
}

void AfxThrowArchiveException(int cause, LPCTSTR lpszArchiveName) {
    throw new CArchiveException(cause, lpszArchiveName);
}
