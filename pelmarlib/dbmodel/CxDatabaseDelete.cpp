/*
 * Finds out what still refers to a record before it is deleted. The first pass goes over every
 * field of every registered table, and where a field has a join to the record's table it selects
 * the rows that reach the record; any such row makes the answer 0. The second pass looks at the
 * record's detail tables and only adds information. Findings go either to the message list or,
 * when a file is given, into template rows that are assembled into one page and written at the
 * end.
 */
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/BuiltinEnums.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "pelmarlib/dbmodel/CxExecuter.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "pelmarlib/html/CHTMLTemplate.h"
#include "platform/afx/collections/CStringArray.h"
#include "platform/base/file/CFile.h"

#include <set>
#include <string>

namespace {

constexpr LPCTSTR kKey = u"CxDatabase::IsSafeToDelete";
constexpr LONG kListedRows = 4;

CString Translated(LPCTSTR pszText) {
    return g_pThisAPP ? CString(g_pThisAPP->TranslateString(pszText, kKey)) : CString(pszText);
}

// The translation with its markup made HTML.
CString TranslatedEx(LPCTSTR pszText) {
    return g_pThisAPP ? CString(g_pThisAPP->TranslateStringEx(pszText, kKey)) : CString(pszText);
}

// The first join of the field to the table that counts as a reference; the others are not looked at.
const CxField::SxJ* ReferenceTo(const CxField& field, const CxTable* pTable) {
    for (const auto& join : field.GetJoins()) {
        if (join->pTable == pTable && (join->dwFlags & 1) == 0)
            return join.get();
    }
    return nullptr;
}

} // namespace

