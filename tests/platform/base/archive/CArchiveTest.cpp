/*
 * Pins down the byte format and the error behaviour of the archive class. Store runs a writer over
 * a memory file and returns the bytes; Load runs a reader over given bytes, and LoadCause turns
 * the exception into a number to compare. Hex, ClassRecord and NodeData build expected or damaged
 * input by hand, so the format is checked against fixed bytes and not just against its own reader.
 * Test nodes enter themselves in one shared set, through which the fixture frees them. Later tests
 * cut, damage or fail the input and check what remains.
 */
#include "platform/base/archive/CArchive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/base/except/Exception.h"
#include "platform/base/file/CMemFile.h"
#include "platform/base/string/CodePage.h"
#include "platform/base/sys/LastError.h"

// Test classes are registered process-wide, so their names are unique in the test program.

// A node of an object graph. Links do not own: every live node is tracked and the fixture frees
// them, so damaged input that links nodes in any shape can neither leak nor double-free.
class CArchiveTestNode : public CObject {
    DECLARE_SERIAL(CArchiveTestNode)
public:
    // Construction and destruction keep the set exact, including for objects that the archive
    // creates and deletes itself.
    CArchiveTestNode() { Live().insert(this); }
    ~CArchiveTestNode() override { Live().erase(this); }
    static std::set<CArchiveTestNode*>& Live() {
        // A local static is created on first use, so it exists before the first node enters
        // itself.
        static std::set<CArchiveTestNode*> live;
        return live;
    }

    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar << m_value << m_name;
            // Writing the link writes the linked node in place, inside this one's data, unless it
            // has been written already. The reading branch must follow the same order.
            ar << m_link;
        } else {
            ar >> m_value >> m_name;
            ar >> m_link;
            // Set after the link, so a node stays incomplete when the input ends anywhere in its
            // own data or in that of a node nested in it.
            m_complete = true;
        }
    }

    LONG m_value = 0;
    CString m_name;
    CArchiveTestNode* m_link = nullptr;
    bool m_complete = false; // set when the reader finished the object's data
};
// The 3 is the schema number that goes into the class record; input with another number is refused
// for this class.
IMPLEMENT_SERIAL(CArchiveTestNode, CObject, 3)

// A class whose readers accept older versions of its data.
class CArchiveTestVersioned : public CObject {
    DECLARE_SERIAL(CArchiveTestVersioned)
public:
    // The schema is taken once and stored, because asking for it resets it: a second call answers
    // -1.
    void Serialize(CArchive& ar) override {
        if (ar.IsLoading())
            m_loadedSchema = ar.GetObjectSchema();
    }
    UINT m_loadedSchema = 0;
};
// The flag allows other schemas to be read. It is not written: the record holds plain 2.
IMPLEMENT_SERIAL(CArchiveTestVersioned, CObject, 2 | VERSIONABLE_SCHEMA)

class CArchiveTestTiny : public CObject {
    // Has no data of its own, so after the first object each further one takes just a two-byte
    // tag. That keeps the test with tens of thousands of them small.
    DECLARE_SERIAL(CArchiveTestTiny)
};
IMPLEMENT_SERIAL(CArchiveTestTiny, CObject, 1)

class CArchiveTestTiny2 : public CObject {
    // A second class, so that a new class record can be written after the indexes have grown
    // large.
    DECLARE_SERIAL(CArchiveTestTiny2)
};
IMPLEMENT_SERIAL(CArchiveTestTiny2, CObject, 1)

namespace {

// Turns pairs of hex digits into bytes. Spaces may stand between bytes but not inside a pair, so
// "5634" and "56 34" give the same two bytes. The number of digits must be even.
std::string Hex(const char* text) {
    std::string bytes;
    for (const char* p = text; *p;) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        bytes += char(std::stoi(std::string(p, 2), nullptr, 16));
        p += 2;
    }
    return bytes;
}

// Low byte first: the letter 0x041F becomes 1F 04.
std::string Utf16(std::u16string_view text) {
    std::string bytes;
    for (char16_t c : text) {
        bytes += char(c & 0xFF);
        bytes += char(c >> 8);
    }
    return bytes;
}

// Moves the file position: reading starts at the beginning and leaves it at the end.
std::string Contents(CFile& file) {
    std::string bytes(size_t(file.GetLength()), '\0');
    file.SeekToBegin();
    file.Read(bytes.data(), UINT(bytes.size()));
    return bytes;
}

std::string Store(const std::function<void(CArchive&)>& write, int bufSize = 4096) {
    CMemFile file;
    CArchive ar(&file, CArchive::store, bufSize);
    write(ar);
    // Closing flushes the buffer; without it the last bytes would be missing from the file read
    // below.
    ar.Close();
    return Contents(file);
}

// Reads from a copy of the bytes; the file is exactly as long as the bytes.
void Load(const std::string& bytes, const std::function<void(CArchive&)>& read, int bufSize = 4096) {
    CMemFile file;
    file.Write(bytes.data(), UINT(bytes.size()));
    // Writing left the position at the end, where the archive would find nothing to read.
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load, bufSize);
    read(ar);
    ar.Close();
}

