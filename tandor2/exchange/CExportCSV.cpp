/*
 * Writes tables and summed visits as ";"-separated text files into one folder that is made when
 * the wizard object is constructed. A run goes through the legend, a fixed list of tables and then
 * the visits, and stops at the first step that returns 0; files finished by then stay in the
 * folder. Rows pass from a query result through the field quoting into one reused line buffer, and
 * from there into a buffered file object that converts line ends and code page. That object
 * remembers a failed write, so its Close must be called and its result checked before a file
 * counts as written.
 */
#include "tandor2/exchange/CExportCSV.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/FolderMacros.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "pelmarlib/dbmodel/CxExecuter.h"
#include "pelmarlib/dbmodel/CxResult.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "platform/base/except/Exception.h"
#include "platform/base/fs/FileApi.h"
#include "platform/base/fs/PathMap.h"
#include "platform/base/string/CodePage.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/database/MatGroupTable.h"
#include "tandor2/statements/VisitCount.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

// Falls back to the text itself when there is no application object, so titles and messages are
// never null for a non-null text.
LPCWSTR Tr(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? g_pThisAPP->TranslateString(pszText, pszKey) : pszText;
}

// Threshold of 65536 encoded bytes. It is tested after a whole string has been added, so the
// buffer can grow past it by the length of one string.
constexpr size_t kFlushBytes = 1 << 16;

// A folder name is used only when this process made the folder, so nobody else's folder of the
// same name receives the data.
CString MakeOutputFolder() {
    CString folder;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const CString name = g_pThisAPP != nullptr ? g_pThisAPP->GetTempName() : CString(u"t0000");
        folder = ClipDir(ReplaceFolderNames(u"%temp%" + name));
        if (isFileExist(folder))
            continue;
        if (platform::MakeFolderPrivate(folder))
            return folder;
    }
    return folder;
}

} // namespace

// ---- CTextModeFile

CTextModeFile::~CTextModeFile() {
    // Reached with an open file when a caller returns early without Close. The buffered text is
    // then dropped, not written, because the export has already been reported as failed.
    if (m_file.IsOpen())
        m_file.Abort();
}

BOOL CTextModeFile::Create(LPCTSTR pszPath) {
    m_buffer.clear();
    m_bFailed = FALSE;
    if (!m_file.Open(pszPath, CFile::modeCreate | CFile::modeWrite | CFile::typeText) ||
        !platform::MakeFilePrivate(pszPath)) {
        // The file may be open here although it could not be made private. It is given up before
        // any text has been written to it.
        if (m_file.IsOpen())
            m_file.Abort();
        m_bFailed = TRUE;
        return FALSE;
    }
    return TRUE;
}

BOOL CTextModeFile::WriteString(LPCTSTR pszText, int nLength) {
    if (m_bFailed || !m_file.IsOpen())
        return FALSE;
    std::u16string_view text(pszText != nullptr ? pszText : u"");
    // A given length can only shorten the text: the view was built up to the terminating null, and
    // substr stops at the end of the view. The default of -1 takes the whole text.
    if (nLength >= 0)
        text = text.substr(0, static_cast<size_t>(nLength));
    size_t start = 0;
    // Each part between line feeds is encoded on its own and followed by CR LF where a line feed
    // stood, so "a\nb" becomes "a", CR LF, "b". The comparison includes the end position: a text
    // ending in a line feed goes round once more with an empty part and then leaves by the break.
    while (start <= text.size()) {
        const size_t lf = text.find(u'\n', start);
        const std::u16string_view part =
            text.substr(start, lf == std::u16string_view::npos ? text.npos : lf - start);
        m_buffer += EncodeCodePage(CP_ACP, part);
        if (lf == std::u16string_view::npos)
            break;
        m_buffer += "\r\n";
        start = lf + 1;
    }
    // TRUE here may only mean that the text was buffered. A disk error can appear at a later
    // WriteString or at Close.
    return m_buffer.size() < kFlushBytes ? TRUE : Flush();
}

BOOL CTextModeFile::Flush() {
    if (m_bFailed)
        return FALSE;
    try {
        if (!m_buffer.empty())
            m_file.Write(m_buffer.data(), static_cast<UINT>(m_buffer.size()));
    } catch (CException* e) {
        // The exception ends here and becomes the sticky m_bFailed, which makes later WriteString
        // and Flush calls return FALSE at once.
        e->Delete();
        m_bFailed = TRUE;
    }
    m_buffer.clear();
    return !m_bFailed;
}

BOOL CTextModeFile::Close() {
    if (!m_file.IsOpen())
        return FALSE;
    // The result is not needed, since a failure is kept in m_bFailed and comes back through the
    // return below. The file is closed in either case.
    Flush();
    try {
        m_file.Close();
    } catch (CException* e) {
        e->Delete();
        m_bFailed = TRUE;
    }
    return !m_bFailed;
}

// ---- fields

