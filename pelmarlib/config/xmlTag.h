#pragma once
// The xmlTag family: elements that are data-exchange records at the same time (the record class is
// the template parameter and the base), and the document root that reads a text into them and
// keeps the numbered errors. Elements write themselves (xmlTagCfg.h).

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/config/XmlErrors.h"
#include "pelmarlib/config/XmlGrammar.h"
#include "platform/afx/collections/CMapStringToString.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

template <class T> class xmlTag;
template <class T> class xmlTagRoot;

// The attributes of the element being read: upper-case names to unescaped values.
template <class T> class xmlAttr {
public:
    void SetValue(LPCTSTR pszName, LPCTSTR pszValue) {
        CString name(pszName);
        name.MakeUpper();
        m_map.SetAt(name, pszValue != nullptr ? pszValue : u"");
    }
    CString GetAttr(LPCTSTR pszName, LPCTSTR pszDefault = nullptr) const {
        CString name(pszName);
        name.MakeUpper();
        CString value;
        if (m_map.Lookup(name, value))
            return value;
        return CString(pszDefault != nullptr ? pszDefault : u"");
    }
    // The value under the name as given; a missing one is recorded (18905) on the element's root
    // and read as empty, and reading goes on.
    CString GetRequiredValue(LPCTSTR pszName, xmlTag<T>* pElement) const {
        CString value;
        if (m_map.Lookup(pszName, value))
            return value;
        if (pElement != nullptr)
            pElement->RecordError(_ERR_XML_REQUIRED_ATTR_MISSED, pszName);
        return CString();
    }
    CMapStringToString& GetMap() { return m_map; }
    const CMapStringToString& GetMap() const { return m_map; }

private:
    CMapStringToString m_map{10};
};

template <class T> class xmlTag : public T {
public:
    using Attr = xmlAttr<T>;

    // Takes the element's attributes; the object that represents the element.
    virtual xmlTag* SetAttr(Attr& attr) = 0;
    // The object for a child element of the upper-case name, or null.
    virtual xmlTag* CreateTagObject(LPCTSTR pszName, Attr& attr) = 0;
    virtual bool OnOpenTag(LPCTSTR pszName, Attr& attr) = 0;
    // A run of text inside the element; the default refuses it (18903 with the text).
    virtual bool OnData(LPCTSTR pszText, Attr& attr) = 0;
    virtual bool OnCloseTag(LPCTSTR pszName, Attr& attr) = 0;

    xmlTag* GetParent() const { return m_pParent; }
    void SetParent(xmlTag* pParent) { m_pParent = pParent; }
    xmlTag* GetRootTag() {
        xmlTag* p = this;
        while (p->m_pParent != nullptr)
            p = p->m_pParent;
        return p;
    }
    // Records an error on the root of this element's chain, when that is a document root.
    void RecordError(LONG nCode, LPCTSTR pszDetail) {
        if (auto* pRoot = dynamic_cast<xmlTagRoot<T>*>(GetRootTag()))
            pRoot->AddErrorInfo(nCode, pszDetail);
    }

protected:
    xmlTag* m_pParent = nullptr; // not owned
};

template <class T> bool xmlTag<T>::OnData(LPCTSTR pszText, Attr&) {
    RecordError(_ERR_XML_DATA_NOT_PROCESSED, pszText);
    return false;
}

template <class T> class xmlTagRoot : public xmlTag<T> {
public:
    using Attr = xmlAttr<T>;
    using ERRDATA = CXmlErrorList::ERRDATA;
    using ACCDATA = xml_detail::ACCDATA;

    // Reads one document; its top-level element goes to pElement, or to the root itself. Errors
    // are recorded here; with bReport a failure hands them to the application and clears them.
    bool ParseXML(LPCTSTR pszText, xmlTag<T>* pElement = nullptr, BOOL bReport = TRUE) {
        if (pszText == nullptr)
            return false;
        Mapping mapping(*this);
        xml_detail::Grammar<Mapping> grammar(mapping, m_limits);
        if (grammar.Document(pszText, pElement != nullptr ? pElement : this))
            return true;
        if (bReport)
            m_errors.Report();
        return false;
    }
    CString GetErrorString(BOOL bClear) { return m_errors.GetErrorString(bClear); }
    void AddErrorInfo(LONG nCode, LPCTSTR pszDetail) { m_errors.AddErrorInfo(nCode, pszDetail); }
    const CXmlErrorList& GetErrors() const { return m_errors; }
    void SetLimits(const xml_detail::ReadLimits& limits) { m_limits = limits; }

    bool OnCloseTag(LPCTSTR, Attr&) override { return true; }

private:
    // Elements to objects the xmlTag way: "XML" is a wrapper whose content goes to the current
    // element; any other element is asked of the current element and then of its ancestors.
    class Mapping {
    public:
        using Object = xmlTag<T>;
        struct Element {
            Attr attr;
            CString upper;
            xmlTag<T>* pObject = nullptr;
            xmlTag<T>* pInner = nullptr;
            bool bTransparent = false;
        };
        static constexpr bool kUpperCloseDetail = true;

        explicit Mapping(xmlTagRoot& root) : m_root(root) {}

        void SetAttr(Element& el, const CString& upperName, const CString& value) {
            el.attr.GetMap().SetAt(upperName, value);
        }

        LONG Open(xmlTag<T>* pCurrent, Element& el, LPCTSTR, const CString& upper, bool) {
            el.upper = upper;
            if (upper == u"XML") {
                el.bTransparent = true;
                el.pObject = el.pInner = pCurrent;
                return 0;
            }
            xmlTag<T>* pChild = nullptr;
            for (xmlTag<T>* p = pCurrent; p != nullptr && pChild == nullptr; p = p->GetParent())
                pChild = p->CreateTagObject(el.upper, el.attr);
            if (pChild == nullptr)
                return _ERR_XML_UNSUPPORTED_TAG;
            if (pChild != &m_root && pChild->GetParent() == nullptr && !IsInChain(pChild, pCurrent))
                pChild->SetParent(pCurrent);
            el.pObject = el.pInner = pChild;
            return pChild->OnOpenTag(el.upper, el.attr) ? 0 : _ERR_XML_TAG_RETURN_ERROR;
        }

        bool Text(Element& el, const CString& text) { return el.pObject->OnData(text.GetString(), el.attr); }
        bool Close(Element& el) { return el.pObject->OnCloseTag(el.upper, el.attr); }
        void Error(LONG nCode, const CString& detail) { m_root.AddErrorInfo(nCode, detail); }
        CString QuoteMessage() {
            const char16_t* text = u"Ожидается символ ' или \"";
            return g_pThisAPP != nullptr ? CString(g_pThisAPP->TranslateString(
                                               text, u"xmlTagRoot<class xmlTagCfgData>::_ParseXML"))
                                         : CString(text);
        }

    private:
        // An element that answers for itself or for an ancestor must not become its own ancestor.
        static bool IsInChain(const xmlTag<T>* pChild, xmlTag<T>* pCurrent) {
            for (xmlTag<T>* p = pCurrent; p != nullptr; p = p->GetParent()) {
                if (p == pChild)
                    return true;
            }
            return false;
        }

        xmlTagRoot& m_root;
    };

    CXmlErrorList m_errors;
    xml_detail::ReadLimits m_limits;
};
