#include "pelmarlib/config/XmlBoundClasses.h"

#include "pelmarlib/config/SafeXMLData.h"
#include "pelmarlib/core/CAccStringT.h"
#include "platform/base/crt/WideNumber.h"

namespace xml_bound {

void AddAttr(CxString& line, LPCTSTR pszName, const CString& value) {
    line << u" " << pszName << u"='" << SafeXMLData(value.GetString()) << u"'";
}

void AddAttr(CxString& line, LPCTSTR pszName, int nValue) {
    CString number;
    number.Format(u"%d", nValue);
    line << u" " << pszName << u"='" << number << u"'";
}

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

namespace {

// One attribute of a bound class: its written name and its member (text or number).
template <class C> struct Field {
    LPCTSTR written;
    LPCTSTR upper; // the name read
    CxString C::*text;
    int C::*number;
};

template <class C, size_t N> const Field<C>* FindBound(const Field<C> (&fields)[N], LPCWSTR pszName) {
    for (const Field<C>& f : fields) {
        if (pszName != nullptr && CString(f.written).CompareNoCase(pszName) == 0)
            return &f;
    }
    return nullptr;
}

template <class C, size_t N> void ReadBound(C& obj, const Field<C> (&fields)[N], const xmlTagCfgAttr& attr) {
    for (const Field<C>& f : fields) {
        CString value;
        attr.GetMap().Lookup(f.upper, value);
        if (f.text != nullptr)
            obj.*f.text = value;
        else
            obj.*f.number = _wtoi(value.GetString());
    }
}

template <class C, size_t N> bool GetBound(C& obj, const Field<C> (&fields)[N], LPCWSTR pszName, CString& out) {
    const Field<C>* f = FindBound(fields, pszName);
    if (f == nullptr)
        return false;
    if (f->text != nullptr)
        out = obj.*f->text;
    else
        out.Format(u"%d", obj.*f->number);
    return true;
}

template <class C, size_t N> bool SetBound(C& obj, const Field<C> (&fields)[N], LPCWSTR pszName, LPCWSTR pszValue) {
    const Field<C>* f = FindBound(fields, pszName);
    if (f == nullptr)
        return false;
    if (f->text != nullptr)
        obj.*f->text = pszValue != nullptr ? pszValue : u"";
    else
        obj.*f->number = pszValue != nullptr ? _wtoi(pszValue) : 0;
    return true;
}

// The attributes as one text, appended with a blank between it and the element name.
template <class C, size_t N> bool WriteBound(C& obj, const Field<C> (&fields)[N], CAccStringT& acc) {
    CxString line;
    for (const Field<C>& f : fields) {
        if (f.text != nullptr)
            xml_bound::AddAttr(line, f.written, obj.*f.text);
        else
            xml_bound::AddAttr(line, f.written, obj.*f.number);
    }
    acc.Append(line, u" ");
    return true;
}

CString TextOr(const CxString& value, LPCTSTR pszDefault) {
    if (value.IsEmpty())
        return CString(pszDefault != nullptr ? pszDefault : u"");
    return value;
}

LPCTSTR NameOr(LPCTSTR pszTagName, LPCTSTR pszDefault) {
    return pszTagName != nullptr && *pszTagName ? pszTagName : pszDefault;
}

const Field<_baseConfiguration> kConfigurationFields[] = {
    {u"AppName", _baseConfiguration::field_AppName(), &_baseConfiguration::m_AppName, nullptr},
    {u"Version", _baseConfiguration::field_Version(), nullptr, &_baseConfiguration::m_Version},
};

const Field<_DicData> kDicDataFields[] = {
    {u"I", _DicData::field_I(), &_DicData::m_I, nullptr},
    {u"O", _DicData::field_O(), &_DicData::m_O, nullptr},
    {u"S", _DicData::field_S(), &_DicData::m_S, nullptr},
};

const Field<_baseLanguage> kLanguageFields[] = {
    {u"Name", _baseLanguage::field_Name(), &_baseLanguage::m_Name, nullptr},
    {u"Title", _baseLanguage::field_Title(), &_baseLanguage::m_Title, nullptr},
    {u"CodePage", _baseLanguage::field_CodePage(), nullptr, &_baseLanguage::m_CodePage},
    {u"Author", _baseLanguage::field_Author(), &_baseLanguage::m_Author, nullptr},
    {u"Desc", _baseLanguage::field_Desc(), &_baseLanguage::m_Desc, nullptr},
    {u"BuildID", _baseLanguage::field_BuildID(), nullptr, &_baseLanguage::m_BuildID},
};

} // namespace

// ---- _baseConfiguration

_baseConfiguration::_baseConfiguration() {
    xmlTagCfgAttr empty;
    _baseConfiguration::SetAttr(empty);
}

CString _baseConfiguration::get_AppName(LPCTSTR pszDefault) const {
    return TextOr(m_AppName, pszDefault);
}

xmlTagCfgBase* _baseConfiguration::CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr& attr) {
    return CString(pszName).CompareNoCase(u"_BASECONFIGURATION") == 0 ? SetAttr(attr) : nullptr;
}

xmlTagCfgBase* _baseConfiguration::SetAttr(xmlTagCfgAttr& attr) {
    ReadBound(*this, kConfigurationFields, attr);
    return this;
}

