// Temporary files and starting files and programs through the shell.

#include "pelmarlib/app/PelmarApp.h"

#include "pelmarlib/core/CxAppQuery.h"
#include "pelmarlib/core/CxString.h"
#include "pelmarlib/core/FolderMacros.h"
#include "platform/afx/CWnd.h"
#include "platform/base/except/Exception.h"
#include "platform/base/file/CFile.h"
#include "platform/base/fs/FileApi.h"
#include "platform/win/shell/Shell.h"
#include "platform/win/window/WindowPos.h"

#include <algorithm>
#include <ctime>
#include <memory>

namespace {

// A box once the current message is done (nCountdown 1) or at once (0): the desktop has no program
// for the path.
void TellNotOpened(const CString& nativePath, int nCountdown) {
    // Without an application object nothing is queued and the failure goes unreported here.
    CPelmarApp* pApp = g_pThisAPP;
    if (pApp == nullptr)
        return;
    // The text is embedded in a colon-separated query, so it passes through SafeString first.
    pApp->AddAppQuery(u"messagebox:48:" +
                          CxAppQuery::SafeString(CPelmarApp::GetDesktopFailureText(nativePath)),
                      nCountdown);
}

} // namespace

// Installs one handler for failures of the shell layer, or an empty one to switch it off. The
// lambda captures nothing and looks up g_pThisAPP at each failure, so it keeps no pointer to this
// object.
void CPelmarApp::WatchDesktopFailures(BOOL bOn) {
    platform::SetShellFailureHandler(bOn ? platform::ShellFailureHandler([](const CString& nativePath) {
        TellNotOpened(nativePath, 1);
        // Checked again separately because TellNotOpened returns silently when there is no
        // application.
        if (g_pThisAPP != nullptr)
            g_pThisAPP->TellDesktopWatcher(nativePath);
    })
                                         : platform::ShellFailureHandler());
}

// Works without an application object too: the Russian text is then used untranslated.
CString CPelmarApp::GetDesktopFailureText(LPCTSTR pszNativePath) {
    constexpr LPCTSTR kText = u"Не удалось открыть {path}: на рабочем столе нет программы, которая его "
                              u"открывает (для папки это файловый менеджер).";
    CxString text(g_pThisAPP != nullptr
                      ? g_pThisAPP->TranslateString(kText, u"CPelmarApp::OpenOnDesktop", TRUE)
                      : kText);
    // The path goes in after translation, so the text looked up for translation stays the same for
    // each path. A null path becomes an empty string.
    text.ReplaceEx(u"{path}", pszNativePath != nullptr ? pszNativePath : u"");
    return text;
}

// Keyed by the path text, which must equal the text the failure handler reports. A second watch on
// the same path replaces the first callback.
void CPelmarApp::WatchDesktopOpen(const CString& sNativePath, std::function<void()> onFailure) {
    m_desktopWatchers[sNativePath.GetString()] = std::move(onFailure);
}

// Forgetting a path that is not watched does nothing.
void CPelmarApp::ForgetDesktopOpen(const CString& sNativePath) {
    m_desktopWatchers.erase(sNativePath.GetString());
}

// Each watch fires at most once. TRUE means that an entry existed for the path, even if its
// callback was empty.
BOOL CPelmarApp::TellDesktopWatcher(const CString& sNativePath) {
    const auto it = m_desktopWatchers.find(sNativePath.GetString());
    if (it == m_desktopWatchers.end())
        return FALSE;
    // Taken out first: the watcher may watch again or go.
    const std::function<void()> onFailure = std::move(it->second);
    m_desktopWatchers.erase(it);
    if (onFailure)
        onFailure();
    return TRUE;
}

// Joins "t", the application's id in at least four hex digits and the processor clock in hex: id
// 0x1A at clock 1000 gives "t001a3e8".
CString CPelmarApp::GetTempName() {
    CString name;
    name.Format(u"t%04x%x", GetID(), static_cast<UINT>(std::clock()));
    return name;
}

