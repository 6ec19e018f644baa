/*
 * Sets up the pages of the import wizard and tells the user, before the run, what the run would do
 * with the chosen package or folder. The start page passes its choices on as the wizard variables
 * "filename", "gencompare" and "testdb", which the worker reads when it runs, so a summary has to
 * be made first. For one file the text comes from the chosen reader. For a folder the page puts
 * each package's path into "filename" in turn, asks the worker for a verdict and at the end leaves
 * the folder's pattern there.
 */
#include "dbcore/backup/CSQLImportWizard.h"

#include "dbcore/backup/CSQLImportWizardProcessor.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/FolderMacros.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/core/Escaping.h"
#include "platform/base/fs/CFileFind.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/WinApi.h"
#include "platform/win/controls/ControlStyles.h"

#include <algorithm>
#include <map>
#include <vector>

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

const DLGITEMTEMPLATE kStartItems[] = {
    {u"STATIC", u"...", IDC_RESTORE_TEXT, kChild, 0, 5, 5, 250, 50},
    {u"STATIC", u"Для продолжения выберите файл импорта и нажмите далее:", 0xFFFF, kChild, 0, 5, 58, 250, 8},
    {u"EDIT", u"", IDC_RESTORE_PATH, kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 5, 70, 250, 14},
    {u"BUTTON", u"Пакетная загрузка", IDC_IMPORT_BATCH, kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 5, 88, 250,
     10},
    {u"BUTTON", u"Тестировать при загрузке", IDC_IMPORT_TEST, kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 5,
     100, 250, 10},
    {u"BUTTON", u"Генерировать данные для сравнения", IDC_IMPORT_COMPARE,
     kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 5, 112, 250, 10},
    {u"STATIC", u"", IDC_RESTORE_SUMMARY, kChild, 0, 5, 126, 250, 98},
};
const DLGTEMPLATE kStart{
    WS_CHILD | DS_CONTROL | DS_SETFONT,          0, 0, 0, 260, 230, nullptr, u"MS Shell Dlg", 8, kStartItems,
    sizeof(kStartItems) / sizeof(kStartItems[0])};
const platform::DialogRegistration s_start(u"dbcore", platform::ResourceModuleKind::Library, IDD_IMPORT_START,
                                           kStart);

// Falls back to the text as written where no application object exists, so the pages can be built
// without one.
CString T(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? CString(g_pThisAPP->TranslateString(pszText, pszKey, TRUE))
                                 : CString(pszText);
}

CString AppString(UINT nIndex) {
    return g_pThisAPP != nullptr ? g_pThisAPP->GetAppString(nIndex) : CString();
}

CString WithoutTrailingSlashes(CString path) {
    // Takes off each slash at the end, so "C:\in\\" gives "C:\in" and the pattern built from it
    // has one separator. A path of slashes alone ends up empty, which BatchSummary takes for no
    // folder.
    while (!path.IsEmpty() && (path.Right(1) == u"\\" || path.Right(1) == u"/"))
        path = path.Left(path.GetLength() - 1);
    return path;
}

} // namespace

// ---- CSQLImportWizard

CSQLImportWizard::CSQLImportWizard(CSQLImportWizard_Helper* pHelper, CWnd* pParent)
    : CSQLRestoreWizard(pParent), m_pHelper(pHelper) {}

CString CSQLImportWizard::GetWizardTitle() {
    return T(u"Загрузка обновления", u"CSQLImportWizard::GetWizardTitle");
}

void CSQLImportWizard::OnInitPages() {
    // The converter goes in first: SetProcessorPage below takes the processor of converter 0,
    // which is this same worker, so reading the package and running the merge share one object and
    // its state.
    AddConverter(new CSQLImportWizardProcessor(m_pHelper), 1);
    RegisterPage(new CSQLImportStartPage);
    RegisterPage(new CWizardPanePreStart(
        T(u"Итог\nИнформация перед началом выполнения", u"CSQLImportWizard::OnInitPages")));
    SetProcessorPage(GetConverter(0)->GetWizardProcessor(), 0);
}

CSQLImportWizardProcessor* CSQLImportWizard::GetWorker() const {
    // Found by its type, so null comes back before OnInitPages has added the worker; the start
    // page tests for it.
    for (int i = 0; i < GetConverterCount(); ++i)
        if (auto* pWorker = dynamic_cast<CSQLImportWizardProcessor*>(GetConverter(i)))
            return pWorker;
    return nullptr;
}

// ---- CSQLImportStartPage

