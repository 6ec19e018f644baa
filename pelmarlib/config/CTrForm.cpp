/*
 * Shows the program's texts beside an editable translation and a server's offer, and moves them
 * between grid, string bags and files. m_pBase supplies the source rows and m_pTranslation the
 * current dictionary; PostLoad turns both into grid rows, and SaveFile goes the other way, from
 * grid to dictionary to file. Server work runs on the thread of m_worker: OnLoadFromServer or
 * SetFilesList hands it a request, and its answers come back as WM_XCOMMAND through WindowProc to
 * OnXCommand. Both threads use the list of downloaded files, under the worker's lock.
 */
#include "pelmarlib/config/CTrForm.h"

#include <algorithm>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/config/CTrFormBG.h"
#include "pelmarlib/config/CTrLoadFromServerDlg.h"
#include "pelmarlib/config/CTrSelectTranslatesDlg.h"
#include "pelmarlib/config/TrTexts.h"
#include "pelmarlib/controls/CDrawer.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/core/FolderMacros.h"
#include "pelmarlib/core/CNoCancelInfo.h"
#include "pelmarlib/core/MessageBoxes.h"
#include "pelmarlib/core/PopupMenus.h"
#include "pelmarlib/core/Tips.h"
#include "platform/afx/CDialog.h"
#include "platform/afx/CDocument.h"
#include "platform/afx/CMenu.h"
#include "platform/base/fs/FileApi.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/base/res/StringTable.h"
#include "platform/win/WinApi.h"
#include "platform/win/controls/ListViewStyles.h"
#include "platform/win/menu/Menu.h"

IMPLEMENT_DYNCREATE(CTrForm, CxFormView)

