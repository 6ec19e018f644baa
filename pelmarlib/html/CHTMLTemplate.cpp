#include "pelmarlib/html/CHTMLTemplate.h"

int CHTMLTemplate::LoadTemplate(UINT nID) {
    CxString text;
    text.LoadHTML(nID);
    SetTemplateText(text);
    return m_sections.empty() ? 0 : 1;
}

void CHTMLTemplate::SetTemplateText(const CString& sText) {
    m_sections.clear();
    const std::u16string text(sText.GetString());
    CString* pCurrent = nullptr;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos)
            end = text.size();
        std::u16string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == u'\r')
            line.pop_back();
        if (line == u"[]") {
            if (pCurrent != nullptr && pCurrent->GetLength() > 0 &&
                (*pCurrent)[pCurrent->GetLength() - 1] == u'\n')
                *pCurrent = pCurrent->Left(pCurrent->GetLength() - 1);
            pCurrent = nullptr;
            continue;
        }
        if (pCurrent == nullptr) {
            if (line.size() > 2 && line.front() == u'[' && line.back() == u']')
                pCurrent = &m_sections[line.substr(1, line.size() - 2)];
            continue;
        }
        *pCurrent += line.c_str();
        *pCurrent += u"\n";
    }
}

CxString CHTMLTemplate::GetTemplate(LPCWSTR pszSection, LPCWSTR pszDefault) {
    auto it = m_sections.find(pszSection != nullptr ? pszSection : u"");
    CxString result;
    result = it != m_sections.end() ? it->second.GetString() : (pszDefault != nullptr ? pszDefault : u"");
    return result;
}
