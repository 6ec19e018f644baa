#pragma once
// The directory of access groups (table accessgroups): its list, its edit form, and the user-account
// page, with the access class "Менеджер пользователей" that guards them. The rights tree, the
// effective-rights button and the account page's controls carry no data of their own yet; nothing
// here creates, grants or changes server accounts.

#include "dbcore/sqlforms/CxSQLEditForm.h"
#include "dbcore/sqlforms/CxSQLListCtrlEdit.h"
#include "dbcore/sqlforms/CxSqlComboList.h"
#include "pelmarlib/core/CAccessClassSelfRegister.h"
#include "pelmarlib/forms/CxEditDialog.h"
#include "pelmarlib/lists/CxTreeCtrl.h"

// The user manager's access object and the right that lets a user set account passwords. Adding,
// changing and removing access groups ask its rights 3, 4 and 5.
enum : int { accUserManager = 18642, accRightSetPassword = 1002 };

class CAccessClassSelfRegister_UserNamager : public CAccessClassSelfRegister {
    DECLARE_DYNAMIC(CAccessClassSelfRegister_UserNamager)
public:
    int GetAccessObjectID() override { return accUserManager; }
    void OnRegisterObjectRights() override;
};
extern CAccessClassSelfRegister_UserNamager g_UserManagerAccess;

// The form of one access group: its name, its base group and whether it is switched off.
class CAccessGroupEdit : public CxSQLEditForm {
    DECLARE_DYNCREATE(CAccessGroupEdit)
public:
    CAccessGroupEdit();

    // The lists' editor: the form for the key, whatever class is asked for.
    static CDXForm* CreateDXForm_CAccessGroupEdit(CCoWnd* pCoWnd, LPCWSTR pszKey, CRuntimeClass* pClass);

    void DoDataExchange(CDataExchange* pDX) override;
    void OnFloatingInit(UINT nFlag) override;

protected:
    // "accessgroups.cGroupName".
    CString OnGetTitleField() override;

    // Any group may be the base, this one included.
    CxSqlComboList m_baseGroup;
    CxTreeCtrl m_rights;
};

// The list of access groups: key, name, disabled flag and base group, edited in CAccessGroupEdit.
class CJDirectories_AccessGroups : public CxSQLListCtrlEdit {
    DECLARE_DYNCREATE(CJDirectories_AccessGroups)
public:
    // FALSE when the list window cannot be made or the table is not declared.
    int CreateInplaceWindow(CCoWnd* pCoParent, CWnd* pParent) override;
};

// The page of one user account. It only shows: the password button follows the user manager's right
// 1002 and static 6595 the account's key; nothing is written back.
class CSQLSecurityUserLoginDlg : public CxEditDialog {
    DECLARE_DYNCREATE(CSQLSecurityUserLoginDlg)
public:
    explicit CSQLSecurityUserLoginDlg(CWnd* pParent = nullptr);

    UINT GetResourceID() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnFloatingInit(UINT nFlag) override;
};
