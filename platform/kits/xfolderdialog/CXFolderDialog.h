#pragma once
// The folder picker of the window kit, over the layer's folder browser: it starts in the given
// folder (when that exists) and gives back the chosen one.

#include "platform/afx/CWnd.h"
#include "platform/base/string/CString.h"

class CXFolderDialog {
public:
    // A null or empty folder starts where the browser starts; the flags are the browser's BIF_*.
    explicit CXFolderDialog(LPCTSTR lpszInitialFolder = nullptr, DWORD dwFlags = 0,
                            CWnd* pParentWnd = nullptr);
    virtual ~CXFolderDialog() = default;

    // IDOK with the chosen folder, IDCANCEL on cancel.
    virtual INT_PTR DoModal();
    CString GetPath() const { return m_sPath; }
    void SetTitle(LPCTSTR lpszTitle) { m_sTitle = lpszTitle != nullptr ? lpszTitle : u""; }

private:
    CString m_sInitial;
    CString m_sTitle;
    CString m_sPath;
    DWORD m_dwFlags;
    CWnd* m_pParent;
};
