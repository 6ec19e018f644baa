/*
 * Runs the restore wizard: a start page that wants every program window closed, a page that
 * chooses the file, and a summary before the start. The chosen path travels in the wizard variable
 * "filename", which is set before the converters are asked whether they accept the file.
 * Converters are asked in list order and the first to accept wins, both for the page's summary and
 * again just before the run, when its processor page is put in place. If a restart is needed, it
 * happens as the wizard is destroyed.
 */
#include "dbcore/backup/CSQLRestoreWizard.h"

#include "dbcore/backup/CSQLBackupWizard.h"
#include "dbcore/backup/CSQLRestoreWizardProcessor.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/core/FolderMacros.h"
#include "pelmarlib/core/MessageBoxes.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "platform/afx/AfxMessageBox.h"
#include "platform/afx/CMDIFrameWnd.h"
#include "platform/afx/CWinApp.h"
#include "platform/base/fs/PathMap.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/WinApi.h"
#include "platform/win/shell/Shell.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

const DLGITEMTEMPLATE kStartItems[] = {
    {u"STATIC", u"", IDC_RESTORE_TEXT, kChild, 0, 10, 10, 240, 145},
};
const DLGTEMPLATE kStart{
    WS_CHILD | DS_CONTROL | DS_SETFONT,          0, 0, 0, 260, 230, nullptr, u"MS Shell Dlg", 8, kStartItems,
    sizeof(kStartItems) / sizeof(kStartItems[0])};
const platform::DialogRegistration s_start(u"dbcore", platform::ResourceModuleKind::Library,
                                           IDD_RESTORE_START, kStart);

// The controls are stacked without overlap in the page's height of 230: the text ends at 5+85=90,
// the path runs from 95 to 109, the summary from 114 to 222.
const DLGITEMTEMPLATE kFileItems[] = {
    {u"STATIC", u"", IDC_RESTORE_TEXT, kChild, 0, 5, 5, 250, 85},
    {u"EDIT", u"", IDC_RESTORE_PATH, kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 5, 95, 250, 14},
    {u"STATIC", u"", IDC_RESTORE_SUMMARY, kChild, 0, 5, 114, 250, 108},
};
const DLGTEMPLATE kFile{
    WS_CHILD | DS_CONTROL | DS_SETFONT,        0, 0, 0, 260, 230, nullptr, u"MS Shell Dlg", 8, kFileItems,
    sizeof(kFileItems) / sizeof(kFileItems[0])};
const platform::DialogRegistration s_file(u"dbcore", platform::ResourceModuleKind::Library,
                                          IDD_RESTORE_SELECTFILE, kFile);

// Without an application object the text is returned untranslated.
CString T(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? CString(g_pThisAPP->TranslateString(pszText, pszKey, TRUE))
                                 : CString(pszText);
}

CString AppString(UINT nIndex) {
    return g_pThisAPP != nullptr ? g_pThisAPP->GetAppString(nIndex) : CString();
}

// The new instance is started before the old one is told to close. WM_CLOSE is posted, not sent,
// so the wizard's destructor, which calls this, can finish before the main window handles it.
void RestartProgram() {
    AfxMessageBox(T(u"Программа будет перезапущена", u"CSQLRestoreWizard::~CSQLRestoreWizard"), MB_OK);
    ShellExecute(nullptr, u"open", ReplaceFolderNames(u"%ModulePath%\\%ModuleName%"), nullptr, nullptr,
                 SW_SHOWNORMAL);
    if (CWnd* pMain = AfxGetMainWnd())
        pMain->PostMessage(WM_CLOSE);
}

// A static inside the function is built on first use, so a replacement can be set at any moment;
// the reference lets SetRestartFunction change it in place.
CSQLRestoreWizard::RestartFunction& Restarter() {
    static CSQLRestoreWizard::RestartFunction function = RestartProgram;
    return function;
}

} // namespace

// ---- CSQLRestoreWizard

CSQLRestoreWizard::CSQLRestoreWizard(CWnd* pParent) : CWizardDlg(pParent) {}

CSQLRestoreWizard::~CSQLRestoreWizard() {
    // An empty function switches the restart off.
    if (m_bNeedRestart && Restarter())
        Restarter()();
    // The converters' pages go before the wizard they point to.
    SetProcessorPage(nullptr, 0);
    m_converters.RemoveAll();
}

// Hands back the function that was set before, so a caller can put it back afterwards.
CSQLRestoreWizard::RestartFunction CSQLRestoreWizard::SetRestartFunction(RestartFunction function) {
    return std::exchange(Restarter(), std::move(function));
}

CString CSQLRestoreWizard::GetWizardTitle() {
    return T(u"Восстановление из резервной копии", u"CSQLRestoreWizard::GetWizardTitle");
}