// The cause of the archive exception that f raises; -1 when none is raised.
int ArchiveCause(const std::function<void()>& f) {
    try {
        f();
    } catch (CArchiveException* e) {
        // The cause is copied first, because Delete frees the exception.
        const int cause = e->m_cause;
        e->Delete();
        return cause;
    }
    return -1;
}

// The cause of the archive exception that the load raises; -1 when none is raised.
int LoadCause(const std::string& bytes, const std::function<void(CArchive&)>& read) {
    // Exceptions of other kinds are not caught here and go on to the caller.
    try {
        Load(bytes, read);
    } catch (CArchiveException* e) {
        const int cause = e->m_cause;
        e->Delete();
        return cause;
    }
    return -1;
}

// Record that introduces a class: the tag FF FF, the schema, a 16-bit name length, then the name
// without a terminator. For schema 3 and the 16 letters of CArchiveTestNode it starts FF FF 03 00
// 10 00. The high byte of the length is fixed at 0, so names must stay below 256 bytes.
std::string ClassRecord(WORD schema, const std::string& name) {
    std::string bytes = Hex("FF FF");
    bytes += char(schema & 0xFF);
    bytes += char(schema >> 8);
    bytes += char(name.size());
    bytes += '\0';
    return bytes + name;
}

// A node's own data: the value, an empty name, a null link.
std::string NodeData(LONG value) {
    // Copies the number as it lies in memory, which matches the archive's order on a little-endian
    // machine. NodeData(5) starts 05 00 00 00.
    std::string bytes(reinterpret_cast<const char*>(&value), 4);
    return bytes + Hex("FF FE FF 00") + Hex("00 00");
}

class CArchiveTest : public ::testing::Test {
protected:
    // Fixes the code page, so the conversions of 8-bit strings do not depend on the machine's
    // settings.
    void SetUp() override { SetAnsiCodePage(CP_WIN1251); }
    void TearDown() override {
        // Deleting a node removes it from the set, so the loop takes the first entry afresh each
        // time and ends when the set is empty.
        while (!CArchiveTestNode::Live().empty())
            delete *CArchiveTestNode::Live().begin();
    }
    // The test does not delete the result; TearDown does. The node counts as complete because no
    // reader is going to fill it.
    CArchiveTestNode* NewNode(LONG value, LPCTSTR name = _T("")) {
        auto* node = new CArchiveTestNode;
        node->m_value = value;
        node->m_name = name;
        node->m_complete = true;
        return node;
    }
};

} // namespace

TEST_F(CArchiveTest, StringGoldenBytes) {
    struct Case {
        const char* label;
        std::u16string text;
        std::string prefix;
    };
    // After the tag FF FE FF comes the length, in characters. Up to 254 takes one byte. FF
    // announces a 16-bit length, so 255 is already FF followed by FF 00. From 0xFFFE on, that word
    // is FF FF and a 32-bit length follows.
    const Case cases[] = {
        {"empty", u"", Hex("FF FE FF 00")},
        {"ascii", u"abc", Hex("FF FE FF 03")},
        {"cyrillic", u"Привет", Hex("FF FE FF 06")},
        {"254", std::u16string(254, u'x'), Hex("FF FE FF FE")},
        {"255", std::u16string(255, u'x'), Hex("FF FE FF FF FF 00")},
        {"256", std::u16string(256, u'ж'), Hex("FF FE FF FF 00 01")},
        {"0xFFFD", std::u16string(0xFFFD, u'y'), Hex("FF FE FF FF FD FF")},
        {"0xFFFE", std::u16string(0xFFFE, u'y'), Hex("FF FE FF FF FF FF FE FF 00 00")},
        {"0x10000", std::u16string(0x10000, u'y'), Hex("FF FE FF FF FF FF 00 00 01 00")},
    };
    for (const Case& c : cases) {
        const CString text{std::u16string_view(c.text)};
        const std::string bytes = Store([&](CArchive& ar) { ar << text; });
        EXPECT_EQ(bytes, c.prefix + Utf16(c.text)) << c.label;
        // Starts with text, so reading the empty string must really clear it.
        CString back(_T("unchanged"));
        Load(bytes, [&](CArchive& ar) { ar >> back; });
        EXPECT_EQ(back, text) << c.label;
    }
    EXPECT_EQ(Utf16(u"Привет"), Hex("1F 04 40 04 38 04 32 04 35 04 42 04"));
    // A literal is written as a string, never as a pointer turned into a bool.
    EXPECT_EQ(Store([](CArchive& ar) { ar << u"ab"; }), Hex("FF FE FF 02 61 00 62 00"));
}

