/*
 * Exercises CHTMLTemplate, which splits text of the form "[NAME]body[]" into a map of named
 * sections. The fixture installs a fake translation hook before a test and removes it afterwards;
 * loading a text sends its backquoted parts through that hook, which reads and fills a shared
 * dictionary and logs the keys it was given. Text reaches the parser from strings, files on disk
 * and HTML resources, and the tests then compare the stored sections, the lookup results or the
 * text written back.
 */
#include "pelmarlib/html/CHTMLTemplate.h"

#include "pelmarlib/core/CxString.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/WinApi.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

// At namespace scope because the hook is a plain function with no context argument; SetUp clears
// both containers so that one test's entries do not answer another's lookups.
std::map<std::u16string, std::u16string> g_dictionary;
std::vector<CString> g_keys;

// A hit returns the stored translation. A miss returns the text unchanged and, when add is set,
// stores it mapped to itself, which lets a test see what was offered for translation. The text
// must not be null, since it becomes a map key, while a null key is logged as an empty string.
CString FakeTranslate(LPCTSTR text, LPCTSTR key, BOOL add) {
    g_keys.push_back(CString(key != nullptr ? key : u""));
    auto it = g_dictionary.find(text);
    if (it != g_dictionary.end())
        return CString(it->second);
    if (add)
        g_dictionary[text] = text;
    return CString(text);
}

void NoErrors(LPCTSTR) {}

class CHTMLTemplateTest : public testsupport::TempFolderFixture<> {
protected:
    void SetUp() override {
        TempFolderFixture::SetUp();
        g_dictionary.clear();
        g_keys.clear();
        cxstring::SetAppHooks(FakeTranslate, NoErrors);
    }
    void TearDown() override {
        cxstring::SetAppHooks(nullptr, nullptr);
        TempFolderFixture::TearDown();
    }

    // Copies the library's map into a std::map, so the outcome can be compared with == whatever
    // order the library iterates in. GetNextAssoc moves p on, and a null position ends the walk.
    static std::map<std::u16string, std::u16string> Sections(const CHTMLTemplate& t) {
        std::map<std::u16string, std::u16string> out;
        POSITION p = t.GetTemplateMap().GetStartPosition();
        while (p != nullptr) {
            CString name, text;
            t.GetTemplateMap().GetNextAssoc(p, name, text);
            out[name.Str()] = text.Str();
        }
        return out;
    }
};

using SectionMap = std::map<std::u16string, std::u16string>;

TEST_F(CHTMLTemplateTest, ParsesTheFormat) {
    // The result alone does not tell how much was stored, so the sections are compared on failure
    // too. A repeated name shows the effect of overwrite: with 0 the load returns 0 and A keeps
    // "1", with 1 it returns 1 and A becomes "2". Doubled brackets stand for single ones, so "a
    // [[b]] c" is stored as "a [b] c".
    struct Case {
        const char16_t* text;
        int overwrite;
        int result;
        SectionMap sections;
    } cases[] = {
        {u"", 0, 0, {}},
        {u"no sections here", 0, 1, {}},
        {u"[A]x[]", 0, 1, {{u"A", u"x"}}},
        {u"before [A]x[] between [B]y[] after", 0, 1, {{u"A", u"x"}, {u"B", u"y"}}},
        {u"[A]\r\nx\r\n[]", 0, 1, {{u"A", u"\r\nx\r\n"}}},
        {u"[A]a [[b]] c[]", 0, 1, {{u"A", u"a [b] c"}}},
        {u"[A][[]][]", 0, 1, {{u"A", u"[]"}}},
        {u"[A]x~1y~2z~3[]", 0, 1, {{u"A", u"x~1y~2z~3"}}},
        {u"[A]x", 0, 0, {}},
        {u"[]text", 0, 0, {}},
        {u"[A]1[][A]2[]", 0, 0, {{u"A", u"1"}}},
        {u"[A]1[][A]2[]", 1, 1, {{u"A", u"2"}}},
        {u"\\[A] [B]y[]", 0, 1, {{u"B", u"y"}}},
        // A backslash keeps a "]" inside the name; both stay.
        {u"[A\\]B]t[]", 0, 1, {{u"A\\]B", u"t"}}},
        // Sections before a failure stay.
        {u"[A]1[][B]2", 0, 0, {{u"A", u"1"}}},
    };
    for (const Case& c : cases) {
        // A new template for each case, so sections from the previous text cannot count as
        // duplicates.
        CHTMLTemplate t;
        EXPECT_EQ(t.LoadFromString(c.text, 0, c.overwrite), c.result) << CString(c.text);
        EXPECT_EQ(Sections(t), c.sections) << CString(c.text);
    }
}

