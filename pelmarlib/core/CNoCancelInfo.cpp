/*
 * Each object holds at most one information window: showing destroys the previous one first, and
 * the destructor removes the last.
 */
#include "pelmarlib/core/CNoCancelInfo.h"

#include "pelmarlib/core/InfoWindow.h"
#include "pelmarlib/resources/LibraryDialogs.h"

namespace {

void Destroy(HWND& hWnd) {
    // The window may already be gone, since the system destroys owned windows with their owner;
    // the handle is cleared either way, so repeated calls do no harm.
    if (hWnd != nullptr && IsWindow(hWnd)) {
        DestroyWindow(hWnd);
    }
    hWnd = nullptr;
}

} // namespace

void CNoCancelInfo::Show() {
    Destroy(m_hWnd);
    HWND owner = GetAppMainWindow();
    m_hWnd = ShowInfoWindow(IDD_NOCANCEL, owner != nullptr ? owner : m_hParent);
}

void CNoCancelInfo::Close() {
    Destroy(m_hWnd);
}

CWaitDialog::~CWaitDialog() {
    Destroy(m_hWnd);
}

void CWaitDialog::Display(HWND hParent, LPCWSTR pszText) {
    m_sText = pszText != nullptr ? pszText : u"";
    Destroy(m_hWnd);
    m_hWnd = ShowInfoWindow(IDD_WAITDIALOG, hParent, IDC_WAITDIALOG_TEXT, m_sText.GetString());
}
