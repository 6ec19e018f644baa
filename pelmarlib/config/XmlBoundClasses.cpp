/*
 * Supplies the attribute tables and XML writers of three bound classes, and routes nested tags
 * when a language is read. The shared base template reads, writes and looks up attributes through
 * these tables, so an attribute without a row is never read or written. A language passes the DIC
 * tag to its dictionary, which makes one entry for each T tag.
 */
#include "pelmarlib/config/XmlBoundClasses.h"

namespace xml_bound {

void OpenElement(CAccStringT& acc, LPCTSTR pszName, xmlTagCfgData& element, const CString& text) {
    acc.AppendChar(u'<');
    acc.Append(pszName);
    element.BuildXMLAttr(acc);
    acc.AppendChar(u'>');
    xml_detail::AppendSafeXMLData(acc, text);
}

void CloseElement(CAccStringT& acc, LPCTSTR pszName) {
    acc.Append(u"</");
    acc.Append(pszName);
    acc.AppendChar(u'>');
}

} // namespace xml_bound

using xml_bound::NameOr;

// ---- _baseConfiguration

std::span<const _baseConfiguration::Field> _baseConfiguration::Fields() {
    // Static storage keeps the returned span valid after the call. Each row sets one member
    // pointer and leaves the other null: the base tries the text first and otherwise uses the
    // number, so a row with neither would go through a null member pointer.
    static const Field kFields[] = {
        {u"AppName", field_AppName(), &_baseConfiguration::m_AppName, nullptr},
        {u"Version", field_Version(), nullptr, &_baseConfiguration::m_Version},
    };
    return kFields;
}

bool _baseConfiguration::BuildXML(CAccStringT& acc, LPCTSTR pszTagName) {
    LPCTSTR name = NameOr(pszTagName, u"_baseConfiguration");
    xml_bound::OpenElement(acc, name, *this, m_sText);
    xml_bound::CloseElement(acc, name);
    return true;
}

// ---- _DicData

std::span<const _DicData::Field> _DicData::Fields() {
    static const Field kFields[] = {
        {u"I", field_I(), &_DicData::m_I, nullptr},
        {u"O", field_O(), &_DicData::m_O, nullptr},
        {u"S", field_S(), &_DicData::m_S, nullptr},
    };
    return kFields;
}

bool _DicData::BuildXML(CAccStringT& acc, LPCTSTR pszTagName) {
    LPCTSTR name = NameOr(pszTagName, u"_DicData");
    xml_bound::OpenElement(acc, name, *this, m_sText);
    xml_bound::CloseElement(acc, name);
    return true;
}

// ---- _baseLanguage

std::span<const _baseLanguage::Field> _baseLanguage::Fields() {
    // Row order is the order in which the attributes are written. CodePage='1251' is looked up as
    // CODEPAGE, stored as the number 1251 and written back as CodePage='1251'.
    static const Field kFields[] = {
        {u"Name", field_Name(), &_baseLanguage::m_Name, nullptr},
        {u"Title", field_Title(), &_baseLanguage::m_Title, nullptr},
        {u"CodePage", field_CodePage(), nullptr, &_baseLanguage::m_CodePage},
        {u"Author", field_Author(), &_baseLanguage::m_Author, nullptr},
        {u"Desc", field_Desc(), &_baseLanguage::m_Desc, nullptr},
        {u"BuildID", field_BuildID(), nullptr, &_baseLanguage::m_BuildID},
    };
    return kFields;
}

xmlTagCfgBase* _baseLanguage::CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr& attr) {
    // This test is case-sensitive, unlike the one for the own name, so the caller must pass DIC in
    // upper case.
    if (CString(pszName) == u"DIC")
        return m_Dic.SetAttr(attr);
    return AnswerOwnName(pszName, u"_BASELANGUAGE", attr);
}

bool _baseLanguage::BuildXML(CAccStringT& acc, LPCTSTR pszTagName) {
    LPCTSTR name = NameOr(pszTagName, u"_baseLanguage");
    xml_bound::OpenElement(acc, name, *this, m_sText);
    const bool bMembers = m_Dic.BuildXML(acc, u"");
    // The end tag follows even a failed dictionary, so only the result tells that the text is
    // incomplete.
    xml_bound::CloseElement(acc, name);
    return bMembers;
}

xmlTagCfgBase* _baseLanguage::Dic::CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr& attr) {
    if (CString(pszName) != u"T")
        return nullptr;
    return AddNew()->SetAttr(attr);
}

bool _baseLanguage::Dic::BuildXML(CAccStringT& acc, LPCTSTR pszTagName) {
    LPCTSTR name = NameOr(pszTagName, u"Dic");
    xml_bound::OpenElement(acc, name, *this, m_sText);
    for (int i = 0; i < GetCount(); ++i) {
        if (!GetAt(i)->BuildXML(acc, u"T"))
            return false;
    }
    xml_bound::CloseElement(acc, name);
    return true;
}
