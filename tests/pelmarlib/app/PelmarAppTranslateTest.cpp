/*
 * Exercises the application's translation dictionary: lookups that can add a missing text, loading
 * and copying the whole map, the markup, key, XML and string resource calls that rest on the
 * lookup, and the cached language. The map is keyed by the full text, including the context after
 * a tilde, while values entered by a lookup or by SetDictionary have that context cut off. Tests
 * plant translations with MapString and read the same map back through GetDictionary. The counts
 * they check assume that the fixture hands over an application whose dictionary is empty.
 */
#include "pelmarlib/app/PelmarApp.h"

#include "platform/base/res/ResourceRegistry.h"
#include "platform/base/res/StringTable.h"
#include "platform/base/sys/LastError.h"

#include <gtest/gtest.h>

#include "tests/pelmarlib/app/PelmarAppFixture.h"

namespace {

// A missing key is a non-fatal failure: the test goes on, and the message names the key that was
// looked up.
CString Entry(CMapStringToString& map, LPCTSTR key) {
    CString value;
    EXPECT_TRUE(map.Lookup(key, value)) << CString(key);
    return value;
}

} // namespace

using PelmarAppTranslateTest = PelmarAppFixture;

TEST_F(PelmarAppTranslateTest, AMissingTextIsAddedWithoutItsContext) {
    // A reference to the application's own map, not a copy, so the counts below see what
    // TranslateString adds.
    CMapStringToString& dict = *App().GetDictionary();
    LPCWSTR first = App().TranslateString(u"Копировать~Редактор,контекстное меню", u"k1", TRUE);
    EXPECT_EQ(CString(first), u"Копировать");
    EXPECT_EQ(Entry(dict, u"Копировать~Редактор,контекстное меню"), u"Копировать");
    // One entry for one text: the key argument "k1" gets no entry of its own.
    EXPECT_EQ(dict.GetCount(), 1);
    // Found again, under any key: the same stored value, nothing added.
    EXPECT_EQ(App().TranslateString(u"Копировать~Редактор,контекстное меню", u"other", TRUE), first);
    EXPECT_EQ(dict.GetCount(), 1);

    // The part before the tilde has a translation of its own, but the whole text has none.
    App().MapString(u"Вставить", u"Paste");
    // A lookup that fell back on the part before the tilde would give "Paste" here.
    EXPECT_EQ(CString(App().TranslateString(u"Вставить~Меню", nullptr, TRUE)), u"Вставить");
    EXPECT_EQ(Entry(dict, u"Вставить~Меню"), u"Вставить");

    // A text without a tilde stands for itself and is entered as itself.
    EXPECT_EQ(CString(App().TranslateString(u"Сохранить")), u"Сохранить");
    EXPECT_EQ(Entry(dict, u"Сохранить"), u"Сохранить");
}

TEST_F(PelmarAppTranslateTest, WithoutAddAMissingTextIsTheCallersOwnPointer) {
    const char16_t text[] = u"Удалить~Список";
    // Both sides are pointers, so addresses are compared, not characters. The result is the
    // caller's buffer and lives just as long as that buffer does.
    EXPECT_EQ(App().TranslateString(text, u"k", FALSE), text);
    EXPECT_EQ(App().GetDictionary()->GetCount(), 0);

    App().MapString(text, u"Delete");
    EXPECT_EQ(CString(App().TranslateString(text, u"k", FALSE)), u"Delete");

    // Empty and null texts give an empty text and add nothing.
    const char16_t empty[] = u"";
    // An empty text comes back as the caller's pointer even with adding switched on, so the count
    // below is still the one entry made by MapString.
    EXPECT_EQ(App().TranslateString(empty, u"k", TRUE), empty);
    EXPECT_EQ(CString(App().TranslateString(static_cast<LPCWSTR>(nullptr))), u"");
    EXPECT_EQ(App().GetDictionary()->GetCount(), 1);
}

