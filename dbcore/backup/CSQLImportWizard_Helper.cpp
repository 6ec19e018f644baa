/*
 * Gives the import and export hooks their default behaviour: naming the live table and the
 * package's copy, copying rows by one INSERT ... SELECT, and choosing what each exported column
 * may carry. Both table names come out quoted and go into QueryInsert as finished SQL, so the
 * working database set on the object decides where rows are read. The access object for exchanging
 * packages, with its two rights, is registered here too.
 */
#include "dbcore/backup/CSQLImportWizard_Helper.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/BuiltinEnums.h"
#include "pelmarlib/core/CAccessClassSelfRegister.h"
#include "pelmarlib/core/CAccessManager.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "pelmarlib/dbmodel/CxResult.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "pelmarlib/forms/CWizardDlg.h"
#include "platform/afx/collections/CStringArray.h"

namespace {

CString Joined(const CStringArray& items) {
    CString text;
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        if (i != 0)
            text += u",";
        text += items[i];
    }
    return text;
}

class CExchangeAccess : public CAccessClassSelfRegister {
public:
    int GetAccessObjectID() override { return accExchangePackages; }
    void OnRegisterObjectRights() override {
        GetAccessManager()->RegisterObject(accExchangePackages, u"Обмен данными между организациями");
        GetAccessManager()->RegisterRight(accExchangePackages, accRightExportPackage);
        GetAccessManager()->RegisterRight(accExchangePackages, accRightImportPackage);
    }
};
CExchangeAccess s_exchangeAccess;

} // namespace

CString CSQLImportWizard_Helper::SavedTable(LPCTSTR pszTable) const {
    return QuoteSQLName(pszTable);
}

// Database and table are quoted separately, so the dot stays outside the quotes.
CString CSQLImportWizard_Helper::WorkingTable(LPCTSTR pszTable) const {
    if (m_sWorkingDatabase.IsEmpty())
        return QuoteSQLName(pszTable);
    return QuoteSQLName(m_sWorkingDatabase) + u"." + QuoteSQLName(pszTable);
}

// Source and target go into the statement as they come, since the source may be a derived table;
// only the column names are quoted here. Columns a, b with expressions x, y+100 give INSERT INTO
// target (a,b) SELECT x,y+100 FROM source.
int CSQLImportWizard_Helper::QueryInsert(LPCTSTR, LPCTSTR pszSource, LPCTSTR pszTarget,
                                         const CStringArray& expressions, const CStringArray* pColumns) {
    CxSQL* pSQL = CxSQL::GetAppConnection();
    if (pSQL == nullptr || expressions.GetSize() == 0)
        return 0;
    CString statement = CString(u"INSERT INTO ") + pszTarget;
    if (pColumns != nullptr) {
        // Columns and expressions pair by position, so unequal counts end the call before anything
        // is sent.
        if (pColumns->GetSize() != expressions.GetSize())
            return 0;
        CStringArray quoted;
        for (INT_PTR i = 0; i < pColumns->GetSize(); ++i)
            quoted.Add(QuoteSQLName((*pColumns)[i]));
        statement += u" (" + Joined(quoted) + u")";
    }
    statement += u" SELECT " + Joined(expressions) + u" FROM " + pszSource;
    return pSQL->Query(statement).isValid() ? 1 : 0;
}

CString CSQLImportWizard_Helper::OnGetSelectField(CxResult& result, CxField* pField, int nColumn) {
    // Names come from the server; quoted all the same, as every name that goes into a statement.
    const CString column = QuoteSQLName(result.FieldName(nColumn));
    // A column the model does not know goes out unchanged, like an exportable one.
    if (pField == nullptr || pField->IsFlagSet(xtfExportable))
        return column;
    if (pField->IsFlagSet(xtfFolderName)) {
        CxField* pFolder =
            pField->GetTable() != nullptr ? pField->GetTable()->FindField(DWORD(ftFolder)) : nullptr;
        // The name survives only in rows whose folder field is set; AS keeps the column's name in
        // the result.
        if (pFolder != nullptr)
            return u"IF(" + pFolder->GetUpdateSQLFieldName() + u"," + column + u",NULL) AS " + column;
        if (g_pThisAPP != nullptr)
            g_pThisAPP->AddErrorMessage(
                CString(u"19113") +
                g_pThisAPP->TranslateString(u"Внутренняя ошибка: названия папок могут быть искажены",
                                            u"CSQLImportWizard_Helper::OnGetSelectField"));
    }
    // The column stays in the select list as NULL, so the number and order of columns do not
    // change.
    return u"NULL AS " + column;
}

IARESULT CSQLImportWizard_Helper::OnGenCompare(int, CImportTablesList&) {
    if (m_pWorker != nullptr)
        m_pWorker->AddWarning(u"Функция OnGenCompare не определена", 0);
    return iaCancel;
}
