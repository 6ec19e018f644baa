/*
 * Builds the spreadsheet workbook for one day's statement from a stored template and, for the
 * user's command, saves and opens it. BuildStatementWorkbook reads the places, materials, workers
 * and project titles, lays them side by side in N dictionary rows, repeats the data row and adds
 * drop-downs that point back at the dictionary. The form stands below the dictionary, so its row
 * numbers follow from N and can be written only once all the lists are read. CreateXMLTrafaret
 * puts the finished text into a private temporary file and tells the user the outcome. A failed
 * directory query stops the work, while missing project titles only leave that list empty.
 */
#include "tandor2/exchange/CreateXMLTrafaret.h"

#include <algorithm>
#include <vector>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CxOleDateTime.h"
#include "pelmarlib/core/CxString.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/core/FolderMacros.h"
#include "pelmarlib/core/MessageBoxes.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/html/CHTMLTemplate.h"
#include "platform/base/file/CFile.h"
#include "platform/base/fs/FileApi.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/database/RegisterEnums.h"
#include "tandor2/shell/Configuration.h"
#include "tandor2/shell/ProgramOptions.h"

namespace {

constexpr UINT kTemplateID = 7302;
constexpr int kMaxDataRows = 49806; // the totals' ranges cover this many rows

// Falls back to the text in the code when there is no application object, so labels can be made
// without one.
CString Tr(LPCTSTR pszText, LPCTSTR pszKey) {
    return g_pThisAPP != nullptr ? CString(g_pThisAPP->TranslateString(pszText, pszKey, TRUE))
                                 : CString(pszText);
}

// A text from outside (a directory name, a translation) as SpreadsheetML character data.
CString Escape(const CString& text) {
    // The ampersand goes first: replaced last, it would hit the entities just written and turn
    // "&lt;" into "&amp;lt;".
    CString s = text;
    s.Replace(u"&", u"&amp;");
    s.Replace(u"<", u"&lt;");
    s.Replace(u">", u"&gt;");
    return s;
}

CString Num(long long n) {
    CString text;
    text.Format(u"%lld", n);
    return text;
}

// The values of the first column of a query; FALSE when the server refused it.
BOOL ReadNames(CxSQL* pSQL, const CString& sql, std::vector<CString>& names) {
    // Names are appended, not cleared first. An empty directory is a success that adds nothing.
    CxResult r = pSQL->Query(sql);
    if (!r.isValid())
        return FALSE;
    while (r.FetchRow())
        names.push_back(r.SFieldValue(0));
    return TRUE;
}

// The material entries: a consultation counted per client gives one entry per outcome it records.
BOOL ReadMaterials(CxSQL* pSQL, std::vector<CString>& entries) {
    const CString D = g_pTableMaterials->GetTableName();
    // Type bits 0x0FFF0000 (268369920) equal to 0x70000 (458752) mark a consultation. Such a row
    // is taken only when bit 1 of nSpecFlags is set; materials of other types need no flag.
    CxResult r =
        pSQL->Query(u"SELECT cString,nSpecFlags,nType FROM " + D + u" WHERE " + D +
                    u".nDirType=3 AND IFNULL(" + D + u".bHidden,0)=0 AND ((" + D + u".nSpecFlags&1)<>0 OR (" +
                    D + u".nType&268369920)<>458752) ORDER BY " + D + u".cString");
    if (!r.isValid())
        return FALSE;
    while (r.FetchRow()) {
        const CString name = r.SFieldValue(u"cString");
        if ((static_cast<int>(r.LFieldValue(u"nType")) & 0x0FFF0000) != 0x70000) {
            entries.push_back(name);
            continue;
        }
        // Bit 1 only admitted the row and names no outcome, so it is dropped; bit 0x40 brings 0x80
        // and 0x100 with it. Flags 0x45 become 0x44, then 0x1C4, and the loop adds four entries,
        // for the bits 4, 64, 128 and 256. Flags of 1 alone add no entry.
        int nFlags = static_cast<int>(r.LFieldValue(u"nSpecFlags")) & ~1;
        if ((nFlags & 0x40) != 0)
            nFlags |= 0x80 | 0x100;
        for (int nBit = 2; nBit <= 512; nBit <<= 1) {
            if ((nFlags & nBit) == 0)
                continue;
            LPCTSTR psz = g_pConsAndDir.Get()->IDToString(nBit);
            // The loader knows consultations by this same "material:outcome" text, so a change of
            // the separator has to be made on both sides.
            entries.push_back(name + u":" + (psz != nullptr ? psz : u""));
        }
    }
    return TRUE;
}

std::vector<CString> ProjectTitles() {
    std::vector<CString> titles;
    // The titles come from the configuration in its current language, not from the database. A
    // missing application, another configuration class or a missing language gives an empty list,
    // not an error.
    auto* pConfig = g_pThisAPP != nullptr ? dynamic_cast<xConfiguration*>(g_pThisAPP->GetConfig()) : nullptr;
    auto* pLanguage = pConfig != nullptr ? pConfig->GetCurrentConfigLanguage() : nullptr;
    if (pLanguage == nullptr)
        return titles;
    auto* pItems = pLanguage->m_PrjList.GetOriginalOrderedArray();
    for (INT_PTR i = 0; pItems != nullptr && i < pItems->GetSize(); ++i)
        titles.push_back(pItems->GetAt(i)->Title);
    return titles;
}

// An index past the end gives an empty text, which pads the shorter lists down to the longest one.
CString Entry(const std::vector<CString>& list, size_t i) {
    if (i >= list.size())
        return CString();
    CString s = list[i];
    s.Trim();
    return Escape(s);
}

} // namespace

