/*
 * Follows an access class from registration to enforcement. The object creates its entry and
 * rights when the application runs the srgAccessClasses pass; the srgAll pass leaves it out. Until
 * DisableAllowAll is called the manager grants everything, and afterwards the registered rights
 * decide.
 */
#include "pelmarlib/core/CAccessClassSelfRegister.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CAccessManager.h"

#include <gtest/gtest.h>

#include "tests/pelmarlib/app/PelmarAppFixture.h"

namespace {

class UserManagerAccess : public CAccessClassSelfRegister {
public:
    int GetAccessObjectID() override { return 18642; }
    void OnRegisterObjectRights() override {
        // The object has to come first, since the manager ignores a right for an object it does
        // not know.
        GetAccessManager()->RegisterObject(18642, u"Менеджер пользователей");
        for (int nRight : {1, 2, 4, 3, 5, 1002})
            GetAccessManager()->RegisterRight(18642, nRight);
    }
};

// The process's manager is shared: every test leaves it as the program starts.
class CAccessClassSelfRegisterTest : public PelmarAppFixture {
protected:
    void TearDown() override {
        GetAccessManager()->ClearRights();
        GetAccessManager()->SetAllowAll(TRUE);
        PelmarAppFixture::TearDown();
    }
};

TEST_F(CAccessClassSelfRegisterTest, RightsAreRegisteredInTheAccessPassAndEnforcedAfterLogin) {
    UserManagerAccess access;
    App().InitStaticObjects(srgAll);
    EXPECT_FALSE(GetAccessManager()->IsObjectRegistered(18642));
    App().InitStaticObjects(srgAccessClasses);
    EXPECT_TRUE(GetAccessManager()->IsObjectRegistered(18642));
    EXPECT_TRUE(access.IsAllowed(1001)); // nobody logged in yet: everything is allowed

    // From here the table counts: 1002 is in the list above, 1001 is not.
    GetAccessManager()->DisableAllowAll();
    EXPECT_TRUE(access.IsAllowed(1002));
    EXPECT_FALSE(access.IsAllowed(1001));
}

} // namespace
