#pragma once
// A file whose failed open is reported to the user, with line reading and writing of UTF-16LE text
// and a descriptive error text (the text exports use it).

#include "platform/base/Types.h"
#include "platform/base/file/CFile.h"
#include "platform/base/string/CString.h"

class CFileException;

class CFile2 : public CFile {
public:
    CFile2() = default;
    // Opens the file or throws its CFileException.
    CFile2(LPCTSTR lpszFileName, UINT nOpenFlags) : CFile(lpszFileName, nOpenFlags) {}

    using CFile::Read;
    using CFile::Write;

    // The framework's open; a failure is added to the application's collected errors.
    virtual BOOL Open2(LPCWSTR pszPath, UINT nFlags, CFileException* pError = nullptr);

    // "Ошибка работы с файлом:", the file's path, CR LF and the system's text of the last error.
    CString GetError();

    // The UTF-16LE code units of the text, without terminator or line end.
    void Write(const CString& text);
    // The next line, without its CR and LF; returns the units consumed (CR and LF counted, a
    // byte-order mark at the start of the file not), 0 at the end of the file.
    UINT Read(CString& line);
};
