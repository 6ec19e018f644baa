/*
 * Collects numbered XML errors in order and turns them into text, with titles looked up in the
 * built-in error table. Reporting takes the text and empties the list in one step, then escapes
 * the text for the application's messages.
 */
#include "pelmarlib/config/XmlErrors.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/BuiltinEnums.h"
#include "pelmarlib/core/CAccStringT.h"
#include "pelmarlib/core/Escaping.h"

namespace xml_errors {

CString ErrorTitle(LONG nCode) {
    return CString(g_pErrors.Get()->IDToString(static_cast<int>(nCode), u""));
}

} // namespace xml_errors

void CXmlErrorList::AddErrorInfo(LONG nCode, LPCTSTR pszInfo) {
    auto* pEntry = new ERRDATA;
    pEntry->nCode = nCode;
    pEntry->sInfo = pszInfo != nullptr ? pszInfo : u"";
    m_entries.Add(pEntry);
}

CString CXmlErrorList::GetErrorString(BOOL bClear) {
    CAccStringT acc;
    for (INT_PTR i = 0; i < m_entries.GetSize(); ++i) {
        const ERRDATA* pEntry = m_entries.GetAt(i);
        CString line;
        // Code 7 with title T and information X gives "(7) T", a line feed and "X"; without
        // information only the first line appears.
        line.Format(u"(%d) %s", pEntry->nCode, xml_errors::ErrorTitle(pEntry->nCode).GetString());
        acc.AppendField(line, u"\n");
        if (!pEntry->sInfo.IsEmpty())
            acc.AppendField(pEntry->sInfo, u"\n");
    }
    if (bClear)
        m_entries.RemoveAll();
    return CString(acc.GetString(), acc.GetLength());
}

void CXmlErrorList::Report() {
    // The collected messages are HTML; what is quoted from a file is text.
    const CString text = GetErrorString(TRUE);
    // The list is already empty here, with or without an application object.
    if (g_pThisAPP != nullptr && !text.IsEmpty())
        g_pThisAPP->AddErrorMessage(SafeHTML(text, SAFEHTML_KEEPSPACE));
}
