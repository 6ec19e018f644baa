// The grammar both readers share, run as one table against each of them, and where they differ.

#include "pelmarlib/config/XML2Parser.h"
#include "pelmarlib/config/xmlTagCfg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

namespace {

// "{A=1,B=2}" in name order, or nothing.
std::string AttrText(const CMapStringToString& map) {
    // The map gives its pairs in no promised order, so they are collected and sorted to make the
    // text comparable.
    std::vector<std::string> parts;
    for (POSITION pos = map.GetStartPosition(); pos != nullptr;) {
        CString key;
        CString value;
        map.GetNextAssoc(pos, key, value);
        parts.push_back(key.ToUtf8() + "=" + value.ToUtf8());
    }
    // An element without attributes adds no braces, so its event is "open A" and not "open A{}".
    if (parts.empty())
        return {};
    std::sort(parts.begin(), parts.end());
    std::string out = "{";
    for (size_t i = 0; i < parts.size(); ++i)
        out += (i ? "," : "") + parts[i];
    return out + "}";
}

// The callbacks in the order they came, joined by "|", so a whole read compares as one string.
struct Trace {
    std::vector<std::string> events;
    std::string Text() const {
        std::string out;
        for (const auto& e : events)
            out += (out.empty() ? "" : "|") + e;
        return out;
    }
};

// ---- the XML2 reader: every element but X (and XML) gets an object

class Xml2Element : public _XML2Tag {
public:
    // The elements of one read share the trace and the pool of their processor, which must outlive
    // them.
    Xml2Element(Trace& trace, std::vector<std::unique_ptr<Xml2Element>>& pool)
        : m_trace(trace), m_pool(pool) {}

    _XML2Tag* CreateTagObject(LPCTSTR pszName, _XMLData*) override { return Make(m_trace, m_pool, pszName); }
    bool OnOpenTag(LPCTSTR pszName, _XMLData* pData) override {
        m_trace.events.push_back("open " + CString(pszName).ToUtf8() + AttrText(pData->Attr().GetMap()));
        return true;
    }
    bool OnData(LPCTSTR pszText, _XMLData*) override {
        m_trace.events.push_back("text " + CString(pszText).ToUtf8());
        return true;
    }
    using _XML2Tag::OnData;
    bool OnCloseTag(LPCTSTR pszName, _XMLData*) override {
        m_trace.events.push_back("close " + CString(pszName).ToUtf8());
        return true;
    }

    // Used for top-level and nested elements alike, so both follow the same rule. XML has to be
    // refused as well as X, because this reader passes through the wrapper only when it gets no
    // object for it.
    static _XML2Tag* Make(Trace& trace, std::vector<std::unique_ptr<Xml2Element>>& pool, LPCTSTR pszName) {
        if (CString(pszName) == u"X" || CString(pszName) == u"XML")
            return nullptr;
        // The pool grows while the parser still works with the elements that are open; holding
        // them by pointer keeps their addresses valid.
        pool.push_back(std::make_unique<Xml2Element>(trace, pool));
        return pool.back().get();
    }

private:
    Trace& m_trace;
    std::vector<std::unique_ptr<Xml2Element>>& m_pool;
};

// Answers for the top-level element, which has no parent to ask when the parse is given none. It
// owns the trace and the elements, so both can be read after the parse.
class Xml2Processor : public _XML2Processor {
public:
    _XML2Tag* CreateTagObject(LPCTSTR pszName, _XMLData*) override {
        return Xml2Element::Make(trace, pool, pszName);
    }
    Trace trace;
    std::vector<std::unique_ptr<Xml2Element>> pool;
};

// ---- the xmlTag reader: the same objects as elements of a root

class TagElement : public xmlTagCfg {
public:
    TagElement(Trace& trace, std::vector<std::unique_ptr<TagElement>>& pool) : m_trace(trace), m_pool(pool) {}

    xmlTagCfgBase* CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr&) override {
        return Make(m_trace, m_pool, pszName);
    }
    bool OnOpenTag(LPCTSTR pszName, xmlTagCfgAttr& attr) override {
        m_trace.events.push_back("open " + CString(pszName).ToUtf8() + AttrText(attr.GetMap()));
        return true;
    }
    bool OnData(LPCTSTR pszText, xmlTagCfgAttr&) override {
        m_trace.events.push_back("text " + CString(pszText).ToUtf8());
        return true;
    }
    bool OnCloseTag(LPCTSTR pszName, xmlTagCfgAttr&) override {
        m_trace.events.push_back("close " + CString(pszName).ToUtf8());
        return true;
    }