TEST_F(CArchiveTest, ReadsUntaggedEightBitStringsInTheAnsiCodePage) {
    struct Case {
        const char* label;
        std::string bytes;
        std::u16string text;
    };
    // Without a tag the length counts bytes, with the same escapes: FF 00 01 is 256, and FF FF FF
    // 00 00 01 00 is 0x10000. The bytes CF F0 E8 are three Cyrillic letters in code page 1251.
    const Case cases[] = {
        {"empty", Hex("00"), u""},
        {"ascii", Hex("03 61 62 63"), u"abc"},
        {"cp1251", Hex("03 CF F0 E8"), u"При"},
        {"word length", Hex("FF 00 01") + std::string(256, 'x'), std::u16string(256, u'x')},
        {"dword length", Hex("FF FF FF 00 00 01 00") + std::string(0x10000, 'y'),
         std::u16string(0x10000, u'y')},
    };
    for (const Case& c : cases) {
        CString text;
        Load(c.bytes, [&](CArchive& ar) { ar >> text; });
        EXPECT_EQ(text.Str(), c.text) << c.label;
    }
}

TEST_F(CArchiveTest, NarrowStringsAreUntaggedAndTakeTaggedInput) {
    EXPECT_EQ(Store([](CArchive& ar) { ar << CStringA("abc"); }), Hex("03 61 62 63"));
    // 300 is 0x012C, too long for one byte, hence FF and then 2C 01.
    EXPECT_EQ(Store([](CArchive& ar) { ar << CStringA(std::string(300, 'q')); }),
              Hex("FF 2C 01") + std::string(300, 'q'));
    CStringA narrow;
    // Three tagged UTF-16 letters are converted to the ANSI code page on reading, so six bytes of
    // text become three.
    Load(Hex("FF FE FF 03 1F 04 40 04 38 04"), [&](CArchive& ar) { ar >> narrow; });
    EXPECT_EQ(narrow.Str(), Hex("CF F0 E8"));
}

TEST_F(CArchiveTest, NumbersAreLittleEndian) {
    const std::string bytes = Store([](CArchive& ar) {
        ar << BYTE(0x12) << WORD(0x3456) << LONG(-2) << DWORD(0x89ABCDEF) << LONGLONG(0x0102030405060708)
           << ULONGLONG(0xF0E0D0C0B0A09080) << 1.5f << 1.0 << 'A' << short(-3) << u'Я' << true << false << 7
           << UINT(9);
    });
    // The stream holds no type information, just the values end to end: -2 is FE FF FF FF, 1.5f is
    // 00 00 C0 3F, a bool takes one byte and a plain int four.
    EXPECT_EQ(bytes, Hex("12 5634 FEFFFFFF EFCDAB89 0807060504030201 8090A0B0C0D0E0F0 0000C03F "
                         "000000000000F03F 41 FDFF 2F04 01 00 07000000 09000000"));
    BYTE by;
    WORD w;
    LONG l;
    DWORD dw;
    LONGLONG ll;
    ULONGLONG ull;
    float f;
    double d;
    char ch;
    short s;
    char16_t wc;
    bool b1, b2;
    int i;
    UINT u;
    // The types must follow the order of writing exactly; one of a different width would shift
    // everything after it.
    Load(bytes, [&](CArchive& ar) {
        ar >> by >> w >> l >> dw >> ll >> ull >> f >> d >> ch >> s >> wc >> b1 >> b2 >> i >> u;
    });
    EXPECT_EQ(by, 0x12);
    EXPECT_EQ(w, 0x3456);
    EXPECT_EQ(l, -2);
    EXPECT_EQ(dw, 0x89ABCDEFu);
    EXPECT_EQ(ll, 0x0102030405060708);
    EXPECT_EQ(ull, 0xF0E0D0C0B0A09080u);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(d, 1.0);
    EXPECT_EQ(ch, 'A');
    EXPECT_EQ(s, -3);
    EXPECT_EQ(wc, u'Я');
    EXPECT_TRUE(b1);
    EXPECT_FALSE(b2);
    EXPECT_EQ(i, 7);
    EXPECT_EQ(u, 9u);
}

TEST_F(CArchiveTest, CountsUseTheirEscapes) {
    struct Case {
        DWORD_PTR count;
        std::string bytes;
    };
    // A count takes a word up to 0xFFFE. FFFF announces 32 bits, and a 32-bit value of all ones
    // announces 64, so 0xFFFFFFFF itself needs the longest form. Unlike a string length, 0xFFFE
    // still fits in the word here.
    const Case cases[] = {
        {0, Hex("0000")},
        {0xFFFE, Hex("FEFF")},
        {0xFFFF, Hex("FFFF FFFF0000")},
        {0x12345678, Hex("FFFF 78563412")},
        {0xFFFFFFFE, Hex("FFFF FEFFFFFF")},
        {0xFFFFFFFF, Hex("FFFF FFFFFFFF FFFFFFFF00000000")},
        {0x123456789A, Hex("FFFF FFFFFFFF 9A78563412000000")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Store([&](CArchive& ar) { ar.WriteCount(c.count); }), c.bytes) << c.count;
        DWORD_PTR back = 0;
        Load(c.bytes, [&](CArchive& ar) { back = ar.ReadCount(); });
        EXPECT_EQ(back, c.count);
    }
}

