/*
 * Lets the user choose a configuration package, describes what the chosen path holds and installs
 * it. Each change of the path runs OnEnChangeSelFile, which rebuilds the information text, its
 * links and the m_targets list behind them. A clicked link returns through ProcessAppQuery as an
 * index into that list and sets the path again. Choosing another language, or a package in another
 * language, ends the dialog with IDR_CFGLOAD_LANGCHANGED so that it can be opened again. OK runs
 * Install and closes the dialog only on success; path and package object travel in the caller's
 * request.
 */
#include "pelmarlib/config/CConfigLoadDialog.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/config/xCfgBase2.h"
#include "pelmarlib/config/xLanguageBase.h"
#include "pelmarlib/core/CLocaleInfo.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/core/FolderMacros.h"
#include "pelmarlib/core/MessageBoxes.h"
#include "pelmarlib/core/PopupMenus.h"
#include "platform/afx/CMenu.h"
#include "platform/base/fs/CFileFind.h"
#include "platform/base/fs/FileApi.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/WinApi.h"

#include <memory>

namespace {

// The predefined window-class atoms that Win32 dialog templates use for button, edit and static
// controls.
const LPCTSTR kButton = MAKEINTATOM(0x0080);
const LPCTSTR kEdit = MAKEINTATOM(0x0081);
const LPCTSTR kStatic = MAKEINTATOM(0x0082);
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

const DLGITEMTEMPLATE kItems[] = {
    {kStatic, u"", IDC_CFGLOAD_INFOBAR, kChild, 0, 0, 0, 60, 262},
    {kStatic, u"Установка конфигурации. Выберите папку, которая содержит файлы конфигурации:", 0xFFFF, kChild,
     0, 68, 7, 290, 8},
    {kEdit, u"", IDC_CFGLOAD_PATH, kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 68, 18, 290, 13},
    {kStatic, u"", IDC_CFGLOAD_WEBLINK, kChild, 0, 68, 37, 290, 10},
    {kStatic, u"", IDC_CFGLOAD_INFO, kChild, 0, 68, 53, 290, 180},
    {kButton, u"", IDC_CFGLOAD_LANGUAGE, kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 68, 241, 110, 14},
    {kButton, u"ОК", IDOK, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 234, 241, 60, 14},
    {kButton, u"Отмена", IDCANCEL, kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 298, 241, 60, 14},
};
const DLGTEMPLATE kTemplate{WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
                            0,
                            0,
                            0,
                            366,
                            262,
                            u"Установка конфигурации",
                            u"MS Shell Dlg",
                            8,
                            kItems,
                            sizeof kItems / sizeof kItems[0]};

// Registered during static initialisation, after its template, so the constructor can refer to the
// dialog by id.
const platform::DialogRegistration s_dialog(u"pelmarlib", platform::ResourceModuleKind::Library,
                                            IDD_CONFIG_LOAD, kTemplate);

// The most packages a folder lists, counted with the other link targets.
constexpr INT_PTR kMaxTargets = 4;

CString Translate(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? CString(g_pThisAPP->TranslateString(pszText, pszKey)) : CString(pszText);
}

// A free function, because the base class needs the token before the dialog's own members exist. 0
// stands for no token.
UINT SetConfigToken() {
    return g_pThisAPP != nullptr ? g_pThisAPP->RegisterToken(u"setconfig") : 0;
}

UINT AppLangID() {
    return g_pThisAPP != nullptr ? g_pThisAPP->GetLangID() : 0;
}

// Makes a fresh object on each call, which the caller takes over; null without the application
// object, so the result has to be tested.
xCfgBase2* NewConfig() {
    return g_pThisAPP != nullptr ? g_pThisAPP->OnCreateConfigObject() : nullptr;
}

// Folder searches append their own backslash, and the comparison with the deployment's package
// needs one spelling. Repeated backslashes at the end go too.
CString WithoutTrailingBackslashes(CString path) {
    while (!path.IsEmpty() && path[path.GetLength() - 1] == u'\\')
        path = path.Left(path.GetLength() - 1);
    return path;
}

// The package of this deployment's own configuration, when the deployment names one.
CString DeploymentPackage() {
    return g_pThisAPP != nullptr ? g_pThisAPP->GetDeploymentPackage() : CString();
}

// A name without a backslash has no folder and gives an empty text.
CString FolderOf(const CString& path) {
    const int nSlash = path.ReverseFind(u'\\');
    return nSlash >= 0 ? path.Left(nSlash) : CString();
}

} // namespace