BOOL BuildStatementWorkbook(CString& text, int nDataRows, StatementWorkbookCounts* pCounts) {
    // A missing connection and a template that does not load end in the same message.
    CxSQL* pSQL = CxSQL::Resolve(nullptr);
    CHTMLTemplate tpl;
    if (pSQL == nullptr || !tpl.LoadTemplate(kTemplateID)) {
        if (g_pThisAPP != nullptr)
            g_pThisAPP->AddErrorMessage(Tr(u"Ошибка при работе с базой данных", u"msgDBError"));
        return FALSE;
    }
    const CString D = g_pTableMaterials->GetTableName();
    std::vector<CString> places, materials, workers;
    // Entries marked hidden are left out; a NULL mark counts as visible.
    const auto names = [&](int nDirType, std::vector<CString>& out) {
        return ReadNames(pSQL,
                         u"SELECT cString FROM " + D + u" WHERE " + D + u".nDirType=" + Num(nDirType) +
                             u" AND IFNULL(" + D + u".bHidden,0)=0",
                         out);
    };
    // The reads stop at the first failure. The caller's text and counts are still untouched then.
    if (!names(1, places) || !ReadMaterials(pSQL, materials) || !names(2, workers)) {
        if (g_pThisAPP != nullptr)
            g_pThisAPP->AddErrorMessage(Tr(u"Ошибка при работе с базой данных", u"msgDBError"));
        return FALSE;
    }
    const std::vector<CString> projects = ProjectTitles();

    const CString dicRow = tpl.GetTemplate(u"XML.DIC");
    CString dic;
    // With 3 places, 12 materials, 5 workers and 2 projects this is 12, and the place column is
    // empty from the fourth row on. Four empty lists give no dictionary rows at all.
    const size_t nRows = std::max({places.size(), materials.size(), workers.size(), projects.size()});
    for (size_t i = 0; i < nRows; ++i) {
        // StrTr changes the string it works on, so each row starts from a fresh copy of the
        // template.
        CxString row(dicRow);
        row.StrTr(u"%MAT%", Entry(materials, i).GetString(), u"%POSH%", Entry(places, i).GetString(),
                  u"%SOC%", Entry(workers, i).GetString(), u"%PRJ%", Entry(projects, i).GetString());
        dic += CString(row.Str());
    }
    const CString dataRow = tpl.GetTemplate(u"XML.ROW");
    CString rows;
    // A negative count gives no data rows and one above the limit is cut to it, so the totals
    // still cover every row.
    const int nData = std::clamp(nDataRows, 0, kMaxDataRows);
    for (int i = 0; i < nData; ++i)
        rows += dataRow;

    const int N = static_cast<int>(nRows);
    // A 1-based row of the form as text. The loader counts from 0 at the marker, which these
    // ranges place in row N + 1: its kWorker1Row 3 and kWorker1Column 3 are row N + 4, column 4,
    // so R16C4 when N is 12.
    const auto at = [N](int nOffset) { return Num(N + nOffset); };
    // A list without entries gets no drop-down: its range would end above its start.
    const CString validationTpl = tpl.GetTemplate(u"XML.VALIDATION");
    CString validations;
    const auto validation = [&](const CString& range, int nColumn, size_t nCount) {
        if (nCount == 0)
            return;
        CxString v(validationTpl);
        // The range ends at the list's own length, not at N: 5 workers give R1C4:R5C4 even among
        // 12 dictionary rows, so the drop-down has no blank tail.
        const CString value =
            u"R1C" + Num(nColumn) + u":R" + Num(static_cast<long long>(nCount)) + u"C" + Num(nColumn);
        v.StrTr(u"%RANGE%", range.GetString(), u"%VALUE%", value.GetString());
        validations += CString(v.Str());
    };
    validation(u"R" + at(5) + u"C4:R" + at(5) + u"C5", 5, projects.size());
    // The three worker fields share one list, so their ranges are joined by commas into a single
    // validation.
    validation(u"R" + at(4) + u"C4:R" + at(4) + u"C5,R" + at(2) + u"C8:R" + at(2) + u"C9,R" + at(3) +
                   u"C8:R" + at(3) + u"C9",
               4, workers.size());
    validation(u"R" + at(3) + u"C4:R" + at(3) + u"C5", 2, places.size());
    // Columns 3 to 256 are the loader's kFirstMaterialColumn 2 to kLastMaterialColumn 255, counted
    // from 1 here. The two have to move together.
    validation(u"R" + at(8) + u"C3:R" + at(8) + u"C256", 3, materials.size());

    // Only the one rich-text label keeps its italics.
    CString popInfo = Escape(Tr(u"Материалы <I>(Выбирайте из выпадающего меню)</I>", u"msgPopInfoXML"));
    // The whole label was escaped first and just these two exact tags are restored, so other
    // markup in a translation shows as plain text.
    popInfo.Replace(u"&lt;I&gt;", u"<I>");
    popInfo.Replace(u"&lt;/I&gt;", u"</I>");
    const CString version = Escape(g_pThisAPP != nullptr ? g_pThisAPP->GetAppString(3) : CString());
    const CString today = CxOleDateTime(COleDateTime::GetCurrentTime()).Str();
    const CString counts[] = {
        Num(static_cast<long long>(materials.size())), Num(static_cast<long long>(workers.size())),
        Num(static_cast<long long>(places.size())), Num(static_cast<long long>(projects.size()))};
    // The labels are picked by position in the StrTr call below: one inserted in the middle shifts
    // those after it to the wrong places.
    const CString labels[] = {
        Escape(Tr(u"Дата", u"msgData")),
        Escape(Tr(u"Комментарий", u"msgComment")),
        Escape(Tr(u"Проект", u"msgProject")),
        Escape(Tr(u"Социальный работник", u"msgSocWorker")),
        Escape(Tr(u"Социальный работник 2", u"msgSocWroker2")),
        Escape(Tr(u"Социальный работник 3", u"msgSocWroker3")),
        Escape(Tr(u"ПОУ", u"msgWorkplace")),
        Escape(Tr(u"Внимание: в этом файле нельзя удалять или добавлять столбцы", u"msgXMLRepWarning")),
        Escape(Tr(u"п/п", u"msgPP")),
        Escape(Tr(u"Код клиента", u"msgCliCode")),
    };
    // Row numbers for the template, shifted by the dictionary's length: for N = 12 they are 14,
    // 15, 16, 17, 20 and 21.
    const CString sizes[] = {at(2), at(3), at(4), at(5), at(8), at(9)};
    CxString book(tpl.GetTemplate(u"XML"));
    book.StrTr(
        u"%DIC%", dic.GetString(), u"%ROWS%", rows.GetString(), u"%VALIDATIONS%", validations.GetString(),
        u"{msg.date}", labels[0].GetString(), u"{msg.comment}", labels[1].GetString(), u"{msg.project}",
        labels[2].GetString(), u"{msg.worker}", labels[3].GetString(), u"{msg.worker2}",
        labels[4].GetString(), u"{msg.worker3}", labels[5].GetString(), u"{msg.workplace}",
        labels[6].GetString(), u"{msg.warning}", labels[7].GetString(), u"{msg.popinfo}", popInfo.GetString(),
        u"{msg.pp}", labels[8].GetString(), u"{msg.CliCode}", labels[9].GetString(), u"{XML.Version}",
        version.GetString(), u"{XML.Date}", today.GetString(), u"{Mat.Count}", counts[0].GetString(),
        u"{Soc.Count}", counts[1].GetString(), u"{Posh.Count}", counts[2].GetString(), u"{PROJ.Count}",
        counts[3].GetString(), u"{DirSize.2}", sizes[0].GetString(), u"{DirSize.3}", sizes[1].GetString(),
        u"{DirSize.4}", sizes[2].GetString(), u"{DirSize.5}", sizes[3].GetString(), u"{DirSize.8}",
        sizes[4].GetString(), u"{DirSize.9}", sizes[5].GetString());
    text = CString(book.Str());
    // The XML declaration opens the file.
    text.TrimLeft();
    if (pCounts != nullptr) {
        pCounts->nRows = N;
        pCounts->nPlaces = static_cast<int>(places.size());
        pCounts->nMaterials = static_cast<int>(materials.size());
        pCounts->nWorkers = static_cast<int>(workers.size());
        pCounts->nProjects = static_cast<int>(projects.size());
    }
    return TRUE;
}

