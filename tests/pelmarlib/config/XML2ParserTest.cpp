/*
 * Drives XML2Parser with elements that log or refuse its callbacks, then checks the attribute map,
 * the attribute writers and a record that keeps its fields in such a map. For each tag the parser
 * asks the enclosing element for an object, tells that element of its new child, and then gives
 * the child its opening, its texts and its closing. A null object or a false from a callback ends
 * the read with an error entry. Entries stay in the parser over several calls until a call with
 * the report flag hands them to the application.
 */
#include "pelmarlib/config/XML2Parser.h"

#include "pelmarlib/core/CAccStringT.h"
#include "tests/pelmarlib/app/PelmarAppFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Elements that log every callback, with switches to refuse one of them.
class LogTag : public _XML2Tag {
public:
    LogTag(std::vector<std::string>& log, std::string id) : m_log(log), m_id(std::move(id)) {}

    // The name arrives in upper case, so the element a is asked for as A. The new object belongs
    // to this element and only a raw pointer goes out, so the tree stays readable after the parse
    // for as long as the root lives. X gets no object, which is how a test provokes error 18912.
    _XML2Tag* CreateTagObject(LPCTSTR pszName, _XMLData* pData) override {
        const std::string name = CString(pszName).ToUtf8();
        m_log.push_back(m_id + ".create " + name + (pData->m_pParent == this ? " (parent me)" : ""));
        if (name == "X")
            return nullptr;
        children.push_back(std::make_unique<LogTag>(m_log, name));
        return children.back().get();
    }
    // The cast holds because CreateTagObject hands out nothing but LogTag objects.
    bool OnData(_XML2Tag* pChild, _XMLData*) override {
        m_log.push_back(m_id + ".child " + static_cast<LogTag*>(pChild)->m_id);
        return true;
    }
    // The call is logged before it is refused. The tag name in pData keeps the spelling of the
    // document, unlike the upper-case name passed to CreateTagObject. REFUSE is asked for in upper
    // case because the reader stores attribute names that way and FALSE looks the name up
    // unchanged.
    bool OnOpenTag(LPCTSTR, _XMLData* pData) override {
        m_log.push_back(m_id + ".open " + CString(pData->m_pszTagName).ToUtf8());
        return !(refuse == "open" || pData->Attr().GetAttr(u"REFUSE", u"", FALSE) == u"open");
    }
    bool OnData(LPCTSTR pszText, _XMLData* pData) override {
        m_log.push_back(m_id + ".text " + CString(pszText).ToUtf8());
        return pData->Attr().GetAttr(u"REFUSE", u"", FALSE) != u"text";
    }
    bool OnCloseTag(LPCTSTR, _XMLData* pData) override {
        m_log.push_back(m_id + ".close");
        return pData->Attr().GetAttr(u"REFUSE", u"", FALSE) != u"close";
    }

    // Held by pointer, so an element's address stays valid when the vector grows.
    std::vector<std::unique_ptr<LogTag>> children;
    std::string refuse;

private:
    // One log shared by the root and the elements below it, which gives the order of calls across
    // elements. The test's vector must outlive them.
    std::vector<std::string>& m_log;
    std::string m_id;
};

TEST(XML2Parser, CallbackOrderAndParents) {
    std::vector<std::string> log;
    LogTag root(log, "root");
    XML2Parser parser(&root);
    ASSERT_TRUE(parser.ParseXML(u"<a>t<b/></a>", &root, FALSE));
    // The self-closing b gets an opening and a closing but no text. The run between it and the
    // closing tag of a is empty and is delivered all the same.
    EXPECT_EQ(log, (std::vector<std::string>{"root.create A (parent me)", "root.child A", "A.open a",
                                             "A.text t", "A.create B (parent me)", "A.child B", "B.open b",
                                             "B.close", "A.text ", "A.close"}));
    ASSERT_EQ(root.children.size(), 1u);
    LogTag* a = root.children[0].get();
    EXPECT_EQ(a->m_pParent, &root);
    EXPECT_EQ(a->children[0]->m_pParent, a);

    // Without a root the processor is asked and nobody is told of the top-level element.
    log.clear();
    XML2Parser bare(&root);
    ASSERT_TRUE(bare.ParseXML(u"<c/>", nullptr, FALSE));
    EXPECT_EQ(log, (std::vector<std::string>{"root.create C", "C.open c", "C.close"}));
    // Index 1, because the root still owns the A of the first parse at index 0.
    EXPECT_EQ(root.children[1]->m_pParent, nullptr);
}

