/*
 * Runs the worker's loop: SetURL and LoadFiles leave a request under the lock and set the event,
 * and InitInstance wakes and turns to the downloads if any are waiting, otherwise to the list. The
 * list is fetched, parsed and copied into the form; each download goes into a temporary file
 * registered with the form, and PostToForm reports either result. The lock is let go during
 * transfers, so a request can change meanwhile: ListStillWanted ends an outdated list transfer,
 * and the download loop takes its next line from the array as it then stands.
 */
#include "pelmarlib/config/CTrFormBG.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/config/CTrForm.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/core/FolderMacros.h"
#include "pelmarlib/forms/CCoWnd.h"
#include "platform/base/except/Exception.h"
#include "platform/base/file/CFile.h"
#include "platform/base/fs/FileApi.h"
#include "platform/base/sys/LastError.h"
#include "platform/win/WinApi.h"

IMPLEMENT_DYNCREATE(CTrFormBG, CxWinThread)

namespace {

constexpr LPCWSTR kListKey = u"CTrFormBG::OnLoadList";
constexpr LPCWSTR kFilesKey = u"CTrFormBG::OnLoadFiles";

CString Tr(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? CString(g_pThisAPP->TranslateString(pszText, pszKey)) : CString(pszText);
}

void Status(const CString& sText) {
    if (g_pThisAPP != nullptr)
        g_pThisAPP->WriteStatusBar(sText);
}

void AddError(const CString& sText, DWORD dwSysError) {
    if (g_pThisAPP != nullptr)
        g_pThisAPP->AddErrorMessage(sText, dwSysError);
}

// Rounds down: 1023 bytes give 0 and 1536 give 1.
long long WholeKb(long long nBytes) {
    return nBytes / 1024;
}

// Why a transfer failed, in words for the error list (not yet made safe for HTML).
CString FailureText(const trserver::RESULT& result, LPCWSTR pszKey) {
    switch (result.status) {
    case trserver::FETCH::badAddress:
        return Tr(u"Ошибка в строке запроса", pszKey);
    case trserver::FETCH::stalled:
        return Tr(u"Сервер не отвечает", pszKey);
    case trserver::FETCH::tooLarge:
        return Tr(u"Ответ сервера слишком велик", pszKey);
    default:
        return result.sError;
    }
}

} // namespace

// Emptying the downloads is what sends InitInstance to the list, since lines left over would be
// taken first.
void CTrFormBG::SetURL(const CString& sURL) {
    Lock();
    m_downloads.RemoveAll();
    m_sURL = sURL;
    m_hForm = m_pForm != nullptr ? m_pForm->GetSafeHwnd() : nullptr;
    Unlock();
    SetEvent();
}

void CTrFormBG::LoadFiles(const CStringArray& lines) {
    Lock();
    m_downloads.Copy(lines);
    m_hForm = m_pForm != nullptr ? m_pForm->GetSafeHwnd() : nullptr;
    Unlock();
    SetEvent();
}

BOOL CTrFormBG::InitInstance() {
    while (!IsTerminating()) {
        WaitEvent();
        if (IsTerminating())
            break;
        // m_sWorkURL is set only here, so one round keeps one address even if SetURL is called
        // meanwhile.
        Lock();
        m_sWorkURL = m_sURL;
        const bool bDownloads = m_downloads.GetSize() > 0;
        Unlock();
        if (bDownloads)
            OnLoadFiles();
        else
            OnLoadList();
    }
    if (m_pForm != nullptr)
        m_pForm->RemoveLoadedFiles();
    return 0;
}

// Asking for the same address again leaves the running transfer alone, and LoadFiles does not end
// it either, since it leaves m_sURL unchanged.
bool CTrFormBG::ListStillWanted() {
    if (IsTerminating())
        return false;
    Lock();
    const bool bSame = m_sWorkURL == m_sURL;
    Unlock();
    return bSame;
}

void CTrFormBG::PostToForm(WPARAM wParam) {
    Lock();
    const HWND hForm = m_hForm;
    Unlock();
    // Posted rather than sent, so the worker does not wait for the form to handle the message.
    if (hForm != nullptr)
        ::PostMessage(hForm, WM_XCOMMAND, wParam, 0);
}