CString CreateXMLTrafaret() {
    CPelmarApp* pApp = g_pThisAPP;
    if (pApp == nullptr)
        return CString();
    // Collects the error, with the escaped path as a second line when one is given, and returns
    // the empty string that callers take as failure.
    const auto fail = [pApp](LPCTSTR pszWhy) {
        CString text = Tr(u"Ошибка записи файла-трафарета", u"msgXMLTrafaretError");
        if (pszWhy != nullptr && *pszWhy != 0)
            text += u"\n" + SafeHTML(CString(pszWhy), SAFEHTML_KEEPSPACE);
        pApp->AddErrorMessage(text);
        return CString();
    };
    CString text;
    // Without the options object 200 data rows are made. On failure the builder has already
    // collected its own reason, and this adds the general message to it.
    if (!BuildStatementWorkbook(
            text, cfgXMLExcel != nullptr ? static_cast<int>(cfgXMLExcel->MaxClientsCountXML.Get()) : 200))
        return fail(nullptr);
    // The file carries the directories' names: a folder and a file of the user's own.
    const CString folder = ClipDir(ReplaceFolderNames(u"%temp%\\Tandor2"));
    if (!platform::MakeFolderPrivate(folder))
        return fail(folder);
    CFile* pFile = pApp->OpenTempFile(u"Report2", u"xml", folder);
    if (pFile == nullptr)
        return fail(folder);
    // Taken while the file object is still open, since the path is needed after CloseTempFile.
    const CString path = pFile->GetFilePath();
    // Access is restricted while the file is still empty, so no name is written before that
    // succeeds.
    BOOL bWritten = platform::MakeFilePrivate(path) ? TRUE : FALSE;
    if (bWritten) {
        const std::string bytes = text.ToUtf8();
        try {
            pFile->Write(bytes.data(), static_cast<UINT>(bytes.size()));
            // Flushed inside the try, so that an error showing up only now also counts as a failed
            // write.
            pFile->Flush();
        } catch (CException* e) {
            e->Delete();
            bWritten = FALSE;
        }
    }
    // The file is closed on both paths before anything is told, and the flag passes on whether the
    // writing failed.
    pApp->CloseTempFile(pFile, bWritten ? FALSE : TRUE);
    if (!bWritten)
        return fail(path);
    // The box names the file as the desktop does, as a link that shows it in its folder.
    Message(SafeTranslationHTML(
                Tr(u"Сформирован файл-трафарет. Используйте его для заполнения", u"msgXMLTrafaretDone")) +
            u"<br><a href=\"openfolder:" + SafeHTMLAttribute(path) + u"\">" + SafeHTML(NativePathText(path)) +
            u"</a>");
    pApp->OpenOnDesktop(path, TRUE);
    return path;
}
