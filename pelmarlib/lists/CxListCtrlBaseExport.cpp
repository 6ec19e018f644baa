// The saved column state and the export of the list to a spreadsheet workbook.
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CAccStringT.h"
#include "pelmarlib/core/Decimal.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/core/FolderMacros.h"
#include "pelmarlib/html/CHTMLTemplate.h"
#include "pelmarlib/lists/CxListCtrlBase.h"
#include "platform/base/datetime/COleDateTime.h"
#include "platform/base/except/Exception.h"
#include "platform/base/file/CFile.h"
#include "platform/base/fs/FileApi.h"

// Saves and restores the column layout as one text value, and exports the visible columns and all
// items as spreadsheet XML. For the export, BuildExportWorkbook fills templates from the inside
// out: cell texts into cells, cells into rows, rows into the workbook. GetCellType both fetches a
// cell's text and picks the template for it. OnExportToExcel writes the result to a file in the
// user's folder and has the system open it.
int CxListCtrlBase::StoreState() {
    SaveBaseState(u"ColumnsInfo", GetState().GetString());
    return 1;
}

int CxListCtrlBase::RestoreState() {
    int nResult = 1;
    try {
        const CString sState = LoadBaseState(u"ColumnsInfo", u"");
        // SetState may throw as well as the load. In both cases the arrays and the header are
        // still rebuilt below, so that they match the columns as they stand, and the caller gets
        // 0.
        SetState(sState);
    } catch (CException* e) {
        e->Delete();
        nResult = 0;
    }
    RebuildArrays();
    ReloadHeader();
    return nResult;
}

// Fills sText and judges the type by its characters alone. "12,50" has four digits and one
// separator and gives ftDouble; "1.234,5" has two separators and gives ftString, as do an empty
// text, a lone "." and any text with a sign, a space or a letter.
FieldType CxListCtrlBase::GetCellType(int nItem, int nColumn, CxString& sText) {
    IMGetItemText(nItem, nColumn, sText);
    int nDigits = 0;
    int nSeparators = 0;
    for (int i = 0; i < sText.GetLength(); ++i) {
        const char16_t c = sText[i];
        if (c >= u'0' && c <= u'9')
            ++nDigits;
        else if (c == u'.' || c == u',')
            ++nSeparators;
        else
            return ftString;
    }
    return nDigits > 0 && nSeparators <= 1 ? ftDouble : ftString;
}

namespace {

CString Fill(const CxString& sTemplate, const CString& sBody) {
    // Works on a copy, so that one template serves every cell or row.
    CString s(sTemplate);
    s.Replace(u"%BODY%", sBody);
    return s;
}

} // namespace

CString CxListCtrlBase::BuildExportWorkbook() {
    CHTMLTemplate tpl(kListExportTemplate);
    const CxString sRow = tpl.GetTemplate(u"ROW");
    const CxString sString = tpl.GetTemplate(u"CELL.STRING");
    const CxString sNumber = tpl.GetTemplate(u"CELL.NUMBER");
    const CxString sDate = tpl.GetTemplate(u"CELL.DATE");
    const CxString sHeader = tpl.GetTemplate(u"CELL.HEADER");
    const int nColumns = GetVisibleCount();

    CString sRows;
    CString sCells;
    for (int c = 0; c < nColumns; ++c) {
        CxString sCaption;
        // Without a header window the caption comes from the column data, so the workbook can be
        // built before the header exists.
        if (m_header.GetSafeHwnd() != nullptr)
            m_header.GetItemText(c, sCaption);
        else
            sCaption = GetVisibleColumn(c)->sCaption;
        sCells += Fill(sHeader, SafeXML(sCaption));
    }
    sRows += Fill(sRow, sCells);
    const int nCount = IMGetItemCount();
    for (int nItem = 0; nItem < nCount; ++nItem) {
        sCells.Empty();
        for (int c = 0; c < nColumns; ++c) {
            CxString sText;
            const FieldType nType = GetCellType(nItem, c, sText);
            switch (nType) {
            case ftString:
                sCells += Fill(sString, SafeXML(sText));
                break;
            case ftInteger:
            case ftDouble: {
                const decimal value(sText.GetString());
                const CString sPlain = value.ToString(-1);
                // A text that does not read as a number stays a text rather than a broken number cell.
                sCells += sPlain.IsEmpty() ? Fill(sString, SafeXML(sText)) : Fill(sNumber, sPlain);
                break;
            }
            case ftDate: {
                COleDateTime date;
                // A date cell needs a text that parses to a valid date; anything else is written
                // as text, so the content is kept.
                if (!sText.IsEmpty() && date.ParseDateTime(sText) && date.GetStatus() == COleDateTime::valid)
                    sCells += Fill(sDate, date.Format(u"%Y-%m-%dT%H:%M:%S.000"));
                else
                    sCells += Fill(sString, SafeXML(sText));
                break;
            }
            default:
                break;
            }
        }
        sRows += Fill(sRow, sCells);
    }
    CString sXml(tpl.GetTemplate(u"XML"));
    CString sColumns;
    sColumns.Format(u"%d", nColumns);
    CString sRowCount;
    // The caption row counts too: 10 items give 11 rows.
    sRowCount.Format(u"%d", nCount + 1);
    LPCWSTR pszSheet = u"Страница";
    if (g_pThisAPP != nullptr)
        pszSheet = g_pThisAPP->TranslateString(pszSheet, u"CxListCtrlBase::OnExportToExcel");
    // The values go in last, so that a cell text holding a placeholder name stays as it is.
    sXml.Replace(u"%COLUMNS%", sColumns);
    sXml.Replace(u"%ROWS%", sRowCount);
    sXml.Replace(u"%LISTNAME%", SafeXML(CString(pszSheet)));
    sXml.Replace(u"%CREATED%", COleDateTime::GetCurrentTime().Format(u"%Y-%m-%dT%H:%M:%SZ"));
    sXml.Replace(u"%BODY%", sRows);
    return sXml;
}

void CxListCtrlBase::OnExportToExcel() {
    if (g_pThisAPP == nullptr)
        return;
    const CString sXml = BuildExportWorkbook();
    // The user's own folder, not the shared temporary one: the list may hold clients' data.
    BOOL bResolved = FALSE;
    const CString sFolder = ReplaceFolderNames(u"%AppData%\\Export", &bResolved);
    // Without the user's folder there is no private place for it: no file rather than a stray folder.
    if (!bResolved || !CreatePath(sFolder))
        return;
    // Opened only after the folder is known to exist. CloseTempFile takes pFile back and returns
    // the path, so pFile must not be used after it.
    CFile* pFile = g_pThisAPP->OpenTempFile(u"List", u"xml", sFolder);
    if (pFile == nullptr)
        return;
    // The length written is that of the UTF-8 bytes, which is larger than the character count for
    // Cyrillic text.
    const std::string utf8 = sXml.ToUtf8();
    pFile->Write(utf8.data(), static_cast<UINT>(utf8.size()));
    const CString sPath = g_pThisAPP->CloseTempFile(pFile, FALSE);
    CWnd* pOwner = CWnd::GetFocus();
    ::ShellExecute(pOwner != nullptr ? pOwner->GetSafeHwnd() : nullptr, u"open", sPath, nullptr, nullptr,
                   SW_SHOWMAXIMIZED);
}
