/*
 * Checks a configuration document from storing to installing: a filled TestConfig is written to
 * the application profile, parsed back, verified against its signature and installed from a
 * package file. Tests that need a signed document take its text from StoredText(), may edit it
 * with Replaced(), and pass it to ParseConfig together with a key. GetSigningKey() comes back
 * empty once TANDOR2_SIGN_KEY is unset, so a test that also wants signed text stores it before
 * clearing the variable. Refusals are told apart by the numeric code in GetErrorString(). The
 * application object is shared state: its name, version, language and errors steer the results.
 */
#include "pelmarlib/config/xCfgBase2.h"

#include <gtest/gtest.h>

#include "pelmarlib/config/CLangCache.h"
#include "pelmarlib/core/TextFile.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/test/TestDriver.h"
#include "tests/pelmarlib/config/ConfigTestSupport.h"

#include <string>
#include <vector>

namespace {

using cfgtest::ConfigFixture;
using cfgtest::TestConfig;

class xCfgBase2Test : public ConfigFixture {
protected:
    // The default text lets a test tell an entry that was not written from one that is empty.
    CString Profile(LPCTSTR pszEntry) {
        return App().GetProfileString(u"appSharedSettings", pszEntry, u"<none>");
    }
    // The stored, signed document of the usual configuration.
    CString StoredText() {
        TestConfig cfg;
        Fill(cfg);
        // EXPECT rather than ASSERT, because the fatal macros need a function that returns void.
        EXPECT_TRUE(cfg.StoreConfig());
        return Profile(u"Configuration");
    }
    // Works on its own copy, so the caller's text stays usable for the next case. The count check
    // matters for cases that expect success: a pattern that matched nothing would leave the text
    // unchanged and the case would pass without testing anything.
    static CString Replaced(CString text, LPCTSTR pszOld, LPCTSTR pszNew) {
        EXPECT_GT(text.Replace(pszOld, pszNew), 0) << CString(pszOld).ToUtf8();
        return text;
    }
};

TEST_F(xCfgBase2Test, StoreLoadAndSignAgain) {
    TestConfig cfg;
    Fill(cfg);
    ASSERT_TRUE(cfg.StoreConfig());
    // The languages' dictionaries went to values of their own and are gone from memory.
    EXPECT_TRUE(cfg.m_languages[0]->GetDictionary().IsEmpty());
    EXPECT_TRUE(cfg.m_languages[1]->GetDictionary().IsEmpty());
    const CString stored = Profile(u"Configuration");
    // The entries must not stay in the main document as well; only the DIC element with its date
    // remains there.
    EXPECT_EQ(stored.Find(u"<T "), -1);
    EXPECT_NE(stored.Find(u"<DIC CreateDate='2026-11-01'></DIC>"), -1);
    EXPECT_NE(stored.Find(u"SignDate='2026-11-30'"), -1);
    EXPECT_EQ(cfg.m_XMLSign.m_Sign.GetLength(), 64);
    EXPECT_NE(Profile(u"Lng.1033").Find(u"<T O='Клиент' S='Client'/>"), -1);

    TestConfig loaded;
    ASSERT_TRUE(loaded.ParseConfig(stored, xCfgBase2::GetSigningKey())) << loaded.GetErrorString().ToUtf8();
    EXPECT_EQ(loaded.m_AppName, u"Tandor2");
    EXPECT_EQ(loaded.m_Version, 100);
    EXPECT_EQ(loaded.m_SCOwner, u"Служба");
    EXPECT_EQ(loaded.m_SignDate, COleDateTime(2026, 11, 30, 0, 0, 0));
    ASSERT_EQ(loaded.m_languages.size(), 2u);
    EXPECT_EQ(loaded.m_languages[1]->m_Name, u"Українська");
    EXPECT_EQ(loaded.m_languages[1]->m_Codepage, 1058);
    EXPECT_EQ(loaded.m_languages[0]->m_Desc, u"English texts");

    // The dictionary comes back from its own value.
    XML2Parser parser(&loaded.m_languages[0]->m_Dic);
    // The stored value is wrapped in a root element for the parser, whose processor is the
    // dictionary of the first language alone.
    ASSERT_TRUE(parser.ParseXML(CString(u"<XML>") + Profile(u"Lng.1033") + u"</XML>", nullptr, FALSE));
    CString value;
    // The part after the tilde belongs to the key, so a lookup needs the whole source text.
    EXPECT_TRUE(loaded.m_languages[0]->GetDictionary().Lookup(u"Выход~меню", value));
    EXPECT_EQ(value, u"Exit");

    // Stored again it carries the same signature and verifies.
    const CString sign = loaded.m_XMLSign.m_Sign;
    // Only the first language has its entries back now, while both had them at the first store.
    // The equal signature therefore also shows that entries held in memory do not enter it.
    ASSERT_TRUE(loaded.StoreConfig());
    EXPECT_EQ(loaded.m_XMLSign.m_Sign, sign);
    TestConfig again;
    EXPECT_TRUE(again.ParseConfig(Profile(u"Configuration"), xCfgBase2::GetSigningKey()));
}

// Each row makes one kind of edit to the same signed text and says whether it must still verify.
// Edits to names, values or elements under the signature must fail, while spelling that XML
// reading evens out, such as quotes, letter case of element names or attribute order, must not.
TEST_F(xCfgBase2Test, SignatureCoversContentButNotForm) {
    const CString stored = StoredText();
    struct Case {
        const char* name;
        LPCTSTR from;
        LPCTSTR to;
        bool valid;
    } cases[] = {
        {"owner changed", u"SCOwner='Служба'", u"SCOwner='Служба2'", false},
        {"one letter changed", u"Name='English'", u"Name='Englisx'", false},
        {"a date changed", u"CreateDate='2026-11-01'", u"CreateDate='2026-11-02'", false},
        {"an element added", u"</TESTCFG>", u"<LANGUAGE Codepage='1'></LANGUAGE></TESTCFG>", false},
        {"signature changed", u"Sign='", u"Sign='0", false},
        {"names in lower case", u"<LANGUAGE", u"<language", true},
        {"double quotes", u"Name='English'", u"Name=\"English\"", true},
        {"blanks around a value", u"Name='English'", u"Name='  English '", true},
        {"attribute order", u" AppName='Tandor2' Version='100'", u" Version='100' AppName='Tandor2'", true},
        {"line breaks between elements", u"</LANGUAGE>", u"</LANGUAGE>\r\n  ", true},
        {"attribute of the signature", u"<XMLSIGN", u"<XMLSIGN Extra='x'", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestConfig cfg;
        // Replace changes every match. The lower case row thus alters the start tags of both
        // languages but leaves their end tags, so it also needs tags to be paired without regard
        // to case.
        const CString text = Replaced(stored, c.from, c.to);
        const BOOL ok = cfg.ParseConfig(text, xCfgBase2::GetSigningKey());
        EXPECT_EQ(ok != FALSE, c.valid);
        if (!c.valid) {
            const CString errors = cfg.GetErrorString();
            EXPECT_NE(errors.Find(u"(19288)"), -1) << errors.ToUtf8();
            EXPECT_NE(errors.Find(u"Файл конфигурации не подписан или испорчен"), -1);
        }
    }
}

TEST_F(xCfgBase2Test, RemovedSignatureNeedsAnUnkeyedDeployment) {
    CString stored = StoredText();
    const int nStart = stored.Find(u"<XMLSIGN");
    // The 10 is the length of the end tag, so nEnd points just behind it and the cut takes the
    // whole signature element.
    const int nEnd = stored.Find(u"</XMLSIGN>") + 10;
    ASSERT_GT(nStart, 0);
    stored = stored.Left(nStart) + stored.Mid(nEnd);

    TestConfig keyed;
    // With a key, a missing signature is refused under the same code as a wrong one.
    EXPECT_FALSE(keyed.ParseConfig(stored, xCfgBase2::GetSigningKey()));
    EXPECT_NE(keyed.GetErrorString().Find(u"(19288)"), -1);

    ::unsetenv("TANDOR2_SIGN_KEY");
    ASSERT_TRUE(xCfgBase2::GetSigningKey().IsEmpty());
    // Emptied so that the message looked for below can only come from the parse without a key.
    App().ClearErrors();
    TestConfig unkeyed;
    EXPECT_TRUE(unkeyed.ParseConfig(stored, xCfgBase2::GetSigningKey()));
    // Accepted, but the user is told it was not verified.
    EXPECT_NE(App().GetErrorMessage().Find(u"не проверялась"), -1);
}

// With no signing key at all a package is copied and stored only when the user agrees to the
// question that it cannot be verified; the load right after that install is not asked again, a
// later one is.
TEST_F(xCfgBase2Test, WithoutAKeyAPackageIsInstalledOnlyAfterTheQuestion) {
    // Complaints of the simulated window system become test failures instead of passing unnoticed.
    platform::test::BeginTest([](const char* message) { ADD_FAILURE() << "window system: " << message; });
    ::unsetenv("TANDOR2_SIGN_KEY");
    ASSERT_TRUE(xCfgBase2::GetSigningKey().IsEmpty());
    TestConfig source;
    Fill(source);
    const CString package = m_dir + u"\\package.xcfg", copy = m_dir + u"\\copy.xcfg";
    ASSERT_TRUE(file_put_contents(package, source.BuildSignedText(), TRUE));
    // The order matters: the IDNO pass expects no stored configuration and no copy, which holds
    // only while nothing has been installed yet.
    for (const int nAnswer : {IDNO, IDYES}) {
        SCOPED_TRACE(nAnswer == IDYES ? "yes" : "no");
        std::vector<std::string> questions;
        // Answers the message box with the value of this pass and records its text, so the size
        // check below proves that the question was put exactly once.
        platform::test::ScriptModal(platform::test::kModalMessageBox,
                                    [&](platform::test::ModalContext& ctx) -> INT_PTR {
                                        questions.push_back(CString(ctx.text).ToUtf8());
                                        return nAnswer;
                                    });
        TestConfig cfg;
        const xCfgBase2::InstallResult result = cfg.InstallPackage(package, copy);
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_NE(questions[0].find("нельзя проверить"), std::string::npos) << questions[0];
        if (nAnswer == IDNO) {
            // A refusal must leave no trace: neither the profile entry nor the copy may exist, and
            // the error text repeats why.
            EXPECT_EQ(result, xCfgBase2::InstallResult::NotLoaded);
            EXPECT_NE(cfg.GetErrorString().Find(u"нельзя проверить"), -1);
            EXPECT_EQ(Profile(u"Configuration"), u"<none>");
            EXPECT_FALSE(isFileExist(copy));
        } else {
            EXPECT_EQ(result, xCfgBase2::InstallResult::Installed);
            EXPECT_NE(Profile(u"Configuration"), u"<none>");
            EXPECT_TRUE(isFileExist(copy));
        }
    }
    // The load that follows the install takes what the user just agreed to (no question is
    // scripted); the next one asks again.
    EXPECT_TRUE(xCfgBase2::ConfirmUnverified(Profile(u"Configuration")));
    platform::test::ScriptModal(platform::test::kModalMessageBox,
                                [](platform::test::ModalContext&) -> INT_PTR { return IDNO; });
    EXPECT_FALSE(xCfgBase2::ConfirmUnverified(Profile(u"Configuration")));
    platform::test::ClearModalScripts();
    platform::test::EndTest();
}

TEST_F(xCfgBase2Test, VersionAndApplicationMustMatch) {
    // Stored once, before the loop changes the application's identity, so the rows differ only in
    // what the application says about itself.
    const CString stored = StoredText();
    struct Case {
        const char* name;
        LPCTSTR appName;
        LPCTSTR version;
        LPCTSTR code; // empty: loads
    } cases[] = {
        {"the same", u"Tandor2", u"100", u""},
        {"version with a leading zero", u"Tandor2", u"0100", u""},
        {"another version", u"Tandor2", u"101", u"(18914)"},
        {"no version", u"Tandor2", u"", u"(18914)"},
        {"name differs in case", u"tandor2", u"100", u"(18916)"},
        {"another application", u"Other", u"100", u"(18916)"},
    };
    // Versions are compared as numbers, so "0100" matches the document's 100, while an empty
    // version matches nothing. Names are compared exactly, so "tandor2" is refused for "Tandor2".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App().appName = c.appName;
        App().version = c.version;
        TestConfig cfg;
        const BOOL ok = cfg.ParseConfig(stored, xCfgBase2::GetSigningKey());
        const CString errors = cfg.GetErrorString();
        // An empty code marks a row that must load.
        if (*c.code == 0) {
            EXPECT_TRUE(ok) << errors.ToUtf8();
        } else {
            EXPECT_FALSE(ok);
            EXPECT_NE(errors.Find(c.code), -1) << errors.ToUtf8();
        }
    }
    // A document version with a leading zero matches too.
    App().appName = u"Tandor2";
    // The last row left another application name and version behind; without this reset the parse
    // below would fail on them.
    App().version = u"100";
    ::unsetenv("TANDOR2_SIGN_KEY");
    TestConfig zero;
    // The edit leaves the old signature in place, so no key is passed and the version comparison
    // alone decides.
    EXPECT_TRUE(zero.ParseConfig(Replaced(stored, u"Version='100'", u"Version='0100'"), nullptr));
    EXPECT_EQ(zero.m_Version, 100);
}

TEST_F(xCfgBase2Test, ParseErrorsAndMissingFiles) {
    TestConfig fresh;
    // Before anything has gone wrong the error text is a general word, not an empty string.
    EXPECT_EQ(fresh.GetErrorString(), u"Ошибка");

    TestConfig missing;
    // A file that cannot be read has a code of its own, distinct from the one for bad content
    // below.
    EXPECT_FALSE(missing.LoadConfig(Path(u"absent.xml")));
    EXPECT_NE(missing.GetErrorString().Find(u"(18915)"), -1);
    // The default file is the cached configuration of the user's folder.
    EXPECT_FALSE(missing.LoadConfig());

    TestConfig broken;
    // An element that the document does not know is an error, not something to skip.
    EXPECT_FALSE(broken.ParseConfig(u"<TESTCFG AppName='Tandor2'><UNKNOWN/></TESTCFG>", nullptr));
    EXPECT_NE(broken.GetErrorString().Find(u"(18912)"), -1);
    // A lone bracket must be refused, not taken for an empty document.
    EXPECT_FALSE(broken.ParseConfig(u"<", nullptr));
}

TEST_F(xCfgBase2Test, LoadsASignedFile) {
    const CString stored = StoredText();
    // The folder has to exist before the file is written; LoadConfig without an argument looks for
    // the file there.
    CreatePath(m_dir + u"\\appdata\\Pelmar\\Tandor2");
    // The file gets the same text as the profile value, in UTF-8, so one signed document serves
    // both places.
    Write("appdata/Pelmar/Tandor2/cached.cfg.xml", stored.ToUtf8());
    TestConfig cfg;
    EXPECT_TRUE(cfg.LoadConfig()) << cfg.GetErrorString().ToUtf8();
    EXPECT_EQ(cfg.m_languages.size(), 2u);
}

TEST_F(xCfgBase2Test, CurrentLanguageFollowsTheApplication) {
    TestConfig cfg;
    // With no languages there is nothing to fall back to, so callers must be ready for null; the
    // description has a fixed text for that case.
    EXPECT_EQ(cfg.GetCurrentLanguage(), nullptr);
    EXPECT_EQ(cfg.GetDesc(), u"No description");
    Fill(cfg);
    App().SetLangID(1058);
    EXPECT_EQ(cfg.GetCurrentLanguage(), cfg.m_languages[1].get());
    // Hands the current language's entries to the application, which then translates with them.
    // Changing the language ID alone is not what this test relies on, so it is called again after
    // the next change.
    cfg.SetDictionary();
    EXPECT_EQ(CString(App().TranslateString(u"Клиент", nullptr, FALSE)), u"Клієнт");
    // Not among the languages: the first one, and the application's language stays.
    App().SetLangID(1049);
    EXPECT_EQ(cfg.GetCurrentLanguage(), cfg.m_languages[0].get());
    EXPECT_EQ(cfg.GetDesc(), u"English texts");
    EXPECT_EQ(App().GetLangID(), 1049u);
    cfg.SetDictionary();
    // Translations are cut at their "~".
    EXPECT_EQ(CString(App().TranslateString(u"Клиент", nullptr, FALSE)), u"Client");
}

TEST_F(xCfgBase2Test, RootAttributesReadAndWritten) {
    ::unsetenv("TANDOR2_SIGN_KEY");
    struct Case {
        const char* name;
        LPCTSTR signDate; // as written in the document
        LPCTSTR written;  // SignDate as built again
    } cases[] = {
        {"a date", u" SignDate='2026-01-31'", u"SignDate='2026-01-31'"},
        {"missing", u"", u"SignDate='1900-01-01'"},
        {"not a date", u" SignDate='soon'", u"SignDate=''"},
    };
    // An unreadable date is not a parse error: "soon" loads and is written back as an empty value,
    // whereas a missing attribute comes back as 1900-01-01.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestConfig cfg;
        // Names are given in lower case to show that reading ignores case while writing uses one
        // fixed spelling.
        const CString text = CString(u"<testcfg appname='Tandor2' version='100' scowner='S'") + c.signDate +
                             u"><xmlsign sign=''/></testcfg>";
        ASSERT_TRUE(cfg.ParseConfig(text, nullptr)) << cfg.GetErrorString().ToUtf8();
        const CString built = cfg.BuildText();
        EXPECT_NE(built.Find(c.written), -1) << built.ToUtf8();
        // AppName and Version open the tag and SCOwner closes it, which leaves SignDate between
        // them.
        EXPECT_NE(built.Find(u"<TESTCFG AppName='Tandor2' Version='100'"), -1) << built.ToUtf8();
        EXPECT_NE(built.Find(u"SCOwner='S'><XMLSIGN Sign=''></XMLSIGN></TESTCFG>"), -1) << built.ToUtf8();
    }
}

