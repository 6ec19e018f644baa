/*
 * Follows an options page through its life: construction puts it in the general registry group, a
 * start-up pass with the flag set adds it to the option pages and makes its groups, and PreDestroy
 * deletes those groups. The global g_pTestGroup shows whether the page's group currently exists.
 * Both passes may be repeated, and a start-up pass may follow an exit pass.
 */
#include "pelmarlib/config/COptionsPage.h"

#include <gtest/gtest.h>

#include "tests/pelmarlib/app/PelmarAppFixture.h"
#include "tests/pelmarlib/config/OptionsDoubles.h"

namespace {

using optiontest::CTestPage;
using optiontest::g_pTestGroup;

class COptionsPageTest : public PelmarAppFixture {
protected:
    void TearDown() override {
        // Runs before the base teardown, so that the groups go while the application is still
        // there. Tests that never made groups pass through here too.
        m_page.PreDestroy();
        PelmarAppFixture::TearDown();
    }
    // How often the page stands in a group of the registry.
    int Entries(UINT nGroup) {
        int n = 0;
        POSITION pos = App().StaticObjects_InitScan();
        while (App().StaticObjects_ScanNext(pos, nGroup))
            if (App().StaticObjects_GetObject(pos) == &m_page)
                ++n;
        return n;
    }
    CTestPage m_page;
};

TEST_F(COptionsPageTest, InitWithoutTheFirstPassFlagDoesNothing) {
    m_page.Init(0);
    EXPECT_EQ(Entries(srgOptionPages), 0);
    EXPECT_EQ(m_page.GetGroupsCount(), 0);
    EXPECT_FALSE(m_page.IsRegistered());
    EXPECT_EQ(CString(m_page.GetName()), u"");
    EXPECT_EQ(Entries(srgAll), 1); // the construction did that
}

TEST_F(COptionsPageTest, StartUpRegistersTheGroupsAndTheTitle) {
    App().MapString(u"Страница", u"Page");
    m_page.Init(1);
    EXPECT_EQ(Entries(srgOptionPages), 1);
    ASSERT_EQ(m_page.GetGroupsCount(), 1);
    EXPECT_EQ(m_page.GetGroup(0), g_pTestGroup);
    EXPECT_EQ(m_page.GetGroup(1), nullptr);
    EXPECT_EQ(CString(m_page.GetName()), u"Pg");
    EXPECT_EQ(m_page.GetTitle(), u"Page");
    EXPECT_EQ(g_pTestGroup->Count.GetPath(), u"Pg\\Grp");

    // A repeated pass keeps one registration and one set of groups.
    COptionsGroup* pGroup = g_pTestGroup;
    m_page.Init(1);
    EXPECT_EQ(Entries(srgOptionPages), 1);
    EXPECT_EQ(m_page.GetGroupsCount(), 1);
    // The same address shows that the first group was kept, not deleted and made again.
    EXPECT_EQ(g_pTestGroup, pGroup);

    App().MapString(u"Страница", u"Page again");
    g_MQ.vSendMessage(mqConfigLoaded, nullptr);
    EXPECT_EQ(m_page.GetTitle(), u"Page again");
    EXPECT_EQ(m_page.vProcessMessage(mqConfigLoaded + 1, nullptr), CvMessageQueryProcessor::rStop);
    EXPECT_EQ(m_page.GetTitle(), u"Page again");
}

TEST_F(COptionsPageTest, TheExitPassDeletesTheGroupsAndClearsTheirPointers) {
    m_page.Init(1);
    ASSERT_NE(g_pTestGroup, nullptr);
    m_page.PreDestroy();
    EXPECT_EQ(m_page.GetGroupsCount(), 0);
    // The global is cleared with the group, so nobody is left holding a pointer to a deleted
    // object.
    EXPECT_EQ(g_pTestGroup, nullptr);
    m_page.PreDestroy(); // a page in two groups is called twice
    // A later start-up pass makes them again.
    m_page.Init(1);
    EXPECT_EQ(m_page.GetGroupsCount(), 1);
    EXPECT_NE(g_pTestGroup, nullptr);
}

} // namespace
