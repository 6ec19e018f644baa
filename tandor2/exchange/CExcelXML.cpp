#include "tandor2/exchange/CExcelXML.h"

#include <string>

#include "pelmarlib/app/PelmarApp.h"
#include "platform/base/crt/WideNumber.h"
#include "platform/base/file/CFile.h"

namespace {

constexpr LPCTSTR kKey = u"CExcelXML::Load";
// Rows of a worksheet as the spreadsheet programs count them.
constexpr int kMaxRows = 1048576;

CString Tr(LPCTSTR pszText) {
    return g_pThisAPP != nullptr ? CString(g_pThisAPP->TranslateString(pszText, kKey, TRUE)) : CString(pszText);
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
        if (n > 0x7FFFFFFF)
            n = 0x80000000LL;
    }
    return bNegative ? -n : n;
}

// The element name without its namespace prefix.
CString LocalName(LPCTSTR pszName) {
    const CString name(pszName);
    const int nColon = name.ReverseFind(u':');
    return nColon >= 0 ? name.Mid(nColon + 1) : name;
}

} // namespace

CExcelXML::CExcelXML() {
    xml_detail::ReadLimits limits;
    limits.nMaxDepth = kMaxDepth;
    limits.nMaxLength = static_cast<size_t>(kMaxFileBytes);
    limits.bStandardXML = true;
    SetLimits(limits);
}

CExcelXML::~CExcelXML() = default;

BOOL CExcelXML::Fail(LPCTSTR pszReason) {
    AddErrorInfo(_ERR_XML, pszReason);
    return FALSE;
}

BOOL CExcelXML::Load(LPCTSTR pszPath) {
    CFile file;
    if (pszPath == nullptr || !file.Open(pszPath, CFile::modeRead | CFile::shareDenyNone))
        return FALSE;
    const ULONGLONG nLength = file.GetLength();
    if (nLength > kMaxFileBytes) {
        file.Close();
        Fail(Tr(u"Файл слишком велик"));
        GetErrorsReported();
        return FALSE;
    }
    std::string bytes(static_cast<size_t>(nLength), '\0');
    const UINT nRead = nLength > 0 ? file.Read(bytes.data(), static_cast<UINT>(nLength)) : 0;
    file.Close();
    bytes.resize(nRead);
    return LoadBytes(bytes.data(), bytes.size());
}

void CExcelXML::GetErrorsReported() {
    const CString text = GetErrorString(TRUE);
    if (g_pThisAPP != nullptr && !text.IsEmpty())
        g_pThisAPP->AddErrorMessage(text);
}

BOOL CExcelXML::LoadBytes(const char* pData, size_t nLength) {
    m_cells.clear();
    m_pCurrent = nullptr;
    m_loading = new LOADINGDATA;
    if (nLength > kMaxFileBytes) {
        Fail(Tr(u"Файл слишком велик"));
        GetErrorsReported();
        return FALSE;
    }
    CString text = CString::FromUtf8(std::string_view(pData, nLength));
    LPCTSTR pszText = text.GetString();
    // A byte-order mark is no part of the document.
    if (*pszText == 0xFEFF)
        ++pszText;
    return ParseXML(pszText, nullptr, TRUE) ? TRUE : FALSE;
}

LPCTSTR CExcelXML::GetCellText(int nRow, int nColumn, int nSheet) const {
    auto it = m_cells.find(Key{nRow, nColumn, nSheet});
    return it != m_cells.end() ? it->second.sText.GetString() : nullptr;
}

CExcelXMLCell* CExcelXML::GetCell(int nRow, int nColumn, int nSheet) {
    return &m_cells[Key{nRow, nColumn, nSheet}];
}

int CExcelXML::GetLastRow(int nSheet) const {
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
        ++d->nSheet;
        d->nRow = -1;
        d->nColumn = -1;
        m_pCurrent = nullptr;
        return true;
    }
    if (name == u"ROW") {
        // A program that leaves out empty rows numbers the next one.
        const long long nIndex = IndexValue(attr.GetAttr(u"SS:INDEX"));
        const long long nRow = nIndex != 0 ? nIndex - 1 : static_cast<long long>(d->nRow) + 1;
        if (nRow < 0 || nRow >= kMaxRows)
            return Fail(Tr(u"Номер строки вне листа")) != FALSE;
        d->nRow = static_cast<int>(nRow);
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
        ++d->nDataDepth;
        if (CString(pszName) != u"DATA")
            d->bRichText = 1;
    }
    return true;
}

bool CExcelXML::OnData(LPCTSTR pszText, Attr&) {
    LOADINGDATA* d = m_loading;
    if (d != nullptr && d->nDataDepth > 0 && m_pCurrent != nullptr && pszText != nullptr && *pszText != 0)
        m_pCurrent->sText += pszText;
    return true;
}

bool CExcelXML::OnCloseTag(LPCTSTR pszName, Attr&) {
    LOADINGDATA* d = m_loading;
    if (d == nullptr)
        return true;
    const CString name = LocalName(pszName);
    if (name == u"DATA") {
        if (d->nDataDepth > 0)
            --d->nDataDepth;
        if (CString(pszName) != u"DATA")
            d->bRichText = 0;
    } else if (name == u"CELL") {
        m_pCurrent = nullptr;
        d->nDataDepth = 0;
    }
    return true;
}
