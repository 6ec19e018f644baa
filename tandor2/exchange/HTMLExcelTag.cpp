/*
 * Keeps an element's texts and children in one ordered list and writes them back as XML or HTML.
 * The parser fills the list through OnData, and the program can later replace a cell's content.
 * Each entry's type tells what its untyped pointer is and whether this list frees it. A derived
 * element writes itself with OpenTag, its attributes and then WriteContent, which comes back to
 * the base BuildXML for the content.
 */
#include "tandor2/exchange/HTMLExcelTag.h"

#include "pelmarlib/core/CAccStringT.h"
#include "pelmarlib/core/NumberFormat.h"

// The derived class's members are already destroyed here, parsed children among them, so the
// clean-up must not follow a DT_CHILD pointer.
HTMLExcelTag::~HTMLExcelTag() {
    ClearContent();
}

void HTMLExcelTag::ClearContent() {
    for (INT_PTR i = 0; i < m_content.GetSize(); ++i) {
        const DT& entry = m_content[i];
        // The pointer is untyped, so it has to be cast back to the type it was stored as before
        // the delete. DT_CHILD entries are skipped: their owner frees them.
        if (entry.nType == DT_TEXT)
            delete static_cast<CString*>(entry.pItem);
        else if (entry.nType == DT_OWNED)
            delete static_cast<HTMLExcelTag*>(entry.pItem);
    }
    m_content.RemoveAll();
}

void HTMLExcelTag::AppendOwned(HTMLExcelTag* pElement) {
    m_content.Add(DT{DT_OWNED, pElement});
}

void HTMLExcelTag::AppendText(LPCTSTR pszText) {
    m_content.Add(DT{DT_TEXT, new CString(pszText)});
}

bool HTMLExcelTag::OnData(_XML2Tag* pChild, _XMLData*) {
    // Every child of the model is an element of the model (CreateTagObject made it).
    m_content.Add(DT{DT_CHILD, static_cast<HTMLExcelTag*>(pChild)});
    return true;
}

bool HTMLExcelTag::OnData(LPCTSTR pszText, _XMLData*) {
    // Empty runs are dropped, but line breaks and indentation are kept as text.
    if (pszText != nullptr && *pszText != 0)
        AppendText(pszText);
    return true;
}

BXMLResult HTMLExcelTag::BuildXML(CAccStringT& acc) {
    for (INT_PTR i = 0; i < m_content.GetSize(); ++i) {
        const DT& entry = m_content[i];
        // Texts go out unescaped, so they must already be valid in the output.
        if (entry.nType == DT_TEXT)
            acc.Append(*static_cast<const CString*>(entry.pItem));
        else
            static_cast<HTMLExcelTag*>(entry.pItem)->BuildXML(acc);
    }
    return BXML_CONTINUE;
}

void HTMLExcelTag::AddNotEmptyAttr(CAccStringT& acc, LPCTSTR pszName, LPCTSTR pszValue) {
    if (pszValue == nullptr || *pszValue == 0)
        return;
    acc.AppendChar(u' ');
    acc.Append(pszName);
    acc.Append(u"=\"");
    acc.Append(pszValue);
    acc.AppendChar(u'"');
}

void HTMLExcelTag::BuildHTML(CAccStringT& acc) {
    for (INT_PTR i = 0; i < m_content.GetSize(); ++i) {
        const DT& entry = m_content[i];
        if (entry.nType == DT_TEXT)
            acc.Append(*static_cast<const CString*>(entry.pItem));
        else
            static_cast<HTMLExcelTag*>(entry.pItem)->BuildHTML(acc);
    }
}

void HTMLExcelTag::OpenTag(CAccStringT& acc, LPCTSTR pszName) {
    acc.AppendChar(u'<');
    acc.Append(pszName);
}

void HTMLExcelTag::AddNumberAttr(CAccStringT& acc, LPCTSTR pszName, int nValue) {
    // NumberAttr reads a missing attribute as 0, so one that was absent stays absent when written
    // back.
    if (nValue != 0)
        AddNotEmptyAttr(acc, pszName, Format(u"%d", nValue));
}

BXMLResult HTMLExcelTag::WriteContent(CAccStringT& acc, LPCTSTR pszName) {
    BuildXMLAttr(acc);
    // Text entries are never empty but for a filled cell's value: an element writes at least
    // "<X/>", so only a content of empty texts writes nothing.
    bool bEmpty = true;
    for (INT_PTR i = 0; i < m_content.GetSize() && bEmpty; ++i) {
        const DT& entry = m_content[i];
        bEmpty = entry.nType == DT_TEXT && static_cast<const CString*>(entry.pItem)->IsEmpty();
    }
    if (bEmpty) {
        acc.Append(u"/>");
        return BXML_CONTINUE;
    }
    acc.AppendChar(u'>');
    // The qualified call avoids the virtual one, which would enter the derived BuildXML and come
    // back here without end.
    HTMLExcelTag::BuildXML(acc);
    acc.Append(u"</");
    acc.Append(pszName);
    acc.AppendChar(u'>');
    return BXML_CONTINUE;
}

CString HTMLExcelTag::TextAttr(_XMLData* pData, LPCTSTR pszUpperName) {
    return pData->Attr().GetAttr(pszUpperName, u"", FALSE);
}

int HTMLExcelTag::NumberAttr(_XMLData* pData, LPCTSTR pszUpperName) {
    return pData->Attr().GetAttr(pszUpperName, 0);
}

bool HTMLExcelTag::IsTag(LPCTSTR pszUpperName, LPCTSTR pszName) {
    // Element names are ASCII; the reader hands them over upper-cased.
    for (;; ++pszUpperName, ++pszName) {
        // Only pszName is raised to upper case. "ROW" matches "Row"; "ROWS" does not, as its S
        // meets the end of the other name.
        const TCHAR a = *pszUpperName;
        TCHAR b = *pszName;
        if (b >= u'a' && b <= u'z')
            b = static_cast<TCHAR>(b - u'a' + u'A');
        if (a != b)
            return false;
        if (a == 0)
            return true;
    }
}

BXMLResult HTMLExcelTextTag::BuildXML(CAccStringT& acc) {
    OpenTag(acc, m_pszName);
    return WriteContent(acc, m_pszName);
}

void HTMLExcelFontTag::BuildHTML(CAccStringT& acc) {
    acc.Append(u"<font style='");
    if (!HtmlColor().IsEmpty()) {
        acc.Append(u"color:");
        acc.Append(HtmlColor());
        acc.AppendChar(u';');
    }
    acc.Append(u"'>");
    HTMLExcelTag::BuildHTML(acc);
    acc.Append(u"</font>");
}

void HTMLExcelDataTag::SetText(LPCTSTR pszText) {
    // The old texts are freed before the new one is copied, so pszText must not point into this
    // element's own content.
    ClearContent();
    AppendText(pszText != nullptr ? pszText : u"");
}

void HTMLExcelCellTag::ReplaceContent(HTMLExcelTag* pElement) {
    // Parsed children only leave the reading order and stay with their owner; pElement must come
    // from new, as this list will delete it.
    ClearContent();
    AppendOwned(pElement);
}