// The position in the list is the converter's priority, because the first one that accepts a file
// gets it. A null converter is ignored, and one without a page is still added.
void CSQLRestoreWizard::AddConverter(CSQLRestoreWizard_Converter* pConverter, int bFront) {
    if (pConverter == nullptr)
        return;
    if (CWizardPaneProcessor* pPage = pConverter->GetWizardProcessor())
        pPage->SetParent(this);
    if (bFront)
        m_converters.InsertAt(0, pConverter);
    else
        m_converters.Add(pConverter);
}

void CSQLRestoreWizard::OnInitPages() {
    // Placed at the front, the program's own restore is asked before converters added earlier, and
    // element 0 is sure to exist for the processor page below.
    AddConverter(new CSQLRestoreWizardProcessor, 1);
    RegisterPage(new CRestoreStartPage);
    RegisterPage(new CRestoreSelectFileWizard);
    RegisterPage(new CWizardPanePreStart(
        T(u"Итог\nИнформация перед началом выполнения", u"CSQLRestoreWizard::OnInitPages")));
    // Only a first choice: OnBeforeProcessStart replaces it with the page of the converter that
    // accepts the file.
    SetProcessorPage(m_converters[0]->GetWizardProcessor(), 0);
}

// Asks the converters afresh instead of using the file page's choice, so a file that changed in
// between is judged as it is now. Returns 0 when none accepts it.
int CSQLRestoreWizard::OnBeforeProcessStart() {
    for (INT_PTR i = 0; i < m_converters.GetSize(); ++i) {
        if (m_converters[i]->IsValidFile()) {
            SetProcessorPage(m_converters[i]->GetWizardProcessor(), 0);
            return 1;
        }
    }
    return 0;
}

// ---- CRestoreStartPage

CString CRestoreStartPage::GetPaneTitle() {
    return T(u"Начало", u"CRestoreStartPage::GetPaneTitle");
}

// Returns 1 when no child window is open, which the frame shows by naming itself, or nothing, as
// the active frame. A main window that is no MDI frame has no such windows to close, so it passes
// as well.
int CRestoreStartPage::IsValid(CWizardPane*) {
    auto* pFrame = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    if (pFrame == nullptr)
        return 1;
    CFrameWnd* pActive = pFrame->GetActiveFrame();
    if (pActive == nullptr || pActive == pFrame)
        return 1;
    if (!m_bAsk)
        return 0;
    // Cleared before the question is shown, so neither a call made while it is open nor a later
    // one asks again; from then on the answer is 0 until the windows are closed.
    m_bAsk = 0;
    if (YesNo(T(u"Перед продолжением, необходимо закрыть все окна программы.\nПродолжить?",
                u"CRestoreStartPage::IsValid"),
              T(u"Предупреждение", u"CRestoreStartPage::IsValid")) == IDNO)
        return 0;
    if (!CloseAllWindows())
        return 0;
    // The state is read again after closing, so a window still open keeps the page invalid.
    pActive = pFrame->GetActiveFrame();
    return pActive == nullptr || pActive == pFrame ? 1 : 0;
}

void CRestoreStartPage::DoDataExchange(CDataExchange* pDX) {
    CWizardPane::DoDataExchange(pDX);
    DDX(pDX, IDC_RESTORE_TEXT, m_text);
    const LPCWSTR key = u"CRestoreStartPage::DoDataExchange";
    CString text;
    // This check can itself put up the question and close windows while m_bAsk is set; the text
    // then shows the state that results.
    if (IsValid(nullptr)) {
        text =
            u"<h1>" + T(u"Важно!", key) + u"</h1>\n\n" +
            T(u"Прочитайте следующую информацию внимательно.", key) + u"\n\n" +
            T(u"При восстановлении базы данных, информация, которая была введена в программу после создания "
              u"резервной копии, будет <b><font color=red>утеряна</font></b>. Состояние базы данных будет "
              u"восстановлено <b>на момент создания резервной копии</b>.",
              key);
    } else {
        text = u"<h1><font color=red>" + T(u"Продолжение невозможно!", key) + u"</font></h1>\n\n" +
               T(u"Перед началом восстановления базы данных следует закрыть все окна программы, включая окно "
                 u"приветствия.",
                 key) +
               u"\n\n" +
               T(u"Что бы закрыть все окна – выберите <b>«Файл»</b> - <b>«Закрыть окно»</b>, и повторите эту "
                 u"операцию до тех пор, пока эта опция будет доступна",
                 key);
    }
    if (m_text.GetSafeHwnd() != nullptr)
        m_text.SetWindowText(text);
}

// ---- CRestoreSelectFileWizard

CSQLRestoreWizard* CRestoreSelectFileWizard::GetRestoreWizard() const {
    return dynamic_cast<CSQLRestoreWizard*>(GetWizard());
}

