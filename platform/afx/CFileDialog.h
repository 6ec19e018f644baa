#pragma once
// The framework's open and save dialogs over the layer's pickers. The filter is given in the
// framework's form ("Texts (*.txt)|*.txt|All files (*.*)|*.*||") and handed on as NUL-separated
// pairs. For several files (OFN_ALLOWMULTISELECT) point m_ofn.lpstrFile at a larger buffer and walk
// the choice with GetStartPosition / GetNextPathName.

#include <string>

#include "platform/afx/CDialog.h"
#include "platform/afx/collections/Position.h"
#include "platform/win/dialogs/FileDialogs.h"

class CFileDialog : public CDialog {
    DECLARE_DYNAMIC(CFileDialog)
public:
    explicit CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr, LPCTSTR lpszFileName = nullptr,
                         DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR lpszFilter = nullptr,
                         CWnd* pParentWnd = nullptr);

    // IDOK with the choice in m_ofn.lpstrFile, IDCANCEL on cancel or failure (CommDlgExtendedError).
    INT_PTR DoModal() override;

    // The chosen file (with several: the first one), its name, its extension without the dot, and
    // its folder.
    CString GetPathName() const;
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFolderPath() const;
    // Null when nothing was chosen.
    POSITION GetStartPosition() const;
    // The full path at pos; pos moves to the next one, null after the last.
    CString GetNextPathName(POSITION& pos) const;

    OPENFILENAMEW m_ofn{};

protected:
    BOOL m_bOpenFileDialog;
    TCHAR m_szFileName[MAX_PATH]{};

private:
    std::u16string m_strDefExt;
    std::u16string m_strFilter; // NUL pairs, two NULs at the end
    // Whether the buffer holds "folder\0name\0name\0\0" rather than one path.
    bool HoldsSeveral() const;
};