// The request is held by reference: it must outlive the dialog, and changes to it are seen by the
// caller at once.
CConfigLoadDialog::CConfigLoadDialog(REQUEST& request, CWnd* pParent)
    : CxDialog(IDD_CONFIG_LOAD, pParent), CxAppQuery(SetConfigToken(), 0), m_request(request) {
    m_nToken = g_pThisAPP != nullptr ? g_pThisAPP->RegisterToken(u"setconfig") : 0;
    if (g_pThisAPP != nullptr)
        g_pThisAPP->GetDictionary(&m_dictionary);
}

CConfigLoadDialog::~CConfigLoadDialog() {
    // The interface shows again what it showed before the dialog, unless the dialog switched
    // languages (then the copy is the new language's).
    if (g_pThisAPP != nullptr)
        g_pThisAPP->SetDictionary(&m_dictionary);
}

INT_PTR CConfigLoadDialog::DoModal() {
    // Nothing chosen yet: this deployment's own package is offered, the one a database restored
    // from another deployment's backup needs.
    const CString own = DeploymentPackage();
    if (m_request.sPath.IsEmpty() && !own.IsEmpty() && ::GetFileAttributes(own) != INVALID_FILE_ATTRIBUTES)
        m_request.sPath = own;
    // A package the caller already loaded is kept. When loading fails the object is dropped but
    // the path stays, so the dialog opens on it and shows the error.
    if (!m_request.sPath.IsEmpty() && m_request.pConfig.m_pObj == nullptr) {
        m_request.pConfig = NewConfig();
        if (m_request.pConfig.m_pObj != nullptr && !m_request.pConfig->LoadConfig(m_request.sPath))
            m_request.pConfig = nullptr;
    }
    return CxDialog::DoModal();
}

void CConfigLoadDialog::DoDataExchange(CDataExchange* pDX) {
    CxDialog::DoDataExchange(pDX);
    DDX_FileEditCtrl(pDX, IDC_CFGLOAD_PATH, m_pathEdit, FEC_FILEOPEN);
    DDX(pDX, IDC_CFGLOAD_WEBLINK, m_webLink);
    DDX(pDX, IDC_CFGLOAD_INFO, m_info);
    // The controls are bound on each exchange, but filled just once and only when data goes to the
    // window.
    if (pDX->m_bSaveAndValidate || m_bInitialized)
        return;
    // Set before the filling starts, so an exchange begun during it does not fill the controls a
    // second time.
    m_bInitialized = true;
    SetInfobarStringIcon(
        Translate(u"Установка конфигурации\nВыберите конфигурацию, которую вы хотите установить",
                  u"msgConfigInstall"),
        IDI_CONFIG_LOAD);
    // Pairs of label and pattern separated by bars, with a double bar closing the list.
    m_pathEdit.SetFilter(Translate(u"Файлы конфигурации", u"msgConfigFiles") + u"(*.xcfg)|*.xcfg|" +
                             Translate(u"Все файлы", u"msgAllFiles") + u"(*.*)|*||",
                         FALSE);
    const CString site = g_pThisAPP != nullptr ? g_pThisAPP->GetAppString(1) : CString();
    // The address goes into a quoted attribute and the caption into the text, so each gets its own
    // kind of escaping.
    m_webLink.SetWindowText(
        CString(u"<a href='") + SafeHTMLAttribute(site + u"&subpage=loadconfig") + u"'>=&gt; " +
        SafeHTML(Translate(u"Открыть веб страницу с доступными конфигурациями", u"msgOpenConfigWWWPage")) +
        u"</a>");
    m_pathEdit.SetWindowText(m_request.sPath);
    // Called directly so that the information is filled even when setting the text raises no
    // change notice.
    OnEnChangeSelFile();
    if (CWnd* pButton = GetDlgItem(IDC_CFGLOAD_LANGUAGE))
        pButton->SetWindowText(CLocaleInfo::GetLocalName(AppLangID()));
}

