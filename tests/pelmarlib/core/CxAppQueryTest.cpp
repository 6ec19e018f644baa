/*
 * Covers text commands of the form verb, colon, arguments: how special characters are escaped, how
 * the verb is split off, and how registered processors receive the rest. Most tests run inside the
 * application fixture, because tokens are registered and queries sent through the application
 * object. The last one runs without it and shows what happens when there is none.
 */
#include "pelmarlib/core/CxAppQuery.h"

#include "pelmarlib/app/PelmarApp.h"

#include <gtest/gtest.h>

#include "tests/pelmarlib/app/PelmarAppFixture.h"

namespace {

using CxAppQueryTest = PelmarAppFixture;

TEST_F(CxAppQueryTest, EscapingRoundTrip) {
    // Escaping writes '#' as "#0", ':' as "#1" and ',' as "#2", so an escaped argument holds no
    // bare colon or comma.
    struct {
        const char16_t* plain;
        const char16_t* safe;
    } const cases[] = {
        {u"a:b,c#d", u"a#1b#2c#0d"},
        {u"#1", u"#01"}, // an escaped text escapes again and comes back as itself
        {u"::", u"#1#1"},
        {u"", u""},
        {u"Дневник", u"Дневник"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CxAppQuery::SafeString(CxString(c.plain)), c.safe);
        EXPECT_EQ(CxAppQuery::UnsafeString(CxString(c.safe)), c.plain);
    }
    // "#0" becomes '#' and the '1' after it is plain text. Replacing the codes one after another
    // could read the new "#1" as a code again.
    EXPECT_EQ(CxAppQuery::UnsafeString(CxString(u"#01")), u"#1"); // never ":"
}

TEST_F(CxAppQueryTest, GetCommandSplitsOffTheVerb) {
    CString sVerb;
    UINT nToken = 0;
    const CString sQuery(u"opendoc:CErrorConsole:x#1y");
    LPCWSTR pszRest = CxAppQuery::GetCommand(sQuery.GetString(), sVerb, &nToken);
    EXPECT_EQ(sVerb, u"opendoc");
    EXPECT_EQ(nToken, tokenOpendoc);
    EXPECT_EQ(CString(pszRest), u"CErrorConsole:x#1y"); // arguments stay escaped
    // "opendoc:" is 8 characters long. The rest points into the query's own buffer, so it is valid
    // only as long as that string is.
    EXPECT_EQ(pszRest, sQuery.GetString() + 8);

    const CString sBare(u"nocolon");
    pszRest = CxAppQuery::GetCommand(sBare.GetString(), sVerb, &nToken);
    EXPECT_EQ(sVerb, u"nocolon");
    EXPECT_EQ(*pszRest, u'\0');
    // Without a colon the rest is the terminating zero of the query, not a null pointer, so it can
    // be read as empty text.
    EXPECT_EQ(pszRest, sBare.GetString() + sBare.GetLength());
    EXPECT_EQ(nToken, static_cast<UINT>(-1));

    // An escaped colon does not end the verb: the split comes first, then the verb alone is
    // unescaped. The token pointer may be null.
    CxAppQuery::GetCommand(u"a#1b:rest", sVerb, nullptr);
    EXPECT_EQ(sVerb, u"a:b");
}

// Records its calls and answers a fixed result.
class Processor : public CxAppQuery {
public:
    Processor(CString& log, LPCWSTR pszName, AQR result) : m_log(log), m_sName(pszName), m_result(result) {}
    using CxAppQuery::RegisterAppQueryProcessor;
    using CxAppQuery::UnregisterAppQueryProcessor;
    AQR ProcessAppQuery(UINT, LPCWSTR, LPCWSTR& pszArguments, AQED*) override {
        m_log += m_sName;
        m_log += u'(';
        m_log += pszArguments;
        m_log += u')';
        return m_result;
    }
    CString& m_log;
    CString m_sName;
    AQR m_result;
};

TEST_F(CxAppQueryTest, ProcessorsRegisterOnceAndLeaveWhenDestroyed) {
    CString log;
    const UINT nVerb = App().RegisterToken(u"probe");
    {
        Processor p(log, u"P", CxAppQuery::aqrHandled);
        EXPECT_FALSE(p.IsAppQueryRegistered());
        p.RegisterAppQueryProcessor(nVerb, 5);
        const UINT nHandle = p.GetAppQueryHandle();
        p.RegisterAppQueryProcessor(nVerb, 5); // already registered: nothing happens
        // The unchanged handle and the single "P(1)" below show that the second registration added
        // nothing.
        EXPECT_EQ(p.GetAppQueryHandle(), nHandle);
        EXPECT_EQ(App().OnAppQuery(u"probe:1"), 1);
        EXPECT_EQ(log, u"P(1)");
    }
    // The destroyed processor has left the application, so the query returns 0 and the log stays
    // as it was.
    EXPECT_EQ(App().OnAppQuery(u"probe:2"), 0);
    EXPECT_EQ(log, u"P(1)");
}

TEST(CxAppQueryNoAppTest, RegisteringBeforeTheApplicationDoesNothing) {
    // This test is a plain TEST, as the fixture would supply an application and defeat its
    // purpose.
    ASSERT_EQ(g_pThisAPP, nullptr);
    CString log;
    Processor p(log, u"P", CxAppQuery::aqrHandled);
    p.RegisterAppQueryProcessor(7, 1);
    EXPECT_FALSE(p.IsAppQueryRegistered());
    CString sVerb;
    UINT nToken = 0;
    CxAppQuery::GetCommand(u"x:y", sVerb, &nToken);
    // The token is overwritten with -1, not left at its starting 0.
    EXPECT_EQ(nToken, static_cast<UINT>(-1));
}

} // namespace
