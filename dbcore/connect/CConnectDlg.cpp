/*
 * Lets the user pick a database connection, edit the stored ones and type a user name and password
 * before login. The login dialog owns the working list; the list dialog and the edited record
 * reach it through a pointer, so changes made there need no copying back. The choice travels as
 * the stored default connection name: the list dialog's OnOK writes it, and ApplyDefault looks it
 * up and copies that entry over the caller's configuration. Typed values must therefore be written
 * after that copy. A language change ends the login dialog with a result that asks for a new one.
 */
#include "dbcore/connect/CConnectDlg.h"

#include "dbcore/resources/DbcoreDialogs.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/config/CLangCache.h"
#include "pelmarlib/core/CLocaleInfo.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/core/PopupMenus.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "pelmarlib/forms/CDXX.h"
#include "platform/afx/CMenu.h"

namespace {

constexpr int kShowAgain = 5615;
constexpr UINT kLoginInfoIcon = 6519;
// The application's command that loads a new configuration package.
constexpr UINT kLoadConfigCommand = 5175;

// Without an application object there is no dictionary to ask, so the literal text is shown
// untranslated.
CString Tr(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? CString(g_pThisAPP->TranslateString(pszText, pszKey)) : CString(pszText);
}

// The buffer starts zeroed, so a control that cannot be read gives an empty text. It holds 511
// characters and the terminator; a longer text is cut.
CString ItemText(HWND hDlg, UINT nID) {
    TCHAR buf[512] = {};
    ::GetDlgItemText(hDlg, static_cast<int>(nID), buf, 512);
    return buf;
}

} // namespace

// ---- the login dialog

CConnectDlg::CConnectDlg(SQLConnectXML* pConfig, UINT nBannerID, CWnd* pParent)
    : CxDialog(IDD_CONNECT, pParent), m_pConfig(pConfig), m_nBannerID(nBannerID) {
    SetStateVariableName(u"SQLConnect", 0);
    DisableModify();
    m_Config.DisableSort();
}

// Runs in both directions. On loading it dresses the controls and returns early; on saving it
// turns the chosen name into the stored default, copies that entry into the caller's configuration
// and puts the typed user name and password on top.
void CConnectDlg::DoDataExchange(CDataExchange* pDX) {
    CxDialog::DoDataExchange(pDX);
    DisableModify();
    DDX(pDX, IDC_CONNECT_USER, m_User);
    DDX(pDX, IDC_CONNECT_BANNER, m_Banner);
    DDX(pDX, IDC_CONNECT_CONFIG, m_Config);
    DDX(pDX, IDC_CONNECT_LANGUAGE, m_Language);
    // Sent, not posted: the choice is filled while the dialog opens.
    m_Config.SendMessage(WM_RECREATEWINDOW);
    m_User.SetDrawFlags(8, 8);
    if (!pDX->m_bSaveAndValidate) {
        // MFC runs this exchange from the base OnInitDialog, when m_list is not loaded yet.
        // ApplyDefault fills the choice again once it has found the default entry.
        FillChoice();
        if (m_nBannerID != 0 && !IsTerminalServerSession())
            m_Banner.LoadBitmap(m_nBannerID);
        SetInfobarStringIcon(Tr(u"Вход\nПодключение с серверу", u"msgLoginConnectToServer"), kLoginInfoIcon);
        AddControlTip(
            IDC_CONNECT_SETTINGS,
            Tr(u"Параметры подключения к серверу SQL. Выбор базы данных.", u"msgSQLConnectionParameters"),
            ctButton);
        return;
    }
    CString sChoice;
    if (CFlatEdit* pEdit = m_Config.GetEditCtrl(); pEdit->GetSafeHwnd() != nullptr)
        sChoice = pEdit->GetText();
    SetDefaultConnectionName(sChoice);
    // In MFC Fail leaves by an exception, so with a name that matches no entry the user name and
    // password below are not written and the dialog stays open.
    if (!ApplyDefault())
        pDX->Fail();
    // ApplyDefault has just overwritten the whole configuration with the stored entry, its user
    // and password included. Writing the typed values before that call would lose them.
    const CString sUser = m_User.GetText();
    m_pConfig->set_User(sUser);
    m_User.SetText(sUser);
    m_pConfig->set_Pass(ItemText(m_hWnd, IDC_CONNECT_PASSWORD));
}

