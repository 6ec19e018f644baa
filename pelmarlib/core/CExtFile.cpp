/*
 * Writes wide text as UTF-16LE bytes and 8-bit text unchanged, each call handing CFile one block.
 * OpenEx wraps the inherited open and settles error reporting and the mark before the caller can
 * write. UTF8Read completes a cut character with a second read, so in well-formed UTF-8 the next
 * call starts on a character boundary.
 */
#include "pelmarlib/core/CExtFile.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/Escaping.h"
#include "platform/base/sys/LastError.h"
#include "pelmarlib/core/FolderMacros.h"

#include <cstring>
#include <string_view>

namespace {

// Must stay at 3 or more: UTF8Read can store that many bytes past its first read, and a smaller
// reserve would let it overrun the buffer.
constexpr int kReserve = 10;

bool IsContinuation(BYTE b) {
    return (b & 0xC0) == 0x80;
}

} // namespace

void CExtFile::WriteString(LPCWSTR pszText) {
    if (pszText == nullptr)
        return;
    const std::u16string_view text(pszText);
    std::string bytes;
    bytes.reserve(text.size() * 2);
    // Low byte first by arithmetic, whatever the machine's own order: U+042F becomes 2F 04.
    for (char16_t unit : text) {
        bytes += char(unit & 0xFF);
        bytes += char(unit >> 8);
    }
    if (!bytes.empty())
        Write(bytes.data(), UINT(bytes.size()));
}

void CExtFile::WriteString(LPCSTR pszText) {
    if (pszText == nullptr)
        return;
    const size_t nLength = std::strlen(pszText);
    if (nLength != 0)
        Write(pszText, UINT(nLength));
}

BOOL CExtFile::OpenEx(LPCWSTR pszPath, UINT nOpenFlags, DWORD dwExtFlags) {
    if (!Open(pszPath, nOpenFlags)) {
        // Saved at once, because the translation and reporting below may change the last error; it
        // is put back before returning.
        const DWORD dwError = GetLastError();
        if ((dwExtFlags & EXTFILE_REPORTERROR) != 0 && g_pThisAPP != nullptr) {
            // The collected errors are HTML: the path goes in as text.
            CString message;
            message.Format(
                g_pThisAPP->TranslateString(u"Ошибка открытия файла '%s'", u"CExtFile::OpenEx", TRUE),
                SafeHTML(NativePathText(pszPath), SAFEHTML_KEEPSPACE).GetString());
            g_pThisAPP->AddErrorMessage(message, dwError);
        }
        SetLastError(dwError);
        return FALSE;
    }
    // The length test keeps the mark out of a file that was opened with modeCreate but already
    // holds data.
    if ((dwExtFlags & EXTFILE_UNICODEBOM) != 0 && (nOpenFlags & modeCreate) != 0 && GetLength() == 0) {
        static const BYTE bom[] = {0xFF, 0xFE};
        Write(bom, sizeof bom);
    }
    return TRUE;
}

int CExtFile::GetCharLen(BYTE lead) {
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 1;
}

UINT CExtFile::UTF8Read(BYTE* pBuffer, int nSize) {
    if (pBuffer == nullptr || nSize <= kReserve)
        return 0;
    const UINT nWanted = UINT(nSize - kReserve);
    const UINT nRead = Read(pBuffer, nWanted);
    // A short read is taken as the end of the file, so no second read follows. This also catches
    // nRead == 0, for which nRead - 1 would wrap.
    if (nRead < nWanted)
        return nRead;
    const BYTE last = pBuffer[nRead - 1];
    UINT nMissing = 0;
    if (GetCharLen(last) > 1) {
        nMissing = UINT(GetCharLen(last) - 1);
    } else if (IsContinuation(last)) {
        // Back to the sequence's lead byte, counting the bytes from there to the end.
        UINT nLead = nRead - 1;
        while (nLead > 0 && IsContinuation(pBuffer[nLead]))
            --nLead;
        // With E2 82 at the end, nHave is 2 and nLength 3, so one byte is fetched; D0 9F is
        // already complete and fetches none.
        const UINT nHave = nRead - nLead;
        const UINT nLength = UINT(GetCharLen(pBuffer[nLead]));
        if (!IsContinuation(pBuffer[nLead]) && nLength > nHave)
            nMissing = nLength - nHave;
    }
    return nMissing == 0 ? nRead : nRead + Read(pBuffer + nRead, nMissing);
}
