/*
 * Shows the set-up dialog, offers default folders, port and memory size, and on Install turns the
 * fields into an option file and a shell script, which it then runs to its end. The dialog gathers
 * values, writes the files and reports; building paths, checking, filling the template and
 * starting the process are left to the dbinstall functions. OnOK is the chain that joins them, and
 * it records in m_outcome how far it got before it shows a message. Refused values or a file that
 * cannot be written leave the dialog open for another try, while a missing template or an
 * attempted run closes it.
 */
#include "dbinstall/DbinstallDlg.h"

#include <fstream>
#include <iterator>

#include "dbinstall/DbinstallResources.h"
#include "dbinstall/ServerSetup.h"
#include "platform/afx/AfxGdi.h"
#include "platform/afx/AfxMessageBox.h"
#include "platform/afx/AfxWndMsg.h"
#include "platform/afx/CMenu.h"
#include "platform/base/fs/FileApi.h"
#include "platform/base/fs/ShellFolders.h"
#include "platform/base/res/Resource.h"
#include "platform/base/string/CodePage.h"
#include "platform/win/WinApi.h"

namespace {

// A file's bytes through the layer's path mapping; false when it cannot be read.
bool ReadWholeFile(const CString& path, std::string& bytes) {
    const std::string native = dbinstall::NativePath(path);
    if (native.empty()) {
        return false;
    }
    std::ifstream in(native, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Writes the bytes to a private file (0600), created or truncated; false when it cannot be made.
bool WritePrivateFile(const CString& path, const std::string& bytes) {
    const std::string native = dbinstall::NativePath(path);
    if (native.empty()) {
        return false;
    }
    {
        std::ofstream out(native, std::ios::binary | std::ios::trunc);
        if (!out) {
            return false;
        }
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Flushing here brings a full disk to light while it can still be returned; the stream's
        // destructor would swallow the error.
        if (!out.flush()) {
            return false;
        }
    }
    // The block above has closed the stream by now. False here means the bytes were written but
    // the access rights could not be narrowed.
    return platform::MakeFilePrivate(path) != FALSE;
}

// An unknown folder gives an empty text, which leaves the field blank for the user to fill.
CString FolderOf(int csidl, HWND owner) {
    TCHAR path[MAX_PATH] = {};
    return SUCCEEDED(SHGetFolderPath(owner, csidl, nullptr, 0, path)) ? CString(path) : CString();
}

CString FullPath(LPCTSTR name) {
    TCHAR full[MAX_PATH] = {};
    return GetFullPathName(name, MAX_PATH, full, nullptr) != 0 ? CString(full) : CString(name);
}

} // namespace

CAboutDlg::CAboutDlg() : CDialog(dbinstall::DialogId(IDD_ABOUTBOX)) {}

CLicenseDlg::CLicenseDlg(CWnd* pParent) : CDialog(dbinstall::DialogId(IDD_LICENSE), pParent) {}

void CLicenseDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    // The exchange runs in both directions; the text is loaded only when the controls are being
    // filled.
    if (pDX->m_bSaveAndValidate) {
        return;
    }
    std::string bytes;
    // Stays in the edit when the licence file cannot be read.
    CString text = u"Error";
    if (ReadWholeFile(dbinstall::kLicenseFile, bytes)) {
        text = ::DecodeCodePage(CP_ACP, bytes).c_str();
        // The edit shows line breaks only as CR LF.
        text.Replace(u"\r\n", u"\n");
        // Works only after the step before has reduced CR LF to LF: "a\r\nb\nc" first becomes
        // "a\nb\nc", then gets CR LF at both breaks. Without that step an existing CR LF would
        // become CR CR LF.
        text.Replace(u"\n", u"\r\n");
    }
    SetDlgItemText(IDC_LICENSE_TEXT, text);
}

// Modeless, so the call returns at once and OnOK can go on working while the window is visible.
BOOL CWait::Create(CWnd* pParent) {
    return CDialog::Create(dbinstall::DialogId(IDD_WAIT), pParent);
}

BEGIN_MESSAGE_MAP(CDbinstallDlg, CDialog)
ON_WM_SYSCOMMAND()
ON_WM_PAINT()
ON_MESSAGE(WM_QUERYDRAGICON, &CDbinstallDlg::OnQueryDragIcon)
ON_BN_CLICKED(IDC_MORE_OPTIONS, &CDbinstallDlg::OnMoreOptions)
ON_BN_CLICKED(IDC_LICENSE, &CDbinstallDlg::OnShowLicense)
END_MESSAGE_MAP()

CDbinstallDlg::CDbinstallDlg(CWnd* pParent)
    : CDialog(dbinstall::DialogId(IDD_DBINSTALL_DIALOG), pParent),
      m_strServerTool(dbinstall::DefaultServerTool()), m_strShell(dbinstall::kShell) {
    LPCTSTR icon = MAKEINTRESOURCE(IDR_MAINFRAME);
    m_hIcon = ::LoadIcon(AfxFindResourceHandle(icon, RT_GROUP_ICON), icon);
}

BOOL CDbinstallDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The server runs as the user: its folders are the user's own.
    HWND focus = ::GetFocus();
    SetDlgItemText(IDC_SERVER_FOLDER, FolderOf(CSIDL_LOCAL_APPDATA, focus));
    const CString data = FolderOf(CSIDL_APPDATA, focus);
    // Without the test an unknown folder would be offered as "\DataBase", which looks like a
    // usable path.
    SetDlgItemText(IDC_DATA_FOLDER, data.IsEmpty() ? CString() : data + u"\\DataBase");
    SetDlgItemText(IDC_PORT, u"3306");
    // The range form needs the three memory buttons to keep consecutive ids, 1006 to 1008.
    CheckRadioButton(IDC_MEMORY_MIN, IDC_MEMORY_BIG, IDC_MEMORY_MIN);