TEST(XML2Parser, RefusingCallbacks) {
    struct Case {
        const char16_t* xml;
        std::vector<LONG> codes;
        const char* detail;
    };
    // A callback that returns false gives 18913 and a missing object 18912, each with the
    // upper-case name of the element concerned as detail. The self-closing case shows that
    // OnCloseTag can refuse there too.
    const Case cases[] = {
        {u"<a refuse='open'>x</a>", {18913}, "A"},    {u"<a refuse='text'>x</a>", {18913}, "A"},
        {u"<a refuse='close'>x</a>", {18913}, "A"},   {u"<a refuse='close'/>", {18913}, "A"},
        {u"<a><b refuse='open'/></a>", {18913}, "B"}, {u"<a><X/></a>", {18912}, "X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.xml).ToUtf8());
        std::vector<std::string> log;
        LogTag root(log, "root");
        XML2Parser parser(&root);
        EXPECT_FALSE(parser.ParseXML(c.xml, &root, FALSE));
        // Stops here on a wrong count, so GetAt(0) is not called on an empty list.
        ASSERT_EQ(parser.GetErrors().GetCount(), static_cast<int>(c.codes.size()));
        EXPECT_EQ(parser.GetErrors().GetAt(0)->nCode, c.codes[0]);
        EXPECT_EQ(parser.GetErrors().GetAt(0)->sInfo.ToUtf8(), c.detail);
    }
}

class XML2ParserApp : public PelmarAppFixture {};

TEST_F(XML2ParserApp, ReportFlagHandsErrorsToTheApplication) {
    std::vector<std::string> log;
    LogTag root(log, "root");
    XML2Parser parser(&root);
    // Without the flag the entries add up over calls.
    EXPECT_FALSE(parser.ParseXML(u"<a>", &root, FALSE));
    EXPECT_FALSE(parser.ParseXML(u"<a></b>", &root, FALSE));
    EXPECT_EQ(parser.GetErrors().GetCount(), 2);
    EXPECT_FALSE(App().HasErrors());
    // The first entry has no detail and so takes one line; the second puts the closing name, as
    // the document spells it, on a line of its own.
    EXPECT_EQ(parser.GetErrorString(FALSE),
              u"(18908) XML: Неожиданый конец данных\n(18909) XML: Неожаданый закрывающий тег\nb");

    EXPECT_FALSE(parser.ParseXML(u"<a b=1/>", &root, TRUE));
    EXPECT_EQ(parser.GetErrors().GetCount(), 0);
    const CString collected = App().GetErrorMessage();
    EXPECT_NE(collected.Find(u"(18910) XML: Неожиданый сивол"), -1);
    EXPECT_NE(collected.Find(u"Ожидается символ ' или \""), -1);
    // This code comes from the first call: the flag hands over the entries of earlier calls along
    // with the new one and leaves the parser's list empty.
    EXPECT_NE(collected.Find(u"(18908)"), -1);
}

TEST(xml2Attr, NamesAndValues) {
    xml2Attr attr;
    EXPECT_TRUE(attr.IsInitMode());
    // SetAttr stores the name in upper case and returns the map, so calls can be chained.
    attr.SetAttr(u"Name", u"v").SetAttr(u"num", u"  -42x");
    EXPECT_FALSE(attr.IsInitMode());
    EXPECT_EQ(attr.GetAttr(u"name", u"d", TRUE), u"v");
    EXPECT_EQ(attr.GetAttr(u"name", u"d", FALSE), u"d"); // looked up unchanged
    // The number is read past leading blanks up to the first character that doesn't fit, so "
    // -42x" gives -42. The default serves only a missing name; a present value without digits,
    // such as abc below, gives 0.
    EXPECT_EQ(attr.GetAttr(u"NUM", 7), -42);
    EXPECT_EQ(attr.GetAttr(u"MISSING", 7), 7);
    attr.SetAttr(u"word", u"abc");
    EXPECT_EQ(attr.GetAttr(u"WORD", 7), 0);

    // An empty name ends the list, so c is not stored either and the count is 2.
    const xml2Attr pairs{u"a", u"1", u"B", u"2", u"", u"ignored", u"c", u"3"};
    EXPECT_EQ(pairs.GetMap().GetCount(), 2);
    EXPECT_EQ(pairs.GetAttr(u"a", u"", FALSE), u"1"); // stored as given
}

TEST(XML2Writers, IdItemAndNotEmptyAttributes) {
    _xmlIDItem item;
    XML2Parser parser(&item);
    // Answers each tag with the same member, so a second parse reads into an object that still
    // holds the first one's values.
    struct Holder : _XML2Tag {
        _XML2Tag* CreateTagObject(LPCTSTR, _XMLData*) override { return &item; }
        _xmlIDItem item;
    } holder;
    ASSERT_TRUE(parser.ParseXML(u"<Item ID='17'/>", &holder, FALSE));
    EXPECT_EQ(holder.item.m_nID, 17);
    ASSERT_TRUE(parser.ParseXML(u"<Item/>", &holder, FALSE));
    // A missing ID sets the number back to 0 instead of keeping 17.
    EXPECT_EQ(holder.item.m_nID, 0);
    holder.item.m_nID = -5;
    item.Copy(holder.item);
    CAccStringT acc;
    EXPECT_EQ(item.BuildXML(acc), BXML_CONTINUE);
    EXPECT_EQ(CString(acc.GetString()), u" ID='-5'");

    CAccStringT attrs;
    item.AddNotEmptyAttr(attrs, u"A", u"");
    item.AddNotEmptyAttr(attrs, u"B", u" x<y ");
    item.AddNotEmptyAttr(attrs, u"C", u"'");
    // An empty value writes nothing. Blanks at the ends become #4, < becomes #1 and the
    // apostrophe, which would end the value, #9.
    EXPECT_EQ(CString(attrs.GetString()), u" B='#4x#1y#4' C='#9'");
}

// The text getter and setter of a record over a map of attribute values.
class AttrRecord : public CXML2RecordExt {
public:
    // SetAttr stores names in upper case and the getter below converts the name it looks up, so
    // field names work in either case.
    BOOL SetFieldValue(LPCWSTR pszName, LPCWSTR pszValue) override {
        values.SetAttr(pszName, pszValue);
        return TRUE;
    }
    using CXML2RecordExt::SetFieldValue;
    CString SFieldValue(LPCWSTR pszName, LPCWSTR pszDefault, BOOL) override {
        return values.GetAttr(pszName, pszDefault, TRUE);
    }
    CString GetDXIndex() override { return CString(); }
    void SetDXIndex(LPCWSTR) override {}

    xml2Attr values;
};

TEST(CXML2RecordExt, NumbersGoThroughTheTextSetter) {
    AttrRecord record;
    // Calls through the base type have to end in the two text methods of AttrRecord.
    CDXRecord& dx = record;
    dx.SetFieldValue(u"d", 2.5);
    dx.SetFieldValue(u"l", static_cast<LONG>(-12));
    EXPECT_EQ(record.values.GetAttr(u"D", u"", FALSE), u"2.500000");
    EXPECT_EQ(record.values.GetAttr(u"L", u"", FALSE), u"-12");
    EXPECT_EQ(dx.LFieldValue(u"l"), -12);
    // A decimal comma is accepted when the text is read as a number.
    dx.SetFieldValue(u"c", u"3,25");
    EXPECT_DOUBLE_EQ(dx.DFieldValue(u"c"), 3.25);
    dx.SetFieldNull(u"l");
    // A null field is stored as empty text, not removed: the default x does not come back.
    EXPECT_EQ(record.values.GetAttr(u"L", u"x", FALSE), u"");
    EXPECT_TRUE(dx.ApplyDXRecordAction(eaChangeRecord, nullptr));
    EXPECT_FALSE(dx.HasData()); // nothing went to the keepers
}

} // namespace
