#include "pelmarlib/app/PelmarApp.h"

#include "pelmarlib/core/CxString.h"
#include "pelmarlib/core/Escaping.h"
#include "platform/base/crt/Locale.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/pelmarlib/app/PelmarAppFixture.h"

TEST(PelmarAppLifetimeTest, TheGlobalPointerLivesWithTheObject) {
    ASSERT_EQ(g_pThisAPP, nullptr);
    {
        CPelmarApp app;
        EXPECT_EQ(g_pThisAPP, &app);
        // The run-time library's locale is the user's default, named by language, country and
        // ANSI code page.
        EXPECT_EQ(std::u16string(_wsetlocale(LC_ALL, nullptr)), u"Russian_Russia.1251");
    }
    EXPECT_EQ(g_pThisAPP, nullptr);
    platform::ResetCrtLocale();
}

TEST(PelmarAppLifetimeTest, CoreFindsTheDictionaryOnlyWhileTheObjectLives) {
    {
        CPelmarApp app;
        app.MapString(u"Имя", u"Name");
        EXPECT_EQ(CxString().TranslateHTML(u"<td>`Имя`</td>"), u"<td>Name</td>");
    }
    // Without the application a text stands for itself and nothing is reached.
    EXPECT_EQ(CxString().TranslateHTML(u"<td>`Имя`</td>"), u"<td>Имя</td>");
    EXPECT_EQ(CxString(u"old").LoadHTML(61197), u"");
    platform::ResetCrtLocale();
}

using PelmarAppSeamTest = PelmarAppFixture;

TEST_F(PelmarAppSeamTest, AMissingHtmlResourceGivesOneTranslatedMessage) {
    App().MapString(u"Ресурс HTML с кодом {id} не найден", u"HTML resource {id} not found");
    EXPECT_EQ(CxString(u"old").LoadHTML(61199), u"");
    EXPECT_EQ(App().GetErrorMessage(TRUE), u"HTML resource 61199 not found");

    // Untranslated, the message is the program's own text, and the text joins the dictionary.
    App().ClearDictionary();
    EXPECT_EQ(CxString().LoadHTML(61198), u"");
    EXPECT_EQ(App().GetErrorMessage(), u"Ресурс HTML с кодом 61198 не найден");
    CString value;
    EXPECT_TRUE(App().GetDictionary()->Lookup(u"Ресурс HTML с кодом {id} не найден", value));
}

TEST_F(PelmarAppSeamTest, ADamagedItemIsCollectedTranslated) {
    App().MapString(u"Строка данных подлежащая распаковке испорченна...", u"The data string is damaged");
    LPCTSTR pos = u"{ab$1";
    EXPECT_EQ(UnSafeString(pos), u"ab");
    LPCTSTR again = u"{cd$2";
    UnSafeString(again);
    // The same message twice is collected once.
    EXPECT_EQ(App().GetErrorMessage(), u"The data string is damaged");
}

TEST_F(PelmarAppSeamTest, TheExecutableNameHasNoFolderOrExtension) {
    EXPECT_EQ(CString(App().GetExeName()), u"pelmarlib_tests");
    EXPECT_EQ(App().GetAppString(0), u"");
}
