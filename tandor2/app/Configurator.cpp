/*
 * Extends the library's configurator form by a page for the organisation's information, added
 * during data exchange.
 */
#include "tandor2/app/Configurator.h"

#include "pelmarlib/app/PelmarApp.h"
#include "platform/afx/CDialog.h"

IMPLEMENT_DYNCREATE(CConfiguratorBaseOrgInfo, CConfiguratorList)
IMPLEMENT_DYNCREATE(CConfiguratorFormAPP, CConfiguratorForm)

void CConfiguratorFormAPP::DoDataExchange(CDataExchange* pDX) {
    CConfiguratorForm::DoDataExchange(pDX);
    // TRUE means the controls are being read back; adding the tab then as well would give a
    // further page on saving.
    if (pDX->m_bSaveAndValidate)
        return;
    const CString sCaption =
        g_pThisAPP != nullptr
            ? CString(g_pThisAPP->TranslateString(u"Информация об организации", u"msgInfoAboutOrg"))
            : CString(u"Информация об организации");
    AddTab(sCaption, RUNTIME_CLASS(CConfiguratorBaseOrgInfo));
}