BOOL CConnectDlg::OnInitDialog() {
    CxDialog::OnInitDialog();
    // The order matters: ApplyDefault searches the loaded list, and both the user name and the
    // password check read the configuration it has filled.
    LoadConnectionList(m_list, m_pConfig);
    ApplyDefault();
    m_User.SetText(m_pConfig->get_User());
    // Kept for WindowProc, which moves the focus again after the base class has finished with
    // WM_INITDIALOG.
    m_bAskPassword = AskForUnopenedPassword();

    CxArray<int> languages;
    if (g_pThisAPP != nullptr) {
        g_pThisAPP->GetLangList(languages);
        const int nCurrent = static_cast<int>(g_pThisAPP->GetLangID());
        // An empty language list counts as known, so languages[0] is read only when there is an
        // element. With the list {1033} and current language 1049 the loop finds no match, and the
        // dialog switches to 1033 and ends with 5615.
        bool bKnown = languages.GetSize() == 0;
        for (INT_PTR i = 0; i < languages.GetSize() && !bKnown; ++i)
            bKnown = languages[i] == nCurrent;
        if (!bKnown) {
            // No dictionary for the current language: open again in the first one there is.
            SwitchLanguage(languages[0]);
            return FALSE;
        }
        m_Language.EnableWindow(TRUE);
        const CString sName = CLocaleInfo::GetLocalName(static_cast<LCID>(nCurrent));
        if (!sName.IsEmpty())
            m_Language.SetWindowText(sName);
    }
    return FALSE;
}

// Looks the default name up in m_list and copies the entry by value, so later edits of the list do
// not reach the caller's configuration until this runs again. When the name is not found,
// configuration, title and choice stay as they were.
int CConnectDlg::ApplyDefault() {
    const CString sName = GetDefaultConnectionName();
    const int nPos = m_list.Find(sName);
    if (nPos < 0)
        return 0;
    m_pConfig->Copy(*m_list.GetAt(nPos));
    // The configuration can be applied without a window; only the title and the choice need one.
    if (GetSafeHwnd() != nullptr) {
        CString sTitle = Tr(u"Подключение к {host}({name}/{dbname})", u"msgConnectionToHostDB");
        const CString sServer = m_pConfig->get_Server();
        // An empty server name stands for this computer, so the title shows the computer's own
        // name. For a connection "Work" to database "db" on a computer named PC, the part in the
        // title becomes "PC(Work/db)".
        sTitle.Replace(u"{host}", sServer.IsEmpty() ? GetComputerNameW() : sServer);
        sTitle.Replace(u"{name}", m_pConfig->get_Name());
        sTitle.Replace(u"{dbname}", m_pConfig->get_Database());
        SetTitle(sTitle);
        FillChoice();
    }
    return 1;
}

// Rebuilds the choice from m_list in list order. Element identifiers are the position plus one, so
// three connections get 1, 2 and 3.
void CConnectDlg::FillChoice() {
    m_Config.Reset(17);
    for (int i = 0; i < m_list.GetCount(); ++i)
        m_Config.AddElement(i + 1, m_list.GetAt(i)->get_Name());
    if (m_Config.GetEditCtrl()->GetSafeHwnd() != nullptr)
        m_Config.Select(GetDefaultConnectionName(), 0);
}

BOOL CConnectDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_CONNECT_SETTINGS: {
            // The list dialog works directly on m_list, so the code after it only has to refresh
            // what is derived from the list.
            CSelDbDialog list(this, &m_list);
            if (list.DoModal() == IDOK) {
                // ApplyDefault refills the choice too, but only when it finds the default name;
                // this call covers the case where it does not.
                FillChoice();
                ApplyDefault();
                // The newly copied entry may carry a password that cannot be opened. The dialog is
                // already running here, so the focus can move at once and the returned flag is not
                // needed.
                AskForUnopenedPassword();
                if (g_pThisAPP != nullptr)
                    g_pThisAPP->ShowErrorIfHas(this, GetDlgItem(IDC_CONNECT_PASSWORD));
            }
            return TRUE;
        }
        case IDC_CONNECT_LANGUAGE:
            ChooseLanguage();
            return TRUE;
        case IDC_CONNECT_RELOADCONFIG:
            if (g_pThisAPP != nullptr) {
                g_pThisAPP->OnCmdMsg(kLoadConfigCommand, CN_COMMAND, nullptr, nullptr);
                g_pThisAPP->ShowErrorIfHas(this, GetDlgItem(IDC_CONNECT_RELOADCONFIG));
            }
            return TRUE;
        default:
            break;
        }
    }
    return CxDialog::OnCommand(wParam, lParam);
}