TEST_F(PelmarAppTranslateTest, EightBitTextsAreReadInTheAnsiCodePageAndAdded) {
    // "Привет" in Windows-1251.
    const char text[] = "\xCF\xF0\xE8\xE2\xE5\xF2";
    // Each byte becomes one letter, 0xCF giving the first one, so the dictionary key is the
    // converted text and not the bytes.
    EXPECT_EQ(CString(App().TranslateString(text, u"k")), u"Привет");
    EXPECT_EQ(Entry(*App().GetDictionary(), u"Привет"), u"Привет");
    // Replaces the entry that the lookup has just added under the same key, and the next lookup
    // sees the new value.
    App().MapString(u"Привет", u"Hello");
    EXPECT_EQ(CString(App().TranslateString(text, u"k")), u"Hello");
    EXPECT_EQ(CString(App().TranslateString("", u"k")), u"");
}

TEST_F(PelmarAppTranslateTest, SetDictionaryCopiesAndCutsValuesAtTheTilde) {
    App().MapString(u"old", u"OLD");
    CMapStringToString source;
    source[u"Открыть~Файл"] = u"Open~File menu";
    source[u"Закрыть"] = u"Close";
    // Nothing stands before the tilde, so the value becomes empty, yet the entry stays and counts
    // as one of the three.
    source[u"Пусто"] = u"~";
    App().SetDictionary(&source);

    CMapStringToString& dict = *App().GetDictionary();
    EXPECT_EQ(dict.GetCount(), 3);
    EXPECT_EQ(Entry(dict, u"Открыть~Файл"), u"Open");
    EXPECT_EQ(Entry(dict, u"Закрыть"), u"Close");
    EXPECT_EQ(Entry(dict, u"Пусто"), u"");
    CString value;
    EXPECT_FALSE(dict.Lookup(u"old", value));
    // The hash table stays this large even for three entries; a lower bound is checked, so a
    // bigger table passes too.
    EXPECT_GE(dict.GetHashTableSize(), 10663u);
    // The caller keeps its map as it was.
    EXPECT_EQ(Entry(source, u"Открыть~Файл"), u"Open~File menu");

    // Handed its own dictionary, it keeps the entries and still cuts.
    App().MapString(u"Найти", u"Find~Search");
    // Source and target are the same map here. Emptying the target before the source is read would
    // lose all the entries: the three loaded above and the one just mapped.
    App().SetDictionary(App().GetDictionary());
    EXPECT_EQ(dict.GetCount(), 4);
    EXPECT_EQ(Entry(dict, u"Найти"), u"Find");

    // The copy out empties the target first.
    CMapStringToString copy;
    copy[u"stale"] = u"x";
    App().GetDictionary(&copy);
    EXPECT_EQ(copy.GetCount(), 4);
    EXPECT_FALSE(copy.Lookup(u"stale", value));
    EXPECT_EQ(Entry(copy, u"Открыть~Файл"), u"Open");

    App().SetDictionary(nullptr);
    EXPECT_EQ(dict.GetCount(), 0);
}

TEST_F(PelmarAppTranslateTest, TranslateStringExTurnsTheMarkupIntoHtml) {
    EXPECT_EQ(
        App().TranslateStringEx(u"[bold]Таблица[/bold] [red]R[/red] [blue]B[/blue] [underline]U[/underline]"),
        u"<b>Таблица</b> <font color=red>R</font> <font color=blue>B</font> <u>U</u>");
    // The program's own text keeps its HTML, also when the context is cut.
    EXPECT_EQ(App().TranslateStringEx(u"Файл <b>{file}</b> & <i>x</i>~Ошибки"),
              u"Файл <b>{file}</b> & <i>x</i>");

    // A translation from outside is text: only the documented tags survive.
    App().MapString(
        u"Ошибка в [bold]{file}[/bold]",
        u"<script>x()</script> [bold]{file}[/bold] <b>b</b> <font color=green>g</font> \"q\" & 'a'");
    // Tags are judged one at a time, not in pairs: the green opening tag is not among the accepted
    // ones and is escaped, while the closing tag after it is accepted and stays. Quotes,
    // apostrophes and ampersands are escaped as well.
    EXPECT_EQ(App().TranslateStringEx(u"Ошибка в [bold]{file}[/bold]"),
              u"&lt;script&gt;x()&lt;/script&gt; <b>{file}</b> <b>b</b> &lt;font color=green&gt;g</font> "
              u"&quot;q&quot; &amp; &#39;a&#39;");
}