namespace {

const LPCTSTR kButton = MAKEINTATOM(0x0080);
const LPCTSTR kEdit = MAKEINTATOM(0x0081);
const LPCTSTR kStatic = MAKEINTATOM(0x0082);

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kEditStyle = kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;

// The grid re-creates itself over the list view of the template.
const DLGITEMTEMPLATE kItems[] = {
    {kStatic, u"Название перевода:", 0xFFFF, kChild, 0, 6, 6, 198, 8},
    {kEdit, u"", IDC_TR_NAME, kEditStyle, 0, 6, 18, 198, 14},
    {kStatic, u"Комментарий:", 0xFFFF, kChild, 0, 6, 36, 198, 8},
    {kEdit, u"", IDC_TR_COMMENT, kEditStyle, 0, 6, 48, 198, 14},
    {kStatic, u"Перевод:", 0xFFFF, kChild, 0, 6, 66, 198, 8},
    {WC_LISTVIEWW, u"", IDC_TR_GRID, kChild | WS_BORDER | WS_TABSTOP | LVS_REPORT, 0, 6, 78, 288, 54},
    {kButton, u"Записать", IDC_TR_SAVE, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 144, 138, 92, 14},
    {kButton, u"Закрыть", IDCANCEL, kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 240, 138, 50, 14},
    {kButton, u"Дополнительно", IDC_TR_EXT, kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 6, 138, 78, 14},
};
const DLGTEMPLATE kTemplate{
    WS_CHILD | DS_CONTROL | DS_SETFONT, 0, 0, 0, 302, 158, nullptr, u"MS Shell Dlg", 8, kItems,
    sizeof kItems / sizeof kItems[0]};
const platform::DialogRegistration s_dialog(u"pelmarlib", platform::ResourceModuleKind::Library, IDD_TR_FORM,
                                            kTemplate);

// MF_END closes a level: it stands on the popup itself, the single top-level entry, and on the
// popup's last item. An item added at the end must take the flag over from its predecessor, and it
// needs a case in RunCommand to do anything.
const MENUTABLEITEM kMenu[] = {
    {MF_POPUP | MF_END, 0, u"Translate"},
    {0, ID_TR_NEW, u"Новый перевод"},
    {0, ID_TR_LOAD_FILE, u"Загрузить из файла"},
    {MF_SEPARATOR, 0, nullptr},
    {0, ID_TR_SAVE_FILE, u"Сохранить перевод в файл"},
    {MF_SEPARATOR, 0, nullptr},
    {0, ID_TR_LOAD_SERVER, u"Загрузить перевод с сервера"},
    {MF_END, ID_TR_APPLY_SERVER, u"Применить перевод с сервера"},
};
const platform::MenuRegistration s_menu(u"pelmarlib", platform::ResourceModuleKind::Library, IDR_TR_MENU,
                                        kMenu);

const StringResource kPrompts[] = {
    {ID_TR_NEW, u"Создать новый перевод\nНовый перевод"},
    {ID_TR_LOAD_FILE, u"Загрузить готовый перевод"},
    {ID_TR_SAVE_FILE, u"Сохранить перевод в файл\nСохранение в файл"},
    {ID_TR_LOAD_SERVER, u"Загрузка доступного перевода"},
    {ID_TR_APPLY_SERVER, u"Записать перевод с сервера в поле 'Перевод'"},
};
const platform::StringTableRegistration s_prompts(u"pelmarlib", platform::ResourceModuleKind::Library,
                                                  kPrompts);

// These are identifiers that DrawerColor looks up in CDrawer, not colour values.
constexpr DWORD kReadOnlyColor = 0x50000;
constexpr DWORD kUntranslatedColor = 0x50400;
constexpr LPCWSTR kDefaultFile = u"default.lng";

CString Tr(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? CString(g_pThisAPP->TranslateString(pszText, pszKey)) : CString(pszText);
}

COLORREF DrawerColor(DWORD nID) {
    CDrawer* pDrawer = g_pThisAPP != nullptr ? g_pThisAPP->GetDrawer() : nullptr;
    return pDrawer != nullptr ? pDrawer->GetColor(nID) : RGB(128, 128, 128);
}

// Trim changes the string in place, hence the copy. Text made of spaces alone counts as blank, so
// OnApplyServer can still fill such a cell.
bool IsBlank(const CString& s) {
    CString t = s;
    return t.Trim().IsEmpty();
}

// The format may be a translated text, so a translation of it has to keep exactly one %s for the
// argument.
CString Formatted(const CString& sFormat, const CString& sArg) {
    CString s;
    s.Format(sFormat, sArg.GetString());
    return s;
}

} // namespace

// m_pTranslation gets an empty bag at once, because FileName and PostLoad use it without a null
// test. m_pWorker stays null if no thread could be created, and server requests are then dropped.
CTrForm::CTrForm() : CxFormView(IDD_TR_FORM), m_pTranslation(std::make_unique<CStringVars>()) {
    if (m_worker.CreateThread(RUNTIME_CLASS(CTrFormBG))) {
        // Handed its form while it still waits at its start gate.
        m_pWorker = static_cast<CTrFormBG*>(m_worker.GetThread());
        m_pWorker->m_pForm = this;
        m_worker.ResumeThread();
    }
}

CTrForm::~CTrForm() {
    // The worker uses the lists below until it has ended.
    m_worker.TerminateThread();
    m_pWorker = nullptr;
    RemoveLoadedFiles();
}

void CTrForm::SetFilesList(const CStringArray& lines) {
    if (m_pWorker != nullptr)
        m_pWorker->LoadFiles(lines);
}

void CTrForm::RegisterLoadedFile(const CString& sPath) {
    m_worker.Lock();
    m_loadedFiles.Add(sPath);
    m_worker.Unlock();
}

// Called by the worker before a batch and when it ends, and by the form's destructor. It takes the
// lock itself; OnLoadFiles already holds it at that point, which works because the lock is
// re-entrant.
void CTrForm::RemoveLoadedFiles() {
    m_worker.Lock();
    for (INT_PTR i = 0; i < m_loadedFiles.GetSize(); ++i)
        ::DeleteFile(m_loadedFiles.GetAt(i));
    m_loadedFiles.RemoveAll();
    m_worker.Unlock();
}