CString CRestoreSelectFileWizard::GetPaneTitle() {
    return T(u"Выбор файла", u"CRestoreSelectFileWizard::GetPaneTitle");
}

CString CRestoreSelectFileWizard::GetInfoText() {
    const LPCWSTR key = u"CRestoreSelectFileWizard::GetInfoText";
    return u"<h1>" + T(u"Выбор файла", key) + u"</h1>\n\n" +
           T(u"Введите путь к файлу резервной копии или выберите из списка:", key);
}

// Joins the entries in the file dialog's form of description|mask pairs, ended by a double bar.
// One converter giving "A|*.a" yields "A|*.a|", followed by the entry for all files.
CString CRestoreSelectFileWizard::GetFilterString() {
    CString filter;
    if (CSQLRestoreWizard* pWizard = GetRestoreWizard()) {
        for (int i = 0; i < pWizard->GetConverterCount(); ++i)
            filter += pWizard->GetConverter(i)->GetFileOpenExtraString() + u"|";
    }
    filter += T(u"Все файлы", u"CRestoreSelectFileWizard::GetFilterString") + u"(*.*)|*||";
    // Placeholders are replaced after joining, so one pass serves the entries of all converters.
    filter.Replace(u"%APPEXT%", AppString(5));
    filter.Replace(u"%APPNAME%", AppString(2));
    return filter;
}

void CRestoreSelectFileWizard::DoDataExchange(CDataExchange* pDX) {
    CWizardPane::DoDataExchange(pDX);
    DDX_FileEditCtrl(pDX, IDC_RESTORE_PATH, m_path, FEC_FILEOPEN);
    DDX(pDX, IDC_RESTORE_SUMMARY, m_summary);
    DDX(pDX, IDC_RESTORE_TEXT, m_info);
    // The set-up below runs once, on the first load with a window; later exchanges must not
    // overwrite the path the user has entered.
    if (pDX->m_bSaveAndValidate || m_bInitialized || m_hWnd == nullptr)
        return;
    m_bInitialized = true;
    m_summary.DisableScroll(3);
    m_path.SetFilter(GetFilterString(), FALSE);
    m_info.SetUrlProcessor(&m_links);
    m_info.SetWindowText(MakeInfoText());
    const CString path = GetVar(u"filename", u"");
    if (!path.IsEmpty())
        m_path.SetWindowText(NativePathText(path));
}

// Returns at most three copies, in the order ListOwnCopies gives them. Files ending in .sql, in
// any case, are passed over and do not use up a place.
std::vector<CString> CRestoreSelectFileWizard::GetOfferedFiles() {
    constexpr size_t kOffered = 3; // what the instructions' room holds
    BackupSettings settings;
    settings.LoadFromProfile();
    std::vector<CString> offered;
    for (const CString& path :
         CSQLBackupWizardProcessor::ListOwnCopies(CSQLBackupWizard::BackupFolderOf(settings), AppString(5))) {
        // The text form cannot be read back.
        if (path.Right(4).CompareNoCase(u".sql") != 0 && offered.size() < kOffered)
            offered.push_back(path);
    }
    return offered;
}

CString CRestoreSelectFileWizard::MakeInfoText() {
    CString text = GetInfoText();
    // The list is kept because a link carries only an index into it: the third file gets
    // "restorefile:2", which ProcessUrl looks up in m_offered. Rebuilding the list without the
    // text would make links open other files.
    m_offered = GetOfferedFiles();
    if (m_offered.empty()) {
        text += u"\n<i>" +
                T(u"Резервных копий в папке резервного копирования нет",
                  u"CRestoreSelectFileWizard::GetInfoText") +
                u"</i>";
    }
    for (size_t i = 0; i < m_offered.size(); ++i) {
        const CString& path = m_offered[i];
        // Either separator may occur. With neither, both searches give -1 and Mid(0) takes the
        // whole name.
        const int nSlash = std::max(path.ReverseFind(u'\\'), path.ReverseFind(u'/'));
        CString link;
        link.Format(u"\n<a href='restorefile:%d'>", int(i));
        text += link + SafeHTML(path.Mid(nSlash + 1)) + u"</a>";
    }
    return text;
}

// Answers FALSE for a link that is not one of the offered files, leaving the path untouched.
BOOL CRestoreSelectFileWizard::ProcessUrl(LPCTSTR pszUrl) {
    const CString url(pszUrl != nullptr ? pszUrl : u"");
    const CString prefix = u"restorefile:";
    if (url.Left(prefix.GetLength()) != prefix || m_path.GetSafeHwnd() == nullptr)
        return FALSE;
    const CString index = url.Mid(prefix.GetLength());
    // An empty index becomes -1, since atoi would turn it into 0 and pick the first file.
    const int n = index.IsEmpty() ? -1 : std::atoi(index.ToUtf8().c_str());
    if (n < 0 || size_t(n) >= m_offered.size())
        return FALSE;
    // Shown as the desktop names files; the file functions read that form too.
    m_path.SetWindowText(NativePathText(m_offered[size_t(n)]));
    // Updates "filename", the chosen converter and the summary for the new path.
    OnModify(1, 1);
    return TRUE;
}