CString CSQLImportStartPage::GetPaneTitle() {
    return T(u"Начало", u"CSQLImportStartPage::GetPaneTitle");
}

CString CSQLImportStartPage::GetInfoText() {
    const LPCWSTR key = u"CSQLImportStartPage::GetInfoText";
    return u"<h1>" + T(u"Добро пожаловать в помощник импорта базы данных.", key) + u"</h1>\n\n" +
           T(u"Данный помощник не предназначен для восстановления из резервной копии", key);
}

CString CSQLImportStartPage::GetFilterString() {
    const LPCWSTR key = u"CSQLImportStartPage::GetFilterString";
    CString filter = T(u"Файлы обновления", key) +
                     u" {AppName} ({AppExt}*.upz2;{AppExt}*.upz2.xml)|{AppExt}*.upz2;{AppExt}*.upz2.xml|" +
                     T(u"Все файлы", key) + u"(*.*)|*||";
    filter.Replace(u"{AppName}", AppString(5));
    filter.Replace(u"{AppExt}", AppString(5));
    return filter;
}

CSQLImportWizardProcessor* CSQLImportStartPage::GetWorker() const {
    auto* pWizard = dynamic_cast<CSQLImportWizard*>(GetWizard());
    return pWizard != nullptr ? pWizard->GetWorker() : nullptr;
}

// Answers FALSE while the page has no window or lacks the control, so callers need not ask first.
BOOL CSQLImportStartPage::IsChecked(UINT nID) const {
    if (m_hWnd == nullptr)
        return FALSE;
    CWnd* pBox = const_cast<CSQLImportStartPage*>(this)->GetDlgItem(nID);
    return pBox != nullptr && pBox->SendMessage(BM_GETCHECK) == BST_CHECKED;
}

BOOL CSQLImportStartPage::IsBatch() const {
    return IsChecked(IDC_IMPORT_BATCH);
}

// BM_SETCHECK sends no click notice, so OnCommand does not run for a box set here: the path edit's
// mode and the refresh by OnModify are done by hand in the same way.
void CSQLImportStartPage::SetBatch(BOOL bBatch) {
    if (CWnd* pBox = GetDlgItem(IDC_IMPORT_BATCH))
        pBox->SendMessage(BM_SETCHECK, bBatch ? BST_CHECKED : BST_UNCHECKED);
    if (m_path.GetSafeHwnd() != nullptr)
        m_path.SetFlags(bBatch ? FEC_FOLDER : FEC_FILEOPEN);
    OnModify(1, 1);
}

BOOL CSQLImportStartPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT nID = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED && (nID == IDC_IMPORT_BATCH || nID == IDC_IMPORT_COMPARE)) {
        // An automatic check box has changed its state before the click arrives, so IsBatch
        // already gives the new mode.
        if (nID == IDC_IMPORT_BATCH && m_path.GetSafeHwnd() != nullptr)
            m_path.SetFlags(IsBatch() ? FEC_FOLDER : FEC_FILEOPEN);
        OnModify(1, 1);
        return TRUE;
    }
    return CRestoreSelectFileWizard::OnCommand(wParam, lParam);
}

void CSQLImportStartPage::DoDataExchange(CDataExchange* pDX) {
    CWizardPane::DoDataExchange(pDX);
    DDX_FileEditCtrl(pDX, IDC_RESTORE_PATH, m_path, FEC_FILEOPEN);
    DDX(pDX, IDC_RESTORE_SUMMARY, m_summary);
    DDX(pDX, IDC_RESTORE_TEXT, m_info);
    if (pDX->m_bSaveAndValidate || m_bInitialized || m_hWnd == nullptr)
        return;
    // The set-up below runs once, in the first loading pass with a window; later passes return
    // above and leave the filter and the text as they are.
    m_bInitialized = true;
    // With the comparison line the summary outgrows its place; the organisation's line, which
    // warns of a new organisation, comes last and must stay in reach.
    m_summary.DisableScroll(kHTMLScrollHorz);
    m_path.SetFilter(GetFilterString(), FALSE);
    m_info.SetWindowText(GetInfoText());
}

int CSQLImportStartPage::IsValid(CWizardPane* pCurrent) {
    if (m_hWnd != nullptr && IsBatch()) {
        // Called for what it leaves behind: the folder is read again, "filename" gets the pattern
        // and the flag becomes 1 as soon as one package is accepted. With three packages of which
        // two are skipped the page is valid; with an empty folder it is not.
        BatchSummary();
        return m_bBatchAccepted;
    }
    return CRestoreSelectFileWizard::IsValid(pCurrent);
}

