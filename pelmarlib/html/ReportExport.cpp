#include "pelmarlib/html/ReportExport.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CxString.h"
#include "pelmarlib/core/FolderMacros.h"
#include "pelmarlib/core/TextFile.h"
#include "platform/base/file/CFile.h"
#include "platform/base/fs/CFileFind.h"
#include "platform/base/fs/FileApi.h"
#include "platform/base/fs/FileLock.h"
#include "platform/base/sys/ThreadId.h"

#include <chrono>
#include <mutex>
#include <set>
#include <string>

namespace {

constexpr LPCTSTR kLockExtension = u".lock";

// The exports folder of the user, with its final backslash; empty when %AppData% is not known.
CString ExportsRoot() {
    BOOL bResolved = FALSE;
    CString folder = ReplaceFolderNames(u"%AppData%", &bResolved);
    // Without the user's folder there is no private place: no folder rather than a stray one here.
    if (!bResolved || folder.IsEmpty())
        return CString();
    if (folder[folder.GetLength() - 1] != u'\\')
        folder += u"\\";
    return folder + u"ReportExports\\";
}

// This run: its name, the exports folder it belongs to and the lock that tells other copies it runs.
struct ExportRun {
    std::mutex lock;
    CString root;
    CString name;
    platform::FileLock held;
    bool cleaned = false;
};

ExportRun& Run() {
    static ExportRun run;
    return run;
}

// Unique across runs, also when a later run gets the same process id.
CString NewRunName() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    CString name;
    name.Format(
        u"%lu-%I64x", static_cast<unsigned long>(::GetCurrentProcessId()),
        static_cast<unsigned long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
    return name;
}

// The run's folder in the root, its lock taken first (so no copy sees the folder without a held
// lock); a new run when the root changed.
CString ClaimRunFolder(const CString& root, bool* pFirstExport = nullptr) {
    ExportRun& run = Run();
    std::lock_guard<std::mutex> hold(run.lock);
    if (run.root != root || run.name.IsEmpty()) {
        run.root = root;
        run.name = NewRunName();
        run.cleaned = false;
        platform::MakeFolderPrivate(root);
        // Without a lock (a file system without locks) the exports still work; another copy may
        // then take them for leftovers.
        run.held.TryAcquire(root + run.name + kLockExtension);
    }
    const CString folder = root + run.name + u"\\";
    platform::MakeFolderPrivate(folder);
    if (pFirstExport != nullptr) {
        *pFirstExport = !run.cleaned;
        run.cleaned = true;
    }
    return folder;
}

CString CurrentRunName() {
    ExportRun& run = Run();
    std::lock_guard<std::mutex> hold(run.lock);
    return run.name;
}

void RemoveFilesOf(const CString& folder) {
    CFileFind find;
    BOOL bMore = find.FindFile(folder + u"*");
    while (bMore) {
        bMore = find.FindNextFile();
        if (!find.IsDirectory())
            DeleteFile(find.GetFilePath());
    }
}

// A run whose lock can be taken has ended: its folder goes, then its lock file, while held.
void RemoveEndedRun(const CString& root, const CString& name) {
    platform::FileLock probe;
    if (!probe.TryAcquire(root + name + kLockExtension))
        return; // it still runs
    RemoveFilesOf(root + name + u"\\");
    RemoveDirectory(root + name);
    DeleteFile(root + name + kLockExtension);
}

// A spreadsheet program reading an HTML page drops the raised look of <sup>, gluing a footnote mark
// to its figure ("12.2026" and "2" become the number 12.20262). Marks of digits become superscript
// characters, which every program keeps as text; other raised text stays as it is.
CString SuperscriptMarks(const CString& sHtml) {
    static constexpr char16_t kDigits[] = u"\u2070\u00B9\u00B2\u00B3\u2074\u2075\u2076\u2077\u2078\u2079";
    CString out;
    int nFrom = 0;
    for (;;) {
        const int nOpen = sHtml.Find(u"<sup>", nFrom);
        const int nClose = nOpen < 0 ? -1 : sHtml.Find(u"</sup>", nOpen + 5);
        if (nClose < 0)
            break;
        const CString mark = sHtml.Mid(nOpen + 5, nClose - nOpen - 5);
        bool bDigits = !mark.IsEmpty();
        CString raised;
        for (int i = 0; bDigits && i < mark.GetLength(); ++i) {
            const char16_t c = mark[i];
            if (c >= u'0' && c <= u'9')
                raised += kDigits[c - u'0'];
            else if (c == u',' || c == u' ')
                raised += c;
            else
                bDigits = false;
        }
        out += sHtml.Mid(nFrom, nOpen - nFrom);
        out += bDigits ? raised : sHtml.Mid(nOpen, nClose + 6 - nOpen);
        nFrom = nClose + 6;
    }
    return out + sHtml.Mid(nFrom);
}

} // namespace

