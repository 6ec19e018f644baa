/*
 * Hosts a web engine in a dialog window. OnInitDialog creates the engine on the finished window,
 * wires its two events to the virtual methods and loads the start page from an HTML resource. From
 * then on the size, show and position handlers tell the engine to follow the window, until
 * OnDestroy releases it.
 */
#include "platform/afx/CDHtmlDialog.h"

#include "platform/afx/AfxWndMsg.h"
#include "platform/base/res/Resource.h"
#include "platform/base/string/CodePage.h"

IMPLEMENT_DYNAMIC(CDHtmlDialog, CDialog)

BEGIN_MESSAGE_MAP(CDHtmlDialog, CDialog)
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_SHOWWINDOW()
ON_WM_WINDOWPOSCHANGED()
END_MESSAGE_MAP()

namespace {

// An HTML resource as text: UTF-16 after its byte-order mark, else UTF-8 when it says so, else ANSI.
std::u16string LoadStartPage(UINT nID) {
    HRSRC hInfo = FindResource(nullptr, MAKEINTRESOURCE(nID), RT_HTML);
    HGLOBAL hData = hInfo != nullptr ? LoadResource(nullptr, hInfo) : nullptr;
    const auto* bytes = hData != nullptr ? static_cast<const unsigned char*>(LockResource(hData)) : nullptr;
    // A missing resource gives an empty page instead of a failure, so the engine still gets a
    // document to load.
    if (bytes == nullptr)
        return u"<html><body></body></html>";
    const size_t size = SizeofResource(nullptr, hInfo);
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        std::u16string text;
        // The low byte comes first: 0x16 0x04 gives 0x0416. An odd byte at the end is left out.
        for (size_t i = 2; i + 1 < size; i += 2)
            text += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        return text;
    }
    const std::string_view raw(reinterpret_cast<const char*>(bytes), size);
    // The match is exact, in lower case and without a quote before the name; other spellings are
    // read in the ANSI code page.
    if (raw.find("charset=utf-8") != std::string_view::npos)
        return Utf8ToUtf16(raw);
    return DecodeCodePage(CP_ACP, raw);
}

} // namespace

CDHtmlDialog::CDHtmlDialog(UINT nIDTemplate, UINT nHtmlResID, CWnd* pParentWnd)
    : CDialog(nIDTemplate, pParentWnd), m_nHtmlResID(nHtmlResID) {}

CDHtmlDialog::~CDHtmlDialog() = default;

BOOL CDHtmlDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    platform::web::EngineEvents events;
    // Both callbacks hold this, so the engine must not outlive the dialog; the member owns it and
    // OnDestroy releases it.
    events.beforeNavigate = [this](const std::u16string& url) {
        BOOL bCancel = FALSE;
        const CString sUrl(url);
        BeforeNavigate2(nullptr, sUrl, 0, u"", {}, u"", &bCancel);
        // TRUE from an override of BeforeNavigate2 travels back to the engine and stops the
        // navigation.
        return bCancel != FALSE;
    };
    events.documentComplete = [this] { OnDocumentComplete(nullptr, u""); };
    m_pEngine = platform::web::CreateEngine(m_hWnd, std::move(events));
    if (m_pEngine != nullptr)
        m_pEngine->LoadStartPage(LoadStartPage(m_nHtmlResID));
    return TRUE;
}

void CDHtmlDialog::BeforeNavigate2(LPDISPATCH pDisp, LPCTSTR szUrl, DWORD, LPCTSTR, const std::vector<BYTE>&,
                                   LPCTSTR, BOOL* pCancel) {
    *pCancel = FALSE;
    OnBeforeNavigate(pDisp, szUrl);
}

void CDHtmlDialog::OnBeforeNavigate(LPDISPATCH, LPCTSTR) {}

void CDHtmlDialog::OnDocumentComplete(LPDISPATCH, LPCTSTR) {}

void CDHtmlDialog::OnDestroy() {
    // Released before the base class handles the message, while the host window still exists.
    m_pEngine.reset();
    CDialog::OnDestroy();
}

void CDHtmlDialog::OnSize(UINT nType, int cx, int cy) {
    CDialog::OnSize(nType, cx, cy);
    // Size messages also arrive while the window is being created, before OnInitDialog has made
    // the engine; the handlers below test for the same reason.
    if (m_pEngine != nullptr)
        m_pEngine->FollowHost();
}

void CDHtmlDialog::OnShowWindow(BOOL bShow, UINT nStatus) {
    CDialog::OnShowWindow(bShow, nStatus);
    if (m_pEngine != nullptr)
        m_pEngine->FollowHost();
}

void CDHtmlDialog::OnWindowPosChanged(WINDOWPOS* lpwndpos) {
    CDialog::OnWindowPosChanged(lpwndpos);
    if (m_pEngine != nullptr)
        m_pEngine->FollowHost();
}
