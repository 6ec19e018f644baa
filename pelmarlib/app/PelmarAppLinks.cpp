// Links: the built-in prefixes, the link parsers, the active document as the last resort, and menu
// commands mapped to application queries.
#include "pelmarlib/app/PelmarApp.h"

#include "pelmarlib/app/CxMultiDocTemplate.h"
#include "pelmarlib/forms/CxDocument.h"
#include "pelmarlib/forms/CxFormViewList.h"
#include "pelmarlib/forms/CxSelWindow.h"
#include "pelmarlib/forms/CxTabFormView.h"
#include "pelmarlib/core/CSelfRegisterObject.h"
#include "pelmarlib/core/CStringArrayX.h"
#include "pelmarlib/forms/CCoWnd.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/core/FolderMacros.h"
#include "pelmarlib/core/MessageBoxes.h"

#include <algorithm>
#include "platform/afx/CFrameWnd.h"
#include "platform/base/crt/WideNumber.h"
#include "platform/base/profile/ProfileStore.h"
#include "platform/win/shell/Shell.h"

namespace {

bool StartsWith(const CString& sText, LPCWSTR pszPrefix) {
    const int n = static_cast<int>(std::char_traits<char16_t>::length(pszPrefix));
    return sText.GetLength() >= n && sText.Left(n) == pszPrefix;
}

// Names and links from outside go into the collected (HTML) messages as text.
CString AsText(const CString& sText) {
    return SafeHTML(sText, SAFEHTML_KEEPSPACE);
}

// A link naming a view class the program does not have.
void CollectClassNotFound(LPCWSTR pszPlace, LPCWSTR pszKey, const CString& sClass) {
    CPelmarApp* pApp = g_pThisAPP;
    CString sMessage;
    // The class name comes from the link, so it is escaped before it enters the message.
    sMessage.Format(pApp->TranslateString(u"Класс %s не найден", pszKey), AsText(sClass).GetString());
    pApp->AddErrorMessage((pszPlace + sMessage).GetString());
}

// The same rule as in RunFile: ShellExecute signals success with a value above 32.
bool ShellAccepted(HINSTANCE hResult) {
    return reinterpret_cast<INT_PTR>(hResult) > 32;
}

} // namespace

BOOL CPelmarApp::ProcessURL(LPCWSTR pszLink) {
    const CString sLink(pszLink != nullptr ? pszLink : u"");
    if (StartsWith(sLink, u"http://"))
        return ProcessHttpLink(sLink);
    if (StartsWith(sLink, u"id:"))
        return ProcessIdLink(sLink.Mid(3));
    if (StartsWith(sLink, u"openfolder:"))
        return ProcessOpenFolderLink(sLink.Mid(11));
    // For "x:opendoc=CSomeView:a=1" the parts are "opendoc=CSomeView" and "a=1". If OnProcessURLEx
    // declines them, the last resort gets the whole link, prefix included.
    if (StartsWith(sLink, u"x:")) {
        CStringArrayX parts;
        parts.Explode(u":", sLink.Mid(2).GetString());
        if (parts.GetSize() > 0 && OnProcessURLEx(parts))
            return TRUE;
        return OnProcessURL(sLink.GetString());
    }
    // The rest of the link is itself an application query and is queued without a countdown.
    if (StartsWith(sLink, u"q:"))
        return AddAppQuery(sLink.Mid(2).GetString(), 0);
    if (StartsWith(sLink, u"opendoc:"))
        return ProcessOpenDocLink(sLink, sLink.Mid(8));
    // Handled exactly like "opendoc:"; both prefixes have eight characters.
    if (StartsWith(sLink, u"opendir:"))
        return ProcessOpenDocLink(sLink, sLink.Mid(8));
    // The parsers get a modifiable copy, so that OnProcessURL below still sees the link as it
    // came.
    CString sParsed = sLink;
    if (AskParsers(sParsed))
        return TRUE;
    return OnProcessURL(sLink.GetString());
}

