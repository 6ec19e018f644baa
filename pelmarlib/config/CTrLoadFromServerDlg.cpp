/*
 * Asks for the address of the translation server and remembers the answer in the application's
 * profile. The first filling pass of DoDataExchange puts the stored address into the edit field,
 * with the default address as the fallback; the default button only rewrites that field. OnOK
 * saves the address and leaves it in m_sAddress for the caller, so a cancelled dialog changes no
 * stored setting.
 */
#include "pelmarlib/config/CTrLoadFromServerDlg.h"

#include "pelmarlib/app/PelmarApp.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/WinApi.h"

namespace {

const LPCTSTR kButton = MAKEINTATOM(0x0080);
const LPCTSTR kEdit = MAKEINTATOM(0x0081);
const LPCTSTR kStatic = MAKEINTATOM(0x0082);
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

const DLGITEMTEMPLATE kItems[] = {
    {kStatic, u"Строка подключения:", 0xFFFF, kChild, 0, 6, 6, 141, 8},
    {kEdit, u"", IDC_TRLOAD_ADDRESS, kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 6, 18, 258, 14},
    {kButton, u"Восстановить строку по умолчанию", IDC_TRLOAD_DEFAULT, kChild | WS_TABSTOP | BS_PUSHBUTTON, 0,
     6, 42, 144, 14},
    {kButton, u"Загрузить", IDOK, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 162, 42, 50, 14},
    {kButton, u"Отмена", IDCANCEL, kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 216, 42, 50, 14},
    {kStatic,
     u"*Информация о загрузке отображается в нижней части окна программы: в статусной строке. Загрузка "
     u"данных "
     u"происходит в фоновом режиме.",
     0xFFFF, kChild, 0, 6, 66, 258, 30},
};
const DLGTEMPLATE kTemplate{WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
                            0,
                            0,
                            0,
                            270,
                            95,
                            u"Параметры подключения к серверу",
                            u"MS Shell Dlg",
                            8,
                            kItems,
                            sizeof kItems / sizeof kItems[0]};

const platform::DialogRegistration s_dialog(u"pelmarlib", platform::ResourceModuleKind::Library,
                                            IDD_TR_LOADFROMSERVER, kTemplate);

// Without an application object the address is empty, and GetStoredAddress then returns the same.
CString DefaultAddress() {
    return g_pThisAPP != nullptr ? g_pThisAPP->GetAppString(1) : CString();
}

} // namespace

CTrLoadFromServerDlg::CTrLoadFromServerDlg(CWnd* pParent) : CxDialog(IDD_TR_LOADFROMSERVER, pParent) {}

CString CTrLoadFromServerDlg::GetStoredAddress() {
    const CString fallback = DefaultAddress();
    return g_pThisAPP != nullptr ? g_pThisAPP->GetProfileString(u"State", u"TranslateURL", fallback)
                                 : fallback;
}

void CTrLoadFromServerDlg::DoDataExchange(CDataExchange* pDX) {
    CxDialog::DoDataExchange(pDX);
    // Only the first filling pass reads the profile. A later UpdateData(FALSE) shows m_sAddress as
    // it stands, so an address taken over from the field is not replaced by the stored one.
    if (!pDX->m_bSaveAndValidate && !m_bInitialized) {
        m_bInitialized = true;
        m_sAddress = GetStoredAddress();
    }
    DDX_Text(pDX, IDC_TRLOAD_ADDRESS, m_sAddress);
}

BOOL CTrLoadFromServerDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == IDC_TRLOAD_DEFAULT && HIWORD(wParam) == BN_CLICKED) {
        // Nothing is stored yet: the default reaches the profile only through OnOK.
        SetDlgItemText(IDC_TRLOAD_ADDRESS, DefaultAddress());
        return TRUE;
    }
    return CxDialog::OnCommand(wParam, lParam);
}

void CTrLoadFromServerDlg::OnOK() {
    CString address;
    GetDlgItemText(IDC_TRLOAD_ADDRESS, address);
    // Spaces around a pasted address are cut before it is stored; a field of spaces alone is
    // stored as an empty string.
    address.Trim();
    m_sAddress = address;
    if (g_pThisAPP != nullptr)
        g_pThisAPP->WriteProfileString(u"State", u"TranslateURL", m_sAddress);
    CxDialog::OnOK();
}
