/*
 * Checks how an options group collects its options, translates their texts and follows the message
 * bus. Constructing a group declares its options against the page and registers it as a receiver;
 * each later mqConfigLoaded runs the declaration again on the same options. The translations come
 * from the application's string map, so a mapping shows only after the next declaration.
 */
#include "pelmarlib/config/COptionsGroup.h"

#include <gtest/gtest.h>

#include "tests/pelmarlib/app/PelmarAppFixture.h"
#include "tests/pelmarlib/config/OptionsDoubles.h"

namespace {

using optiontest::CTestGroup;
using optiontest::CTestPage;

class COptionsGroupTest : public PelmarAppFixture {
protected:
    CTestPage m_page;
};

TEST_F(COptionsGroupTest, DeclaringAddsTheOptionsInOrderWithTranslatedTexts) {
    App().MapString(u"Число", u"Number");
    App().MapString(u"Сколько", u"How many");
    CTestGroup group(&m_page);
    EXPECT_EQ(CString(group.GetName()), u"Grp");
    EXPECT_EQ(group.GetPage(), &m_page);
    ASSERT_EQ(group.GetOptionsCount(), 3);
    EXPECT_EQ(group.GetOption(0), &group.Flag);
    EXPECT_EQ(group.GetOption(1), &group.Count);
    EXPECT_EQ(group.GetOption(2), &group.Text);
    // Three options take the indexes 0 to 2; an index past either end gives null.
    EXPECT_EQ(group.GetOption(3), nullptr);
    EXPECT_EQ(group.GetOption(-1), nullptr);
    EXPECT_EQ(group.Count.GetTitle(), u"Number");
    EXPECT_EQ(group.Count.GetComment(), u"How many");
    EXPECT_EQ(group.Flag.GetTitle(), u"Флаг"); // missing from the dictionary: stays Russian
    EXPECT_EQ(group.Flag.GetComment(), u"");
    EXPECT_EQ(group.Flag.GetName(), u"Flag");
    EXPECT_EQ(group.Flag.GetGroup(), &group);
}

TEST_F(COptionsGroupTest, EveryReloadTranslatesAgainWithoutAddingOptions) {
    CTestGroup group(&m_page);
    App().MapString(u"Флаг", u"Flag on");
    App().MapString(u"Группа", u"Group");
    EXPECT_EQ(g_MQ.vSendMessage(mqConfigLoaded, nullptr), CvMessageQueryProcessor::rProcessed);
    EXPECT_EQ(group.GetOptionsCount(), 3);
    EXPECT_EQ(group.Flag.GetTitle(), u"Flag on");
    EXPECT_EQ(group.GetTitle(), u"Group");
    App().MapString(u"Флаг", u"Flag again");
    // The second pass must look up the Russian source again. Looking up the current title, "Flag
    // on", would find no mapping and leave it unchanged.
    g_MQ.vSendMessage(mqConfigLoaded, nullptr);
    EXPECT_EQ(group.GetOptionsCount(), 3);
    EXPECT_EQ(group.Flag.GetTitle(), u"Flag again");
}

TEST_F(COptionsGroupTest, OtherMessagesAreRefusedAndChangeNothing) {
    CTestGroup group(&m_page);
    App().MapString(u"Флаг", u"Flag on");
    // The mapping added just before would show in the title if this message were handled like a
    // reload.
    EXPECT_EQ(group.vProcessMessage(mqConfigLoaded + 1, &group), CvMessageQueryProcessor::rStop);
    EXPECT_EQ(group.GetOptionsCount(), 3);
    EXPECT_EQ(group.Flag.GetTitle(), u"Флаг");
}

TEST_F(COptionsGroupTest, ADeletedGroupLeavesTheBus) {
    auto* pGroup = new CTestGroup(&m_page);
    EXPECT_TRUE(pGroup->IsRegistered());
    delete pGroup;
    CTestGroup other(&m_page);
    // Sampled after construction, so that calls made while the group was being set up do not count
    // towards the one expected below.
    const int nCalls = other.m_nCalls;
    g_MQ.vSendMessage(mqConfigLoaded, nullptr); // would reach the deleted group
    EXPECT_EQ(other.m_nCalls, nCalls + 1);
}

} // namespace