LRESULT CTrForm::OnXCommand(WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    if (wParam == 0) {
        // The worker leaves the list alone while the user chooses; the lock is re-entrant, so the
        // dialog's SetFilesList goes through.
        m_worker.Lock();
        {
            // The inner block destroys the dialog before the lock is released.
            CTrSelectTranslatesDlg dialog(this);
            dialog.DoModal();
        }
        m_worker.Unlock();
        return 1;
    }
    if (wParam != 1)
        return 0;
    // The lock covers the whole batch, so the worker cannot clear or extend the list during the
    // loop. The files are laid over one another in the third column: if the first gives row 3 "A"
    // and the second gives it "B", "B" stays, while a row that the second leaves blank keeps the
    // first one's text.
    m_worker.Lock();
    {
        CNoCancelInfo wait(GetSafeHwnd());
        wait.Show();
        for (INT_PTR i = 0; i < m_loadedFiles.GetSize(); ++i) {
            LoadFile(m_loadedFiles.GetAt(i), true);
            ::DeleteFile(m_loadedFiles.GetAt(i));
        }
    }
    m_worker.Unlock();
    return 1;
}

LRESULT CTrForm::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_XCOMMAND) {
        if (const LRESULT result = OnXCommand(wParam, lParam))
            return result;
    }
    return CxFormView::WindowProc(message, wParam, lParam);
}

void CTrForm::OnFloatingInit(UINT nFlag) {
    if (nFlag == 0) {
        RegisterFloatCtrl(
            new CFloatingCtrl(IDC_TR_GRID, kFloatTop | kFloatBottom | kFloatLeft | kFloatRight));
        RegisterFloatCtrl(new CFloatingCtrl(IDC_TR_SAVE, kFloatBottom | kFloatRight));
        RegisterFloatCtrl(new CFloatingCtrl(IDCANCEL, kFloatBottom | kFloatRight));
        RegisterFloatCtrl(new CFloatingCtrl(IDC_TR_EXT, kFloatBottom | kFloatLeft));
    }
    CxFormView::OnFloatingInit(nFlag);
}

void CTrForm::DoDataExchange(CDataExchange* pDX) {
    CxFormView::DoDataExchange(pDX);
    DDX(pDX, IDC_TR_GRID, m_grid);
    // The setup below runs once, on the first pass that fills the controls; a later
    // UpdateData(FALSE) must not register the columns again or throw away the translation.
    if (pDX->m_bSaveAndValidate || m_bPrepared)
        return;
    m_bPrepared = true;
    constexpr LPCWSTR kKey = u"CTrForm::DoDataExchange";
    if (CDocument* pDoc = GetDocument())
        pDoc->SetTitle(Tr(u"Локализация программы", kKey));
    // The columns are addressed by index afterwards, so the captions must be registered in the
    // order kTrColSource, kTrColTranslation, kTrColServer.
    m_grid.Begin();
    // 100 wide, or as wide as a caption's longest word: the header breaks captions between words.
    for (LPCWSTR pszCaption : {u"Оригинальная фраза", u"Перевод", u"Доступный с сервера перевод"}) {
        const CString sCaption = Tr(pszCaption, kKey);
        m_grid.RegisterColumn(sCaption, std::max(100, m_grid.CaptionWordsWidth(sCaption)));
    }
    const COLORREF crReadOnly = DrawerColor(kReadOnlyColor);
    for (int nColumn : {kTrColSource, kTrColServer})
        m_grid.GetColumnDef(nColumn)->SetReadOnly()->SetColor(crReadOnly, static_cast<COLORREF>(-1));
    m_grid.End();
    m_pTranslation = std::make_unique<CStringVars>();
    m_grid.SetItemCount(0);
    // The program's texts are shown at once, so a translation can start without loading a file.
    if (PreLoadMessages())
        PostLoad(nullptr);
    else
        EnableEditing(FALSE);
}

