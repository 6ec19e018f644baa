#pragma once
// The open/save dialog of the path edit: the framework's file dialog, able to return a selection of
// several files that does not fit the dialog's own file buffer. While the user picks, the dialog keeps
// its own copies of the selection text and the folder when they outgrow the buffer, and walks those.

#include <string>

#include "platform/afx/CFileDialog.h"

class CFECFileDialog : public CFileDialog {
    DECLARE_DYNAMIC(CFECFileDialog)
public:
    CFECFileDialog(BOOL bOpenFileDialog, LPCWSTR lpszDefExt = nullptr, LPCWSTR lpszFileName = nullptr,
                   DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCWSTR lpszFilter = nullptr,
                   CWnd* pParentWnd = nullptr);

    // Switches between the open and the save dialog; the previous setting.
    BOOL SetOpenSave(BOOL bOpen);
    BOOL IsOpenDialog() const { return m_bOpenFileDialog; }

    // A run that failed only because the selection outgrew the file buffer, with the selection kept
    // here, counts as OK.
    INT_PTR DoModal() override;

    // The chosen paths: from the kept selection when there is one, else the framework's.
    POSITION GetStartPosition();
    CString GetNextPathName(POSITION& pos);

    // Whether the selection is kept here rather than in the dialog's buffer.
    bool HoldsLongSelection() const { return m_bLong; }

protected:
    // Keeps the current selection when it does not fit the file buffer, else frees the copies.
    void OnFileNameChange() override;
    // The OK button says "OK" whatever the dialog's kind.
    BOOL OnInitDialog() override;
    void OnInitDone() override;

    // The selection text ("\"a\" \"b\"" for several names) and its folder, as the dialog reports them;
    // kept when folder and text together outgrow the file buffer.
    void KeepSelection(std::u16string_view selection, std::u16string_view folder);
    void FreeSelection();

private:
    bool m_bLong = false;    // m_names and m_folder hold the selection
    std::u16string m_folder; // the folder of the selection
    std::u16string m_names;  // the selection text; once parsed, the names each ended by a NUL
    int m_bParsed = 0;       // m_names has been turned into the names
};

// The names of a selection text: "\"a.txt\" \"b.txt\"" gives a.txt and b.txt, one after the other,
// each ended by a NUL. A text that is not quoted is one name.
std::u16string SplitQuotedSelection(std::u16string_view selection);
