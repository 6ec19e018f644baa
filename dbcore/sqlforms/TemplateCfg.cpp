/*
 * Holds one configuration element with two numbers and five texts, and converts it from and to
 * XML. When reading, CreateTagObject recognises the tag and SetAttr copies the attributes into the
 * members; when writing, BuildXML wraps the attributes from BuildXMLAttr and the element's text in
 * a tag. SetFieldValue and SFieldValue reach the same members by name, and names unknown here go
 * on to the base class.
 */
#include "dbcore/sqlforms/TemplateCfg.h"

#include "pelmarlib/config/SafeXMLData.h"
#include "pelmarlib/core/CAccStringT.h"
#include "platform/base/crt/WideNumber.h"

namespace {

constexpr LPCWSTR kTag = u"TemplateCfg";

// The reader has already undone the codes of attribute values: undoing them again would turn a
// written "#31" back into "<" instead of "#1".
CxString Unescaped(const xmlTagCfgAttr& attr, LPCWSTR pszName) {
    return CxString(attr.GetAttr(pszName));
}

} // namespace

// Reading an empty attribute set gives the members their starting values by the same path as a
// real element.
TemplateCfg::TemplateCfg() {
    xmlTagCfgAttr empty;
    SetAttr(empty);
}

// The one name table for the text fields, used for both reading and writing. Case is ignored, and
// a null or unknown name gives null, which sends the callers to the base class.
CxString* TemplateCfg::Text(LPCWSTR pszName) {
    const CString name(pszName != nullptr ? pszName : u"");
    if (name.CompareNoCase(u"Name") == 0)
        return &m_sName;
    if (name.CompareNoCase(u"Description") == 0)
        return &m_sDescription;
    if (name.CompareNoCase(u"Numbers") == 0)
        return &m_sNumbers;
    if (name.CompareNoCase(u"Numbers2") == 0)
        return &m_sNumbers2;
    if (name.CompareNoCase(u"Monthes") == 0)
        return &m_sMonthes;
    return nullptr;
}

BOOL TemplateCfg::SetFieldValue(LPCWSTR pszName, LPCWSTR pszValue) {
    const CString name(pszName != nullptr ? pszName : u"");
    if (name.CompareNoCase(u"ID") == 0) {
        // _wtol reads leading digits only: "12abc" gives 12, and text without a number gives 0,
        // with no error reported.
        m_nID = static_cast<int>(_wtol(pszValue != nullptr ? pszValue : u""));
        return 1;
    }
    if (name.CompareNoCase(u"GroupID") == 0) {
        m_nGroupID = static_cast<int>(_wtol(pszValue != nullptr ? pszValue : u""));
        return 1;
    }
    if (CxString* p = Text(pszName)) {
        *p = pszValue != nullptr ? pszValue : u"";
        return 1;
    }
    return xmlTagRootCfg::SetFieldValue(pszName, pszValue);
}

// For the fields held here pszDefault is ignored: an empty text comes back empty and an unset
// number as "0".
CString TemplateCfg::SFieldValue(LPCWSTR pszName, LPCWSTR pszDefault, BOOL bFlag) {
    const CString name(pszName != nullptr ? pszName : u"");
    CString number;
    if (name.CompareNoCase(u"ID") == 0) {
        number.Format(u"%d", m_nID);
        return number;
    }
    if (name.CompareNoCase(u"GroupID") == 0) {
        number.Format(u"%d", m_nGroupID);
        return number;
    }
    if (CxString* p = Text(pszName))
        return *p;
    return xmlTagRootCfg::SFieldValue(pszName, pszDefault, bFlag);
}

bool TemplateCfg::BuildXMLAttr(CAccStringT& acc) {
    CString numbers;
    // This piece closes the Description value and opens Numbers. With ID 7 and group 2 it is '
    // ID='7' GroupID='2' Numbers=' and so must stand exactly between those two texts.
    numbers.Format(u"' ID='%d' GroupID='%d' Numbers='", m_nID, m_nGroupID);
    acc.AppendChar(u' ');
    acc.Append(u" Name='");
    acc.Append(SafeXMLData(m_sName.GetString()));
    acc.Append(u"' Description='");
    acc.Append(SafeXMLData(m_sDescription.GetString()));
    acc.Append(numbers);
    acc.Append(SafeXMLData(m_sNumbers.GetString()));
    acc.Append(u"' Numbers2='");
    acc.Append(SafeXMLData(m_sNumbers2.GetString()));
    acc.Append(u"' Monthes='");
    acc.Append(SafeXMLData(m_sMonthes.GetString()));
    acc.AppendChar(u'\'');
    return xmlTagRootCfg::BuildXMLAttr(acc);
}

bool TemplateCfg::BuildXML(CAccStringT& acc, LPCTSTR pszTagName) {
    // A null or empty name falls back to the element's own tag; the same name is used for the
    // closing tag, which is written even if the text is empty.
    const LPCTSTR tag = pszTagName != nullptr && *pszTagName ? pszTagName : kTag;
    acc.AppendChar(u'<');
    acc.Append(tag);
    const bool bAttr = BuildXMLAttr(acc);
    acc.AppendChar(u'>');
    acc.Append(SafeXMLData(m_sText.GetString()));
    acc.Append(u"</");
    acc.Append(tag);
    acc.AppendChar(u'>');
    return bAttr;
}

xmlTagCfgBase* TemplateCfg::SetAttr(xmlTagCfgAttr& attr) {
    m_sName = Unescaped(attr, field_Name());
    m_sDescription = Unescaped(attr, field_Description());
    m_nID = static_cast<int>(_wtol(attr.GetAttr(field_ID())));
    m_nGroupID = static_cast<int>(_wtol(attr.GetAttr(field_GroupID())));
    m_sNumbers = Unescaped(attr, field_Numbers());
    m_sNumbers2 = Unescaped(attr, field_Numbers2());
    m_sMonthes = Unescaped(attr, field_Monthes());
    return xmlTagRootCfg::SetAttr(attr);
}

xmlTagCfgBase* TemplateCfg::CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr& attr) {
    // The tag name is compared without regard to case, and this object takes the attributes itself
    // instead of creating a child.
    if (CString(pszName != nullptr ? pszName : u"").CompareNoCase(u"TEMPLATECFG") == 0) {
        SetAttr(attr);
        xmlTagRootCfg::SetAttr(attr);
        return this;
    }
    return xmlTagRootCfg::CreateTagObject(pszName, attr);
}