void AppendCSVField(CString& line, LPCTSTR pszValue) {
    if (pszValue == nullptr || *pszValue == 0)
        return;
    CString value(pszValue);
    // Pairs are replaced before the test for quoting, so a value whose only special characters
    // were CR LF pairs goes out unquoted. A lone CR or LF survives and forces the quotes.
    value.Replace(u"\r\n", u" ");
    // Example: the value a;b"c holds a separator and a quote, so it is written as "a;b""c". A
    // value without any of the four characters is appended as it is.
    const bool bQuote = value.FindOneOf(u";\"\r\n") >= 0;
    value.Replace(u"\"", u"\"\"");
    if (bQuote)
        line += u"\"" + value + u"\"";
    else
        line += value;
}

// ---- CExportCSV

CExportCSV::CExportCSV()
    : CSimpleWizardDialog(
          Tr(u"Экспорт данных в CSV", u"msgExportCSV"), Tr(u"Экспортировать", u"msgExportiovat"),
          Tr(u"Данный помощник формирует набор таблиц для загрузки в программы аналитики. Данные "
             u"проходят предварительную обработку.\nФормат полученных таблиц: csv с разделителем ';'",
             u"msgExportWizardInfo")),
      m_sFolder(MakeOutputFolder()) {}

CString CExportCSV::MatTypeLegend() const {
    CEnum2* pList = LanguageList(u"MATGROUPS");
    std::vector<sEnum2*> items;
    if (pList != nullptr) {
        for (POSITION pos = pList->InitScan_sEnum2(); pList->ScanNext_sEnum2(pos);)
            items.push_back(pList->Current_sEnum2(pos));
    }
    // A stable sort keeps items with the same Order in the sequence in which the list gave them,
    // so the legend does not change between runs over the same list.
    std::stable_sort(items.begin(), items.end(),
                     [](const sEnum2* a, const sEnum2* b) { return a->Order < b->Order; });
    CString text;
    for (const sEnum2* item : items) {
        // Only items whose Group is 0 enter the legend; each gives one line such as "Title (12)",
        // where the number is the item's ID.
        if (item->Group != 0)
            continue;
        CString line;
        line.Format(u"%s (%ld)\n", item->Title.GetString(), static_cast<long>(item->ID));
        text += line;
    }
    return text;
}

int CExportCSV::WriteTextFile(LPCTSTR pszName, LPCTSTR pszText) {
    CTextModeFile file;
    if (!file.Create(m_sFolder + u"\\" + pszName))
        return 0;
    // The result can be ignored because Close reports the same failure.
    file.WriteString(pszText);
    return file.Close() ? 1 : 0;
}

BOOL CExportCSV::WriteRows(CTextModeFile& file, CxResult& result) {
    const LONG nColumns = result.FieldsCount();
    while (result.FetchRow()) {
        m_line.Empty();
        // The separator depends on the column position and not on the value, so NULL fields keep
        // their place: the values a, NULL, b give "a;;b".
        for (LONG i = 0; i < nColumns; ++i) {
            if (i != 0)
                m_line += u';';
            AppendCSVField(m_line, result.RSFieldValue(i));
        }
        m_line += u'\n';
        if (!file.WriteString(m_line, m_line.GetLength()))
            return FALSE;
    }
    return TRUE;
}

int CExportCSV::ExportResult(LPCTSTR pszName, CxResult& result) {
    CTextModeFile file;
    if (!file.Create(m_sFolder + u"\\" + pszName + u".csv"))
        return 0;
    const BOOL bWritten = WriteRows(file, result);
    // Close stands first so that it runs even after a failed row. With the operands swapped, a
    // failed write would skip it.
    return file.Close() && bWritten ? 1 : 0;
}

int CExportCSV::ExportStandartTable(CxTable* pTable) {
    if (pTable == nullptr)
        return 0;
    const CString name(pTable->GetTableInternalName());
    CTextModeFile header;
    if (!header.Create(m_sFolder + u"\\" + name + u".hdr"))
        return 0;
    CxExecuter select(pTable);
    // One loop selects the fields and writes their titles, which keeps line n of the ".hdr" file
    // in step with column n of the ".csv" file. Any filter or reordering has to apply to both
    // calls.
    for (const auto& pField : pTable->GetFields()) {
        select.ASel(pField.get());
        header.WriteString(CString(pField->GetTitle()) + u" (" + pField->GetDescription() + u")\n");
    }
    if (!header.Close())
        return 0;
    // The rows go to the file as the server sends them, so a large table is never held whole.
    if (!select.ExecSelectStreamed(CxSQL::GetAppConnection())) {
        CString message(
            Tr(u"Ошибка в структуре таблицы:\n\t[bold]{table}[/bold]", u"CExportCSV::ExportStandartTable"));
        // The wizard's log is plain text.
        message.Replace(u"[bold]", u"");
        message.Replace(u"[/bold]", u"");
        // The description is put in after the markup has been removed, so brackets that belong to
        // it are left alone.
        message.Replace(u"{table}", pTable->GetTableDesc());
        AddWarning(message, 0);
        return 0;
    }
    return ExportResult(name, select);
}