TEST_F(CArchiveTest, ClassRecordsAndBackReferencesGoldenBytes) {
    CArchiveTestNode* a = NewNode(1);
    CArchiveTestNode* b = NewNode(2);
    const std::string bytes =
        Store([&](CArchive& ar) { ar << a << b << a << static_cast<CObject*>(nullptr); });
    // Class 1, object a 2, object b 3 (its class by reference, 0x8000 | 1), then a by reference.
    const std::string expected = ClassRecord(3, "CArchiveTestNode") + NodeData(1) + Hex("0180") +
                                 NodeData(2) + Hex("0200") + Hex("0000");
    EXPECT_EQ(bytes, expected);

    CArchiveTestNode* r[4] = {};
    Load(bytes, [&](CArchive& ar) { ar >> r[0] >> r[1] >> r[2] >> r[3]; });
    ASSERT_NE(r[0], nullptr);
    ASSERT_NE(r[1], nullptr);
    // Reading makes new objects; the ones that were written are still alive beside them.
    EXPECT_NE(r[0], a);
    EXPECT_EQ(r[0]->m_value, 1);
    EXPECT_EQ(r[1]->m_value, 2);
    // The back reference gives the same pointer as the first read, not a second copy.
    EXPECT_EQ(r[2], r[0]);
    EXPECT_EQ(r[3], nullptr);
}

TEST_F(CArchiveTest, ObjectGraphsKeepTheirShape) {
    // A cycle: each node links to the next, the last back to the first.
    CArchiveTestNode* first = NewNode(10, _T("первый"));
    CArchiveTestNode* second = NewNode(20, _T("second"));
    first->m_link = second;
    second->m_link = first;
    const std::string bytes = Store([&](CArchive& ar) { ar << first; });
    // Read through the base class, so the type comes from the class record and is checked before
    // the cast.
    CObject* read = nullptr;
    Load(bytes, [&](CArchive& ar) { ar >> read; });
    ASSERT_NE(read, nullptr);
    ASSERT_TRUE(read->IsKindOf(RUNTIME_CLASS(CArchiveTestNode)));
    auto* a = static_cast<CArchiveTestNode*>(read);
    ASSERT_NE(a->m_link, nullptr);
    EXPECT_EQ(a->m_name, _T("первый"));
    EXPECT_EQ(a->m_link->m_name, _T("second"));
    // The second node refers to the first while that one is still being read. This works only if
    // the reader enters an object in its table before reading the object's data.
    EXPECT_EQ(a->m_link->m_link, a);
}

TEST_F(CArchiveTest, BigTagsEscapeToThirtyTwoBits) {
    // Class 1 and objects 2.. : the object at index 0x7FFF and a class after it need the escape.
    std::vector<CArchiveTestTiny*> tiny(0x7FFE);
    for (auto*& p : tiny)
        p = new CArchiveTestTiny;
    CArchiveTestTiny2 late1, late2;
    const std::string bytes = Store([&](CArchive& ar) {
        for (auto* p : tiny)
            ar << p;
        ar << tiny.back() << &late1 << &late2;
    });
    // FF 7F announces a 32-bit tag, here 0x7FFF for the repeated object. The new class then takes
    // index 0x8000 and its first object 0x8001. The second object names its class as 0x80000000 |
    // 0x8000, stored as 00 80 00 80.
    const std::string tail =
        Hex("FF7F FF7F0000") + ClassRecord(1, "CArchiveTestTiny2") + Hex("FF7F 00800080");
    // Keeps the subtraction below from wrapping around if too little was written.
    ASSERT_GT(bytes.size(), tail.size());
    EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);

    // Room for the objects plus three more: the repeated one and the two of the second class.
    std::vector<CObject*> read(tiny.size() + 3);
    Load(bytes, [&](CArchive& ar) {
        for (CObject*& p : read)
            ar >> p;
    });
    EXPECT_EQ(read[tiny.size()], read[tiny.size() - 1]);
    EXPECT_TRUE(read[tiny.size() + 2]->IsKindOf(RUNTIME_CLASS(CArchiveTestTiny2)));
    EXPECT_NE(read[tiny.size() + 1], read[tiny.size() + 2]);
    for (size_t i = 0; i < read.size(); ++i) {
        // This entry is a second pointer to the object before it; deleting it too would free the
        // same object twice.
        if (i != tiny.size())
            delete read[i];
    }
    for (auto* p : tiny)
        delete p;
}

