/*
 * Lets a user replace the password of the database account in use. The dialog's layout is built in
 * code and registered under its id, and the work happens in the data exchange: loading shows the
 * user name, saving checks the three entries, runs the statement on the base connection and then
 * updates the remembered password. That order matters, because the stored copies may change only
 * once the server has accepted the new password.
 */
#include "tandor2/shell/CChangePassword.h"

#include "dbcore/connect/SQLConnect.h"
#include "dbcore/connect/SQLConnectXML.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/MessageBoxes.h"
#include "pelmarlib/core/Tips.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/WinApi.h"
#include "tandor2/database/CxMySQL.h"

namespace {

// The predefined window class atoms of Windows dialog templates: 0x0080 is a button, 0x0081 an
// edit control, 0x0082 a static text.
const LPCTSTR kButton = MAKEINTATOM(0x0080);
const LPCTSTR kEdit = MAKEINTATOM(0x0081);
const LPCTSTR kStatic = MAKEINTATOM(0x0082);
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kEditStyle = kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;

// The labels as the dialog has always shown them.
const DLGITEMTEMPLATE kItems[] = {
    {kStatic, u"Пользователь:", 0xFFFF, kChild, 0, 7, 9, 60, 8},
    {kEdit, u"", IDC_CHANGEPASSWORD_USER, kEditStyle | ES_READONLY, 0, 70, 7, 110, 12},
    {kStatic, u"Старый паоль:", 0xFFFF, kChild, 0, 7, 27, 60, 8},
    {kEdit, u"", IDC_CHANGEPASSWORD_OLD, kEditStyle | ES_PASSWORD, 0, 70, 25, 110, 12},
    {kStatic, u"Новый пароль:", 0xFFFF, kChild, 0, 7, 45, 60, 8},
    {kEdit, u"", IDC_CHANGEPASSWORD_NEW, kEditStyle | ES_PASSWORD, 0, 70, 43, 110, 12},
    {kStatic, u"Пароль еще раз:", 0xFFFF, kChild, 0, 7, 63, 60, 8},
    {kEdit, u"", IDC_CHANGEPASSWORD_REPEAT, kEditStyle | ES_PASSWORD, 0, 70, 61, 110, 12},
    {kButton, u"Ок", IDOK, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 76, 84, 50, 14},
    {kButton, u"Отмена", IDCANCEL, kChild | WS_TABSTOP, 0, 130, 84, 50, 14},
};
// Sizes and positions are in dialog units, so they scale with the font named here. The edit rows
// are 18 units apart (7, 25, 43, 61), each label 2 units lower than its edit. The item count is
// computed from the array, so a new control needs only a new entry there.
const DLGTEMPLATE kTemplate{DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                            0,
                            0,
                            0,
                            187,
                            105,
                            u"Изменить пароль к базе данных",
                            u"MS Shell Dlg",
                            8,
                            kItems,
                            sizeof(kItems) / sizeof(kItems[0])};

// A static object, so the template is registered during program start-up, before the constructor's
// IDD_CHANGEPASSWORD has to be found.
const platform::DialogRegistration s_template(u"tandor2", platform::ResourceModuleKind::Program,
                                              IDD_CHANGEPASSWORD, kTemplate);

// Without an application object the text is returned untranslated.
LPCTSTR Translate(LPCTSTR pszText, LPCTSTR pszKey) {
    return g_pThisAPP != nullptr ? g_pThisAPP->TranslateString(pszText, pszKey, TRUE) : pszText;
}

// A missing connection or configuration reads as an empty string, so callers need no null checks
// of their own.
CString Setting(CxSQL* pSQL, LPCTSTR pszName) {
    xmlTagRootCfg* pConfig = pSQL != nullptr ? pSQL->GetConnectConfig() : nullptr;
    return pConfig != nullptr ? pConfig->SFieldValue(pszName, u"") : CString();
}

// Hides the statement's literals from the log while it lives (the program's own driver only).
class HiddenLiterals {
public:
    // With another driver the cast gives null and the object does nothing. The connection must
    // outlive this object, since the destructor uses it again.
    explicit HiddenLiterals(CxSQL* pSQL) : m_pMySQL(dynamic_cast<CxMySQL*>(pSQL)) {
        if (m_pMySQL != nullptr)
            m_pMySQL->HideStatementLiterals(true);
    }
    ~HiddenLiterals() {
        if (m_pMySQL != nullptr)
            m_pMySQL->HideStatementLiterals(false);
    }
    // Not copyable: the destructor of a copy would end the hiding while the first object still
    // needs it.
    HiddenLiterals(const HiddenLiterals&) = delete;
    HiddenLiterals& operator=(const HiddenLiterals&) = delete;

private:
    CxMySQL* m_pMySQL;
};

} // namespace

