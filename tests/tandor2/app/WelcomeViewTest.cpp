// The welcome page: its HTML from the configuration's information organisations, and the count of
// the days of use since the last backup with its reminder.

#include "tandor2/app/WelcomeView.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/FolderMacros.h"
#include "pelmarlib/core/CxObj.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "platform/kits/ximage/CxImageA.h"
#include "platform/base/fs/ShellFolders.h"
#include "platform/base/profile/ProfileStore.h"
#include "platform/win/test/TestDriver.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

void Fail(const char* message) {
    ADD_FAILURE() << "window system: " << message;
}

// The machine's and the user's folders inside the test's own.
class TestFolders : public CFolderMacroSource {
public:
    CString root;
    CString GetShellFolder(int nFolder) override {
        return nFolder == CSIDL_COMMON_APPDATA ? root + u"\\common" : root + u"\\user";
    }
    CString GetAppString(UINT nIndex) override {
        return nIndex == 0 ? u"Pelmar" : (nIndex == 2 ? u"Tandor2" : u"");
    }
};

class WelcomeViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::test::BeginTest(&Fail);
        ASSERT_TRUE(profile.Make());
        platform::UseProfileStoreFolder(profile.Native());
        folders.root = profile.Dir();
        pelmar_detail::SetFolderMacroSource(&folders);
        app.SetRegistryKey(u"Pelmar");
    }
    void TearDown() override {
        pelmar_detail::SetFolderMacroSource(nullptr);
        platform::ResetProfileStore();
        platform::test::EndTest();
    }
    testsupport::TempFolder profile;
    TestFolders folders;
    CPelmarApp app;
};

TEST_F(WelcomeViewTest, ThePageListsTheOrganisationsAboveTheLogos) {
    WelcomeConfig config;
    config.infoOrgs = {{u"Фонд", u"  https://fund.example  "}, {u"Клиника", u"   "}};
    const CString page = CTandor2View::BuildPage(800, 600, config);
    EXPECT_EQ(page.Find(u"<table border=0 width=800><tr><td height=475>"), 0) << page.ToUtf8();
    // The address is trimmed; an address of blanks leaves the title as plain text.
    EXPECT_NE(page.Find(u"<a href='https://fund.example'>Фонд</a><br><br>Клиника<br><br></td>"), -1)
        << page.ToUtf8();
    EXPECT_NE(page.Find(u"<td align=center><img idres=6743></td><td align=center><img idres=7949></td>"), -1);
    EXPECT_NE(page.Find(u"<td height=100 valign=bottom>"), -1);
    // No organisations: an empty column, the page still there.
    EXPECT_NE(CTandor2View::BuildPage(480, 300, {}).Find(u"<td width=300></td>"), -1);
}

// The configuration comes from outside: its titles are text and its links lead to web pages only.
TEST_F(WelcomeViewTest, TheConfigurationsTitlesAndLinksCannotAddMarkupOrRunCommands) {
    const struct {
        const char16_t* title;
        const char16_t* url;
        const char16_t* shown;
    } cases[] = {
        {u"<b>Фонд</b>", u"", u"&lt;b&gt;Фонд&lt;/b&gt;<br><br>"},
        {u"<a href='command:5177'>Фонд</a>", u"http://a.example",
         u"<a href='http://a.example'>&lt;a href='command:5177'&gt;Фонд&lt;/a&gt;</a><br><br>"},
        {u"Фонд", u"command:5177", u"<td width=300>Фонд<br><br>"},
        {u"Фонд", u"id:5177", u"<td width=300>Фонд<br><br>"},
        {u"Фонд", u"HTTPS://b.example/?q=1", u"<a href='HTTPS://b.example/?q=1'>Фонд</a>"},
        // An address that would close the link and open another is no link.
        {u"Фонд", u"https://c.example/'><a href='command:1'>x", u"<td width=300>Фонд<br><br>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.url).ToUtf8());
        WelcomeConfig config;
        config.infoOrgs = {{c.title, c.url}};
        const CString page = CTandor2View::BuildPage(800, 600, config);
        EXPECT_NE(page.Find(c.shown), -1) << page.ToUtf8();
        for (LPCTSTR link : {u"<a href='command:", u"<a href='id:", u"<a href=\"command:"})
            EXPECT_EQ(page.Find(link), -1) << page.ToUtf8();
    }
}

TEST_F(WelcomeViewTest, CountsADayOfUseOncePerDayAndRemindsPastTheLimit) {
    const COleDateTime day1(2024, 3, 1, 9, 0, 0);
    bool remind = true;
    // First start on the machine: nothing stored, the day counts, no limit set.
    EXPECT_EQ(CTandor2View::CountDayOfUse(day1, 0, &remind), 1);
    EXPECT_FALSE(remind);
    EXPECT_EQ(app.GetAllUsersString(u"Backup", u"dLastBackup", u""), CString(u"2024-03-01"));
    // The same day again counts nothing.
    EXPECT_EQ(CTandor2View::CountDayOfUse(COleDateTime(2024, 3, 1, 18, 0, 0), 3, &remind), 1);
    struct Step {
        int day;
        int count;
        bool remind;
    } const steps[] = {{2, 2, false}, {3, 3, false}, {4, 4, true}, {4, 4, true}, {5, 5, true}};
    for (const Step& s : steps) {
        EXPECT_EQ(CTandor2View::CountDayOfUse(COleDateTime(2024, 3, s.day, 10, 0, 0), 3, &remind), s.count)
            << s.day;
        EXPECT_EQ(remind, s.remind) << s.day;
    }
    // A backup resets the count; unreadable values count as a new day from 0.
    app.WriteAllUsersString(u"Backup", u"nLastFromBackup", u"0");
    EXPECT_EQ(CTandor2View::CountDayOfUse(COleDateTime(2024, 3, 6, 10, 0, 0), 3, &remind), 1);
    app.WriteAllUsersString(u"Backup", u"dLastBackup", u"not a date");
    app.WriteAllUsersString(u"Backup", u"nLastFromBackup", u"many");
    EXPECT_EQ(CTandor2View::CountDayOfUse(COleDateTime(2024, 3, 6, 11, 0, 0), 3, &remind), 1);
}

TEST_F(WelcomeViewTest, ThePagesPicturesLoadInTheirFormatsAndTheViewDrawsItsBackground) {
    // The background is a JPEG, the rest PNG with transparency; the separator is the library's.
    const struct {
        UINT id;
        imageTypes type;
        DWORD minWidth, minHeight;
    } pictures[] = {{5161, CXIMAGE_FORMAT_JPG, 640, 480},
                    {5214, CXIMAGE_FORMAT_PNG, 16, 16},
                    {6743, CXIMAGE_FORMAT_PNG, 16, 16},
                    {7949, CXIMAGE_FORMAT_PNG, 16, 16},
                    {5550, CXIMAGE_FORMAT_PNG, 1, 16}};
    for (const auto& p : pictures) {
        CxObj<CxImageA*> image;
        image = CreateImageFromResource(p.id, p.type);
        ASSERT_NE(image.m_pObj, nullptr) << p.id;
        EXPECT_TRUE(image.m_pObj->IsValid()) << p.id;
        EXPECT_GE(image.m_pObj->GetWidth(), p.minWidth) << p.id;
        EXPECT_GE(image.m_pObj->GetHeight(), p.minHeight) << p.id;
    }
    CTandor2View view;
    EXPECT_TRUE(view.HasBackground());
}

} // namespace