int CxDatabase::IsSafeToDelete(CxSQL* pSQL, CxTable* pTable, LONG nRowID, CStringArray& messages,
                               CFile* pFile) {
    const CxField* idField = pTable->FindField(static_cast<DWORD>(ftROWID));
    int safe = 1;
    bool referenced = false;
    CString rowid;
    rowid.Format(u"%d", static_cast<int>(nRowID));
    CHTMLTemplate report;
    CString body;
    if (pFile != nullptr)
        report.LoadTemplate(5633);

    for (CxTable* table : m_tables) {
        // Counted per table, not per field: rows found through different fields of one table share
        // the same listing limit.
        LONG counted = 0;
        for (const auto& field : table->GetFields()) {
            if (ReferenceTo(*field, pTable) == nullptr)
                continue;
            referenced = true;
            // A fresh executer for each field keeps the joins and conditions of one reference out
            // of the next statement.
            CxExecuter e(table);
            CxField* display = table->FindField(static_cast<DWORD>(ftSelect));
            // The display value has to be selected first, because it is read back as column 0
            // below. The Select field is preferred, then the row id, then a constant text.
            if (display == nullptr)
                display = table->FindField(static_cast<DWORD>(ftROWID));
            CString displayTitle;
            if (display != nullptr) {
                e.ASel(display);
                displayTitle = display->GetTitle();
            } else {
                // The text is quoted as an SQL literal, so it is a constant column. ASel returns
                // the generated alias, which then serves as the title.
                displayTitle = e.ASel(SafeSQL(Translated(u"без описания")));
            }
            CxField* tableRowID = table->FindField(static_cast<DWORD>(ftROWID));
            // ASel2 gives the column's index, here 1 after the display column. Without a row id
            // field the index is -1, and "-1" is shown as the row's id.
            const LONG rowidColumn = tableRowID ? e.ASel2(tableRowID) : -1;
            // Registering without selecting brings the field's joins into the statement, so that
            // the loop below can find them.
            e.RegisterField(field.get());
            if (idField != nullptr) {
                for (const auto& join : e.GetJoins()) {
                    // The id column is qualified with the join's alias, not the table name, so
                    // each join to the table gets its own condition. With OR between them, one
                    // matching join is enough.
                    if (join->pTable == pTable)
                        e.AWhere(idField->GetSelectSQL(join->sAlias) + u"=" + rowid, u"OR");
                }
            }
            if (!e.ExecSelect(pSQL))
                continue; // a failed select counts as no referring rows
            while (e.FetchRow()) {
                // Set before the listing limit is checked, so rows that are not listed count as
                // well.
                safe = 0;
                // With 7 referring rows the first 4 are listed while the counter goes on to 7, and
                // the closing message reports 7 - 4 = 3 more. With a file the counter is never
                // touched and each row is written.
                if (pFile == nullptr && counted++ >= kListedRows)
                    continue;
                const CString rowRowID = rowidColumn >= 0 ? e.SFieldValue(rowidColumn) : CString(u"-1");
                if (pFile != nullptr) {
                    CString row = report.GetTemplate(u"RECORD");
                    row.Replace(u"%TABLE%", SafeHTML(table->GetTableDesc()));
                    row.Replace(u"%FIELD%", SafeHTML(displayTitle));
                    row.Replace(u"%VALUE%", SafeHTML(e.SFieldValue(0)));
                    row.Replace(u"%ROWID%", SafeHTML(rowRowID));
                    body += row;
                    continue;
                }
                CString message =
                    TranslatedEx(u"[red]Эта запись ссылается на удаляемый элемент:[/red]\n\tТаблица "
                                 u"[bold]{table}[/bold]\n\tКод записи: [bold]{rowid}[/bold]\n\t"
                                 u"{selfield}: [bold]{selvalue}[/bold]");
                // The markup of the template is already HTML at this point, so only the inserted
                // values are escaped.
                message.Replace(u"{table}", SafeHTML(table->GetTableDesc()));
                message.Replace(u"{rowid}", SafeHTML(rowRowID));
                message.Replace(u"{selfield}", SafeHTML(displayTitle));
                message.Replace(u"{selvalue}", SafeHTML(e.SFieldValue(0)));
                messages.Add(message);
            }
        }
        if (pFile == nullptr && counted > kListedRows) {
            CString message =
                TranslatedEx(u"Еще [bold]{count}[/bold] запись(и,ей) из этой таблицы ссылается на "
                             u"удаляемый элемент");
            CString more;
            more.Format(u"%d", static_cast<int>(counted - kListedRows));
            message.Replace(u"{count}", more);
            messages.Add(message);
        }
    }

    // No field of any table declares a counted join to this one, so the zero findings may only
    // mean missing declarations. The user is told, but the result is unchanged.
    if (!referenced && g_pThisAPP != nullptr) {
        CString message = TranslatedEx(u"Внимание! С таблицей [bold]'{table}'[/bold] нет связей");
        message.Replace(u"{table}", SafeHTML(pTable->GetTableDesc()));
        g_pThisAPP->AddErrorMessage(message);
    }

    // A detail table may be registered under several conditions; the set keeps it from being
    // reported more than once.
    std::set<CxTable*> reported;
    for (const auto& sub : pTable->GetSubTables()) {
        if (reported.count(sub->pTable) || idField == nullptr)
            continue;
        CxExecuter e(pTable);
        // The executer belongs to the main table, so registering a detail field makes
        // RegisterField add the join with the sub-table condition.
        for (const auto& field : sub->pTable->GetFields())
            e.RegisterField(field.get());
        e.AWhere(idField->GetSelectSQL() + u"=" + rowid, u"AND");
        // Only the existence of a row matters, so a constant and a limit of one row are enough.
        e.ASel(u"1");
        e.SLimit(u"1");
        // A table skipped here is not put into the set, so a later entry for it is still tried.
        if (!e.ExecSelect(pSQL) || !e.FetchRow())
            continue;
        reported.insert(sub->pTable);
        if (pFile != nullptr) {
            CString row = report.GetTemplate(u"TABLE");
            row.Replace(u"%TABLE%", SafeHTML(sub->pTable->GetTableDesc()));
            body += row;
            continue;
        }
        CString message = TranslatedEx(u"[red]Подчиненная таблица ссылается на эту запись:[/red]\n\tТаблица "
                                       u"[bold]{table}[/bold]");
        message.Replace(u"{table}", SafeHTML(sub->pTable->GetTableDesc()));
        messages.Add(message);
    }

    // The page is written even when nothing was found; its body is then empty.
    if (pFile != nullptr) {
        CString page = report.GetTemplate(u"HTML");
        CString title = Translated(u"Ошибки при удалении записи {title}");
        title.Replace(u"{title}", Translated(u"Не задано"));
        page.Replace(u"%BODY%", body);
        page.Replace(u"%TITLE%", title);
        const std::string utf8 = page.ToUtf8();
        pFile->Write(utf8.data(), static_cast<UINT>(utf8.size()));
    }
    return safe;
}