TEST_F(CArchiveTest, SchemasAreCheckedUnlessVersionable) {
    const std::string node = ClassRecord(3, "CArchiveTestNode") + NodeData(5);
    // A null class means that any class is accepted. The cause -1 says that nothing was raised.
    EXPECT_EQ(LoadCause(node, [](CArchive& ar) { delete ar.ReadObject(nullptr); }), -1);
    // The class is at schema 3 and is not versionable, so even a newer 4 is refused.
    const std::string newer = ClassRecord(4, "CArchiveTestNode") + NodeData(5);
    EXPECT_EQ(LoadCause(newer, [](CArchive& ar) { delete ar.ReadObject(nullptr); }),
              CArchiveException::badSchema);

    // A versionable class reads any schema and tells its Serialize which one, for every object.
    const std::string old = ClassRecord(1, "CArchiveTestVersioned") + Hex("0180");
    std::vector<UINT> schemas;
    Load(old, [&](CArchive& ar) {
        for (int i = 0; i < 2; ++i) {
            CObject* p = ar.ReadObject(RUNTIME_CLASS(CArchiveTestVersioned));
            schemas.push_back(static_cast<CArchiveTestVersioned*>(p)->m_loadedSchema);
            delete p;
        }
    });
    EXPECT_EQ(schemas, (std::vector<UINT>{1, 1}));
    CArchiveTestVersioned current;
    const std::string written = Store([&](CArchive& ar) { ar << &current; });
    EXPECT_EQ(written, ClassRecord(2, "CArchiveTestVersioned"));
    Load(written, [&](CArchive& ar) {
        CObject* p = ar.ReadObject(nullptr);
        EXPECT_EQ(static_cast<CArchiveTestVersioned*>(p)->m_loadedSchema, 2u);
        delete p;
    });
}

TEST_F(CArchiveTest, SerializeClassWritesAndChecksTheClass) {
    const std::string bytes = Store([](CArchive& ar) {
        ar.SerializeClass(RUNTIME_CLASS(CArchiveTestVersioned));
        ar.SerializeClass(RUNTIME_CLASS(CArchiveTestVersioned));
    });
    // Only classes are written here, no objects: the full record the first time, then a reference
    // to index 1.
    EXPECT_EQ(bytes, ClassRecord(2, "CArchiveTestVersioned") + Hex("0180"));
    Load(bytes, [](CArchive& ar) {
        ar.SerializeClass(RUNTIME_CLASS(CArchiveTestVersioned));
        EXPECT_EQ(ar.GetObjectSchema(), 2u);
        // The first call used the value up, so there is none left to give.
        EXPECT_EQ(ar.GetObjectSchema(), UINT(-1));
        EXPECT_EQ(ar.ReadClass(), RUNTIME_CLASS(CArchiveTestVersioned));
    });
    EXPECT_EQ(LoadCause(bytes, [](CArchive& ar) { ar.SerializeClass(RUNTIME_CLASS(CArchiveTestNode)); }),
              CArchiveException::badClass);
    // A class that cannot be stored is refused on writing.
    CNotSupportedException* refused = nullptr;
    try {
        Store([](CArchive& ar) { ar.WriteClass(RUNTIME_CLASS(CMemFile)); });
    } catch (CNotSupportedException* e) {
        // The exception is kept and examined outside the handler, so the test also fails when
        // nothing was raised; it is then freed by hand.
        refused = e;
    }
    ASSERT_NE(refused, nullptr);
    refused->Delete();
}

TEST_F(CArchiveTest, DamagedObjectRecordsRaiseTheirCause) {
    // Four reads are enough to get past the valid node that some cases put first. That node is
    // left to TearDown.
    auto readAll = [](CArchive& ar) {
        CObject* p;
        for (int i = 0; i < 4; ++i)
            ar >> p;
    };
    // The typed pointer makes the reader demand this class, so a record of another registered
    // class is refused.
    auto readNodes = [](CArchive& ar) {
        CArchiveTestNode* p;
        for (int i = 0; i < 4; ++i)
            ar >> p;
    };
    const std::string node = ClassRecord(3, "CArchiveTestNode") + NodeData(5);
    struct Case {
        const char* label;
        std::string bytes;
        std::function<void(CArchive&)> read;
        int cause;
    };
    // In the cases that start with a valid node, index 1 is its class and index 2 the object.
    // 0x8002 therefore asks for a class where an object is, and 0x0001 for an object where a class
    // is. The name with a NUL is given the explicit length 18, since it would otherwise end at 16
    // letters. The cut class name keeps the six header bytes and six letters.
    const Case cases[] = {
        {"unknown class", ClassRecord(1, "CNoSuchClassAnywhere"), readAll, CArchiveException::badClass},
        {"class that cannot be made", ClassRecord(0xFFFF, "CFile"), readAll, CArchiveException::badClass},
        {"empty class name", ClassRecord(1, ""), readAll, CArchiveException::badClass},
        {"NUL in class name", ClassRecord(3, std::string("CArchiveTestNode\0x", 18)), readAll,
         CArchiveException::badClass},
        {"wrong class asked for", ClassRecord(1, "CArchiveTestVersioned"), readNodes,
         CArchiveException::badClass},
        {"reference past the objects read", Hex("0500"), readAll, CArchiveException::badIndex},
        {"class reference to nothing", Hex("0580"), readAll, CArchiveException::badIndex},
        {"class reference 0", Hex("0080"), readAll, CArchiveException::badIndex},
        {"class reference to an object", node + Hex("0280"), readAll, CArchiveException::badIndex},
        {"object reference to a class", node + Hex("0100"), readAll, CArchiveException::badIndex},
        {"big reference past the end", Hex("FF7F 00000100"), readAll, CArchiveException::badIndex},
        {"truncated tag", Hex("FF"), readAll, CArchiveException::endOfFile},
        {"truncated class name", ClassRecord(3, "CArchiveTestNode").substr(0, 12), readAll,
         CArchiveException::endOfFile},
        {"object where a class is expected", node + Hex("0200"),
         [](CArchive& ar) {
             delete ar.ReadObject(nullptr);
             ar.ReadClass();
         },
         CArchiveException::badIndex},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoadCause(c.bytes, c.read), c.cause) << c.label;
}

