#include "pelmarlib/config/XmlErrors.h"

#include "tests/pelmarlib/app/PelmarAppFixture.h"

#include <gtest/gtest.h>

TEST(XmlErrorList, TextFormat) {
    CXmlErrorList list;
    EXPECT_EQ(list.GetErrorString(FALSE), u"");
    list.AddErrorInfo(18909, u"B");
    list.AddErrorInfo(18908, u"");
    list.AddErrorInfo(12345, u"detail");
    // Title lines "(code) title", details on their own lines, no line feed at the end; an unknown
    // code has an empty title.
    EXPECT_EQ(list.GetErrorString(FALSE), u"(18909) XML: Неожаданый закрывающий тег\nB\n"
                                          u"(18908) XML: Неожиданый конец данных\n(12345) \ndetail");
    EXPECT_EQ(list.GetCount(), 3);
    list.GetErrorString(TRUE);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetErrorString(FALSE), u"");
}

namespace {
class XmlErrorReport : public PelmarAppFixture {};
} // namespace

// The collected messages are HTML: what an error quotes from a file is shown as text.
TEST_F(XmlErrorReport, QuotedDetailsAreTextInTheCollectedMessages) {
    CXmlErrorList list;
    list.AddErrorInfo(18909, u"<a href='command:1'>x</a> & <b>");
    list.Report();
    const CString shown = App().GetErrorMessage(TRUE);
    EXPECT_NE(shown.Find(u"&lt;a href='command:1'&gt;x&lt;/a&gt; &amp; &lt;b&gt;"), -1) << shown.ToUtf8();
    EXPECT_EQ(shown.Find(u"<a "), -1) << shown.ToUtf8();
}
