#include "pelmarlib/config/CXMLSign.h"

#include "tests/pelmarlib/app/PelmarAppFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

CString Canonical(LPCTSTR pszXML) {
    CXMLSign sign;
    EXPECT_EQ(sign.CalcSign(pszXML).GetLength(), 64) << CString(pszXML).ToUtf8();
    return sign.GetCanonical();
}

TEST(CXMLSign, CanonicalFormEquivalences) {
    // Case, attribute order, quotes, blanks around texts and values, the wrapper and the signature
    // element make no difference.
    const char16_t* same[] = {
        u"<A B='1' C='2'>t</A>",
        u"<a  c='2' b='1'> t </a>",
        u"<A C=\"2\" B=\" 1 \">\n\tt\n</A>",
        u"<?xml version='1.0'?><XML><A B='1' C='2'>t</A></XML>",
        u"<A B='1' C='2'>t<XMLSIGN Sign='old' SignDate='2020-01-01'/></A>",
        u"<A B='1' C='2'><xmlsign sign='x'>inside</xmlsign>t</A>",
    };
    for (LPCTSTR xml : same)
        EXPECT_EQ(Canonical(xml), u"<A B='1' C='2'>t</A>") << CString(xml).ToUtf8();

    EXPECT_EQ(Canonical(u"<XML><A/></XML>"), u"<A></A>");
    EXPECT_EQ(Canonical(u"<R V='a#3b' W='x<y' Z=' x '/>"), u"<R V='a#3b' W='x#1y' Z='x'></R>");
    // Only the signature element is left out: a text after it counts.
    EXPECT_EQ(Canonical(u"<R><XMLSIGN Sign='s'/>tail<B/></R>"), u"<R>tail<B></B></R>");
    // Elements inside the signature element count too.
    EXPECT_EQ(Canonical(u"<R><XMLSIGN Sign='s'><B/></XMLSIGN></R>"), u"<R><B></B></R>");
}

TEST(CXMLSign, DigestDiffersWhenContentDiffers) {
    CXMLSign sign;
    const CString base = sign.CalcSign(u"<A B='1'><C/>t</A>", u"k");
    const char16_t* different[] = {
        u"<A B='1'><C/>u</A>",       // text
        u"<A B='1'>t<C/></A>",       // order
        u"<A B='2'><C/>t</A>",       // value
        u"<A B='1' D=''><C/>t</A>",  // an attribute more
        u"<A B='1'><D/>t</A>",       // a name
        u"<A B='1'><C/>t</A><?pi?>", // (same: an instruction after the root is not content)
    };
    for (int i = 0; i < 5; ++i)
        EXPECT_NE(sign.CalcSign(different[i], u"k"), base) << CString(different[i]).ToUtf8();
    EXPECT_EQ(sign.CalcSign(different[5], u"k"), base);
    EXPECT_NE(sign.CalcSign(u"<A B='1'><C/>t</A>", u"other key"), base);
}

TEST(CXMLSign, FixedDigestVectors) {
    // SHA-256 over the UTF-16LE units of the canonical text followed by the key.
    CXMLSign sign;
    EXPECT_EQ(sign.CalcSign(u"<a c='2' b='1'> t </a>", u"test-key"),
              u"2d0946c3f95372b1bb4fd51be3e3b6fc491696c01ef02d21607bc0396b995a97");
    EXPECT_EQ(sign.CalcSign(u"<A B='1' C='2'>t</A>"),
              u"9ea7ebcd4a3e5ddf2fc934f454fd433041e556d0bfbb613bf479e3716f047ab0");
    EXPECT_EQ(sign.CalcSign(u"<r><ж>ё</ж></r>", u"test-key"),
              u"a75943fa3f40bc5f2828dfd11ce4ec63a85ce66102728e4346dbd3fba40abfd6");
}

class CXMLSignApp : public PelmarAppFixture {};

TEST_F(CXMLSignApp, SignAndCheck) {
    CXMLSign sign;
    const CString signedXml = sign.SignXML(u"<cfg  b='2' a='1'> text </cfg>", u"test-key");
    ASSERT_TRUE(signedXml.Find(u"<XML><CFG A='1' B='2'>text</CFG><XMLSIGN SignDate='") == 0)
        << signedXml.ToUtf8();

    CXMLSign check;
    EXPECT_FALSE(check.CheckSign(signedXml, u"test-key"));
    ASSERT_TRUE(check.CalcSign(signedXml).GetLength() == 64);
    const CString date = check.GetSignDate();
    ASSERT_EQ(date.GetLength(), 10);
    EXPECT_TRUE(check.CheckSign(signedXml, CString(u"test-key") + date));
    EXPECT_FALSE(check.CheckSign(signedXml, CString(u"wrong-key") + date));

    // A changed value, or the signature removed, does not verify.
    CString tampered = signedXml;
    tampered.Replace(u"A='1'", u"A='3'");
    EXPECT_FALSE(check.CheckSign(tampered, CString(u"test-key") + date));
    // Each document starts fresh: no signature of an earlier one is remembered.
    EXPECT_FALSE(check.CheckSign(u"<CFG A='1' B='2'>text</CFG>", CString(u"test-key") + date));
    EXPECT_EQ(check.GetSignRead(), u"");
    EXPECT_FALSE(App().HasErrors());
}

TEST_F(CXMLSignApp, UnreadableTextHasNoDigest) {
    CXMLSign sign;
    EXPECT_EQ(sign.CalcSign(u"<A><B></A>", u"k"), u"");
    EXPECT_TRUE(App().HasErrors()); // reported to the user
    EXPECT_EQ(sign.SignXML(u"<A>", u"k"), u"");
    // A valid signature followed by damage is not accepted.
    const CString good = sign.SignXML(u"<A/>", u"k");
    ASSERT_FALSE(good.IsEmpty());
    CXMLSign probe;
    probe.CalcSign(good);
    const CString appended = CString(u"k") + probe.GetSignDate();
    EXPECT_TRUE(sign.CheckSign(good, appended));
    EXPECT_FALSE(sign.CheckSign(good + u"<B>", appended));
    EXPECT_FALSE(sign.CheckSign(good.Left(good.GetLength() - 3), appended));
}

TEST(CXMLSignKey, FromTheEnvironment) {
    ::setenv("TANDOR2_SIGN_KEY", "ключ-теста", 1);
    CString key;
    EXPECT_TRUE(LoadSigningKey(key));
    EXPECT_EQ(key, u"ключ-теста");
    ::unsetenv("TANDOR2_SIGN_KEY");
}

} // namespace