TEST_F(CArchiveTest, LengthsAndCountsAreCheckedBeforeAllocating) {
    // Each claims far more than the data holds; reading must fail at once, not allocate gigabytes.
    const std::string claims[] = {
        Hex("FF FE FF FF FF FF FE FF FF 7F") + "ab",
        Hex("FF FE FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF 7F"),
        Hex("FF FF FF FF FF FF 7F") + "abc",
        Hex("FF FE FF FF FF FF FF FF FF FF 00 00 00 00 00 00 00 01"),
    };
    // The claimed lengths are 0x7FFFFFFE, 0x7FFFFFFFFFFFFFFF, 0x7FFFFFFF and 0x0100000000000000,
    // covering the 32-bit and 64-bit forms, while at most three bytes follow.
    for (const std::string& bytes : claims) {
        CString text(_T("kept"));
        EXPECT_EQ(LoadCause(bytes, [&](CArchive& ar) { ar >> text; }), CArchiveException::endOfFile);
        // A failed read leaves the target string as it was.
        EXPECT_EQ(text, _T("kept"));
    }
    Load(Hex("01020304 05"), [](CArchive& ar) {
        BYTE by;
        ar >> by;
        EXPECT_EQ(ar.GetBytesLeft(), 4u);
        // Two items of two bytes are exactly the four left, so this must pass without an
        // exception.
        ar.CheckBytesLeft(2, 2);
        EXPECT_EQ(ArchiveCause([&] { ar.CheckBytesLeft(5, 1); }), CArchiveException::endOfFile);
        // 2^63 items of four bytes come to 2^65, which wraps to 0 in 64 bits. The check must not
        // be fooled by the wrapped product.
        EXPECT_EQ(ArchiveCause([&] { ar.CheckBytesLeft(0x8000000000000000ull, 4); }),
                  CArchiveException::endOfFile);
    });
}

TEST_F(CArchiveTest, TruncatedInputRaisesAndKeepsWhatWasRead) {
    CArchiveTestNode* a = NewNode(1, _T("корень"));
    // 300 letters need the 16-bit length, so some cuts fall inside that escape as well.
    CArchiveTestNode* b = NewNode(2, std::u16string(300, u'д').c_str());
    a->m_link = b;
    const std::string bytes = Store([&](CArchive& ar) {
        ar << LONG(42) << CString(_T("первая строка"));
        ar.WriteCount(0x12345);
        ar << a << b << 2.5 << CString(std::u16string_view(std::u16string(70000, u'z')));
    });
    // The two nodes written. Anything else found alive later was made by the reader.
    const std::set<CArchiveTestNode*> keep = CArchiveTestNode::Live();
    // Cuts at each byte through the first 700, where the short values lie, then in steps of 997
    // through the long text. The full length is never tried, so each round must fail.
    for (size_t length = 0; length < bytes.size(); length += (length < 700 ? 1 : 997)) {
        LONG number = -1;
        CString first(_T("unset"));
        DWORD_PTR count = 0;
        CObject* pa = nullptr;
        CObject* pb = nullptr;
        double d = 0;
        CString last(_T("unset"));
        const int cause = LoadCause(bytes.substr(0, length), [&](CArchive& ar) {
            ar >> number >> first;
            count = ar.ReadCount();
            ar >> pa >> pb >> d >> last;
        });
        EXPECT_EQ(cause, CArchiveException::endOfFile) << length;
        // Whatever was complete before the cut has its value; the rest is untouched.
        if (length >= 4) {
            EXPECT_EQ(number, 42) << length;
        }
        if (first != _T("unset")) {
            EXPECT_EQ(first, _T("первая строка")) << length;
        }
        // The last string ends with the input, so no shortened copy can hold it whole.
        EXPECT_EQ(last, _T("unset")) << length;
        // When the second read succeeded the first did too, and b was already read as the link of
        // a, so both ways lead to one object.
        if (pb != nullptr) {
            EXPECT_EQ(static_cast<CArchiveTestNode*>(pa)->m_link, pb);
        }
        // The count is either untouched or whole, never a part of its bytes.
        EXPECT_TRUE(count == 0 || count == 0x12345);
        // Objects cut short are deleted by the reader; only complete ones are left.
        for (auto it = CArchiveTestNode::Live().begin(); it != CArchiveTestNode::Live().end();) {
            if (keep.count(*it) != 0) {
                ++it;
                continue;
            }
            EXPECT_TRUE((*it)->m_complete) << length;
            delete *it;
            // The deletion changed the set and invalidated the iterator, so the walk starts again.
            it = CArchiveTestNode::Live().begin();
        }
    }
}