CString CSQLImportStartPage::BatchSummary() {
    m_bBatchAccepted = 0;
    const CString folder = WithoutTrailingSlashes(m_path.GetPath());
    const CString pattern = folder + u"\\*.upz2";
    std::vector<CString> files;
    // Without a folder the pattern would be "\*.upz2", the root of the current drive, so no search
    // is made and the flag stays 0.
    if (!folder.IsEmpty()) {
        CFileFind find;
        BOOL bMore = find.FindFile(pattern);
        while (bMore) {
            bMore = find.FindNextFile();
            const CString name = find.GetFileName();
            if (!find.IsDirectory() && name.GetLength() > 5 && name.Right(5).CompareNoCase(u".upz2") == 0)
                files.push_back(find.GetFilePath());
        }
    }
    // The run sorts its paths in the same way; the order matters because a package accepted here
    // counts as loaded for the sender's later ones.
    std::sort(files.begin(), files.end());
    const LPCWSTR key = u"CSQLImportStartPage::OnGetSummary";
    CString lines;
    CSQLImportWizardProcessor* pWorker = GetWorker();
    // The senders' latest packages as the run will have merged them, file by file.
    std::map<CString, CString> planned;
    for (const CString& path : files) {
        const CString name = SafeHTML(path.Mid(path.ReverseFind(u'\\') + 1));
        // FileRefusal has no path argument; it reads the file that this variable names.
        SetVar(u"filename", path);
        // Each file refused says why, as the run would.
        const CString refusal = pWorker != nullptr ? pWorker->FileRefusal() : CString();
        CSQLImportWizardProcessor::BatchFile file;
        if (pWorker != nullptr && refusal.IsEmpty())
            file = pWorker->CheckBatchFile(path, planned);
        else
            file.reason = refusal;
        // Nothing is asked in a batch: a package without the sender's confirmed key, or older than
        // the sender's last one, is skipped.
        CString line =
            file.bTaken ? T(u"Файла <b>{file}</b> будет загружен", key) : T(u"Пропущен {file}", key);
        line.Replace(u"{file}", name);
        if (file.bTaken)
            m_bBatchAccepted = 1;
        else
            line =
                u"<font color=red>" + line + (file.reason.IsEmpty() ? u"" : u": " + file.reason) + u"</font>";
        if (!file.details.IsEmpty())
            line += u"\r\n" + file.details;
        lines += (lines.IsEmpty() ? u"" : u"\r\n") + line;
    }
    // The worker tells a batch from a single file by this tail, so the last file's path must not
    // stay in the variable.
    SetVar(u"filename", pattern);
    return lines;
}

CString CSQLImportStartPage::OnGetSummary(CWizardPane*) {
    if (m_hWnd == nullptr)
        return CString();
    // Stored before the branch, as a batch run reads both variables too.
    SetVar(u"gencompare", IsChecked(IDC_IMPORT_COMPARE) ? u"1" : u"0");
    SetVar(u"testdb", IsChecked(IDC_IMPORT_TEST) ? u"1" : u"0");
    if (IsBatch())
        return BatchSummary();
    m_bBatchAccepted = 0;
    const LPCWSTR key = u"CSQLImportStartPage::OnGetSummary";
    CString info = m_pChosen != nullptr ? m_pChosen->GetFileInfo() : T(u"Файл не поддерживается", key);
    // A file refused says why, as the run would.
    CSQLImportWizardProcessor* pWorker = GetWorker();
    if (m_pChosen == nullptr && pWorker != nullptr && !GetVar(u"filename", u"").IsEmpty()) {
        const CString refusal = pWorker->FileRefusal();
        if (!refusal.IsEmpty())
            info += u"<br><font color=red>" + refusal + u"</font>";
    }
    CString summary = u"<table border=0><tr><td colspan=2>" + T(u"Файл для импорта:", key) +
                      u"</td></tr><tr><td width=20> </td><td><b>" +
                      SafeHTML(NativePathText(GetVar(u"filename", u""))) + u"</b><br><br></td></tr>";
    if (GetVar(u"gencompare", u"0") != u"0")
        summary += u"<tr><td colspan=2>" + T(u"Генерировать данные для сравнения", key) + u"</td></tr>";
    return summary + u"<tr><td colspan=2>" + T(u"Информация об архиве:", key) +
           u"</td></tr><tr><td width=20> </td><td>" + info + u"</td></tr></table>";
}