// Without a message base there are no rows to edit, so the grid, the save button and the button
// that opens the menu are switched off; the name, the comment and the close button are left alone.
void CTrForm::EnableEditing(BOOL bEnable) {
    m_grid.EnableWindow(bEnable);
    for (UINT nID : {IDC_TR_EXT, IDC_TR_SAVE})
        if (CWnd* pWnd = GetDlgItem(static_cast<int>(nID)))
            pWnd->EnableWindow(bEnable);
}

bool CTrForm::PreLoadMessages() {
    m_pBase.reset(trtext::PreLoadMessages());
    return m_pBase != nullptr;
}

// Both modes take their rows from m_pBase, and server texts are matched to the grid by row number
// alone, so Rows must give one order for the same base.
void CTrForm::PostLoad(CStringVars* pServer) {
    if (m_pBase == nullptr)
        return;
    m_grid.SetRedraw(FALSE);
    if (pServer == nullptr)
        m_grid.SetItemCount(0);
    CStringVars* pDictionary =
        (pServer != nullptr ? pServer : m_pTranslation.get())->GetObjectW(u"dictionary");
    const std::vector<trtext::ROW> rows = trtext::Rows(*m_pBase, *pDictionary);
    // A server translation adds no rows: with 10 rows in the grid and 12 from Rows, the first 10
    // are visited; with 8 from Rows, the loop's second bound stops it at 8.
    const int nRows = pServer != nullptr ? m_grid.GetItemCount() : static_cast<int>(rows.size());
    const COLORREF crUntranslated = DrawerColor(kUntranslatedColor);
    for (int nRow = 0; nRow < nRows && nRow < static_cast<int>(rows.size()); ++nRow) {
        const trtext::ROW& row = rows[static_cast<size_t>(nRow)];
        if (pServer != nullptr) {
            // A blank server text is skipped, so the cell keeps what it had, and OnApplyServer can
            // take a filled cell as a real text.
            if (!IsBlank(row.sTranslation))
                m_grid.SetItemText(nRow, kTrColServer, row.sTranslation);
            continue;
        }
        m_grid.SetItemText(nRow, kTrColSource, row.sSource);
        m_grid.SetItemText(nRow, kTrColTranslation, row.sTranslation);
        if (row.bUntranslated)
            for (int nColumn : {kTrColSource, kTrColTranslation})
                m_grid.ItemsMapGetItemData(nRow, nColumn, 1)
                    ->SetColor(crUntranslated, static_cast<COLORREF>(-1));
    }
    m_grid.SetRedraw(TRUE);
    if (pServer == nullptr)
        m_grid.SetItemCount(static_cast<int>(rows.size()));
    m_grid.Invalidate();
}

CString CTrForm::FileName() const {
    return m_pTranslation->GetVar(u"filename", u"");
}

