#pragma once
// Classes bound to XML elements by one pattern: a member per attribute, accessors per attribute
// (field_A the name read, get_A with a default, set_A), reading in SetAttr, writing in
// BuildXMLAttr and BuildXML, and fields for data exchange by attribute name. Each can also be a
// document of its own.

#include "pelmarlib/config/SafeXMLData.h"
#include "pelmarlib/config/xmlTagCfg.h"
#include "pelmarlib/core/CAccStringT.h"
#include "pelmarlib/core/CxString.h"
#include "platform/base/crt/WideNumber.h"

#include <span>

namespace xml_bound {

// One attribute of a bound class: its name as written, as read, and its member (text or number).
template <class C> struct Field {
    LPCTSTR written;
    LPCTSTR upper;
    CxString C::*text;
    int C::*number;
};

// "<name", the element's attributes, ">", its text escaped; the caller writes the members and the
// end tag with CloseElement.
void OpenElement(CAccStringT& acc, LPCTSTR pszName, xmlTagCfgData& element, const CString& text);
void CloseElement(CAccStringT& acc, LPCTSTR pszName);
// The tag name, or the class's own when it is empty.
inline LPCTSTR NameOr(LPCTSTR pszTagName, LPCTSTR pszDefault) {
    return pszTagName != nullptr && *pszTagName ? pszTagName : pszDefault;
}
inline CString TextOr(const CxString& value, LPCTSTR pszDefault) {
    return value.IsEmpty() ? CString(pszDefault != nullptr ? pszDefault : u"") : CString(value);
}

} // namespace xml_bound

// The pattern's operations over the class's table of attributes, C::Fields().
template <class C> class xmlBoundRoot : public xmlTagRootCfg {
public:
    using Field = xml_bound::Field<C>;

    // Every attribute by its upper-case name; texts as read, numbers decimal (0 when missing).
    xmlTagCfgBase* SetAttr(xmlTagCfgAttr& attr) override {
        for (const Field& f : C::Fields()) {
            CString value;
            attr.GetMap().Lookup(f.upper, value);
            if (f.text != nullptr)
                Self().*f.text = value;
            else
                Self().*f.number = _wtoi(value.GetString());
        }
        return this;
    }
    // The attributes by their written names in any case; others go to the base.
    CString SFieldValue(LPCWSTR pszName, LPCWSTR pszDefault = nullptr, BOOL bFlag = FALSE) override {
        const Field* f = Find(pszName);
        if (f == nullptr)
            return xmlTagRootCfg::SFieldValue(pszName, pszDefault, bFlag);
        if (f->text != nullptr)
            return Self().*f->text;
        CString number;
        number.Format(u"%d", Self().*f->number);
        return number;
    }
    using xmlTagRootCfg::SetFieldValue;
    BOOL SetFieldValue(LPCWSTR pszName, LPCWSTR pszValue) override {
        const Field* f = Find(pszName);
        if (f == nullptr)
            return xmlTagRootCfg::SetFieldValue(pszName, pszValue);
        if (f->text != nullptr)
            Self().*f->text = pszValue != nullptr ? pszValue : u"";
        else
            Self().*f->number = pszValue != nullptr ? _wtoi(pszValue) : 0;
        return TRUE;
    }
    // The attributes as one text " A='v' B='2'", appended with a blank after the element name.
    bool BuildXMLAttr(CAccStringT& acc) override {
        CxString line;
        for (const Field& f : C::Fields()) {
            line << u" " << f.written << u"='";
            if (f.text != nullptr) {
                line << SafeXMLData((Self().*f.text).GetString());
            } else {
                CString number;
                number.Format(u"%d", Self().*f.number);
                line << number;
            }
            line << u"'";
        }
        acc.Append(line, u" ");
        return true;
    }

protected:
    // The element's own read name (any case) reads the attributes and answers with the element.
    xmlTagCfgBase* AnswerOwnName(LPCTSTR pszName, LPCTSTR pszReadName, xmlTagCfgAttr& attr) {
        return CString(pszName).CompareNoCase(pszReadName) == 0 ? SetAttr(attr) : nullptr;
    }
    void ReadNothing() {
        xmlTagCfgAttr empty;
        xmlBoundRoot::SetAttr(empty);
    }

private:
    C& Self() { return static_cast<C&>(*this); }
    static const Field* Find(LPCWSTR pszName) {
        for (const Field& f : C::Fields()) {
            if (pszName != nullptr && CString(f.written).CompareNoCase(pszName) == 0)
                return &f;
        }
        return nullptr;
    }
};

// The header of a configuration.
class _baseConfiguration : public xmlBoundRoot<_baseConfiguration> {
public:
    _baseConfiguration() { ReadNothing(); }
    static std::span<const Field> Fields();

