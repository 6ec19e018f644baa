#pragma once
// Classes bound to XML elements by one pattern: a member per attribute, accessors per attribute
// (field_A the name read, get_A with a default, set_A), reading in SetAttr, writing in
// BuildXMLAttr and BuildXML, and fields for data exchange by attribute name. Each can also be a
// document of its own.

#include "pelmarlib/config/xmlTagCfg.h"
#include "pelmarlib/core/CxString.h"

namespace xml_bound {
// " name='value'" with the value escaped, or the number in decimal.
void AddAttr(CxString& line, LPCTSTR pszName, const CString& value);
void AddAttr(CxString& line, LPCTSTR pszName, int nValue);
// "<name", the element's attributes, ">", its text escaped; the caller writes the members and the
// end tag with CloseElement.
void OpenElement(CAccStringT& acc, LPCTSTR pszName, xmlTagCfgData& element, const CString& text);
void CloseElement(CAccStringT& acc, LPCTSTR pszName);
} // namespace xml_bound

// The header of a configuration.
class _baseConfiguration : public xmlTagRootCfg {
public:
    _baseConfiguration();

    static LPCTSTR field_AppName() { return u"APPNAME"; }
    static LPCTSTR field_Version() { return u"VERSION"; }
    CString get_AppName(LPCTSTR pszDefault = nullptr) const;
    void set_AppName(LPCTSTR pszValue) { m_AppName = pszValue; }
    int get_Version() const { return m_Version; }
    void set_Version(int nValue) { m_Version = nValue; }

    xmlTagCfgBase* CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr& attr) override;
    xmlTagCfgBase* SetAttr(xmlTagCfgAttr& attr) override;
    CString SFieldValue(LPCWSTR pszName, LPCWSTR pszDefault = nullptr, BOOL bFlag = FALSE) override;
    using xmlTagRootCfg::SetFieldValue;
    BOOL SetFieldValue(LPCWSTR pszName, LPCWSTR pszValue) override;
    bool BuildXMLAttr(CAccStringT& acc) override;
    bool BuildXML(CAccStringT& acc, LPCTSTR pszTagName) override;

    CxString m_AppName;
    int m_Version = 0;
};

// One dictionary entry: the element T inside Dic, or _DicData as a document.
class _DicData : public xmlTagRootCfg {
public:
    _DicData();

    static LPCTSTR field_I() { return u"I"; }
    static LPCTSTR field_O() { return u"O"; }
    static LPCTSTR field_S() { return u"S"; }
    CString get_I(LPCTSTR pszDefault = nullptr) const;
    CString get_O(LPCTSTR pszDefault = nullptr) const;
    CString get_S(LPCTSTR pszDefault = nullptr) const;
    void set_I(LPCTSTR pszValue) { m_I = pszValue; }
    void set_O(LPCTSTR pszValue) { m_O = pszValue; }
    void set_S(LPCTSTR pszValue) { m_S = pszValue; }

    xmlTagCfgBase* CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr& attr) override;
    xmlTagCfgBase* SetAttr(xmlTagCfgAttr& attr) override;
    CString SFieldValue(LPCWSTR pszName, LPCWSTR pszDefault = nullptr, BOOL bFlag = FALSE) override;
    using xmlTagRootCfg::SetFieldValue;
    BOOL SetFieldValue(LPCWSTR pszName, LPCWSTR pszValue) override;
    bool BuildXMLAttr(CAccStringT& acc) override;
    bool BuildXML(CAccStringT& acc, LPCTSTR pszTagName) override;

    CxString m_I;
    CxString m_O;
    CxString m_S;
};

// A language with its dictionary.
class _baseLanguage : public xmlTagRootCfg {
public:
    class Dic : public xmlObjectsArrayTag<_DicData> {
    public:
        xmlTagCfgBase* CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr& attr) override;
        bool BuildXMLAttr(CAccStringT& acc) override;
        // "<Dic>", the text, each entry as T, "</Dic>"; an entry that fails ends it at once.
        bool BuildXML(CAccStringT& acc, LPCTSTR pszTagName) override;
    };

    _baseLanguage();

    static LPCTSTR field_Name() { return u"NAME"; }
    static LPCTSTR field_Title() { return u"TITLE"; }
    static LPCTSTR field_CodePage() { return u"CODEPAGE"; }
    static LPCTSTR field_Author() { return u"AUTHOR"; }
    static LPCTSTR field_Desc() { return u"DESC"; }
    static LPCTSTR field_BuildID() { return u"BUILDID"; }
    CString get_Name(LPCTSTR pszDefault = nullptr) const;
    CString get_Title(LPCTSTR pszDefault = nullptr) const;
    CString get_Author(LPCTSTR pszDefault = nullptr) const;
    CString get_Desc(LPCTSTR pszDefault = nullptr) const;
    int get_CodePage() const { return m_CodePage; }
    int get_BuildID() const { return m_BuildID; }
    void set_Name(LPCTSTR pszValue) { m_Name = pszValue; }
    void set_Title(LPCTSTR pszValue) { m_Title = pszValue; }
    void set_Author(LPCTSTR pszValue) { m_Author = pszValue; }
    void set_Desc(LPCTSTR pszValue) { m_Desc = pszValue; }
    void set_CodePage(int nValue) { m_CodePage = nValue; }
    void set_BuildID(int nValue) { m_BuildID = nValue; }

    xmlTagCfgBase* CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr& attr) override;
    xmlTagCfgBase* SetAttr(xmlTagCfgAttr& attr) override;
    CString SFieldValue(LPCWSTR pszName, LPCWSTR pszDefault = nullptr, BOOL bFlag = FALSE) override;
    using xmlTagRootCfg::SetFieldValue;
    BOOL SetFieldValue(LPCWSTR pszName, LPCWSTR pszValue) override;
    bool BuildXMLAttr(CAccStringT& acc) override;
    bool BuildXML(CAccStringT& acc, LPCTSTR pszTagName) override;

    CxString m_Name;
    CxString m_Title;
    int m_CodePage = 0;
    CxString m_Author;
    CxString m_Desc;
    int m_BuildID = 0;
    Dic m_Dic;
};