// The edit can hold several paths; the first one counts. Empty while the edit has no window.
CString CConfigLoadDialog::FirstPath() {
    if (m_pathEdit.GetSafeHwnd() == nullptr)
        return CString();
    POSITION pos = m_pathEdit.GetStartPosition();
    return pos != nullptr ? m_pathEdit.GetNextPathName(pos) : CString();
}

// The link carries only the index of the path, never the path itself: the third target added
// becomes "q:setconfig:2". The index holds until the next OnEnChangeSelFile, which empties the
// list and replaces the text with its links.
CString CConfigLoadDialog::TargetLink(const CString& sPath, const CString& text) {
    const INT_PTR nIndex = m_targets.Add(sPath);
    CString link;
    link.Format(u"<a href='q:setconfig:%d'>=&gt; %s</a>", static_cast<int>(nIndex),
                SafeXML(text).GetString());
    return link;
}

// Lists the packages that really load, not merely the files with the right extension. The caller
// empties m_targets beforehand, so up to four packages take the indexes 0 to 3, and links added
// afterwards follow on.
CString CConfigLoadDialog::FolderPiece(const CString& sFolder) {
    CString list;
    CFileFind finder;
    BOOL bMore = finder.FindFile(sFolder + u"\\*.xcfg");
    while (bMore && m_targets.GetSize() < kMaxTargets) {
        // CFileFind has file data only after this call, and its result tells whether more files
        // follow. The current file is therefore still handled when bMore turns false.
        bMore = finder.FindNextFile();
        if (finder.IsDirectory())
            continue;
        // A temporary object for each file, freed at the end of the pass, so the request's package
        // is not disturbed by the search.
        std::unique_ptr<xCfgBase2> pConfig(NewConfig());
        if (pConfig == nullptr || !pConfig->LoadConfig(finder.GetFilePath()))
            continue;
        const INT_PTR nIndex = m_targets.Add(finder.GetFilePath());
        CString item;
        item.Format(u"<a href='q:setconfig:%d'>=&gt; %s</a>", static_cast<int>(nIndex),
                    SafeHTML(pConfig->GetDesc()).GetString());
        if (!list.IsEmpty())
            list += u"\n";
        list += item;
    }
    if (list.IsEmpty())
        return CString(u"<b>") + Translate(u"Конфигурация не загружена", u"msgConfigNotLoaded") + u"</b>";
    CString piece = Translate(u"По указанному пути найдены следующие конфигурации:\n\n{ConfigList}",
                              u"msgConfigByPathFound");
    // Filled in after translation, so a translated sentence may put the list where it likes.
    piece.Replace(u"{ConfigList}", list.GetString());
    return piece;
}

