#include "tandor2/exchange/TandorSQLImportWizardHelper.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CStringVars.h"
#include "tandor2/database/RegisterSQLUtils.h"

// ---- export

CString CTandorSQLImportWizard_Helper::GetOwnOrgID() {
    return GetOwnOrgCode();
}

void CTandorSQLImportWizard_Helper::OnSetHeader(CStringVars& header) {
    header.SetVar(u"SCAppID", g_pThisAPP != nullptr ? g_pThisAPP->GetAppString(2) : CString());
}

// ---- import

// Stand-ins until the import side is built: nothing is registered or merged.
int CTandorSQLImportWizard_Helper::FindRegionID(LPCTSTR, LPCTSTR) {
    return -1;
}

int CTandorSQLImportWizard_Helper::RegisterOrgID(LPCTSTR, LPCTSTR) {
    return -1;
}

CString CTandorSQLImportWizard_Helper::OnGetMergeField(LPCTSTR, LPCTSTR, LPCTSTR pszDefault) {
    return pszDefault;
}

int CTandorSQLImportWizard_Helper::OnPrepareMerge() {
    return 1;
}
