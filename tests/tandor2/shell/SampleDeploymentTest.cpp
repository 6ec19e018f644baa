// The sample deployment's configuration (deploy/sample-config.xml) as the program reads it: it
// passes the program's own checks, signs and verifies, and every list holds what its readers need.

#include "tandor2/shell/TNConfiguration.h"

#include "pelmarlib/core/CStringArrayX.h"
#include "pelmarlib/core/TextFile.h"
#include "platform/base/datetime/COleDateTime.h"
#include "platform/base/fs/PathMap.h"
#include "platform/base/profile/ProfileStore.h"
#include "platform/win/test/TestDriver.h"
#include "tandor2/app/Tandor2App.h"
#include "tandor2/database/RegisterEnums.h"
#include "tandor2/directories/CDDirMat.h"
#include "tandor2/reportengine/CRepField.h"
#include "tandor2/shell/ReportPresets.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Lang = xConfiguration::xLanguage;

class SampleDeploymentTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::test::BeginTest(&Fail);
        ASSERT_TRUE(profile.Make());
        platform::UseProfileStoreFolder(profile.Native());
        app = std::make_unique<CTandor2App>();
        ASSERT_TRUE(LoadXML(CString(platform::FromNativePath(SamplePath()).c_str()), text)) << SamplePath();
        ASSERT_TRUE(config.ParseConfig(text, u"")) << config.GetErrorString().ToUtf8();
        language = config.GetCurrentConfigLanguage();
        ASSERT_NE(language, nullptr);
    }
    void TearDown() override {
        ::unsetenv("TANDOR2_SIGN_KEY");
        app.reset();
        platform::ResetProfileStore();
        platform::test::EndTest();
    }
    static void Fail(const char* message) { ADD_FAILURE() << "window system: " << message; }
    static std::string SamplePath() { return testsupport::SourceDir() + "/../deploy/sample-config.xml"; }
    static std::string U8(const CString& text) { return text.ToUtf8(); }

    // The items of a list, walked in ascending id.
    template <class List, class F> static void ForEach(List& list, F&& f) {
        for (POSITION pos = list.InitScan(); list.ScanNext(pos);)
            f(*list.Current(pos));
    }
    // The codes of a ReportName or an Order, upper-cased: the readers split them at these marks.
    static std::set<std::string> Codes(const CString& text) {
        CString upper = text;
        upper.MakeUpper();
        CStringArrayX parts;
        parts.Explode(u",;. ", upper);
        std::set<std::string> codes;
        for (INT_PTR i = 0; i < parts.GetSize(); ++i) {
            CString code = parts[i];
            code.Trim();
            if (!code.IsEmpty())
                codes.insert(U8(code));
        }
        return codes;
    }

    testsupport::TempFolder profile;
    std::unique_ptr<CTandor2App> app;
    CString text;
    xTNConfiguration config;
    Lang* language = nullptr;
};

TEST_F(SampleDeploymentTest, PassesTheProgramsChecksAndVerifiesOnceSigned) {
    EXPECT_FALSE(config.m_SCOwner.IsEmpty());
    ASSERT_EQ(config.GetLanguageCount(), 1);
    EXPECT_EQ(language->m_Codepage, 1049);
    EXPECT_FALSE(language->m_Desc.IsEmpty());
    EXPECT_GT(config.m_Periods.BackupReminder, 0);
    EXPECT_GT(config.m_Periods.ClosePeriod, 0);
    // The reports fall back on the project's start when a preset gives none.
    COleDateTime start;
    EXPECT_TRUE(start.ParseDateTime(config.m_Periods.ProjectStartDate))
        << U8(config.m_Periods.ProjectStartDate);

    ::setenv("TANDOR2_SIGN_KEY", "ключ-образца-7", 1);
    const CString package = config.BuildSignedText();
    ASSERT_FALSE(package.IsEmpty());
    xTNConfiguration verified;
    EXPECT_TRUE(verified.ParseConfig(package, xCfgBase2::GetSigningKey()))
        << verified.GetErrorString().ToUtf8();
    // A town renamed after signing breaks the signature.
    CString forged = package;
    ASSERT_EQ(forged.Replace(u"'Краснолесск'", u"'Краснолесск-2'"), 1);
    xTNConfiguration refused;
    EXPECT_FALSE(refused.ParseConfig(forged, xCfgBase2::GetSigningKey()));
    EXPECT_NE(refused.GetErrorString().Find(u"(19288)"), -1);
}