IMPLEMENT_DYNAMIC(CChangePassword, CxDialog)

CChangePassword::CChangePassword() : CxDialog(IDD_CHANGEPASSWORD, nullptr) {}

CChangePassword::~CChangePassword() = default;

// An empty password is set as a plain literal without the server's PASSWORD() function. In the
// other case no quotes are added here, so SafeSQL has to deliver the complete quoted literal.
CString CChangePassword::PasswordStatement(const CString& password) {
    if (password.IsEmpty())
        return u"SET PASSWORD=''";
    return u"SET PASSWORD=PASSWORD(" + SafeSQL(password) + u")";
}

void CChangePassword::DoDataExchange(CDataExchange* pDX) {
    DisableModify();
    CxSQL* pSQL = g_pBaseSQLConnection.m_pObj;
    // Loading fills in the user name only; the password fields start empty.
    if (!pDX->m_bSaveAndValidate) {
        SetDlgItemText(IDC_CHANGEPASSWORD_USER, Setting(pSQL, u"USER"));
        return;
    }

    CString newPassword;
    CString repeat;
    CString oldPassword;
    GetDlgItemText(IDC_CHANGEPASSWORD_NEW, newPassword);
    GetDlgItemText(IDC_CHANGEPASSWORD_REPEAT, repeat);
    // The checks run from the cheapest mistake to the decisive one, and each failure names the
    // field to correct. They rely on a failure leaving this method by an exception, as
    // CDataExchange::Fail does; otherwise the statement would still run.
    if (newPassword != repeat)
        DXFail(pDX, GetDlgItem(IDC_CHANGEPASSWORD_REPEAT),
               Translate(u"Пароли не совпадают", u"msgPasswordNotEq"));
    GetDlgItemText(IDC_CHANGEPASSWORD_OLD, oldPassword);
    if (oldPassword == newPassword)
        DXFail(pDX, GetDlgItem(IDC_CHANGEPASSWORD_NEW),
               Translate(u"Старый и новый пароли совпадают", u"msgOldAndNewPasswordEQ"));
    // The old password is compared with the one this connection logged in with, not asked of the
    // server.
    if (oldPassword != Setting(pSQL, u"PASS"))
        DXFail(pDX, GetDlgItem(IDC_CHANGEPASSWORD_OLD),
               Translate(u"Старый пароль введен неверно", u"msgInvalidOldPassword"));
    if (pSQL == nullptr)
        pDX->Fail();
    {
        // The statement contains the new password in clear text, so its literals are kept out of
        // the log. The block limits this to the one query, and the destructor also ends it when
        // Fail throws.
        HiddenLiterals hidden(pSQL);
        // The server has reported a refusal through the database library.
        if (!pSQL->Query(PasswordStatement(newPassword)).isValid())
            pDX->Fail();
    }
    // Runs after the server's acceptance; before it, a refusal would leave a stored password that
    // no longer logs in.
    UpdateStoredPassword(pSQL, oldPassword, newPassword);
    Message(Translate(u"Пароль установлен", u"msgPasswordSet"));
}

bool UpdateStoredPassword(CxSQL* pSQL, const CString& oldPassword, const CString& newPassword) {
    xmlTagRootCfg* pConfig = pSQL != nullptr ? pSQL->GetConnectConfig() : nullptr;
    if (pConfig == nullptr)
        return false;
    // Name and user together identify the stored entry, as one name could be kept with another
    // account. The live connection's configuration is changed before the list is searched, so it
    // holds the new password even when false is returned.
    const CString name = Setting(pSQL, u"NAME");
    const CString user = Setting(pSQL, u"USER");
    // A reconnect of this connection logs in with the new password.
    pConfig->SetFieldValue(u"PASS", newPassword);

    SQLConnectDBListXML list;
    LoadConnectionList(list, nullptr);
    const int nAt = list.Find(name);
    // A connection that isn't in the stored list has nothing to update there.
    if (nAt < 0)
        return false;
    SQLConnectXML* pStored = list.GetAt(nAt);
    // Only a copy of the login's password is replaced; another account's entry stays as it is.
    if (pStored->get_User() != user || pStored->get_Pass() != oldPassword)
        return false;
    pStored->set_Pass(newPassword);
    return SaveConnectionList(list);
}
