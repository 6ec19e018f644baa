#include "pelmarlib/core/CAccessManager.h"

#include <gtest/gtest.h>

namespace {

TEST(CAccessManagerTest, BeforeTheUsersRightsAreKnownEverythingIsAllowed) {
    CAccessManager m;
    EXPECT_TRUE(m.IsAllowAll());
    EXPECT_TRUE(m.IsRegistrationOpen());
    EXPECT_TRUE(m.IsAllowed(12, 1002)); // also a class never registered
    // Registration is open meanwhile, so the rights are ready when the login switches over.
    m.RegisterObject(12, u"Clients");
    m.RegisterRight(12, 1001);
    m.SetAllowAll(FALSE);
    EXPECT_TRUE(m.IsAllowed(12, 1001));
    EXPECT_FALSE(m.IsAllowed(12, 1002));
}

TEST(CAccessManagerTest, EnforcedRightsComeFromTheTable) {
    CAccessManager m;
    m.SetAllowAll(FALSE);
    m.RegisterRight(7, 1); // not registered yet: ignored
    m.RegisterObject(7, u"Reports");
    m.RegisterRight(7, 1001);
    m.RegisterObject(7, u"again"); // keeps its set
    EXPECT_TRUE(m.IsAllowed(7, 1001));
    EXPECT_FALSE(m.IsAllowed(7, 1002));
    EXPECT_FALSE(m.IsAllowed(7, 1));
    EXPECT_FALSE(m.IsAllowed(8, 1001));

    // A closed table changes no more.
    m.SetRegistrationOpen(FALSE);
    m.RegisterObject(8, u"x");
    m.RegisterRight(7, 1002);
    EXPECT_FALSE(m.IsObjectRegistered(8));
    EXPECT_FALSE(m.IsAllowed(7, 1002));

    // A new login starts without rights; the classes stay.
    m.ClearRights();
    EXPECT_FALSE(m.IsAllowed(7, 1001));
    EXPECT_TRUE(m.IsObjectRegistered(7));
}

TEST(CAccessManagerTest, TheProcessHasOneManager) {
    EXPECT_EQ(GetAccessManager(), GetAccessManager());
    EXPECT_TRUE(GetAccessManager()->IsAllowed(1, 1));
}

} // namespace