void CConfigLoadDialog::OnEnChangeSelFile() {
    // A change notice can still arrive while the dialog is closing; it must not replace the
    // request the reopened dialog starts from.
    if (m_bEnding)
        return;
    // Indexes in the new text start again at 0, so the old targets have to go before a link is
    // built.
    m_targets.RemoveAll();
    const CString path = WithoutTrailingBackslashes(FirstPath());
    m_request.sPath = path;
    // An empty path skips the file system and is treated like a missing one.
    const DWORD dwAttributes = path.IsEmpty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributes(path);
    bool bPresent = dwAttributes != INVALID_FILE_ATTRIBUTES;
    CString pieces;
    auto AddPiece = [&pieces](const CString& piece) {
        if (!pieces.IsEmpty())
            pieces += u"\n\n";
        pieces += piece;
    };

    if (bPresent && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        // A new object for each chosen file, so nothing of the previously chosen package remains
        // in it.
        m_request.pConfig = NewConfig();
        xCfgBase2* pConfig = m_request.pConfig.m_pObj;
        if (pConfig != nullptr && pConfig->LoadConfig(path)) {
            // Comes before the description is read, because that text is then translated with the
            // package's own dictionary.
            pConfig->SetDictionary();
            // The description is the package's text, not markup of its own.
            AddPiece(CString(u"<b>") + SafeTranslationHTML(pConfig->GetDesc()) + u"</b>");
        } else {
            // The file exists but is no usable package: from here on it counts as absent, which
            // disables the OK and language buttons below.
            bPresent = false;
            const CString error = pConfig != nullptr ? pConfig->GetErrorString() : CString();
            AddPiece(CString(u"<font color=red>") + SafeXML(error) + u"</font>");
        }
        AddPiece(TargetLink(FolderOf(path), Translate(u"Искать другие конфигурации в этой папке",
                                                      u"CConfigLoadDialog::OnEnChangeSelFile")));
        if (pConfig != nullptr && bPresent) {
            // A package without the user's language: the interface takes the package's language
            // and the dialog opens again in it.
            xLanguageBase* pLanguage = pConfig->GetCurrentLanguage();
            // m_Codepage is used here as a language id, compared with the application's and passed
            // on as one. Once the application has taken that language the test finds them equal,
            // so the reopened dialog stays open.
            if (pLanguage != nullptr && static_cast<UINT>(pLanguage->m_Codepage) != AppLangID()) {
                // Returning at once leaves the rest unfilled, since the dialog is already ending.
                SwitchLanguage(static_cast<UINT>(pLanguage->m_Codepage));
                return;
            }
        }
    } else if (bPresent) {
        AddPiece(FolderPiece(path));
    } else {
        AddPiece(CString(u"<b>") + Translate(u"Конфигурация не загружена", u"msgConfigNotLoaded") + u"</b>");
    }
    // The way back to this deployment's own package, whatever was chosen instead.
    const CString own = DeploymentPackage();
    // Compared without case, as Windows paths are, so the link is left out when that package is
    // the chosen one.
    if (!own.IsEmpty() && own.CompareNoCase(path) != 0) {
        CString text = Translate(u"Конфигурация этого развёртывания: {path}", u"msgDeploymentConfig");
        text.Replace(u"{path}", NativePathText(own));
        AddPiece(TargetLink(own, text));
    }
    // Asked of the shell without the macro: a desktop that cannot be found is no error to report,
    // and the link is left out rather than pointing at an unfilled "%Desktop%".
    const CString desktop = FolderMacroValue(u"%Desktop%");
    if (!desktop.IsEmpty())
        AddPiece(TargetLink(desktop, Translate(u"Искать на рабочем столе", u"msgSearchOnDesktop")));

    // The window is tested first, since the path can change before the information control is
    // attached.
    if (m_info.GetSafeHwnd() != nullptr)
        m_info.SetWindowText(Translate(u"Иформация о конфигурации:", u"msgConfigurationInfo") + u"\n\n" +
                             pieces);
    if (CWnd* pButton = GetDlgItem(IDC_CFGLOAD_LANGUAGE))
        pButton->EnableWindow(bPresent ? TRUE : FALSE);
    if (CWnd* pOk = GetDlgItem(IDOK))
        pOk->EnableWindow(bPresent ? TRUE : FALSE);
}

// The order matters: the language is set first, then the package's dictionary for it, and only
// then is the interface's dictionary fetched. The destructor puts back that last copy, so the new
// language survives the dialog.
void CConfigLoadDialog::SwitchLanguage(UINT nLangID) {
    if (g_pThisAPP == nullptr)
        return;
    g_pThisAPP->SetLangID(nLangID);
    if (m_request.pConfig.m_pObj != nullptr)
        m_request.pConfig->SetDictionary();
    g_pThisAPP->GetDictionary(&m_dictionary);
    // Set before EndDialog, because messages may still come in until the modal loop ends; OnOK and
    // OnEnChangeSelFile ignore them from here on.
    m_bEnding = true;
    EndDialog(IDR_CFGLOAD_LANGCHANGED);
}

CxAppQuery::AQR CConfigLoadDialog::ProcessAppQuery(UINT nToken, LPCWSTR, LPCWSTR& pszArguments, AQED*) {
    // Token 0 is what a missing application gives, so it must not match a query whose token is 0
    // as well.
    if (nToken != m_nToken || m_nToken == 0)
        return aqrNotHandled;
    CString argument(pszArguments != nullptr ? pszArguments : u"");
    // The whole argument is consumed, whether or not it names a target.
    if (pszArguments != nullptr)
        pszArguments += argument.GetLength();
    // A decimal index; anything else names no target.
    bool bNumber = !argument.IsEmpty() && argument.GetLength() <= 9;
    int nIndex = 0;
    for (int i = 0; bNumber && i < argument.GetLength(); ++i) {
        const TCHAR ch = argument[i];
        bNumber = ch >= u'0' && ch <= u'9';
        // "12" gives 1, then 1 * 10 + 2 = 12. A character that is no digit clears bNumber, which
        // ends the loop and leaves nIndex unused.
        nIndex = nIndex * 10 + (ch - u'0');
    }
    if (bNumber && nIndex < m_targets.GetSize() && m_pathEdit.GetSafeHwnd() != nullptr) {
        // A copy, because setting the text below can bring a change notice that empties m_targets.
        const CString target = m_targets[nIndex];
        CString current;
        m_pathEdit.GetWindowText(current);
        // A click on the path already shown changes nothing, so the information is not rebuilt.
        if (current != target)
            m_pathEdit.SetWindowText(target);
    }
    // Returned for a bad index too: the query belongs to this dialog and should go no further.
    return aqrStop;
}