    // Only X is refused here: this reader deals with the XML wrapper itself, and no event for it
    // reaches the trace.
    static xmlTagCfgBase* Make(Trace& trace, std::vector<std::unique_ptr<TagElement>>& pool,
                               LPCTSTR pszName) {
        if (CString(pszName) == u"X")
            return nullptr;
        pool.push_back(std::make_unique<TagElement>(trace, pool));
        return pool.back().get();
    }

private:
    Trace& m_trace;
    std::vector<std::unique_ptr<TagElement>>& m_pool;
};

// Acts as reader, parent of the top-level element and holder of the error list in one, so no
// separate parser is needed.
class TagRoot : public xmlTagRootCfg {
public:
    xmlTagCfgBase* CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr&) override {
        return TagElement::Make(trace, pool, pszName);
    }
    // Texts the root receives (inside an XML wrapper) are the reader's difference, not traced here.
    bool OnData(LPCTSTR pszText, xmlTagCfgAttr&) override {
        rootTexts.push_back(CString(pszText).ToUtf8());
        return true;
    }
    Trace trace;
    std::vector<std::unique_ptr<TagElement>> pool;
    std::vector<std::string> rootTexts;
};

// The result of either reader in one form, so that a single check serves both.
struct Outcome {
    bool ok = false;
    std::string trace;
    std::vector<LONG> codes;
    std::string detail; // of the first entry
};

// Copies everything out as plain values, because the reader and its error list are gone once the
// calling function returns.
Outcome FromErrors(bool ok, const Trace& trace, const CXmlErrorList& errors) {
    Outcome o;
    o.ok = ok;
    o.trace = trace.Text();
    for (int i = 0; i < errors.GetCount(); ++i)
        o.codes.push_back(errors.GetAt(i)->nCode);
    if (errors.GetCount() > 0)
        o.detail = errors.GetAt(0)->sInfo.ToUtf8();
    return o;
}

Outcome ReadXml2(const CString& text) {
    Xml2Processor processor;
    XML2Parser parser(&processor);
    // The null parent sends the question for the top-level element to the processor. FALSE keeps
    // the errors in the parser, where the next line collects them.
    const bool ok = parser.ParseXML(text, nullptr, FALSE);
    return FromErrors(ok, processor.trace, parser.GetErrors());
}

Outcome ReadTag(const CString& text) {
    // A new root for each text, so neither events nor errors carry over from one case to the next.
    TagRoot root;
    const bool ok = root.ParseXML(text, nullptr, FALSE);
    return FromErrors(ok, root.trace, root.GetErrors());
}

// The table below keeps pointers into this string, so it must be defined before the table and must
// not change.
const std::string kQuote = "Ожидается символ ' или \"";

// The last member has two uses: with code 0 it is the expected trace, otherwise the detail of the
// one expected error.
struct GrammarCase {
    const char* xml;
    LONG code; // 0: success
    const char* detailOrTrace;
};