// The program's few English texts (the client code rule, a folder of the report catalogue) read in
// Russian through the deployment's dictionary, each keeping the markup and links of its source: the
// code rule's link is the only way to save a card whose code departs from it.
TEST_F(SampleDeploymentTest, TheDictionaryGivesTheProgramsEnglishTextsInRussianWithTheirMarkup) {
    CMapStringToString& dictionary = language->GetDictionary();
    ASSERT_FALSE(dictionary.IsEmpty());
    auto tags = [](const CString& text) {
        std::vector<std::string> found;
        for (int at = text.Find(u'<'); at >= 0; at = text.Find(u'<', at + 1)) {
            const int end = text.Find(u'>', at);
            if (end < 0)
                break;
            found.push_back(U8(text.Mid(at, end - at + 1)));
        }
        return found;
    };
    auto cyrillic = [](const CString& text) {
        for (int i = 0; i < text.GetLength(); ++i)
            if (text[i] >= 0x430 && text[i] <= 0x44F)
                return true;
        return false;
    };
    CString source, shown;
    for (POSITION pos = dictionary.GetStartPosition(); pos != nullptr;) {
        dictionary.GetNextAssoc(pos, source, shown);
        SCOPED_TRACE(U8(source.Left(40)));
        EXPECT_TRUE(cyrillic(shown)) << U8(shown);
        EXPECT_EQ(tags(shown), tags(source));
    }
    // The program's start registers the catalogue's fields; with the dictionary every title is Russian.
    app->SetDictionary(&dictionary);
    app->InitStaticObjects(srgAll);
    CRFList catalogue;
    int titles = 0;
    for (INT_PTR i = 0; i < catalogue.GetSize(); ++i) {
        const CString title = catalogue[i]->GetFieldTitle();
        titles += title.IsEmpty() ? 0 : 1;
        EXPECT_TRUE(title.IsEmpty() || cyrillic(title)) << U8(title);
    }
    EXPECT_GT(titles, 100);
}

// The stand-alone sample is the head's sample without a working period: every list, preset and
// value the same but ClosePeriod, and a description of its own, so the package dialog tells them
// apart.
TEST_F(SampleDeploymentTest, TheStandAloneSampleDiffersOnlyInItsPeriodAndDescription) {
    CString standaloneText;
    const std::string path = testsupport::SourceDir() + "/../deploy/standalone-config.xml";
    ASSERT_TRUE(LoadXML(CString(platform::FromNativePath(path).c_str()), standaloneText)) << path;
    xTNConfiguration standalone;
    ASSERT_TRUE(standalone.ParseConfig(standaloneText, u"")) << standalone.GetErrorString().ToUtf8();
    EXPECT_LT(standalone.m_Periods.ClosePeriod, 0);
    Lang* other = standalone.GetCurrentConfigLanguage();
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other->m_Desc, language->m_Desc);
    standalone.m_Periods.ClosePeriod = config.m_Periods.ClosePeriod;
    other->m_Desc = language->m_Desc;
    EXPECT_EQ(U8(standalone.BuildText()), U8(config.BuildText()));
}

TEST_F(SampleDeploymentTest, EveryListHasTitledItems) {
    const LPCTSTR tags[] = {u"PARTICIPANTPROGRAM", u"SERVICES",     u"MATGROUPS", u"WORKERTYPE",
                            u"AGEGROUP",           u"PRJLIST",      u"TOWNS",     u"ETHNICITY",
                            u"RELIGION",           u"MARITAL",      u"DRUGTYPES", u"REFERRALTYPES",
                            u"TRAININGCAT",        u"TRAININGTYPE", u"RISKGROUP", u"CLINICS",
                            u"INFOORGLIST",        u"TOOLTIPS"};
    for (LPCTSTR tag : tags) {
        SCOPED_TRACE(U8(tag));
        CEnum2* list = language->FindList(tag);
        ASSERT_NE(list, nullptr);
        EXPECT_GT(list->GetCount_sEnum2(), 0);
        for (POSITION pos = list->InitScan_sEnum2(); list->ScanNext_sEnum2(pos);) {
            const sEnum2* item = list->Current_sEnum2(pos);
            EXPECT_FALSE(item->Title.IsEmpty()) << item->ID;
        }
    }
}

TEST_F(SampleDeploymentTest, TownsLieInTwoRegionsWithDistinctFullNames) {
    std::set<std::string> regions, fullNames;
    ForEach(language->m_Towns, [&](const Lang::sTowns& town) {
        if (town.Group == 0)
            regions.insert(U8(town.Title));
    });
    EXPECT_EQ(regions.size(), 2u);
    int nested = 0;
    ForEach(language->m_Towns, [&](const Lang::sTowns& town) {
        const CString full = xTNConfiguration::TownFullName(language->m_Towns, town.ID);
        // The table keeps full names unique: a repeated one makes the whole installation fail.
        EXPECT_TRUE(fullNames.insert(U8(full)).second) << U8(full);
        const int comma = full.ReverseFind(u',');
        const CString top = comma < 0 ? full : full.Mid(comma + 2);
        EXPECT_EQ(regions.count(U8(top)), 1u) << "no region at the top of " << U8(full);
        if (town.Group != 0 && language->m_Towns.Lookup(town.Group)->Group != 0)
            ++nested;
    });
    EXPECT_GT(nested, 0) << "no town inside a district";
}

