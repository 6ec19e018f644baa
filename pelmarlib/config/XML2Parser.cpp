/*
 * Connects the XML grammar to the program's element objects and supplies their default behaviour,
 * attribute access and record setters. ParseXML runs the grammar over a text with an XML2Mapping,
 * which finds an object for each element and passes on its opening, text and closing. An object
 * sees its attributes through the _XMLData of its element. Errors collect in the parser's list,
 * which the mapping shares by reference.
 */
#include "pelmarlib/config/XML2Parser.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/config/SafeXMLData.h"
#include "pelmarlib/core/CAccStringT.h"
#include "pelmarlib/core/NumberFormat.h"
#include "platform/base/crt/WideNumber.h"

// The default knows no children, so any nested element other than "XML" fails as unsupported until
// a derived class overrides this.
_XML2Tag* _XML2Tag::CreateTagObject(LPCTSTR, _XMLData*) {
    return nullptr;
}

_XML2Tag::~_XML2Tag() = default;

bool _XML2Tag::OnOpenTag(LPCTSTR, _XMLData*) {
    return true;
}

bool _XML2Tag::OnData(_XML2Tag*, _XMLData*) {
    return true;
}

bool _XML2Tag::OnData(LPCTSTR, _XMLData*) {
    return true;
}

bool _XML2Tag::OnCloseTag(LPCTSTR, _XMLData*) {
    return true;
}

BXMLResult _XML2Tag::BuildXML(CAccStringT&) {
    return BXML_CONTINUE;
}

void _XML2Tag::BuildXMLAttr(CAccStringT&) {}

void _XML2Tag::AddNotEmptyAttr(CAccStringT& acc, LPCTSTR pszName, LPCTSTR pszValue) {
    if (pszValue == nullptr || *pszValue == 0)
        return;
    acc.AppendChar(u' ');
    acc.Append(pszName);
    acc.Append(u"='");
    // Only the value is escaped, so that a "'" in it cannot end the attribute; the name goes out
    // as given and must be a valid one.
    xml_detail::AppendSafeXMLData(acc, pszValue);
    acc.AppendChar(u'\'');
}

xml2Attr::xml2Attr(std::initializer_list<LPCTSTR> pairs) {
    for (auto it = pairs.begin(); it != pairs.end(); it += 2) {
        // Looks for a missing partner before it[1] is read, so an odd last name is dropped and the
        // step of two never passes the end.
        if (*it == nullptr || **it == 0 || it + 1 == pairs.end())
            break;
        m_map.SetAt(*it, it[1] != nullptr ? it[1] : u"");
    }
}

// Stores the name in upper case, unlike the constructor, so names given there must already be
// upper case to be found by a lookup with bUpper.
xml2Attr& xml2Attr::SetAttr(LPCTSTR pszName, LPCTSTR pszValue) {
    CString name(pszName);
    name.MakeUpper();
    m_map.SetAt(name, pszValue != nullptr ? pszValue : u"");
    return *this;
}

CString xml2Attr::GetAttr(LPCTSTR pszName, LPCTSTR pszDefault, BOOL bUpper) const {
    CString name(pszName);
    if (bUpper)
        name.MakeUpper();
    CString value;
    // An attribute that is present but empty returns the empty text; the default is for missing
    // ones.
    if (m_map.Lookup(name, value))
        return value;
    return CString(pszDefault != nullptr ? pszDefault : u"");
}

// The name is looked up as given, so it must be in upper case for parsed attributes. A value that
// is present but not numeric gives 0, not the default.
int xml2Attr::GetAttr(LPCTSTR pszName, int nDefault) const {
    CString value;
    if (!m_map.Lookup(pszName, value))
        return nDefault;
    return _wtoi(value.GetString());
}

namespace {

// Elements to objects the XML2 way: asked of the enclosing object (or the processor), the
// enclosing object told of each child, "XML" transparent when nobody answers it.
class XML2Mapping {
public:
    using Object = _XML2Tag;
    struct Element {
        _XMLData ctx;
        CString upper;
        _XML2Tag* pObject = nullptr;
        _XML2Tag* pInner = nullptr;
        bool bTransparent = false;
    };
    static constexpr bool kUpperCloseDetail = false;

    XML2Mapping(_XML2Processor* pProcessor, CXmlErrorList& errors)
        : m_pProcessor(pProcessor), m_errors(errors) {}

    void SetAttr(Element& el, const CString& upperName, const CString& value) {
        el.ctx.Attr().GetMap().SetAt(upperName, value);
    }