// Queues the explanation with the application instead of showing it; the settings command shows it
// afterwards through ShowErrorIfHas.
bool CConnectDlg::AskForUnopenedPassword() {
    if (!m_pConfig->IsPassUnopened())
        return false;
    if (g_pThisAPP != nullptr)
        g_pThisAPP->AddErrorMessage(UnopenedPasswordMessage(*m_pConfig));
    if (CWnd* pPassword = GetDlgItem(IDC_CONNECT_PASSWORD))
        GotoDlgCtrl(pPassword);
    return true;
}

// The base call comes first because it runs OnInitDialog, which sets m_bAskPassword.
LRESULT CConnectDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = CxDialog::WindowProc(message, wParam, lParam);
    // The form gives its first field the focus once initialised; a password to type takes it back.
    if (message == WM_INITDIALOG && m_bAskPassword) {
        if (CWnd* pPassword = GetDlgItem(IDC_CONNECT_PASSWORD))
            GotoDlgCtrl(pPassword);
        // Zero in answer to WM_INITDIALOG keeps Windows from setting the default focus over the
        // one just chosen.
        return 0;
    }
    return result;
}

// Language identifiers serve directly as menu command identifiers, so the value the menu returns
// is the language to switch to. Zero means the menu was closed without a choice. Picking the
// language already checked also ends the dialog and has it shown again.
void CConnectDlg::ChooseLanguage() {
    if (g_pThisAPP == nullptr)
        return;
    CxArray<int> languages;
    g_pThisAPP->GetLangList(languages);
    const int nCurrent = static_cast<int>(g_pThisAPP->GetLangID());
    CMenu menu;
    if (!menu.CreatePopupMenu())
        return;
    for (INT_PTR i = 0; i < languages.GetSize(); ++i) {
        const UINT nFlags = MF_STRING | (languages[i] == nCurrent ? MF_CHECKED : MF_UNCHECKED);
        menu.AppendMenu(nFlags, static_cast<UINT_PTR>(languages[i]),
                        CLocaleInfo::GetLocalName(static_cast<LCID>(languages[i])));
    }
    // The items are commands nobody routes: their states must not be updated away.
    const UINT nChosen = XTrackPopupMenu(&menu, &m_Language, xtpmReturnOnly | xtpmNoUpdate);
    if (nChosen != 0)
        SwitchLanguage(static_cast<int>(nChosen));
}

// Needs the application object; both callers check for it first. The language is set and its
// dictionary loaded before the dialog ends, so the next dialog builds its texts in the new
// language. When called from OnInitDialog, the dialog closes without having been shown.
void CConnectDlg::SwitchLanguage(int nLangID) {
    g_pThisAPP->SetLangID(static_cast<UINT>(nLangID));
    CLangCache().LoadLanguage(nLangID, TRUE);
    EndDialog(kShowAgain);
}

// Each call builds a new dialog, which loads the connection list afresh. The configuration is only
// borrowed and receives the result in place.
int ShowLoginDialog(SQLConnectXML& config, UINT nBannerID) {
    CConnectDlg dlg(&config, nBannerID);
    return static_cast<int>(dlg.DoModal());
}

// ---- the connection list

CSelDbDialog::CSelDbDialog(CWnd* pParent, SQLConnectDBListXML* pList)
    : CxDialog(IDD_SELDB, pParent), m_pList(pList) {}

// Nothing is read back on saving: OnOK takes the selection from the list itself.
void CSelDbDialog::DoDataExchange(CDataExchange* pDX) {
    CxDialog::DoDataExchange(pDX);
    DDX(pDX, IDC_SELDB_LIST, m_List);
    if (pDX->m_bSaveAndValidate)
        return;
    const LPCWSTR key = u"CSelDbDialog::DoDataExchange";
    SetInfobarString(Tr(u"Базы данных\nРедактирование списка баз данных", key));
    AddControlTip(IDOK, Tr(u"Подключиться к выбранной базе данных", key), ctButton);
    AddControlTip(IDCANCEL, Tr(u"Закрыть список настроек", key), ctButton);
    AddControlTip(IDC_SELDB_ADD, Tr(u"Добавить новую базу данных в список", key), ctButton);
    // Must be set before FillList, which selects the item with this name.
    m_sCurrent = GetDefaultConnectionName();
    CString sCaption;
    GetWindowText(sCaption);
    if (g_pThisAPP != nullptr)
        SetTitle(g_pThisAPP->GetAppString(2) + u": " + sCaption);
    m_List.SetExtendedStyle(6);
    m_List.MakeFlat();
    FillList();
}