CString _baseConfiguration::SFieldValue(LPCWSTR pszName, LPCWSTR pszDefault, BOOL bFlag) {
    CString value;
    return GetBound(*this, kConfigurationFields, pszName, value) ? value
                                                                 : xmlTagRootCfg::SFieldValue(pszName, pszDefault, bFlag);
}

BOOL _baseConfiguration::SetFieldValue(LPCWSTR pszName, LPCWSTR pszValue) {
    return SetBound(*this, kConfigurationFields, pszName, pszValue) || xmlTagRootCfg::SetFieldValue(pszName, pszValue);
}

bool _baseConfiguration::BuildXMLAttr(CAccStringT& acc) {
    return WriteBound(*this, kConfigurationFields, acc);
}

bool _baseConfiguration::BuildXML(CAccStringT& acc, LPCTSTR pszTagName) {
    LPCTSTR name = NameOr(pszTagName, u"_baseConfiguration");
    xml_bound::OpenElement(acc, name, *this, m_sText);
    xml_bound::CloseElement(acc, name);
    return true;
}

// ---- _DicData

_DicData::_DicData() {
    xmlTagCfgAttr empty;
    _DicData::SetAttr(empty);
}

CString _DicData::get_I(LPCTSTR pszDefault) const {
    return TextOr(m_I, pszDefault);
}

CString _DicData::get_O(LPCTSTR pszDefault) const {
    return TextOr(m_O, pszDefault);
}

CString _DicData::get_S(LPCTSTR pszDefault) const {
    return TextOr(m_S, pszDefault);
}

xmlTagCfgBase* _DicData::CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr& attr) {
    return CString(pszName).CompareNoCase(u"_DICDATA") == 0 ? SetAttr(attr) : nullptr;
}

xmlTagCfgBase* _DicData::SetAttr(xmlTagCfgAttr& attr) {
    ReadBound(*this, kDicDataFields, attr);
    return this;
}

CString _DicData::SFieldValue(LPCWSTR pszName, LPCWSTR pszDefault, BOOL bFlag) {
    CString value;
    return GetBound(*this, kDicDataFields, pszName, value) ? value
                                                           : xmlTagRootCfg::SFieldValue(pszName, pszDefault, bFlag);
}

BOOL _DicData::SetFieldValue(LPCWSTR pszName, LPCWSTR pszValue) {
    return SetBound(*this, kDicDataFields, pszName, pszValue) || xmlTagRootCfg::SetFieldValue(pszName, pszValue);
}

bool _DicData::BuildXMLAttr(CAccStringT& acc) {
    return WriteBound(*this, kDicDataFields, acc);
}

bool _DicData::BuildXML(CAccStringT& acc, LPCTSTR pszTagName) {
    LPCTSTR name = NameOr(pszTagName, u"_DicData");
    xml_bound::OpenElement(acc, name, *this, m_sText);
    xml_bound::CloseElement(acc, name);
    return true;
}

// ---- _baseLanguage

_baseLanguage::_baseLanguage() {
    xmlTagCfgAttr empty;
    _baseLanguage::SetAttr(empty);
}

CString _baseLanguage::get_Name(LPCTSTR pszDefault) const {
    return TextOr(m_Name, pszDefault);
}

CString _baseLanguage::get_Title(LPCTSTR pszDefault) const {
    return TextOr(m_Title, pszDefault);
}

CString _baseLanguage::get_Author(LPCTSTR pszDefault) const {
    return TextOr(m_Author, pszDefault);
}

CString _baseLanguage::get_Desc(LPCTSTR pszDefault) const {
    return TextOr(m_Desc, pszDefault);
}

xmlTagCfgBase* _baseLanguage::CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr& attr) {
    const CString name(pszName);
    if (name.CompareNoCase(u"_BASELANGUAGE") == 0)
        return SetAttr(attr);
    if (name == u"DIC")
        return m_Dic.SetAttr(attr);
    return nullptr;
}

xmlTagCfgBase* _baseLanguage::SetAttr(xmlTagCfgAttr& attr) {
    ReadBound(*this, kLanguageFields, attr);
    return this;
}

CString _baseLanguage::SFieldValue(LPCWSTR pszName, LPCWSTR pszDefault, BOOL bFlag) {
    CString value;
    return GetBound(*this, kLanguageFields, pszName, value) ? value
                                                            : xmlTagRootCfg::SFieldValue(pszName, pszDefault, bFlag);
}

BOOL _baseLanguage::SetFieldValue(LPCWSTR pszName, LPCWSTR pszValue) {
    return SetBound(*this, kLanguageFields, pszName, pszValue) || xmlTagRootCfg::SetFieldValue(pszName, pszValue);
}

bool _baseLanguage::BuildXMLAttr(CAccStringT& acc) {
    return WriteBound(*this, kLanguageFields, acc);
}

bool _baseLanguage::BuildXML(CAccStringT& acc, LPCTSTR pszTagName) {
    LPCTSTR name = NameOr(pszTagName, u"_baseLanguage");
    xml_bound::OpenElement(acc, name, *this, m_sText);
    const bool bMembers = m_Dic.BuildXML(acc, u"");
    xml_bound::CloseElement(acc, name);
    return bMembers;
}

xmlTagCfgBase* _baseLanguage::Dic::CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr& attr) {
    if (CString(pszName) != u"T")
        return nullptr;
    return AddNew()->SetAttr(attr);
}

bool _baseLanguage::Dic::BuildXMLAttr(CAccStringT&) {
    return true;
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
