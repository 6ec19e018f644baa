/*
 * Feeds small XML texts to the register's configuration object and checks what it holds, what it
 * writes back and which texts it refuses. The first fixture works in memory: a text is wrapped in
 * a root and a language element, parsed without a key, inspected through typed lists, then rebuilt
 * and compared character by character. The signing tests add a digest taken while the signature is
 * still empty and parse again with the deployment key. The second fixture exchanges the
 * application for one that creates this configuration type, stores a signed text in the profile
 * and loads it, so that the data dictionary and the report engine can be checked against a loaded
 * configuration.
 */
#include "tandor2/shell/TNConfiguration.h"

#include "platform/base/except/Exception.h"
#include "platform/win/test/TestDriver.h"
#include "tandor2/database/DataDictionary.h"
#include "tests/pelmarlib/config/ConfigTestSupport.h"
#include "tests/support/Throws.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Expected texts are narrow literals, so results are turned into UTF-8 before they are compared.
// The Cyrillic literals therefore have to be compiled as UTF-8 as well.
std::string U8(const CString& text) {
    return text.ToUtf8();
}

// A configuration of the register's shape, read with the test application's name and version.
class ConfigurationTest : public cfgtest::ConfigFixture {
protected:
    // BeginTest comes before the base fixture's set-up and EndTest after its tear-down, so the
    // base fixture's own work also runs while Fail is installed as the reporter.
    void SetUp() override {
        platform::test::BeginTest(&Fail);
        ConfigFixture::SetUp();
    }
    void TearDown() override {
        ConfigFixture::TearDown();
        platform::test::EndTest();
    }
    // Static so that it can be passed as a plain function pointer. ADD_FAILURE marks the test as
    // failed but lets it run on, which keeps the tear-down order intact.
    static void Fail(const char* message) { ADD_FAILURE() << "window system: " << message; }

    // Both arguments are pasted in unescaped: the owner must not contain a single quote, and the
    // inner text must be well-formed markup. Passing an empty owner gives the document that the
    // owner check refuses.
    static CString Root(LPCTSTR pszInner, LPCTSTR pszOwner = u"Служба") {
        return CString(u"<Configuration AppName='Tandor2' Version='100' SCOwner='") + pszOwner + u"'>" +
               pszInner + u"</Configuration>";
    }
    // Reads without a signing key: the document's own structure is what these tests look at.
    static bool Read(xTNConfiguration& cfg, const CString& text) {
        return cfg.ParseConfig(text, u"") != FALSE;
    }
    // The code page attribute carries the language id, such as 1049 or 1033, which GetLanguageIDs
    // later returns. The name stays 'ru' for any id, so tests with several languages tell them
    // apart by id and position.
    static CString Language(LPCTSTR pszInner, LPCTSTR pszCodepage = u"1049") {
        return CString(u"<Language Name='ru' Codepage='") + pszCodepage + u"'>" + pszInner + u"</Language>";
    }
    // The text one list writes.
    static std::string Written(_XML2Tag& list) {
        // The buffer is copied with its explicit length. The status is checked with EXPECT because
        // gtest's ASSERT macros return without a value and cannot be used in a function that
        // returns a string.
        CAccStringT acc;
        EXPECT_EQ(BXML_CONTINUE, list.BuildXML(acc));
        return U8(CString(acc.GetString(), acc.GetLength()));
    }
};