// Names are expected in upper case, and of a repeated attribute the last value stays: b='1' B='2'
// gives {B=2}. A slash before the attributes still closes the element. The "#" codes are undone in
// values and texts, but an unknown one such as #Z stays as it is. The details of 18909, 18911 and
// of 18900 after the root quote the text from the offending place on, while 18912 names the
// element.
const GrammarCase kGrammar[] = {
    // documents without elements
    {"", 0, ""},
    {" \t\r\n ", 0, ""},
    {"<?xml version='1.0' encoding=\"utf-8\"?>", 0, ""},
    {"<?xml version='1.0'?>\n<A/>", 0, "open A|close A"},
    // attributes: both quotes, bare names, repeats, escapes, the other quote inside
    {"<a b='1' c=\"2\" d>x</a>", 0, "open A{B=1,C=2,D=}|text x|close A"},
    {"<A b='1' B='2'/>", 0,
     "open A{B=2}"
     "|close A"},
    {"<A b='#1#9#8' c=\"it's <>\" d='say \"x\"'/>", 0, "open A{B=<'\t,C=it's <>,D=say \"x\"}|close A"},
    {"<A b = ' 1 ' />", 0, "open A{B= 1 }|close A"},
    {"<A/ b='1'>", 0, "open A{B=1}|close A"},
    {"<Тег атр='ё'/>", 0, "open ТЕГ{АТР=ё}|close ТЕГ"},
    // names: letters, digits, "-", "_", ".", ":" and case-insensitive closing
    {"<_Data>x</_Data>", 0, "open _DATA|text x|close _DATA"},
    {"<a.b-c:d>x</A.B-C:D >", 0, "open A.B-C:D|text x|close A.B-C:D"},
    // texts: entities stay, "#" codes are undone, blanks and empty runs are delivered
    {"<A>&lt;&amp;</A>", 0, "open A|text &lt;&amp;|close A"},
    {"<A>#1#3#8#Z</A>", 0, "open A|text <#\t#Z|close A"},
    {"<A>\n <B/></A>", 0, "open A|text \n |open B|close B|text |close A"},
    // processing instructions between children are skipped, quotes and backslashes guard ">"
    {"<A><B/><?pi x='>' y=\\> ?><C/></A>", 0,
     "open A|text |open B|close B|text |open C|close C|text |close A"},
    {"<A/>  <?pi?> ", 0, "open A|close A"},
    // failures
    {"x", 18907, ""},
    {"<A>x</A>", 0, "open A|text x|close A"},
    {"<", 18908, ""},
    {"</A>", 18909, "/A>"},
    {"<A>x", 18908, ""},
    {"<A b='1'", 18908, ""},
    {"<A b='1", 18908, ""},
    {"<A b='", 18908, ""},
    {"<A b", 18908, ""},
    {"<A>x</", 18908, ""},
    {"<a b=1>", 18910, kQuote.c_str()},
    {"<A b=>", 18910, kQuote.c_str()},
    {"<A></A x>", 18910, ""},
    {"<A -b='1'/>", 18911, "-b='1'/>"},
    {"<A><!-- note --></A>", 18911, "!-- note --></A>"},
    {"<!DOCTYPE a>", 18911, "!DOCTYPE a>"},
    {"<A><![CDATA[x]]></A>", 18911, "![CDATA[x]]></A>"},
    {"<X><Y/></X>", 18912, "X"},
    {"<A><X/></A>", 18912, "X"},
    // a processing instruction as the last thing before a closing tag
    {"<A><?pi?></A>", 18909, "/A>"},
    // after the root element only blanks and processing instructions
    {"<A/><B/>", 18900, "<B/>"},
    {"<A/>tail", 18900, "tail"},
};

// GoogleTest finds this function through the namespace of its argument, so it must stay beside
// GrammarCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const GrammarCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(std::string(c.xml)) << " -> "
        << (c.code == 0 ? std::string("ok") : "error " + std::to_string(c.code));
}

// "Reads_<letters and digits of the text>_<row>" or "Fails18908_..._<row>"; the row keeps names unique.
std::string CaseName(const ::testing::TestParamInfo<GrammarCase>& info) {
    // GoogleTest accepts only letters, digits and underscores in these names and wants each one
    // unique. The text <A b='1' without its end gives Fails18908_A_b_1 and then the row number.
    const GrammarCase& c = info.param;
    std::string name = c.code == 0 ? "Reads" : "Fails" + std::to_string(c.code);
    std::string words;
    // Starts as true so that the first word also gets its underscore.
    bool gap = true;
    // The limit is checked before each character and one pass can add two, so the words may reach
    // 25 characters.
    for (const char* p = c.xml; *p != 0 && words.size() < 24; ++p) {
        // isalnum is undefined for negative values, which a plain char can hold. The test against
        // 0x80 leaves out the bytes of non-ASCII letters, so the row with the Cyrillic tag is
        // named just Reads_9.
        const unsigned char ch = static_cast<unsigned char>(*p);
        if (ch < 0x80 && std::isalnum(ch) != 0) {
            if (gap) {
                words += '_';
            }
            words += static_cast<char>(ch);
            gap = false;
        } else {
            gap = true;
        }
    }
    return name + words + "_" + std::to_string(info.index);
}

class GrammarTest : public ::testing::TestWithParam<GrammarCase> {};

// For a failing text only the error is compared, not the events that came before it. There must be
// exactly one entry: a reader that reports follow-up errors fails the check.
void Check(const GrammarCase& c, const Outcome& o, const char* reader) {
    SCOPED_TRACE(std::string(reader) + ": " + c.xml);
    if (c.code == 0) {
        EXPECT_TRUE(o.ok);
        EXPECT_TRUE(o.codes.empty());
        EXPECT_EQ(o.trace, c.detailOrTrace);
    } else {
        EXPECT_FALSE(o.ok);
        // Leaves only this function when it fails, so the other reader is still checked for the
        // same text.
        ASSERT_EQ(o.codes.size(), 1u);
        EXPECT_EQ(o.codes[0], c.code);
        EXPECT_EQ(o.detail, c.detailOrTrace);
    }
}

