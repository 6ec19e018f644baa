#pragma once
// Named sections of a template text: "[name]text[]". "[[" and "]]" stand for literal brackets, a
// backslash keeps the next "[" or "]" from opening a section or ending a name, and backquoted parts
// of a section are translated when it is read. Placeholders ("%BODY%", "{title}") are the caller's.

#include "platform/afx/collections/CMapStringToString.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"
#include "pelmarlib/core/CxString.h"

class CHTMLTemplate {
public:
    explicit CHTMLTemplate(UINT nResourceID = 0);
    virtual ~CHTMLTemplate() = default;
    CHTMLTemplate(const CHTMLTemplate&) = delete;
    CHTMLTemplate& operator=(const CHTMLTemplate&) = delete;

    // An HTML resource; a byte resource that declares "charset=utf-8" is read as UTF-8.
    int LoadTemplate(UINT nResourceID);
    // 1 also for a text without sections; 0 for an empty text, an empty name, a missing end mark or
    // (with bOverwrite 0) a name already present. Sections read before a failure stay.
    int LoadFromString(LPCTSTR pszText, UINT nID = 0, int bOverwrite = 0);
    // UTF-16 after the FF FE mark, else the ANSI code page.
    int LoadFromFile(LPCTSTR pszPath, int bOverwrite = 0);

    CxString GetTemplate(LPCTSTR pszName, LPCTSTR pszDefault = nullptr) const;
    int SetTemplate(LPCTSTR pszName, LPCTSTR pszText, int bOverwrite = 1);
    void SetPrefix(LPCTSTR pszPrefix);
    // Sections in name order, each "[name]\r\n\r\ntext\r\n\r\n[]\r\n", separated by a blank line.
    CxString BuildTemplate() const;
    // The exact name, without the prefix.
    int RemoveElement(LPCTSTR pszName);
    void RemoveAll() { m_sections.RemoveAll(); }
    CMapStringToString& GetTemplateMap() { return m_sections; }
    const CMapStringToString& GetTemplateMap() const { return m_sections; }

private:
    CMapStringToString m_sections;
    CString m_sPrefix;
};
