#include "pelmarlib/html/ReportExport.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/FolderMacros.h"
#include "pelmarlib/core/TextFile.h"
#include "platform/base/file/CFile.h"
#include "platform/base/fs/CFileFind.h"
#include "platform/base/fs/FileApi.h"

#include <mutex>

CString GetReportExportFolder() {
    BOOL bResolved = FALSE;
    CString folder = ReplaceFolderNames(u"%AppData%", &bResolved);
    // Without the user's folder there is no private place: no folder rather than a stray one here.
    if (!bResolved || folder.IsEmpty())
        return CString();
    if (folder[folder.GetLength() - 1] != u'\\')
        folder += u"\\";
    folder += u"ReportExports\\";
    platform::MakeFolderPrivate(folder);
    return folder;
}

CString WriteReportExportFile(LPCTSTR pszPrefix, LPCTSTR pszExtension, const CString& sText) {
    if (g_pThisAPP == nullptr)
        return CString();
    // What an earlier run could not remove (it ended abnormally) goes before this run's first file.
    static std::once_flag s_cleaned;
    std::call_once(s_cleaned, RemoveReportExportLeftovers);
    CString folder = GetReportExportFolder();
    folder.TrimRight(u'\\');
    CFile* pFile = folder.IsEmpty() ? nullptr : g_pThisAPP->OpenTempFile(pszPrefix, pszExtension, folder);
    if (pFile == nullptr) {
        CString message;
        message.Format(g_pThisAPP->TranslateString(u"Ошибка создания временного файла отчета в папке '%s'",
                                                   u"msgReportExportFile"),
                       folder.IsEmpty() ? u"%AppData%" : folder.GetString());
        g_pThisAPP->AddErrorMessage(message);
        return CString();
    }
    // Private before the first byte of the report is written.
    const CString path = pFile->GetFilePath();
    platform::MakeFilePrivate(path);
    const BOOL bWritten = file_put_contents(*pFile, sText, TRUE); // closes the file
    g_pThisAPP->CloseTempFile(pFile, FALSE);
    if (!bWritten) {
        CString message;
        message.Format(g_pThisAPP->TranslateString(u"Ошибка записи файла '%s'", u"msgReportExportWrite"),
                       path.GetString());
        g_pThisAPP->AddErrorMessage(message);
        return CString();
    }
    return path;
}

BOOL OpenReportExportFile(const CString& sPath, LPCTSTR pszProgram) {
    if (g_pThisAPP == nullptr || sPath.IsEmpty())
        return FALSE;
    // One quoted argument: a path with blanks stays whole.
    return g_pThisAPP->RunFile(pszProgram, u"\"" + sPath + u"\"", u"open");
}

void RemoveReportExportLeftovers() {
    const CString folder = GetReportExportFolder();
    if (folder.IsEmpty())
        return; // never the current folder's files
    CFileFind find;
    BOOL bMore = find.FindFile(folder + u"*");
    while (bMore) {
        bMore = find.FindNextFile();
        if (!find.IsDirectory())
            DeleteFile(find.GetFilePath());
    }
}
