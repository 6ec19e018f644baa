/*
 * Holds the connected database against the table definitions the modules registered and adds
 * foreign keys it lacks. InitTables settles the schema object first, publishes it in g_pDatabase,
 * has it filled if it is not yet inited, and only then takes the application's connection. A full
 * run stops at the first table that cannot be read, before a watch or key is set. Failed keys do
 * not stop it: they are gathered into one message at the end.
 */
#include "dbcore/connect/TableCheck.h"

#include "dbcore/sqlaccess/CxDatabaseEx.h"
#include "dbcore/sqlaccess/CxSQLDBUpdater.h"
#include "dbcore/sqlaccess/SQLHelpers.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CAccStringT.h"
#include "pelmarlib/core/CSelfRegisterObject.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/core/MessageBoxes.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "pelmarlib/dbmodel/CxExecuter.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/dbmodel/SafeSQL.h"

#include <vector>

namespace {

// Without an application object the text comes back untranslated, so messages still work.
CString Tr(LPCTSTR pszText, LPCTSTR pszKey) {
    return g_pThisAPP != nullptr ? CString(g_pThisAPP->TranslateString(pszText, pszKey)) : CString(pszText);
}

std::vector<CxTableSelfRegBase*> Registrars() {
    std::vector<CxTableSelfRegBase*> out;
    if (s_pGlobalRegisterObject == nullptr)
        return out;
    // A null position starts the walk, and a null entry ends it; objects of another type in the
    // group are passed over by the cast.
    POSITION pos = nullptr;
    while (CGlobalRegisterObject::ELSTR* pEntry = s_pGlobalRegisterObject->GetNext(pos, srgTables))
        if (auto* pRegistrar = dynamic_cast<CxTableSelfRegBase*>(pEntry->m_pObject))
            out.push_back(pRegistrar);
    return out;
}

// The create statement of a table, empty when the server gives none.
CString CreateStatement(CxSQL* pSQL, const CString& table) {
    CxResult result = pSQL->Query(u"SHOW CREATE TABLE " + QuoteSQLName(table));
    if (!result.isValid() || !result.FetchRow(0))
        return CString();
    // The server answers with the table's name in column 0 and the statement in column 1.
    return result.SFieldValue(1);
}

// Null for any other mode; InitTables then creates no key for that link.
LPCTSTR ForeignKeyAction(int mode) {
    switch (mode) {
    case 1:
        return u"RESTRICT";
    case 2:
        return u"CASCADE";
    case 3:
        return u"SET NULL";
    case 4:
        return u"NO ACTION";
    default:
        return nullptr;
    }
}

} // namespace

// Two passes, so that a link can refer to a table which a later registrar creates.
void CreateRegisteredTables() {
    const std::vector<CxTableSelfRegBase*> registrars = Registrars();
    for (CxTableSelfRegBase* pRegistrar : registrars)
        pRegistrar->CreateTables();
    for (CxTableSelfRegBase* pRegistrar : registrars)
        pRegistrar->LinkTables();
}