// Rebuilds the items and m_names together, since the item data are positions in m_names. A null
// list simply leaves the control empty and the buttons disabled.
void CSelDbDialog::FillList() {
    m_List.DeleteAllItems();
    m_names.clear();
    int nSelect = -1;
    for (int i = 0; m_pList != nullptr && i < m_pList->GetCount(); ++i) {
        SQLConnectXML* p = m_pList->GetAt(i);
        CString sDatabase = p->get_Database();
        if (sDatabase.IsEmpty())
            sDatabase = Tr(u"(по умолчанию)", u"CSelDbDialog::FillList");
        CString sText;
        // The doubled percent sign comes out as one, giving "120%". The stored texts pass through
        // SafeXML because the item is HTML: a name such as "A<B" would otherwise be read as
        // markup.
        sText.Format(u"<font size=120%% color=%s><b>%s</b></font><br><hr color=blue><br><b>%s</b>/%s/%s",
                     p->get_All() ? u"#FF0000" : u"#000000", SafeXML(p->get_Name()).GetString(),
                     SafeXML(p->get_Server()).GetString(), SafeXML(sDatabase).GetString(),
                     SafeXML(p->get_User()).GetString());
        const int nItem = m_List.AddItem(sText, 0U, HTML_TEXT, 0);
        // The size before the push is the index the name is about to get: 0 for the first item, 1
        // for the second.
        m_List.SetItemData(nItem, static_cast<LPARAM>(m_names.size()));
        m_names.push_back(p->get_Name());
        if (p->get_Name() == m_sCurrent)
            nSelect = nItem;
    }
    if (nSelect >= 0)
        m_List.SetSelectedItem(nSelect);
    // Called directly so that the buttons are also right when the refill ends with no selection,
    // for example after a removal.
    UpdateButtons();
    if (nSelect >= 0)
        m_List.EnsureVisible(nSelect);
}

// Goes from the item through its data to m_names, because the item text is HTML and not the plain
// name. An index outside the vector gives an empty name.
CString CSelDbDialog::SelectedName() const {
    const int nItem = m_List.GetSelectedItem();
    if (nItem < 0)
        return CString();
    const auto nIndex = static_cast<size_t>(m_List.GetItemData(nItem));
    return nIndex < m_names.size() ? m_names[nIndex] : CString();
}

void CSelDbDialog::UpdateButtons() {
    const BOOL bSelected = m_List.GetSelectedItem() >= 0 ? TRUE : FALSE;
    // The cast gives the braced list a single element type, which the range loop needs to deduce
    // it.
    for (UINT nID : {IDC_SELDB_CHANGE, IDC_SELDB_REMOVE, static_cast<UINT>(IDOK)}) {
        if (CWnd* pButton = GetDlgItem(static_cast<int>(nID)))
            pButton->EnableWindow(bSelected);
    }
}

// Works on a copy of the entry and hands it to the edit dialog with the action. Only a result of 1
// refreshes the view and saves the list; after any other result neither happens.
void CSelDbDialog::Edit(EditActions action) {
    if (m_pList == nullptr)
        return;
    // Stays -1 for an added record, which has no place in the list yet. Change and removal find
    // the place by name and give up if the name is gone.
    int nPos = -1;
    if (action != eaAddRecord) {
        if (m_List.GetSelectedItem() < 0)
            return;
        nPos = m_pList->Find(SelectedName());
        if (nPos < 0)
            return;
    }
    SQLConnectXMLEx record(m_pList, nPos);
    if (nPos >= 0)
        record.Copy(*m_pList->GetAt(nPos));
    CSelDbDialogEdit dlg(this);
    dlg.SetDXRecord(&record, action, nullptr, TRUE);
    const int nResult = dlg.DoDXForm();
    // Comes before the result check, so queued errors are shown after a cancelled edit as well.
    if (g_pThisAPP != nullptr)
        g_pThisAPP->ShowErrorIfHas(this, CWnd::GetFocus());
    if (nResult != 1)
        return;
    // The name is taken from the edited record, so the selection follows a renamed connection.
    // After a removal there is no name left to select.
    m_sCurrent = action == eaRemoveRecord ? CString() : record.get_Name();
    FillList();
    SaveConnectionList(*m_pList);
}