void CTrForm::LoadFile(const CString& sPath, bool bFromServer) {
    constexpr LPCWSTR kKey = u"CTrForm::LoadFile";
    // A server file leaves the current translation in place, so only a load that replaces it has
    // to offer saving it first. If SaveModified returns false, the load ends with nothing changed.
    if (!bFromServer) {
        CDocument* pDoc = GetDocument();
        if (pDoc != nullptr && !pDoc->SaveModified())
            return;
    }
    CString path = sPath;
    if (path.IsEmpty()) {
        path = FileName();
        if (path.IsEmpty())
            path = kDefaultFile;
        if (!SelectFileTo(TRUE, path, Tr(u"Файлы локализации|*.lng", kKey)))
            return;
    }
    CStringVars* pHeader = nullptr;
    CObject* pObject = g_pThisAPP != nullptr
                           ? g_pThisAPP->LoadObject(path, RUNTIME_CLASS(CStringVars), TRUE, &pHeader)
                           : nullptr;
    // Taken over before the checks, so the early return below frees the header too.
    std::unique_ptr<CStringVars> header(pHeader);
    auto* pLoaded = dynamic_cast<CStringVars*>(pObject);
    if (pLoaded == nullptr) {
        delete pObject;
        ErrorMsg(Formatted(Tr(u"Ошибка загрузки файла %s", kKey), SafeHTML(NativePathText(path))));
        return;
    }
    std::unique_ptr<CStringVars> loaded(pLoaded);
    if (!bFromServer) {
        SetDlgItemText(IDC_TR_NAME, header != nullptr ? header->GetVar(u"Language", u"") : CString());
        SetDlgItemText(IDC_TR_COMMENT, header != nullptr ? header->GetVar(u"Comment", u"") : CString());
        m_pTranslation = std::move(loaded);
        PostLoad(nullptr);
        // Set once the new bag is in place, and over any filename that came with the file, so a
        // file that was moved is saved back to where it was opened.
        m_pTranslation->SetVar(u"filename", path);
    } else {
        PostLoad(loaded.get());
    }
    SetModify(bFromServer ? 1 : 0);
}

bool CTrForm::SaveFile(const CString& sPath) {
    constexpr LPCWSTR kKey = u"CTrForm::SaveFile";
    CString name;
    CString comment;
    GetDlgItemText(IDC_TR_NAME, name);
    name.Trim();
    GetDlgItemText(IDC_TR_COMMENT, comment);
    if (name.IsEmpty()) {
        CWnd* pName = GetDlgItem(IDC_TR_NAME);
        ShowErrorTip(pName, u"%s", Tr(u"Название перевода должно быть заполнено", kKey));
        SetCtrlFocus(pName);
        return false;
    }
    CStringVars header;
    header.SetVar(u"Language", name);
    header.SetVar(u"Comment", comment);
    std::vector<trtext::ROW> rows;
    const int nRows = m_grid.GetItemCount();
    rows.reserve(static_cast<size_t>(nRows));
    for (int nRow = 0; nRow < nRows; ++nRow)
        rows.push_back({m_grid.GetItemText(nRow, kTrColSource), m_grid.GetItemText(nRow, kTrColTranslation)});
    // The grid's texts go into the dictionary before a path is asked for, so they stay in
    // m_pTranslation even when the choice is cancelled.
    trtext::FillDictionary(rows, *m_pTranslation->GetObjectW(u"dictionary"));
    CString path = sPath;
    if (path.IsEmpty()) {
        path = FileName();
        if (path.IsEmpty())
            path = kDefaultFile;
        if (!SelectFileTo(FALSE, path, Tr(u"Файлы локализации|*.lng", kKey)))
            return false;
    }
    // Set before the write, so that the saved bag carries its own path and the next save goes to
    // the same file without asking.
    m_pTranslation->SetVar(u"filename", path);
    if (g_pThisAPP == nullptr || !g_pThisAPP->SaveObject(path, m_pTranslation.get(), TRUE, &header)) {
        if (g_pThisAPP != nullptr)
            g_pThisAPP->AddErrorMessage(
                Formatted(Tr(u"Ошибка сохранения файла %s", kKey), NativePathText(path)), 0);
        return false;
    }
    return true;
}

int CTrForm::Apply() {
    if (CxFormView::Apply() == 0)
        return 0;
    return SaveFile(FileName()) ? 1 : 0;
}

void CTrForm::OnBnClickedSave() {
    if (!SaveFile(FileName()))
        return;
    // Cleared before the reload, because LoadFile calls SaveModified, which would otherwise ask
    // about changes just written. The reload builds the rows anew, so the untranslated marks are
    // worked out again. This also holds for a first save: SaveFile has stored the chosen path, so
    // FileName is no longer empty.
    SetModify(0);
    LoadFile(FileName(), false);
}

