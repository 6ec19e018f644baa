#pragma once
// Whole-file reading and writing of UTF-8 and UTF-16LE text, by Windows-form paths.

#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

class CFile;

// UTF-8 text, a leading BOM dropped, up to the first zero byte. FALSE when the file cannot be opened
// or is empty. A read error after opening throws the file's CFileException.
BOOL LoadXML(LPCTSTR pszFile, CString& strText);

// With bUTF8 the bytes are UTF-8 (a BOM stays as U+FEFF); otherwise UTF-16LE code units as they
// stand (a BOM stays, an odd last byte is dropped). The text ends at the first zero. FALSE when the
// file cannot be opened (or is too long for a text); a read error throws as in LoadXML.
BOOL file_get_contents(LPCTSTR pszFile, CString& strText, BOOL bUTF8);

// Creates or empties the file and writes the text as UTF-8 or as UTF-16LE, without a BOM and
// without a terminator. FALSE when the file cannot be created or any write or the close fails.
BOOL file_put_contents(LPCTSTR pszFile, LPCTSTR pszText, BOOL bUTF8);
// The same into a file already open for writing, which it closes (aborts on failure).
BOOL file_put_contents(CFile& file, LPCTSTR pszText, BOOL bUTF8);
