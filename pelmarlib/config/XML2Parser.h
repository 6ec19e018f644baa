#pragma once
// The XML2 family: a reader that hands each element of a document to an object of the program
// (asked of the enclosing element's object by upper-case tag name) and never builds a tree of its
// own, the element objects' base, and writers that produce single-quoted, "#"-escaped XML.

#include "pelmarlib/config/XmlErrors.h"
#include "pelmarlib/config/XmlGrammar.h"
#include "pelmarlib/core/CxObj.h"
#include "pelmarlib/forms/DXRecord.h"
#include "platform/afx/collections/CMapStringToString.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

#include <initializer_list>

class CAccStringT;
class _XML2Tag;
struct _XMLData;

// A writer's result: written and go on, or stop (passed up at once by every enclosing writer).
using BXMLResult = int;
enum : BXMLResult { BXML_CONTINUE = 0, BXML_STOP = 100 };

class _XML2Processor {
public:
    // The object for an element of the given upper-case name, or null.
    virtual _XML2Tag* CreateTagObject(LPCTSTR pszName, _XMLData* pData) = 0;
    virtual ~_XML2Processor() = default;
};

class _XML2Tag : public _XML2Processor {
public:
    _XML2Tag() = default;
    _XML2Tag(const _XML2Tag&) = default;
    _XML2Tag& operator=(const _XML2Tag&) = default;

    _XML2Tag* CreateTagObject(LPCTSTR pszName, _XMLData* pData) override;
    ~_XML2Tag() override;
    virtual bool OnOpenTag(LPCTSTR pszName, _XMLData* pData);
    // A child element begins (with the child's context).
    virtual bool OnData(_XML2Tag* pChild, _XMLData* pData);
    // A run of text inside the element, unescaped.
    virtual bool OnData(LPCTSTR pszText, _XMLData* pData);
    virtual bool OnCloseTag(LPCTSTR pszName, _XMLData* pData);
    virtual BXMLResult BuildXML(CAccStringT& acc);
    virtual void BuildXMLAttr(CAccStringT& acc);
    // " name='value'" with the value escaped, or nothing for an empty value.
    virtual void AddNotEmptyAttr(CAccStringT& acc, LPCTSTR pszName, LPCTSTR pszValue);

    _XML2Tag* m_pParent = nullptr; // not owned
};

// The attributes of one element: upper-case names to unescaped values.
class xml2Attr {
public:
    xml2Attr() = default;
    // Name and value pairs, ending at a null or empty name; names are stored as given.
    xml2Attr(std::initializer_list<LPCTSTR> pairs);

    xml2Attr& SetAttr(LPCTSTR pszName, LPCTSTR pszValue);
    CString GetAttr(LPCTSTR pszName, LPCTSTR pszDefault, BOOL bUpper) const;
    // The value read as a decimal integer by the C rule, or the default when it is missing.
    int GetAttr(LPCTSTR pszName, int nDefault) const;
    CMapStringToString& GetMap() { return m_map; }
    const CMapStringToString& GetMap() const { return m_map; }
    BOOL IsInitMode() const { return m_map.IsEmpty(); }

private:
    CMapStringToString m_map{10};
};

// The context of one element, handed to each of its callbacks. The names are valid only during them.
struct _XMLData {
    _XMLData() { m_pAttr = new xml2Attr; }

    xml2Attr& Attr() const { return *m_pAttr.m_pObj; }

    CxObj<xml2Attr*> m_pAttr;
    _XML2Tag* m_pParent = nullptr; // the object given as enclosing one (null at top level)
    _XML2Processor* m_pProcessor = nullptr;
    LPCTSTR m_pszTagName = nullptr; // as written
    LPCTSTR m_pszTagNameUpper = nullptr;
};

class XML2Parser {
public:
    using ERRDATA = CXmlErrorList::ERRDATA;
    using ACCDATA = xml_detail::ACCDATA;

    explicit XML2Parser(_XML2Processor* pProcessor) : m_pProcessor(pProcessor) {}
    XML2Parser(const XML2Parser&) = delete;
    // Takes only the processor; the error list stays.
    XML2Parser& operator=(const XML2Parser& other) {
        m_pProcessor = other.m_pProcessor;
        return *this;
    }

    // Reads one document into the objects. The root, when given, is the enclosing object of the
    // top-level element; otherwise the processor is asked for it. On failure with bReport the errors
    // go to the application's error messages and the list is emptied; otherwise they stay.
    bool ParseXML(LPCTSTR pszText, _XML2Tag* pRoot, BOOL bReport);
    CString GetErrorString(BOOL bClear) { return m_errors.GetErrorString(bClear); }
    void AddErrorInfo(LONG nCode, LPCTSTR pszInfo) { m_errors.AddErrorInfo(nCode, pszInfo); }
    const CXmlErrorList& GetErrors() const { return m_errors; }

    void SetLimits(const xml_detail::ReadLimits& limits) { m_limits = limits; }

private:
    _XML2Processor* m_pProcessor;
    CXmlErrorList m_errors;
    xml_detail::ReadLimits m_limits;
};

// One element of an ordered list of ids: <Item ID='n'/>.
class _xmlIDItem : public _XML2Tag {
public:
    bool OnOpenTag(LPCTSTR pszName, _XMLData* pData) override;
    // Writes " ID='n'"; the owner writes the element around it.
    BXMLResult BuildXML(CAccStringT& acc) override;
    void Copy(const _xmlIDItem& other) { m_nID = other.m_nID; }

    int m_nID = 0;
};

// A data-exchange record whose fields are XML attribute values: numbers go through the text
// setter, which the derived class supplies together with the text getter.
class CXML2RecordExt : public CDXRecord {
public:
    BOOL SetFieldValue(LPCWSTR pszName, double dValue) override;
    BOOL SetFieldValue(LPCWSTR pszName, LONG nValue) override;
    BOOL SetFieldValue(LPCWSTR pszName, LPCWSTR pszValue) override = 0;
    BOOL SetFieldNull(LPCWSTR pszName) override;
    CString SFieldValue(LPCWSTR pszName, LPCWSTR pszDefault = nullptr, BOOL bFlag = FALSE) override = 0;
    BOOL ApplyDXRecordAction(EditActions action, CDXList* pList) override;
};
