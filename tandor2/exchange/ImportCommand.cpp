#include "tandor2/exchange/ImportCommand.h"

#include "dbcore/backup/CSQLImportWizard.h"
#include "platform/win/WinApi.h"
#include "tandor2/exchange/TandorSQLImportWizardHelper.h"

void RunImportCommand(CWnd* pParent) {
    // The hooks outlive the wizard, which keeps only their pointer.
    CTandorSQLImportWizard_Helper helper;
    CSQLImportWizard wizard(&helper, pParent);
    wizard.DoModal();
    if (wizard.m_hWnd != nullptr && ::IsWindow(wizard.m_hWnd))
        wizard.DestroyWindow();
}
