/*
 * Puts access groups and a user account page on screen behind one access object, accUserManager.
 * The list CJDirectories_AccessGroups opens its rows through the same factory that
 * CAccessGroupEditReg hands to the edit forms, so both ways lead to CAccessGroupEdit. The code
 * shares the global table object g__pAccessGroupsTable, which may be null: the form then falls
 * back to plain names, while the list refuses to open. The rights registered in
 * OnRegisterObjectRights include the one the account page later asks about.
 */
#include "dbcore/sqlforms/AccessGroups.h"

#include "dbcore/resources/DbcoreDialogs.h"
#include "dbcore/sqlaccess/SystemTables.h"
#include "dbcore/sqlforms/CDXFormSelfReg.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CAccessManager.h"
#include "pelmarlib/core/DXFlags.h"
#include "pelmarlib/forms/CDXX.h"

// The access class gets only run-time type information, as its one object is the global below; the
// form, list and page can also be created by class, which needs a constructor callable without
// arguments.
IMPLEMENT_DYNAMIC(CAccessClassSelfRegister_UserNamager, CAccessClassSelfRegister)
IMPLEMENT_DYNCREATE(CAccessGroupEdit, CxSQLEditForm)
IMPLEMENT_DYNCREATE(CJDirectories_AccessGroups, CxSQLListCtrlEdit)
IMPLEMENT_DYNCREATE(CSQLSecurityUserLoginDlg, CxEditDialog)

CAccessClassSelfRegister_UserNamager g_UserManagerAccess;

namespace {

// The access-group form as the edit forms know it, so that its lists and links ask the user manager's
// rights before it opens.
class CAccessGroupEditReg : public CDXFormSelfReg {
public:
    CString GetFormName() override { return u"CAccessGroupEdit"; }
    CString GetFormTable() override { return kAccessGroupsTable; }
    DXEditorFactory GetEditorClass() override { return &CAccessGroupEdit::CreateDXForm_CAccessGroupEdit; }
    // The null class is harmless because the factory ignores that argument and names
    // CAccessGroupEdit itself.
    CDXForm* CreateEditorForm(CCoWnd* pCoWnd, LPCWSTR pszKey) override {
        return CAccessGroupEdit::CreateDXForm_CAccessGroupEdit(pCoWnd, pszKey, nullptr);
    }
    int GetAccessObject() override { return accUserManager; }
};
CAccessGroupEditReg s_accessGroupEditReg;

// Anchoring modes of the forms' layout entries; controls that stay where they are have none.
constexpr DWORD kWiderOnly = kFloatTop | kFloatLeft | kFloatRight;               // 13
// The sums follow from top 1, bottom 2, left 4 and right 8: 1 + 4 + 8 = 13, and adding bottom
// gives 15.
constexpr DWORD kBothWays = kFloatTop | kFloatBottom | kFloatLeft | kFloatRight; // 15
constexpr DWORD kBottomLeft = kFloatBottom | kFloatLeft;                         // 6
constexpr DWORD kBottomRight = kFloatBottom | kFloatRight;                       // 10
constexpr DWORD kBottomWider = kFloatBottom | kFloatLeft | kFloatRight;          // 14

} // namespace

// ---- the access class

void CAccessClassSelfRegister_UserNamager::OnRegisterObjectRights() {
    CAccessManager* pManager = GetAccessManager();
    // Without an application object there is no translation, and the object is registered under
    // the untranslated name.
    CPelmarApp* pApp = g_pThisAPP;
    pManager->RegisterObject(
        accUserManager, pApp != nullptr ? pApp->TranslateString(
                                              u"Менеджер пользователей",
                                              u"CAccessClassSelfRegister_UserNamager::OnRegisterObjectRights")
                                        : u"Менеджер пользователей");
    // The cast gives the braced list a single element type; int literals mixed with the enumerator
    // would not compile here.
    for (int nRight : {1, 2, 4, 3, 5, static_cast<int>(accRightSetPassword)})
        pManager->RegisterRight(accUserManager, nRight);
}

// ---- the access-group form

CAccessGroupEdit::CAccessGroupEdit() : CxSQLEditForm(IDD_ACCESSGROUP) {}

CDXForm* CAccessGroupEdit::CreateDXForm_CAccessGroupEdit(CCoWnd* pCoWnd, LPCWSTR pszKey, CRuntimeClass*) {
    return CreateDXForm_CxSQLEditForm(pCoWnd, pszKey, RUNTIME_CLASS(CAccessGroupEdit));
}

// The name of the live table object comes first; the constant stands in only while the table is
// not declared.
CString CAccessGroupEdit::OnGetTitleField() {
    const CString sTable = g__pAccessGroupsTable != nullptr ? g__pAccessGroupsTable->GetTableName()
                                                            : CString(kAccessGroupsTable);
    return sTable + u".cGroupName";
}

