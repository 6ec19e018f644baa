#include "pelmarlib/core/CvLog.h"

#include "platform/base/sys/LastError.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A log provider that writes "handle:title/text/status;" lines into a string.
class StringLog : public CvSysLog {
public:
    explicit StringLog(std::u16string& out) : m_out(out) {}
    void Log(int nHandle, LPCWSTR pszTitle, LPCWSTR pszText, int nStatus) override {
        m_out += std::u16string(1, char16_t(u'0' + nHandle)) + u":" + pszTitle + u"/" + pszText + u"/" +
                 std::u16string(1, char16_t(u'0' + nStatus)) + u";";
    }
    int Open(LPCWSTR pszTitle, LPCWSTR pszText) override {
        Log(++m_nGroups, pszTitle, pszText, 0);
        return m_nGroups;
    }
    std::u16string& m_out;
    int m_nGroups = 0;
};

class Provider : public CvSR_ObjectContainer {
public:
    Provider() { CvSR_Registrator::RegisterObject(this, vsrgLogProviders); }
    CvBaseClass* OnCreateContainer() override { return new StringLog(m_out); }
    std::u16string m_out;
};

TEST(CvLogTest, WithoutAProviderLoggingIsSilent) {
    ::SetLastError(0);
    CvLog log(u"t", u"x");
    // A provider registered after the log was opened is not written to: the log holds no group.
    Provider late;
    log.Log(u"a", u"b", 1);
    CvLogRef ref(&log);
    ref.Log(u"a", u"b", 1);
    CvLogRef none(nullptr);
    none.Log(u"a", u"b", 1);
    {
        CvLog copy(log);
        copy.Log(u"c", u"d", 2);
    }
    EXPECT_EQ(late.m_out, u"");
    EXPECT_EQ(late.Get(), nullptr); // nothing made a log object
    EXPECT_EQ(::GetLastError(), 0u);
}

TEST(CvLogTest, LogsGoThroughTheFirstProvider) {
    Provider provider;
    Provider second;
    {
        CvLog log(u"Check", u"start");
        log.Log(u"row", u"bad", 2);
        {
            // A copy writes into the same group and keeps the provider's object alive.
            CvLog copy(log);
            CvLogRef(&copy).Log(u"ref", u"ok", 1);
        }
        EXPECT_NE(provider.Get(), nullptr);
        CvLog other(u"Other", u"go");
    }
    EXPECT_EQ(provider.m_out, u"1:Check/start/0;1:row/bad/2;1:ref/ok/1;2:Other/go/0;");
    EXPECT_EQ(second.m_out, u"");
    // The last log released the provider's object.
    EXPECT_EQ(provider.Get(), nullptr);
}

} // namespace
