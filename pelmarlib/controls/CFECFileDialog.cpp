/*
 * Runs the framework's file dialog and, when the picked names outgrow its buffer, serves them from
 * copies instead. Each change of the selection passes through OnFileNameChange to KeepSelection,
 * which sets or clears m_bLong. That flag then decides whether DoModal turns a buffer failure into
 * IDOK and which source GetStartPosition and GetNextPathName walk. The kept text is split on the
 * first GetStartPosition, so a walk has to begin there.
 */
#include "pelmarlib/controls/CFECFileDialog.h"

#include "platform/win/WinApi.h"

IMPLEMENT_DYNAMIC(CFECFileDialog, CFileDialog)

std::u16string SplitQuotedSelection(std::u16string_view selection) {
    std::u16string names(selection);
    if (names.size() < 2 || names.front() != u'"' || names.back() != u'"') {
        // One name as typed: the quotes are only the dialog's way of listing several.
        names.push_back(u'\0');
        return names;
    }
    // Each separator loses its first two characters, leaving one quote between names: "a.txt"
    // "b.txt" becomes "a.txt"b.txt", then a.txt"b.txt without the outer pair, and the last quote
    // turns into a NUL.
    for (size_t at = names.find(u"\" \""); at != std::u16string::npos; at = names.find(u"\" \"", at)) {
        names.erase(at, 2);
    }
    names = names.substr(1, names.size() - 2);
    for (char16_t& c : names) {
        if (c == u'"') {
            c = u'\0';
        }
    }
    names.push_back(u'\0');
    return names;
}

CFECFileDialog::CFECFileDialog(BOOL bOpenFileDialog, LPCWSTR lpszDefExt, LPCWSTR lpszFileName, DWORD dwFlags,
                               LPCWSTR lpszFilter, CWnd* pParentWnd)
    : CFileDialog(bOpenFileDialog, lpszDefExt, lpszFileName, dwFlags | OFN_EXPLORER, lpszFilter, pParentWnd,
                  0, TRUE) {}

BOOL CFECFileDialog::SetOpenSave(BOOL bOpen) {
    const BOOL previous = m_bOpenFileDialog;
    m_bOpenFileDialog = bOpen;
    return previous;
}

void CFECFileDialog::FreeSelection() {
    m_bLong = false;
    m_folder.clear();
    m_names.clear();
    m_bParsed = 0;
}

void CFECFileDialog::KeepSelection(std::u16string_view selection, std::u16string_view folder) {
    // The sizes the dialog reports count the closing NUL of each text.
    const size_t needed = selection.size() + 1 + folder.size() + 1;
    // A 13-character selection in a 6-character folder needs 13 + 1 + 6 + 1 = 21 characters; from
    // 21 upwards the framework's buffer serves and older copies are dropped.
    if (m_ofn.nMaxFile >= needed) {
        FreeSelection();
        return;
    }
    m_bParsed = 0;
    m_bLong = true;
    m_names.assign(selection);
    m_folder.assign(folder);
}

void CFECFileDialog::OnFileNameChange() {
    const HWND picker = m_hWnd != nullptr ? ::GetParent(m_hWnd) : nullptr;
    if (picker != nullptr) {
        // A one-character buffer gets the sizes the texts need.
        TCHAR probe[1] = {};
        const auto nameSize =
            static_cast<int>(::SendMessage(picker, CDM_GETSPEC, 1, reinterpret_cast<LPARAM>(probe)));
        const auto folderSize =
            static_cast<int>(::SendMessage(picker, CDM_GETFOLDERPATH, 1, reinterpret_cast<LPARAM>(probe)));
        // Zero or a negative size means the picker gave no text, so a selection kept earlier must
        // not survive as the current one.
        if (nameSize > 0 && folderSize > 0) {
            std::u16string names(static_cast<size_t>(nameSize) + 1, u'\0');
            std::u16string folder(static_cast<size_t>(folderSize) + 1, u'\0');
            ::SendMessage(picker, CDM_GETSPEC, names.size(), reinterpret_cast<LPARAM>(names.data()));
            ::SendMessage(picker, CDM_GETFOLDERPATH, folder.size(), reinterpret_cast<LPARAM>(folder.data()));
            // c_str() ends each view at the first NUL, which drops the padding of the oversized
            // strings.
            KeepSelection(names.c_str(), folder.c_str());
        } else {
            FreeSelection();
        }
    }
    CFileDialog::OnFileNameChange();
}

BOOL CFECFileDialog::OnInitDialog() {
    const BOOL result = CFileDialog::OnInitDialog();
    if ((m_ofn.Flags & OFN_EXPLORER) == 0 && m_hWnd != nullptr) {
        ::SetDlgItemText(m_hWnd, IDOK, u"OK");
    }
    return result;
}

void CFECFileDialog::OnInitDone() {
    SetControlText(IDOK, u"OK");
    CFileDialog::OnInitDone();
}

INT_PTR CFECFileDialog::DoModal() {
    // Clears what an earlier run kept, since m_bLong also decides the result below.
    FreeSelection();
    const INT_PTR result = CFileDialog::DoModal();
    if (result == IDCANCEL && ::CommDlgExtendedError() == FNERR_BUFFERTOOSMALL && m_bLong) {
        return IDOK;
    }
    return result;
}

POSITION CFECFileDialog::GetStartPosition() {
    if (!m_bLong) {
        return CFileDialog::GetStartPosition();
    }
    // Split once only, because positions are pointers into m_names and replacing the string would
    // leave those already handed out dangling.
    if (!m_bParsed) {
        m_names = SplitQuotedSelection(m_names);
        m_bParsed = 1;
    }
    if (m_names.empty() || m_names[0] == u'\0') {
        return nullptr;
    }
    return reinterpret_cast<POSITION>(m_names.data());
}

CString CFECFileDialog::GetNextPathName(POSITION& pos) {
    if (!m_bLong) {
        return CFileDialog::GetNextPathName(pos);
    }
    const auto* name = reinterpret_cast<const char16_t*>(pos);
    if (name == nullptr) {
        return CString();
    }
    const std::u16string_view current(name);
    CString path(m_folder);
    path += u"\\";
    path += CString(current);
    // Steps over the name and its NUL; after the last name this equals end, and the walk finishes
    // with a null position.
    const char16_t* next = name + current.size() + 1;
    const char16_t* end = m_names.data() + m_names.size();
    pos = next < end && *next != u'\0' ? reinterpret_cast<POSITION>(const_cast<char16_t*>(next)) : nullptr;
    return path;
}