// Tries the program registered for the link first and starts a browser by name only when the shell
// refuses.
BOOL CPelmarApp::ProcessHttpLink(const CString& sLink) {
    if (ShellAccepted(::ShellExecute(nullptr, u"open", sLink.GetString(), nullptr, nullptr, SW_SHOWNORMAL)))
        return TRUE;
    // The browser itself with the link as one quoted argument; the desktop's default browser stands
    // for the one the system's registration of ".htm" would name.
    // A quote inside the link would end the argument: it goes percent-encoded, as in any URL.
    CString sQuoted = sLink;
    sQuoted.Replace(u"\"", u"%22");
    const CString sArgument = u"\"" + sQuoted + u"\"";
    return ShellAccepted(
        ::ShellExecute(nullptr, u"open", u"iexplore.exe", sArgument.GetString(), nullptr, SW_SHOWNORMAL));
}

// The rest of the link is a decimal command number; text without digits counts as 0. A modal
// library dialog in the chain of the active window gets the command, otherwise the active frame
// does.
BOOL CPelmarApp::ProcessIdLink(const CString& sNumber) {
    const UINT nID = static_cast<UINT>(_wtol(sNumber.GetString()));
    // A modal library dialog decides alone, so a command never reaches the windows it blocks.
    for (CWnd* pWnd = CWnd::FromHandle(::GetActiveWindow()); pWnd != nullptr && pWnd->m_hWnd != nullptr;
         pWnd = pWnd->GetParent()) {
        // Windows that are no modal library dialog are passed over while climbing towards the top
        // window; the first dialog found ends the walk.
        CCoWnd* pModal = ModalDialogCoWnd(pWnd);
        if (pModal == nullptr)
            continue;
        // If the dialog has no handler for the command the link fails here, and neither its
        // parents nor the main frame are asked.
        CCoWnd* pHandler = pModal->CanProcessCommand(nID);
        if (pHandler == nullptr)
            return FALSE;
        pHandler->ProcessCommand(nID);
        return TRUE;
    }
    auto* pMain = dynamic_cast<CFrameWnd*>(m_pMainWnd);
    // A main window that is no frame receives the command itself.
    CWnd* pTarget = pMain != nullptr ? pMain->GetActiveFrame() : m_pMainWnd;
    // Without a main window the link has no receiver.
    if (pTarget == nullptr || pTarget->m_hWnd == nullptr)
        return FALSE;
    // The command has run when SendMessage returns. TRUE says that it was delivered, not that a
    // handler acted on it.
    pTarget->SendMessage(WM_COMMAND, nID, 0);
    return TRUE;
}

// Returns TRUE on each path, also when the user declines to create the folder or the desktop
// cannot open it; OpenOnDesktop shows its own message in that case.
BOOL CPelmarApp::ProcessOpenFolderLink(const CString& sFolder) {
    LPCWSTR pszKey = u"CPelmarApp::ProcessURL";
    if (!isFileExist(sFolder.GetString())) {
        CString sQuestion;
        sQuestion.Format(
            TranslateString(u"Папка %s, которую Вы пытаетесь открыть, не существует, создать ее?", pszKey),
            AsText(NativePathText(sFolder)).GetString());
        if (YesNo(sQuestion.GetString(), TranslateString(u"Подтвердите", pszKey)) != IDYES)
            return TRUE;
        CreatePath(sFolder.GetString());
    }
    // A file is shown in its folder.
    OpenOnDesktop(sFolder.GetString(), TRUE);
    return TRUE;
}

void CPelmarApp::CollectRequesterNotFound(LPCWSTR pszPlace) {
    CString sMessage(pszPlace);
    sMessage += TranslateString(u"Запрашиваемый объект не найден", u"CPelmarApp::ProcessURL");
    AddErrorMessage(sMessage.GetString());
}