TEST_F(CArchiveTest, RandomlyDamagedInputNeverCrashes) {
    CArchiveTestNode* a = NewNode(1, _T("альфа"));
    CArchiveTestNode* b = NewNode(2, _T("beta"));
    a->m_link = b;
    b->m_link = a;
    CArchiveTestVersioned v;
    const std::string bytes = Store([&](CArchive& ar) {
        ar << a << &v << b << CString(_T("хвост")) << CStringA("tail");
        ar.WriteCount(3);
    });
    const std::set<CArchiveTestNode*> keep = CArchiveTestNode::Live();
    // A fixed seed makes each run damage the same bytes, so a failing round can be repeated.
    std::mt19937 random(20240611);
    for (int round = 0; round < 3000; ++round) {
        std::string damaged = bytes;
        // One to four bytes are overwritten; the positions may coincide.
        const int flips = 1 + int(random() % 4);
        for (int i = 0; i < flips; ++i)
            damaged[random() % damaged.size()] = char(random());
        // Declared outside the try block, so the objects read before an exception can still be
        // freed.
        std::vector<CObject*> read;
        try {
            Load(damaged, [&](CArchive& ar) {
                for (int i = 0; i < 3; ++i) {
                    CObject* p = nullptr;
                    ar >> p;
                    read.push_back(p);
                }
                CString s;
                CStringA sa;
                ar >> s >> sa;
                ar.ReadCount();
            });
        } catch (CException* e) {
            // Damaged data may be refused, but only with an archive exception; another kind would
            // mean that the damage got past the format checks.
            EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CArchiveException)))
                << e->GetRuntimeClass()->m_lpszClassName;
            e->Delete();
        }
        // Nodes link anywhere in damaged input: free every node read, by the tracker.
        for (CObject* p : read) {
            if (p != nullptr && !p->IsKindOf(RUNTIME_CLASS(CArchiveTestNode)))
                delete p;
        }
        for (auto it = CArchiveTestNode::Live().begin(); it != CArchiveTestNode::Live().end();) {
            if (keep.count(*it) == 0) {
                delete *it;
                it = CArchiveTestNode::Live().begin();
            } else {
                ++it;
            }
        }
    }
}

TEST_F(CArchiveTest, ModesRefuseTheWrongDirection) {
    CMemFile file;
    CArchive storing(&file, CArchive::store);
    BYTE by;
    try {
        storing >> by;
        // Reached only when the wrong direction was not refused.
        ADD_FAILURE();
    } catch (CArchiveException* e) {
        // The cause names the mode of the archive, not the attempted operation: reading from a
        // storing one gives writeOnly.
        EXPECT_EQ(e->m_cause, CArchiveException::writeOnly);
        e->Delete();
    }
    storing.Close();
    CArchive loading(&file, CArchive::load);
    try {
        loading << by;
        ADD_FAILURE();
    } catch (CArchiveException* e) {
        EXPECT_EQ(e->m_cause, CArchiveException::readOnly);
        e->Delete();
    }
    EXPECT_TRUE(loading.IsLoading());
    EXPECT_FALSE(loading.IsStoring());
    EXPECT_EQ(loading.GetFile(), &file);
}

TEST_F(CArchiveTest, RawBlocksPassTheBufferAndCloseGivesBackTheReadAhead) {
    // The pattern repeats every 256 bytes, so a block of 128 lost, doubled or swapped at a buffer
    // boundary would show.
    std::string block(1000, '\0');
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = char(i * 7);
    // The buffer is 128 bytes and the block 1000, so the block cannot fit in it. The values around
    // it must still come out in order.
    const std::string bytes = Store(
        [&](CArchive& ar) {
            ar << BYTE(1);
            ar.Write(block.data(), UINT(block.size()));
            ar << WORD(2);
            ar.Write(block.data(), 50);
        },
        128);
    EXPECT_EQ(bytes, Hex("01") + block + Hex("0200") + block.substr(0, 50));

    CMemFile file;
    file.Write(bytes.data(), UINT(bytes.size()));
    file.SeekToBegin();
    {
        CArchive ar(&file, CArchive::load, 128);
        BYTE by;
        WORD w;
        std::string big(1000, '\0');
        ar >> by;
        EXPECT_EQ(ar.Read(big.data(), 1000), 1000u);
        ar >> w;
        EXPECT_EQ(by, 1);
        EXPECT_EQ(big, block);
        EXPECT_EQ(w, 2);
        ar.Close();
    }
    // One byte, the block and a word make 1003. The archive may have read ahead into the last 50
    // bytes, and Close must move the file back to the first unread one.
    EXPECT_EQ(file.GetPosition(), 1003u);
    // Read gives what is there at the end; no exception.
    Load(Hex("0102"), [](CArchive& ar) {
        char buf[8];
        EXPECT_EQ(ar.Read(buf, 8), 2u);
        EXPECT_EQ(ar.Read(buf, 8), 0u);
    });
}