TEST_F(CHTMLTemplateTest, TranslatesBackquotedPartsOfSections) {
    g_dictionary[u"Итого"] = u"Total";
    CHTMLTemplate t;
    // One known word, one unknown word, escaped backquotes and a lone backquote. The known word
    // becomes "Total", the unknown one stays as it was, the escaped pair keeps its backslashes and
    // is not translated, and the lone mark in "a`b" is dropped, leaving "ab".
    ASSERT_EQ(t.LoadFromString(u"outside `Итого` [A]`Отчет`[][B]<b>`Итого`</b> \\`x\\`[][C]a`b[]"), 1);
    EXPECT_EQ(t.GetTemplate(u"A"), u"Отчет");
    EXPECT_EQ(g_dictionary.count(u"Отчет"), 1u); // added to the dictionary
    EXPECT_EQ(t.GetTemplate(u"B"), u"<b>Total</b> \\`x\\`");
    EXPECT_EQ(t.GetTemplate(u"C"), u"ab");
    EXPECT_EQ(g_dictionary.count(u"outside"), 0u); // text outside sections is never read
    for (const CString& key : g_keys)
        EXPECT_EQ(key, u"CxString::TranslateHTML");
    // Escaped brackets inside a translated part come back as brackets.
    CHTMLTemplate u;
    ASSERT_EQ(u.LoadFromString(u"[D]`[[1]]`[]"), 1);
    EXPECT_EQ(u.GetTemplate(u"D"), u"[1]");
}

TEST_F(CHTMLTemplateTest, PrefixAppliesToGetAndSetOnly) {
    CHTMLTemplate t;
    ASSERT_EQ(t.LoadFromString(u"[PROGRESS.ITEM]i[][ITEM]plain[]"), 1);
    // From here GetTemplate and SetTemplate look up "PROGRESS.ITEM" when asked for "ITEM".
    t.SetPrefix(u"PROGRESS");
    EXPECT_EQ(t.GetTemplate(u"ITEM"), u"i");
    // Without overwrite an existing section is left alone and 0 comes back.
    EXPECT_EQ(t.SetTemplate(u"ITEM", u"new", 0), 0);
    EXPECT_EQ(t.GetTemplate(u"ITEM"), u"i");
    EXPECT_EQ(t.SetTemplate(u"ITEM", u"new", 1), 1);
    EXPECT_EQ(t.GetTemplate(u"ITEM"), u"new");
    // RemoveElement takes the name as given, so it deletes "ITEM" with the text "plain"; the
    // second call finds nothing, and the prefixed section survives both.
    EXPECT_EQ(t.RemoveElement(u"ITEM"), 1); // the unprefixed section
    EXPECT_EQ(t.RemoveElement(u"ITEM"), 0);
    EXPECT_EQ(t.GetTemplate(u"ITEM"), u"new");
    EXPECT_EQ(t.GetTemplate(u"MISSING"), u"");
    EXPECT_EQ(t.GetTemplate(u"MISSING", u"dflt"), u"dflt");
    t.SetPrefix(u"");
    EXPECT_EQ(t.GetTemplate(u"PROGRESS.ITEM"), u"new");
    t.RemoveAll();
    EXPECT_EQ(t.GetTemplateMap().GetCount(), 0);
}

TEST_F(CHTMLTemplateTest, BuildTemplateWritesSortedTrimmedSectionsThatReadBack) {
    CHTMLTemplate empty;
    EXPECT_EQ(empty.BuildTemplate(), u"");

    CHTMLTemplate t;
    // Added out of order to show the sorting: capitals come before small letters, so the output
    // runs A, B, b. Outer blanks and line breaks are trimmed, then each text is wrapped in two
    // line breaks on either side.
    t.SetTemplate(u"b", u"lower");
    t.SetTemplate(u"B", u"  \r\nsecond\r\n ");
    t.SetTemplate(u"A", u"first");
    EXPECT_EQ(t.BuildTemplate(), u"[A]\r\n\r\nfirst\r\n\r\n[]\r\n\r\n\r\n"
                                 u"[B]\r\n\r\nsecond\r\n\r\n[]\r\n\r\n\r\n"
                                 u"[b]\r\n\r\nlower\r\n\r\n[]\r\n");
    CHTMLTemplate back;
    ASSERT_EQ(back.LoadFromString(t.BuildTemplate()), 1);
    // Loading does not trim, so the line breaks added by BuildTemplate become part of the section.
    EXPECT_EQ(back.GetTemplate(u"A"), u"\r\n\r\nfirst\r\n\r\n");
    EXPECT_EQ(back.GetTemplate(u"b"), u"\r\n\r\nlower\r\n\r\n");

    // Nothing is escaped: a text holding the end mark reads back cut there (and what follows it
    // reads as a section with an empty name, which fails).
    CHTMLTemplate cut;
    cut.SetTemplate(u"A", u"x[]y");
    CHTMLTemplate cutBack;
    EXPECT_EQ(cutBack.LoadFromString(cut.BuildTemplate()), 0);
    EXPECT_EQ(cutBack.GetTemplate(u"A"), u"\r\n\r\nx");
}