    static LPCTSTR field_AppName() { return u"APPNAME"; }
    static LPCTSTR field_Version() { return u"VERSION"; }
    CString get_AppName(LPCTSTR pszDefault = nullptr) const {
        return xml_bound::TextOr(m_AppName, pszDefault);
    }
    void set_AppName(LPCTSTR pszValue) { m_AppName = pszValue; }
    int get_Version() const { return m_Version; }
    void set_Version(int nValue) { m_Version = nValue; }

    xmlTagCfgBase* CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr& attr) override {
        return AnswerOwnName(pszName, u"_BASECONFIGURATION", attr);
    }
    bool BuildXML(CAccStringT& acc, LPCTSTR pszTagName) override;

    CxString m_AppName;
    int m_Version = 0;
};

// One dictionary entry: the element T inside Dic, or _DicData as a document.
class _DicData : public xmlBoundRoot<_DicData> {
public:
    _DicData() { ReadNothing(); }
    static std::span<const Field> Fields();

    static LPCTSTR field_I() { return u"I"; }
    static LPCTSTR field_O() { return u"O"; }
    static LPCTSTR field_S() { return u"S"; }
    CString get_I(LPCTSTR pszDefault = nullptr) const { return xml_bound::TextOr(m_I, pszDefault); }
    CString get_O(LPCTSTR pszDefault = nullptr) const { return xml_bound::TextOr(m_O, pszDefault); }
    CString get_S(LPCTSTR pszDefault = nullptr) const { return xml_bound::TextOr(m_S, pszDefault); }
    void set_I(LPCTSTR pszValue) { m_I = pszValue; }
    void set_O(LPCTSTR pszValue) { m_O = pszValue; }
    void set_S(LPCTSTR pszValue) { m_S = pszValue; }

    xmlTagCfgBase* CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr& attr) override {
        return AnswerOwnName(pszName, u"_DICDATA", attr);
    }
    bool BuildXML(CAccStringT& acc, LPCTSTR pszTagName) override;

    CxString m_I;
    CxString m_O;
    CxString m_S;
};

// A language with its dictionary.
class _baseLanguage : public xmlBoundRoot<_baseLanguage> {
public:
    class Dic : public xmlObjectsArrayTag<_DicData> {
    public:
        // Only T: a new entry, which reads its attributes.
        xmlTagCfgBase* CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr& attr) override;
        // "<Dic>", the text, each entry as T, "</Dic>"; an entry that fails ends it at once.
        bool BuildXML(CAccStringT& acc, LPCTSTR pszTagName) override;
    };

    _baseLanguage() { ReadNothing(); }
    static std::span<const Field> Fields();

    static LPCTSTR field_Name() { return u"NAME"; }
    static LPCTSTR field_Title() { return u"TITLE"; }
    static LPCTSTR field_CodePage() { return u"CODEPAGE"; }
    static LPCTSTR field_Author() { return u"AUTHOR"; }
    static LPCTSTR field_Desc() { return u"DESC"; }
    static LPCTSTR field_BuildID() { return u"BUILDID"; }
    CString get_Name(LPCTSTR pszDefault = nullptr) const { return xml_bound::TextOr(m_Name, pszDefault); }
    CString get_Title(LPCTSTR pszDefault = nullptr) const { return xml_bound::TextOr(m_Title, pszDefault); }
    CString get_Author(LPCTSTR pszDefault = nullptr) const { return xml_bound::TextOr(m_Author, pszDefault); }
    CString get_Desc(LPCTSTR pszDefault = nullptr) const { return xml_bound::TextOr(m_Desc, pszDefault); }
    int get_CodePage() const { return m_CodePage; }
    int get_BuildID() const { return m_BuildID; }
    void set_Name(LPCTSTR pszValue) { m_Name = pszValue; }
    void set_Title(LPCTSTR pszValue) { m_Title = pszValue; }
    void set_Author(LPCTSTR pszValue) { m_Author = pszValue; }
    void set_Desc(LPCTSTR pszValue) { m_Desc = pszValue; }
    void set_CodePage(int nValue) { m_CodePage = nValue; }
    void set_BuildID(int nValue) { m_BuildID = nValue; }

    // The own element, and DIC for the dictionary member.
    xmlTagCfgBase* CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr& attr) override;
    bool BuildXML(CAccStringT& acc, LPCTSTR pszTagName) override;

    CxString m_Name;
    CxString m_Title;
    int m_CodePage = 0;
    CxString m_Author;
    CxString m_Desc;
    int m_BuildID = 0;
    Dic m_Dic;
};
