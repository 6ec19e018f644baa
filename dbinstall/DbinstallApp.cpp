#include "dbinstall/DbinstallApp.h"

#include "dbinstall/DbinstallDlg.h"

CDbinstallApp::CDbinstallApp() : CWinApp(u"Dbinstall") {}

BOOL CDbinstallApp::InitInstance() {
    CWinApp::InitInstance();
    // Nothing is stored under it.
    SetRegistryKey(u"Local AppWizard-Generated Applications");
    CDbinstallDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    // The program ends with the dialog.
    return FALSE;
}
