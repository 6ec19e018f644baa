/*
 * Starts the export wizard, but only after a query has shown that no service point lacks its town.
 * The check has three outcomes, and RunExportCommand goes on to the wizard only for 0.
 */
#include "tandor2/exchange/ExportCommand.h"

#include "dbcore/backup/CSQLExportWizard.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/MessageBoxes.h"
#include "pelmarlib/dbmodel/CxExecuter.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/exchange/TandorSQLImportWizardHelper.h"

int FindServicePointWithoutTown() {
    CxTable_WorkPlace* t = g_pTableWorkPlace;
    if (t == nullptr)
        return -1;
    // A NULL town counts as 0, that is, as not filled in. One row is enough, because the caller
    // asks whether such a point exists and not which one it is.
    CxExecuter select(t);
    select.ASel(t->m_pROWID);
    select.AWhere(u"IFNULL(" + select.RegisterField(t->m_pnTown) + u",0)=0", u"AND");
    // A folder groups points and has no place of its own.
    select.AWhere(u"NOT IFNULL(" + select.RegisterField(t->m_pbIsFolder) + u",0)", u"AND");
    select.SLimit(u"1");
    if (!select.ExecSelect())
        return -1;
    return select.FetchRow(-1) ? 1 : 0;
}

void RunExportCommand(CWnd* pParent) {
    const int nMissing = FindServicePointWithoutTown();
    if (nMissing < 0)
        return;
    if (nMissing > 0) {
        const LPCWSTR text =
            u"Перед экспортом данных, необходимо заполнить поле «Географическое расположение ПОУ» в "
            u"справочнике «Пункты предоставления услуг».\nДля этого, зайдите в справочник «Пункты "
            u"предоставления услуг», поочередно, на каждой записи справочника, кликните правой кнопкой "
            u"мышки, выберите пункт изменить, и заполните поле «Географическое расположение ПОУ».\n"
            u"Необходимо указывать конкретный населенный пункт.";
        Message(g_pThisAPP != nullptr ? g_pThisAPP->TranslateString(text, u"msgWorkplaceTownNotFilled", TRUE)
                                      : text);
        return;
    }
    // Declared before the wizard and so destroyed after it: the wizard holds a pointer to these
    // hooks.
    CTandorSQLImportWizard_Helper helper;
    CSQLExportWizard wizard(&helper, pParent);
    wizard.DoModal();
    // The window may outlast DoModal; it is destroyed here, while the wizard and its hooks still
    // exist.
    if (wizard.m_hWnd != nullptr && ::IsWindow(wizard.m_hWnd))
        wizard.DestroyWindow();
}