void CRestoreSelectFileWizard::OnModify(int bModified, int bChanged) {
    if (m_summary.GetSafeHwnd() != nullptr) {
        CString path;
        m_path.GetWindowText(path);
        SetVar(u"filename", path);
        // Must come before the summary is built: it sets m_pChosen, which OnGetSummary reads, and
        // stores the path again as the control's GetPath gives it.
        IsValid(nullptr);
        m_summary.SetWindowText(OnGetSummary(this));
    }
    CWizardPane::OnModify(bModified, bChanged);
}

// Finds the converter for the current path and remembers it in m_pChosen.
int CRestoreSelectFileWizard::IsValid(CWizardPane*) {
    // Cleared first, so that every early return leaves no converter from an earlier path behind.
    m_pChosen = nullptr;
    if (m_hWnd == nullptr)
        return 0;
    const CString path = m_path.GetPath();
    // IsValidFile takes no path, so the variable has to hold the new one before the converters are
    // asked.
    SetVar(u"filename", path);
    // A folder or a wildcard names no file a converter could read.
    if (path.IsEmpty() || !isFile(path))
        return 0;
    CSQLRestoreWizard* pWizard = GetRestoreWizard();
    for (int i = 0; pWizard != nullptr && i < pWizard->GetConverterCount(); ++i) {
        if (pWizard->GetConverter(i)->IsValidFile()) {
            m_pChosen = pWizard->GetConverter(i);
            return 1;
        }
    }
    return 0;
}

// Finds a converter by the file's name alone, whatever the content, so that a refused file can
// still be explained. Null when no mask fits or the path names no file.
CSQLRestoreWizard_Converter* CRestoreSelectFileWizard::ConverterNamedFor(const CString& path) {
    CSQLRestoreWizard* pWizard = GetRestoreWizard();
    if (pWizard == nullptr || path.IsEmpty() || !isFile(path))
        return nullptr;
    // The user may type the path in the desktop's form.
    const CString name = path.Mid(std::max(path.ReverseFind(u'\\'), path.ReverseFind(u'/')) + 1);
    for (int i = 0; i < pWizard->GetConverterCount(); ++i) {
        // "description|mask;mask..." as the file dialog's filter takes it.
        CString masks = pWizard->GetConverter(i)->GetFileOpenExtraString();
        // Without a bar Find gives -1, and the whole string is taken as masks.
        masks = masks.Mid(masks.Find(u'|') + 1);
        masks.Replace(u"%APPEXT%", AppString(5));
        masks.Replace(u"%APPNAME%", AppString(2));
        int start = 0;
        // Walks the masks between semicolons: for "*.a;*.b" the first is cut at 0 to 3, the second
        // at 4 to 7, and start becomes 8, past the length of 7, which ends the loop. Empty masks
        // are skipped, as they name no kind of file.
        while (start <= masks.GetLength()) {
            int end = masks.Find(u';', start);
            if (end < 0)
                end = masks.GetLength();
            const CString mask = masks.Mid(start, end - start).Trim();
            if (!mask.IsEmpty() && platform::MatchWildcard(mask.GetString(), name.GetString()))
                return pWizard->GetConverter(i);
            start = end + 1;
        }
    }
    return nullptr;
}

// Describes the file by what IsValid last left in m_pChosen, so IsValid has to run first after a
// change of path. The converter's text is inserted as markup, while the path is escaped.
CString CRestoreSelectFileWizard::OnGetSummary(CWizardPane*) {
    if (m_hWnd == nullptr)
        return CString();
    const LPCWSTR key = u"CRestoreSelectFileWizard::OnGetSummary";
    CString info = m_pChosen != nullptr ? m_pChosen->GetFileInfo() : T(u"Файл не поддерживается", key);
    // A file named as one converter's files are is refused for a reason that converter can say (a
    // damaged file, its reading module missing).
    if (CSQLRestoreWizard_Converter* pNamed =
            m_pChosen == nullptr ? ConverterNamedFor(GetVar(u"filename", u"")) : nullptr)
        info += u"<br>" + pNamed->GetFileInfo();
    return u"<table border=0><tr><td colspan=2>" + T(u"Файл для восстановления:", key) +
           u"</td></tr><tr><td width=20> </td><td><b>" + SafeHTML(NativePathText(GetVar(u"filename", u""))) +
           u"</b><br><br></td></tr><tr><td colspan=2>" + T(u"Информация об архиве:", key) +
           u"</td></tr><tr><td width=20> </td><td>" + info + u"</td></tr></table>";
}