BOOL CSelDbDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_SELDB_ADD:
            Edit(eaAddRecord);
            return TRUE;
        case IDC_SELDB_CHANGE:
            Edit(eaChangeRecord);
            return TRUE;
        case IDC_SELDB_REMOVE:
            Edit(eaRemoveRecord);
            return TRUE;
        default:
            break;
        }
    }
    return CxDialog::OnCommand(wParam, lParam);
}

BOOL CSelDbDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    const auto* pHeader = reinterpret_cast<const NMHDR*>(lParam);
    // Follows selection changes made in the control; the base class still gets every notification.
    if (pHeader != nullptr && pHeader->idFrom == IDC_SELDB_LIST && pHeader->code == HTMLLIST_SELECTIONCHANGED)
        UpdateButtons();
    return CxDialog::OnNotify(wParam, lParam, pResult);
}

// Does not call the base OnOK. Without a selection the dialog stays open, so IDOK tells the login
// dialog that the stored default name has just been set.
void CSelDbDialog::OnOK() {
    if (m_List.GetSelectedItem() < 0)
        return;
    SetDefaultConnectionName(SelectedName());
    EndDialog(IDOK);
}

// ---- one configuration

CSelDbDialogEdit::CSelDbDialogEdit(CWnd* pParent) : CxDialogEdit(IDD_SELDB_EDIT, pParent) {}

// Ties each control to a field of the record given to SetDXRecord in CSelDbDialog::Edit. The name
// is required, since entries are found by it; the port must be an integer that is not negative.
void CSelDbDialogEdit::DoDataExchange(CDataExchange* pDX) {
    CxDialogEdit::DoDataExchange(pDX);
    const LPCWSTR key = u"CSelDbDialogEdit::DoDataExchange";
    CString sServerTip = u"<b>";
    sServerTip += Tr(u"Имя сервера", key);
    sServerTip += u"</b><br>";
    sServerTip +=
        Tr(u"Имя сервера, это имя компьютера, на котором установлен сервер базы данных. Это имя вы "
           u"можете узнать у администратора сети. Если сервер установлен на этом компьютере, можно "
           u"указать имя этого компьютера. Для использования «безсерверного» режима работы оставьте "
           u"это поле пустым.",
           key);
    const CString sNameCaption = ItemText(m_hWnd, IDC_SELDB_NAME_LABEL);
    CDXX dx(pDX, this);
    dx.DX(IDC_SELDB_NAME, SQLConnectXML::field_Name(), dxRequired, sNameCaption);
    dx.DX(IDC_SELDB_SERVER, SQLConnectXML::field_Server(), 0, nullptr, sServerTip);
    dx.DX(IDC_SELDB_DATABASE, SQLConnectXML::field_Database());
    dx.DX(IDC_SELDB_USER, SQLConnectXML::field_User());
    dx.DX(IDC_SELDB_PORT, SQLConnectXML::field_Port(), dxInteger | dxNotNegative, Tr(u"Порт", key));
    dx.DXCheck(IDC_SELDB_ALL, SQLConnectXML::field_All());
}

BOOL CSelDbDialogEdit::OnInitDialog() {
    const BOOL bResult = CxDialogEdit::OnInitDialog();
    CString sInfo = Tr(u"Правка\n%s", u"CSelDbDialogEdit::DoDataExchange");
    // Replace is used instead of Format, so any other percent sign in a translated text is left
    // alone.
    sInfo.Replace(u"%s", g_pEditActions->IDToString(static_cast<int>(GetDXStoredMode()), u""));
    SetInfobarString(sInfo);
    // An entry for all users is kept in a shared folder, so the box can be changed only where this
    // user may write there.
    if (CWnd* pAll = GetDlgItem(IDC_SELDB_ALL))
        pAll->EnableWindow(IsAllUsersFolderWritable() ? TRUE : FALSE);
    return bResult;
}