TEST_F(PelmarAppTranslateTest, TranslateStringKeyFallsBackOnTheKey) {
    App().MapString(u"Текст", u"Text");
    App().MapString(u"msgKey", u"By key");
    EXPECT_EQ(CString(App().TranslateStringKey(u"Текст", u"msgKey")), u"Text");
    // The key's translation becomes the text's.
    EXPECT_EQ(CString(App().TranslateStringKey(u"Другой", u"msgKey")), u"By key");
    // The text now has an entry of its own, so a later lookup of it no longer depends on the key.
    EXPECT_EQ(Entry(*App().GetDictionary(), u"Другой"), u"By key");
    // Neither known: the key itself, nothing added.
    const INT_PTR count = App().GetDictionary()->GetCount();
    EXPECT_EQ(CString(App().TranslateStringKey(u"Третий", u"msgNone")), u"msgNone");
    EXPECT_EQ(App().GetDictionary()->GetCount(), count);
}

TEST_F(PelmarAppTranslateTest, PreTranslateXmlTranslatesTheBackquotedParts) {
    App().MapString(u"Имя", u"Name");
    App().MapString(u"Сумма", u"Sum <&> \"total\"");
    // An unclosed backquote marks everything up to the end, and an empty pair simply disappears.
    // Translations are escaped so that they can stand inside an attribute, while the markup around
    // the backquotes passes through unchanged.
    struct Case {
        const char16_t* text;
        const char16_t* result;
    } cases[] = {
        {u"<c>`Имя`</c>", u"<c>Name</c>"},
        {u"no quotes <b/>", u"no quotes <b/>"},
        {u"a`Имя`b`Имя`c", u"aNamebNamec"},
        {u"``", u""},
        {u"<c>`Имя", u"<c>Name"},
        {u"`Новый~ctx`", u"Новый"},
        {u"<c a=\"`Сумма`\"/>", u"<c a=\"Sum &lt;&amp;&gt; &quot;total&quot;\"/>"},
        {u"", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(App().PreTranslateXML(c.text), c.result) << CString(c.text);
    // Untranslated marked parts join the dictionary.
    EXPECT_EQ(Entry(*App().GetDictionary(), u"Новый~ctx"), u"Новый");
}

TEST_F(PelmarAppTranslateTest, StringResourcesComeFromTheModuleChainTranslated) {
    const HINSTANCE module =
        platform::RegisterResourceModule(u"app-translate-strings", platform::ResourceModuleKind::Library);
    // A local array, which outlives its registration because the module is unregistered before the
    // test returns.
    const StringResource strings[] = {{61301, u"Готово"}, {61302, u"Выход~Меню"}};
    platform::RegisterStringTable(module, strings, 2);
    App().MapString(u"Готово", u"Ready");

    EXPECT_EQ(App().LoadStringW(61301), u"Готово");
    EXPECT_EQ(App().LoadStringAndTranslate(61301), u"Ready");
    EXPECT_EQ(App().LoadStringAndTranslate(61302), u"Выход");
    EXPECT_EQ(Entry(*App().GetDictionary(), u"Выход~Меню"), u"Выход");
    // An unknown id gives an empty string, and the translating call passes that on as empty.
    EXPECT_EQ(App().LoadStringW(61399), u"");
    EXPECT_EQ(App().LoadStringAndTranslate(61399), u"");
    platform::UnregisterResourceModule(module);
}

TEST_F(PelmarAppTranslateTest, TheLanguageIsReadOnceAndAgainAfterItIsSet) {
    // The default language lives outside the application object, so the test has to put it back
    // itself.
    const LANGID saved = platform::GetDefaultMessageLanguage();
    platform::SetDefaultMessageLanguage(MAKELANGID(LANG_RUSSIAN, SUBLANG_RUSSIAN_RUSSIA));
    // The sublanguage goes above the ten bits of the primary language: 1 << 10 | 0x19 is 0x419.
    // This must be the first read, since an earlier one would have cached the old default.
    EXPECT_EQ(App().GetLangID(), 0x419u);
    // Cached: a change of the user's default is not seen.
    platform::SetDefaultMessageLanguage(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    EXPECT_EQ(App().GetLangID(), 0x419u);
    App().SetLangID(0x422);
    EXPECT_EQ(App().GetLangID(), 0x422u);
    platform::SetDefaultMessageLanguage(saved);
}