// Runs in both directions, load and save. Without the table object the base-group combo stays
// unbound, but the name and the flag are still exchanged by column name.
void CAccessGroupEdit::DoDataExchange(CDataExchange* pDX) {
    CxSQLEditForm::DoDataExchange(pDX);
    CDXX dxx(pDX, this);
    CxTable_AccessGroups* pTable = g__pAccessGroupsTable;
    // The combo takes its edit first: a binding by id turns the form's other edits into plain ones.
    if (pTable != nullptr)
        m_baseGroup.DX(dxx, IDC_ACCESSGROUP_BASE, pTable->m_pPrimaryGroup, pTable, 0);
    // Through the field, the required-field tip names it by its title.
    if (const CxField* pName = pTable != nullptr ? pTable->FindField(u"cGroupName") : nullptr)
        dxx.DX(IDC_ACCESSGROUP_NAME, pName, dxRequired);
    else
        dxx.DX(IDC_ACCESSGROUP_NAME, u"cGroupName", dxRequired);
    dxx.DXCheck(IDC_ACCESSGROUP_DISABLED, u"bDisabled");
}

void CAccessGroupEdit::OnFloatingInit(UINT nFlag) {
    // The layout entries are added only on the call with 0 and before the base class handles it;
    // calls with another flag add nothing and go straight to the base.
    if (nFlag == 0) {
        RegisterFloatCtrl(new CFloatingCtrl(IDC_ACCESSGROUP_BASE, kWiderOnly, 2.0, 0.0, 0));
        RegisterFloatCtrl(new CFloatingCtrl(IDC_ACCESSGROUP_RIGHTS, kBothWays));
        RegisterFloatCtrl(new CFloatingCtrl(IDC_ACCESSGROUP_DISABLED, kBottomLeft));
        RegisterFloatCtrl(new CFloatingCtrl(IDC_ACCESSGROUP_EFFECTIVE, kBottomRight));
        RegisterFloatCtrl(new CFloatingCtrl(IDOK, kBottomRight));
        RegisterFloatCtrl(new CFloatingCtrl(IDCANCEL, kBottomRight));
        RegisterFloatCtrl(new CFloatingCtrl(IDC_ACCESSGROUP_LINE, kBottomWider));
    }
    CxSQLEditForm::OnFloatingInit(nFlag);
}

// ---- the list

int CJDirectories_AccessGroups::CreateInplaceWindow(CCoWnd* pCoParent, CWnd* pParent) {
    if (!CxSQLListCtrlEdit::CreateInplaceWindow(pCoParent, pParent))
        return FALSE;
    CxTable_AccessGroups* pTable = g__pAccessGroupsTable;
    // The base window already exists at this point, so FALSE here does not mean that no window was
    // made.
    if (pTable == nullptr)
        return FALSE;
    // Fields are registered between Begin and End.
    Begin(pTable, u"CJDirectories_AccessGroups");
    for (LPCTSTR pszColumn : {u"ROWID", u"cGroupName", u"bDisabled", u"nPrimaryGroup"}) {
        // A column the table does not declare is skipped, and the list opens with the others.
        if (CxField* pField = pTable->FindField(pszColumn))
            RegisterField(pField);
    }
    End(nullptr, 0);
    // A static function is handed over, so the list needs no form object until a row is edited.
    SetDXEditorClass(&CAccessGroupEdit::CreateDXForm_CAccessGroupEdit);
    return TRUE;
}

// ---- the account page

CSQLSecurityUserLoginDlg::CSQLSecurityUserLoginDlg(CWnd* pParent) : CxEditDialog(IDD_USERLOGIN, pParent) {}

UINT CSQLSecurityUserLoginDlg::GetResourceID() {
    return IDD_USERLOGIN;
}

void CSQLSecurityUserLoginDlg::DoDataExchange(CDataExchange* pDX) {
    CxEditDialog::DoDataExchange(pDX);
    if (pDX->m_bSaveAndValidate)
        return;
    // The right is asked again on each load pass, so the button follows the current rights; a
    // dialog template without this button is tolerated.
    if (CWnd* pPassword = GetDlgItem(IDC_USERLOGIN_PASSWORD))
        pPassword->EnableWindow(g_UserManagerAccess.IsAllowed(accRightSetPassword));
    CDXRecord* pRecord = GetDXRecord();
    // A new account has no key yet.
    const bool bKey = pRecord != nullptr && GetDXEditMode() != eaAddRecord;
    // The key's text pointer is used within this one statement. Do not keep it in a variable: if
    // the index comes back by value, its text is gone when the statement ends.
    SetDlgItemText(IDC_USERLOGIN_KEY, bKey ? pRecord->GetDXIndex().GetString() : u"");
}

void CSQLSecurityUserLoginDlg::OnFloatingInit(UINT nFlag) {
    if (nFlag == 0) {
        RegisterFloatCtrl(new CFloatingCtrl(IDC_USERLOGIN_GROUPS, kBothWays));
        RegisterFloatCtrl(new CFloatingCtrl(IDC_USERLOGIN_PASSWORD, kBottomLeft));
    }
    CxEditDialog::OnFloatingInit(nFlag);
}
