/*
 * Stores interface dictionaries as one file per language and hands a loaded one to the
 * application. A file has a header stream with version, date and language number and a separate
 * data stream with the dictionary, so its language and age can be checked without reading the
 * texts. BuildCache writes both streams to a temporary file and then moves it into place;
 * LoadLanguage looks in the user's folder first and in the program's folder next. LoadLangHeader
 * leaves its results in m_nLangID and m_date, which GetLangID and BuildCache use right after the
 * call.
 */
#include "pelmarlib/config/CLangCache.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/app/CxNdxFile.h"
#include "pelmarlib/core/FolderMacros.h"
#include "platform/base/archive/CArchive.h"
#include "platform/base/except/Exception.h"
#include "platform/base/fs/FileApi.h"
#include "platform/base/fs/FindFile.h"

namespace {

// File names are appended directly, so the closing backslash is required.
constexpr LPCTSTR kUserFolder = u"%AppData%\\Lngs\\";
constexpr LPCTSTR kModuleFolder = u"%ModulePath%\\Lngs\\";
constexpr LPCTSTR kHeaderStream = u"Header";
constexpr LPCTSTR kDataStream = u"Data";
constexpr int kDataLevel = 5;

// The two failures are kept apart because LoadLanguage deletes a damaged file but leaves one that
// merely could not be opened, for instance because it is in use.
enum class ReadResult { ok, unopened, damaged };

ReadResult ReadDictionaryFrom(LPCTSTR pszPath, CMapStringToString& map) {
    CxNdxFile file;
    if (!file.Open(pszPath, TRUE, FALSE))
        return ReadResult::unopened;
    CArchive* pArchive = file.OpenArchive(kDataStream, TRUE, TRUE, 0);
    if (pArchive == nullptr)
        return ReadResult::unopened;
    try {
        map.Serialize(*pArchive);
    } catch (CException* e) {
        e->Delete();
        // The failure may come halfway through, so the entries read so far are dropped.
        map.RemoveAll();
        return ReadResult::damaged;
    }
    file.CloseArchive();
    return ReadResult::ok;
}

// The folder with its macro expanded; empty when the macro cannot be had, so that nothing is read,
// deleted or made in a folder named after the unexpanded macro under the current one.
CString ExpandedFolder(LPCTSTR pszFolder) {
    BOOL bResolved = FALSE;
    const CString folder = ReplaceFolderNames(pszFolder, &bResolved);
    return bResolved ? folder : CString();
}

// The first file of the folder that matches the mask, in the order the folder lists them.
CString FirstFile(const CString& folder, LPCTSTR pszMask) {
    WIN32_FIND_DATA data{};
    HANDLE hFind = FindFirstFile(folder + pszMask, &data);
    if (hFind == INVALID_HANDLE_VALUE)
        return CString();
    CString found;
    do {
        // A folder whose name matches the mask is passed over.
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            found = folder + data.cFileName;
            break;
        }
    } while (FindNextFile(hFind, &data));
    FindClose(hFind);
    return found;
}

// The decimal number a file name begins with, or -1 when it begins with none (or one too large).
int LeadingNumber(LPCTSTR pszName) {
    // "1049.xlng" gives 1, 10, 104, 1049 and stops at the dot; ".xlng" leaves -1. The wider type
    // holds the value that exceeds the int range long enough for the check: 2147483648 returns -1.
    long long n = -1;
    for (LPCTSTR p = pszName; *p >= u'0' && *p <= u'9'; ++p) {
        n = (n < 0 ? 0 : n) * 10 + (*p - u'0');
        if (n > 0x7FFFFFFF)
            return -1;
    }
    return static_cast<int>(n);
}

} // namespace

// Language 1049 gives "1049.xlng" after the folder. GetLangList relies on the name beginning with
// the number.
CString CLangCache::FileName(LPCTSTR pszFolder, int nLangID) {
    CString name;
    name.Format(u"%s%d.xlng", pszFolder, nLangID);
    return name;
}

// The number is reset first, so a failure leaves -1 and not the language of an earlier file.
// m_date is not reset and belongs to this file only after TRUE. Both are set only once both have
// been read, and a header of another version counts as a failure.
BOOL CLangCache::LoadLangHeader(LPCTSTR pszPath) {
    m_nLangID = -1;
    CxNdxFile file;
    if (!file.Open(pszPath, TRUE, FALSE))
        return FALSE;
    CArchive* pArchive = file.OpenArchive(kHeaderStream, TRUE, FALSE, 0);
    if (pArchive == nullptr)
        return FALSE;
    try {
        LONG nVersion = 0;
        *pArchive >> nVersion;
        if (nVersion == kHeaderVersion) {
            COleDateTime date;
            LONG nLangID = -1;
            *pArchive >> date;
            *pArchive >> nLangID;
            m_date = date;
            m_nLangID = nLangID;
        }
    } catch (CException* e) {
        e->Delete();
    }
    return m_nLangID != -1;
}

int CLangCache::GetLangID(LPCTSTR pszPath) {
    return LoadLangHeader(pszPath) ? m_nLangID : -1;
}

