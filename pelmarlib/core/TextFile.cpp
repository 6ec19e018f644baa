/*
 * Reads whole files into a CString and writes text back as UTF-8 or UTF-16LE. The readers gather
 * all bytes with ReadAll before decoding up to the first zero. The writer that takes a path opens
 * the file and hands it to the other overload, which encodes the text in memory, writes it and
 * closes the file. Read errors leave as exceptions, while write errors become FALSE.
 */
#include "pelmarlib/core/TextFile.h"

#include "platform/base/except/Exception.h"
#include "platform/base/file/CFile.h"
#include "platform/base/string/CodePage.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>

namespace {

const UINT kReadShare = CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary;
const UINT kChunk = 1u << 20;

// The whole file, however long it says it is; FALSE when it outgrows a text's length.
BOOL ReadAll(CFile& file, std::string& bytes) {
    bytes.clear();
    // Left unfilled: clearing a megabyte for every short file cost more than reading it.
    const std::unique_ptr<char[]> chunk(new char[kChunk]);
    for (;;) {
        UINT n = file.Read(chunk.get(), kChunk);
        if (n == 0)
            return TRUE;
        // Tested before appending, because a CString counts its length in an int; exactly INT_MAX
        // bytes still pass.
        if (bytes.size() + n > static_cast<size_t>(INT_MAX))
            return FALSE;
        bytes.append(chunk.get(), n);
    }
}

CString FromUtf8UpToZero(std::string_view bytes) {
    size_t zero = bytes.find('\0');
    if (zero != std::string_view::npos)
        bytes = bytes.substr(0, zero);
    return CString(Utf8ToUtf16(bytes));
}

void WriteAll(CFile& file, const char* p, size_t n) {
    while (n > 0) {
        // Write takes a UINT, so a longer buffer goes out in parts of at most 1 GiB instead of
        // having its size cut by the cast.
        UINT part = static_cast<UINT>(std::min<size_t>(n, 1u << 30));
        file.Write(p, part);
        p += part;
        n -= part;
    }
}

} // namespace

BOOL LoadXML(LPCTSTR pszFile, CString& strText) {
    CFile file;
    if (!file.Open(pszFile, kReadShare))
        return FALSE;
    std::string bytes;
    if (!ReadAll(file, bytes) || bytes.empty())
        return FALSE;
    std::string_view view(bytes);
    // The empty-file test came earlier, so a file holding just the three BOM bytes gives TRUE and
    // an empty text.
    if (view.size() >= 3 && std::memcmp(view.data(), "\xEF\xBB\xBF", 3) == 0)
        view.remove_prefix(3);
    strText = FromUtf8UpToZero(view);
    return TRUE;
}

BOOL file_get_contents(LPCTSTR pszFile, CString& strText, BOOL bUTF8) {
    CFile file;
    if (!file.Open(pszFile, kReadShare))
        return FALSE;
    std::string bytes;
    if (!ReadAll(file, bytes))
        return FALSE;
    if (bUTF8) {
        strText = FromUtf8UpToZero(bytes);
        return TRUE;
    }
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        // Low byte first: 1F 04 becomes 0x041F. Without the BYTE casts a byte from 0x80 up could
        // be sign-extended and spoil the other half.
        char16_t unit =
            static_cast<char16_t>(static_cast<BYTE>(bytes[i]) | static_cast<BYTE>(bytes[i + 1]) << 8);
        if (unit == 0)
            break;
        units += unit;
    }
    strText = CString(std::move(units));
    return TRUE;
}

BOOL file_put_contents(LPCTSTR pszFile, LPCTSTR pszText, BOOL bUTF8) {
    CFile file;
    if (!file.Open(pszFile, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyNone | CFile::typeBinary))
        return FALSE;
    return file_put_contents(file, pszText, bUTF8);
}

BOOL file_put_contents(CFile& file, LPCTSTR pszText, BOOL bUTF8) {
    // A null text counts as empty: nothing is written, but the file is still closed.
    std::u16string_view text(pszText ? pszText : u"");
    std::string bytes;
    if (bUTF8) {
        bytes = Utf16ToUtf8(text);
    } else {
        bytes.reserve(text.size() * 2);
        for (char16_t unit : text) {
            bytes += static_cast<char>(unit & 0xFF);
            bytes += static_cast<char>(unit >> 8);
        }
    }
    try {
        WriteAll(file, bytes.data(), bytes.size());
        // Close belongs inside the try, since it can fail too, and TRUE has to mean that the file
        // was closed without an error.
        file.Close();
        return TRUE;
    } catch (CException* e) {
        e->Delete();
        file.Abort();
        return FALSE;
    }
}
