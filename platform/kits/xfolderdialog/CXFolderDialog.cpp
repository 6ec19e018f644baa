/*
 * Fills a BROWSEINFOW from the constructor's values and the title, runs the shell's folder browser
 * and turns the chosen item into a path. The path is stored only on success, so after IDCANCEL
 * GetPath still gives the previous choice.
 */
#include "platform/kits/xfolderdialog/CXFolderDialog.h"

#include "platform/win/WinApi.h"
#include "platform/win/dialogs/FileDialogs.h"

namespace {

// Selects the initial folder once the browser's window is there.
int CALLBACK SelectInitial(HWND hwnd, UINT uMsg, LPARAM, LPARAM lpData) {
    if (uMsg == BFFM_INITIALIZED && lpData != 0)
        ::SendMessage(hwnd, BFFM_SETSELECTIONW, TRUE, lpData);
    return 0;
}

} // namespace

CXFolderDialog::CXFolderDialog(LPCTSTR lpszInitialFolder, DWORD dwFlags, CWnd* pParentWnd)
    : m_sInitial(lpszInitialFolder != nullptr ? lpszInitialFolder : u""), m_dwFlags(dwFlags),
      m_pParent(pParentWnd) {}

INT_PTR CXFolderDialog::DoModal() {
    TCHAR name[MAX_PATH] = {};
    BROWSEINFOW info{};
    info.hwndOwner = m_pParent != nullptr ? m_pParent->GetSafeHwnd() : nullptr;
    info.pszDisplayName = name;
    info.lpszTitle = m_sTitle.IsEmpty() ? nullptr : m_sTitle.GetString();
    info.ulFlags = m_dwFlags | BIF_RETURNONLYFSDIRS;
    info.lpfn = SelectInitial;
    // SelectInitial reads this pointer while the browser runs, so the string has to stay unchanged
    // until the call returns.
    info.lParam = m_sInitial.IsEmpty() ? 0 : reinterpret_cast<LPARAM>(m_sInitial.GetString());
    PIDLIST_ABSOLUTE pidl = SHBrowseForFolderW(&info);
    if (pidl == nullptr)
        return IDCANCEL;
    TCHAR path[MAX_PATH] = {};
    const BOOL bPath = SHGetPathFromIDListW(pidl, path);
    // The caller owns the item list, so it is freed before the conversion result is tested.
    CoTaskMemFree(pidl);
    if (!bPath)
        return IDCANCEL;
    m_sPath = path;
    return IDOK;
}