TEST_F(CHTMLTemplateTest, LoadsFilesInUtf16AndAnsi) {
    // The length is given because the bytes contain zeros that would end a plain C string: 2 for
    // the byte-order mark plus 6 two-byte characters makes 14.
    Write("u16.txt", std::string("\xFF\xFE[\0A\0]\0\x1F\x04[\0]\0", 14)); // "[A]П[]"
    Write("ansi.txt", "[A]\xCF[]");                                       // "П" in Windows-1251
    for (const char16_t* name : {u"u16.txt", u"ansi.txt"}) {
        CHTMLTemplate t;
        EXPECT_EQ(t.LoadFromFile(Path(name)), 1) << CString(name);
        EXPECT_EQ(t.GetTemplate(u"A"), u"П") << CString(name);
    }
    CHTMLTemplate missing;
    EXPECT_EQ(missing.LoadFromFile(Path(u"none.txt")), 0);
}

TEST_F(CHTMLTemplateTest, LibraryTemplatesHoldTheirSections) {
    CHTMLTemplate pages(6492);
    for (const char16_t* name : {u"PROGRESS", u"PROGRESS.ITEM", u"PROGRESS.ITEM.SEL", u"ERROR", u"BODY"})
        EXPECT_FALSE(pages.GetTemplate(name).IsEmpty()) << CString(name);
    EXPECT_EQ(pages.GetTemplate(u"PROGRESS.ITEM"),
              u"<td style='border:4px solid black;width:20px;height:50px'>&nbsp;</td>");
    // Find returns a position, so 0 or more means that the placeholder is still in the text, not
    // yet replaced.
    EXPECT_GE(pages.GetTemplate(u"PROGRESS").Find(u"%PROGRESS%"), 0);
    EXPECT_GE(pages.GetTemplate(u"ERROR").Find(u"%ERRTITLE%"), 0);
    EXPECT_GE(pages.GetTemplate(u"BODY").Find(u"FRTable"), 0);
    EXPECT_EQ(pages.GetTemplateMap().GetCount(), 5); // the notes after "{--}" are not parsed

    CHTMLTemplate frame(5558);
    EXPECT_GE(frame.GetTemplate(u"HTML").Find(u"%TITLE%"), 0);
    EXPECT_GE(frame.GetTemplate(u"HTML").Find(u"%STYLE%"), 0);
    EXPECT_GE(frame.GetTemplate(u"STYLE").Find(u"#0000cc"), 0);
}

TEST_F(CHTMLTemplateTest, ResourcesOfEachKindKeepTheirCyrillicText) {
    // As the build converts a UTF-8 file: UTF-16LE with a byte-order mark.
    const auto utf16 = [](std::u16string_view text) {
        // Each code unit is written low byte first, after the mark FF FE that announces this
        // order.
        std::string bytes("\xFF\xFE");
        for (char16_t c : text) {
            bytes += static_cast<char>(c & 0xFF);
            bytes += static_cast<char>(c >> 8);
        }
        return bytes;
    };
    // The first case declares utf-8 but holds UTF-16 bytes, so the byte-order mark has to outweigh
    // the declaration. The last has neither mark nor declaration and must be read as Windows-1251.
    const struct Case {
        UINT id;
        std::string bytes;
    } cases[] = {
        {9701, utf16(u"<meta charset=utf-8>[A]Привет, мир[]")},
        {9702, utf16(u"[A]Привет, мир[]")},
        // Bytes as they are: UTF-8 that declares so, and Windows-1251.
        {9703, "<meta charset=utf-8>[A]\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, "
               "\xD0\xBC\xD0\xB8\xD1\x80[]"},
        {9704, "[A]\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0[]"},
    };
    // LoadTemplate is given just an id, so the module has to be registered with its resources
    // before the loads below.
    HINSTANCE module =
        platform::RegisterResourceModule(u"template-kinds", platform::ResourceModuleKind::Program);
    for (const Case& c : cases)
        ASSERT_TRUE(platform::RegisterResourceCopy(module, RT_HTML, MAKEINTRESOURCE(c.id), c.bytes.data(),
                                                   static_cast<DWORD>(c.bytes.size()), false));
    for (const Case& c : cases) {
        CHTMLTemplate t;
        EXPECT_EQ(t.LoadTemplate(c.id), 1) << c.id;
        EXPECT_EQ(t.GetTemplate(u"A"), u"Привет, мир") << c.id;
    }
    platform::UnregisterResourceModule(module);
}

} // namespace