int CExportCSV::ExportVisits() {
    AddInfoMessage(Tr(u"Визиты. Материалы", u"msgVisitsMatExport"), 1);
    CxSQL* pSQL = CxSQL::GetAppConnection();
    // Without a grouped item no material has a group, so no visit row can be summed.
    const bool bGrouped = !MatGroupTableScript(*LanguageList(u"MATGROUPS")).IsEmpty();
    const CString groups = bGrouped ? BuildMatGroupTempTable() : CString();
    if (bGrouped && groups.IsEmpty())
        return 0;
    // The seven lines describe the columns of the SELECT below in the same order; a column added,
    // removed or moved there needs the same change here and in the translations of this key.
    if (!WriteTextFile(u"VisitsMat.hdr",
                       Tr(u"Дата отчета\nКоличетсво\nКод клиента\nКод группы материалов\nКод "
                          u"отчета\nКод места предоставления\nКод региона",
                          u"msgExportCSVHDR")))
        return 0;
    CString summed;
    if (bGrouped) {
        const CString d = DictionaryTable(Tb::DailyReport)->GetTableName();
        const CString v = DictionaryTable(Tb::DailyVisits)->GetTableName();
        const CString m = DictionaryTable(Tb::Materials)->GetTableName();
        // A consultation's nCount holds its outcome bits, not a quantity: each such row is one.
        CString counted;
        // Two consultation rows whose nCount is 4 and 6 therefore add 2 to the sum, not 10, while
        // rows of other materials add their nCount.
        counted.Format(u"SUM(IF((vmat.nType&%d)=%d,1,%s.nCount))", visitcount::kMaterialGroupMask,
                       visitcount::kConsultGroup, v.GetString());
        // The joins are inner ones, so visits whose item is missing from the groups table drop
        // out. The sums are stored once in a temporary table, which spares the page queries below
        // from grouping again.
        summed = RegisterTemporaryTableScript(
            u"$$$!CREATE TEMPORARY TABLE $$$ AS \t\t SELECT " + d + u".dDate," + counted + u" AS nCount," +
            v + u".nClientID,nMatGroup," + d + u".ROWID AS nReportID ," + d + u".nWorkPlace," + d +
            u".nRegionDataID FROM " + v + u"\t\t JOIN " + d + u" ON " + d + u".ROWID=" + v +
            u".nReportID\t\t JOIN " + groups + u" ON " + v + u".nItem=" + groups + u".ROWID \t\t JOIN " + m +
            u" AS vmat ON vmat.ROWID=" + v + u".nItem \t\t GROUP BY " + v + u".nClientID,nMatGroup," + d +
            u".ROWID");
        if (summed.IsEmpty())
            return 0;
    }
    CTextModeFile file;
    if (!file.Create(m_sFolder + u"\\VisitsMat.csv"))
        return 0;
    // Pages are read until one comes back empty. With 250000 rows and a page size of 100000 the
    // offsets 0, 100000 and 200000 bring rows and 300000 ends the loop. Without groups the loop
    // does not run and VisitsMat.csv is created empty.
    for (LONGLONG offset = 0; bGrouped; offset += m_nPageSize) {
        CString sql;
        sql.Format(u"SELECT * FROM %s LIMIT %lld,%ld", summed.GetString(), offset,
                   static_cast<long>(m_nPageSize));
        CxResult page = pSQL != nullptr ? pSQL->Query(sql) : CxResult();
        if (!page.isValid() || pSQL == nullptr)
            return 0;
        if (page.RowsCount() <= 0)
            break;
        if (!WriteRows(file, page))
            return 0;
    }
    return file.Close() ? 1 : 0;
}

int CExportCSV::Process() {
    if (!WriteTextFile(u"VisitsMat-MatType.hdr", MatTypeLegend()))
        return 0;
    struct Step {
        LPCWSTR pszText;
        LPCWSTR pszKey;
        Tb table;
    };
    // The table holds the source texts and their keys; the translation is looked up when a step is
    // logged. The order here is the order of the export.
    static const Step kSteps[] = {
        {u"Экспорт справочника наркотиков", u"msgExportDruDir", Tb::DrugList},
        {u"Экспорт справочника материалов", u"msgExportMatDir", Tb::Materials},
        {u"Пункты предоставления услуг", u"msgPOUExport", Tb::WorkPlace},
        {u"Изменение уязвимой группы", u"msgExportClientGroupChanges", Tb::ClientDataChanges},
        {u"Информация о наркотиках", u"msgExportDrugUseInfo", Tb::DrugUseData},
        {u"Информация о социальном статусе", u"msgExportSocStatusInfo", Tb::SocialStatus},
        {u"Информация о здоровье", u"msgExportHealthStatusInfo", Tb::HealthStatus},
        {u"Информация о рискованном поведении", u"msgExportRiskBeh", Tb::RiskBehavior},
        {u"Клиенты", u"msgClients", Tb::ClientData},
    };
    for (const Step& step : kSteps) {
        AddInfoMessage(Tr(step.pszText, step.pszKey), 1);
        if (!ExportStandartTable(DictionaryTable(step.table)))
            return 0;
    }
    if (!ExportVisits())
        return 0;
    // The log names the folder as the desktop's file manager does; the export opens nothing.
    AddInfoMessage(NativePathText(m_sFolder), 1);
    return 1;
}
