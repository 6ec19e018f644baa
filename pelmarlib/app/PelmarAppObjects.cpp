// The object store: serialisable objects in block containers, with their name, format and header.

#include "pelmarlib/app/PelmarApp.h"

#include "pelmarlib/app/CxNdxFile.h"
#include "pelmarlib/core/CStringVars.h"
#include "pelmarlib/core/FolderMacros.h"
#include "platform/base/archive/CArchive.h"
#include "platform/base/except/Exception.h"
#include "platform/base/fs/FileApi.h"
#include "platform/base/fs/FindFile.h"

#include <memory>

namespace {

// The format SaveObject writes and the highest that LoadObject accepts.
constexpr LONG kObjectFormat = 2;
constexpr int kLevel = 5;

// The doubled percent signs survive Format as single ones: "%%AppData%%\\data\\%s" with "a.dat"
// becomes "%AppData%\data\a.dat", whose folder name is then replaced. pbResolved, if given,
// receives whether that worked.
CString ExpandedPath(LPCWSTR pszFormat, LPCTSTR pszName, BOOL* pbResolved = nullptr) {
    CString path;
    path.Format(pszFormat, pszName ? pszName : u"");
    return ReplaceFolderNames(path, pbResolved);
}

} // namespace

// Writes the version, the name and, if pVars is given, the header variables, each into a block of
// its own. One block is closed before the next is opened, and a failed close counts as a failed
// save.
BOOL CPelmarApp::SaveHeader(CxNdxFile* pFile, LPCTSTR pszName, LONG nVersion, CStringVars* pVars) {
    if (pFile == nullptr)
        return FALSE;
    try {
        CArchive* pArchive = pFile->OpenArchive(u"dbxVersion", FALSE, FALSE, 0);
        if (pArchive == nullptr)
            return FALSE;
        *pArchive << nVersion;
        if (!pFile->CloseArchive())
            return FALSE;
        pArchive = pFile->OpenArchive(u"dbxName", FALSE, FALSE, 0);
        if (pArchive == nullptr)
            return FALSE;
        *pArchive << CString(pszName ? pszName : u"");
        if (!pFile->CloseArchive())
            return FALSE;
        if (pVars != nullptr) {
            pArchive = pFile->OpenArchive(u"dbxHeader", FALSE, TRUE, kLevel);
            if (pArchive == nullptr)
                return FALSE;
            pArchive->WriteObject(pVars);
            if (!pFile->CloseArchive())
                return FALSE;
        }
    } catch (CException* e) {
        e->Delete();
        // Closes the block that was open when the exception came, so the container is not left
        // with it.
        pFile->CloseArchive();
        return FALSE;
    }
    return TRUE;
}

// Writes the header blocks first and then the object into "dbxData". An existing file is moved
// aside before the new one is made, so after a failed save the former content is found only in the
// .bak file.
BOOL CPelmarApp::SaveObject(LPCTSTR pszName, CObject* pObject, BOOL bFullPath, CStringVars* pHeader) {
    BOOL bResolved = TRUE;
    const CString path = bFullPath ? ReplaceFolderNames(pszName, &bResolved)
                                   : ExpandedPath(u"%%AppData%%\\data\\%s", pszName, &bResolved);
    // A folder that cannot be had would put the file (and its folders) into the current folder.
    if (!bResolved)
        return FALSE;
    CreatePath(GetFolderPath(path));
    // A new container cannot be made over an existing file, and the old one is kept as the backup.
    if (isFile(path)) {
        const CString backup = path + u".bak";
        // MoveFile does not replace an existing target, so the previous backup has to go first.
        DeleteFile(backup);
        MoveFile(path, backup);
    }
    CxNdxFile file;
    if (!file.Open(path, FALSE, TRUE))
        return FALSE;
    if (!SaveHeader(&file, pszName, kObjectFormat, pHeader))
        return FALSE;
    CArchive* pArchive = file.OpenArchive(u"dbxData", FALSE, TRUE, kLevel);
    if (pArchive == nullptr)
        return FALSE;
    BOOL bSaved = TRUE;
    try {
        pArchive->WriteObject(pObject);
    } catch (CException* e) {
        // An object that could not be written all is no saved object.
        e->Delete();
        bSaved = FALSE;
    }
    // CloseArchive stands first in the condition so that it runs even when the write has failed.
    bSaved = file.CloseArchive() && bSaved;
    file.Close();
    return bSaved;
}

// Reads the blocks in the order SaveHeader writes them. A null pVars ends after the name, with
// success.
BOOL CPelmarApp::LoadHeader(CxNdxFile* pFile, LPCTSTR pszName, CStringVars* pVars) {
    if (pFile == nullptr)
        return FALSE;
    try {
        CArchive* pArchive = pFile->OpenArchive(u"dbxVersion", TRUE, FALSE, 0);
        if (pArchive == nullptr)
            return FALSE;
        LONG nVersion = 0;
        *pArchive >> nVersion;
        pFile->CloseArchive();

        pArchive = pFile->OpenArchive(u"dbxName", TRUE, FALSE, 0);
        if (pArchive == nullptr)
            return FALSE;
        CString sName;
        *pArchive >> sName;
        pFile->CloseArchive();
        // A different name is only reported; reading goes on and can still succeed.
        if (sName != CString(pszName ? pszName : u""))
            AddErrorMessage(TranslateString(u"Название объекта отличается", u"CPelmarApp::LoadHeader", TRUE),
                            0);
        if (pVars == nullptr)
            return TRUE;

        pArchive = pFile->OpenArchive(u"dbxHeader", TRUE, TRUE, kLevel);
        if (pArchive == nullptr)
            return FALSE;
        // Holds whatever object comes out of the block, so it is freed also when it turns out not
        // to be a CStringVars.
        std::unique_ptr<CObject> pHeader(pArchive->ReadObject(RUNTIME_CLASS(CStringVars)));
        pFile->CloseArchive();
        auto* pStored = dynamic_cast<CStringVars*>(pHeader.get());
        if (pStored == nullptr)
            return FALSE;
        // The stored variables and objects are merged into those the caller already has, rather
        // than handed over as a new object.
        pVars->Copy(pStored, CStringVars::mergeVars | CStringVars::mergeObjects);
    } catch (CException* e) {
        e->Delete();
        pFile->CloseArchive();
        return FALSE;
    }
    return TRUE;
}