TEST_F(SampleDeploymentTest, RiskGroupsAreBitsWithTheCodesTheReportsLookUp) {
    std::set<std::string> codes;
    int main = 0, second = 0;
    ForEach(language->m_RiskGroup, [&](const Lang::sRiskGroup& group) {
        const unsigned id = static_cast<unsigned>(group.ID);
        EXPECT_TRUE(id != 0 && (id & (id - 1)) == 0) << id << " is not one bit";
        EXPECT_NE(id, 128u) << "128 marks a client of the other programme";
        CString code = group.ReportName;
        code.Trim();
        code.MakeLower();
        EXPECT_TRUE(codes.insert(U8(code)).second) << "a repeated code: " << U8(code);
        main += group.Main != 0;
        second += group.Second != 0;
    });
    for (const char* wanted : {"idu", "partners", "family", "children"})
        EXPECT_EQ(codes.count(wanted), 1u) << wanted;
    EXPECT_GT(main, 0);
    EXPECT_GT(second, 0);
}

TEST_F(SampleDeploymentTest, ReferralTypesShowOnlyOutcomesThatApply) {
    std::set<std::string> codes;
    // The quarterly form's testing rows take the consultation type by its name.
    bool bTesting = false;
    ForEach(language->m_ReferralTypes, [&](const Lang::sReferralTypes& type) {
        SCOPED_TRACE(U8(type.Title));
        bTesting |= type.Name == u"HTC" && type.Testing != 0 && type.Result != 0;
        const struct {
            const char* code;
            int value;
        } outcomes[] = {{"REF", type.Referrals}, {"CNS", type.Counselling}, {"TST", type.Testing},
                        {"SRV", type.Service},   {"RES", type.Result},      {"TRT", type.Treatment}};
        for (const std::string& column : Codes(type.Order)) {
            bool known = false;
            for (const auto& outcome : outcomes) {
                if (column == outcome.code) {
                    known = true;
                    EXPECT_NE(outcome.value, 0) << column << " is shown but does not apply";
                }
            }
            EXPECT_TRUE(known) << column;
        }
        for (const auto& outcome : outcomes)
            EXPECT_GE(outcome.value, 0) << outcome.code;
        const std::set<std::string> own = Codes(type.ReportName);
        codes.insert(own.begin(), own.end());
    });
    for (const char* wanted : {"SRH", "ART", "MAT", "HCV", "TB"})
        EXPECT_EQ(codes.count(wanted), 1u) << wanted;
    EXPECT_TRUE(bTesting) << "no tested type with results is named HTC";

    bool psychoSocial = false;
    ForEach(language->m_TrainingCat, [&](const Lang::sTrainingCat& topic) {
        psychoSocial |= Codes(topic.ReportName).count("PSYLEG") > 0;
    });
    EXPECT_TRUE(psychoSocial);
}

TEST_F(SampleDeploymentTest, MaterialGroupsMapKnownMaterialsToTheirLegend) {
    int mapped = 0;
    ForEach(language->m_MatGroups, [&](const Lang::sMatGroups& item) {
        if (item.Group == 0)
            return; // a line of the legend
        ++mapped;
        EXPECT_NE(g_pMaterialType->Lookup(item.ID), nullptr) << item.ID << " is no material type";
        const Lang::sMatGroups* legend = language->m_MatGroups.Lookup(item.Group);
        ASSERT_NE(legend, nullptr) << item.ID;
        EXPECT_EQ(legend->Group, 0) << item.ID;
    });
    EXPECT_GT(mapped, 0);
    // A visit of a type without a group would fall out of the CSV export.
    for (LONG nType : MaterialEditorTypes()) {
        const Lang::sMatGroups* item = language->m_MatGroups.Lookup(nType);
        EXPECT_TRUE(item != nullptr && item->Group != 0) << nType << " has no material group";
    }
    // Services nest one level: a group and the services in it.
    ForEach(language->m_Services, [&](const Lang::sServices& service) {
        if (service.Group == 0)
            return;
        const Lang::sServices* parent = language->m_Services.Lookup(service.Group);
        ASSERT_NE(parent, nullptr) << service.ID;
        EXPECT_EQ(parent->Group, 0) << service.ID;
    });
}

