/*
 * Turns the bytes of a SpreadsheetML file into a map of cell texts. Load reads the file and hands
 * its bytes to LoadBytes, which drops the earlier result, has PrepareText make UTF-16 of them and
 * runs the tag parser over the text. The parser calls back OnOpenTag, OnData and OnCloseTag, which
 * share the position counters in m_loading and the open cell in m_pCurrent. An open tag moves the
 * position or opens a cell, data is appended to that cell, and a close tag ends it. A handler that
 * meets a broken bound records the reason through Fail and returns false.
 */
#include "tandor2/exchange/CExcelXML.h"

#include <string>

#include "pelmarlib/core/CAccStringT.h"
#include "pelmarlib/core/Escaping.h"
#include "platform/base/crt/WideString.h"

#include "pelmarlib/app/PelmarApp.h"
#include "platform/base/crt/WideNumber.h"
#include "platform/base/file/CFile.h"

namespace {

constexpr LPCTSTR kKey = u"CExcelXML::Load";
// Rows of a worksheet as the spreadsheet programs count them.
constexpr int kMaxRows = 1048576;

CString Tr(LPCTSTR pszText) {
    return g_pThisAPP != nullptr ? CString(g_pThisAPP->TranslateString(pszText, kKey, TRUE))
                                 : CString(pszText);
}

// The leading decimal digits of an attribute (an optional sign first); 0 for none. Values beyond
// the int range read as a number beyond every bound.
long long IndexValue(const CString& text) {
    LPCTSTR p = text.GetString();
    while (*p == u' ' || *p == u'\t')
        ++p;
    bool bNegative = false;
    if (*p == u'+' || *p == u'-')
        bNegative = *p++ == u'-';
    long long n = 0;
    for (; *p >= u'0' && *p <= u'9'; ++p) {
        n = n * 10 + (*p - u'0');
        // Past the int range n is set back to 2147483648 after every further digit, so a number of
        // any length stays out of bounds without overflowing: 99999999999 ends as 2147483648.
        if (n > 0x7FFFFFFF)
            n = 0x80000000LL;
    }
    return bNegative ? -n : n;
}

// Appends XML character data with its references decoded: "&amp;", "&lt;", "&gt;", "&quot;",
// "&apos;" and "&#n;"/"&#xh;"; any other reference is kept as written.
void AppendXMLText(CAccStringT& acc, LPCTSTR pszText, int nLength) {
    static const struct {
        const char16_t* name;
        int length;
        TCHAR ch;
    } kEntities[] = {
        {u"amp;", 4, u'&'}, {u"lt;", 3, u'<'}, {u"gt;", 3, u'>'}, {u"quot;", 5, u'"'}, {u"apos;", 5, u'\''}};
    LPCTSTR p = pszText;
    LPCTSTR end = pszText + nLength;
    // Marks the start of the text not yet copied. Plain stretches are appended in one piece, and a
    // reference that is not decoded simply stays part of the stretch.
    LPCTSTR run = p;
    while (p < end) {
        if (*p != u'&') {
            ++p;
            continue;
        }
        acc.AppendN(run, static_cast<int>(p - run));
        run = p;
        LPCTSTR q = p + 1;
        bool bDone = false;
        if (q < end && *q == u'#') {
            ++q;
            const bool bHex = q < end && (*q == u'x' || *q == u'X');
            if (bHex)
                ++q;
            unsigned long code = 0;
            int nDigits = 0;
            // Eight digits give at most 0xFFFFFFFF, so the code cannot wrap round before the range
            // check below.
            for (; q < end && nDigits < 8; ++q, ++nDigits) {
                const TCHAR ch = *q;
                int v = -1;
                if (ch >= u'0' && ch <= u'9')
                    v = ch - u'0';
                else if (bHex && ch >= u'a' && ch <= u'f')
                    v = ch - u'a' + 10;
                else if (bHex && ch >= u'A' && ch <= u'F')
                    v = ch - u'A' + 10;
                if (v < 0)
                    break;
                code = code * (bHex ? 16u : 10u) + static_cast<unsigned long>(v);
            }
            // Zero, values above 0x10FFFF and lone surrogates are no characters, so such a
            // reference stays as written, as does one without digits or a closing semicolon.
            if (nDigits > 0 && q < end && *q == u';' && code != 0 && code <= 0x10FFFF &&
                (code < 0xD800 || code > 0xDFFF)) {
                // Beyond 16 bits the character becomes a surrogate pair: 0x1F600 less 0x10000 is
                // 0xF600, whose upper bits 0x3D give D83D and whose lower ten bits 0x200 give
                // DE00.
                if (code >= 0x10000) {
                    code -= 0x10000;
                    const TCHAR pair[2] = {static_cast<TCHAR>(0xD800 + (code >> 10)),
                                           static_cast<TCHAR>(0xDC00 + (code & 0x3FF))};
                    acc.AppendN(pair, 2);
                } else {
                    const TCHAR one = static_cast<TCHAR>(code);
                    acc.AppendN(&one, 1);
                }
                p = q + 1;
                bDone = true;
            }
        } else {
            for (const auto& e : kEntities) {
                // The length test comes first and keeps the comparison inside the text.
                if (end - q >= e.length && wcsncmp(q, e.name, static_cast<size_t>(e.length)) == 0) {
                    acc.AppendN(&e.ch, 1);
                    // Reading goes on behind the reference and the decoded character is not looked
                    // at again, so "&amp;lt;" yields "&lt;" and not "<".
                    p = q + e.length;
                    bDone = true;
                    break;
                }
            }
        }
        if (!bDone)
            ++p; // kept as written
        else
            run = p;
    }
    acc.AppendN(run, static_cast<int>(end - run));
}

// The file's bytes as the tag parser reads them: UTF-8 decoded (a byte-order mark and comments
// dropped, and processing instructions, which the parser takes only before the document), and every
// "#" written as the library's pair for it, so the parser's own escapes leave the text as it was.
void PrepareText(const char* pData, size_t nLength, std::u16string& out) {
    out.clear();
    out.reserve(nLength + nLength / 16 + 1);
    const auto* p = reinterpret_cast<const unsigned char*>(pData);
    const unsigned char* end = p + nLength;
    if (nLength >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        p += 3;
    // Compares at p without passing the end, so a file that breaks off after "<!-" is handled as
    // plain text.
    const auto starts = [&](const char* text) {
        for (const unsigned char* q = p; *text != 0; ++q, ++text)
            if (q >= end || *q != static_cast<unsigned char>(*text))
                return false;
        return true;
    };
    bool bSeenElement = false;
    while (p < end) {
        const unsigned char ch = *p;
        if (ch == '<' && starts("<!--")) {
            const unsigned char* q = p + 4;
            // Without a closing mark the comment runs to the end of the file and the rest is
            // dropped.
            while (q + 2 < end && !(q[0] == '-' && q[1] == '-' && q[2] == '>'))
                ++q;
            p = q + 2 < end ? q + 3 : end;
            continue;
        }
        if (ch == '<' && bSeenElement && starts("<?")) {
            const unsigned char* q = p + 2;
            while (q + 1 < end && !(q[0] == '?' && q[1] == '>'))
                ++q;
            p = q + 1 < end ? q + 2 : end;
            continue;
        }
        // Only a real element counts: the XML declaration and a document type begin with "<?" and
        // "<!" and leave the flag unset, so instructions up to the first element reach the parser.
        if (ch == '<' && p + 1 < end && p[1] != '?' && p[1] != '!')
            bSeenElement = true;
        if (ch == '#') {
            out += u"#3";
            ++p;
            continue;
        }
        if (ch < 0x80) {
            out += static_cast<char16_t>(ch);
            ++p;
            continue;
        }
        // A multi-byte sequence; a malformed one is one replacement character.
        int nMore = ch >= 0xF0 && ch < 0xF5 ? 3 : ch >= 0xE0 ? 2 : ch >= 0xC2 && ch < 0xE0 ? 1 : -1;
        // The lead byte gives the upper bits and each following byte six more: D0 96 is 0x10, then
        // 0x10 * 64 + 0x16 = 0x416.
        unsigned long code = nMore == 3 ? ch & 0x07 : nMore == 2 ? ch & 0x0F : ch & 0x1F;
        const unsigned char* q = p + 1;
        // The whole sequence must lie before the end, or the loop below would read past the data.
        bool bGood = nMore > 0 && q + nMore <= end;
        for (int i = 0; bGood && i < nMore; ++i) {
            if ((q[i] & 0xC0) != 0x80)
                bGood = false;
            else
                code = (code << 6) | (q[i] & 0x3F);
        }
        // Refuses surrogates and characters written longer than needed: E0 80 AF would decode to
        // 0x2F, a slash that takes one byte.
        if (bGood && ((nMore == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
                      (nMore == 3 && (code < 0x10000 || code > 0x10FFFF))))
            bGood = false;
        if (!bGood) {
            out += u'\uFFFD';
            // Only the first byte is skipped, so a good character right after it is still read: D0
            // 41 gives the replacement character and then "A".
            ++p;
            continue;
        }
        if (code >= 0x10000) {
            code -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (code >> 10));
            out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else if (code != 0) {
            out += static_cast<char16_t>(code);
        }
        p = q + nMore;
    }
}

// The element name without its namespace prefix.
CString LocalName(LPCTSTR pszName) {
    // "SS:DATA" gives "DATA"; a name without a colon comes back whole.
    const CString name(pszName);
    const int nColon = name.ReverseFind(u':');
    return nColon >= 0 ? name.Mid(nColon + 1) : name;
}

} // namespace

CExcelXML::CExcelXML() {
    // The handlers check rows, columns and cells but neither depth nor length, so the parser is
    // given those two bounds itself.
    xml_detail::ReadLimits limits;
    limits.nMaxDepth = kMaxDepth;
    limits.nMaxLength = static_cast<size_t>(kMaxFileBytes);
    SetLimits(limits);
}

CExcelXML::~CExcelXML() = default;

// Returns FALSE so that a handler can record the reason and refuse the tag in one statement.
BOOL CExcelXML::Fail(LPCTSTR pszReason) {
    AddErrorInfo(_ERR_XML, pszReason);
    return FALSE;
}

BOOL CExcelXML::Load(LPCTSTR pszPath) {
    CFile file;
    if (pszPath == nullptr ||
        !file.Open(pszPath, CFile::modeRead | CFile::shareDenyNone | CFile::modeRegularOnly)) {
        // A FIFO or a device in the workbook's place is never waited for.
        if (pszPath != nullptr && GetLastError() == ERROR_NOT_SUPPORTED) {
            Fail(Tr(u"Файл испорчен или это не книга XML"));
            GetErrorsReported();
        }
        return FALSE;
    }
    const ULONGLONG nLength = file.GetLength();
    // Checked before the buffer is made, so an oversized file costs no memory; the bound also
    // keeps the length within the UINT that Read takes.
    if (nLength > kMaxFileBytes) {
        file.Close();
        Fail(Tr(u"Файл слишком велик"));
        GetErrorsReported();
        return FALSE;
    }
    std::string bytes(static_cast<size_t>(nLength), '\0');
    const UINT nRead = nLength > 0 ? file.Read(bytes.data(), static_cast<UINT>(nLength)) : 0;
    file.Close();
    // Cut to what was really read, so a short read leaves no zero bytes for the parser.
    bytes.resize(nRead);
    return LoadBytes(bytes.data(), bytes.size());
}

void CExcelXML::GetErrorsReported() {
    const CString text = GetErrorString(TRUE);
    if (g_pThisAPP != nullptr && !text.IsEmpty())
        g_pThisAPP->AddErrorMessage(SafeHTML(text, SAFEHTML_KEEPSPACE)); // quotes the outside file
}

BOOL CExcelXML::LoadBytes(const char* pData, size_t nLength) {
    // Cleared before anything can fail, so a failed load never shows cells of the file before it.
    // m_pCurrent points into the map and must be reset along with it.
    m_cells.clear();
    m_pCurrent = nullptr;
    m_loading = new LOADINGDATA;
    // Repeated here because a caller with bytes in memory does not pass the check in Load.
    if (nLength > kMaxFileBytes) {
        Fail(Tr(u"Файл слишком велик"));
        GetErrorsReported();
        return FALSE;
    }
    std::u16string text;
    PrepareText(pData, nLength, text);
    return ParseXML(text.c_str(), nullptr, TRUE) ? TRUE : FALSE;
}

LPCTSTR CExcelXML::GetCellText(int nRow, int nColumn, int nSheet) const {
    // The returned pointer belongs to the stored cell: it holds until that cell's text changes or
    // another load clears the map.
    auto it = m_cells.find(Key{nRow, nColumn, nSheet});
    return it != m_cells.end() ? it->second.sText.GetString() : nullptr;
}

CExcelXMLCell* CExcelXML::GetCell(int nRow, int nColumn, int nSheet) {
    // The map does not move its elements when it grows, so m_pCurrent stays valid while more cells
    // are added.
    return &m_cells[Key{nRow, nColumn, nSheet}];
}

int CExcelXML::GetLastRow(int nSheet) const {
    // Goes through all cells on each call, so a loop should keep the result. 0 can also mean that
    // only the first row holds cells.
    int nLast = 0;
    for (const auto& entry : m_cells)
        if (entry.first.nSheet == nSheet && entry.first.nRow > nLast)
            nLast = entry.first.nRow;
    return nLast;
}

xmlTag<CBaseClass>* CExcelXML::SetAttr(Attr&) {
    return this;
}

xmlTag<CBaseClass>* CExcelXML::CreateTagObject(LPCTSTR, Attr&) {
    return this;
}

bool CExcelXML::OnOpenTag(LPCTSTR pszName, Attr& attr) {
    LOADINGDATA* d = m_loading;
    if (d == nullptr)
        return false;
    d->sLastTag = pszName;
    // Programs write these with or without the spreadsheet prefix ("ss:Worksheet"); a prefixed Data
    // is rich text, whose nested elements' texts are the cell's too.
    const CString name = LocalName(pszName);
    if (name == u"WORKSHEET") {
        // The counters start at -1, so the first worksheet becomes 0, and its first row and cell
        // do too.
        ++d->nSheet;
        d->nRow = -1;
        d->nColumn = -1;
        m_pCurrent = nullptr;
        return true;
    }
    if (name == u"ROW") {
        // A program that leaves out empty rows numbers the next one.
        const long long nIndex = IndexValue(attr.GetAttr(u"SS:INDEX"));
        // The attribute counts from 1, and 0 stands for a missing one. A row with index 5 becomes
        // row 4, and the next row without an index becomes 5.
        const long long nRow = nIndex != 0 ? nIndex - 1 : static_cast<long long>(d->nRow) + 1;
        if (nRow < 0 || nRow >= kMaxRows)
            return Fail(Tr(u"Номер строки вне листа")) != FALSE;
        d->nRow = static_cast<int>(nRow);
        // Cells of the new row are counted from its start again.
        d->nColumn = -1;
        m_pCurrent = nullptr;
        return true;
    }
    if (name == u"CELL") {
        const long long nIndex = IndexValue(attr.GetAttr(u"SS:INDEX"));
        const long long nColumn = nIndex != 0 ? nIndex - 1 : static_cast<long long>(d->nColumn) + 1;
        if (nColumn < 0 || nColumn >= kMaxColumns)
            return Fail(Tr(u"Номер столбца вне листа")) != FALSE;
        d->nColumn = static_cast<int>(nColumn);
        // The bound is on different cells: an address that is already stored adds no entry and is
        // let through even when the map is full. The size is tested first, so the lookup is made
        // only at the bound.
        if (m_cells.size() >= m_nMaxCells && GetCellText(d->nRow, d->nColumn, d->nSheet) == nullptr)
            return Fail(Tr(u"Слишком много ячеек")) != FALSE;
        m_pCurrent = GetCell(d->nRow, d->nColumn, d->nSheet);
        return true;
    }
    if (name == u"DATA") {
        if (m_pCurrent == nullptr) {
            if (m_cells.size() >= m_nMaxCells && GetCellText(d->nRow, d->nColumn, d->nSheet) == nullptr)
                return Fail(Tr(u"Слишком много ячеек")) != FALSE;
            m_pCurrent = GetCell(d->nRow, d->nColumn, d->nSheet);
        }
        // A count rather than a flag, so closing a nested Data does not end the outer one.
        // Formatting elements inside leave it unchanged, and their text still reaches the cell.
        ++d->nDataDepth;
        if (CString(pszName) != u"DATA")
            d->bRichText = 1;
    }
    return true;
}

bool CExcelXML::OnData(LPCTSTR pszText, Attr&) {
    LOADINGDATA* d = m_loading;
    // Text outside a Data element, such as the line breaks between tags, is dropped.
    if (d != nullptr && d->nDataDepth > 0 && m_pCurrent != nullptr && pszText != nullptr && *pszText != 0) {
        CAccStringT acc;
        AppendXMLText(acc, pszText, static_cast<int>(wcslen(pszText)));
        // Appended, since rich text comes in pieces: "<B>Re</B>st" arrives as "Re" and "st" and
        // makes "Rest".
        m_pCurrent->sText += CString(acc.GetString(), acc.GetLength());
    }
    return true;
}

bool CExcelXML::OnCloseTag(LPCTSTR pszName, Attr&) {
    LOADINGDATA* d = m_loading;
    if (d == nullptr)
        return true;
    const CString name = LocalName(pszName);
    if (name == u"DATA") {
        // A closing tag without an opening one must not push the count below 0, or the next Data
        // would be passed over.
        if (d->nDataDepth > 0)
            --d->nDataDepth;
        if (CString(pszName) != u"DATA")
            d->bRichText = 0;
    } else if (name == u"CELL") {
        // Ends the cell even if a Data in it was left open. The row and column counters stay, as
        // the next Cell without an index counts on from them.
        m_pCurrent = nullptr;
        d->nDataDepth = 0;
    }
    return true;
}