// Finds the file, checks its version, reads the header if asked for, and then the object. A
// returned object and a header given through ppHeader belong to the caller. Null stands for a
// missing file as well as for a failed load.
CObject* CPelmarApp::LoadObject(LPCTSTR pszName, CRuntimeClass* pClass, BOOL bFullPath,
                                CStringVars** ppHeader, BOOL bHeaderOnly) {
    CString path;
    if (bFullPath) {
        path = pszName ? pszName : u"";
    } else {
        // What SaveObject wrote first, then where installed and hand-placed files lie.
        for (LPCWSTR pszFolder :
             {u"%%AppData%%\\data\\%s", u"%%AppData%%\\%s", u"%%ModulePath%%\\data\\%s"}) {
            // If no folder has the file, the last candidate remains in path and the check below
            // returns null.
            path = ExpandedPath(pszFolder, pszName);
            if (isFileExist(path))
                break;
        }
    }
    // A missing object file is no error: the caller makes the object anew.
    if (!isFile(path))
        return nullptr;

    CxNdxFile file;
    if (!file.Open(path, TRUE, TRUE))
        return nullptr;
    CObject* pResult = nullptr;
    try {
        bool bFailed = false;
        LONG nVersion = 0;
        if (CArchive* pArchive = file.OpenArchive(u"dbxVersion", TRUE, FALSE, 0)) {
            *pArchive >> nVersion;
            file.CloseArchive();
            // Formats 1 and 2 are accepted; another number is reported and stops the object from
            // being read.
            if (nVersion < 1 || nVersion > kObjectFormat) {
                AddErrorMessage(
                    TranslateString(u"Версия файла не поддерживается", u"CPelmarApp::LoadObject", TRUE), 0);
                bFailed = true;
            }
        } else {
            bFailed = true;
        }
        if (!bFailed) {
            // The name is read but not compared here; a file without this block is refused.
            if (CArchive* pArchive = file.OpenArchive(u"dbxName", TRUE, FALSE, 0)) {
                CString sName;
                *pArchive >> sName;
                file.CloseArchive();
            } else {
                bFailed = true;
            }
        }
        // Only format 2 is asked for a header. If the caller wants it and it cannot be read, the
        // object is not loaded either.
        if (nVersion == 2 && ppHeader != nullptr && !bFailed) {
            if (CArchive* pArchive = file.OpenArchive(u"dbxHeader", TRUE, TRUE, kLevel)) {
                // The header is a CStringVars whatever class the stored object has.
                CObject* pHeader = nullptr;
                // A failure in the header is caught here, so the block is still closed below and
                // the caller's pointer is set to null.
                try {
                    pHeader = pArchive->ReadObject(RUNTIME_CLASS(CStringVars));
                } catch (CException* e) {
                    e->Delete();
                }
                file.CloseArchive();
                auto* pVars = dynamic_cast<CStringVars*>(pHeader);
                if (pVars == nullptr) {
                    // An object of another class cannot be handed out as the header, so it is
                    // freed here.
                    delete pHeader;
                    bFailed = true;
                }
                *ppHeader = pVars;
            } else {
                bFailed = true;
            }
        }
        // In this mode the return value and *ppHeader are the same object, which must be deleted
        // only once.
        if (bHeaderOnly && ppHeader != nullptr)
            return *ppHeader;
        if (!bFailed) {
            if (CArchive* pArchive = file.OpenArchive(u"dbxData", TRUE, TRUE, kLevel)) {
                pResult = pArchive->ReadObject(pClass);
                file.CloseArchive();
            }
        }
    } catch (CException* e) {
        e->Delete();
        file.CloseArchive();
        // Not null only if the exception came from closing the block after the object had been
        // read.
        delete pResult;
        return nullptr;
    }
    file.Close();
    return pResult;
}

// Fills the map with lower-case file names as keys and full paths as values. The map is not
// emptied first, so the returned count includes entries that were there before.
int CPelmarApp::FindObjects(CMapStringToString& map, LPCTSTR pszMask) {
    // The user's folder last, so its files replace installed ones of the same name.
    for (LPCWSTR pszFormat : {u"%%ModulePath%%\\data\\%s", u"%%AppData%%\\data\\%s"}) {
        const CString pattern = ExpandedPath(pszFormat, pszMask);
        // The search yields bare file names, so the folder is kept aside to build full paths.
        const CString folder = GetFolderPath(pattern);
        WIN32_FIND_DATA data{};
        HANDLE hFind = FindFirstFile(pattern, &data);
        // A folder that is missing or has no match is simply skipped.
        if (hFind == INVALID_HANDLE_VALUE)
            continue;
        do {
            const CString name(data.cFileName);
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || name == u"." || name == u"..")
                continue;
            CString key = name;
            key.MakeLower();
            // With "Report.dat" in both folders the key "report.dat" ends up with the path under
            // AppData, which is searched second.
            map.SetAt(key, folder + u"\\" + name);
        } while (FindNextFile(hFind, &data));
        FindClose(hFind);
    }
    return static_cast<int>(map.GetCount());
}
