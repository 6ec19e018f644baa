#pragma once
// The description of a document template: its code (the row id in dirtemplates), name, comment,
// group and three texts kept as they are. It travels as the "XML" section of a template file and is
// stored in the row's cXML column, as one element with every attribute written.

#include "pelmarlib/config/xmlTagCfg.h"
#include "pelmarlib/core/CxString.h"

class TemplateCfg : public xmlTagRootCfg {
public:
    TemplateCfg();

    // "Name", "Description", "ID", "GroupID", "Numbers", "Numbers2", "Monthes" in any letter case;
    // the numbers as decimal text. Other names go to the base.
    BOOL SetFieldValue(LPCWSTR pszName, LPCWSTR pszValue) override;
    using xmlTagRootCfg::SetFieldValue;
    CString SFieldValue(LPCWSTR pszName, LPCWSTR pszDefault = nullptr, BOOL bFlag = FALSE) override;
    bool BuildXMLAttr(CAccStringT& acc) override;
    // An empty tag writes "TemplateCfg".
    bool BuildXML(CAccStringT& acc, LPCTSTR pszTagName) override;
    xmlTagCfgBase* SetAttr(xmlTagCfgAttr& attr) override;
    // The element "TemplateCfg" in any letter case is this record; any other is refused.
    xmlTagCfgBase* CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr& attr) override;

    static LPCWSTR field_Name() { return u"NAME"; }
    static LPCWSTR field_Description() { return u"DESCRIPTION"; }
    static LPCWSTR field_ID() { return u"ID"; }
    static LPCWSTR field_GroupID() { return u"GROUPID"; }
    static LPCWSTR field_Numbers() { return u"NUMBERS"; }
    static LPCWSTR field_Numbers2() { return u"NUMBERS2"; }
    static LPCWSTR field_Monthes() { return u"MONTHES"; }

    CString get_Name(LPCWSTR pszDefault = nullptr) const { return Get(m_sName, pszDefault); }
    CString get_Description(LPCWSTR pszDefault = nullptr) const { return Get(m_sDescription, pszDefault); }
    CString get_Numbers(LPCWSTR pszDefault = nullptr) const { return Get(m_sNumbers, pszDefault); }
    CString get_Numbers2(LPCWSTR pszDefault = nullptr) const { return Get(m_sNumbers2, pszDefault); }
    CString get_Monthes(LPCWSTR pszDefault = nullptr) const { return Get(m_sMonthes, pszDefault); }
    void set_Name(LPCWSTR psz) { m_sName = psz != nullptr ? psz : u""; }
    void set_Description(LPCWSTR psz) { m_sDescription = psz != nullptr ? psz : u""; }
    void set_Numbers(LPCWSTR psz) { m_sNumbers = psz != nullptr ? psz : u""; }
    void set_Numbers2(LPCWSTR psz) { m_sNumbers2 = psz != nullptr ? psz : u""; }
    void set_Monthes(LPCWSTR psz) { m_sMonthes = psz != nullptr ? psz : u""; }
    int get_ID() const { return m_nID; }
    void set_ID(int n) { m_nID = n; }
    int get_GroupID() const { return m_nGroupID; }
    void set_GroupID(int n) { m_nGroupID = n; }

private:
    static CString Get(const CxString& s, LPCWSTR pszDefault) {
        return s.IsEmpty() && pszDefault != nullptr && *pszDefault ? CString(pszDefault) : CString(s);
    }
    // The field's member by name in any letter case; null for the numbers and unknown names.
    CxString* Text(LPCWSTR pszName);

    CxString m_sName;
    CxString m_sDescription;
    int m_nID = 0;
    int m_nGroupID = 0;
    CxString m_sNumbers;
    CxString m_sNumbers2;
    CxString m_sMonthes;
};