void CTrForm::OnBnClickedExt() {
    CMenu menu;
    if (!menu.LoadMenu(IDR_TR_MENU))
        return;
    CMenu* pPopup = menu.GetSubMenu(0);
    CWnd* pButton = GetDlgItem(IDC_TR_EXT);
    if (pPopup == nullptr || pButton == nullptr)
        return;
    // With xtpmReturnOnly the choice comes back as the return value and is run from here; 0 means
    // that nothing was chosen.
    const UINT nCommand = XTrackPopupMenu(pPopup, pButton, xtpmReturnOnly);
    if (nCommand != 0)
        RunCommand(nCommand);
}

void CTrForm::OnNewTranslate() {
    CDocument* pDoc = GetDocument();
    if (pDoc != nullptr && !pDoc->SaveModified())
        return;
    SetDlgItemText(IDC_TR_NAME, u"");
    SetDlgItemText(IDC_TR_COMMENT, u"");
    // The new bag has no filename, so the next save asks where to write.
    m_pTranslation = std::make_unique<CStringVars>();
    PostLoad(nullptr);
    SetModify(0);
}

void CTrForm::OnTrLoadFromFile() {
    LoadFile(CString(), false);
}

void CTrForm::OnTrSaveToFile() {
    if (SaveFile(CString()))
        SetModify(0);
}

void CTrForm::OnLoadFromServer() {
    CTrLoadFromServerDlg dialog(this);
    if (dialog.DoModal() != IDOK)
        return;
    if (m_pWorker != nullptr)
        m_pWorker->SetURL(dialog.m_sAddress);
}

void CTrForm::OnApplyServer() {
    constexpr LPCWSTR kKey = u"CTrForm::OnApplyServer";
    if (YesNo(Tr(u"Применить перевод?", kKey), Tr(u"Подтверждение", kKey)) != IDYES)
        return;
    const int nRows = m_grid.GetItemCount();
    bool bChanged = false;
    for (int nRow = 0; nRow < nRows; ++nRow) {
        // Only blank translations are filled. With an empty cell and the server text "Yes" the
        // cell becomes "Yes"; a cell that already holds "Yep" keeps it, whatever the server
        // offers.
        if (!IsBlank(m_grid.GetItemText(nRow, kTrColTranslation)))
            continue;
        const CString server = m_grid.GetItemText(nRow, kTrColServer);
        if (server.IsEmpty())
            continue;
        m_grid.SetItemText(nRow, kTrColTranslation, server);
        bChanged = true;
    }
    if (bChanged)
        SetModify(1);
    m_grid.Invalidate();
    Message(Tr(u"Выполнено", kKey), Tr(u"Информация", kKey));
}

// Shared by button clicks, which arrive through OnCommand, and by the popup menu, whose choice
// OnBnClickedExt passes in. IDCANCEL has no case here, so OnCommand leaves it to the base class.
bool CTrForm::RunCommand(UINT nID) {
    switch (nID) {
    case IDC_TR_SAVE:
        OnBnClickedSave();
        return true;
    case IDC_TR_EXT:
        OnBnClickedExt();
        return true;
    case ID_TR_NEW:
        OnNewTranslate();
        return true;
    case ID_TR_LOAD_FILE:
        OnTrLoadFromFile();
        return true;
    case ID_TR_SAVE_FILE:
        OnTrSaveToFile();
        return true;
    case ID_TR_LOAD_SERVER:
        OnLoadFromServer();
        return true;
    case ID_TR_APPLY_SERVER:
        OnApplyServer();
        return true;
    default:
        return false;
    }
}

BOOL CTrForm::OnCommand(WPARAM wParam, LPARAM lParam) {
    // The high word is 0 for a button click or a menu choice and 1 for an accelerator. Other
    // notifications, such as EN_CHANGE from an edit field, go to the base class.
    const UINT nCode = HIWORD(wParam);
    if ((nCode == BN_CLICKED || nCode == 0 || nCode == 1) && RunCommand(LOWORD(wParam)))
        return TRUE;
    return CxFormView::OnCommand(wParam, lParam);
}
