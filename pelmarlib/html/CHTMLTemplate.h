#pragma once
// A sectioned HTML template from a resource: each section is a line "[NAME]", its text, and "[]".

#include <map>
#include <string>

#include "pelmarlib/core/CxString.h"

class CHTMLTemplate {
public:
    CHTMLTemplate() = default;
    explicit CHTMLTemplate(UINT nID) { LoadTemplate(nID); }

    // 0 when the resource is missing or holds no section.
    int LoadTemplate(UINT nID);
    void SetTemplateText(const CString& sText);
    // The section's text without its last line break; the default when there is no such section.
    CxString GetTemplate(LPCWSTR pszSection, LPCWSTR pszDefault = u"");

private:
    std::map<std::u16string, CString> m_sections;
};
