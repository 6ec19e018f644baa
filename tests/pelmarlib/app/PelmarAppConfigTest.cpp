#include <gtest/gtest.h>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/config/CLangCache.h"
#include "pelmarlib/core/CvMessageQuery.h"
#include "platform/base/datetime/COleDateTime.h"

#include <vector>
#include "tests/pelmarlib/config/ConfigTestSupport.h"

namespace {

using cfgtest::TestConfig;

// Notes each mqConfigLoaded with the translation the application gives at that moment.
class ConfigListener : public CvMessageQueryProcessor {
public:
    ConfigListener() { g_MQ.RegisterQueryProcessor(this, mqConfigLoaded, 0); }
    RESULT vProcessMessage(UINT nMessage, CvBaseClass* pData) override {
        if (nMessage == mqConfigLoaded && pData == nullptr) {
            ++nMessages;
            seen = g_pThisAPP->TranslateString(u"Клиент", nullptr, FALSE);
            bHadConfig = g_pThisAPP->GetConfig() != nullptr;
        }
        return rProcessed;
    }
    int nMessages = 0;
    CString seen;
    bool bHadConfig = false;
};

class PelmarAppConfig : public cfgtest::ConfigFixture {
protected:
    // The usual configuration stored in the profile as the package dialog stores it.
    void StoreConfiguration(bool bWithLanguages = true) {
        TestConfig cfg;
        Fill(cfg);
        if (!bWithLanguages)
            cfg.m_languages.clear();
        ASSERT_TRUE(cfg.StoreConfig());
    }
    CString Translated(LPCWSTR pszText) { return App().TranslateString(pszText, nullptr, FALSE); }

    ConfigListener listener;
};

TEST_F(PelmarAppConfig, InstallsTheLanguageThenTellsEveryone) {
    StoreConfiguration();
    App().SetLangID(1049); // not among the configuration's languages
    ASSERT_TRUE(App().LoadConfig()) << App().GetErrorMessage().ToUtf8();
    ASSERT_NE(App().GetConfig(), nullptr);
    EXPECT_EQ(App().GetConfig()->m_AppName, u"Tandor2");
    // The first language became the interface language, and stays so in the profile.
    EXPECT_EQ(App().GetLangID(), 1033u);
    EXPECT_EQ(Translated(u"Клиент"), u"Client");
    EXPECT_EQ(Translated(u"Выход~меню"), u"Exit");
    EXPECT_EQ(listener.nMessages, 1);
    EXPECT_EQ(listener.seen, u"Client");
    EXPECT_TRUE(listener.bHadConfig);

    // The compiled file carries the signing date and serves the next start before login.
    CLangCache cache;
    EXPECT_EQ(cache.GetLangID(CLangCache::FileName(UserLngs() + u"\\", 1033)), 1033);
    EXPECT_EQ(cache.GetDate(), COleDateTime(2026, 11, 30, 0, 0, 0));
    m_app = std::make_unique<cfgtest::TestApp>();
    EXPECT_EQ(Translated(u"Клиент"), u"Клиент");
    ASSERT_TRUE(CLangCache().LoadLanguage(1033, FALSE));
    EXPECT_EQ(Translated(u"Клиент"), u"Client");
}

TEST_F(PelmarAppConfig, KnownLanguageStays) {
    StoreConfiguration();
    App().SetLangID(1058);
    ASSERT_TRUE(App().LoadConfig());
    EXPECT_EQ(App().GetLangID(), 1058u);
    EXPECT_EQ(Translated(u"Клиент"), u"Клієнт");
}

TEST_F(PelmarAppConfig, WithoutLanguagesTheDictionaryStays) {
    StoreConfiguration(false);
    App().MapString(u"Клиент", u"before");
    ASSERT_TRUE(App().LoadConfig());
    EXPECT_EQ(Translated(u"Клиент"), u"before");
    EXPECT_EQ(listener.nMessages, 1);
}

TEST_F(PelmarAppConfig, FailuresLeaveNoConfiguration) {
    // Nothing stored: the default "<" does not parse.
    EXPECT_FALSE(App().LoadConfig());
    EXPECT_EQ(App().GetConfig(), nullptr);
    EXPECT_TRUE(App().HasErrors());

    StoreConfiguration();
    ASSERT_TRUE(App().LoadConfig());
    ASSERT_NE(App().GetConfig(), nullptr);

    // A changed byte after signing: refused, and the configuration loaded before is gone.
    CString text = App().GetProfileString(u"appSharedSettings", u"Configuration", u"");
    ASSERT_GT(text.Replace(u"Служба", u"Служба!"), 0);
    App().WriteProfileString(u"appSharedSettings", u"Configuration", text);
    App().ClearErrors();
    EXPECT_FALSE(App().LoadConfig());
    EXPECT_EQ(App().GetConfig(), nullptr);
    EXPECT_NE(App().GetErrorMessage().Find(u"(19288)"), -1);
    EXPECT_EQ(listener.nMessages, 1);
}

// Counts the configurations it was told of.
class CChangeCountingApp : public cfgtest::TestApp {
public:
    void OnConfigChanged() override {
        ++changes;
        hadConfig = GetConfig() != nullptr;
    }
    int changes = 0;
    bool hadConfig = false;
};

std::vector<int> LanguagesOf(CPelmarApp& app) {
    CxArray<int> ids;
    ids.Add(-5); // emptied first
    app.GetLangList(ids);
    return std::vector<int>(ids.GetData(), ids.GetData() + ids.GetSize());
}

TEST_F(PelmarAppConfig, TheLanguagesAreTheConfigurationsOnceOneIsLoaded) {
    m_app.reset();
    auto* app = new CChangeCountingApp;
    m_app.reset(app);
    // Before the configuration: the languages there are compiled files of.
    CMapStringToString map;
    map.SetAt(u"Клиент", u"Klient");
    ASSERT_TRUE(CLangCache().BuildCache(&map, 1049, COleDateTime(2024, 1, 1, 0, 0, 0), FALSE));
    EXPECT_EQ(LanguagesOf(App()), std::vector<int>{1049});

    EXPECT_FALSE(App().LoadConfig()); // nothing stored
    EXPECT_EQ(app->changes, 0);
    StoreConfiguration();
    ASSERT_TRUE(App().LoadConfig());
    EXPECT_EQ(app->changes, 1);
    EXPECT_TRUE(app->hadConfig);
    EXPECT_EQ(LanguagesOf(App()), (std::vector<int>{1033, 1058}));
}

TEST(PelmarAppConfigBase, NoConfigurationClass) {
    CPelmarApp app;
    EXPECT_EQ(app.OnCreateConfigObject(), nullptr);
    EXPECT_FALSE(app.LoadConfig());
    EXPECT_EQ(app.GetConfig(), nullptr);
}

} // namespace
