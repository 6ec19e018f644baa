/*
 * Shows HTML text in an embedded browser view and decides where its links lead. Subclass attaches
 * to a form's placeholder, whose subclassing posts a message that makes OnRecreate destroy it and
 * Create the real view in its place. A page given to SetHTML is split into parts and written to
 * the engine by WritePage, or held as pending until Create or OnDocumentComplete can write it.
 * Navigation passes through BeforeNavigate2 to the replaceable rule OnBeforeNavigate2. A path
 * class at the end, also used by the export, cuts Windows paths.
 */
#include "pelmarlib/html/CHTMLCtrl.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/core/FolderMacros.h"
#include "pelmarlib/core/Yell.h"
#include "pelmarlib/html/ReportExport.h"
#include "platform/afx/AfxWndMsg.h"
#include "platform/base/except/Exception.h"
#include "platform/win/WinApi.h"

IMPLEMENT_DYNAMIC(CHTMLCtrl, CDHtmlDialog)

BEGIN_MESSAGE_MAP(CHTMLCtrl, CDHtmlDialog)
ON_MESSAGE(WM_RECREATEWINDOW, &CHTMLCtrl::OnRecreate)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

namespace {

constexpr UINT ID_FILE_PAGE_SETUP = 57605;
constexpr UINT ID_FILE_PRINT = 57607;
constexpr UINT ID_FILE_PRINT_PREVIEW = 57609;

// The URL's scheme, lower-cased, when it starts with one ("res", "http"); empty otherwise.
CString SchemeOf(const CString& url) {
    const int colon = url.Find(u':');
    if (colon < 1)
        return CString();
    for (int i = 0; i < colon; ++i) {
        const TCHAR c = url[i];
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        // Digits, plus, minus and dot may only follow a first letter: "HTTP:" gives "http", while
        // "1a:" gives an empty scheme.
        if (!letter && !(i > 0 && ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.')))
            return CString();
    }
    CString scheme = url.Left(colon);
    scheme.MakeLower();
    return scheme;
}

} // namespace

CHTMLCtrl::CHTMLCtrl(CWnd* pParent) : CDHtmlDialog(IDD_HTMLCTRL, IDR_HTMLCTRL_START, pParent) {
    InitCoWnd(this, kCoWndControl);
}

CHTMLCtrl::~CHTMLCtrl() = default;

int CHTMLCtrl::OnProcessLink(LPCTSTR) {
    return 0;
}

int CHTMLCtrl::Create(CWnd* pParent) {
    // Set before the window exists, because creation runs PreSubclassWindow, which would otherwise
    // hide the new view and post another re-creation.
    m_bCreatedByCreate = TRUE;
    if (!CDialog::Create(IDD_HTMLCTRL, pParent))
        return 0;
    ModifyStyle(0, DS_CONTROL);
    m_dwHostFlags = 0;
    ShowWindow(SW_SHOW);
    // A page given to the placeholder before it became the view stays the page to show.
    if (m_sPendingHTML.IsEmpty())
        SetHTML(u"&nbsp;");
    else
        WritePage(CString(m_sPendingHTML));
    return 1;
}

BOOL CHTMLCtrl::OnInitDialog() {
    CDHtmlDialog::OnInitDialog();
    return TRUE;
}

void CHTMLCtrl::Subclass(CWnd* pParent, UINT nID) {
    HWND hControl = pParent != nullptr ? ::GetDlgItem(pParent->m_hWnd, static_cast<int>(nID)) : nullptr;
    if (hControl == nullptr || !SubclassWindow(hControl))
        AfxThrowNotSupportedException();
    SetCoParent(g_pThisAPP != nullptr ? g_pThisAPP->GetCoWnd(pParent) : nullptr);
    Yell();
    RegisterCommandOwnerEx(ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW, ID_FILE_PAGE_SETUP, 0);
}

void CHTMLCtrl::SetHTML(LPCTSTR pszText) {
    m_sLastHTML = pszText != nullptr ? pszText : u"";
    // m_sLastHTML keeps the whole text for the export, while the engine gets only the first part
    // when there are several.
    m_parts.Load(m_sLastHTML);
    m_nShownPart = 0;
    WritePage(m_parts.GetPartCount() > 1 ? m_parts.GetPart(0) : m_sLastHTML);
}

void CHTMLCtrl::ShowPart(int nPart) {
    if (nPart < 0 || nPart >= m_parts.GetPartCount() || m_parts.GetPartCount() < 2)
        return;
    m_nShownPart = nPart;
    WritePage(m_parts.GetPart(nPart));
}

// Callers that replay the pending page pass a copy, so page does not alias m_sPendingHTML, which
// is assigned or emptied here.
void CHTMLCtrl::WritePage(const CString& page) {
    platform::web::Engine* pEngine = GetEngine();
    if (pEngine == nullptr || !pEngine->HasDocument()) {
        m_sPendingHTML = page;
        return;
    }
    const std::u16string& text = page.Str();
    // length / piece + 1 pieces: a multiple of the piece size ends with an empty one.
    const size_t nPieces = text.size() / kWritePiece + 1;
    // 40000 characters go out as 16000, 16000 and 8000; 32000 as two full pieces and an empty one,
    // for which substr may start at the very end. An empty page is one empty piece.
    for (size_t i = 0; i < nPieces; ++i) {
        const size_t start = i * kWritePiece;
        pEngine->Write(
            std::u16string_view(text).substr(start, std::min<size_t>(kWritePiece, text.size() - start)));
    }
    pEngine->Close();
    // Cleared so that the next OnDocumentComplete does not write this page again.
    m_sPendingHTML.Empty();
}

void CHTMLCtrl::GetBrowserHTML(CString& sText) {
    if (platform::web::Engine* pEngine = GetEngine(); pEngine != nullptr && pEngine->HasDocument())
        sText = CString(pEngine->BodyHTML());
}

void CHTMLCtrl::OnDocumentComplete(LPDISPATCH pDisp, LPCTSTR szUrl) {
    CDHtmlDialog::OnDocumentComplete(pDisp, szUrl);
    if (!m_sPendingHTML.IsEmpty() && HasDocument())
        WritePage(CString(m_sPendingHTML));
}

void CHTMLCtrl::BeforeNavigate2(LPDISPATCH pDisp, LPCTSTR szUrl, DWORD dwFlags, LPCTSTR szTargetFrameName,
                                const std::vector<BYTE>& postedData, LPCTSTR szHeaders, BOOL* pCancel) {
    // Starts as FALSE, so a derived rule that sets nothing lets the navigation go on; the base
    // class hears only of those that do.
    BOOL bCancel = FALSE;
    OnBeforeNavigate2(szUrl, dwFlags, szTargetFrameName, postedData, szHeaders, &bCancel);
    if (bCancel) {
        *pCancel = TRUE;
        return;
    }
    *pCancel = FALSE;
    CDHtmlDialog::OnBeforeNavigate(pDisp, szUrl);
}

void CHTMLCtrl::OnBeforeNavigate2(LPCTSTR lpszURL, DWORD, LPCTSTR, const std::vector<BYTE>&, LPCTSTR,
                                  BOOL* pbCancel) {
    // The scheme decides, not a text somewhere in the URL: our own pages, and the web when allowed.
    const CString url(lpszURL != nullptr ? lpszURL : u"");
    // The parts' bar is the view's own while it shows parts.
    if (m_parts.GetPartCount() > 1 && url.Left(5) == reportparts::kLinkScheme) {
        *pbCancel = TRUE;
        // PartOfLink's answer goes through ShowPart's range check, so a link to no existing part
        // changes nothing.
        ShowPart(m_parts.PartOfLink(url));
        return;
    }
    // A web address with "res:" in its query still has the scheme http. A "local:" link from
    // MakeIDLink is neither kind, so it is cancelled and handed to ProcessURL.
    const CString scheme = SchemeOf(url);
    const bool bOwn = scheme == u"res";
    const bool bWeb = (m_dwFlags & HTMLCTRL_ALLOW_HTTP) != 0 && (scheme == u"http" || scheme == u"https");
    if (bOwn || bWeb) {
        *pbCancel = FALSE;
        return;
    }
    *pbCancel = TRUE;
    if (g_pThisAPP != nullptr)
        g_pThisAPP->ProcessURL(url);
}

void CHTMLCtrl::PreSubclassWindow() {
    CDHtmlDialog::PreSubclassWindow();
    if (!m_bCreatedByCreate) {
        ::ShowWindow(m_hWnd, SW_HIDE);
        // Posted, not called: the window cannot be destroyed in the middle of its own subclassing.
        PostMessage(WM_RECREATEWINDOW);
    }
}

LRESULT CHTMLCtrl::OnRecreate(WPARAM, LPARAM) {
    // A placeholder of a form becomes the view, in its place, size and tab order.
    if (m_bCreatedByCreate && GetEngine() != nullptr)
        return 0;
    // Parent, rectangle, id and previous sibling are read before DestroyWindow, since they are
    // lost with the handle.
    CWnd* pParent = GetParent();
    CRect rc;
    GetWindowRect(&rc);
    if (pParent != nullptr)
        pParent->ScreenToClient(&rc);
    const int nID = GetDlgCtrlID();
    HWND hPrev = ::GetWindow(m_hWnd, GW_HWNDPREV);
    DestroyWindow();
    if (!Create(pParent))
        return 0;
    ::SetWindowPos(m_hWnd, hPrev != nullptr ? hPrev : HWND_BOTTOM, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ::SetWindowLong(m_hWnd, GWL_ID, nID);
    MoveWindow(&rc, TRUE);
    return 0;
}

BOOL CHTMLCtrl::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_KEYDOWN || pMsg->message == WM_KEYUP) {
        // The high bit of GetKeyState tells that Ctrl is down. Ctrl+Tab, F4 and F5 go to the
        // parent form, so that the HTML dialog does not act on them itself.
        const bool bCtrlTab = pMsg->wParam == VK_TAB && (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
        if (bCtrlTab || pMsg->wParam == VK_F4 || pMsg->wParam == VK_F5) {
            CWnd* pParent = GetParent();
            return pParent != nullptr ? pParent->PreTranslateMessage(pMsg) : FALSE;
        }
    }
    return CDHtmlDialog::PreTranslateMessage(pMsg);
}

BOOL CHTMLCtrl::OnEraseBkgnd(CDC* pDC) {
    // The engine's view lies over the page and paints it; until it has, the page shows a blank
    // sheet, not what lay there before. Its nested windows only need to know.
    if (pDC != nullptr) {
        CRect rc;
        GetClientRect(&rc);
        pDC->FillSolidRect(&rc, ::GetSysColor(COLOR_WINDOW));
    }
    // The walk goes down through the first child at each level; siblings are not visited.
    // Returning TRUE keeps the default erase away.
    for (HWND h = ::GetWindow(m_hWnd, GW_CHILD); h != nullptr; h = ::GetWindow(h, GW_CHILD))
        ::InvalidateRect(h, nullptr, FALSE);
    return TRUE;
}

CCoWnd* CHTMLCtrl::CanProcessCommand(UINT nID) {
    return nID == ID_FILE_PAGE_SETUP || nID == ID_FILE_PRINT || nID == ID_FILE_PRINT_PREVIEW ? this : nullptr;
}

void CHTMLCtrl::ProcessCommand(UINT nID) {
    // The qualified call applies this class's own list of commands even when a derived view
    // overrides CanProcessCommand.
    if (CHTMLCtrl::CanProcessCommand(nID) != this || GetEngine() == nullptr)
        return;
    using platform::web::Command;
    const Command command = nID == ID_FILE_PRINT           ? Command::Print
                            : nID == ID_FILE_PRINT_PREVIEW ? Command::PrintPreview
                                                           : Command::PageSetup;
    // A page in parts prints whole: its parts one after another in one document.
    if (command != Command::PageSetup && m_parts.GetPartCount() > 1) {
        // Exec would act on the engine's document, which holds just the part shown.
        std::vector<std::u16string> pages;
        for (int i = 0; i < m_parts.GetPartCount(); ++i)
            pages.push_back(m_parts.GetPrintPart(i).Str());
        GetEngine()->ExecPages(command, pages);
        return;
    }
    GetEngine()->Exec(command);
}

int CHTMLCtrl::ExportToHTML(LPCTSTR pszName, LPCTSTR pszProgram) {
    // UTF-8 as the pages declare, in the private export folder: the page carries client data.
    const CString path =
        WriteReportExportFile(pszName != nullptr && *pszName != 0 ? pszName : u"page", u"html", m_sLastHTML);
    if (path.IsEmpty()) {
        if (g_pThisAPP != nullptr) {
            CString message;
            message.Format(
                g_pThisAPP->TranslateString(u"Ошибка создания файла '%s'", u"CHTMLCtrl::ExportToHTML"),
                pszName != nullptr && *pszName != 0
                    ? NativePathText(pszName).GetString()
                    : g_pThisAPP->TranslateString(u"временный файл", u"CHTMLCtrl::ExportToHTML"));
            g_pThisAPP->AddErrorMessage(message);
        }
        return 0;
    }
    if (pszProgram != nullptr && *pszProgram != 0)
        OpenReportExportFile(path, pszProgram);
    else
        OpenReportExportFile(path, CxPath(path).GetPath()); // the folder, showing the file
    return 1;
}

// The id travels in the address, and OnBeforeNavigate2 hands the clicked link on to ProcessURL. A
// null text makes an empty link text, and a null or empty title drops the attribute.
CString MakeIDLink(LPCTSTR pszText, LONG nID, LPCTSTR pszTitle) {
    const CString text = SafeHTML(CString(pszText != nullptr ? pszText : u""));
    CString link;
    if (pszTitle != nullptr && *pszTitle != 0)
        link.Format(u"<a href='local://%d' title='%s'>%s</a>", nID, SafeHTMLAttribute(pszTitle).GetString(),
                    text.GetString());
    else
        link.Format(u"<a href='local://%d'>%s</a>", nID, text.GetString());
    return link;
}

// ---- CxPath

namespace {
// Where the file name starts (after the last backslash, slash or drive colon); -1 when it is empty.
int FileNameStart(const CString& path) {
    int start = 0;
    for (int i = 0; i < path.GetLength(); ++i)
        if (path[i] == u'\\' || path[i] == u'/' || path[i] == u':')
            start = i + 1;
    return start < path.GetLength() ? start : -1;
}
} // namespace

CString CxPath::GetFileName() const {
    const int start = FileNameStart(*this);
    return start < 0 ? CString() : Mid(start);
}

CString CxPath::GetFileNameWithoutExt() const {
    const int start = FileNameStart(*this);
    // The last dot counts and must lie after the name's start: C:\dir\a.tar.gz has it at 12 and
    // gives a.tar. A dot in a folder name or at the start of the name gives an empty result.
    const int dot = ReverseFind(u'.');
    if (start < 0 || dot <= start)
        return CString();
    return Mid(start, dot - start);
}

CString CxPath::GetPath() const {
    const int start = FileNameStart(*this);
    // Needs a file name: a path that ends with a separator gives an empty folder, and a bare name
    // does as well.
    return start < 0 ? CString() : Left(start);
}

int CxPath::CreatePath() const {
    const CString folder = GetPath();
    if (!folder.IsEmpty())
        ::CreatePath(folder);
    return 1;
}
