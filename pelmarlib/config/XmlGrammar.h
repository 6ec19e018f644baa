#pragma once
// The grammar both XML readers share: start tags with quoted or bare attributes, text runs, closing
// tags, skipped declarations and processing instructions, and the numbered errors. How elements
// become objects is the mapping's business (XML2Parser, xmlTagRoot).
//
// A mapping M gives:
//   using Object; using Element (per-element state, default-constructible, holding the attribute
//   set); void SetAttr(Element&, const CString& upperName, const CString& value);
//   LONG Open(Object* current, Element&, LPCTSTR name, const CString& upper, bool bSelfClosing)
//       -> 0, or the code to record with the upper-case name; fills el.pInner (the current object
//       for nested elements) and el.bTransparent;
//   bool Text(Element&, const CString& text); bool Close(Element&);
//   void Error(LONG code, const CString& detail); CString QuoteMessage();
//   static constexpr bool kUpperCloseDetail (a wrong closing name is reported upper-cased).

#include "pelmarlib/config/SafeXMLData.h"
#include "pelmarlib/config/XmlErrors.h"
#include "pelmarlib/core/CAccStringT.h"
#include "platform/base/crt/WideCType.h"
#include "platform/base/crt/WideString.h"
#include "platform/base/string/CString.h"

#include <memory>
#include <vector>