void CConfigLoadDialog::OnLanguageButton() {
    xCfgBase2* pConfig = m_request.pConfig.m_pObj;
    CWnd* pButton = GetDlgItem(IDC_CFGLOAD_LANGUAGE);
    if (pConfig == nullptr || pButton == nullptr)
        return;
    CxArray<int> ids;
    pConfig->GetLanguageIDs(ids);
    CMenu menu;
    if (!menu.CreatePopupMenu())
        return;
    for (INT_PTR i = 0; i < ids.GetSize(); ++i) {
        // The language ids serve as the menu's command ids, so the chosen command is passed to
        // SwitchLanguage as it is. The application's present language gets the check mark.
        const UINT nFlags = MF_STRING | (static_cast<UINT>(ids[i]) == AppLangID() ? MF_CHECKED : 0);
        menu.AppendMenu(nFlags, static_cast<UINT_PTR>(ids[i]), CLocaleInfo::GetLocalName(ids[i]));
    }
    const UINT nChosen = XTrackPopupMenu(&menu, pButton, xtpmReturnOnly | xtpmNoUpdate);
    // 0 means the menu was closed without a choice.
    if (nChosen > 0)
        SwitchLanguage(nChosen);
}

BOOL CConfigLoadDialog::Install() {
    // Read from the edit again, so the path installed is the one standing there now.
    m_request.sPath = FirstPath();
    // The copy's name is the application's, never one the package names.
    const CString copy = ReplaceFolderNames(u"%CommonAppData%\\") +
                         (g_pThisAPP != nullptr ? g_pThisAPP->GetAppString(2) : CString()) + u".xcfg";
    // Installation starts with a fresh object instead of the one loaded for the description, and
    // leaves it in the request for the caller.
    m_request.pConfig = NewConfig();
    xCfgBase2* pConfig = m_request.pConfig.m_pObj;
    if (pConfig == nullptr)
        return FALSE;
    // Copied only once it verified, so the all-users folder never holds a package that does not.
    const xCfgBase2::InstallResult result = pConfig->InstallPackage(m_request.sPath, copy);
    if (result == xCfgBase2::InstallResult::NotStored)
        SafeMessageBox(Translate(u"Ошибка записи конфигурации в базу данных", u"msgConfigStoreError"),
                       nullptr, MB_OK | MB_ICONEXCLAMATION);
    // Only a complete installation gives TRUE; after other results OnOK keeps the dialog open for
    // another choice.
    return result == xCfgBase2::InstallResult::Installed ? TRUE : FALSE;
}

void CConfigLoadDialog::OnOK() {
    // Ending for a reopening in another language: the reopened dialog installs.
    if (m_bEnding)
        return;
    if (Install())
        EndDialog(IDOK);
}

BOOL CConfigLoadDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    // For control notices the low word is the control's id and the high word the notice code.
    // Commands not picked out below, OK among them, go to the base class.
    const UINT nID = LOWORD(wParam);
    const UINT nCode = HIWORD(wParam);
    if (nID == IDC_CFGLOAD_PATH && nCode == EN_CHANGE) {
        // The edit reads its new text on the notice reflected to it: a typed path is not yet known
        // to it otherwise.
        CxDialog::OnCommand(wParam, lParam);
        OnEnChangeSelFile();
        return TRUE;
    }
    if (nID == IDC_CFGLOAD_LANGUAGE && nCode == BN_CLICKED) {
        OnLanguageButton();
        return TRUE;
    }
    return CxDialog::OnCommand(wParam, lParam);
}