// The input deliberately differs from the expected output: ID 7 stands before ID 3, attributes
// come in another order, and one town is spelled in lower case. Each list has attributes of its
// own beside the common ones, which is why several list types are covered.
TEST_F(ConfigurationTest, ListsWriteTheirItemsInAscendingIdWithTheirExtras) {
    xTNConfiguration cfg;
    ASSERT_TRUE(
        Read(cfg, Root(Language(u"<RiskGroup>"
                                u"<Item ID='7' Title='Второй' ReportName='MSM' Main='1'/>"
                                u"<Item ID='3' Name='idu' Title='Первый #A #3' Second='2' Group='4'/>"
                                u"</RiskGroup>"
                                u"<ReferralTypes><Item ID='2' Title='ВИЧ' Testing='2' Result='1' "
                                u"Order='TST,RES'/></ReferralTypes>"
                                u"<Towns><item id='5' title='A' group='9'/></Towns>"
                                u"<AgeGroup><Item ID='15' Name='%d-%d' StartAge='15'/></AgeGroup>"
                                u"<InfoOrgList><Item ID='1' Title='Сайт' URL='http://x'/></InfoOrgList>"
                                u"<TrainingCat><Item ID='1' ReportName='A,B' DefAudience='3'/></TrainingCat>"
                                u"<TrainingType><Item ID='4' ReportName='T'/></TrainingType>"))))
        << U8(cfg.GetErrorString());
    ASSERT_EQ(1, cfg.GetLanguageCount());
    xConfiguration::xLanguage& ru = *cfg.m_Languages[0];

    // ID 3 was read with Name before Title and Second before Group, yet is written as ID, Title,
    // Name, Group, Second. Attributes that the text lacked, such as Main on ID 3, are left out
    // instead of being written as zero.
    EXPECT_EQ("<RISKGROUP>\n<Item ID='3' Title='Первый #A #3' Name='idu' Group='4' Second='2'/>"
              "<Item ID='7' Title='Второй' ReportName='MSM' Main='1'/></RISKGROUP>",
              Written(ru.m_RiskGroup));
    // The order of reading stays available.
    EXPECT_EQ(0, ru.m_RiskGroup.Lookup(7)->Order);
    // Order counts from zero in reading order: ID 7 came first and has 0, ID 3 came second and has
    // 1, the reverse of the written sequence.
    EXPECT_EQ(1, ru.m_RiskGroup.Lookup(3)->Order);
    EXPECT_EQ(
        "<REFERRALTYPES>\n<Item ID='2' Title='ВИЧ' Testing='2' Result='1' Order='TST,RES'/></REFERRALTYPES>",
        Written(ru.m_ReferralTypes));
    EXPECT_EQ("<TOWNS>\n<Item ID='5' Title='A' Group='9'/></TOWNS>", Written(ru.m_Towns));
    EXPECT_EQ("<AGEGROUP>\n<Item ID='15' Name='%d-%d' StartAge='15'/></AGEGROUP>", Written(ru.m_AgeGroup));
    EXPECT_EQ("<INFOORGLIST>\n<Item ID='1' Title='Сайт' URL='http://x'/></INFOORGLIST>",
              Written(ru.m_InfoOrgList));
    EXPECT_EQ("<TRAININGCAT>\n<Item ID='1' ReportName='A,B' DefAudience='3'/></TRAININGCAT>",
              Written(ru.m_TrainingCat));
    EXPECT_EQ("<TRAININGTYPE>\n<Item ID='4' ReportName='T'/></TRAININGTYPE>", Written(ru.m_TrainingType));
    // The text had no clinics at all, yet the list is written as an empty pair of tags. The preset
    // lists behave differently and stay out when the text lacked them.
    EXPECT_EQ("<CLINICS>\n</CLINICS>", Written(ru.m_Clinics));
    EXPECT_EQ(CString(u"Первый & #"), CString(ru.m_RiskGroup.Lookup(3)->Title.GetString()));
}

// A repeated list adds to the earlier one, but a repeated ID replaces the whole item. Clinic 1
// first has Title 'old' and Desc 'd'; after the second list it has Title 'new' and no Desc, so
// attributes are not merged one by one.
TEST_F(ConfigurationTest, ItemsMergeByIdAndListsMayRepeat) {
    xTNConfiguration cfg;
    ASSERT_TRUE(Read(cfg, Root(Language(u"<Clinics><Item ID='1' Title='old' Desc='d'/></Clinics>"
                                        u"<Clinics><Item ID='1' Title='new'/><Item ID='2'/></Clinics>"
                                        u"<ToolTips><Item Name='a' Title='ta'/><Item ID='40' Name='b'/>"
                                        u"<Item Name='c'/></ToolTips>"))));
    xConfiguration::xLanguage& ru = *cfg.m_Languages[0];
    EXPECT_EQ("<CLINICS>\n<Item ID='1' Title='new'/><Item ID='2'/></CLINICS>", Written(ru.m_Clinics));
    // Searching by title must forget the replaced item too, otherwise 'old' would still lead to an
    // entry.
    EXPECT_EQ(-1, ru.m_Clinics.FindString(u"old"));
    // A tip without an ID takes its position among the tips read, counting those with one.
    ASSERT_NE(nullptr, ru.m_ToolTips.Lookup(1));
    EXPECT_EQ(CString(u"a"), CString(ru.m_ToolTips.Lookup(1)->Name.GetString()));
    ASSERT_NE(nullptr, ru.m_ToolTips.Lookup(40));
    // Tip 'c' is the third one read, so it gets ID 3. Tip 'b' carries its own ID 40 but still uses
    // up position 2.
    ASSERT_NE(nullptr, ru.m_ToolTips.Lookup(3));
    EXPECT_EQ(CString(u"c"), CString(ru.m_ToolTips.Lookup(3)->Name.GetString()));
}