namespace xml_detail {

// Bounds on documents from outside: deeper nesting or a longer text fails with a numbered error
// rather than exhausting the stack or memory.
struct ReadLimits {
    int nMaxDepth = 256;
    size_t nMaxLength = 64u * 1024u * 1024u; // characters
};

// The scratch of one nesting depth, reused by all elements at that depth.
struct ACCDATA {
    CAccStringT tag;
    CAccStringT attrName;
    CAccStringT attrValue;
    CAccStringT text;
    CAccStringT closeTag;
};

inline bool IsNameChar(TCHAR ch) {
    return iswalnum(ch) || ch == u'-' || ch == u'_' || ch == u'.' || ch == u':';
}

inline bool IsInvisibleChar(TCHAR ch) {
    return ch == u' ' || ch == u'\t' || ch == u'\n' || ch == u'\r';
}

inline LPCTSTR Skip(LPCTSTR p) {
    while (IsInvisibleChar(*p))
        ++p;
    return p;
}

// Past the first ">" outside quotes and not after a backslash (or to the end).
inline LPCTSTR SkipInstruction(LPCTSTR p) {
    TCHAR quote = 0;
    while (*p) {
        const TCHAR ch = *p++;
        if (ch == u'\\') {
            if (*p)
                ++p;
        } else if (quote) {
            if (ch == quote)
                quote = 0;
        } else if (ch == u'\'' || ch == u'"') {
            quote = ch;
        } else if (ch == u'>') {
            break;
        }
    }
    return p;
}

inline LPCTSTR ReadName(LPCTSTR p, CAccStringT& acc) {
    LPCTSTR start = p;
    while (IsNameChar(*p))
        ++p;
    acc.Reset();
    acc.AppendN(start, static_cast<int>(p - start));
    return p;
}

inline CString ToCString(const CAccStringT& acc) {
    return CString(acc.GetString(), acc.GetLength());
}

inline CString UpperOf(const CAccStringT& acc) {
    CString s = ToCString(acc);
    s.MakeUpper();
    return s;
}

template <class M> class Grammar {
public:
    using Object = typename M::Object;
    using Element = typename M::Element;

    Grammar(M& mapping, const ReadLimits& limits) : m_map(mapping), m_limits(limits) {}

    // One document: at most one element, then only blanks and processing instructions.
    bool Document(LPCTSTR pszText, Object* pCurrent) {
        if (wcslen(pszText) > m_limits.nMaxLength) {
            m_map.Error(_ERR_XML, CString(u"Документ XML слишком велик"));
            return false;
        }
        LPCTSTR p = Skip(pszText);
        if (!ReadElement(p, 0, pCurrent))
            return false;
        for (p = Skip(p); p[0] == u'<' && p[1] == u'?'; p = Skip(p))
            p = SkipInstruction(p + 2);
        if (*p) {
            m_map.Error(_ERR_XML, CString(p, static_cast<int>(wcsnlen(p, 64))));
            return false;
        }
        return true;
    }

private:
    ACCDATA& Scratch(int nDepth) {
        while (static_cast<int>(m_scratch.size()) <= nDepth)
            m_scratch.push_back(std::make_unique<ACCDATA>());
        return *m_scratch[static_cast<size_t>(nDepth)];
    }

    bool Fail(LONG nCode, const CString& detail) {
        m_map.Error(nCode, detail);
        return false;
    }

    bool ReadElement(LPCTSTR& p, int nDepth, Object* pCurrent) {
        for (;;) {
            p = Skip(p);
            if (*p == 0)
                return true;
            if (*p != u'<')
                return Fail(_ERR_XML_WAITING_OPEN_BRACE, CString());
            ++p;
            if (*p == 0)
                return Fail(_ERR_XML_UNEXPECTED_END_OF_DATA, CString());
            if (*p == u'/')
                return Fail(_ERR_XML_UNEXPECTED_CLOSE_TAG, CString(p));
            if (*p != u'?')
                break;
            p = SkipInstruction(p + 1);
        }
        if (nDepth >= m_limits.nMaxDepth) {
            CString detail;
            detail.Format(u"Вложенность элементов больше %d", m_limits.nMaxDepth);
            return Fail(_ERR_XML, detail);
        }

        ACCDATA& acc = Scratch(nDepth);
        p = ReadName(p, acc.tag);
        Element el;
        bool bSelfClosing = false;
        for (;;) {
            p = Skip(p);
            if (*p == u'/') {
                bSelfClosing = true;
                ++p;
                continue;
            }
            if (*p == u'>') {
                ++p;
                break;
            }
            if (*p == 0)
                return Fail(_ERR_XML_UNEXPECTED_END_OF_DATA, CString());
            if (!(iswalnum(*p) || *p == u'_'))
                return Fail(_ERR_XML_INVALID_ATTRIBUTE, CString(p));
            p = ReadName(p, acc.attrName);
            p = Skip(p);
            if (*p == 0)
                return Fail(_ERR_XML_UNEXPECTED_END_OF_DATA, CString());
            acc.attrValue.Reset();
            if (*p == u'=') {
                p = Skip(p + 1);
                const TCHAR quote = *p;
                if (quote != u'\'' && quote != u'"')
                    return Fail(_ERR_XML_UNEXPECTED_SYMBOL, m_map.QuoteMessage());
                LPCTSTR start = ++p;
                while (*p && *p != quote)
                    ++p;
                if (*p == 0)
                    return Fail(_ERR_XML_UNEXPECTED_END_OF_DATA, CString());
                AppendUnsafeXMLData(acc.attrValue, start, static_cast<int>(p - start));
                ++p;
            }
            m_map.SetAttr(el, UpperOf(acc.attrName), ToCString(acc.attrValue));
        }

        const CString upper = UpperOf(acc.tag);
        if (const LONG nCode = m_map.Open(pCurrent, el, acc.tag.GetString(), upper, bSelfClosing))
            return Fail(nCode, upper);
        if (bSelfClosing && !el.bTransparent)
            return m_map.Close(el) || Fail(_ERR_XML_TAG_RETURN_ERROR, upper);

        for (;;) {
            LPCTSTR start = p;
            while (*p && *p != u'<')
                ++p;
            if (*p == 0)
                return Fail(_ERR_XML_UNEXPECTED_END_OF_DATA, CString());
            acc.text.Reset();
            AppendUnsafeXMLData(acc.text, start, static_cast<int>(p - start));
            if (!m_map.Text(el, ToCString(acc.text)))
                return Fail(_ERR_XML_TAG_RETURN_ERROR, upper);
            if (p[1] != u'/') {
                if (!ReadElement(p, nDepth + 1, el.pInner))
                    return false;
                continue;
            }
            p += 2;
            if (*p == 0)
                return Fail(_ERR_XML_UNEXPECTED_END_OF_DATA, CString());
            p = ReadName(p, acc.closeTag);
            p = Skip(p);
            if (*p != u'>')
                return Fail(_ERR_XML_UNEXPECTED_SYMBOL, CString());
            ++p;
            const CString closeUpper = UpperOf(acc.closeTag);
            if (closeUpper != upper)
                return Fail(_ERR_XML_UNEXPECTED_CLOSE_TAG,
                            M::kUpperCloseDetail ? closeUpper : ToCString(acc.closeTag));
            if (el.bTransparent)
                return true;
            return m_map.Close(el) || Fail(_ERR_XML_TAG_RETURN_ERROR, upper);
        }
    }

    M& m_map;
    ReadLimits m_limits;
    std::vector<std::unique_ptr<ACCDATA>> m_scratch;
};

} // namespace xml_detail