void CTrFormBG::OnLoadList() {
    Lock();
    const CString requested = m_sURL;
    Unlock();
    CString text;
    text.Format(Tr(u"Подключение к %s", kListKey), requested.GetString());
    Status(text);

    // Tells two failures apart: a stall with 0 bytes read is reported as a failed connection, one
    // after 4096 bytes as damaged data further down.
    long long nReceived = 0;
    // The callbacks have opposite senses: the progress one returns true to go on, the last one
    // returns true to stop.
    const trserver::RESULT result = trserver::Get(
        trserver::ListRequest(m_sWorkURL), m_listLimits,
        [&](long long nBytes) {
            nReceived = nBytes;
            CString progress;
            progress.Format(Tr(u"Прочитано %d кб", kListKey), WholeKb(nBytes));
            Status(progress);
            return ListStillWanted();
        },
        [&] { return !ListStillWanted(); });
    // Another address or the end of the form: the new request is the user's answer, no error.
    if (result.status == trserver::FETCH::cancelled)
        return;
    if (result.status == trserver::FETCH::badAddress) {
        AddError(Tr(u"Ошибка в строке запроса", kListKey), 0);
        return;
    }
    // A transfer that broke off after its first bytes is a damaged list, like one that ended early.
    if (result.status != trserver::FETCH::ok && nReceived == 0) {
        CString error;
        error.Format(Tr(u"Ошибка подключения к серверу:\n\n<b>%s</b>", kListKey),
                     SafeHTML(FailureText(result, kListKey)).GetString());
        AddError(error, 0);
        return;
    }
    Status(Tr(u"Обработка", kListKey));
    CStringArray lines;
    // The form's list is replaced only after the whole body has parsed, so a damaged answer leaves
    // the previous list as it was.
    if (result.status != trserver::FETCH::ok || !trserver::ParseList(result.body, lines)) {
        AddError(Tr(u"Полученные данные содержат ошибку или связь прервана в процессе получения", kListKey),
                 0);
        return;
    }
    if (m_pForm == nullptr)
        return;
    Lock();
    m_pForm->GetServerList().Copy(lines);
    Unlock();
    PostToForm(0);
}

void CTrFormBG::OnLoadFiles() {
    Lock();
    // A new address emptied the downloads after the wake-up: its request stays for the next round.
    if (m_downloads.GetSize() == 0) {
        Unlock();
        return;
    }
    ResetEvent();
    if (m_pForm != nullptr)
        m_pForm->RemoveLoadedFiles();
    // The condition is read with the lock held, and the line is removed before the lock is
    // released. With A and B waiting, A is taken; if LoadFiles then puts in C, the next pass takes
    // C. Removing the first line after the transfer would drop C instead.
    while (m_downloads.GetSize() > 0 && !IsTerminating()) {
        const CString line = m_downloads.GetAt(0);
        m_downloads.RemoveAt(0);
        Unlock();
        LoadFile(line);
        Lock();
    }
    Unlock();
    if (IsTerminating())
        return;
    Status(Tr(u"Обработка", kFilesKey));
    // One message for the whole batch, posted even if some lines failed; the form loads whatever
    // was registered.
    PostToForm(1);
}

void CTrFormBG::LoadFile(const CString& sLine) {
    const CString request = trserver::DownloadRequest(m_sWorkURL, sLine);
    CString text;
    text.Format(Tr(u"Загрузка файла %s", kFilesKey), request.GetString());
    Status(text);
    const trserver::RESULT result = trserver::Get(
        request, m_fileLimits,
        [&](long long nBytes) {
            CString progress;
            progress.Format(Tr(u"Загрузка файла %s, выполнено %d кб", kFilesKey), request.GetString(),
                            WholeKb(nBytes));
            Status(progress);
            return !IsTerminating();
        },
        [&] { return IsTerminating() != FALSE; });
    if (result.status == trserver::FETCH::cancelled)
        return;
    if (result.status != trserver::FETCH::ok) {
        CString error;
        // The message carries markup of its own, so the request and the failure text are escaped
        // before they go in.
        error.Format(Tr(u"Ошибка загрузки файла %s: <b>%s</b>", kFilesKey), SafeHTML(request).GetString(),
                     SafeHTML(FailureText(result, kFilesKey)).GetString());
        AddError(error, 0);
        return;
    }

    const CString folder = ReplaceFolderNames(u"%temp%");
    const CString name = g_pThisAPP != nullptr ? g_pThisAPP->GetTempName() : CString(u"t");
    const CString path = trserver::LocalDownloadPath(folder, name, sLine);
    auto CreateError = [&](DWORD dwError) {
        CString error;
        error.Format(Tr(u"Ошибка создания локального файла\n<b>%s</b>", kFilesKey),
                     SafeHTML(NativePathText(path)).GetString());
        AddError(error, dwError);
    };
    // Without its folder the name would land in the working folder.
    if (folder.IsEmpty()) {
        CreateError(ERROR_PATH_NOT_FOUND);
        return;
    }
    // The temporary folder is shared: never write through a name someone else put there.
    if (::GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES) {
        CreateError(ERROR_FILE_EXISTS);
        return;
    }
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive)) {
        CreateError(::GetLastError());
        return;
    }
    // Close is inside the block because it can fail as well. An empty body leaves a file of zero
    // length, which is still registered.
    try {
        if (!result.body.empty())
            file.Write(result.body.data(), static_cast<UINT>(result.body.size()));
        file.Close();
    } catch (CFileException* e) {
        // The code is copied first, since Delete frees the exception. Abort then closes the
        // exclusively opened file without throwing, which has to happen before DeleteFile can
        // remove it.
        const DWORD dwError = static_cast<DWORD>(e->m_lOsError);
        e->Delete();
        file.Abort();
        ::DeleteFile(path);
        CreateError(dwError);
        return;
    }
    if (m_pForm != nullptr)
        m_pForm->RegisterLoadedFile(path);
    else
        ::DeleteFile(path);
}