// Covers how the flag's text becomes 0 or 1: the words yes, true and on count in whatever case is
// tried here, and so does a nonzero number. A missing attribute, NO and 0 give 0.
TEST_F(ConfigurationTest, ProjectsReadTheirNoSQLMapFlag) {
    const struct {
        LPCTSTR attr;
        int flag;
    } cases[] = {
        {u"", 0},
        {u" NoSQLMap='NO'", 0},
        {u" NoSQLMap='yes'", 1},
        {u" NoSQLMap='True'", 1},
        {u" NoSQLMap='ON'", 1},
        {u" NoSQLMap='3'", 1},
        {u" NoSQLMap='0'", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(U8(c.attr));
        xTNConfiguration cfg;
        ASSERT_TRUE(Read(cfg, Root(Language(CString(u"<PrjList><Item ID='1' Title='P'") + c.attr +
                                            u"/><Item ID='2' Title='Q'/></PrjList>"))));
        xConfiguration::xLanguage& ru = *cfg.m_Languages[0];
        EXPECT_EQ(c.flag, ru.m_PrjList.Lookup(1)->NoSQLMap);
        // The flag is normalised on writing: 'True', 'ON' and '3' all come back as 'YES', while a
        // cleared flag is left out even if the text spelled it as 'NO' or '0'.
        EXPECT_EQ(c.flag
                      ? "<PRJLIST>\n<Item ID='1' Title='P' NoSQLMap='YES'/><Item ID='2' Title='Q'/></PRJLIST>"
                      : "<PRJLIST>\n<Item ID='1' Title='P'/><Item ID='2' Title='Q'/></PRJLIST>",
                  Written(ru.m_PrjList));
        // A flagged project is left out of the SQL mapping, so its title is found there exactly
        // when the flag is 0. The search includes the quotes because the column name nPrj itself
        // contains a P.
        EXPECT_EQ(c.flag == 0, U8(ru.m_PrjList.GetSQL(u"nPrj")).find("'P'") != std::string::npos);
    }
}

// Element and attribute names come in mixed case here, and the writer has to bring them to its own
// spelling and order. The last step reads the written text again and expects an identical second
// writing, so nothing may drift between saves.
TEST_F(ConfigurationTest, TheDocumentIsWrittenInItsOwnFormAndReadsBackTheSame) {
    xTNConfiguration cfg;
    ASSERT_TRUE(Read(
        cfg,
        CString(u"<CONFIGURATION appname='Tandor2' VERSION='100' ScOwner='Служба' "
                u"UpdateURL='http://u' PDIMode='-2'>"
                u"<PERIODS backupreminder='7' ClosePeriod='-1' MinAge='12' ProjectStartDate='2020-01-01'/>"
                u"<Language Name='ru' Codepage='1049'><Services><Item ID='1' Title='S'/></Services>"
                u"<TNReportPresets><TNRepPreset title='p1' DirOnly='1'><Summary><Item "
                u"ID='2'/></Summary></TNRepPreset>"
                u"</TNReportPresets>"
                u"</Language></CONFIGURATION>")))
        << U8(cfg.GetErrorString());
    EXPECT_EQ(CString(u"http://u"), CString(cfg.UpdateURL.GetString()));
    EXPECT_EQ(-2, cfg.PDIMode);
    EXPECT_EQ(7, cfg.m_Periods.BackupReminder);
    EXPECT_EQ(-1, cfg.m_Periods.ClosePeriod);
    EXPECT_EQ(12, cfg.m_Periods.MinAge);
    // An age limit missing from the text reads as 0, and a 0 is not written, as the Periods
    // element expected below shows. Negative values such as ClosePeriod -1 are kept and written.
    EXPECT_EQ(0, cfg.m_Periods.MaxAge);

    const CString text = cfg.BuildText();
    const std::string written = U8(text);
    // Position 0 means that nothing, not even an XML declaration, precedes the root. UpdateURL and
    // PDIMode now stand before AppName and Version, although the text had them last.
    EXPECT_EQ(
        0u, written.find("<Configuration UpdateURL='http://u' PDIMode='-2' AppName='Tandor2' Version='100'"))
        << written;
    // The signature element is written even when there is no signature. Signing depends on this
    // form, because the digest is taken over a text that contains the empty Sign attribute.
    EXPECT_NE(std::string::npos, written.find("<XMLSIGN Sign=''></XMLSIGN><Periods BackupReminder='7' "
                                              "ClosePeriod='-1' MinAge='12' ProjectStartDate='2020-01-01'/>"
                                              "<Language"))
        << written;
    EXPECT_NE(std::string::npos, written.find("<TOWNS>\n</TOWNS>"));
    // The presets are typed, and written back with their attributes in their own names and order.
    EXPECT_NE(std::string::npos,
              written.find("<TNReportPresets><TNRepPreset Title='p1' DirOnly='1'><Summary><Item ID='2'/>"
                           "</Summary></TNRepPreset></TNReportPresets><TOOLTIPS>\n</TOOLTIPS></Language>"))
        << written;
    ASSERT_EQ(cfg.GetCurrentConfigLanguage()->m_ReportPresets.m_Presets.GetSize(), 1);
    // GetID takes a position, not an ID: position 0 of the summary list holds the item whose ID is
    // 2.
    EXPECT_EQ(cfg.GetCurrentConfigLanguage()->m_ReportPresets.m_Presets[0].Summary.GetID(0), 2);
    // The last closing tag must start exactly its own length before the end, which proves that no
    // newline or other text follows the root.
    EXPECT_EQ(written.size() - strlen("</Configuration>"), written.rfind("</Configuration>"));

    xTNConfiguration again;
    ASSERT_TRUE(Read(again, text)) << U8(again.GetErrorString());
    EXPECT_EQ(written, U8(again.BuildText()));
}

// The configuration writes its presets with the attributes' own names in their own order, whatever
// case and order the text had; an id list or a preset list the text lacked stays out while empty.
TEST_F(ConfigurationTest, ThePresetsAreWrittenInTheirOwnFormKeepingTheListsTheTextHad) {
    struct Case {
        const char16_t* read;
        const char* written;
    };
    // Each pair is the text read and the text expected back. The second shows attributes reordered
    // and an empty Detailed kept because the text had it, while the other id lists stay absent. In
    // the third, empty containers survive in short form and lose their white space; in the fourth,
    // nothing was read and nothing is written.
    const Case cases[] = {
        {u"<TNReportPresets><TNRepPreset title='p1' DirOnly='1'><Summary><Item ID='2'/></Summary>"
         u"</TNRepPreset></TNReportPresets>",
         "<TNReportPresets><TNRepPreset Title='p1' DirOnly='1'><Summary><Item ID='2'/></Summary>"
         "</TNRepPreset></TNReportPresets>"},
        {u"<TNReportPresets2><TNRepPreset2 TITLE='q' comment='c' PivotMode='1' PERIODMODE='2'><Detailed/>"
         u"<SumRows><Item ID='5'/><Item ID='-1'/></SumRows></TNRepPreset2><TNRepPreset2 Title='r'/>"
         u"</TNReportPresets2>",
         "<TNReportPresets2><TNRepPreset2 PivotMode='1' PeriodMode='2' Title='q' Comment='c'><Detailed/>"
         "<SumRows><Item ID='5'/><Item ID='-1'/></SumRows></TNRepPreset2><TNRepPreset2 Title='r'/>"
         "</TNReportPresets2>"},
        {u"<TNReportPresets/><TNReportPresets2>\n  </TNReportPresets2>",
         "<TNReportPresets/><TNReportPresets2/>"},
        {u"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U8(CString(c.read)));
        xTNConfiguration cfg;
        ASSERT_TRUE(Read(cfg, Root(Language(c.read)))) << U8(cfg.GetErrorString());
        const std::string written = U8(cfg.BuildText());
        // The presets are written between the organisation list and the tool tips. Both neighbours
        // appear even when empty, so they serve as fixed marks, and the slice between them is an
        // empty string when no preset list was read.
        const size_t start = written.find("</INFOORGLIST>");
        const size_t end = written.find("<TOOLTIPS>");
        ASSERT_NE(start, std::string::npos) << written;
        ASSERT_NE(end, std::string::npos) << written;
        EXPECT_EQ(c.written,
                  written.substr(start + strlen("</INFOORGLIST>"), end - start - strlen("</INFOORGLIST>")));
        // Writing has to be stable: the text produced from the normalised form must equal the text
        // it was read from, signature element included.
        xTNConfiguration again;
        ASSERT_TRUE(Read(again, CString::FromUtf8(written))) << U8(again.GetErrorString());
        EXPECT_EQ(written, U8(again.BuildText()));
    }
    // Either case of an attribute's name reads the same value.
    for (const char16_t* read : {u"<TNRepPreset2 TITLE='q' COMMENT='c' PIVOTMODE='1' PERIODMODE='2'/>",
                                 u"<TNRepPreset2 title='q' comment='c' pivotmode='1' periodmode='2'/>",
                                 u"<TNRepPreset2 Title='q' Comment='c' PivotMode='1' PeriodMode='2'/>"}) {
        SCOPED_TRACE(U8(CString(read)));
        xTNConfiguration cfg;
        ASSERT_TRUE(
            Read(cfg, Root(Language(CString(u"<TNReportPresets2>") + read + u"</TNReportPresets2>"))));
        const auto& presets = cfg.GetCurrentConfigLanguage()->m_ReportPresets2.m_Presets;
        ASSERT_EQ(1, presets.GetSize());
        EXPECT_EQ(CString(u"q"), presets[0].Title);
        EXPECT_EQ(CString(u"c"), presets[0].Comment);
        EXPECT_EQ(1, presets[0].PivotMode);
        EXPECT_EQ(2, presets[0].PeriodMode);
        // All three spellings lead to one written form. The preset closes short because none of
        // its id lists was in the text.
        EXPECT_NE(
            std::string::npos,
            U8(cfg.BuildText())
                .find(
                    "<TNReportPresets2><TNRepPreset2 PivotMode='1' PeriodMode='2' Title='q' Comment='c'/>"));
    }
}

// Unlike the item lists, a second Periods element does not add to the first: it resets all fields
// before reading its own. BackupReminder 5 and MaxAge 60 are gone afterwards, and ClosePeriod 3
// remains.
TEST_F(ConfigurationTest, EmptyElementsCloseShortAndASecondPeriodsStartsAgain) {
    xTNConfiguration cfg;
    ASSERT_TRUE(Read(cfg, Root(u"<Periods BackupReminder='5' MaxAge='60'/><Periods ClosePeriod='3'/>")));
    EXPECT_EQ(0, cfg.m_Periods.BackupReminder);
    EXPECT_EQ(0, cfg.m_Periods.MaxAge);
    EXPECT_EQ(3, cfg.m_Periods.ClosePeriod);
    // Clearing the last nonzero value leaves no attribute to write, which is what produces the
    // short form expected next.
    cfg.m_Periods.ClosePeriod = 0;
    const std::string written = U8(cfg.BuildText());
    // The pattern starts at the end of the XMLSIGN tag and runs to the closing root, so it also
    // proves that no language element is written when none was read.
    EXPECT_NE(std::string::npos, written.find("></XMLSIGN><Periods/></Configuration>")) << written;
    EXPECT_EQ(0, cfg.GetLanguageCount());
}

// An unknown child inside a list is not skipped: it makes the whole parse return false and leaves
// code 18912 in the error text.
TEST_F(ConfigurationTest, ATagNoObjectTakesFailsTheParse) {
    xTNConfiguration cfg;
    EXPECT_FALSE(Read(cfg, Root(Language(u"<Clinics><Other/></Clinics>"))));
    EXPECT_NE(std::string::npos, U8(cfg.GetErrorString()).find("18912"));
}

TEST_F(ConfigurationTest, AConfigurationWithoutOwnerIsRefusedAfterTheBaseChecks) {
    {
        xTNConfiguration cfg;
        EXPECT_FALSE(Read(cfg, Root(u"", u"")));
        const std::string errors = U8(cfg.GetErrorString());
        EXPECT_NE(std::string::npos, errors.find("(19288)")) << errors;
        // Code 19288 is also reported for a wrong signature, as the signing test shows. The
        // message text is what ties this failure to the missing owner.
        EXPECT_NE(std::string::npos,
                  errors.find("Эта конфигурация не содержит данные об ее владельце.\n"
                              "Текущая версия программы не поддерживает такой режим работы.\n"
                              "Обратитесь к Вашему программному офицеру для получения новой "
                              "конфигурации."))
            << errors;
    }
    {
        // A document of another version reports that alone.
        xTNConfiguration cfg;
        // This document lacks an owner as well as having version 99 instead of 100. The version
        // check has to end the parse first, so the owner message must not be added to the error
        // text.
        EXPECT_FALSE(Read(cfg, u"<Configuration AppName='Tandor2' Version='99'/>"));
        const std::string errors = U8(cfg.GetErrorString());
        EXPECT_NE(std::string::npos, errors.find("18914")) << errors;
        EXPECT_EQ(std::string::npos, errors.find("владельце")) << errors;
    }
}

TEST_F(ConfigurationTest, ASignedDocumentIsCheckedWithTheDeploymentKey) {
    xTNConfiguration cfg;
    ASSERT_TRUE(Read(cfg, Root(Language(u"<Clinics><Item ID='1' Title='К'/></Clinics>"))));
    // Signed the way StoreConfig signs: the text without signature, then with it.
    cfg.m_XMLSign.m_Sign = cfg.GetSign(cfg.BuildText());
    ASSERT_FALSE(cfg.m_XMLSign.m_Sign.IsEmpty());
    // The second build contains the signature just stored. Apart from the Sign value it is the
    // text that was digested, and that is what lets the check succeed.
    const CString signedText = cfg.BuildText();
    const CString key = xCfgBase2::GetSigningKey();

    xTNConfiguration good;
    EXPECT_TRUE(good.ParseConfig(signedText, key)) << U8(good.GetErrorString());
    // One letter of a clinic title is exchanged. The search text must match the written form
    // exactly; if nothing were replaced, the document would still verify and the refusal expected
    // below would not happen.
    CString tampered = signedText;
    tampered.Replace(u"Title='К'", u"Title='Х'");
    xTNConfiguration bad;
    EXPECT_FALSE(bad.ParseConfig(tampered, key));
    EXPECT_NE(std::string::npos, U8(bad.GetErrorString()).find("19288"));
}

// A configuration an earlier build wrote and signed (the presets' attribute names upper-cased in
// their sorted order, lists left out) verifies after it is written back in the presets' own form; a
// list written where none stood would change what the signature covers.
TEST_F(ConfigurationTest, AConfigurationSignedInTheEarlierFormVerifiesWrittenBack) {
    // Attributes are in upper case and sorted by name: COMMENT, DIRONLY, TITLE. It must hold the
    // same data and the same lists as the text after it, since the two are swapped for one another
    // inside a whole document.
    const std::string kept =
        "<TNReportPresets><TNRepPreset COMMENT='k' DIRONLY='1' TITLE='p1'><Summary><Item ID='2'/></Summary>"
        "</TNRepPreset></TNReportPresets><TNReportPresets2><TNRepPreset2 COMMENT='c' PERIODMODE='2' "
        "PIVOTMODE='1' TITLE='q'><SumRows><Item ID='5'/></SumRows></TNRepPreset2><TNRepPreset2 "
        "TITLE='r'/></TNReportPresets2>";
    // Must match what BuildText produces for the presets character for character, because it is
    // searched for in the written text and replaced.
    const std::string own =
        "<TNReportPresets><TNRepPreset Title='p1' Comment='k' DirOnly='1'><Summary><Item ID='2'/></Summary>"
        "</TNRepPreset></TNReportPresets><TNReportPresets2><TNRepPreset2 PivotMode='1' PeriodMode='2' "
        "Title='q' Comment='c'><SumRows><Item ID='5'/></SumRows></TNRepPreset2><TNRepPreset2 "
        "Title='r'/></TNReportPresets2>";
    // The whole document as the earlier build wrote it.
    xTNConfiguration base;
    ASSERT_TRUE(Read(base, Root(Language(CString::FromUtf8(kept))))) << U8(base.GetErrorString());
    // The writer only produces the present form, so the earlier document is made by building it
    // and putting the upper-case presets in place of the normal ones.
    std::string earlier = U8(base.BuildText());
    ASSERT_NE(earlier.find(own), std::string::npos) << earlier;
    earlier.replace(earlier.find(own), own.size(), kept);
    const CString key = xCfgBase2::GetSigningKey();
    ASSERT_FALSE(key.IsEmpty());
    // The digest is taken while Sign is still empty and filled in afterwards. Doing it the other
    // way round would digest a text that already holds a signature.
    const CString digest = base.GetSign(CString::FromUtf8(earlier));
    ASSERT_FALSE(digest.IsEmpty());
    ASSERT_NE(earlier.find("<XMLSIGN Sign=''>"), std::string::npos) << earlier;
    earlier.replace(earlier.find("Sign=''"), strlen("Sign=''"), "Sign='" + U8(digest) + "'");

    xTNConfiguration read;
    ASSERT_TRUE(read.ParseConfig(CString::FromUtf8(earlier), key)) << U8(read.GetErrorString());
    // No new signature is made here: the one read is written back with the rewritten presets. It
    // can only verify below if the digest does not depend on the case or order of the attributes.
    const std::string written = U8(read.BuildText());
    EXPECT_NE(written.find(own), std::string::npos) << written;
    xTNConfiguration again;
    EXPECT_TRUE(again.ParseConfig(CString::FromUtf8(written), key)) << U8(again.GetErrorString());

    // The same document with a single empty SumCols element added no longer verifies. This is why
    // the writer must remember which lists the text had.
    std::string withList = written;
    withList.replace(withList.find("</SumRows>"), strlen("</SumRows>"), "</SumRows><SumCols/>");
    xTNConfiguration changed;
    EXPECT_FALSE(changed.ParseConfig(CString::FromUtf8(withList), key));
}

// Languages are kept as separate entries even when they share an id: the two with 1033 are not
// merged, and positions follow the document.
TEST_F(ConfigurationTest, LanguagesKeepDocumentOrderAndAreReachedByIndex) {
    xTNConfiguration cfg;
    ASSERT_TRUE(Read(cfg, Root(Language(u"", u"1049") +
                               Language(u"<Clinics><Item ID='1' Title='en'/></Clinics>", u"1033") +
                               Language(u"<Clinics><Item ID='1' Title='en2'/></Clinics>", u"1033"))));
    CxArray<int> ids;
    // A leftover value shows that GetLanguageIDs empties the array first; if it appended, the size
    // would be 4 and 77 would stand in front.
    ids.Add(77);
    cfg.GetLanguageIDs(ids);
    ASSERT_EQ(3, ids.GetSize());
    EXPECT_EQ(1049, ids[0]);
    EXPECT_EQ(1033, ids[1]);
    EXPECT_EQ(1033, ids[2]);
    EXPECT_EQ(cfg.m_Languages[2].get(), cfg.GetLanguage(2));
    // Valid positions are 0 to 2 here. One past the end and a negative index both throw instead of
    // returning null.
    EXPECT_TRUE(testsupport::Throws<CInvalidArgException>([&] { cfg.GetLanguage(3); }));
    EXPECT_TRUE(testsupport::Throws<CInvalidArgException>([&] { cfg.GetLanguage(-1); }));

    // The first language of the interface id is current, and the data dictionary reads its lists.
    App().SetLangID(1033);
    // Positions 1 and 2 both have id 1033, and the earlier one wins.
    ASSERT_EQ(cfg.m_Languages[1].get(), cfg.GetCurrentConfigLanguage());
}

TEST_F(ConfigurationTest, ATownsFullNameFollowsItsParents) {
    xTNConfiguration cfg;
    ASSERT_TRUE(
        Read(cfg, Root(Language(u"<Towns><Item ID='1' Title='C'/><Item ID='2' Title='B' Group='1'/>"
                                u"<Item ID='3' Title='A' Group='2'/><Item ID='4' Title='Lost' Group='99'/>"
                                u"<Item ID='5' Title='X' Group='6'/><Item ID='6' Title='Y' Group='5'/>"
                                u"</Towns>"))));
    auto& towns = cfg.m_Languages[0]->m_Towns;
    // Town 3 leads to 2 and then 1, giving "A, B, C". Town 4 names a parent that does not exist,
    // so its name ends with itself. Towns 5 and 6 are each other's parent, and the walk must stop
    // after "X, Y" instead of circling. An unknown ID gives an empty name.
    const struct {
        LONG id;
        const char* full;
    } cases[] = {{1, "C"}, {2, "B, C"}, {3, "A, B, C"}, {4, "Lost"}, {5, "X, Y"}, {42, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(c.full, U8(xTNConfiguration::TownFullName(towns, c.id))) << c.id;
}

} // namespace

namespace {

// The application as the program has it: its configuration objects are the register's.
class RegisterApp : public cfgtest::TestApp {
public:
    // Nothing here keeps the new object, so the caller receives the sole pointer to it.
    xCfgBase2* OnCreateConfigObject() override { return new xTNConfiguration; }
};

class ConfigurationLoadTest : public ConfigurationTest {
protected:
    void SetUp() override {
        ConfigurationTest::SetUp();
        // The old application is destroyed before the new one is constructed. With the assignment
        // alone, make_unique would build the second while the first still existed.
        m_app.reset();
        m_app = std::make_unique<RegisterApp>();
        // As the program installs it (other tests of the dictionary put in their own).
        SetLanguageListSource(&ConfigDictionaryList);
    }
    // Stores a signed configuration with one risk group of the title and loads it as a start does.
    bool Load(LPCTSTR pszTitle, LPCTSTR pszPresets = u"") {
        // This object serves to produce the signed text and ends with the function. The
        // application builds its own object from the stored profile string.
        xTNConfiguration cfg;
        // EXPECT is used because an ASSERT cannot return from a function with a bool result; a
        // failed parse is therefore recorded while the rest still runs.
        EXPECT_TRUE(Read(cfg, Root(Language(CString(u"<RiskGroup><Item ID='4' Title='") + pszTitle +
                                            u"'/></RiskGroup><PrjList><Item ID='1' Title='P' NoSQLMap='yes'/>"
                                            u"</PrjList>" +
                                            pszPresets))));
        cfg.m_XMLSign.m_Sign = cfg.GetSign(cfg.BuildText());
        App().WriteProfileString(u"appSharedSettings", u"Configuration", cfg.BuildText());
        return App().LoadConfig() != FALSE;
    }
};

TEST_F(ConfigurationLoadTest, TheDictionarysListsOutliveEveryLoad) {
    ASSERT_TRUE(Load(u"first"));
    // The pointer is kept across both loads on purpose: code that bound a list once must go on
    // seeing current data without asking again.
    CEnum2* bound = LanguageList(u"RISKGROUP");
    ASSERT_NE(nullptr, bound);
    EXPECT_EQ(CString(u"first"), CString(bound->IDToString(4)));
    // A later load replaces the configuration object; the bound list stays and follows it.
    ASSERT_TRUE(Load(u"second"));
    EXPECT_EQ(bound, LanguageList(u"RISKGROUP"));
    EXPECT_EQ(CString(u"second"), CString(bound->IDToString(4)));
    EXPECT_EQ(1, LanguageList(u"PRJLIST")->Lookup_sEnum2(1)->NoSQLMap);
    // The configuration's own typed list is reached through the current language.
    auto* typed = dynamic_cast<xConfiguration::xLanguage::xRiskGroup*>(CurrentConfigList(u"RISKGROUP"));
    // The cast gives null if the current language hands out anything but its own risk group type.
    // Unlike the bound dictionary list, this one belongs to the configuration object, so it is
    // fetched after the last load.
    ASSERT_NE(nullptr, typed);
    EXPECT_EQ(CString(u"second"), typed->Lookup(4)->Title);
}

// The report engine's copy of the predefined presets writes the engine's own form, whatever form
// the configuration keeps them in.
TEST_F(ConfigurationLoadTest, TheEnginesCopyOfThePresetsWritesItsOwnForm) {
    ASSERT_TRUE(Load(u"r", u"<TNReportPresets2><TNRepPreset2 TITLE='q'><SumRows><Item ID='5'/></SumRows>"
                           u"</TNRepPreset2><TNRepPreset2 Title='e'/></TNReportPresets2>"));
    xTNReportPresets2 copy;
    presets::LoadConfigPresets2(copy);
    // The engine's copy writes all its id lists, empty ones included, although the configuration
    // held just SumRows for the first preset and none for the second. The configuration's rule of
    // leaving out absent lists does not apply to this copy.
    EXPECT_EQ(
        "<TNReportPresets2><TNRepPreset2 Title='q'><Detailed/><SumRows><Item ID='5'/></SumRows><SumCols/>"
        "<SumCols2/><SumGroup/></TNRepPreset2><TNRepPreset2 Title='e'><Detailed/><SumRows/><SumCols/>"
        "<SumCols2/><SumGroup/></TNRepPreset2></TNReportPresets2>",
        U8(copy.BuildText()));
    // The stored text had no presets of the first kind, and the copy still writes its empty
    // container.
    xTNReportPresets none;
    presets::LoadConfigPresets(none);
    EXPECT_EQ("<TNReportPresets/>", U8(none.BuildText()));
}

} // namespace
