/*
 * Exchanges a folder's name with the field set through SetNameField and, on saving, hands the
 * exchange to the opening window.
 */
#include "dbcore/sqlforms/CxEditFolder.h"

#include "dbcore/resources/DbcoreDialogs.h"
#include "pelmarlib/forms/CDXX.h"

IMPLEMENT_DYNAMIC(CxEditFolder, CxEditDialog)

CxEditFolder::CxEditFolder(CWnd* pOwner) : CxEditDialog(IDD_EDITFOLDER, pOwner), m_pOwner(pOwner) {
    SetStateVariableName(u"EditFolder");
}

void CxEditFolder::DoDataExchange(CDataExchange* pDX) {
    CxEditDialog::DoDataExchange(pDX);
    CDXX dx(pDX, this);
    dx.DX(IDC_EDITFOLDER_NAME, m_pNameField, dxRequired);
    // The owner is called only while saving, after the name's exchange. A null owner, or one that
    // does not implement CxEditFolderOwner, is passed over by the cast.
    if (dx.IsSave()) {
        if (auto* pOwner = dynamic_cast<CxEditFolderOwner*>(m_pOwner)) {
            pOwner->OnPreCreateFolder(&dx);
        }
    }
}

void CxEditFolder::OnFloatingInit(UINT nFlag) {
    CxEditDialog::OnFloatingInit(nFlag);
    RegisterFloatCtrl(new CFloatingCtrl(IDOK, 0x0A));
    RegisterFloatCtrl(new CFloatingCtrl(IDCANCEL, 0x0A));
    RegisterFloatCtrl(new CFloatingCtrl(IDC_EDITFOLDER_LIST, 0x0F));
}