TEST_F(SampleDeploymentTest, AgeBandsProjectsLinksAndTipsAreUsable) {
    ASSERT_NE(language->m_AgeGroup.Lookup(0), nullptr) << "ages below the first band have no group";
    ForEach(language->m_AgeGroup,
            [&](const Lang::sAgeGroup& band) { EXPECT_NE(band.Name.Find(u"%d"), -1) << band.ID; });
    int inSQL = 0;
    ForEach(language->m_PrjList, [&](const Lang::sPrjList& project) { inSQL += project.NoSQLMap == 0; });
    EXPECT_GT(inSQL, 0);
    // Imagined organisations: their sites are in the domain kept for examples.
    ForEach(language->m_InfoOrgList, [&](const Lang::sInfoOrgList& org) {
        const std::string url = U8(org.URL);
        EXPECT_EQ(url.rfind("https://", 0), 0u) << url;
        EXPECT_NE(url.find(".example.org"), std::string::npos) << url;
    });
    for (LPCTSTR key : {u"ClientCodeFormat", u"singlelangfield"}) {
        bool found = false;
        ForEach(language->m_ToolTips, [&](const Lang::sToolTips& tip) { found |= tip.Name == CString(key); });
        EXPECT_TRUE(found) << U8(key);
    }
}

} // namespace

namespace {

// A new user builds the coverage report from the predefined presets: every field they name is in
// the catalogue, and each has rows and columns.
TEST_F(SampleDeploymentTest, TheCoveragePresetsNameFieldsOfTheCatalogue) {
    xTNReportPresets2 presets;
    CAccStringT kept;
    language->m_ReportPresets2.BuildXML(kept);
    ASSERT_TRUE(presets.ParseText(kept.GetString(), FALSE));
    ASSERT_EQ(presets.m_Presets.GetSize(), 3);
    // The fields' factories join the catalogue as the program's start registers them.
    app->InitStaticObjects(srgAll);
    CRFList catalogue;
    for (INT_PTR i = 0; i < presets.m_Presets.GetSize(); ++i) {
        auto& preset = presets.m_Presets[i];
        SCOPED_TRACE(U8(preset.Title));
        EXPECT_FALSE(preset.Title.IsEmpty());
        EXPECT_GT(preset.SumRows.GetCount(), 0);
        EXPECT_EQ(preset.SumCols2.GetCount(), 6);
        for (presets::xIDList* list : {static_cast<presets::xIDList*>(&preset.SumRows),
                                       static_cast<presets::xIDList*>(&preset.SumCols2)})
            for (int k = 0; k < list->GetCount(); ++k)
                EXPECT_NE(catalogue.FindField(list->GetID(k)), nullptr) << list->GetID(k);
    }
}

} // namespace

namespace {

// The predefined presets read and written back are in their own form, each attribute under its own
// name in its own order; the whole document read again writes the same text.
TEST_F(SampleDeploymentTest, ThePresetsWriteBackTheSameBytes) {
    const std::string written = U8(config.BuildText());
    const size_t start = written.find("<TNReportPresets>");
    const size_t end = written.find("</TNReportPresets2>");
    ASSERT_NE(start, std::string::npos) << written;
    ASSERT_NE(end, std::string::npos) << written;
    const std::string presets = written.substr(start, end + strlen("</TNReportPresets2>") - start);
    const std::string golden = testsupport::SourceDir() + "/tandor2/shell/SamplePresets.golden.xml";
    if (std::getenv("PELMAR_UPDATE_GOLDEN") != nullptr)
        std::ofstream(golden, std::ios::binary) << presets;
    std::ifstream in(golden, std::ios::binary);
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(presets, expected.str());
    xTNConfiguration again;
    ASSERT_TRUE(again.ParseConfig(CString::FromUtf8(written), u"")) << again.GetErrorString().ToUtf8();
    EXPECT_EQ(U8(again.BuildText()), written);
}

// The package the program stores and signs loads with its signature checked, and read and written
// again it is the same signed text. The towns' copy into the database is the database's tests'.
TEST_F(SampleDeploymentTest, AStoredPackageVerifiesAfterARoundTrip) {
    struct WithoutTowns : xTNConfiguration {
        BOOL OnStoreConfig() override { return TRUE; }
    };
    ::setenv("TANDOR2_SIGN_KEY", "ключ-образца-7", 1);
    WithoutTowns stored;
    ASSERT_TRUE(stored.ParseConfig(text, u"")) << U8(stored.GetErrorString());
    ASSERT_TRUE(stored.StoreConfig());
    const CString package = app->GetProfileString(u"appSharedSettings", u"Configuration", u"");
    ASSERT_FALSE(package.IsEmpty());
    xTNConfiguration loaded;
    ASSERT_TRUE(loaded.ParseConfig(package, xCfgBase2::GetSigningKey())) << U8(loaded.GetErrorString());
    const CString again = loaded.BuildSignedText();
    EXPECT_EQ(U8(package), U8(again));
    xTNConfiguration reloaded;
    EXPECT_TRUE(reloaded.ParseConfig(again, xCfgBase2::GetSigningKey())) << U8(reloaded.GetErrorString());
}

} // namespace