// Lists the user's folder only; the languages in the program's folder are not included.
BOOL CLangCache::GetLangList(CxArray<int>& ids) {
    ids.RemoveAll();
    const CString folder = ExpandedFolder(kUserFolder);
    if (folder.IsEmpty())
        return FALSE;
    WIN32_FIND_DATA data{};
    HANDLE hFind = FindFirstFile(folder + u"*.xlng", &data);
    if (hFind != INVALID_HANDLE_VALUE) {
        do {
            // In a do loop, continue goes on to the condition, so FindNextFile still advances.
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
                continue;
            const int nNamed = LeadingNumber(data.cFileName);
            // A file renamed by hand is not taken for the language its name claims.
            if (nNamed >= 0 && GetLangID(folder + data.cFileName) == nNamed)
                ids.Add(nNamed);
        } while (FindNextFile(hFind, &data));
        FindClose(hFind);
    }
    return ids.GetSize() > 0;
}

// Unlike LoadLanguage, this leaves a damaged file in place.
BOOL CLangCache::ReadDictionary(LPCTSTR pszPath, CMapStringToString& map) {
    return ReadDictionaryFrom(pszPath, map) == ReadResult::ok;
}

// Language -1 takes the first file found. If the user's folder offers no file, the function calls
// itself once for the program's folder, where a second miss ends with FALSE. A file that is found
// but cannot be read does not lead to that second search.
BOOL CLangCache::LoadLanguage(int nLangID, BOOL bModuleFolder) {
    const CString folder = ExpandedFolder(bModuleFolder ? kModuleFolder : kUserFolder);
    CString path;
    if (folder.IsEmpty())
        path.Empty(); // an unknown user's folder: the program's one
    else if (nLangID == -1)
        path = FirstFile(folder, u"*.xlng");
    else if (const CString named = FileName(folder, nLangID); isFile(named))
        path = named;
    if (path.IsEmpty())
        return bModuleFolder ? FALSE : LoadLanguage(nLangID, TRUE);

    // Reading into a local map keeps the application's present dictionary in use when the file
    // fails.
    CMapStringToString map(10);
    switch (ReadDictionaryFrom(path, map)) {
    case ReadResult::unopened:
        return FALSE;
    case ReadResult::damaged:
        // The next build writes it again.
        DeleteFile(path);
        return FALSE;
    case ReadResult::ok:
        break;
    }
    if (g_pThisAPP == nullptr)
        return FALSE;
    g_pThisAPP->SetDictionary(&map);
    return TRUE;
}

// TRUE means that a file for the language is in place, whether newly written or kept. A null
// dictionary is written as an empty one.
BOOL CLangCache::BuildCache(const CMapStringToString* pDictionary, int nLangID, const COleDateTime& date,
                            BOOL bKeepExisting) {
    const CString folder = ExpandedFolder(kUserFolder);
    if (folder.IsEmpty())
        return FALSE;
    CreatePath(folder);
    const CString path = FileName(folder, nLangID);

    // A file dated the same as or later than the given date is kept; an older one is kept only
    // with bKeepExisting. An invalid given date skips this test, so the file is rebuilt even with
    // bKeepExisting.
    if (LoadLangHeader(path) && date.GetStatus() == COleDateTime::valid) {
        const bool bUpToDate = m_date.GetStatus() == COleDateTime::valid && (date < m_date || date == m_date);
        if (bUpToDate || bKeepExisting)
            return TRUE;
    }

    // The temporary file lies in the same folder, so the later move is a plain rename, and its
    // ending keeps it out of searches for "*.xlng".
    const CString temp = path + u".tmp";
    bool bOk = false;
    {
        // A temporary file left by an interrupted build would make the creation fail.
        DeleteFile(temp);
        CxNdxFile file;
        if (!file.Open(temp, FALSE, TRUE))
            return FALSE;
        try {
            CArchive* pData = file.OpenArchive(kDataStream, FALSE, TRUE, kDataLevel);
            if (pData != nullptr) {
                CMapStringToString empty(10);
                // Serialize serves both directions and so is not const; while storing it only
                // reads the map.
                const_cast<CMapStringToString*>(pDictionary != nullptr ? pDictionary : &empty)
                    ->Serialize(*pData);
                // The data stream must be closed successfully before the header is begun. The
                // header's fields follow the order in which LoadLangHeader reads them.
                if (file.CloseArchive()) {
                    CArchive* pHeader = file.OpenArchive(kHeaderStream, FALSE, FALSE, 0);
                    if (pHeader != nullptr) {
                        *pHeader << static_cast<LONG>(kHeaderVersion);
                        *pHeader << date;
                        *pHeader << static_cast<LONG>(nLangID);
                        bOk = file.CloseArchive() != FALSE;
                    }
                }
            }
        } catch (CException* e) {
            e->Delete();
            bOk = false;
        }
        file.Close();
    }
    // The move comes after the file is closed. Until it succeeds the previous language file stays
    // untouched, and after any failure only the temporary file is removed.
    if (bOk && !MoveFileEx(temp, path, MOVEFILE_REPLACE_EXISTING))
        bOk = false;
    if (!bOk)
        DeleteFile(temp);
    return bOk ? TRUE : FALSE;
}
