/*
 * Sends per-user values straight to the running application's registry functions and keeps
 * machine-wide strings in one small file per pair of section and entry. Without an application
 * object, per-user reads give the default and writes fail. The shared values do not depend on that
 * object here: writer and reader both take their path from GetName, so the same pair of names
 * leads to the same file, and both treat the text as 16-bit units, low byte first.
 */
#include "pelmarlib/app/CxProfileManager.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/Crc32.h"
#include "pelmarlib/core/FolderMacros.h"
#include "platform/base/except/Exception.h"
#include "platform/base/file/CFile.h"

#include <vector>

// The per-user operations reach the framework's own profile functions of the running application,
// never its overrides, which would come straight back here.

UINT CxProfileManager::GetProfileInt(LPCTSTR pszSection, LPCTSTR pszEntry, int nDefault) {
    CPelmarApp* pApp = g_pThisAPP;
    return pApp ? pApp->RegistryGetProfileInt(pszSection, pszEntry, nDefault) : static_cast<UINT>(nDefault);
}

BOOL CxProfileManager::WriteProfileInt(LPCTSTR pszSection, LPCTSTR pszEntry, int nValue) {
    CPelmarApp* pApp = g_pThisAPP;
    return pApp ? pApp->RegistryWriteProfileInt(pszSection, pszEntry, nValue) : FALSE;
}

CString CxProfileManager::GetProfileString(LPCTSTR pszSection, LPCTSTR pszEntry, LPCTSTR pszDefault) {
    CPelmarApp* pApp = g_pThisAPP;
    return pApp ? pApp->RegistryGetProfileString(pszSection, pszEntry, pszDefault)
                : CString(pszDefault ? pszDefault : u"");
}

BOOL CxProfileManager::WriteProfileString(LPCTSTR pszSection, LPCTSTR pszEntry, LPCTSTR pszValue) {
    CPelmarApp* pApp = g_pThisAPP;
    return pApp ? pApp->RegistryWriteProfileString(pszSection, pszEntry, pszValue) : FALSE;
}

BOOL CxProfileManager::GetProfileBinary(LPCTSTR pszSection, LPCTSTR pszEntry, LPBYTE* ppData, UINT* pBytes) {
    CPelmarApp* pApp = g_pThisAPP;
    if (pApp != nullptr)
        return pApp->RegistryGetProfileBinary(pszSection, pszEntry, ppData, pBytes);
    // Both outputs are cleared, so a caller that looks at them in spite of FALSE finds no buffer
    // and no length.
    if (ppData)
        *ppData = nullptr;
    if (pBytes)
        *pBytes = 0;
    return FALSE;
}

BOOL CxProfileManager::WriteProfileBinary(LPCTSTR pszSection, LPCTSTR pszEntry, LPBYTE pData, UINT nBytes) {
    CPelmarApp* pApp = g_pThisAPP;
    return pApp ? pApp->RegistryWriteProfileBinary(pszSection, pszEntry, pData, nBytes) : FALSE;
}

CString CxProfileManager::GetName(LPCTSTR pszSection, LPCTSTR pszEntry) {
    // Without the folder the name would land in whatever folder is current.
    BOOL bResolved = TRUE;
    const CString folder = ReplaceFolderNames(u"%CommonAppData%", &bResolved);
    if (!bResolved)
        return CString();
    CreatePath(folder);
    CString name;
    // The doubled percent signs come out of Format as single ones, leaving the folder macro for
    // the second ReplaceFolderNames call. A null name is hashed as empty text. Since %d prints the
    // CRC as signed, 0xFFFFFFFF appears as -1, so file names may hold minus signs.
    name.Format(u"%%CommonAppData%%\\%d.%d.dba",
                static_cast<int>(CalcCrc(pszSection ? pszSection : u"", 0xFFFFFFFF)),
                static_cast<int>(CalcCrc(pszEntry ? pszEntry : u"", 0xFFFFFFFF)));
    const CString path = ReplaceFolderNames(name, &bResolved);
    return bResolved ? path : CString();
}

BOOL CxProfileManager::WriteAllUsersString(LPCTSTR pszSection, LPCTSTR pszEntry, LPCTSTR pszValue) {
    const CString path = GetName(pszSection, pszEntry);
    if (path.IsEmpty())
        return FALSE;
    const CString value(pszValue ? pszValue : u"");
    std::vector<BYTE> bytes;
    bytes.reserve(static_cast<size_t>(value.GetLength()) * 2);
    // The unit 0x20AC is stored as the bytes AC 20; GetAllUsersString joins them again as 0xAC |
    // (0x20 << 8).
    for (int i = 0; i < value.GetLength(); ++i) {
        bytes.push_back(static_cast<BYTE>(value[i] & 0xFF));
        bytes.push_back(static_cast<BYTE>(value[i] >> 8));
    }
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive))
        return FALSE;
    try {
        // An empty value writes no bytes but still leaves an empty file, so it reads back as empty
        // text and not as the caller's default.
        if (!bytes.empty())
            file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        // Closing inside the try block makes an error raised by the close count as a failed write
        // too.
        file.Close();
    } catch (CException* e) {
        // A value cut short is not reported as kept.
        e->Delete();
        file.Abort();
        return FALSE;
    }
    return TRUE;
}

CString CxProfileManager::GetAllUsersString(LPCTSTR pszSection, LPCTSTR pszEntry, LPCTSTR pszDefault) {
    const CString path = GetName(pszSection, pszEntry);
    CFile file;
    if (path.IsEmpty() || !file.Open(path, CFile::modeRead | CFile::shareDenyNone))
        return CString(pszDefault ? pszDefault : u"");
    try {
        const ULONGLONG nLength = file.GetLength();
        // The store holds short values; a file too large for memory is no value of it.
        if (nLength > 0x7FFFFFF0)
            return CString(pszDefault ? pszDefault : u"");
        std::vector<BYTE> bytes(static_cast<size_t>(nLength));
        UINT nRead = 0;
        // Read may deliver less than was asked for, so it is repeated until the buffer is full. A
        // zero ends the loop when the file is shorter than its reported length, and only the nRead
        // bytes received are turned into text.
        while (nRead < bytes.size()) {
            const UINT n = file.Read(bytes.data() + nRead, static_cast<UINT>(bytes.size() - nRead));
            if (n == 0)
                break;
            nRead += n;
        }
        std::u16string text;
        text.reserve(nRead / 2);
        for (UINT i = 0; i + 1 < nRead; i += 2)
            text.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
        return CString(text.c_str(), static_cast<int>(text.size()));
    } catch (CException* e) {
        e->Delete();
        file.Abort();
        return CString(pszDefault ? pszDefault : u"");
    }
}