    LONG Open(_XML2Tag* pCurrent, Element& el, LPCTSTR pszName, const CString& upper, bool) {
        el.upper = upper;
        el.ctx.m_pParent = pCurrent;
        el.ctx.m_pProcessor = m_pProcessor;
        el.ctx.m_pszTagName = pszName;
        // Points into el.upper, which therefore must stay unchanged while the element's callbacks
        // can still run.
        el.ctx.m_pszTagNameUpper = el.upper.GetString();
        // The enclosing object decides about its children; the processor is asked only when there
        // is none.
        _XML2Processor* pAsked = pCurrent != nullptr ? pCurrent : m_pProcessor;
        _XML2Tag* pChild = pAsked != nullptr ? pAsked->CreateTagObject(el.upper, &el.ctx) : nullptr;
        if (pChild == nullptr) {
            if (upper != u"XML")
                return _ERR_XML_UNSUPPORTED_TAG;
            // The element gets no object: Text accepts its character data and drops it.
            el.bTransparent = true;
            return 0;
        }
        // An object may return itself for a child element and must not become its own parent. A
        // parent that is already set is kept, so a reused object stays with its first one.
        if (pChild->m_pParent == nullptr && pChild != pCurrent)
            pChild->m_pParent = pCurrent;
        // The enclosing object hears of the child before the child's OnOpenTag has read its
        // attributes, and its answer is ignored.
        if (pCurrent != nullptr)
            pCurrent->OnData(pChild, &el.ctx);
        el.pObject = el.pInner = pChild;
        return pChild->OnOpenTag(el.upper, &el.ctx) ? 0 : _ERR_XML_TAG_RETURN_ERROR;
    }

    bool Text(Element& el, const CString& text) {
        return el.bTransparent || el.pObject->OnData(text.GetString(), &el.ctx);
    }

    bool Close(Element& el) { return el.pObject->OnCloseTag(el.upper, &el.ctx); }

    void Error(LONG nCode, const CString& detail) { m_errors.AddErrorInfo(nCode, detail); }

    CString QuoteMessage() {
        const char16_t* text = u"Ожидается символ ' или \"";
        return g_pThisAPP != nullptr ? CString(g_pThisAPP->TranslateString(text, u"XML2Parser::_ParseXML"))
                                     : CString(text);
    }

private:
    _XML2Processor* m_pProcessor;
    CXmlErrorList& m_errors;
};

} // namespace

bool XML2Parser::ParseXML(LPCTSTR pszText, _XML2Tag* pRoot, BOOL bReport) {
    // Fails without adding an error, so bReport has no effect for a null text.
    if (pszText == nullptr)
        return false;
    XML2Mapping mapping(m_pProcessor, m_errors);
    xml_detail::Grammar<XML2Mapping> grammar(mapping, m_limits);
    if (grammar.Document(pszText, pRoot))
        return true;
    if (bReport)
        m_errors.Report();
    return false;
}

bool _xmlIDItem::OnOpenTag(LPCTSTR, _XMLData* pData) {
    // A missing or non-numeric ID gives 0. FALSE skips the upper-casing, as the name is already in
    // upper case.
    m_nID = _wtoi(pData->Attr().GetAttr(u"ID", u"0", FALSE).GetString());
    return true;
}

BXMLResult _xmlIDItem::BuildXML(CAccStringT& acc) {
    CString text;
    // Starts with a blank because it is appended directly after the tag name; a number needs no
    // escaping.
    text.Format(u" ID='%d'", m_nID);
    acc.Append(text);
    return BXML_CONTINUE;
}

// Both numeric setters turn the value into text and call the virtual text setter, so a derived
// class stores every field in one place.
BOOL CXML2RecordExt::SetFieldValue(LPCWSTR pszName, double dValue) {
    return SetFieldValue(pszName, DoubleToString(dValue, u"%f", 0, u"").GetString());
}

BOOL CXML2RecordExt::SetFieldValue(LPCWSTR pszName, LONG nValue) {
    return SetFieldValue(pszName, LongToString(nValue).GetString());
}

BOOL CXML2RecordExt::SetFieldNull(LPCWSTR pszName) {
    // Null is stored as empty text, so the two cannot be told apart afterwards.
    return SetFieldValue(pszName, u"");
}

// Reports success without doing anything; a derived class that supports record actions has to
// override it.
BOOL CXML2RecordExt::ApplyDXRecordAction(EditActions, CDXList*) {
    return TRUE;
}
