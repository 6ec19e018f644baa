/*
 * Turns objects and raw bytes into Base64 text and back, and checks which texts are turned down.
 * Pack writes a class record and then what Serialize stores; Unpack gives a new object only if the
 * recorded class is the expected one or derived from it, otherwise null. Sample, derived and
 * unrelated classes try both sides of that check, and Record builds class records by hand for
 * payloads of the test's choice. PackUUE and UnpackUUE do the same for plain buffers.
 */
#include "pelmarlib/core/Pack.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "pelmarlib/core/Base64.h"
#include "platform/base/archive/CArchive.h"
#include "platform/base/object/CObject.h"

class CPackTestSample : public CObject {
    DECLARE_SERIAL(CPackTestSample)
public:
    CString m_name;
    LONG m_n = 0;
    // The archive holds no field names, so loading has to follow the order of storing.
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring())
            ar << m_name << m_n;
        else
            ar >> m_name >> m_n;
    }
};
// The schema number 1 and the class name become part of the packed bytes, so changing either
// breaks the bytes expected below.
IMPLEMENT_SERIAL(CPackTestSample, CObject, 1)

class CPackTestDerived : public CPackTestSample {
    DECLARE_SERIAL(CPackTestDerived)
public:
    LONG m_extra = 0;
    void Serialize(CArchive& ar) override {
        CPackTestSample::Serialize(ar);
        if (ar.IsStoring())
            ar << m_extra;
        else
            ar >> m_extra;
    }
};
IMPLEMENT_SERIAL(CPackTestDerived, CPackTestSample, 1)

class CPackTestOther : public CObject {
    DECLARE_SERIAL(CPackTestOther)
public:
    void Serialize(CArchive&) override {}
};
IMPLEMENT_SERIAL(CPackTestOther, CObject, 1)

namespace {

std::vector<BYTE> Bytes(const std::string& s) {
    return std::vector<BYTE>(s.begin(), s.end());
}

// Base64 of a class record naming the class, then the given payload.
CString Record(const std::string& className, const std::string& payload) {
    // The explicit 4 keeps the zero byte, at which a plain literal would end. The name length
    // takes two bytes, low byte first, and only the low one is filled, so names must stay under
    // 256 characters.
    std::string bytes("\xFF\xFF\x01\x00", 4);
    bytes += static_cast<char>(className.size());
    bytes += '\0';
    bytes += className + payload;
    return Base64Encode(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
}

// The result owns the object. The cast is unchecked, so T must fit the class the text really
// holds: a pClass naming the base does not prove a derived T.
template <class T> std::unique_ptr<T> UnpackAs(LPCTSTR text, const CRuntimeClass* pClass) {
    return std::unique_ptr<T>(static_cast<T*>(Unpack(text, pClass)));
}

} // namespace

TEST(PackTest, PacksTheClassRecordAndTheObject) {
    CPackTestSample sample;
    sample.m_name = u"ab";
    sample.m_n = 5;
    CString text = Pack(&sample);
    // 21 bytes of class record, 4 of string header, 4 for two UTF-16 characters and 4 for the
    // number make 33. The literal is split before C and a because both would be read as further
    // hex digits of the escape.
    std::string expected("\xFF\xFF\x01\x00\x0F\x00"
                         "CPackTestSample"
                         "\xFF\xFE\xFF\x02"
                         "a\0b\0"
                         "\x05\0\0\0",
                         33);
    EXPECT_EQ(Base64Decode(text), Bytes(expected));
    EXPECT_EQ(CString(PackA(&sample)), text);

    auto back = UnpackAs<CPackTestSample>(text, RUNTIME_CLASS(CPackTestSample));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetRuntimeClass(), RUNTIME_CLASS(CPackTestSample));
    EXPECT_EQ(back->m_name, CString(u"ab"));
    EXPECT_EQ(back->m_n, 5);
}

TEST(PackTest, UnpackAcceptsOnlyTheExpectedClassOrOneDerivedFromIt) {
    CPackTestDerived derived;
    derived.m_name = u"Пункт";
    derived.m_extra = 7;
    CString text = Pack(&derived);

    auto asBase = UnpackAs<CPackTestDerived>(text, RUNTIME_CLASS(CPackTestSample));
    ASSERT_NE(asBase, nullptr);
    EXPECT_EQ(asBase->GetRuntimeClass(), RUNTIME_CLASS(CPackTestDerived));
    EXPECT_EQ(asBase->m_name, CString(u"Пункт"));
    EXPECT_EQ(asBase->m_extra, 7);

    EXPECT_EQ(Unpack(text, RUNTIME_CLASS(CPackTestOther)), nullptr);
    CPackTestSample base;
    EXPECT_EQ(Unpack(Pack(&base), RUNTIME_CLASS(CPackTestDerived)), nullptr);
    // No class from the caller, no object: the data does not choose.
    EXPECT_EQ(Unpack(text, nullptr), nullptr);
    EXPECT_EQ(UnpackA(PackA(&derived), nullptr), nullptr);
}

