#pragma once
// Compiled language files: one dictionary per language id in "<id>.xlng", an object-store file
// with a plain "Header" stream (version 2, the date, the id) and the map itself in the compressed
// "Data" stream. They are written to "%AppData%\Lngs\" and read from there first and then from
// "%ModulePath%\Lngs\", so the first window is translated before the database is reached.

#include "pelmarlib/core/CxArray.h"
#include "platform/afx/collections/CMapStringToString.h"
#include "platform/base/Types.h"
#include "platform/base/datetime/COleDateTime.h"
#include "platform/base/string/CString.h"

class CLangCache {
public:
    static constexpr LONG kHeaderVersion = 2;

    CLangCache() = default;

    // The ids of the files in the user's folder whose name starts with the id their header holds,
    // in the order the folder lists them; FALSE when there are none.
    BOOL GetLangList(CxArray<int>& ids);
    // The header's language id, or -1 when the header cannot be read.
    int GetLangID(LPCTSTR pszPath);
    // Hands a file's dictionary to the application. nLangID -1 takes the first file the folder
    // lists. A file missing in the user's folder is looked for in the program's; a file whose
    // dictionary cannot be read is deleted.
    BOOL LoadLanguage(int nLangID, BOOL bModuleFolder);
    // Writes the file for the id unless the one there has a header and is not older than the date
    // (or bKeepExisting is set). The file is written under a temporary name and renamed over the
    // old one, so a failed build leaves the old file as it was.
    BOOL BuildCache(const CMapStringToString* pDictionary, int nLangID, const COleDateTime& date,
                    BOOL bKeepExisting);
    // Reads the header into the object; TRUE when it carried a language id.
    BOOL LoadLangHeader(LPCTSTR pszPath);

    // Reads the dictionary of a file; FALSE for a file that cannot be opened or read whole.
    static BOOL ReadDictionary(LPCTSTR pszPath, CMapStringToString& map);
    // The file of a language id in a folder ("<folder>\<id>.xlng").
    static CString FileName(LPCTSTR pszFolder, int nLangID);

    const COleDateTime& GetDate() const { return m_date; }
    int GetHeaderLangID() const { return m_nLangID; }

private:
    COleDateTime m_date;
    int m_nLangID = -1;
};
