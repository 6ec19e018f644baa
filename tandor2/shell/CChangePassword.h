#pragma once
// The dialog that sets a new password for the server account of the current login: the entries
// are checked against each other and against the login's password, the password is changed on the
// base connection, and the stored connection configuration of the login gets the new password
// (protected) so the next login and a reconnect use it.

#include "pelmarlib/forms/CxDialog.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

constexpr UINT IDD_CHANGEPASSWORD = 7439;
constexpr UINT IDC_CHANGEPASSWORD_USER = 7440;
constexpr UINT IDC_CHANGEPASSWORD_OLD = 7441;
constexpr UINT IDC_CHANGEPASSWORD_NEW = 7442;
constexpr UINT IDC_CHANGEPASSWORD_REPEAT = 7443;

class CxSQL;

class CChangePassword : public CxDialog {
    DECLARE_DYNAMIC(CChangePassword)
public:
    CChangePassword();
    ~CChangePassword() override;

    // The statement that gives the current account the password (none for an empty one).
    static CString PasswordStatement(const CString& password);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};

// The stored configuration of the connection's login (same name and user, holding the old
// password) takes the new one; the connection's own settings too. False when no stored
// configuration matched or the list could not be written.
bool UpdateStoredPassword(CxSQL* pSQL, const CString& oldPassword, const CString& newPassword);