// Puts the selection window of an opened view into select mode for the object whose decimal id is
// sRequester, with sValue passed on as a number. Only a missing requester is reported. A null
// view, one of another kind, or one without a selection window leaves the document open as usual.
void CPelmarApp::StartLinkSelectMode(CView* pView, const CString& sRequester, const CString& sValue,
                                     LPCWSTR pszPlace, bool bCurrentTab) {
    CBaseClass* pRequester = FindObject(static_cast<LONG>(wcstol(sRequester.GetString(), nullptr, 10)));
    if (pRequester == nullptr) {
        CollectRequesterNotFound(pszPlace);
        return;
    }
    CBaseClass* pWindow = nullptr;
    // A tabbed view offers the window of its current tab, a list view its own list window.
    if (bCurrentTab) {
        auto* pTabView = pView != nullptr && pView->IsKindOf(RUNTIME_CLASS(CxTabFormView))
                             ? static_cast<CxTabFormView*>(pView)
                             : nullptr;
        pWindow = pTabView != nullptr ? pTabView->GetCurrentTab() : nullptr;
    } else if (pView != nullptr && pView->IsKindOf(RUNTIME_CLASS(CxFormViewList))) {
        pWindow = static_cast<CxFormViewList*>(pView)->GetListSelWindow();
    }
    // Both kinds of window are asked for their CxSelWindow by id, and the cast relies on that id
    // standing for this class.
    auto* pSelect =
        pWindow != nullptr ? static_cast<CxSelWindow*>(pWindow->GetBaseClass(idSelWindow)) : nullptr;
    if (pSelect != nullptr)
        pSelect->StartSelectMode(pRequester, u"", static_cast<LONG>(wcstol(sValue.GetString(), nullptr, 10)));
}

// The parts after the prefix are a view class and its arguments: "CTabs:CSomeTab:12:345" opens a
// tab for requester 12 with value 345, "CList:12:345" does the same for a list view. What these
// two forms do not settle goes to OnProcessOpenDoc, then to the ordinary opening, and finally to
// OnProcessURL with the full link.
BOOL CPelmarApp::ProcessOpenDocLink(const CString& sLink, const CString& sRest) {
    CStringArrayX parts;
    parts.Explode(u":", sRest.GetString());
    if (parts.GetSize() == 0)
        return OnProcessURL(sLink.GetString());
    const CString sClass = parts[0];
    CRuntimeClass* pClass = CRuntimeClass::FromName(sClass.GetString());
    // The error is already collected, so TRUE keeps the link from being handled further.
    if (pClass == nullptr) {
        CollectClassNotFound(u"17859, ", u"CPelmarApp::ProcessURL", sClass);
        return TRUE;
    }
    // A tabbed view opens at the named tab, in select mode for a requester named by its id; a list
    // view opens in select mode for its requester.
    if (pClass->IsDerivedFrom(RUNTIME_CLASS(CxTabFormView)) && parts.GetSize() >= 2) {
        CRuntimeClass* pTabClass = CRuntimeClass::FromName(parts[1].GetString());
        // An unknown tab class leaves the document null, and the link goes on to the general steps
        // below.
        CxDocument* pDoc = pTabClass != nullptr
                               ? CxTabFormView::OpenDocument(sClass.GetString(), pClass, pTabClass)
                               : nullptr;
        if (pDoc != nullptr) {
            // Select mode needs all four parts; with two or three the tab is merely opened.
            if (parts.GetSize() > 3)
                StartLinkSelectMode(pDoc->GetView(), parts[2], parts[3], u"17297: ", true);
            return TRUE;
        }
    }
    if (pClass->IsDerivedFrom(RUNTIME_CLASS(CxFormViewList)) && parts.GetSize() > 2) {
        // The requester is looked up before anything opens, so a wrong id leaves no needless
        // document behind. StartLinkSelectMode looks it up again after the opening.
        if (FindObject(static_cast<LONG>(wcstol(parts[1].GetString(), nullptr, 10))) == nullptr) {
            CollectRequesterNotFound(u"17716: ");
            return TRUE;
        }
        CDocument* pDoc = OpenDocument(sClass.GetString(), pClass);
        if (pDoc != nullptr) {
            // The select window is sought in the document's first view; without a view a null
            // pointer is passed, which StartLinkSelectMode accepts.
            POSITION pos = pDoc->GetFirstViewPosition();
            StartLinkSelectMode(pos != nullptr ? pDoc->GetNextView(pos) : nullptr, parts[1], parts[2],
                                u"17716: ", false);
            return TRUE;
        }
    }
    // The hook gets only the arguments. The class name remains available because sClass is a copy.
    parts.RemoveAt(0);
    if (OnProcessOpenDoc(pClass, parts))
        return TRUE;
    OpenDocumentData_ request;
    // PreOpenDocument runs first with the request structure, which OpenDocument then takes; a null
    // result from either sends the link to the last resort.
    if (PreOpenDocument(sClass.GetString(), pClass, request) != nullptr && OpenDocument(request) != nullptr)
        return TRUE;
    return OnProcessURL(sLink.GetString());
}

