/*
 * Shows a message box by settling its owner window, caption and text and passing them to the
 * layer's MessageBox; the overload taking a string id loads the text and then calls the other.
 */
#include "platform/afx/AfxMessageBox.h"

#include "platform/afx/CWinApp.h"
#include "platform/base/sys/LastError.h"
#include "platform/win/input/Focus.h"

int AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT /*nIDHelp*/) {
    HWND owner = ::GetActiveWindow();
    if (owner == nullptr) {
        owner = AfxHwndOf(AfxGetMainWnd());
    }
    const CWinApp* pApp = AfxGetApp();
    // Without a name the framework's own is the executable's: never the system's "Error".
    LPCTSTR caption = nullptr;
    if (pApp != nullptr)
        caption = pApp->m_pszAppName != nullptr ? pApp->m_pszAppName : pApp->m_pszExeName;
    return ::MessageBox(owner, lpszText, caption, nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
    CString text;
    if (!text.LoadString(nIDPrompt)) {
        // A missing string 1234 is shown as "#1234".
        text.Format(u"#%u", nIDPrompt);
    }
    // The default of -1 means the prompt's own id serves as the help id.
    return AfxMessageBox(text, nType, nIDHelp == static_cast<UINT>(-1) ? nIDPrompt : nIDHelp);
}

namespace afx_detail {

LPCTSTR FrameworkText(LPCTSTR russian, LPCTSTR english) {
    // PRIMARYLANGID drops the regional part, so US and British English both count; any other
    // language gets the Russian text.
    return PRIMARYLANGID(platform::GetDefaultMessageLanguage()) == LANG_ENGLISH ? english : russian;
}

} // namespace afx_detail