CString GetReportExportFolder() {
    const CString root = ExportsRoot();
    return root.IsEmpty() ? CString() : ClaimRunFolder(root);
}

CString WriteReportExportFile(LPCTSTR pszPrefix, LPCTSTR pszExtension, const CString& sText) {
    if (g_pThisAPP == nullptr)
        return CString();
    // What an earlier run could not remove (it ended abnormally) goes before this run's first file.
    const CString root = ExportsRoot();
    bool bFirstExport = false;
    CString folder = root.IsEmpty() ? CString() : ClaimRunFolder(root, &bFirstExport);
    if (bFirstExport)
        RemoveReportExportLeftovers();
    folder.TrimRight(u'\\');
    CFile* pFile = folder.IsEmpty() ? nullptr : g_pThisAPP->OpenTempFile(pszPrefix, pszExtension, folder);
    if (pFile == nullptr) {
        CString message;
        message.Format(g_pThisAPP->TranslateString(u"Ошибка создания временного файла отчета в папке '%s'",
                                                   u"msgReportExportFile"),
                       folder.IsEmpty() ? u"%AppData%" : NativePathText(folder).GetString());
        g_pThisAPP->AddErrorMessage(message);
        return CString();
    }
    // Private before the first byte of the report is written.
    const CString path = pFile->GetFilePath();
    platform::MakeFilePrivate(path);
    const bool bPage = pszExtension != nullptr && CString(pszExtension).CompareNoCase(u"html") == 0;
    const BOOL bWritten =
        file_put_contents(*pFile, bPage ? SuperscriptMarks(sText) : sText, TRUE); // closes the file
    g_pThisAPP->CloseTempFile(pFile, FALSE);
    if (!bWritten) {
        CString message;
        message.Format(g_pThisAPP->TranslateString(u"Ошибка записи файла '%s'", u"msgReportExportWrite"),
                       NativePathText(path).GetString());
        g_pThisAPP->AddErrorMessage(message);
        return CString();
    }
    return path;
}

BOOL OpenReportExportFile(const CString& sPath, LPCTSTR pszProgram) {
    if (g_pThisAPP == nullptr || sPath.IsEmpty())
        return FALSE;
    // One quoted argument: a path with blanks stays whole.
    if (g_pThisAPP->RunFile(pszProgram, u"\"" + sPath + u"\"", u"open"))
        return TRUE;
    // The desktop has no program for it: the user learns where the report was written.
    CxString message(g_pThisAPP->TranslateString(
        u"Не удалось открыть отчет {path}: на рабочем столе нет программы, которая его открывает.",
        u"OpenReportExportFile", TRUE));
    message.ReplaceEx(u"{path}", NativePathText(sPath).GetString());
    g_pThisAPP->AddErrorMessage(message);
    return FALSE;
}

void CReportHandOff::Watch(const CString& sPath, std::function<void(const CString& sFailure)> onFailure) {
    Forget();
    if (g_pThisAPP == nullptr || sPath.IsEmpty())
        return;
    m_sNative = NativePathText(sPath);
    const CString native = m_sNative;
    g_pThisAPP->WatchDesktopOpen(native, [this, native, onFailure = std::move(onFailure)] {
        m_sNative.Empty();
        if (onFailure)
            onFailure(CPelmarApp::GetDesktopFailureText(native));
    });
}

void CReportHandOff::Forget() {
    if (!m_sNative.IsEmpty() && g_pThisAPP != nullptr)
        g_pThisAPP->ForgetDesktopOpen(m_sNative);
    m_sNative.Empty();
}

void RemoveReportExportLeftovers() {
    const CString root = ExportsRoot();
    if (root.IsEmpty())
        return;           // never the current folder's files
    ClaimRunFolder(root); // this run's lock is held before any other is looked at
    const CString own = CurrentRunName();
    std::set<std::u16string> runs;
    CFileFind find;
    BOOL bMore = find.FindFile(root + u"*");
    while (bMore) {
        bMore = find.FindNextFile();
        if (find.IsDots())
            continue;
        CString name = find.GetFileName();
        if (find.IsDirectory()) {
            runs.insert(name.GetString());
        } else if (name.GetLength() > 5 && name.Right(5).CompareNoCase(kLockExtension) == 0) {
            runs.insert(name.Left(name.GetLength() - 5).GetString());
        } else {
            DeleteFile(find.GetFilePath()); // an export of a run from before the runs' folders
        }
    }
    find.Close();
    for (const std::u16string& name : runs) {
        if (CString(name.c_str()).CompareNoCase(own) != 0)
            RemoveEndedRun(root, name.c_str());
    }
}

void pelmar_detail::EndReportExportRun() {
    ExportRun& run = Run();
    std::lock_guard<std::mutex> hold(run.lock);
    run.held.Release();
    run.name.Empty();
    run.root.Empty();
}