// Goes through the self-registered objects filed under srgURLParsers and stops at the first parser
// that accepts. All parsers work on the same string, so a change made by one that declines is seen
// by the next.
BOOL CPelmarApp::AskParsers(CString& sLink) {
    POSITION pos = StaticObjects_InitScan();
    while (StaticObjects_ScanNext(pos, srgURLParsers))
        if (auto* pParser = dynamic_cast<CURLParserSelfRegister*>(StaticObjects_GetObject(pos)))
            if (pParser->ParseURL(sLink))
                return TRUE;
    return FALSE;
}

// Like AskParsers, but for a link already split. When no parser accepts, the error is collected
// here before FALSE is returned.
BOOL CPelmarApp::AskParsersEx(CStringArrayX& parts) {
    LPCWSTR pszKey = u"CPelmarApp::OnProcessURLEx";
    POSITION pos = StaticObjects_InitScan();
    while (StaticObjects_ScanNext(pos, srgURLParsers)) {
        auto* pParser = dynamic_cast<CURLParserSelfRegister*>(StaticObjects_GetObject(pos));
        if (pParser == nullptr || !pParser->ParseURLEx(parts))
            continue;
        // Parts still in the array after a parser accepted count as unprocessed: the user is told,
        // yet the link is treated as handled.
        if (parts.GetSize() > 0)
            AddErrorMessage(TranslateString(u"Ссылка обработа не полностью", pszKey));
        return TRUE;
    }
    AddErrorMessage(TranslateString(u"Произошла ошибка при обработке ссылки", pszKey));
    return FALSE;
}

// The first part must have the form name=value; without an equals sign the result is FALSE and no
// message is added here. For "opendoc=CSomeView" the class is opened as a document, and other
// names go to the parsers.
BOOL CPelmarApp::OnProcessURLEx(CStringArrayX& parts) {
    if (parts.GetSize() == 0)
        return FALSE;
    CStringArrayX pieces;
    pieces.Explode(u"=", parts[0].GetString());
    if (pieces.GetSize() < 2)
        return FALSE;
    if (pieces[0] == u"opendoc") {
        const CString sClass = pieces[1];
        CRuntimeClass* pClass = CRuntimeClass::FromName(sClass.GetString());
        if (pClass == nullptr) {
            CollectClassNotFound(u"18442, ", u"CPelmarApp::OnProcessURLEx", sClass);
            // The unknown class has been reported, so the parsers are not asked as well.
            return TRUE;
        }
        OpenDocumentData_ request;
        if (CDocument* pDoc = PreOpenDocument(sClass.GetString(), pClass, request)) {
            // The remaining parts are the document's; its view takes them over while it opens, and
            // the document must not keep a pointer to an array that ends with this call.
            parts.RemoveAt(0);
            // Only a CxDocument can take the array; any other document opens without the remaining
            // parts.
            auto* pXDoc =
                pDoc->IsKindOf(RUNTIME_CLASS(CxDocument)) ? static_cast<CxDocument*>(pDoc) : nullptr;
            if (pXDoc != nullptr)
                pXDoc->SetURLArray(&parts);
            CDocument* pOpened = OpenDocument(request);
            if (pXDoc != nullptr && pOpened != nullptr)
                pXDoc->SetURLArray(nullptr);
            if (pOpened != nullptr)
                return TRUE;
        }
    }
    // Reached for names other than opendoc and when the document did not open.
    return AskParsersEx(parts);
}