    CString about;
    about.LoadString(IDS_ABOUTBOX);
    if (!about.IsEmpty()) {
        if (CMenu* pSysMenu = GetSystemMenu(FALSE)) {
            pSysMenu->AppendMenu(MF_SEPARATOR);
            pSysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, about);
        }
    }
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    return TRUE;
}

void CDbinstallDlg::OnSysCommand(UINT nID, LPARAM lParam) {
    const UINT command = nID & 0xFFFF;
    // Windows keeps the low four bits of a system command for itself, so the whole range 0x10 to
    // 0x1F stands for IDM_ABOUTBOX (0x10). The standard commands such as SC_CLOSE start at 0xF000
    // and go on to the base class.
    if (command >= 0x10 && command <= 0x1F) {
        CAboutDlg dlgAbout;
        dlgAbout.DoModal();
        return;
    }
    CDialog::OnSysCommand(nID, lParam);
}

void CDbinstallDlg::OnPaint() {
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    // Made only in the minimised case, because the base OnPaint handles the paint message itself.
    // It also validates the window; otherwise WM_PAINT would keep coming.
    CPaintDC dc(this);
    CRect rect;
    GetClientRect(&rect);
    // Centres the icon: a client width of 36 and an icon width of 32 give (36 - 32 + 1) / 2 = 2.
    const int x = (rect.Width() - GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (rect.Height() - GetSystemMetrics(SM_CYICON) + 1) / 2;
    ::DrawIcon(dc.GetSafeHdc(), x, y, m_hIcon);
}

LRESULT CDbinstallDlg::OnQueryDragIcon(WPARAM, LPARAM) {
    return reinterpret_cast<LRESULT>(m_hIcon);
}

// Shows every direct child, whatever was hidden before, so the button itself has to be hidden
// after the loop.
void CDbinstallDlg::OnMoreOptions() {
    for (CWnd* pChild = GetWindow(GW_CHILD); pChild != nullptr; pChild = pChild->GetWindow(GW_HWNDNEXT)) {
        pChild->ShowWindow(SW_SHOW);
    }
    if (CWnd* pMore = GetDlgItem(IDC_MORE_OPTIONS)) {
        pMore->ShowWindow(SW_HIDE);
    }
}

void CDbinstallDlg::OnShowLicense() {
    CLicenseDlg dlg(this);
    dlg.DoModal();
}

// Reaches the Install button too; OnOK has to enable that one again itself.
void CDbinstallDlg::EnableChildren(BOOL bEnable) {
    for (CWnd* pChild = GetWindow(GW_CHILD); pChild != nullptr; pChild = pChild->GetWindow(GW_HWNDNEXT)) {
        pChild->EnableWindow(bEnable);
    }
}

void CDbinstallDlg::OnOK() {
    using namespace dbinstall;
    std::string text;
    if (!ReadWholeFile(kTemplateFile, text)) {
        m_outcome = Outcome::NoTemplate;
        AfxMessageBox(u"err ID:17966");
        // Ends the dialog with the same code as a normal finish, so only m_outcome tells the two
        // apart.
        EndDialog(IDOK);
        return;
    }
    // The third button is not asked: neither of these two checked means 128.
    const CStringA memsize = MemorySize(IsDlgButtonChecked(IDC_MEMORY_MIN) == BST_CHECKED,
                                        IsDlgButtonChecked(IDC_MEMORY_OPTIMAL) == BST_CHECKED);
    CString dataFolder, serverFolder, port;
    GetDlgItemText(IDC_DATA_FOLDER, dataFolder);
    GetDlgItemText(IDC_SERVER_FOLDER, serverFolder);
    GetDlgItemText(IDC_PORT, port);
    // The values go into the option file and become folders: refuse what would not make a server.
    const InstallPaths paths = MakeInstallPaths(serverFolder, dataFolder, port);
    // The typed values are checked first because their messages are more exact; the mapping is
    // tried only once they pass. Nothing has touched the disk so far.
    CString problem = CheckInstallValues(serverFolder, dataFolder, port);
    if (problem.IsEmpty()) {
        problem = CheckInstallPaths(paths);
    }
    if (!problem.IsEmpty()) {
        m_outcome = Outcome::BadValues;
        AfxMessageBox(problem);
        return;
    }
    text = FillTemplate(std::move(text), memsize, paths, port);

    // The order matters: the option file lies inside the server folder, which must exist first.
    if (!platform::MakeFolderPrivate(paths.serverPath) || !WritePrivateFile(paths.optionFile, text)) {
        m_outcome = Outcome::NoOptionFile;
        AfxMessageBox(u"err ID:20234:" + paths.optionFile);
        return;
    }
    const CString script = FullPath(kScriptFile);
    // The script gets no execute permission and needs none, since the shell receives it as an
    // argument.
    if (!WritePrivateFile(script, MakeSetupScript())) {
        m_outcome = Outcome::NoScript;
        AfxMessageBox(u"err ID:20233");
        return;
    }

    EnableChildren(FALSE);
    CWait wait;
    wait.Create(this);
    wait.CenterWindow(this);
    wait.ShowWindow(SW_SHOW);
    // Paints the wait window now, because the run below blocks this thread and no paint message
    // would be handled until it ends.
    wait.UpdateWindow();

    const ScriptRun run =
        RunSetupScript(m_strShell, script, m_strServerTool, paths.optionFile, paths.setupLog);
    CWnd* pInstall = GetDlgItem(IDOK);
    if (run.started) {
        if (pInstall != nullptr) {
            pInstall->SetWindowText(u"Ok");
        }
        wait.DestroyWindow();
        // For a started run the result is an exit code; in the branch for a run that did not start
        // it is a system error number, such as 2 for ENOENT.
        if (run.result == 0) {
            m_outcome = Outcome::Done;
            AfxMessageBox(u"Done");
        } else {
            // The script's failure is told, never reported as done.
            m_outcome = Outcome::Failed;
            CString message;
            message.Format(u"The server could not be set up (exit code %d). Its output is in %s", run.result,
                           paths.setupLog.GetString());
            AfxMessageBox(message);
        }
    } else {
        if (pInstall != nullptr) {
            pInstall->SetWindowText(u"Close");
        }
        wait.DestroyWindow();
        m_outcome = Outcome::NotStarted;
        CString message;
        message.Format(u"err ID:20235: %d", run.result);
        AfxMessageBox(message);
    }
    if (pInstall != nullptr) {
        pInstall->EnableWindow(TRUE);
    }
    // Reached after a failed run as well as a good one, so the closing of the dialog does not mean
    // success.
    CDialog::OnOK();
}