TEST_P(GrammarTest, BothReaders) {
    const GrammarCase& c = GetParam();
    const CString text = CString::FromUtf8(c.xml);
    Check(c, ReadXml2(text), "XML2");
    Check(c, ReadTag(text), "xmlTag");
}

INSTANTIATE_TEST_SUITE_P(Table, GrammarTest, ::testing::ValuesIn(kGrammar), CaseName);

// The unclosed text would also fail for its missing end, with 18908. The expected 18900 shows that
// the nesting limit stops the read first.
TEST(GrammarLimits, DeepNestingAndNullText) {
    std::string deep;
    for (int i = 0; i < 300; ++i)
        deep += "<A>";
    for (const Outcome& o : {ReadXml2(CString::FromUtf8(deep)), ReadTag(CString::FromUtf8(deep))}) {
        EXPECT_FALSE(o.ok);
        ASSERT_EQ(o.codes.size(), 1u);
        EXPECT_EQ(o.codes[0], 18900);
    }
    // 200 levels are within the limit. They are closed here, since an unclosed text would fail for
    // that reason alone.
    std::string ok;
    for (int i = 0; i < 200; ++i)
        ok += "<A>";
    for (int i = 0; i < 200; ++i)
        ok += "</A>";
    EXPECT_TRUE(ReadXml2(CString::FromUtf8(ok)).ok);
    EXPECT_TRUE(ReadTag(CString::FromUtf8(ok)).ok);

    // A null text fails without an entry.
    Xml2Processor processor;
    XML2Parser parser(&processor);
    EXPECT_FALSE(parser.ParseXML(nullptr, nullptr, FALSE));
    EXPECT_EQ(parser.GetErrors().GetCount(), 0);
    TagRoot root;
    EXPECT_FALSE(root.ParseXML(nullptr, nullptr, FALSE));
    EXPECT_EQ(root.GetErrors().GetCount(), 0);
}

TEST(GrammarLimits, LengthLimit) {
    xml_detail::ReadLimits limits;
    // The limit is inclusive: <A>123</A> has exactly 10 characters and passes, and one more digit
    // makes 11 and fails.
    limits.nMaxLength = 10;
    TagRoot root;
    root.SetLimits(limits);
    EXPECT_TRUE(root.ParseXML(u"<A>123</A>", nullptr, FALSE));
    EXPECT_FALSE(root.ParseXML(u"<A>1234</A>", nullptr, FALSE));
    // One entry after two calls shows that the successful read left none.
    ASSERT_EQ(root.GetErrors().GetCount(), 1);
    EXPECT_EQ(root.GetErrors().GetAt(0)->nCode, 18900);
}

// ---- where the readers differ

TEST(GrammarDifferences, WrongClosingNameDetail) {
    // XML2 quotes the closing name as the document spells it; xmlTag gives it in upper case.
    EXPECT_EQ(ReadXml2(u"<A>x</b>").detail, "b");
    EXPECT_EQ(ReadTag(u"<A>x</b>").detail, "B");
}

TEST(GrammarDifferences, XmlWrapper) {
    // XML2: the wrapper is transparent only when nobody answers it, and its texts go nowhere.
    const Outcome xml2 = ReadXml2(u"<XML> t <Y/></XML>");
    EXPECT_TRUE(xml2.ok);
    // The text t leaves no event: with no object for the wrapper there is nobody to receive it.
    EXPECT_EQ(xml2.trace, "open Y|close Y");

    // xmlTag: the wrapper's texts go to the element that receives its content (the root here).
    TagRoot root;
    // Parsed on a root of its own because ReadTag returns only the trace, and the texts of the
    // root are kept apart from it.
    EXPECT_TRUE(root.ParseXML(u"<XML> t <Y/></XML>", nullptr, FALSE));
    EXPECT_EQ(root.trace.Text(), "open Y|close Y");
    // One run before Y and an empty one after it, the same rule as for texts between the children
    // of an ordinary element.
    EXPECT_EQ(root.rootTexts, (std::vector<std::string>{" t ", ""}));

    // The self-closing wrapper is not empty: it stays open until its closing tag.
    EXPECT_EQ(ReadTag(u"<XML/><A/></XML>").trace, "open A|close A");
    EXPECT_EQ(ReadXml2(u"<XML/><A/></XML>").trace, "open A|close A");
    // Alone, the wrapper is still open when the text ends, which is the same 18908 as for an
    // unclosed element.
    EXPECT_EQ(ReadTag(u"<XML/>").codes, std::vector<LONG>{18908});
}

} // namespace