namespace {

// A file that fails after a number of bytes: writes report a full disk, reads past the limit a
// hardware fault.
class CFailingFile : public CMemFile {
public:
    explicit CFailingFile(ULONGLONG limit) : m_limit(limit) {}
    UINT Read(void* lpBuf, UINT nCount) override {
        // What is left of the limit, but no more than was asked for: with a limit of 5000 and 4096
        // done, a request for 4096 gets 904. The inner min keeps the unsigned subtraction from
        // wrapping when the limit is below what was done.
        const UINT allowed = UINT(std::min<ULONGLONG>(nCount, m_limit - std::min(m_limit, m_done)));
        // Raised only when nothing is left, so a request that crosses the limit first returns the
        // part before it. An empty request does not fail.
        if (allowed == 0 && nCount > 0)
            AfxThrowFileException(CFileException::hardIO, LONG(ERROR_READ_FAULT), _T("failing"));
        const UINT got = CMemFile::Read(lpBuf, allowed);
        m_done += got;
        return got;
    }
    void Write(const void* lpBuf, UINT nCount) override {
        const UINT allowed = UINT(std::min<ULONGLONG>(nCount, m_limit - std::min(m_limit, m_done)));
        // Unlike reading, a write that crosses the limit stores the part that fits and fails in
        // the same call, so the file ends exactly at the limit.
        CMemFile::Write(lpBuf, allowed);
        m_done += allowed;
        if (allowed < nCount)
            AfxThrowFileException(CFileException::diskFull, LONG(ERROR_DISK_FULL), _T("failing"));
    }
    // What reached the file, read past the failure.
    std::string Written() {
        std::string bytes(size_t(GetLength()), '\0');
        SeekToBegin();
        // Calls the base version directly, because the one above would stop at the limit.
        CMemFile::Read(bytes.data(), UINT(bytes.size()));
        return bytes;
    }
    void Rewind() {
        // The allowance starts afresh, whether it was used up by writing or by an earlier round of
        // reading.
        m_done = 0;
        SeekToBegin();
    }
    ULONGLONG m_limit;
    ULONGLONG m_done = 0;
};

} // namespace

TEST_F(CArchiveTest, FileFailuresReachTheCallerAndKeepTheBytesBefore) {
    // Each string takes 6 bytes of tag and length plus 6000 of text. With the number in front the
    // whole is 4 + 2 * 6006 = 12016 bytes, so the limits fall before and inside the number, inside
    // the first string and just before the last byte.
    const CString text(std::u16string_view(std::u16string(3000, u'ю')));
    const std::string full = Store([&](CArchive& ar) { ar << LONG(7) << text << text; });
    for (ULONGLONG limit :
         {ULONGLONG(0), ULONGLONG(3), ULONGLONG(4096), ULONGLONG(6000), ULONGLONG(full.size() - 1)}) {
        CFailingFile file(limit);
        int cause = -1;
        try {
            CArchive ar(&file, CArchive::store);
            ar << LONG(7) << text << text;
            // Must be inside the try block: bytes still in the buffer reach the file only now, so
            // a failure near the end may first show here.
            ar.Close();
        } catch (CFileException* e) {
            cause = e->m_cause;
            e->Delete();
        }
        EXPECT_EQ(cause, CFileException::diskFull) << limit;
        // The file holds exactly the bytes before the limit, with nothing missing, repeated or out
        // of order.
        EXPECT_EQ(file.Written(), full.substr(0, size_t(limit))) << limit;
    }

    // An archive dropped after its file failed does not throw from its destructor.
    {
        CFailingFile file(0);
        CArchive ar(&file, CArchive::store);
        // The four bytes are still in the buffer when the block ends, and the file takes none. An
        // exception leaving the destructor would end the program.
        ar << LONG(1);
    }

    // Reading: the values complete before the fault keep their values.
    CFailingFile file(full.size());
    file.Write(full.data(), UINT(full.size()));
    for (ULONGLONG limit : {ULONGLONG(2), ULONGLONG(4), ULONGLONG(5000)}) {
        file.m_limit = limit;
        file.Rewind();
        LONG number = 0;
        CString first(_T("unset"));
        int cause = -1;
        try {
            CArchive ar(&file, CArchive::load);
            ar >> number >> first;
        } catch (CFileException* e) {
            cause = e->m_cause;
            e->Delete();
        }
        EXPECT_EQ(cause, CFileException::hardIO) << limit;
        // The number takes the first four bytes, so a limit of 2 cuts it and the others do not.
        // The first string ends at 6010, beyond the largest limit, and so is never complete.
        EXPECT_EQ(number, limit >= 4 ? 7 : 0) << limit;
        EXPECT_EQ(first, _T("unset")) << limit;
    }
}
