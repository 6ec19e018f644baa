/*
 * Runs the open or save picker and reads the choice back as paths. The constructor points m_ofn at
 * the object's own buffers, DoModal runs the picker, and the hook binds the object to the hook
 * window while the picker is open. m_hWnd then tells the getters where to look: when set, they ask
 * the running picker by message; when null, they take the paths from m_ofn.lpstrFile.
 */
#include "platform/afx/CFileDialog.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CFileDialog, CDialog)

namespace {
// The dialog whose picker is being made on this thread; its hook window takes it.
thread_local CFileDialog* t_pOpening = nullptr;
} // namespace

// The hook of the framework's pickers: binds the dialog object to the hook window; the messages go
// through its message map from then on.
UINT_PTR CALLBACK AfxFileDialogHook(HWND hDlg, UINT message, WPARAM, LPARAM) {
    if (message != WM_INITDIALOG) {
        return 0;
    }
    CFileDialog* pDlg = t_pOpening;
    // An object that already has a window is not bound a second time.
    if (pDlg == nullptr || pDlg->m_hWnd != nullptr || !pDlg->SubclassWindow(hDlg)) {
        return 0;
    }
    return static_cast<UINT_PTR>(pDlg->OnInitDialog());
}

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                         LPCTSTR lpszFilter, CWnd* pParentWnd, DWORD /*dwSize*/, BOOL /*bVistaStyle*/)
    : m_bOpenFileDialog(bOpenFileDialog) {
    m_pParentWnd = pParentWnd;
    m_ofn.lStructSize = sizeof(m_ofn);
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = MAX_PATH;
    m_ofn.Flags = dwFlags | OFN_EXPLORER | OFN_ENABLEHOOK;
    m_ofn.lpfnHook = &AfxFileDialogHook;
    m_ofn.nFilterIndex = 1;
    if (lpszDefExt != nullptr) {
        m_strDefExt = lpszDefExt;
        m_ofn.lpstrDefExt = m_strDefExt.c_str();
    }
    if (lpszFileName != nullptr) {
        const std::u16string name(lpszFileName);
        // Leaves room for the NUL: a longer name is cut to MAX_PATH - 1 characters.
        const size_t n = std::min<size_t>(name.size(), MAX_PATH - 1);
        std::copy_n(name.begin(), n, m_szFileName);
        m_szFileName[n] = u'\0';
    }
    if (lpszFilter != nullptr) {
        m_strFilter = lpszFilter;
        // "Texts (*.txt)|*.txt||" becomes the description and the pattern with a NUL after each;
        // the trailing NULs are then stripped and exactly two put back, which marks the end of the
        // list.
        std::replace(m_strFilter.begin(), m_strFilter.end(), u'|', u'\0');
        // Pairs end with two NULs whether or not the text ended with "||".
        while (!m_strFilter.empty() && m_strFilter.back() == u'\0') {
            m_strFilter.pop_back();
        }
        m_strFilter.append(2, u'\0');
        m_ofn.lpstrFilter = m_strFilter.c_str();
    }
}

INT_PTR CFileDialog::DoModal() {
    m_ofn.hwndOwner = PreModal();
    // The former value is put back afterwards, so a picker opened from within another one on this
    // thread does not lose the outer dialog.
    CFileDialog* saved = t_pOpening;
    t_pOpening = this;
    const BOOL ok = m_bOpenFileDialog ? ::GetOpenFileNameW(&m_ofn) : ::GetSaveFileNameW(&m_ofn);
    t_pOpening = saved;
    // m_hWnd must be null from here on, or the getters would go on asking a picker that is gone
    // instead of reading the buffer.
    if (m_hWnd != nullptr) {
        Detach(); // the picker went without telling its hook window's object
    }
    PostModal();
    return ok ? IDOK : IDCANCEL;
}

bool CFileDialog::HoldsSeveral() const {
    // The character before the first name tells the two forms apart. With the folder C:\docs and
    // the name a.txt, nFileOffset is 8 in both, and index 7 holds a NUL for several files but a
    // backslash for one path. The offset tests keep that index inside the buffer.
    return (m_ofn.Flags & OFN_ALLOWMULTISELECT) != 0 && m_ofn.lpstrFile != nullptr && m_ofn.nFileOffset > 0 &&
           m_ofn.nFileOffset < m_ofn.nMaxFile && m_ofn.lpstrFile[m_ofn.nFileOffset - 1] == u'\0';
}

POSITION CFileDialog::GetStartPosition() const {
    if (m_ofn.lpstrFile == nullptr || m_ofn.lpstrFile[0] == u'\0') {
        return nullptr;
    }
    // The position is a pointer into the buffer, so it is good only while the buffer stays
    // unchanged.
    return reinterpret_cast<POSITION>(m_ofn.lpstrFile);
}

