#include "pelmarlib/app/PelmarApp.h"

#include "platform/base/sys/LastError.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tests/pelmarlib/app/PelmarAppFixture.h"

namespace {

class PelmarAppErrorsTest : public PelmarAppFixture {
protected:
    void SetUp() override {
        PelmarAppFixture::SetUp();
        m_savedLanguage = platform::GetDefaultMessageLanguage();
        platform::SetDefaultMessageLanguage(MAKELANGID(LANG_RUSSIAN, SUBLANG_RUSSIAN_RUSSIA));
    }
    void TearDown() override {
        platform::SetDefaultMessageLanguage(m_savedLanguage);
        PelmarAppFixture::TearDown();
    }

    LANGID m_savedLanguage = 0;
};

CString Repeat(TCHAR ch, int count) {
    return CString(ch, count);
}

} // namespace

TEST_F(PelmarAppErrorsTest, MessagesAreCollectedOnceInLines) {
    EXPECT_FALSE(App().HasErrors());
    EXPECT_EQ(App().AddErrorMessage(u"Первая", 0), u"Первая");
    EXPECT_EQ(App().AddErrorMessage(u"Вторая", 0), u"Вторая");
    // The same text again is returned but not collected again.
    EXPECT_EQ(App().AddErrorMessage(u"Первая", 0), u"Первая");
    EXPECT_TRUE(App().HasErrors());
    EXPECT_EQ(App().GetErrorMessage(), u"Первая\nВторая");

    // Taking with clear empties the text and the memory of what was seen.
    EXPECT_EQ(App().GetErrorMessage(TRUE), u"Первая\nВторая");
    EXPECT_FALSE(App().HasErrors());
    App().AddErrorMessage(u"Первая", 0);
    EXPECT_EQ(App().GetErrorMessage(), u"Первая");
    App().ClearErrors();
    App().AddErrorMessage(u"Вторая", 0);
    EXPECT_EQ(App().GetErrorMessage(), u"Вторая");
}

TEST_F(PelmarAppErrorsTest, ASystemErrorAddsTheCodeAndItsText) {
    const CString withCode = App().AddErrorMessage(u"Нет доступа к файлу", ERROR_ACCESS_DENIED);
    EXPECT_EQ(withCode, u"Нет доступа к файлу\n\tКод ошибки: <b>5</b>\n\tОтказано в доступе.\r\n");
    // The code line changes the CRC: the bare text is a message of its own.
    App().AddErrorMessage(u"Нет доступа к файлу", 0);
    App().AddErrorMessage(u"Нет доступа к файлу", ERROR_ACCESS_DENIED);
    EXPECT_EQ(App().GetErrorMessage(), withCode + u"\nНет доступа к файлу");

    // The line is translated, and entered in the dictionary when missing.
    CString value;
    ASSERT_TRUE(App().GetDictionary()->Lookup(u"\tКод ошибки: <b>%d</b>\n\t%s", value));
    App().MapString(u"\tКод ошибки: <b>%d</b>\n\t%s", u"\tCode <b>%d</b>: %s");
    EXPECT_EQ(App().AddErrorMessage(u"x", 2), u"x\n\tCode <b>2</b>: Не удается найти указанный файл.\r\n");
    // A code without a system text still gets its line.
    EXPECT_EQ(App().AddErrorMessage(u"y", 0x7654321), u"y\n\tCode <b>124076833</b>: ");
    // A translated format with other specifiers prints them as text instead of reading past the values.
    App().MapString(u"\tКод ошибки: <b>%d</b>\n\t%s", u" %s %d %s");
    EXPECT_EQ(App().AddErrorMessage(u"z", 5), u"z\n %s %d %s");
}

TEST_F(PelmarAppErrorsTest, TheCollectionStopsGrowingPast1024Characters) {
    App().AddErrorMessage(Repeat(u'a', 1000), 0);
    const CString hundred = Repeat(u'b', 100);
    App().AddErrorMessage(hundred, 0);
    EXPECT_EQ(App().GetErrorMessage().GetLength(), 1101);

    // Not appended, yet remembered: adding it again changes nothing, even after room is made...
    EXPECT_EQ(App().AddErrorMessage(u"late", 0), u"late");
    EXPECT_EQ(App().GetErrorMessage().GetLength(), 1101);
    // ...until the collection is cleared.
    App().ClearErrors();
    App().AddErrorMessage(u"late", 0);
    EXPECT_EQ(App().GetErrorMessage(), u"late");

    // Exactly 1024 characters still take one more message.
    App().ClearErrors();
    App().AddErrorMessage(Repeat(u'c', 1024), 0);
    App().AddErrorMessage(u"d", 0);
    App().AddErrorMessage(u"e", 0);
    EXPECT_EQ(App().GetErrorMessage(), Repeat(u'c', 1024) + u"\nd");
}

TEST_F(PelmarAppErrorsTest, ThreadsAddMessagesSafely) {
    constexpr int kThreads = 4;
    constexpr int kMessages = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this] {
            for (int i = 0; i < kMessages; ++i) {
                CString text;
                text.Format(u"m%d", i);
                // Every thread adds the same texts; a code also reaches the dictionary.
                App().AddErrorMessage(text, i % 5 == 0 ? ERROR_FILE_NOT_FOUND : 0);
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    const CString collected = App().GetErrorMessage();
    int lines = 1;
    for (int i = 0; i < collected.GetLength(); ++i)
        lines += collected[i] == u'\n' ? 1 : 0;
    // Each message once; the ten with a code bring three line feeds of their own.
    EXPECT_EQ(lines, kMessages + 10 * 3);
}

TEST_F(PelmarAppErrorsTest, ShowingWithoutWindowsKeepsTheMessages) {
    App().ShowErrorIfHas();
    App().AddErrorMessage(u"Ошибка", 0);
    App().ShowErrorIfHas();
    EXPECT_EQ(App().GetErrorMessage(), u"Ошибка");
}
