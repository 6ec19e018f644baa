#pragma once
// Small modeless windows shown around long work that pumps no messages: "processing, no way to
// cancel" and a wait window with a text of the caller's.

#include "platform/base/string/CString.h"
#include "platform/win/WinApi.h"

class CNoCancelInfo {
public:
    explicit CNoCancelInfo(HWND hParent = nullptr) : m_hParent(hParent) {}
    ~CNoCancelInfo() { Close(); }
    CNoCancelInfo(const CNoCancelInfo&) = delete;
    CNoCancelInfo& operator=(const CNoCancelInfo&) = delete;

    // Owned by the main window (the given parent while there is none), centred, shown and painted.
    void Show();
    void Close();
    HWND GetSafeHwnd() const { return m_hWnd; }

private:
    HWND m_hParent;
    HWND m_hWnd = nullptr;
};

class CWaitDialog {
public:
    CWaitDialog() = default;
    ~CWaitDialog();
    CWaitDialog(const CWaitDialog&) = delete;
    CWaitDialog& operator=(const CWaitDialog&) = delete;

    // Shows the window owned by hParent with the text in its one label.
    void Display(HWND hParent, LPCWSTR pszText);
    HWND GetSafeHwnd() const { return m_hWnd; }

    CString m_sText;

private:
    HWND m_hWnd = nullptr;
};
