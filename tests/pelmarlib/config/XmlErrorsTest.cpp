#include "pelmarlib/config/XmlErrors.h"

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