TEST_F(xCfgBase2Test, CopyTakesTheHeader) {
    TestConfig from;
    Fill(from);
    // A made-up value shows that Copy takes the signature over as it stands and does not compute
    // one.
    from.m_XMLSign.m_Sign = u"abc";
    TestConfig to;
    to.Copy(from);
    EXPECT_EQ(to.m_AppName, u"Tandor2");
    EXPECT_EQ(to.m_Version, 100);
    EXPECT_EQ(to.m_SCOwner, u"Служба");
    EXPECT_EQ(to.m_SignDate, from.m_SignDate);
    EXPECT_EQ(to.m_XMLSign.m_Sign, u"abc");
    // The languages stay behind, so a copy alone is not a complete configuration.
    EXPECT_TRUE(to.m_languages.empty());
}

TEST_F(xCfgBase2Test, LanguageCachesAreBuiltWithTheirDates) {
    TestConfig cfg;
    Fill(cfg);
    ASSERT_TRUE(cfg.BuildLangCache());
    CLangCache cache;
    // Reading the ID from the file also leaves the file's date in the cache object, so GetDate
    // must come after this call.
    EXPECT_EQ(cache.GetLangID(CLangCache::FileName(UserLngs() + u"\\", 1058)), 1058);
    EXPECT_EQ(cache.GetDate(), COleDateTime(2026, 11, 2, 0, 0, 0));
    // Read before login: straight from the file.
    ASSERT_TRUE(cache.LoadLanguage(1058, FALSE));
    // The translation is asked of the application, not of the cache: LoadLanguage installs there
    // what it has read.
    EXPECT_EQ(CString(App().TranslateString(u"Клиент", nullptr, FALSE)), u"Клієнт");
}

} // namespace