// A null folder means the temporary folder, an empty one gives a path relative to the current
// folder. With prefix "rep" and extension "txt" the name is like "rep(t001a3e8).txt"; without a
// prefix it is "t001a3e8.tmp", the extension defaulting to tmp. The caller gets the open file and
// hands it back through CloseTempFile.
CFile* CPelmarApp::OpenTempFile(LPCTSTR pszPrefix, LPCTSTR pszExtension, LPCTSTR pszFolder) {
    CString path;
    // The system's temporary folder, with its backslash, through the folder macros tests point.
    if (pszFolder == nullptr)
        path = ReplaceFolderNames(u"%temp%");
    else if (*pszFolder != 0)
        path = CString(pszFolder) + u"\\";
    if (pszPrefix != nullptr) {
        path += pszPrefix;
        path += u"(" + GetTempName() + u")";
        // With a prefix there is no default extension: a null one leaves the name without any.
        if (pszExtension != nullptr)
            path += CString(u".") + pszExtension;
    } else {
        path += GetTempName() + u"." + (pszExtension != nullptr ? CString(pszExtension) : CString(u"tmp"));
    }
    auto pFile = std::make_unique<CFile>();
    if (!pFile->Open(path, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive))
        return nullptr;
    // The path is recorded as the file object reports it, because CloseTempFile searches the list
    // with the same call.
    m_tempFiles.push_back(pFile->GetFilePath());
    return pFile.release();
}

// Takes over pFile and deletes the object in both cases. Without bDelete the path is returned and
// the file stays listed, so DeleteTemporaryFiles still removes it later; with bDelete the result
// is an empty string.
CString CPelmarApp::CloseTempFile(CFile* pFile, BOOL bDelete) {
    if (pFile == nullptr)
        return CString();
    // Read before the file is closed and its object deleted, as the path is needed afterwards.
    const CString path = pFile->GetFilePath();
    pFile->Abort(); // closes without throwing: the caller is done with it either way
    delete pFile;
    if (!bDelete)
        return path;
    const auto entry = std::find(m_tempFiles.begin(), m_tempFiles.end(), path);
    // A file that could not be deleted stays listed for another try at program end.
    if (DeleteFile(path) && entry != m_tempFiles.end())
        m_tempFiles.erase(entry);
    return CString();
}

// Each file gets one attempt and the list is emptied whatever the outcome, so a second call does
// not try the same files again.
void CPelmarApp::DeleteTemporaryFiles() {
    for (const CString& path : m_tempFiles)
        DeleteFile(path);
    m_tempFiles.clear();
}

BOOL CPelmarApp::RunFile(LPCTSTR pszFile, LPCTSTR pszParameters, LPCTSTR pszVerb) {
    const HWND hOwner = m_pMainWnd != nullptr ? m_pMainWnd->m_hWnd : nullptr;
    HINSTANCE hResult = nullptr;
    // Only an existing file takes this branch, in which pszParameters is not used. A folder with
    // the same verb goes to the shell directly.
    if (pszVerb != nullptr && CString(pszVerb).CompareNoCase(u"explore") == 0 && isFile(pszFile)) {
        CString parameters;
        parameters.Format(u"/e,\"%s\",/select", pszFile);
        hResult = ShellExecute(hOwner, u"open", u"explorer.exe", parameters, nullptr, SW_SHOWMAXIMIZED);
    } else {
        hResult = ShellExecute(hOwner, pszVerb, pszFile, pszParameters, nullptr, SW_SHOWMAXIMIZED);
    }
    // ShellExecute returns a status in the form of a handle: values above 32 mean success, the
    // rest are error codes.
    return reinterpret_cast<INT_PTR>(hResult) > 32 ? TRUE : FALSE;
}

BOOL CPelmarApp::OpenOnDesktop(LPCTSTR pszPath, BOOL bShowInFolder) {
    const CString path(pszPath != nullptr ? pszPath : u"");
    // A folder, or a path that is no file, is opened itself even when showing in the folder was
    // asked for.
    const bool bInFolder = bShowInFolder && isFile(path);
    const BOOL bOpened = RunFile(path, nullptr, bInFolder ? u"explore" : u"open");
    // The message names what the desktop was asked to open: the containing folder when a file was
    // to be shown there, otherwise the path itself.
    if (!bOpened)
        TellNotOpened(NativePathText(bInFolder ? GetFolderPath(path) : path), 0);
    return bOpened;
}
