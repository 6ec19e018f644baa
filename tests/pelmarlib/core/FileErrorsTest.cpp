/*
 * Checks the messages built for failed file operations: the text with the path, followed by the
 * system error taken from the thread's last error. Each test therefore sets the last error
 * immediately before the call. With an application object present the message is also collected
 * there, and the fixture provides one; the last test runs without it.
 */
#include "pelmarlib/core/FileErrors.h"

#include <gtest/gtest.h>

#include "platform/base/sys/LastError.h"
#include "tests/pelmarlib/app/PelmarAppFixture.h"

namespace {

class FileErrorsTest : public PelmarAppFixture {
protected:
    void SetUp() override {
        PelmarAppFixture::SetUp();
        m_savedLanguage = platform::GetDefaultMessageLanguage();
        // The system's error texts become part of the messages, so their language is fixed here
        // instead of depending on the machine. TearDown puts the saved language back for other
        // tests.
        platform::SetDefaultMessageLanguage(MAKELANGID(LANG_RUSSIAN, SUBLANG_RUSSIAN_RUSSIA));
    }
    void TearDown() override {
        platform::SetDefaultMessageLanguage(m_savedLanguage);
        PelmarAppFixture::TearDown();
    }

    LANGID m_savedLanguage = 0;
};

// Builds the expected second half of a message from the same system text the code under test uses,
// so no wording of the platform is repeated in the tests.
CString CodeLine(DWORD code) {
    CString line;
    line.Format(u"\n\tКод ошибки: <b>%d</b>\n\t%s\r\n", code,
                platform::FormatSystemMessage(code).GetString());
    return line;
}

} // namespace

TEST_F(FileErrorsTest, OpenErrorNamesThePathAndTheSystemError) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    const CString line = AddFileOpenError(u"C:\\x.txt");
    EXPECT_EQ(line, CString(u"Ошибка открытия или создания файла <b>C:\\x.txt</b>") + CodeLine(2));
    EXPECT_EQ(App().GetErrorMessage(), line);
    // The same failure again adds nothing.
    SetLastError(ERROR_FILE_NOT_FOUND);
    AddFileOpenError(u"C:\\x.txt");
    EXPECT_EQ(App().GetErrorMessage(), line);

    SetLastError(ERROR_ACCESS_DENIED);
    // Access denied is system error 5, and the read error differs from the open error in its
    // wording as well.
    EXPECT_EQ(AddFileReadError(u"C:\\x.txt"), CString(u"Ошибка чтения файла <b>C:\\x.txt</b>") + CodeLine(5));
}

TEST_F(FileErrorsTest, ThePathGoesIntoTheMessageAsText) {
    struct Case {
        LPCWSTR path;
        LPCWSTR shown;
    } cases[] = {
        // Named as the desktop names files; a text that names no path stays as it is.
        {u"Z:\\tmp\\a'&b.txt", u"<b>/tmp/a'&amp;b.txt</b>"},
        {u"Z:\\tmp\\a<&>b.txt", u"<b>Z:\\tmp\\a&lt;&amp;&gt;b.txt</b>"},
        {u"Z:\\tmp\\<script>x</script>", u"<b>Z:\\tmp\\&lt;script&gt;x&lt;/script&gt;</b>"},
        // Inserted once: a "{file}" in the path is not replaced again.
        {u"Z:\\{file}.txt", u"<b>/{file}.txt</b>"},
        {u" Z:\\lead space", u"<b> Z:\\lead space</b>"},
    };
    for (const Case& c : cases) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        const CString line = AddFileOpenError(c.path);
        // Only the path part is searched for, because the system error follows it in the same
        // line.
        EXPECT_NE(line.Find(c.shown), -1) << line;
        EXPECT_EQ(line.Find(u"<script>"), -1);
    }
}

TEST(FileErrorsWithoutAppTest, GivesTheMessageWithoutCollectingIt) {
    // Makes sure that no application object is left over from another test. Without one, the
    // message also comes back without the error code part.
    ASSERT_EQ(g_pThisAPP, nullptr);
    SetLastError(ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(AddFileReadError(u"Z:\\a&b"), CString(u"Ошибка чтения файла <b>/a&amp;b</b>"));
}