CString CFileDialog::GetNextPathName(POSITION& pos) const {
    const auto* p = reinterpret_cast<LPCTSTR>(pos);
    if (p == nullptr) {
        return CString();
    }
    if (!HoldsSeveral()) {
        pos = nullptr;
        return CString(m_ofn.lpstrFile);
    }
    // The start position points at the folder, so the first call steps over it to the first name.
    if (p == m_ofn.lpstrFile) {
        p += m_ofn.nFileOffset;
    }
    std::u16string path(m_ofn.lpstrFile);
    // A drive's root already ends with a backslash and gets no second one.
    if (path.empty() || path.back() != u'\\') {
        path += u'\\';
    }
    const std::u16string name(p);
    path += name;
    // Steps over the name and its NUL. With a.txt at 8 and b.txt at 14, the first step gives 14
    // and the second gives 20, where the closing NUL ends the walk.
    const LPCTSTR next = p + name.size() + 1;
    pos = *next != u'\0' ? reinterpret_cast<POSITION>(const_cast<LPTSTR>(next)) : nullptr;
    return CString(path.c_str());
}

CString CFileDialog::AskPicker(UINT message) const {
    HWND picker = m_hWnd != nullptr ? ::GetParent(m_hWnd) : nullptr;
    if (picker == nullptr) {
        return CString();
    }
    // The first call passes no buffer and only asks for the length, which counts the NUL; 1 or
    // less means an empty text or a failure.
    const LRESULT needed = ::SendMessage(picker, message, 0, 0);
    if (needed <= 1) {
        return CString();
    }
    std::u16string text(static_cast<size_t>(needed), u'\0');
    ::SendMessage(picker, message, static_cast<WPARAM>(needed), reinterpret_cast<LPARAM>(text.data()));
    // Cuts the text at its first NUL, as the buffer was sized with the terminator and the text may
    // have become shorter between the calls.
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    return CString(text.c_str());
}

void CFileDialog::SetControlText(int nID, LPCTSTR lpsz) {
    if (m_hWnd != nullptr) {
        ::SendMessage(::GetParent(m_hWnd), CDM_SETCONTROLTEXT, static_cast<WPARAM>(nID),
                      reinterpret_cast<LPARAM>(lpsz));
    }
}

void CFileDialog::HideControl(int nID) {
    if (m_hWnd != nullptr) {
        ::SendMessage(::GetParent(m_hWnd), CDM_HIDECONTROL, static_cast<WPARAM>(nID), 0);
    }
}

void CFileDialog::OnInitDone() {}
void CFileDialog::OnFileNameChange() {}
void CFileDialog::OnFolderChange() {}
void CFileDialog::OnTypeChange() {}

BOOL CFileDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    const auto* n = reinterpret_cast<const OFNOTIFYW*>(lParam);
    // Only the picker itself, the parent of the hook window, is answered here; notifications from
    // other windows go to the base class.
    if (n != nullptr && m_hWnd != nullptr && n->hdr.hwndFrom == ::GetParent(m_hWnd)) {
        switch (n->hdr.code) {
        case CDN_INITDONE:
            OnInitDone();
            *pResult = 0;
            return TRUE;
        case CDN_SELCHANGE:
            OnFileNameChange();
            *pResult = 0;
            return TRUE;
        case CDN_FOLDERCHANGE:
            OnFolderChange();
            *pResult = 0;
            return TRUE;
        case CDN_TYPECHANGE:
            OnTypeChange();
            *pResult = 0;
            return TRUE;
        default:
            break;
        }
    }
    return CDialog::OnNotify(wParam, lParam, pResult);
}

CString CFileDialog::GetPathName() const {
    if (m_hWnd != nullptr) {
        return AskPicker(CDM_GETFILEPATH);
    }
    POSITION pos = GetStartPosition();
    return GetNextPathName(pos);
}

CString CFileDialog::GetFileName() const {
    if (m_hWnd != nullptr) {
        return AskPicker(CDM_GETSPEC);
    }
    // Without a backslash the whole text is the name; an empty choice gives an empty name.
    const std::u16string path(static_cast<LPCTSTR>(GetPathName()));
    const size_t slash = path.find_last_of(u'\\');
    return CString(path.substr(slash == std::u16string::npos ? 0 : slash + 1).c_str());
}

CString CFileDialog::GetFileExt() const {
    const std::u16string name(static_cast<LPCTSTR>(GetFileName()));
    // Only the last dot counts: a.tar.gz gives gz, and a name without a dot gives an empty text.
    const size_t dot = name.find_last_of(u'.');
    return CString(dot == std::u16string::npos ? u"" : name.substr(dot + 1).c_str());
}

CString CFileDialog::GetFolderPath() const {
    if (m_hWnd != nullptr) {
        return AskPicker(CDM_GETFOLDERPATH);
    }
    // With several files the buffer starts with the folder, ended by its own NUL.
    if (HoldsSeveral()) {
        return CString(m_ofn.lpstrFile);
    }
    const std::u16string path(static_cast<LPCTSTR>(GetPathName()));
    const size_t slash = path.find_last_of(u'\\');
    if (slash == std::u16string::npos) {
        return CString();
    }
    // A drive's root keeps its backslash.
    return CString(path.substr(0, slash == 2 ? 3 : slash).c_str());
}
