#pragma once
// The framework's open and save dialogs over the layer's pickers. The filter is given in the
// framework's form ("Texts (*.txt)|*.txt|All files (*.*)|*.*||") and handed on as NUL-separated
// pairs. For several files (OFN_ALLOWMULTISELECT) point m_ofn.lpstrFile at a larger buffer and walk
// the choice with GetStartPosition / GetNextPathName.
//
// While the picker runs, the dialog object is the picker's hook window (the picker's window is its
// parent): OnInitDialog, then OnFolderChange and OnInitDone, and OnFileNameChange whenever the
// chosen name changes. There GetPathName, GetFileName and GetFolderPath ask the picker, and
// SetControlText and HideControl change its controls.

#include <string>

#include "platform/afx/CDialog.h"
#include "platform/afx/collections/Position.h"
#include "platform/win/dialogs/FileDialogs.h"

// dwSize and bVistaStyle are taken and ignored: the layer's picker has one size and one look.
class CFileDialog : public CDialog {
    DECLARE_DYNAMIC(CFileDialog)
public:
    explicit CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr, LPCTSTR lpszFileName = nullptr,
                         DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR lpszFilter = nullptr,
                         CWnd* pParentWnd = nullptr, DWORD dwSize = 0, BOOL bVistaStyle = TRUE);

    // IDOK with the choice in m_ofn.lpstrFile, IDCANCEL on cancel or failure (CommDlgExtendedError).
    INT_PTR DoModal() override;

    // The chosen file (with several: the first one), its name, its extension without the dot, and
    // its folder.
    CString GetPathName() const;
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFolderPath() const;
    // Null when nothing was chosen.
    // (While the picker runs: the picker's current name and folder.)
    POSITION GetStartPosition() const;
    // The full path at pos; pos moves to the next one, null after the last.
    CString GetNextPathName(POSITION& pos) const;

    // Changes the picker's control (IDOK, IDCANCEL, edt1, stc3) while it runs.
    void SetControlText(int nID, LPCTSTR lpsz);
    void HideControl(int nID);

    OPENFILENAMEW& GetOFN() { return m_ofn; }
    const OPENFILENAMEW& GetOFN() const { return m_ofn; }

    OPENFILENAMEW m_ofn{};

protected:
    // The picker's notifications.
    virtual void OnInitDone();
    virtual void OnFileNameChange();
    virtual void OnFolderChange();
    virtual void OnTypeChange();
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    BOOL m_bOpenFileDialog;
    TCHAR m_szFileName[MAX_PATH]{};

private:
    std::u16string m_strDefExt;
    std::u16string m_strFilter; // NUL pairs, two NULs at the end
    // Whether the buffer holds "folder\0name\0name\0\0" rather than one path.
    bool HoldsSeveral() const;
    // The text a CDM_ query of the running picker answers.
    CString AskPicker(UINT message) const;
    friend UINT_PTR CALLBACK AfxFileDialogHook(HWND, UINT, WPARAM, LPARAM);
};