TEST(PackTest, DamagedOrEmptyTextGivesNull) {
    CPackTestSample sample;
    sample.m_name = u"a fairly long name to cut in the middle";
    // The object takes 107 bytes, or 146 characters with one line break. Half of that, 73, carries
    // 54 whole bytes, past the 21 of the class record, so the cut falls inside the name.
    CString text = Pack(&sample);
    struct Case {
        const char* name;
        CString text;
    } cases[] = {
        {"empty", CString()},
        {"no alphabet", CString(u"@@@@ !!")},
        {"cut short", text.Left(text.GetLength() / 2)},
        {"class record only", Record("CPackTestSample", "")},
        {"unknown class", Record("CNoSuchPackClass", "")},
        {"huge string length", Record("CPackTestSample", std::string("\xFF\xFE\xFF\xFF\xFF\xFF\xFF\xFF", 8))},
        {"huge 64-bit length",
         Record("CPackTestSample",
                std::string("\xFF\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 15))},
        {"null object", CString(u"AAA=")},
        {"back reference", CString(u"AYA=")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Unpack(c.text, RUNTIME_CLASS(CPackTestSample)), nullptr) << c.name;
        EXPECT_EQ(UnpackA(CStringA(c.text), RUNTIME_CLASS(CPackTestSample)), nullptr) << c.name;
    }
    EXPECT_EQ(Unpack(nullptr, RUNTIME_CLASS(CPackTestSample)), nullptr);
    EXPECT_EQ(UnpackA(nullptr, RUNTIME_CLASS(CPackTestSample)), nullptr);
}

TEST(PackTest, RandomBytesAfterAClassRecordNeverCrash) {
    // The fixed seed repeats the sequence, so a failing round can be run again. Null and an object
    // are both accepted; only an object of the wrong class fails.
    std::mt19937 gen(57);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> length(0, 40);
    for (int i = 0; i < 500; ++i) {
        std::string payload;
        for (int n = length(gen); n > 0; --n)
            payload += static_cast<char>(byte(gen));
        std::unique_ptr<CObject> p(
            Unpack(Record("CPackTestSample", payload), RUNTIME_CLASS(CPackTestSample)));
        if (p) {
            EXPECT_TRUE(p->IsKindOf(RUNTIME_CLASS(CPackTestSample)));
        }
    }
}

TEST(PackTest, PackedTextBreaksLinesAndUnpackSkipsThem) {
    CPackTestSample sample;
    sample.m_name = CString(u'x', 200);
    CString text = Pack(&sample);
    EXPECT_EQ(text.Find(u"\r\n"), 76);
    CString spaced = text;
    spaced.Replace(u"\r\n", u" \r\n\t");
    auto back = UnpackAs<CPackTestSample>(spaced, RUNTIME_CLASS(CPackTestSample));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_name, sample.m_name);
}

TEST(PackTest, ByteBuffersPackInLinesOf76Characters) {
    const std::string line1 = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4";
    const std::string line2 = "OTo7PD0+P0BBQkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5fYGFiY2RlZmdoaWprbG1ub3Bx";
    // A line holds 57 bytes as 76 characters, three bytes to four. A full line gets its break even
    // when nothing follows, so 57 bytes end in a break and the 58th adds OQ== without one.
    struct Case {
        int count;
        std::string text;
    } cases[] = {
        {0, ""},
        {1, "AA=="},
        {57, line1 + "\r\n"},
        {58, line1 + "\r\nOQ=="},
        {114, line1 + "\r\n" + line2 + "\r\n"},
    };
    std::vector<BYTE> bytes(114);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<BYTE>(i);
    for (const Case& c : cases) {
        CString text = PackUUE(bytes.data(), c.count);
        EXPECT_EQ(text, CString(c.text.c_str())) << c.count;
        // Starts at -1 so that a count of 0 shows it was really written.
        int count = -1;
        std::unique_ptr<BYTE[]> back(UnpackUUE(text, count));
        if (c.count == 0) {
            EXPECT_EQ(back, nullptr);
            EXPECT_EQ(count, 0);
            continue;
        }
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(count, c.count);
        EXPECT_EQ(std::vector<BYTE>(back.get(), back.get() + count),
                  std::vector<BYTE>(bytes.begin(), bytes.begin() + c.count));
    }
    EXPECT_EQ(PackUUE(nullptr, 5), CString());
    EXPECT_EQ(PackUUE(bytes.data(), -1), CString());

    int count = -1;
    // Text without Base64 characters gives an array of no bytes, so callers must look at count as
    // well as the pointer, and still delete the array.
    std::unique_ptr<BYTE[]> none(UnpackUUE(u"!!\r\n", count));
    EXPECT_NE(none, nullptr) << "only an empty text gives null";
    EXPECT_EQ(count, 0);
}
