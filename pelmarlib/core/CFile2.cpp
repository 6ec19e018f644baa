/*
 * Adds line-wise UTF-16LE text to CFile. Read takes a block ahead, decodes it up to the first line
 * feed and seeks back over the rest, which leaves the file position at the start of the next line.
 * No text is buffered between calls, so the position is the only state that reading depends on.
 */
#include "pelmarlib/core/CFile2.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/FileErrors.h"
#include "pelmarlib/core/NumberFormat.h"
#include "platform/base/sys/LastError.h"

#include <string>

namespace {

// Units read ahead per call; what lies past the line end is given back by a seek.
constexpr UINT kChunkUnits = 256;

} // namespace

BOOL CFile2::Open2(LPCWSTR pszPath, UINT nFlags, CFileException* pError) {
    if (Open(pszPath, nFlags, pError))
        return TRUE;
    AddFileOpenError(pszPath);
    return FALSE;
}

CString CFile2::GetError() {
    // Taken first, since the translation and string work below may change the last error.
    const DWORD dwError = GetLastError();
    CString text(g_pThisAPP != nullptr
                     ? g_pThisAPP->TranslateString(u"Ошибка работы с файлом:", u"CFile2::GetError", TRUE)
                     : u"Ошибка работы с файлом:");
    text += u' ';
    text += GetFilePath();
    text += u"\r\n";
    text += SysErrorToString(dwError);
    return text;
}

void CFile2::Write(const CString& text) {
    std::string bytes;
    bytes.reserve(size_t(text.GetLength()) * 2);
    for (int i = 0; i < text.GetLength(); ++i) {
        bytes += char(text[i] & 0xFF);
        bytes += char(text[i] >> 8);
    }
    if (!bytes.empty())
        CFile::Write(bytes.data(), UINT(bytes.size()));
}

UINT CFile2::Read(CString& line) {
    // Asked before the first block moves the position; a mark is dropped only in a call that began
    // at offset 0.
    const bool bAtStart = GetPosition() == 0;
    bool bMarkDropped = false;
    std::u16string units;
    UINT nConsumed = 0;
    BYTE chunk[kChunkUnits * 2];
    for (;;) {
        const UINT nBytes = CFile::Read(chunk, sizeof chunk);
        // An odd byte at the end of the file forms no unit and is ignored.
        const UINT nUnits = nBytes / 2;
        UINT i = 0;
        bool bEnd = false;
        for (; i < nUnits; ++i) {
            const char16_t unit = char16_t(chunk[2 * i] | (chunk[2 * i + 1] << 8));
            if (unit == u'\n') {
                ++i;
                // Counting the line feed tells an empty line from the end of the file: CR LF gives
                // "" and 2.
                ++nConsumed;
                bEnd = true;
                break;
            }
            if (unit == 0xFEFF && bAtStart && !bMarkDropped) {
                bMarkDropped = true;
                continue;
            }
            ++nConsumed;
            // A CR is dropped wherever it stands in the line, yet it has been counted.
            if (unit != u'\r')
                units += unit;
        }
        // If the line feed is unit 3 of a full 512-byte block, i is 4 here and the seek goes back
        // 504 bytes.
        if (bEnd) {
            // Give back what was read past the line feed.
            if (nBytes > 2 * i)
                Seek(-LONGLONG(nBytes - 2 * i), current);
            break;
        }
        // A short block ends the file, so a last line without a line feed is still returned. A
        // full block without one goes round again, which lets lines exceed 256 units.
        if (nBytes < sizeof chunk)
            break;
    }
    line = CString(std::move(units));
    return nConsumed;
}