int InitTables(CxDatabase* pDatabase, int bQuick) {
    if (pDatabase == nullptr)
        pDatabase = new CxDatabaseEx;
    if (pDatabase != g_pDatabase.m_pObj)
        g_pDatabase = pDatabase;
    if (!pDatabase->IsInited())
        CreateRegisteredTables();

    // With no connection the result is 0 without a message, though g_pDatabase already holds the
    // schema.
    CxSQL* pSQL = CxSQL::GetAppConnection();
    if (pSQL == nullptr)
        return 0;
    CPelmarApp* pApp = g_pThisAPP;
    const std::vector<CxTable*> tables = pDatabase->GetTables();

    if (!bQuick) {
        for (CxTable* pTable : tables) {
            if (pApp != nullptr) {
                CString text = Tr(u"Проверка структуры таблицы: {table}", u"msgTableStructCheck");
                text.Replace(u"{table}", pTable->GetTableDesc());
                pApp->DisplaySplashScreenMessage(text);
            }
            // Selecting the fields by name makes the server refuse a missing table or column; the
            // limit "0,1" means offset 0, one row, which keeps the read cheap on large tables.
            CxExecuter executer(pTable);
            for (const auto& pField : pTable->GetFields())
                executer.ASel(pField.get());
            executer.SLimit(u"0,1");
            if (!executer.ExecSelect(pSQL)) {
                CString text = Tr(u"Ошибка в структуре таблицы:\n<b>{table}</b>\n\nSQL вернул следующее "
                                  u"сообщение:\n{SQL}",
                                  u"msgTableStructError");
                // The message is HTML: the server's text and the description are escaped.
                text.Replace(u"{table}", SafeXML(pTable->GetTableDesc()));
                text.Replace(u"{SQL}", SafeXML(pSQL->GetSqlErrorString()));
                ErrorMsg(text);
                return 0;
            }
        }
    }

    // Quick runs come here too; a full run does so only once its tables have been read.
    for (CxTable* pTable : tables)
        pSQL->WatchTable(pTable->GetTableName());

    CAccStringT failures;
    if (!IS_FIX_MEKT41(2)) {
        for (const CxDatabase::SxLink& link : pDatabase->GetLinks()) {
            CxField* pA = link.pFirst;  // referenced
            CxField* pB = link.pSecond; // referencing
            if (pA == nullptr || pB == nullptr || pA->GetTable() == nullptr || pB->GetTable() == nullptr)
                continue;
            const CString tableB = pB->GetTable()->GetTableName();
            // A quick run has read nothing, so the referencing table may not exist yet.
            if (bQuick && !isTableExists(pSQL, tableB))
                continue;
            const CString statement = CreateStatement(pSQL, tableB);
            if (statement.IsEmpty() && pApp != nullptr) {
                CString text = Tr(u"Ошибка получения информации об таблице <b>{table}</b>",
                                  u"msgCantReciveInfoAboutTable");
                text.Replace(u"{table}", SafeXML(tableB));
                pApp->AddErrorMessage(text);
            }
            CString name;
            // The referenced field's ID comes first: referenced 12 and referencing 34 give
            // fk_12_34. The name is the only sign that a key exists, so changed IDs would lead to
            // a second key.
            name.Format(u"fk_%d_%d", static_cast<int>(pA->GetID()), static_cast<int>(pB->GetID()));
            // The whole quoted name: fk_1_2 is not taken for present because fk_1_23 is.
            if (statement.Find(u"CONSTRAINT `" + name + u"`") >= 0)
                continue;
            const LPCTSTR action = ForeignKeyAction(link.mode);
            if (action == nullptr)
                continue;
            // One action serves both events: mode 2 gives "on delete CASCADE on update CASCADE".
            const CString sql = u"alter table " + QuoteSQLName(tableB) + u" add CONSTRAINT " +
                                QuoteSQLName(name) + u" FOREIGN KEY (" +
                                QuoteSQLName(FieldNameFromFull(pB->GetUpdateSQLFieldName())) +
                                u")  references " + QuoteSQLName(pA->GetTable()->GetTableName()) + u"(" +
                                QuoteSQLName(FieldNameFromFull(pA->GetUpdateSQLFieldName())) +
                                u") on delete " + action + u" on update " + action;
            if (!pSQL->Query(sql).isValid()) {
                // The box is HTML: titles are text.
                const CString entry =
                    SafeXML(pB->GetTable()->GetTableDesc()) + u"." + SafeXML(pB->GetTitle()) + u" => " +
                    SafeXML(pA->GetTable()->GetTableDesc()) + u"." + SafeXML(pA->GetTitle());
                if (failures.GetLength() > 0)
                    failures.Append(u"\n");
                failures.Append(entry);
            }
        }
    }

    // Runs after the keys were tried, and only for a schema of this class.
    if (auto* pEx = dynamic_cast<CxDatabaseEx*>(pDatabase))
        pEx->Check(0);

    if (failures.GetLength() > 0) {
        CString text =
            Tr(u"Программе не удалось создать «связанные» ключи для одной или нескольких таблиц базы "
               u"данных. Обычно, это обозначает, что база данных имеет внутренние нарушения.\n"
               u"Рекомендуется сделать резервную копию базы данных и выслать ее разработчику.\n"
               u"Ошибки при обработке следующих таблиц:\n{tables}",
               u"msgSomeFKNotCreated");
        // The entries were escaped when collected; escaping them again would show the entities as
        // text.
        text.Replace(u"{tables}", failures.GetString());
        SafeMessageBox(text, nullptr, MB_OK);
    }
    // Keys that could not be created leave the result at 1.
    return 1;
}