// The last resort for a link. If the active document does not claim it with a nonzero result, an
// error naming the link is collected and FALSE returned.
BOOL CPelmarApp::OnProcessURL(LPCWSTR pszLink) {
    // The active document of the main frame's active frame answers first.
    if (m_pMainWnd != nullptr && m_pMainWnd->IsKindOf(RUNTIME_CLASS(CFrameWnd))) {
        CFrameWnd* pActive = static_cast<CFrameWnd*>(m_pMainWnd)->GetActiveFrame();
        CDocument* pDoc = pActive != nullptr ? pActive->GetActiveDocument() : nullptr;
        if (pDoc != nullptr && pDoc->IsKindOf(RUNTIME_CLASS(CxDocument)) &&
            static_cast<CxDocument*>(pDoc)->OnProcessURL(pszLink) != 0)
            return TRUE;
    }
    CString sMessage;
    sMessage.Format(TranslateString(u"Не обрабатываемая ссылка: %s", u"CPelmarApp::OnProcessURL"),
                    AsText(CString(pszLink != nullptr ? pszLink : u"")).GetString());
    AddErrorMessage(sMessage.GetString());
    return FALSE;
}

// Default of the hook that ProcessOpenDocLink calls: FALSE lets the ordinary opening go on, while
// an override returning TRUE ends the processing there.
BOOL CPelmarApp::OnProcessOpenDoc(CRuntimeClass* pViewClass, CStringArrayX& parts) {
    (void)pViewClass;
    (void)parts;
    return FALSE;
}

// A later registration for the same command replaces the earlier query. The number -1 is ignored.
void CPelmarApp::RegisterCmdToURL(UINT nID, LPCWSTR pszQuery) {
    if (nID == static_cast<UINT>(-1))
        return;
    m_commandQueries[nID] = CString(pszQuery);
}

// Serves two kinds of call: with pHandlerInfo it only tells that the command has a handler,
// without it the mapped query is queued. Notifications other than CN_COMMAND and unmapped commands
// return FALSE, so that others can handle them.
BOOL CPelmarApp::OnMapCmdToURL(UINT nID, int nCode, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (nCode != CN_COMMAND)
        return FALSE;
    auto it = m_commandQueries.find(nID);
    if (it == m_commandQueries.end())
        return FALSE;
    if (pHandlerInfo != nullptr) {
        // Only asked whether somebody handles it (menus enable the item): nothing runs.
        pHandlerInfo->pTarget = this;
        return TRUE;
    }
    // A copy, so the text stays valid even if the mapping is changed while the query is being
    // added.
    const CString sQuery = it->second;
    AddAppQuery(sQuery.GetString(), 0);
    return TRUE;
}

// Reads the unnamed default value of a key. The result tells only whether the key could be opened:
// a value that is missing, too long or not REG_SZ still gives ERROR_SUCCESS, with sValue empty.
LONG CPelmarApp::GetRegKey(HKEY hRoot, LPCWSTR pszSubKey, CString& sValue) {
    sValue.Empty();
    HKEY hKey = nullptr;
    const LONG nResult = ::RegOpenKeyEx(hRoot, pszSubKey, 0, KEY_QUERY_VALUE, &hKey);
    if (nResult != ERROR_SUCCESS)
        return nResult;
    // The buffer is one character larger than the size given to the query and starts zeroed.
    BYTE data[260 + sizeof(TCHAR)] = {};
    DWORD nBytes = 260;
    DWORD nType = 0;
    if (::RegQueryValueEx(hKey, nullptr, nullptr, &nType, data, &nBytes) == ERROR_SUCCESS &&
        nType == REG_SZ) {
        const auto* pText = reinterpret_cast<const TCHAR*>(data);
        // The stored length may or may not include a terminating null. For "abc" stored with it, 8
        // bytes make 4 characters and the loop cuts them to 3.
        int n = static_cast<int>(std::min<DWORD>(nBytes, 260) / sizeof(TCHAR));
        while (n > 0 && pText[n - 1] == 0)
            --n;
        sValue = CString(pText, n);
    }
    ::RegCloseKey(hKey);
    return nResult;
}
