#include "platform/afx/CFileDialog.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CFileDialog, CDialog)

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                         LPCTSTR lpszFilter, CWnd* pParentWnd)
    : m_bOpenFileDialog(bOpenFileDialog) {
    m_pParentWnd = pParentWnd;
    m_ofn.lStructSize = sizeof(m_ofn);
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = MAX_PATH;
    m_ofn.Flags = dwFlags | OFN_EXPLORER;
    m_ofn.nFilterIndex = 1;
    if (lpszDefExt != nullptr) {
        m_strDefExt = lpszDefExt;
        m_ofn.lpstrDefExt = m_strDefExt.c_str();
    }
    if (lpszFileName != nullptr) {
        const std::u16string name(lpszFileName);
        const size_t n = std::min<size_t>(name.size(), MAX_PATH - 1);
        std::copy_n(name.begin(), n, m_szFileName);
        m_szFileName[n] = u'\0';
    }
    if (lpszFilter != nullptr) {
        m_strFilter = lpszFilter;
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
    const BOOL ok = m_bOpenFileDialog ? ::GetOpenFileNameW(&m_ofn) : ::GetSaveFileNameW(&m_ofn);
    PostModal();
    return ok ? IDOK : IDCANCEL;
}

bool CFileDialog::HoldsSeveral() const {
    return (m_ofn.Flags & OFN_ALLOWMULTISELECT) != 0 && m_ofn.lpstrFile != nullptr && m_ofn.nFileOffset > 0 &&
           m_ofn.nFileOffset < m_ofn.nMaxFile && m_ofn.lpstrFile[m_ofn.nFileOffset - 1] == u'\0';
}

POSITION CFileDialog::GetStartPosition() const {
    if (m_ofn.lpstrFile == nullptr || m_ofn.lpstrFile[0] == u'\0') {
        return nullptr;
    }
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
    if (p == m_ofn.lpstrFile) {
        p += m_ofn.nFileOffset;
    }
    std::u16string path(m_ofn.lpstrFile);
    if (path.empty() || path.back() != u'\\') {
        path += u'\\';
    }
    const std::u16string name(p);
    path += name;
    const LPCTSTR next = p + name.size() + 1;
    pos = *next != u'\0' ? reinterpret_cast<POSITION>(const_cast<LPTSTR>(next)) : nullptr;
    return CString(path.c_str());
}

CString CFileDialog::GetPathName() const {
    POSITION pos = GetStartPosition();
    return GetNextPathName(pos);
}

CString CFileDialog::GetFileName() const {
    const std::u16string path(static_cast<LPCTSTR>(GetPathName()));
    const size_t slash = path.find_last_of(u'\\');
    return CString(path.substr(slash == std::u16string::npos ? 0 : slash + 1).c_str());
}

CString CFileDialog::GetFileExt() const {
    const std::u16string name(static_cast<LPCTSTR>(GetFileName()));
    const size_t dot = name.find_last_of(u'.');
    return CString(dot == std::u16string::npos ? u"" : name.substr(dot + 1).c_str());
}

CString CFileDialog::GetFolderPath() const {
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
