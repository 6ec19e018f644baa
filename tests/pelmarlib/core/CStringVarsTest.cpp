/*
 * Tests CStringVars, a bag of named text variables, named child bags and a list of strings, in
 * memory and in its archived record. The first tests cover typed access, children, merging,
 * placeholder replacement and the link form. The record tests build the expected bytes by hand
 * with Bytes, store or load them, and compare bytes or contents, for version 6 and the earlier
 * versions 1 to 5. Damaged input must end in an exception of a known class. Variables are kept in
 * name order, which both the link text and the stored bytes rely on.
 */
#include "pelmarlib/core/CStringVars.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "platform/base/archive/CArchive.h"
#include "platform/base/crt/Locale.h"
#include "platform/base/except/Exception.h"
#include "platform/base/file/CMemFile.h"
#include "tests/support/ArchiveBytes.h"

namespace {

// Builds archive bytes by hand, as the framework writes them.
struct Bytes {
    std::vector<BYTE> b;
    // Writes four bytes, lowest first: 6 becomes 06 00 00 00 and -3 becomes FD FF FF FF. The cast
    // to DWORD makes the shifts work on the unsigned bit pattern.
    Bytes& i32(LONG v) {
        for (int k = 0; k < 4; ++k)
            b.push_back(static_cast<BYTE>(static_cast<DWORD>(v) >> (8 * k)));
        return *this;
    }
    Bytes& u8(BYTE v) {
        b.push_back(v);
        return *this;
    }
    // A text in the tagged Unicode form (short texts only).
    Bytes& text(std::u16string_view s) {
        // The tag FF FE FF is followed by a one-byte length in characters and then two bytes for
        // each character, low byte first: "x" is FF FE FF 01 78 00. A length byte of FF would
        // announce a longer form, so texts have to stay shorter than 255 characters.
        b.insert(b.end(), {0xFF, 0xFE, 0xFF, static_cast<BYTE>(s.size())});
        for (char16_t c : s) {
            b.push_back(static_cast<BYTE>(c));
            b.push_back(static_cast<BYTE>(c >> 8));
        }
        return *this;
    }
    // A text in the untagged 8-bit form, as older writers left it.
    Bytes& ansi(const char* s) {
        // One length byte and the plain characters, so "a" is 01 61; the same limit on the length
        // applies.
        b.push_back(static_cast<BYTE>(std::char_traits<char>::length(s)));
        for (; *s; ++s)
            b.push_back(static_cast<BYTE>(*s));
        return *this;
    }
    Bytes& list(std::initializer_list<const char16_t*> items) {
        // The count takes two bytes, the high one fixed at 0, which allows at most 255 items.
        b.push_back(static_cast<BYTE>(items.size()));
        b.push_back(0);
        for (const char16_t* s : items)
            text(s);
        return *this;
    }
    // The 16 bytes of an empty bag: version, no variables, the flag for numeric names, no
    // children, the same flag for the children's names, and an empty list. The flag is 1 although
    // there are no names.
    Bytes& emptyV6() { return i32(6).i32(0).u8(1).i32(0).u8(1).list({}); }
};

std::vector<CString> VarNames(CStringVars& bag) {
    std::vector<CString> names;
    // Walks the variables in the bag's own order, so comparing two results checks the order as
    // well as the names.
    for (auto* e = bag.GetInternal()->GetFirst(); e; e = bag.GetInternal()->GetNext(e))
        names.push_back(e->key);
    return names;
}

// Loads the bytes; returns the class of the exception thrown, or null.
const CRuntimeClass* LoadThrows(CStringVars& bag, const std::vector<BYTE>& bytes) {
    try {
        LoadArchiveBytes(bag, bytes);
    } catch (CException* e) {
        // The class is read before the exception is deleted; the runtime class is static data, so
        // the returned pointer stays good.
        const CRuntimeClass* c = e->GetRuntimeClass();
        e->Delete();
        return c;
    }
    return nullptr;
}

TEST(CStringVars, TypedVariables) {
    CStringVars bag;
    EXPECT_EQ(bag.SetVar(u"x", 5), 5);
    EXPECT_EQ(bag.GetVar(u"x", u""), CString(u"5"));
    EXPECT_DOUBLE_EQ(bag.SetVar(u"y", 2.5), 2.5);
    // Doubles are stored as text with six decimals.
    EXPECT_EQ(bag.GetVar(u"y", u""), CString(u"2.500000"));
    EXPECT_DOUBLE_EQ(bag.GetVar(u"y", 0.0), 2.5);
    EXPECT_EQ(bag.GetVar(u"absent", 42), 42);
    bag.SetVar(u"abc", u"abc");
    // The default is for missing variables: "abc" exists but is no number, so it reads as 0 and
    // not as 7.
    EXPECT_EQ(bag.GetVar(u"abc", 7), 0);
    bag.SetVar(u"comma", u"1,25");
    // A comma is accepted as decimal separator when reading, though a point is written.
    EXPECT_DOUBLE_EQ(bag.GetVar(u"comma", 0.0), 1.25);

    // A number used as a name is padded with zeros to nine characters, the sign included: 7 is
    // "000000007" and -5 is "-00000005". Number and text then name the same variable.
    bag.SetVar(7, u"seven");
    bag.SetVar(-5, 3);
    EXPECT_TRUE(bag.IsVarExists(u"000000007"));
    EXPECT_EQ(bag.GetVar(u"-00000005", u""), CString(u"3"));
    EXPECT_EQ(bag.GetVar(7, u""), CString(u"seven"));
    EXPECT_FALSE(bag.IsVarExists(u"X"));
    EXPECT_TRUE(bag.IsVarExists(u"x"));
}

TEST(CStringVars, DoublesAreStoredWithAPointUnderAnyLocale) {
    // This locale has a decimal comma. If storing followed it, the text would be "2,500000" and
    // archived values would depend on the user's settings.
    ASSERT_NE(_wsetlocale(LC_ALL, u"Russian_Russia.1251"), nullptr);
    CStringVars bag;
    bag.SetVar(u"d", 2.5);
    EXPECT_EQ(bag.GetVar(u"d", u""), CString(u"2.500000"));
    EXPECT_DOUBLE_EQ(bag.GetVar(u"d", 0.0), 2.5);
    platform::ResetCrtLocale();
}

TEST(CStringVars, Children) {
    CStringVars bag;
    bag.GetArray()->Add(u"s");
    // Asking for a child that does not exist creates it.
    bag.GetObjectW(u"kid");
    EXPECT_FALSE(bag.HasData()); // children and strings are not data

    CStringVars* c = bag.GetObjectW(u"c");
    EXPECT_EQ(bag.GetObjectW(u"c"), c);
    bag.DeleteObject(u"c");
    // Deleting an unknown name does nothing.
    bag.DeleteObject(u"never");
    CStringVars* fresh = bag.GetObjectW(u"c");
    EXPECT_FALSE(fresh->HasData());

    CStringVars* b = new CStringVars;
    // The bag owns the inserted child from here on, so the test does not delete it. Inserting the
    // same pointer again must not free it as the earlier child.
    EXPECT_EQ(bag.InsertObject(u"c", b), b); // the earlier child is deleted (checked by the sanitizers)
    EXPECT_EQ(bag.InsertObject(u"c", b), b); // the same child stays
    EXPECT_EQ(bag.GetObjectW(u"c"), b);
    EXPECT_EQ(bag.GetObjectW(3), bag.GetObjectW(u"000000003"));
}

TEST(CStringVars, FindObjectByVarValue) {
    CStringVars bag;
    bag.GetObjectW(u"b")->SetVar(u"kind", u"A");
    bag.GetObjectW(u"a")->SetVar(u"kind", u"a");
    bag.GetObjectW(u"c")->SetVar(u"kind", u"A");
    CString name = u"unchanged";
    // "a" is passed over because values are compared with case; "b" and "c" both match and the
    // first, "b", is returned.
    EXPECT_EQ(bag.FindObjectByVarValue(u"kind", u"A", &name), bag.GetObjectW(u"b"));
    EXPECT_EQ(name, CString(u"b"));
    name = u"unchanged";
    EXPECT_EQ(bag.FindObjectByVarValue(u"kind", u"B", &name), nullptr);
    // Without a match the name argument is left as it was.
    EXPECT_EQ(name, CString(u"unchanged"));
    EXPECT_EQ(bag.FindObjectByVarValue(u"Kind", u"A"), nullptr);
}

TEST(CStringVars, MergeAndCopy) {
    CStringVars source;
    source.SetVar(u"v", u"1");
    source.GetObjectW(u"c")->SetVar(u"w", u"2");
    source.GetObjectW(u"c")->GetObjectW(u"d")->SetVar(u"deep", u"3");
    source.GetArray()->Add(u"s1");

    CStringVars target;
    target.SetVar(u"v", u"old");
    target.SetVar(u"keep", u"k");
    target.GetArray()->Add(u"s0");
    // "v" is overwritten, "keep" survives and no child is copied. The strings are appended
    // whatever the flags are, so the list grows to 2 here and to 3 in the next merge.
    target.Merge(&source, CStringVars::mergeVars);
    EXPECT_EQ(target.GetVar(u"v", u""), CString(u"1"));
    EXPECT_EQ(target.GetVar(u"keep", u""), CString(u"k"));
    EXPECT_EQ(target.GetInternalObj()->GetCount(), 0);
    ASSERT_EQ(target.GetArray()->GetSize(), 2);
    EXPECT_EQ(target.GetArray()->GetAt(1), CString(u"s1"));

    // Children are merged with all their levels: "deep" arrives two bags down.
    target.Merge(&source, CStringVars::mergeObjects);
    EXPECT_EQ(target.GetObjectW(u"c")->GetObjectW(u"d")->GetVar(u"deep", u""), CString(u"3"));
    EXPECT_EQ(target.GetArray()->GetSize(), 3);

    // Unlike Merge, Copy empties the target first. With no flags just the strings are taken, which
    // leaves one of the former three.
    target.Copy(&source, 0);
    EXPECT_FALSE(target.HasData());
    EXPECT_EQ(target.GetInternalObj()->GetCount(), 0);
    EXPECT_EQ(target.GetArray()->GetSize(), 1);

    // A bag copied onto itself keeps what it has.
    source.Copy(&source, CStringVars::mergeVars | CStringVars::mergeObjects);
    EXPECT_EQ(source.GetVar(u"v", u""), CString(u"1"));
    EXPECT_EQ(source.GetArray()->GetSize(), 1);
}

TEST(CStringVars, ReplaceVariables) {
    // A placeholder runs from one mark to the next, or to the end of the text when the second mark
    // is missing. A point leads into a child: "a.b" is variable "b" of child "a". An empty
    // placeholder or an unknown name without a default yields nothing, which is why "100%%"
    // becomes "100".
    const struct {
        const char16_t* text;
        const char16_t* result;
    } cases[] = {
        {u"Hello %name|guest%!", u"Hello Ann!"},
        {u"Hello %nobody|guest%!", u"Hello guest!"},
        {u"%a.b%", u"deep"},
        {u"100%%", u"100"},
        {u"ends with %name", u"ends with Ann"},
        {u"trailing %", u"trailing "},
        {u"%name%%name%", u"AnnAnn"},
        {u"%a.missing|x|y%", u"x|y"}, // the default is everything after the first "|"
        {u"no placeholders", u"no placeholders"},
        {u"", u""},
    };
    for (const auto& c : cases) {
        CStringVars bag;
        bag.SetVar(u"name", u"Ann");
        bag.GetObjectW(u"a")->SetVar(u"b", u"deep");
        CString text = c.text;
        EXPECT_EQ(bag.ReplaceVariables(text, u'%'), CString(c.result)) << CString(c.text);
    }
    CStringVars bag;
    CString text = u"%p.q.r%";
    bag.ReplaceVariables(text, u'%');
    // The lookup therefore changes the bag: "p" and "q" exist as empty children afterwards and
    // would be stored with it.
    EXPECT_NE(bag.GetInternalObj()->FindStruct(CString(u"p")), nullptr); // naming a path adds it
    EXPECT_NE(bag.GetObjectW(u"p")->GetInternalObj()->FindStruct(CString(u"q")), nullptr);
}

TEST(CStringVars, LinkForms) {
    CStringVars bag;
    bag.SetVar(u"action", u"0");
    bag.SetVar(u"id", u"12");
    bag.SetVar(u"rows", u"1");
    // The link is the fixed prefix, the given name and the variables in name order, each as
    // ":name=value".
    EXPECT_EQ(bag.MakeURL(u"CxTabCalc"), CString(u"strvars:CxTabCalc:action=0:id=12:rows=1"));

    CStringVars odd;
    odd.SetVar(u"a", u"x:y");
    odd.SetVar(u"b", u"1=2");
    odd.SetVar(u"c\\0", u"\\1\\");
    odd.SetVar(u"e", u"");
    odd.SetVar(u"", u"v");
    const CString link = odd.MakeURL(u"N");
    // The characters that structure the link are escaped: a backslash becomes \0, "=" becomes \1
    // and ":" becomes \2. So "x:y" is written x\2y, and "1=2" is 1\12, where the last 2 is plain
    // text. Names are escaped like values.
    EXPECT_EQ(link, CString(u"strvars:N:=v:a=x\\2y:b=1\\12:c\\00=\\01\\0:e="));
    CStringVars back;
    ASSERT_TRUE(back.UnpackURL(link, u"N"));
    EXPECT_EQ(VarNames(back), VarNames(odd));
    for (const CString& name : VarNames(odd))
        EXPECT_EQ(back.GetVar(name, u"<none>"), odd.GetVar(name, u"")) << name;

    // Prefix and name must match exactly, with case and to the end, so "NN" and "Nx" are refused.
    // A second "=" in a value is refused because it should have been escaped. Variables read
    // before a fault stay in the bag, so FALSE does not mean an unchanged bag.
    const struct {
        const char16_t* link;
        BOOL ok;
        int vars; // variables set afterwards
    } cases[] = {
        {u"strvars:N", TRUE, 0}, // a bag without variables
        {u"strvars:N:", TRUE, 0},       {u"strvars:N:a=", TRUE, 1},   {u"strvars:N:=v", TRUE, 1},
        {u"strvars:N:a=1:b", FALSE, 1}, // a set before the bad part
        {u"strvars:N:a=1=2", FALSE, 0}, {u"strvars:M:a=1", FALSE, 0}, {u"strvars:NN:a=1", FALSE, 0},
        {u"STRVARS:N:a=1", FALSE, 0},   {u"strvars:Nx", FALSE, 0},
    };
    for (const auto& c : cases) {
        CStringVars b;
        EXPECT_EQ(b.UnpackURL(c.link, u"N"), c.ok) << CString(c.link);
        EXPECT_EQ(b.GetInternal()->GetCount(), c.vars) << CString(c.link);
    }
}

// ---- the record

TEST(CStringVarsRecord, GoldenVersion6) {
    {
        CStringVars empty;
        EXPECT_EQ(StoreArchiveBytes(empty), Bytes().emptyV6().b);
    }
    {
        CStringVars numeric;
        // 12 is set before 7 but stored after it: as padded names "000000007" sorts before
        // "000000012", which keeps numbers in numeric order.
        numeric.SetVar(12, u"y");
        numeric.SetVar(7, u"x");
        EXPECT_EQ(StoreArchiveBytes(numeric),
                  Bytes().i32(6).i32(2).u8(1).i32(7).text(u"x").i32(12).text(u"y").i32(0).u8(1).list({}).b);
    }
    {
        // Names that would not read back as written are texts: "5", " 7", "".
        CStringVars mixed;
        // "5" read back as a number would turn into "000000005". One flag covers the whole set of
        // names, so a single name of this kind makes all of them texts.
        mixed.SetVar(u"5", u"a");
        mixed.SetVar(u" 7", u"b");
        mixed.SetVar(u"", u"c");
        EXPECT_EQ(StoreArchiveBytes(mixed), Bytes()
                                                .i32(6)
                                                .i32(3)
                                                .u8(0)
                                                .text(u"")
                                                .text(u"c")
                                                .text(u" 7")
                                                .text(u"b")
                                                .text(u"5")
                                                .text(u"a")
                                                .i32(0)
                                                .u8(1)
                                                .list({})
                                                .b);
    }
    {
        CStringVars deep;
        deep.SetVar(u"a", u"1");
        deep.GetArray()->Add(u"top");
        CStringVars* c1 = deep.GetObjectW(u"c1");
        c1->SetVar(u"n", u"2");
        CStringVars* c2 = c1->GetObjectW(-3);
        c2->GetObjectW(u"c3")->SetVar(u"z", u"3");
        c2->GetArray()->Add(u"mid");
        Bytes expected;
        // A child's complete record follows its name, and a bag's strings come after its children.
        // The lists at the end therefore close the bags from the inside out: c3 empty, then "mid",
        // then c1 empty, then "top".
        expected.i32(6).i32(1).u8(0).text(u"a").text(u"1").i32(1).u8(0).text(u"c1");
        expected.i32(6).i32(1).u8(0).text(u"n").text(u"2").i32(1).u8(1).i32(-3);
        expected.i32(6).i32(0).u8(1).i32(1).u8(0).text(u"c3");
        expected.i32(6).i32(1).u8(0).text(u"z").text(u"3").i32(0).u8(1).list({});
        expected.list({u"mid"}).list({}).list({u"top"});
        EXPECT_EQ(StoreArchiveBytes(deep), expected.b);

        CStringVars back;
        LoadArchiveBytes(back, expected.b);
        EXPECT_EQ(back.GetVar(u"a", u""), CString(u"1"));
        EXPECT_EQ(back.GetObjectW(u"c1")->GetVar(u"n", u""), CString(u"2"));
        // The name -3 was stored as a number and comes back in its padded form.
        CStringVars* b2 = back.GetObjectW(u"c1")->GetObjectW(u"-00000003");
        EXPECT_EQ(b2->GetObjectW(u"c3")->GetVar(u"z", u""), CString(u"3"));
        ASSERT_EQ(b2->GetArray()->GetSize(), 1);
        EXPECT_EQ(b2->GetArray()->GetAt(0), CString(u"mid"));
        EXPECT_EQ(StoreArchiveBytes(back), expected.b);
    }
}

TEST(CStringVarsRecord, RoundTripKeepsOddNames) {
    CStringVars bag;
    // "2147483648" is one above the largest signed 32-bit number and could not be stored as one; "
    // 7" and "5" would change their spelling.
    for (const char16_t* name : {u"5", u" 7", u"", u"000000012", u"-00000005", u"2147483648", u"Имя"})
        bag.SetVar(name, name);
    CStringVars back;
    LoadArchiveBytes(back, StoreArchiveBytes(bag));
    EXPECT_EQ(VarNames(back), VarNames(bag));

    CStringVars onlyNumeric;
    onlyNumeric.SetVar(u"000000012", u"x");
    onlyNumeric.SetVar(u"-00000005", u"y");
    // Ten digits exceed the padding width but fit into 32 bits and print back the same, so this
    // name still counts as numeric.
    onlyNumeric.SetVar(u"1234567890", u"z");
    const std::vector<BYTE> bytes = StoreArchiveBytes(onlyNumeric);
    // The flag is at offset 8, after four bytes of version and four of count.
    EXPECT_EQ(bytes[8], 1); // written as numbers
    // The bag still holds the names of the first round trip; loading replaces them.
    LoadArchiveBytes(back, bytes);
    EXPECT_EQ(VarNames(back), VarNames(onlyNumeric));
}

TEST(CStringVarsRecord, EarlierVersions) {
    CStringVars bag;
    // Old contents that the load has to remove, including the strings, for which versions 1 to 4
    // have no field.
    bag.SetVar(u"stale", u"x");
    bag.GetArray()->Add(u"stale");

    // 1: sections of entries; a later section's entry wins, an empty list gives an empty value.
    LoadArchiveBytes(bag, Bytes()
                              .i32(1)
                              .i32(2)
                              .text(u"first")
                              .i32(2)
                              .text(u"a")
                              .list({u"1", u"ignored"})
                              .text(u"b")
                              .list({})
                              .ansi("second")
                              .i32(1)
                              .ansi("a")
                              .list({u"2"})
                              .b);
    // The section names "first" and "second" are dropped and their entries flow into one set. Of a
    // value list just the first string is used, so "ignored" appears nowhere.
    EXPECT_EQ(VarNames(bag), (std::vector<CString>{u"a", u"b"}));
    EXPECT_EQ(bag.GetVar(u"a", u""), CString(u"2"));
    // The default tells an existing empty value from a missing variable.
    EXPECT_EQ(bag.GetVar(u"b", u"<none>"), CString());
    EXPECT_EQ(bag.GetArray()->GetSize(), 0);

    // 2: entries only.
    LoadArchiveBytes(bag, Bytes().i32(2).i32(1).text(u"e").list({}).b);
    EXPECT_EQ(VarNames(bag), std::vector<CString>{u"e"});
    EXPECT_EQ(bag.GetInternalObj()->GetCount(), 0);

    // 3: entries and children, each child with a record of its own version.
    LoadArchiveBytes(bag, Bytes()
                              .i32(3)
                              .i32(1)
                              .text(u"e")
                              .list({u"v"})
                              .i32(2)
                              .text(u"k4")
                              .i32(4)
                              .i32(1)
                              .text(u"x")
                              .text(u"y")
                              .i32(0)
                              .text(u"k6")
                              .emptyV6()
                              .b);
    EXPECT_EQ(bag.GetVar(u"e", u""), CString(u"v"));
    // The child is read by its own version number, 4, inside a parent of version 3.
    EXPECT_EQ(bag.GetObjectW(u"k4")->GetVar(u"x", u""), CString(u"y"));
    EXPECT_EQ(bag.GetInternalObj()->GetCount(), 2);

    // 4: variables as pairs and children; a repeated name keeps the later value.
    LoadArchiveBytes(bag, Bytes().i32(4).i32(2).text(u"n").text(u"1").text(u"n").text(u"2").i32(0).b);
    EXPECT_EQ(bag.GetVar(u"n", u""), CString(u"2"));
    EXPECT_EQ(bag.GetInternalObj()->GetCount(), 0);

    // 5: as 4 with the strings.
    LoadArchiveBytes(bag,
                     Bytes().i32(5).i32(1).text(u"n").text(u"5").i32(1).text(u"c").emptyV6().list({u"s"}).b);
    EXPECT_EQ(bag.GetVar(u"n", u""), CString(u"5"));
    ASSERT_EQ(bag.GetArray()->GetSize(), 1);
    EXPECT_EQ(bag.GetArray()->GetAt(0), CString(u"s"));
    EXPECT_EQ(bag.GetInternalObj()->GetCount(), 1);
}

TEST(CStringVarsRecord, DamagedRecordsAreRefused) {
    CStringVars bag;
    bag.SetVar(u"x", u"1");
    bag.GetObjectW(u"c")->SetVar(u"y", u"2");
    bag.GetArray()->Add(u"s");
    // An unknown version gives a different exception class from damaged data. The bag was emptied
    // before the version was refused, so its old contents are gone after a failed load.
    EXPECT_EQ(LoadThrows(bag, Bytes().i32(7).i32(0).b), RUNTIME_CLASS(CUserException));
    EXPECT_FALSE(bag.HasData());
    EXPECT_EQ(bag.GetInternalObj()->GetCount(), 0);
    EXPECT_EQ(bag.GetArray()->GetSize(), 0);
    EXPECT_EQ(LoadThrows(bag, Bytes().i32(0).b), RUNTIME_CLASS(CUserException));

    // Every cut of a whole record fails as the end of the data.
    CStringVars full;
    full.SetVar(u"x", u"1");
    full.GetObjectW(u"c")->SetVar(7, u"2");
    full.GetObjectW(u"c")->GetArray()->Add(u"s");
    const std::vector<BYTE> whole = StoreArchiveBytes(full);
    // Runs from no bytes at all to one byte short of the whole, so no shorter piece passes for a
    // complete record.
    for (size_t n = 0; n < whole.size(); ++n) {
        CStringVars cut;
        EXPECT_EQ(LoadThrows(cut, std::vector<BYTE>(whole.begin(), whole.begin() + n)),
                  RUNTIME_CLASS(CArchiveException))
            << n;
    }

    // Counts that the bytes cannot hold are refused before anything is allocated.
    const std::vector<BYTE> huge[] = {
        Bytes().i32(6).i32(0x7FFFFFFF).u8(0).b,
        Bytes().i32(6).i32(-1).u8(0).b,
        Bytes().i32(6).i32(0).u8(1).i32(0x10000000).u8(1).i32(1).b,
        Bytes().i32(1).i32(0x7FFFFFFF).b,
        Bytes().i32(2).i32(0x40000000).text(u"a").b,
        Bytes().i32(4).i32(0).i32(-7).b,
    };
    // The counts cover variables, children and entries in several versions. Negative ones such as
    // -1 and -7 are refused like those that are too large.
    for (const auto& bytes : huge)
        EXPECT_EQ(LoadThrows(bag, bytes), RUNTIME_CLASS(CArchiveException));

    // Nesting deeper than the limit is refused, not followed down the stack.
    Bytes nested;
    // Each level takes 20 bytes and holds one child named "c", so about two megabytes of data
    // would drive the reader 100000 calls deep.
    for (int i = 0; i < 100000; ++i)
        nested.i32(6).i32(0).u8(1).i32(1).u8(0).text(u"c");
    EXPECT_EQ(LoadThrows(bag, nested.b), RUNTIME_CLASS(CArchiveException));
    Bytes atLimit;
    for (int i = 0; i < CStringVars::kMaxDepth; ++i)
        atLimit.i32(6).i32(0).u8(1).i32(1).u8(0).text(u"c");
    atLimit.emptyV6();
    // Each enclosing record still needs its string list after its child; without them the load
    // would fail for lack of data and not show that this depth, kMaxDepth children below the top
    // bag, is accepted.
    for (int i = 0; i < CStringVars::kMaxDepth; ++i)
        atLimit.list({});
    EXPECT_EQ(LoadThrows(bag, atLimit.b), nullptr);
}

TEST(CStringVarsRecord, ArchivedAsAnObject) {
    CStringVars bag;
    bag.SetVar(u"k", u"v");
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        // Storing through a CObject pointer writes the class along with the record, which lets the
        // loading side create the object by itself.
        ar << static_cast<const CObject*>(&bag);
        ar.Close();
    }
    // Storing left the file position at the end, so it goes back to the start before reading.
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    CObject* read = nullptr;
    ar >> read;
    ar.Close();
    CStringVars* back = dynamic_cast<CStringVars*>(read);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetVar(u"k", u""), CString(u"v"));
    // The archive allocated this object, and it now belongs to the test.
    delete back;
}

} // namespace
